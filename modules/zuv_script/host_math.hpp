#pragma once
// Quaternion and matrix steps shared by the Transform and Camera modules.
// Plain f32 arithmetic, written out so that no step is fused.

#include <cmath>

#include "zuv_base/math.hpp"

namespace zuv_script::host_math {

using zuv_base::Mat4;
using zuv_base::Quat;
using zuv_base::Vec3;

// Hamilton product a × b (b applied first).
inline Quat mul(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline float qdot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline Quat qnormalize(Quat q) {
    const float n = std::sqrt(qdot(q, q));
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// The inverse of a unit quaternion.
inline Quat conjugate(Quat q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// q applied to a: a·(w² − |v|²) + v·2(v·a) + (v × a)·2w.
inline Vec3 rotate(Quat q, Vec3 a) {
    const Vec3 v{q.x, q.y, q.z};
    const float s = q.w * q.w - zuv_base::dot(v, v);
    return a * s + v * (2.0f * zuv_base::dot(v, a)) + zuv_base::cross(v, a) * (2.0f * q.w);
}

// M × (p, w).
inline Vec3 transform(const Mat4& m, Vec3 p, float w) {
    return {m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0) * w,
            m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1) * w,
            m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2) * w};
}

inline Vec3 translation(const Mat4& m) {
    return {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
}

// The rotation whose x, y and z axes are the given unit columns, by the
// branch on the largest diagonal term, normalised.
inline Quat quat_from_axes(Vec3 x, Vec3 y, Vec3 z) {
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    Quat q;
    const float trace = m00 + m11 + m22;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return qnormalize(q);
}

// The rotation part of a world matrix: its axis columns normalised, the x
// axis negated first when the matrix mirrors.
inline Quat matrix_rotation(const Mat4& m) {
    Vec3 x{m.at(0, 0), m.at(0, 1), m.at(0, 2)};
    const Vec3 y{m.at(1, 0), m.at(1, 1), m.at(1, 2)};
    const Vec3 z{m.at(2, 0), m.at(2, 1), m.at(2, 2)};
    if (zuv_base::dot(zuv_base::cross(x, y), z) < 0.0f) x = -x;
    return quat_from_axes(zuv_base::normalize(x), zuv_base::normalize(y), zuv_base::normalize(z));
}

// max(v, low) where a NaN gives `low`, as the setters clamp.
inline float at_least(float v, float low) {
    return v > low ? v : low;
}
inline double at_least(double v, double low) {
    return v > low ? v : low;
}
// v clamped to low..high where a NaN gives `low`.
inline float clamped(float v, float low, float high) {
    if (!(v > low)) return low;
    return v < high ? v : high;
}

}  // namespace zuv_script::host_math
