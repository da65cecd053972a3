/*
 * Turns failed JSON reads into error values and reads enumeration names on top of the virtual
 * syntax steps that each source implements. A found value becomes an Unexpected text, the message
 * functions join it with what was expected, and error_at adds the position before wrapping the
 * result in a Fail. Positions are taken from the reader at the moment of the call, so whether an
 * error is built before or after consuming a token decides where it points. The message functions
 * need no reader and yield bare text, mostly by forwarding to the wording shared in zuv_base.
 */
#include "zuv_json/reader.hpp"

#include <cmath>

#include <fmt/format.h>

#include "zuv_base/value_messages.hpp"
#include "zuv_json/writer.hpp"

namespace zuv_json {

// Integers beyond 2^53 may not be representable and get rounded: 9007199254740993 becomes
// 9007199254740992 under the default rounding mode.
double Number::to_f64() const {
    switch (kind) {
        case Kind::U64:
            return static_cast<double>(u);
        case Kind::I64:
            return static_cast<double>(i);
        case Kind::F64:
            return f;
    }
    // Reached only if kind holds a value outside its enumerators, since each case above returns.
    return f;
}

Unexpected Unexpected::boolean(bool b) {
    return Unexpected(b ? "boolean `true`" : "boolean `false`");
}

Unexpected Unexpected::unsigned_integer(std::uint64_t v) {
    return Unexpected(fmt::format("integer `{}`", v));
}

Unexpected Unexpected::signed_integer(std::int64_t v) {
    return Unexpected(fmt::format("integer `{}`", v));
}

// NaN and the infinities get fixed wording here, so only finite values reach format_f64.
Unexpected Unexpected::floating(double v) {
    if (std::isnan(v)) return Unexpected("floating point `NaN`");
    if (std::isinf(v)) return Unexpected(v < 0 ? "floating point `-inf`" : "floating point `inf`");
    return Unexpected(fmt::format("floating point `{}`", format_f64(v)));
}

Unexpected Unexpected::string(std::string_view s) {
    return Unexpected("string " + zuv_base::value_message::quoted(s));
}

// Only the member selected by kind carries the value; the factories leave the other two at zero.
Unexpected Unexpected::number(const Number& n) {
    switch (n.kind) {
        case Number::Kind::U64:
            return unsigned_integer(n.u);
        case Number::Kind::I64:
            return signed_integer(n.i);
        case Number::Kind::F64:
            return floating(n.f);
    }
    return floating(n.f);
}

// Each accessor is dereferenced only under its matching kind. Arrays and objects are named by
// shape alone, without looking at their contents.
Unexpected Unexpected::of(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return null();
        case Value::Kind::Bool:
            return boolean(*v.if_bool());
        case Value::Kind::U64:
            return unsigned_integer(*v.if_u64());
        case Value::Kind::I64:
            return signed_integer(*v.if_i64());
        case Value::Kind::F64:
            return floating(*v.if_f64());
        case Value::Kind::String:
            return string(*v.if_string());
        case Value::Kind::Array:
            return sequence();
        case Value::Kind::Object:
            return map();
    }
    return null();
}

namespace message {

namespace shared = zuv_base::value_message;

std::string invalid_type(const Unexpected& found, std::string_view expected) {
    return shared::invalid_type(found.text(), expected);
}

std::string invalid_value(const Unexpected& found, std::string_view expected) {
    return shared::invalid_value(found.text(), expected);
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

std::string one_of(std::span<const std::string_view> names) {
    return shared::one_of(names);
}

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> names) {
    return shared::unknown_variant(variant, names);
}

// Only a count of exactly 1 is singular, so 0 gives "0 elements in sequence".
std::string elements_in_sequence(std::size_t count) {
    return count == 1 ? std::string("1 element in sequence")
                      : fmt::format("{} elements in sequence", count);
}

std::string with_elements(std::string_view expecting, std::size_t count) {
    return shared::with_elements(expecting, count);
}

}  // namespace message

Fail Reader::error_at(Position at, std::string_view message) const {
    if (!at.known()) return Fail(Error(std::string(message)));
    return Fail(Error(fmt::format("{} at line {} column {}", message, at.line, at.column)));
}

Fail Reader::invalid_type(const Unexpected& found, std::string_view expected) const {
    return error(message::invalid_type(found, expected));
}

Fail Reader::invalid_value(const Unexpected& found, std::string_view expected) const {
    return error(message::invalid_value(found, expected));
}

Fail Reader::invalid_length(std::size_t length, std::string_view expected) const {
    return error(message::invalid_length(length, expected));
}

