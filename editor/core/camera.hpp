#pragma once
// The Scene View's own camera: it orbits a focus point in 3D, or looks
// straight down -Z in 2D mode; it can fly smoothly to a new focus (framing)
// and turn slowly as a turntable. The editor state holds it, the Scene View
// moves it from the camera key bindings and the frame smooths it once per
// frame and turns it into the view the renderer draws.

#include <cstdint>

#include "zuv_base/math.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"

namespace zuv_editor {

using zuv_base::Mat4;
using zuv_base::Vec3;

// The camera keys' axes for one frame, each -1, 0 or +1 (positive key minus
// negative key).
struct CameraAxes {
    float x = 0.0f;
    float y = 0.0f;
    float zoom = 0.0f;
};

struct EditorCamera {
    std::uint32_t flying = 0;  // a fly-to is in progress (0 or 1)
    Vec3 goal_target{};
    float goal_distance = 9.0f;
    float goal_height = 10.0f;
    Vec3 target{0.0f, 0.5f, 0.0f};  // the focus point
    float yaw = 0.6f;               // radians
    float pitch = 0.42f;            // radians
    float distance = 9.0f;          // orbit distance in 3D
    float height = 10.0f;           // visible height of the 2D view
    bool mode_2d = false;
    bool turntable = false;

    // Once per frame before the world's update: moves a fly-to toward its
    // goal (landing exactly on it when within 0.001) and turns a turntable.
    void smooth(float dt);
    // The user moving the camera: cancels any fly-to. `dt` is capped at 0.1
    // by the caller.
    void navigate(CameraAxes axes, bool fast, float dt);
    // Starts a fly-to, replacing any goal in progress.
    void fly_to(Vec3 goal, float goal_distance, float goal_height);
    // Takes the place at once, cancelling a fly-to; the distance is clamped
    // to 0.3..1500 and the height to 0.5..2000.
    void jump_to(Vec3 goal, float goal_distance, float goal_height);

    // The Scene View's pointer navigation; each stops a fly-to. Orbiting
    // turns 0.008 radians a point, the pitch held in [-1.54, 1.54]; panning
    // moves the focus with the pointer (`view_height` in points); a scroll
    // of 50 points scales the distance (the 2D height) by exp(-0.12).
    void orbit(float dx, float dy);
    void pan(float dx, float dy, float view_height);
    void zoom_by_scroll(float points);

    // Where the camera looks from: the orbit point in 3D, (x, y, 50) in 2D.
    Vec3 eye() const;
    // The right-handed look-at matrix from the eye to the focus, +Y up.
    Mat4 view_matrix() const;
    // The view for the renderer at this aspect (raised to at least 0.001):
    // perspective with a 45 degree vertical field in 3D, orthographic in 2D.
    zuv_render::CameraView camera(float aspect) const;
};

}  // namespace zuv_editor
