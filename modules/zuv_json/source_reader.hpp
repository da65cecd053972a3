/*
 * Parses JSON by recursive descent with one byte of lookahead, straight into typed C++ values; a
 * tree is built for the free-form value. A read starts at ValueReader<T>, which picks a
 * SourceReader method by type. Scalars go to a token parser; lists and maps run enter(), a walk
 * over has_next_element() or next_key(), then leave() and the closing step, with their items going
 * back through ValueReader. Failures travel as JsonResult values and end the walk. Strings come
 * back as views of shared storage, so callers copy them before reading on. After the top value,
 * finish() must be called to refuse leftovers.
 */
#pragma once
// The record readers' JSON engine, written once over a byte source
// (byte_source.hpp): JsonStreamReader reads a stream as it arrives,
// JsonBytesReader a complete input in memory. Both accept the same texts and
// build the same messages; they differ only in where a position falls
// (the stream counts a byte when it looks at it) and in the stream's own
// I/O failures.
//
// Every reader skips white space (space, tab, line feed, carriage return)
// first. Containers spend one unit of a nesting budget of 128 while open;
// entering one with a single unit left fails with "recursion limit
// exceeded". Values skipped under unknown keys spend none: skip_value()
// walks them with an explicit bracket stack, never by recursion, so no
// input can exhaust the native stack.
//
// Errors built without a position take the reader's current position when
// they leave the innermost reader (fix_position). A container reader always
// runs its closing step, also after a failure inside (the closing step's own
// error is then dropped), before it positions the error; so a missing field
// is named at the closing brace and a duplicate key at the colon after it.
//
// Record readers come from field tables (record_table.hpp), found through
// ValueReader<T>.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zuv_json/byte_source.hpp"
#include "zuv_json/json_error.hpp"
#include "zuv_json/reader.hpp"
#include "zuv_json/value.hpp"

namespace zuv_json {

// How a value of type T is read: the specialisations for texts, flags,
// numbers, lists, maps, optional values and the free-form value are below;
// any other type is a record, read by its field table (record_table.hpp);
// other modules add readers of their own kinds.
template <typename T, typename R>
JsonResult<T> read_record(R& in);
// A specialisation must be visible before the first read of its type, since the general template
// would otherwise be chosen and treat the type as a record.
template <typename T>
struct ValueReader {
    template <typename R>
    static JsonResult<T> read(R& in) {
        // read_record() is just declared here; its body is in record_table.hpp, which itself
        // includes this header. Code that reads a record type has to include that header, or the
        // call has no definition to link to.
        return read_record<T>(in);
    }
};

// The expected-kind texts of the number kinds.
namespace kind_name {
// These names appear in wrong-kind and out-of-range messages alike, because read_integer() passes
// one text to both. "u64" and "usize" cover the same range and differ in the message alone.
inline constexpr std::string_view u32 = "u32";
inline constexpr std::string_view u64 = "u64";
inline constexpr std::string_view size = "usize";
inline constexpr std::string_view i64 = "i64";
inline constexpr std::string_view f64 = "f64";
}  // namespace kind_name

// Holds the source, the work buffers and the nesting budget for one input. The buffers are reused
// from token to token, so what a parser returned as a view is gone once the next string is parsed.
template <typename Source>
class SourceReader {
  public:
    template <typename... Args>
    explicit SourceReader(Args&&... args) : source_(std::forward<Args>(args)...) {}

    Source& source() { return source_; }

    // ---- Syntax steps ------------------------------------------------------

    // Skips white space; the next byte or end_of_input, not consumed.
    JsonResult<int> peek_ws();
    // Meant to follow a peek that showed a byte worth consuming; OptionalReader uses it this way
    // from outside the class.
    void discard() { source_.discard(); }

    // For a fault found in a byte already consumed: the position is the one the source has
    // reached.
    JsonFail error(std::string_view message) const {
        return JsonFail(JsonError::syntax(message, source_.position()));
    }
    // For a fault in a byte that was looked at but not consumed. The two helpers are not
    // interchangeable: swapping them moves the reported position.
    JsonFail peek_error(std::string_view message) const {
        return JsonFail(JsonError::syntax(message, source_.peek_position()));
    }
    // Runs at every container level an error passes through on its way out. By the rule at the top
    // of the header, the place given innermost is the one that counts.
    JsonError fix_position(JsonError error) const {
        return std::move(error).with_position(source_.position());
    }
    JsonFail fail_here(JsonError error) const { return JsonFail(fix_position(std::move(error))); }

    // Consumes the opening bracket ahead, spending one unit of the budget.
    JsonResult<void> enter();
    // Must be paired with an enter() that succeeded. Container readers call it before the closing
    // step and also after a failed walk, so the budget is back at its earlier value whichever way
    // they return.
    void leave() { ++budget_; }

    // Array walking: true when another element follows (its comma consumed).
    JsonResult<bool> has_next_element(bool& first);
    // Object walking: the next key (its quotes consumed), or none at "}".
    // The view lasts until the next read.
    JsonResult<std::optional<std::string_view>> next_key(bool& first);
    JsonResult<void> object_colon();
    JsonResult<void> end_array();
    JsonResult<void> end_object();

    // The value ahead is of the wrong kind: reads it to name it (a malformed
    // token gives its own syntax error) and builds "invalid type: {}, expected
    // {}", positioned.
    JsonError peek_invalid_type(std::string_view expected);

    // ---- Value readers -------------------------------------------------------

