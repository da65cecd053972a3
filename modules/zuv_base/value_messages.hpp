#pragma once
// The wording of the errors that the JSON and TOML readers raise when a value
// is not what its target needs. Both readers word these faults alike, so the
// texts are built in one place; each reader names the found value itself.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zuv_base::value_message {

// The text in double quotes, with quotes, backslashes and control characters
// (U+0000..U+001F, U+007F, U+0080..U+009F) escaped, so that a message stays
// on one line: "a\"b\n" -> "\"a\\\"b\\n\"".
std::string quoted(std::string_view text);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
// `a`; `a` or `b`; one of `a`, `b`, `c`; "nothing" for no names.
std::string one_of(std::span<const std::string_view> names);
// "unknown field `{}`, expected {}", or ", there are no fields".
std::string unknown_field(std::string_view field, std::span<const std::string_view> expected);
// "unknown variant `{}`, expected {}", or ", there are no variants".
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);
// "struct Info with 18 elements", "struct Pair with 1 element".
std::string with_elements(std::string_view expecting, std::size_t count);

}  // namespace zuv_base::value_message
