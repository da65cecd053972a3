#include "zuv_editor_core/camera.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_base/matrix.hpp"

namespace zuv_editor {

namespace {

constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
// 1 / tan(22.5 degrees): the 45 degree vertical field of the 3D view.
constexpr float kFocalLength = 2.4142134f;
// The 2D view stands this far above the XY plane and sees from 0.1 to 200
// in front of it.
constexpr float kEye2D = 50.0f;
constexpr float kNear2D = 0.1f;
constexpr float kFar2D = 200.0f;
constexpr float kFarPlane = 2000.0f;
// A fly-to lands on its goal once every part is this close.
constexpr float kLandingReach = 0.001f;

// The lower bound first, then the upper.
float limit(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

}  // namespace

void EditorCamera::smooth(float dt) {
    if (flying != 0) {
        const float a = 1.0f - std::exp(-9.0f * dt);
        target = target + (goal_target - target) * a;
        distance = distance + (goal_distance - distance) * a;
        height = height + (goal_height - height) * a;
        if (zuv_base::length(target - goal_target) < kLandingReach &&
            std::fabs(distance - goal_distance) < kLandingReach &&
            std::fabs(height - goal_height) < kLandingReach) {
            target = goal_target;
            distance = goal_distance;
            height = goal_height;
            flying = 0;
        }
    }
    if (turntable && !mode_2d) yaw += 0.35f * dt;
}

void EditorCamera::navigate(CameraAxes axes, bool fast, float dt) {
    flying = 0;
    const float speed = fast ? 3.0f : 1.0f;
    const float size = mode_2d ? height : distance;
    const float reach = speed * std::max(size, 1.0f) * 0.9f;
    const float factor = std::exp(speed * axes.zoom * -0.7f * dt);
    if (mode_2d) {
        height = limit(height * factor, 0.5f, 2000.0f);
        target.x += axes.x * reach * dt;
        target.y += axes.y * reach * dt;
        return;
    }
    distance = limit(distance * factor, 0.3f, 1500.0f);
    // Sideways along the screen's horizontal, up along the world's: the
    // focus never sinks into the ground when the view looks down.
    Vec3 right = zuv_base::cross(target - eye(), kUp);
    const float length = zuv_base::length(right);
    right = (std::isfinite(length) && length > 1e-6f) ? right / length : Vec3{1.0f, 0.0f, 0.0f};
    target = target + right * (axes.x * reach * dt) + kUp * (axes.y * reach * dt);
}

void EditorCamera::fly_to(Vec3 goal, float d, float h) {
    goal_target = goal;
    goal_distance = d;
    goal_height = h;
    flying = 1;
}

void EditorCamera::jump_to(Vec3 goal, float d, float h) {
    flying = 0;
    target = goal;
    distance = limit(d, 0.3f, 1500.0f);
    height = limit(h, 0.5f, 2000.0f);
}

void EditorCamera::orbit(float dx, float dy) {
    flying = 0;
    yaw = yaw - dx * 0.008f;
    pitch = limit(pitch + dy * 0.008f, -1.54f, 1.54f);
}

void EditorCamera::pan(float dx, float dy, float view_height) {
    flying = 0;
    const float h = std::max(view_height, 1.0f);
    if (mode_2d) {
        const float q = height / h;
        target.x = target.x - dx * q;
        target.y = target.y + dy * q;
        return;
    }
    // The view's own axes: the scene follows the pointer.
    const Mat4 view = view_matrix();
    const Vec3 right{view.at(0, 0), view.at(1, 0), view.at(2, 0)};
    const Vec3 up{view.at(0, 1), view.at(1, 1), view.at(2, 1)};
    const float q = 2.0f * distance * 0.41421357f / h;
    target = target + (up * dy - right * dx) * q;
}

void EditorCamera::zoom_by_scroll(float points) {
    flying = 0;
    const float factor = std::exp((points / 50.0f) * -0.12f);
    if (mode_2d) {
        height = limit(height * factor, 0.5f, 2000.0f);
    } else {
        distance = limit(distance * factor, 0.3f, 1500.0f);
    }
}

Vec3 EditorCamera::eye() const {
    if (mode_2d) return {target.x, target.y, kEye2D};
    const float c = std::cos(pitch);
    return target + Vec3{c * std::sin(yaw), std::sin(pitch), c * std::cos(yaw)} * distance;
}

Mat4 EditorCamera::view_matrix() const {
    if (mode_2d) return zuv_base::look_at(eye(), {target.x, target.y, 0.0f}, kUp);
    return zuv_base::look_at(eye(), target, kUp);
}

zuv_render::CameraView EditorCamera::camera(float aspect) const {
    const float a = aspect >= 0.001f ? aspect : 0.001f;  // NaN included
    zuv_render::CameraView view;
    view.view = view_matrix();
    view.position = eye();
    // Depth runs from 0 at the near plane to 1 at the far one; y is negated
    // for Vulkan's clip space, as in every projection the renderer builds.
    if (mode_2d) {
        const float half_h = height / 2.0f;
        const float half_w = half_h * a;
        const float depth = kFar2D - kNear2D;
        view.proj = zuv_base::from_columns({1.0f / half_w, 0, 0, 0}, {0, -1.0f / half_h, 0, 0},
                                           {0, 0, -1.0f / depth, 0}, {0, 0, -kNear2D / depth, 1});
        view.grid_fade = 1000.0f;
        view.grid = zuv_render::GridPlane::XY;
    } else {
        // The near plane follows the orbit distance, so close-ups do not
        // clip and far views keep their depth precision.
        const float near = std::clamp(0.005f * distance, 0.01f, 0.5f);
        const float r = kFarPlane / (near - kFarPlane);
        view.proj = zuv_base::from_columns({kFocalLength / a, 0, 0, 0}, {0, -kFocalLength, 0, 0},
                                           {0, 0, r, -1}, {0, 0, r * near, 0});
        view.grid_fade = std::clamp(6.0f * distance, 40.0f, 600.0f);
        view.grid = zuv_render::GridPlane::XZ;
    }
    view.clear_color = {0.063f, 0.063f, 0.09f, 1.0f};
    view.backdrop = true;
    view.lighting = true;
    view.wireframe = false;
    view.post = true;
    return view;
}

}  // namespace zuv_editor
