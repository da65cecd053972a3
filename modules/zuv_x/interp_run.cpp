// The loop that runs compiled code over a window of the value stack, and
// calls of declared functions as windows on that stack: the arguments are
// evaluated straight into the callee's parameter slots.

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "zuv_x/code.hpp"
#include "zuv_x/int_ops.hpp"
#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

using detail::float_fast;
using detail::int_fast;
using detail::vector_fast;
using detail::wrap;

// The comparison operators on two INTEGERs.
[[gnu::always_inline]] inline bool compare_ints(uint8_t op, int64_t a, int64_t b) {
    // The last case stands for Ne, so an operator that is no comparison would be answered as if it
    // were Ne. Callers have to pass a comparison.
    switch (static_cast<BinaryOp>(op)) {
        case BinaryOp::Lt:
            return a < b;
        case BinaryOp::Gt:
            return a > b;
        case BinaryOp::Le:
            return a <= b;
        case BinaryOp::Ge:
            return a >= b;
        case BinaryOp::Eq:
            return a == b;
        default:
            return a != b;
    }
}

// `out` becomes a op b when both are INTEGERs and the result is one: the
// arithmetic operators, but not a division the general path words.
[[gnu::always_inline]] inline bool arith_ints(uint8_t op, int64_t a, int64_t b, XValue& out) {
    // The operands come by value, so `out` may be the very slot one of them was read from;
    // op_update uses it that way. When the answer is false, the caller has to go on to a more
    // general path.
    const auto binary = static_cast<BinaryOp>(op);
    return (binary == BinaryOp::Add || binary == BinaryOp::Sub || binary == BinaryOp::Mul) &&
           int_fast(binary, a, b, out);
}

// A field of THIS read by name past the locals, when it is there.
bool read_field(XInstance& self, Symbol name, XValue& out) {
    // When the field is absent, `out` is left alone, so callers can hand in a scratch slot and go
    // on searching elsewhere.
    SharedBorrow b(self.guard);
    XField* f = self.find(name);
    if (!f) return false;
    out = f->value;
    return true;
}

[[gnu::cold]] [[gnu::noinline]] std::string arity_message(const FunctionDecl& fn, uint32_t nargs) {
    return fmt::format("`{}` expects {} argument(s), got {}", fn.name.text(), fn.params.size(),
                       nargs);
}

// Handler numbers up to Op::End are the general handlers, one for each Op; the INTEGER forms
// follow from here. The label table in run_loop is laid out in the same two parts.
constexpr uint8_t kFirstForm = static_cast<uint8_t>(Op::End) + 1;

// Host module calls with at most this many arguments take no list from the
// pool.
constexpr uint32_t kHostArgs = 4;

}  // namespace

