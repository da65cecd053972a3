#pragma once
// The reading error of the record readers over a byte stream or a buffer
// (source_reader.hpp): a message with the line and column at which it was
// found. Errors that the record layer builds start without a position and
// take the reader's position when they leave the innermost reader
// (with_position), so "missing field `id`" names the closing brace.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_json/reader.hpp"

namespace zuv_json {

struct JsonError {
    enum class Kind : std::uint8_t {
        Syntax,   // the JSON text itself is malformed
        Io,       // the byte source failed; the message is the source's own
        Message,  // built by the record layer: kinds, presence, lengths
    };

    Kind kind = Kind::Message;
    std::string message;
    std::uint32_t line = 0;  // from 1; 0: no position yet
    std::uint32_t column = 0;

    static JsonError syntax(std::string_view message, Position at);
    static JsonError custom(std::string message);
    static JsonError io(std::string message);

    bool has_position() const { return line != 0; }
    // This error at `at` unless it already has a position.
    JsonError with_position(Position at) &&;
    // "{} at line {} column {}", or the message alone without a position.
    std::string text() const;
    zuv_base::Error to_error() const { return zuv_base::Error(text()); }

    bool operator==(const JsonError&) const = default;
};

template <typename T>
using JsonResult = std::expected<T, JsonError>;
using JsonFail = std::unexpected<JsonError>;

// The record layer's builders; none of them has a position.
namespace record_error {
// "unknown field `{}`, expected {}" with the names as one_of() lists them, or
// "unknown field `{}`, there are no fields".
JsonError unknown_field(std::string_view key, std::span<const std::string_view> names);
JsonError unknown_variant(std::string_view text, std::span<const std::string_view> names);
JsonError invalid_length(std::size_t length, std::string_view expected);
JsonError missing_field(std::string_view key);
JsonError duplicate_field(std::string_view key);
JsonError invalid_type(const Unexpected& found, std::string_view expected);
JsonError invalid_value(const Unexpected& found, std::string_view expected);
}  // namespace record_error

}  // namespace zuv_json

template <>
struct fmt::formatter<zuv_json::JsonError> : fmt::formatter<std::string_view> {
    auto format(const zuv_json::JsonError& error, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(error.text(), ctx);
    }
};
