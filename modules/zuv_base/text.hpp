#pragma once
// Small text helpers.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuv_base {

// Every occurrence of `from` replaced by `to`, left to right, without
// rescanning replaced text. An empty `from` leaves the text as it is.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// The number of single-character insertions, deletions, substitutions and
// swaps of neighbours that turn `a` into `b` (bytes compared as they are):
// "modle" is one edit from "model".
std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace zuv_base
