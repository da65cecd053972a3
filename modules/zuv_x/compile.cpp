// Compiles syntax trees into the flat code the interpreter runs: names are
// resolved to local slots or global cells once, blocks and loops become
// jumps, and each statement starts with its step at its line.

#include <fmt/format.h>

#include "zuv_x/code.hpp"
#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

uint32_t stmt_line(const Stmt& s) {
    if (const auto* c = s.as_if<ClassStmt>()) return c->decl->line;
    if (const auto* f = s.as_if<FunctionStmt>()) return f->decl->line;
    return s.line;
}

// The statements a coroutine's runner steers itself, at one step each; it
// counts two for every other statement, one to reach it and one to run it.
bool controls(StmtKind kind) {
    switch (kind) {
        case StmtKind::If:
        case StmtKind::Loop:
        case StmtKind::Grab:
        case StmtKind::Exit:
        case StmtKind::Skip:
        case StmtKind::Give:
        case StmtKind::Wait:
            return true;
        default:
            return false;
    }
}

}  // namespace

uint8_t vector_axis(std::string_view name) {
    if (name == "x" || name == "X") return 1;
    if (name == "y" || name == "Y") return 2;
    if (name == "z" || name == "Z") return 3;
    return 0;
}

class Compiler {
  public:
    enum class Mode : uint8_t { Function, TopLevel, Init };

    // A coroutine's body may WAIT, and counts its steps as coroutines always
    // have: one more per loop (at its last test) and per plain statement.
    Compiler(Interp& interp, Code& code, Mode mode, uint32_t fn_line, bool coroutine = false)
        : interp_(interp), code_(code), mode_(mode), fn_line_(fn_line), coroutine_(coroutine) {
        code_.owner = interp.serial_;
    }

    void params(const FunctionDecl& fn) {
        open_scope();
        for (const Param& p : fn.params) bind(p.name, add_decl(p.type, p.name));
    }

    void block(const Block& b) {
        if (b.declares) open_scope();
        for (const auto& s : b.statements) stmt(*s);
        if (b.declares) close_scope();
    }

    void top_level(const Program& program) {
        for (const auto& s : program.statements) {
            if (s->kind == StmtKind::Class || s->kind == StmtKind::Function) continue;
            top_line_ = stmt_line(*s);
            stmt(*s);
        }
    }

    void value(const Expr& e) { expr(e); }

    void finish(Op last) {
        emit(last, 0);
        code_.frame_size = code_.slots + max_depth_;
        for (Instr& ins : code_.ins) {
            switch (ins.op) {
                case Op::LoadOuter:
                case Op::LoadCallee:
                case Op::StoreOuter:
                case Op::UpdateOuter:
                case Op::UpdateOuterK:
                case Op::BinaryOK:
                case Op::JumpUnlessOK:
                    ins.cell = code_.names[ins.a].cell;
                    break;
                default:
                    break;
            }
        }
        for (Instr& ins : code_.ins) ins.handler = select_handler(ins, code_);
    }

  private:
    struct Local {
        Symbol name;
        uint32_t slot;
        uint32_t decl;
    };
    struct LoopCtx {
        uint32_t again;  // where SKIP goes
        std::vector<size_t> exits;
        bool again_below = false;  // again is not known yet: SKIPs wait in `skips`
        std::vector<size_t> skips;
    };

    Interp& interp_;
    Code& code_;
    Mode mode_;
    uint32_t fn_line_;
    bool coroutine_;
    uint32_t top_line_ = 0;
    uint32_t stmt_line_ = 0;
    // The column the instructions emitted now name in their errors.
    uint32_t column_ = 0;
    // Sets the column for what one statement or expression emits, and puts
    // back the column of what encloses it after.
    class AtColumn {
      public:
        AtColumn(uint32_t& column, uint32_t now) : column_(column), outer_(column) {
            if (now != 0) column = now;
        }
        ~AtColumn() { column_ = outer_; }
        AtColumn(const AtColumn&) = delete;
        AtColumn& operator=(const AtColumn&) = delete;

      private:
        uint32_t& column_;
        uint32_t outer_;
    };
    struct Scope {
        size_t first_local;
        uint32_t first_slot;
    };
    std::vector<Local> locals_;
    std::vector<Scope> scopes_;
    uint32_t next_slot_ = 0;
    std::vector<LoopCtx> loops_;
    int32_t depth_ = 0;
    int32_t max_depth_ = 0;
    uint32_t barrier_ = 0;  // no instruction before this is a jump target

    // ---- emitting

