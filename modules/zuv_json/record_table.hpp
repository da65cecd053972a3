#pragma once
// Records read by their field tables, over either source of
// source_reader.hpp. A record type T gets a table by specialising Record<T>:
//
//   template <> struct zuv_json::Record<PublisherKey> {
//       static constexpr std::string_view name = "struct PublisherKey";
//       static constexpr bool closed = false;
//       static constexpr std::tuple fields{required("key_id", &PublisherKey::key_id),
//                                          required("public_key", &PublisherKey::public_key)};
//   };
//
// Field numbers follow the table's order. A record is an object of its keys
// or an array of its values in field order. Keys match byte for byte. A key
// met twice fails ("duplicate field `{}`") before its colon, whatever the
// first value was. An unknown key is skipped in an open record and refused
// at once in a closed one, whose message lists every key. At the closing
// brace the first required field not given fails ("missing field `{}`");
// in the array form the first required field beyond the end fails with
// "invalid length {}, expected struct X with N elements", naming that
// field's number. Fields not given keep what T's default constructor gives
// them (absent for optional fields). A Record<T> with a static read(in) of
// its own (records with flattened parts) is read by that instead.

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zuv_json/source_reader.hpp"

namespace zuv_json {

template <typename T>
struct Record;

template <typename T, typename M, typename Reader>
struct FieldSpec {
    using reader = Reader;
    std::string_view key;
    M T::*member;
    bool required;
};

// A field with a default (its type's default) or, for std::optional, absent
// when missing or null. `Reader` replaces ValueReader<M> where the member's
// type alone does not tell its kind (a size number, say).
template <typename Reader = void, typename T, typename M>
constexpr auto field(std::string_view key, M T::*member) {
    using R = std::conditional_t<std::is_void_v<Reader>, ValueReader<M>, Reader>;
    return FieldSpec<T, M, R>{key, member, false};
}
template <typename Reader = void, typename T, typename M>
constexpr auto required(std::string_view key, M T::*member) {
    using R = std::conditional_t<std::is_void_v<Reader>, ValueReader<M>, Reader>;
    return FieldSpec<T, M, R>{key, member, true};
}

namespace detail {

template <typename T>
constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <typename T>
constexpr std::array<std::string_view, field_count<T>> keys_of() {
    return std::apply(
        [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
        Record<T>::fields);
}
template <typename T>
constexpr std::array<bool, field_count<T>> required_of() {
    return std::apply(
        [](const auto&... f) { return std::array<bool, sizeof...(f)>{f.required...}; },
        Record<T>::fields);
}

template <std::size_t I, typename T, typename R>
JsonResult<void> read_one(R& in, T& out) {
    const auto& field = std::get<I>(Record<T>::fields);
    using Field = std::remove_cvref_t<decltype(field)>;
    auto value = Field::reader::read(in);
    if (!value) return JsonFail(std::move(value.error()));
    out.*(field.member) = std::move(*value);
    return {};
}

template <typename T, typename R, std::size_t... I>
JsonResult<void> read_field(R& in, std::size_t index, T& out, std::index_sequence<I...>) {
    JsonResult<void> result;
    (void)((index == I ? (result = read_one<I>(in, out), true) : false) || ...);
    return result;
}

template <typename T, typename R>
JsonResult<void> read_field(R& in, std::size_t index, T& out) {
    return read_field(in, index, out, std::make_index_sequence<field_count<T>>{});
}

template <typename T, typename R>
JsonResult<void> read_object_fields(R& in, T& out) {
    static constexpr auto keys = keys_of<T>();
    static constexpr auto required = required_of<T>();
    constexpr std::size_t count = keys.size();
    std::array<bool, count> seen{};
    bool first = true;
    for (;;) {
        auto key = in.next_key(first);
        if (!key) return JsonFail(std::move(key.error()));
        if (!*key) break;
        std::size_t index = 0;
        while (index < count && keys[index] != **key) ++index;
        if (index == count) {
            if constexpr (Record<T>::closed) {
                return JsonFail(record_error::unknown_field(**key, keys));
            }
            if (auto r = in.skip_member_value(); !r) return r;
            continue;
        }
        if (seen[index]) return JsonFail(record_error::duplicate_field(keys[index]));
        seen[index] = true;
        if (auto r = in.object_colon(); !r) return r;
        if (auto r = read_field(in, index, out); !r) return r;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (required[i] && !seen[i]) return JsonFail(record_error::missing_field(keys[i]));
    }
    return {};
}

template <typename T, typename R>
JsonResult<void> read_array_fields(R& in, T& out) {
    static constexpr auto required = required_of<T>();
    constexpr std::size_t count = required.size();
    bool first = true;
    bool ended = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!ended) {
            auto more = in.has_next_element(first);
            if (!more) return JsonFail(std::move(more.error()));
            ended = !*more;
        }
        if (ended) {
            if (required[i]) {
                return JsonFail(record_error::invalid_length(
                    i, message::with_elements(Record<T>::name, count)));
            }
            continue;
        }
        if (auto r = read_field(in, i, out); !r) return r;
    }
    return {};
}

}  // namespace detail

// A record by its table, object or array form.
template <typename T, typename R>
JsonResult<T> read_struct(R& in) {
    auto c = in.peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return in.peek_error(syntax::eof_value);
    if (*c != '{' && *c != '[') return JsonFail(in.peek_invalid_type(Record<T>::name));
    const bool object = *c == '{';
    if (auto r = in.enter(); !r) return JsonFail(std::move(r.error()));
    T out{};
    JsonResult<void> body =
        object ? detail::read_object_fields(in, out) : detail::read_array_fields(in, out);
    in.leave();
    auto closed = object ? in.end_object() : in.end_array();
    if (!body) return in.fail_here(std::move(body.error()));
    if (!closed) return in.fail_here(std::move(closed.error()));
    return out;
}

template <typename T, typename R>
JsonResult<T> read_record(R& in) {
    if constexpr (requires { Record<T>::read(in); }) {
        return Record<T>::read(in);
    } else {
        return read_struct<T>(in);
    }
}

// An object-only record whose keys are walked by `member(key)`, which reads
// or keeps the value after the colon; `done()` runs at the closing brace.
// Errors of both without a position are placed after the closing step.
template <typename R, typename Member, typename Done>
JsonResult<void> read_object_with(R& in, std::string_view expected, Member member, Done done) {
    auto c = in.peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return in.peek_error(syntax::eof_value);
    if (*c != '{') return JsonFail(in.peek_invalid_type(expected));
    if (auto r = in.enter(); !r) return r;
    JsonResult<void> body = [&]() -> JsonResult<void> {
        bool first = true;
        for (;;) {
            auto key = in.next_key(first);
            if (!key) return JsonFail(std::move(key.error()));
            if (!*key) break;
            if (auto r = member(**key); !r) return r;
        }
        return done();
    }();
    in.leave();
    auto closed = in.end_object();
    if (!body) return in.fail_here(std::move(body.error()));
    if (!closed) return in.fail_here(std::move(closed.error()));
    return {};
}

}  // namespace zuv_json