    JsonResult<std::string> read_text();
    JsonResult<bool> read_bool();
    // The integer readers share one template, and the type argument sets the range: 4294967296 is
    // refused here and accepted by read_u64().
    JsonResult<std::uint32_t> read_u32() { return read_integer<std::uint32_t>(kind_name::u32); }
    JsonResult<std::uint64_t> read_u64() { return read_integer<std::uint64_t>(kind_name::u64); }
    // Same range as read_u64(); kept apart so that messages say "usize".
    JsonResult<std::uint64_t> read_size() { return read_integer<std::uint64_t>(kind_name::size); }
    JsonResult<std::int64_t> read_i64() { return read_integer<std::int64_t>(kind_name::i64); }
    JsonResult<double> read_f64();
    // Any JSON number as the reader found it; `expected` names the kind when
    // something else stands there.
    JsonResult<Number> read_number(std::string_view expected);
    // The free-form value: objects ordered by key, a repeated key's later
    // value winning.
    JsonResult<Value> read_json_value();
    // Builds any value through a tree policy (see read_json_value()).
    template <typename Tree>
    JsonResult<typename Tree::Node> read_any();
    // One value of any kind, checked and dropped; spends no nesting budget.
    JsonResult<void> skip_value();
    // The colon after an unknown key, then skip_value().
    JsonResult<void> skip_member_value();
    // An enumeration: a string naming one of `names`, or an object whose one
    // key names one and whose value is null. Returns the name's index.
    JsonResult<std::size_t> read_variant(std::span<const std::string_view> names);

    template <typename T>
    JsonResult<std::vector<T>> read_list();
    template <typename T>
    JsonResult<std::optional<T>> read_optional();
    template <typename T>
    JsonResult<std::map<std::string, T>> read_map();
    // Despite its name this takes any type with a ValueReader, a list or a number included,
    // because it goes through the same dispatch as list items and map values.
    template <typename T>
    JsonResult<T> read_record() {
        return ValueReader<T>::read(*this);
    }

    // After the top value: only white space may follow ("trailing characters").
    JsonResult<void> finish();

    // ---- Token parsers (the opening byte already looked at) ----------------

    // The rest of a literal, each byte consumed before it is compared.
    JsonResult<void> parse_ident(std::string_view rest);
    // A number starting at the "-" or digit ahead.
    JsonResult<Number> parse_number();
    // A string whose opening quote was consumed; escapes resolved. The view
    // lasts until the next read.
    JsonResult<std::string_view> parse_string_body();

  private:
    template <typename T>
    JsonResult<T> read_integer(std::string_view kind);

    // Peeks and consumes in one step, so a fault in the returned byte is reported with error(),
    // not peek_error(). The end of input comes back as end_of_input, which callers test for before
    // using the byte as a character. An I/O failure is returned without consuming anything.
    JsonResult<int> next_byte() {
        auto c = source_.peek();
        if (c) source_.discard();
        return c;
    }
    JsonResult<void> parse_escape();
    JsonResult<std::uint32_t> hex_escape();
    JsonResult<void> parse_unicode_escape();

    Source source_;
    // The decoded text of the current string. parse_string_body() clears it on entry and the
    // escape parsers append to it; returned views may point into it.
    std::string scratch_;
    // The characters of the current number, kept so that strtod() can convert what does not fit an
    // integer. Cleared by each parse_number().
    std::string number_;
    std::string brackets_;  // open brackets of the value being skipped
    // Units left for open containers. A refused enter() gives its unit back, and a successful one
    // is balanced by leave().
    int budget_ = 128;
};

using JsonStreamReader = SourceReader<StreamSource>;
using JsonBytesReader = SourceReader<BytesSource>;

// ---- Implementation -----------------------------------------------------------

namespace detail {
// Takes an int because the argument may be end_of_input as well as a byte. These four are the
// white space of the JSON grammar, which is narrower than std::isspace().
constexpr bool is_ws(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
// Value of one hex digit in either case, for example 'b' gives 98 - 97 + 10 = 11. Anything else
// gives -1, which hex_escape() turns into an error.
inline int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The tree policy of read_json_value().
struct ValueTree {
    using Node = Value;
    using List = Value::Array;
    using Members = std::vector<Member>;
    // read_any() needs these six functions from a policy, along with Node, a List that has
    // push_back() and a Members that has emplace_back(name, node). Another tree can be built by
    // supplying the same set.
    static Node null() { return Value(); }
    static Node flag(bool b) { return Value(b); }
    // Keeps the kind the parser chose: 5 stays unsigned, -5 signed, and 5.0 a double even though
    // it is whole.
    static Node number(const Number& n) {
        switch (n.kind) {
            case Number::Kind::U64:
                return Value(n.u);
            case Number::Kind::I64:
                return Value(n.i);
            case Number::Kind::F64:
                break;
        }
        return Value(n.f);
    }
    // Copies the text, since the view may point into the parser's buffer, which the next string
    // overwrites.
    static Node text(std::string_view s) { return Value(std::string(s)); }
    static Node list(List items) { return Value(std::move(items)); }
    // Receives the members in document order with repeated keys still among them; sorting and
    // choosing between repeats is left to from_members().
    static Node map(Members members) { return Value(Object::from_members(std::move(members))); }
};
}  // namespace detail

// Leaves the byte it returns unconsumed, so calling it twice in a row gives the same answer. The
// readers rely on that when one passes a value on to another that peeks again.
template <typename Source>
JsonResult<int> SourceReader<Source>::peek_ws() {
    for (;;) {
        auto c = source_.peek();
        if (!c || !detail::is_ws(*c)) return c;
        source_.discard();
    }
}

// Expects the caller to have seen the opening bracket. With 128 units, 127 containers can be open
// at once: the 127th leaves one unit, and the next decrement reaches zero and fails. The unit is
// then restored, because callers return from a failed enter() without calling leave().
template <typename Source>
JsonResult<void> SourceReader<Source>::enter() {
    if (--budget_ == 0) {
        ++budget_;
        return peek_error(syntax::recursion_limit);
    }
    source_.discard();
    return {};
}

// `first` belongs to one container and starts true. In `[1,2]` the first call sees 1 and clears
// it, the second consumes the comma and sees 2, and the third sees the bracket and returns false.
template <typename Source>
JsonResult<bool> SourceReader<Source>::has_next_element(bool& first) {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return peek_error(syntax::eof_list);
    // The bracket stays unconsumed for end_array(), and this test comes before the one on `first`
    // so that `[]` is an empty list.
    if (*c == ']') return false;
    if (first) {
        first = false;
        return true;
    }
    if (*c != ',') return peek_error(syntax::expected_list_comma_or_end);
    source_.discard();
    c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return peek_error(syntax::eof_value);
    // Checked here because a bracket after a comma would otherwise look like the start of an
    // element.
    if (*c == ']') return peek_error(syntax::trailing_comma);
    return true;
}

// Same walk as has_next_element(), but it also reads the key. Callers that need the key beyond the
// coming value copy it first, as parsing that value may overwrite the buffer it points into.
template <typename Source>
JsonResult<std::optional<std::string_view>> SourceReader<Source>::next_key(bool& first) {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return peek_error(syntax::eof_object);
    // An empty optional means the object has ended, which differs from an empty key `""`: that one
    // comes back as a present, zero-length view. The brace is left for end_object().
    if (*c == '}') return std::optional<std::string_view>();
    if (first) {
        first = false;
        if (*c != '"') return peek_error(syntax::key_must_be_string);
    } else if (*c == ',') {
        source_.discard();
        c = peek_ws();
        if (!c) return JsonFail(std::move(c.error()));
        if (*c == end_of_input) return peek_error(syntax::eof_value);
        if (*c == '}') return peek_error(syntax::trailing_comma);
        if (*c != '"') return peek_error(syntax::key_must_be_string);
    } else {
        return peek_error(syntax::expected_object_comma_or_end);
    }
    source_.discard();
    auto key = parse_string_body();
    if (!key) return JsonFail(std::move(key.error()));
    return std::optional<std::string_view>(*key);
}

// Runs between next_key() and the member's value. Any other byte is left unconsumed and reported
// where it stands.
template <typename Source>
JsonResult<void> SourceReader<Source>::object_colon() {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == ':') {
        source_.discard();
        return {};
    }
    if (*c == end_of_input) return peek_error(syntax::eof_object);
    return peek_error(syntax::expected_colon);
}

// After a complete walk the bracket is ahead and is simply consumed. The other branches matter
// when a reader stopped early, or after a failure inside, where this step still moves the position
// on but its own error is dropped.
template <typename Source>
JsonResult<void> SourceReader<Source>::end_array() {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == ']') {
        source_.discard();
        return {};
    }
    // has_next_element() consumes the commas it passes, so one here means the reader wanted no
    // more elements. For a record of two fields in array form, `[1,2,3]` gives trailing characters
    // and `[1,2,]` a trailing comma.
    if (*c == ',') {
        source_.discard();
        auto after = peek_ws();
        if (after && *after == ']') return peek_error(syntax::trailing_comma);
        return peek_error(syntax::trailing_characters);
    }
    if (*c == end_of_input) return peek_error(syntax::eof_list);
    return peek_error(syntax::trailing_characters);
}

