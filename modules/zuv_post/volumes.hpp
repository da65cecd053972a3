#pragma once
// The world's post-processing volumes as the planner sees them: each
// volume's placement (its frame), its settings and its place in the scene
// hierarchy, and the order in which volumes are layered over each other.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/post.hpp"

namespace zuv_post {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_gamesys::post::PostVolume;
using zuv_gamesys::post::VolumeShape;

// Order index of an entity the hierarchy walk never reaches.
inline constexpr std::uint64_t kUnreached = std::numeric_limits<std::uint64_t>::max();

// Where a volume stands, taken from its world matrix. Scale is kept out of
// `to_local`: the shape's extent carries it instead, so distances measured
// in the local frame are world distances.
struct VolumeFrame {
    Mat4 to_local{};      // world -> volume space, rotation and translation only
    Vec3 half{};          // box half extents: |scale| / 2 per axis
    float radius = 0.0f;  // sphere radius: the largest half extent
    // Box volume, sphere volume, or +infinity for a global volume; orders
    // volumes of equal priority (the smaller one applies later).
    float size = 0.0f;
};

VolumeFrame volume_frame(const Mat4& world, VolumeShape shape);

struct VolumeEntry {
    Entity entity;
    Mat4 world{};  // GlobalTransform, or the identity without one
    PostVolume volume;
    std::uint64_t order = kUnreached;  // position in the hierarchy walk
    VolumeFrame frame;                 // derived from `world` and the shape
};

VolumeEntry make_entry(Entity entity, const Mat4& world, const PostVolume& volume,
                       std::uint64_t order);

// Every PostVolume of an active entity whose "PostVolume" feature is on,
// sorted by hierarchy order (roots in root order, each followed by its
// subtree depth first; unreachable entities last, in storage order).
// Shared borrows only.
std::vector<VolumeEntry> collect_volumes(const zuv_ecs::World& world);

// The layering order: global volumes first, then ascending priority, then
// the larger volume first, then hierarchy order. Later volumes are applied
// over earlier ones, so the higher priority, then the smaller volume, then
// the entity later in the hierarchy wins.
bool volume_before(const VolumeEntry& x, const VolumeEntry& y);
void sort_by_volume_order(std::vector<VolumeEntry>& entries);

// A key that orders floats by IEEE total order (-NaN < -inf < ... < -0 <
// +0 < ... < +inf < +NaN) when compared as signed integers.
std::int32_t float_total_key(float value);

}  // namespace zuv_post
