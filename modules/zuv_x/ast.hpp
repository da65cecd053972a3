#pragma once
// Syntax tree of X programs.
//
// The parser builds it once and nothing changes it afterwards; the
// interpreter walks it directly, so this tree is also the run-time form of
// code. Layout, for quick dispatch:
//   - Every expression is an `Expr` with an `ExprKind` tag, a line and a
//     column; every statement is a `Stmt` with a `StmtKind` tag, a line and
//     the column of its first token.
//     Switch on `kind` and reach the concrete node with `as<T>()` (a
//     static_cast, checked in debug builds). Each concrete node has
//     `static constexpr kKind`.
//   - Child expressions and statements are owned singly (`ExprPtr`,
//     `StmtPtr`).
//   - Blocks (`BlockPtr`), function declarations (`FunctionPtr`) and class
//     declarations (`ClassPtr`) are shared records, so function values,
//     class records and coroutines can keep them alive after the `Program`
//     (program.hpp) that held them is gone.
//   - Every name (variable, field, parameter, function, class, member, object
//     key, loop variable, module, TAKE path) is an interned `Symbol`
//     (symbol.hpp): compare ids, never strings; `Symbol::shared()` gives the
//     text as a `SharedText` for storing into values. String literals hold a
//     `SharedText`. The shared records and the Program keep the parse's
//     `NameSet`, which keeps those names in the table.
//   - The parser bounds the nesting of blocks and expressions (`kMaxNesting`),
//     so walking or destroying a tree recursively cannot exhaust the stack.
//   - `XType` knows its own text here; the operations that need values
//     (default value, the declared-type check) are defined with the
//     interpreter.

#include <cassert>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_x/error.hpp"
#include "zuv_x/symbol.hpp"

namespace zuv_x {

// Deepest nesting of blocks and expressions the parser accepts. Any path from
// the root of a tree to a leaf passes through at most about this many nodes.
inline constexpr std::uint32_t kMaxNesting = 256;
// A run of binary operators (`a + b - c * d ...`) counts as one level of
// nesting however long it is: it is compiled and evaluated in a loop.

// ---------------------------------------------------------------- types ----

class XValue;  // value.hpp

// A declared type: one of nine built-in codes or a class named by the script.
struct XType {
    enum Code : std::uint8_t {
        String = 0,
        Integer = 1,
        Float = 2,
        Bool = 3,
        Index = 4,
        Object = 5,
        Vector = 6,
        Void = 7,
        Any = 8,
        Class = 9,  // `class_name` names the class; never checked to exist
    };

    Code code = Any;
    Symbol class_name;  // empty unless code == Class

    static XType builtin(Code c) { return XType{c, Symbol()}; }
    static XType of_class(Symbol name) { return XType{Class, name}; }
    bool is_class() const { return code == Class; }

    // "STRING", "INTEGER", "FLOAT", "BOOL", "INDEX", "OBJECT", "VECTOR",
    // "VOID", "ANY", or the class name as written.
    std::string to_text() const;

    // Start value of a declaration without one: "", 0, 0.0, FALSE, a new
    // empty list or object, (0, 0, 0); NULL for VOID, ANY and class types.
    XValue default_value() const;
    // The declared-type check of declarations, assignments, parameters,
    // results and fields: the value to store (FLOAT turns an INTEGER into a
    // FLOAT) or "{description} is {type} but got {kind}{hint}" at `line`,
    // column 0. Both live with the interpreter, which knows values.
    std::expected<XValue, XError> check_value(XValue value, std::uint32_t line,
                                              std::string_view description) const;

