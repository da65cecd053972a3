/*
 * Converts values between the TOML and JSON models and writes JSON text, each function walking the
 * value recursively by its kind. toml_value_to_json cannot fail and puts null where JSON has no
 * equal, while read_json_value and read_toml_value take document values and report faults with
 * their position and the keys leading to them. to_toml_value goes the other way and fails without
 * a position. Date-times enter JSON as a one-entry marker table, which only read_toml_value turns
 * back into a date-time.
 */
#include "zuv_circuit/values.hpp"

#include <cmath>
#include <limits>

#include "zuv_json/writer.hpp"

namespace zuv_circuit {
namespace {

using zuv_toml::Fault;
using zuv_toml::TomlError;

// Held unsigned so that the comparison with an unsigned JSON number involves no sign conversion.
constexpr std::uint64_t i64_max =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The entries of a table in ascending byte order of their keys.
std::vector<const zuv_toml::Entry*> in_key_order(const zuv_toml::Table& table) {
    // The pointers lead into the table's own entries, so the table must outlive the result and
    // stay unchanged while it is used.
    std::vector<const zuv_toml::Entry*> order;
    for (const zuv_toml::Entry& entry : table.entries()) order.push_back(&entry);
    // string_view compares characters as unsigned bytes, so "Z" comes before "a" and non-ASCII
    // keys come after both. A table that reports itself sorted skips the work.
    if (!table.sorted()) {
        std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
            return std::string_view(a->key.text) < std::string_view(b->key.text);
        });
    }
    return order;
}

// The date 1979-05-27 becomes an object whose single member, under date_marker, is the string
// "1979-05-27".
JsonValue marker_table(const zuv_toml::Datetime& datetime) {
    zuv_json::Object object;
    object.insert(std::string(date_marker), JsonValue(datetime.to_string()));
    return JsonValue(std::move(object));
}

}  // namespace

// Members are inserted in the table's own order, unlike in read_json_value, which goes by key.
JsonValue toml_value_to_json(const TomlValue& value) {
    switch (value.kind()) {
        case zuv_toml::Kind::String:
            return JsonValue(*value.string_if());
        case zuv_toml::Kind::Integer: {
            auto n = value.integer_if()->convert();
            // There is no way to report an error here, so an integer that does not convert becomes
            // null; read_json_value makes the same case a fault.
            if (!n) return JsonValue();
            // The sign alone picks the JSON kind: -5 becomes I64, 5 becomes U64. Code that looks
            // for a small positive number must therefore expect U64.
            if (n->negative) return JsonValue(n->i64());
            return JsonValue(n->u64());
        }
        case zuv_toml::Kind::Float: {
            double f = value.float_if()->value;
            // JSON has no spelling for infinity or NaN.
            return std::isfinite(f) ? JsonValue(f) : JsonValue();
        }
        case zuv_toml::Kind::Boolean:
            return JsonValue(*value.bool_if());
        case zuv_toml::Kind::Datetime:
            return marker_table(*value.datetime_if());
        case zuv_toml::Kind::Array: {
            JsonValue::Array items;
            for (const TomlValue& item : value.array_if()->items) {
                items.push_back(toml_value_to_json(item));
            }
            return JsonValue(std::move(items));
        }
        case zuv_toml::Kind::Table: {
            zuv_json::Object object;
            for (const zuv_toml::Entry& entry : value.table_if()->entries()) {
                object.insert(entry.key.text, toml_value_to_json(entry.value));
            }
            return JsonValue(std::move(object));
        }
    }
    return JsonValue();
}

