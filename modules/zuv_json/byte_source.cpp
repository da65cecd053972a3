#include "zuv_json/byte_source.hpp"

#include <cstring>

namespace zuv_json {

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10ffff))) {
            return false;
        }
        i += len;
    }
    return true;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

JsonResult<int> StreamSource::fetch() {
    char byte = 0;
    for (;;) {
        ByteStream::Outcome outcome = stream_->read(std::span<char>(&byte, 1));
        if (outcome.status == ByteStream::Outcome::Status::Interrupted) continue;
        if (outcome.status == ByteStream::Outcome::Status::Failed) {
            return JsonFail(JsonError::io(std::move(outcome.failure)));
        }
        has_ahead_ = true;
        if (outcome.count == 0) {
            ahead_ = end_of_input;
            return ahead_;
        }
        ahead_ = static_cast<unsigned char>(byte);
        if (byte == '\n') {
            ++line_;
            column_ = 0;
        } else {
            ++column_;
        }
        return ahead_;
    }
}

Position BytesSource::position_of(std::size_t index) const {
    std::uint32_t line = 1;
    std::size_t line_start = 0;
    const char* base = input_.data();
    std::size_t i = 0;
    while (i < index) {
        const void* nl = std::memchr(base + i, '\n', index - i);
        if (!nl) break;
        i = static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1;
        ++line;
        line_start = i;
    }
    return Position{line, static_cast<std::uint32_t>(index - line_start)};
}

}  // namespace zuv_json
