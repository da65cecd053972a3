/*
 * Scans UTF-8 by byte offset, folds ASCII case and reads decimal numbers. The two scanners stop at
 * opposite conditions, so alternating them cuts a text into words. The words are views into the
 * caller's text, while lowercasing returns its own copy.
 */
#include "zuv_xui/doc/text.hpp"

#include <charconv>
#include <cmath>

namespace zuv_xui {

// An `at` at or past the end comes back unchanged; otherwise it must stand at the start of a
// character.
std::size_t skip_white_space(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const zuv_base::Utf8Char c = decode_utf8(text, at);
        if (!is_white_space(c.code)) break;
        at += c.length;
    }
    return at;
}

std::size_t find_white_space(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const zuv_base::Utf8Char c = decode_utf8(text, at);
        if (is_white_space(c.code)) break;
        at += c.length;
    }
    return at;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    // Each pass starts on a character that is not white space, so no word is empty: " a  b" gives
    // words at offsets 1 and 4.
    for (std::size_t at = skip_white_space(text, 0); at < text.size();) {
        const std::size_t end = find_white_space(text, at);
        words.push_back(text.substr(at, end - at));
        at = skip_white_space(text, end);
    }
    return words;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
    // Folding never changes a length, so unequal sizes settle it and b[i] stays in range below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<float> parse_number(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars takes no sign of its own; a second sign is refused here.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    // Only decimal digits, a point and an exponent: from_chars alone would
    // read the words for infinity and not-a-number, which are refused anyway.
    for (char c : digits) {
        const bool allowed =
            (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        if (!allowed) return std::nullopt;
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "12e" and "1-2" pass the character check, but reading stops after "12" and "1", which
    // refuses them.
    if (end != digits.data() + digits.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too small for an f32 rounds to zero; too large is infinite.
        double wide = 0.0;
        // The same digits are read again as a double: "1e-50" fits there and narrows to 0.
        const auto [wide_end, wide_error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), wide);
        if (wide_end != digits.data() + digits.size()) return std::nullopt;
        if (wide_error == std::errc::result_out_of_range) {
            // A minus right after the exponent letter is taken as too small: "1e-400" gives 0,
            // "1e400" is refused.
            const std::size_t e = digits.find_first_of("eE");
            const bool tiny =
                e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
            if (!tiny) return std::nullopt;
            wide = 0.0;
        }
        value = static_cast<float>(wide);
    } else if (error != std::errc{}) {
        return std::nullopt;
    }
    // "1e39" fits a double but narrows to infinity, and is refused here.
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace zuv_xui