namespace {
// Every level of the recursion appends to the same string and adds no spaces or line breaks, so an
// array of 1 and an object with a null member "a" gives [1,{"a":null}]. Text already in the string
// is kept.
void write_compact(const JsonValue& value, std::string& out) {
    switch (value.kind()) {
        case JsonValue::Kind::Null:
            out += "null";
            return;
        case JsonValue::Kind::Bool:
            out += *value.if_bool() ? "true" : "false";
            return;
        case JsonValue::Kind::U64:
            out += std::to_string(*value.if_u64());
            return;
        case JsonValue::Kind::I64:
            out += std::to_string(*value.if_i64());
            return;
        case JsonValue::Kind::F64:
            out += zuv_json::format_f64(*value.if_f64());
            return;
        case JsonValue::Kind::String:
            zuv_json::append_quoted(out, *value.if_string());
            return;
        case JsonValue::Kind::Array: {
            out += '[';
            bool first = true;
            for (const JsonValue& item : *value.if_array()) {
                // The comma goes before each item but the first, so an empty array gives [] and no
                // comma trails.
                if (!first) out += ',';
                first = false;
                write_compact(item, out);
            }
            out += ']';
            return;
        }
        case JsonValue::Kind::Object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : *value.if_object()) {
                if (!first) out += ',';
                first = false;
                zuv_json::append_quoted(out, key);
                out += ':';
                write_compact(member, out);
            }
            out += '}';
            return;
        }
    }
}
}  // namespace

// Builds the whole JSON tree before writing, so the text follows the same rules for null and
// date-times as toml_value_to_json.
void write_json(const TomlValue& value, std::string& out) {
    write_compact(toml_value_to_json(value), out);
}

void write_json(const JsonValue& value, std::string& out) {
    write_compact(value, out);
}

// The first member that fails ends the conversion and its error is returned unchanged, so a single
// null deep inside an array or object rejects the whole value, and the error does not say where it
// was.
zuv_base::Result<TomlValue> to_toml_value(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Null:
            return zuv_base::fail("{}", message::unit_type);
        case JsonValue::Kind::Bool:
            return TomlValue::of_bool(*value.if_bool());
        case JsonValue::Kind::U64:
            // 9,223,372,036,854,775,807 still passes; one more fails. Non-negative numbers from
            // this module's own conversions are U64, so ordinary small ones take this path as
            // well.
            if (*value.if_u64() > i64_max) return zuv_base::fail("{}", message::u64_too_large);
            return TomlValue::of_integer(*value.if_u64());
        case JsonValue::Kind::I64:
            return TomlValue::of_integer(*value.if_i64());
        case JsonValue::Kind::F64:
            return TomlValue::of_float(*value.if_f64());
        case JsonValue::Kind::String:
            return TomlValue::of_string(*value.if_string());
        case JsonValue::Kind::Array: {
            zuv_toml::Array array;
            for (const JsonValue& item : *value.if_array()) {
                auto converted = to_toml_value(item);
                if (!converted) return converted;
                array.push_back(std::move(*converted));
            }
            return TomlValue(std::move(array));
        }
        // A marker table comes out as an ordinary table here; passing the result through
        // read_toml_value makes it a date-time.
        case JsonValue::Kind::Object: {
            zuv_toml::Table table;
            for (const auto& [key, member] : *value.if_object()) {
                auto converted = to_toml_value(member);
                if (!converted) return converted;
                table.set_sorted(key, std::move(*converted));
            }
            return TomlValue(std::move(table));
        }
    }
    return zuv_base::fail("{}", message::unit_type);
}

// The strict counterpart of toml_value_to_json: integers that do not fit are faults at the value's
// position instead of null or a changed number. Non-finite floats still become null without a
// fault.
zuv_toml::TomlResult<JsonValue> read_json_value(const zuv_toml::Value& value) {
    switch (value.kind()) {
        case zuv_toml::Kind::String:
            return JsonValue(*value.string_if());
        case zuv_toml::Kind::Integer: {
            auto n = value.integer_if()->convert();
            // Two separate limits: a number that does not convert at all is an overflow, while one
            // that converts but needs 128 bits is only too large for JSON.
            if (!n)
                return zuv_toml::fault(std::string(zuv_toml::message::integer_overflow),
                                       value.span);
            if (n->is_128())
                return zuv_toml::fault(std::string(message::json_out_of_range), value.span);
            if (n->negative) return JsonValue(n->i64());
            return JsonValue(n->u64());
        }
        case zuv_toml::Kind::Float: {
            double f = value.float_if()->value;
            return std::isfinite(f) ? JsonValue(f) : JsonValue();
        }
        case zuv_toml::Kind::Boolean:
            return JsonValue(*value.bool_if());
        case zuv_toml::Kind::Datetime:
            return marker_table(*value.datetime_if());
        case zuv_toml::Kind::Array: {
            JsonValue::Array items;
            for (const zuv_toml::Value& item : value.array_if()->items) {
                auto read = read_json_value(item);
                // No index is added for an array item, so the error's path names table keys only.
                if (!read) return read;
                items.push_back(std::move(*read));
            }
            return JsonValue(std::move(items));
        }
        case zuv_toml::Kind::Table: {
            zuv_json::Object object;
            // Going by key order decides which fault is reported when several values are bad: with
            // both "b" and "a" wrong, the one in "a" is returned, wherever they stand in the
            // document.
            for (const zuv_toml::Entry* entry : in_key_order(*value.table_if())) {
                auto read = read_json_value(entry->value);
                if (!read) {
                    // Each level adds its own key as the error travels outwards: for a bad value
                    // at a.b, "b" is added first and "a" after it.
                    read.error().in_key(entry->key.text).at_if_unplaced(entry->value.span);
                    return read;
                }
                object.insert(entry->key.text, std::move(*read));
            }
            return JsonValue(std::move(object));
        }
    }
    return JsonValue();
}

