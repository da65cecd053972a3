#pragma once
// Documents parsed for a test; a parse error fails the test and gives an
// empty element.

#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "zuv_xui/doc/parse.hpp"

namespace zuv_xui::testing {

inline InterfaceElement parsed(std::string_view text) {
    auto root = parse_document(text);
    if (!root) ADD_FAILURE() << root.error().text();
    return root ? std::move(*root) : InterfaceElement{};
}

inline SharedElement parsed_shared(std::string_view text) {
    return std::make_shared<const InterfaceElement>(parsed(text));
}

}  // namespace zuv_xui::testing
