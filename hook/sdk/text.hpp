#pragma once
// UTF-8 helpers of the Hook SDK: trimming by the Unicode White_Space set and
// counting code points. Texts reach them from the TOML and JSON readers, so
// they are valid UTF-8; a stray byte still counts as one character.

#include <cstddef>
#include <string_view>

namespace zuv_hook {

// True for the characters of the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// The text without Unicode white space at both ends, at its start or at its end.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The number of code points of a UTF-8 text.
std::size_t code_point_count(std::string_view text);

}  // namespace zuv_hook