// Chooses the handler byte by which run_loop jumps. A form is picked only when what it does not
// test at run time is certain here: a constant must be an INTEGER, and an updated local must be
// able to take one. `local + 5` can get BinaryLK's Add form, if there is one, while `local + 0.5`
// stays with the general handler. That is the answer in every doubtful case.
uint8_t select_handler(const Instr& ins, const Code& code) {
    const auto general = static_cast<uint8_t>(ins.op);
    auto int_const = [&](uint32_t k) { return code.consts[k].kind() == Kind::Integer; };
    // The update forms store their INTEGER result without a type check, so only a local declared
    // INTEGER or ANY qualifies.
    auto int_local = [&](uint32_t decl) {
        XType::Code t = code.decls[decl].type.code;
        return t == XType::Integer || t == XType::Any;
    };
    // The forms on a constant read it here; the others carry none, and a
    // function may have no constants at all.
    std::optional<uint32_t> constant;
    bool fits = true;
    switch (ins.op) {
        case Op::BinaryLK:
        case Op::BinaryOK:
        case Op::JumpUnlessLK:
        case Op::JumpUnlessOK:
        case Op::UpdateOuterK:
            constant = ins.b;
            fits = int_const(*constant);
            break;
        case Op::BinaryK:
            constant = ins.a;
            fits = int_const(*constant);
            break;
        case Op::UpdateLocalK:
            constant = ins.c;
            fits = int_const(*constant) && int_local(ins.b);
            break;
        case Op::UpdateLocal:
            fits = int_local(ins.b);
            break;
        // Nothing about these can be settled here: no constant is involved and no local's type
        // matters, so their forms test the kinds of both operands as they run.
        case Op::BinaryLL:
        case Op::Binary:
        case Op::JumpUnlessLL:
        case Op::UpdateOuter:
            break;
        default:
            return general;
    }
    if (!fits) return general;
    auto bin = static_cast<BinaryOp>(ins.x);
    // Take `a < b` that jumps when it holds: it becomes the Ge form, which jumps unless a >= b.
    // With 5 and 7 the test 5 >= 7 fails, so the jump is made, as wanted. The swap would be wrong
    // for FLOATs, since with a NaN neither < nor >= holds. Forms hand such values to the general
    // handler, which still reads the instruction's own operator and when_holds.
    if (ins.when_holds) {
        // On INTEGERs, jumping when a test holds is jumping unless its
        // opposite does.
        switch (bin) {
            case BinaryOp::Lt:
                bin = BinaryOp::Ge;
                break;
            case BinaryOp::Le:
                bin = BinaryOp::Gt;
                break;
            case BinaryOp::Gt:
                bin = BinaryOp::Le;
                break;
            case BinaryOp::Ge:
                bin = BinaryOp::Lt;
                break;
            case BinaryOp::Eq:
                bin = BinaryOp::Ne;
                break;
            case BinaryOp::Ne:
                bin = BinaryOp::Eq;
                break;
            default:
                return general;
        }
    }
    // A remainder by 0 or -1 stays with the general handler, which words
    // the one and wraps the other; so does a remainder by a divisor known
    // only when it runs.
    if (bin == BinaryOp::Rem) {
        if (!constant) return general;
        int64_t divisor = code.consts[*constant].as_int();
        if (divisor == 0 || divisor == -1) return general;
    }
// Each pair in ZUV_X_INT_FORMS becomes one test. A pair that is not in the list matches none of
// them and ends at the general handler below.
#define ZUV_X_FORM_PICK(OP_, BIN_)                  \
    if (ins.op == Op::OP_ && bin == BinaryOp::BIN_) \
        return kFirstForm + static_cast<uint8_t>(IntForm::OP_##_##BIN_);
    ZUV_X_INT_FORMS(ZUV_X_FORM_PICK)
#undef ZUV_X_FORM_PICK
    return general;
}

// Returns this interpreter's own code for `fn`, compiled on first use. The entry holds a reference
// to the function, so its address, which is the key, cannot pass to another one. fn->code is
// filled only when empty: code that another interpreter put there stays, and the result comes from
// the map in either case.
const Code& Interp::compiled(XFunc* fn) {
    // A function of another interpreter resolves its globals here.
    ForeignCode& foreign = foreign_code_[fn];
    if (!foreign.code) {
        foreign.fn = Ref<XFunc>::share(fn);
        foreign.code = compile_function(fn->fn());
    }
    if (!fn->code) fn->code = foreign.code;
    return *foreign.code;
}

// Cells live in pages that are allocated once. Growing the outer vector moves the pointers to the
// pages and not the cells, so a GlobalCell* kept in an instruction or a NameSite stays good. The
// low bits of the id pick the cell and the rest pick the page: with 8 page bits, id 515 is cell 3
// of page 2. A cell can exist for a name that is not declared; `present` tells the difference.
GlobalCell* Interp::global_cell(Symbol name) {
    uint32_t page = name.id() >> kGlobalPageBits;
    if (page >= global_pages_.size()) global_pages_.resize(page + 1);
    if (!global_pages_[page])
        global_pages_[page] = std::make_unique<std::array<Global, kGlobalPageSize>>();
    return &(*global_pages_[page])[name.id() & (kGlobalPageSize - 1)];
}

void Interp::grow_frames() {
    // The capacity has to exceed call_depth_ and not just frame_count_, since run_loop compares it
    // with the depth, and calls through call_window add depth without a frame. From 0 it becomes
    // 8, then 16; with capacity 8 and depth 20 it becomes 21. The cap at kMaxCallDepth lets that
    // one comparison also serve as the recursion limit.
    uint32_t capacity =
        std::min(std::max({8u, frame_capacity_ * 2, call_depth_ + 1}), kMaxCallDepth);
    auto grown = std::make_unique<InlineFrame[]>(capacity);
    // Only live frames are copied. References into the old array end here, so none may be held
    // across a call that can grow it.
    std::copy(frames_.get(), frames_.get() + frame_count_, grown.get());
    frames_ = std::move(grown);
    frame_capacity_ = capacity;
}

// At least doubles, so that deep calls do not resize at each step: from 100 slots, an end of 120
// gives 200 and an end of 500 gives 500. The resize may move the whole stack, which makes every
// pointer or reference into it stale. Code that may have grown it must take R or a slot again by
// index.
void Interp::grow_stack(size_t end) {
    stack_.resize(std::max(end, stack_.size() * 2));
}

// Brings an argument list into the form call_window wants, with the values side by side from the
// present top of the stack. The emptied list goes back to the pool before the body runs, so a
// nested call can use it.
bool Interp::call_declared(XFunc* fn, XInstance* self, Args&& args, uint32_t line, ScriptHost& host,
                           XValue& out) {
    size_t base = stack_top_;
    uint32_t n = static_cast<uint32_t>(args.size());
    ensure_stack(base + n);
    for (uint32_t i = 0; i < n; ++i) stack_[base + i] = std::move(args[i]);
    give_args(std::move(args));
    return call_window(fn, self, base, n, line, host, out);
}

// Runs a function whose arguments already stand at stack_[base] and up, where its parameter slots
// begin. Every way out clears those arguments and leaves stack_top_ as it was found, so callers
// need not tidy up after a failure. `fnrec` and `self` are plain pointers: the caller keeps both
// alive, usually through the callee value just below the window.
bool Interp::call_window(XFunc* fnrec, XInstance* self, size_t base, uint32_t nargs, uint32_t line,
                         ScriptHost& host, XValue& out) {
    const FunctionDecl& fn = fnrec->fn();
    if (nargs != fn.params.size()) [[unlikely]] {
        clear_stack(base, base + nargs);
        return fail(line, arity_message(fn, nargs));
    }
    // Each call made here nests another run in C++, so the room left is asked about as well as the
    // depth. Calls that run_loop enters itself do not nest and are held to the depth alone.
    if (call_depth_ >= kMaxCallDepth || stack_exhausted()) [[unlikely]] {
        clear_stack(base, base + nargs);
        return fail(line, "too much recursion");
    }
    const Code& code = code_of(fnrec);
    size_t end = base + code.frame_size;
    ensure_stack(end);
    size_t saved_top = stack_top_;
    // Raised before the parameters are checked and the body runs, because whatever takes a window
    // of its own meanwhile starts at stack_top_ and would otherwise write over this frame.
    stack_top_ = end;
    Flow flow = Flow::Error;
    bool bound = true;
    for (uint32_t i = 0; i < nargs; ++i) {
        const Param& p = fn.params[i];
        // Arguments are checked in the slots where they stand. The first refusal ends the loop
        // with `flow` still Error, and the branch below then clears the whole frame, including the
        // arguments not yet looked at.
        if (!check(p.type, stack_[base + i], fn.line, p.name)) {
            declared_at(fn.line, fn.column);
            bound = false;
            break;
        }
    }
    if (bound) {
        DepthGuard depth(call_depth_);
        flow = run(code, base, self, host);
    }
    stack_top_ = saved_top;
    if (flow == Flow::Error) {
        clear_stack(base, end);
        return false;
    }
    // A finished body leaves nothing shared among its operands: only the
    // local slots hold values still.
    clear_stack(base, base + code.slots);
    return finish_call(fn, flow == Flow::Give, out);
}

// Fits what a body gave to the declared results and hands it over in `out`. No declared result
// accepts only NULL, one is checked against its type, and for two or more a list of exactly that
// many items is needed: with two declared, [1, 2, 3] is refused. When `gave` is set, the value is
// taken from give_, so it must be called before another GIVE can replace it.
bool Interp::finish_call(const FunctionDecl& fn, bool gave, XValue& out) {
    XValue result;
    // A body that ended without GIVE leaves NULL here. That suits a function with no results;
    // where one is declared, its type decides whether NULL will do.
    if (gave) result = std::move(give_);
    const size_t n = fn.results.size();
    if (n == 0 && result.is_null()) {
        out = XValue();
        return true;
    }
    if (n == 1 && quick_accepts(fn.results[0], result.kind())) {
        out = std::move(result);
        return true;
    }
    // The rarer shapes, out of the way of the common ones.
    auto finish = [&]() __attribute__((noinline)) {
        if (n == 0)
            return fail_at(fn.line, fn.column,
                           fmt::format("VOID function `{}` cannot GIVE a value", fn.name.text()));
        if (n == 1) {
            if (!check(fn.results[0], result, fn.line, "return value"))
                return declared_at(fn.line, fn.column);
            out = std::move(result);
            return true;
        }
        if (result.kind() != Kind::Index || result.as_list()->items.size() != n)
            return fail_at(fn.line, fn.column,
                           fmt::format("`{}` must GIVE {} values", fn.name.text(), n));
        // The given list may have other owners, so a copy is checked item by item and becomes the
        // result.
        std::vector<XValue> items = copy_items(*result.as_list());
        for (size_t i = 0; i < n; ++i)
            if (!check(fn.results[i], items[i], fn.line, "return value"))
                return declared_at(fn.line, fn.column);
        out = XValue::from_list(std::move(items));
        return true;
    };
    return finish();
}

// For code that is no function call, such as the statements of a program: no arguments, no added
// depth, and no result handed back. The window starts at the present top, so a TAKE met while a
// program runs gets a window above that program's.
Interp::Flow Interp::run_window(const Code& code, XInstance* self, ScriptHost& host) {
    size_t base = stack_top_;
    size_t end = base + code.frame_size;
    ensure_stack(end);
    stack_top_ = end;
    Flow flow = run(code, base, self, host);
    clear_stack(base, end);
    stack_top_ = base;
    return flow;
}

// Moves the top `n` values off the stack into an argument list.
Args Interp::pop_args(size_t at, uint32_t n) {
    // `at` is a position in the whole stack and not within a window. Neither sp nor the callee
    // slot is touched, so the caller lowers sp itself. The list comes from a pool, and callers
    // hand it back with give_args whether or not their call succeeds.
    Args args = take_args();
    args.reserve(n);
    for (uint32_t i = 0; i < n; ++i) args.push_back(std::move(stack_[at + i]));
    return args;
}

// Finds the variable that a name outside the locals stands for, as pointers to its value and type.
// A field of the receiver comes first. A method of that name hides a global, and then nothing is
// found. No borrow is taken, and the pointers last only as long as the field or cell stays put.
bool Interp::outer_slot(const NameSite& site, XInstance* self, NameSlot& out) {
    if (self) {
        if (XField* f = self->find(site.name)) {
            out = {&f->value, &f->type, NameSlot::Field};
            return true;
        }
        if (self->cls->find_method(site.name)) return false;
    }
    if (site.cell->present) {
        out = {&site.cell->value, &site.cell->type, NameSlot::Global};
        return true;
    }
    return false;
}

// The callee value stands below its n arguments, and the result replaces it. With sp 7 and n 2,
// the callee is at 4, the arguments are at 5 and 6, the result goes to 4 and sp becomes 5. On
// failure sp is left as it was, since the error path clears the whole frame.
bool Interp::run_call(const Instr& I, size_t base, uint32_t& sp, ScriptHost& host) {
    uint32_t n = I.a;
    uint32_t at = sp - n - 1;
    // This reference is good only until the call: a nested window may move the stack. That is why
    // the function and receiver are read out first, and the result is stored through a fresh
    // index.
    XValue& callee = stack_[base + at];
    Kind k = callee.kind();
    XValue result;
    if (k == Kind::Function || k == Kind::Method) {
        // The callee value stays below the window and keeps both alive.
        XInstance* self = k == Kind::Method ? callee.as_instance() : nullptr;
        if (!call_window(callee.as_function(), self, base + at + 1, n, I.line, host, result))
            return false;
    } else {
        Args args = pop_args(base + at + 1, n);
        // Moved off the stack into a local, which owns the callee for the length of the call.
        XValue fn = std::move(stack_[base + at]);
        const bool called = call_value(std::move(fn), std::move(args), I.line, host, result);
        give_args(std::move(args));
        if (!called) return false;
    }
    stack_[base + at] = std::move(result);
    sp = at + 1;
    return true;
}

// Starts at `from` because the arguments before it were already found to need no check. `args`
// points at the first argument, so indexes match those of fn.params.
bool Interp::check_params(const FunctionDecl& fn, XValue* args, uint32_t from, uint32_t nargs) {
    for (uint32_t i = from; i < nargs; ++i) {
        const Param& p = fn.params[i];
        if (!check(p.type, args[i], fn.line, p.name)) return declared_at(fn.line, fn.column);
    }
    return true;
}

// Tells whether this interpreter itself owns a reference to exactly this function, either as the
// record of a declaration or through the entry made by compiled(). Only then may an instruction
// hold the bare pointer.
bool Interp::keeps_alive(const XFunc* fn) const {
    auto own = funcs_.find(fn->decl.get());
    return (own != funcs_.end() && own->second.get() == fn) || foreign_code_.count(fn) != 0;
}

// Remembers, in the two instructions of one global call, the function that the call found. The
// load can then push a marker that counts no reference, and the call can go straight to the code.
// call.b is the index of the load that belongs to the call.
void Interp::pin_callee(const Instr& call, const Code& code, XFunc* fn) {
    const Instr& load = code.ins[call.b];
    const XValue& held = load.cell->value;
    // The callee on the stack may have come from a field of the receiver, or the global may have
    // changed while the arguments were evaluated. Only a function that the cell still holds is
    // remembered.
    if (held.kind() != Kind::Function || held.as_function() != fn) return;
    // Asked for before keeps_alive, because compiling through compiled() is one of the ways this
    // interpreter comes to own the function.
    const Code& body = code_of(fn);
    if (!keeps_alive(fn)) return;
    call.callee = fn->serial;
    call.callee_code = &body;
    call.pinned = fn;
    load.pinned = fn;
}

// Same stack layout as run_call, with the receiver in the callee's place. It tries four ways in
// turn: Add on a list, a direct host module call, a method of an instance, and call_member for
// everything else.
bool Interp::run_call_member(const Instr& I, const Code& code, size_t base, uint32_t& sp,
                             ScriptHost& host) {
    uint32_t n = I.a;
    uint32_t at = sp - n - 1;
    Symbol name = code.syms[I.b];
    XValue& receiver = stack_[base + at];
    static const Symbol kAdd = Symbol::permanent("Add");
    if (receiver.kind() == Kind::Index && name == kAdd && n == 1) {
        // The commonest list method, without building an argument list.
        XList& list = *receiver.as_list();
        {
            ExclusiveBorrow b(list.guard);
            list.items.push_back(std::move(stack_[base + at + 1]));
            list.account();
        }
        // Add gives NULL. The list is dropped only now, after the borrow has ended, since this may
        // have been its last owner.
        stack_[base + at] = XValue();
        sp = at + 1;
        return true;
    }
    XValue result;
    if (receiver.kind() == Kind::Module && n <= kHostArgs) {
        const std::string_view module = receiver.as_module_name().view();
        if (module != "Math" && module != "Rotation") {
            // Lent to the host from a list of its own, which no call made
            // meanwhile moves the way the stack may move.
            std::array<XValue, kHostArgs> args;
            for (uint32_t i = 0; i < n; ++i) args[i] = std::move(stack_[base + at + 1 + i]);
            // The receiver is held in a local as well, so the module name lent to the host stays
            // readable even if the stack moves during the call.
            const XValue r = std::move(stack_[base + at]);
            if (!call_host_module(r.as_module_name().view(), name, std::span(args.data(), n),
                                  I.line, host, result))
                return false;
            stack_[base + at] = std::move(result);
            sp = at + 1;
            return true;
        }
    }
    XFunc* m = receiver.kind() == Kind::Instance ? receiver.as_instance()->cls->find_method(name)
                                                 : nullptr;
    if (m) {
        // The receiver stays in its slot below the window, and that keeps `self` alive while the
        // method runs.
        if (!call_window(m, receiver.as_instance(), base + at + 1, n, I.line, host, result))
            return false;
    } else {
        Args args = pop_args(base + at + 1, n);
        XValue r = std::move(stack_[base + at]);
        const bool called = call_member(r, name, std::move(args), I.line, host, result);
        give_args(std::move(args));
        if (!called) return false;
    }
    stack_[base + at] = std::move(result);
    sp = at + 1;
    return true;
}

// The instructions that are neither hot nor small, kept out of the loop.
bool Interp::run_cold(const Instr& I, const Code& code, size_t base, uint32_t& sp, XInstance* self,
                      ScriptHost& host) {
    // `sp` is the loop's own, passed by reference, so each case must leave it right: a push writes
    // at sp and then raises it, a pop lowers it first. `pop` returns a value, so the slot is moved
    // from and nothing refers to the stack afterwards. This matters for the cases that go on to
    // run scripts or the host, which may move the stack.
    auto top = [&]() -> XValue& { return stack_[base + sp - 1]; };
    auto pop = [&]() { return std::move(stack_[base + --sp]); };
    switch (I.op) {
        case Op::PushThis:
            if (!self) return fail(I.line, "THIS is only available inside a class");
            stack_[base + sp++] = XValue::share_instance(self);
            return true;
        case Op::PushDefault:
            stack_[base + sp++] = code.decls[I.a].type.default_value();
            return true;
        case Op::PushFunc:
            stack_[base + sp++] = XValue::share_function(func_record(code.funcs[I.a]));
            return true;
        // Reached from op_store when neither its global nor its field shortcut applied;
        // assign_outer repeats the search in full and words the errors.
        case Op::StoreOuter: {
            XValue v = pop();
            const NameSite& site = code.names[I.a];
            return assign_outer(site.name, std::move(v), I.line, self, site.cell);
        }
        case Op::SetGlobal: {
            XValue v = pop();
            const DeclInfo& d = code.decls[I.b];
            // I.x tells whether the value still has to be checked against the declared type.
            if (I.x && !check(d.type, v, I.line, d.name)) return false;
            set_global(d.name, d.type, std::move(v));
            return true;
        }
        // The value is checked for its type and then goes nowhere; what counts is the error when
        // it does not fit.
        case Op::CheckDrop: {
            const DeclInfo& d = code.decls[I.b];
            XValue v = pop();
            return check(d.type, v, I.line, d.name);
        }
        case Op::Not:
            top() = XValue::boolean(!top().is_truthy());
            return true;
        case Op::Exist:
            top() = XValue::boolean(!top().is_null());
            return true;
        case Op::Neg: {
            XValue& v = top();
            switch (v.kind()) {
                case Kind::Integer:
                    // Subtracting as unsigned makes the one value without a positive counterpart
                    // wrap: the lowest INTEGER negates to itself, where a signed negation would be
                    // undefined.
                    v.set_integer(wrap(0 - uint64_t(v.as_int())));
                    return true;
                case Kind::Float:
                    v.set_number(-v.as_float());
                    return true;
                case Kind::Vector: {
                    const Vec3& p = v.as_vector();
                    v.set_vector(Vec3{-p.x, -p.y, -p.z});
                    return true;
                }
                default:
                    return fail(I.line, fmt::format("cannot negate {}", v.type_name()));
            }
        }
        case Op::MakeList: {
            std::vector<XValue> items;
            items.reserve(I.a);
            // sp drops to the first item before they are read, so they go in as written. With sp 8
            // and three items, slots 5 to 7 are emptied, the list is put at 5 and sp ends at 6.
            sp -= I.a;
            for (uint32_t i = 0; i < I.a; ++i) items.push_back(std::move(stack_[base + sp + i]));
            stack_[base + sp++] = XValue::from_list(std::move(items));
            return true;
        }
        case Op::MakeObject: {
            const auto& keys = code.key_lists[I.b];
            auto* obj = new XObject();
            // Takes over the new object before anything below can throw, so a failed allocation
            // frees it.
            XValue holder = XValue::adopt_object(obj);
            obj->entries.reserve(I.a);
            sp -= I.a;
            for (uint32_t i = 0; i < I.a; ++i)
                obj->entries.push_back(
                    XObjectEntry{keys[i].shared(), std::move(stack_[base + sp + i])});
            obj->account();
            stack_[base + sp++] = std::move(holder);
            return true;
        }
        case Op::Member:
        case Op::MemberLocal: {
            // Member uses up its operand, while MemberLocal copies the local and leaves it in its
            // slot. In both cases `obj` owns the value during member_of, which can call out and
            // move the stack.
            XValue obj = I.op == Op::Member ? pop() : stack_[base + I.b];
            XValue out;
            if (!member_of(obj, code.syms[I.a], I.line, host, out)) return false;
            stack_[base + sp++] = std::move(out);
            return true;
        }
        case Op::Index: {
            // The index was pushed after the object, so it comes off first.
            XValue index = pop();
            XValue obj = pop();
            XValue out;
            if (!index_of(obj, index, I.line, out)) return false;
            stack_[base + sp++] = std::move(out);
            return true;
        }
        case Op::FindClass: {
            XClass* cls;
            if (!find_class(code.syms[I.a], I.line, cls)) return false;
            stack_[base + sp++] = XValue::share_class(cls);
            return true;
        }
        case Op::Construct: {
            uint32_t at = sp - I.a - 1;
            Args args = pop_args(base + at + 1, I.a);
            // The class is moved into a local that owns it while the constructor runs. Its slot is
            // then free, and the new instance is put there.
            XValue cls = std::move(stack_[base + at]);
            sp = at;
            XValue out;
            const bool made = construct(cls.as_class(), std::move(args), I.line, host, out);
            give_args(std::move(args));
            if (!made) return false;
            stack_[base + sp++] = std::move(out);
            return true;
        }
        case Op::TypeCall: {
            sp -= I.a;
            if (I.a == 3 && code.types[I.b].code == XType::Vector) {
                // VECTOR(x, y, z) of numbers, the commonest conversion, made
                // in place.
                XValue* c = &stack_[base + sp];
                if (c[0].is_number() && c[1].is_number() && c[2].is_number()) {
                    XValue made = XValue::vector(c[0].number_value(), c[1].number_value(),
                                                 c[2].number_value());
                    c[1] = XValue();
                    c[2] = XValue();
                    c[0] = std::move(made);
                    ++sp;
                    return true;
                }
            }
            Args args = pop_args(base + sp, I.a);
            auto res = convert_to_type(code.types[I.b], std::move(args));
            give_args(std::move(args));
            if (!res) return fail(I.line, std::move(res.error()));
            stack_[base + sp++] = std::move(*res);
            return true;
        }
        case Op::Spawn: {
            sp -= I.a;
            Args args = pop_args(base + sp, I.a);
            auto res = host.spawn(args, I.x != 0);
            give_args(std::move(args));
            if (!res)
                return fail(I.line,
                            fmt::format("{}: {}", I.x ? "INVOKE" : "INSTANTIATE", res.error()));
            stack_[base + sp++] = std::move(*res);
            return true;
        }
        case Op::AssignMember:
            return run_assign_member(I, code, base, sp, self, host);
        case Op::AssignIndex: {
            // The right-hand side was pushed first, then the container, then the index, so they
            // come off in the opposite order.
            XValue index = pop();
            XValue obj = pop();
            XValue v = pop();
            return store_index(obj, index, std::move(v), I.line);
        }
        // Sets up the slots that GrabNext works on: I.a holds what is walked over, and I.a + 1 the
        // position, starting at 0. An INTEGER is kept as a bare count, so GRAB over 3 yields 0, 1,
        // 2 without building a list, and a negative count becomes 0. Lists are copied and objects
        // give a list of their keys, so changes made by the loop body do not disturb the walk.
        case Op::GrabInit: {
            XValue src = pop();
            XValue items;
            switch (src.kind()) {
                case Kind::Integer:
                    items = XValue::integer(src.as_int() > 0 ? src.as_int() : 0);
                    break;
                case Kind::String:
                    items = XValue::from_list(src.char_values());
                    break;
                case Kind::Index:
                    items = XValue::from_list(copy_items(*src.as_list()));
                    break;
                case Kind::Object:
                    items = XValue::from_list(src.as_object()->keys());
                    break;
                default:
                    return fail(I.line, fmt::format("cannot GRAB items from {}", src.type_name()));
            }
            stack_[base + I.a] = std::move(items);
            stack_[base + I.a + 1] = XValue::integer(0);
            return true;
        }
        case Op::AppendEnd:
            return run_append(I, code, base, sp, self, nullptr);
        // Texts under construction form a stack in text_parts_, and the last one is the innermost.
        // A piece whose evaluation builds a text of its own therefore does not mix with this one.
        case Op::AppendPiece: {
            XValue v = pop();
            std::string& tail = text_parts_.back();
            if (v.kind() == Kind::String)
                tail += v.as_text();
            else
                v.write_text(tail);
            return true;
        }
        case Op::DisplayBegin:
            text_parts_.emplace_back();
            return true;
        case Op::DisplayPiece: {
            XValue v = pop();
            std::string& text = text_parts_.back();
            // The flag puts one space before a piece, to part it from the one before.
            if (I.x) text += ' ';
            v.write_text(text);
            return true;
        }
        case Op::DisplayEnd: {
            std::string text = std::move(text_parts_.back());
            // Taken off before the host is called, so the text is already out of text_parts_ while
            // the host has it.
            text_parts_.pop_back();
            host.display(text);
            return true;
        }
        case Op::Import:
            return exec_import(*code.imports[I.a], host) != Flow::Error;
        case Op::Fail:
            return fail(I.line, code.messages[I.a]);
        default:
            return fail(I.line, "unknown instruction");
    }
}

// Stores into a member of something that was itself read from a name, a member or an index. For
// `a[i].x: E` the stack holds E, a and i, in that order. The index and container are popped and
// kept in `place`, a[i] is read from them, and E is popped last. Keeping the container and index
// means a rebuilt VECTOR can be written back without evaluating either a second time.
bool Interp::run_assign_member(const Instr& I, const Code& code, size_t base, uint32_t& sp,
                               XInstance* self, ScriptHost& host) {
    const AssignSite& site = code.sites[I.a];
    Place place;
    XValue obj;
    XValue* local_slot = nullptr;
    const DeclInfo* local_decl = nullptr;
    switch (site.place) {
        case AssignSite::None:
            obj = std::move(stack_[base + --sp]);
            break;
        case AssignSite::Name: {
            const NameSite& n = code.names[site.name];
            place.kind = Place::Name;
            place.name = n.name;
            if (n.local) {
                // A local was not pushed: it is read where it lives, and the pointer to its slot
                // serves for writing back.
                local_slot = &stack_[base + n.slot];
                local_decl = &code.decls[n.decl];
                obj = *local_slot;
            } else {
                obj = std::move(stack_[base + --sp]);
                place.cell = n.cell;
            }
            break;
        }
        case AssignSite::Member: {
            place.kind = Place::Member;
            place.name = site.place_member;
            place.container = std::move(stack_[base + --sp]);
            if (!member_of(place.container, site.place_member, site.place_line, host, obj))
                return false;
            break;
        }
        case AssignSite::Index: {
            place.kind = Place::Index;
            place.index = std::move(stack_[base + --sp]);
            place.container = std::move(stack_[base + --sp]);
            if (!index_of(place.container, place.index, site.place_line, obj)) return false;
            break;
        }
    }
    XValue v = std::move(stack_[base + --sp]);
    if (local_slot) {
        // A VECTOR component of a local: the rebuilt vector goes straight
        // back into the slot, which nothing below can move.
        if (obj.kind() == Kind::Vector) {
            XValue rebuilt;
            if (!vector_with(obj, site.member, std::move(v), I.line, rebuilt)) return false;
            if (!check(local_decl->type, rebuilt, I.line, local_decl->name)) return false;
            *local_slot = std::move(rebuilt);
            return true;
        }
        // No place is needed here: a value that is not a VECTOR is changed through the object it
        // refers to, and the slot goes on referring to the same one.
        return assign_member(obj, site.member, std::move(v), I.line, host, nullptr, self);
    }
    // With AssignSite::None there is nowhere to write back to, so assign_member refuses a VECTOR
    // and still takes the kinds it can change directly.
    return assign_member(obj, site.member, std::move(v), I.line, host,
                         site.place == AssignSite::None ? nullptr : &place, self);
}

// Serves both ends of appending to a text variable. AppendBegin pushes the present text and opens
// a tail, AppendPiece fills the tail, and AppendEnd joins the two and stores the result. `general`
// is written only by AppendBegin, to say that the variable holds no text; AppendEnd passes null
// for it.
bool Interp::run_append(const Instr& I, const Code& code, size_t base, uint32_t& sp,
                        XInstance* self, bool* general) {
    const NameSite& site = code.names[I.a];
    NameSlot slot;
    bool found;
    if (site.local) {
        slot = {&stack_[base + site.slot], &code.decls[site.decl].type, NameSlot::Local};
        found = true;
    } else {
        found = outer_slot(site, self, slot);
    }
    if (I.op == Op::AppendBegin) {
        if (!found || slot.value->kind() != Kind::String) {
            *general = true;
            return true;
        }
        // Shares the variable's text record. AppendEnd compares the two, to learn whether the
        // variable was given another text while the pieces were evaluated.
        stack_[base + sp++] = *slot.value;
        text_parts_.emplace_back();
        return true;
    }
    XValue base_text = std::move(stack_[base + --sp]);
    std::string tail = std::move(text_parts_.back());
    text_parts_.pop_back();
    XValue value;
    // If the record is still the same, the tail can be added to the variable itself. Otherwise the
    // result is built from the text read at the start: with s holding "ab", a piece "c" whose
    // evaluation sets s to "z" still makes "abc". An append in place needs no type check, because
    // the variable already held a String.
    if (found && slot.value->kind() == Kind::String &&
        slot.value->as_shared_text().same_record(base_text.as_shared_text())) {
        base_text = XValue();  // the variable may now be the only owner
        if (slot.where == NameSlot::Field) {
            ExclusiveBorrow b(self->guard);
            if (slot.value->append_text_in_place(tail)) return true;
        } else if (slot.value->append_text_in_place(tail)) {
            return true;
        }
        value = XValue::string(SharedText::concat(slot.value->as_text(), tail));
    } else {
        value = XValue::string(SharedText::concat(base_text.as_text(), tail));
    }
    // A newly built text is stored as by any assignment, with the type check of the local here or
    // of the field or global in assign_outer.
    if (site.local) {
        const DeclInfo& d = code.decls[site.decl];
        if (!check(d.type, value, I.line, d.name)) return false;
        stack_[base + site.slot] = std::move(value);
        return true;
    }
    return assign_outer(site.name, std::move(value), I.line, self, site.cell);
}

// The value is found in a local first and then stored by index, because the lookup may move the
// stack. `at` counts from the bottom of the stack, and a caller holding R must take it again
// afterwards.
bool Interp::push_outer(Symbol name, uint32_t line, XInstance* self, ScriptHost& host, size_t at) {
    XValue v;
    if (!lookup_outer(name, line, self, host, v)) return false;
    stack_[at] = std::move(v);
    return true;
}

bool Interp::binary_into(uint8_t op, const XValue& l, const XValue& r, XValue& out, uint32_t line) {
    // The result is complete before `out` is written, so `out` may be one of the operands. On an
    // error it keeps what it held.
    auto res = XValue::binary_op(static_cast<BinaryOp>(op), l, r);
    if (!res) return fail(line, std::move(res.error()));
    out = std::move(*res);
    return true;
}

// The update and outer-read instructions past their fast paths: any kinds,
// THIS, names not yet declared and the type checks that refuse. JumpUnlessOK
// leaves its test in `holds`.
bool Interp::run_update(const Instr& I, const Code& code, size_t base, uint32_t& sp,
                        XInstance* self, ScriptHost& host, bool* holds) {
    // Good only until the stack may move; read_outer takes it again after push_outer.
    XValue* R = stack_.data() + base;
    // The instruction's index comes from its address, so `I` has to be the element inside code.ins
    // and not a copy of it. An operator that refuses its operands reports I.line, while a refused
    // store reports this line, that of the statement.
    const uint32_t stmt_line = code.stmt_lines[static_cast<size_t>(&I - code.ins.data())];
    auto op = static_cast<BinaryOp>(I.x);
    // The value of names[a] past the locals, read into the scratch slot at
    // the top when it is not a global's.
    auto read_outer = [&](const XValue*& out) {
        const NameSite& site = code.names[I.a];
        // Outside a method, a declared global is used where it lives. Nothing is copied, and the
        // scratch slot stays unused.
        if (!self && site.cell->present) {
            out = &site.cell->value;
            return true;
        }
        if (!push_outer(site.name, I.line, self, host, base + sp)) return false;
        R = stack_.data() + base;
        out = &R[sp];
        return true;
    };
    switch (I.op) {
        case Op::UpdateLocal:
        case Op::UpdateLocalK: {
            const bool with_const = I.op == Op::UpdateLocalK;
            XValue& l = R[I.a];
            // A constant is bound to this reference only so that both forms share the code below.
            // The operation in place, which may write to its operands, and the clearing of `r` are
            // both limited to the form without a constant.
            XValue& r = with_const ? const_cast<XValue&>(code.consts[I.c]) : R[sp - 1];
            const DeclInfo& d = code.decls[I.b];
            XValue v;
            // The empty branch is intended: int_fast has already put the result into `v`, and only
            // the check and the store remain.
            if (l.kind() == Kind::Integer && r.kind() == Kind::Integer &&
                int_fast(op, l.as_int(), r.as_int(), v)) {
            } else if (!with_const && quick_accepts(d.type, Kind::Vector) &&
                       (l.kind() == Kind::Vector || r.kind() == Kind::Vector) &&
                       XValue::vector_op_in_place(op, l, r)) {
                // The local's own box, or the operand's, took the result.
                r = XValue();
                --sp;
                return true;
            } else if (!binary_into(I.x, l, r, v, I.line)) {
                return false;
            }
            if (!check(d.type, v, stmt_line, d.name)) return false;
            // Stored only after the check has passed, so a refused result leaves the local
            // unchanged.
            l = std::move(v);
            if (!with_const) {
                r = XValue();
                --sp;
            }
            return true;
        }
        case Op::UpdateOuter:
        case Op::UpdateOuterK: {
            const NameSite& site = code.names[I.a];
            GlobalCell* g = site.cell;
            const bool with_const = I.op == Op::UpdateOuterK;
            XValue v;
            if (with_const) {
                const XValue* l;
                if (!read_outer(l)) return false;
                const XValue& r = code.consts[I.b];
                if (!(l->kind() == Kind::Integer && r.kind() == Kind::Integer &&
                      int_fast(op, l->as_int(), r.as_int(), v)) &&
                    !binary_into(I.x, *l, r, v, I.line))
                    return false;
                // The scratch slot may still hold the value read by read_outer. It is cleared only
                // after the operation, because `l` may point right at it.
                R[sp] = XValue();
            } else {
                // Both operands are on the stack here, X below E. The result is made in X's slot
                // and moved to `v` before the two slots are given up.
                XValue& l = R[sp - 2];
                XValue& r = R[sp - 1];
                if (!(l.kind() == Kind::Integer && r.kind() == Kind::Integer &&
                      int_fast(op, l.as_int(), r.as_int(), l)) &&
                    !((l.kind() == Kind::Vector || r.kind() == Kind::Vector) &&
                      XValue::vector_op_in_place(op, l, r)) &&
                    !binary_into(I.x, l, r, l, I.line))
                    return false;
                v = std::move(l);
                r = XValue();
                sp -= 2;
            }
            Kind held = g->value.kind();
            // The same shortcut as in op_store: a global outside a method, a type that takes the
            // kind at once, and no function, class or module in the cell. All else goes to
            // assign_outer.
            if (!self && g->present && quick_accepts(g->type, v.kind()) && held != Kind::Function &&
                held != Kind::Class && held != Kind::Module) {
                g->value = std::move(v);
                return true;
            }
            return assign_outer(site.name, std::move(v), stmt_line, self, g);
        }
        case Op::BinaryOK: {
            const XValue* l;
            if (!read_outer(l)) return false;
            // The result goes into the scratch slot, which may also be the left operand's;
            // binary_into allows that.
            if (!binary_into(I.x, *l, code.consts[I.b], R[sp], I.line)) return false;
            ++sp;
            return true;
        }
        default: {  // JumpUnlessOK
            const XValue* l;
            if (!read_outer(l)) return false;
            const XValue& r = code.consts[I.b];
            if (l->kind() == Kind::Integer && r.kind() == Kind::Integer) {
                *holds = compare_ints(I.x, l->as_int(), r.as_int());
            } else {
                if (!binary_into(I.x, *l, r, R[sp], I.line)) return false;
                *holds = R[sp].is_truthy();
            }
            // The slot held the operand, the result of the test, or nothing. It is emptied and sp
            // stays, because a test leaves nothing on the stack.
            R[sp] = XValue();
            return true;
        }
    }
}

// Each instruction ends with its own jump to the next one (threaded
// dispatch), which predicts far better than one shared switch.
size_t Interp::unwind_frames(size_t first_frame, const Code* code, size_t base, size_t parts) {
    // Goes from the innermost call outward. `code` and `base` describe the frame being cleared,
    // and each InlineFrame describes the caller that comes next. The frame the run was entered
    // with is not cleared here; call_window, run_window or resume does that. The number returned
    // is how many texts were under construction when that outermost frame was entered, or `parts`
    // itself when no inline call was open.
    while (frame_count_ > first_frame) {
        const InlineFrame& f = frames_[--frame_count_];
        clear_stack(base, base + code->frame_size);
        --call_depth_;
        code = f.code;
        base = f.base;
        stack_top_ = base + code->frame_size;
        parts = f.parts;
    }
    return parts;
}

// An allocation that fails anywhere in the loop fails the statement it stood
// in. The handler sits out here, apart from the loop, so that the loop keeps
// its state in registers rather than where a handler could read it.
Interp::Flow Interp::run(const Code& code, size_t base, XInstance* self, ScriptHost& host,
                         uint32_t start) {
    // Both are the state at entry. A failure unwinds inline calls down to the first and drops
    // unfinished texts down to the second, so an outer run that is waiting finds its own
    // untouched.
    const size_t first_frame = frame_count_;
    const size_t parts = text_parts_.size();
    // A nested run (a call made out of line) takes the place over; the place
    // of this one is back when it returns, for the rest of the instruction.
    const RunPlace outer = place_;
    place_ = RunPlace{&code, code.ins.data() + start, base};
    try {
        Flow flow = run_loop(code, self, host, start);
        place_ = outer;
        return flow;
    } catch (const std::bad_alloc& e) {
        // The loop's registers are gone here, so the failing statement is found from place_, which
        // the loop keeps up to date at each dispatch.
        out_of_memory(
            place_.code->stmt_lines[static_cast<size_t>(place_.ins - place_.code->ins.data())], e);
    } catch (const std::length_error&) {
        fail(place_.code->stmt_lines[static_cast<size_t>(place_.ins - place_.code->ins.data())],
             "out of memory");
    }
    // Done before the frames are unwound, while place_ still names the instruction and code that
    // failed.
    place_error(*place_.ins, *place_.code);
    stack_top_ = place_.base + place_.code->frame_size;  // a call may have failed half made
    unwind_frames(first_frame, place_.code, place_.base, parts);
    text_parts_.resize(parts);
    place_ = outer;
    return Flow::Error;
}

// Without global common subexpression elimination GCC keeps more of the
// loop's state in registers across the threaded jumps. Clang has no such
// switch per function and warns of the attribute.
#if defined(__GNUC__) && !defined(__clang__)
#define ZUV_LOOP_WITHOUT_GCSE [[gnu::optimize("no-gcse")]]
#else
#define ZUV_LOOP_WITHOUT_GCSE
#endif
// Runs one body and, without nesting in C++, the declared functions it calls. The state is C (the
// code), I (the instruction), sp (the next free operand slot, counted from the window's start), R
// (the window's first slot), `self` and `parts`. Whatever may grow the stack makes R stale, so
// each such call is followed by taking R again from place_.base. A handler ends in NEXT, JUMP,
// `goto error` or a return, or passes the instruction on to a more general handler.
ZUV_LOOP_WITHOUT_GCSE Interp::Flow Interp::run_loop(const Code& code, XInstance* self,
                                                    ScriptHost& host, uint32_t start) {
    const Code* C = &code;
    static void* const kLabels[] = {&&op_step,            // Step
                                    &&op_const,           // Const
                                    &&op_load,            // LoadLocal
                                    &&op_outer,           // LoadOuter
                                    &&op_cold,            // PushThis
                                    &&op_cold,            // PushDefault
                                    &&op_cold,            // PushFunc
                                    &&op_set,             // SetLocal
                                    &&op_store,           // StoreOuter
                                    &&op_cold,            // SetGlobal
                                    &&op_cold,            // CheckDrop
                                    &&op_clear,           // ClearLocals
                                    &&op_pop,             // Pop
                                    &&op_jump,            // Jump
                                    &&op_jump_if,         // JumpIfFalse
                                    &&op_jump_unless,     // JumpUnlessLK
                                    &&op_jump_unless,     // JumpUnlessLL
                                    &&op_and_or,          // AndJump
                                    &&op_and_or,          // OrJump
                                    &&op_truth,           // Truth
                                    &&op_cold,            // Not
                                    &&op_cold,            // Neg
                                    &&op_cold,            // Exist
                                    &&op_binary,          // Binary
                                    &&op_binary_k,        // BinaryLK
                                    &&op_binary_k,        // BinaryLL
                                    &&op_binary_k,        // BinaryK
                                    &&op_cold,            // MakeList
                                    &&op_cold,            // MakeObject
                                    &&op_member,          // Member
                                    &&op_member_local,    // MemberLocal
                                    &&op_cold,            // Index
                                    &&op_call,            // Call
                                    &&op_call_member,     // CallMember
                                    &&op_cold,            // FindClass
                                    &&op_cold,            // Construct
                                    &&op_cold,            // TypeCall
                                    &&op_cold,            // Spawn
                                    &&op_assign_member,   // AssignMember
                                    &&op_cold,            // AssignIndex
                                    &&op_cold,            // GrabInit
                                    &&op_grab_next,       // GrabNext
                                    &&op_append,          // AppendBegin
                                    &&op_cold,            // AppendPiece
                                    &&op_cold,            // AppendEnd
                                    &&op_cold,            // DisplayBegin
                                    &&op_cold,            // DisplayPiece
                                    &&op_cold,            // DisplayEnd
                                    &&op_cold,            // Import
                                    &&op_give,            // Give
                                    &&op_cold,            // Fail
                                    &&op_wait,            // Wait
                                    &&op_update,          // UpdateLocal
                                    &&op_update,          // UpdateLocalK
                                    &&op_update_outer,    // UpdateOuter
                                    &&op_update_outer,    // UpdateOuterK
                                    &&op_binary_ok,       // BinaryOK
                                    &&op_jump_unless_ok,  // JumpUnlessOK
                                    &&op_give_local,      // GiveLocal
                                    &&op_load_callee,     // LoadCallee
                                    &&op_call_global,     // CallGlobal
                                    &&op_end,             // End
#define ZUV_X_FORM_LABEL(OP_, BIN_) &&form_##OP_##_##BIN_,
                                    ZUV_X_INT_FORMS(ZUV_X_FORM_LABEL)
#undef ZUV_X_FORM_LABEL
    };
    // Tests only the number of labels. Their order has to follow Op and then ZUV_X_INT_FORMS,
    // since I->handler is used directly as the position: adding or moving an Op means changing the
    // table at the same place.
    static_assert(std::size(kLabels) == kFirstForm + static_cast<size_t>(IntForm::Count));

    const Instr* I = C->ins.data() + start;
    // Operands stand above the local slots, in what is left of the frame. A coroutine that resumes
    // starts with none, since only its local slots were put back.
    uint32_t sp = C->slots;
    size_t parts = text_parts_.size();
    XValue* R = stack_.data() + place_.base;
    // Calls of declared functions this loop runs itself, above the ones it
    // was entered with.
    const size_t first_frame = frame_count_;
    // Tells a GIVE or the end of a body what it ends: with inline calls open, the innermost of
    // them, and at 0 the run itself.
    size_t inline_calls = 0;  // frames above first_frame
    bool gave = false;
    XValue* given = nullptr;  // where what a call this loop made gave stands
    XFunc* callee_fn = nullptr;
    XInstance* callee_self = nullptr;
    const Code* entering = nullptr;  // callee_fn's code
    // The instruction being run is the only loop state written to memory
    // on each step: the handler of a failed allocation reads it.
#define DISPATCH()                 \
    do {                           \
        place_.ins = I;            \
        goto* kLabels[I->handler]; \
    } while (0)
// Goes on to the following instruction. For a jump that is not taken this is the one after the
// jump.
#define NEXT()      \
    do {            \
        ++I;        \
        DISPATCH(); \
    } while (0)
    // The step a merged test counts first (Instr::steps).
#define STEP_FIRST()                              \
    do {                                          \
        if (I->steps && ++steps_ > step_limit_) { \
            step_limit_exceeded(I->line);         \
            goto error;                           \
        }                                         \
    } while (0)
// Targets are indexes into the instructions of the code now running, so C must already be the
// right one.
#define JUMP(to)                  \
    do {                          \
        I = C->ins.data() + (to); \
        DISPATCH();               \
    } while (0)
    {
        DISPATCH();
    op_step:
        // One instruction may count two steps, when I->a is 1. With a limit of 100 and 99 steps
        // done, the sum is 101: the first step was still allowed, so the error names the second
        // one's line, I->b. With 100 done, the sum is 102 and the first is already over, so one is
        // taken back and I->line is named.
        steps_ += 1 + I->a;
        if (steps_ > step_limit_) [[unlikely]] {
            // The first of two steps may already be the one past the limit.
            if (I->a && steps_ - 1 > step_limit_) {
                --steps_;
                step_limit_exceeded(I->line);
            } else {
                step_limit_exceeded(I->a ? I->b : I->line);
            }
            goto error;
        }
        NEXT();
    op_const:
        // Copied and not moved, because the constant belongs to the code and is read again the
        // next time.
        R[sp++] = C->consts[I->a];
        NEXT();
    op_load:
        R[sp++] = R[I->a];
        NEXT();
    op_outer : {
        STEP_FIRST();
        // Names past the locals mean a field of THIS first, then a method, then a global. Without
        // a receiver only the global is left, and it is read directly from its cell.
        if (!self && I->cell->present) {
            R[sp++] = I->cell->value;
            NEXT();
        }
        const NameSite& site = C->names[I->a];
        // Written straight into the next free slot; sp is raised only if the field was there.
        if (self && read_field(*self, site.name, R[sp])) {
            ++sp;
            NEXT();
        }
        // Inside a method, a global that no method of the class hides: a
        // module a script TAKEs, named at every call into it.
        if (self && I->cell->present && !self->cls->find_method(site.name)) {
            R[sp++] = I->cell->value;
            NEXT();
        }
        // The full lookup, which also words the error for an unknown name.
        if (!push_outer(site.name, I->line, self, host, place_.base + sp)) goto error;
        R = stack_.data() + place_.base;
        ++sp;
        NEXT();
    }
    op_set : {
        XValue& v = R[sp - 1];
        // The flag asks for a type check. Most values pass by kind alone; the slower check is made
        // while the value is still on the stack, and the local is not written until it has passed.
        if (I->x) {
            const DeclInfo& d = C->decls[I->b];
            if (!quick_accepts(d.type, v.kind()) && !check_slow(d.type, v, I->line, d.name.text()))
                goto error;
        }
        R[I->a] = std::move(v);
        --sp;
        NEXT();
    }
    op_store : {
        GlobalCell* g = I->cell;
        XValue& v = R[sp - 1];
        // The kind now in the cell counts as well as the declared type. Functions, classes and
        // modules are bound with type ANY, so the type alone would let an assignment replace them.
        // Such a store goes on to the cold path, where assign_outer refuses it.
        Kind held = g->value.kind();
        if (!self && g->present && quick_accepts(g->type, v.kind()) && held != Kind::Function &&
            held != Kind::Class && held != Kind::Module) {
            g->value = std::move(v);
            --sp;
            NEXT();
        }
        if (self) {
            // A field of THIS that takes the value as it is.
            bool stored = false;
            {
                XField* f = self->find(C->names[I->a].name);
                if (f && quick_accepts(f->type, v.kind())) {
                    XValue old;  // released after the borrow
                    ExclusiveBorrow b(self->guard);
                    old = std::exchange(f->value, std::move(v));
                    stored = true;
                }
            }
            // A store that neither shortcut could make is still whole: the value has not left the
            // stack, and op_cold starts over with it.
            if (stored) {
                --sp;
                NEXT();
            }
        }
        goto op_cold;
    }
    op_clear:
        for (uint32_t i = 0; i < I->b; ++i) R[I->a + i] = XValue();
        NEXT();
    op_pop:
        R[--sp] = XValue();
        NEXT();
    op_jump:
        JUMP(I->a);
    op_jump_if : {
        XValue& v = R[--sp];
        // The truth is read before the slot is cleared, since clearing may free the value.
        bool t = v.is_truthy();
        v = XValue();
        if (t == I->when_holds) JUMP(I->a);
        NEXT();
    }
    op_jump_unless:
        STEP_FIRST();
    // The forms join here and not at op_jump_unless when an operand is no INTEGER: they have
    // counted the step already, and it must not count twice.
    op_jump_unless_counted : {
        const XValue& l = R[I->a];
        const XValue& r = I->op == Op::JumpUnlessLK ? C->consts[I->b] : R[I->b];
        bool holds;
        if (l.kind() == Kind::Integer && r.kind() == Kind::Integer) {
            holds = compare_ints(I->x, l.as_int(), r.as_int());
        } else {
            // The slot above the operands is borrowed for the result of the test and emptied
            // again. sp does not move, so nothing is left on the stack whichever way the jump
            // goes.
            if (!binary_into(I->x, l, r, R[sp], I->line)) goto error;
            holds = R[sp].is_truthy();
            R[sp] = XValue();
        }
        if (holds == I->when_holds) JUMP(I->c);
        NEXT();
    }
    op_and_or : {
        XValue& v = R[sp - 1];
        bool t = v.is_truthy();
        // AndJump leaves on a false value and OrJump on a true one, with the BOOLEAN as the result
        // of the whole expression. In `FALSE AND f()`, t is false and so is the comparison with
        // OrJump: FALSE is stored and f is not called. Otherwise the left value is dropped, and
        // the code that follows works out the right one.
        if (t == (I->op == Op::OrJump)) {
            v = XValue::boolean(t);
            JUMP(I->a);
        } else {
            v = XValue();
            --sp;
        }
        NEXT();
    }
    op_truth : {
        XValue& v = R[sp - 1];
        v = XValue::boolean(v.is_truthy());
        NEXT();
    }
    op_binary : {
        XValue& l = R[sp - 2];
        XValue& r = R[sp - 1];
        // The result takes the left operand's slot. The right one held an INTEGER, which owns
        // nothing, so lowering sp is enough; the paths below clear it first.
        if (l.kind() == Kind::Integer && r.kind() == Kind::Integer &&
            int_fast(static_cast<BinaryOp>(I->x), l.as_int(), r.as_int(), l)) {
            --sp;
            NEXT();
        }
        if (float_fast(static_cast<BinaryOp>(I->x), l, r, l)) {
            r = XValue();
            --sp;
            NEXT();
        }
        // Tried in place first, so that an operand's box can take the result; vector_fast, the
        // second choice, writes its result to the left slot.
        if ((l.kind() == Kind::Vector || r.kind() == Kind::Vector) &&
            (XValue::vector_op_in_place(static_cast<BinaryOp>(I->x), l, r) ||
             vector_fast(static_cast<BinaryOp>(I->x), l, r, l))) {
            r = XValue();
            --sp;
            NEXT();
        }
        if (!binary_into(I->x, l, r, l, I->line)) goto error;
        r = XValue();
        --sp;
        NEXT();
    }
    op_binary_k : {
        // Three layouts share this handler. BinaryK has its left operand on the stack and its
        // constant in I->a; BinaryLK and BinaryLL read a local from I->a, and a constant or a
        // second local from I->b.
        const XValue& l = I->op == Op::BinaryK ? R[sp - 1] : R[I->a];
        const XValue& r = I->op == Op::BinaryLK   ? C->consts[I->b]
                          : I->op == Op::BinaryLL ? R[I->b]
                                                  : C->consts[I->a];
        // BinaryK overwrites its operand, while the others push a new value. sp is raised here
        // already, so the ways out below need not do it.
        uint32_t to = I->op == Op::BinaryK ? sp - 1 : sp++;
        if (l.kind() == Kind::Integer && r.kind() == Kind::Integer &&
            int_fast(static_cast<BinaryOp>(I->x), l.as_int(), r.as_int(), R[to]))
            NEXT();
        if (float_fast(static_cast<BinaryOp>(I->x), l, r, R[to])) NEXT();
        if (vector_fast(static_cast<BinaryOp>(I->x), l, r, R[to])) NEXT();
        if (!binary_into(I->x, l, r, R[to], I->line)) goto error;
        NEXT();
    }
    op_call : {
        XValue& callee = R[sp - I->a - 1];
        Kind k = callee.kind();
        if (k == Kind::Function || k == Kind::Method) {
            // Plain pointers: the callee value stays in its slot until `leave` and owns both the
            // function and, for a method, the receiver.
            callee_fn = callee.as_function();
            callee_self = k == Kind::Method ? callee.as_instance() : nullptr;
            goto enter;
        }
        // Any other kind of value is left to run_call, which sorts out what can be called.
        if (!run_call(*I, place_.base, sp, host)) goto error;
        R = stack_.data() + place_.base;
        NEXT();
    }
    op_load_callee : {
        STEP_FIRST();
        const GlobalCell* g = I->cell;
        // A cell holds a function only once its name is declared.
        if (!self && g->value.kind() == Kind::Function && g->value.as_function() == I->pinned) {
            R[sp++] = XValue::resolved_callee(I->pinned);
            NEXT();
        }
        if (!self && g->present) {
            R[sp] = g->value;
        } else {
            const NameSite& site = C->names[I->a];
            if (!(self && read_field(*self, site.name, R[sp]))) {
                if (!push_outer(site.name, I->line, self, host, place_.base + sp)) goto error;
                R = stack_.data() + place_.base;
            }
        }
        if (R[sp].is_null()) R[sp] = XValue();  // a real NULL resolves no callee
        ++sp;
        NEXT();
    }
    op_call_global : {
        XValue& callee = R[sp - I->a - 1];
        if (XFunc* known = callee.as_resolved_callee()) {
            callee_fn = known;
            callee_self = nullptr;
            // Here I->callee_code belongs to the same function, because whatever changes one also
            // changes or clears the other. The comparison at `enter` can be skipped.
            if (known == I->pinned) {
                entering = I->callee_code;
                goto enter_code;
            }
            goto enter;
        }
        // Read as a value (inside a method, or before the first call): the
        // site takes the function it finds for the calls to come.
        if (callee.kind() == Kind::Function && callee.as_function() != I->pinned)
            pin_callee(*I, *C, callee.as_function());
        goto op_call;
    }
    op_call_member : {
        XValue& receiver = R[sp - I->a - 1];
        // Methods of instances are entered in this loop. A name that the class has no method for,
        // and any other receiver, goes through run_call_member.
        if (receiver.kind() == Kind::Instance) {
            callee_self = receiver.as_instance();
            callee_fn = callee_self->cls->find_method(C->syms[I->b]);
            if (callee_fn) goto enter;
        }
        if (!run_call_member(*I, *C, place_.base, sp, host)) goto error;
        R = stack_.data() + place_.base;
        NEXT();
    }
    enter : {
        // A call of a declared function goes on in this loop: the arguments
        // already stand where its parameter slots begin. The rare refusals
        // (arity, depth) take the general path, which words them.
        if (callee_fn->serial != I->callee) [[unlikely]] {
            I->callee_code = &code_of(callee_fn);
            I->callee = callee_fn->serial;
            I->pinned = nullptr;  // which only ever names the cached function
        }
        entering = I->callee_code;
    enter_code:
        const Code& callee_code = *entering;
        uint32_t nargs = I->a;
        // The capacity stands in for the depth limit, since grow_frames caps it at kMaxCallDepth.
        // Below the limit the array grows and the entry is tried again. This succeeds, as the new
        // capacity is at least call_depth_ + 1. At the limit, or with a wrong number of arguments,
        // the general path gives the error.
        if (nargs != callee_code.params || call_depth_ >= frame_capacity_) [[unlikely]] {
            if (nargs == callee_code.params && call_depth_ < kMaxCallDepth) {
                grow_frames();
                goto enter_code;
            }
            // The general path words the refusal from the callee value.
            XValue& callee = R[sp - nargs - 1];
            // The marker for a known callee means something to op_call_global only, while run_call
            // goes by the kind of the value, so a real function value is put in its place first.
            if (XFunc* known = callee.as_resolved_callee(); known && I->op == Op::CallGlobal)
                callee = XValue::share_function(known);
            bool ok = I->op == Op::CallMember ? run_call_member(*I, *C, place_.base, sp, host)
                                              : run_call(*I, place_.base, sp, host);
            if (!ok) goto error;
            R = stack_.data() + place_.base;
            NEXT();
        }
        // With a window at 100, sp 6 and 2 arguments, `at` is 3: the callee value is at 103, the
        // new window starts at 104, and the arguments already stand at 104 and 105, as its slots 0
        // and 1.
        uint32_t at = sp - nargs - 1;
        size_t callee_base = place_.base + at + 1;
        size_t end = callee_base + callee_code.frame_size;
        // May move the stack, so `args` is taken afterwards, and the old R must not be used from
        // here on.
        ensure_stack(end);
        XValue* args = stack_.data() + callee_base;
        const uint8_t* takes = callee_code.param_takes.data();
        uint32_t taken = 0;  // the arguments their parameters take as they are
        // param_takes has one byte for each parameter: the kind it accepts as it is, or kTakesAny.
        // The scan stops at the first argument that does not match, and check_params goes on from
        // that one with the full type checks.
        while (taken < nargs && (takes[taken] == static_cast<uint8_t>(args[taken].kind()) ||
                                 takes[taken] == kTakesAny))
            ++taken;
        if (taken != nargs && !check_params(callee_fn->fn(), args, taken, nargs)) [[unlikely]] {
            // No frame was pushed yet, so the error is reported at the call, in the caller's code.
            // The callee's window has to be emptied here, since unwinding will not know of it.
            clear_stack(callee_base, end);
            goto error;
        }
        // Everything the caller needs to go on: its code, the instruction after the call, its
        // receiver, its window and its count of unfinished texts. All of the loop's state is then
        // switched to the callee, and place_ with it, before the first instruction is dispatched.
        frames_[frame_count_++] = InlineFrame{C, I + 1, self, place_.base, parts};
        ++inline_calls;
        stack_top_ = end;
        ++call_depth_;
        C = &callee_code;
        place_.base = callee_base;
        self = callee_self;
        I = C->ins.data();
        sp = C->slots;
        R = stack_.data() + place_.base;
        parts = text_parts_.size();
        place_.code = C;
        DISPATCH();
    }
    leave : {
        // The end of a call this loop made: the caller goes on with its result
        // where the callee value stood.
        const InlineFrame& f = frames_[--frame_count_];
        const Code* caller = f.code;
        const Instr* next = f.ins;
        const size_t window = place_.base;  // the callee's
        place_.base = f.base;
        self = f.self;
        const size_t caller_parts = f.parts;
        // The reverse of the step at `enter`: a callee window at 104 and a caller window at 100
        // give 3, the slot of the callee value. The result goes there, and sp becomes 4.
        const auto at = static_cast<uint32_t>(window - f.base - 1);
        // Read before the callee value goes, which may hold its code's last owner.
        const FunctionDecl* const callee = C->function;
        const uint8_t result_takes = C->result_takes;
        const uint32_t slots = C->slots;
        stack_top_ = f.base + caller->frame_size;
        --inline_calls;
        --call_depth_;
        C = caller;
        // Back on the call itself, so that an error about the result is reported there, and NEXT
        // moves on to the instruction after it.
        I = next - 1;  // the call
        parts = caller_parts;
        place_.code = C;
        R = stack_.data() + place_.base;
        sp = at + 1;
        const Kind given_kind = gave ? given->kind() : Kind::Null;
        // result_takes works as param_takes does, for the result. A body that ended without GIVE
        // passes here only if the function declares no result; in other cases finish_call decides
        // whether NULL will do.
        if ((gave &&
             (result_takes == static_cast<uint8_t>(given_kind) || result_takes == kTakesAny)) ||
            (result_takes == kTakesNothing && given_kind == Kind::Null)) {
            // Straight into the callee value's place; the locals go after it.
            if (gave)
                R[at] = std::move(*given);
            else
                R[at] = XValue();
            clear_stack(window, window + slots);
            NEXT();
        }
        place_.ins = I;  // where checking the result may throw
        // `given` points into the callee's window, so the value is moved out before the window is
        // cleared. finish_call looks for it in give_.
        if (gave) give_ = std::move(*given);
        clear_stack(window, window + slots);
        {
            // Scoped so that no destructor lies between here and the
            // computed jump of NEXT, which clang refuses to leave through.
            XValue result;
            if (!finish_call(*callee, gave, result)) goto error;
            R[at] = std::move(result);
        }
        NEXT();
    }
    op_grab_next : {
        // The three slots laid out by GrabInit: the items or the count, the position, and the loop
        // variable. With a count of 3 the variable gets 0, 1 and 2, and when the position is 3 the
        // loop is over.
        XValue& items = R[I->a];
        int64_t i = R[I->a + 1].as_int();
        bool range = items.kind() == Kind::Integer;
        int64_t n = range ? items.as_int() : static_cast<int64_t>(items.as_list()->items.size());
        if (i >= n) {
            // One handler serves both ends of a loop. With when_holds set, I->b is where a further
            // turn begins, and the finished loop falls through; without it, I->b is the way out,
            // and a further turn falls through.
            if (I->when_holds) NEXT();
            JUMP(I->b);
        }
        if (!I->x) {
            // A turn counts one step, or two when I->c is not 0; I->c is then the line to name if
            // the second one goes past the limit.
            steps_ += 1 + (I->c != 0);
            if (steps_ > step_limit_) [[unlikely]] {
                // As op_step: the turn's own step may be the one past the limit.
                if (I->c != 0 && steps_ - 1 > step_limit_) {
                    --steps_;
                    step_limit_exceeded(I->line);
                } else {
                    step_limit_exceeded(I->c != 0 ? I->c : I->line);
                }
                goto error;
            }
        }
        // A number is written into the variable without building a list; an item is copied, so the
        // list keeps its own.
        if (range)
            R[I->a + 2].set_integer(i);
        else
            R[I->a + 2] = items.as_list()->items[static_cast<size_t>(i)];
        // Moved on before the body runs, so the position already points at the next item however
        // the body gets back here.
        R[I->a + 1].set_integer(i + 1);
        if (I->when_holds) JUMP(I->b);
        NEXT();
    }
    op_append : {
        // A variable that holds no text takes the general rule at once.
        const NameSite& site = C->names[I->a];
        // A quick look at the variable, without borrowing or copying. If it holds something other
        // than text, I->b leads to the code for the general rule. If it was not found here,
        // run_append makes the full search and reports through `general`.
        const XValue* held = site.local                    ? &R[site.slot]
                             : !self && site.cell->present ? &site.cell->value
                                                           : nullptr;
        if (!held && self) {
            if (XField* f = self->find(site.name)) held = &f->value;
        }
        if (held && held->kind() != Kind::String) JUMP(I->b);
        bool general = false;
        if (!run_append(*I, *C, place_.base, sp, self, &general)) goto error;
        R = stack_.data() + place_.base;
        if (general) JUMP(I->b);
        NEXT();
    }
    op_give:
        // Texts begun since this body was entered and not finished are dropped, so the caller
        // finds its own text last again. The comparison spares the usual case the call.
        if (text_parts_.size() != parts) [[unlikely]]
            text_parts_.resize(parts);
        if (inline_calls != 0) {
            // The value stays in the callee's window, and only its address is passed on: `leave`
            // moves it once, straight to where the caller wants it.
            given = &R[sp - 1];
            gave = true;
            goto leave;
        }
        give_ = std::move(R[--sp]);
        return Flow::Give;
    op_give_local:
        STEP_FIRST();
        if (text_parts_.size() != parts) [[unlikely]]
            text_parts_.resize(parts);
        if (inline_calls != 0) {
            given = &R[I->a];  // the slot's last use: the value moves out
            gave = true;
            goto leave;
        }
        // Copied when the run itself ends, in contrast to the move above; the slot is left to
        // whoever clears the window.
        give_ = R[I->a];
        return Flow::Give;
    op_end:
        if (text_parts_.size() != parts) [[unlikely]]
            text_parts_.resize(parts);
        if (inline_calls != 0) {
            gave = false;
            goto leave;
        }
        // Normal tells call_window that nothing was given, so an old value in give_ is not taken
        // for a result.
        return Flow::Normal;
    op_wait : {
        XValue v = std::move(R[--sp]);
        if (!v.is_number()) {
            fail(I->line, "WAIT needs a number of seconds");
            goto error;
        }
        double seconds = v.number_value();
        // The comparison is false for a NaN as well as for a negative number, so both -2 and NaN
        // become 0.
        wait_seconds_ = seconds >= 0 ? seconds : 0.0;  // negative and NaN
        // The index of the instruction after the WAIT: a WAIT at 7 stores 8. resume keeps it in
        // the coroutine and passes it back as `start`.
        wait_resume_ = static_cast<uint32_t>(I + 1 - C->ins.data());
        text_parts_.resize(parts);
        return Flow::Wait;
    }
    op_update : {
        // The common case of each in place; the rest out of the loop.
        XValue& l = R[I->a];
        const XValue& r = I->op == Op::UpdateLocalK ? C->consts[I->c] : R[sp - 1];
        const DeclInfo& d = C->decls[I->b];
        // The declared type is tested along with the kinds. An INTEGER result may be written
        // without a check only into a local that is INTEGER or ANY; a local of another type takes
        // the slower way, where the result is checked.
        if (l.kind() == Kind::Integer && r.kind() == Kind::Integer &&
            (d.type.code == XType::Integer || d.type.code == XType::Any) &&
            arith_ints(I->x, l.as_int(), r.as_int(), l)) {
            // Takes away one slot for UpdateLocal, whose operand is on the stack, and none for
            // UpdateLocalK, whose operand is a constant.
            sp -= I->op == Op::UpdateLocal;
            NEXT();
        }
        // Arithmetic gives a FLOAT or a VECTOR here, which such a local
        // takes as it is; a VECTOR local that holds its box alone keeps it.
        if (((d.type.code == XType::Float || d.type.code == XType::Any) &&
             float_fast(static_cast<BinaryOp>(I->x), l, r, l)) ||
            (quick_accepts(d.type, Kind::Vector) &&
             vector_fast(static_cast<BinaryOp>(I->x), l, r, l))) {
            if (I->op == Op::UpdateLocal) R[--sp] = XValue();
            NEXT();
        }
        if (!run_update(*I, *C, place_.base, sp, self, host)) goto error;
        R = stack_.data() + place_.base;
        NEXT();
    }
    op_update_outer : {
        // An INTEGER global that holds one: with INTEGER operands the result
        // goes straight into its cell.
        GlobalCell* g = I->cell;
        if (!self && g->present && g->value.kind() == Kind::Integer &&
            g->type.code == XType::Integer) {
            if (I->op == Op::UpdateOuterK) {
                const XValue& r = C->consts[I->b];
                if (r.kind() == Kind::Integer &&
                    arith_ints(I->x, g->value.as_int(), r.as_int(), g->value))
                    NEXT();
            } else {
                // X was read before E, as the plain statement reads it.
                const XValue& l = R[sp - 2];
                const XValue& r = R[sp - 1];
                if (l.kind() == Kind::Integer && r.kind() == Kind::Integer &&
                    arith_ints(I->x, l.as_int(), r.as_int(), g->value)) {
                    sp -= 2;
                    NEXT();
                }
            }
        }
        if (self) {
            // So does an INTEGER field of THIS, the first place the name is
            // looked for there.
            const bool with_const = I->op == Op::UpdateOuterK;
            bool stored = false;
            XField* f = self->find(C->names[I->a].name);
            if (f && f->type.code == XType::Integer && f->value.kind() == Kind::Integer) {
                const XValue& l = with_const ? f->value : R[sp - 2];
                const XValue& r = with_const ? C->consts[I->b] : R[sp - 1];
                // Computed into a local first, so that the exclusive borrow covers only the store.
                XValue v;
                if (l.kind() == Kind::Integer && r.kind() == Kind::Integer &&
                    arith_ints(I->x, l.as_int(), r.as_int(), v)) {
                    ExclusiveBorrow b(self->guard);
                    f->value = std::move(v);
                    stored = true;
                }
            }
            if (stored) {
                if (!with_const) sp -= 2;
                NEXT();
            }
        }
        if (!run_update(*I, *C, place_.base, sp, self, host)) goto error;
        R = stack_.data() + place_.base;
        NEXT();
    }
    op_binary_ok:
    op_jump_unless_ok:
        STEP_FIRST();
    // Entered by the JumpUnlessOK forms once they have counted their step, so that falling back to
    // the general handling does not count it again.
    op_jump_unless_ok_counted : {
        const GlobalCell* g = I->cell;
        const XValue& r = C->consts[I->b];
        if (!self && g->present && g->value.kind() == Kind::Integer && r.kind() == Kind::Integer) {
            if (I->op == Op::JumpUnlessOK) {
                if (compare_ints(I->x, g->value.as_int(), r.as_int()) == I->when_holds) JUMP(I->c);
                NEXT();
            }
            if (int_fast(static_cast<BinaryOp>(I->x), g->value.as_int(), r.as_int(), R[sp])) {
                ++sp;
                NEXT();
            }
        }
        bool holds = !I->when_holds;  // BinaryOK jumps nowhere
        if (!run_update(*I, *C, place_.base, sp, self, host, &holds)) goto error;
        R = stack_.data() + place_.base;
        if (holds == I->when_holds) JUMP(I->c);
        NEXT();
    }
    // The INTEGER forms (ZUV_X_INT_FORMS): each does what its instruction's
    // general handler does on INTEGERs, and hands any other value to it.
#define INT_CMP(BIN_, l, r) compare_ints(static_cast<uint8_t>(BinaryOp::BIN_), l, r)
// The constant is read as an INTEGER without a test, because select_handler gives out this form
// only for such constants. The left operand can be anything and is tested. If int_fast declines,
// nothing has been pushed, and op_binary_k starts from the same state.
#define FORM_BinaryLK(BIN_)                                                          \
    form_BinaryLK_##BIN_ : {                                                         \
        const XValue& l = R[I->a];                                                   \
        if (l.kind() == Kind::Integer &&                                             \
            int_fast(BinaryOp::BIN_, l.as_int(), C->consts[I->b].as_int(), R[sp])) { \
            ++sp;                                                                    \
            NEXT();                                                                  \
        }                                                                            \
        goto op_binary_k;                                                            \
    }
// The operand's own slot takes the result, so sp stays as it is.
#define FORM_BinaryK(BIN_)                                                     \
    form_BinaryK_##BIN_ : {                                                    \
        XValue& l = R[sp - 1];                                                 \
        if (l.kind() == Kind::Integer &&                                       \
            int_fast(BinaryOp::BIN_, l.as_int(), C->consts[I->a].as_int(), l)) \
            NEXT();                                                            \
        goto op_binary_k;                                                      \
    }
// Nothing was known about either local when the form was chosen, so both kinds are tested each
// time.
#define FORM_BinaryLL(BIN_)                                            \
    form_BinaryLL_##BIN_ : {                                           \
        const XValue& l = R[I->a];                                     \
        const XValue& r = R[I->b];                                     \
        if (l.kind() == Kind::Integer && r.kind() == Kind::Integer &&  \
            int_fast(BinaryOp::BIN_, l.as_int(), r.as_int(), R[sp])) { \
            ++sp;                                                      \
            NEXT();                                                    \
        }                                                              \
        goto op_binary_k;                                              \
    }
