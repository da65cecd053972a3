/*
 * Turns the world's post-processing volumes into a list that can be sorted for layering.
 * `collect_volumes` numbers the entities by walking the hierarchy, then passes each active,
 * enabled volume through `make_entry`, which derives a rigid frame and a size from the world
 * matrix. The list leaves in hierarchy order; `sort_by_volume_order` rearranges it with
 * `volume_before`, which reads the stored size and order. The frame is computed once per entry, so
 * a changed matrix or shape needs a new entry.
 */
#include "zuv_post/volumes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "zuv_gamesys/queries.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_post {

namespace {

// Sphere volume factor 4/3 pi.
constexpr float kSphereVolume = 4.18879f;

}  // namespace

std::int32_t float_total_key(float value) {
    // The right shift of a negative value gives all ones, and the unsigned shift then leaves
    // 0x7fffffff, so the sign bit itself survives. -0.0f (0x80000000) becomes -1, just below +0.0f
    // at 0.
    const auto bits = std::bit_cast<std::int32_t>(value);
    // Negative floats order backwards as integers: flip their magnitude bits.
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

VolumeFrame volume_frame(const Mat4& world, VolumeShape shape) {
    // The decomposition gives the x scale the sign of the determinant, so a
    // mirrored volume keeps a proper rotation.
    const zuv_scene::Transform parts = zuv_scene::Transform::from_matrix(world);
    zuv_scene::Transform rigid;
    rigid.translation = parts.translation;
    rigid.rotation = parts.rotation;
    const Mat4 placed = rigid.to_matrix();

    // Inverse of a rotation followed by a translation: the transposed
    // rotation, and the translation rotated back and negated.
    VolumeFrame frame;
    Mat4& inv = frame.to_local;
    // `at` takes the column first, so reading (r, c) into (c, r) transposes the rotation; the
    // zeros fill the bottom row.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) inv.at(c, r) = placed.at(r, c);
        inv.at(c, 3) = 0.0f;
    }
    const Vec3 t = parts.translation;
    // Without rotation, a volume at (5, 0, 0) gets (-5, 0, 0) here, which maps its centre to the
    // local origin.
    for (int r = 0; r < 3; ++r) {
        const float sum = inv.at(0, r) * t.x + inv.at(1, r) * t.y + inv.at(2, r) * t.z;
        inv.at(3, r) = -sum;
    }
    inv.at(3, 3) = 1.0f;

    frame.half =
        Vec3{std::fabs(parts.scale.x), std::fabs(parts.scale.y), std::fabs(parts.scale.z)} * 0.5f;
    frame.radius = std::max({frame.half.x, frame.half.y, frame.half.z});
    switch (shape) {
        case VolumeShape::Box:
            // A scale of (2, 4, 6) has half extents 1, 2 and 3, so its size is 8 * 6 = 48.
            frame.size = 8.0f * frame.half.x * frame.half.y * frame.half.z;
            break;
        case VolumeShape::Sphere:
            frame.size = kSphereVolume * frame.radius * frame.radius * frame.radius;
            break;
        case VolumeShape::Global:
            frame.size = std::numeric_limits<float>::infinity();
            break;
    }
    return frame;
}

VolumeEntry make_entry(Entity entity, const Mat4& world, const PostVolume& volume,
                       std::uint64_t order) {
    VolumeEntry entry;
    entry.entity = entity;
    entry.world = world;
    entry.volume = volume;
    entry.order = order;
    entry.frame = volume_frame(world, volume.shape);
    return entry;
}

std::vector<VolumeEntry> collect_volumes(const zuv_ecs::World& world) {
    std::vector<VolumeEntry> entries;
    auto volumes = world.storage<PostVolume>();
    if (!volumes || volumes->empty()) return entries;

    // Order index per entity slot: (generation, position in the walk).
    std::vector<std::pair<std::uint32_t, std::uint64_t>> order_of;
    std::uint64_t position = 0;
    for (Entity root : zuv_scene::roots(world)) {
        for (Entity e : zuv_scene::collect_subtree(world, root)) {
            if (e.index >= order_of.size())
                order_of.resize(std::size_t{e.index} + 1, {0, kUnreached});
            auto& slot = order_of[e.index];
            // A broken tree may reach an entity twice: its first place counts.
            if (slot.second == kUnreached) slot = {e.generation, position};
            // A repeated visit uses up a position too; the numbers may have gaps but still
            // increase along the walk.
            ++position;
        }
    }
    auto order_index = [&order_of](Entity e) {
        if (e.index >= order_of.size()) return kUnreached;
        const auto& slot = order_of[e.index];
        // The generation has to match as well, or an entity would inherit the position of another
        // one that shares its slot.
        return slot.first == e.generation ? slot.second : kUnreached;
    };

    for (auto [entity, volume] : *volumes) {
        if (!zuv_scene::is_active(world, entity)) continue;
        if (zuv_gamesys::feature_disabled(world, entity, "PostVolume")) continue;
        Mat4 matrix = Mat4::identity();
        if (auto global = world.get<zuv_scene::GlobalTransform>(entity)) matrix = global->matrix;
        entries.push_back(make_entry(entity, matrix, volume, order_index(entity)));
    }
    // Unreachable entities all share `kUnreached`, so only a stable sort keeps them in storage
    // order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VolumeEntry& a, const VolumeEntry& b) { return a.order < b.order; });
    return entries;
}

bool volume_before(const VolumeEntry& x, const VolumeEntry& y) {
    const bool x_global = x.volume.shape == VolumeShape::Global;
    const bool y_global = y.volume.shape == VolumeShape::Global;
    if (x_global != y_global) return x_global;
    if (x.volume.priority != y.volume.priority) return x.volume.priority < y.volume.priority;
    // Integer keys give sizes a consistent order even when one is NaN, which the sort relies on.
    // Two global volumes are both infinite, so they fall through to `order`.
    const std::int32_t x_size = float_total_key(x.frame.size);
    const std::int32_t y_size = float_total_key(y.frame.size);
    if (x_size != y_size) return x_size > y_size;
    return x.order < y.order;
}

void sort_by_volume_order(std::vector<VolumeEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), volume_before);
}

}  // namespace zuv_post
