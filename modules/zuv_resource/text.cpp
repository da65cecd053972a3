#include "zuv_resource/text.hpp"

#include <fmt/format.h>

namespace zuv_resource {

bool is_unicode_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// Length of the valid sequence starting at `pos`, or 0 when it is invalid.
std::size_t valid_sequence(std::string_view s, std::size_t pos, char32_t* out) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        *out = b0;
        return 1;
    }
    std::size_t need;
    char32_t cp;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - pos <= need) return 0;
    for (std::size_t i = 1; i <= need; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    *out = cp;
    return need + 1;
}

}  // namespace

char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t* length) {
    char32_t cp = 0;
    std::size_t n = valid_sequence(text, pos, &cp);
    if (n == 0) {
        *length = 1;
        return 0xFFFD;
    }
    *length = n;
    return cp;
}

std::string_view trim_unicode_space(std::string_view text) {
    // Front: decode forwards.
    std::size_t start = 0;
    while (start < text.size()) {
        char32_t cp = 0;
        std::size_t n = valid_sequence(text, start, &cp);
        if (n == 0 || !is_unicode_space(cp)) break;
        start += n;
    }
    text.remove_prefix(start);
    // Back: white space sequences are 1 to 3 bytes long; try each length.
    for (;;) {
        bool trimmed = false;
        for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
            char32_t cp = 0;
            std::size_t pos = text.size() - n;
            if (valid_sequence(text, pos, &cp) == n && is_unicode_space(cp)) {
                text.remove_suffix(n);
                trimmed = true;
                break;
            }
        }
        if (!trimmed) break;
    }
    return text;
}

std::optional<std::string> utf8_error(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        std::size_t n = valid_sequence(bytes, pos, &cp);
        if (n == 0) return fmt::format("invalid UTF-8 sequence at byte {}", pos);
        pos += n;
    }
    return std::nullopt;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        std::size_t n = valid_sequence(bytes, pos, &cp);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            pos += 1;
        } else {
            out.append(bytes.substr(pos, n));
            pos += n;
        }
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

}  // namespace zuv_resource