    size_t emit(Op op, uint32_t line, uint32_t a = 0, uint32_t b = 0, uint8_t x = 0) {
        const auto column = static_cast<uint16_t>(column_ <= UINT16_MAX ? column_ : 0);
        code_.ins.push_back(
            Instr{.op = op, .x = x, .column = column, .line = line, .a = a, .b = b});
        code_.stmt_lines.push_back(stmt_line_);
        return code_.ins.size() - 1;
    }
    uint32_t here() const { return static_cast<uint32_t>(code_.ins.size()); }
    // The next instruction's index as a jump target: instructions from
    // there on may no longer be merged with earlier ones.
    uint32_t target() {
        barrier_ = here();
        return barrier_;
    }
    void patch(size_t at) {
        Instr& jump = code_.ins[at];
        bool merged = jump.op == Op::JumpUnlessLK || jump.op == Op::JumpUnlessLL ||
                      jump.op == Op::JumpUnlessOK;
        (merged ? jump.c : jump.a) = target();
    }
    // Pops a condition and jumps (to be patched) when it is false; a
    // comparison of a local just made is merged into the jump.
    size_t emit_jump_if_false(uint32_t line) {
        Instr& last = code_.ins.back();
        auto op = static_cast<BinaryOp>(last.x);
        bool compares = op == BinaryOp::Eq || op == BinaryOp::Ne || op == BinaryOp::Lt ||
                        op == BinaryOp::Gt || op == BinaryOp::Le || op == BinaryOp::Ge;
        grow(-1);
        if (mergeable(1) && compares &&
            (last.op == Op::BinaryLK || last.op == Op::BinaryLL || last.op == Op::BinaryOK)) {
            last.op = last.op == Op::BinaryLK   ? Op::JumpUnlessLK
                      : last.op == Op::BinaryLL ? Op::JumpUnlessLL
                                                : Op::JumpUnlessOK;
            // A statement's own step right before its test (IF's) is
            // counted by the test, which stands where the step stood.
            size_t n = code_.ins.size();
            if (!coroutine_ && mergeable(2) && code_.ins[n - 2].op == Op::Step &&
                code_.ins[n - 2].a == 0 && code_.ins[n - 2].line == last.line) {
                Instr test = last;
                test.steps = true;
                drop_last(2);
                emit(test.op, test.line);
                code_.ins.back() = test;
            }
            return code_.ins.size() - 1;
        }
        return emit(Op::JumpIfFalse, line);
    }
    // A step right after another (a loop's turn, then the first statement of
    // its body) is counted by the same instruction, which keeps the second
    // line for the error of a step past the limit.
    // So is the step of a GRAB body's first statement, by the turn that
    // begins it (GrabNext's c).
    void emit_step(uint32_t line) {
        if (!coroutine_ && mergeable(1)) {
            Instr& last = code_.ins.back();
            if (last.op == Op::Step && last.a == 0) {
                last.a = 1;
                last.b = line;
                return;
            }
            if (last.op == Op::GrabNext && last.x == 0 && last.c == 0) {
                last.c = line;
                return;
            }
        }
        emit(Op::Step, line);
    }
    // A read past the locals right after its statement's step (a call's
    // callee, `GIVE F(...)`) counts that step itself, one dispatch less.
    void emit_load_outer(Symbol name, uint32_t line) {
        uint32_t site = name_site(name);
        size_t n = code_.ins.size();
        bool steps = !coroutine_ && mergeable(1) && code_.ins[n - 1].op == Op::Step &&
                     code_.ins[n - 1].a == 0 && code_.ins[n - 1].line == line;
        if (steps) drop_last(1);
        emit(Op::LoadOuter, line, site);
        code_.ins.back().steps = steps;
    }
    // Drops the last `n` instructions, which an instruction merging them
    // replaces; the step a LoadOuter among them counted goes back in front.
    void drop_for_merge(size_t n) {
        size_t first = code_.ins.size() - n;
        bool steps = code_.ins[first].op == Op::LoadOuter && code_.ins[first].steps;
        uint32_t line = code_.ins[first].line;
        drop_last(n);
        if (steps) emit(Op::Step, line);
    }
    // True when the last `n` instructions are free to be merged into one.
    bool mergeable(size_t n) const {
        return code_.ins.size() >= n && barrier_ <= code_.ins.size() - n;
    }
    void drop_last(size_t n) {
        code_.ins.resize(code_.ins.size() - n);
        code_.stmt_lines.resize(code_.ins.size());
    }
    // A binary operator on the two values just pushed; a local or constant
    // operand is read in place.
    void emit_binary(BinaryOp op, uint32_t line) {
        auto x = static_cast<uint8_t>(op);
        const auto& ins = code_.ins;
        size_t n = ins.size();
        if (mergeable(2) && ins[n - 2].op == Op::LoadLocal &&
            (ins[n - 1].op == Op::Const || ins[n - 1].op == Op::LoadLocal)) {
            Op merged = ins[n - 1].op == Op::Const ? Op::BinaryLK : Op::BinaryLL;
            uint32_t a = ins[n - 2].a, b = ins[n - 1].a;
            drop_last(2);
            emit(merged, line, a, b, x);
        } else if (mergeable(2) && ins[n - 2].op == Op::LoadOuter && ins[n - 2].line == line &&
                   ins[n - 1].op == Op::Const) {
            // Read past the locals in place; one line reports both steps.
            uint32_t a = ins[n - 2].a, b = ins[n - 1].a;
            drop_for_merge(2);
            emit(Op::BinaryOK, line, a, b, x);
        } else if (mergeable(1) && ins[n - 1].op == Op::Const) {
            uint32_t a = ins[n - 1].a;
            drop_last(1);
            emit(Op::BinaryK, line, a, 0, x);
        } else {
            emit(Op::Binary, line, 0, 0, x);
        }
        grow(-1);
    }
    void grow(int32_t n) {
        depth_ += n;
        if (depth_ > max_depth_) max_depth_ = depth_;
    }
    template <typename T>
    static uint32_t add(std::vector<T>& v, T item) {
        v.push_back(std::move(item));
        return static_cast<uint32_t>(v.size() - 1);
    }
    uint32_t add_decl(const XType& type, Symbol name) { return add(code_.decls, {type, name}); }
    uint32_t add_sym(Symbol s) { return add(code_.syms, s); }
    void fail(uint32_t line, std::string message) {
        emit(Op::Fail, line, add(code_.messages, std::move(message)));
    }

