#pragma once
// The interface document reader: one forward pass over the text, building
// the element tree and recording where every element and attribute stands.
// The first fault stops it with an `InterfaceParseError`.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/error.hpp"
#include "zuv_xui/doc/element.hpp"

namespace zuv_xui {

// Elements nest at most this deep; deeper markup is refused, which keeps
// every walk over a parsed tree within a bounded stack.
inline constexpr std::size_t max_element_depth = 256;

struct InterfaceParseError {
    std::string message;
    std::size_t offset = 0;  // byte offset into the text
    std::size_t line = 1;    // 1-based
    std::size_t column = 1;  // 1-based, in characters
    bool operator==(const InterfaceParseError&) const = default;
    // "line {}, column {}: {}"
    std::string text() const;
};

// (line, column), both 1-based, of a byte offset (clamped to the text):
// columns count characters, not bytes.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset);

// The single root element of a document.
std::expected<InterfaceElement, InterfaceParseError> parse_document(std::string_view text);

// Parses a document that must have the root <interface>; gives back an owned
// copy of the text when it does.
zuv_base::Result<std::string> parse_interface(std::string_view text);

// The general error for a parse error, worded as its display text.
zuv_base::Error error_from_interface_parse_error(const InterfaceParseError& error);

}  // namespace zuv_xui

template <>
struct fmt::formatter<zuv_xui::InterfaceParseError> : fmt::formatter<std::string_view> {
    auto format(const zuv_xui::InterfaceParseError& error, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(error.text(), ctx);
    }
};
