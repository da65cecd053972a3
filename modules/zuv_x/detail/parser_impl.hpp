#pragma once
// The recursive-descent parser behind parse_program, shared by the statement
// and expression halves. Failures unwind as a private exception to the entry
// point, which turns them into the one XError of the parse; whatever was built
// on the way is freed by the unwinding.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_x/ast.hpp"
#include "zuv_x/error.hpp"
#include "zuv_x/token.hpp"

namespace zuv_x::detail {

struct SyntaxFailure {
    XError error;
};

class Parser {
  public:
    // Declarations keep `names`, the set this parse interns into, so their
    // names outlive the Program when an interpreter or value holds them.
    Parser(std::vector<Token> tokens, NameSetPtr names)
        : tokens_(std::move(tokens)), names_(std::move(names)) {}

    bool at_end() const { return current().kind == TokenKind::End; }

    // ---- token operations
    const Token& current() const { return tokens_[index_]; }
    // The token `ahead` places after the current one, clamped to the End token.
    const Token& peek(std::size_t ahead) const {
        std::size_t i = index_ + ahead;
        return tokens_[i < tokens_.size() ? i : tokens_.size() - 1];
    }
    // The token taken last (the current one at the very start).
    const Token& previous() const { return tokens_[index_ > 0 ? index_ - 1 : 0]; }
    // Takes the current token; the End token stays current for ever.
    const Token& advance() {
        const Token& t = tokens_[index_];
        if (index_ + 1 < tokens_.size()) ++index_;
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

    std::vector<Token> tokens_;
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
