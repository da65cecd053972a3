#pragma once
// Compiled X code. A function body, the top level of a program or a field's
// start value is compiled once into a flat list of instructions over one
// window of the interpreter's value stack: the local variables first (each
// name resolved to its slot when compiled), then the operands of the
// expression being evaluated. Blocks, loops and nested expressions become
// jumps and stack positions, so running code never recurses natively except
// into the calls it makes.
//
// A coroutine's body is compiled on its own: WAIT suspends it between two
// statements, where its window holds only its local slots, so the next
// instruction and those slots are all it keeps while it waits.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_x/ast.hpp"
#include "zuv_x/value.hpp"

namespace zuv_x {

// One global variable of an interpreter. Cells never move once made, so
// compiled code keeps a pointer to the cell of each global name it uses.
struct GlobalCell {
    bool present = false;
    XType type;
    XValue value;
};

enum class Op : uint8_t {
    Step,         // count one step at `line`, and a second at b when a is 1
    Const,        // push consts[a]
    LoadLocal,    // push a copy of slot a
    LoadOuter,    // push names[a] looked up past the locals
    PushThis,     // push THIS
    PushDefault,  // push the start value of decls[a]'s type
    PushFunc,     // push a FUNCTION value of funcs[a]
    SetLocal,     // pop into slot a; x: check against decls[b] first
    StoreOuter,   // pop and assign to names[a] past the locals
    SetGlobal,    // pop into the global decls[b]; x: check first
    CheckDrop,    // check the top against decls[b], then drop it
    ClearLocals,  // release slots a .. a+b-1
    Pop,
    Jump,  // to a
    // The tests below jump the other way round, when the test holds, where
    // Instr::when_holds is set (the test at the bottom of a loop).
    JumpIfFalse,   // pop; to a when not truthy
    JumpUnlessLK,  // to c unless slot a (x) consts[b] holds; x compares
    JumpUnlessLL,  // to c unless slot a (x) slot b holds
    AndJump,       // pop; when not truthy push FALSE and go to a
    OrJump,        // pop; when truthy push TRUE and go to a
    Truth,         // the top becomes BOOL of its truth
    Not,
    Neg,
    Exist,
    Binary,        // x: the operator
    BinaryLK,      // push slot a (x) consts[b]
    BinaryLL,      // push slot a (x) slot b
    BinaryK,       // the top becomes top (x) consts[a]
    MakeList,      // a items
    MakeObject,    // a values, keys key_lists[b]
    Member,        // member syms[a] of the top; x: vector_axis of the name
    MemberLocal,   // push member syms[a] of slot b; x: vector_axis of the name
    Index,         // [object, index] -> element
    Call,          // [callee, a arguments] -> result
    CallMember,    // [receiver, a arguments] -> result of member syms[b]
    FindClass,     // push the CLASS syms[a]
    Construct,     // [class, a arguments] -> instance
    TypeCall,      // a arguments -> conversion to types[b]
    Spawn,         // a arguments; x: INVOKE
    AssignMember,  // by sites[a]; x: vector_axis of the member; c: 1 when the
                   // object is the local in slot b and its type takes a VECTOR
    AssignIndex,   // [value, object, index]
    GrabInit,      // pop the items into slots a (items) and a+1 (position)
    GrabNext,      // next item into slot a+2 and count a step (unless x), or go to b;
                   // c: the line of a second step, the body's first (0: none);
                   // when_holds: the other way round, at the bottom of the body
    AppendBegin,   // `S: S + ...` on names[a]: go to b unless S holds a text
    AppendPiece,   // pop; append its text to the pending tail
    AppendEnd,     // [base copy] -> S holds base and tail
    DisplayBegin,
    DisplayPiece,  // pop; x: a space before it
    DisplayEnd,
    Import,  // imports[a]
    Give,    // pop the value the function gives
    Fail,    // the error messages[a] at `line`
    Wait,    // pop a number of seconds and suspend the coroutine
    // `X: X (x) E` in one instruction, X's type checked at the statement's line:
    UpdateLocal,   // slot a becomes slot a (x) the popped E; decls[b]
    UpdateLocalK,  // slot a becomes slot a (x) consts[c]; decls[b]
    UpdateOuter,   // [X, E] -> names[a] becomes X (x) E
    UpdateOuterK,  // names[a] becomes names[a] (x) consts[b]
    BinaryOK,      // push names[a] (x) consts[b]
    JumpUnlessOK,  // to c unless names[a] (x) consts[b] holds; x compares
    GiveLocal,     // give a copy of slot a
    // A call of a name past the locals, `F(...)`: the callee is read first,
    // where it stands, and the call reads it back, without taking an owner of
    // a function that the interpreter keeps alive anyway.
    LoadCallee,  // as LoadOuter; a pinned function goes on as a resolved callee
    CallGlobal,  // as Call, its callee read by the LoadCallee at b
    End,
};

// The VECTOR component a member name stands for, as Member and
// AssignMember carry it so that the loop reads and writes components without
// comparing names: 1 + the axis for x, y and z (either case), 0 for others.
uint8_t vector_axis(std::string_view name);

// Forms of instructions for one operator on INTEGERs, each run by a handler
// of its own: the operator is no second branch, and a handler's jump to the
// next instruction predicts by the operator too. An instruction runs in such
// a form only when what the compiler knows allows it (the constant is an
// INTEGER, the local is declared INTEGER or ANY); on other values the form
// hands over to the instruction's general handler.
// clang-format off
#define ZUV_X_INT_FORMS(F)                                               \
    F(BinaryLK, Add) F(BinaryLK, Sub) F(BinaryLK, Mul) F(BinaryLK, Rem)  \
    F(BinaryK, Add) F(BinaryK, Sub) F(BinaryK, Mul) F(BinaryK, Rem)      \
    F(BinaryLL, Add) F(BinaryLL, Sub) F(BinaryLL, Mul)                   \
    F(Binary, Add) F(Binary, Sub) F(Binary, Mul)                         \
    F(BinaryOK, Add) F(BinaryOK, Sub) F(BinaryOK, Mul) F(BinaryOK, Rem)  \
    F(JumpUnlessLK, Lt) F(JumpUnlessLK, Le) F(JumpUnlessLK, Gt)          \
    F(JumpUnlessLK, Ge) F(JumpUnlessLK, Eq) F(JumpUnlessLK, Ne)          \
    F(JumpUnlessLL, Lt) F(JumpUnlessLL, Le) F(JumpUnlessLL, Gt)          \
    F(JumpUnlessLL, Ge) F(JumpUnlessLL, Eq) F(JumpUnlessLL, Ne)          \
    F(JumpUnlessOK, Lt) F(JumpUnlessOK, Le) F(JumpUnlessOK, Gt)          \
    F(JumpUnlessOK, Ge) F(JumpUnlessOK, Eq) F(JumpUnlessOK, Ne)          \
    F(UpdateLocal, Add) F(UpdateLocal, Sub) F(UpdateLocal, Mul)          \
    F(UpdateLocalK, Add) F(UpdateLocalK, Sub) F(UpdateLocalK, Mul)       \
    F(UpdateOuter, Add) F(UpdateOuter, Sub) F(UpdateOuter, Mul)          \
    F(UpdateOuterK, Add) F(UpdateOuterK, Sub) F(UpdateOuterK, Mul)
// clang-format on

struct Code;

enum class IntForm : uint8_t {
#define ZUV_X_FORM_ENUM(op, bin) op##_##bin,
    ZUV_X_INT_FORMS(ZUV_X_FORM_ENUM)
#undef ZUV_X_FORM_ENUM
        Count
};

struct Instr {
    Op op;
    uint8_t x = 0;
    // The handler that runs it: `op`, or past Op::End an IntForm of it.
    uint8_t handler = 0;
    bool when_holds = false;
    // The merged tests, GiveLocal, LoadOuter and MemberLocal: count the step
    // of their statement first (an IF's, a GIVE's), at `line`.
    bool steps = false;
    // The column its errors name on `line`: of the expression it runs, or
    // of its statement's first token; 0 when unknown (a column past the
    // field's range).
    uint16_t column = 0;
    uint32_t line = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    // The instructions on names[a] past the locals: that name's global cell,
    // so reading a global costs no look-up in `names` first.
    GlobalCell* cell = nullptr;
    // Call and CallMember: the function they called last (XFunc::serial) and
    // its code in the running interpreter, which every interpreter runs only
    // code of its own, so a call of the same function again reads the code
    // without the look-ups.
    mutable uint64_t callee = 0;
    mutable const Code* callee_code = nullptr;
    // LoadCallee and CallGlobal: the function the site called last, when the
    // interpreter holds it for as long as it lives (so no other record can
    // take its address); CallGlobal's callee_code is that function's code.
    mutable XFunc* pinned = nullptr;
};

// The handler an instruction of `code` runs with (Instr::handler).
uint8_t select_handler(const Instr& ins, const Code& code);

// Code::param_takes and result_takes past the kinds of values.
inline constexpr uint8_t kTakesAny = 0xFF;
inline constexpr uint8_t kTakesByRule = 0xFE;
inline constexpr uint8_t kTakesNothing = 0xFD;

struct DeclInfo {
    XType type;
    Symbol name;
};

// A name as the code uses it: a local slot, or the places past the locals.
struct NameSite {
    Symbol name;
    bool local = false;
    uint32_t slot = 0;  // local: the slot and its declaration
    uint32_t decl = 0;
    GlobalCell* cell = nullptr;  // otherwise: the global cell of the name
};

// A member assignment `obj.m: v`: where obj was read from, so a changed
// VECTOR can be stored back there. A local obj is not on the stack: the
// assignment reads it from its slot.
struct AssignSite {
    enum Place : uint8_t { None, Name, Member, Index } place = None;
    Symbol member;
    Symbol place_member;  // Member: the member obj was read as
    uint32_t place_line = 0;
    uint32_t name = 0;  // Name: names[name]
};

struct Code {
    uint64_t owner = 0;  // serial of the interpreter whose global cells it uses
    std::vector<Instr> ins;
    std::vector<uint32_t> stmt_lines;  // per instruction: its statement's line
    // Each statement's line and the column of its first token, in the order
    // compiled: the column of an error of a line no instruction names first
    // (a step merged into the instruction before).
    std::vector<std::pair<uint32_t, uint32_t>> stmt_columns;
    std::vector<XValue> consts;
    std::vector<Symbol> syms;
    std::vector<DeclInfo> decls;
    std::vector<NameSite> names;
    std::vector<AssignSite> sites;
    std::vector<std::vector<Symbol>> key_lists;
    std::vector<XType> types;
    std::vector<std::string> messages;
    std::vector<FunctionPtr> funcs;
    std::vector<const ImportStmt*> imports;
    // The function whose body this is (which outlives its code), or null.
    const FunctionDecl* function = nullptr;
    uint32_t params = 0;  // a function body's parameters, its first slots
    // The checks of a call decided without the declared types: per parameter,
    // and for the result, the one Kind the type takes as it is (kTakesAny:
    // every value; kTakesByRule: the general check decides). A body that
    // declares no result takes kTakesNothing: only NULL.
    std::vector<uint8_t> param_takes;
    uint8_t result_takes = kTakesByRule;
    uint32_t slots = 0;       // local slots, parameters first
    uint32_t frame_size = 0;  // slots and the deepest operand stack
};

}  // namespace zuv_x
