// TAKE, the stores of assignments past the local slots, and program loading.

#include <algorithm>

#include <fmt/format.h>

#include "zuv_x/interp.hpp"
#include "zuv_x/parser.hpp"

namespace zuv_x {

namespace {

// The same rule as the reading side in interp_eval.cpp has. The two must stay alike, or a value
// stored under an index would not be found again by that index.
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

// Items are taken in order, and the first error stops the statement: modules bound and files run
// before it stay as they are.
Interp::Flow Interp::exec_import(const ImportStmt& s, ScriptHost& host) {
    for (const auto& item : s.items) {
        std::string_view name = item.name.text();
        if (item.kind == ImportItem::Module) {
            // Math and Rotation are accepted without asking the host; run_call_member likewise
            // keeps their calls away from the direct host path.
            if (name != "Math" && name != "Rotation" && !host.is_module(name)) {
                fail(s.line, fmt::format("unknown module `{}`", name));
                return Flow::Error;
            }
            // Module names are the few the host knows: kept for the process,
            // the value read at every call into the module counts no owner.
            set_global(item.name, XType::builtin(XType::Any),
                       XValue::module(Symbol::permanent(name).shared()));
            continue;
        }
        std::string path(name);
        // The path is entered before the file runs. A second TAKE of it is passed over, and so two
        // files that TAKE each other do not load one another without end.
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

// Looks in the scopes of the frame first; a name not found there goes on to assign_outer with the
// receiver of that frame.
bool Interp::assign_name(Symbol name, XValue value, uint32_t line, CallFrame& frame) {
    if (ScopeEntry* e = frame.find(name)) {
        if (!check(e->type, value, line, name)) return false;
        e->value = std::move(value);
        return true;
    }
    return assign_outer(name, std::move(value), line, frame.self.get(), nullptr);
}

// A field of the receiver wins over a global of the same name. `cell`, when given, is the global's
// cell found earlier and spares the lookup; a cell whose `present` is unset counts as an
// undeclared name.
bool Interp::assign_outer(Symbol name, XValue value, uint32_t line, XInstance* self,
                          GlobalCell* cell) {
    if (self) {
        std::optional<XType> type;
        {
            SharedBorrow b(self->guard);
            if (XField* f = self->find(name)) type = f->type;
        }
        // The type was copied out so that the check runs with no borrow held. The field is then
        // found anew under the exclusive borrow, and `old`, declared before that borrow, is
        // released after it.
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
        // These names are bound with type ANY, which would let any value in, so the kind now held
        // has to protect them.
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

// Puts a value back where a container was read from. A Member place is written without a place of
// its own container, so the way back goes one level: if that container is itself a VECTOR,
// assign_member refuses.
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
    const uint8_t axis = vector_axis(name);
    if (axis == 0) return fail(line, fmt::format("VECTOR has no field `{}`", name));
    if (!value.is_number()) return fail(line, "VECTOR components are numbers");
    // Works on a copy, so `obj` keeps its components: (1, 2, 3) with 9 for y gives (1, 9, 3) in
    // `out`.
    Vec3 p = obj.as_vector();
    (axis == 1 ? p.x : axis == 2 ? p.y : p.z) = value.number_value();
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
            // The type is tested here, before set_field, so a refused value leaves the field as it
            // was.
            if (!check(*type, value, line, name)) return false;
            inst->set_field(name, std::move(value));
            return true;
        }
        case Kind::Module: {
            // Modules have no fields to store into: assigning a member `Speed` calls the module's
            // `SetSpeed` with the value as its one argument, and what that call returns is
            // dropped.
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

bool Interp::store_index(const XValue& obj, const XValue& index, XValue value, uint32_t line) {
    switch (obj.kind()) {
        case Kind::Index: {
            XList* l = obj.as_list();
            // Declared before the borrow, so the replaced item is released after the borrow has
            // ended.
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

// Works in passes: functions are bound and classes noted, then classes are linked and bound, and
// only then do the statements run. Top-level code can therefore use a function or class declared
// further down. TAKE comes back here for each file while the statements of the taking program are
// still running.
bool Interp::load_program(const Program& program, ScriptHost& host) {
    // Globals, classes and compiled code name things by this parse's symbols,
    // so the interpreter keeps them for as long as it lives.
    if (program.names &&
        std::find(kept_names_.begin(), kept_names_.end(), program.names) == kept_names_.end())
        kept_names_.push_back(program.names);
    for (const auto& s : program.statements) {
        if (const auto* c = s->as_if<ClassStmt>()) {
            Symbol name = c->decl->name;
            // The table outlives one load, so a class in a taken file also clashes with one of the
            // same name in the program that takes it.
            if (class_declarations_.count(name))
                return fail_at(c->decl->line, c->decl->column,
                               fmt::format("class `{}` is declared twice", name.text()));
            class_declarations_.emplace(name, c->decl);
            class_order_.push_back(name);
        } else if (const auto* f = s->as_if<FunctionStmt>()) {
            set_global(f->decl->name, XType::builtin(XType::Any),
                       XValue::share_function(func_record(f->decl)));
        }
    }
    // The list keeps the classes of earlier loads too, so those go through link_class and are
    // bound again.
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
    // load_program reports through error_ and a bool; here that becomes a result the caller owns.
    if (!guarded([&] { return load_program(program, host); }))
        return std::unexpected(std::move(error_));
    return {};
}

}  // namespace zuv_x
