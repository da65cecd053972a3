// JSON form of Value, ValueType and TransformValue.

#include <fmt/format.h>

#include "zuv_gamedata/value.hpp"
#include "zuv_json/json.hpp"

namespace zuv_gamedata {

namespace {

using zuv_base::Result;
using zuv_json::Fail;
using zuv_json::Reader;
using zuv_json::Token;
using zuv_json::Unexpected;
using zuv_json::Writer;
namespace syntax = zuv_json::syntax;

constexpr std::size_t no_kind = value_kind_names.size();

std::size_t kind_index(std::string_view name) {
    for (std::size_t i = 0; i < value_kind_names.size(); ++i) {
        if (value_kind_names[i] == name) return i;
    }
    return no_kind;
}

// The kind a one-member object names, with the reader left at the member
// value. Mirrors zuv_json's enumeration reading: an empty object "expected
// value", a key that is not a string the type error for a "variant
// identifier", an unknown name the unknown-variant error.
Result<ValueKind> open_tagged_object(Reader& in) {
    if (auto r = in.begin_object(); !r) return Fail(std::move(r.error()));
    auto k = in.peek();
    if (!k) return Fail(std::move(k.error()));
    if (*k == Token::ObjectEnd) return in.peek_error(syntax::expected_value);
    if (*k == Token::End) return in.peek_error(syntax::eof_value);
    if (*k != Token::String) return in.invalid_type_here("variant identifier");
    auto key = in.next_key();
    if (!key) return Fail(std::move(key.error()));
    if (!*key) return in.peek_error(syntax::expected_value);
    const std::size_t i = kind_index(**key);
    if (i == no_kind) return in.unknown_variant(**key, value_kind_names);
    return static_cast<ValueKind>(i);
}

// After the one member's value the object must close.
Result<void> close_tagged_object(Reader& in) {
    auto e = in.peek();
    if (!e) return Fail(std::move(e.error()));
    if (*e == Token::End) return in.error(syntax::eof_object);
    if (*e != Token::ObjectEnd) return in.error(syntax::expected_value);
    return in.end_object();
}

// A kind named by a bare string, where the kind needs its payload. A Row
// value's payload is a record ("struct variant"); every other payload, the
// Row type's dataset id included, is a single datum ("newtype variant").
Fail bare_name_error(Reader& in, std::string_view name, bool row_is_struct) {
    const std::size_t i = kind_index(name);
    if (i == no_kind) return in.unknown_variant(name, value_kind_names);
    const bool is_row = static_cast<ValueKind>(i) == ValueKind::Row;
    return in.invalid_type(Unexpected::other("unit variant"),
                           is_row && row_is_struct ? "struct variant" : "newtype variant");
}

Result<void> read_vec3(Reader& in, zuv_base::Vec3& out) {
    std::array<float, 3> f{};
    if (auto r = zuv_json::read_f32_array(in, f); !r) return r;
    out = {f[0], f[1], f[2]};
    return {};
}

void write_vec3(Writer& out, const zuv_base::Vec3& v) {
    out.begin_array();
    out.f32(v.x);
    out.f32(v.y);
    out.f32(v.z);
    out.end_array();
}

const zuv_json::Record<TransformValue>& transform_record() {
    static const auto record =
        zuv_json::Record<TransformValue>("struct TransformValue")
            .field("position", &TransformValue::position, read_vec3, write_vec3)
            .required()
            .field("rotation", &TransformValue::rotation, read_vec3, write_vec3)
            .required()
            .field("scale", &TransformValue::scale, read_vec3, write_vec3)
            .required();
    return record;
}

constexpr std::string_view row_expecting = "struct variant Value::Row";

const zuv_json::Record<RowRef>& row_record() {
    static const auto record = zuv_json::Record<RowRef>(std::string(row_expecting))
                                   .field("dataset", &RowRef::dataset)
                                   .required()
                                   .field("row", &RowRef::row)
                                   .object_only();
    return record;
}

// The Row payload: the object form, or an array of both members (the second
// may be null but not left out).
Result<void> read_row_ref(Reader& in, RowRef& out) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t != Token::Array) return row_record().read(in, out);
    const std::string expected = zuv_json::message::with_elements(row_expecting, 2);
    if (auto r = in.begin_array(); !r) return r;
    for (std::size_t i = 0; i < 2; ++i) {
        auto more = in.next_element();
        if (!more) return Fail(std::move(more.error()));
        if (!*more) {
            if (auto r = in.end_array(); !r) return r;
            return in.invalid_length(i, expected);
        }
        auto r = i == 0 ? zuv_json::read(in, out.dataset) : zuv_json::read(in, out.row);
        if (!r) return r;
    }
    return in.end_array();
}

