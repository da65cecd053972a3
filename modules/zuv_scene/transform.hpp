#pragma once
// Local transforms, world matrices and the transform math the engine shares.
// Plain f32 arithmetic written out step by step, so the editor and the
// player reach the same numbers. Matrices are column-major 4x4 applied to
// column vectors; a transform's matrix is translation x rotation x scale and
// a world matrix is parent world x local.
//
// Degenerate input gives non-numbers rather than errors: a zero scale axis
// in from_matrix, a singular parent matrix in set_world_transform, a zero
// up vector or one parallel to the direction in look_at.

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_core {
class App;
}

namespace zuv_scene {

using zuv_base::Mat4;
using zuv_base::Quat;
using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;

// The local transform, relative to the parent (or the world for a root).
struct Transform {
    Vec3 translation{};
    Quat rotation{};  // unit quaternion; identity (0, 0, 0, 1)
    Vec3 scale{1.0f, 1.0f, 1.0f};

    bool operator==(const Transform&) const = default;

    // translation x rotation x scale. Inline: propagation and the physics
    // write-back make one for every moved body every frame.
    Mat4 to_matrix() const;
    // Decomposes an affine matrix; a mirroring matrix gives a negative x scale.
    static Transform from_matrix(const Mat4& m);
    // The local +x axis in the parent's space.
    Vec3 right() const;
    // This transform turned so that its local -z axis points at `target`
    // and its local +y towards `up`; translation and scale are kept. A target
    // at the transform's own position leaves it unchanged.
    Transform look_at(Vec3 target, Vec3 up) const;
};
ZUV_TYPE_NAME(Transform, "zuv_scene::Transform")

inline Mat4 Transform::to_matrix() const {
    const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
    const float sx = scale.x, sy = scale.y, sz = scale.z;
    Mat4 r;
    r.at(0, 0) = (1.0f - 2.0f * (y * y + z * z)) * sx;
    r.at(0, 1) = (2.0f * (x * y + z * w)) * sx;
    r.at(0, 2) = (2.0f * (x * z - y * w)) * sx;
    r.at(0, 3) = 0.0f;
    r.at(1, 0) = (2.0f * (x * y - z * w)) * sy;
    r.at(1, 1) = (1.0f - 2.0f * (x * x + z * z)) * sy;
    r.at(1, 2) = (2.0f * (y * z + x * w)) * sy;
    r.at(1, 3) = 0.0f;
    r.at(2, 0) = (2.0f * (x * z + y * w)) * sz;
    r.at(2, 1) = (2.0f * (y * z - x * w)) * sz;
    r.at(2, 2) = (1.0f - 2.0f * (x * x + y * y)) * sz;
    r.at(2, 3) = 0.0f;
    r.at(3, 0) = translation.x;
    r.at(3, 1) = translation.y;
    r.at(3, 2) = translation.z;
    r.at(3, 3) = 1.0f;
    return r;
}

// The world matrix; a cache, exact right after propagate_transforms.
struct GlobalTransform {
    Mat4 matrix{};
    bool operator==(const GlobalTransform&) const = default;
};
ZUV_TYPE_NAME(GlobalTransform, "zuv_scene::GlobalTransform")

// Euler angles in degrees (x, y, z) as the rotation qx * qy * qz.
Quat rotation_from_degrees(float x, float y, float z);
inline Quat rotation_from_degrees(Vec3 degrees) {
    return rotation_from_degrees(degrees.x, degrees.y, degrees.z);
}
// The inverse: y in [-90, 90], x and z in [-180, 180]; at y = +-90 the whole
// turn about the shared axis is reported in x and z is -0.
Vec3 rotation_to_degrees(Quat q);

// Writes every reachable entity's GlobalTransform from the roots down.
// An entity without Transform is skipped together with its subtree. The
// Transform, Parent and Children storages are borrowed shared and the
// GlobalTransform storage exclusively for the whole pass, so the caller
// must hold no guard of them.
void propagate_transforms(World& world);
// True while every GlobalTransform is what propagate_transforms would
// write: since the last whole propagation ended, no Transform, Parent,
// Children or GlobalTransform was written (the storages count every
// exclusive borrow, insert and removal; see World::writes).
bool transforms_propagated(const World& world);
// For a caller that has just brought every GlobalTransform to what
// propagate_transforms would write (by propagating the trees it changed):
// from here on transforms_propagated is true, and propagate_transforms
// skips its walk, until anything is written again.
void note_transforms_propagated(World& world);
// Writes the GlobalTransforms of the tree that holds `entity`, from the top
// of its Parent chain down, exactly as propagate_transforms writes them;
// the other trees keep theirs. The same borrows.
void propagate_transforms_of(World& world, Entity entity);
// The same, as the "propagate_transforms" system (PostUpdate, not pausable)
// or the player's "initial_transforms" (Startup, not pausable).
void propagate_transforms_system(zuv_core::App& app);

// Sets the entity's Transform so that its world matrix becomes `world_matrix`
// under its parent's current GlobalTransform. The entity's own
// GlobalTransform follows at the next propagation. No-op without Transform.
void set_world_transform(World& world, Entity entity, const Mat4& world_matrix);

}  // namespace zuv_scene
