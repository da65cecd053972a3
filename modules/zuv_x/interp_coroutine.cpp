// Coroutines: a body compiled to stop at WAIT, between two statements, and
// to go on from there on the next run with its local slots put back.

#include <fmt/format.h>

#include "zuv_x/interp.hpp"

namespace zuv_x {

// Only prepares the call: nothing of the body runs until run_block_limited gets the returned
// coroutine. An Instance receiver makes `name` a method of its class; with a receiver of another
// kind the name is looked up among the globals.
std::expected<Coroutine, XError> Interp::start_coroutine(XValue receiver, std::string_view name,
                                                         Args args, ScriptHost& host) {
    (void)host;
    // A text that no symbol stands for can name neither a method nor a global, so an empty result
    // ends in the same error as a failed lookup.
    auto sym = Symbol::find(name);
    XFunc* fn = nullptr;
    Ref<XInstance> self;
    if (receiver.kind() == Kind::Instance) {
        XInstance* inst = receiver.as_instance();
        fn = sym ? inst->cls->find_method(*sym) : nullptr;
        if (!fn) {
            fail(0, fmt::format("`{}` has no method `{}`", inst->cls->name().text(), name));
            return std::unexpected(attach_script_path(std::move(error_)));
        }
        self = Ref<XInstance>::share(inst);
    } else {
        Global* g = sym ? find_global(*sym) : nullptr;
        if (!g || g->value.kind() != Kind::Function) {
            fail(0, fmt::format("no function `{}`", name));
            return std::unexpected(attach_script_path(std::move(error_)));
        }
        fn = g->value.as_function();
    }
    const FunctionDecl& decl = fn->fn();
    if (args.size() != decl.params.size()) {
        fail_at(decl.line, decl.column,
                fmt::format("`{}` expects {} argument(s), got {}", decl.name.text(),
                            decl.params.size(), args.size()));
        return std::unexpected(attach_script_path(std::move(error_)));
    }
    Coroutine co;
    co.function = Ref<XFunc>::share(fn);
    co.self = std::move(self);
    bool ok = guarded([&] {
        co.code = coroutine_code(fn);
        // Parameters take the first local slots: with 2 arguments and 5 slots, the arguments fill
        // slots 0 and 1, and slots 2 to 4 start as default values.
        co.slots.resize(co.code->slots);
        for (size_t i = 0; i < args.size(); ++i) {
            const Param& p = decl.params[i];
            if (!check(p.type, args[i], decl.line, p.name))
                return declared_at(decl.line, decl.column);
            co.slots[i] = std::move(args[i]);
        }
        return true;
    });
    if (!ok) return std::unexpected(attach_script_path(std::move(error_)));
    return co;
}

const std::shared_ptr<Code>& Interp::coroutine_code(XFunc* fn) {
    // The map is keyed by address, so the entry also owns a reference to the function: while it
    // stands, no other function can get that address. It is kept apart from the code of ordinary
    // calls, because `true` asks for a body that can stop at WAIT.
    ForeignCode& kept = coroutine_code_[fn];
    if (!kept.code) {
        kept.fn = Ref<XFunc>::share(fn);
        kept.code = compile_function(fn->fn(), true);
    }
    return kept.code;
}

std::expected<RunOutcome, XError> Interp::run_block_limited(Coroutine& co, ScriptHost& host) {
    // The count starts afresh, so each stretch between two waits has the whole step limit to
    // itself.
    steps_ = 0;
    RunOutcome out;
    if (co.finished()) return out;
    if (!guarded([&] { return resume(co, host, out); }))
        return std::unexpected(attach_script_path(std::move(error_)));
    return out;
}

// Runs the coroutine until it ends or waits; false on an error. Only a wait
// leaves it to be run again.
bool Interp::resume(Coroutine& co, ScriptHost& host, RunOutcome& out) {
    const Code& code = *co.code;
    // Set before the run, so that an error leaves the coroutine finished; the Wait branch alone
    // takes it back.
    co.done = true;
    size_t base = stack_top_;
    size_t end = base + code.frame_size;
    ensure_stack(end);
    // Only the local slots are carried from run to run: a WAIT stands between statements, where no
    // operand is pending.
    for (size_t i = 0; i < co.slots.size(); ++i) stack_[base + i] = std::move(co.slots[i]);
    stack_top_ = end;
    Flow flow = run(code, base, co.self.get(), host, co.resume_at);
    stack_top_ = base;
    if (flow == Flow::Wait) {
        for (size_t i = 0; i < co.slots.size(); ++i) co.slots[i] = std::move(stack_[base + i]);
        clear_stack(base, end);
        co.resume_at = wait_resume_;
        co.done = false;
        out = RunOutcome::waiting(wait_seconds_);
        return true;
    }
    clear_stack(base, end);
    co.slots.clear();
    if (flow == Flow::Error) return false;
    out = RunOutcome::finished();
    return true;
}

}  // namespace zuv_x
