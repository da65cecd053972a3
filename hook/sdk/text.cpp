#include "zuv_hook/text.hpp"

namespace zuv_hook {
namespace {

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The code point starting at `i` and its length in bytes. A byte that starts
// no well-formed sequence stands for itself.
struct Decoded {
    char32_t code;
    std::size_t length;
};

Decoded decode_at(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length <= 1 || i + length > s.size()) return {c, 1};
    char32_t code = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (!is_continuation(byte(i + k))) return {c, 1};
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    return {code, length};
}

// The start of the code point that ends at `end` (exclusive).
std::size_t start_before(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && is_continuation(static_cast<unsigned char>(s[i]))) --i;
    if (decode_at(s, i).length != end - i) return end - 1;
    return i;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_start(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        Decoded d = decode_at(text, i);
        if (!is_unicode_white_space(d.code)) break;
        i += d.length;
    }
    return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = start_before(text, end);
        if (!is_unicode_white_space(decode_at(text, start).code)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        i += decode_at(text, i).length;
        ++count;
    }
    return count;
}

}  // namespace zuv_hook
