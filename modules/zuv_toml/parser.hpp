#pragma once
// The TOML 1.1 reader: text in, document tree out. Integers and floats are
// kept as written; a float too large for a double is refused here. The first
// syntax fault ends the reading with its message and span, the source text
// attached.

#include <optional>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_toml/error.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_toml {

// Parses a whole document. The root table's span covers the whole text.
TomlResult<Table> parse(std::string_view text);
// The same, the error rendered into an engine error.
zuv_base::Result<Table> parse_document(std::string_view text);

// The syntax messages. Those naming a key show its dotted path from the root.
namespace syntax {
inline constexpr std::string_view expected_key = "expected a key";
inline constexpr std::string_view expected_equals = "expected `=` after the key";
inline constexpr std::string_view expected_value = "expected a value";
inline constexpr std::string_view expected_line_end = "expected the end of the line";
inline constexpr std::string_view expected_table_close = "expected `]`";
inline constexpr std::string_view expected_array_table_close = "expected `]]`";
inline constexpr std::string_view expected_array_separator = "expected `,` or `]`";
inline constexpr std::string_view expected_inline_separator = "expected `,` or `}`";
inline constexpr std::string_view unterminated_string = "unterminated string";
inline constexpr std::string_view too_many_quotes =
    "too many quotes at the end of a multi-line string";
inline constexpr std::string_view invalid_escape = "invalid escape sequence";
inline constexpr std::string_view invalid_unicode = "escape is not a Unicode scalar value";
inline constexpr std::string_view control_in_string = "control character in a string";
inline constexpr std::string_view control_in_comment = "control character in a comment";
inline constexpr std::string_view invalid_utf8 = "invalid UTF-8";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view leading_zero = "leading zeros are not allowed";
inline constexpr std::string_view misplaced_underscore = "`_` must stand between digits";
inline constexpr std::string_view float_overflow = "floating-point number overflowed";
inline constexpr std::string_view invalid_datetime = "invalid date-time";
inline constexpr std::string_view too_deep = "values nested too deeply";
// With the key's dotted path:
inline constexpr std::string_view duplicate_key = "duplicate key `{}`";
inline constexpr std::string_view duplicate_table = "duplicate table `{}`";
inline constexpr std::string_view not_a_table = "key `{}` is not a table";
inline constexpr std::string_view extend_inline = "cannot extend inline table `{}`";
inline constexpr std::string_view extend_with_dotted = "cannot extend table `{}` with dotted keys";
inline constexpr std::string_view append_static = "cannot append to array `{}`";
}  // namespace syntax

namespace detail {
// Whether `text` is a whole TOML integer or float literal (a float within
// the double range); none when it is neither.
std::optional<Kind> number_kind(std::string_view text);
}  // namespace detail

// Values nest at most this deep: each key of a path (header, dotted key or
// inline table) and each array counts one level.
inline constexpr std::size_t max_nesting = 128;

}  // namespace zuv_toml
