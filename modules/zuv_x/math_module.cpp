// The Math module: numbers, interpolation, a seeded random generator and
// value noise. The generator and noise seed live in the interpreter.

#include <cmath>

#include <fmt/format.h>

#include "zuv_x/interp.hpp"

namespace zuv_x {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

uint64_t xorshift_step(uint64_t& s) {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s;
}

double unit_from(uint64_t s) {
    return static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
}

double corner(uint64_t x, uint64_t y, uint64_t z) {
    uint64_t h = x ^ y ^ z;
    h ^= h >> 31;
    h *= 0x7FB5D329728EA185ull;
    h ^= h >> 27;
    return static_cast<double>(h >> 11) / 9007199254740992.0;
}

double value_noise(double x, double y, double z, int64_t seed) {
    double flx = std::floor(x), fly = std::floor(y), flz = std::floor(z);
    auto ix = static_cast<uint64_t>(float_to_int(flx));
    auto iy = static_cast<uint64_t>(float_to_int(fly));
    auto iz = static_cast<uint64_t>(float_to_int(flz));
    double fx = x - flx, fy = y - fly, fz = z - flz;
    const uint64_t C1 = 0x9E3779B97F4A7C15ull, C2 = 0xC2B2AE3D27D4EB4Full,
                   C3 = 0x165667B19E3779F9ull, CS = 0x27D4EB2F165667C5ull;
    uint64_t s = static_cast<uint64_t>(seed) * CS;
    uint64_t X0 = ix * C1, X1 = X0 + C1;
    uint64_t Y0 = iy * C2, Y1 = Y0 + C2;
    uint64_t Z0 = (iz * C3) ^ s, Z1 = (iz * C3 + C3) ^ s;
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

}  // namespace

bool Interp::call_math(std::string_view name, const Args& args, uint32_t line, XValue& out) {
    auto count = [&](size_t n) {
        if (args.size() == n) return true;
        return fail(line, fmt::format("Math.{} expects {} argument(s)", name, n));
    };
    auto num = [&](size_t i, double& v) {
        if (args[i].is_number()) {
            v = args[i].number_value();
            return true;
        }
        return fail(line, fmt::format("Math.{} expects a number for argument {}", name, i + 1));
    };
    auto one = [&](double (*f)(double)) {
        double x = 0;
        if (!count(1) || !num(0, x)) return false;
        out = XValue::number(f(x));
        return true;
    };
    auto bad_arg = [&](size_t i) {
        return fail(line, fmt::format("Math.{} expects a number for argument {}", name, i + 1));
    };
    // Interpolation between numbers or two VECTORs by t (Lerp, Blend, Smooth).
    auto mix = [&](double t) {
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
    };

    if (name == "E") return out = XValue::number(2.718281828459045), true;
    if (name == "PI") return out = XValue::number(3.141592653589793), true;
    if (name == "TAU") return out = XValue::number(6.283185307179586), true;
    if (name == "Abs") {
        if (!count(1)) return false;
        if (args[0].kind() == Kind::Integer) {
            int64_t i = args[0].as_int();
            out = XValue::integer(i < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(i)) : i);
            return true;
        }
        double x = 0;
        if (!num(0, x)) return false;
        out = XValue::number(std::fabs(x));
        return true;
    }
    if (name == "Sign") {
        double x = 0;
        if (!count(1) || !num(0, x)) return false;
        out = XValue::number(std::isnan(x) ? x : std::copysign(1.0, x));
        return true;
    }
    if (name == "Sqrt") return one([](double x) { return std::sqrt(x); });
    if (name == "Sin") return one([](double x) { return std::sin(x); });
    if (name == "Cos") return one([](double x) { return std::cos(x); });
    if (name == "Tan") return one([](double x) { return std::tan(x); });
    if (name == "Asin") return one([](double x) { return std::asin(x); });
    if (name == "Acos") return one([](double x) { return std::acos(x); });
    if (name == "Atan") return one([](double x) { return std::atan(x); });
    if (name == "Radians") return one([](double x) { return x * kDegToRad; });
    if (name == "Degrees") return one([](double x) { return x * kRadToDeg; });
    if (name == "Pow" || name == "Atan2") {
        double a = 0, b = 0;
        if (!count(2) || !num(0, a) || !num(1, b)) return false;
        out = XValue::number(name == "Pow" ? std::pow(a, b) : std::atan2(a, b));
        return true;
    }
    if (name == "Floor" || name == "Ceil" || name == "Round") {
        double x = 0;
        if (!count(1) || !num(0, x)) return false;
        double r = name == "Floor" ? std::floor(x) : name == "Ceil" ? std::ceil(x) : std::round(x);
        out = XValue::integer(float_to_int(r));
        return true;
    }
    if (name == "Min" || name == "Max") {
        double a = 0, b = 0;
        if (!count(2) || !num(0, a) || !num(1, b)) return false;
        if (name == "Min")
            out = (a > b || std::isunordered(a, b)) ? args[1] : args[0];
        else
            out = (a >= b) ? args[0] : args[1];
        return true;
    }
    if (name == "Clamp") {
        double x = 0, lo = 0, hi = 0;
        if (!count(3) || !num(0, x) || !num(1, lo) || !num(2, hi)) return false;
        if (!(lo <= hi))
            return fail(line, "Math.Clamp expects the lower bound not to be above the upper bound");
        out = XValue::number(x < lo ? lo : x > hi ? hi : x);
        return true;
    }
    if (name == "Lerp" || name == "Blend") {
        double t = 0;
        if (!count(3) || !num(2, t)) return false;
        return mix(t);
    }
    if (name == "Smooth") {
        double speed = 0, dt = 0;
        if (!count(4) || !num(2, speed) || !num(3, dt)) return false;
        if (!(speed > 0)) speed = 0;
        if (!(dt > 0)) dt = 0;
        return mix(1 - std::exp(-speed * dt));
    }
    if (name == "MoveToward") {
        double step = 0;
        if (!count(3) || !num(2, step)) return false;
        if (!(step > 0)) step = 0;
        const XValue &a = args[0], &b = args[1];
        if (a.is_number()) {
            if (!b.is_number()) return bad_arg(1);
            double x = a.number_value(), y = b.number_value();
            if (std::fabs(y - x) <= step)
                out = XValue::number(y);
            else
                out = XValue::number(x + step * (y - x > 0 ? 1.0 : y - x < 0 ? -1.0 : 0.0));
            return true;
        }
        if (a.kind() == Kind::Vector && b.kind() == Kind::Vector) {
            const Vec3 &p = a.as_vector(), &q = b.as_vector();
            Vec3 d{q.x - p.x, q.y - p.y, q.z - p.z};
            double sq = d.x * d.x + d.y * d.y + d.z * d.z;
            double len = std::sqrt(sq);
            if (sq == 0 || len <= step) {
                out = b;
            } else {
                out = XValue::vector(p.x + d.x / len * step, p.y + d.y / len * step,
                                     p.z + d.z / len * step);
            }
            return true;
        }
        return bad_arg(0);
    }
    if (name == "Remap") {
        double v[5];
        if (!count(5)) return false;
        for (size_t i = 0; i < 5; ++i)
            if (!num(i, v[i])) return false;
        double u = std::fabs(v[2] - v[1]) < 1e-12 ? 0.0 : (v[0] - v[1]) / (v[2] - v[1]);
        out = XValue::number(v[3] + (v[4] - v[3]) * u);
        return true;
    }
    if (name == "Angle") {
        if (!count(2)) return false;
        if (args[0].kind() != Kind::Vector || args[1].kind() != Kind::Vector)
            return fail(line, "Math.Angle expects two VECTORs");
        const Vec3 &a = args[0].as_vector(), &b = args[1].as_vector();
        double p = (a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z);
        if (p == 0) {
            out = XValue::number(0.0);
            return true;
        }
        double c = (a.x * b.x + a.y * b.y + a.z * b.z) / std::sqrt(p);
        c = c < -1 ? -1 : c > 1 ? 1 : c;
        out = XValue::number(std::acos(c) * kRadToDeg);
        return true;
    }
    if (name == "Random") {
        if (!count(0)) return false;
        out = XValue::number(unit_from(xorshift_step(random_state_)));
        return true;
    }
    if (name == "RandomRange") {
        double a = 0, b = 0;
        if (!count(2) || !num(0, a) || !num(1, b)) return false;
        double r = unit_from(xorshift_step(random_state_));
        if (args[0].kind() == Kind::Integer && args[1].kind() == Kind::Integer &&
            args[0].as_int() <= args[1].as_int()) {
            int64_t lo = args[0].as_int(), hi = args[1].as_int();
            auto width =
                static_cast<int64_t>(static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1);
            auto off = static_cast<uint64_t>(float_to_int(r * static_cast<double>(width)));
            out = XValue::integer(static_cast<int64_t>(static_cast<uint64_t>(lo) + off));
        } else {
            out = XValue::number(a + (b - a) * r);
        }
        return true;
    }
    if (name == "Seed") {
        double n = 0;
        if (!count(1) || !num(0, n)) return false;
        uint64_t s = static_cast<uint64_t>(float_to_int(n)) * 0x9E3779B97F4A7C15ull;
        random_state_ = s | 1;
        out = XValue();
        return true;
    }
    if (name == "NoiseSeed") {
        double n = 0;
        if (!count(1) || !num(0, n)) return false;
        noise_seed_ = float_to_int(n);
        out = XValue();
        return true;
    }
    if (name == "Noise") {
        double p[3] = {0, 0, 0};
        if (args.size() == 1) {
            if (args[0].kind() == Kind::Vector) {
                const Vec3& v = args[0].as_vector();
                p[0] = v.x, p[1] = v.y, p[2] = v.z;
            } else if (args[0].is_number()) {
                p[0] = args[0].number_value();
            }
        } else {
            for (size_t i = 0; i < 3 && i < args.size(); ++i)
                if (args[i].is_number()) p[i] = args[i].number_value();
        }
        out = XValue::number(value_noise(p[0], p[1], p[2], noise_seed_));
        return true;
    }
    return fail(line, fmt::format("Math has no member `{}`", name));
}

}  // namespace zuv_x
