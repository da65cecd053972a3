// Expressions: precedence climbing over the infix operators, prefix and
// postfix forms, literals, lists and objects.

#include <algorithm>

#include <fmt/format.h>

#include "zuv_x/detail/parser_impl.hpp"

namespace zuv_x::detail {
namespace {

// When precedence is 0, op is only a filler (infix_of puts Add there), so test precedence before
// reading op.
struct InfixOp {
    int precedence;  // 0: not an infix operator
    BinaryOp op;
};

// A higher number binds tighter: `a + b * c < d` groups as `(a + (b * c)) < d`, because 6 beats 5
// and 5 beats 4. The symbol and keyword forms of and/or return the same pair, so the tree does not
// show which was written. A new infix operator needs a case here, since parse_expression ends the
// expression at a token that yields 0.
InfixOp infix_of(const Token& t) {
    switch (t.kind) {
        case TokenKind::OrOr:
            return {1, BinaryOp::Or};
        case TokenKind::AndAnd:
            return {2, BinaryOp::And};
        case TokenKind::EqEq:
            return {3, BinaryOp::Eq};
        case TokenKind::NotEq:
            return {3, BinaryOp::Ne};
        case TokenKind::Less:
            return {4, BinaryOp::Lt};
        case TokenKind::Greater:
            return {4, BinaryOp::Gt};
        case TokenKind::LessEq:
            return {4, BinaryOp::Le};
        case TokenKind::GreaterEq:
            return {4, BinaryOp::Ge};
        case TokenKind::Plus:
            return {5, BinaryOp::Add};
        case TokenKind::Minus:
            return {5, BinaryOp::Sub};
        case TokenKind::Star:
            return {6, BinaryOp::Mul};
        case TokenKind::Slash:
            return {6, BinaryOp::Div};
        case TokenKind::Percent:
            return {6, BinaryOp::Rem};
        case TokenKind::Keyword:
            if (t.keyword == Keyword::Or) return {1, BinaryOp::Or};
            if (t.keyword == Keyword::And) return {2, BinaryOp::And};
            return {0, BinaryOp::Add};
        default:
            return {0, BinaryOp::Add};
    }
}

std::uint32_t height_of(const ExprPtr& e) {
    return e ? e->height : 0;
}

// An empty list gives 0, so finish assigns `[]` height 1 and `[[]]` height 2.
std::uint32_t height_of(const ExprList& list) {
    std::uint32_t h = 0;
    for (const auto& e : list) h = std::max(h, height_of(e));
    return h;
}

// Reads the heights stored in the direct children instead of walking the subtree, which works
// because children are built before their parent. A node kind with children needs a case here:
// under `default` it would count as height 1 however deep its contents, and escape the limit in
// finish.
std::uint32_t child_height(const Expr& e) {
    switch (e.kind) {
        case ExprKind::ListLit:
            return height_of(e.as<ListLit>().items);
        case ExprKind::ObjectLit: {
            std::uint32_t h = 0;
            for (const auto& entry : e.as<ObjectLit>().entries)
                h = std::max(h, height_of(entry.value));
            return h;
        }
        case ExprKind::Unary:
            return height_of(e.as<UnaryExpr>().operand);
        case ExprKind::Binary: {
            // The left spine of an operator run stays at one level.
            const auto& b = e.as<BinaryExpr>();
            std::uint32_t left = height_of(b.left);
            // This cancels the 1 that finish adds. With operands of height h, `a + b` gets h + 1;
            // for `a + b + c` the left side drops from h + 1 to h, so the result is h + 1 again.
            // The right side is not reduced, so `a + (b + c)` gets h + 2. A left run has been
            // through finish and has height 1 or more, so the unsigned value cannot wrap.
            if (b.left->kind == ExprKind::Binary) --left;
            return std::max(left, height_of(b.right));
        }
        case ExprKind::Call: {
            const auto& c = e.as<CallExpr>();
            return std::max(height_of(c.callee), height_of(c.args));
        }
        case ExprKind::Member:
            return height_of(e.as<MemberExpr>().object);
        case ExprKind::Index: {
            const auto& i = e.as<IndexExpr>();
            return std::max(height_of(i.object), height_of(i.index));
        }
        case ExprKind::NewExpr:
            return height_of(e.as<NewExpr>().args);
        case ExprKind::TypeCall:
            return height_of(e.as<TypeCall>().args);
        case ExprKind::Spawn:
            return height_of(e.as<SpawnExpr>().args);
        case ExprKind::Exist:
            return height_of(e.as<ExistExpr>().operand);
        default:
            return 0;
    }
}

}  // namespace

// Call this once the children are attached and before the node is handed on: the parent's own
// finish reads the height stored here, so a composite node that skipped it would hide its subtree
// from the limit. Ownership passes through, and the same node comes back.
ExprPtr Parser::finish(ExprPtr node) const {
    std::uint32_t height = child_height(*node) + 1;
    // Chains built in a loop (a.b.c ..., f()()...) grow the tree without
    // growing the parser's own recursion, so both count. Operator runs are
    // the exception: however long, a run is one level.
    if (node->kind == ExprKind::Binary) {
        auto& b = static_cast<BinaryExpr&>(*node);
        // Runs grow to the left, so the left operand holds the count so far. This records the
        // length of the run, which height leaves out.
        if (b.left->kind == ExprKind::Binary) b.chain = b.left->as<BinaryExpr>().chain + 1;
    }
    // depth_ covers the recursion around the node and height the tree below it, so the sum is the
    // nesting measured through this node. The test uses the 32-bit value, before it is narrowed to
    // 16 bits.
    if (height + depth_ > kMaxNesting) fail(nesting_message(), node->line, node->column);
    node->height = static_cast<std::uint16_t>(height);
    return node;
}

// Takes operators that bind tighter than min_precedence; a caller that starts a fresh expression
// passes 0. With allow_index false, a `[` after an operand is left for the caller. The flag is
// handed on to both operands, but parentheses, lists and objects switch indexing on again for what
// they enclose.
ExprPtr Parser::parse_expression(int min_precedence, bool allow_index) {
    NestingGuard guard(*this, current());
    ExprPtr left = parse_unary(allow_index);
    for (;;) {
        const Token& op = current();
        InfixOp infix = infix_of(op);
        // Stopping at equal precedence makes the operators left-associative. In `a - b - c` the
        // right operand is parsed with minimum 5, the second `-` also has 5, so the inner call
        // returns just b and this loop builds `(a - b) - c`. In `a - b * c`, 6 exceeds 5 and the
        // inner call takes `b * c`.
        if (infix.precedence == 0 || infix.precedence <= min_precedence) break;
        // A `-` at the start of a line begins the next statement.
        if (op.kind == TokenKind::Minus && op.line != previous().line) break;
        // op is read again after the whole right operand has been parsed, so tokens must stay in
        // place while the parser advances.
        advance();
        ExprPtr right = parse_expression(infix.precedence, allow_index);
        left = finish(std::make_unique<BinaryExpr>(op.line, op.column, infix.op, std::move(left),
                                                   std::move(right)));
    }
    return left;
}

// Prefix operators bind tighter than infix ones and looser than postfix ones: `-a * b` is `(-a) *
// b`, `not a == b` is `(not a) == b`, and `-a.b` negates `a.b`. A negative number is no literal of
// its own: `-5` becomes Neg over IntLit 5, which constant_start in program.cpp has to look
// through.
ExprPtr Parser::parse_unary(bool allow_index) {
    const Token& t = current();
    if (t.is_keyword(Keyword::Not) || t.kind == TokenKind::Bang || t.kind == TokenKind::Minus) {
        // parse_unary calls itself without passing through parse_expression, so it needs its own
        // guard. Otherwise a long row of prefix operators would deepen the recursion uncounted
        // until finish ran on the way back.
        NestingGuard guard(*this, t);
        advance();
        UnaryOp op = t.kind == TokenKind::Minus ? UnaryOp::Neg : UnaryOp::Not;
        ExprPtr operand = parse_unary(allow_index);
        return finish(std::make_unique<UnaryExpr>(t.line, t.column, op, std::move(operand)));
    }
    if (t.is_keyword(Keyword::Exist)) {
        NestingGuard guard(*this, t);
        advance();
        ExprPtr operand = parse_unary(allow_index);
        return finish(std::make_unique<ExistExpr>(t.line, t.column, std::move(operand)));
    }
    return parse_postfix(allow_index);
}

// Each round wraps the expression so far as the callee or object of a new node, so `a.b(1)`
// becomes a call whose callee is the member access.
ExprPtr Parser::parse_postfix(bool allow_index) {
    ExprPtr expr = parse_primary();
    for (;;) {
        const Token& t = current();
        // A `(` or `[` that opens a new line is not taken as a continuation, so it can begin the
        // next statement. The `.` test stands outside this condition, so a member chain may go on
        // over several lines.
        if (t.line == previous().line) {
            if (t.kind == TokenKind::LParen) {
                ExprList args = parse_arguments();
                expr = finish(
                    std::make_unique<CallExpr>(t.line, t.column, std::move(expr), std::move(args)));
                continue;
            }
            if (allow_index && t.kind == TokenKind::LBracket) {
                advance();
                ExprPtr index = parse_expression(0, true);
                expect(TokenKind::RBracket, "`]` to close the index");
                expr = finish(std::make_unique<IndexExpr>(t.line, t.column, std::move(expr),
                                                          std::move(index)));
                continue;
            }
        }
        if (t.kind == TokenKind::Period) {
            advance();
            const Token& name = current();
            Symbol member;
            if (name.kind == TokenKind::Ident) {
                member = Symbol::intern(name.text);
            } else if (name.kind == TokenKind::Keyword) {
                // Keywords are accepted after `.`, and the symbol then comes from Keyword::name,
                // not from the token's text.
                member = Symbol::intern(Keyword::name(name.keyword));
            } else {
                fail_at(name,
                        fmt::format("expected a member name after `.`, found {}", name.describe()));
            }
            advance();
            expr = finish(std::make_unique<MemberExpr>(t.line, t.column, std::move(expr), member));
            continue;
        }
        return expr;
    }
}

// Literals, names and THIS have no children and are returned without finish, keeping the height
// they were built with. The forms with arguments go through it.
ExprPtr Parser::parse_primary() {
    const Token& t = current();
    switch (t.kind) {
        case TokenKind::Integer:
            advance();
            return std::make_unique<IntLit>(t.line, t.column, t.integer);
        case TokenKind::Float:
            advance();
            return std::make_unique<FloatLit>(t.line, t.column, t.number);
        case TokenKind::Text:
            advance();
            return std::make_unique<TextLit>(t.line, t.column, SharedText::from(t.text));
        case TokenKind::Ident:
            advance();
            return std::make_unique<NameRef>(t.line, t.column, Symbol::intern(t.text));
        case TokenKind::LParen: {
            advance();
            ExprPtr inner = parse_expression(0, true);
            expect(TokenKind::RParen, "`)`");
            // No node records the parentheses, so `(a + b) + c` gives the same tree as `a + b +
            // c`, and `(5)` is still a plain literal to code that looks for one.
            return inner;
        }
        case TokenKind::LBracket:
            return parse_list();
        case TokenKind::LBrace:
            return parse_object();
        case TokenKind::Keyword:
            break;
        default:
            fail_at(t, fmt::format("expected an expression, found {}", t.describe()));
    }
    switch (t.keyword) {
        case Keyword::True:
            advance();
            return std::make_unique<BoolLit>(t.line, t.column, true);
        case Keyword::False:
            advance();
            return std::make_unique<BoolLit>(t.line, t.column, false);
        case Keyword::Null:
            advance();
            return std::make_unique<NullLit>(t.line, t.column);
        case Keyword::This:
            advance();
            return std::make_unique<ThisExpr>(t.line, t.column);
        case Keyword::New: {
            advance();
            Symbol name = expect_name("a class name after NEW");
            ExprList args;
            // The argument list is optional, and without it args stays empty. There is no
            // same-line test as in parse_postfix, so a `(` on the next line is taken as the
            // arguments too.
            if (check(TokenKind::LParen)) args = parse_arguments();
            return finish(std::make_unique<NewExpr>(t.line, t.column, name, std::move(args)));
        }
        case Keyword::Invoke:
        case Keyword::Instantiate: {
            advance();
            if (!check(TokenKind::LParen)) {
                fail_at(current(),
                        fmt::format("{0} needs what to spawn in parentheses, e.g. {0}(\"Sphere\")",
                                    Keyword::name(t.keyword)));
            }
            ExprList args = parse_arguments();
            bool invoke = t.keyword == Keyword::Invoke;
            return finish(std::make_unique<SpawnExpr>(t.line, t.column, invoke, std::move(args)));
        }
        default:
            break;
    }
    // Looks one token ahead before consuming anything, so a type keyword without `(` is still
    // current and the error below points at it.
    if (Keyword::is_type(t.keyword) && peek(1).kind == TokenKind::LParen) {
        advance();
        ExprList args = parse_arguments();
        return finish(std::make_unique<TypeCall>(t.line, t.column, type_of_keyword(t.keyword),
                                                 std::move(args)));
    }
    // fail_at must not return, as no value follows it here.
    fail_at(t, fmt::format("expected an expression, found {}", t.describe()));
}

// Expects `[` to be the current token and consumes it unchecked. The loop tests for `]` again
// after each comma, so `[1, 2,]` has two items, while `[1 2]` leaves the loop after 1 and fails at
// the expect below.
ExprPtr Parser::parse_list() {
    const Token& open = advance();
    ExprList items;
    while (!check(TokenKind::RBracket)) {
        items.push_back(parse_expression(0, true));
        if (!eat(TokenKind::Comma)) break;
    }
    expect(TokenKind::RBracket, "`]` to close the list");
    return finish(std::make_unique<ListLit>(open.line, open.column, std::move(items)));
}

// Like parse_list, this accepts a trailing comma. Bare keywords are refused as keys, although
// parse_postfix accepts them after `.`.
ExprPtr Parser::parse_object() {
    const Token& open = advance();
    std::vector<ObjectEntry> entries;
    while (!check(TokenKind::RBrace)) {
        const Token& key = current();
        if (key.kind != TokenKind::Ident && key.kind != TokenKind::Text) {
            fail_at(key, fmt::format("expected an object key, found {}", key.describe()));
        }
        advance();
        expect(TokenKind::Colon, "`:` after the object key");
        ExprPtr value = parse_expression(0, true);
        // `{a: 1}` and `{"a": 1}` produce the same key symbol. A repeated key is not merged or
        // rejected here: both entries stay, in source order.
        entries.push_back({Symbol::intern(key.text), std::move(value)});
        if (!eat(TokenKind::Comma)) break;
    }
    expect(TokenKind::RBrace, "`}` to close the object");
    return finish(std::make_unique<ObjectLit>(open.line, open.column, std::move(entries)));
}

}  // namespace zuv_x::detail
