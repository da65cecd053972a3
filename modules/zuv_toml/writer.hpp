#pragma once
// The TOML writer's standard layout. A document is rendered as:
//   - the root's plain entries first, one `key = value` line each;
//   - then one section per table and per array-of-tables element, each
//     preceded by one empty line (none before the very first line), a table
//     as a `[a.b]` header and its plain entries, an element as `[[a.b]]`;
//   - a table that holds only tables or arrays of tables gets no header of
//     its own; an empty table gets its bare header.
// Entries come out in the order the tables hold them. A table of form
// `Inline`, and a table inside an array that is not all tables, is written in
// braces on its key's line. Every line ends with a line feed. Keys stand bare
// when they are made of ASCII letters, digits, "-" and "_", quoted otherwise.

#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_toml {

// The message of every writing failure: a text or key that is not UTF-8, an
// integer or float whose text is no TOML number, or a date-time out of range.
inline constexpr std::string_view write_failure = "an error occurred when writing a value";

zuv_base::Result<std::string> write_document(const Table& root);
// One value in its inline form: "\"text\"", "[1, 2]", "{ a = 1 }".
zuv_base::Result<std::string> write_value(const Value& value);

// A key, bare or as a basic string.
std::string format_key(std::string_view key);
// A basic string in double quotes; quotes, backslashes and control
// characters escaped.
std::string format_string(std::string_view text);

}  // namespace zuv_toml
