// The Math module: numbers, interpolation, a seeded random generator and
// value noise. The generator and noise seed live in the interpreter.

#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// Advances the state in place and returns it. A state of zero would stay zero for ever, so whoever
// sets the state must keep it nonzero.
uint64_t xorshift_step(uint64_t& s) {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s;
}

// Scrambles a copy of the state, keeps the top 53 bits and divides by 2^53. A double holds 53 bits
// exactly, so the result runs from 0 up to but not including 1.
double unit_from(uint64_t s) {
    return static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
}

// The fixed pseudo-random value of one lattice corner, from 0 to below 1. The same three inputs
// always give the same value, and that is what makes the noise repeatable.
double corner(uint64_t x, uint64_t y, uint64_t z) {
    uint64_t h = x ^ y ^ z;
    h ^= h >> 31;
    h *= 0x7FB5D329728EA185ull;
    h ^= h >> 27;
    return static_cast<double>(h >> 11) / 9007199254740992.0;
}

// Blends the values at the eight corners of the unit cell around the point: four blends along x,
// two along y and one along z. On a whole-number point the weights are 0 and the result is that
// corner's own value.
double value_noise(double x, double y, double z, int64_t seed) {
    double flx = std::floor(x), fly = std::floor(y), flz = std::floor(z);
    auto ix = static_cast<uint64_t>(float_to_int(flx));
    auto iy = static_cast<uint64_t>(float_to_int(fly));
    auto iz = static_cast<uint64_t>(float_to_int(flz));
    // Taken from the floor, so the fraction is not negative for negative input either: -0.25 lies
    // in cell -1 with fraction 0.75.
    double fx = x - flx, fy = y - fly, fz = z - flz;
    const uint64_t C1 = 0x9E3779B97F4A7C15ull, C2 = 0xC2B2AE3D27D4EB4Full,
                   C3 = 0x165667B19E3779F9ull, CS = 0x27D4EB2F165667C5ull;
    uint64_t s = static_cast<uint64_t>(seed) * CS;
    // Unsigned arithmetic wraps, so X1 equals the X0 of the next cell, and likewise for Y and Z.
    // Neighbouring cells thus agree on their shared corners and the noise has no jumps between
    // them.
    uint64_t X0 = ix * C1, X1 = X0 + C1;
    uint64_t Y0 = iy * C2, Y1 = Y0 + C2;
    uint64_t Z0 = (iz * C3) ^ s, Z1 = (iz * C3 + C3) ^ s;
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so no crease shows where
    // cells meet. A fraction of 0.25 becomes 0.15625.
    auto smooth = [](double f) { return f * f * (3 - 2 * f); };
    double wx = smooth(fx), wy = smooth(fy), wz = smooth(fz);
    auto lerp = [](double lo, double hi, double w) { return lo + w * (hi - lo); };
    double x00 = lerp(corner(X0, Y0, Z0), corner(X1, Y0, Z0), wx);
    double x10 = lerp(corner(X0, Y1, Z0), corner(X1, Y1, Z0), wx);
    double x01 = lerp(corner(X0, Y0, Z1), corner(X1, Y0, Z1), wx);
    double x11 = lerp(corner(X0, Y1, Z1), corner(X1, Y1, Z1), wx);
    double y0 = lerp(x00, x10, wy);
    double y1 = lerp(x01, x11, wy);
    return lerp(y0, y1, wz);
}

// One call of a Math function: its arguments, its result, and the refusal
// message when it fails.
struct MathCall {
    std::string_view name;
    const Args& args;
    XValue& out;
    std::string error;

