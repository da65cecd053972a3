#pragma once
// Tokens of X source text and the keyword table.

#include <cstdint>
#include <string>
#include <string_view>

namespace zuv_x {

// The order is the kind number; messages depend on it.
enum class TokenKind : std::uint8_t {
    Ident,
    Keyword,
    Integer,
    Float,
    Text,
    LBracket,
    RBracket,
    LParen,
    RParen,
    LBrace,
    RBrace,
    Comma,
    Colon,
    Period,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    EqEq,
    NotEq,
    Less,
    Greater,
    LessEq,
    GreaterEq,
    Bang,
    AndAnd,
    OrOr,
    End,
};

// The 37 keywords by number. Numbers 0 to 19 start statements, 28 to 36 are
// the type words.
namespace Keyword {
enum Id : std::uint8_t {
    Create,
    New,
    Invoke,
    Instantiate,
    Ride,
    Take,
    Bring,
    Call,
    Public,
    Edit,
    Give,
    If,
    Else,
    Loop,
    Grab,
    In,
    Exit,
    Skip,
    Display,
    Wait,
    True,
    False,
    Null,
    And,
    Or,
    Not,
    This,
    Exist,
    String,
    Integer,
    Float,
    Bool,
    Index,
    Object,
    Void,
    Vector,
    Any,
    None = 255,
};
inline constexpr std::uint8_t kCount = 37;

// The keyword number of exactly these bytes, or None (255).
std::uint8_t lookup(std::string_view word);
// The word of a keyword number ("CREATE" ... "ANY"); empty for other numbers.
std::string_view name(std::uint8_t keyword);
inline bool is_type(std::uint8_t keyword) {
    return keyword >= String && keyword <= Any;
}
}  // namespace Keyword

struct Token {
    TokenKind kind = TokenKind::End;
    std::uint8_t keyword = Keyword::None;  // Keyword tokens
    std::int64_t integer = 0;              // Integer tokens
    double number = 0.0;                   // Float tokens
    std::string text;                      // Ident and Text tokens (UTF-8)
    std::uint32_t line = 1;
    std::uint32_t column = 1;

    // How messages name this token after "found": "name `x`", "`IF`",
    // "number 2.5", "string", "`(`", "end of file".
    std::string describe() const;

    bool is(TokenKind k) const { return kind == k; }
    bool is_keyword(std::uint8_t k) const { return kind == TokenKind::Keyword && keyword == k; }
};

// The symbol of an operator or punctuation kind as written ("[", "&&", ...);
// empty for the other kinds.
std::string_view symbol_text(TokenKind kind);

}  // namespace zuv_x
