#pragma once
// The pretty printer every JSON file of the engine is written with.
//
// Layout: a non-empty array or object ends its line with the opening
// bracket, puts each member on its own line two spaces deeper, separates
// members with a comma at the end of the line, and closes on a line of its
// own at the opening line's indentation; an empty one is `[]` or `{}`. A
// colon and one space follow each key. Line breaks are single line feeds;
// there is no line break after the last bracket.
//
// Numbers: integers in plain decimal; f32 and f64 in the shortest decimal
// form that reads back as the same value (format_f32 / format_f64). A NaN or
// an infinity has no JSON form: it is written `null`, and the writer keeps
// the path of the first one so that callers can refuse to save a document
// that would not read back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zuv_json/value.hpp"

namespace zuv_json {

// Shortest text of a 32-bit float: plain notation with a point and at least
// one fraction digit when the decimal exponent of the first significant
// digit lies within -6..12 (0.000001, 1.0, 1000000000000.0), otherwise
// exponent notation with a signed exponent (1e-7, 1.25e-7, 1e+13); 0.0 and
// -0.0 for zeros; "null" for a NaN or an infinity.
std::string format_f32(float value);
// The same for a 64-bit float, plain within -5..15 (0.00001, 1e-6,
// 1000000000000000.0, 1.5e+16).
std::string format_f64(double value);
// Appends a quoted, escaped text: \" \\ \b \t \n \f \r, \u00xx for the other
// control characters, everything else as itself.
void append_quoted(std::string& out, std::string_view text);
// A member's key as the writer puts it before the value: `"key": `.
std::string key_text(std::string_view key);

class Writer {
  public:
    Writer() = default;

    // Writes every f32 as the f64 of exactly its value (0.1f becomes
    // the text 0.10000000149011612), for text that is parsed straight back into a
    // tree whose decimals must equal the record's floats.
    void widen_f32(bool on) { widen_f32_ = on; }

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The key of the next member of the object being written. Its text must
    // stay alive until that member's value is written (the path of a NaN
    // names it).
    void key(std::string_view key);
    // The same, for a key known ahead (a record's): `written` is its text as
    // key() would write it, quotes, colon and space included (key_text()),
    // made once rather than escaped at every write.
    void key(std::string_view key, std::string_view written);

    void null();
    void boolean(bool value);
    void integer(std::uint64_t value);
    void integer(std::int64_t value);
    void f32(float value);
    void f64(double value);
    void string(std::string_view value);
    // A whole tree, objects in their key order, decimals as f64.
    void value(const Value& value);

    // Long arrays: once `done` of an array's `count` elements are written
    // (done == pace_sample, count > 2 * pace_sample), room is made for the
    // rest at the pace of those, so that a long text grows a few times rather
    // than doubling a dozen times, copying itself each time. `start` is
    // size() where the array began.
    static constexpr std::size_t pace_sample = 32;
    void pace_array(std::size_t start, std::size_t done, std::size_t count);
    // Bytes written so far.
    std::size_t size() const { return length_; }

    // The text written so far; complete once every bracket is closed.
    const std::string& text() const {
        out_.resize(length_);
        return out_;
    }
    std::string take() && {
        out_.resize(length_);
        return std::move(out_);
    }

    // Where the first NaN or infinity was written as null, if any.
    const std::optional<Path>& non_finite() const { return non_finite_; }

  private:
    struct Level {
        bool is_object = false;
        std::size_t count = 0;
        std::string_view key;  // of the member being written
    };
    void before_value();
    // The comma and line before a member, counted in the open object.
    void open_member(std::string_view key);
    void newline_indent(std::size_t depth);
    void note_non_finite();
    void quoted(std::string_view text);
    template <typename F>
    void float_text(F value);
    bool tree(const Value& v, std::size_t depth);
    bool scalar(const Value& v, bool& finite);

    // `n` more bytes to write at the end of the text, returned; `length_`
    // grows only as they are written.
    char* room(std::size_t n) {
        if (out_.size() - length_ < n) [[unlikely]]
            grow(n);
        return out_.data() + length_;
    }
    void grow(std::size_t n);
    void put(char c) {
        *room(1) = c;
        ++length_;
    }
    void put(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        length_ += text.size();
    }

    // The text is out_'s first length_ bytes; the rest is room not yet
    // written, which text() and take() cut off.
    mutable std::string out_;
    std::size_t length_ = 0;
    std::vector<Level> stack_;
    std::optional<Path> non_finite_;
    // The texts of recently written decimals by their bits: documents repeat
    // a few values (0.5, 1.0, a rotation's 0.7071068) many times, and finding
    // the shortest digits is the dearest part of writing a number.
    struct FloatText {
        std::uint64_t bits = 0;
        std::uint8_t kind = 0;  // 0 none, 1 f32, 2 f64
        std::uint8_t size = 0;
        char text[30];
    };
    using FloatTexts = std::array<FloatText, 256>;
    std::unique_ptr<FloatTexts> float_texts_;  // made at the first decimal
    bool widen_f32_ = false;
};

}  // namespace zuv_json
