/*
 * Turns script text into tokens one at a time, reading straight from a borrowed view of the
 * source. TokenReader::next() passes a fresh token to Lexer::next(), which skips white space and
 * `#` comments and then picks number(), string(), name() or symbol() by the character it sees.
 * Those look ahead with peek() and has(), consume with advance(), which alone moves the position,
 * line and column, and finish through emit() or fail(). tokenize() drives a TokenReader up to the
 * End token and collects what it gives.
 */
#include "zuv_x/lexer.hpp"

#include <locale.h>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "zuv_base/utf8.hpp"

namespace zuv_x {
namespace {

// ASCII digits alone count, because number() narrows each one to char and subtracts '0' from it.
// Digits of other scripts can continue a name but cannot start a number.
bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

bool starts_name(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return u_isUAlphabetic(static_cast<UChar32>(c));
}

// Past ASCII, a name may go on with any alphabetic character or any of the three Unicode number
// categories, so `x²` is a single name although `²` could not start one.
bool continues_name(char32_t c) {
    if (c < 0x80) return starts_name(c) || is_digit(c);
    if (u_isUAlphabetic(static_cast<UChar32>(c))) return true;
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

void append_utf8(std::string& out, char32_t c) {
    char buf[4];
    int32_t length = 0;
    UBool error = false;
    // U8_APPEND sets `error` for a value that is no valid code point, such as a surrogate; U+FFFD
    // is then written in its place, so the output stays valid UTF-8.
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), length, 4, static_cast<UChar32>(c), error);
    if (error) {
        out += "\xEF\xBF\xBD";
        return;
    }
    out.append(buf, static_cast<std::size_t>(length));
}

// Decimal text to double independent of the process locale. Out-of-range
// texts give infinity or zero, as the nearest representable values.
bool text_to_double(const std::string& text, double& out) {
    // Created on the first call and kept for the life of the process. With the C locale the
    // decimal point is '.', whatever the host program has set.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    errno = 0;
    out = strtod_l(text.c_str(), &end, c_locale);
    // Text that strtod_l leaves partly unread counts as a failure.
    return end == text.c_str() + text.size();
}

}  // namespace

// The characters are decoded where they stand in the source as the lexer
// reaches them, so reading a script costs no copy of it.
class TokenReader::Lexer {
  public:
    explicit Lexer(std::string_view source) : source_(source) {}

    // The next token into `out`, or false with the error.
    bool next(Token& out, XError& error) {
        // The helpers write through this pointer, which is good for the current call alone; both
        // it and `produced_` must be reset before any helper runs.
        token_ = &out;
        produced_ = false;
        while (!produced_) {
            if (!has()) {
                // Nothing is consumed here, so a further call finds the same end and gives End
                // again.
                out = start(TokenKind::End);
                return true;
            }
            char32_t c = peek();
            if (zuv_base::is_white_space(c)) {
                advance();
            } else if (c == '#') {
                while (has() && peek() != '\n') advance();
            } else if (is_digit(c)) {
                if (!number()) break;
            } else if (c == '"' || c == '\'') {
                if (!string()) break;
            } else if (starts_name(c)) {
                name();
            } else if (!symbol()) {
                break;
            }
        }
        if (produced_) return true;
        // Reached only by a break above, each of which follows a helper that returned false after
        // fail() filled `error_`.
        error = std::move(error_);
        return false;
    }

  private:
    // The byte offset of the character `ahead` places after the next one;
    // the source's size past its end. Bytes that are not valid UTF-8 read as
    // U+FFFD, one character each.
    std::size_t offset(std::size_t ahead) const {
        // Characters vary in length, so looking ahead decodes again from `pos_` each time.
        // Lookahead stays at two characters at most, which keeps this cheap.
        std::size_t at = pos_;
        for (std::size_t i = 0; i < ahead && at < source_.size(); ++i)
            at += zuv_base::decode_utf8(source_, at).length;
        return at;
    }
    // Past the end this gives U'\0', the same as a real NUL character in the source. Callers that
    // must tell the two apart ask has().
    char32_t peek(std::size_t ahead = 0) const {
        const std::size_t at = offset(ahead);
        return at < source_.size() ? zuv_base::decode_utf8(source_, at).code : U'\0';
    }
    bool has(std::size_t ahead = 0) const { return offset(ahead) < source_.size(); }

