/*
 * Builds small camera and placement matrices and applies them to points, so that tests can work
 * out expected clip positions by themselves. A projection is multiplied with a view from
 * translation or look_at, and mul carries a point through the result.
 */
#pragma once
// Camera and placement matrices for the shadow tests, in the engine's
// conventions: column-major, camera looking along -Z, clip depth 0 to 1
// from near to far, y negated for Vulkan's clip space.

#include <cmath>

#include "zuv_base/math.hpp"

namespace zuv_shadow::testing {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;

inline constexpr float kPi = 3.14159265f;

// The first index of at is the column and the second the row, so the translation sits in column 3
// and is scaled by p.w.
inline Vec4 mul(const Mat4& m, Vec4 p) {
    return {m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0) * p.w,
            m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1) * p.w,
            m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2) * p.w,
            m.at(0, 3) * p.x + m.at(1, 3) * p.y + m.at(2, 3) * p.z + m.at(3, 3) * p.w};
}

inline Mat4 perspective(float fovy_degrees, float aspect, float n, float f) {
    // Dividing by 360 halves the angle and converts it to radians: 60 degrees gives t = 1.732.
    const float t = 1.0f / std::tan(fovy_degrees * kPi / 360.0f);
    Mat4 m;
    // Everything is cleared first because at(3, 3) must be 0 for clip w to equal -z.
    m.m = {};
    m.at(0, 0) = t / aspect;
    m.at(1, 1) = -t;
    m.at(2, 2) = f / (n - f);
    m.at(2, 3) = -1.0f;
    m.at(3, 2) = n * f / (n - f);
    return m;
}

inline Mat4 orthographic(float half, float n, float f) {
    // Unset elements rely on a new matrix being the identity.
    Mat4 m;
    m.at(0, 0) = 1.0f / half;
    m.at(1, 1) = -1.0f / half;
    m.at(2, 2) = -1.0f / (f - n);
    m.at(3, 2) = -n / (f - n);
    return m;
}

inline Mat4 translation(Vec3 t) {
    Mat4 m;
    m.at(3, 0) = t.x;
    m.at(3, 1) = t.y;
    m.at(3, 2) = t.z;
    return m;
}

inline Mat4 look_at(Vec3 eye, Vec3 target) {
    const Vec3 f = zuv_base::normalize(target - eye);
    // The view direction must not be vertical, or this cross product is zero.
    const Vec3 s = zuv_base::normalize(zuv_base::cross(f, {0, 1, 0}));
    const Vec3 u = zuv_base::cross(s, f);
    Mat4 m;
    m.at(0, 0) = s.x, m.at(1, 0) = s.y, m.at(2, 0) = s.z, m.at(3, 0) = -zuv_base::dot(s, eye);
    m.at(0, 1) = u.x, m.at(1, 1) = u.y, m.at(2, 1) = u.z, m.at(3, 1) = -zuv_base::dot(u, eye);
    m.at(0, 2) = -f.x, m.at(1, 2) = -f.y, m.at(2, 2) = -f.z, m.at(3, 2) = zuv_base::dot(f, eye);
    return m;
}

}  // namespace zuv_shadow::testing
