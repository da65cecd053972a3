// Expression evaluation: one rule per node kind, strictly left to right.

#include <fmt/format.h>

#include "zuv_x/int_ops.hpp"
#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

using detail::int_fast;
using detail::wrap;

// The key an index value stands for in an OBJECT.
std::string key_text(const XValue& index) {
    if (index.kind() == Kind::String) return std::string(index.as_text());
    return index.to_text();
}

// The one-character text of an ASCII character, made once per process.
const SharedText& ascii_char_text(char c) {
    static const auto table = [] {
        std::array<Symbol, 128> t{};
        for (int i = 0; i < 128; ++i)
            t[i] = Symbol::permanent(std::string_view(std::string(1, char(i))));
        return t;
    }();
    return table[static_cast<unsigned char>(c) & 0x7F].shared();
}

}  // namespace

bool Interp::eval_arguments(const ExprList& exprs, CallFrame& frame, ScriptHost& host, Args& out) {
    out.reserve(exprs.size());
    for (const auto& e : exprs) {
        XValue v;
        if (!eval(*e, frame, host, v)) return false;
        out.push_back(std::move(v));
    }
    return true;
}

bool Interp::eval(const Expr& e, CallFrame& frame, ScriptHost& host, XValue& out) {
    switch (e.kind) {
        case ExprKind::IntLit:
            out.set_integer(e.as<IntLit>().value);
            return true;
        case ExprKind::FloatLit:
            out.set_number(e.as<FloatLit>().value);
            return true;
        case ExprKind::TextLit:
            out = XValue::string(e.as<TextLit>().value);
            return true;
        case ExprKind::BoolLit:
            out.set_boolean(e.as<BoolLit>().value);
            return true;
        case ExprKind::NullLit:
            out = XValue();
            return true;
        case ExprKind::NameRef: {
            Symbol name = e.as<NameRef>().name;
            // Locals first, inline: the commonest lookup of all.
            if (ScopeEntry* s = frame.find(name)) {
                out = s->value;
                return true;
            }
            return lookup_outer(name, e.line, frame.self.get(), host, out);
        }
        case ExprKind::Binary: {
            const auto& b = e.as<BinaryExpr>();
            if (b.chain > kChainInLoop) [[unlikely]]
                return eval_chain(b, frame, host, out);
            XValue l;
            if (!eval(*b.left, frame, host, l)) return false;
            if (b.op == BinaryOp::And || b.op == BinaryOp::Or) {
                bool lt = l.is_truthy();
                if (b.op == BinaryOp::And ? !lt : lt) {
                    out = XValue::boolean(lt);
                    return true;
                }
                XValue r;
                if (!eval(*b.right, frame, host, r)) return false;
                out = XValue::boolean(r.is_truthy());
                return true;
            }
            XValue r;
            if (!eval(*b.right, frame, host, r)) return false;
            if (l.kind() == Kind::Integer && r.kind() == Kind::Integer &&
                int_fast(b.op, l.as_int(), r.as_int(), out))
                return true;
            return binary_slow(b, l, r, out);
        }
        case ExprKind::Call:
            return eval_call(e.as<CallExpr>(), frame, host, out);
        case ExprKind::Member: {
            const auto& m = e.as<MemberExpr>();
            XValue obj;
            if (!eval(*m.object, frame, host, obj)) return false;
            return member_of(obj, m.name, m.line, host, out);
        }
        case ExprKind::Index: {
            const auto& ix = e.as<IndexExpr>();
            XValue obj, index;
            if (!eval(*ix.object, frame, host, obj)) return false;
            if (!eval(*ix.index, frame, host, index)) return false;
            return index_of(obj, index, ix.line, out);
        }
        default:
            return eval_cold(e, frame, host, out);
    }
}

