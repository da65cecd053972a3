#pragma once
// Typed value readers and writers over any Reader / Writer.
//
// `read(in, out)` and `write(out, value)` pick the reader and writer by type:
//   - a specialization of `Codec<T>` (static read / write), for types whose
//     namespace you do not own;
//   - otherwise `read_json(Reader&, T&)` / `write_json(Writer&, const T&)`
//     found by argument-dependent lookup (records, unions);
//   - otherwise the built-in ones below: bool ("a boolean"), integers
//     ("u8", "u32", "i64", ...), float ("f32"), double ("f64"), std::string
//     ("a string"), Value, enumerations with `enum_value_names(E)` found by
//     argument-dependent lookup, std::optional (null = absent), std::vector
//     ("a sequence"), std::array<T, N> ("an array of length N"),
//     std::map<std::string, T> ("a map", a repeated key's later value wins),
//     and the engine's Vec2 / Vec3 / Vec4 / Quat / Mat4 ("a sequence of N f32
//     values", N = 2, 3, 4, 4, 16).
// Each reader fails with the messages of reader.hpp, positioned by the
// source.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_json/reader.hpp"
#include "zuv_json/writer.hpp"

namespace zuv_json {

// Specialize with `static Result<void> read(Reader&, T&)` and/or
// `static void write(Writer&, const T&)`.
template <typename T>
struct Codec {};

// An enumeration whose value names (in code order) are found by
// argument-dependent lookup: `std::span<const std::string_view>
// enum_value_names(E)`.
template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { enum_value_names(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

// ---- Built-in readers -------------------------------------------------------

Result<void> read_bool(Reader& in, bool& out);
Result<void> read_f32(Reader& in, float& out);
Result<void> read_f64(Reader& in, double& out);
Result<void> read_string(Reader& in, std::string& out);

// An integer literal within [min, max]; `name` is the expectation ("u32").
// A decimal fails with the type error, an integer outside the range with
// "invalid value: integer `{}`, expected {}".
Result<Number> read_integer_in(Reader& in, std::string_view name, std::int64_t min,
                               std::uint64_t max);

template <typename I>
constexpr std::string_view integer_name() {
    constexpr bool s = std::is_signed_v<I>;
    switch (sizeof(I)) {
        case 1:
            return s ? "i8" : "u8";
        case 2:
            return s ? "i16" : "u16";
        case 4:
            return s ? "i32" : "u32";
        default:
            return s ? "i64" : "u64";
    }
}

template <std::integral I>
requires(!std::is_same_v<I, bool>) Result<void> read_integer(Reader& in, I& out) {
    auto n = read_integer_in(in, integer_name<I>(),
                             static_cast<std::int64_t>(std::numeric_limits<I>::min()),
                             static_cast<std::uint64_t>(std::numeric_limits<I>::max()));
    if (!n) return Fail(std::move(n.error()));
    out = n->kind == Number::Kind::U64 ? static_cast<I>(n->u) : static_cast<I>(n->i);
    return {};
}

// An array read element by element; anything else fails expecting "a
// sequence". `element(in)` reads one element.
template <typename F>
Result<void> read_list(Reader& in, F&& element, std::string_view expected = "a sequence") {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t == Token::End) return in.peek_error(syntax::eof_value);
    if (*t != Token::Array) return in.invalid_type_here(expected);
    if (auto r = in.begin_array(); !r) return r;
    for (;;) {
        auto more = in.next_element();
        if (!more) return Fail(std::move(more.error()));
        if (!*more) break;
        if (auto r = element(in); !r) return r;
    }
    return in.end_array();
}

// An array of exactly `count` elements: fewer fail with "invalid length {},
// expected {}" (the count found, then `expected`), more with "trailing
// characters" (text) or the tree's invalid length. `element(in, index)`.
template <typename F>
Result<void> read_fixed(Reader& in, std::size_t count, std::string_view expected, F&& element) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t == Token::End) return in.peek_error(syntax::eof_value);
    if (*t != Token::Array) return in.invalid_type_here(expected);
    if (auto r = in.begin_array(); !r) return r;
    for (std::size_t i = 0; i < count; ++i) {
        auto more = in.next_element();
        if (!more) return Fail(std::move(more.error()));
        if (!*more) {
            if (auto r = in.end_array(); !r) return r;
            return in.invalid_length(i, expected);
        }
        if (auto r = element(in, i); !r) return r;
    }
    return in.end_array();
}

// `out.size()` numbers, expecting "a sequence of N f32 values".
Result<void> read_f32_values(Reader& in, std::span<float> out);
// `out.size()` numbers, expecting "an array of length N".
Result<void> read_f32_array(Reader& in, std::span<float> out);

