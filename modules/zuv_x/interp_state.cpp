// Interpreter state: globals, declarations, name lookup, the step budget,
// the declared-type check and the public host entries.

#include <algorithm>
#include <atomic>
#include <chrono>

#include <pthread.h>

#include <fmt/format.h>

#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

// The final OR sets the lowest bit, so the seed is odd and can never be zero: a clock reading of
// 1000 gives 1001, and so does 1001. A clock set before the epoch gives a negative count, which is
// swapped for a fixed constant.
uint64_t clock_seed() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    uint64_t seed = ns < 0 ? 0x9E3779B97F4A7C15ull : static_cast<uint64_t>(ns);
    return seed | 1;
}

// Stack kept free below the point where calls are refused: enough for one
// call's worth of the deepest nesting the parser accepts, and for the host.
constexpr size_t kStackReserve = 1u << 20;

// This thread's stack: its lowest address and the address below which calls
// are refused; both 0 (no limit) when the stack cannot be read.
struct StackBounds {
    uintptr_t bottom = 0;
    uintptr_t floor = 0;
};

// Measured once per thread, on that thread's first call, and kept for its lifetime. If either
// pthread call fails, the zeros from StackBounds remain.
const StackBounds& stack_bounds() {
    thread_local const StackBounds bounds = [] {
        StackBounds b;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr) {
                b.bottom = reinterpret_cast<uintptr_t>(addr);
                // The reserve is capped at a quarter of the stack so that a small thread stack
                // still has room to run calls. An 8 MiB stack reserves the full 1 MiB, while a 1
                // MiB stack reserves only 256 KiB.
                b.floor = b.bottom + std::min(size / 4, kStackReserve);
            }
            pthread_attr_destroy(&attr);
        }
        return b;
    }();
    return bounds;
}

// The increment comes before the read, so the first serial is 1 and 0 is never an early result.
// The atomic keeps serials distinct when interpreters are built on several threads at once.
uint64_t next_serial() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

// Code running on some other stack (a fiber, say) is not the thread's to judge.
bool Interp::stack_exhausted() {
    // The stack grows downwards, so little room is left once the current frame lies between bottom
    // and floor. With both bounds 0 the second test cannot hold, and the answer is always false.
    const StackBounds& b = stack_bounds();
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here >= b.bottom && here < b.floor;
}

Interp::Interp(std::string script_path)
    : script_path_(std::move(script_path)),
      random_state_(clock_seed()),
      budget_(ByteBudget::create()),
      serial_(next_serial()) {}

Interp::~Interp() {
    // Globals may hold the last owners of big structures; they go first, then
    // the class and function tables they point into.
    stack_.clear();
    global_pages_.clear();
    init_code_.clear();
    foreign_code_.clear();
    classes_.clear();
    funcs_.clear();
    // Gives up the budget made in the constructor, and only after the tables above have dropped
    // their values.
    budget_->release();
}

// Always returns false, so a caller can record the error and leave with one `return fail(...)`.
// Column 0 means "not known yet"; clearing error_placed_ lets place_error fill it in later.
bool Interp::fail(uint32_t line, std::string message) {
    error_ = XError(std::move(message), line, 0);
    error_placed_ = false;
    return false;
}

// Keeps the line and column the error already carries; place_error will not overwrite a nonzero
// column.
bool Interp::fail_error(XError error) {
    error_ = std::move(error);
    error_placed_ = false;
    return false;
}

// fail has to run first, because it clears the error_placed_ flag that declared_at then sets.
bool Interp::fail_at(uint32_t line, uint32_t column, std::string message) {
    fail(line, std::move(message));
    return declared_at(line, column);
}

// Fills the column only when the error is on this very line and has none. The error counts as
// placed either way, so a later place_error leaves it alone even if its column stayed 0.
bool Interp::declared_at(uint32_t line, uint32_t column) {
    if (error_.line == line && error_.column == 0) error_.column = column;
    error_placed_ = true;
    return false;
}

void Interp::place_error(const Instr& at, const Code& code) {
    if (error_placed_) return;
    error_placed_ = true;
    if (error_.column != 0 || error_.line == 0) return;
    // An error of the instruction's own line is one of its expression; one
    // of another line (a step merged into it) is of that line's statement.
    if (error_.line == at.line) {
        error_.column = at.column;
        return;
    }
    for (const auto& [line, column] : code.stmt_columns) {
        if (line == error_.line) {
            error_.column = column;
            return;
        }
    }
}

