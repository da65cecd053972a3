/*
 * Reads booleans, numbers, strings, fixed-length float sequences and variant names from a Reader
 * into typed values. The scalar and string readers peek first, report the end of input or a wrong
 * token kind, and only then make the consuming call. They assign the output after that call
 * succeeds, so a failure leaves the caller's value unchanged. The float sequence readers pass
 * read_f32 to read_fixed, which enforces the count.
 */
#include "zuv_json/codec.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "zuv_json/record.hpp"

namespace zuv_json {

namespace {
// The end of the input where a value was wanted.
bool at_end(Token t) {
    return t == Token::End;
}
}  // namespace

Result<void> read_bool(Reader& in, bool& out) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (at_end(*t)) return in.peek_error(syntax::eof_value);
    if (*t != Token::Bool) return in.invalid_type_here("a boolean");
    auto b = in.read_bool();
    if (!b) return Fail(std::move(b.error()));
    out = *b;
    return {};
}

// The nearest F to a double, infinities for values beyond F's range (a plain
// conversion of such a value is undefined).
template <typename F>
static F narrow(double d) {
    if constexpr (std::is_same_v<F, double>) {
        return d;
    } else {
        // Neighbouring floats at the top of the range are 2^104 apart, so max is 2^128 - 2^104 and
        // limit is 2^128 - 2^103. A double holds both exactly.
        constexpr double max = std::numeric_limits<float>::max();
        // Halfway between the largest float and the next power of two rounds
        // to infinity (ties to even).
        constexpr double limit = max + 0x1p103;
        // NaN and infinities skip this branch, because the plain cast below carries them over.
        if (std::isfinite(d) && std::fabs(d) > max) {
            // A value such as max + 2^102 still rounds down to max with its sign kept; limit
            // itself becomes infinity.
            if (std::fabs(d) < limit)
                return std::copysign(std::numeric_limits<float>::max(),
                                     static_cast<float>(d > 0 ? 1 : -1));
            return d > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
        }
        return static_cast<float>(d);
    }
}

template <typename F>
static Result<void> read_float(Reader& in, F& out, std::string_view name) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (at_end(*t)) return in.peek_error(syntax::eof_value);
    if (*t != Token::Number) return in.invalid_type_here(name);
    auto n = in.read_number();
    if (!n) return Fail(std::move(n.error()));
    // Integers go straight to the nearest F; decimals through f64.
    switch (n->kind) {
        case Number::Kind::U64:
            // Going through double could round twice. For float, 2^60 + 2^36 + 1 rounds up to 2^60
            // + 2^37, but a double first drops the 1, and the remaining tie then falls to 2^60.
            out = static_cast<F>(n->u);
            break;
        case Number::Kind::I64:
            out = static_cast<F>(n->i);
            break;
        case Number::Kind::F64:
            out = narrow<F>(n->f);
            break;
    }
    return {};
}

Result<void> read_f32(Reader& in, float& out) {
    return read_float(in, out, "f32");
}

Result<void> read_f64(Reader& in, double& out) {
    return read_float(in, out, "f64");
}

Result<void> read_string(Reader& in, std::string& out) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (at_end(*t)) return in.peek_error(syntax::eof_value);
    if (*t != Token::String) return in.invalid_type_here("a string");
    auto s = in.read_string();
    if (!s) return Fail(std::move(s.error()));
    out.assign(*s);
    return {};
}

Result<Number> read_integer_in(Reader& in, std::string_view name, std::int64_t min,
                               std::uint64_t max) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (at_end(*t)) return in.peek_error(syntax::eof_value);
    if (*t != Token::Number) return in.invalid_type_here(name);
    auto n = in.read_number();
    if (!n) return n;
    switch (n->kind) {
        case Number::Kind::U64:
            // Each kind is tested against one bound: U64 against max, I64 against min. With the u8
            // bounds 0 and 255, an unsigned 300 fails here and a signed -1 fails below.
            if (n->u > max) return in.invalid_value(Unexpected::unsigned_integer(n->u), name);
            return n;
        case Number::Kind::I64:
            if (n->i < min) return in.invalid_value(Unexpected::signed_integer(n->i), name);
            return n;
        case Number::Kind::F64:
            // The value is not examined, so a number the reader classified as F64 is refused even
            // when it is whole.
            return in.invalid_type(Unexpected::floating(n->f), name);
    }
    return n;
}

namespace {

// What a reader of `n` floats expects, for its messages: made once for the
// usual sizes, since most reads succeed and never show it.
template <typename Make>
std::string_view expected_text(std::size_t n, std::string& other, Make make) {
    // Every lambda has its own type and so its own instantiation and table, which keeps the two
    // wordings used below apart.
    static const auto texts = [&] {
        std::array<std::string, 17> t;
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = make(i);
        return t;
    }();
    if (n < texts.size()) return texts[n];
    // The returned view then points into the caller's string, which must outlive it and stay
    // unmodified while the view is used.
    other = make(n);
    return other;
}

}  // namespace

Result<void> read_f32_values(Reader& in, std::span<float> out) {
    std::string other;
    const std::string_view expected = expected_text(out.size(), other, [](std::size_t n) {
        return fmt::format("a sequence of {} f32 values", n);
    });
    // Elements are stored as they are read, so a failure at index 2 leaves out[0] and out[1]
    // already overwritten.
    return read_fixed(in, out.size(), expected,
                      [&](Reader& r, std::size_t i) { return read_f32(r, out[i]); });
}

Result<void> read_f32_array(Reader& in, std::span<float> out) {
    std::string other;
    const std::string_view expected = expected_text(
        out.size(), other, [](std::size_t n) { return fmt::format("an array of length {}", n); });
    return read_fixed(in, out.size(), expected,
                      [&](Reader& r, std::size_t i) { return read_f32(r, out[i]); });
}

Result<std::size_t> read_variant_identifier(Reader& in, std::span<const std::string_view> names) {
    auto t = in.peek();
    if (!t) return Fail(std::move(t.error()));
    if (at_end(*t)) return in.peek_error(syntax::eof_value);
    if (*t != Token::String) return in.invalid_type_here("variant identifier");
    auto s = in.read_string();
    if (!s) return Fail(std::move(s.error()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The match is exact, and the first of two equal names wins. The result is a position in
        // names, so reordering that list changes what callers receive.
        if (names[i] == *s) return i;
    }
    return in.unknown_variant(*s, names);
}

Fail no_untagged_match(Reader& in, std::string_view union_name) {
    return in.error(fmt::format("data did not match any variant of untagged enum {}", union_name));
}

}  // namespace zuv_json