// An object read member by member, expecting "a map": `entry(key, in)`.
template <typename F>
Result<void> read_map(Reader& in, F&& entry, std::string_view expected = "a map") {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t == Token::End) return in.peek_error(syntax::eof_value);
    if (*t != Token::Object) return in.invalid_type_here(expected);
    if (auto r = in.begin_object(); !r) return r;
    for (;;) {
        auto key = in.next_key();
        if (!key) return Fail(std::move(key.error()));
        if (!*key) break;
        if (auto r = entry(**key, in); !r) return r;
    }
    return in.end_object();
}

// An enumeration value by name (see Reader::read_variant); the index of the
// name in `names`.
inline Result<std::size_t> read_enum_index(Reader& in, std::span<const std::string_view> names) {
    return in.read_variant(names);
}

template <NamedEnum E>
Result<void> read_enum(Reader& in, E& out) {
    auto index = in.read_variant(enum_value_names(out));
    if (!index) return Fail(std::move(index.error()));
    out = static_cast<E>(*index);
    return {};
}

template <NamedEnum E>
std::string_view enum_name(E value) {
    const std::span<const std::string_view> names = enum_value_names(value);
    const auto code = static_cast<std::size_t>(value);
    return code < names.size() ? names[code] : std::string_view{};
}

// ---- Dispatch ---------------------------------------------------------------

namespace detail {
template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
template <typename T>
struct is_vector : std::false_type {};
template <typename T, typename A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct is_array : std::false_type {};
template <typename T, std::size_t N>
struct is_array<std::array<T, N>> : std::true_type {};
template <typename T>
struct is_string_map : std::false_type {};
template <typename T, typename C, typename A>
struct is_string_map<std::map<std::string, T, C, A>> : std::true_type {};
template <typename T>
inline constexpr bool dependent_false = false;

template <typename T>
constexpr std::size_t float_count() {
    if constexpr (std::is_same_v<T, zuv_base::Vec2>)
        return 2;
    else if constexpr (std::is_same_v<T, zuv_base::Vec3>)
        return 3;
    else if constexpr (std::is_same_v<T, zuv_base::Vec4>)
        return 4;
    else if constexpr (std::is_same_v<T, zuv_base::Quat>)
        return 4;
    else if constexpr (std::is_same_v<T, zuv_base::Mat4>)
        return 16;
    else
        return 0;
}
template <typename T>
std::array<float, float_count<T>()> floats_of(const T& v) {
    if constexpr (std::is_same_v<T, zuv_base::Vec2>)
        return {v.x, v.y};
    else if constexpr (std::is_same_v<T, zuv_base::Vec3>)
        return {v.x, v.y, v.z};
    else if constexpr (std::is_same_v<T, zuv_base::Mat4>)
        return v.m;
    else
        return {v.x, v.y, v.z, v.w};
}
template <typename T>
void set_floats(T& v, const std::array<float, float_count<T>()>& f) {
    if constexpr (std::is_same_v<T, zuv_base::Vec2>)
        v = {f[0], f[1]};
    else if constexpr (std::is_same_v<T, zuv_base::Vec3>)
        v = {f[0], f[1], f[2]};
    else if constexpr (std::is_same_v<T, zuv_base::Mat4>)
        v.m = f;
    else
        v = {f[0], f[1], f[2], f[3]};
}

template <typename T>
concept HasReadJson = requires(Reader& in, T& v) {
    { read_json(in, v) } -> std::same_as<Result<void>>;
};
template <typename T>
concept HasWriteJson = requires(Writer& out, const T& v) {
    write_json(out, v);
};
}  // namespace detail

template <typename T>
Result<void> read(Reader& in, T& out);
template <typename T>
void write(Writer& out, const T& value);