// BudgetExceeded is a kind of bad_alloc, so the cast tells the script's own limit, which can be
// named in the message, from a plain allocation failure.
bool Interp::out_of_memory(uint32_t line, const std::bad_alloc& e) {
    if (const auto* over = dynamic_cast<const BudgetExceeded*>(&e))
        return fail(line, fmt::format("out of memory: the script's texts, lists and objects "
                                      "would pass their limit of {} bytes",
                                      over->limit()));
    return fail(line, "out of memory");
}

bool Interp::step_limit_exceeded(uint32_t line) {
    return fail(line, "script ran too long without returning (infinite LOOP?)");
}

// The symbol id is split into a page number and a slot. With 8 page bits, say, id 600 would be
// page 2, slot 88. Pages are allocated on first use, and growing the table moves only the page
// pointers, so a Global keeps its address.
void Interp::set_global(Symbol name, XType type, XValue value) {
    uint32_t page = name.id() >> kGlobalPageBits;
    if (page >= global_pages_.size()) global_pages_.resize(page + 1);
    if (!global_pages_[page])
        global_pages_[page] = std::make_unique<std::array<Global, kGlobalPageSize>>();
    Global& g = (*global_pages_[page])[name.id() & (kGlobalPageSize - 1)];
    // The old value is held until the function returns, so whatever its release sets off finds the
    // slot already complete with its new value and type.
    XValue old = std::exchange(g.value, std::move(value));
    g.type = type;
    g.present = true;
}

// Globals are keyed by symbol, so a text with no symbol cannot name one and the search ends here.
std::optional<XValue> Interp::global(std::string_view name) const {
    auto sym = Symbol::find(name);
    if (!sym) return std::nullopt;
    return global(*sym);
}

// Returns a copy of the value. An empty optional means there is no such global, which differs from
// a global that holds null.
std::optional<XValue> Interp::global(Symbol name) const {
    const Global* g = find_global(name);
    if (!g) return std::nullopt;
    return g->value;
}

// Outside any block the name becomes a global, and declaring it again replaces the value and type.
// The value is stored as given; its type is not checked here.
bool Interp::declare(CallFrame& frame, Symbol name, const XType& type, XValue value,
                     uint32_t line) {
    if (!frame.has_scope()) {
        set_global(name, type, std::move(value));
        return true;
    }
    // Only entries of the innermost block are compared, so a name may hide the same name from an
    // enclosing block but not repeat within its own.
    uint32_t start = frame.scope_starts.back();
    for (size_t i = start; i < frame.entries.size(); ++i)
        if (frame.entries[i].name == name)
            return fail(line, fmt::format("`{}` is already declared in this block", name.text()));
    frame.entries.push_back(ScopeEntry{name, type, std::move(value)});
    return true;
}

// The order decides what hides what: a field of self, then its method, then a global, then a
// builtin. A global therefore hides a builtin of the same name. `out` is written only when the
// result is true.
bool Interp::lookup_outer(Symbol name, uint32_t line, XInstance* self, ScriptHost& host,
                          XValue& out) {
    if (self) {
        {
            // The borrow covers the field search and the copy out of the field, and ends with the
            // inner block, before the method lookup.
            SharedBorrow b(self->guard);
            if (XField* f = self->find(name)) {
                out = f->value;
                return true;
            }
        }
        if (XFunc* m = self->cls->find_method(name)) {
            out = XValue::method(self, m);
            return true;
        }
    }
    if (Global* g = find_global(name)) {
        out = g->value;
        return true;
    }
    std::string_view text = name.text();
    if (auto b = builtin_index(text)) {
        out = XValue::builtin(*b);
        return true;
    }
    // Reached only when no global has the name, so a forgotten TAKE gets a message saying what to
    // add rather than "unknown name".
    if (text == "Math" || text == "Rotation" || host.is_module(text))
        return fail(line,
                    fmt::format("`{0}` is a module; add `TAKE {0}` at the top of the file", text));
    return fail(line, fmt::format("unknown name `{}`", text));
}

// Keeps one record per declaration, keyed by the declaration's address, so asking again yields the
// same XFunc. The table owns the record; the returned pointer is borrowed.
XFunc* Interp::func_record(const FunctionPtr& decl) {
    auto it = funcs_.find(decl.get());
    if (it != funcs_.end()) return it->second.get();
    XFunc* f = new XFunc(decl);
    funcs_.emplace(decl.get(), Ref<XFunc>::adopt(f));
    return f;
}