// Checks and copies a document value into one that holds no 128-bit or unsigned 64-bit integers,
// rebuilding arrays and tables item by item so that the rules reach every depth.
zuv_toml::TomlResult<TomlValue> read_toml_value(const zuv_toml::Value& value) {
    switch (value.kind()) {
        case zuv_toml::Kind::String:
        case zuv_toml::Kind::Float:
        case zuv_toml::Kind::Boolean:
        case zuv_toml::Kind::Datetime: {
            TomlValue copy = value;
            // The copy leaves the document behind, so it must not carry a position in it; the
            // source value keeps its own.
            copy.span.reset();
            return copy;
        }
        case zuv_toml::Kind::Integer: {
            auto n = value.integer_if()->convert();
            if (!n)
                return zuv_toml::fault(std::string(zuv_toml::message::integer_overflow),
                                       value.span);
            // Only the signed 64-bit width is accepted. An unsigned 64-bit value gets a message of
            // its own, and anything wider is reported as a wrong type.
            switch (n->width()) {
                case zuv_toml::IntegerWidth::I64:
                    return TomlValue::of_integer(n->i64());
                case zuv_toml::IntegerWidth::U64:
                    return zuv_toml::fault(std::string(message::u64_too_large), value.span);
                default:
                    return Fault(zuv_toml::invalid_type(value, message::any_toml_value)
                                     .at_if_unplaced(value.span));
            }
        }
        case zuv_toml::Kind::Array: {
            zuv_toml::Array array;
            for (const zuv_toml::Value& item : value.array_if()->items) {
                auto read = read_toml_value(item);
                if (!read) return read;
                array.push_back(std::move(*read));
            }
            return TomlValue(std::move(array));
        }
        case zuv_toml::Kind::Table: {
            auto order = in_key_order(*value.table_if());
            // Only the first key in byte order is compared, so a table with a key sorting before
            // the marker stays an ordinary table. When the marker does come first, the table is
            // taken as a date-time and its other entries are not read. The empty check has to
            // precede front().
            if (!order.empty() && order.front()->key.text == date_marker) {
                const zuv_toml::Value& text = order.front()->value;
                const std::string* written = text.string_if();
                // Once the marker is found there is no falling back to a plain table: a value that
                // is not a string, or text that does not parse, is a fault at that value's
                // position.
                if (!written) {
                    return Fault(zuv_toml::invalid_type(text, message::datetime_string)
                                     .at_if_unplaced(text.span));
                }
                auto datetime = zuv_toml::Datetime::parse(*written);
                if (!datetime)
                    return zuv_toml::fault(std::string(message::invalid_datetime), text.span);
                return TomlValue::of_datetime(*datetime);
            }
            zuv_toml::Table table;
            // As in read_json_value, key order settles which fault comes first; here it is also
            // the order in which the new table is filled.
            for (const zuv_toml::Entry* entry : order) {
                auto read = read_toml_value(entry->value);
                if (!read) {
                    read.error().in_key(entry->key.text).at_if_unplaced(entry->value.span);
                    return read;
                }
                table.set(entry->key.text, std::move(*read));
            }
            return TomlValue(std::move(table));
        }
    }
    return TomlValue();
}

}  // namespace zuv_circuit