template <typename T>
Result<void> read(Reader& in, T& out) {
    if constexpr (requires { Codec<T>::read(in, out); }) {
        return Codec<T>::read(in, out);
    } else if constexpr (detail::HasReadJson<T>) {
        return read_json(in, out);
    } else if constexpr (std::is_same_v<T, bool>) {
        return read_bool(in, out);
    } else if constexpr (std::is_integral_v<T>) {
        return read_integer(in, out);
    } else if constexpr (std::is_same_v<T, float>) {
        return read_f32(in, out);
    } else if constexpr (std::is_same_v<T, double>) {
        return read_f64(in, out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return read_string(in, out);
    } else if constexpr (std::is_same_v<T, Value>) {
        auto v = in.read_value();
        if (!v) return Fail(std::move(v.error()));
        out = std::move(*v);
        return {};
    } else if constexpr (NamedEnum<T>) {
        return read_enum(in, out);
    } else if constexpr (detail::is_optional<T>::value) {
        auto t = in.peek();
        if (!t) return Fail(std::move(t.error()));
        if (*t == Token::Null) {
            out.reset();
            return in.read_null();
        }
        if (!out) out.emplace();
        return read(in, *out);
    } else if constexpr (detail::is_vector<T>::value) {
        out.clear();
        using Element = typename T::value_type;
        if constexpr (sizeof(Element) >= 256) {
            // Large records (a scene's entities) are read into blocks that
            // never move and then moved into place once: a vector grown one
            // element at a time moves each of them about twice on the way.
            std::vector<T> blocks;
            std::size_t count = 0;
            auto read_all = read_list(in, [&](Reader& r) {
                if (blocks.empty() || blocks.back().size() == blocks.back().capacity())
                    blocks.emplace_back().reserve(std::max<std::size_t>(count, 8));
                WatchStep step(r.key_watch(), count);
                ++count;
                return read(r, blocks.back().emplace_back());
            });
            out.reserve(count);
            for (T& block : blocks) {
                for (Element& e : block) out.push_back(std::move(e));
            }
            return read_all;
        } else {
            return read_list(in, [&](Reader& r) {
                WatchStep step(r.key_watch(), out.size());
                return read(r, out.emplace_back());
            });
        }
    } else if constexpr (detail::is_array<T>::value) {
        static_assert(std::tuple_size_v<T> > 0, "an empty array has no JSON reader");
        static const std::string expected =
            "an array of length " + std::to_string(std::tuple_size_v<T>);
        return read_fixed(in, out.size(), expected,
                          [&](Reader& r, std::size_t i) { return read(r, out[i]); });
    } else if constexpr (detail::is_string_map<T>::value) {
        out.clear();
        return read_map(in, [&](std::string_view key, Reader& r) -> Result<void> {
            typename T::mapped_type v{};
            if (auto res = read(r, v); !res) return res;
            out.insert_or_assign(std::string(key), std::move(v));
            return {};
        });
    } else if constexpr (detail::float_count<T>() > 0) {
        auto f = detail::floats_of(out);
        if (auto r = read_f32_values(in, f); !r) return r;
        detail::set_floats(out, f);
        return {};
    } else {
        static_assert(detail::dependent_false<T>, "no JSON reader for this type");
    }
}

template <typename T>
void write(Writer& out, const T& value) {
    if constexpr (requires { Codec<T>::write(out, value); }) {
        Codec<T>::write(out, value);
    } else if constexpr (detail::HasWriteJson<T>) {
        write_json(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out.boolean(value);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>)
            out.integer(static_cast<std::int64_t>(value));
        else
            out.integer(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_same_v<T, float>) {
        out.f32(value);
    } else if constexpr (std::is_same_v<T, double>) {
        out.f64(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out.string(value);
    } else if constexpr (std::is_same_v<T, Value>) {
        out.value(value);
    } else if constexpr (NamedEnum<T>) {
        out.string(enum_name(value));
    } else if constexpr (detail::is_optional<T>::value) {
        if (value)
            write(out, *value);
        else
            out.null();
    } else if constexpr (detail::is_vector<T>::value || detail::is_array<T>::value) {
        out.begin_array();
        const std::size_t start = out.size();
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i == Writer::pace_sample && value.size() > 2 * Writer::pace_sample)
                out.pace_array(start, i, value.size());
            write(out, value[i]);
        }
        out.end_array();
    } else if constexpr (detail::is_string_map<T>::value) {
        out.begin_object();
        for (const auto& [k, v] : value) {
            out.key(k);
            write(out, v);
        }
        out.end_object();
    } else if constexpr (detail::float_count<T>() > 0) {
        out.begin_array();
        for (float f : detail::floats_of(value)) out.f32(f);
        out.end_array();
    } else {
        static_assert(detail::dependent_false<T>, "no JSON writer for this type");
    }
}

// ---- Whole documents ----------------------------------------------------------

// Reads a whole text as one value of T (default-constructed first, so a
// record's missing keys keep their defaults); only whitespace may follow.
template <typename T>
Result<T> from_text(std::string_view text);

// The pretty-printed text of a value.
template <typename T>
std::string to_text(const T& value) {
    Writer w;
    write(w, value);
    return std::move(w).take();
}

}  // namespace zuv_json

#include "zuv_json/text_reader.hpp"

namespace zuv_json {
template <typename T>
Result<T> from_text(std::string_view text) {
    TextReader in(text);
    T value{};
    if (auto r = read(in, value); !r) return Fail(std::move(r.error()));
    if (auto r = in.finish(); !r) return Fail(std::move(r.error()));
    return value;
}
}  // namespace zuv_json