// As in op_binary, the result goes into the left operand's slot, and the right one, an INTEGER, is
// dropped by lowering sp alone.
#define FORM_Binary(BIN_)                                             \
    form_Binary_##BIN_ : {                                            \
        XValue& l = R[sp - 2];                                        \
        const XValue& r = R[sp - 1];                                  \
        if (l.kind() == Kind::Integer && r.kind() == Kind::Integer && \
            int_fast(BinaryOp::BIN_, l.as_int(), r.as_int(), l)) {    \
            --sp;                                                     \
            NEXT();                                                   \
        }                                                             \
        goto op_binary;                                               \
    }
#define FORM_BinaryOK(BIN_)                                                                 \
    form_BinaryOK_##BIN_ : {                                                                \
        const GlobalCell* g = I->cell;                                                      \
        if (!self && g->present && g->value.kind() == Kind::Integer &&                      \
            int_fast(BinaryOp::BIN_, g->value.as_int(), C->consts[I->b].as_int(), R[sp])) { \
            ++sp;                                                                           \
            NEXT();                                                                         \
        }                                                                                   \
        goto op_binary_ok;                                                                  \
    }
// The step is counted before anything is read, as in the general handler, and then the fallback
// enters past the counting. The operator is fixed by the form. It may be the opposite of I->x,
// because select_handler turns a jump made when the test holds into one made unless its opposite
// does, so I->x must not be used here.
#define FORM_JumpUnlessLK(BIN_)                                                   \
    form_JumpUnlessLK_##BIN_ : {                                                  \
        STEP_FIRST();                                                             \
        const XValue& l = R[I->a];                                                \
        if (l.kind() == Kind::Integer) {                                          \
            if (!INT_CMP(BIN_, l.as_int(), C->consts[I->b].as_int())) JUMP(I->c); \
            NEXT();                                                               \
        }                                                                         \
        goto op_jump_unless_counted;                                              \
    }