    // Needs a character left to consume. The position moves by bytes but the column by characters:
    // a two-byte `é` adds 2 to `pos_` and 1 to `column_`.
    void advance() {
        const zuv_base::Utf8Char c = zuv_base::decode_utf8(source_, pos_);
        pos_ += c.length;
        if (c.code == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
    }

    void emit(Token&& t) {
        *token_ = std::move(t);
        produced_ = true;
    }

    // Stamps the current position, so it must be called before the token's first character is
    // consumed.
    Token start(TokenKind kind) const {
        Token t;
        t.kind = kind;
        t.line = line_;
        t.column = column_;
        return t;
    }

    bool fail(std::string message, std::uint32_t line, std::uint32_t column) {
        error_ = XError(std::move(message), line, column);
        return false;
    }

    void name() {
        Token t = start(TokenKind::Ident);
        std::string text;
        while (has() && continues_name(peek())) {
            append_utf8(text, peek());
            advance();
        }
        // The lookup needs the whole word, so that a name which merely begins with a keyword stays
        // an identifier. A keyword token carries its code and leaves `text` empty.
        std::uint8_t keyword = Keyword::lookup(text);
        if (keyword != Keyword::None) {
            t.kind = TokenKind::Keyword;
            t.keyword = keyword;
        } else {
            t.text = std::move(text);
        }
        emit(std::move(t));
    }

    // Entered with a digit next, so `text` is never empty. Underscores are dropped in the whole
    // part only: `1_000` gives 1000, while `1.5_0` ends at 1.5 and leaves `_0` to be read as a
    // name.
    bool number() {
        Token t = start(TokenKind::Integer);
        std::string text;  // digits only, underscores dropped
        while (has() && (is_digit(peek()) || peek() == '_')) {
            if (peek() != '_') text += static_cast<char>(peek());
            advance();
        }
        bool is_float = false;
        // The point belongs to the number only when a digit follows. `1.5` is one Float, but `1.x`
        // gives the Integer 1, a Period and a name.
        if (peek() == '.' && has(1) && is_digit(peek(1))) {
            is_float = true;
            text += '.';
            advance();
            while (has() && is_digit(peek())) {
                text += static_cast<char>(peek());
                advance();
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            // The exponent is checked in full before anything is consumed, since the lexer cannot
            // step back. `2e-3` has its digit at place 2 and is a Float; `2em` gives the Integer 2
            // and then the name `em`.
            std::size_t sign = (peek(1) == '+' || peek(1) == '-') ? 1 : 0;
            if (has(1 + sign) && is_digit(peek(1 + sign))) {
                is_float = true;
                text += 'e';
                advance();
                if (sign) {
                    text += static_cast<char>(peek());
                    advance();
                }
                while (has() && is_digit(peek())) {
                    text += static_cast<char>(peek());
                    advance();
                }
            }
        }
        if (is_float) {
            t.kind = TokenKind::Float;
            if (!text_to_double(text, t.number)) return fail("bad number", t.line, t.column);
        } else {
            std::uint64_t value = 0;
            for (char d : text) {
                auto digit = static_cast<std::uint64_t>(d - '0');
                // Tests before multiplying, so `value` cannot pass INT64_MAX. With
                // 922337203685477580 read so far, a last digit of 7 is accepted and 8 is refused.
                // A minus sign is a token of its own, so it does not widen the range.
                if (value > (static_cast<std::uint64_t>(INT64_MAX) - digit) / 10) {
                    return fail("integer too large", t.line, t.column);
                }
                value = value * 10 + digit;
            }
            t.integer = static_cast<std::int64_t>(value);
        }
        emit(std::move(t));
        return true;
    }

    // Either quote character opens a string and the same one must close it, so the other may stand
    // inside unescaped. Line feeds are allowed and kept in the text. An unterminated string is
    // reported at its opening quote, not at the end of the source.
    bool string() {
        Token t = start(TokenKind::Text);
        char32_t quote = peek();
        advance();
        std::string text;
        for (;;) {
            if (!has()) return fail("unterminated string", t.line, t.column);
            char32_t c = peek();
            advance();
            // Compared before escapes are decoded, so an escaped quote is added to the text
            // instead of ending it.
            if (c == quote) break;
            if (c == '\\') {
                if (!has()) return fail("unterminated string", t.line, t.column);
                char32_t e = peek();
                advance();
                switch (e) {
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    case '0':
                        c = U'\0';
                        break;
                    // Any other escaped character stands for itself, which is how `\\`, `\"` and
                    // `\'` work; an unknown escape such as `\q` gives `q` without an error.
                    default:
                        c = e;
                        break;
                }
            }
            append_utf8(text, c);
        }
        t.text = std::move(text);
        emit(std::move(t));
        return true;
    }

    // `length` counts characters, all of which the caller must already have seen with peek() and
    // has().
    void single(TokenKind kind, std::size_t length = 1) {
        Token t = start(kind);
        for (std::size_t i = 0; i < length; ++i) advance();
        emit(std::move(t));
    }

    // Two-character operators are tried before their one-character forms, so `<=` never splits
    // into `<` and `=`. On failure nothing has been consumed, so `line_` and `column_` still point
    // at the offending character.
    bool symbol() {
        char32_t c = peek();
        char32_t next = peek(1);
        bool has_next = has(1);
        switch (c) {
            case '[':
                single(TokenKind::LBracket);
                return true;
            case ']':
                single(TokenKind::RBracket);
                return true;
            case '(':
                single(TokenKind::LParen);
                return true;
            case ')':
                single(TokenKind::RParen);
                return true;
            case '{':
                single(TokenKind::LBrace);
                return true;
            case '}':
                single(TokenKind::RBrace);
                return true;
            case ',':
                single(TokenKind::Comma);
                return true;
            case ':':
                single(TokenKind::Colon);
                return true;
            case '.':
                single(TokenKind::Period);
                return true;
            case '+':
                single(TokenKind::Plus);
                return true;
            case '-':
                single(TokenKind::Minus);
                return true;
            case '*':
                single(TokenKind::Star);
                return true;
            case '/':
                single(TokenKind::Slash);
                return true;
            case '%':
                single(TokenKind::Percent);
                return true;
            case '=':
                if (has_next && next == '=') {
                    single(TokenKind::EqEq, 2);
                    return true;
                }
                return fail("x assigns with ':' (e.g. `Score: Score + 1`); use '==' to compare",
                            line_, column_);
            case '!':
                if (has_next && next == '=')
                    single(TokenKind::NotEq, 2);
                else
                    single(TokenKind::Bang);
                return true;
            case '<':
                if (has_next && next == '=')
                    single(TokenKind::LessEq, 2);
                else
                    single(TokenKind::Less);
                return true;
            case '>':
                if (has_next && next == '=')
                    single(TokenKind::GreaterEq, 2);
                else
                    single(TokenKind::Greater);
                return true;
            case '&':
                if (has_next && next == '&') {
                    single(TokenKind::AndAnd, 2);
                    return true;
                }
                // A lone `&`, like a lone `|` below, is no operator and falls through to the error
                // after the switch.
                break;
            case '|':
                if (has_next && next == '|') {
                    single(TokenKind::OrOr, 2);
                    return true;
                }
                break;
            default:
                break;
        }
        std::string shown;
        append_utf8(shown, c);
        return fail("unexpected character '" + shown + "'", line_, column_);
    }

    std::string_view source_;
    std::size_t pos_ = 0;  // byte offset of the next character
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
    Token* token_ = nullptr;
    bool produced_ = false;
    XError error_;
};

TokenReader::TokenReader(std::string_view source) : lexer_(std::make_unique<Lexer>(source)) {}
// The destructor and the moves are defined here because unique_ptr needs the complete Lexer type
// to delete it, and the header only declares that class. A moved-from reader holds no lexer, so
// next() must not be called on it.
TokenReader::~TokenReader() = default;
TokenReader::TokenReader(TokenReader&&) noexcept = default;
TokenReader& TokenReader::operator=(TokenReader&&) noexcept = default;

std::expected<Token, XError> TokenReader::next() {
    Token token;
    XError error;
    if (!lexer_->next(token, error)) return std::unexpected(std::move(error));
    return token;
}

std::expected<std::vector<Token>, XError> tokenize(std::string_view source) {
    TokenReader reader(source);
    std::vector<Token> tokens;
    for (;;) {
        auto token = reader.next();
        if (!token) return std::unexpected(std::move(token.error()));
        // Read before the token is moved into the vector. The loop ends because every token other
        // than End consumes at least one character; on an error the tokens gathered so far are
        // dropped.
        const bool end = token->kind == TokenKind::End;
        tokens.push_back(std::move(*token));
        if (end) return tokens;
    }
}

}  // namespace zuv_x
