/*
 * Checks the tokenizer by rendering its token lists as one-line strings and comparing them with
 * tables of source text and expected output. One renderer shows kinds with payloads, the other
 * kinds with line and column, so a failure reads as a plain text difference. Successful results
 * are asserted before they are dereferenced, while the error tables expect failure and compare the
 * message and position. Smaller tests cover float range, the closing token, token descriptions and
 * the keyword table.
 */
#include "zuv_x/lexer.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zuv_x {
namespace {

// Indexes the array by the enum's integer value, so the names must stay in the enum's declaration
// order. A kind inserted in the middle needs its name at the same index, or the later names shift
// by one.
std::string kind_name(TokenKind k) {
    static constexpr const char* names[] = {
        "Ident",     "Keyword", "Integer", "Float", "Text",  "LBracket", "RBracket", "LParen",
        "RParen",    "LBrace",  "RBrace",  "Comma", "Colon", "Period",   "Plus",     "Minus",
        "Star",      "Slash",   "Percent", "EqEq",  "NotEq", "Less",     "Greater",  "LessEq",
        "GreaterEq", "Bang",    "AndAnd",  "OrOr",  "End"};
    return names[static_cast<int>(k)];
}

// "Ident(Score) Colon Integer(1) End": kinds with their payloads.
std::string summary(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        // The separator goes before each token but the first, so the expected strings have no
        // trailing space.
        if (!out.empty()) out += ' ';
        out += kind_name(t.kind);
        switch (t.kind) {
            case TokenKind::Ident:
                out += "(" + t.text + ")";
                break;
            case TokenKind::Text:
                // Text holds the decoded value and is not escaped again, so an escape such as \t
                // in the source appears here as a real tab.
                out += "'" + t.text + "'";
                break;
            case TokenKind::Keyword:
                out += fmt::format("({})", Keyword::name(t.keyword));
                break;
            case TokenKind::Integer:
                out += fmt::format("({})", t.integer);
                break;
            case TokenKind::Float:
                // Whole floats print without a decimal point: 1e5 gives Float(100000), and only
                // the kind name sets it apart from an integer.
                out += fmt::format("({})", t.number);
                break;
            default:
                break;
        }
    }
    return out;
}

// "Ident@1:1 Colon@1:6 ...": kinds with their positions.
std::string positions(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        if (!out.empty()) out += ' ';
        out += fmt::format("{}@{}:{}", kind_name(t.kind), t.line, t.column);
    }
    return out;
}

struct Case {
    std::string source;
    // Being a std::string rather than a char pointer lets an expected value contain a NUL byte,
    // which the \0 escape case needs.
    std::string expected;
};

