#pragma once
// The pull reader every JSON consumer of the engine goes through. `Reader` is
// the source-independent interface: the syntax steps (peek, scalars, array
// and object walking) are implemented by each source (TextReader over UTF-8
// text, TreeReader over a Value tree), while the typed readers (codec.hpp,
// record.hpp) and every message text are written once on top of it.
//
// Positions: line counted from 1; column counts the bytes of the line that
// were consumed when the problem was found, so an offending character is
// reported at its own column (the first byte of a line is column 1) and an
// empty text at line 1 column 0. Errors carry the position in their message:
// "{} at line {} column {}". A tree that was not read from text has no
// position, and its errors are the bare message.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_json/value.hpp"

namespace zuv_json {

using zuv_base::Error;
using zuv_base::Result;
// What the error builders return: `return in.missing_field("id");` works in
// any function returning Result<T>.
using Fail = std::unexpected<Error>;

struct Position {
    std::uint32_t line = 0;  // 0: no position known
    std::uint32_t column = 0;
    bool known() const { return line != 0; }
    bool operator==(const Position&) const = default;
};

// What stands next in the input, after whitespace.
enum class Token : std::uint8_t {
    Null,       // n
    Bool,       // t or f
    Number,     // - or a digit
    String,     // "
    Array,      // [
    Object,     // {
    ArrayEnd,   // ]
    ObjectEnd,  // }
    Comma,      // ,
    Colon,      // :
    Other,      // a character that cannot start a value
    End,        // end of the input
};

// A number as the reader found it. An integer literal that fits u64 (or, when
// negative, i64) stays an integer; everything else, -0 included, is a decimal.
struct Number {
    enum class Kind : std::uint8_t { U64, I64, F64 };
    Kind kind = Kind::U64;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;

    static Number of_u64(std::uint64_t v) { return {Kind::U64, v, 0, 0.0}; }
    static Number of_i64(std::int64_t v) { return {Kind::I64, 0, v, 0.0}; }
    static Number of_f64(double v) { return {Kind::F64, 0, 0, v}; }
    double to_f64() const;
};

// The found part of "invalid type: {}, expected {}" and "invalid value: ...".
class Unexpected {
  public:
    static Unexpected null() { return Unexpected("null"); }
    static Unexpected boolean(bool b);                    // boolean `true`
    static Unexpected unsigned_integer(std::uint64_t v);  // integer `5`
    static Unexpected signed_integer(std::int64_t v);     // integer `-5`
    static Unexpected floating(double v);                 // floating point `1.5`
    static Unexpected string(std::string_view s);         // string "abc"
    static Unexpected sequence() { return Unexpected("sequence"); }
    static Unexpected map() { return Unexpected("map"); }
    static Unexpected number(const Number& n);
    static Unexpected of(const Value& v);
    // Any other wording: "unit variant", "newtype variant", ...
    static Unexpected other(std::string text) { return Unexpected(std::move(text)); }

    const std::string& text() const { return text_; }