    // ---- scopes

    void open_scope() { scopes_.push_back(Scope{locals_.size(), next_slot_}); }
    void close_scope() {
        Scope scope = scopes_.back();
        scopes_.pop_back();
        if (next_slot_ > scope.first_slot) {
            emit(Op::ClearLocals, 0, scope.first_slot, next_slot_ - scope.first_slot);
            next_slot_ = scope.first_slot;
        }
        locals_.resize(scope.first_local);
    }
    uint32_t new_slot() {
        uint32_t s = next_slot_++;
        if (next_slot_ > code_.slots) code_.slots = next_slot_;
        return s;
    }
    uint32_t bind(Symbol name, uint32_t decl) {
        uint32_t slot = new_slot();
        locals_.push_back(Local{name, slot, decl});
        return slot;
    }
    const Local* find_local(Symbol name) const {
        for (size_t i = locals_.size(); i-- > 0;)
            if (locals_[i].name == name) return &locals_[i];
        return nullptr;
    }
    bool declared_in_innermost(Symbol name) const {
        for (size_t i = scopes_.back().first_local; i < locals_.size(); ++i)
            if (locals_[i].name == name) return true;
        return false;
    }
    uint32_t name_site(Symbol name) {
        NameSite site;
        site.name = name;
        if (const Local* l = find_local(name)) {
            site.local = true;
            site.slot = l->slot;
            site.decl = l->decl;
        } else {
            site.cell = interp_.global_cell(name);
        }
        return add(code_.names, site);
    }

    // Declares the value on top of the stack as `name`, as the statement at
    // `line` does: into a new local, or a global at the top level.
    void declare(Symbol name, const XType& type, uint32_t line, bool checked) {
        uint32_t decl = add_decl(type, name);
        if (scopes_.empty()) {
            emit(Op::SetGlobal, line, 0, decl, checked);
            grow(-1);
            return;
        }
        if (declared_in_innermost(name)) {
            if (checked)
                emit(Op::CheckDrop, line, 0, decl);
            else
                emit(Op::Pop, line);
            grow(-1);
            fail(line, fmt::format("`{}` is already declared in this block", name.text()));
            return;
        }
        emit(Op::SetLocal, line, new_slot(), decl, checked);
        locals_.push_back(Local{name, next_slot_ - 1, decl});
        grow(-1);
    }

    // ---- statements

