// Object lookup, world positions and value conversions for Diagrams.

#include "zuv_diagram/objects.hpp"

#include <vector>

#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_diagram {

using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamedata::Value;
using zuv_gamesys::ScriptValue;

// Lets Diagrams name, find and move scene objects, and carries values between the Diagram, script
// and field types. Paths join names from the root down with slashes, and lookup walks the same
// form back, taking the first match at each level. World positions are read from the global
// matrix, and a move updates both the local and the global transform. An object without a name is
// shown as "object", a label that lookup doesn't match.
std::string object_name(const World& world, Entity entity) {
    if (auto name = world.get<zuv_scene::Name>(entity)) return name->value;
    return "object";
}

std::string object_path(const World& world, Entity entity) {
    std::vector<std::string> names;
    std::optional<Entity> at = entity;
    // A parent chain is acyclic in a well-formed world; the bound only
    // keeps a corrupted one from hanging the frame.
    for (std::size_t guard = 0; at && guard < 100000; ++guard) {
        names.push_back(object_name(world, *at));
        auto parent = world.get<zuv_scene::Parent>(*at);
        at = parent ? std::optional(parent->entity) : std::nullopt;
    }
    std::string out;
    // Names were gathered from the object upwards, so lamp, room, house is joined in reverse as
    // house/room/lamp.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += *it;
    }
    return out;
}

// There is no backtracking: with two roots of the same name, only the first is searched for the
// rest of the path.
std::optional<Entity> find_object(const World& world, std::string_view path) {
    std::vector<std::string_view> parts;
    // Yields at least one part, so parts[0] below is valid even for an empty path. "a/b" gives "a"
    // and "b"; "a/" gives "a" and an empty part.
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(
            path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    const auto named = [&](Entity e, std::string_view name) {
        auto n = world.get<zuv_scene::Name>(e);
        return n && n->value == name;
    };
    std::optional<Entity> current;
    for (Entity root : zuv_scene::roots(world)) {
        if (named(root, parts[0])) {
            current = root;
            break;
        }
    }
    for (std::size_t i = 1; current && i < parts.size(); ++i) {
        std::optional<Entity> next;
        for (Entity child : zuv_scene::children_of(world, *current)) {
            if (named(child, parts[i])) {
                next = child;
                break;
            }
        }
        current = next;
    }
    if (current) return current;
    // Only a bare name gets this second chance, after the roots have been tried. A path with a
    // slash must match at every level.
    if (parts.size() == 1) return zuv_scene::find_by_name(world, path);
    return std::nullopt;
}

// The translation sits in column 3 of the matrix, with at() taking the column first. Without a
// GlobalTransform the result is a default Vec3.
zuv_base::Vec3 world_position(const World& world, Entity entity) {
    if (auto g = world.get<zuv_scene::GlobalTransform>(entity))
        return {g->matrix.at(3, 0), g->matrix.at(3, 1), g->matrix.at(3, 2)};
    return {};
}

// Converts the point into the parent's space, since Transform is relative to the parent. With an
// unrotated, unscaled parent at (10, 0, 0), the point (12, 0, 0) becomes the local translation (2,
// 0, 0). The parent's GlobalTransform must be current for this to hold.
bool set_world_position(World& world, Entity entity, zuv_base::Vec3 point) {
    zuv_base::Mat4 to_parent;
    if (auto parent = world.get<zuv_scene::Parent>(entity)) {
        if (auto g = world.get<zuv_scene::GlobalTransform>(parent->entity))
            to_parent = zuv_base::inverse(g->matrix);
    }
    const zuv_base::Mat4& m = to_parent;
    const zuv_base::Vec3 local{
        m.at(0, 0) * point.x + m.at(1, 0) * point.y + m.at(2, 0) * point.z + m.at(3, 0),
        m.at(0, 1) * point.x + m.at(1, 1) * point.y + m.at(2, 1) * point.z + m.at(3, 1),
        m.at(0, 2) * point.x + m.at(1, 2) * point.y + m.at(2, 2) * point.z + m.at(3, 2)};
    if (auto t = world.get_mut<zuv_scene::Transform>(entity)) t->translation = local;
    // Writing the global matrix as well lets world_position return the new point straight away.
    // Matrices of child objects are not touched here. The result tells whether the entity had a
    // GlobalTransform, not whether its Transform was changed.
    if (auto g = world.get_mut<zuv_scene::GlobalTransform>(entity)) {
        g->matrix.at(3, 0) = point.x;
        g->matrix.at(3, 1) = point.y;
        g->matrix.at(3, 2) = point.z;
        g->matrix.at(3, 3) = 1.0f;
        return true;
    }
    return false;
}

// Colours and entities have no case here and give nullopt, so callers must handle that. Vector
// components widen from float to double.
std::optional<zuv_gamesys::FieldValue> value_to_field_value(const Value& value) {
    using F = zuv_gamesys::FieldValue;
    if (auto* b = value.get_if<bool>()) return F{*b};
    if (auto* i = value.get_if<std::int64_t>()) return F{*i};
    if (auto* f = value.get_if<double>()) return F{*f};
    if (auto* s = value.get_if<std::string>()) return F{*s};
    if (auto* v = value.get_if<zuv_base::Vec3>())
        return F{F::Vector{double(v->x), double(v->y), double(v->z)}};
    return std::nullopt;
}

std::optional<ScriptValue> value_to_script_value(const Value& value) {
    if (auto* b = value.get_if<bool>()) return ScriptValue{*b};
    if (auto* i = value.get_if<std::int64_t>()) return ScriptValue{*i};
    if (auto* f = value.get_if<double>()) return ScriptValue{*f};
    if (auto* s = value.get_if<std::string>()) return ScriptValue{*s};
    if (auto* c = value.get_if<zuv_gamedata::Color>())
        return ScriptValue{zuv_base::Vec4{c->r, c->g, c->b, c->a}};
    if (auto* v = value.get_if<zuv_base::Vec3>()) return ScriptValue{*v};
    // The outer pointer says the value is of entity type; the optional inside may still be empty.
    // An empty reference thus becomes an Object without an entity, not a failed conversion.
    if (auto* e = value.get_if<std::optional<Entity>>())
        return ScriptValue{ScriptValue::Object{*e}};
    return std::nullopt;
}

// Needs no failure result, as each alternative has an overload. A Vec4 comes back as a colour, x
// to w being r, g, b, a, which mirrors value_to_script_value.
Value script_value_to_value(const ScriptValue& value) {
    struct ToValue {
        Value operator()(bool b) const { return Value::boolean(b); }
        Value operator()(std::int64_t i) const { return Value::integer(i); }
        Value operator()(double f) const { return Value::floating(f); }
        Value operator()(const std::string& s) const { return Value::text(s); }
        Value operator()(const zuv_base::Vec3& v) const { return Value::vector3(v); }
        Value operator()(const zuv_base::Vec4& c) const {
            return Value::color({c.x, c.y, c.z, c.w});
        }
        Value operator()(const ScriptValue::Object& o) const { return Value::entity(o.entity); }
    };
    return std::visit(ToValue{}, value.value);
}

// Returns a copy of the first field with that name, so the caller holds no pointer into the span.
std::optional<zuv_script::ScriptFieldInfo> find_script_field(
    std::span<const zuv_script::ScriptFieldInfo> fields, std::string_view name) {
    for (const auto& f : fields)
        if (f.name == name) return f;
    return std::nullopt;
}

}  // namespace zuv_diagram