    // Always returns false, so a caller can store the message and leave in one statement. `out` is
    // written only by calls that succeed.
    bool refuse(std::string message) {
        error = std::move(message);
        return false;
    }
    // Must come before num() or mix(), which index `args` without checking its size; the `||`
    // chains in the callers rely on this order.
    bool count(size_t n) {
        if (args.size() == n) return true;
        return refuse(fmt::format("Math.{} expects {} argument(s)", name, n));
    }
    // `i` counts from 0 but the message counts from 1.
    bool bad_arg(size_t i) {
        return refuse(fmt::format("Math.{} expects a number for argument {}", name, i + 1));
    }
    bool num(size_t i, double& v) {
        if (!args[i].is_number()) return bad_arg(i);
        v = args[i].number_value();
        return true;
    }
    // Takes a plain function pointer, so the callers wrap overloaded functions such as std::sqrt
    // in lambdas without captures. Results outside a function's domain, such as the square root of
    // -1, come back as NaN and are not refused.
    bool one(double (*f)(double)) {
        double x = 0;
        if (!count(1) || !num(0, x)) return false;
        out = XValue::number(f(x));
        return true;
    }
    // Interpolation between numbers or two VECTORs by t (Lerp, Blend, Smooth).
    bool mix(double t) {
        const XValue &a = args[0], &b = args[1];
        if (a.is_number()) {
            if (!b.is_number()) return bad_arg(1);
            double x = a.number_value(), y = b.number_value();
            out = XValue::number(x + t * (y - x));
            return true;
        }
        if (a.kind() == Kind::Vector && b.kind() == Kind::Vector) {
            const Vec3 &p = a.as_vector(), &q = b.as_vector();
            out =
                XValue::vector(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z));
            return true;
        }
        return bad_arg(0);
    }
};

// Each group answers the names it knows: true or false (refused), or
// nothing for a name that is not one of its own.
using MathAnswer = std::optional<bool>;

// Constants and the functions of one or two numbers.
MathAnswer math_functions(MathCall& c) {
    // The comma operator stores the constant and then answers true. The arguments are not looked
    // at.
    if (c.name == "E") return c.out = XValue::number(2.718281828459045), true;
    if (c.name == "PI") return c.out = XValue::number(3.141592653589793), true;
    if (c.name == "TAU") return c.out = XValue::number(6.283185307179586), true;
    if (c.name == "Abs") {
        if (!c.count(1)) return false;
        if (c.args[0].kind() == Kind::Integer) {
            int64_t i = c.args[0].as_int();
            // Negated as unsigned because negating the smallest int64 would overflow; that one
            // value comes back unchanged. Integers stay integers here, while other numbers go
            // through fabs.
            c.out = XValue::integer(i < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(i)) : i);
            return true;
        }
        double x = 0;
        if (!c.num(0, x)) return false;
        c.out = XValue::number(std::fabs(x));
        return true;
    }
    if (c.name == "Sign") {
        double x = 0;
        if (!c.count(1) || !c.num(0, x)) return false;
        // There is no zero result: 0 gives 1, -0.0 gives -1, and NaN stays NaN.
        c.out = XValue::number(std::isnan(x) ? x : std::copysign(1.0, x));
        return true;
    }
    if (c.name == "Sqrt") return c.one([](double x) { return std::sqrt(x); });
    if (c.name == "Sin") return c.one([](double x) { return std::sin(x); });
    if (c.name == "Cos") return c.one([](double x) { return std::cos(x); });
    if (c.name == "Tan") return c.one([](double x) { return std::tan(x); });
    if (c.name == "Asin") return c.one([](double x) { return std::asin(x); });
    if (c.name == "Acos") return c.one([](double x) { return std::acos(x); });
    if (c.name == "Atan") return c.one([](double x) { return std::atan(x); });
    if (c.name == "Radians") return c.one([](double x) { return x * kDegToRad; });
    if (c.name == "Degrees") return c.one([](double x) { return x * kRadToDeg; });
    // For Atan2 the first argument is y and the second x, as in std::atan2, and the angle is in
    // radians.
    if (c.name == "Pow" || c.name == "Atan2") {
        double a = 0, b = 0;
        if (!c.count(2) || !c.num(0, a) || !c.num(1, b)) return false;
        c.out = XValue::number(c.name == "Pow" ? std::pow(a, b) : std::atan2(a, b));
        return true;
    }
    if (c.name == "Floor" || c.name == "Ceil" || c.name == "Round") {
        double x = 0;
        if (!c.count(1) || !c.num(0, x)) return false;
        // std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        double r = c.name == "Floor"  ? std::floor(x)
                   : c.name == "Ceil" ? std::ceil(x)
                                      : std::round(x);
        c.out = XValue::integer(float_to_int(r));
        return true;
    }
    if (c.name == "Min" || c.name == "Max") {
        double a = 0, b = 0;
        if (!c.count(2) || !c.num(0, a) || !c.num(1, b)) return false;
        // The chosen argument is returned as it came, so its kind is kept: the Min of 1 and 2.5 is
        // the integer 1. Ties give the first argument. If either one is NaN, both functions give
        // the second.
        if (c.name == "Min")
            c.out = (a > b || std::isunordered(a, b)) ? c.args[1] : c.args[0];
        else
            c.out = (a >= b) ? c.args[0] : c.args[1];
        return true;
    }
    if (c.name == "Clamp") {
        double x = 0, lo = 0, hi = 0;
        if (!c.count(3) || !c.num(0, x) || !c.num(1, lo) || !c.num(2, hi)) return false;
        // Written as a negated `<=` so that a NaN bound is refused too. A NaN `x` passes both
        // comparisons below and is returned as NaN.
        if (!(lo <= hi))
            return c.refuse("Math.Clamp expects the lower bound not to be above the upper bound");
        c.out = XValue::number(x < lo ? lo : x > hi ? hi : x);
        return true;
    }
    return std::nullopt;
}