    void stmt(const Stmt& s) {
        const AtColumn at(column_, s.column);
        uint32_t line = stmt_line(s);
        if (s.column != 0) code_.stmt_columns.emplace_back(line, s.column);
        uint32_t outer_line = stmt_line_;
        stmt_line_ = line;
        emit_step(line);
        if (coroutine_ && !controls(s.kind)) emit(Op::Step, line);
        switch (s.kind) {
            case StmtKind::Import:
                emit(Op::Import, line, add(code_.imports, &s.as<ImportStmt>()));
                break;
            case StmtKind::Class:
                fail(line, "classes must be declared at the top level");
                break;
            case StmtKind::Function: {
                const auto& f = s.as<FunctionStmt>();
                emit(Op::PushFunc, line, add(code_.funcs, f.decl));
                grow(1);
                declare(f.decl->name, XType::builtin(XType::Any), line, false);
                break;
            }
            case StmtKind::VarDecl: {
                const auto& d = s.as<VarDecl>();
                if (d.init) {
                    expr(*d.init);
                } else {
                    emit(Op::PushDefault, line, add_decl(d.type, d.name));
                    grow(1);
                }
                declare(d.name, d.type, line, d.init != nullptr);
                break;
            }
            case StmtKind::Assign:
                assign_stmt(s.as<AssignStmt>());
                break;
            case StmtKind::If:
                if_stmt(s.as<IfStmt>());
                break;
            case StmtKind::Loop:
                loop_stmt(s.as<LoopStmt>());
                break;
            case StmtKind::Grab:
                grab_stmt(s.as<GrabStmt>());
                break;
            case StmtKind::Give:
                give_stmt(s.as<GiveStmt>());
                break;
            case StmtKind::Exit:
            case StmtKind::Skip:
                exit_or_skip(s.kind == StmtKind::Exit, line);
                break;
            case StmtKind::Display: {
                const auto& d = s.as<DisplayStmt>();
                emit(Op::DisplayBegin, line);
                for (size_t i = 0; i < d.args.size(); ++i) {
                    expr(*d.args[i]);
                    emit(Op::DisplayPiece, line, 0, 0, i > 0);
                    grow(-1);
                }
                emit(Op::DisplayEnd, line);
                break;
            }
            case StmtKind::Wait:
                if (coroutine_) {
                    expr(*s.as<WaitStmt>().value);
                    emit(Op::Wait, line);
                    grow(-1);
                    break;
                }
                fail(line,
                     "WAIT only works in a coroutine's own body: start the method with "
                     "Time.Start(\"Name\")");
                break;
            case StmtKind::NewInstance: {
                const auto& n = s.as<NewInstance>();
                emit(Op::FindClass, line, add_sym(n.class_name));
                grow(1);
                arguments(n.args);
                emit(Op::Construct, line, static_cast<uint32_t>(n.args.size()));
                grow(-static_cast<int32_t>(n.args.size()));
                declare(n.instance_name, XType::of_class(n.class_name), line, false);
                break;
            }
            case StmtKind::Expr:
                expr(*s.as<ExprStmt>().value);
                emit(Op::Pop, line);
                grow(-1);
                break;
        }
        stmt_line_ = outer_line;
    }

    void assign_stmt(const AssignStmt& a) {
        size_t general = 0;
        bool appends = a.appends_to_target && a.target->kind == ExprKind::NameRef;
        if (appends) {
            // A local declared with a type other than STRING never holds a text.
            const Local* l = find_local(a.target->as<NameRef>().name);
            XType::Code t = l ? code_.decls[l->decl].type.code : XType::Any;
            appends = t == XType::String || t == XType::Any;
        }
        if (appends) {
            // S: S + p1 + p2 ...: the pieces right to left down the spine.
            std::vector<const Expr*> pieces;
            for (const Expr* e = a.value.get(); e->kind == ExprKind::Binary;
                 e = e->as<BinaryExpr>().left.get())
                pieces.push_back(e->as<BinaryExpr>().right.get());
            uint32_t site = name_site(a.target->as<NameRef>().name);
            general = emit(Op::AppendBegin, a.line, site);
            grow(1);
            for (size_t i = pieces.size(); i-- > 0;) {
                expr(*pieces[i]);
                emit(Op::AppendPiece, a.line);
                grow(-1);
            }
            emit(Op::AppendEnd, a.line, site);
            grow(-1);
            size_t done = emit(Op::Jump, a.line);
            // A variable that holds no text is updated as any other is.
            code_.ins[general].b = target();
            if (!update_stmt(a)) {
                expr(*a.value);
                assign_target(*a.target, a.line);
            }
            patch(done);
            return;
        }
        if (update_stmt(a)) return;
        expr(*a.value);
        assign_target(*a.target, a.line);
    }