#define FORM_JumpUnlessLL(BIN_)                                       \
    form_JumpUnlessLL_##BIN_ : {                                      \
        STEP_FIRST();                                                 \
        const XValue& l = R[I->a];                                    \
        const XValue& r = R[I->b];                                    \
        if (l.kind() == Kind::Integer && r.kind() == Kind::Integer) { \
            if (!INT_CMP(BIN_, l.as_int(), r.as_int())) JUMP(I->c);   \
            NEXT();                                                   \
        }                                                             \
        goto op_jump_unless_counted;                                  \
    }
// Reads the global directly from its cell, and only outside a method, where no field of THIS could
// come before it.
#define FORM_JumpUnlessOK(BIN_)                                                          \
    form_JumpUnlessOK_##BIN_ : {                                                         \
        STEP_FIRST();                                                                    \
        const GlobalCell* g = I->cell;                                                   \
        if (!self && g->present && g->value.kind() == Kind::Integer) {                   \
            if (!INT_CMP(BIN_, g->value.as_int(), C->consts[I->b].as_int())) JUMP(I->c); \
            NEXT();                                                                      \
        }                                                                                \
        goto op_jump_unless_ok_counted;                                                  \
    }
// The answer of int_fast is not looked at. An operator listed for the update forms must therefore
// be one that has an INTEGER result for any two INTEGERs. The local's type needs no test, since
// select_handler has settled it.
#define FORM_UpdateLocal(BIN_)                                        \
    form_UpdateLocal_##BIN_ : {                                       \
        XValue& l = R[I->a];                                          \
        const XValue& r = R[sp - 1];                                  \
        if (l.kind() == Kind::Integer && r.kind() == Kind::Integer) { \
            int_fast(BinaryOp::BIN_, l.as_int(), r.as_int(), l);      \
            --sp;                                                     \
            NEXT();                                                   \
        }                                                             \
        goto op_update;                                               \
    }
