/*
 * Turns X source text into a tree of statements by recursive descent, pulling tokens from the
 * lexer only as they are needed. parse_program and check_program loop over parse_statement, which
 * tries the keyword forms first and then declarations, assignments and bare expressions; blocks,
 * functions and class bodies lead back into the same methods. Errors travel as a thrown
 * SyntaxFailure up to those two loops, where first_error decides which error is reported. Tokens
 * sit in a sliding window that is trimmed between top-level statements, so nothing may look back
 * past that point. Functions, classes and blocks are each given the NameSet the parser currently
 * holds.
 */
#include "zuv_x/parser.hpp"

#include <fmt/format.h>

#include "zuv_base/fatal.hpp"
#include "zuv_x/detail/parser_impl.hpp"
#include "zuv_x/lexer.hpp"

namespace zuv_x {
namespace detail {
namespace {

// Decides which field types may carry EDIT in a class body; INDEX and OBJECT, for instance, are
// refused there and can only be PUBLIC.
bool editable(const XType& type) {
    switch (type.code) {
        case XType::String:
        case XType::Integer:
        case XType::Float:
        case XType::Bool:
        case XType::Vector:
            return true;
        default:
            return false;
    }
}

}  // namespace

// True for `S: S + a ...` (see AssignStmt::appends_to_target).
static bool appends_to(const Expr& target, const Expr& value) {
    // Walks down the left operands of a chain of `+` and checks that it ends at the target's own
    // name. For the tree ((S + a) + b) it counts two pieces and reaches S, so the answer is true.
    // `S: a + S` ends at a, and `S: S` has no piece, so both give false. Right operands are not
    // looked at. A chain longer than kMaxAppendPieces also gives false, which bounds the walk.
    if (target.kind != ExprKind::NameRef) return false;
    const Expr* e = &value;
    std::size_t pieces = 0;
    while (e->kind == ExprKind::Binary && e->as<BinaryExpr>().op == BinaryOp::Add) {
        if (++pieces > AssignStmt::kMaxAppendPieces) return false;
        e = e->as<BinaryExpr>().left.get();
    }
    return pieces > 0 && e->kind == ExprKind::NameRef &&
           e->as<NameRef>().name == target.as<NameRef>().name;
}

XType type_of_keyword(std::uint8_t keyword) {
    switch (keyword) {
        case Keyword::String:
            return XType::builtin(XType::String);
        case Keyword::Integer:
            return XType::builtin(XType::Integer);
        case Keyword::Float:
            return XType::builtin(XType::Float);
        case Keyword::Bool:
            return XType::builtin(XType::Bool);
        case Keyword::Index:
            return XType::builtin(XType::Index);
        case Keyword::Object:
            return XType::builtin(XType::Object);
        case Keyword::Vector:
            return XType::builtin(XType::Vector);
        case Keyword::Void:
            return XType::builtin(XType::Void);
        default:
            // parse_type calls this only after Keyword::is_type has accepted the keyword, so Any
            // is the answer for a type keyword that has no case of its own above.
            return XType::builtin(XType::Any);
    }
}

std::string nesting_message() {
    return fmt::format("blocks and expressions nest too deeply (more than {} levels)", kMaxNesting);
}

// Takes one level of nesting for as long as the guard lives. The limit is checked before the count
// goes up: if fail_at throws, the guard was never built and its destructor does not run, so depth_
// must not have been raised yet. With depth_ at kMaxNesting - 1 one more level is accepted; at
// kMaxNesting it is refused.
NestingGuard::NestingGuard(Parser& parser, const Token& at) : parser_(parser) {
    if (parser_.depth_ >= kMaxNesting) parser_.fail_at(at, nesting_message());
    ++parser_.depth_;
}

// Gives the token with this absolute index, lexing just far enough to reach it. window_[0] is
// token first_, so with first_ 10 and three tokens held, index 12 is ready and index 13 reads one
// more. Reading stops at the End token, which is then returned for every later index, so peeking
// beyond the end of the text is allowed. Parsing methods keep references to tokens across
// advance() and peek(), so growing the window must not move the tokens in it.
const Token& Parser::token_at(std::size_t index) const {
    while (first_ + window_.size() <= index &&
           (window_.empty() || window_.back().kind != TokenKind::End)) {
        auto token = reader_.next();
        // The `true` marks a lexer error, which first_error can return at once without reading
        // further.
        if (!token) throw SyntaxFailure{std::move(token.error()), true};
        window_.push_back(std::move(*token));
    }
    // A released token cannot be lexed again, so asking for one is a mistake in the parser, not in
    // the script, and is not reported as a syntax error.
    if (index < first_) zuv_base::fatal("token {} was let go before it was read again", index);
    return index < first_ + window_.size() ? window_[index - first_] : window_.back();
}

void Parser::release_taken_tokens() {
    // Keeps the token just before the current one: with index_ at 8, tokens up to 6 are dropped
    // and first_ becomes 7. Call this only while no reference to an earlier token is held, as the
    // two top-level loops do between statements.
    while (first_ + 1 < index_ && !window_.empty()) {
        window_.pop_front();
        ++first_;
    }
}

XError Parser::first_error(SyntaxFailure failure) {
    if (failure.from_lexer) return std::move(failure.error);
    if (!window_.empty() && window_.back().kind == TokenKind::End) return std::move(failure.error);
    for (;;) {
        auto token = reader_.next();
        if (!token) return std::move(token.error());
        if (token->kind == TokenKind::End) return std::move(failure.error);
    }
}

void Parser::fail(std::string message, std::uint32_t line, std::uint32_t column) const {
    throw SyntaxFailure{XError(std::move(message), line, column)};
}

const Token& Parser::expect(TokenKind kind, std::string_view what) {
    if (!check(kind))
        fail_at(current(), fmt::format("expected {}, found {}", what, current().describe()));
    return advance();
}

Symbol Parser::expect_name(std::string_view what) {
    if (!check(TokenKind::Ident)) {
        fail_at(current(), fmt::format("expected {}, found {}", what, current().describe()));
    }
    return Symbol::intern(advance().text);
}

XType Parser::parse_type() {
    const Token& t = current();
    if (t.kind == TokenKind::Keyword && Keyword::is_type(t.keyword)) {
        advance();
        return type_of_keyword(t.keyword);
    }
    // Any identifier is accepted as a class name without a check that such a class exists.
    if (t.kind == TokenKind::Ident) {
        advance();
        return XType::of_class(Symbol::intern(t.text));
    }
    fail_at(t, fmt::format("expected a type, found {}", t.describe()));
}

// Tells a declaration from an expression by looking at most two tokens ahead, consuming nothing,
// so the caller can still parse either one from the same place.
bool Parser::looks_like_declaration() const {
    const Token& t0 = current();
    const Token& t1 = peek(1);
    if (t0.kind == TokenKind::Keyword && Keyword::is_type(t0.keyword)) {
        // A comma after the type starts a list of result types, as in `INTEGER, STRING CREATE
        // Split()`.
        return t1.kind == TokenKind::Ident || t1.kind == TokenKind::Comma ||
               t1.is_keyword(Keyword::Create);
    }
    if (t0.kind != TokenKind::Ident) return false;
    if (t1.is_keyword(Keyword::Create)) return true;
    if (t1.kind != TokenKind::Ident) return false;
    // Two names on separate lines are two statements, not a type followed by a name.
    if (t1.line != t0.line) return false;
    const Token& t2 = peek(2);
    if (t2.kind == TokenKind::LParen || t2.kind == TokenKind::Colon) return true;
    // With neither `(` nor `:` after it, `Enemy Boss` counts as a declaration only when the next
    // token is on another line; `Enemy Boss Other` on one line does not.
    return t2.line != t0.line;
}

// ------------------------------------------------------------ declarations

Parser::TypedDecl Parser::parse_typed_declaration() {
    // Variables and functions start alike, so both are parsed here, and the caller tells them
    // apart by whether decl.function is set. CREATE or a `(` after the name makes it a function;
    // otherwise it is a variable with a single type.
    TypedDecl decl;
    decl.line = current().line;
    decl.column = current().column;
    std::vector<XType> types;
    types.push_back(parse_type());
    while (eat(TokenKind::Comma)) types.push_back(parse_type());
    bool create = eat_keyword(Keyword::Create);
    decl.name = expect_name("a name");
    if (create || check(TokenKind::LParen)) {
        // A lone VOID becomes an empty result list, the same as a function written with CREATE and
        // no type at all.
        if (types.size() == 1 && types[0].code == XType::Void) types.clear();
        decl.function = parse_function_rest(decl.name, std::move(types), decl.line, decl.column);
        return decl;
    }
    if (types.size() > 1) fail_at(current(), "a variable has exactly one type");
    if (types[0].code == XType::Void) fail("a variable cannot be VOID", decl.line, 1);
    decl.type = types[0];
    // Without a `:` the initial value stays null.
    if (eat(TokenKind::Colon)) decl.init = parse_expression(0, true);
    return decl;
}

// Parses a function from its `(` onwards, for free functions and methods alike. The caller has
// already consumed the types and the name, so it passes in the position where the declaration
// began.
FunctionPtr Parser::parse_function_rest(Symbol name, std::vector<XType> results, std::uint32_t line,
                                        std::uint32_t column) {
    auto decl = std::make_shared<FunctionDecl>();
    decl->names = names_;
    decl->name = name;
    decl->results = std::move(results);
    decl->line = line;
    decl->column = column;
    expect(TokenKind::LParen, "`(`");
    if (!eat(TokenKind::RParen)) {
        for (;;) {
            Param param;
            // A single identifier before `,` or `)` is an untyped parameter, not a type: `(Enemy)`
            // declares a parameter named Enemy of type Any, while `(Enemy E)` declares E of class
            // Enemy.
            const Token& next = peek(1);
            if (check(TokenKind::Ident) &&
                (next.kind == TokenKind::Comma || next.kind == TokenKind::RParen)) {
                param.type = XType::builtin(XType::Any);
                param.name = Symbol::intern(advance().text);
            } else {
                param.type = parse_type();
                param.name = expect_name("a parameter name");
            }
            decl->params.push_back(param);
            // A comma must be followed by another parameter, so `(A,)` fails in parse_type at the
            // `)`.
            if (!eat(TokenKind::Comma)) break;
        }
        expect(TokenKind::RParen, "`)` to close the parameter list");
    }
    decl->body = parse_block();
    return decl;
}

ClassPtr Parser::parse_class_rest(Symbol name, std::uint32_t line, std::uint32_t column) {
    auto decl = std::make_shared<ClassDecl>();
    decl->names = names_;
    decl->name = name;
    decl->line = line;
    decl->column = column;
    // Only the parent's name is recorded; whether that class exists is not checked here.
    if (eat_keyword(Keyword::Ride)) decl->parent = expect_name("a parent class after RIDE");
    // The class body takes a nesting level of its own, and each method's block takes another on
    // top of it.
    NestingGuard guard(*this, current());
    expect(TokenKind::LBracket, "`[` to open the class body");
    while (!check(TokenKind::RBracket)) {
        // Checked first so that a missing `]` is reported as an unclosed class, rather than as an
        // unexpected token by the last branch below.
        if (at_end())
            fail_at(current(), fmt::format("unclosed class `{}`: expected `]`", name.text()));
        std::uint32_t member_line = current().line;
        std::uint32_t member_column = current().column;
        Visibility visibility = Visibility::None;
        std::string_view modifier;
        if (check_keyword(Keyword::Public) || check_keyword(Keyword::Edit)) {
            visibility = check_keyword(Keyword::Public) ? Visibility::Public : Visibility::Edit;
            modifier = Keyword::name(advance().keyword);
        }
        // A method written with a bare CREATE has no result types. It is known to be a method from
        // this keyword on, so a modifier is refused right away; in the typed form below that is
        // clear only after the whole declaration has been parsed.
        if (eat_keyword(Keyword::Create)) {
            if (!modifier.empty()) {
                fail_at(current(),
                        fmt::format(
                            "{0} goes in front of a field (`{0} FLOAT Speed: 5.0`), not a method",
                            modifier));
            }
            Symbol method = expect_name("a method name");
            decl->methods.push_back(parse_function_rest(method, {}, member_line, member_column));
        } else if (looks_like_declaration()) {
            TypedDecl member = parse_typed_declaration();
            if (member.function) {
                if (!modifier.empty()) {
                    fail(fmt::format("{} goes in front of a field, not a method", modifier),
                         member_line, 1);
                }
                decl->methods.push_back(std::move(member.function));
            } else {
                // PUBLIC is accepted on a field of any type that parses; only EDIT limits the
                // types.
                if (visibility == Visibility::Edit && !editable(member.type)) {
                    fail(fmt::format("EDIT fields must be STRING, INTEGER, FLOAT, BOOL or VECTOR; "
                                     "`{}` is {} "
                                     "(use PUBLIC to show it read-only)",
                                     member.name.text(), member.type.to_text()),
                         member.line, 1);
                }
                decl->fields.push_back(FieldDecl{member.type, member.name, std::move(member.init),
                                                 visibility, member.line});
            }
        } else if (!modifier.empty()) {
            fail_at(
                current(),
                fmt::format("expected a field after {0}, like `{0} FLOAT Speed: 5.0`", modifier));
        } else {
            fail_at(current(),
                    fmt::format("class bodies hold fields (`FLOAT Speed: 1.0`) and methods "
                                "(`VOID CREATE Update()[ ]`), found {}",
                                current().describe()));
        }
    }
    advance();  // the closing `]`
    return decl;
}

// -------------------------------------------------------------- statements

BlockPtr Parser::parse_block() {
    // The guard is released on return, so blocks side by side do not add up; only blocks inside
    // one another count towards the limit.
    NestingGuard guard(*this, current());
    expect(TokenKind::LBracket, "`[` to open a block");
    auto block = std::make_shared<Block>();
    block->names = names_;
    while (!check(TokenKind::RBracket)) {
        if (at_end()) fail_at(current(), "unclosed block: expected `]`");
        // Passing false marks the statement as nested, which makes TAKE fail inside a block.
        block->statements.push_back(parse_statement(false));
    }
    advance();
    // Looks only at the block's direct statements. In `[ IF (A) [ INTEGER B: 1 ] ]` the inner
    // block declares and the outer one does not. A new kind of statement that introduces a name
    // has to be added to this test.
    block->declares = false;
    for (const StmtPtr& st : block->statements) {
        StmtKind k = st->kind;
        if (k == StmtKind::VarDecl || k == StmtKind::Function || k == StmtKind::NewInstance ||
            k == StmtKind::Class || k == StmtKind::Import)
            block->declares = true;
    }
    return block;
}

ExprList Parser::parse_arguments() {
    expect(TokenKind::LParen, "`(`");
    ExprList args;
    if (eat(TokenKind::RParen)) return args;
    do {
        args.push_back(parse_expression(0, true));
    } while (eat(TokenKind::Comma));
    expect(TokenKind::RParen, "`)` to close the argument list");
    return args;
}

// The column is read before parsing consumes the first token, and is stored here once for every
// kind of statement.
StmtPtr Parser::parse_statement(bool top_level) {
    const std::uint32_t column = current().column;
    bool handled = false;
    StmtPtr stmt = parse_keyword_statement(top_level, handled);
    if (!handled) stmt = parse_general_statement();
    if (stmt) stmt->column = column;
    return stmt;
}

// Handles statements that start with a keyword. `handled` tells the caller whether to try the
// general forms instead. A case that leaves the switch with `break` must not have consumed a
// token, because parse_general_statement then starts again from this same keyword.
StmtPtr Parser::parse_keyword_statement(bool top_level, bool& handled) {
    const Token& first = current();
    if (first.kind != TokenKind::Keyword) return nullptr;
    const std::uint32_t line = first.line;
    handled = true;
    switch (first.keyword) {
        case Keyword::Create: {
            advance();
            Symbol name = expect_name("a class or function name after CREATE");
            // A `(` after the name makes this a function without result types; anything else is
            // parsed as a class, beginning with RIDE or `[`.
            if (check(TokenKind::LParen)) {
                return std::make_unique<FunctionStmt>(
                    line, parse_function_rest(name, {}, line, first.column));
            }
            return std::make_unique<ClassStmt>(line, parse_class_rest(name, line, first.column));
        }
        case Keyword::New: {
            // The statement form has two names, as in `NEW Boss Enemy`: instance first, then
            // class. In `NEW Enemy()` the second token after NEW is `(`, so it is left to the
            // general path, and the test comes before advance() for that reason.
            if (peek(2).kind != TokenKind::Ident) break;
            advance();
            Symbol instance = expect_name("an instance name");
            Symbol cls = expect_name("a class name");
            ExprList args;
            if (check(TokenKind::LParen)) args = parse_arguments();
            return std::make_unique<NewInstance>(line, instance, cls, std::move(args));
        }
        case Keyword::Take:
        case Keyword::Bring: {
            advance();
            std::vector<ImportItem> items;
            do {
                const Token& item = current();
                if (item.kind == TokenKind::Ident) {
                    items.push_back({ImportItem::Module, Symbol::intern(item.text)});
                } else if (item.kind == TokenKind::Text) {
                    items.push_back({ImportItem::File, Symbol::intern(item.text)});
                } else {
                    fail_at(item,
                            fmt::format("TAKE expects a module name or a \"file.x\" path, found {}",
                                        item.describe()));
                }
                advance();
            } while (eat(TokenKind::Comma));
            // Tested after the list has been parsed, so a malformed item is reported ahead of a
            // misplaced TAKE.
            if (!top_level) fail("TAKE is only allowed at the top of a file", line, 1);
            return std::make_unique<ImportStmt>(line, std::move(items));
        }
        case Keyword::Call: {
            advance();
            ExprPtr call = parse_expression(0, true);
            // The expression is parsed in full before its kind is checked, so `CALL Jump` without
            // parentheses is refused. A valid one becomes an ordinary ExprStmt, as `Jump()` alone
            // does.
            if (call->kind != ExprKind::Call) {
                fail("CALL expects a call, e.g. CALL Jump()", call->line, call->column);
            }
            return std::make_unique<ExprStmt>(std::move(call));
        }
        case Keyword::Public:
        case Keyword::Edit:
            // fail throws, so control does not run on into the GIVE case.
            fail(fmt::format("{} only works on class fields, inside `CREATE Name[ ... ]`",
                             Keyword::name(first.keyword)),
                 line, 1);
        case Keyword::Give: {
            advance();
            ExprList values;
            // The first value must start on the same line as GIVE. Otherwise a bare GIVE would
            // swallow the statement on the next line as its value. After a comma the list may go
            // on over further lines.
            if (current().line == line && !check(TokenKind::RBracket) && !at_end()) {
                do {
                    values.push_back(parse_expression(0, true));
                } while (eat(TokenKind::Comma));
            }
            return std::make_unique<GiveStmt>(line, std::move(values));
        }
        case Keyword::If: {
            advance();
            std::vector<IfBranch> branches;
            BlockPtr else_body;
            // ELSE IF goes round this loop instead of recursing, so a long chain adds no nesting
            // depth. `IF (A) [ ] ELSE IF (B) [ ] ELSE [ ]` gives two branches and an else_body;
            // without a final ELSE, else_body stays null.
            for (;;) {
                expect(TokenKind::LParen, "`(` after IF");
                ExprPtr condition = parse_expression(0, true);
                expect(TokenKind::RParen, "`)`");
                BlockPtr body = parse_block();
                branches.push_back({std::move(condition), std::move(body)});
                if (!eat_keyword(Keyword::Else)) break;
                if (!eat_keyword(Keyword::If)) {
                    else_body = parse_block();
                    break;
                }
            }
            return std::make_unique<IfStmt>(line, std::move(branches), std::move(else_body));
        }
        case Keyword::Loop: {
            advance();
            expect(TokenKind::LParen, "`(` after LOOP");
            ExprPtr condition = parse_expression(0, true);
            expect(TokenKind::RParen, "`)`");
            BlockPtr body = parse_block();
            return std::make_unique<LoopStmt>(line, std::move(condition), std::move(body));
        }
        case Keyword::Grab: {
            advance();
            Symbol variable = expect_name("a loop variable name after GRAB");
            if (!eat_keyword(Keyword::In))
                fail_at(current(), "expected IN, as in `GRAB Item IN Items[ ... ]`");
            // Indexing is off so the `[` after the collection opens the body.
            ExprPtr items = parse_expression(0, false);
            BlockPtr body = parse_block();
            return std::make_unique<GrabStmt>(line, variable, std::move(items), std::move(body));
        }
        case Keyword::Exit:
            advance();
            return std::make_unique<ExitStmt>(line);
        case Keyword::Skip:
            advance();
            return std::make_unique<SkipStmt>(line);
        case Keyword::Display: {
            advance();
            // Remembers which bracket was opened, since `[` and `(` are both accepted but must be
            // closed by their own partner: `DISPLAY[A)` fails.
            TokenKind closer;
            if (eat(TokenKind::LBracket)) {
                closer = TokenKind::RBracket;
            } else if (eat(TokenKind::LParen)) {
                closer = TokenKind::RParen;
            } else {
                fail_at(current(), "expected `[` after DISPLAY, as in DISPLAY[\"Hello\"]");
            }
            ExprList args;
            if (!check(closer)) {
                do {
                    args.push_back(parse_expression(0, true));
                } while (eat(TokenKind::Comma));
            }
            expect(closer, "closing bracket for DISPLAY");
            return std::make_unique<DisplayStmt>(line, std::move(args));
        }
        case Keyword::Wait: {
            advance();
            return std::make_unique<WaitStmt>(line, parse_expression(0, true));
        }
        default:
            break;
    }
    handled = false;
    return nullptr;
}

StmtPtr Parser::parse_general_statement() {
    const std::uint32_t line = current().line;
    // The declaration test has to come first: in `Enemy Boss: 5` an expression parse would take
    // `Enemy` alone as a complete statement.
    if (looks_like_declaration()) {
        TypedDecl decl = parse_typed_declaration();
        if (decl.function)
            return std::make_unique<FunctionStmt>(decl.line, std::move(decl.function));
        return std::make_unique<VarDecl>(decl.line, decl.type, decl.name, std::move(decl.init));
    }
    ExprPtr expr = parse_expression(0, true);
    if (!check(TokenKind::Colon)) return std::make_unique<ExprStmt>(std::move(expr));
    // Only forms that name a place can stand before the `:`. `A`, `A.B` and `A[0]` pass; `Jump():
    // 1` is refused at the position of the call.
    switch (expr->kind) {
        case ExprKind::NameRef:
        case ExprKind::Member:
        case ExprKind::Index:
            break;
        default:
            fail("can only assign to a name, a field or an index", expr->line, expr->column);
    }
    advance();
    ExprPtr value = parse_expression(0, true);
    auto assign = std::make_unique<AssignStmt>(line, std::move(expr), std::move(value));
    // Reads both sides through the new node because expr and value were moved into it on the line
    // before.
    assign->appends_to_target = appends_to(*assign->target, *assign->value);
    return assign;
}

}  // namespace detail

// The name set and its collector are set up before the first statement is parsed, as parsing
// interns names all along. The Program shares ownership of the set. On an error the statements
// parsed so far are discarded and only the error is returned.
std::expected<Program, XError> parse_program(std::string_view source) {
    auto names = std::make_shared<NameSet>();
    NameCollector collect(*names);
    detail::Parser parser(source, names);
    Program program;
    program.names = names;
    try {
        while (!parser.at_end()) {
            program.statements.push_back(parser.parse_statement(true));
            // Trimming after each statement keeps the token window from growing with the length of
            // the file.
            parser.release_taken_tokens();
        }
    } catch (detail::SyntaxFailure& failure) {
        return std::unexpected(parser.first_error(std::move(failure)));
    }
    return program;
}

// Runs the same loop as parse_program, so it stops at the same error. The parser starts without a
// name set, which is why set_names must come before every parse_statement.
std::optional<XError> check_program(std::string_view source) {
    detail::Parser parser(source, nullptr);
    try {
        while (!parser.at_end()) {
            // Each statement and the names it interned are let go once it
            // parsed, so checking holds one statement's tree at a time.
            auto names = std::make_shared<NameSet>();
            // Declared after `names`, so it is destroyed first and does not outlive the set it
            // refers to. The parser keeps its own share of that set until the next set_names
            // replaces it.
            NameCollector collect(*names);
            parser.set_names(names);
            // The returned statement is not stored, so its tree is destroyed at the end of this
            // line.
            parser.parse_statement(true);
            parser.release_taken_tokens();
        }
    } catch (detail::SyntaxFailure& failure) {
        return parser.first_error(std::move(failure));
    }
    return std::nullopt;
}

}  // namespace zuv_x
