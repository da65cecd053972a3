/*
 * Dispatches a call by function name, does the work on quaternions and hands back a script value.
 * Arguments pass through checks of presence and kind; Euler angles become unit quaternions in
 * from_euler, and rotation results return through to_euler. Those two must agree on the axis
 * order, and the helpers between them rely on unit length. Directions too short to normalise give
 * the zero rotation, not an error.
 */
#include "zuv_x/rotation_module.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

namespace zuv_x::Rotation {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// The default value is the identity rotation, which normalise and axis_angle return when the
// length is too small to divide by.
struct Quat {
    double x = 0, y = 0, z = 0, w = 1;
};

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(const Vec3& a) {
    return std::sqrt(dot(a, a));
}
Vec3 scale(const Vec3& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}

// The order matters: mul(a, b) turns a vector by b first and then by a.
Quat mul(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat normalise(const Quat& q) {
    double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len < 1e-12) return Quat{};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

// The product applies Z first, then Y, then X, about fixed axes. Changing this order means
// changing the formulas in to_euler as well.
Quat from_euler(const Vec3& deg) {
    double hx = deg.x * kDegToRad * 0.5, hy = deg.y * kDegToRad * 0.5, hz = deg.z * kDegToRad * 0.5;
    Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quat qy{0, std::sin(hy), 0, std::cos(hy)};
    Quat qz{0, 0, std::sin(hz), std::cos(hz)};
    return mul(mul(qx, qy), qz);
}

// Expects a unit quaternion. s is the sine of the Y angle, so Y comes back between -90 and 90 and
// other angles return as an equal rotation: (0, 180, 0) becomes about (180, 0, 180).
XValue to_euler(const Quat& q) {
    double s = 2 * (q.x * q.z + q.y * q.w);
    // Rounding can push s slightly past 1, where asin would give NaN.
    double ay = std::asin(std::clamp(s, -1.0, 1.0));
    double ax, az;
    if (std::fabs(s) < 0.999999) {
        ax = std::atan2(2 * (q.x * q.w - q.y * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
        az = std::atan2(2 * (q.z * q.w - q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
    } else {
        // Within about 0.08 degrees of Y = 90 or -90, the X and Z turns share one axis and only
        // their combination is determined. All of it goes to X.
        ax = std::atan2(2 * (q.x * q.w + q.y * q.z), 1 - 2 * (q.x * q.x + q.z * q.z));
        az = 0;
    }
    return XValue::vector(ax * kRadToDeg, ay * kRadToDeg, az * kRadToDeg);
}

// Computes v + 2w(u x v) + 2u x (u x v), which is a pure rotation only for unit q. A 90 degree
// turn about Y takes (1, 0, 0) to (0, 0, -1).
Vec3 rotate(const Quat& q, const Vec3& v) {
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = scale(cross(u, v), 2);
    Vec3 c = cross(u, t);
    return {v.x + q.w * t.x + c.x, v.y + q.w * t.y + c.y, v.z + q.w * t.z + c.z};
}

Quat axis_angle(const Vec3& axis, double radians) {
    double len = length(axis);
    // Written as a negated `>` so that a NaN length also ends here.
    if (!(len > 1e-12)) return Quat{};
    Vec3 n = scale(axis, 1 / len);
    double s = std::sin(radians / 2);
    return {n.x * s, n.y * s, n.z * s, std::cos(radians / 2)};
}

// Spherical interpolation: t = 0 gives a and t = 1 gives b's rotation. t is not clamped, so values
// outside that range extrapolate.
Quat interpolate(const Quat& a, Quat b, double t) {
    double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negation are the same rotation; flipping b takes the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    Quat r;
    // For nearly equal rotations sin(th) approaches 0, and rounding may lift d above 1, where acos
    // gives NaN. A straight blend, normalised below, avoids both.
    if (d > 0.9995) {
        r = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
             a.w + (b.w - a.w) * t};
    } else {
        double th = std::acos(d);
        double sa = std::sin((1 - t) * th) / std::sin(th), sb = std::sin(t * th) / std::sin(th);
        r = {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
    }
    return normalise(r);
}

std::optional<Quat> between(Vec3 a, Vec3 b) {
    double la = length(a), lb = length(b);
    if (!(la > 1e-12) || !(lb > 1e-12)) return std::nullopt;
    a = scale(a, 1 / la);
    b = scale(b, 1 / lb);
    double d = dot(a, b);
    if (d < -0.999999) {
        // For opposite directions the cross product and 1 + d both vanish, so a perpendicular axis
        // is chosen: X crossed with a, or Y crossed with a when a lies along X. Turning (0, 0, -1)
        // to (0, 0, 1) becomes a half turn about Y.
        Vec3 axis = cross(Vec3{1, 0, 0}, a);
        if (!(length(axis) > 1e-12)) axis = cross(Vec3{0, 1, 0}, a);
        double l = length(axis);
        if (!(l > 1e-12)) return std::nullopt;
        axis = scale(axis, 1 / l);
        return Quat{axis.x, axis.y, axis.z, 6.123233995736766e-17};
    }
    Vec3 c = cross(a, b);
    // For an angle A between the directions, c has length sin A and 1 + d is 1 + cos A; their
    // ratio is tan(A/2), so normalising gives the half-angle form. At 90 degrees both are 1 and
    // become 0.7071.
    return normalise(Quat{c.x, c.y, c.z, 1 + d});
}

// The absolute value treats q and -q as equal, so the result lies between 0 and 180 degrees.
double angle_between(const Quat& a, const Quat& b) {
    double d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2 * std::acos(std::min(d, 1.0)) * kRadToDeg;
}

// Builds right, up and backward axes as a rotation matrix, with -Z as forward, and converts it.
// For d = (1, 0, 0) and Y up, r is (0, 0, 1), u is (0, 1, 0), and the result is (0, -90, 0).
XValue look_toward(const Vec3& d, const Vec3& up) {
    double ld = length(d);
    if (!(ld > 1e-12)) return XValue::vector(0, 0, 0);
    Vec3 f = scale(d, 1 / ld);
    Vec3 r = cross(f, up);
    // An `up` that is zero or parallel to d gives no right axis. The fallback is Y, or Z when d
    // lies within about 26 degrees of the Y axis.
    if (!(length(r) > 1e-12)) {
        Vec3 fallback = std::fabs(f.y) < 0.9 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        r = cross(f, fallback);
        if (!(length(r) > 1e-12)) return XValue::vector(0, 0, 0);
    }
    r = scale(r, 1 / length(r));
    Vec3 u = cross(r, f);
    Quat q;
    double trace = r.x + u.y - f.z;
    // In each branch s is four times one component, chosen to be well away from zero. At a half
    // turn w is 0, and the first form would divide by zero.
    if (trace > 0) {
        double s = 2 * std::sqrt(trace + 1);
        q = {(u.z + f.y) / s, (-f.x - r.z) / s, (r.y - u.x) / s, s / 4};
    } else if (r.x > u.y && r.x > -f.z) {
        double s = 2 * std::sqrt(1 + r.x - u.y + f.z);
        q = {s / 4, (u.x + r.y) / s, (r.z - f.x) / s, (u.z + f.y) / s};
    } else if (u.y > -f.z) {
        double s = 2 * std::sqrt(1 + u.y - r.x + f.z);
        q = {(u.x + r.y) / s, s / 4, (u.z - f.y) / s, (-f.x - r.z) / s};
    } else {
        double s = 2 * std::sqrt(1 - f.z - r.x - u.y);
        q = {(r.z - f.x) / s, (u.z - f.y) / s, s / 4, (r.y - u.x) / s};
    }
    return to_euler(normalise(q));
}

using Res = std::expected<XValue, std::string>;

// Borrows the name and arguments, so it must not outlive the call that made it.
struct Reader {
    std::string_view fn;
    std::span<const XValue> args;

    std::expected<Vec3, std::string> vector(size_t i, std::string_view what) const {
        if (i >= args.size())
            return std::unexpected(fmt::format("Rotation.{}: missing {}", fn, what));
        if (args[i].kind() != Kind::Vector)
            return std::unexpected(fmt::format("Rotation.{}: {} must be a VECTOR", fn, what));
        return args[i].as_vector();
    }
    std::expected<Quat, std::string> rotation(size_t i, std::string_view what) const {
        auto v = vector(i, what);
        if (!v) return std::unexpected(v.error());
        return from_euler(*v);
    }
    std::expected<double, std::string> number(size_t i, std::string_view what) const {
        if (i >= args.size() || !args[i].is_number())
            return std::unexpected(fmt::format("Rotation.{}: {} must be a number", fn, what));
        return args[i].number_value();
    }
};

// Expands to several statements and declares var in the enclosing scope, so it needs a braced
// block and a fresh name each time.
#define ROT_TRY(var, expr)                                 \
    auto var##_r = (expr);                                 \
    if (!var##_r) return std::unexpected(var##_r.error()); \
    auto var = *var##_r

}  // namespace

std::expected<XValue, std::string> call(std::string_view name, std::span<const XValue> args) {
    Reader in{name, args};
    if (name == "LookToward") {
        ROT_TRY(d, in.vector(0, "the direction"));
        Vec3 up{0, 1, 0};
        if (args.size() > 1) {
            ROT_TRY(u, in.vector(1, "up"));
            up = u;
        }
        return look_toward(d, up);
    }
    if (name == "AroundAxis") {
        if (args.empty() || args[0].kind() != Kind::Vector)
            return std::unexpected(
                fmt::format("Rotation.{}: {} must be a VECTOR", name, "the axis"));
        Vec3 axis = args[0].as_vector();
        ROT_TRY(deg, in.number(1, "the degrees"));
        return to_euler(axis_angle(axis, deg * kDegToRad));
    }
    if (name == "TurnToward") {
        ROT_TRY(c, in.rotation(0, "the current rotation"));
        ROT_TRY(t, in.rotation(1, "the target rotation"));
        ROT_TRY(m, in.number(2, "the most degrees"));
        // Negative and NaN limits become 0, which leaves the current rotation in place.
        if (!(m > 0)) m = 0;
        double angle = angle_between(c, t);
        // Returning the target here prevents overshooting and a division by a zero angle.
        // Otherwise, 90 degrees apart with a limit of 30 gives an amount of 1/3.
        if (angle <= m || angle < 1e-9) return to_euler(t);
        return to_euler(interpolate(c, t, m / angle));
    }
    if (name == "Combine") {
        ROT_TRY(second, in.rotation(1, "the second rotation"));
        ROT_TRY(first, in.rotation(0, "the first rotation"));
        // The right-hand factor acts first, so `first` turns before `second`. Normalising removes
        // rounding drift.
        return to_euler(normalise(mul(second, first)));
    }
    if (name == "Reverse") {
        ROT_TRY(q, in.rotation(0, "the rotation"));
        // For a unit quaternion the conjugate is the inverse. Negating the Euler angles would not
        // do, since the axis order would have to reverse too.
        return to_euler(Quat{-q.x, -q.y, -q.z, q.w});
    }
    if (name == "Between") {
        ROT_TRY(a, in.vector(0, "the first direction"));
        ROT_TRY(b, in.vector(1, "the second direction"));
        auto q = between(a, b);
        if (!q) return XValue::vector(0, 0, 0);
        return to_euler(*q);
    }
    if (name == "Blend") {
        ROT_TRY(a, in.rotation(0, "the first rotation"));
        ROT_TRY(b, in.rotation(1, "the second rotation"));
        ROT_TRY(t, in.number(2, "the amount"));
        return to_euler(interpolate(a, b, t));
    }
    if (name == "Forward" || name == "Up" || name == "Right") {
        ROT_TRY(q, in.rotation(0, "the rotation"));
        // These axes match look_toward: Forward of its result points along the given direction.
        Vec3 v = name == "Forward" ? Vec3{0, 0, -1} : name == "Up" ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        return XValue::vector(rotate(q, v));
    }
    if (name == "Apply") {
        ROT_TRY(q, in.rotation(0, "the rotation"));
        ROT_TRY(v, in.vector(1, "the vector"));
        return XValue::vector(rotate(q, v));
    }
    if (name == "Angle") {
        ROT_TRY(a, in.rotation(0, "the first rotation"));
        ROT_TRY(b, in.rotation(1, "the second rotation"));
        return XValue::number(angle_between(a, b));
    }
    return std::unexpected(fmt::format("Rotation has no member `{}`", name));
}

}  // namespace zuv_x::Rotation
