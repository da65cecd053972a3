#pragma once
// Small text helpers.

#include <string>
#include <string_view>

namespace zuv_base {

// Every occurrence of `from` replaced by `to`, left to right, without
// rescanning replaced text. An empty `from` leaves the text as it is.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

}  // namespace zuv_base