    // `X: X (op) E` in one instruction that stores straight into X: no copy
    // of X goes on the stack. A local cannot change while E runs, so it is
    // read after E; a name past the locals is read first, as the plain
    // statement reads it, and its update with a constant is one instruction
    // only when the read and the operator stand on one line (it reports both).
    bool update_stmt(const AssignStmt& a) {
        if (a.target->kind != ExprKind::NameRef || a.value->kind != ExprKind::Binary) return false;
        const auto& b = a.value->as<BinaryExpr>();
        Symbol name = a.target->as<NameRef>().name;
        if (b.op == BinaryOp::And || b.op == BinaryOp::Or) return false;
        if (b.left->kind != ExprKind::NameRef || b.left->as<NameRef>().name != name) return false;
        auto x = static_cast<uint8_t>(b.op);
        if (const Local* l = find_local(name)) {
            uint32_t slot = l->slot, decl = l->decl;
            expr(*b.right);
            if (mergeable(1) && code_.ins.back().op == Op::Const) {
                uint32_t k = code_.ins.back().a;
                drop_last(1);
                emit(Op::UpdateLocalK, b.line, slot, decl, x);
                code_.ins.back().c = k;
            } else {
                emit(Op::UpdateLocal, b.line, slot, decl, x);
            }
            grow(-1);
            return true;
        }
        uint32_t site = name_site(name);
        expr(*b.left);
        expr(*b.right);
        size_t n = code_.ins.size();
        if (mergeable(2) && code_.ins[n - 2].op == Op::LoadOuter &&
            code_.ins[n - 2].line == b.line && code_.ins[n - 1].op == Op::Const) {
            uint32_t k = code_.ins[n - 1].a;
            drop_for_merge(2);
            emit(Op::UpdateOuterK, b.line, site, k, x);
        } else {
            emit(Op::UpdateOuter, b.line, site, 0, x);
        }
        grow(-2);
        return true;
    }

    // Stores the value on top of the stack into the target.
    void assign_target(const Expr& target, uint32_t line) {
        switch (target.kind) {
            case ExprKind::NameRef: {
                Symbol name = target.as<NameRef>().name;
                if (const Local* l = find_local(name)) {
                    emit(Op::SetLocal, line, l->slot, l->decl, 1);
                } else {
                    emit(Op::StoreOuter, line, name_site(name));
                }
                grow(-1);
                return;
            }
            case ExprKind::Member: {
                const auto& m = target.as<MemberExpr>();
                AssignSite site;
                site.member = m.name;
                const Expr& obj = *m.object;
                int32_t pops = 2;
                switch (obj.kind) {
                    case ExprKind::NameRef:
                        site.place = AssignSite::Name;
                        site.name = name_site(obj.as<NameRef>().name);
                        // A local is not loaded: the assignment reads it
                        // from its slot once the value is made, as a load
                        // after the value would.
                        if (code_.names[site.name].local)
                            pops = 1;
                        else
                            expr(obj);
                        break;
                    case ExprKind::Member:
                        site.place = AssignSite::Member;
                        site.place_member = obj.as<MemberExpr>().name;
                        site.place_line = obj.line;
                        expr(*obj.as<MemberExpr>().object);
                        break;
                    case ExprKind::Index:
                        site.place = AssignSite::Index;
                        site.place_line = obj.line;
                        expr(*obj.as<IndexExpr>().object);
                        expr(*obj.as<IndexExpr>().index);
                        pops = 3;
                        break;
                    default:
                        expr(obj);
                        break;
                }
                // A local whose type takes a VECTOR as it is: its slot in b
                // and c set, so the loop sets a component without look-ups.
                uint32_t slot = 0, in_place = 0;
                if (site.place == AssignSite::Name && code_.names[site.name].local) {
                    const NameSite& n = code_.names[site.name];
                    if (Interp::quick_accepts(code_.decls[n.decl].type, Kind::Vector)) {
                        slot = n.slot;
                        in_place = 1;
                    }
                }
                const size_t at = emit(Op::AssignMember, line, add(code_.sites, site), slot,
                                       vector_axis(m.name.text()));
                code_.ins[at].c = in_place;
                grow(-pops);
                return;
            }
            case ExprKind::Index: {
                const auto& ix = target.as<IndexExpr>();
                expr(*ix.object);
                expr(*ix.index);
                emit(Op::AssignIndex, line);
                grow(-3);
                return;
            }
            default:
                emit(Op::Pop, line);
                grow(-1);
                fail(line, "invalid assignment target");
                return;
        }
    }