// Unlike end_array(), this does not look past a comma. After a failed member the peek still
// matters: it skips white space and looks at the next byte, which settles where an error without a
// position is placed.
template <typename Source>
JsonResult<void> SourceReader<Source>::end_object() {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == '}') {
        source_.discard();
        return {};
    }
    if (*c == ',') return peek_error(syntax::trailing_comma);
    if (*c == end_of_input) return peek_error(syntax::eof_object);
    return peek_error(syntax::trailing_characters);
}

// Scalars are consumed whole, so the error falls after them; for a list or an object the opening
// bracket is merely looked at. Callers test for the end of input beforehand, since here it would
// be reported as an expected value.
template <typename Source>
JsonError SourceReader<Source>::peek_invalid_type(std::string_view expected) {
    auto c = source_.peek();
    if (!c) return std::move(c.error());
    JsonError err;
    switch (*c) {
        case 'n':
            source_.discard();
            if (auto r = parse_ident("ull"); !r) return std::move(r.error());
            err = record_error::invalid_type(Unexpected::null(), expected);
            break;
        case 't':
        case 'f': {
            source_.discard();
            // `c` is a local copy of the byte, so it can still be tested after the discard.
            const bool value = *c == 't';
            if (auto r = parse_ident(value ? "rue" : "alse"); !r) return std::move(r.error());
            err = record_error::invalid_type(Unexpected::boolean(value), expected);
            break;
        }
        case '"': {
            source_.discard();
            auto s = parse_string_body();
            if (!s) return std::move(s.error());
            err = record_error::invalid_type(Unexpected::string(*s), expected);
            break;
        }
        case '[':
            err = record_error::invalid_type(Unexpected::sequence(), expected);
            break;
        case '{':
            err = record_error::invalid_type(Unexpected::map(), expected);
            break;
        default:
            if (*c == '-' || detail::is_digit(*c)) {
                auto n = parse_number();
                if (!n) return std::move(n.error());
                err = record_error::invalid_type(Unexpected::number(*n), expected);
                break;
            }
            // A byte that starts no JSON value, such as `+` or `}`, is a syntax error and not a
            // wrong type.
            return JsonError::syntax(syntax::expected_value, source_.peek_position());
    }
    return fix_position(std::move(err));
}

// Expects the first letter to be consumed already. For `nulx` the `x` is consumed and then
// refused, so the position includes it. What follows a full match is not examined: in `nullx` the
// `x` is left to whichever step comes next.
template <typename Source>
JsonResult<void> SourceReader<Source>::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        auto c = next_byte();
        if (!c) return JsonFail(std::move(c.error()));
        if (*c == end_of_input) return error(syntax::eof_value);
        if (*c != static_cast<unsigned char>(expected)) return error(syntax::expected_ident);
    }
    return {};
}

