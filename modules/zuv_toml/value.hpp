#pragma once
// The parsed TOML document: a root table of entries, each key and each value
// with the byte range it covers in the source. A parsed table holds its
// entries in ascending byte order of the key text, one entry per key.
// Tables built by hand keep the order in which entries were set, which is
// the order the writer renders them in.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "zuv_toml/datetime.hpp"
#include "zuv_toml/number.hpp"

namespace zuv_toml {

// A byte range [begin, end) of the source text.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const Span&) const = default;
};

enum class Kind : std::uint8_t { String, Integer, Float, Boolean, Datetime, Array, Table };

class Value;
struct Entry;

class Array {
  public:
    // How an array was made: written in brackets, or one [[header]] per element.
    enum class Form : std::uint8_t { Inline, Tables };

    Array();
    explicit Array(std::vector<Value> items);

    std::vector<Value> items;
    Form form = Form::Inline;
    // Writer hint: an inline array is laid out one element per line.
    bool multiline = false;

    std::size_t size() const;
    bool empty() const;
    const Value& operator[](std::size_t i) const;
    Value& push_back(Value value);
    bool operator==(const Array& other) const;
};

class Table {
  public:
    // How a table came to be. The parser uses it for the redefinition rules;
    // the writer renders `Inline` tables in braces and all others as sections.
    enum class Form : std::uint8_t {
        Section,   // a [header], an [[array]] element, or built by hand
        Implicit,  // created as the parent of a header, not defined itself
        Dotted,    // created by a dotted key
        Inline,    // written in braces
    };

    Table();
    explicit Table(Form form);

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>& entries() { return entries_; }
    std::size_t size() const;
    bool empty() const;

    const Entry* find_entry(std::string_view key) const;
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find_entry(key) != nullptr; }
    // Sets the value of `key`; an earlier value of that key is replaced in
    // its place, a new key goes last.
    Value& set(std::string key, Value value);
    // Sets the value of `key`, a new key taking its place in byte order.
    Value& set_sorted(std::string key, Value value);
    bool erase(std::string_view key);
    // Puts the entries in ascending byte order of their keys (stable).
    void sort();
    // The same for this table and every table and array nested in it.
    void sort_all();
    // True when the keys stand in strictly ascending byte order.
    bool sorted() const;

    Form form = Form::Section;
    std::optional<Span> span;

    bool operator==(const Table& other) const;

  private:
    std::vector<Entry> entries_;
};

class Value {
  public:
    Value();
    explicit Value(Array array);
    explicit Value(Table table);
    explicit Value(Datetime datetime);
    explicit Value(Integer integer);
    explicit Value(Float number);

    static Value of_string(std::string text);
    template <std::integral I>
    requires(!std::same_as<I, bool>) static Value of_integer(I value) {
        return Value(Integer{std::to_string(value)});
    }
    static Value of_float(double value);
    // A 32-bit float, written in the shortest form that reads back as it;
    // its `value` is what that text reads as in 64 bits (-9.81f gives -9.81).
    static Value of_float32(float value);
    static Value of_bool(bool value);
    static Value of_datetime(Datetime value);

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_string() const { return kind() == Kind::String; }
    bool is_integer() const { return kind() == Kind::Integer; }
    bool is_float() const { return kind() == Kind::Float; }
    bool is_bool() const { return kind() == Kind::Boolean; }
    bool is_datetime() const { return kind() == Kind::Datetime; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_table() const { return kind() == Kind::Table; }

    // Typed access; nullptr when the value is of another kind.
    const std::string* string_if() const { return std::get_if<std::string>(&data_); }
    const Integer* integer_if() const { return std::get_if<Integer>(&data_); }
    const Float* float_if() const { return std::get_if<Float>(&data_); }
    const bool* bool_if() const { return std::get_if<bool>(&data_); }
    const Datetime* datetime_if() const { return std::get_if<Datetime>(&data_); }
    const Array* array_if() const { return std::get_if<Array>(&data_); }
    Array* array_if() { return std::get_if<Array>(&data_); }
    const Table* table_if() const { return std::get_if<Table>(&data_); }
    Table* table_if() { return std::get_if<Table>(&data_); }

    // The entry `key` of a table value; nullptr when absent or no table.
    const Value* find(std::string_view key) const;

    // The byte range of the value in the source; none for built values.
    std::optional<Span> span;

    // Compares the content; spans do not count.
    bool operator==(const Value& other) const { return data_ == other.data_; }

  private:
    std::variant<std::string, Integer, Float, bool, Datetime, Array, Table> data_;
};

struct Key {
    std::string text;
    std::optional<Span> span;
};

struct Entry {
    Key key;
    Value value;
    bool operator==(const Entry& other) const {
        return key.text == other.key.text && value == other.value;
    }
};

// Defined here rather than in their classes: each instantiates a member of
// std::vector<Value> or std::vector<Entry>, whose element type must be
// complete by then.
inline std::size_t Array::size() const {
    return items.size();
}
inline bool Array::empty() const {
    return items.empty();
}
inline Value Value::of_datetime(Datetime value) {
    return Value(std::move(value));
}
inline Array::Array() = default;
inline Table::Table() = default;
inline Table::Table(Form form) : form(form) {}
inline Value::Value() : data_(Table{}) {}
inline Value::Value(Array array) : data_(std::move(array)) {}
inline Value::Value(Table table) : data_(std::move(table)) {}
inline Value::Value(Datetime datetime) : data_(std::move(datetime)) {}
inline Value::Value(Integer integer) : data_(std::move(integer)) {}
inline Value::Value(Float number) : data_(std::move(number)) {}
inline std::size_t Table::size() const {
    return entries_.size();
}
inline bool Table::empty() const {
    return entries_.empty();
}

}  // namespace zuv_toml