    bool operator==(const XType&) const = default;
};

// Visibility of a class field, as written before its type.
enum class Visibility : std::uint8_t { None = 0, Public = 1, Edit = 2 };

// ---------------------------------------------------------- expressions ----

enum class ExprKind : std::uint8_t {
    IntLit,     // IntLit
    FloatLit,   // FloatLit
    TextLit,    // TextLit
    BoolLit,    // BoolLit
    NullLit,    // NullLit
    This,       // ThisExpr
    NameRef,    // NameRef
    ListLit,    // ListLit
    ObjectLit,  // ObjectLit
    Unary,      // UnaryExpr
    Binary,     // BinaryExpr
    Call,       // CallExpr
    Member,     // MemberExpr
    Index,      // IndexExpr
    NewExpr,    // NewExpr
    TypeCall,   // TypeCall
    Spawn,      // SpawnExpr
    Exist,      // ExistExpr
};

enum class UnaryOp : std::uint8_t { Neg = 0, Not = 1 };

enum class BinaryOp : std::uint8_t {
    Add = 0,
    Sub = 1,
    Mul = 2,
    Div = 3,
    Rem = 4,
    Eq = 5,
    Ne = 6,
    Lt = 7,
    Gt = 8,
    Le = 9,
    Ge = 10,
    And = 11,
    Or = 12,
};

// "Add", "Sub", ... "Or": how messages name a binary operator.
std::string_view binary_op_name(BinaryOp op);

struct Expr {
    ExprKind kind;
    // Length of the longest path from this node down to a leaf, counting the
    // node itself; the parser uses it to refuse over-deep trees.
    std::uint16_t height = 1;
    std::uint32_t line;    // 1-based
    std::uint32_t column;  // 1-based, in characters

    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
    virtual ~Expr() = default;

    template <typename T>
    const T& as() const {
        assert(kind == T::kKind);
        return static_cast<const T&>(*this);
    }
    template <typename T>
    const T* as_if() const {
        return kind == T::kKind ? static_cast<const T*>(this) : nullptr;
    }