// Builds the number twice in one pass: as text in `number_` and, for the integer part, as an exact
// unsigned sum. The sum is used when it fits and there is neither fraction nor exponent; otherwise
// the text goes through strtod(). The first byte that cannot belong to the number is left
// unconsumed.
template <typename Source>
JsonResult<Number> SourceReader<Source>::parse_number() {
    number_.clear();
    auto c = source_.peek();
    if (!c) return JsonFail(std::move(c.error()));
    const bool negative = *c == '-';
    if (negative) {
        source_.discard();
        number_ += '-';
    }
    auto first = next_byte();
    if (!first) return JsonFail(std::move(first.error()));
    if (!detail::is_digit(*first)) return error(syntax::invalid_number);
    number_ += static_cast<char>(*first);
    std::uint64_t significand = static_cast<std::uint64_t>(*first - '0');
    bool overflow = false;
    auto ahead = source_.peek();
    if (!ahead) return JsonFail(std::move(ahead.error()));
    if (*first == '0') {
        // A leading zero must stand alone, so `0` and `0.5` pass while `01` fails at the 1.
        if (detail::is_digit(*ahead)) return peek_error(syntax::invalid_number);
    } else {
        while (detail::is_digit(*ahead)) {
            source_.discard();
            number_ += static_cast<char>(*ahead);
            const auto digit = static_cast<std::uint64_t>(*ahead - '0');
            if (!overflow) {
                // Tests before multiplying, so the sum cannot wrap. With 1844674407370955161 so
                // far, a next digit of 5 passes and gives 18446744073709551615, the largest value;
                // a 6 lowers the limit to 1844674407370955160 and sets the flag. Digits keep going
                // into the text afterwards, so the number survives as a double.
                if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    overflow = true;
                } else {
                    significand = significand * 10 + digit;
                }
            }
            ahead = source_.peek();
            if (!ahead) return JsonFail(std::move(ahead.error()));
        }
    }
    bool floating = false;
    if (*ahead == '.') {
        source_.discard();
        number_ += '.';
        bool digits = false;
        for (;;) {
            ahead = source_.peek();
            if (!ahead) return JsonFail(std::move(ahead.error()));
            if (!detail::is_digit(*ahead)) break;
            source_.discard();
            number_ += static_cast<char>(*ahead);
            digits = true;
        }
        // At least one digit must follow the point: `1.` at the end of input counts as cut short,
        // `1.x` as invalid.
        if (!digits) {
            return peek_error(*ahead == end_of_input ? syntax::eof_value : syntax::invalid_number);
        }
        floating = true;
    }
    if (*ahead == 'e' || *ahead == 'E') {
        source_.discard();
        number_ += 'e';
        ahead = source_.peek();
        if (!ahead) return JsonFail(std::move(ahead.error()));
        if (*ahead == '+' || *ahead == '-') {
            source_.discard();
            number_ += static_cast<char>(*ahead);
        }
        // An exponent needs a digit after its optional sign. This one is taken with next_byte(),
        // so a wrong byte is consumed before it is reported, unlike a wrong byte after the point.
        auto digit = next_byte();
        if (!digit) return JsonFail(std::move(digit.error()));
        if (*digit == end_of_input) return error(syntax::eof_value);
        if (!detail::is_digit(*digit)) return error(syntax::invalid_number);
        number_ += static_cast<char>(*digit);
        for (;;) {
            ahead = source_.peek();
            if (!ahead) return JsonFail(std::move(ahead.error()));
            if (!detail::is_digit(*ahead)) break;
            source_.discard();
            number_ += static_cast<char>(*ahead);
        }
        floating = true;
    }
    // A whole number in 64-bit range stays exact, whereas strtod() would round many values above
    // 2^53.
    if (!floating && !overflow) {
        if (!negative) return Number::of_u64(significand);
        constexpr std::uint64_t i64_magnitude = std::uint64_t{1} << 63;
        // An integer zero has no sign, so `-0` becomes a double to keep it. As a result
        // read_integer() treats `-0` as a wrong type.
        if (significand == 0) return Number::of_f64(-0.0);
        if (significand < i64_magnitude) {
            return Number::of_i64(-static_cast<std::int64_t>(significand));
        }
        // The magnitude 9223372036854775808 does not fit a signed 64-bit integer, so it cannot be
        // converted and then negated like the smaller ones. Anything further below falls through
        // to the double conversion.
        if (significand == i64_magnitude) {
            return Number::of_i64(std::numeric_limits<std::int64_t>::min());
        }
    }
    const double value = std::strtod(number_.c_str(), nullptr);
    // A number too large for a double, such as 1e400, comes back infinite and is refused. One too
    // close to zero, such as 1e-400, is finite and is accepted.
    if (std::isinf(value)) return error(syntax::number_out_of_range);
    return Number::of_f64(value);
}

// Returns a view of the input itself when it is in memory and the string has no escapes, otherwise
// a view of `scratch_`. The result is therefore tied both to the input's lifetime and to the next
// string read.
template <typename Source>
JsonResult<std::string_view> SourceReader<Source>::parse_string_body() {
    scratch_.clear();
    if constexpr (Source::in_memory) {
        // Without escapes the string is taken where it stands.
        const std::string_view rest = source_.rest();
        std::size_t i = 0;
        for (; i < rest.size(); ++i) {
            const auto b = static_cast<unsigned char>(rest[i]);
            if (b == '"' || b == '\\' || b < 0x20) break;
        }
        // No closing quote was found: the source is moved to the end so that the error is placed
        // there.
        if (i == rest.size()) {
            source_.advance(i);
            return error(syntax::eof_string);
        }
        // The closing quote is consumed along with the text but left out of the view. The UTF-8
        // check comes after the advance, so its error is placed behind the string.
        if (rest[i] == '"') {
            source_.advance(i + 1);
            const std::string_view text = rest.substr(0, i);
            if (source_.checks_utf8() && !zuv_base::is_valid_utf8(text)) {
                return error(syntax::invalid_unicode);
            }
            return text;
        }
        // Stopped at a backslash or a control byte. The plain prefix is copied and the source is
        // left on the stopping byte, so the loop below decodes or refuses it. For `a\nb"` the
        // buffer receives `a`, then a line feed from the escape, then `b`.
        scratch_.append(rest.substr(0, i));
        source_.advance(i);
    }
    for (;;) {
        auto c = next_byte();
        if (!c) return JsonFail(std::move(c.error()));
        if (*c == end_of_input) return error(syntax::eof_string);
        if (*c == '"') break;
        if (*c == '\\') {
            if (auto r = parse_escape(); !r) return JsonFail(std::move(r.error()));
        } else if (*c < 0x20) {
            return error(syntax::control_character);
        } else {
            scratch_ += static_cast<char>(*c);
        }
    }
    // Checked over the whole string at its end, because a multi-byte character arrives one byte at
    // a time and cannot be judged halfway.
    if (source_.checks_utf8() && !zuv_base::is_valid_utf8(scratch_))
        return error(syntax::invalid_unicode);
    return std::string_view(scratch_);
}

