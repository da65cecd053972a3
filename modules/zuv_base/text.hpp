#pragma once
// Small text helpers.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zuv_base {

// Every occurrence of `from` replaced by `to`, left to right, without
// rescanning replaced text. An empty `from` leaves the text as it is.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// The text with each control byte (below 0x20, and 0x7f) written as `\xNN`
// (two lower-case hexadecimal digits), every other byte as it is: a name
// from outside shown in a message can neither end it early at a NUL nor
// break its line.
std::string escape_control(std::string_view text);

// `first` as a sentence followed by the sentence `next`: a full stop is put
// between them unless `first` already ends one (with ".", "!", "?" or "…"),
// so an error that ends its own sentence is not followed by a second stop.
std::string then_sentence(std::string_view first, std::string_view next);

// The number of single-character insertions, deletions, substitutions and
// swaps of neighbours that turn `a` into `b` (bytes compared as they are):
// "modle" is one edit from "model".
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate `key` was most likely meant as: the nearest within two
// edits, where a short name takes three of its letters per edit ("skye" ->
// "sky", but not "ix" -> "id"); none when `key` is a candidate itself or
// nothing is that near. The first of equally near candidates wins.
std::optional<std::string_view> closest_name(std::string_view key,
                                             std::span<const std::string_view> candidates);

// The lines between the line `<!-- begin NAME -->` and the line
// `<!-- end NAME -->` of `text` (a generated part of a document, which a test
// compares with its source), each line with its line break; none when either
// marker line is missing.
std::optional<std::string_view> marked_section(std::string_view text, std::string_view name);

}  // namespace zuv_base
