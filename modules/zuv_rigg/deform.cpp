#include "zuv_rigg/deform.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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

// c0 x + c1 y + c2 z + c3, the x, y, z rows only.
Vec3 apply_point(const Mat4& m, Vec3 p) {
    const auto& a = m.m;
    return {a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
            a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
            a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]};
}

float dot4(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat scaled(Quat q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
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

// Out of line and cold, so that the blend loops keep their registers for
// arithmetic instead of the message formatting.
[[gnu::cold, gnu::noinline]] void joint_outside_palette(std::uint16_t joint,
                                                        std::size_t palette_size) {
    zuv_base::fatal("skinning: joint {} is outside the palette of {} joints", joint, palette_size);
}

void check_joint(std::uint16_t joint, std::size_t palette_size) {
    if (joint >= palette_size) [[unlikely]]
        joint_outside_palette(joint, palette_size);
}

// Four f32 lanes, lowered to SSE on x86-64. Lane-wise sums and products are
// the same IEEE operations, in the same order, as the scalar forms above
// (apply_point, scaled and their sums), so the skinned vertices are
// bit for bit what a scalar evaluation gives; the fourth lane of a point or
// normal is scratch and never read.
using Lanes = float __attribute__((vector_size(16)));

Lanes lanes(float x, float y, float z, float w) {
    return Lanes{x, y, z, w};
}
Lanes lanes(Vec3 v) {
    return Lanes{v.x, v.y, v.z, 0.0f};
}
Lanes lanes(Quat q) {
    return Lanes{q.x, q.y, q.z, q.w};
}
Quat to_quat(Lanes l) {
    return {l[0], l[1], l[2], l[3]};
}
Vec3 to_vec3(Lanes l) {
    return {l[0], l[1], l[2]};
}

Lanes yzx(Lanes a) {
    return __builtin_shufflevector(a, a, 1, 2, 0, 3);
}
Lanes zxy(Lanes a) {
    return __builtin_shufflevector(a, a, 2, 0, 1, 3);
}

// rotate() on lanes, q as (x, y, z, w) and v in the first three.
Lanes rotate(Lanes q, Lanes v) {
    const float w = q[3];
    const float uu = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    const float uv = q[0] * v[0] + q[1] * v[1] + q[2] * v[2];
    const Lanes u_cross_v = yzx(q) * zxy(v) - zxy(q) * yzx(v);
    return v * (w * w - uu) + q * (2.0f * uv) + u_cross_v * (2.0f * w);
}

// rigid_image() on lanes. The vector part of hamilton(d, conjugate of r),
// one column of d at a time; subtracting a product is adding it negated,
// and a negated factor negates the product, so every lane keeps the scalar
// form's operations in its order.
Lanes rigid_image(Lanes r, Lanes d, Lanes p) {
    const Lanes b1 = -r;
    const Lanes b2 = __builtin_shufflevector(r, r, 3, 2, 1, 0) * Lanes{1, 1, -1, 1};
    const Lanes b3 = __builtin_shufflevector(r, r, 2, 3, 0, 1) * Lanes{-1, 1, 1, 1};
    const Lanes b4 = __builtin_shufflevector(r, r, 1, 0, 3, 2) * Lanes{1, -1, 1, 1};
    const Lanes t = d[3] * b1 + d[0] * b2 + d[1] * b3 + d[2] * b4;
    return rotate(r, p) + t * 2.0f;
}

// A palette joint laid out for the blend loops: the matrix's columns, the
// normal matrix's columns and the two quaternions, each one load away.
struct alignas(16) LaneJoint {
    Lanes column[4];
    Lanes normal[3];
    Lanes rotation;
    Lanes dual;
    bool has_scale;
};

std::vector<LaneJoint> lane_palette(std::span<const SkinJoint> palette) {
    std::vector<LaneJoint> out(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const SkinJoint& j = palette[i];
        LaneJoint& l = out[i];
        for (int c = 0; c < 4; ++c) {
            const auto& m = j.matrix.m;
            l.column[c] = lanes(m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]);
        }
        for (int c = 0; c < 3; ++c) l.normal[c] = lanes(j.normal_matrix[c]);
        l.rotation = lanes(j.rotation);
        l.dual = lanes(j.dual);
        l.has_scale = j.has_scale;
    }
    return out;
}

// A blended position and normal, the fourth lanes scratch. Lanes need no
// initialisation, so the per-block arrays of these cost nothing to declare.
struct Blended {
    Lanes position;
    Lanes normal;
};

Blended linear_blend(const MeshVertex& v, const SkinInfluences& influences,
                     std::span<const LaneJoint> lane_joints) {
    const float px = v.position[0], py = v.position[1], pz = v.position[2];
    const float nx = v.normal[0], ny = v.normal[1], nz = v.normal[2];
    Lanes sum_p{}, sum_n{};
    bool used = false;
    for (const auto& slot : influences.slots) {
        if (!(slot.weight > 0.0f)) continue;
        check_joint(slot.joint, lane_joints.size());
        const LaneJoint& j = lane_joints[slot.joint];
        const Lanes point = j.column[0] * px + j.column[1] * py + j.column[2] * pz + j.column[3];
        const Lanes normal = j.normal[0] * nx + j.normal[1] * ny + j.normal[2] * nz;
        sum_p = sum_p + point * slot.weight;
        sum_n = sum_n + normal * slot.weight;
        used = true;
    }
    if (used) return {sum_p, sum_n};
    return {lanes(to_vec(v.position)), lanes(to_vec(v.normal))};
}

// The weighted sums of a dual-quaternion blend, before they are normalised.
struct DualSum {
    Lanes rotation;
    Lanes dual;
    Lanes correction;
    bool used;
};

// For palettes of up to 64 joints, bit j of flips[r] tells whether joint
// j's rotation lies in the other hemisphere from joint r's: the test the
// blend makes for every slot, made once per pair of joints with the same
// arithmetic, so its answers are the same.
constexpr std::size_t kFlipTableJoints = 64;

std::vector<std::uint64_t> flip_table(std::span<const SkinJoint> palette) {
    std::vector<std::uint64_t> flips;
    if (palette.size() > kFlipTableJoints) return flips;
    flips.assign(palette.size(), 0);
    for (std::size_t r = 0; r < palette.size(); ++r)
        for (std::size_t j = 0; j < palette.size(); ++j)
            if (dot4(palette[j].rotation, palette[r].rotation) < 0.0f)
                flips[r] |= std::uint64_t{1} << j;
    return flips;
}

// `flips` is flip_table(palette), or empty to test every slot as it comes;
// `any_scale` is false when no joint has_scale.
DualSum dual_quaternion_sum(const MeshVertex& v, const SkinInfluences& influences,
                            std::span<const SkinJoint> palette,
                            std::span<const LaneJoint> lane_joints,
                            std::span<const std::uint64_t> flips, bool any_scale) {
    const Vec3 p = to_vec(v.position);
    DualSum sum{Lanes{}, Lanes{}, Lanes{}, false};
    Quat reference;
    std::uint64_t flipped = 0;
    for (const auto& slot : influences.slots) {
        if (!(slot.weight > 0.0f)) continue;
        check_joint(slot.joint, palette.size());
        const LaneJoint& l = lane_joints[slot.joint];
        // q and -q are one rotation: keep every joint in the first one's
        // hemisphere so that they add instead of cancelling.
        bool flip;
        if (!flips.empty()) {
            if (!sum.used) flipped = flips[slot.joint];
            flip = ((flipped >> slot.joint) & 1u) != 0;
        } else {
            const Quat rotation = to_quat(l.rotation);
            if (!sum.used) reference = rotation;
            flip = dot4(rotation, reference) < 0.0f;
        }
        sum.used = true;
        const float s = flip ? -slot.weight : slot.weight;
        sum.rotation = sum.rotation + l.rotation * s;
        sum.dual = sum.dual + l.dual * s;
        // A dual quaternion carries no scale; add the joint's scaled offset.
        if (any_scale && l.has_scale) [[unlikely]] {
            const SkinJoint& j = palette[slot.joint];
            sum.correction = sum.correction +
                             lanes((apply_point(j.matrix, p) - rigid_image(j.rotation, j.dual, p)) *
                                   slot.weight);
        }
    }
    return sum;
}

// Sixteen bytes of the vertex from `offset` with the fourth lane zeroed: a
// point or normal as lanes(Vec3) makes it, in one load and one mask.
Lanes load_lanes(const MeshVertex& v, std::size_t offset) {
    using Bits = std::int32_t __attribute__((vector_size(16)));
    Lanes l;
    std::memcpy(&l, reinterpret_cast<const unsigned char*>(&v) + offset, sizeof(Lanes));
    return reinterpret_cast<Lanes>(reinterpret_cast<Bits>(l) & Bits{-1, -1, -1, 0});
}

// `len` is the length of the summed rotation and `inv` its reciprocal.
Blended dual_quaternion_blend(const MeshVertex& v, const SkinInfluences& influences,
                              std::span<const LaneJoint> lane_joints, const DualSum& sum, float len,
                              float inv) {
    const Lanes p = load_lanes(v, offsetof(MeshVertex, position));
    const Lanes n = load_lanes(v, offsetof(MeshVertex, normal));
    if (!sum.used) return {p, n};
    if (len < 1e-6f) [[unlikely]]
        return linear_blend(v, influences, lane_joints);
    const Lanes r = sum.rotation * inv;
    const Lanes d = sum.dual * inv;
    return {rigid_image(r, d, p) + sum.correction, rotate(r, n)};
}

// `all` with its lanes moved down one and `x` entering as the last: four
// calls gather four values in a register. Written lane by lane through
// memory instead, the vector read back would wait for the stores to drain.
Lanes shift_in(Lanes all, float x) {
    return __builtin_shufflevector(all, Lanes{x, x, x, x}, 1, 2, 3, 4);
}

Lanes square_roots(Lanes x) {
#if defined(__SSE__)
    return _mm_sqrt_ps(x);
#else
    return Lanes{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}

// Vertices go through in blocks of this many so that the square roots and
// divisions, whose latency dominates a vertex, run four at a time.
constexpr std::size_t kBlock = 4;
static_assert(kBlock == 4, "a block is one vector of four lanes");

// Writes a vertex with two vector stores: the position's scratch lane lands
// on the normal's first float and the normal's on the first of the uv,
// each overwritten by the store after it.
static_assert(offsetof(MeshVertex, position) == 0 && offsetof(MeshVertex, normal) == 12 &&
              offsetof(MeshVertex, uv) == 24 && sizeof(MeshVertex) == 32);
void store_vertex(Lanes position, Lanes normal, const std::array<float, 2>& uv, MeshVertex& dst) {
    auto* bytes = reinterpret_cast<unsigned char*>(&dst);
    std::memcpy(bytes, &position, sizeof(Lanes));
    std::memcpy(bytes + 12, &normal, sizeof(Lanes));
    std::memcpy(bytes + 24, uv.data(), sizeof(float) * 2);
}

// Writes a block's output vertices: each normal made unit length, or the
// input normal where the blended one has no usable length.
void finish_block(const MeshVertex* v, const Blended* b, MeshVertex* dst) {
    Lanes squared{};
    for (std::size_t k = 0; k < kBlock; ++k) {
        const Vec3 normal = to_vec3(b[k].normal);
        squared = shift_in(squared, dot(normal, normal));
    }
    const Lanes inv = 1.0f / square_roots(squared);
    for (std::size_t k = 0; k < kBlock; ++k) {
        const Lanes normal = std::isfinite(inv[k]) && inv[k] > 0.0f ? b[k].normal * inv[k]
                                                                    : lanes(to_vec(v[k].normal));
        store_vertex(b[k].position, normal, v[k].uv, dst[k]);
    }
}

// The palette as the blend loops read it.
struct BlockPalette {
    std::span<const SkinJoint> joints;
    std::span<const LaneJoint> lanes;
    std::span<const std::uint64_t> flips;  // flip_table(joints), or empty
    bool any_scale = false;                // some joint has_scale
};

// A call skins this many blocks side by side, so that the square roots and
// divisions of one block wait while another's arithmetic runs.
constexpr std::size_t kBlocksPerCall = 2;
constexpr std::size_t kCallVertices = kBlock * kBlocksPerCall;

// Skins exactly kCallVertices vertices. Every vertex is worked out in its
// own lane, so a vertex comes out the same whichever block it falls in.
void skin_blocks(const MeshVertex* v, const SkinInfluences* w, const BlockPalette& palette,
                 bool dual_quaternion, MeshVertex* dst) {
    Blended blended[kCallVertices];
    if (dual_quaternion) {
        DualSum sums[kCallVertices];
        Lanes squared[kBlocksPerCall]{};
        for (std::size_t b = 0; b < kBlocksPerCall; ++b) {
            for (std::size_t k = b * kBlock; k < (b + 1) * kBlock; ++k) {
                sums[k] = dual_quaternion_sum(v[k], w[k], palette.joints, palette.lanes,
                                              palette.flips, palette.any_scale);
                const Quat r = to_quat(sums[k].rotation);
                squared[b] = shift_in(squared[b], dot4(r, r));
            }
        }
        Lanes len[kBlocksPerCall], inv[kBlocksPerCall];
        for (std::size_t b = 0; b < kBlocksPerCall; ++b) {
            len[b] = square_roots(squared[b]);
            inv[b] = 1.0f / len[b];
        }
        for (std::size_t k = 0; k < kCallVertices; ++k)
            blended[k] =
                dual_quaternion_blend(v[k], w[k], palette.lanes, sums[k],
                                      len[k / kBlock][k % kBlock], inv[k / kBlock][k % kBlock]);
    } else {
        for (std::size_t k = 0; k < kCallVertices; ++k)
            blended[k] = linear_blend(v[k], w[k], palette.lanes);
    }
    for (std::size_t b = 0; b < kBlocksPerCall; ++b)
        finish_block(v + b * kBlock, blended + b * kBlock, dst + b * kBlock);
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
    out.resize(n);
    const std::vector<LaneJoint> lane_joints = lane_palette(palette);
    const std::vector<std::uint64_t> flips =
        dual_quaternion ? flip_table(palette) : std::vector<std::uint64_t>{};
    const bool any_scale =
        std::any_of(palette.begin(), palette.end(), [](const SkinJoint& j) { return j.has_scale; });
    const BlockPalette blocks{palette, lane_joints, flips, any_scale};
    MeshVertex* const dst = out.data();
    const std::size_t whole = n - n % kCallVertices;
    for (std::size_t i = 0; i < whole; i += kCallVertices)
        skin_blocks(vertices.data() + i, influences.data() + i, blocks, dual_quaternion, dst + i);
    if (whole == n) return;
    // The last few vertices, filled up with copies of the last.
    MeshVertex v[kCallVertices];
    SkinInfluences w[kCallVertices];
    MeshVertex skinned[kCallVertices];
    for (std::size_t k = 0; k < kCallVertices; ++k) {
        const std::size_t from = std::min(whole + k, n - 1);
        v[k] = vertices[from];
        w[k] = influences[from];
    }
    skin_blocks(v, w, blocks, dual_quaternion, skinned);
    std::copy(skinned, skinned + (n - whole), dst + whole);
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