// Appends the decoded character to `scratch_`; the backslash has been consumed. The letters are
// case-sensitive, so `\N` is refused.
template <typename Source>
JsonResult<void> SourceReader<Source>::parse_escape() {
    auto c = next_byte();
    if (!c) return JsonFail(std::move(c.error()));
    switch (*c) {
        case end_of_input:
            return error(syntax::eof_string);
        case '"':
        case '\\':
        case '/':
            scratch_ += static_cast<char>(*c);
            return {};
        case 'b':
            scratch_ += '\b';
            return {};
        case 'f':
            scratch_ += '\f';
            return {};
        case 'n':
            scratch_ += '\n';
            return {};
        case 'r':
            scratch_ += '\r';
            return {};
        case 't':
            scratch_ += '\t';
            return {};
        case 'u':
            return parse_unicode_escape();
        default:
            return error(syntax::invalid_escape);
    }
}

// Reads exactly four digits, so the result is at most 0xffff. For `00e9` the value runs 0, 0, 14,
// then 14 * 16 + 9 = 233.
template <typename Source>
JsonResult<std::uint32_t> SourceReader<Source>::hex_escape() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
        auto c = next_byte();
        if (!c) return JsonFail(std::move(c.error()));
        if (*c == end_of_input) return error(syntax::eof_string);
        const int digit = detail::hex_digit(*c);
        if (digit < 0) return error(syntax::invalid_escape);
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

template <typename Source>
JsonResult<void> SourceReader<Source>::parse_unicode_escape() {
    auto lead = hex_escape();
    if (!lead) return JsonFail(std::move(lead.error()));
    // A low surrogate with no high one before it is refused; the same error serves a high one
    // followed by something else.
    if (*lead >= 0xdc00 && *lead <= 0xdfff) return error(syntax::lone_leading_surrogate);
    if (*lead < 0xd800 || *lead > 0xdbff) {
        append_utf8(scratch_, *lead);
        return {};
    }
    for (const char expected : {'\\', 'u'}) {
        auto c = source_.peek();
        if (!c) return JsonFail(std::move(c.error()));
        if (*c == end_of_input) return error(syntax::eof_string);
        source_.discard();
        if (*c != expected) return error(syntax::unexpected_end_of_hex_escape);
    }
    auto trail = hex_escape();
    if (!trail) return JsonFail(std::move(trail.error()));
    if (*trail < 0xdc00 || *trail > 0xdfff) return error(syntax::lone_leading_surrogate);
    append_utf8(scratch_, (((*lead - 0xd800) << 10) | (*trail - 0xdc00)) + 0x10000);
    return {};
}

template <typename Source>
JsonResult<std::string> SourceReader<Source>::read_text() {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return peek_error(syntax::eof_value);
    if (*c != '"') return JsonFail(peek_invalid_type("a string"));
    source_.discard();
    auto s = parse_string_body();
    if (!s) return JsonFail(std::move(s.error()));
    // The copy makes the result independent of the parser's buffer and of the input.
    return std::string(*s);
}

template <typename Source>
JsonResult<bool> SourceReader<Source>::read_bool() {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return peek_error(syntax::eof_value);
    if (*c != 't' && *c != 'f') return JsonFail(peek_invalid_type("a boolean"));
    source_.discard();
    const bool value = *c == 't';
    if (auto r = parse_ident(value ? "rue" : "alse"); !r) return JsonFail(std::move(r.error()));
    return value;
}

template <typename Source>
JsonResult<Number> SourceReader<Source>::read_number(std::string_view expected) {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return peek_error(syntax::eof_value);
    // Tested before parsing so that another kind of value is named in the error. A leading `+` is
    // not a number in JSON and ends up as a syntax error.
    if (*c != '-' && !detail::is_digit(*c)) return JsonFail(peek_invalid_type(expected));
    return parse_number();
}

