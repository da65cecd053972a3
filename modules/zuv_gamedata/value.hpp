#pragma once
// The typed value of the game data tables, also used by Diagrams for node
// input values, variable defaults and pin types.
//
// `Value` holds one of ten kinds of payload; `ValueType` names a kind, and
// for Row also the dataset the row references belong to. Both are plain
// values: copying one copies its texts.
//
// JSON form (shared by "game.zdata" and Diagram documents): a value is an
// object with one member named after its kind, {"Float": 0.5},
// {"Row": {"dataset": "items", "row": null}}; a value type is the kind's
// name as a string, or {"Row": "items"}. The readers and writers are
// declared at the end of this header and found by argument-dependent
// lookup, so zuv_json::read / write and zuv_json::Record fields take these
// types directly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_ecs/entity.hpp"

namespace zuv_json {
class Reader;
class Writer;
}  // namespace zuv_json

namespace zuv_gamedata {

// The ten kinds, in their fixed order; the number is the kind's index.
enum class ValueKind : std::uint8_t {
    Bool = 0,
    Int = 1,
    Float = 2,
    Text = 3,
    Color = 4,
    Vector2 = 5,
    Vector3 = 6,
    Transform = 7,
    Entity = 8,
    Row = 9,
};

inline constexpr std::array<std::string_view, 10> value_kind_names{
    "Bool", "Int", "Float", "Text", "Color", "Vector2", "Vector3", "Transform", "Entity", "Row"};

// The kind's name as documents spell it ("Entity", not the "Object" users see).
constexpr std::string_view kind_name(ValueKind kind) {
    return value_kind_names[static_cast<std::size_t>(kind)];
}

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

// Rotation is Euler angles in degrees about x, y and z.
struct TransformValue {
    zuv_base::Vec3 position{};
    zuv_base::Vec3 rotation{};
    zuv_base::Vec3 scale{1, 1, 1};
    bool operator==(const TransformValue&) const = default;
};

// A reference to a row of a dataset, by ids; no row is a state of its own.
struct RowRef {
    std::string dataset;
    std::optional<std::string> row;
    bool operator==(const RowRef&) const = default;
};

// The 64-bit form of an entity handle: index in the low 32 bits, generation
// in the high 32 bits.
constexpr std::uint64_t entity_bits(zuv_ecs::Entity e) {
    return (static_cast<std::uint64_t>(e.generation) << 32) | e.index;
}
constexpr zuv_ecs::Entity entity_from_bits(std::uint64_t bits) {
    return {static_cast<std::uint32_t>(bits & 0xffffffffu), static_cast<std::uint32_t>(bits >> 32)};
}

class Value;

class ValueType {
  public:
    // Bool.
    ValueType() = default;
    // A payload-free kind. Passing Row gives a Row type of the empty dataset id.
    ValueType(ValueKind kind) : kind_(kind) {}
    static ValueType row(std::string dataset) {
        ValueType t(ValueKind::Row);
        t.dataset_ = std::move(dataset);
        return t;
    }

    ValueKind kind() const { return kind_; }
    bool is_row() const { return kind_ == ValueKind::Row; }
    // The dataset id of a Row type; empty for the other kinds.
    const std::string& dataset() const { return dataset_; }

    // "Bool", "Int", "Float", "Text", "Color", "Vector2", "Vector3",
    // "Transform", "Object" for Entity, "Row" (without the dataset).
    std::string display_name() const;
    ValueType clone() const { return *this; }
    // The value a cell of this type reads as when it is missing or holds
    // another type: false, 0, 0.0, "", opaque white, zero vectors, the
    // identity transform, no entity, a Row of this dataset with no row.
    Value default_value() const;

    // Same kind and, for Row, the same dataset id byte for byte.
    friend bool operator==(const ValueType& a, const ValueType& b) {
        return a.kind_ == b.kind_ && (a.kind_ != ValueKind::Row || a.dataset_ == b.dataset_);
    }

  private:
    ValueKind kind_ = ValueKind::Bool;
    std::string dataset_;
};

class Value {
  public:
    // Alternatives in kind order: the variant's index is the kind's index.
    using Data =
        std::variant<bool, std::int64_t, double, std::string, Color, zuv_base::Vec2, zuv_base::Vec3,
                     TransformValue, std::optional<zuv_ecs::Entity>, RowRef>;