TEST(Lexer, TokenKindsAndPayloads) {
    // Several rows pin where a number stops. Underscores join digits before the period but not
    // after it, so 1.5_0 splits into 1.5 and the name _0. An exponent needs a digit, so 2e+x falls
    // back to 2, e, plus and x. A period needs a digit on both sides to make a float, which keeps
    // 3.Abs() a member access.
    const Case cases[] = {
        {"", "End"},
        {"  # only a comment\n\t ", "End"},
        {"Score: Score + 1", "Ident(Score) Colon Ident(Score) Plus Integer(1) End"},
        {"1_000_000", "Integer(1000000) End"},
        {"1_0.5", "Float(10.5) End"},
        {"1.5_0", "Float(1.5) Ident(_0) End"},
        {"1e5 1E+5 2.5e-1", "Float(100000) Float(100000) Float(0.25) End"},
        {"1e", "Integer(1) Ident(e) End"},
        {"2e+x", "Integer(2) Ident(e) Plus Ident(x) End"},
        {"3.Abs()", "Integer(3) Period Ident(Abs) LParen RParen End"},
        {".5", "Period Integer(5) End"},
        {"3x", "Integer(3) Ident(x) End"},
        {"1e400 1e-400", "Float(inf) Float(0) End"},
        {"9223372036854775807", "Integer(9223372036854775807) End"},
        {"-5", "Minus Integer(5) End"},
        {"\"a\\tb\"", "Text'a\tb' End"},
        {"'a''b'", "Text'a' Text'b' End"},
        {"'it\\'s' \"say \\\"hi\\\"\" 'q\\q\\\\'", "Text'it's' Text'say \"hi\"' Text'qq\\' End"},
        {"'x\\ny\\r\\0'", std::string("Text'x\ny\r").append(1, '\0').append("' End")},
        {"\"don't\" 'say \"x\"'", "Text'don't' Text'say \"x\"' End"},
        {"create CREATE Create CREATE_",
         "Ident(create) Keyword(CREATE) Ident(Create) Ident(CREATE_) End"},
        {"ANY VECTOR VOID IN", "Keyword(ANY) Keyword(VECTOR) Keyword(VOID) Keyword(IN) End"},
        {"café Größe Ωmega 名前 x\u00b2 Ⅻ",
         "Ident(café) Ident(Größe) Ident(Ωmega) Ident(名前) Ident(x\u00b2) Ident(Ⅻ) End"},
        {"a\u00a0b\u3000c\u2028d", "Ident(a) Ident(b) Ident(c) Ident(d) End"},
        {"[](){},:.+-*/%",
         "LBracket RBracket LParen RParen LBrace RBrace Comma Colon Period Plus Minus Star "
         "Slash Percent End"},
        {"== != < > <= >= ! && ||",
         "EqEq NotEq Less Greater LessEq GreaterEq Bang AndAnd OrOr End"},
        {"a&&b", "Ident(a) AndAnd Ident(b) End"},
        {"->**<=:", "Minus Greater Star Star LessEq Colon End"},
    };
    for (const Case& c : cases) {
        auto tokens = tokenize(c.source);
        // Must be an ASSERT, because the next line dereferences the result. The error is read only
        // when the assertion fails.
        ASSERT_TRUE(tokens.has_value()) << c.source << ": " << tokens.error().message;
        EXPECT_EQ(summary(*tokens), c.expected) << c.source;
    }
}

TEST(Lexer, TokenPositions) {
    // Lines and columns start at 1, and columns count code points rather than bytes: in "é ü x"
    // the x is at column 5 although the two letters before it take two bytes each. A tab is one
    // column, a line feed inside a string still advances the line, and U+2028 separates tokens
    // without starting a new line.
    const Case cases[] = {
        {"", "End@1:1"},
        {"Score: Score + 1", "Ident@1:1 Colon@1:6 Ident@1:8 Plus@1:14 Integer@1:16 End@1:17"},
        {"\tx", "Ident@1:2 End@1:3"},
        {"a\n  b\r\nc", "Ident@1:1 Ident@2:3 Ident@3:1 End@3:2"},
        {"'one\ntwo' x", "Text@1:1 Ident@2:6 End@2:7"},
        {"é ü x", "Ident@1:1 Ident@1:3 Ident@1:5 End@1:6"},
        {"a <= b", "Ident@1:1 LessEq@1:3 Ident@1:6 End@1:7"},
        {"x # note", "Ident@1:1 End@1:9"},
        {"x\u2028y", "Ident@1:1 Ident@1:3 End@1:4"},
        {"x\n", "Ident@1:1 End@2:1"},
    };
    for (const Case& c : cases) {
        auto tokens = tokenize(c.source);
        ASSERT_TRUE(tokens.has_value()) << c.source;
        EXPECT_EQ(positions(*tokens), c.expected) << c.source;
    }
}

TEST(Lexer, FloatsConvertBeyondTheRange) {
    // Out-of-range floats are not errors, unlike integers: overflow becomes infinity and underflow
    // becomes zero. Exact equality on 0.1 requires the same double the compiler produces for the
    // literal.
    auto tokens = tokenize("1e400 1e-400 0.1");
    ASSERT_TRUE(tokens.has_value());
    EXPECT_TRUE(std::isinf((*tokens)[0].number));
    EXPECT_EQ((*tokens)[1].number, 0.0);
    EXPECT_EQ((*tokens)[2].number, 0.1);
}

