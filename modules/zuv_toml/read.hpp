#pragma once
// Reading typed values and records out of a parsed document.
//
// `read<T>(value)` reads one value as a T. The built-in types are text
// (std::string), flag (bool), the integer types, f64 and f32, std::optional,
// std::vector (a list), std::map<std::string, T> (a table of T) and Value
// (any TOML value, taken as it is). A record type declares its keys once,
// next to the type, and is then read like any other:
//
//     struct Entry { std::string id; std::uint32_t count = 1; std::vector<std::string> tags; };
//     inline const zuv_toml::Record<Entry>& toml_record(zuv_toml::Tag<Entry>) {
//         static const auto record = zuv_toml::Record<Entry>("Entry", zuv_toml::Unknown::Refuse)
//                                        .required("id", &Entry::id)
//                                        .field("count", &Entry::count)
//                                        .field("tags", &Entry::tags);
//         return record;
//     }
//
// Fields that are not required keep the value the record's default
// constructor gives them when their key is absent. An enumeration read from
// its name declares `toml_enum(Tag<E>)` returning a `const Enum<E>&` the same
// way. Any other type can specialise `zuv_toml::Read<T>`.
//
// Errors carry the keys leading to the failing value and its span; the
// document-level readers attach the source so that the error's text() shows
// the place (error.hpp).

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_toml/error.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_toml {

template <typename T>
struct Tag {};

// The key under which a date-time is offered to a target that has no
// date-time kind.
inline constexpr std::string_view datetime_key = "$__toml_private_datetime";

namespace message {
inline constexpr std::string_view integer_overflow = "integer number overflowed";
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
std::string unknown_field(std::string_view field, std::span<const std::string> expected);
std::string unknown_variant(std::string_view variant, std::span<const std::string> expected);
// `a`; `a` or `b`; one of `a`, `b`, `c`.
std::string one_of(std::span<const std::string> names);
// "struct Info with 18 elements".
std::string with_elements(std::string_view expecting, std::size_t count);
}  // namespace message

// How messages name a found value: string "a\"b", integer `5`, integer `{}`
// as i128, floating point `1.5`, boolean `true`, map (tables and
// date-times), sequence.
std::string describe(const Value& value);
// "invalid type: {found}, expected {expected}"; an integer that no 128-bit
// form holds gives "integer number overflowed" instead, as every reader of
// integers does before it looks at the target.
TomlError invalid_type(const Value& found, std::string_view expected);
// The one-entry table under `datetime_key` that a date-time stands for.
Table datetime_table(const Value& datetime);
// Reads through a value that is not kept, checking its integers (step of
// open records): tables and arrays element by element.
TomlResult<void> skip_value(const Value& value);

template <typename T>
struct Read;

template <typename T>
TomlResult<T> read(const Value& value) {
    auto result = Read<T>::read(value);
    if (!result) result.error().at_if_unplaced(value.span);
    return result;
}

template <typename T>
std::string expecting() {
    return Read<T>::expecting();
}

// Conversions of one value with the messages of the record readers.
TomlResult<std::int64_t> as_i64(const Value& value);
TomlResult<std::uint64_t> as_u64(const Value& value);
TomlResult<std::uint32_t> as_u32(const Value& value);
TomlResult<int128> as_i128(const Value& value);
TomlResult<uint128> as_u128(const Value& value);
TomlResult<double> as_f64(const Value& value);

// ---- Records -----------------------------------------------------------

// What a record does with a key it does not have.
enum class Unknown : std::uint8_t {
    Refuse,  // closed: "unknown field `{}`, expected {}"
    Skip,    // open: the value is read through and dropped
    Ignore,  // open, and the value is passed over unread, whatever it holds
};

template <typename R>
class Record {
  public:
    Record(std::string name, Unknown unknown) : name_(std::move(name)), unknown_(unknown) {}

    // A field that keeps its default when its key is absent.
    template <typename F>
    Record& field(std::string key, F R::*member) {
        return add(std::move(key), member, false,
                   [](const Value& v) { return zuv_toml::read<F>(v); });
    }
    // A field whose absence fails with "missing field `{}`".
    template <typename F>
    Record& required(std::string key, F R::*member) {
        return add(std::move(key), member, true,
                   [](const Value& v) { return zuv_toml::read<F>(v); });
    }
    // The same with an own reader for the value, called as `reader(value)`
    // and giving a TomlResult<F> or a zuv_base::Result<F>.
    template <typename F, typename Fn>
    Record& field_with(std::string key, F R::*member, Fn reader) {
        return add(std::move(key), member, false, std::move(reader));
    }
    template <typename F, typename Fn>
    Record& required_with(std::string key, F R::*member, Fn reader) {
        return add(std::move(key), member, true, std::move(reader));
    }

    const std::string& name() const { return name_; }
    std::size_t field_count() const { return fields_.size(); }
    std::string expecting() const { return "struct " + name_; }

    // A table, an array (fields by position) or a date-time (as its table).
    TomlResult<R> read(const Value& value) const {
        TomlResult<R> result;
        if (const Table* table = value.table_if()) {
            result = read_table(*table);
        } else if (const Array* array = value.array_if()) {
            result = read_positional(*array);
        } else if (value.is_datetime()) {
            result = read_table(datetime_table(value));
        } else {
            result = Fault(invalid_type(value, expecting()));
        }
        if (!result) result.error().at_if_unplaced(value.span);
        return result;
    }

    // Entries in byte order of their keys; unknown keys first refused or
    // skipped, then the required fields not seen reported in field order.
    TomlResult<R> read_table(const Table& table) const {
        R out{};
        std::vector<const Entry*> order;
        order.reserve(table.size());
        for (const Entry& entry : table.entries()) order.push_back(&entry);
        if (!table.sorted()) {
            std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
                return std::string_view(a->key.text) < std::string_view(b->key.text);
            });
        }
        std::vector<bool> seen(fields_.size(), false);
        for (const Entry* entry : order) {
            std::size_t index = find(entry->key.text);
            if (index == fields_.size()) {
                if (unknown_ == Unknown::Refuse) {
                    TomlError error(message::unknown_field(entry->key.text, keys_),
                                    entry->key.span);
                    return Fault(std::move(error.at_if_unplaced(entry->value.span)));
                }
                if (unknown_ == Unknown::Ignore) continue;
                if (auto skipped = skip_value(entry->value); !skipped) {
                    skipped.error().in_key(entry->key.text).at_if_unplaced(entry->value.span);
                    return Fault(std::move(skipped.error()));
                }
                continue;
            }
            if (seen[index]) {
                return Fault(TomlError(message::duplicate_field(entry->key.text), entry->key.span));
            }
            seen[index] = true;
            if (auto r = fields_[index].read(entry->value, out); !r) {
                r.error().in_key(entry->key.text).at_if_unplaced(entry->value.span);
                return Fault(std::move(r.error()));
            }
        }
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].required && !seen[i]) {
                return Fault(TomlError(message::missing_field(fields_[i].key), table.span));
            }
        }
        return out;
    }

    // Elements taken as fields 0, 1, 2...; missing ones take their default,
    // or fail when required; surplus elements are ignored.
    TomlResult<R> read_positional(const Array& array) const {
        R out{};
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (i < array.size()) {
                if (auto r = fields_[i].read(array[i], out); !r) {
                    r.error().at_if_unplaced(array[i].span);
                    return Fault(std::move(r.error()));
                }
            } else if (fields_[i].required) {
                return Fault(TomlError(message::invalid_length(
                    i, message::with_elements(expecting(), fields_.size()))));
            }
        }
        return out;
    }

  private:
    struct Field {
        std::string key;
        bool required = false;
        std::function<TomlResult<void>(const Value&, R&)> read;
    };

    template <typename F, typename Fn>
    Record& add(std::string key, F R::*member, bool required, Fn reader) {
        keys_.push_back(key);
        fields_.push_back(Field{
            std::move(key), required,
            [member, reader = std::move(reader)](const Value& v, R& out) -> TomlResult<void> {
                auto r = reader(v);
                if (!r) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(r.error())>, TomlError>) {
                        return Fault(std::move(r.error()));
                    } else {
                        return Fault(TomlError(r.error().text(), v.span));
                    }
                }
                out.*member = std::move(*r);
                return {};
            }});
        return *this;
    }

    std::size_t find(std::string_view key) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].key == key) return i;
        }
        return fields_.size();
    }

    std::string name_;
    Unknown unknown_;
    std::vector<Field> fields_;
    std::vector<std::string> keys_;
};

