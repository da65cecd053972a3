/*
 * Checks which width a written integer is given, and how floating-point values are spelled in
 * messages. Integers start from their TOML text, with sign, prefix and underscores, and the
 * samples sit around the limits where the width changes or the number overflows. Floats start from
 * a double and are compared as text.
 */
#include "zuv_toml/number.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace zuv_toml {
namespace {

TEST(Number, IntegerWidthIsTheFirstFormThatHoldsIt) {
    struct Case {
        std::string_view written;
        std::optional<IntegerWidth> width;  // none: overflowed
        std::string_view decimal;
    };
    // The order is I64, U64, I128, U128. 2^63 is one too large for I64 and becomes U64, while
    // -2^63 - 1 cannot be unsigned and goes on to I128. 2^127 needs U128, and 2^128 fits nothing.
    const Case cases[] = {
        {"0", IntegerWidth::I64, "0"},
        {"-0", IntegerWidth::I64, "0"},
        {"+9_223_372_036_854_775_807", IntegerWidth::I64, "9223372036854775807"},
        {"-9223372036854775808", IntegerWidth::I64, "-9223372036854775808"},
        {"9223372036854775808", IntegerWidth::U64, "9223372036854775808"},
        {"0xFFFFFFFFFFFFFFFF", IntegerWidth::U64, "18446744073709551615"},
        {"0x1_0000_0000_0000_0000", IntegerWidth::I128, "18446744073709551616"},
        {"-9223372036854775809", IntegerWidth::I128, "-9223372036854775809"},
        {"-170141183460469231731687303715884105728", IntegerWidth::I128,
         "-170141183460469231731687303715884105728"},
        {"170141183460469231731687303715884105728", IntegerWidth::U128,
         "170141183460469231731687303715884105728"},
        {"0o3777777777777777777777777777777777777777777", IntegerWidth::U128,
         "340282366920938463463374607431768211455"},
        {"0b1_0000_0000", IntegerWidth::I64, "256"},
        {"340282366920938463463374607431768211456", std::nullopt, ""},
        {"-170141183460469231731687303715884105729", std::nullopt, ""},
        {"0x1_0000_0000_0000_0000_0000_0000_0000_0000", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        auto n = Integer{std::string(c.written)}.convert();
        ASSERT_EQ(n.has_value(), c.width.has_value()) << c.written;
        // An overflowed number has no width or decimal form to compare. Past this line `*c.width`
        // is valid, because the assertion above found both present.
        if (!n) continue;
        EXPECT_EQ(n->width(), *c.width) << c.written;
        EXPECT_EQ(n->decimal(), c.decimal) << c.written;
    }
}

TEST(Number, FloatsAsMessagesShowThem) {
    struct Case {
        double value;
        std::string_view shown;
    };
    // No exponent is shown, whole numbers keep a `.0`, and negative zero keeps its sign.
    const Case cases[] = {
        {1.5, "1.5"},
        {2.0, "2.0"},
        {-0.0, "-0.0"},
        {1e-7, "0.0000001"},
        {-1.25e-5, "-0.0000125"},
        {1e20, "100000000000000000000.0"},
        {1.5e17, "150000000000000000.0"},
        {123456.789, "123456.789"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    // Comparing texts lets the NaN row work, since NaN is unequal to itself as a number.
    for (const Case& c : cases) EXPECT_EQ(display_float(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace zuv_toml