// A number as an integer of type T: a whole number outside T's range is an
// invalid value, a fraction or exponent form an invalid type.
template <typename Source>
template <typename T>
JsonResult<T> SourceReader<Source>::read_integer(std::string_view kind) {
    auto n = read_number(kind);
    if (!n) return JsonFail(std::move(n.error()));
    switch (n->kind) {
        case Number::Kind::U64:
            // The maximum is never negative, so the cast to unsigned keeps its value for signed
            // types too. For an i64, 9223372036854775808 fails here.
            if (n->u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return static_cast<T>(n->u);
            return fail_here(record_error::invalid_value(Unexpected::number(*n), kind));
        case Number::Kind::I64:
            // parse_number() gives this kind to negative numbers alone, so an unsigned type has
            // nothing to accept. The branch must be left out for those types: with a 64-bit
            // unsigned T the comparison would convert -1 to the largest value and let it through.
            if constexpr (std::is_signed_v<T>) {
                if (n->i >= std::numeric_limits<T>::min()) return static_cast<T>(n->i);
            }
            return fail_here(record_error::invalid_value(Unexpected::number(*n), kind));
        case Number::Kind::F64:
            break;
    }
    // Reached by `1.0`, `1e3` and `-0`, and also by whole numbers beyond 64 bits, since the parser
    // stores all of these as doubles. No attempt is made to convert a whole-valued double back.
    return fail_here(record_error::invalid_type(Unexpected::number(*n), kind));
}

template <typename Source>
JsonResult<double> SourceReader<Source>::read_f64() {
    auto n = read_number(kind_name::f64);
    if (!n) return JsonFail(std::move(n.error()));
    // Integer forms are accepted as well, so `3` reads as 3.0; integers above 2^53 may be rounded.
    return n->to_f64();
}

// Calls itself for each nested value. enter() bounds the depth, so at most 127 containers are
// being built at once.
template <typename Source>
template <typename Tree>
JsonResult<typename Tree::Node> SourceReader<Source>::read_any() {
    using Node = typename Tree::Node;
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    switch (*c) {
        case end_of_input:
            return peek_error(syntax::eof_value);
        case 'n':
            source_.discard();
            if (auto r = parse_ident("ull"); !r) return JsonFail(std::move(r.error()));
            return Tree::null();
        case 't':
        case 'f': {
            source_.discard();
            const bool value = *c == 't';
            if (auto r = parse_ident(value ? "rue" : "alse"); !r) {
                return JsonFail(std::move(r.error()));
            }
            return Tree::flag(value);
        }
        case '"': {
            source_.discard();
            auto s = parse_string_body();
            if (!s) return JsonFail(std::move(s.error()));
            return Tree::text(*s);
        }
        case '[': {
            if (auto r = enter(); !r) return JsonFail(std::move(r.error()));
            typename Tree::List items;
            bool first = true;
            // The walk sits in a lambda so that a return on failure leaves just the walk. The
            // steps after it still run, in an order that matters: give back the budget, run the
            // closing step, then report the walk's error ahead of the closing one.
            JsonResult<void> body = [&]() -> JsonResult<void> {
                for (;;) {
                    auto more = has_next_element(first);
                    if (!more) return JsonFail(std::move(more.error()));
                    if (!*more) return {};
                    auto item = read_any<Tree>();
                    if (!item) return JsonFail(std::move(item.error()));
                    items.push_back(std::move(*item));
                }
            }();
            leave();
            auto closed = end_array();
            if (!body) return fail_here(std::move(body.error()));
            if (!closed) return fail_here(std::move(closed.error()));
            return Tree::list(std::move(items));
        }
        case '{': {
            if (auto r = enter(); !r) return JsonFail(std::move(r.error()));
            typename Tree::Members members;
            bool first = true;
            JsonResult<void> body = [&]() -> JsonResult<void> {
                for (;;) {
                    auto key = next_key(first);
                    if (!key) return JsonFail(std::move(key.error()));
                    if (!*key) return {};
                    // The name is copied before the value is read, because a string inside the
                    // value would overwrite the view.
                    std::string name(**key);
                    if (auto r = object_colon(); !r) return r;
                    auto member = read_any<Tree>();
                    if (!member) return JsonFail(std::move(member.error()));
                    members.emplace_back(std::move(name), std::move(*member));
                }
            }();
            leave();
            auto closed = end_object();
            if (!body) return fail_here(std::move(body.error()));
            if (!closed) return fail_here(std::move(closed.error()));
            return Tree::map(std::move(members));
        }
        default:
            break;
    }
    if (*c == '-' || detail::is_digit(*c)) {
        auto n = parse_number();
        if (!n) return JsonFail(std::move(n.error()));
        return Node(Tree::number(*n));
    }
    return peek_error(syntax::expected_value);
}

template <typename Source>
JsonResult<Value> SourceReader<Source>::read_json_value() {
    return read_any<detail::ValueTree>();
}

// A loop that stands for the call stack of a recursive reader. In `[1,{"a":2}]` the list is moved
// to `brackets_` when the object opens; after 2 the brace brings it back, and the last bracket
// finds nothing outside it and returns. Tokens go through the same parsers as values that are
// kept, so a bad escape or a number out of range fails here too.
template <typename Source>
JsonResult<void> SourceReader<Source>::skip_value() {
    // One value at a time; `brackets_` holds the containers around it, the
    // innermost last. A container just opened is `frame`, not yet pushed.
    brackets_.clear();
    // The container directly around the value about to be read, zero for the outermost value.
    // Keeping it outside `brackets_` means a flat list or object does not touch that buffer.
    char enclosing = 0;
    for (;;) {
        auto c = peek_ws();
        if (!c) return JsonFail(std::move(c.error()));
        char frame = 0;
        switch (*c) {
            case end_of_input:
                return peek_error(syntax::eof_value);
            case 'n':
                source_.discard();
                if (auto r = parse_ident("ull"); !r) return r;
                break;
            case 't':
                source_.discard();
                if (auto r = parse_ident("rue"); !r) return r;
                break;
            case 'f':
                source_.discard();
                if (auto r = parse_ident("alse"); !r) return r;
                break;
            case '"': {
                source_.discard();
                auto s = parse_string_body();
                if (!s) return JsonFail(std::move(s.error()));
                break;
            }
            case '[':
            case '{':
                // Opening a container inside another pushes the outer one, at a cost of one byte
                // for each level.
                if (enclosing) brackets_ += enclosing;
                enclosing = 0;
                source_.discard();
                frame = static_cast<char>(*c);
                break;
            default:
                if (*c == '-' || detail::is_digit(*c)) {
                    auto n = parse_number();
                    if (!n) return JsonFail(std::move(n.error()));
                    break;
                }
                return peek_error(syntax::expected_value);
        }
        // False right after an opening bracket, where a comma is not allowed but the container may
        // end at once; true once a value is complete.
        bool accept_comma = false;
        if (frame == 0) {
            // A scalar inside a container goes on to what follows it there. With no container
            // around it, the scalar was the whole value and the skip is done.
            if (enclosing) {
                frame = enclosing;
                enclosing = 0;
            } else if (!brackets_.empty()) {
                frame = brackets_.back();
                brackets_.pop_back();
            } else {
                return {};
            }
            accept_comma = true;
        }
        // Close as many containers as end here.
        for (;;) {
            auto n = peek_ws();
            if (!n) return JsonFail(std::move(n.error()));
            if (*n == end_of_input) {
                return peek_error(frame == '[' ? syntax::eof_list : syntax::eof_object);
            }
            // After this comma a closing bracket is taken for the next value or key. So `[1,]`
            // fails with the expected-value error and `{"a":1,}` with the key error, not with the
            // trailing-comma error of the walking methods.
            if (*n == ',' && accept_comma) {
                source_.discard();
                break;
            }
            // The closing bracket must match the innermost open one. A container that ends is
            // itself a complete value of the one outside it, so the loop goes round again with
            // commas allowed.
            if ((*n == ']' && frame == '[') || (*n == '}' && frame == '{')) {
                source_.discard();
                if (brackets_.empty()) return {};
                frame = brackets_.back();
                brackets_.pop_back();
                accept_comma = true;
                continue;
            }
            if (accept_comma) {
                return peek_error(frame == '[' ? syntax::expected_list_comma_or_end
                                               : syntax::expected_object_comma_or_end);
            }
            break;
        }
        // Inside an object a key and its colon come before each value. Keys are checked as strings
        // but not compared, so repeats pass here.
        if (frame == '{') {
            auto q = peek_ws();
            if (!q) return JsonFail(std::move(q.error()));
            if (*q == end_of_input) return peek_error(syntax::eof_object);
            if (*q != '"') return peek_error(syntax::key_must_be_string);
            source_.discard();
            if (auto s = parse_string_body(); !s) return JsonFail(std::move(s.error()));
            if (auto r = object_colon(); !r) return r;
        }
        enclosing = frame;
    }
}

// For use right after next_key(). Copy the key first if it is still needed, for example in a
// message, as skipping may overwrite it.
template <typename Source>
JsonResult<void> SourceReader<Source>::skip_member_value() {
    if (auto r = object_colon(); !r) return r;
    return skip_value();
}

template <typename Source>
JsonResult<std::size_t> SourceReader<Source>::read_variant(
    std::span<const std::string_view> names) {
    // Shared by both forms; the opening quote must already be consumed. The names are compared in
    // order, so the returned index is that of the first match. An unknown name is reported right
    // behind its closing quote.
    auto name = [&]() -> JsonResult<std::size_t> {
        auto s = parse_string_body();
        if (!s) return JsonFail(std::move(s.error()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == *s) return i;
        }
        return fail_here(record_error::unknown_variant(*s, names));
    };
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return peek_error(syntax::eof_value);
    if (*c == '"') {
        source_.discard();
        return name();
    }
    // A number, flag, null or list here is a syntax error, whereas most other readers name the
    // wrong kind.
    if (*c != '{') return peek_error(syntax::expected_value);
    // The object form is a container like any other and spends one unit while it is open.
    if (auto r = enter(); !r) return JsonFail(std::move(r.error()));
    auto inner = [&]() -> JsonResult<std::size_t> {
        auto k = peek_ws();
        if (!k) return JsonFail(std::move(k.error()));
        if (*k == end_of_input) return peek_error(syntax::eof_object);
        if (*k == '}') return peek_error(syntax::expected_value);
        if (*k != '"') return peek_error(syntax::key_must_be_string);
        source_.discard();
        auto index = name();
        if (!index) return index;
        if (auto r = object_colon(); !r) return JsonFail(std::move(r.error()));
        auto u = peek_ws();
        if (!u) return JsonFail(std::move(u.error()));
        if (*u == end_of_input) return peek_error(syntax::eof_value);
        // The key carries no data, so null is the one value accepted; a different kind is reported
        // as not being a "unit".
        if (*u != 'n') return JsonFail(peek_invalid_type("unit"));
        source_.discard();
        if (auto r = parse_ident("ull"); !r) return JsonFail(std::move(r.error()));
        return index;
    }();
    leave();
    // No closing step runs after a failure here, unlike in the list and map readers: the errors
    // inside were already given their positions.
    if (!inner) return inner;
    auto close = peek_ws();
    if (!close) return JsonFail(std::move(close.error()));
    if (*close == '}') {
        source_.discard();
        return inner;
    }
    // Anything but the closing brace fails, so `{"a":null,"b":null}` is refused at its comma even
    // when both names are known.
    if (*close == end_of_input) return error(syntax::eof_object);
    return error(syntax::expected_value);
}

template <typename Source>
template <typename T>
JsonResult<std::vector<T>> SourceReader<Source>::read_list() {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return peek_error(syntax::eof_value);
    if (*c != '[') return JsonFail(peek_invalid_type("a sequence"));
    if (auto r = enter(); !r) return JsonFail(std::move(r.error()));
    // Grows as elements arrive; nothing is reserved from the document.
    std::vector<T> items;
    bool first = true;
    JsonResult<void> body = [&]() -> JsonResult<void> {
        for (;;) {
            auto more = has_next_element(first);
            if (!more) return JsonFail(std::move(more.error()));
            if (!*more) return {};
            // Dispatching by type lets T be a record, a map or another list. Inner containers
            // spend from the same budget as this one.
            auto item = ValueReader<T>::read(*this);
            if (!item) return JsonFail(std::move(item.error()));
            items.push_back(std::move(*item));
        }
    }();
    leave();
    // Runs even when an element failed, so that an error still without a position is placed after
    // this step.
    auto closed = end_array();
    if (!body) return fail_here(std::move(body.error()));
    if (!closed) return fail_here(std::move(closed.error()));
    return items;
}

template <typename Source>
template <typename T>
JsonResult<std::optional<T>> SourceReader<Source>::read_optional() {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    // No other JSON value starts with `n`, so one byte decides. Text such as `nope` then fails as
    // a bad literal and is not offered to the inner reader. For an optional free-form value, null
    // therefore gives an absent value and not a present null.
    if (*c == 'n') {
        source_.discard();
        if (auto r = parse_ident("ull"); !r) return JsonFail(std::move(r.error()));
        return std::optional<T>();
    }
    // The end of input is not tested above; the inner reader meets it and reports it.
    auto value = ValueReader<T>::read(*this);
    if (!value) return JsonFail(std::move(value.error()));
    return std::optional<T>(std::move(*value));
}

template <typename Source>
template <typename T>
JsonResult<std::map<std::string, T>> SourceReader<Source>::read_map() {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c == end_of_input) return peek_error(syntax::eof_value);
    if (*c != '{') return JsonFail(peek_invalid_type("a map"));
    if (auto r = enter(); !r) return JsonFail(std::move(r.error()));
    std::map<std::string, T> out;
    bool first = true;
    JsonResult<void> body = [&]() -> JsonResult<void> {
        for (;;) {
            auto key = next_key(first);
            if (!key) return JsonFail(std::move(key.error()));
            if (!*key) return {};
            std::string name(**key);
            if (auto r = object_colon(); !r) return r;
            auto value = ValueReader<T>::read(*this);
            if (!value) return JsonFail(std::move(value.error()));
            // Assigns over an existing entry: `{"a":1,"a":2}` leaves 2, where a plain insert would
            // keep 1. The earlier value has still been read and must be valid.
            out.insert_or_assign(std::move(name), std::move(*value));
        }
    }();
    leave();
    auto closed = end_object();
    if (!body) return fail_here(std::move(body.error()));
    if (!closed) return fail_here(std::move(closed.error()));
    return out;
}