// An enumeration written as one of its names, compared byte for byte.
template <typename E>
class Enum {
  public:
    Enum(std::string name, std::vector<std::pair<std::string, E>> values)
        : name_(std::move(name)), values_(std::move(values)) {
        for (const auto& [text, value] : values_) names_.push_back(text);
    }

    std::string expecting() const { return "enum " + name_; }

    TomlResult<E> read(const Value& value) const {
        const std::string* text = value.string_if();
        if (!text) return Fault(invalid_type(value, expecting()).at_if_unplaced(value.span));
        for (const auto& [name, e] : values_) {
            if (name == *text) return e;
        }
        return Fault(TomlError(message::unknown_variant(*text, names_), value.span));
    }

    // The name a value is written with; empty for a value without one.
    std::string_view name_of(E e) const {
        for (const auto& [name, value] : values_) {
            if (value == e) return name;
        }
        return {};
    }

  private:
    std::string name_;
    std::vector<std::pair<std::string, E>> values_;
    std::vector<std::string> names_;
};

template <typename T>
concept HasRecord = requires {
    toml_record(Tag<T>{}).read(std::declval<const Value&>());
};
template <typename T>
concept HasEnum = requires {
    toml_enum(Tag<T>{}).read(std::declval<const Value&>());
};

// Records and enumerations, found through toml_record / toml_enum.
template <typename T>
struct Read {
    static_assert(HasRecord<T> || HasEnum<T>,
                  "no TOML reader for this type: declare toml_record(Tag<T>) or "
                  "toml_enum(Tag<T>), or specialise zuv_toml::Read<T>");
    static TomlResult<T> read(const Value& value) {
        if constexpr (HasRecord<T>) {
            return toml_record(Tag<T>{}).read(value);
        } else {
            return toml_enum(Tag<T>{}).read(value);
        }
    }
    static std::string expecting() {
        if constexpr (HasRecord<T>) {
            return toml_record(Tag<T>{}).expecting();
        } else {
            return toml_enum(Tag<T>{}).expecting();
        }
    }
};