// Hands out the list returned last, whose storage can be reused without a new allocation; an empty
// pool simply gives a new list.
Args Interp::take_args() {
    if (arg_pool_.empty()) return Args();
    Args a = std::move(arg_pool_.back());
    arg_pool_.pop_back();
    return a;
}

void Interp::give_args(Args&& args) {
    // Clearing first means pooled lists keep no script values alive.
    args.clear();
    // A list already handed on (a callee took it) has no room to give.
    if (args.capacity() == 0) return;
    // Both limits bound the memory the pool can hold: at most 64 lists, each with room for at most
    // 64 values. A list with capacity 100 is not pooled.
    if (arg_pool_.size() < 64 && args.capacity() <= 64) arg_pool_.push_back(std::move(args));
}

// Index and Object build a new container on each call, so two variables left at their defaults do
// not share one. Types not listed, such as Any and Class, get an empty XValue.
XValue XType::default_value() const {
    switch (code) {
        case XType::String:
            return XValue::string(SharedText());
        case XType::Integer:
            return XValue::integer(0);
        case XType::Float:
            return XValue::number(0.0);
        case XType::Bool:
            return XValue::boolean(false);
        case XType::Index:
            return XValue::from_list({});
        case XType::Object:
            return XValue::adopt_object(new XObject());
        case XType::Vector:
            return XValue::vector(0, 0, 0);
        default:
            return XValue();
    }
}

namespace {

// Accepts (possibly converting) the value or gives the refusal message.
std::optional<std::string> refusal(const XType& type, XValue& value, std::string_view description) {
    Kind k = value.kind();
    const char* hint = "";
    switch (type.code) {
        case XType::Any:
            return std::nullopt;
        case XType::String:
            if (k == Kind::String) return std::nullopt;
            hint = " (use STRING(x) to convert)";
            break;
        case XType::Integer:
            if (k == Kind::Integer) return std::nullopt;
            if (k == Kind::Float) hint = " (use INTEGER(x) to convert)";
            break;
        case XType::Float:
            if (k == Kind::Float) return std::nullopt;
            if (k == Kind::Integer) {
                // The one conversion made here: integer 3 becomes 3.0 in the caller's own value.
                // The reverse is refused with a hint, since it could lose the fraction.
                value = XValue::number(static_cast<double>(value.as_int()));
                return std::nullopt;
            }
            break;
        case XType::Bool:
            if (k == Kind::Bool) return std::nullopt;
            break;
        case XType::Index:
            // Null passes for Index, Object and Class, but not for strings, numbers, booleans or
            // vectors.
            if (k == Kind::Index || k == Kind::Null) return std::nullopt;
            break;
        case XType::Object:
            if (k == Kind::Object || k == Kind::Null) return std::nullopt;
            break;
        case XType::Vector:
            if (k == Kind::Vector) return std::nullopt;
            break;
        // Void refuses every value, null included.
        case XType::Void:
            break;
        case XType::Class:
            if (k == Kind::Null) return std::nullopt;
            if (k == Kind::Instance && value.as_instance()->cls->is_or_rides(type.class_name))
                return std::nullopt;
            if (k == Kind::Feature && value.as_feature()->name.view() == type.class_name.text())
                return std::nullopt;
            break;
    }
    std::string msg =
        fmt::format("{} is {} but got {}{}", description, type.to_text(), value.type_name(), hint);
    // The message must be built first, as it reads the value's type name. The refused value is
    // then dropped, so the caller is left with an empty one.
    value = XValue();
    return msg;
}

}  // namespace

// The value is taken by reference so that an integer widened to a float reaches the caller.
bool Interp::check_slow(const XType& type, XValue& value, uint32_t line,
                        std::string_view description) {
    if (auto msg = refusal(type, value, description)) return fail(line, std::move(*msg));
    return true;
}

// Applies the same rules as check_slow but needs no interpreter: the error is returned instead of
// recorded, and the possibly converted value comes back as the result.
std::expected<XValue, XError> XType::check_value(XValue value, uint32_t line,
                                                 std::string_view description) const {
    if (auto msg = refusal(*this, value, description))
        return std::unexpected(XError(std::move(*msg), line, 0));
    return value;
}

// An error that already names a file keeps it; only a blank one gets this interpreter's path.
XError Interp::attach_script_path(XError error) const {
    if (error.file.empty()) error.file = script_path_;
    return error;
}

// Moves the recorded error out on failure, so each failing path must have set error_ before coming
// here. The value is then discarded.
std::expected<XValue, XError> Interp::finish_entry(bool ok, XValue value) {
    if (!ok) return std::unexpected(attach_script_path(std::move(error_)));
    return value;
}

