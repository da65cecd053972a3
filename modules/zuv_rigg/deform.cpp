#include "zuv_rigg/deform.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "zuv_base/fatal.hpp"
#include "zuv_base/matrix.hpp"
#include "zuv_gamesys/queries.hpp"

namespace zuv_rigg {

namespace {

using zuv_base::column3;
using zuv_base::cross;
using zuv_base::dot;

Vec3 to_vec(const std::array<float, 3>& a) {
    return {a[0], a[1], a[2]};
}
std::array<float, 3> to_array(Vec3 v) {
    return {v.x, v.y, v.z};
}

// c0 x + c1 y + c2 z + c3, the x, y, z rows only.
Vec3 apply_point(const Mat4& m, Vec3 p) {
    const auto& a = m.m;
    return {a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
            a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
            a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]};
}

Vec3 apply_columns(const std::array<Vec3, 3>& c, Vec3 v) {
    return c[0] * v.x + c[1] * v.y + c[2] * v.z;
}

float dot4(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat scaled(Quat q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

Quat added(Quat a, Quat b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

// Hamilton product a * b.
Quat hamilton(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// v (w^2 - u.u) + u 2(u.v) + (u x v) 2w, for q = (u, w).
Vec3 rotate(Quat q, Vec3 v) {
    const Vec3 u{q.x, q.y, q.z};
    return v * (q.w * q.w - dot(u, u)) + u * (2.0f * dot(u, v)) + cross(u, v) * (2.0f * q.w);
}

// Where the rigid motion (rotation r, dual part d) takes point p.
Vec3 rigid_image(Quat r, Quat d, Vec3 p) {
    const Quat t = hamilton(d, Quat{-r.x, -r.y, -r.z, r.w});
    return rotate(r, p) + Vec3{t.x, t.y, t.z} * 2.0f;
}

// The unit quaternion of a rotation matrix given by its axes, by the branch
// that keeps the square root well away from zero.
Quat quaternion_from_axes(Vec3 a0, Vec3 a1, Vec3 a2) {
    const float m00 = a0.x, m01 = a0.y, m02 = a0.z;
    const float m10 = a1.x, m11 = a1.y, m12 = a1.z;
    const float m20 = a2.x, m21 = a2.y, m22 = a2.z;
    Quat q;
    if (m22 <= 0.0f) {
        const float dif10 = m11 - m00;
        const float omm22 = 1.0f - m22;
        if (dif10 <= 0.0f) {
            const float f = omm22 - dif10;
            const float s = 0.5f / std::sqrt(f);
            q = {f * s, (m01 + m10) * s, (m02 + m20) * s, (m12 - m21) * s};
        } else {
            const float f = omm22 + dif10;
            const float s = 0.5f / std::sqrt(f);
            q = {(m01 + m10) * s, f * s, (m12 + m21) * s, (m20 - m02) * s};
        }
    } else {
        const float sum10 = m11 + m00;
        const float opm22 = 1.0f + m22;
        if (sum10 <= 0.0f) {
            const float f = opm22 - sum10;
            const float s = 0.5f / std::sqrt(f);
            q = {(m02 + m20) * s, (m12 + m21) * s, f * s, (m01 - m10) * s};
        } else {
            const float f = opm22 + sum10;
            const float s = 0.5f / std::sqrt(f);
            q = {(m12 - m21) * s, (m20 - m02) * s, (m01 - m10) * s, f * s};
        }
    }
    return scaled(q, 1.0f / std::sqrt(dot4(q, q)));
}

void check_joint(std::uint16_t joint, std::size_t palette_size) {
    if (joint >= palette_size)
        zuv_base::fatal("skinning: joint {} is outside the palette of {} joints", joint,
                        palette_size);
}

struct Blended {
    Vec3 position;
    Vec3 normal;
};

Blended linear_blend(const MeshVertex& v, const SkinInfluences& influences,
                     std::span<const SkinJoint> palette) {
    const Vec3 p = to_vec(v.position);
    const Vec3 n = to_vec(v.normal);
    Vec3 sum_p{}, sum_n{};
    float total = 0.0f;
    for (const auto& slot : influences.slots) {
        if (!(slot.weight > 0.0f)) continue;
        check_joint(slot.joint, palette.size());
        const SkinJoint& j = palette[slot.joint];
        sum_p = sum_p + apply_point(j.matrix, p) * slot.weight;
        sum_n = sum_n + apply_columns(j.normal_matrix, n) * slot.weight;
        total = total + slot.weight;
    }
    if (total > 0.0f) return {sum_p, sum_n};
    return {p, n};
}

Blended dual_quaternion_blend(const MeshVertex& v, const SkinInfluences& influences,
                              std::span<const SkinJoint> palette) {
    const Vec3 p = to_vec(v.position);
    const Vec3 n = to_vec(v.normal);
    Quat sum_r{0, 0, 0, 0}, sum_d{0, 0, 0, 0};
    Vec3 correction{};
    float total = 0.0f;
    std::optional<Quat> reference;
    for (const auto& slot : influences.slots) {
        if (!(slot.weight > 0.0f)) continue;
        check_joint(slot.joint, palette.size());
        const SkinJoint& j = palette[slot.joint];
        if (!reference) reference = j.rotation;
        // q and -q are one rotation: keep every joint in the first one's
        // hemisphere so that they add instead of cancelling.
        const float s = dot4(j.rotation, *reference) < 0.0f ? -slot.weight : slot.weight;
        sum_r = added(sum_r, scaled(j.rotation, s));
        sum_d = added(sum_d, scaled(j.dual, s));
        total = total + slot.weight;
        // A dual quaternion carries no scale; add the joint's scaled offset.
        if (j.has_scale)
            correction =
                correction +
                (apply_point(j.matrix, p) - rigid_image(j.rotation, j.dual, p)) * slot.weight;
    }
    if (!(total > 0.0f)) return {p, n};
    const float len = std::sqrt(dot4(sum_r, sum_r));
    if (len < 1e-6f) return linear_blend(v, influences, palette);
    const Quat r = scaled(sum_r, 1.0f / len);
    const Quat d = scaled(sum_d, 1.0f / len);
    return {rigid_image(r, d, p) + correction, rotate(r, n)};
}

// Rounds half away from zero into an i32; out of range saturates, NaN is 0.
std::int32_t quantise_i32(float value) {
    const float r = std::round(value);
    if (std::isnan(r)) return 0;
    if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

struct PositionKey {
    std::int32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};

struct PositionKeyHash {
    std::size_t operator()(const PositionKey& k) const {
        std::uint64_t h = static_cast<std::uint32_t>(k.x);
        h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.y);
        h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.z);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

PositionKey position_key(const MeshVertex& v) {
    return {quantise_i32(v.position[0] * 10000.0f), quantise_i32(v.position[1] * 10000.0f),
            quantise_i32(v.position[2] * 10000.0f)};
}

// The size a depth inside the shape is measured against: the radius, or
// half the smallest edge of a box.
float reference_size(const zuv_gamesys::rig::RigShape& shape) {
    using zuv_gamesys::rig::RigShape;
    if (const auto* s = std::get_if<RigShape::Sphere>(&shape.value)) return s->radius;
    if (const auto* c = std::get_if<RigShape::Capsule>(&shape.value)) return c->radius;
    const auto& b = std::get<RigShape::Box>(shape.value);
    return std::min(std::min(b.size.x, b.size.y), b.size.z) / 2.0f;
}

}  // namespace

std::int32_t total_order_key(float value) {
    auto bits = std::bit_cast<std::int32_t>(value);
    bits ^= static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
    return bits;
}

SkinJoint SkinJoint::from_matrix(const Mat4& m) {
    const Vec3 c0 = column3(m, 0), c1 = column3(m, 1), c2 = column3(m, 2);
    const Vec3 t = column3(m, 3);
    const float det = dot(c0, cross(c1, c2));
    // The sign of the determinant, negative zero counting as negative.
    const float sign = std::isnan(det) ? det : (std::signbit(det) ? -1.0f : 1.0f);
    SkinJoint j;
    j.matrix = m;
    j.scale = {zuv_base::length(c0) * sign, zuv_base::length(c1), zuv_base::length(c2)};
    j.rotation = quaternion_from_axes(c0 / j.scale.x, c1 / j.scale.y, c2 / j.scale.z);
    j.dual = scaled(hamilton(Quat{t.x, t.y, t.z, 0.0f}, j.rotation), 0.5f);
    j.normal_matrix = {cross(c1, c2) / det, cross(c2, c0) / det, cross(c0, c1) / det};
    const float off = std::max(std::max(std::fabs(j.scale.x - 1.0f), std::fabs(j.scale.y - 1.0f)),
                               std::fabs(j.scale.z - 1.0f));
    j.has_scale = off > 1e-4f;
    return j;
}

void skin_vertices(std::span<const MeshVertex> vertices, std::span<const SkinInfluences> influences,
                   std::span<const SkinJoint> palette, bool dual_quaternion,
                   std::vector<MeshVertex>& out) {
    const std::size_t n = std::min(vertices.size(), influences.size());
    out.clear();
    if (out.capacity() < n) out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const MeshVertex& v = vertices[i];
        const Blended b = dual_quaternion ? dual_quaternion_blend(v, influences[i], palette)
                                          : linear_blend(v, influences[i], palette);
        Vec3 normal = b.normal;
        const float inv = 1.0f / zuv_base::length(normal);
        if (std::isfinite(inv) && inv > 0.0f)
            normal = normal * inv;
        else
            normal = to_vec(v.normal);
        out.push_back({to_array(b.position), to_array(normal), v.uv});
    }
}

float volume_weight(const SkinVolume& volume, const Mat4& inverse_rest, Vec3 point) {
    const Mat4& r = volume.rest;
    const float mean_scale = (zuv_base::length(column3(r, 0)) + zuv_base::length(column3(r, 1)) +
                              zuv_base::length(column3(r, 2))) /
                             3.0f;
    const Vec3 local = apply_point(inverse_rest, point);
    const float d = zuv_gamesys::rig::signed_distance(volume.volume.shape, local) * mean_scale;
    float shape_weight;
    if (d > 0.0f) {
        const float falloff = std::fmax(volume.volume.falloff, 0.0001f);
        float t = 1.0f - d / falloff;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        shape_weight = t * t * (3.0f - 2.0f * t);
    } else {
        const float depth = -d;
        const float size = std::max(reference_size(volume.volume.shape), 0.001f);
        shape_weight = 1.0f + std::min(depth / (mean_scale * size), 1.0f);
    }
    float influence = volume.volume.influence;
    if (influence < 0.0f) influence = 0.0f;
    if (influence > 1.0f) influence = 1.0f;
    return shape_weight * influence;
}

SkinInfluences vertex_influences(Vec3 point, std::span<const SkinVolume> volumes,
                                 std::span<const Mat4> inverse_rests) {
    struct Pull {
        std::uint16_t joint;
        float weight;
    };
    // At most a few volumes pull any one vertex; a small inline buffer
    // keeps the common case off the heap.
    std::vector<Pull> kept;
    kept.reserve(8);
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const float w = volume_weight(volumes[i], inverse_rests[i], point);
        if (w > 0.00001f) kept.push_back({static_cast<std::uint16_t>(i), w});
    }
    if (kept.empty()) {
        // Nothing pulls: the nearest volume takes the vertex whole.
        std::size_t best = 0;
        std::int32_t best_key = std::numeric_limits<std::int32_t>::max();
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            const float d = zuv_gamesys::rig::signed_distance(volumes[i].volume.shape,
                                                              apply_point(inverse_rests[i], point));
            const std::int32_t key = total_order_key(d);
            if (i == 0 || key < best_key) {
                best = i;
                best_key = key;
            }
        }
        kept.push_back({static_cast<std::uint16_t>(best), 1.0f});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Pull& a, const Pull& b) {
        return total_order_key(a.weight) > total_order_key(b.weight);
    });
    if (kept.size() > 4) kept.resize(4);
    float sum = 0.0f;
    for (const Pull& p : kept) sum = sum + p.weight;
    SkinInfluences out;
    for (std::size_t i = 0; i < kept.size(); ++i)
        out.slots[i] = {kept[i].joint, kept[i].weight / sum};
    return out;
}

std::vector<SkinInfluences> compute_skin_weights(std::span<const MeshVertex> vertices,
                                                 std::span<const SkinVolume> volumes) {
    if (volumes.empty()) return std::vector<SkinInfluences>(vertices.size());
    std::vector<Mat4> inverse_rests;
    inverse_rests.reserve(volumes.size());
    for (const SkinVolume& v : volumes) inverse_rests.push_back(zuv_base::inverse(v.rest));
    std::unordered_map<PositionKey, SkinInfluences, PositionKeyHash> cache;
    std::vector<SkinInfluences> out;
    out.reserve(vertices.size());
    for (const MeshVertex& v : vertices) {
        const PositionKey key = position_key(v);
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.emplace(key, vertex_influences(to_vec(v.position), volumes, inverse_rests))
                     .first;
        out.push_back(it->second);
    }
    return out;
}

}  // namespace zuv_rigg
