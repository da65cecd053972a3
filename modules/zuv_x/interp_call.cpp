// Calls of declared functions, classes and instances, member calls, calls of
// callable values and the built-in global functions.

#include <fmt/format.h>

#include "zuv_x/interp.hpp"
#include "zuv_x/rotation_module.hpp"

namespace zuv_x {

// Finds linked classes only: a name that is declared but not yet linked counts as unknown here.
// The pointer in `out` is borrowed from classes_, which keeps the record's reference.
bool Interp::find_class(Symbol name, uint32_t line, XClass*& out) {
    auto it = classes_.find(name);
    if (it == classes_.end()) return fail(line, fmt::format("unknown class `{}`", name.text()));
    out = it->second.get();
    return true;
}

// Links a class after its ancestors, depth first, and keeps the result in classes_, so a parent
// shared by several classes is linked once. `resolving` holds the names whose linking has begun
// but not ended, from the first class asked for down to the current one.
bool Interp::link_class(Symbol name, std::vector<Symbol>& resolving, XClass*& out) {
    if (auto it = classes_.find(name); it != classes_.end()) {
        out = it->second.get();
        return true;
    }
    auto decl_it = class_declarations_.find(name);
    if (decl_it == class_declarations_.end())
        return fail(0, fmt::format("unknown class `{}`", name.text()));
    ClassPtr decl = decl_it->second;
    // With A riding B and B riding A, linking A gives `resolving` = [A, B]. The parent step of B
    // then asks for A again, finds it in the list and fails at A's declaration instead of
    // recursing without end.
    for (Symbol r : resolving)
        if (r == name)
            return fail_at(decl->line, decl->column,
                           fmt::format("class `{}` RIDEs itself", name.text()));
    resolving.push_back(name);
    XClass* parent = nullptr;
    if (decl->parent) {
        if (!class_declarations_.count(*decl->parent))
            return fail_at(
                decl->line, decl->column,
                fmt::format("`{}` RIDEs unknown class `{}`", name.text(), decl->parent->text()));
        if (!link_class(*decl->parent, resolving, parent)) return false;
    }
    resolving.pop_back();
    // The record needs its parent's finished record, so it is made only now. A class whose parent
    // fails to link gets no entry in classes_.
    auto* cls = new XClass(decl, parent);
    classes_[name] = Ref<XClass>::adopt(cls);
    out = cls;
    return true;
}

// Builds an instance in two passes: field start values from the root class down to `cls`, then the
// `New` method with the arguments. `out` is written only when both succeed.
bool Interp::construct(XClass* cls, Args&& args, uint32_t line, ScriptHost& host, XValue& out) {
    auto* inst = new XInstance(cls);
    // Holds the new instance from here on, so each early return below releases it, while `inst`
    // stays usable as the raw THIS pointer.
    XValue holder = XValue::adopt_instance(inst);
    std::vector<const XClass*> chain;
    for (const XClass* c = cls; c; c = c->parent) chain.push_back(c);
    // The chain was gathered from `cls` upwards and is walked backwards, so an initialiser finds
    // the inherited fields, and those declared before its own, already set.
    for (size_t ci = chain.size(); ci-- > 0;) {
        for (const FieldDecl& fd : chain[ci]->decl->fields) {
            XValue v;
            if (fd.init) {
                // Initialisers run X code (a field may start as `NEW` of its
                // own class), so each one counts as a level of nesting like a
                // call does.
                if (call_depth_ >= kMaxCallDepth || stack_exhausted())
                    return fail(line, "too much recursion");
                // Compiled at the first construction and reused by later ones. The reference stays
                // valid while the initialiser runs, even if a nested construction adds entries,
                // because an unordered_map does not move its elements when it grows.
                auto& code = init_code_[&fd];
                if (!code) code = compile_value(*fd.init);
                Flow flow;
                {
                    DepthGuard depth(call_depth_);
                    flow = run_window(*code, inst, host);
                }
                if (flow == Flow::Error) return false;
                // give_ is shared by all running code, so the value is taken out before anything
                // else can run and replace it.
                v = std::move(give_);
                if (!check(fd.type, v, fd.line, fd.name)) return false;
            } else {
                v = fd.type.default_value();
            }
            // Declared before the borrow so that it is destroyed after it: a replaced value is
            // released only once the instance's guard is free again.
            XValue old;
            ExclusiveBorrow b(inst->guard);
            // A field declared again lower in the chain reuses the inherited entry. If a parent
            // has x = 1 and the child x = 2, both initialisers run and the instance ends with one
            // x, holding 2 under the child's type.
            if (XField* f = inst->find(fd.name)) {
                f->type = fd.type;
                old = std::exchange(f->value, std::move(v));
            } else {
                inst->fields.push_back(XField{fd.type, fd.name, std::move(v)});
            }
        }
    }
    static const Symbol kNew = Symbol::permanent("New");
    if (XFunc* ctor = cls->find_method(kNew)) {
        // Whatever `New` gives is dropped; the construction yields the instance.
        XValue ignored;
        if (!call_declared(ctor, inst, std::move(args), line, host, ignored)) return false;
    } else if (!args.empty()) {
        return fail(
            line, fmt::format("`{}` takes no arguments (add a `New` method)", cls->name().text()));
    }
    out = std::move(holder);
    return true;
}

// `callee` is taken by value, so it holds its function, instance or class during the call, even if
// the script overwrites the place it was read from.
bool Interp::call_value(XValue callee, Args&& args, uint32_t line, ScriptHost& host, XValue& out) {
    switch (callee.kind()) {
        case Kind::Function:
            return call_declared(callee.as_function(), nullptr, std::move(args), line, host, out);
        case Kind::Method:
            return call_declared(callee.as_function(), callee.as_instance(), std::move(args), line,
                                 host, out);
        case Kind::Class:
            return construct(callee.as_class(), std::move(args), line, host, out);
        case Kind::Builtin:
            return call_builtin(callee.as_builtin(), std::move(args), line, host, out);
        default:
            return fail(line, fmt::format("{} is not callable", callee.type_name()));
    }
}

namespace {

// A RANGE bound: an INTEGER or an integral FLOAT.
bool range_bound(const XValue& v, int64_t& out) {
    if (v.kind() == Kind::Integer) {
        out = v.as_int();
        return true;
    }
    if (v.kind() == Kind::Float && float_is_integral(v.as_float())) {
        out = float_to_int(v.as_float());
        return true;
    }
    return false;
}

}  // namespace

bool Interp::call_builtin(uint8_t index, Args&& args, uint32_t line, ScriptHost& host,
                          XValue& out) {
    std::string_view name = builtin_name(index);
    switch (index) {
        // The case numbers must match the positions behind builtin_name, since the index alone
        // picks the case.
        case 0: {  // RANGE
            if (args.size() != 1 && args.size() != 2)
                return fail(line, "RANGE(n) or RANGE(start, end)");
            // With one argument `start` stays 0, so RANGE(3) gives 0, 1, 2.
            int64_t start = 0, end = 0;
            if (args.size() == 1) {
                if (!range_bound(args[0], end)) return fail(line, "RANGE expects INTEGERs");
            } else {
                if (!range_bound(args[0], start) || !range_bound(args[1], end))
                    return fail(line, "RANGE expects INTEGERs");
            }
            // The difference of two int64 values may not fit in an int64, as with -9e18 and 9e18,
            // hence the wider type. A negative width passes the limit: RANGE(5, 2) has width -3
            // and gives an empty list.
            __int128 width = static_cast<__int128>(end) - static_cast<__int128>(start);
            if (width > 10'000'000) return fail(line, "RANGE is too large");
            out = make_range(start, end);
            return true;
        }
        case 1: {  // LENGTH
            if (args.size() != 1) return fail(line, "LENGTH(x) takes one argument");
            XValue subject = std::move(args[0]);
            // The value's own `Length` method decides what has a length, and its refusal becomes
            // the error text unchanged.
            auto res = XValue::call_method(subject, "Length", Args());
            if (!res) return fail(line, std::move(res.error()));
            out = std::move(*res);
            return true;
        }
        case 2: {  // TYPEOF
            if (args.size() != 1) return fail(line, "TYPEOF(x) takes one argument");
            out = XValue::string(args[0].type_name());
            return true;
        }
        // Every other index below kBuiltinCount is answered by the host, which gets the built-in's
        // name and not its number.
        default: {
            if (index >= kBuiltinCount) return fail(line, fmt::format("unknown builtin {}", name));
            auto res = host.features(name, args);
            if (!res) return fail(line, fmt::format("{}: {}", name, res.error()));
            out = std::move(*res);
            return true;
        }
    }
}

bool Interp::call_host_module(std::string_view module, Symbol name, std::span<const XValue> args,
                              uint32_t line, ScriptHost& host, XValue& out) {
    auto res = host.call_module(module, name.text(), args);
    if (!res) return fail(line, fmt::format("{}.{}: {}", module, name.text(), res.error()));
    out = std::move(*res);
    return true;
}

bool Interp::call_member(const XValue& receiver, Symbol name, Args&& args, uint32_t line,
                         ScriptHost& host, XValue& out) {
    switch (receiver.kind()) {
        case Kind::Instance: {
            XInstance* inst = receiver.as_instance();
            // Methods come first, so a field with the same name as a method can't be reached by a
            // call.
            if (XFunc* m = inst->cls->find_method(name))
                return call_declared(m, inst, std::move(args), line, host, out);
            // The field is copied out and the borrow ended before the call, because the callee may
            // itself write to this instance, which needs the guard.
            std::optional<XValue> field;
            {
                SharedBorrow b(inst->guard);
                if (XField* f = inst->find(name)) field = f->value;
            }
            if (field) return call_value(std::move(*field), std::move(args), line, host, out);
            return fail(line, fmt::format("`{}` has no method `{}`", inst->cls->name().text(),
                                          name.text()));
        }
        case Kind::Object: {
            XObject* o = receiver.as_object();
            std::optional<XValue> callee;
            {
                SharedBorrow b(o->guard);
                if (XObjectEntry* e = o->find(name.text())) {
                    Kind k = e->value.kind();
                    // Other kinds, classes included, don't count as callees here. An entry
                    // `Length` holding 5 therefore leaves the built-in method of that name
                    // reachable, whereas an instance field holding 5 would fail as not callable.
                    if (k == Kind::Function || k == Kind::Method || k == Kind::Builtin)
                        callee = e->value;
                }
            }
            if (callee) return call_value(std::move(*callee), std::move(args), line, host, out);
            break;
        }
        case Kind::Module: {
            std::string_view module = receiver.as_module_name().view();
            if (module == "Math") return call_math(name.text(), args, line, out);
            if (module == "Rotation") {
                auto res = Rotation::call(name.text(), args);
                if (!res) return fail(line, std::move(res.error()));
                out = std::move(*res);
                return true;
            }
            return call_host_module(module, name, args, line, host, out);
        }
        case Kind::Feature: {
            XFeature* f = receiver.as_feature();
            auto res =
                host.call_other_object(FeatureRef{f->name.view(), f->entity}, name.text(), args);
            if (!res)
                return fail(line,
                            fmt::format("{}.{}: {}", f->name.view(), name.text(), res.error()));
            out = std::move(*res);
            return true;
        }
        default:
            break;
    }
    // Reached by plain values and by objects without a callable entry of this name. The refusal is
    // bare text, so the line is added here.
    auto res = XValue::call_method(receiver, name.text(), std::move(args));
    if (!res) return fail(line, std::move(res.error()));
    out = std::move(*res);
    return true;
}

}  // namespace zuv_x
