#pragma once
// The recursive-descent parser behind parse_program, shared by the statement
// and expression halves. Failures unwind as a private exception to the entry
// point, which turns them into the one XError of the parse; whatever was built
// on the way is freed by the unwinding.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_x/ast.hpp"
#include "zuv_x/error.hpp"
#include "zuv_x/lexer.hpp"
#include "zuv_x/token.hpp"

namespace zuv_x::detail {

struct SyntaxFailure {
    XError error;
    bool from_lexer = false;  // the reader refused the text; it is spent
};

class Parser {
  public:
    // Declarations keep `names`, the set this parse interns into, so their
    // names outlive the Program when an interpreter or value holds them.
    // `source` must outlive the parser: its tokens are read as the parse
    // reaches them.
    Parser(std::string_view source, NameSetPtr names) : reader_(source), names_(std::move(names)) {}

    bool at_end() const { return current().kind == TokenKind::End; }
    // The set later declarations keep.
    void set_names(NameSetPtr names) { names_ = std::move(names); }
    // Lets go of the tokens before the current one (the previous one stays).
    // Only between top-level statements: tokens taken inside a statement are
    // held by reference while it is parsed.
    void release_taken_tokens();

    // ---- token operations
    const Token& current() const { return token_at(index_); }
    // The token `ahead` places after the current one, clamped to the End token.
    const Token& peek(std::size_t ahead) const { return token_at(index_ + ahead); }
    // The token taken last (the current one at the very start).
    const Token& previous() const { return token_at(index_ > 0 ? index_ - 1 : 0); }
    // Takes the current token; the End token stays current for ever.
    const Token& advance() {
        const Token& t = token_at(index_);
        if (t.kind != TokenKind::End) ++index_;
        return t;
    }
    bool check(TokenKind kind) const { return current().kind == kind; }
    bool check_keyword(std::uint8_t keyword) const { return current().is_keyword(keyword); }
    bool eat(TokenKind kind) {
        if (!check(kind)) return false;
        advance();
        return true;
    }
    bool eat_keyword(std::uint8_t keyword) {
        if (!check_keyword(keyword)) return false;
        advance();
        return true;
    }
    // Takes a token of this kind or fails with "expected {what}, found {...}".
    const Token& expect(TokenKind kind, std::string_view what);
    Symbol expect_name(std::string_view what);
    XType parse_type();
    bool looks_like_declaration() const;

    // ---- statements (parser.cpp)
    StmtPtr parse_statement(bool top_level);
    BlockPtr parse_block();
    ExprList parse_arguments();

    // ---- expressions (parser_expr.cpp)
    ExprPtr parse_expression(int min_precedence, bool allow_index);

    // The error a parse that failed gives: a lexer error anywhere in the text
    // comes before a syntax error, so after a syntax error the rest of the
    // text is read, one token at a time, for one.
    XError first_error(SyntaxFailure failure);

    [[noreturn]] void fail(std::string message, std::uint32_t line, std::uint32_t column) const;
    [[noreturn]] void fail_at(const Token& token, std::string message) const {
        fail(std::move(message), token.line, token.column);
    }

  private:
    friend class NestingGuard;

    struct TypedDecl {
        FunctionPtr function;  // set for a function
        XType type;            // a variable's type
        Symbol name;
        ExprPtr init;
        std::uint32_t line = 0;
        std::uint32_t column = 0;
    };
    TypedDecl parse_typed_declaration();
    FunctionPtr parse_function_rest(Symbol name, std::vector<XType> results, std::uint32_t line,
                                    std::uint32_t column);
    ClassPtr parse_class_rest(Symbol name, std::uint32_t line, std::uint32_t column);
    StmtPtr parse_keyword_statement(bool top_level, bool& handled);
    StmtPtr parse_general_statement();

    ExprPtr parse_unary(bool allow_index);
    ExprPtr parse_postfix(bool allow_index);
    ExprPtr parse_primary();
    ExprPtr parse_list();
    ExprPtr parse_object();
    // Sets the node's height from its children and refuses a tree deeper than
    // the nesting limit at the node's position.
    ExprPtr finish(ExprPtr node) const;

    // The token at place `index` of the source, read if not yet; End past
    // the end. References stay valid until release_taken_tokens lets the
    // token go: a deque keeps its elements in place as it grows.
    const Token& token_at(std::size_t index) const;

    mutable TokenReader reader_;
    mutable std::deque<Token> window_;  // tokens from place `first_` on
    mutable std::size_t first_ = 0;
    NameSetPtr names_;
    std::size_t index_ = 0;
    std::uint32_t depth_ = 0;  // blocks and expressions being parsed
};

// Counts one level of nesting for as long as it lives.
class NestingGuard {
  public:
    NestingGuard(Parser& parser, const Token& at);
    ~NestingGuard() { --parser_.depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    Parser& parser_;
};

std::string nesting_message();

// The type a type keyword names; ANY for any other keyword.
XType type_of_keyword(std::uint8_t keyword);

}  // namespace zuv_x::detail