// ------------------------------------------------------ host entries ----

std::expected<XValue, XError> Interp::call_method(XValue receiver, std::string_view name, Args args,
                                                  ScriptHost& host) {
    if (auto sym = Symbol::find(name))
        return call_method(std::move(receiver), *sym, std::move(args), host);
    // A name with no symbol cannot be a method, but the receiver is still tested first, since the
    // second message reads its class.
    steps_ = 0;
    if (receiver.kind() != Kind::Instance)
        return finish_entry(fail(0, "call_method on a non-instance"), XValue());
    return finish_entry(fail(0, fmt::format("`{}` has no method `{}`",
                                            receiver.as_instance()->cls->name().text(), name)),
                        XValue());
}

std::expected<XValue, XError> Interp::call_method(XValue receiver, Symbol name, Args args,
                                                  ScriptHost& host) {
    // The step count restarts at each host entry, so a long earlier call does not use up the
    // allowance of the next.
    steps_ = 0;
    if (receiver.kind() != Kind::Instance)
        return finish_entry(fail(0, "call_method on a non-instance"), XValue());
    XInstance* self = receiver.as_instance();
    XFunc* m = self->cls->find_method(name);
    if (!m)
        return finish_entry(
            fail(0, fmt::format("`{}` has no method `{}`", self->cls->name().text(), name.text())),
            XValue());
    // The class lends only a plain pointer; this reference keeps the function alive until the call
    // ends, whatever the script does meanwhile.
    Ref<XFunc> keep = Ref<XFunc>::share(m);
    XValue out;
    bool ok = guarded([&] { return call_declared(m, self, std::move(args), 0, host, out); });
    return finish_entry(ok, std::move(out));
}

std::expected<XValue, XError> Interp::call_function(std::string_view name, Args args,
                                                    ScriptHost& host) {
    if (auto sym = Symbol::find(name)) return call_function(*sym, std::move(args), host);
    steps_ = 0;
    return finish_entry(fail(0, fmt::format("no function `{}`", name)), XValue());
}

std::expected<XValue, XError> Interp::call_function(Symbol name, Args args, ScriptHost& host) {
    steps_ = 0;
    Global* g = find_global(name);
    if (!g || g->value.kind() != Kind::Function)
        return finish_entry(fail(0, fmt::format("no function `{}`", name.text())), XValue());
    // The copy keeps the function alive if the script assigns something else to this global while
    // the function runs.
    XValue fn = g->value;
    XValue out;
    bool ok = guarded(
        [&] { return call_declared(fn.as_function(), nullptr, std::move(args), 0, host, out); });
    return finish_entry(ok, std::move(out));
}

std::expected<XValue, XError> Interp::instantiate(std::string_view class_name, Args args,
                                                  ScriptHost& host) {
    steps_ = 0;
    auto sym = Symbol::find(class_name);
    // An unknown symbol is mapped to end(), so one test covers both a text with no symbol and a
    // symbol that names no class.
    auto it = sym ? classes_.find(*sym) : classes_.end();
    if (it == classes_.end())
        return finish_entry(fail(0, fmt::format("unknown class `{}`", class_name)), XValue());
    // Holds a reference to the class for as long as its construction runs.
    Ref<XClass> cls = it->second;
    XValue out;
    bool ok = guarded([&] { return construct(cls.get(), std::move(args), 0, host, out); });
    return finish_entry(ok, std::move(out));
}

// Uses the same test as call_function: a global of this name that holds another kind of value does
// not count.
bool Interp::has_function(std::string_view name) const {
    auto sym = Symbol::find(name);
    const Global* g = sym ? find_global(*sym) : nullptr;
    return g && g->value.kind() == Kind::Function;
}

std::expected<void, std::string> Interp::set_instance_field(XValue receiver, std::string_view name,
                                                            XValue value) {
    if (receiver.kind() != Kind::Instance)
        return std::unexpected(std::string("not a script instance"));
    XInstance* inst = receiver.as_instance();
    auto type = inst->field_type(name);
    if (!type)
        return std::unexpected(
            fmt::format("`{}` has no field `{}`", inst->cls->name().text(), name));
    // The check comes before the store, so a refused value leaves the field unchanged. The host
    // gets only the message text, without line or path.
    if (!check(*type, value, 0, name)) return std::unexpected(std::move(error_.message));
    inst->set_field(name, std::move(value));
    return {};
}

}  // namespace zuv_x
