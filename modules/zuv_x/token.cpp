/*
 * Maps between keyword spellings and their numbers, and gives tokens a readable form. One table
 * serves both directions: lookup returns a word's position and name reads the spelling back from
 * it. Token::describe builds on name and symbol_text, so a keyword or symbol is spelled the same
 * wherever it is shown.
 */
#include "zuv_x/token.hpp"

#include <cmath>

#include <fmt/format.h>

namespace zuv_x {
namespace {

// The position is the keyword's number, so the order must match the constants in the Keyword
// namespace. Inserting a word shifts the numbers of the words after it.
constexpr std::string_view kWords[Keyword::kCount] = {
    "CREATE", "NEW",    "INVOKE",  "INSTANTIATE", "RIDE",   "TAKE",    "BRING", "CALL",
    "PUBLIC", "EDIT",   "GIVE",    "IF",          "ELSE",   "LOOP",    "GRAB",  "IN",
    "EXIT",   "SKIP",   "DISPLAY", "WAIT",        "TRUE",   "FALSE",   "NULL",  "AND",
    "OR",     "NOT",    "THIS",    "EXIST",       "STRING", "INTEGER", "FLOAT", "BOOL",
    "INDEX",  "OBJECT", "VOID",    "VECTOR",      "ANY",
};

// A float in a short form that still reads as a float: "2.0", "0.1", "1e+300".
std::string number_text(double value) {
    std::string text = fmt::format("{}", value);
    // A whole value such as 2.0 formats as "2" and gets ".0" added. The finite test is needed
    // because "inf" and "nan" contain neither "." nor "e" and would end up as "inf.0" and "nan.0".
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

namespace Keyword {

// Returns the table position, so "GIVE" gives 10, or None for a name. Matching is case-sensitive:
// "Give" passes the first test but equals no entry. A keyword longer than INSTANTIATE, at 11
// letters, would need a higher limit here.
std::uint8_t lookup(std::string_view word) {
    // Keywords are 2 to 11 upper-case letters; anything else is a name
    // without touching the table.
    if (word.size() < 2 || word.size() > 11 || word[0] < 'A' || word[0] > 'Z') return None;
    for (std::uint8_t i = 0; i < kCount; ++i) {
        if (kWords[i].size() == word.size() && kWords[i] == word) return i;
    }
    return None;
}

std::string_view name(std::uint8_t keyword) {
    // A number outside the table gives an empty view instead of reading past its end.
    return keyword < kCount ? kWords[keyword] : std::string_view();
}

}  // namespace Keyword

std::string_view symbol_text(TokenKind kind) {
    switch (kind) {
        case TokenKind::LBracket:
            return "[";
        case TokenKind::RBracket:
            return "]";
        case TokenKind::LParen:
            return "(";
        case TokenKind::RParen:
            return ")";
        case TokenKind::LBrace:
            return "{";
        case TokenKind::RBrace:
            return "}";
        case TokenKind::Comma:
            return ",";
        case TokenKind::Colon:
            return ":";
        case TokenKind::Period:
            return ".";
        case TokenKind::Plus:
            return "+";
        case TokenKind::Minus:
            return "-";
        case TokenKind::Star:
            return "*";
        case TokenKind::Slash:
            return "/";
        case TokenKind::Percent:
            return "%";
        case TokenKind::EqEq:
            return "==";
        case TokenKind::NotEq:
            return "!=";
        case TokenKind::Less:
            return "<";
        case TokenKind::Greater:
            return ">";
        case TokenKind::LessEq:
            return "<=";
        case TokenKind::GreaterEq:
            return ">=";
        case TokenKind::Bang:
            return "!";
        case TokenKind::AndAnd:
            return "&&";
        case TokenKind::OrOr:
            return "||";
        default:
            // Kinds whose spelling varies, such as names and numbers, have no fixed text and give
            // an empty view.
            return {};
    }
}

std::string Token::describe() const {
    switch (kind) {
        case TokenKind::Ident:
            return fmt::format("name `{}`", text);
        case TokenKind::Keyword:
            return fmt::format("`{}`", Keyword::name(keyword));
        case TokenKind::Integer:
            return fmt::format("number {}", integer);
        case TokenKind::Float:
            return fmt::format("number {}", number_text(number));
        case TokenKind::Text:
            // Leaves out the contents, which may be long or span several lines.
            return "string";
        case TokenKind::End:
            return "end of file";
        default:
            // Covers the symbol kinds, so Star gives `*`. A new kind without an entry in
            // symbol_text would come out as an empty pair of backquotes.
            return fmt::format("`{}`", symbol_text(kind));
    }
}

}  // namespace zuv_x
