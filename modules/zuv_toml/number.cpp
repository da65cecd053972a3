/*
 * Converts number literals to values and values back to text. Integer::convert() reduces a literal
 * to a sign and a 128-bit magnitude, from which IntegerNumber derives the width and the fixed-size
 * values; callers check the width before taking one of those. Floats go through parse_float_text
 * on the way in and through fmt's shortest form on the way out, with special spellings for
 * infinities and nan.
 */
#include "zuv_toml/number.hpp"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>
#include <locale.h>

namespace zuv_toml {
namespace {

constexpr uint128 u64_max = std::numeric_limits<std::uint64_t>::max();
constexpr uint128 i64_limit = uint128{1} << 63;    // |i64 min|
constexpr uint128 i128_limit = uint128{1} << 127;  // |i128 min|

// Gives 99 for anything that is not a hex digit. That is above each radix in use, so convert()
// needs one comparison to refuse both foreign characters and digits too big for the radix.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Turns fmt's shortest text of a finite value into TOML float form.
std::string with_point(std::string text) {
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

// The negative range reaches one further than the positive: 2^63 is I64 with a minus sign and U64
// without.
IntegerWidth IntegerNumber::width() const {
    if (negative) {
        if (magnitude <= i64_limit) return IntegerWidth::I64;
        return IntegerWidth::I128;  // convert() never yields more than i128_limit
    }
    if (magnitude < i64_limit) return IntegerWidth::I64;
    if (magnitude <= u64_max) return IntegerWidth::U64;
    if (magnitude < i128_limit) return IntegerWidth::I128;
    return IntegerWidth::U128;
}

std::int64_t IntegerNumber::i64() const {
    // Negating in unsigned arithmetic wraps instead of overflowing, so a magnitude of 2^63 comes
    // out as the lowest 64-bit value.
    if (negative) return static_cast<std::int64_t>(uint128{0} - magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::uint64_t IntegerNumber::u64() const {
    return static_cast<std::uint64_t>(magnitude);
}

int128 IntegerNumber::i128() const {
    if (negative) return static_cast<int128>(uint128{0} - magnitude);
    return static_cast<int128>(magnitude);
}

std::string IntegerNumber::decimal() const {
    std::string digits = zuv_toml::decimal(magnitude);
    return negative && magnitude != 0 ? "-" + digits : digits;
}

double IntegerNumber::to_f64() const {
    double value = static_cast<double>(magnitude);
    return negative ? -value : value;
}

std::string decimal(uint128 value) {
    // The loop yields no digit for zero, hence the separate case.
    if (value == 0) return "0";
    std::string out;
    while (value != 0) {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return out;
}

std::optional<IntegerNumber> Integer::convert() const {
    std::string_view t = text;
    IntegerNumber n;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        n.negative = t[0] == '-';
        t.remove_prefix(1);
    }
    unsigned radix = 10;
    // A bare "0x" is too short to count as a prefix; it stays decimal and fails at the x.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
        radix = t[1] == 'x' ? 16 : t[1] == 'o' ? 8 : 2;
        t.remove_prefix(2);
    }
    const uint128 max = ~uint128{0};
    for (char c : t) {
        if (c == '_') continue;
        unsigned d = static_cast<unsigned>(digit_value(c));
        if (d >= radix) return std::nullopt;
        // Tested before multiplying, since the 128-bit product would wrap. It passes exactly when
        // magnitude * radix + d still fits.
        if (n.magnitude > (max - d) / radix) return std::nullopt;
        n.magnitude = n.magnitude * radix + d;
    }
    if (n.negative && n.magnitude > i128_limit) return std::nullopt;
    // -0 becomes plain 0, so zero has one form.
    if (n.magnitude == 0) n.negative = false;
    return n;
}

std::string format_float(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return with_point(fmt::format("{}", value));
}

std::string format_float32(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Formatting the float itself, not a double made from it, keeps 0.1f as "0.1" and not
    // "0.10000000149011612".
    return with_point(fmt::format("{}", value));
}

std::string display_float(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string text = fmt::format("{}", value);
    std::size_t e = text.find('e');
    if (e != std::string::npos) {
        // Spell the exponent form out positionally: one digit, an optional
        // fraction, then the power of ten.
        std::string mantissa = text.substr(0, e);
        int exponent = std::atoi(text.c_str() + e + 1);
        const bool negative = !mantissa.empty() && mantissa[0] == '-';
        if (negative) mantissa.erase(0, 1);
        const std::string sign(negative ? 1 : 0, '-');
        std::string digits;
        for (char c : mantissa) {
            if (c != '.') digits += c;
        }
        // 1e+20 has the digit 1 and point 21, so 20 zeros follow it; 1.5e-07 has the digits 15 and
        // point -6, which gives 0.00000015.
        int point = 1 + exponent;  // digits before the decimal point
        if (point <= 0) {
            text = sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        } else if (static_cast<std::size_t>(point) >= digits.size()) {
            text =
                sign + digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
        } else {
            text = sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
                   digits.substr(static_cast<std::size_t>(point));
        }
    }
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

namespace detail {

std::optional<double> parse_float_text(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        // strtod_l would stop at an underscore.
        if (c != '_') clean += c;
    }
    std::string_view body = clean;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // Written infinities return here, so an infinite result from strtod_l below can mean one
    // thing: the literal is too large for a double.
    if (body == "inf") return negative ? -HUGE_VAL : HUGE_VAL;
    if (body == "nan") {
        double nan = std::numeric_limits<double>::quiet_NaN();
        return negative ? -nan : nan;
    }
    // strtod in the "C" locale: the decimal point must be "." whatever the
    // process locale says.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    double value = strtod_l(clean.c_str(), nullptr, c_locale);
    if (std::isinf(value)) return std::nullopt;
    return value;
}

}  // namespace detail
}  // namespace zuv_toml
