/*
 * Maps script values onto the engine's data, call and component values and back, by a switch on
 * the value's kind in one direction and a visit of the stored alternative in the other. A value
 * with no counterpart gives an empty optional, and the wording of an error is left to the caller.
 * The list builders copy what they find into a fresh vector in the order they read it. The shape
 * functions share kShapeNames, whose order has to follow the BuiltinMesh enumerators because
 * positions are cast to the enum and back.
 */
#include "zuv_script/conversions.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "zuv_script/dispatch.hpp"

namespace zuv_script {

using zuv_x::Kind;

// Null lands in the default case too, so a caller that accepts NULL has to test for it before
// calling.
std::optional<zuv_gamedata::Value> x_value_to_data_value(const XValue& value) {
    using zuv_gamedata::Value;
    switch (value.kind()) {
        case Kind::Bool:
            return Value::boolean(value.as_bool());
        case Kind::Integer:
            return Value::integer(value.as_int());
        case Kind::Float:
            return Value::floating(value.as_float());
        case Kind::String:
            return Value::text(std::string(value.as_text()));
        case Kind::Vector: {
            const auto& v = value.as_vector();
            // The components are cast to float, so digits beyond float precision are rounded away.
            return Value::vector3(
                {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)});
        }
        case Kind::Index: {
            zuv_x::XList* list = value.as_list();
            // Held until the case returns, so the size test and the reads see the same unchanged
            // list.
            zuv_x::SharedBorrow borrow(list->guard);
            // The count must match exactly: a list of three numbers is refused, not completed with
            // an alpha of 1.
            if (list->items.size() != 4) return std::nullopt;
            float c[4];
            for (std::size_t i = 0; i < 4; ++i) {
                // One item that is not a number refuses the whole list; no partly filled color
                // gets out.
                if (!list->items[i].is_number()) return std::nullopt;
                c[i] = static_cast<float>(list->items[i].number_value());
            }
            return Value::color({c[0], c[1], c[2], c[3]});
        }
        case Kind::Feature:
            // The feature's name is dropped here: two different features of one object convert to
            // the same entity value.
            return Value::entity(entity_from_id(value.as_feature()->entity));
        default:
            return std::nullopt;
    }
}

XValue x_value_from_script_value(const zuv_gamesys::ScriptValue& value) {
    using Object = zuv_gamesys::ScriptValue::Object;
    // Each alternative of the variant needs a branch of its own, since the chain has no final
    // else. The types are compared exactly, so a bool can't slip into the integer branch. An
    // Object without an entity becomes NULL, which script_value_from_x_value does not turn back
    // into an Object.
    return std::visit(
        [](const auto& v) -> XValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return XValue::boolean(v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return XValue::integer(v);
            else if constexpr (std::is_same_v<T, double>)
                return XValue::number(v);
            else if constexpr (std::is_same_v<T, std::string>)
                return XValue::string(std::string_view(v));
            else if constexpr (std::is_same_v<T, Vec3>)
                return vector_value(v);
            else if constexpr (std::is_same_v<T, Vec4>)
                return XValue::from_list(
                    {number_value(v.x), number_value(v.y), number_value(v.z), number_value(v.w)});
            else if constexpr (std::is_same_v<T, Object>)
                return v.entity ? entity_value(*v.entity) : XValue::null();
        },
        value.value);
}

// Accepts the same kinds under the same conditions as x_value_to_data_value; the result type is
// what differs.
std::optional<zuv_gamesys::ScriptValue> script_value_from_x_value(const XValue& value) {
    using zuv_gamesys::ScriptValue;
    switch (value.kind()) {
        case Kind::Bool:
            return ScriptValue{value.as_bool()};
        case Kind::Integer:
            // The braces pick the variant's integer alternative by its exact type and would reject
            // a narrowing conversion at compile time.
            return ScriptValue{std::int64_t{value.as_int()}};
        case Kind::Float:
            return ScriptValue{value.as_float()};
        case Kind::String:
            return ScriptValue{std::string(value.as_text())};
        case Kind::Vector: {
            const auto& v = value.as_vector();
            return ScriptValue{
                Vec3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}};
        }
        case Kind::Index: {
            zuv_x::XList* list = value.as_list();
            // The borrow covers both the count and the reads, as in x_value_to_data_value.
            zuv_x::SharedBorrow borrow(list->guard);
            if (list->items.size() != 4) return std::nullopt;
            float c[4];
            for (std::size_t i = 0; i < 4; ++i) {
                if (!list->items[i].is_number()) return std::nullopt;
                c[i] = static_cast<float>(list->items[i].number_value());
            }
            return ScriptValue{Vec4{c[0], c[1], c[2], c[3]}};
        }
        case Kind::Feature:
            return ScriptValue{ScriptValue::Object{entity_from_id(value.as_feature()->entity)}};
        default:
            return std::nullopt;
    }
}

// Calls with opposite `side` values give opposite normals for one contact: normal (0, 1, 0)
// becomes (0, -1, 0) with side 1 and stays (0, 1, 0) with side -1. A side of another magnitude
// would also scale the normal.
XValue contact_object(Vec3 point, Vec3 normal, float strength, float side) {
    std::vector<std::pair<zuv_x::SharedText, XValue>> entries;
    entries.reserve(3);
    entries.emplace_back(zuv_x::Symbol::intern("Point").shared(), vector_value(point));
    entries.emplace_back(zuv_x::Symbol::intern("Normal").shared(), vector_value(normal * -side));
    entries.emplace_back(zuv_x::Symbol::intern("Strength").shared(), number_value(strength));
    return XValue::from_object(std::move(entries));
}