// The other readers stop right behind their value: read_u32() on `12abc` returns 12, and this call
// is what reports the rest. It has to come last, as it looks for the end of the input.
template <typename Source>
JsonResult<void> SourceReader<Source>::finish() {
    auto c = peek_ws();
    if (!c) return JsonFail(std::move(c.error()));
    if (*c != end_of_input) return peek_error(syntax::trailing_characters);
    return {};
}

// ---- Value readers of the basic kinds ------------------------------------------

template <>
struct ValueReader<std::string> {
    template <typename R>
    static JsonResult<std::string> read(R& in) {
        return in.read_text();
    }
};
template <>
struct ValueReader<bool> {
    template <typename R>
    static JsonResult<bool> read(R& in) {
        return in.read_bool();
    }
};
template <>
struct ValueReader<std::uint32_t> {
    template <typename R>
    static JsonResult<std::uint32_t> read(R& in) {
        return in.read_u32();
    }
};
// Chosen for any unsigned 64-bit member. A table entry that should say "usize" in its messages has
// to name SizeReader itself, as the type cannot tell the two apart.
template <>
struct ValueReader<std::uint64_t> {
    template <typename R>
    static JsonResult<std::uint64_t> read(R& in) {
        return in.read_u64();
    }
};
template <>
struct ValueReader<std::int64_t> {
    template <typename R>
    static JsonResult<std::int64_t> read(R& in) {
        return in.read_i64();
    }
};
template <>
struct ValueReader<double> {
    template <typename R>
    static JsonResult<double> read(R& in) {
        return in.read_f64();
    }
};
template <>
struct ValueReader<Value> {
    template <typename R>
    static JsonResult<Value> read(R& in) {
        return in.read_json_value();
    }
};
template <typename T>
struct ValueReader<std::vector<T>> {
    template <typename R>
    static JsonResult<std::vector<T>> read(R& in) {
        // The word `template` is required because the type of `in` is a parameter; without it the
        // `<` would be read as a comparison.
        return in.template read_list<T>();
    }
};
template <typename T>
struct ValueReader<std::optional<T>> {
    template <typename R>
    static JsonResult<std::optional<T>> read(R& in) {
        return in.template read_optional<T>();
    }
};
// Maps text to T, ordered by key bytes; a repeated key keeps its last value.
template <typename T>
struct ValueReader<std::map<std::string, T>> {
    template <typename R>
    static JsonResult<std::map<std::string, T>> read(R& in) {
        return in.template read_map<T>();
    }
};