bool Interp::eval_cold(const Expr& e, CallFrame& frame, ScriptHost& host, XValue& out) {
    switch (e.kind) {
        case ExprKind::This:
            if (!frame.self) return fail(e.line, "THIS is only available inside a class");
            out = XValue::share_instance(frame.self.get());
            return true;
        case ExprKind::ListLit: {
            Args items;
            if (!eval_arguments(e.as<ListLit>().items, frame, host, items)) return false;
            out = XValue::from_list(std::move(items));
            return true;
        }
        case ExprKind::ObjectLit: {
            const auto& lit = e.as<ObjectLit>();
            auto* obj = new XObject();
            XValue holder = XValue::adopt_object(obj);
            obj->entries.reserve(lit.entries.size());
            for (const auto& entry : lit.entries) {
                XValue v;
                if (!eval(*entry.value, frame, host, v)) return false;
                obj->entries.push_back(XObjectEntry{entry.key.shared(), std::move(v)});
            }
            obj->account();
            out = std::move(holder);
            return true;
        }
        case ExprKind::Unary: {
            const auto& u = e.as<UnaryExpr>();
            XValue v;
            if (!eval(*u.operand, frame, host, v)) return false;
            if (u.op == UnaryOp::Not) {
                out = XValue::boolean(!v.is_truthy());
                return true;
            }
            switch (v.kind()) {
                case Kind::Integer:
                    out = XValue::integer(wrap(0 - uint64_t(v.as_int())));
                    return true;
                case Kind::Float:
                    out = XValue::number(-v.as_float());
                    return true;
                case Kind::Vector: {
                    const Vec3& p = v.as_vector();
                    out = XValue::vector(-p.x, -p.y, -p.z);
                    return true;
                }
                default:
                    return fail(e.line, fmt::format("cannot negate {}", v.type_name()));
            }
        }
        case ExprKind::NewExpr: {
            const auto& n = e.as<NewExpr>();
            XClass* cls;
            if (!find_class(n.class_name, e.line, cls)) return false;
            Ref<XClass> keep = Ref<XClass>::share(cls);
            Args args = take_args();
            if (!eval_arguments(n.args, frame, host, args)) return false;
            return construct(cls, std::move(args), e.line, host, out);
        }
        case ExprKind::TypeCall: {
            const auto& t = e.as<TypeCall>();
            Args args;
            if (!eval_arguments(t.args, frame, host, args)) return false;
            auto res = convert_to_type(t.type, std::move(args));
            if (!res) return fail(e.line, std::move(res.error()));
            out = std::move(*res);
            return true;
        }
        case ExprKind::Spawn: {
            const auto& s = e.as<SpawnExpr>();
            Args args;
            if (!eval_arguments(s.args, frame, host, args)) return false;
            auto res = host.spawn(args, s.invoke);
            if (!res)
                return fail(e.line, fmt::format("{}: {}", s.invoke ? "INVOKE" : "INSTANTIATE",
                                                res.error()));
            out = std::move(*res);
            return true;
        }
        case ExprKind::Exist: {
            XValue v;
            if (!eval(*e.as<ExistExpr>().operand, frame, host, v)) return false;
            out = XValue::boolean(!v.is_null());
            return true;
        }
        default:
            break;
    }
    return fail(e.line, "unknown expression");
}

// A long run of binary operators, evaluated bottom-up in a loop with the
// same order and rules as the recursive case.
bool Interp::eval_chain(const BinaryExpr& top, CallFrame& frame, ScriptHost& host, XValue& out) {
    std::vector<const BinaryExpr*> spine;
    spine.reserve(top.chain);
    for (const Expr* e = &top; e->kind == ExprKind::Binary; e = e->as<BinaryExpr>().left.get())
        spine.push_back(&e->as<BinaryExpr>());
    XValue acc;
    if (!eval(*spine.back()->left, frame, host, acc)) return false;
    for (size_t i = spine.size(); i-- > 0;) {
        const BinaryExpr& b = *spine[i];
        XValue result;
        if (b.op == BinaryOp::And || b.op == BinaryOp::Or) {
            bool lt = acc.is_truthy();
            if (b.op == BinaryOp::And ? !lt : lt) {
                result = XValue::boolean(lt);
            } else {
                XValue r;
                if (!eval(*b.right, frame, host, r)) return false;
                result = XValue::boolean(r.is_truthy());
            }
        } else {
            XValue r;
            if (!eval(*b.right, frame, host, r)) return false;
            if (!(acc.kind() == Kind::Integer && r.kind() == Kind::Integer &&
                  int_fast(b.op, acc.as_int(), r.as_int(), result)) &&
                !binary_slow(b, acc, r, result))
                return false;
        }
        acc = std::move(result);
    }
    out = std::move(acc);
    return true;
}

