#pragma once
// UTF-8 helpers shared by the path rules, the pack reader and the OBJ reader.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zuv_resource {

// Unicode White_Space property.
bool is_unicode_space(char32_t c);

// Removes Unicode white space from both ends of UTF-8 text. Invalid bytes are
// not white space and stop the trimming.
std::string_view trim_unicode_space(std::string_view text);

// None when `bytes` is valid UTF-8, else a sentence naming the first bad byte.
std::optional<std::string> utf8_error(std::string_view bytes);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Decodes one code point at `pos` of valid or invalid UTF-8; invalid bytes
// decode as U+FFFD of length 1. `pos` must be below the size.
char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t* length);

// ASCII-only lower-casing (A to Z), leaving every other byte alone.
std::string ascii_lower(std::string_view text);
bool ascii_iequal(std::string_view a, std::string_view b);

}  // namespace zuv_resource
