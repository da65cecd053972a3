#pragma once
// Matrix helpers beside math.hpp: columns, products with vectors,
// determinants, builders. Plain f32 arithmetic written out term by term,
// like math.hpp, so that the editor and the player compute the same numbers.

#include <cmath>
#include <span>

#include "zuv_base/math.hpp"

namespace zuv_base {

inline Vec3 column3(const Mat4& m, int c) {
    return {m.at(c, 0), m.at(c, 1), m.at(c, 2)};
}
inline Vec4 column4(const Mat4& m, int c) {
    return {m.at(c, 0), m.at(c, 1), m.at(c, 2), m.at(c, 3)};
}

inline Vec4 mul(const Mat4& m, Vec4 v) {
    Vec4 r;
    float* out[4] = {&r.x, &r.y, &r.z, &r.w};
    for (int row = 0; row < 4; ++row) {
        float s = m.at(0, row) * v.x;
        s = s + m.at(1, row) * v.y;
        s = s + m.at(2, row) * v.z;
        s = s + m.at(3, row) * v.w;
        *out[row] = s;
    }
    return r;
}

inline Vec3 transform_point(const Mat4& m, Vec3 p) {
    const Vec4 r = mul(m, {p.x, p.y, p.z, 1.0f});
    return {r.x, r.y, r.z};
}

inline Vec3 transform_direction(const Mat4& m, Vec3 d) {
    const Vec4 r = mul(m, {d.x, d.y, d.z, 0.0f});
    return {r.x, r.y, r.z};
}

// Determinant of the upper-left 3x3 (the linear part of an affine matrix).
inline float determinant3(const Mat4& m) {
    return dot(column3(m, 0), cross(column3(m, 1), column3(m, 2)));
}

// Determinant of the whole 4x4, by cofactors along the first column.
inline float determinant4(const Mat4& a) {
    const auto& m = a.m;
    const float c0 = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
                     m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    const float c1 = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
                     m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    const float c2 = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
                     m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    const float c3 = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
                     m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    return m[0] * c0 + m[1] * c1 + m[2] * c2 + m[3] * c3;
}

inline bool all_finite(std::span<const float> values) {
    for (float v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}
inline bool all_finite(const Mat4& m) {
    return all_finite(std::span<const float>(m.m));
}

inline Mat4 scale_matrix(float x, float y, float z) {
    Mat4 r;
    r.at(0, 0) = x;
    r.at(1, 1) = y;
    r.at(2, 2) = z;
    return r;
}

inline Mat4 from_columns(Vec4 c0, Vec4 c1, Vec4 c2, Vec4 c3) {
    Mat4 r;
    const Vec4 cols[4] = {c0, c1, c2, c3};
    for (int c = 0; c < 4; ++c) {
        r.at(c, 0) = cols[c].x;
        r.at(c, 1) = cols[c].y;
        r.at(c, 2) = cols[c].z;
        r.at(c, 3) = cols[c].w;
    }
    return r;
}

// The right-handed look-at view matrix (camera looking along -Z).
inline Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up) {
    const Vec3 f = normalize(target - eye);
    const Vec3 s = normalize(cross(f, up));
    const Vec3 u = cross(s, f);
    Mat4 m;
    const Vec3 rows[3] = {s, u, -f};
    for (int r = 0; r < 3; ++r) {
        m.at(0, r) = rows[r].x;
        m.at(1, r) = rows[r].y;
        m.at(2, r) = rows[r].z;
    }
    m.at(3, 0) = -dot(s, eye);
    m.at(3, 1) = -dot(u, eye);
    m.at(3, 2) = dot(f, eye);
    return m;
}

}  // namespace zuv_base