// Interpolation and geometry: Lerp, Blend, Smooth, MoveToward, Remap, Angle.
MathAnswer math_interpolation(MathCall& c) {
    if (c.name == "Lerp" || c.name == "Blend") {
        double t = 0;
        if (!c.count(3) || !c.num(2, t)) return false;
        return c.mix(t);
    }
    if (c.name == "Smooth") {
        double speed = 0, dt = 0;
        if (!c.count(4) || !c.num(2, speed) || !c.num(3, dt)) return false;
        // The negated test also turns NaN into 0, as it does for `dt`; with either at 0 and the
        // other finite, the first value comes back unmoved.
        if (!(speed > 0)) speed = 0;
        if (!(dt > 0)) dt = 0;
        // The share of the remaining distance covered in `dt`. Speed 2 and dt 0.5 give 1 - e^-1,
        // about 0.632, so 0 moves to about 6.32 on the way to 10. Two calls with half the `dt`
        // end, up to rounding, where one full call does.
        return c.mix(1 - std::exp(-speed * dt));
    }
    if (c.name == "MoveToward") {
        double step = 0;
        if (!c.count(3) || !c.num(2, step)) return false;
        if (!(step > 0)) step = 0;
        const XValue &a = c.args[0], &b = c.args[1];
        if (a.is_number()) {
            if (!b.is_number()) return c.bad_arg(1);
            double x = a.number_value(), y = b.number_value();
            // Landing on the target itself prevents overshoot: from 0 to 10 by steps of 3 gives 3,
            // 6, 9 and then 10. A zero distance also ends here, so the 0.0 factor below is used
            // only when `y - x` is NaN.
            if (std::fabs(y - x) <= step)
                c.out = XValue::number(y);
            else
                c.out = XValue::number(x + step * (y - x > 0 ? 1.0 : y - x < 0 ? -1.0 : 0.0));
            return true;
        }
        if (a.kind() == Kind::Vector && b.kind() == Kind::Vector) {
            const Vec3 &p = a.as_vector(), &q = b.as_vector();
            Vec3 d{q.x - p.x, q.y - p.y, q.z - p.z};
            double sq = d.x * d.x + d.y * d.y + d.z * d.z;
            double len = std::sqrt(sq);
            // A zero distance never reaches the division by `len`. From (0, 0, 0) to (3, 4, 0)
            // with step 1 the length is 5 and the result is (0.6, 0.8, 0).
            if (sq == 0 || len <= step) {
                c.out = b;
            } else {
                c.out = XValue::vector(p.x + d.x / len * step, p.y + d.y / len * step,
                                       p.z + d.z / len * step);
            }
            return true;
        }
        return c.bad_arg(0);
    }
    if (c.name == "Remap") {
        double v[5];
        if (!c.count(5)) return false;
        for (size_t i = 0; i < 5; ++i)
            if (!c.num(i, v[i])) return false;
        // The arguments are the value, the source range and the target range. A source range
        // narrower than 1e-12 gives the start of the target range instead of dividing by almost
        // nothing. The value is not clamped: 15 from 0..10 to 0..100 gives 150.
        double u = std::fabs(v[2] - v[1]) < 1e-12 ? 0.0 : (v[0] - v[1]) / (v[2] - v[1]);
        c.out = XValue::number(v[3] + (v[4] - v[3]) * u);
        return true;
    }
    if (c.name == "Angle") {
        if (!c.count(2)) return false;
        if (c.args[0].kind() != Kind::Vector || c.args[1].kind() != Kind::Vector)
            return c.refuse("Math.Angle expects two VECTORs");
        const Vec3 &a = c.args[0].as_vector(), &b = c.args[1].as_vector();
        // The product of both squared lengths, so a single square root serves for the two. It is 0
        // when a vector has no length, and the angle is then given as 0.
        double p = (a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z);
        if (p == 0) {
            c.out = XValue::number(0.0);
            return true;
        }
        double cos = (a.x * b.x + a.y * b.y + a.z * b.z) / std::sqrt(p);
        // Rounding can push the cosine of parallel vectors just past 1 or -1, where acos would
        // give NaN.
        cos = cos < -1 ? -1 : cos > 1 ? 1 : cos;
        c.out = XValue::number(std::acos(cos) * kRadToDeg);
        return true;
    }
    return std::nullopt;
}

