#pragma once
// Text helpers shared by the path rules, the pack reader and the OBJ reader
// (UTF-8 decoding and trimming are zuv_base/utf8.hpp).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zuv_resource {

// None when `bytes` is valid UTF-8, else a sentence naming the first bad byte.
std::optional<std::string> utf8_error(std::string_view bytes);

// ASCII-only lower-casing (A to Z), leaving every other byte alone.
std::string ascii_lower(std::string_view text);
bool ascii_iequal(std::string_view a, std::string_view b);

}  // namespace zuv_resource
