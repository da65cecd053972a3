#pragma once
// CPU skinning of rigged meshes and the skin weights that drive it.
//
// A rig has no painted weights: every vertex is pulled by up to four rig
// volumes, weighted by how deep inside (or how near) each volume it lies.
// Joint i of the weights and of the palette is volume i of the rig's volume
// list. Matrices are column-major and map points as c0 x + c1 y + c2 z + c3;
// quaternions are (x, y, z, w). Plain f32 arithmetic throughout.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_render_frame/gpu_records.hpp"

namespace zuv_rigg {

using zuv_base::Mat4;
using zuv_base::Quat;
using zuv_base::Vec3;
using zuv_render::MeshVertex;

// The joints that move one vertex. A slot whose weight is not above 0 takes
// no part; an empty slot holds joint 0, weight 0.
struct SkinInfluences {
    struct Slot {
        std::uint16_t joint = 0;
        float weight = 0.0f;
        bool operator==(const Slot&) const = default;
    };
    std::array<Slot, 4> slots{};
    bool operator==(const SkinInfluences&) const = default;
};

// One joint of the palette, with everything that is the same for all of its
// vertices worked out once.
struct SkinJoint {
    Mat4 matrix;                          // bind pose to current place, mesh space
    Quat rotation;                        // rotation of `matrix`, unit length
    Quat dual{0, 0, 0, 0};                // 0.5 (t * rotation), t the translation
    std::array<Vec3, 3> normal_matrix{};  // columns of inverse transpose of the 3x3
    Vec3 scale{1, 1, 1};                  // axis lengths; x signed by the determinant
    bool has_scale = false;               // any scale component off 1 by more than 1e-4

    // Never fails: a singular matrix leaves non-numbers in `rotation` and
    // `normal_matrix`, which skinning tolerates.
    static SkinJoint from_matrix(const Mat4& m);
};

// Deforms the first min(vertices, influences) vertices into `out` (emptied
// first): linear blending, or dual-quaternion blending when `dual_quaternion`
// is set. A used slot naming a joint past the palette is a broken invariant
// and stops with a fatal error instead of reading outside the palette.
void skin_vertices(std::span<const MeshVertex> vertices, std::span<const SkinInfluences> influences,
                   std::span<const SkinJoint> palette, bool dual_quaternion,
                   std::vector<MeshVertex>& out);

// A volume as weighting sees it: its component and its rest matrix in the
// rig root's space (the identity while none is stored).
struct SkinVolume {
    zuv_gamesys::rig::RigVolume volume;
    Mat4 rest;
};

// The raw pull, 0 to 2, of one volume at a point of the rig root's space: 1
// on the surface, 2 at a depth of the shape's size or more, fading to 0 at
// `falloff` outside; times the volume's influence clamped to 0..1.
float volume_weight(const SkinVolume& volume, const Mat4& inverse_rest, Vec3 point);

// The four heaviest volumes at a point, renormalised; with none pulling, the
// nearest volume alone. `inverse_rests` runs parallel to `volumes`.
SkinInfluences vertex_influences(Vec3 point, std::span<const SkinVolume> volumes,
                                 std::span<const Mat4> inverse_rests);

// One influence record per vertex. Vertices whose positions agree to
// 1/10000 of a unit share the record computed for the first of them. No
// volumes give all-empty records.
std::vector<SkinInfluences> compute_skin_weights(std::span<const MeshVertex> vertices,
                                                 std::span<const SkinVolume> volumes);

// The order in which floats are sorted and compared for minima in the rig
// code: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::int32_t total_order_key(float value);

}  // namespace zuv_rigg