    // Bool false.
    Value() = default;
    explicit Value(Data data) : data_(std::move(data)) {}

    static Value boolean(bool b) { return Value(Data(std::in_place_index<0>, b)); }
    static Value integer(std::int64_t i) { return Value(Data(std::in_place_index<1>, i)); }
    static Value floating(double f) { return Value(Data(std::in_place_index<2>, f)); }
    static Value text(std::string s) { return Value(Data(std::in_place_index<3>, std::move(s))); }
    static Value color(Color c) { return Value(Data(std::in_place_index<4>, c)); }
    static Value vector2(zuv_base::Vec2 v) { return Value(Data(std::in_place_index<5>, v)); }
    static Value vector3(zuv_base::Vec3 v) { return Value(Data(std::in_place_index<6>, v)); }
    static Value transform(TransformValue t) { return Value(Data(std::in_place_index<7>, t)); }
    static Value entity(std::optional<zuv_ecs::Entity> e) {
        return Value(Data(std::in_place_index<8>, e));
    }
    static Value row(std::string dataset, std::optional<std::string> row) {
        return Value(Data(std::in_place_index<9>, RowRef{std::move(dataset), std::move(row)}));
    }

    ValueKind kind() const { return static_cast<ValueKind>(data_.index()); }
    const Data& data() const { return data_; }
    Data& data() { return data_; }

    // The payload when the value holds that alternative, else nullptr:
    // `if (auto* v = value.get_if<zuv_base::Vec3>()) ...`.
    template <typename T>
    const T* get_if() const {
        return std::get_if<T>(&data_);
    }
    template <typename T>
    T* get_if() {
        return std::get_if<T>(&data_);
    }

    // The value's type: its kind, and for Row the dataset text.
    ValueType type() const;
    // type() == t, without copying the dataset text.
    bool has_type(const ValueType& t) const;

    // The text shown to users: true / false, -42, 0.500, "text" in double
    // quotes, #ff7f00 (alpha not shown), (1.00, 2.50), at (1.00, 2.00, 3.00)
    // (the position only), object / none, the row id or "no row".
    std::string to_display_text() const;

    bool operator==(const Value& other) const { return data_ == other.data_; }

  private:
    Data data_;
};

// A colour channel as a byte: trunc(c × 255) in 32-bit float, negative or
// NaN products giving 0 and larger ones capped at 255.
std::uint8_t color_channel_byte(float c);

// ---- JSON ------------------------------------------------------------------
//
// Reading follows the externally tagged form: a bare string naming a kind
// that needs a payload is refused with "invalid type: unit variant, expected
// newtype variant" ("struct variant" for Row), an unknown name with
// "unknown variant `{}`, expected one of `Bool`, ...", a second member
// after the payload with "expected value". A value type reads from a
// string, from {"Name": null} and from {"Row": "dataset id"}. Errors carry
// the reader's position.
//
// A value type read through a zuv_json::TreeReader (buffered content, as a
// Diagram node kind is read) follows the buffered wording instead: anything
// but a string or an object "expected string or map", an object of several
// keys "invalid value: map, expected map with a single key", and a
// payload-free kind also accepts an empty object as its payload.

zuv_base::Result<void> read_json(zuv_json::Reader& in, Value& out);
void write_json(zuv_json::Writer& out, const Value& value);

zuv_base::Result<void> read_json(zuv_json::Reader& in, ValueType& out);
void write_json(zuv_json::Writer& out, const ValueType& type);

// All three of "position", "rotation" and "scale", each an array of exactly
// three numbers; also the array form of the three ("struct TransformValue").
zuv_base::Result<void> read_json(zuv_json::Reader& in, TransformValue& out);
void write_json(zuv_json::Writer& out, const TransformValue& value);

// The payload of one kind, the reader standing at the member value inside
// the value object: a boolean, an integer in the i64 range, any number, a
// string, 4 / 2 / 3 numbers, a TransformValue, null or a u64 handle, or the
// Row object ("dataset" required, "row" a string or null, absent meaning
// null) or its two-element array form.
zuv_base::Result<void> read_value_payload(zuv_json::Reader& in, ValueKind kind, Value& out);
// The payload alone; an absent entity or row is written as null.
void write_value_payload(zuv_json::Writer& out, const Value& value);

}  // namespace zuv_gamedata
