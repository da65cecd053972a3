#pragma once
// The Transform section's body: position, rotation as three angles in
// degrees, and scale. The angles are worked out from the stored quaternion
// on every frame and never stored, and the quaternion is rebuilt only from
// an angle the user really changed, so looking at a rotation or clicking
// into its fields never re-encodes it.

#include <optional>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// The angles about X, then the turned Y, then the twice-turned Z
// (q = qX · qY · qZ), radians in (-π, π]; at Y = ±90° the whole turn about
// the shared axis is X and Z is 0. f32 throughout.
zuv_base::Vec3 euler_from_quat(zuv_base::Quat q);
// The quaternion qX(a) · qY(b) · qZ(c), not normalised.
zuv_base::Quat quat_from_euler(float a, float b, float c);

// The rows "Position", "Rotation" and "Scale" over the entity's Transform,
// written back only when one of them changed a value. With `rig_owner` (a
// rig volume posed in rig mode) a new position is handed to the rig's drag
// instead, so that the volume's chain follows.
void transform_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                    std::optional<zuv_ecs::Entity> rig_owner = std::nullopt);

}  // namespace zuv_editor::inspector
