/*
 * Gives declared types and binary operators their text form, with a fallback string for values
 * outside either enum.
 */
#include "zuv_x/ast.hpp"

namespace zuv_x {

std::string XType::to_text() const {
    switch (code) {
        case String:
            return "STRING";
        case Integer:
            return "INTEGER";
        case Float:
            return "FLOAT";
        case Bool:
            return "BOOL";
        case Index:
            return "INDEX";
        case Object:
            return "OBJECT";
        case Vector:
            return "VECTOR";
        case Void:
            return "VOID";
        case Any:
            return "ANY";
        case Class:
            return std::string(class_name.text());
    }
    // Reached only when `code` holds no listed value, since every case returns.
    return "ANY";
}

std::string_view binary_op_name(BinaryOp op) {
    // Entries must follow BinaryOp's numbering, because the value is the index: Rem = 4 picks the
    // fifth entry.
    static constexpr std::string_view names[] = {"Add", "Sub", "Mul", "Div", "Rem", "Eq", "Ne",
                                                 "Lt",  "Gt",  "Le",  "Ge",  "And", "Or"};
    auto i = static_cast<std::size_t>(op);
    // A value of 13 or more gives "?" instead of reading past the table.
    return i < std::size(names) ? names[i] : std::string_view("?");
}

}  // namespace zuv_x
