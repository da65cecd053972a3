#pragma once
// The error of reading a TOML document: a message, the keys that lead to the
// failing value, the byte range of the fault, and, once the reading of a
// whole document has failed, the document's text. Its text() is the display
// the user sees:
//
//     TOML parse error at line 3, column 8
//       |
//     3 | width = "wide"
//       |        ^^^^^^
//     invalid type: string "wide", expected u32
//
// or, without a source or a span, the message with "in `display.width`".

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_toml {

struct TomlError {
    std::string message;
    std::shared_ptr<const std::string> source;
    std::vector<std::string> key_path;  // outermost first
    std::optional<Span> span;

    TomlError() = default;
    explicit TomlError(std::string message, std::optional<Span> span = std::nullopt)
        : message(std::move(message)), span(span) {}

    // The display above, ending with a line break.
    std::string text() const;
    // The engine's error value whose message is text().
    zuv_base::Error to_error() const { return zuv_base::Error(text()); }

    // Puts `key` in front of the key path.
    TomlError& in_key(std::string key);
    // Takes `at` as the span when the error has none yet.
    TomlError& at_if_unplaced(const std::optional<Span>& at);

    bool operator==(const TomlError& other) const;
};

template <typename T>
using TomlResult = std::expected<T, TomlError>;

// What the error builders return: `return fault("...")` works in any
// function returning TomlResult<T>.
using Fault = std::unexpected<TomlError>;
inline Fault fault(std::string message, std::optional<Span> span = std::nullopt) {
    return Fault(TomlError(std::move(message), span));
}

// The display of a message placed at `span` in `source`, ending with a line
// break: the position line, the gutter, the source line and the marker line.
std::string render_error(std::string_view source, Span span, std::string_view message);

// Line and column (both from 1; the column in characters) of a byte offset.
struct LineColumn {
    std::size_t line = 1;
    std::size_t column = 1;
};
LineColumn line_column(std::string_view source, std::size_t offset);

// A TomlResult as an engine Result, the error rendered into its message.
template <typename T>
zuv_base::Result<T> to_result(TomlResult<T> result) {
    if (!result) return std::unexpected(result.error().to_error());
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(*result);
    }
}

}  // namespace zuv_toml
