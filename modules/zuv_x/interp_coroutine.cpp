// Coroutines: a body run a little at a time on an explicit stack of
// statement frames, so it can stop at WAIT inside loops and resume there.

#include <cmath>

#include <fmt/format.h>

#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

uint32_t stmt_line(const Stmt& s) {
    if (const auto* c = s.as_if<ClassStmt>()) return c->decl->line;
    if (const auto* f = s.as_if<FunctionStmt>()) return f->decl->line;
    return s.line;
}

StatementFrame block_frame(const Block* b) {
    StatementFrame f;
    f.kind = StatementFrame::Kind::Block;
    f.block = b;
    return f;
}

}  // namespace

std::expected<Coroutine, XError> Interp::start_coroutine(XValue receiver, std::string_view name,
                                                         Args args, ScriptHost& host) {
    (void)host;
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
        fail(decl.line, fmt::format("`{}` expects {} argument(s), got {}", decl.name.text(),
                                    decl.params.size(), args.size()));
        return std::unexpected(attach_script_path(std::move(error_)));
    }
    Coroutine co;
    co.function = Ref<XFunc>::share(fn);
    co.frame.self = std::move(self);
    bool ok = guarded([&] {
        co.frame.push_scope();
        if (!bind_params(decl, std::move(args), co.frame)) return false;
        co.frames.push_back(block_frame(decl.body.get()));
        return true;
    });
    if (!ok) return std::unexpected(attach_script_path(std::move(error_)));
    return co;
}

void Interp::clear_frames(Coroutine& co) {
    co.frames.clear();
}

bool Interp::unwind_loop(Coroutine& co, bool is_exit, uint32_t line) {
    while (!co.frames.empty() && co.frames.back().kind == StatementFrame::Kind::Block) {
        if (co.frames.back().scope_pushed) co.frame.pop_scope();
        co.frames.pop_back();
    }
    if (co.frames.empty()) return fail(line, "EXIT/SKIP used outside of LOOP or GRAB");
    if (is_exit) {
        StatementFrame& top = co.frames.back();
        if (top.kind == StatementFrame::Kind::Grab && top.scope_pushed) co.frame.pop_scope();
        co.frames.pop_back();
    }
    return true;
}

std::expected<RunOutcome, XError> Interp::run_block_limited(Coroutine& co, ScriptHost& host) {
    steps_ = 0;
    RunOutcome out;
    if (!guarded([&] { return resume(co, host, out); }))
        return std::unexpected(attach_script_path(std::move(error_)));
    return out;
}

// Runs the coroutine's statements until it ends or waits; false on an error.
bool Interp::resume(Coroutine& co, ScriptHost& host, RunOutcome& out) {
    CallFrame& frame = co.frame;
    while (!co.frames.empty()) {
        StatementFrame& top = co.frames.back();
        switch (top.kind) {
            case StatementFrame::Kind::Block: {
                if (!top.scope_pushed) {
                    frame.push_scope();
                    top.scope_pushed = true;
                }
                if (top.next >= top.block->statements.size()) {
                    frame.pop_scope();
                    co.frames.pop_back();
                    continue;
                }
                const Stmt& s = *top.block->statements[top.next++];
                if (!count_step(stmt_line(s))) return false;
                switch (s.kind) {
                    case StmtKind::If: {
                        const auto& i = s.as<IfStmt>();
                        const Block* chosen = nullptr;
                        for (const auto& br : i.branches) {
                            XValue c;
                            if (!eval(*br.condition, frame, host, c)) return false;
                            if (c.is_truthy()) {
                                chosen = br.body.get();
                                break;
                            }
                        }
                        if (!chosen && i.else_body) chosen = i.else_body.get();
                        if (chosen) co.frames.push_back(block_frame(chosen));
                        break;
                    }
                    case StmtKind::Loop: {
                        const auto& l = s.as<LoopStmt>();
                        StatementFrame f;
                        f.kind = StatementFrame::Kind::Loop;
                        f.condition = l.condition.get();
                        f.block = l.body.get();
                        f.line = s.line;
                        co.frames.push_back(std::move(f));
                        break;
                    }
                    case StmtKind::Grab: {
                        const auto& g = s.as<GrabStmt>();
                        XValue src;
                        if (!eval(*g.items, frame, host, src)) return false;
                        StatementFrame f;
                        f.kind = StatementFrame::Kind::Grab;
                        if (!grab_items(src, s.line, f.items)) return false;
                        f.variable = g.variable;
                        f.block = g.body.get();
                        f.line = s.line;
                        co.frames.push_back(std::move(f));
                        break;
                    }
                    case StmtKind::Exit:
                    case StmtKind::Skip:
                        if (!unwind_loop(co, s.kind == StmtKind::Exit, s.line)) return false;
                        break;
                    case StmtKind::Give:
                        clear_frames(co);
                        out = RunOutcome::finished();
                        return true;
                    case StmtKind::Wait: {
                        XValue v;
                        if (!eval(*s.as<WaitStmt>().value, frame, host, v)) return false;
                        if (!v.is_number()) {
                            fail(s.line, "WAIT needs a number of seconds");
                            return false;
                        }
                        double secs = v.number_value();
                        if (!(secs >= 0)) secs = 0;  // negative and NaN
                        out = RunOutcome::waiting(secs);
                        return true;
                    }
                    default: {
                        Flow f = exec(s, frame, host);
                        if (f == Flow::Error) return false;
                        // Control statements are all handled above; the rest end normally.
                        break;
                    }
                }
                break;
            }
            case StatementFrame::Kind::Loop: {
                if (!count_step(top.line)) return false;
                XValue c;
                if (!eval(*top.condition, frame, host, c)) return false;
                if (c.is_truthy())
                    co.frames.push_back(block_frame(co.frames.back().block));
                else
                    co.frames.pop_back();
                break;
            }
            case StatementFrame::Kind::Grab: {
                if (top.scope_pushed) {
                    frame.pop_scope();
                    top.scope_pushed = false;
                }
                if (!count_step(top.line)) return false;
                if (top.next >= top.items.size()) {
                    co.frames.pop_back();
                    break;
                }
                frame.push_scope();
                frame.entries.push_back(
                    ScopeEntry{top.variable, XType::builtin(XType::Any), top.items.at(top.next)});
                top.scope_pushed = true;
                ++top.next;
                const Block* body = top.block;
                co.frames.push_back(block_frame(body));
                break;
            }
        }
    }
    out = RunOutcome::finished();
    return true;
}

}  // namespace zuv_x
