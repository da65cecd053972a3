/*
 * Checks the parts of Value and ValueType that do not involve JSON: the text shown to users, the
 * type names, equality, default values and the packing of entity handles. Most tests loop over a
 * table of inputs and expected results. The type tests also tie the methods to each other, for
 * instance by requiring that a type's default value passes has_type for that same type.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "game_data.hpp"

#include "zuv_gamedata/value.hpp"

namespace {

using zuv_gamedata::Color;
using zuv_gamedata::TransformValue;
using zuv_gamedata::Value;
using zuv_gamedata::ValueKind;
using zuv_gamedata::ValueType;

// The expected text doubles as the failure label, which is why the loop needs no separate name for
// a case.
struct DisplayCase {
    Value value;
    std::string text;
};

TEST(ValueDisplay, EveryKindShowsItsText) {
    // Colour channels are truncated, not rounded: 0.5 × 255 is 127.5 and shows as 7f, 0.25 × 255
    // is 63.75 and shows as 3f. Float and vector texts are rounded instead, so 2.0 / 3.0 gives
    // 0.667 and 0.126 gives 0.13.
    const DisplayCase cases[] = {
        {Value::boolean(false), "false"},
        {Value::boolean(true), "true"},
        {Value::integer(-42), "-42"},
        {Value::integer(-7), "-7"},
        {Value::integer(1234567), "1234567"},
        {Value::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Value::floating(0.5), "0.500"},
        {Value::floating(2), "2.000"},
        {Value::floating(1.0 / 3.0), "0.333"},
        {Value::floating(2.0 / 3.0), "0.667"},
        {Value::floating(-1.25), "-1.250"},
        // Nothing inside the quotes is escaped.
        {Value::text("say \"hi\"\n"), "\"say \"hi\"\n\""},
        {Value::text(""), "\"\""},
        {Value::color({1, 0.5f, 0, 1}), "#ff7f00"},
        // Clamped low and high, truncated, alpha not shown.
        {Value::color({-0.5f, 1.5f, 0.25f, 0}), "#00ff3f"},
        {Value::color({NAN, 2, 1.0f / 255.0f, 1}), "#00ff01"},
        {Value::vector2({1, 2.5f}), "(1.00, 2.50)"},
        {Value::vector3({0, 1.5f, -2}), "(0.00, 1.50, -2.00)"},
        // Each component is rounded from its exact 32-bit value (0.005f lies below 0.005).
        {Value::vector3({0.126f, 0.005f, 10}), "(0.13, 0.00, 10.00)"},
        {Value::transform({{1, 2, 3}, {0, 90, 0}, {2, 2, 2}}), "at (1.00, 2.00, 3.00)"},
        {Value::entity(zuv_ecs::Entity{4, 1}), "object"},
        {Value::entity(std::nullopt), "none"},
        {Value::row("items", "sword"), "sword"},
        {Value::row("items", std::nullopt), "no row"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.to_display_text(), c.text) << c.text;
    }
}

TEST(ValueDisplay, ColorChannelTruncatesIn32BitFloat) {
    struct Case {
        float channel;
        int byte;
    };
    // 0.999 × 255 is about 254.7 and must give 254, so only a channel that reaches full strength
    // shows 255. Infinity ends at the upper cap, while NaN counts as 0.
    const Case cases[] = {
        {0.0f, 0},  {0.5f, 127}, {1.0f, 255},   {2.0f, 255},
        {-1.0f, 0}, {NAN, 0},    {0.999f, 254}, {std::numeric_limits<float>::infinity(), 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zuv_gamedata::color_channel_byte(c.channel), c.byte) << c.channel;
    }
}

TEST(ValueType, DisplayNamesCallTheEntityTypeObject) {
    // Entity is the one kind whose shown name differs from its name in documents. "Object" is for
    // display only; the JSON reader refuses it as an unknown variant.
    const std::pair<ValueType, std::string> cases[] = {
        {ValueKind::Bool, "Bool"},       {ValueKind::Int, "Int"},
        {ValueKind::Float, "Float"},     {ValueKind::Text, "Text"},
        {ValueKind::Color, "Color"},     {ValueKind::Vector2, "Vector2"},
        {ValueKind::Vector3, "Vector3"}, {ValueKind::Transform, "Transform"},
        {ValueKind::Entity, "Object"},   {ValueType::row("items"), "Row"},
    };
    for (const auto& [type, name] : cases) EXPECT_EQ(type.display_name(), name);
}

TEST(ValueType, EqualityComparesRowDatasetsByteForByte) {
    EXPECT_EQ(ValueType(ValueKind::Int), ValueType(ValueKind::Int));
    EXPECT_NE(ValueType(ValueKind::Int), ValueType(ValueKind::Float));
    EXPECT_EQ(ValueType::row("items"), ValueType::row("items"));
    EXPECT_NE(ValueType::row("items"), ValueType::row("Items"));
    EXPECT_NE(ValueType::row("items"), ValueType::row("items "));
    // Both sides have an empty dataset here, so only the kind can tell them apart.
    EXPECT_NE(ValueType::row(""), ValueType(ValueKind::Text));

    const ValueType original = ValueType::row("enemies");
    const ValueType copy = original.clone();
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.dataset(), "enemies");
}

// For Row, the dataset is part of the type: a row of "items" does not have the type of a row of
// "enemies". An absent row still has a full type, because the dataset is stored beside the
// optional row id.
TEST(ValueType, AValueHasTheTypeOfItsKind) {
    EXPECT_TRUE(Value::integer(3).has_type(ValueKind::Int));
    EXPECT_FALSE(Value::floating(3).has_type(ValueKind::Int));
    EXPECT_TRUE(Value::row("items", "a").has_type(ValueType::row("items")));
    EXPECT_FALSE(Value::row("items", "a").has_type(ValueType::row("enemies")));
    EXPECT_EQ(Value::row("items", std::nullopt).type(), ValueType::row("items"));
    EXPECT_EQ(Value::entity(std::nullopt).type(), ValueType(ValueKind::Entity));
    // A default-built variant holds its first alternative, so this depends on bool staying first
    // in Value::Data.
    EXPECT_EQ(Value().kind(), ValueKind::Bool);
}

TEST(ValueType, DefaultValues) {
    // Colour and transform are the kinds whose default is not all zeros or empty: opaque white,
    // and a scale of 1 on each axis.
    const std::pair<ValueType, Value> cases[] = {
        {ValueKind::Bool, Value::boolean(false)},
        {ValueKind::Int, Value::integer(0)},
        {ValueKind::Float, Value::floating(0.0)},
        {ValueKind::Text, Value::text("")},
        {ValueKind::Color, Value::color({1, 1, 1, 1})},
        {ValueKind::Vector2, Value::vector2({0, 0})},
        {ValueKind::Vector3, Value::vector3({0, 0, 0})},
        {ValueKind::Transform, Value::transform({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}})},
        {ValueKind::Entity, Value::entity(std::nullopt)},
        {ValueType::row("loot"), Value::row("loot", std::nullopt)},
    };
    for (const auto& [type, value] : cases) {
        EXPECT_EQ(type.default_value(), value) << type.display_name();
        // For the Row case this fails if the default value loses its dataset, since has_type
        // compares "loot" as well as the kind.
        EXPECT_TRUE(type.default_value().has_type(type)) << type.display_name();
    }
}

TEST(ValueEntity, HandleBitsPutTheGenerationHigh) {
    // Index 7 and generation 3 differ, so swapped halves would be caught. The second check goes
    // the other way: the upper 32 bits, all ones, become the generation and the low 1 becomes the
    // index.
    const zuv_ecs::Entity e{7, 3};
    EXPECT_EQ(zuv_gamedata::entity_bits(e), (std::uint64_t{3} << 32) | 7);
    EXPECT_EQ(zuv_gamedata::entity_from_bits(0xffffffff00000001ull),
              (zuv_ecs::Entity{1, 0xffffffffu}));
}

}  // namespace
