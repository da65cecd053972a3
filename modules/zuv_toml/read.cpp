/*
 * Turns parsed TOML values into strings, booleans, floats and 128-bit integers, and builds the
 * messages used when a value does not fit. The integer and float readers convert the kept integer
 * text first, so an overflow is reported before any mismatch with the target. The shared integer
 * reader serves the targets of 64 bits or less, while the two 128-bit targets have their own
 * checks. Most errors made here carry no span; the `read<T>` template in the header adds the
 * value's span afterwards. The message functions pass their arguments on to the shared texts in
 * zuv_base.
 */
#include "zuv_toml/read.hpp"

#include <fmt/format.h>

#include "zuv_base/value_messages.hpp"

namespace zuv_toml {
namespace {

using zuv_base::value_message::quoted;

// The names as views, for the shared message texts.
std::vector<std::string_view> views(std::span<const std::string> names) {
    // The views borrow from `names`, so the strings must outlive the result. The callers below use
    // it within a single expression.
    return {names.begin(), names.end()};
}

// Only the 128-bit widths are named in the text, so an ordinary 5 reads as "integer `5`" with no
// suffix.
std::string describe_integer(const IntegerNumber& n) {
    switch (n.width()) {
        case IntegerWidth::I128:
            return fmt::format("integer `{}` as i128", n.decimal());
        case IntegerWidth::U128:
            return fmt::format("integer `{}` as u128", n.decimal());
        default:
            return fmt::format("integer `{}`", n.decimal());
    }
}

// The number of an integer value, or the overflow error.
TomlResult<IntegerNumber> number_of(const Integer& integer) {
    auto n = integer.convert();
    if (!n) return Fault(TomlError(std::string(message::integer_overflow)));
    return *n;
}

Fault invalid_value(const IntegerNumber& n, std::string_view expected) {
    return Fault(TomlError(message::invalid_value(describe_integer(n), expected)));
}

Fault invalid_type_of(const IntegerNumber& n, std::string_view expected) {
    return Fault(TomlError(message::invalid_type(describe_integer(n), expected)));
}

}  // namespace

namespace message {

namespace shared = zuv_base::value_message;

std::string invalid_type(std::string_view found, std::string_view expected) {
    return shared::invalid_type(found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return shared::invalid_value(found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return shared::invalid_length(length, expected);
}

std::string missing_field(std::string_view field) {
    return shared::missing_field(field);
}

std::string duplicate_field(std::string_view field) {
    return shared::duplicate_field(field);
}

std::string one_of(std::span<const std::string> names) {
    return shared::one_of(views(names));
}

std::string unknown_field(std::string_view field, std::span<const std::string> expected) {
    return shared::unknown_field(field, views(expected));
}

std::string unknown_variant(std::string_view variant, std::span<const std::string> expected) {
    return shared::unknown_variant(variant, views(expected));
}

std::string with_elements(std::string_view expecting, std::size_t count) {
    return shared::with_elements(expecting, count);
}

}  // namespace message

std::string describe(const Value& value) {
    switch (value.kind()) {
        case Kind::String:
            return "string " + quoted(*value.string_if());
        case Kind::Integer: {
            // An integer that does not convert has no decimal form to print, so its source text is
            // shown instead.
            auto n = value.integer_if()->convert();
            return n ? describe_integer(*n) : fmt::format("integer `{}`", value.integer_if()->text);
        }
        case Kind::Float:
            return fmt::format("floating point `{}`", display_float(value.float_if()->value));
        case Kind::Boolean:
            return fmt::format("boolean `{}`", *value.bool_if());
        // A date-time is described as a map because readers without a date-time kind receive it as
        // the one-entry table from `datetime_table`.
        case Kind::Datetime:
        case Kind::Table:
            return "map";
        case Kind::Array:
            return "sequence";
    }
    // Reached only if the kind matches no case above.
    return "map";
}

TomlError invalid_type(const Value& found, std::string_view expected) {
    // An integer too large to convert gives the overflow message even when the target is, say, a
    // boolean.
    if (const Integer* integer = found.integer_if(); integer && !integer->convert()) {
        return TomlError(std::string(message::integer_overflow));
    }
    return TomlError(message::invalid_type(describe(found), expected));
}

// The table and its text entry both take the date-time's span, so an error in either points at the
// original literal. A value of another kind gives an entry with empty text.
Table datetime_table(const Value& datetime) {
    Table table;
    table.span = datetime.span;
    Value text =
        Value::of_string(datetime.datetime_if() ? datetime.datetime_if()->to_string() : "");
    text.span = datetime.span;
    table.set(std::string(datetime_key), std::move(text));
    return table;
}

TomlResult<void> skip_value(const Value& value) {
    if (const Integer* integer = value.integer_if()) {
        // The span is set here because the recursion calls `skip_value` directly and not through
        // `read<T>`, which would otherwise add it.
        if (!integer->convert())
            return Fault(TomlError(std::string(message::integer_overflow), value.span));
    } else if (const Array* array = value.array_if()) {
        for (const Value& item : array->items) {
            if (auto r = skip_value(item); !r) return r;
        }
    } else if (const Table* table = value.table_if()) {
        for (const Entry& entry : table->entries()) {
            if (auto r = skip_value(entry.value); !r) {
                // Keys are added while the recursion unwinds, innermost first. Array elements add
                // nothing, so a bad integer in `a = [{ b = ... }]` contributes only `b` here, and
                // the caller adds `a`.
                r.error().in_key(entry.key.text);
                return r;
            }
        }
    }
    return {};
}

TomlResult<std::string> Read<std::string>::read(const Value& value) {
    if (const std::string* text = value.string_if()) return *text;
    return Fault(invalid_type(value, expecting()));
}

TomlResult<bool> Read<bool>::read(const Value& value) {
    if (const bool* flag = value.bool_if()) return *flag;
    return Fault(invalid_type(value, expecting()));
}

namespace {
// `name` only feeds the messages, so f64 and f32 share this path.
TomlResult<double> read_float(const Value& value, std::string_view name) {
    if (const Float* number = value.float_if()) return number->value;
    if (const Integer* integer = value.integer_if()) {
        auto n = number_of(*integer);
        if (!n) return Fault(std::move(n.error()));
        // Integers of 128-bit width are refused as a type mismatch; narrower ones are converted,
        // and may be rounded: 9007199254740993 has no exact double.
        if (n->is_128()) return invalid_type_of(*n, name);
        return n->to_f64();
    }
    return Fault(invalid_type(value, name));
}
}  // namespace

TomlResult<double> Read<double>::read(const Value& value) {
    return read_float(value, "f64");
}

TomlResult<float> Read<float>::read(const Value& value) {
    // The value is read as a double and then narrowed, so an integer passes through double on its
    // way to float.
    auto r = read_float(value, "f32");
    if (!r) return Fault(std::move(r.error()));
    return static_cast<float>(*r);
}

namespace detail {
// The bounds are int128 so that one signature can hold both the lowest i64 and the highest u64.
TomlResult<int128> read_integer(const Value& value, std::string_view name, int128 min, int128 max) {
    const Integer* integer = value.integer_if();
    if (!integer) return Fault(invalid_type(value, name));
    auto n = number_of(*integer);
    if (!n) return Fault(std::move(n.error()));
    // Width is tested before range: a 128-bit integer is an invalid type, whereas a narrower one
    // outside the bounds is an invalid value. For u8, 300 passes this test and then fails against
    // the maximum of 255.
    if (n->is_128()) return invalid_type_of(*n, name);
    int128 v = n->i128();
    if (v < min || v > max) return invalid_value(*n, name);
    return v;
}
}  // namespace detail

TomlResult<int128> Read<int128>::read(const Value& value) {
    const Integer* integer = value.integer_if();
    if (!integer) return Fault(invalid_type(value, expecting()));
    auto n = number_of(*integer);
    if (!n) return Fault(std::move(n.error()));
    // Only the U128 width is refused; every other converted integer is returned as i128.
    if (n->width() == IntegerWidth::U128) return invalid_value(*n, expecting());
    return n->i128();
}

TomlResult<uint128> Read<uint128>::read(const Value& value) {
    const Integer* integer = value.integer_if();
    if (!integer) return Fault(invalid_type(value, expecting()));
    auto n = number_of(*integer);
    if (!n) return Fault(std::move(n.error()));
    // The sign is the only test needed once conversion has succeeded, so -1 is reported as an
    // invalid value for u128.
    if (n->negative) return invalid_value(*n, expecting());
    return n->u128();
}

// These wrappers call `read<T>` and not `Read<T>::read`, so a failure also gets the value's span.
TomlResult<std::int64_t> as_i64(const Value& value) {
    return read<std::int64_t>(value);
}
TomlResult<std::uint64_t> as_u64(const Value& value) {
    return read<std::uint64_t>(value);
}
TomlResult<std::uint32_t> as_u32(const Value& value) {
    return read<std::uint32_t>(value);
}
TomlResult<int128> as_i128(const Value& value) {
    return read<int128>(value);
}
TomlResult<uint128> as_u128(const Value& value) {
    return read<uint128>(value);
}
TomlResult<double> as_f64(const Value& value) {
    return read<double>(value);
}

}  // namespace zuv_toml
