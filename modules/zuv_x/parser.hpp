#pragma once
// Parsing a whole X source file.

#include <expected>
#include <string_view>

#include "zuv_x/error.hpp"
#include "zuv_x/program.hpp"

namespace zuv_x {

// Lexes and parses `source` into a Program, or gives the first error with its
// 1-based line and column (no file: the caller knows which script it was).
// Blocks and expressions nested deeper than kMaxNesting are refused.
std::expected<Program, XError> parse_program(std::string_view source);

}  // namespace zuv_x
