#pragma once
// The lexer of X: source text to tokens, stopping at the first bad character.

#include <expected>
#include <string_view>
#include <vector>

#include "zuv_x/error.hpp"
#include "zuv_x/token.hpp"

namespace zuv_x {

// The tokens of `source`, ending with exactly one End token placed just after
// the last character. Lines and columns count characters from 1; only a line
// feed starts a new line. Bytes that are not valid UTF-8 read as U+FFFD. The
// error carries no file.
std::expected<std::vector<Token>, XError> tokenize(std::string_view source);

}  // namespace zuv_x
