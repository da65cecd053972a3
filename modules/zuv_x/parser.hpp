#pragma once
// Parsing a whole X source file.

#include <expected>
#include <optional>
#include <string_view>

#include "zuv_x/error.hpp"
#include "zuv_x/program.hpp"

namespace zuv_x {

// Lexes and parses `source` into a Program, or gives the first error with its
// 1-based line and column (no file: the caller knows which script it was).
// A lexer error anywhere in the text comes before any syntax error, as if
// the whole text were read first. Blocks and expressions nested deeper than
// kMaxNesting are refused.
std::expected<Program, XError> parse_program(std::string_view source);

// The first error parse_program would give, without keeping the Program:
// for checking a script as it is edited, holding one top-level statement's
// tree at a time rather than the whole file's.
std::optional<XError> check_program(std::string_view source);

}  // namespace zuv_x
