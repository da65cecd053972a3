/*
 * Builds the active shot's camera pose in world space and converts it to the parent's space only
 * at the end, so look-at, blend and shake work under any parent. The steps feed each other: the
 * look-at sets the rotation that the blend starts from, and the blended rotation orients the
 * shake. RunningCinematic carries the state between frames: the restore transform is taken before
 * any motion is added, while the last pose and field of view are stored after it.
 */
#include "zuv_cinematics/camera_motion.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_base/utf8.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_cinematics {

namespace {

using zuv_base::Mat4;

// Hamilton product: the result turns by b first, then by a.
Quat mul(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

float qdot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Needs a non-zero q, since its length divides every component.
Quat qnormalize(Quat q) {
    const float n = std::sqrt(qdot(q, q));
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// Equals the inverse only for a unit quaternion.
Quat conjugate(Quat q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// Expands q a q* without building a matrix; q must be unit, or the result is also scaled by its
// squared length.
Vec3 rotate(Quat q, Vec3 a) {
    const Vec3 v{q.x, q.y, q.z};
    const float s = q.w * q.w - zuv_base::dot(v, v);
    return a * s + v * (2.0f * zuv_base::dot(v, a)) + zuv_base::cross(v, a) * (2.0f * q.w);
}

// Elements are addressed as (column, row) with the translation in column 3; the projective row is
// ignored, so m must be affine.
Vec3 transform_point(const Mat4& m, Vec3 p) {
    return {m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0),
            m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1),
            m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2)};
}

// Along the shorter arc; a normalised linear blend when the two are almost
// the same rotation.
Quat slerp(Quat from, Quat to, float w) {
    float d = qdot(from, to);
    // q and -q are the same rotation, so flipping one end when the dot product is negative avoids
    // the long way round.
    if (d < 0.0f) {
        to = {-to.x, -to.y, -to.z, -to.w};
        d = -d;
    }
    // Near-equal ends would make the sine below almost zero and divide by it. This branch also
    // catches a dot product rounded just above 1, for which acos gives NaN.
    if (d > 0.9999999f) {
        return qnormalize({from.x + (to.x - from.x) * w, from.y + (to.y - from.y) * w,
                           from.z + (to.z - from.z) * w, from.w + (to.w - from.w) * w});
    }
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    const float a = std::sin((1.0f - w) * theta) / s;
    const float b = std::sin(w * theta) / s;
    return qnormalize({from.x * a + to.x * b, from.y * a + to.y * b, from.z * a + to.z * b,
                       from.w * a + to.w * b});
}

// The GlobalTransform of the entity's parent, or the identity.
Mat4 parent_matrix(const World& world, Entity entity) {
    if (auto parent = world.get<zuv_scene::Parent>(entity)) {
        if (auto global = world.get<zuv_scene::GlobalTransform>(parent->entity))
            return global->matrix;
    }
    return Mat4::identity();
}

Quat rotation_of(const Mat4& m) {
    return zuv_scene::Transform::from_matrix(m).rotation;
}

bool is_blend(std::string_view transition) {
    return zuv_gamesys::equals_ascii_case_insensitive(transition, "blend");
}

// The rotation whose -z axis points along `f` (unit), +y as near world up.
Quat facing(Vec3 f) {
    Vec3 r = zuv_base::cross(f, Vec3{0, 1, 0});
    const float len = zuv_base::length(r);
    // Looking straight up or down makes the cross product zero, so x is taken as the right axis.
    // For f = (0, 0, -1) the axes come out as the identity.
    r = len > 0.0f && std::isfinite(len) ? r / len : Vec3{1, 0, 0};
    const Vec3 u = zuv_base::cross(r, f);
    Mat4 axes;
    axes.at(0, 0) = r.x, axes.at(0, 1) = r.y, axes.at(0, 2) = r.z;
    axes.at(1, 0) = u.x, axes.at(1, 1) = u.y, axes.at(1, 2) = u.z;
    axes.at(2, 0) = -f.x, axes.at(2, 1) = -f.y, axes.at(2, 2) = -f.z;
    return rotation_of(axes);
}

}  // namespace

