#pragma once
// The lexer of X: source text to tokens, stopping at the first bad character.

#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include "zuv_x/error.hpp"
#include "zuv_x/token.hpp"

namespace zuv_x {

// The tokens of a source read one at a time, so a parse holds only the few
// it looks at rather than the whole file's. The source must outlive the
// reader. After the End token, End comes again for ever; after an error the
// reader is spent.
class TokenReader {
  public:
    explicit TokenReader(std::string_view source);
    ~TokenReader();
    TokenReader(TokenReader&&) noexcept;
    TokenReader& operator=(TokenReader&&) noexcept;

    std::expected<Token, XError> next();

  private:
    class Lexer;
    std::unique_ptr<Lexer> lexer_;
};

// The tokens of `source`, ending with exactly one End token placed just after
// the last character. Lines and columns count characters from 1; only a line
// feed starts a new line. Bytes that are not valid UTF-8 read as U+FFFD. The
// error carries no file.
std::expected<std::vector<Token>, XError> tokenize(std::string_view source);

}  // namespace zuv_x