// As for UpdateLocal, with the second operand taken from the constants, so nothing leaves the
// stack.
#define FORM_UpdateLocalK(BIN_)                                                \
    form_UpdateLocalK_##BIN_ : {                                               \
        XValue& l = R[I->a];                                                   \
        if (l.kind() == Kind::Integer) {                                       \
            int_fast(BinaryOp::BIN_, l.as_int(), C->consts[I->c].as_int(), l); \
            NEXT();                                                            \
        }                                                                      \
        goto op_update;                                                        \
    }
// Unlike a local's type, that of the global is not looked at by select_handler, so it is tested on
// each run along with `present`. The operands are the two on the stack; the cell is only written.
#define FORM_UpdateOuter(BIN_)                                             \
    form_UpdateOuter_##BIN_ : {                                            \
        GlobalCell* g = I->cell;                                           \
        const XValue& l = R[sp - 2];                                       \
        const XValue& r = R[sp - 1];                                       \
        if (!self && g->present && g->value.kind() == Kind::Integer &&     \
            g->type.code == XType::Integer && l.kind() == Kind::Integer && \
            r.kind() == Kind::Integer) {                                   \
            int_fast(BinaryOp::BIN_, l.as_int(), r.as_int(), g->value);    \
            sp -= 2;                                                       \
            NEXT();                                                        \
        }                                                                  \
        goto op_update_outer;                                              \
    }
