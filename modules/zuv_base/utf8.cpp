#include "zuv_base/utf8.hpp"

namespace zuv_base {

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Char c = decode_utf8(bytes, i);
        if (c.valid)
            out.append(bytes.substr(i, c.length));
        else
            out += "\xEF\xBF\xBD";
        i += c.length;
    }
    return out;
}

std::string_view trim_start(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const Utf8Char c = decode_utf8(text, start);
        if (!c.valid || !is_white_space(c.code)) break;
        start += c.length;
    }
    return text.substr(start);
}

std::string_view trim_end(std::string_view text) {
    // Every white-space character is one to three bytes long, and of the
    // suffixes of those lengths at most one is a well-formed character (its
    // first byte must be a lead byte, the others continuation bytes).
    for (;;) {
        bool trimmed = false;
        for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
            const Utf8Char c = decode_utf8(text, text.size() - n);
            if (c.valid && c.length == n && is_white_space(c.code)) {
                text.remove_suffix(n);
                trimmed = true;
                break;
            }
        }
        if (!trimmed) return text;
    }
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

}  // namespace zuv_base