template <std::size_t N>
Result<void> read_floats(Reader& in, std::array<float, N>& out) {
    return zuv_json::read_f32_array(in, out);
}

// A value type from buffered content (a Diagram node kind held back while
// its tag was looked for): the buffered wording of zuv_json::TreeReader.
Result<void> read_buffered_value_type(Reader& in, ValueType& out) {
    auto held = in.read_value();
    if (!held) return Fail(std::move(held.error()));
    const zuv_json::Value& v = *held;
    if (const std::string* s = v.if_string()) {
        const std::size_t i = kind_index(*s);
        if (i == no_kind) return in.unknown_variant(*s, value_kind_names);
        if (static_cast<ValueKind>(i) == ValueKind::Row) {
            return in.invalid_type(Unexpected::other("unit variant"), "newtype variant");
        }
        out = ValueType(static_cast<ValueKind>(i));
        return {};
    }
    const zuv_json::Object* object = v.if_object();
    if (!object) return in.invalid_type(Unexpected::of(v), "string or map");
    if (object->size() != 1) return in.invalid_value(Unexpected::map(), "map with a single key");
    const auto& [name, payload] = *object->begin();
    const std::size_t i = kind_index(name);
    if (i == no_kind) return in.unknown_variant(name, value_kind_names);
    const auto kind = static_cast<ValueKind>(i);
    if (kind == ValueKind::Row) {
        const std::string* dataset = payload.if_string();
        if (!dataset) return in.invalid_type(Unexpected::of(payload), "a string");
        out = ValueType::row(*dataset);
        return {};
    }
    const zuv_json::Object* empty = payload.if_object();
    if (!payload.is_null() && !(empty && empty->empty())) {
        return in.invalid_type(Unexpected::of(payload), "unit");
    }
    out = ValueType(kind);
    return {};
}

}  // namespace

Result<void> read_value_payload(Reader& in, ValueKind kind, Value& out) {
    switch (kind) {
        case ValueKind::Bool: {
            bool b = false;
            if (auto r = zuv_json::read_bool(in, b); !r) return r;
            out = Value::boolean(b);
            return {};
        }
        case ValueKind::Int: {
            std::int64_t i = 0;
            if (auto r = zuv_json::read_integer(in, i); !r) return r;
            out = Value::integer(i);
            return {};
        }
        case ValueKind::Float: {
            double f = 0;
            if (auto r = zuv_json::read_f64(in, f); !r) return r;
            out = Value::floating(f);
            return {};
        }
        case ValueKind::Text: {
            std::string s;
            if (auto r = zuv_json::read_string(in, s); !r) return r;
            out = Value::text(std::move(s));
            return {};
        }
        case ValueKind::Color: {
            std::array<float, 4> f{};
            if (auto r = read_floats(in, f); !r) return r;
            out = Value::color({f[0], f[1], f[2], f[3]});
            return {};
        }
        case ValueKind::Vector2: {
            std::array<float, 2> f{};
            if (auto r = read_floats(in, f); !r) return r;
            out = Value::vector2({f[0], f[1]});
            return {};
        }
        case ValueKind::Vector3: {
            zuv_base::Vec3 v;
            if (auto r = read_vec3(in, v); !r) return r;
            out = Value::vector3(v);
            return {};
        }
        case ValueKind::Transform: {
            TransformValue t;
            if (auto r = transform_record().read(in, t); !r) return r;
            out = Value::transform(t);
            return {};
        }
        case ValueKind::Entity: {
            std::optional<std::uint64_t> bits;
            if (auto r = zuv_json::read(in, bits); !r) return r;
            out = Value::entity(bits ? std::optional(entity_from_bits(*bits)) : std::nullopt);
            return {};
        }
        case ValueKind::Row: {
            RowRef row;
            if (auto r = read_row_ref(in, row); !r) return r;
            out = Value(Value::Data(std::in_place_index<9>, std::move(row)));
            return {};
        }
    }
    return in.error("unknown value kind");
}