bool Interp::binary_slow(const BinaryExpr& b, const XValue& l, const XValue& r, XValue& out) {
    auto res = XValue::binary_op(b.op, l, r);
    if (!res) return fail(b.line, std::move(res.error()));
    out = std::move(*res);
    return true;
}

bool Interp::eval_call(const CallExpr& c, CallFrame& frame, ScriptHost& host, XValue& out) {
    if (const auto* m = c.callee->as_if<MemberExpr>()) {
        XValue receiver;
        if (!eval(*m->object, frame, host, receiver)) return false;
        Args args = take_args();
        if (!eval_arguments(c.args, frame, host, args)) return false;
        return call_member(receiver, m->name, std::move(args), c.line, host, out);
    }
    XValue callee;
    if (!eval(*c.callee, frame, host, callee)) return false;
    Args args = take_args();
    if (!eval_arguments(c.args, frame, host, args)) return false;
    return call_value(std::move(callee), std::move(args), c.line, host, out);
}

bool Interp::member_of(const XValue& obj, Symbol member, uint32_t line, ScriptHost& host,
                       XValue& out) {
    std::string_view name = member.text();
    switch (obj.kind()) {
        case Kind::Vector: {
            const Vec3& p = obj.as_vector();
            if (name == "x" || name == "X") {
                out = XValue::number(p.x);
                return true;
            }
            if (name == "y" || name == "Y") {
                out = XValue::number(p.y);
                return true;
            }
            if (name == "z" || name == "Z") {
                out = XValue::number(p.z);
                return true;
            }
            break;
        }
        case Kind::Object: {
            XObject* o = obj.as_object();
            SharedBorrow b(o->guard);
            XObjectEntry* entry = o->find(name);
            out = entry ? entry->value : XValue();
            return true;
        }
        case Kind::Instance: {
            XInstance* inst = obj.as_instance();
            {
                SharedBorrow b(inst->guard);
                if (XField* f = inst->find(member)) {
                    out = f->value;
                    return true;
                }
            }
            if (XFunc* fn = inst->cls->find_method(member)) {
                out = XValue::method(inst, fn);
                return true;
            }
            return fail(line,
                        fmt::format("`{}` has no field `{}`", inst->cls->name().text(), name));
        }
        case Kind::Module:
            return call_member(obj, member, Args(), line, host, out);
        case Kind::Feature: {
            XFeature* f = obj.as_feature();
            auto res = host.get_field(FeatureRef{f->name.view(), f->entity}, name);
            if (!res)
                return fail(line, fmt::format("{}.{}: {}", f->name.view(), name, res.error()));
            out = std::move(*res);
            return true;
        }
        default:
            break;
    }
    auto res = XValue::call_method(obj, name, Args());
    if (!res) return fail(line, std::move(res.error()));
    out = std::move(*res);
    return true;
}

bool Interp::index_of(const XValue& obj, const XValue& index, uint32_t line, XValue& out) {
    switch (obj.kind()) {
        case Kind::Index: {
            XList* l = obj.as_list();
            SharedBorrow b(l->guard);
            auto pos = resolve_index(index, l->items.size());
            if (!pos) return fail(line, std::move(pos.error()));
            out = l->items[*pos];
            return true;
        }
        case Kind::String: {
            const SharedText& text = obj.as_shared_text();
            if (text.is_ascii()) {
                auto pos = resolve_index(index, text.size());
                if (!pos) return fail(line, std::move(pos.error()));
                out = XValue::string(ascii_char_text(text.view()[*pos]));
                return true;
            }
            auto chars = utf8_chars(text.view());
            auto pos = resolve_index(index, chars.size());
            if (!pos) return fail(line, std::move(pos.error()));
            out = XValue::string(chars[*pos]);
            return true;
        }
        case Kind::Vector: {
            auto pos = resolve_index(index, 3);
            if (!pos) return fail(line, std::move(pos.error()));
            const Vec3& p = obj.as_vector();
            out = XValue::number(*pos == 0 ? p.x : *pos == 1 ? p.y : p.z);
            return true;
        }
        case Kind::Object: {
            XObject* o = obj.as_object();
            std::string key = key_text(index);
            SharedBorrow b(o->guard);
            XObjectEntry* entry = o->find(key);
            out = entry ? entry->value : XValue();
            return true;
        }
        default:
            return fail(line, fmt::format("cannot index into {}", obj.type_name()));
    }
}

}  // namespace zuv_x
