#pragma once
// Integers and floats as written in TOML, and their conversion on request.
// An integer is converted by trying a signed 64-bit, an unsigned 64-bit, a
// signed 128-bit and an unsigned 128-bit value in that order; the first that
// holds it is the integer's width.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuv_toml {

__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

enum class IntegerWidth : std::uint8_t { I64, U64, I128, U128 };

struct IntegerNumber {
    bool negative = false;
    uint128 magnitude = 0;

    IntegerWidth width() const;
    bool is_128() const { return width() == IntegerWidth::I128 || width() == IntegerWidth::U128; }
    // Exact values; call only when the width holds them.
    std::int64_t i64() const;
    std::uint64_t u64() const;
    int128 i128() const;
    uint128 u128() const { return magnitude; }
    // The value in decimal: "-12", "18446744073709551616".
    std::string decimal() const;
    double to_f64() const;
};

// An integer literal as the document wrote it: sign, "0x"/"0o"/"0b" prefix
// and "_" between digits included.
struct Integer {
    std::string text;
    // None when no 128-bit form holds the value.
    std::optional<IntegerNumber> convert() const;
    bool operator==(const Integer&) const = default;
};

// A float literal as written, with the value it reads as (inf and nan
// included). A literal too large for a double is refused by the parser, so
// `value` is infinite only when the text says inf.
struct Float {
    std::string text;
    double value = 0.0;
    bool operator==(const Float& other) const { return text == other.text; }
};

// The shortest text that reads back as the same double, in TOML float form:
// "0.0", "-9.81", "10.0", "1e+20", "-0.0", "inf", "-inf", "nan".
std::string format_float(double value);
// The same for a 32-bit float: the shortest text that reads back as `value`.
std::string format_float32(float value);
// How messages show a float: positional digits with a decimal point
// ("1.5", "100000000000000000000.0"), "inf", "-inf", "NaN".
std::string display_float(double value);
std::string decimal(uint128 value);

namespace detail {
// Reads a TOML decimal float text (underscores allowed, inf/nan with sign);
// none when it is too large for a double and not written as inf.
std::optional<double> parse_float_text(std::string_view text);
}  // namespace detail

}  // namespace zuv_toml
