#pragma once
// Text helpers shared by the interface document reader and the style
// lookups. "White space" is the Unicode White_Space set; text is UTF-8, and a
// byte that starts no valid sequence counts as one character that is not
// white space, so any byte string can be read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/utf8.hpp"

namespace zuv_xui {

// The engine's one reading of UTF-8 and White_Space.
using zuv_base::decode_utf8;
using zuv_base::is_white_space;
using zuv_base::trim;
using zuv_base::trim_end;

// Byte offset of the first character at or after `at` that is not white
// space (the text's size when there is none).
std::size_t skip_white_space(std::string_view text, std::size_t at);
// Byte offset of the first white-space character at or after `at`.
std::size_t find_white_space(std::string_view text, std::size_t at);

// The non-empty words between runs of white space.
std::vector<std::string_view> split_white_space(std::string_view text);

std::string ascii_lower(std::string_view text);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// A decimal number: optional sign, digits with an optional fraction (one
// side of the point may be empty), optional exponent. The words for
// infinity and not-a-number are read but refused, as are results that do
// not fit in an f32. No white space is allowed around it.
std::optional<float> parse_number(std::string_view text);

}  // namespace zuv_xui
