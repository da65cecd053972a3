// The statements a coroutine hands over to run whole, assignment, TAKE and
// program loading.

#include <algorithm>

#include <fmt/format.h>

#include "zuv_x/interp.hpp"
#include "zuv_x/parser.hpp"

namespace zuv_x {

namespace {

uint32_t stmt_line(const Stmt& s) {
    if (const auto* c = s.as_if<ClassStmt>()) return c->decl->line;
    if (const auto* f = s.as_if<FunctionStmt>()) return f->decl->line;
    return s.line;
}

std::string key_text(const XValue& index) {
    if (index.kind() == Kind::String) return std::string(index.as_text());
    return index.to_text();
}

// Sets or appends an OBJECT entry in place.
void object_put(XObject* o, std::string_view key, XValue value) {
    XValue old;  // released after the borrow ends
    ExclusiveBorrow b(o->guard);
    o->put(key, std::move(value), old);
}

}  // namespace

bool Interp::grab_items(const XValue& items, uint32_t line, GrabItems& out) {
    switch (items.kind()) {
        case Kind::Integer:
            out.range = items.as_int() > 0 ? items.as_int() : 0;
            return true;
        case Kind::String:
            out.values = items.char_values();
            return true;
        case Kind::Index:
            out.values = copy_items(*items.as_list());
            return true;
        case Kind::Object:
            out.values = items.as_object()->keys();
            return true;
        default:
            return fail(line, fmt::format("cannot GRAB items from {}", items.type_name()));
    }
}

// The variable a name both reads and assigns; false when there is none, or
// when the name reads as a method of THIS before reaching a global.
bool Interp::name_slot(Symbol name, CallFrame& frame, NameSlot& out) {
    if (ScopeEntry* e = frame.find(name)) {
        out = {&e->value, &e->type, NameSlot::Local};
        return true;
    }
    if (XInstance* self = frame.self.get()) {
        if (XField* f = self->find(name)) {
            out = {&f->value, &f->type, NameSlot::Field};
            return true;
        }
        if (self->cls->find_method(name)) return false;
    }
    if (Global* g = find_global(name)) {
        out = {&g->value, &g->type, NameSlot::Global};
        return true;
    }
    return false;
}

// `S: S + a + b`. With S holding a STRING, the pieces' texts are appended to
// S in place when S holds the text's only owner, instead of copying S at
// every `+`; the pieces are evaluated in order as usual, S being read before
// them, and if they change S the statement assigns as written. Otherwise the
// value is evaluated as usual and stored into the variable found once.
// `handled` is false, with nothing evaluated, when the general rule applies.
// Expressions never declare names, so the variable stays where it is while
// the value is evaluated.
bool Interp::append_assign(const AssignStmt& a, CallFrame& frame, ScriptHost& host, bool& handled) {
    handled = false;
    Symbol name = a.target->as<NameRef>().name;
    NameSlot slot;
    if (!name_slot(name, frame, slot)) return true;
    if (slot.value->kind() != Kind::String) {
        handled = true;
        XValue v;
        if (!eval(*a.value, frame, host, v)) return false;
        Kind k = slot.value->kind();
        if (slot.where == NameSlot::Global &&
            (k == Kind::Function || k == Kind::Class || k == Kind::Module))
            return fail(a.line, fmt::format("cannot assign to `{}`", name.text()));
        if (!check(*slot.type, v, a.line, name)) return false;
        XValue old;  // released after the borrow
        if (slot.where == NameSlot::Field) {
            ExclusiveBorrow b(frame.self->guard);
            old = std::exchange(*slot.value, std::move(v));
        } else {
            old = std::exchange(*slot.value, std::move(v));
        }
        return true;
    }
    handled = true;
    std::array<const Expr*, AssignStmt::kMaxAppendPieces> pieces;
    size_t n = 0;
    for (const Expr* e = a.value.get(); e->kind == ExprKind::Binary;
         e = e->as<BinaryExpr>().left.get())
        pieces[n++] = e->as<BinaryExpr>().right.get();
    XValue base = *slot.value;
    std::string tail;
    for (size_t i = n; i-- > 0;) {
        XValue v;
        if (!eval(*pieces[i], frame, host, v)) return false;
        if (v.kind() == Kind::String)
            tail += v.as_text();
        else
            v.write_text(tail);
    }
    XValue* now = slot.value;
    if (now->kind() == Kind::String && now->as_shared_text().same_record(base.as_shared_text())) {
        base = XValue();  // the variable may now be the only owner
        if (now->append_text_in_place(tail)) return true;
        return assign_name(name, XValue::string(SharedText::concat(now->as_text(), tail)), a.line,
                           frame);
    }
    return assign_name(name, XValue::string(SharedText::concat(base.as_text(), tail)), a.line,
                       frame);
}

Interp::Flow Interp::exec(const Stmt& s, CallFrame& frame, ScriptHost& host) {
    if (!count_step(stmt_line(s))) return Flow::Error;
    // Allocation failures end the statement, and with it the script's run.
    try {
        return exec_statement(s, frame, host);
    } catch (const std::bad_alloc& e) {
        out_of_memory(stmt_line(s), e);
    } catch (const std::length_error&) {
        fail(stmt_line(s), "out of memory");
    }
    return Flow::Error;
}

Interp::Flow Interp::exec_statement(const Stmt& s, CallFrame& frame, ScriptHost& host) {
    switch (s.kind) {
        case StmtKind::VarDecl: {
            const auto& d = s.as<VarDecl>();
            XValue v;
            if (d.init) {
                if (!eval(*d.init, frame, host, v)) return Flow::Error;
                if (!check(d.type, v, s.line, d.name)) return Flow::Error;
            } else {
                v = d.type.default_value();
            }
            if (!declare(frame, d.name, d.type, std::move(v), s.line)) return Flow::Error;
            return Flow::Normal;
        }
        case StmtKind::Assign: {
            const auto& a = s.as<AssignStmt>();
            if (a.appends_to_target) {
                bool handled;
                if (!append_assign(a, frame, host, handled)) return Flow::Error;
                if (handled) return Flow::Normal;
            }
            XValue v;
            if (!eval(*a.value, frame, host, v)) return Flow::Error;
            if (!assign(*a.target, std::move(v), s.line, frame, host)) return Flow::Error;
            return Flow::Normal;
        }
        case StmtKind::Expr: {
            XValue v;
            if (!eval(*s.as<ExprStmt>().value, frame, host, v)) return Flow::Error;
            return Flow::Normal;
        }
        default:
            return exec_cold(s, frame, host);
    }
}

Interp::Flow Interp::exec_cold(const Stmt& s, CallFrame& frame, ScriptHost& host) {
    switch (s.kind) {
        case StmtKind::Class:
            fail(stmt_line(s), "classes must be declared at the top level");
            return Flow::Error;
        case StmtKind::Function: {
            const auto& f = s.as<FunctionStmt>();
            XValue fn = XValue::share_function(func_record(f.decl));
            if (!declare(frame, f.decl->name, XType::builtin(XType::Any), std::move(fn),
                         f.decl->line))
                return Flow::Error;
            return Flow::Normal;
        }
        case StmtKind::Display: {
            const auto& d = s.as<DisplayStmt>();
            std::string text;
            for (size_t i = 0; i < d.args.size(); ++i) {
                XValue v;
                if (!eval(*d.args[i], frame, host, v)) return Flow::Error;
                if (i) text += ' ';
                v.write_text(text);
            }
            host.display(text);
            return Flow::Normal;
        }
        case StmtKind::NewInstance: {
            const auto& n = s.as<NewInstance>();
            XClass* cls;
            if (!find_class(n.class_name, s.line, cls)) return Flow::Error;
            Ref<XClass> keep = Ref<XClass>::share(cls);
            Args args = take_args();
            if (!eval_arguments(n.args, frame, host, args)) return Flow::Error;
            XValue inst;
            if (!construct(cls, std::move(args), s.line, host, inst)) return Flow::Error;
            if (!declare(frame, n.instance_name, XType::of_class(n.class_name), std::move(inst),
                         s.line))
                return Flow::Error;
            return Flow::Normal;
        }
        default:
            // Control statements are the coroutine runner's own, TAKE is
            // top-level only: neither is ever handed over.
            fail(s.line, "unknown statement");
            return Flow::Error;
    }
}

Interp::Flow Interp::exec_import(const ImportStmt& s, ScriptHost& host) {
    for (const auto& item : s.items) {
        std::string_view name = item.name.text();
        if (item.kind == ImportItem::Module) {
            if (name != "Math" && name != "Rotation" && !host.is_module(name)) {
                fail(s.line, fmt::format("unknown module `{}`", name));
                return Flow::Error;
            }
            set_global(item.name, XType::builtin(XType::Any), XValue::module(item.name.shared()));
            continue;
        }
        std::string path(name);
        if (!taken_files_.insert(path).second) continue;
        auto source = host.resolve_import(path);
        if (!source) {
            fail(s.line, fmt::format("cannot TAKE \"{}\": file not found", path));
            return Flow::Error;
        }
        auto program = parse_program(*source);
        if (!program) {
            fail_error(std::move(program.error()).with_file(path));
            return Flow::Error;
        }
        if (!load_program(*program, host)) {
            error_ = std::move(error_).with_file(path);
            return Flow::Error;
        }
    }
    return Flow::Normal;
}

bool Interp::assign_name(Symbol name, XValue value, uint32_t line, CallFrame& frame) {
    if (ScopeEntry* e = frame.find(name)) {
        if (!check(e->type, value, line, name)) return false;
        e->value = std::move(value);
        return true;
    }
    return assign_outer(name, std::move(value), line, frame.self.get(), nullptr);
}

bool Interp::assign_outer(Symbol name, XValue value, uint32_t line, XInstance* self,
                          GlobalCell* cell) {
    if (self) {
        std::optional<XType> type;
        {
            SharedBorrow b(self->guard);
            if (XField* f = self->find(name)) type = f->type;
        }
        if (type) {
            if (!check(*type, value, line, name)) return false;
            XValue old;
            ExclusiveBorrow b(self->guard);
            if (XField* slot = self->find(name)) old = std::exchange(slot->value, std::move(value));
            return true;
        }
    }
    Global* g = cell ? (cell->present ? cell : nullptr) : find_global(name);
    if (g) {
        Kind k = g->value.kind();
        if (k == Kind::Function || k == Kind::Class || k == Kind::Module)
            return fail(line, fmt::format("cannot assign to `{}`", name.text()));
        if (!check(g->type, value, line, name)) return false;
        XValue old = std::exchange(g->value, std::move(value));
        return true;
    }
    return fail(
        line,
        fmt::format("`{0}` is not declared; declare it with a type first, e.g. `FLOAT {0}: 0.0`",
                    name.text()));
}

bool Interp::eval_place(const Expr& e, CallFrame& frame, ScriptHost& host, Place& place,
                        XValue& current) {
    switch (e.kind) {
        case ExprKind::NameRef:
            place.kind = Place::Name;
            place.name = e.as<NameRef>().name;
            return eval(e, frame, host, current);
        case ExprKind::Member: {
            const auto& m = e.as<MemberExpr>();
            if (!eval(*m.object, frame, host, place.container)) return false;
            place.kind = Place::Member;
            place.name = m.name;
            return member_of(place.container, m.name, m.line, host, current);
        }
        case ExprKind::Index: {
            const auto& ix = e.as<IndexExpr>();
            if (!eval(*ix.object, frame, host, place.container)) return false;
            if (!eval(*ix.index, frame, host, place.index)) return false;
            place.kind = Place::Index;
            return index_of(place.container, place.index, ix.line, current);
        }
        default:
            place.kind = Place::None;
            return eval(e, frame, host, current);
    }
}

bool Interp::store_place(Place& place, XValue value, uint32_t line, CallFrame* frame,
                         XInstance* self, ScriptHost& host) {
    switch (place.kind) {
        case Place::Name:
            if (frame) return assign_name(place.name, std::move(value), line, *frame);
            return assign_outer(place.name, std::move(value), line, self, place.cell);
        case Place::Member:
            return assign_member(place.container, place.name, std::move(value), line, host, nullptr,
                                 self, frame);
        case Place::Index:
            return store_index(place.container, place.index, std::move(value), line);
        default:
            return fail(line, "invalid assignment target");
    }
}

bool Interp::vector_with(const XValue& obj, Symbol member, XValue value, uint32_t line,
                         XValue& out) {
    std::string_view name = member.text();
    int axis = (name == "x" || name == "X")   ? 0
               : (name == "y" || name == "Y") ? 1
               : (name == "z" || name == "Z") ? 2
                                              : -1;
    if (axis < 0) return fail(line, fmt::format("VECTOR has no field `{}`", name));
    if (!value.is_number()) return fail(line, "VECTOR components are numbers");
    Vec3 p = obj.as_vector();
    (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = value.number_value();
    out = XValue::vector(p);
    return true;
}

bool Interp::assign_member(const XValue& obj, Symbol member, XValue value, uint32_t line,
                           ScriptHost& host, Place* obj_place, XInstance* self, CallFrame* frame) {
    std::string_view name = member.text();
    switch (obj.kind()) {
        case Kind::Vector: {
            XValue rebuilt;
            if (!vector_with(obj, member, std::move(value), line, rebuilt)) return false;
            // The new vector goes back to the place the old one was read from;
            // that place was evaluated once, when the vector was read.
            if (!obj_place) return fail(line, "invalid assignment target");
            return store_place(*obj_place, std::move(rebuilt), line, frame, self, host);
        }
        case Kind::Object:
            object_put(obj.as_object(), name, std::move(value));
            return true;
        case Kind::Instance: {
            XInstance* inst = obj.as_instance();
            auto type = inst->field_type(name);
            if (!type)
                return fail(line,
                            fmt::format("`{}` has no field `{}`", inst->cls->name().text(), name));
            if (!check(*type, value, line, name)) return false;
            inst->set_field(name, std::move(value));
            return true;
        }
        case Kind::Module: {
            std::string setter = fmt::format("Set{}", name);
            Args one;
            one.push_back(std::move(value));
            auto res = host.call_module(obj.as_module_name().view(), setter, one);
            if (!res) return fail(line, std::move(res.error()));
            return true;
        }
        case Kind::Feature: {
            XFeature* f = obj.as_feature();
            auto res =
                host.set_field(FeatureRef{f->name.view(), f->entity}, name, std::move(value));
            if (!res)
                return fail(line, fmt::format("{}.{}: {}", f->name.view(), name, res.error()));
            return true;
        }
        default:
            return fail(line, fmt::format("cannot set `{}` on {}", name, obj.type_name()));
    }
}

bool Interp::assign(const Expr& target, XValue value, uint32_t line, CallFrame& frame,
                    ScriptHost& host) {
    switch (target.kind) {
        case ExprKind::NameRef:
            return assign_name(target.as<NameRef>().name, std::move(value), line, frame);
        case ExprKind::Member: {
            const auto& m = target.as<MemberExpr>();
            Place place;
            XValue obj;
            if (!eval_place(*m.object, frame, host, place, obj)) return false;
            return assign_member(obj, m.name, std::move(value), line, host, &place,
                                 frame.self.get(), &frame);
        }
        case ExprKind::Index: {
            const auto& ix = target.as<IndexExpr>();
            XValue obj, index;
            if (!eval(*ix.object, frame, host, obj)) return false;
            if (!eval(*ix.index, frame, host, index)) return false;
            return store_index(obj, index, std::move(value), line);
        }
        default:
            return fail(line, "invalid assignment target");
    }
}

bool Interp::store_index(const XValue& obj, const XValue& index, XValue value, uint32_t line) {
    switch (obj.kind()) {
        case Kind::Index: {
            XList* l = obj.as_list();
            XValue old;
            ExclusiveBorrow b(l->guard);
            auto pos = resolve_index(index, l->items.size());
            if (!pos) return fail(line, std::move(pos.error()));
            old = std::exchange(l->items[*pos], std::move(value));
            return true;
        }
        case Kind::Object:
            object_put(obj.as_object(), key_text(index), std::move(value));
            return true;
        default:
            return fail(line, fmt::format("cannot index-assign into {}", obj.type_name()));
    }
}

bool Interp::load_program(const Program& program, ScriptHost& host) {
    // Globals, classes and compiled code name things by this parse's symbols,
    // so the interpreter keeps them for as long as it lives.
    if (program.names &&
        std::find(kept_names_.begin(), kept_names_.end(), program.names) == kept_names_.end())
        kept_names_.push_back(program.names);
    for (const auto& s : program.statements) {
        if (const auto* c = s->as_if<ClassStmt>()) {
            Symbol name = c->decl->name;
            if (class_declarations_.count(name))
                return fail(c->decl->line,
                            fmt::format("class `{}` is declared twice", name.text()));
            class_declarations_.emplace(name, c->decl);
            class_order_.push_back(name);
        } else if (const auto* f = s->as_if<FunctionStmt>()) {
            set_global(f->decl->name, XType::builtin(XType::Any),
                       XValue::share_function(func_record(f->decl)));
        }
    }
    for (Symbol name : class_order_) {
        std::vector<Symbol> resolving;
        XClass* cls;
        if (!link_class(name, resolving, cls)) return false;
        set_global(name, XType::builtin(XType::Any), XValue::share_class(cls));
    }
    auto code = compile_program(program);
    return run_window(*code, nullptr, host) != Flow::Error;
}

std::expected<void, XError> Interp::run_program(const Program& program, ScriptHost& host) {
    if (!guarded([&] { return load_program(program, host); }))
        return std::unexpected(std::move(error_));
    return {};
}

}  // namespace zuv_x
