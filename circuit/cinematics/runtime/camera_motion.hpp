#pragma once
// Shot camera motion: each frame of a shot the camera is put back on its
// base transform (or left where its path took it), turned to its look-at
// target, eased in from the previous camera during a blend, shaken, and
// written back into its local Transform; its field of view zooms and blends.

#include "zuv_cinematics/records.hpp"

namespace zuv_cinematics {

// The entity's world pose: from its parent's GlobalTransform and its own
// Transform when it has one (its own GlobalTransform may be a frame old),
// else its GlobalTransform, else the origin unrotated.
CameraPose world_pose(const World& world, Entity entity);

// Moves the current shot's camera for this frame and records the restore
// transform, the last pose and the last field of view.
void update_shot_camera(World& world, RunningCinematic& running);

// t clamped to [0, 1], then t² (3 − 2t).
float smoothstep(float t);

}  // namespace zuv_cinematics
