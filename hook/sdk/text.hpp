#pragma once
// Counting the characters of a Hook's texts. Texts reach it from the TOML and
// JSON readers, so they are valid UTF-8; a stray byte still counts as one
// character. Trimming is zuv_base::trim (zuv_base/utf8.hpp).

#include <cstddef>
#include <string_view>

namespace zuv_hook {

// The number of code points of a UTF-8 text.
std::size_t code_point_count(std::string_view text);

}  // namespace zuv_hook
