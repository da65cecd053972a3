// Reading a member or an element of a value.

#include <fmt/format.h>

#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

// The key an index value stands for in an OBJECT.
std::string key_text(const XValue& index) {
    // A String index is used as it is and any other kind by its text, so a value and a String that
    // spells it reach the same entry.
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
    // The mask keeps the position inside the 128 entries whatever byte comes in; index_of asks
    // only for characters of a text it has found to be ASCII.
    return table[static_cast<unsigned char>(c) & 0x7F].shared();
}

}  // namespace

// Kinds without a case of their own, and a VECTOR member that is no axis, leave the switch for
// call_method with no arguments, so a method can be named without parentheses. Reading a member of
// a module is likewise a call without arguments.
bool Interp::member_of(const XValue& obj, Symbol member, uint32_t line, ScriptHost& host,
                       XValue& out) {
    std::string_view name = member.text();
    switch (obj.kind()) {
        case Kind::Vector: {
            const Vec3& p = obj.as_vector();
            const uint8_t axis = vector_axis(name);
            if (axis == 0) break;
            out = XValue::number(axis == 1 ? p.x : axis == 2 ? p.y : p.z);
            return true;
        }
        case Kind::Object: {
            XObject* o = obj.as_object();
            SharedBorrow b(o->guard);
            XObjectEntry* entry = o->find(name);
            // An absent key reads as NULL and is no error; index_of keeps the same rule.
            out = entry ? entry->value : XValue();
            return true;
        }
        case Kind::Instance: {
            XInstance* inst = obj.as_instance();
            {
                // Fields come before methods of the same name. The borrow ends with this block,
                // before the class is searched and a method value is made.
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
            // The position is worked out under the same borrow that reads the item, so the size it
            // was tested against still holds.
            auto pos = resolve_index(index, l->items.size());
            if (!pos) return fail(line, std::move(pos.error()));
            out = l->items[*pos];
            return true;
        }
        case Kind::String: {
            const SharedText& text = obj.as_shared_text();
            // In ASCII text a byte position is a character position, so the byte count is the
            // bound and the shared one-character texts serve. Other text is counted and cut by
            // characters.
            if (text.is_ascii()) {
                auto pos = resolve_index(index, text.size());
                if (!pos) return fail(line, std::move(pos.error()));
                out = XValue::string(ascii_char_text(text.view()[*pos]));
                return true;
            }
            auto pos = resolve_index(index, text.char_count());
            if (!pos) return fail(line, std::move(pos.error()));
            out = XValue::string(text.char_at(*pos));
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
            // Made before the borrow starts, so that no index, not even the object itself, is
            // turned into text while the object is borrowed.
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
