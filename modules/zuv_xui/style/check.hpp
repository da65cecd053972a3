#pragma once
// What a document says that the interface reader accepts but nothing uses:
// attributes no element reads (`font-sise`) and values a property does not
// know (`anchor="top-lft"`, `color="gold"`). The document still shows, with
// such a property left at its default, so these are warnings, not errors.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_xui/doc/element.hpp"

namespace zuv_xui {

struct DocumentWarning {
    std::string message;
    std::size_t line = 1;    // 1-based, of the attribute's name (or its value)
    std::size_t column = 1;  // 1-based, in characters
    bool operator==(const DocumentWarning&) const = default;
    // "line {}, column {}: {}", as parse errors read.
    std::string text() const;
};

// The warnings of a parsed document in document order, each distinct name or
// value once (its first place): "unknown attribute `font-sise`; did you mean
// `font-size`?", "`anchor` does not know `top-lft`; did you mean
// `top-left`?", "`color` does not know the colour `gold` ...". `text` is the
// text `root` was parsed from; attributes inside `style` are checked too.
std::vector<DocumentWarning> check_document(const InterfaceElement& root, std::string_view text);

}  // namespace zuv_xui
