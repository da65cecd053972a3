/*
 * Edits an entity's transform through three rows of numbers, with the rotation shown as angles in
 * degrees. transform_body gives edit_working_copy a callback in which each row changes only its
 * own field of the copy. The angles come from the copy's quaternion through euler_from_quat and go
 * back through quat_from_euler. A new position for a posed rig volume is taken out of the copy and
 * handed to the rig's drag afterwards.
 */
#include "zuv_editor_inspector/transform_section.hpp"

#include <array>
#include <cmath>

#include "zuv_base/matrix.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_rigg/editor/rig_edit.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor::inspector {
namespace {

constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 0.017453292f;
// 16 × the f32 machine epsilon: below it cos Y is taken as 0.
constexpr float kGimbalThreshold = 1.9073486e-6f;

bool same_transform(const zuv_scene::Transform& a, const zuv_scene::Transform& b) {
    return same_field(a.translation, b.translation) && same_field(a.rotation, b.rotation) &&
           same_field(a.scale, b.scale);
}

std::array<float, 3> array_of(zuv_base::Vec3 v) {
    return {v.x, v.y, v.z};
}
zuv_base::Vec3 vec_of(const std::array<float, 3>& a) {
    return {a[0], a[1], a[2]};
}

}  // namespace

// Builds the entries of the rotation matrix it needs and reads the angles off them. A quarter turn
// about X, (0.7071, 0, 0, 0.7071), gives r12 = -1 and r22 = 0, so X = atan2(1, 0) = 90°.
zuv_base::Vec3 euler_from_quat(zuv_base::Quat q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float r00 = 1.0f - 2.0f * (y * y + z * z);
    const float r01 = 2.0f * (x * y - z * w);
    const float r02 = 2.0f * (x * z + y * w);
    const float r11 = 1.0f - 2.0f * (x * x + z * z);
    const float r12 = 2.0f * (y * z - x * w);
    const float r21 = 2.0f * (y * z + x * w);
    const float r22 = 1.0f - 2.0f * (x * x + y * y);
    // The root is never negative, which keeps Y between -90° and 90°.
    const float cy = std::sqrt(r00 * r00 + r01 * r01);
    if (cy > kGimbalThreshold) {
        return {std::atan2(-r12, r22), std::atan2(r02, cy), std::atan2(-r01, r00)};
    }
    // With cos Y at 0 only the sum or difference of X and Z is left in r21 and r11: at Y = 90°, X
    // = 30° and Z = 20° come back as X = 50° and Z = 0.
    return {std::atan2(r21, r11), std::atan2(r02, cy), 0.0f};
}

zuv_base::Quat quat_from_euler(float a, float b, float c) {
    const float sa = std::sin(a / 2), ca = std::cos(a / 2);
    const float sb = std::sin(b / 2), cb = std::cos(b / 2);
    const float sc = std::sin(c / 2), cc = std::cos(c / 2);
    return {sa * cb * cc + ca * sb * sc, ca * sb * cc - sa * cb * sc, ca * cb * sc + sa * sb * cc,
            ca * cb * cc - sa * sb * sc};
}

void transform_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                    std::optional<zuv_ecs::Entity> rig_owner) {
    // Filled inside the callback and used after it, so the drag does not run while the copy is
    // being edited.
    std::optional<zuv_base::Vec3> rig_point;
    edit_working_copy<zuv_scene::Transform>(
        world, entity, same_transform, [&](zuv_scene::Transform& copy) {
            std::array<float, 3> position = array_of(copy.translation);
            bool position_changed = false;
            widgets::vector3_row(ui, "Position", position, 0.02f, position_changed);
            if (position_changed) copy.translation = vec_of(position);
            // A posed rig volume is moved by the rig's drag, which pulls its
            // chain along; the rest of the copy is written as usual.
            if (position_changed && rig_owner &&
                copy.translation != world.get<zuv_scene::Transform>(entity)->translation) {
                // Stays as constructed when there is no parent or the parent has no
                // GlobalTransform.
                zuv_base::Mat4 parent;
                if (const auto up = world.get<zuv_scene::Parent>(entity)) {
                    if (const auto g = world.get<zuv_scene::GlobalTransform>(up->entity))
                        parent = g->matrix;
                }
                rig_point = zuv_base::transform_point(parent, copy.translation);
                // Puts the stored position back, so that the copy carries no move of its own
                // beside the drag's.
                copy.translation = world.get<zuv_scene::Transform>(entity)->translation;
            }

            const zuv_base::Vec3 radians = euler_from_quat(copy.rotation);
            // + 0 shows a turn of -0 as 0.
            const std::array<float, 3> shown{radians.x * kRadiansToDegrees + 0.0f,
                                             radians.y * kRadiansToDegrees + 0.0f,
                                             radians.z * kRadiansToDegrees + 0.0f};
            std::array<float, 3> typed = shown;
            bool rotation_changed = false;
            widgets::vector3_row(ui, "Rotation", typed, 0.5f, rotation_changed);
            // Only an angle that really moved rebuilds the quaternion: a
            // rotation that angles cannot hold exactly stays as it is.
            if (rotation_changed && typed != shown) {
                // One changed angle re-encodes all three, the two untouched ones from their shown
                // degrees.
                copy.rotation =
                    quat_from_euler(typed[0] * kDegreesToRadians, typed[1] * kDegreesToRadians,
                                    typed[2] * kDegreesToRadians);
            }

            std::array<float, 3> scale = array_of(copy.scale);
            bool scale_changed = false;
            widgets::vector3_row(ui, "Scale", scale, 0.01f, scale_changed);
            if (scale_changed) copy.scale = vec_of(scale);
        });
    // rig_point is set only where rig_owner holds a value, so both can be dereferenced here.
    if (rig_point) zuv_rigg::drag_volume_point(world, *rig_owner, entity, *rig_point);
}

}  // namespace zuv_editor::inspector
