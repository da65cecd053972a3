#pragma once
// The general JSON value tree: what a document holds when no record reads it
// (keys an entity record keeps, editor trees, registry replies). Objects keep
// their members in ascending byte order of the key text, one member per key;
// numbers keep their kind (non-negative integer, negative integer, decimal).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_json {

class Value;

// One object member: key text and value.
using Member = std::pair<std::string, Value>;

// The members of an object, ascending by key (unsigned byte order), unique.
class Object {
  public:
    Object() = default;

    std::size_t size() const;
    bool empty() const;
    const Member* begin() const;
    const Member* end() const;
    std::span<const Member> members() const;

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Sets the member, replacing an earlier value of the same key.
    Value& insert(std::string key, Value value);
    // Removes the member; false when there was none.
    bool erase(std::string_view key);

    // Builds an object from members in any order; of equal keys the later wins.
    static Object from_members(std::vector<Member> members);

    bool operator==(const Object& other) const;

  private:
    std::vector<Member> members_;
};

class Value {
  public:
    enum class Kind : std::uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };
    using Array = std::vector<Value>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    // Integers: a non-negative one is held as U64, a negative one as I64.
    template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Value(I i) {
        if constexpr (std::is_signed_v<I>) {
            if (i < 0) {
                v_ = static_cast<std::int64_t>(i);
                return;
            }
        }
        v_ = static_cast<std::uint64_t>(i);
    }
    Value(double d) : v_(d) {}
    Value(float f) : v_(static_cast<double>(f)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(zuv_json::Object o) : v_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_number() const {
        return kind() == Kind::U64 || kind() == Kind::I64 || kind() == Kind::F64;
    }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // Typed access; nullptr when the value is of another kind.
    const bool* if_bool() const { return std::get_if<bool>(&v_); }
    const std::uint64_t* if_u64() const { return std::get_if<std::uint64_t>(&v_); }
    const std::int64_t* if_i64() const { return std::get_if<std::int64_t>(&v_); }
    const double* if_f64() const { return std::get_if<double>(&v_); }
    const std::string* if_string() const { return std::get_if<std::string>(&v_); }
    const Array* if_array() const { return std::get_if<Array>(&v_); }
    Array* if_array() { return std::get_if<Array>(&v_); }
    const zuv_json::Object* if_object() const { return std::get_if<zuv_json::Object>(&v_); }
    zuv_json::Object* if_object() { return std::get_if<zuv_json::Object>(&v_); }
    // Any number as f64 (integers converted to the nearest); none otherwise.
    std::optional<double> number() const;

    // Member of an object; nullptr when absent or when this is no object.
    const Value* find(std::string_view key) const;

    // Reads one whole document: one value, then only whitespace.
    static zuv_base::Result<Value> parse(std::string_view text);
    // The pretty-printed text, laid out by Writer.
    std::string to_text() const;

    bool operator==(const Value& other) const { return v_ == other.v_; }

  private:
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
                 zuv_json::Object>
        v_;
};

inline std::size_t Object::size() const {
    return members_.size();
}
inline bool Object::empty() const {
    return members_.empty();
}
inline const Member* Object::begin() const {
    return members_.data();
}
inline const Member* Object::end() const {
    return members_.data() + members_.size();
}
inline std::span<const Member> Object::members() const {
    return members_;
}

// Where a value stands in a document: object keys and array indices from the
// top down. text() renders it as `entities[3].transform.translation[0]`.
struct Path {
    std::vector<std::variant<std::string, std::size_t>> segments;
    std::string text() const;
    bool operator==(const Path&) const = default;
};

// The first decimal that is a NaN or an infinity, in document order (the
// writer would put `null` in its place and the document would not read back).
std::optional<Path> find_non_finite(const Value& value);

}  // namespace zuv_json
