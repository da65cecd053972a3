#pragma once
// The interpreter of X. One Interp belongs to one loaded script: its globals,
// classes, taken files, step budget, call depth and random state. It reaches
// the outside world only through the ScriptHost lent to each call.
//
// Function bodies, top-level statements, field start values and coroutine
// bodies run as code compiled once (code.hpp) on the interpreter's value
// stack. A waiting coroutine keeps its place in its code and its local slots,
// which go back onto the stack when it resumes.
//
// Internally errors travel as a `false` result with the error parked in the
// interpreter, and statements end with a Flow code; the public entries turn
// that into std::expected results with the script path attached.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zuv_x/ast.hpp"
#include "zuv_x/code.hpp"
#include "zuv_x/error.hpp"
#include "zuv_x/host.hpp"
#include "zuv_x/program.hpp"
#include "zuv_x/records.hpp"
#include "zuv_x/value.hpp"

namespace zuv_x {

// Owning handle of one shared record.
template <typename T>
class Ref {
  public:
    Ref() = default;
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    static Ref share(T* p) {
        if (p) retain(p);
        return adopt(p);
    }
    Ref(const Ref& o) : p_(o.p_) {
        if (p_) retain(p_);
    }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref() {
        if (p_) release(p_);
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

// One more level of call depth for its scope, also when an exception passes.
struct DepthGuard {
    uint32_t& depth;
    explicit DepthGuard(uint32_t& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

inline constexpr uint64_t kDefaultStepLimit = 5'000'000;
inline constexpr uint32_t kMaxCallDepth = 200;

struct ScopeEntry {
    Symbol name;
    XType type;
    XValue value;
};

// Local scopes of running code (innermost last) and the THIS instance.
// Scopes are ranges of one flat entry list, so lookups scan a few symbols.
struct CallFrame {
    std::vector<ScopeEntry> entries;
    std::vector<uint32_t> scope_starts;
    Ref<XInstance> self;

    bool has_scope() const { return !scope_starts.empty(); }
    void push_scope() { scope_starts.push_back(static_cast<uint32_t>(entries.size())); }
    void pop_scope() {
        uint32_t start = scope_starts.back();
        scope_starts.pop_back();
        while (entries.size() > start) entries.pop_back();
    }
    ScopeEntry* find(Symbol name) {
        for (size_t i = entries.size(); i-- > 0;)
            if (entries[i].name == name) return &entries[i];
        return nullptr;
    }
};

// A method or function run a little at a time by Interp::run_block_limited.
struct Coroutine {
    Ref<XFunc> function;  // keeps the body its code was compiled from alive
    Ref<XInstance> self;
    std::shared_ptr<const Code> code;
    std::vector<XValue> slots;  // its local slots while it waits
    uint32_t resume_at = 0;     // the instruction it goes on with
    bool done = false;
    bool finished() const { return done; }
};

struct RunOutcome {
    enum class Kind : uint8_t { Finished, Waiting };
    Kind kind = Kind::Finished;
    double seconds = 0.0;
    static RunOutcome finished() { return {}; }
    static RunOutcome waiting(double s) { return {Kind::Waiting, s}; }
    bool operator==(const RunOutcome&) const = default;
};

using Args = std::vector<XValue>;

class Interp {
  public:
    explicit Interp(std::string script_path);
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    // Registers the program's classes and functions, links every class and
    // runs the top-level statements. The program is read, not consumed.
    std::expected<void, XError> run_program(const Program& program, ScriptHost& host);

    // Host entries: each resets the step budget and attaches the script path.
    std::expected<XValue, XError> call_method(XValue receiver, std::string_view name, Args args,
                                              ScriptHost& host);
    std::expected<XValue, XError> call_function(std::string_view name, Args args, ScriptHost& host);
    // The same by a name the host interned once, for hooks it calls every
    // frame: no look-up of the text per call.
    std::expected<XValue, XError> call_method(XValue receiver, Symbol name, Args args,
                                              ScriptHost& host);
    std::expected<XValue, XError> call_function(Symbol name, Args args, ScriptHost& host);
    // An empty argument list with room from the interpreter's own pool, to
    // which a call gives it back: a host calling every frame allocates none.
    Args argument_list() { return take_args(); }
    std::expected<XValue, XError> instantiate(std::string_view class_name, Args args,
                                              ScriptHost& host);
    bool has_function(std::string_view name) const;
    std::expected<Coroutine, XError> start_coroutine(XValue receiver, std::string_view name,
                                                     Args args, ScriptHost& host);
    std::expected<void, std::string> set_instance_field(XValue receiver, std::string_view name,
                                                        XValue value);
    std::expected<RunOutcome, XError> run_block_limited(Coroutine& co, ScriptHost& host);

    XError attach_script_path(XError error) const;

    // State, for the host and for tests.
    const std::string& script_path() const { return script_path_; }
    uint64_t steps() const { return steps_; }
    uint64_t step_limit() const { return step_limit_; }
    void set_step_limit(uint64_t limit) { step_limit_ = limit; }
    uint32_t call_depth() const { return call_depth_; }
    // Bytes of texts, lists and objects the scripts may hold at once
    // (ByteBudget::kDefaultLimit unless the host sets another), and hold now.
    // Growth past the limit fails the statement that grows the data.
    uint64_t byte_limit() const { return budget_->limit(); }
    void set_byte_limit(uint64_t limit) { budget_->set_limit(limit); }
    uint64_t bytes_used() const { return budget_->used(); }
    uint64_t random_state() const { return random_state_; }
    int64_t noise_seed() const { return noise_seed_; }
    // A copy of a global's value, or nothing.
    std::optional<XValue> global(std::string_view name) const;
    std::optional<XValue> global(Symbol name) const;

    // The conversion calls STRING(x), INTEGER(x), ..., VECTOR(x, y, z), or
    // the bare message of a refusal. Consumes `args`.
    static std::expected<XValue, std::string> convert_to_type(const XType& type, Args&& args);

    // Declares a name in the frame's innermost scope, or as a global when the
    // frame has no scope; false (with the error kept) on a repeat in one block.
    bool declare(CallFrame& frame, Symbol name, const XType& type, XValue value, uint32_t line);
    // The error of the last failed internal operation.
    const XError& last_error() const { return error_; }

  private:
    friend class Compiler;
    using Global = GlobalCell;

    // The name sets of every program this interpreter loaded. Declared first
    // so the names outlive every table, record and compiled code below.
    std::vector<NameSetPtr> kept_names_;
    enum class Flow : uint8_t { Normal, Exit, Skip, Give, Error, Wait };

    // ---- errors and state (interp_state.cpp)
    bool fail(uint32_t line, std::string message);
    bool fail_error(XError error);
    // Fails at a declaration whose first word stands at line:column.
    bool fail_at(uint32_t line, uint32_t column, std::string message);
    // The error just made at `line` (a declared-type check's) is of the
    // declaration whose first word stands there, at `column`; false.
    bool declared_at(uint32_t line, uint32_t column);
    // Gives error_ the column of the instruction of `code` that met it, once.
    void place_error(const Instr& at, const Code& code);
    bool count_step(uint32_t line) {
        if (++steps_ > step_limit_) [[unlikely]]
            return step_limit_exceeded(line);
        return true;
    }
    bool step_limit_exceeded(uint32_t line);
    // The error of an allocation that failed or would pass the byte budget.
    bool out_of_memory(uint32_t line, const std::bad_alloc& e);
    // Runs a host entry's work with this interpreter's byte budget current;
    // an allocation failure that no statement caught fails at line 0.
    template <typename F>
    bool guarded(F&& body) {
        BudgetScope scope(budget_);
        uint32_t depth = call_depth_;
        size_t top = stack_top_;
        try {
            return body();
        } catch (const std::bad_alloc& e) {
            call_depth_ = depth;
            stack_top_ = top;
            return out_of_memory(0, e);
        } catch (const std::length_error&) {
            call_depth_ = depth;
            stack_top_ = top;
            return fail(0, "out of memory");
        }
    }
    // True when a further call could overflow the native stack, which only a
    // thread of a small stack or a host calling back into scripts may bring
    // near: the call is refused like one past the depth limit.
    static bool stack_exhausted();
    Global* find_global(Symbol name) {
        uint32_t page = name.id() >> kGlobalPageBits;
        if (page >= global_pages_.size() || !global_pages_[page]) return nullptr;
        Global& g = (*global_pages_[page])[name.id() & (kGlobalPageSize - 1)];
        return g.present ? &g : nullptr;
    }
    const Global* find_global(Symbol name) const {
        return const_cast<Interp*>(this)->find_global(name);
    }
    void set_global(Symbol name, XType type, XValue value);
    // The lookup past the local scopes: THIS, globals, built-ins.
    bool lookup_outer(Symbol name, uint32_t line, XInstance* self, ScriptHost& host, XValue& out);
    XFunc* func_record(const FunctionPtr& decl);
    Args take_args();
    void give_args(Args&& args);
    // The declared-type check; the common exact matches are decided inline.
    static bool quick_accepts(const XType& type, Kind k) {
        switch (type.code) {
            case XType::Any:
                return true;
            case XType::String:
                return k == Kind::String;
            case XType::Integer:
                return k == Kind::Integer;
            case XType::Float:
                return k == Kind::Float;
            case XType::Bool:
                return k == Kind::Bool;
            case XType::Vector:
                return k == Kind::Vector;
            case XType::Index:
                return k == Kind::Index;
            case XType::Object:
                return k == Kind::Object;
            default:
                return false;
        }
    }
    // The Kind a declared type takes as it is, for Code::param_takes.
    static uint8_t takes(const XType& type) {
        switch (type.code) {
            case XType::Any:
                return kTakesAny;
            case XType::String:
                return static_cast<uint8_t>(Kind::String);
            case XType::Integer:
                return static_cast<uint8_t>(Kind::Integer);
            case XType::Float:
                return static_cast<uint8_t>(Kind::Float);
            case XType::Bool:
                return static_cast<uint8_t>(Kind::Bool);
            case XType::Vector:
                return static_cast<uint8_t>(Kind::Vector);
            case XType::Index:
                return static_cast<uint8_t>(Kind::Index);
            case XType::Object:
                return static_cast<uint8_t>(Kind::Object);
            default:
                return kTakesByRule;
        }
    }
    bool check(const XType& type, XValue& value, uint32_t line, std::string_view description) {
        return quick_accepts(type, value.kind()) || check_slow(type, value, line, description);
    }
    bool check(const XType& type, XValue& value, uint32_t line, Symbol name) {
        return quick_accepts(type, value.kind()) || check_slow(type, value, line, name.text());
    }
    bool check_slow(const XType& type, XValue& value, uint32_t line, std::string_view description);
    std::expected<XValue, XError> finish_entry(bool ok, XValue value);

    // ---- members and elements (interp_eval.cpp)
    bool member_of(const XValue& obj, Symbol name, uint32_t line, ScriptHost& host, XValue& out);
    bool index_of(const XValue& obj, const XValue& index, uint32_t line, XValue& out);

    // ---- statements (interp_exec.cpp)
    Flow exec_import(const ImportStmt& s, ScriptHost& host);
    struct NameSlot {
        XValue* value = nullptr;
        const XType* type = nullptr;
        enum Where : uint8_t { Local, Field, Global } where = Local;
    };
    // Where a value was read from, so a rebuilt vector can be stored back
    // without evaluating the place's expressions a second time.
    struct Place {
        enum Kind : uint8_t { None, Name, Member, Index } kind = None;
        Symbol name;
        XValue container;
        XValue index;
        GlobalCell* cell = nullptr;  // Name, in compiled code: past the locals
    };
    bool assign_name(Symbol name, XValue value, uint32_t line, CallFrame& frame);
    // The assignment of a name past the local variables: a field of THIS,
    // then a global (`cell` when known).
    bool assign_outer(Symbol name, XValue value, uint32_t line, XInstance* self, GlobalCell* cell);
    // `obj` with its component `member` set to the number `value`.
    bool vector_with(const XValue& obj, Symbol member, XValue value, uint32_t line, XValue& out);
    bool assign_member(const XValue& obj, Symbol member, XValue value, uint32_t line,
                       ScriptHost& host, Place* obj_place, XInstance* self,
                       CallFrame* frame = nullptr);
    bool store_index(const XValue& obj, const XValue& index, XValue value, uint32_t line);
    bool store_place(Place& place, XValue value, uint32_t line, CallFrame* frame, XInstance* self,
                     ScriptHost& host);
    bool load_program(const Program& program, ScriptHost& host);

    // ---- compiled code (compile.cpp, interp_run.cpp)
    std::shared_ptr<Code> compile_function(const FunctionDecl& fn, bool coroutine = false);
    std::unique_ptr<Code> compile_program(const Program& program);
    std::unique_ptr<Code> compile_value(const Expr& e);
    const Code& code_of(XFunc* fn) {
        if (fn->code && fn->code->owner == serial_) [[likely]]
            return *fn->code;
        return compiled(fn);
    }
    const Code& compiled(XFunc* fn);
    GlobalCell* global_cell(Symbol name);
    void ensure_stack(size_t end) {
        if (stack_.size() < end) [[unlikely]]
            grow_stack(end);
    }
    void grow_stack(size_t end);
    void clear_stack(size_t from, size_t to) {
        for (XValue *v = stack_.data() + from, *e = stack_.data() + to; v != e; ++v) v->clear();
    }
    // Calls a declared function whose `nargs` arguments stand in the value
    // stack from `base` on: they become its parameter slots.
    bool call_window(XFunc* fn, XInstance* self, size_t base, uint32_t nargs, uint32_t line,
                     ScriptHost& host, XValue& out);
    // `out` becomes what `fn` gave (give_ when `gave`), checked against its
    // declared results.
    bool finish_call(const FunctionDecl& fn, bool gave, XValue& out);
    // Runs code in a new window at the top of the value stack.
    Flow run_window(const Code& code, XInstance* self, ScriptHost& host);
    // Runs code from instruction `start`; Flow::Wait when a coroutine waits
    // (wait_seconds_, to go on at wait_resume_).
    Flow run(const Code& code, size_t base, XInstance* self, ScriptHost& host, uint32_t start = 0);
    // Where run_loop stands: the code and window of its innermost call and
    // the instruction being run, for the statement of a failed allocation.
    struct RunPlace {
        const Code* code = nullptr;
        const Instr* ins = nullptr;
        size_t base = 0;
    };
    RunPlace place_;  // of the innermost run
    // Runs `code` in the window at place_.base, which the loop reads there
    // (keeping no copy of its own) and moves along with the calls it makes.
    Flow run_loop(const Code& code, XInstance* self, ScriptHost& host, uint32_t start);
    // Ends the calls run_loop made above `first_frame` as failed calls end,
    // the innermost running `code` in the window at `base`; gives the text
    // parts count of the outermost of them (`parts` when there are none).
    size_t unwind_frames(size_t first_frame, const Code* code, size_t base, size_t parts);
    Args pop_args(size_t at, uint32_t n);
    bool push_outer(Symbol name, uint32_t line, XInstance* self, ScriptHost& host, size_t at);
    // `out` (which may be `l`) becomes l (op) r, or the operator's error at `line`.
    bool binary_into(uint8_t op, const XValue& l, const XValue& r, XValue& out, uint32_t line);
    bool outer_slot(const NameSite& site, XInstance* self, NameSlot& out);
    bool run_call(const Instr& I, size_t base, uint32_t& sp, ScriptHost& host);
    // The declared-type checks of arguments `from` .. `nargs`-1 of a call of
    // `fn` made in the run loop, which decided the ones before by their kinds.
    [[gnu::noinline]] bool check_params(const FunctionDecl& fn, XValue* args, uint32_t from,
                                        uint32_t nargs);
    // True when this interpreter holds `fn` until it is destroyed: its own
    // functions and the foreign ones it compiled.
    bool keeps_alive(const XFunc* fn) const;
    // A CallGlobal site and its LoadCallee take `fn` as the function they
    // call without an owner, when the name still holds it and it is kept alive.
    [[gnu::noinline]] void pin_callee(const Instr& call, const Code& code, XFunc* fn);
    [[gnu::noinline]] bool run_update(const Instr& I, const Code& code, size_t base, uint32_t& sp,
                                      XInstance* self, ScriptHost& host, bool* holds = nullptr);
    bool run_call_member(const Instr& I, const Code& code, size_t base, uint32_t& sp,
                         ScriptHost& host);
    bool run_cold(const Instr& I, const Code& code, size_t base, uint32_t& sp, XInstance* self,
                  ScriptHost& host);
    bool run_assign_member(const Instr& I, const Code& code, size_t base, uint32_t& sp,
                           XInstance* self, ScriptHost& host);
    bool run_append(const Instr& I, const Code& code, size_t base, uint32_t& sp, XInstance* self,
                    bool* general);

    // ---- calls and classes (interp_call.cpp)
    bool call_declared(XFunc* fn, XInstance* self, Args&& args, uint32_t line, ScriptHost& host,
                       XValue& out);
    bool construct(XClass* cls, Args&& args, uint32_t line, ScriptHost& host, XValue& out);
    bool find_class(Symbol name, uint32_t line, XClass*& out);
    bool link_class(Symbol name, std::vector<Symbol>& resolving, XClass*& out);
    bool call_value(XValue callee, Args&& args, uint32_t line, ScriptHost& host, XValue& out);
    bool call_member(const XValue& receiver, Symbol name, Args&& args, uint32_t line,
                     ScriptHost& host, XValue& out);
    // A member call on a module the host answers (not Math or Rotation).
    bool call_host_module(std::string_view module, Symbol name, std::span<const XValue> args,
                          uint32_t line, ScriptHost& host, XValue& out);
    bool call_builtin(uint8_t index, Args&& args, uint32_t line, ScriptHost& host, XValue& out);

    // ---- Math module (math_module.cpp)
    bool call_math(std::string_view name, const Args& args, uint32_t line, XValue& out);

    // ---- coroutines (interp_coroutine.cpp)
    const std::shared_ptr<Code>& coroutine_code(XFunc* fn);
    bool resume(Coroutine& co, ScriptHost& host, RunOutcome& out);

    // Globals by symbol id, in pages made on first use. Symbol ids number the
    // names of every script the process has parsed, so a flat table would
    // grow with all of them in every interpreter.
    static constexpr uint32_t kGlobalPageBits = 6;
    static constexpr uint32_t kGlobalPageSize = 1u << kGlobalPageBits;
    std::vector<std::unique_ptr<std::array<Global, kGlobalPageSize>>> global_pages_;
    std::unordered_map<Symbol, ClassPtr> class_declarations_;
    std::vector<Symbol> class_order_;  // names of class_declarations_, as entered
    std::unordered_map<Symbol, Ref<XClass>> classes_;
    std::string script_path_;
    std::unordered_set<std::string> taken_files_;
    uint64_t steps_ = 0;
    uint64_t step_limit_ = kDefaultStepLimit;
    uint64_t random_state_ = 1;
    int64_t noise_seed_ = 0;
    uint32_t call_depth_ = 0;

    ByteBudget* budget_;  // one owner; records keep their own
    std::unordered_map<const FunctionDecl*, Ref<XFunc>> funcs_;
    std::vector<Args> arg_pool_;
    // The value stack: each running call's window holds its local slots and
    // its operands; windows of nested calls start at their arguments.
    std::vector<XValue> stack_;
    size_t stack_top_ = 0;  // end of the innermost window
    // A call of a declared function that the run loop makes without
    // recursing natively: what the caller goes on with when it ends. The rest
    // follows from the window: the callee value stands just below it (the
    // result goes there), and stack_top_ was the end of the caller's window.
    struct InlineFrame {
        const Code* code;
        const Instr* ins;  // the caller's next instruction
        XInstance* self;
        size_t base;
        size_t parts;  // text_parts_ of the caller
    };
    // Records made as calls go deeper, then used again. Every frame is one
    // level of call depth, so a call made while call_depth_ has reached
    // frame_capacity_ makes more first, and kMaxCallDepth of them are enough.
    std::unique_ptr<InlineFrame[]> frames_;
    size_t frame_count_ = 0;       // in use
    uint32_t frame_capacity_ = 0;  // made, at most kMaxCallDepth
    void grow_frames();
    // Texts being joined by DISPLAY and in-place appends, innermost last.
    std::vector<std::string> text_parts_;
    // Code of functions that another interpreter compiled first; the record
    // is held so its address cannot be reused while the code is kept.
    struct ForeignCode {
        Ref<XFunc> fn;
        std::shared_ptr<Code> code;
    };
    std::unordered_map<const XFunc*, ForeignCode> foreign_code_;
    const uint64_t serial_;  // unique in the process, unlike an address
    std::unordered_map<const FieldDecl*, std::unique_ptr<Code>> init_code_;
    // Bodies compiled to be run as coroutines, by their functions.
    std::unordered_map<const XFunc*, ForeignCode> coroutine_code_;
    double wait_seconds_ = 0.0;
    uint32_t wait_resume_ = 0;
    XError error_;  // the error of the last `false` result
    // The run loop that met error_ first has given it the column of its
    // instruction; the loops it unwinds through leave it.
    bool error_placed_ = false;
    XValue give_;  // the value of the last Flow::Give
};

// Turns an index value into a list position, or "index ..." error text.
std::expected<size_t, std::string> resolve_index(const XValue& index, size_t length);
// A new list of the INTEGERs start .. end-1 (empty when end <= start).
XValue make_range(int64_t start, int64_t end);

}  // namespace zuv_x