  protected:
    Expr(ExprKind k, std::uint32_t l, std::uint32_t c) : kind(k), line(l), column(c) {}
};

using ExprPtr = std::unique_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

// Helper base that ties a node type to its tag.
template <ExprKind K>
struct ExprOf : Expr {
    static constexpr ExprKind kKind = K;
    ExprOf(std::uint32_t l, std::uint32_t c) : Expr(K, l, c) {}
};

struct IntLit final : ExprOf<ExprKind::IntLit> {
    std::int64_t value = 0;
    IntLit(std::uint32_t l, std::uint32_t c, std::int64_t v) : ExprOf(l, c), value(v) {}
};

struct FloatLit final : ExprOf<ExprKind::FloatLit> {
    double value = 0.0;
    FloatLit(std::uint32_t l, std::uint32_t c, double v) : ExprOf(l, c), value(v) {}
};

struct TextLit final : ExprOf<ExprKind::TextLit> {
    SharedText value;
    TextLit(std::uint32_t l, std::uint32_t c, SharedText v) : ExprOf(l, c), value(std::move(v)) {}
};

struct BoolLit final : ExprOf<ExprKind::BoolLit> {
    bool value = false;
    BoolLit(std::uint32_t l, std::uint32_t c, bool v) : ExprOf(l, c), value(v) {}
};

struct NullLit final : ExprOf<ExprKind::NullLit> {
    using ExprOf::ExprOf;
};

struct ThisExpr final : ExprOf<ExprKind::This> {
    using ExprOf::ExprOf;
};

struct NameRef final : ExprOf<ExprKind::NameRef> {
    Symbol name;
    NameRef(std::uint32_t l, std::uint32_t c, Symbol n) : ExprOf(l, c), name(n) {}
};

// Position: the `[`.
struct ListLit final : ExprOf<ExprKind::ListLit> {
    ExprList items;
    ListLit(std::uint32_t l, std::uint32_t c, ExprList i) : ExprOf(l, c), items(std::move(i)) {}
};

struct ObjectEntry {
    Symbol key;  // keys may repeat; entries keep their written order
    ExprPtr value;
};

// Position: the `{`.
struct ObjectLit final : ExprOf<ExprKind::ObjectLit> {
    std::vector<ObjectEntry> entries;
    ObjectLit(std::uint32_t l, std::uint32_t c, std::vector<ObjectEntry> e)
        : ExprOf(l, c), entries(std::move(e)) {}
};

// Position: the operator.
struct UnaryExpr final : ExprOf<ExprKind::Unary> {
    UnaryOp op;
    ExprPtr operand;
    UnaryExpr(std::uint32_t l, std::uint32_t c, UnaryOp o, ExprPtr e)
        : ExprOf(l, c), op(o), operand(std::move(e)) {}
};

// Position: the operator. `And` and `Or` evaluate `right` only when needed.
struct BinaryExpr final : ExprOf<ExprKind::Binary> {
    BinaryOp op;
    ExprPtr left;
    ExprPtr right;
    // Binary nodes down the left spine, this one included: 3 for `a + b + c + d`.
    std::uint32_t chain = 1;
    BinaryExpr(std::uint32_t l, std::uint32_t c, BinaryOp o, ExprPtr a, ExprPtr b)
        : ExprOf(l, c), op(o), left(std::move(a)), right(std::move(b)) {}
    // A long run is freed in a loop, not one native frame per node.
    ~BinaryExpr() override {
        ExprPtr next = std::move(left);
        while (next && next->kind == ExprKind::Binary) {
            ExprPtr deeper = std::move(static_cast<BinaryExpr&>(*next).left);
            next = std::move(deeper);
        }
    }
};

// Position: the `(`.
struct CallExpr final : ExprOf<ExprKind::Call> {
    ExprPtr callee;
    ExprList args;
    CallExpr(std::uint32_t l, std::uint32_t c, ExprPtr f, ExprList a)
        : ExprOf(l, c), callee(std::move(f)), args(std::move(a)) {}
};

// Position: the `.`. A keyword written after the `.` is a member name too.
struct MemberExpr final : ExprOf<ExprKind::Member> {
    ExprPtr object;
    Symbol name;
    MemberExpr(std::uint32_t l, std::uint32_t c, ExprPtr o, Symbol n)
        : ExprOf(l, c), object(std::move(o)), name(n) {}
};

// Position: the `[`.
struct IndexExpr final : ExprOf<ExprKind::Index> {
    ExprPtr object;
    ExprPtr index;
    IndexExpr(std::uint32_t l, std::uint32_t c, ExprPtr o, ExprPtr i)
        : ExprOf(l, c), object(std::move(o)), index(std::move(i)) {}
};

// `NEW Enemy(...)` or `NEW Enemy` (no arguments). Position: the `NEW`.
struct NewExpr final : ExprOf<ExprKind::NewExpr> {
    Symbol class_name;
    ExprList args;
    NewExpr(std::uint32_t l, std::uint32_t c, Symbol n, ExprList a)
        : ExprOf(l, c), class_name(n), args(std::move(a)) {}
};

// `INTEGER(x)`, `VECTOR(1, 2, 3)`: `type` is always a built-in code.
// Position: the type keyword.
struct TypeCall final : ExprOf<ExprKind::TypeCall> {
    XType type;
    ExprList args;
    TypeCall(std::uint32_t l, std::uint32_t c, XType t, ExprList a)
        : ExprOf(l, c), type(t), args(std::move(a)) {}
};

// `INVOKE(...)` (invoke = true) or `INSTANTIATE(...)`. Position: the keyword.
struct SpawnExpr final : ExprOf<ExprKind::Spawn> {
    bool invoke = false;
    ExprList args;
    SpawnExpr(std::uint32_t l, std::uint32_t c, bool inv, ExprList a)
        : ExprOf(l, c), invoke(inv), args(std::move(a)) {}
};

// `EXIST x`. Position: the `EXIST`.
struct ExistExpr final : ExprOf<ExprKind::Exist> {
    ExprPtr operand;
    ExistExpr(std::uint32_t l, std::uint32_t c, ExprPtr e) : ExprOf(l, c), operand(std::move(e)) {}
};

// ----------------------------------------------------------- statements ----

enum class StmtKind : std::uint8_t {
    Import,       // ImportStmt
    Class,        // ClassStmt
    Function,     // FunctionStmt
    VarDecl,      // VarDecl
    Assign,       // AssignStmt
    If,           // IfStmt
    Loop,         // LoopStmt
    Grab,         // GrabStmt
    Give,         // GiveStmt
    Exit,         // ExitStmt
    Skip,         // SkipStmt
    Display,      // DisplayStmt
    Wait,         // WaitStmt
    NewInstance,  // NewInstance
    Expr,         // ExprStmt
};

struct Stmt {
    StmtKind kind;
    std::uint32_t line;        // line of the statement's first token
    std::uint32_t column = 0;  // its column, 1-based; 0 for built trees

    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    virtual ~Stmt() = default;