  private:
    explicit Unexpected(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// Message texts without a position, for sources and helpers that build their
// own errors.
namespace message {
std::string invalid_type(const Unexpected& found, std::string_view expected);
std::string invalid_value(const Unexpected& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
// "unknown variant `{}`, expected {}" with the names as `A`, `A` or `B`, or
// one of `A`, `B`, `C`.
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> names);
std::string one_of(std::span<const std::string_view> names);
// "1 element in sequence", "3 elements in sequence".
std::string elements_in_sequence(std::size_t count);
// "struct Transform with 3 elements", "struct variant RigShape::Box with 1 element".
std::string with_elements(std::string_view expecting, std::size_t count);
}  // namespace message

// The syntax errors of the text reader, shared by every text-like source.
namespace syntax {
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_unicode = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view unexpected_end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
}  // namespace syntax

// Arrays and objects nest at most this deep; the next level fails with
// "recursion limit exceeded".
inline constexpr int max_depth = 127;

// What a reading skipped without a word: keys of an object that its record
// defines no field for (and hands to no on_unknown). Records, lists and
// tagged unions keep `path` at the value being read, so a skipped key is
// known by where it stood (`entities[2].light`). With `list_records` set,
// every record and tagged union read is listed too, with the keys it takes:
// a reference of a format can be drawn from one read of a sample document.
struct KeyWatch {
    struct Skipped {
        Path path;  // the object holding the key
        std::string key;
        std::vector<std::string_view> known;  // the record's keys, in declared order
    };
    struct Seen {
        Path path;
        std::vector<std::string_view> keys;
        // A tagged union: its tag key, and per alternative its name and keys.
        std::string tag;
        std::vector<std::pair<std::string_view, std::vector<std::string_view>>> alternatives;
    };
    Path path;
    std::vector<Skipped> skipped;
    bool list_records = false;
    std::vector<Seen> seen;
};

// Keeps a KeyWatch's path one step deeper while a field or an element is read.
class WatchStep {
  public:
    // Without a watch nothing is copied: records read unwatched pay nothing.
    WatchStep(KeyWatch* watch, std::string_view key) : watch_(watch) {
        if (watch_) watch_->path.segments.emplace_back(std::string(key));
    }
    WatchStep(KeyWatch* watch, std::size_t index) : watch_(watch) {
        if (watch_) watch_->path.segments.emplace_back(index);
    }
    ~WatchStep() {
        if (watch_) watch_->path.segments.pop_back();
    }
    WatchStep(const WatchStep&) = delete;
    WatchStep& operator=(const WatchStep&) = delete;

  private:
    KeyWatch* watch_;
};

class Reader {
  public:
    virtual ~Reader() = default;

    // ---- Syntax steps, implemented by each source ---------------------------
    //
    // Walking an array:  begin_array(); while (next_element()) { read one value }
    //                    end_array();
    // Walking an object: begin_object(); while (auto key = next_key()) { read or
    //                    skip the value } end_object();
    // After next_key() exactly one value must be read or skipped before the
    // next call. The key view stays valid until the next key of the same
    // object; a string view until the next read.

    // What stands next, without consuming it (whitespace is skipped).
    virtual Result<Token> peek() = 0;
    // Where the reader stands: after the last consumed byte.
    virtual Position position() const = 0;
    // The position of the byte ahead (for errors about it).
    virtual Position peek_position() const = 0;

    virtual Result<void> read_null() = 0;
    virtual Result<bool> read_bool() = 0;
    virtual Result<Number> read_number() = 0;
    virtual Result<std::string_view> read_string() = 0;

    virtual Result<void> begin_array() = 0;
    // True when another element follows (its separator consumed); false at
    // the closing bracket, which end_array() then consumes.
    virtual Result<bool> next_element() = 0;
    // Closes the array. Elements left unread fail: "trailing characters" in
    // text, "invalid length {}, expected {} elements in sequence" in a tree.
    virtual Result<void> end_array() = 0;

    virtual Result<void> begin_object() = 0;
    // The next key, or none at the closing brace.
    virtual Result<std::optional<std::string_view>> next_key() = 0;
    virtual Result<void> end_object() = 0;

    // Reads any value into a tree (objects ordered by key, a repeated key's
    // later value winning).
    virtual Result<Value> read_value() = 0;
    // Reads over any value, checking it as strictly as read_value().
    virtual Result<void> skip_value() = 0;
    // Skips whitespace ahead (text only); used before stamping a position.
    virtual void skip_whitespace() {}
    // Reads an enumeration value: a string naming one of `names`, or an
    // object whose only key names one and whose value is null. Returns the
    // index of the name.
    virtual Result<std::size_t> read_variant(std::span<const std::string_view> names);
    // After the top-level value: only whitespace may follow.
    virtual Result<void> finish() { return {}; }

    // ---- Errors at the current place ---------------------------------------
    Fail error(std::string_view message) const { return error_at(position(), message); }
    Fail peek_error(std::string_view message) const { return error_at(peek_position(), message); }
    Fail error_at(Position at, std::string_view message) const;

    Fail invalid_type(const Unexpected& found, std::string_view expected) const;
    Fail invalid_value(const Unexpected& found, std::string_view expected) const;
    Fail invalid_length(std::size_t length, std::string_view expected) const;
    Fail missing_field(std::string_view field) const;
    // Positioned after the key and the whitespace behind it.
    Fail duplicate_field(std::string_view field);
    Fail unknown_variant(std::string_view variant, std::span<const std::string_view> names) const;
    // The value ahead is not what `expected` names: "invalid type: {found},
    // expected {expected}". A scalar is consumed to name it (so the position
    // is after it); an array or object is named at the place before it. A
    // character that starts no value gives "expected value", the end of the
    // input "EOF while parsing a value".
    Fail invalid_type_here(std::string_view expected);

    // ---- Watching what is skipped ------------------------------------------
    // None by default; the watch must outlive the reading. Readers made for
    // held-back content take the watch of the reader they came from.
    KeyWatch* key_watch() const { return key_watch_; }
    void set_key_watch(KeyWatch* watch) { key_watch_ = watch; }

  private:
    KeyWatch* key_watch_ = nullptr;
};

}  // namespace zuv_json