TEST(Lexer, ErrorsCarryMessageAndPosition) {
    struct ErrorCase {
        const char* source;
        const char* message;
        std::uint32_t line, column;
    };
    // Shared by plain = and +=. The plus is consumed first, so "x += 1" is reported at column 4,
    // where the = stands.
    const char* assign_hint = "x assigns with ':' (e.g. `Score: Score + 1`); use '==' to compare";
    // An unterminated string is reported at its opening quote, not where the input ends. The
    // superscript two is rejected here at the start of a token, though it may continue a name, and
    // 9223372036854775808 is one above the largest signed 64-bit value.
    const ErrorCase cases[] = {
        {"Score = Score + 1", assign_hint, 1, 7},
        {"x\n  =", assign_hint, 2, 3},
        {"x += 1", assign_hint, 1, 4},
        {"a & b", "unexpected character '&'", 1, 3},
        {"a | b", "unexpected character '|'", 1, 3},
        {"x;", "unexpected character ';'", 1, 2},
        {"  @", "unexpected character '@'", 1, 3},
        {"\u00b2", "unexpected character '\u00b2'", 1, 1},
        {"x \u0663", "unexpected character '\u0663'", 1, 3},
        {"\ufeffx", "unexpected character '\ufeff'", 1, 1},
        {"x 'abc", "unterminated string", 1, 3},
        {"\n  \"abc\\", "unterminated string", 2, 3},
        {"'a\nb", "unterminated string", 1, 1},
        {"x: 9223372036854775808", "integer too large", 1, 4},
        {"99999999999999999999999", "integer too large", 1, 1},
    };
    for (const ErrorCase& c : cases) {
        auto tokens = tokenize(c.source);
        ASSERT_FALSE(tokens.has_value()) << c.source;
        const XError& e = tokens.error();
        EXPECT_EQ(e.message, c.message) << c.source;
        EXPECT_EQ(e.line, c.line) << c.source;
        EXPECT_EQ(e.column, c.column) << c.source;
        // The tokenizer receives only source text, so its errors carry no file name.
        EXPECT_EQ(e.file, "") << c.source;
    }
}

TEST(Lexer, InvalidUtf8ReadsAsReplacementCharacter) {
    // The byte 0xFF can never occur in valid UTF-8. It counts as one column and is shown as U+FFFD
    // in the message.
    auto tokens = tokenize("x \xff");
    ASSERT_FALSE(tokens.has_value());
    EXPECT_EQ(tokens.error().message, "unexpected character '\ufffd'");
    EXPECT_EQ(tokens.error().column, 3u);
}

TEST(Lexer, ExactlyOneEndToken) {
    auto tokens = tokenize("a b # c\n");
    ASSERT_TRUE(tokens.has_value());
    std::size_t ends = 0;
    // The comparison adds 0 or 1. Together with the check on the last element, this proves End is
    // both unique and final, even after a trailing comment and newline.
    for (const Token& t : *tokens) ends += t.kind == TokenKind::End;
    EXPECT_EQ(ends, 1u);
    EXPECT_EQ(tokens->back().kind, TokenKind::End);
}

TEST(Token, Describe) {
    // Here 3.0 keeps its decimal, and the word End is described as a name, distinct from the
    // closing token.
    auto tokens = tokenize("Score IF 42 2.5 3.0 'hi' ] [ ) && || != End");
    ASSERT_TRUE(tokens.has_value());
    std::vector<std::string> described;
    for (const Token& t : *tokens) described.push_back(t.describe());
    EXPECT_EQ(described,
              (std::vector<std::string>{"name `Score`", "`IF`", "number 42", "number 2.5",
                                        "number 3.0", "string", "`]`", "`[`", "`)`", "`&&`", "`||`",
                                        "`!=`", "name `End`", "end of file"}));
}

TEST(Keyword, LookupAndNameRoundTrip) {
    for (std::uint8_t k = 0; k < Keyword::kCount; ++k) {
        // The round trip also proves the names distinct, since two codes sharing a name could not
        // both come back.
        EXPECT_EQ(Keyword::lookup(Keyword::name(k)), k) << int(k);
    }
    EXPECT_EQ(Keyword::lookup("CREATE"), Keyword::Create);
    // These codes are pinned as numbers, so reordering the keywords breaks the test.
    EXPECT_EQ(Keyword::lookup("VOID"), 34);
    EXPECT_EQ(Keyword::lookup("VECTOR"), 35);
    EXPECT_EQ(Keyword::lookup("ANY"), 36);
    // Lookup is case-sensitive and matches whole words: IFF does not match IF.
    for (const char* word : {"create", "Create", "CREATE_", "", "X", "INSTANTIATEX", "IFF"}) {
        EXPECT_EQ(Keyword::lookup(word), Keyword::None) << word;
    }
    EXPECT_EQ(Keyword::name(255), "");
}

}  // namespace
}  // namespace zuv_x