    void if_stmt(const IfStmt& s) {
        std::vector<size_t> ends;
        for (const auto& br : s.branches) {
            expr(*br.condition);
            size_t skip = emit_jump_if_false(s.line);
            block(*br.body);
            ends.push_back(emit(Op::Jump, s.line));
            patch(skip);
        }
        if (s.else_body) block(*s.else_body);
        for (size_t e : ends) patch(e);
    }

    void loop_stmt(const LoopStmt& s) {
        if (!coroutine_) {
            // The test stands below the body, so a turn takes one jump, back
            // up when the test holds; the statement's step counts before the
            // first test as it counts before every test.
            size_t enter = emit(Op::Jump, s.line);
            uint32_t body = target();
            emit(Op::Step, s.line);
            loops_.push_back(LoopCtx{.again = 0, .exits = {}, .again_below = true, .skips = {}});
            block(*s.body);
            uint32_t again = target();
            code_.ins[enter].a = again;
            for (size_t skip : loops_.back().skips) code_.ins[skip].a = again;
            expr(*s.condition);
            size_t back = emit_jump_if_false(s.line);
            Instr& jump = code_.ins[back];
            jump.when_holds = true;
            (jump.op == Op::JumpIfFalse ? jump.a : jump.c) = body;
            target();
            for (size_t e : loops_.back().exits) patch(e);
            loops_.pop_back();
            return;
        }
        uint32_t again = target();
        if (coroutine_) emit(Op::Step, s.line);
        expr(*s.condition);
        size_t out = emit_jump_if_false(s.line);
        if (!coroutine_) emit(Op::Step, s.line);
        loops_.push_back(LoopCtx{.again = again, .exits = {}, .again_below = false, .skips = {}});
        block(*s.body);
        emit(Op::Jump, s.line, again);
        patch(out);
        for (size_t e : loops_.back().exits) patch(e);
        loops_.pop_back();
    }

    void grab_stmt(const GrabStmt& s) {
        expr(*s.items);
        open_scope();
        uint32_t items = new_slot();
        new_slot();  // position
        bind(s.variable, add_decl(XType::builtin(XType::Any), s.variable));
        emit(Op::GrabInit, s.line, items);
        grow(-1);
        uint32_t next = target();
        if (coroutine_) emit(Op::Step, s.line);
        size_t at = emit(Op::GrabNext, s.line, items, 0, coroutine_);
        loops_.push_back(LoopCtx{.again = next, .exits = {}, .again_below = false, .skips = {}});
        block(*s.body);
        if (coroutine_) {
            emit(Op::Jump, s.line, next);
        } else {
            // The turns after the first are taken at the bottom, which goes
            // straight back into the body: one jump less per turn.
            const uint32_t second_step = code_.ins[at].c;
            const size_t bottom = emit(Op::GrabNext, s.line, items, static_cast<uint32_t>(at + 1));
            code_.ins[bottom].c = second_step;
            code_.ins[bottom].when_holds = true;
            code_.stmt_lines[bottom] = code_.stmt_lines[at];
        }
        code_.ins[at].b = target();
        for (size_t e : loops_.back().exits) patch(e);
        loops_.pop_back();
        close_scope();
    }

    void give_stmt(const GiveStmt& g) {
        if (coroutine_) {
            // A coroutine's result goes nowhere: GIVE only ends it.
            emit(Op::End, g.line);
            return;
        }
        if (g.values.empty()) {
            emit(Op::Const, g.line, add(code_.consts, XValue()));
            grow(1);
        } else if (g.values.size() == 1) {
            expr(*g.values[0]);
        } else {
            arguments(g.values);
            emit(Op::MakeList, g.line, static_cast<uint32_t>(g.values.size()));
            grow(1 - static_cast<int32_t>(g.values.size()));
        }
        if (mode_ == Mode::TopLevel) {
            emit(Op::Pop, g.line);
            grow(-1);
            fail(top_line_, "GIVE is only allowed inside a function");
            return;
        }
        if (mergeable(1) && code_.ins.back().op == Op::LoadLocal) {
            // GIVE of a local; right after the statement's step, it counts that too.
            uint32_t slot = code_.ins.back().a;
            drop_last(1);
            size_t n = code_.ins.size();
            bool steps = !coroutine_ && mergeable(1) && code_.ins[n - 1].op == Op::Step &&
                         code_.ins[n - 1].a == 0 && code_.ins[n - 1].line == g.line;
            if (steps) drop_last(1);
            emit(Op::GiveLocal, g.line, slot);
            code_.ins.back().steps = steps;
        } else {
            emit(Op::Give, g.line);
        }
        grow(-1);
    }