// The interpreter's random generator and noise.
MathAnswer math_random(MathCall& c, uint64_t& random_state, int64_t& noise_seed) {
    if (c.name == "Random") {
        if (!c.count(0)) return false;
        c.out = XValue::number(unit_from(xorshift_step(random_state)));
        return true;
    }
    if (c.name == "RandomRange") {
        double a = 0, b = 0;
        if (!c.count(2) || !c.num(0, a) || !c.num(1, b)) return false;
        // Drawn before the kinds are examined, so each accepted call advances the generator by one
        // step whichever branch follows.
        double r = unit_from(xorshift_step(random_state));
        if (c.args[0].kind() == Kind::Integer && c.args[1].kind() == Kind::Integer &&
            c.args[0].as_int() <= c.args[1].as_int()) {
            int64_t lo = c.args[0].as_int(), hi = c.args[1].as_int();
            // The + 1 makes the upper bound part of the range: 1 to 6 has width 6, and an `r` of
            // 0.5 gives offset 3 and the result 4. The difference is taken unsigned because `hi -
            // lo` may not fit in an int64.
            auto width =
                static_cast<int64_t>(static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1);
            auto off = static_cast<uint64_t>(float_to_int(r * static_cast<double>(width)));
            c.out = XValue::integer(static_cast<int64_t>(static_cast<uint64_t>(lo) + off));
        } else {
            // Also taken for two integers in descending order, so 6 and 1 give a fractional number
            // between them.
            c.out = XValue::number(a + (b - a) * r);
        }
        return true;
    }
    if (c.name == "Seed") {
        double n = 0;
        if (!c.count(1) || !c.num(0, n)) return false;
        uint64_t s = static_cast<uint64_t>(float_to_int(n)) * 0x9E3779B97F4A7C15ull;
        // The low bit is forced on because xorshift_step cannot leave a zero state; seed 0 thus
        // starts from state 1.
        random_state = s | 1;
        c.out = XValue();
        return true;
    }
    if (c.name == "NoiseSeed") {
        double n = 0;
        if (!c.count(1) || !c.num(0, n)) return false;
        noise_seed = float_to_int(n);
        c.out = XValue();
        return true;
    }
    if (c.name == "Noise") {
        // Noise refuses nothing: missing or non-numeric arguments count as 0 and those after the
        // third are ignored, so one number samples along x. A lone VECTOR supplies all three
        // coordinates. The random state is not touched.
        double p[3] = {0, 0, 0};
        if (c.args.size() == 1) {
            if (c.args[0].kind() == Kind::Vector) {
                const Vec3& v = c.args[0].as_vector();
                p[0] = v.x, p[1] = v.y, p[2] = v.z;
            } else if (c.args[0].is_number()) {
                p[0] = c.args[0].number_value();
            }
        } else {
            for (size_t i = 0; i < 3 && i < c.args.size(); ++i)
                if (c.args[i].is_number()) p[i] = c.args[i].number_value();
        }
        c.out = XValue::number(value_noise(p[0], p[1], p[2], noise_seed));
        return true;
    }
    return std::nullopt;
}

}  // namespace

bool Interp::call_math(std::string_view name, const Args& args, uint32_t line, XValue& out) {
    MathCall c{name, args, out, {}};
    // An empty answer means the name is unknown to that group and the next one is asked; a false
    // answer means the name was found but the call refused, and its message is in `c.error`. Test
    // the optional itself before its value, or refusals and unknown names get mixed up.
    MathAnswer answer = math_functions(c);
    if (!answer) answer = math_interpolation(c);
    if (!answer) answer = math_random(c, random_state_, noise_seed_);
    if (!answer) return fail(line, fmt::format("Math has no member `{}`", name));
    if (!*answer) return fail(line, std::move(c.error));
    return true;
}

}  // namespace zuv_x