// A size number ("usize"): a length or count.
struct SizeReader {
    using type = std::uint64_t;
    // Used by naming it in a field table, for example field<SizeReader>(...). The `type` alias
    // beside it is what allows OptionalReader<SizeReader>.
    template <typename R>
    static JsonResult<std::uint64_t> read(R& in) {
        return in.read_size();
    }
};
// null as absent, otherwise what `Inner` reads.
template <typename Inner>
struct OptionalReader {
    using type = std::optional<typename Inner::type>;
    // Needed where the inner reader is not the one its type would select: an optional 64-bit
    // member read through ValueReader would report "u64". `Inner` must offer both `type` and
    // read(); the ValueReader specialisations above have no `type`, so they cannot be used here.
    template <typename R>
    static JsonResult<type> read(R& in) {
        auto c = in.peek_ws();
        if (!c) return JsonFail(std::move(c.error()));
        // The same steps as read_optional(), taken through the reader's public methods. A literal
        // that starts with `n` but is not null fails here and does not reach `Inner`.
        if (*c == 'n') {
            in.discard();
            if (auto r = in.parse_ident("ull"); !r) return JsonFail(std::move(r.error()));
            return type();
        }
        auto value = Inner::read(in);
        if (!value) return JsonFail(std::move(value.error()));
        return type(std::move(*value));
    }
};

}  // namespace zuv_json