Fail Reader::missing_field(std::string_view field) const {
    return error(message::missing_field(field));
}

// Not const, unlike its neighbours, because it moves the reader: skipping whitespace first changes
// the position that error() then stamps.
Fail Reader::duplicate_field(std::string_view field) {
    skip_whitespace();
    return error(message::duplicate_field(field));
}

Fail Reader::unknown_variant(std::string_view variant,
                             std::span<const std::string_view> names) const {
    return error(message::unknown_variant(variant, names));
}

// The token is judged by its first character only, so reading the scalar can still fail. That
// syntax error is then returned instead of the type error: text starting with `t` that is not
// `true` fails in read_bool.
Fail Reader::invalid_type_here(std::string_view expected) {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    switch (*t) {
        case Token::Null: {
            if (auto r = read_null(); !r) return Fail(std::move(r.error()));
            return invalid_type(Unexpected::null(), expected);
        }
        case Token::Bool: {
            auto b = read_bool();
            if (!b) return Fail(std::move(b.error()));
            return invalid_type(Unexpected::boolean(*b), expected);
        }
        case Token::Number: {
            auto n = read_number();
            if (!n) return Fail(std::move(n.error()));
            return invalid_type(Unexpected::number(*n), expected);
        }
        case Token::String: {
            // The view lasts only until the next read; Unexpected::string copies it into its own
            // text at once.
            auto s = read_string();
            if (!s) return Fail(std::move(s.error()));
            return invalid_type(Unexpected::string(*s), expected);
        }
        // Containers are not opened, so position() still stands before the bracket.
        case Token::Array:
            return invalid_type(Unexpected::sequence(), expected);
        case Token::Object:
            return invalid_type(Unexpected::map(), expected);
        case Token::End:
            return peek_error(syntax::eof_value);
        // Covers commas, colons, stray closing brackets and other characters that start no value.
        // Nothing is consumed, so the error points at the byte ahead.
        default:
            return peek_error(syntax::expected_value);
    }
}

namespace {
// Returns names.size() when nothing matches, which callers must check before using the index. With
// repeated names the first wins.
std::size_t index_of(std::span<const std::string_view> names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    return names.size();
}
}  // namespace

// A string naming the value, or an object whose only key names it and whose
// value is null. The object's closing brace must follow that one member.
Result<std::size_t> Reader::read_variant(std::span<const std::string_view> names) {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t == Token::String) {
        auto s = read_string();
        if (!s) return Fail(std::move(s.error()));
        const std::size_t i = index_of(names, *s);
        if (i == names.size()) return unknown_variant(*s, names);
        return i;
    }
    if (*t == Token::End) return peek_error(syntax::eof_value);
    if (*t != Token::Object) return peek_error(syntax::expected_value);

    if (auto r = begin_object(); !r) return Fail(std::move(r.error()));
    auto k = peek();
    if (!k) return Fail(std::move(k.error()));
    // An empty object names no variant; the error points at its closing brace.
    if (*k == Token::ObjectEnd) return peek_error(syntax::expected_value);
    if (*k == Token::End) return peek_error(syntax::eof_value);
    // A key that is another kind of value is named in the error: `{1` gives "invalid type: integer
    // `1`, expected variant identifier".
    if (*k != Token::String) return invalid_type_here("variant identifier");
    auto key = next_key();
    if (!key) return Fail(std::move(key.error()));
    // The optional must be checked before the key is dereferenced below.
    if (!*key) return peek_error(syntax::expected_value);
    // The name is checked before the value is looked at, so an unknown name is reported even when
    // its value is wrong too.
    const std::size_t i = index_of(names, **key);
    if (i == names.size()) return unknown_variant(**key, names);

    auto v = peek();
    if (!v) return Fail(std::move(v.error()));
    if (*v == Token::End) return peek_error(syntax::eof_value);
    // With a listed name, `{"Box": 5}` fails with "invalid type: integer `5`, expected unit".
    if (*v != Token::Null) return invalid_type_here("unit");
    if (auto r = read_null(); !r) return Fail(std::move(r.error()));

    // Peeking instead of calling next_key() makes a comma fail here, so a second member is never
    // read. Both errors below use position(), after the last consumed byte, not the place of the
    // byte ahead.
    auto e = peek();
    if (!e) return Fail(std::move(e.error()));
    if (*e == Token::End) return error(syntax::eof_object);
    if (*e != Token::ObjectEnd) return error(syntax::expected_value);
    if (auto r = end_object(); !r) return Fail(std::move(r.error()));
    return i;
}

}  // namespace zuv_json
