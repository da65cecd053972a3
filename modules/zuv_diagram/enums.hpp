#pragma once
// The small closed choices that Diagram node kinds hold: the operator of a
// comparison, arithmetic or logic node, the operand type of comparison and
// arithmetic nodes, the conversion of a conversion node and the coordinate
// space of position, rotation and transform nodes.
//
// In a document each is written as its member's name ("GreaterOrEqual").
// The reader also takes {"Name": null} (and {"Name": {}} inside a node
// kind); indices are never accepted.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zuv_diagram {

enum class CompareOp : std::uint8_t { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
enum class MathOp : std::uint8_t { Add, Subtract, Multiply, Divide };
enum class NumberType : std::uint8_t { Int, Float, Vector3 };
enum class LogicOp : std::uint8_t { And, Or, Not };
enum class Conversion : std::uint8_t { IntToFloat, FloatToInt, FloatToText, IntToText };
enum class Space : std::uint8_t { World, Local };

inline constexpr std::array<std::string_view, 6> compare_op_names{
    "Equal", "NotEqual", "Less", "LessOrEqual", "Greater", "GreaterOrEqual"};
inline constexpr std::array<std::string_view, 4> math_op_names{"Add", "Subtract", "Multiply",
                                                               "Divide"};
inline constexpr std::array<std::string_view, 3> number_type_names{"Int", "Float", "Vector3"};
inline constexpr std::array<std::string_view, 3> logic_op_names{"And", "Or", "Not"};
inline constexpr std::array<std::string_view, 4> conversion_names{"IntToFloat", "FloatToInt",
                                                                  "FloatToText", "IntToText"};
inline constexpr std::array<std::string_view, 2> space_names{"World", "Local"};

// Found by argument-dependent lookup, so zuv_json reads and writes them.
constexpr std::span<const std::string_view> enum_value_names(CompareOp) {
    return compare_op_names;
}
constexpr std::span<const std::string_view> enum_value_names(MathOp) {
    return math_op_names;
}
constexpr std::span<const std::string_view> enum_value_names(NumberType) {
    return number_type_names;
}
constexpr std::span<const std::string_view> enum_value_names(LogicOp) {
    return logic_op_names;
}
constexpr std::span<const std::string_view> enum_value_names(Conversion) {
    return conversion_names;
}
constexpr std::span<const std::string_view> enum_value_names(Space) {
    return space_names;
}

// The symbols node titles show: "=", "≠", "<", "≤", ">", "≥".
constexpr std::string_view symbol(CompareOp op) {
    constexpr std::array<std::string_view, 6> symbols{"=", "\u2260", "<", "\u2264", ">", "\u2265"};
    return symbols[static_cast<std::size_t>(op)];
}
// "+", "−" (the minus sign), "×", "÷".
constexpr std::string_view symbol(MathOp op) {
    constexpr std::array<std::string_view, 4> symbols{"+", "\u2212", "\u00d7", "\u00f7"};
    return symbols[static_cast<std::size_t>(op)];
}
// "And", "Or", "Not".
constexpr std::string_view symbol(LogicOp op) {
    return logic_op_names[static_cast<std::size_t>(op)];
}
// "Int → Float", "Float → Int", "Float → Text", "Int → Text".
constexpr std::string_view symbol(Conversion c) {
    constexpr std::array<std::string_view, 4> symbols{"Int \u2192 Float", "Float \u2192 Int",
                                                      "Float \u2192 Text", "Int \u2192 Text"};
    return symbols[static_cast<std::size_t>(c)];
}

}  // namespace zuv_diagram
