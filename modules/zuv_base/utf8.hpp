#pragma once
// UTF-8 decoding and Unicode White_Space trimming, shared by every reader of
// text in the engine so that they all agree on what a character is.
//
// Well-formed UTF-8 is the shortest encoding of a scalar value: no overlong
// forms, no surrogates (U+D800..DFFF), nothing past U+10FFFF. Every byte
// that starts no well-formed sequence is one invalid character of one byte,
// decoded as U+FFFD; so any byte string can be walked, and a reader that
// must refuse bad text asks `valid` (or find_invalid_utf8) rather than
// comparing with U+FFFD, which is also a legitimate character.
//
// The decoder is inline: the TOML and JSON readers call it per character.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zuv_base {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character of UTF-8 text.
struct Utf8Char {
    char32_t code = kReplacementCharacter;  // U+FFFD for an invalid byte
    std::size_t length = 1;                 // bytes taken, 1 to 4; 1 for an invalid byte
    bool valid = false;                     // false when the byte starts no well-formed sequence
};

// The character starting at byte `at`, which must be below the size.
inline Utf8Char decode_utf8(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length;
    char32_t code;
    char32_t smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() - at < length) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length, true};
}

// The byte offset of the first invalid character, or none for valid text.
inline std::optional<std::size_t> find_invalid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char c = decode_utf8(text, i);
        if (!c.valid) return i;
        i += c.length;
    }
    return std::nullopt;
}

// Appends a code point (below 0x110000) in UTF-8. A surrogate is written in
// its three-byte form, so a reader that keeps an unpaired escape as it was
// written (the JSON reader) gets it back unchanged.
inline void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

inline bool is_valid_utf8(std::string_view text) {
    return !find_invalid_utf8(text);
}

// The text with every invalid byte replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// True for the characters of the Unicode White_Space property: U+0009..000D,
// U+0020, U+0085, U+00A0, U+1680, U+2000..200A, U+2028, U+2029, U+202F,
// U+205F and U+3000. (U+200B, the zero width space, is not one.)
constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The text without White_Space characters at both ends, at its start or at
// its end. An invalid byte is not white space, so it stops the trimming.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

}  // namespace zuv_base
