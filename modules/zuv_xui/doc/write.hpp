#pragma once
// The interface document writer: a tree as normalised markup, two spaces of
// indent per level, every value in double quotes, text before children.
// Parsing what it writes gives the same tree back (offsets aside).

#include <cstddef>
#include <string>

#include "zuv_xui/doc/element.hpp"

namespace zuv_xui {

// Appends `element` and its subtree to `out`, indented as at `depth`.
void write_element(const InterfaceElement& element, std::size_t depth, std::string& out);
// What `write_element` writes for `element` at depth 0.
std::string to_markup(const InterfaceElement& element);

}  // namespace zuv_xui