// Expects a unit quaternion, because the matrix terms below are not normalized. For R = Rx * Ry *
// Rz, r02 is sin(y), while r12, r22, r01 and r00 each carry a factor cos(y) that cancels inside
// atan2. A quarter turn about x, about (0.7071, 0, 0, 0.7071), gives r12 = -1 and r22 = 0, hence x
// = 90.
Vec3 euler_degrees(Quat q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    // The rows of the rotation matrix that the intrinsic XYZ decomposition
    // needs (R = Rx * Ry * Rz).
    const double r00 = 1.0 - 2.0 * (y * y + z * z);
    const double r01 = 2.0 * (x * y - w * z);
    const double r02 = 2.0 * (x * z + w * y);
    const double r11 = 1.0 - 2.0 * (x * x + z * z);
    const double r12 = 2.0 * (y * z - w * x);
    const double r21 = 2.0 * (y * z + w * x);
    const double r22 = 1.0 - 2.0 * (x * x + y * y);
    // Rounding can push r02 slightly past 1, where asin would return a non-number.
    const double sy = std::clamp(r02, -1.0, 1.0);
    double ax, ay = std::asin(sy), az;
    // Within about 0.026 degrees of y = +-90, cos(y) nearly vanishes and both atan2 arguments
    // below would be mostly rounding noise.
    if (std::fabs(sy) < 0.9999999) {
        ax = std::atan2(-r12, r22);
        az = std::atan2(-r01, r00);
    } else {
        // Gimbal lock: the x and z turns share one axis; report it as x.
        ax = std::atan2(r21, r11);
        // Turns of x 30, y 90, z 20 come back as x 50, y 90, z 0, which is the same rotation; at y
        // = -90 the angles subtract and x is 10.
        az = 0.0;
    }
    const float k = 57.29578f;
    return {static_cast<float>(ax) * k, static_cast<float>(ay) * k, static_cast<float>(az) * k};
}

// Order and duplicates are kept, and entities are not tested for being alive.
std::vector<XValue> id_values(std::span<const Entity> entities) {
    std::vector<XValue> out;
    out.reserve(entities.size());
    for (Entity e : entities) out.push_back(entity_value(e));
    return out;
}

std::vector<XValue> ids_with_name(const World& world, std::string_view name) {
    std::vector<XValue> out;
    // This handle has to stay in scope while the two sequences taken from it are read; index i
    // means the same object in both.
    auto names = world.storage<zuv_scene::Name>();
    if (!names) return out;
    auto entities = names->entities();
    auto values = names->values();
    for (std::size_t i = 0; i < entities.size(); ++i)
        if (values[i].value == name) out.push_back(entity_value(entities[i]));
    return out;
}

std::vector<XValue> ids_with_tag(const World& world, std::string_view tag) {
    std::vector<XValue> out;
    auto tags = world.storage<zuv_gamesys::Tags>();
    if (!tags) return out;
    auto entities = tags->entities();
    auto values = tags->values();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const auto& list = values[i].tags;
        // The search stops at the first matching tag, so an object tagged both "Enemy" and "enemy"
        // is listed once.
        if (std::any_of(list.begin(), list.end(), [&](const std::string& t) {
                return zuv_gamesys::equals_ascii_case_insensitive(t, tag);
            }))
            out.push_back(entity_value(entities[i]));
    }
    return out;
}

std::vector<XValue> text_values(std::span<const std::string> texts) {
    std::vector<XValue> out;
    out.reserve(texts.size());
    for (const auto& t : texts) out.push_back(XValue::string(std::string_view(t)));
    return out;
}

std::vector<XValue> text_values(std::span<const std::string_view> texts) {
    std::vector<XValue> out;
    out.reserve(texts.size());
    for (auto t : texts) out.push_back(XValue::string(t));
    return out;
}

std::vector<XValue> point_values(std::span<const Vec2> positions) {
    std::vector<XValue> out;
    out.reserve(positions.size());
    for (Vec2 p : positions)
        out.push_back(XValue::vector(static_cast<double>(p.x), static_cast<double>(p.y), 0.0));
    return out;
}

std::vector<XValue> number_values(std::span<const float> numbers) {
    std::vector<XValue> out;
    out.reserve(numbers.size());
    for (float f : numbers) out.push_back(number_value(f));
    return out;
}

std::vector<std::string> value_texts(std::span<const XValue> values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const XValue& v : values) {
        // A new string for each value, so that texts never run together and result i belongs to
        // value i.
        std::string text;
        v.write_text(text);
        out.push_back(std::move(text));
    }
    return out;
}

// The index is not checked: `mesh` must be an enumerator whose value is below the size of
// kShapeNames.
std::string_view shape_name(zuv_gamesys::BuiltinMesh mesh) {
    return kShapeNames[static_cast<std::size_t>(mesh)];
}

// Codes past the table are skipped, so positions in the result need not match those in `codes`:
// {0, 9, 2} gives "Cube", "Plane".
std::vector<std::string> shape_name_texts(std::span<const std::uint8_t> codes) {
    std::vector<std::string> out;
    out.reserve(codes.size());
    for (std::uint8_t c : codes)
        if (c < kShapeNames.size()) out.emplace_back(kShapeNames[c]);
    return out;
}

// The whole name has to match. "torus" matches entry 5, and that index is cast to the enum.
std::optional<zuv_gamesys::BuiltinMesh> shape_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kShapeNames.size(); ++i)
        if (zuv_gamesys::equals_ascii_case_insensitive(name, kShapeNames[i]))
            return static_cast<zuv_gamesys::BuiltinMesh>(i);
    return std::nullopt;
}

std::optional<zuv_gamesys::Script> script_component_of(const World& world, Entity entity) {
    return world.get_cloned<zuv_gamesys::Script>(entity);
}

}  // namespace zuv_script
