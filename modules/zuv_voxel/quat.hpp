#pragma once
// The few quaternion operations the voxel player and backdrop need, in
// plain f32 arithmetic.

#include <cmath>

#include "zuv_base/math.hpp"

namespace zuv_voxel {

using zuv_base::Quat;

// A turn of `angle` radians about a unit axis.
inline Quat axis_angle(Vec3 axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// a * b: b applied first, then a.
inline Quat multiply(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline Vec3 rotate(Quat q, Vec3 v) {
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = zuv_base::cross(u, v) * 2.0f;
    return v + t * q.w + zuv_base::cross(u, t);
}

// A yaw about +Y followed by a pitch about the turned X axis.
inline Quat yaw_pitch(float yaw, float pitch) {
    return multiply(axis_angle({0.0f, 1.0f, 0.0f}, yaw), axis_angle({1.0f, 0.0f, 0.0f}, pitch));
}

}  // namespace zuv_voxel