// ---- Built-in readers ---------------------------------------------------

template <>
struct Read<std::string> {
    static TomlResult<std::string> read(const Value& value);
    static std::string expecting() { return "a string"; }
};

template <>
struct Read<bool> {
    static TomlResult<bool> read(const Value& value);
    static std::string expecting() { return "a boolean"; }
};

template <>
struct Read<double> {
    static TomlResult<double> read(const Value& value);
    static std::string expecting() { return "f64"; }
};

template <>
struct Read<float> {
    static TomlResult<float> read(const Value& value);
    static std::string expecting() { return "f32"; }
};

namespace detail {
// An integer value checked against [min, max] of a 64-bit or narrower
// target named `name`; gives the value as i128.
TomlResult<int128> read_integer(const Value& value, std::string_view name, int128 min, int128 max);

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
}  // namespace detail

template <std::integral I>
requires(!std::same_as<I, bool> && sizeof(I) <= 8) struct Read<I> {
    static TomlResult<I> read(const Value& value) {
        auto r = detail::read_integer(value, detail::integer_name<I>(),
                                      static_cast<int128>(std::numeric_limits<I>::min()),
                                      static_cast<int128>(std::numeric_limits<I>::max()));
        if (!r) return Fault(std::move(r.error()));
        return static_cast<I>(*r);
    }
    static std::string expecting() { return std::string(detail::integer_name<I>()); }
};

template <>
struct Read<int128> {
    static TomlResult<int128> read(const Value& value);
    static std::string expecting() { return "i128"; }
};

template <>
struct Read<uint128> {
    static TomlResult<uint128> read(const Value& value);
    static std::string expecting() { return "u128"; }
};

template <typename T>
struct Read<std::optional<T>> {
    static TomlResult<std::optional<T>> read(const Value& value) {
        auto r = zuv_toml::read<T>(value);
        if (!r) return Fault(std::move(r.error()));
        return std::optional<T>(std::move(*r));
    }
    static std::string expecting() { return Read<T>::expecting(); }
};

template <typename T>
struct Read<std::vector<T>> {
    static TomlResult<std::vector<T>> read(const Value& value) {
        const Array* array = value.array_if();
        if (!array) return Fault(invalid_type(value, expecting()));
        std::vector<T> out;
        out.reserve(array->size());
        for (const Value& item : array->items) {
            auto r = zuv_toml::read<T>(item);
            if (!r) return Fault(std::move(r.error()));
            out.push_back(std::move(*r));
        }
        return out;
    }
    static std::string expecting() { return "a sequence"; }
};

template <typename T>
struct Read<std::map<std::string, T>> {
    static TomlResult<std::map<std::string, T>> read(const Value& value) {
        if (value.is_datetime()) {
            // The entry stands for the date-time itself, so its key joins no
            // key path.
            return entries(datetime_table(value), false);
        }
        const Table* table = value.table_if();
        if (!table) return Fault(invalid_type(value, expecting()));
        return entries(*table, true);
    }
    static std::string expecting() { return "a map"; }

  private:
    static TomlResult<std::map<std::string, T>> entries(const Table& table, bool name_keys) {
        std::map<std::string, T> out;
        for (const Entry& entry : table.entries()) {
            auto r = zuv_toml::read<T>(entry.value);
            if (!r) {
                if (name_keys) r.error().in_key(entry.key.text);
                return Fault(std::move(r.error()));
            }
            out.insert_or_assign(entry.key.text, std::move(*r));
        }
        return out;
    }
};

template <>
struct Read<Value> {
    static TomlResult<Value> read(const Value& value) { return value; }
    static std::string expecting() { return "any valid TOML value"; }
};

// ---- Whole documents ------------------------------------------------------

// Parses `text` and reads its root table as a T. On failure the error carries
// the source, so its text() shows where the fault stands.
template <typename T>
TomlResult<T> read_text(std::string_view text) {
    auto parsed = parse(text);
    if (!parsed) return Fault(std::move(parsed.error()));
    Value root(std::move(*parsed));
    root.span = Span{0, text.size()};
    auto result = read<T>(root);
    if (!result) result.error().source = std::make_shared<const std::string>(text);
    return result;
}

// The same as an engine Result: the error's message is the display text.
template <typename T>
zuv_base::Result<T> read_document(std::string_view text) {
    return to_result(read_text<T>(text));
}

}  // namespace zuv_toml
