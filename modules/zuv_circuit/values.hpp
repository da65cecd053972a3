#pragma once
// The two value models of Circuit files and the conversions between them.
//
// TomlValue: a value typed as TOML is (a setting's default, the values of
// the settings files). It is a zuv_toml::Value whose integers fit a signed
// 64-bit integer and whose date-times are date-times.
// JsonValue: a free-form value typed as JSON is (a preset's values, the
// current values of a Circuit's settings): zuv_json's value tree, with
// non-negative integers unsigned, negative ones signed, and finite floats.
//
// A TOML date-time that must pass through JSON becomes a table of one entry,
// date_marker → the date-time's TOML text.

#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_json/value.hpp"
#include "zuv_toml/error.hpp"
#include "zuv_toml/read.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_circuit {

using TomlValue = zuv_toml::Value;
using JsonValue = zuv_json::Value;

// The key under which a date-time travels through JSON.
inline constexpr std::string_view date_marker = zuv_toml::datetime_key;

// A TomlValue as JSON: integers as numbers, non-finite floats as null,
// date-times as the marker table. Never fails.
JsonValue toml_value_to_json(const TomlValue& value);

// The compact JSON text of toml_value_to_json(value), appended to `out`.
void write_json(const TomlValue& value, std::string& out);
// The compact JSON text of `value`, objects in their own order.
void write_json(const JsonValue& value, std::string& out);

// A JsonValue as a TomlValue: null fails with "unsupported unit type", an
// unsigned number above the signed 64-bit range with "u64 value was too
// large". The marker table is not recognised here.
zuv_base::Result<TomlValue> to_toml_value(const JsonValue& value);

// A value of a TOML document as a JsonValue (a preset's values): integers
// beyond 64 bits fail with "JSON number out of range", infinities and NaN
// give null.
zuv_toml::TomlResult<JsonValue> read_json_value(const zuv_toml::Value& value);

// A value of a TOML document as a TomlValue (a setting's default, the
// values of the settings files): unsigned 64-bit integers fail with "u64
// value was too large", and a table whose first key is the marker is the
// date-time its text spells.
zuv_toml::TomlResult<TomlValue> read_toml_value(const zuv_toml::Value& value);

namespace message {
inline constexpr std::string_view unit_type = "unsupported unit type";
inline constexpr std::string_view u64_too_large = "u64 value was too large";
inline constexpr std::string_view json_out_of_range = "JSON number out of range";
inline constexpr std::string_view invalid_datetime = "invalid datetime";
inline constexpr std::string_view datetime_string = "string containing a datetime";
inline constexpr std::string_view any_toml_value = "any valid TOML value";
}  // namespace message

}  // namespace zuv_circuit