// Here the cell is both read and written. Nothing is evaluated between the two, so its present
// value is the right left operand.
#define FORM_UpdateOuterK(BIN_)                                                              \
    form_UpdateOuterK_##BIN_ : {                                                             \
        GlobalCell* g = I->cell;                                                             \
        if (!self && g->present && g->value.kind() == Kind::Integer &&                       \
            g->type.code == XType::Integer) {                                                \
            int_fast(BinaryOp::BIN_, g->value.as_int(), C->consts[I->b].as_int(), g->value); \
            NEXT();                                                                          \
        }                                                                                    \
        goto op_update_outer;                                                                \
    }
#define ZUV_X_FORM_HANDLER(OP_, BIN_) FORM_##OP_(BIN_)
        // Writes out one handler for each pair in the list, the same list that filled the label
        // table, so each form has both its label and its code.
        ZUV_X_INT_FORMS(ZUV_X_FORM_HANDLER)
#undef ZUV_X_FORM_HANDLER
#undef FORM_UpdateOuterK
#undef FORM_UpdateOuter
#undef FORM_UpdateLocalK
#undef FORM_UpdateLocal
#undef FORM_JumpUnlessOK
#undef FORM_JumpUnlessLL
#undef FORM_JumpUnlessLK
#undef FORM_BinaryOK
#undef FORM_Binary
#undef FORM_BinaryLL
#undef FORM_BinaryK
#undef FORM_BinaryLK
#undef INT_CMP
    op_member : {
        // A component of a VECTOR; every other member out of the loop.
        XValue& obj = R[sp - 1];
        // I->x is the axis worked out beforehand, 1 for x, 2 for y and 3 for z, or 0 when the
        // member is no axis. The component replaces the vector in the same slot. All else,
        // including a value that turns out not to be a VECTOR, goes to member_of by way of
        // run_cold.
        if (I->x != 0 && obj.kind() == Kind::Vector) {
            const Vec3& p = obj.as_vector();
            obj.set_number(I->x == 1 ? p.x : I->x == 2 ? p.y : p.z);
            NEXT();
        }
        goto op_cold;
    }
    op_member_local : {
        // Counted here once: op_cold does not count steps, so falling through to it leaves the
        // number right.
        STEP_FIRST();
        const XValue& obj = R[I->b];
        if (I->x != 0 && obj.kind() == Kind::Vector) {
            const Vec3& p = obj.as_vector();
            R[sp++].set_number(I->x == 1 ? p.x : I->x == 2 ? p.y : p.z);
            NEXT();
        }
        goto op_cold;
    }
    op_assign_member : {
        // `P.x: E` on a local VECTOR P that takes a VECTOR as it is: E
        // stands on the stack, P in its slot, whose box takes the component
        // in place when P holds it alone.
        XValue& v = R[sp - 1];
        XValue& local = R[I->b];
        // I->c and I->x have to be nonzero for this shortcut. The kinds are tested as well,
        // because they are known only now.
        if (I->c != 0 && I->x != 0 && v.is_number() && local.kind() == Kind::Vector) {
            // A copy is changed and then stored whole: (1, 2, 3) with 7 for z becomes (1, 2, 7).
            // E's slot is emptied and given up before that.
            Vec3 p = local.as_vector();
            (I->x == 1 ? p.x : I->x == 2 ? p.y : p.z) = v.number_value();
            v.clear();
            --sp;
            local.set_vector(p);
            NEXT();
        }
        goto op_cold;
    }
    op_cold:
        // The shared way out for the rarer instructions and for the shortcuts that did not apply.
        // They may run scripts or call the host, so R is taken again afterwards.
        if (!run_cold(*I, *C, place_.base, sp, self, host)) goto error;
        R = stack_.data() + place_.base;
        NEXT();
    }
#undef JUMP
#undef STEP_FIRST
#undef NEXT
#undef DISPATCH
error:
    place_error(*I, *C);
    // Each call this loop made ends as a failed call does.
    text_parts_.resize(unwind_frames(first_frame, C, place_.base, parts));
    return Flow::Error;
}

}  // namespace zuv_x