float smoothstep(float t) {
    const float c = std::clamp(t, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

CameraPose world_pose(const World& world, Entity entity) {
    Mat4 w;
    if (auto local = world.get<zuv_scene::Transform>(entity)) {
        w = parent_matrix(world, entity) * local->to_matrix();
    } else if (auto global = world.get<zuv_scene::GlobalTransform>(entity)) {
        w = global->matrix;
    } else {
        return {};
    }
    return {{w.at(3, 0), w.at(3, 1), w.at(3, 2)}, rotation_of(w)};
}

void update_shot_camera(World& world, RunningCinematic& running) {
    if (running.shot_index >= running.shots.size()) return;
    const Shot& shot = running.shots[running.shot_index];
    const ShotSettings& settings = shot.settings;
    const Entity camera = shot.camera;

    // Starting from the base each frame keeps last frame's look-at and shake from piling up.
    if (!shot.follows_path) {
        if (auto transform = world.get_mut<zuv_scene::Transform>(camera)) *transform = shot.base;
    }
    // Cleared first, so a camera without a Transform leaves no earlier camera's entry behind;
    // cinematics_restore writes this value back.
    running.restore.reset();
    if (auto transform = world.get<zuv_scene::Transform>(camera))
        running.restore.emplace(camera, *transform);

    CameraPose pose = world_pose(world, camera);
    Vec3 p = pose.position;
    Quat q = pose.rotation;

    const std::string_view target_name = zuv_base::trim(settings.look_at);
    if (!target_name.empty()) {
        if (const std::optional<Entity> target = zuv_scene::find_by_name(world, target_name)) {
            const Vec3 d = world_pose(world, *target).position - p;
            const float len = zuv_base::length(d);
            const Vec3 f = d / len;
            // A target at the camera's own position has no direction: the division gives NaN, and
            // the camera keeps its rotation.
            if (len > 0.0f && std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z))
                q = facing(f);
        }
    }

    const bool blending = is_blend(settings.transition) && settings.blend > 0.0f &&
                          running.shot_time < settings.blend;
    if (blending && running.blend_from) {
        // Eases from the stored pose towards this frame's pose, which may itself be moving. At 0.5
        // s of a 2 s blend, t is 0.25 and the weight about 0.156.
        const float w = smoothstep(running.shot_time / settings.blend);
        const CameraPose& from = *running.blend_from;
        p = from.position + (p - from.position) * w;
        q = slerp(from.rotation, q, w);
    }

    if (settings.shake > 0.0f) {
        // Sines of unrelated rates depend only on the elapsed time, so the shake is repeatable and
        // needs no stored state. Each axis stays within 0.075 times the setting, and the offset
        // follows the camera's own right and up axes.
        const float v = 23.0f * running.elapsed;
        const float x = settings.shake * 0.05f * (std::sin(1.3f * v) + 0.5f * std::sin(2.9f * v));
        const float y = settings.shake * 0.05f * (std::cos(1.7f * v) + 0.5f * std::sin(3.1f * v));
        p = p + rotate(q, Vec3{x, y, 0.0f});
    }

    const Mat4 parent = parent_matrix(world, camera);
    if (auto transform = world.get_mut<zuv_scene::Transform>(camera)) {
        // Undoes the parent's transform, so that parent times local gives the world pose again;
        // the local scale is left alone.
        transform->translation = transform_point(zuv_base::inverse(parent), p);
        transform->rotation = qnormalize(mul(conjugate(rotation_of(parent)), q));
    }
    running.last_pose = CameraPose{p, q};

    if (!shot.has_perspective) return;
    float fov = shot.base_fov;
    // A zoom target of zero or less means no zoom; otherwise the change is spread over the whole
    // shot, not just the blend.
    if (settings.zoom_to > 0.0f) {
        const float length = shot_length(settings);
        fov = shot.base_fov +
              (settings.zoom_to - shot.base_fov) * smoothstep(running.shot_time / length);
    }
    if (blending && running.blend_from_fov) {
        const float from = *running.blend_from_fov;
        fov = from + (fov - from) * smoothstep(running.shot_time / settings.blend);
    }
    if (auto component = world.get_mut<zuv_gamesys::Camera>(camera)) {
        if (auto* perspective =
                std::get_if<zuv_gamesys::PerspectiveProjection>(&component->projection.value))
            perspective->fov_y = std::clamp(fov, 1.0f, 179.0f);
    }
    // Kept before the clamp to 1 to 179 that the component receives.
    running.last_fov = fov;
}

}  // namespace zuv_cinematics