Result<void> read_json(Reader& in, Value& out) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t == Token::String) {
        auto s = in.read_string();
        if (!s) return Fail(std::move(s.error()));
        return bare_name_error(in, *s, true);
    }
    if (*t == Token::End) return in.peek_error(syntax::eof_value);
    if (*t != Token::Object) return in.peek_error(syntax::expected_value);
    auto kind = open_tagged_object(in);
    if (!kind) return Fail(std::move(kind.error()));
    if (auto r = read_value_payload(in, *kind, out); !r) return r;
    return close_tagged_object(in);
}

Result<void> read_json(Reader& in, ValueType& out) {
    if (dynamic_cast<zuv_json::TreeReader*>(&in)) return read_buffered_value_type(in, out);
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t == Token::String) {
        auto s = in.read_string();
        if (!s) return Fail(std::move(s.error()));
        const std::size_t i = kind_index(*s);
        if (i == no_kind || static_cast<ValueKind>(i) == ValueKind::Row)
            return bare_name_error(in, *s, false);
        out = ValueType(static_cast<ValueKind>(i));
        return {};
    }
    if (*t == Token::End) return in.peek_error(syntax::eof_value);
    if (*t != Token::Object) return in.peek_error(syntax::expected_value);
    auto kind = open_tagged_object(in);
    if (!kind) return Fail(std::move(kind.error()));
    if (*kind == ValueKind::Row) {
        std::string dataset;
        if (auto r = zuv_json::read_string(in, dataset); !r) return r;
        out = ValueType::row(std::move(dataset));
    } else {
        auto p = in.peek();
        if (!p) return Fail(std::move(p.error()));
        if (*p == Token::End) return in.peek_error(syntax::eof_value);
        if (*p != Token::Null) return in.invalid_type_here("unit");
        if (auto r = in.read_null(); !r) return r;
        out = ValueType(*kind);
    }
    return close_tagged_object(in);
}

Result<void> read_json(Reader& in, TransformValue& out) {
    return transform_record().read(in, out);
}

void write_json(Writer& out, const TransformValue& value) {
    transform_record().write(out, value);
}

void write_value_payload(Writer& out, const Value& value) {
    struct PayloadWriter {
        Writer& out;
        void operator()(bool b) const { out.boolean(b); }
        void operator()(std::int64_t i) const { out.integer(i); }
        void operator()(double f) const { out.f64(f); }
        void operator()(const std::string& s) const { out.string(s); }
        void operator()(const Color& c) const {
            out.begin_array();
            out.f32(c.r);
            out.f32(c.g);
            out.f32(c.b);
            out.f32(c.a);
            out.end_array();
        }
        void operator()(const zuv_base::Vec2& v) const {
            out.begin_array();
            out.f32(v.x);
            out.f32(v.y);
            out.end_array();
        }
        void operator()(const zuv_base::Vec3& v) const { write_vec3(out, v); }
        void operator()(const TransformValue& t) const { write_json(out, t); }
        void operator()(const std::optional<zuv_ecs::Entity>& e) const {
            if (e)
                out.integer(entity_bits(*e));
            else
                out.null();
        }
        void operator()(const RowRef& r) const {
            out.begin_object();
            out.key("dataset");
            out.string(r.dataset);
            out.key("row");
            if (r.row)
                out.string(*r.row);
            else
                out.null();
            out.end_object();
        }
    };
    std::visit(PayloadWriter{out}, value.data());
}

void write_json(Writer& out, const Value& value) {
    out.begin_object();
    out.key(kind_name(value.kind()));
    write_value_payload(out, value);
    out.end_object();
}

void write_json(Writer& out, const ValueType& type) {
    if (!type.is_row()) {
        out.string(kind_name(type.kind()));
        return;
    }
    out.begin_object();
    out.key("Row");
    out.string(type.dataset());
    out.end_object();
}

}  // namespace zuv_gamedata
