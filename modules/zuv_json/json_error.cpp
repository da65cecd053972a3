/*
 * Builds JSON reading errors and renders them as text. A syntax error gets its position when it is
 * built, while the other builders leave line at 0, which marks the error as unplaced until
 * with_position fills it in. The record_error functions all go through custom, so they differ only
 * in their wording.
 */
#include "zuv_json/json_error.hpp"

#include <fmt/format.h>

namespace zuv_json {

JsonError JsonError::syntax(std::string_view message, Position at) {
    return JsonError{Kind::Syntax, std::string(message), at.line, at.column};
}

JsonError JsonError::custom(std::string message) {
    return JsonError{Kind::Message, std::move(message), 0, 0};
}

JsonError JsonError::io(std::string message) {
    return JsonError{Kind::Io, std::move(message), 0, 0};
}

JsonError JsonError::with_position(Position at) && {
    if (!has_position()) {
        line = at.line;
        column = at.column;
    }
    // The message is moved out, so the object this was called on should not be read afterwards.
    return std::move(*this);
}

std::string JsonError::text() const {
    if (!has_position()) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

namespace record_error {

JsonError unknown_field(std::string_view key, std::span<const std::string_view> names) {
    // An empty list gets its own wording, since there would be nothing to name after "expected".
    if (names.empty()) {
        return JsonError::custom(fmt::format("unknown field `{}`, there are no fields", key));
    }
    return JsonError::custom(
        fmt::format("unknown field `{}`, expected {}", key, message::one_of(names)));
}

JsonError unknown_variant(std::string_view text, std::span<const std::string_view> names) {
    return JsonError::custom(message::unknown_variant(text, names));
}

JsonError invalid_length(std::size_t length, std::string_view expected) {
    return JsonError::custom(message::invalid_length(length, expected));
}

JsonError missing_field(std::string_view key) {
    return JsonError::custom(message::missing_field(key));
}

JsonError duplicate_field(std::string_view key) {
    return JsonError::custom(message::duplicate_field(key));
}

JsonError invalid_type(const Unexpected& found, std::string_view expected) {
    return JsonError::custom(message::invalid_type(found, expected));
}

JsonError invalid_value(const Unexpected& found, std::string_view expected) {
    return JsonError::custom(message::invalid_value(found, expected));
}

}  // namespace record_error

}  // namespace zuv_json
