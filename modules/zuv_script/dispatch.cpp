// Routing of host module calls, and the argument readers, result builders
// and geometry that every module shares.

#include "zuv_script/dispatch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/host_math.hpp"

namespace zuv_script {

using zuv_x::Kind;

// `current` is the object the call acts on and can differ from the context's own:
// call_other_object, get_field and set_field pass the feature's object. Functions in the module's
// table win over its fallback.
HostResult dispatch_module_call(HostContext& ctx, Entity current, std::string_view module,
                                std::string_view function, std::span<const XValue> args) {
    // The liveness test comes first: a call from a destroyed object fails
    // the same way whatever module it names.
    if (!ctx.world.is_alive(current)) return host_error(std::string(kObjectGone));
    const HostModule* m = find_host_module(module);
    if (!m) return host_error(fmt::format("unknown module `{}`", module));
    ModuleCall call{ctx, current, module, function, args};
    // Names of one length mostly differ in their first letter: compared
    // before the bytes, that spares most of the comparisons.
    for (const ModuleFunction& f : m->functions) {
        // Testing for an empty name protects both [0] reads, because the sizes are already known
        // to be equal.
        if (f.name.size() == function.size() && !function.empty() && f.name[0] == function[0] &&
            f.name == function)
            return f.fn(call);
    }
    // The fallback receives the same call with the function name in it, so it can resolve names
    // that the table does not list, or refuse them itself.
    if (m->fallback) return m->fallback(call);
    return host_error(fmt::format("unknown member `{}`", function));
}

// Nothing is looked up here: the value just pairs a name with an id. Whether the object is alive
// is tested when the feature is used.
XValue make_feature_value(std::string_view name, Entity e) {
    return XValue::feature(name, entity_id(e));
}

namespace {

zuv_x::SharedText key(std::string_view k) {
    return zuv_x::Symbol::intern(k).shared();
}

}  // namespace

// The normal is passed on as the hit holds it, unlike in contact_object, which turns it by the
// side.
XValue raycast_hit_object(const HitRecord& hit) {
    std::vector<std::pair<zuv_x::SharedText, XValue>> entries;
    entries.reserve(4);
    entries.emplace_back(key("Entity"), entity_value(hit.entity));
    entries.emplace_back(key("Distance"), number_value(hit.distance));
    entries.emplace_back(key("Point"), vector_value(hit.point));
    entries.emplace_back(key("Normal"), vector_value(hit.normal));
    return XValue::from_object(std::move(entries));
}

// Each get_if is dereferenced without a test, which relies on kind() naming the type actually
// stored. A color comes out as a list of four numbers, the form x_value_to_data_value reads back
// as a color.
XValue event_value_to_x(const zuv_gamedata::Value& value) {
    using zuv_gamedata::ValueKind;
    switch (value.kind()) {
        case ValueKind::Bool:
            return XValue::boolean(*value.get_if<bool>());
        case ValueKind::Int:
            return XValue::integer(*value.get_if<std::int64_t>());
        case ValueKind::Float:
            return XValue::number(*value.get_if<double>());
        case ValueKind::Text:
            return XValue::string(std::string_view(*value.get_if<std::string>()));
        case ValueKind::Vector3:
            return vector_value(*value.get_if<Vec3>());
        case ValueKind::Color: {
            const auto& c = *value.get_if<zuv_gamedata::Color>();
            return XValue::from_list(
                {number_value(c.r), number_value(c.g), number_value(c.b), number_value(c.a)});
        }
        case ValueKind::Entity: {
            const auto& e = *value.get_if<std::optional<Entity>>();
            // An empty entity reference and a kind without a case both become NULL, so the script
            // can't tell them apart.
            return e ? entity_value(*e) : XValue::null();
        }
        default:
            return XValue::null();
    }
}

// ---- Argument readers -------------------------------------------------------

std::expected<Entity, std::string> read_entity_arg(const World& world, const XValue& value) {
    std::int64_t id;
    if (value.kind() == Kind::Integer) {
        id = value.as_int();
    } else if (value.kind() == Kind::Float && zuv_x::float_is_integral(value.as_float())) {
        // A FLOAT with a whole value is taken as an id: 12.0 reads as 12, while 12.5 gets the type
        // error.
        id = zuv_x::float_to_int(value.as_float());
    } else {
        return std::unexpected(std::string("expected an entity id (INTEGER)"));
    }
    const Entity e = entity_from_id(id);
    // The id itself is not range-checked before conversion; this test rejects numbers that name no
    // living entity.
    if (!world.is_alive(e)) return std::unexpected(fmt::format("entity {} does not exist", id));
    return e;
}

std::expected<float, std::string> read_number_arg(const XValue& value, std::string_view name) {
    // A float holds whole numbers exactly up to 16777216, so 16777217 reads as 16777216.
    if (value.kind() == Kind::Integer)
        return static_cast<float>(static_cast<double>(value.as_int()));
    if (value.kind() == Kind::Float) return static_cast<float>(value.as_float());
    return std::unexpected(fmt::format("{} must be a number, got {}", name, value.type_name()));
}

// A null pointer, meaning no argument, is an error just like a wrong kind; no default is put in
// its place.
std::expected<float, std::string> read_optional_number(const XValue* value, std::string_view name) {
    if (value && value->is_number()) return static_cast<float>(value->number_value());
    return std::unexpected(fmt::format("{} must be a number", name));
}

namespace {

// The caller must have checked that the value is a VECTOR.
Vec3 to_vec3(const XValue& v) {
    const zuv_x::Vec3& p = v.as_vector();
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

}  // namespace

std::expected<Vec3, std::string> read_vector_arg(const XValue* value, std::string_view name) {
    if (value && value->kind() == Kind::Vector) return to_vec3(*value);
    return std::unexpected(fmt::format("{} must be a VECTOR", name));
}

std::expected<Vec3, std::string> read_vector_args(std::span<const XValue> args) {
    if (args.size() == 1 && args[0].kind() == Kind::Vector) return to_vec3(args[0]);
    // A single argument that is not a VECTOR ends here too, since one number is not enough.
    if (args.size() != 2 && args.size() != 3)
        return std::unexpected(std::string("expected a VECTOR or (x, y, z)"));
    static constexpr std::string_view names[] = {"x", "y", "z"};
    // The zeros supply a z that was not given: (3, 4) becomes (3, 4, 0).
    float out[3] = {0, 0, 0};
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto n = read_number_arg(args[i], names[i]);
        if (!n) return std::unexpected(std::move(n.error()));
        out[i] = *n;
    }
    return Vec3{out[0], out[1], out[2]};
}

// The argument count picks the form: one or two must start with a VECTOR, three or four must be
// numbers. Components are not limited to a range.
std::expected<Vec4, std::string> read_color_args(std::span<const XValue> args) {
    const std::string shape_error = "expected (r, g, b), (r, g, b, a) or a VECTOR";
    switch (args.size()) {
        case 1:
        case 2: {
            if (args[0].kind() != Kind::Vector) return std::unexpected(shape_error);
            const Vec3 v = to_vec3(args[0]);
            // A VECTOR carries no alpha, so it is opaque unless a second argument says otherwise.
            float alpha = 1.0f;
            if (args.size() == 2) {
                auto a = read_number_arg(args[1], "alpha");
                if (!a) return std::unexpected(std::move(a.error()));
                alpha = *a;
            }
            return Vec4{v.x, v.y, v.z, alpha};
        }
        case 3:
        case 4: {
            static constexpr std::string_view names[] = {"r", "g", "b", "a"};
            // The last element stays 1 when just r, g and b are given.
            float c[4] = {0, 0, 0, 1.0f};
            for (std::size_t i = 0; i < args.size(); ++i) {
                auto n = read_number_arg(args[i], names[i]);
                if (!n) return std::unexpected(std::move(n.error()));
                c[i] = *n;
            }
            return Vec4{c[0], c[1], c[2], c[3]};
        }
        default:
            return std::unexpected(shape_error);
    }
}

namespace {

// The layer bit of an integral number, or none.
std::optional<std::uint32_t> layer_bit(const XValue& v) {
    std::int64_t n;
    if (v.kind() == Kind::Integer) {
        n = v.as_int();
    } else if (v.kind() == Kind::Float && zuv_x::float_is_integral(v.as_float())) {
        n = zuv_x::float_to_int(v.as_float());
    } else {
        return std::nullopt;
    }
    // Clamping keeps the shift inside the 32 bits, where a larger or negative one would be
    // undefined. Layer 3 gives 8; 40 counts as layer 31 and -3 as layer 0.
    n = std::clamp<std::int64_t>(n, 0, 31);
    return std::uint32_t{1} << n;
}

}  // namespace

std::expected<std::uint32_t, std::string> read_layer_mask(const XValue* value) {
    const std::string error = "layers are numbers 0-31";
    // No argument or NULL selects all layers, whereas an empty list leaves the mask at 0 and
    // selects none.
    if (!value || value->is_null()) return ~std::uint32_t{0};
    if (value->kind() == Kind::Index) {
        std::uint32_t mask = 0;
        zuv_x::XList* list = value->as_list();
        zuv_x::SharedBorrow borrow(list->guard);
        for (const XValue& item : list->items) {
            auto bit = layer_bit(item);
            if (!bit) return std::unexpected(error);
            // Bits are merged with or, so a repeated layer changes nothing: {0, 3, 3} gives 1 | 8
            // = 9.
            mask |= *bit;
        }
        return mask;
    }
    if (auto bit = layer_bit(*value)) return *bit;
    return std::unexpected(error);
}

// The result is a view and not a copy, so the arguments must outlive it. Arguments after the first
// are ignored here.
std::expected<std::string_view, std::string> read_key_name(std::span<const XValue> args,
                                                           std::string_view function) {
    if (!args.empty() && args[0].kind() == Kind::String) return args[0].as_text();
    return std::unexpected(fmt::format("{}(\"Key\") expects a key name", function));
}

// ---- Texts --------------------------------------------------------------------

std::string value_to_text(const XValue& value) {
    if (value.kind() == Kind::String) return std::string(value.as_text());
    return value.to_text();
}

std::string entity_display_name(const World& world, Entity e) {
    // The name is returned even when it is empty; the entity's own text form stands in when there
    // is no Name component.
    if (auto name = world.get<zuv_scene::Name>(e)) return name->value;
    return zuv_ecs::to_string(e);
}

// ---- Geometry -----------------------------------------------------------------

Mat4 entity_world_matrix(const World& world, Entity e) {
    // Local matrices from the object up to its root, multiplied root first.
    std::vector<Mat4> chain;
    // The walk multiplies the Transforms as they are now, so a change made since the last
    // propagation already counts, which a cached GlobalTransform would miss.
    Entity at = e;
    for (;;) {
        auto transform = world.get<zuv_scene::Transform>(at);
        if (!transform) {
            // Only an empty chain means that the object itself lacks a Transform; its cached
            // matrix, or identity, is then the answer.
            if (chain.empty()) {
                if (auto global = world.get<zuv_scene::GlobalTransform>(at)) return global->matrix;
                return Mat4::identity();
            }
            // A parent without Transform contributes nothing.
            break;
        }
        chain.push_back(transform->to_matrix());
        auto parent = world.get<zuv_scene::Parent>(at);
        // The hierarchy has no cycles; the bound only keeps a broken world
        // from looping forever.
        if (!parent || chain.size() > 100000) break;
        at = parent->entity;
    }
    // The loop can't end with an empty chain, because that case returned above, so back() is valid
    // and holds the topmost matrix.
    Mat4 result = chain.back();
    // For {child, parent, root} this gives root * parent * child; with a single entry the loop
    // does not run.
    for (std::size_t i = chain.size() - 1; i-- > 0;) result = result * chain[i];
    return result;
}

std::optional<Quat> look_rotation(Vec3 direction, Vec3 up) {
    const float len = std::sqrt(zuv_base::dot(direction, direction));
    const float inv = 1.0f / len;
    // A zero direction makes inv infinite and an infinite one makes it 0; both give no rotation,
    // as does a non-number.
    if (!std::isfinite(inv) || !(inv > 0.0f)) return std::nullopt;
    const Vec3 dir = direction * inv;
    Vec3 right = zuv_base::cross(dir, up);
    // A tiny cross product means that `up` is nearly parallel to the direction, or itself close to
    // zero. The substitute is y, or z when the direction is close to vertical, so it is never
    // parallel: for direction (0, 1, 0) it is (0, 0, 1), which gives right (1, 0, 0).
    if (zuv_base::dot(right, right) < 1e-8f) {
        const Vec3 fallback = std::fabs(dir.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        right = zuv_base::cross(dir, fallback);
    }
    right = zuv_base::normalize(right);
    // Already of unit length, since right and dir are perpendicular unit vectors.
    const Vec3 up2 = zuv_base::cross(right, dir);
    // The third axis is -dir, so the local -z axis points along the direction, the same convention
    // as Transform::look_at.
    return host_math::quat_from_axes(right, up2, -dir);
}

}  // namespace zuv_script