    void exit_or_skip(bool is_exit, uint32_t line) {
        if (loops_.empty()) {
            if (coroutine_)
                fail(line, "EXIT/SKIP used outside of LOOP or GRAB");
            else if (mode_ == Mode::TopLevel)
                fail(top_line_, "EXIT/SKIP are only allowed inside LOOP or GRAB");
            else
                fail(fn_line_, "EXIT/SKIP used outside of LOOP or GRAB");
            return;
        }
        if (is_exit)
            loops_.back().exits.push_back(emit(Op::Jump, line));
        else if (loops_.back().again_below)
            loops_.back().skips.push_back(emit(Op::Jump, line));
        else
            emit(Op::Jump, line, loops_.back().again);
    }

    // ---- expressions

    void arguments(const ExprList& list) {
        for (const auto& e : list) expr(*e);
    }

    void expr(const Expr& e) {
        const AtColumn at(column_, e.column);
        switch (e.kind) {
            case ExprKind::IntLit:
                push_const(XValue::integer(e.as<IntLit>().value), e.line);
                return;
            case ExprKind::FloatLit:
                push_const(XValue::number(e.as<FloatLit>().value), e.line);
                return;
            case ExprKind::TextLit:
                push_const(XValue::string(e.as<TextLit>().value), e.line);
                return;
            case ExprKind::BoolLit:
                push_const(XValue::boolean(e.as<BoolLit>().value), e.line);
                return;
            case ExprKind::NullLit:
                push_const(XValue(), e.line);
                return;
            case ExprKind::This:
                emit(Op::PushThis, e.line);
                grow(1);
                return;
            case ExprKind::NameRef: {
                Symbol name = e.as<NameRef>().name;
                if (const Local* l = find_local(name))
                    emit(Op::LoadLocal, e.line, l->slot);
                else
                    emit_load_outer(name, e.line);
                grow(1);
                return;
            }
            case ExprKind::ListLit: {
                const auto& items = e.as<ListLit>().items;
                arguments(items);
                emit(Op::MakeList, e.line, static_cast<uint32_t>(items.size()));
                grow(1 - static_cast<int32_t>(items.size()));
                return;
            }
            case ExprKind::ObjectLit: {
                const auto& lit = e.as<ObjectLit>();
                std::vector<Symbol> keys;
                for (const auto& entry : lit.entries) {
                    expr(*entry.value);
                    keys.push_back(entry.key);
                }
                uint32_t n = static_cast<uint32_t>(keys.size());
                emit(Op::MakeObject, e.line, n, add(code_.key_lists, std::move(keys)));
                grow(1 - static_cast<int32_t>(n));
                return;
            }
            case ExprKind::Unary: {
                const auto& u = e.as<UnaryExpr>();
                expr(*u.operand);
                emit(u.op == UnaryOp::Not ? Op::Not : Op::Neg, e.line);
                return;
            }
            case ExprKind::Binary:
                binary(e.as<BinaryExpr>());
                return;
            case ExprKind::Call: {
                const auto& c = e.as<CallExpr>();
                uint32_t n = static_cast<uint32_t>(c.args.size());
                if (const auto* m = c.callee->as_if<MemberExpr>()) {
                    expr(*m->object);
                    arguments(c.args);
                    emit(Op::CallMember, c.line, n, add_sym(m->name));
                } else {
                    expr(*c.callee);
                    // A name past the locals is read as the callee it is.
                    const size_t load = code_.ins.size() - 1;
                    const bool global =
                        c.callee->kind == ExprKind::NameRef && code_.ins[load].op == Op::LoadOuter;
                    const uint32_t site = code_.ins[load].a;
                    arguments(c.args);
                    if (global && code_.ins.size() > load && code_.ins[load].op == Op::LoadOuter &&
                        code_.ins[load].a == site) {
                        code_.ins[load].op = Op::LoadCallee;
                        emit(Op::CallGlobal, c.line, n, static_cast<uint32_t>(load));
                    } else {
                        emit(Op::Call, c.line, n);
                    }
                }
                grow(-static_cast<int32_t>(n));
                return;
            }
            case ExprKind::Member: {
                const auto& m = e.as<MemberExpr>();
                expr(*m.object);
                const uint8_t axis = vector_axis(m.name.text());
                if (mergeable(1) && code_.ins.back().op == Op::LoadLocal) {
                    // A member of a local, read where the local stands; the
                    // step of its statement right before it is counted by it.
                    const uint32_t slot = code_.ins.back().a;
                    drop_last(1);
                    size_t n = code_.ins.size();
                    bool steps = !coroutine_ && mergeable(1) && code_.ins[n - 1].op == Op::Step &&
                                 code_.ins[n - 1].a == 0 && code_.ins[n - 1].line == m.line;
                    if (steps) drop_last(1);
                    emit(Op::MemberLocal, m.line, add_sym(m.name), slot, axis);
                    code_.ins.back().steps = steps;
                    return;
                }
                emit(Op::Member, m.line, add_sym(m.name), 0, axis);
                return;
            }
            case ExprKind::Index: {
                const auto& ix = e.as<IndexExpr>();
                expr(*ix.object);
                expr(*ix.index);
                emit(Op::Index, ix.line);
                grow(-1);
                return;
            }
            case ExprKind::NewExpr: {
                const auto& n = e.as<NewExpr>();
                emit(Op::FindClass, e.line, add_sym(n.class_name));
                grow(1);
                arguments(n.args);
                emit(Op::Construct, e.line, static_cast<uint32_t>(n.args.size()));
                grow(-static_cast<int32_t>(n.args.size()));
                return;
            }
            case ExprKind::TypeCall: {
                const auto& t = e.as<TypeCall>();
                arguments(t.args);
                uint32_t n = static_cast<uint32_t>(t.args.size());
                emit(Op::TypeCall, e.line, n, add(code_.types, t.type));
                grow(1 - static_cast<int32_t>(n));
                return;
            }
            case ExprKind::Spawn: {
                const auto& s = e.as<SpawnExpr>();
                arguments(s.args);
                uint32_t n = static_cast<uint32_t>(s.args.size());
                emit(Op::Spawn, e.line, n, 0, s.invoke);
                grow(1 - static_cast<int32_t>(n));
                return;
            }
            case ExprKind::Exist:
                expr(*e.as<ExistExpr>().operand);
                emit(Op::Exist, e.line);
                return;
        }
    }

