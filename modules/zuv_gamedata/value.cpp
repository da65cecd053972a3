/*
 * Implements the parts of ValueType and Value that depend on the kind: names, defaults, type
 * checks and display text. ValueType branches on its stored kind, while Value derives its kind
 * from the index of the variant, so the order of the alternatives and the enum numbers must stay
 * in step. Row is the special case throughout, because its type also includes a dataset id.
 */
#include "zuv_gamedata/value.hpp"

#include <fmt/format.h>

namespace zuv_gamedata {

std::string ValueType::display_name() const {
    if (kind_ == ValueKind::Entity) return "Object";
    return std::string(kind_name(kind_));
}

Value ValueType::default_value() const {
    switch (kind_) {
        case ValueKind::Bool:
            return Value::boolean(false);
        case ValueKind::Int:
            return Value::integer(0);
        case ValueKind::Float:
            return Value::floating(0.0);
        case ValueKind::Text:
            return Value::text({});
        // Spelled out because a default-built Color is all zeros, which would be transparent
        // black.
        case ValueKind::Color:
            return Value::color({1, 1, 1, 1});
        case ValueKind::Vector2:
            return Value::vector2({0, 0});
        case ValueKind::Vector3:
            return Value::vector3({0, 0, 0});
        case ValueKind::Transform:
            return Value::transform({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
        case ValueKind::Entity:
            return Value::entity(std::nullopt);
        case ValueKind::Row:
            // Keeps the dataset, so the result still satisfies has_type for this type.
            return Value::row(dataset_, std::nullopt);
    }
    // Reached only if kind_ holds a number outside the enumerators; each named kind returns from
    // the switch.
    return Value::boolean(false);
}

ValueType Value::type() const {
    if (const auto* r = get_if<RowRef>()) return ValueType::row(r->dataset);
    return ValueType(kind());
}

bool Value::has_type(const ValueType& t) const {
    if (kind() != t.kind()) return false;
    // The kinds already match here, so t is a Row type too and its dataset can be compared.
    if (const auto* r = get_if<RowRef>()) return r->dataset == t.dataset();
    return true;
}

std::uint8_t color_channel_byte(float c) {
    const float product = c * 255.0f;
    // Written so that NaN falls into the first branch.
    if (!(product > 0.0f)) return 0;
    // Both range checks must come before the cast, since converting a float that does not fit the
    // byte is undefined behaviour. What is left lies between 0 and 255, and the cast drops the
    // fraction.
    if (product >= 255.0f) return 255;
    return static_cast<std::uint8_t>(product);
}

namespace {
// Visitor with one overload per alternative of Value::Data. The stored type selects the overload,
// so a bool prints as a word and not as a number.
struct DisplayText {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return fmt::format("{}", i); }
    std::string operator()(double f) const { return fmt::format("{:.3f}", f); }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const Color& c) const {
        return fmt::format("#{:02x}{:02x}{:02x}", color_channel_byte(c.r), color_channel_byte(c.g),
                           color_channel_byte(c.b));
    }
    std::string operator()(const zuv_base::Vec2& v) const {
        return fmt::format("({:.2f}, {:.2f})", v.x, v.y);
    }
    std::string operator()(const zuv_base::Vec3& v) const {
        return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
    }
    std::string operator()(const TransformValue& t) const {
        return fmt::format("at ({:.2f}, {:.2f}, {:.2f})", t.position.x, t.position.y, t.position.z);
    }
    std::string operator()(const std::optional<zuv_ecs::Entity>& e) const {
        return e ? "object" : "none";
    }
    std::string operator()(const RowRef& r) const { return r.row ? *r.row : "no row"; }
};
}  // namespace

std::string Value::to_display_text() const {
    return std::visit(DisplayText{}, data_);
}

}  // namespace zuv_gamedata
