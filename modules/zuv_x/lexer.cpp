#include "zuv_x/lexer.hpp"

#include <locale.h>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "zuv_base/utf8.hpp"

namespace zuv_x {
namespace {

bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

bool starts_name(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return u_isUAlphabetic(static_cast<UChar32>(c));
}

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
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), length, 4, static_cast<UChar32>(c), error);
    if (error) {
        out += "\xEF\xBF\xBD";
        return;
    }
    out.append(buf, static_cast<std::size_t>(length));
}

std::u32string decode(std::string_view source) {
    std::u32string chars;
    chars.reserve(source.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(source.data());
    auto length = static_cast<int32_t>(source.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        chars.push_back(static_cast<char32_t>(c));
    }
    return chars;
}

// Decimal text to double independent of the process locale. Out-of-range
// texts give infinity or zero, as the nearest representable values.
bool text_to_double(const std::string& text, double& out) {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    errno = 0;
    out = strtod_l(text.c_str(), &end, c_locale);
    return end == text.c_str() + text.size();
}

class Lexer {
  public:
    explicit Lexer(std::string_view source) : chars_(decode(source)) {}

    std::expected<std::vector<Token>, XError> run() {
        while (pos_ < chars_.size()) {
            char32_t c = chars_[pos_];
            if (zuv_base::is_white_space(c)) {
                advance();
            } else if (c == '#') {
                while (pos_ < chars_.size() && chars_[pos_] != '\n') advance();
            } else if (is_digit(c)) {
                if (!number()) return std::unexpected(std::move(error_));
            } else if (c == '"' || c == '\'') {
                if (!string()) return std::unexpected(std::move(error_));
            } else if (starts_name(c)) {
                name();
            } else if (!symbol()) {
                return std::unexpected(std::move(error_));
            }
        }
        Token end;
        end.kind = TokenKind::End;
        end.line = line_;
        end.column = column_;
        tokens_.push_back(std::move(end));
        return std::move(tokens_);
    }

  private:
    char32_t peek(std::size_t ahead = 0) const {
        return pos_ + ahead < chars_.size() ? chars_[pos_ + ahead] : U'\0';
    }
    bool has(std::size_t ahead = 0) const { return pos_ + ahead < chars_.size(); }

    void advance() {
        if (chars_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }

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
        std::uint8_t keyword = Keyword::lookup(text);
        if (keyword != Keyword::None) {
            t.kind = TokenKind::Keyword;
            t.keyword = keyword;
        } else {
            t.text = std::move(text);
        }
        tokens_.push_back(std::move(t));
    }

    bool number() {
        Token t = start(TokenKind::Integer);
        std::string text;  // digits only, underscores dropped
        while (has() && (is_digit(peek()) || peek() == '_')) {
            if (peek() != '_') text += static_cast<char>(peek());
            advance();
        }
        bool is_float = false;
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
                if (value > (static_cast<std::uint64_t>(INT64_MAX) - digit) / 10) {
                    return fail("integer too large", t.line, t.column);
                }
                value = value * 10 + digit;
            }
            t.integer = static_cast<std::int64_t>(value);
        }
        tokens_.push_back(std::move(t));
        return true;
    }

    bool string() {
        Token t = start(TokenKind::Text);
        char32_t quote = peek();
        advance();
        std::string text;
        for (;;) {
            if (!has()) return fail("unterminated string", t.line, t.column);
            char32_t c = peek();
            advance();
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
                    default:
                        c = e;
                        break;
                }
            }
            append_utf8(text, c);
        }
        t.text = std::move(text);
        tokens_.push_back(std::move(t));
        return true;
    }

    void single(TokenKind kind, std::size_t length = 1) {
        Token t = start(kind);
        for (std::size_t i = 0; i < length; ++i) advance();
        tokens_.push_back(std::move(t));
    }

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

    std::u32string chars_;
    std::size_t pos_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
    std::vector<Token> tokens_;
    XError error_;
};

}  // namespace

std::expected<std::vector<Token>, XError> tokenize(std::string_view source) {
    return Lexer(source).run();
}

}  // namespace zuv_x