    void push_const(XValue v, uint32_t line) {
        emit(Op::Const, line, add(code_.consts, std::move(v)));
        grow(1);
    }

    // A run of binary operators down the left spine, in a loop: however long
    // the run, compiling it never recurses deeper than one operand.
    void binary(const BinaryExpr& top) {
        std::vector<const BinaryExpr*> spine;
        for (const Expr* e = &top; e->kind == ExprKind::Binary; e = e->as<BinaryExpr>().left.get())
            spine.push_back(&e->as<BinaryExpr>());
        expr(*spine.back()->left);
        for (size_t i = spine.size(); i-- > 0;) {
            const BinaryExpr& b = *spine[i];
            if (b.op == BinaryOp::And || b.op == BinaryOp::Or) {
                size_t j = emit(b.op == BinaryOp::And ? Op::AndJump : Op::OrJump, b.line);
                grow(-1);
                expr(*b.right);
                emit(Op::Truth, b.line);
                patch(j);
                continue;
            }
            expr(*b.right);
            emit_binary(b.op, b.line);
        }
    }
};

std::shared_ptr<Code> Interp::compile_function(const FunctionDecl& fn, bool coroutine) {
    auto code = std::make_shared<Code>();
    Compiler c(*this, *code, Compiler::Mode::Function, fn.line, coroutine);
    code->function = &fn;
    code->params = static_cast<uint32_t>(fn.params.size());
    for (const Param& p : fn.params) code->param_takes.push_back(takes(p.type));
    code->result_takes = fn.results.empty()       ? kTakesNothing
                         : fn.results.size() == 1 ? takes(fn.results[0])
                                                  : kTakesByRule;
    c.params(fn);
    c.block(*fn.body);
    c.finish(Op::End);
    return code;
}

std::unique_ptr<Code> Interp::compile_program(const Program& program) {
    auto code = std::make_unique<Code>();
    Compiler c(*this, *code, Compiler::Mode::TopLevel, 0);
    c.top_level(program);
    c.finish(Op::End);
    return code;
}

std::unique_ptr<Code> Interp::compile_value(const Expr& e) {
    auto code = std::make_unique<Code>();
    Compiler c(*this, *code, Compiler::Mode::Init, e.line);
    c.value(e);
    c.finish(Op::Give);
    return code;
}

}  // namespace zuv_x
