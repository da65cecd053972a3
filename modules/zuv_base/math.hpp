/*
 * Holds plain aggregates that are passed by value and inline functions that return new values, so
 * nothing here shares state or needs a call order. The vector operators work component by
 * component, and length and normalize are built on dot. Mat4 keeps its sixteen numbers in one
 * array that operator* reaches through at() and inverse() indexes directly, so both depend on the
 * same layout. Bad input is not reported: a zero divisor or an overflow travels on as infinity or
 * NaN.
 */
#pragma once
// Small value types for the engine's vector maths. Plain f32 arithmetic,
// written out so that no step is fused or reordered: the editor and the
// player must reach the same numbers. Matrices are column-major 4x4 applied
// to column vectors.

#include <array>
#include <cmath>

namespace zuv_base {

struct Vec2 {
    float x = 0, y = 0;
    // Compares floats by value, here and in the types below: 0 equals -0, and a value holding a
    // NaN is not even equal to itself.
    bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
    // Divides each component on its own. Multiplying by 1 / s instead could round differently in
    // the last bit and so change results.
    friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
};

inline float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Right-handed: the cross of (1, 0, 0) and (0, 1, 0) is (0, 0, 1). Swapping the arguments flips
// the sign, and parallel vectors give zero.
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The squares are summed before the root, so a component above about 1.8e19 overflows to an
// infinite length.
inline float length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
// Needs a vector of nonzero length: (0, 0, 0) becomes 0 / 0, a NaN in each component. (3, 0, 4)
// has length 5 and becomes (0.6, 0, 0.8).
inline Vec3 normalize(Vec3 a) {
    return a / length(a);
}

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vec4&) const = default;
};

// Unit quaternion (x, y, z, w); the identity is (0, 0, 0, 1).
struct Quat {
    // w starts at 1 so that a default-made value is the identity rotation and not four zeros.
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quat&) const = default;
};

struct Mat4 {
    // Four columns of four; the fourth column holds the translation and 1.
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    // The column comes first, unlike the usual row-column notation. at(3, 1), the y of the
    // translation, is m[13]. Both indices must be 0 to 3; they are not checked.
    float& at(int column, int row) { return m[column * 4 + row]; }
    float at(int column, int row) const { return m[column * 4 + row]; }
    bool operator==(const Mat4&) const = default;

    // Column c of the result is a applied to column c of b, so a * b applied to a vector acts as b
    // first and then a. The result is built in a separate matrix, which keeps m = m * n correct
    // while a and b are still being read.
    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 r;
        for (int c = 0; c < 4; ++c) {
            for (int row = 0; row < 4; ++row) {
                float sum = a.at(0, row) * b.at(c, 0);
                // One product is added per statement, which fixes the order of the roundings;
                // regrouping the sum could change the last bits.
                sum = sum + a.at(1, row) * b.at(c, 1);
                sum = sum + a.at(2, row) * b.at(c, 2);
                sum = sum + a.at(3, row) * b.at(c, 3);
                r.at(c, row) = sum;
            }
        }
        return r;
    }
};

// The general 4x4 inverse: the adjugate divided by the determinant. A
// singular matrix is not guarded against and gives non-numbers.
inline Mat4 inverse(const Mat4& a) {
    const std::array<float, 16>& m = a.m;
    std::array<float, 16> inv{};
    // Each entry is a signed 3x3 cofactor, already stored in its transposed place, so no transpose
    // follows. For a diagonal matrix of 2, 4, 5, 1 only the first product remains here: 4 * 5 * 1
    // = 20.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands the determinant along the first column, m[0] to m[3], reusing four cofactors
    // computed above. In the diagonal example it is 2 * 20 = 40, and inv[0] / det gives 0.5, the
    // inverse of 2.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Mat4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

}  // namespace zuv_base