    template <typename T>
    const T& as() const {
        assert(kind == T::kKind);
        return static_cast<const T&>(*this);
    }
    template <typename T>
    const T* as_if() const {
        return kind == T::kKind ? static_cast<const T*>(this) : nullptr;
    }

  protected:
    Stmt(StmtKind k, std::uint32_t l) : kind(k), line(l) {}
};

using StmtPtr = std::unique_ptr<Stmt>;

// A statement list: the body of a function, a branch or a loop. Shared so a
// coroutine can hold the block it is running.
struct Block {
    NameSetPtr names;  // the parse's names; may be null for built trees
    std::vector<StmtPtr> statements;
    // False when no statement of the block itself declares a name, so running
    // it needs no scope of its own (nested blocks decide for themselves).
    bool declares = true;
};
using BlockPtr = std::shared_ptr<const Block>;

template <StmtKind K>
struct StmtOf : Stmt {
    static constexpr StmtKind kKind = K;
    explicit StmtOf(std::uint32_t l) : Stmt(K, l) {}
};

// ---- declarations (shared records)

struct Param {
    XType type;  // ANY when written without a type
    Symbol name;
};

struct FunctionDecl {
    NameSetPtr names;  // the parse's names; may be null for built trees
    Symbol name;
    std::vector<Param> params;
    // Empty for a function that gives nothing (VOID or plain CREATE); one or
    // several types otherwise.
    std::vector<XType> results;
    BlockPtr body;  // never null
    std::uint32_t line = 0;
    std::uint32_t column = 0;  // of its first word, as `line`
};
using FunctionPtr = std::shared_ptr<const FunctionDecl>;

struct FieldDecl {
    XType type;
    Symbol name;
    ExprPtr init;                              // null when written without a start value
    Visibility visibility = Visibility::None;  // EDIT only on STRING/INTEGER/FLOAT/BOOL/VECTOR
    std::uint32_t line = 0;                    // of the field's type word
};

struct ClassDecl {
    NameSetPtr names;  // the parse's names; may be null for built trees
    Symbol name;
    std::optional<Symbol> parent;      // the RIDE parent
    std::vector<FieldDecl> fields;     // source order
    std::vector<FunctionPtr> methods;  // source order
    std::uint32_t line = 0;            // of CREATE
    std::uint32_t column = 0;          // of CREATE
};
using ClassPtr = std::shared_ptr<const ClassDecl>;

// ---- statement nodes

struct ImportItem {
    enum Kind : std::uint8_t { Module = 0, File = 1 };
    Kind kind = Module;
    Symbol name;  // module name, or the file path exactly as written
};

// `TAKE Physics, 'util.x'`; only ever in a Program's top-level list.
struct ImportStmt final : StmtOf<StmtKind::Import> {
    std::vector<ImportItem> items;
    ImportStmt(std::uint32_t l, std::vector<ImportItem> i) : StmtOf(l), items(std::move(i)) {}
};

struct ClassStmt final : StmtOf<StmtKind::Class> {
    ClassPtr decl;
    ClassStmt(std::uint32_t l, ClassPtr d) : StmtOf(l), decl(std::move(d)) {}
};

struct FunctionStmt final : StmtOf<StmtKind::Function> {
    FunctionPtr decl;
    FunctionStmt(std::uint32_t l, FunctionPtr d) : StmtOf(l), decl(std::move(d)) {}
};

// `TYPE Name` or `TYPE Name: expr`; the type is never VOID.
struct VarDecl final : StmtOf<StmtKind::VarDecl> {
    XType type;
    Symbol name;
    ExprPtr init;  // null without a start value
    VarDecl(std::uint32_t l, XType t, Symbol n, ExprPtr i)
        : StmtOf(l), type(t), name(n), init(std::move(i)) {}
};

// `target: value`; target is a NameRef, MemberExpr or IndexExpr.
struct AssignStmt final : StmtOf<StmtKind::Assign> {
    ExprPtr target;
    ExprPtr value;
    // `S: S + a + b ...` (a name, and a run of at most kMaxAppendPieces `+`
    // starting with that name): may append to S's text in place.
    static constexpr std::size_t kMaxAppendPieces = 8;
    bool appends_to_target = false;
    AssignStmt(std::uint32_t l, ExprPtr t, ExprPtr v)
        : StmtOf(l), target(std::move(t)), value(std::move(v)) {}
};

struct IfBranch {
    ExprPtr condition;
    BlockPtr body;
};

// At least one branch, in source order; `else_body` null without ELSE.
struct IfStmt final : StmtOf<StmtKind::If> {
    std::vector<IfBranch> branches;
    BlockPtr else_body;
    IfStmt(std::uint32_t l, std::vector<IfBranch> b, BlockPtr e)
        : StmtOf(l), branches(std::move(b)), else_body(std::move(e)) {}
};

struct LoopStmt final : StmtOf<StmtKind::Loop> {
    ExprPtr condition;
    BlockPtr body;
    LoopStmt(std::uint32_t l, ExprPtr c, BlockPtr b)
        : StmtOf(l), condition(std::move(c)), body(std::move(b)) {}
};

// `GRAB variable IN items[ body ]`.
struct GrabStmt final : StmtOf<StmtKind::Grab> {
    Symbol variable;
    ExprPtr items;
    BlockPtr body;
    GrabStmt(std::uint32_t l, Symbol v, ExprPtr i, BlockPtr b)
        : StmtOf(l), variable(v), items(std::move(i)), body(std::move(b)) {}
};

// `GIVE`, `GIVE x` or `GIVE x, y` (values in written order).
struct GiveStmt final : StmtOf<StmtKind::Give> {
    ExprList values;
    GiveStmt(std::uint32_t l, ExprList v) : StmtOf(l), values(std::move(v)) {}
};

struct ExitStmt final : StmtOf<StmtKind::Exit> {
    using StmtOf::StmtOf;
};

struct SkipStmt final : StmtOf<StmtKind::Skip> {
    using StmtOf::StmtOf;
};

// `DISPLAY[a, b]` or `DISPLAY(a, b)`; may hold no arguments.
struct DisplayStmt final : StmtOf<StmtKind::Display> {
    ExprList args;
    DisplayStmt(std::uint32_t l, ExprList a) : StmtOf(l), args(std::move(a)) {}
};

struct WaitStmt final : StmtOf<StmtKind::Wait> {
    ExprPtr value;
    WaitStmt(std::uint32_t l, ExprPtr v) : StmtOf(l), value(std::move(v)) {}
};

// `NEW Boss Enemy(...)`: args empty when no parentheses were written.
struct NewInstance final : StmtOf<StmtKind::NewInstance> {
    Symbol instance_name;
    Symbol class_name;
    ExprList args;
    NewInstance(std::uint32_t l, Symbol inst, Symbol cls, ExprList a)
        : StmtOf(l), instance_name(inst), class_name(cls), args(std::move(a)) {}
};

// Any expression on its own (also `CALL f()`); `line` is the expression's.
struct ExprStmt final : StmtOf<StmtKind::Expr> {
    ExprPtr value;
    explicit ExprStmt(ExprPtr v) : StmtOf(v->line), value(std::move(v)) {}
};

}  // namespace zuv_x
