/*
 * Checks how a running shot poses its camera: zoom, look-at, writing back under a parent, and
 * blending. Each test builds a CinematicWorld, requests "Intro", steps frames of a chosen length
 * and then reads the camera's components. The Play request is served before time advances, so the
 * first frame already counts towards the shot's time. A second world inside a test keeps its
 * contrasting case apart from the first.
 */
#include "zuv_cinematics/camera_motion.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "cinematic_world.hpp"
#include "zuv_cinematics/runtime.hpp"

namespace zuv_cinematics {
namespace {

using testing::CinematicWorld;

// Rotates a by the unit quaternion q without building a matrix. For 90 degrees about y, s is 0 and
// the cross term alone turns (0, 0, -1) into (-1, 0, 0).
Vec3 rotate(Quat q, Vec3 a) {
    const Vec3 v{q.x, q.y, q.z};
    const float s = q.w * q.w - zuv_base::dot(v, v);
    return a * s + v * (2.0f * zuv_base::dot(v, a)) + zuv_base::cross(v, a) * (2.0f * q.w);
}

// Valid only while a cinematic is running, as neither the resource nor the optional is checked.
const RunningCinematic& running(CinematicWorld& w) {
    return *w.world().get_resource<CinematicsState>()->running;
}

float fov(CinematicWorld& w, Entity camera) {
    return std::get<zuv_gamesys::PerspectiveProjection>(
               w.world().get<zuv_gamesys::Camera>(camera)->projection.value)
        .fov_y;
}

TEST(ShotCamera, ZoomReachesHalfwayAtHalfTime) {
    CinematicWorld w;
    const Entity director = w.director("Intro");
    const Entity camera = w.shot(director, "A", R"({"duration": 2, "zoom_to": 30})");
    const Entity wide = w.shot(director, "B", R"({"duration": 2, "zoom_to": 200})");
    w.request({zuv_gamesys::CinematicRequest::Play{"Intro"}});
    // Four frames make 1.0 s of the 2 s shot; 45 is midway between the camera's 60 degrees and
    // zoom_to 30.
    for (int i = 0; i < 4; ++i) w.frame(0.25f);  // a frame's delta is at most 0.25 s
    EXPECT_FLOAT_EQ(fov(w, camera), 45.0f);
    // The second of these frames brings shot_time to 2.0 and enters B at 0; the last two leave B
    // at 0.5 s.
    for (int i = 0; i < 6; ++i) w.frame(0.25f);  // 2.5 s: into the second shot
    for (int i = 0; i < 6; ++i) w.frame(0.25f);  // 4.0 s: its end
    EXPECT_LE(fov(w, wide), 179.0f);
}

TEST(ShotCamera, LookAtStraightUpAndAtItself) {
    CinematicWorld w;
    const Entity director = w.director("Intro");
    w.spawn("sky", {0, 10, 0});
    w.spawn("here", {0, 0, 0});
    // The spaces around the name must not keep the target from being found. It lies straight above
    // the camera, where the view direction is parallel to the up axis and a plain cross product
    // with it would be zero.
    const Entity up = w.shot(director, "A", R"({"look_at": " sky "})");
    w.request({zuv_gamesys::CinematicRequest::Play{"Intro"}});
    w.frame(0.1f);
    const Quat q = w.world().get<zuv_scene::Transform>(up)->rotation;
    for (float c : {q.x, q.y, q.z, q.w}) EXPECT_TRUE(std::isfinite(c));
    const Vec3 forward = rotate(q, {0, 0, -1});
    EXPECT_NEAR(forward.y, 1.0f, 1e-5f);
    const Vec3 right = rotate(q, {1, 0, 0});
    // Looking straight up leaves the roll open; the camera's right must stay at +x.
    EXPECT_NEAR(right.x, 1.0f, 1e-5f);

    CinematicWorld v;
    const Entity d2 = v.director("Intro");
    v.spawn("here", {0, 0, 0});
    zuv_scene::Transform turned;
    turned.rotation = zuv_scene::rotation_from_degrees(0, 30, 0);
    // Target and camera share one position, so there is no direction to face and the 30 degree
    // turn has to survive.
    const Entity self = v.shot(d2, "A", R"({"look_at": "here"})");
    v.world().insert(self, turned);
    v.request({zuv_gamesys::CinematicRequest::Play{"Intro"}});
    v.frame(0.1f);
    const Quat kept = v.world().get<zuv_scene::Transform>(self)->rotation;
    EXPECT_NEAR(kept.y, turned.rotation.y, 1e-6f);
    EXPECT_NEAR(kept.w, turned.rotation.w, 1e-6f);
}

TEST(ShotCamera, WriteBackUnderAScaledRotatedParent) {
    CinematicWorld w;
    const Entity director = w.director("Intro");
    zuv_scene::Transform rig;
    rig.translation = {1, 2, 3};
    // Works out by hand for the camera at (1, 0, 0): scale 2 gives (2, 0, 0), the turn about y
    // gives (0, 0, -2), and the translation gives (1, 2, 1).
    rig.rotation = zuv_scene::rotation_from_degrees(0, 90, 0);
    rig.scale = {2, 2, 2};
    const Entity holder = w.spawn("rig");
    w.world().insert(holder, rig);
    zuv_scene::set_parent(w.world(), holder, director);
    w.spawn("target", {10, 0, 0});
    const Entity camera = w.shot(holder, "A", R"({"look_at": "target", "shake": 1})", {1, 0, 0});
    // Differs from the rig's scale, so that the last checks notice if the write-back touches the
    // camera's own scale.
    w.world().get_mut<zuv_scene::Transform>(camera)->scale = {0.5f, 0.5f, 0.5f};
    zuv_scene::propagate_transforms(w.world());
    w.request({zuv_gamesys::CinematicRequest::Play{"Intro"}});
    w.frame(0.1f);
    const CameraPose pose = world_pose(w.world(), camera);
    const CameraPose wanted = *running(w).last_pose;
    EXPECT_NEAR(pose.position.x, wanted.position.x, 1e-4f);
    EXPECT_NEAR(pose.position.y, wanted.position.y, 1e-4f);
    EXPECT_NEAR(pose.position.z, wanted.position.z, 1e-4f);
    // The absolute value is needed because q and -q are the same rotation; 1 means the two agree.
    const float d =
        std::fabs(pose.rotation.x * wanted.rotation.x + pose.rotation.y * wanted.rotation.y +
                  pose.rotation.z * wanted.rotation.z + pose.rotation.w * wanted.rotation.w);
    EXPECT_NEAR(d, 1.0f, 1e-5f);
    EXPECT_EQ(w.world().get<zuv_scene::Transform>(camera)->scale, (Vec3{0.5f, 0.5f, 0.5f}));
    // The shake moves at most 0.075 along the camera's own x and y.
    const Vec3 unshaken{1.0f + 0.0f, 2.0f, 3.0f - 2.0f};  // rig × (1, 0, 0)
    // Both axes can reach 0.075 at once, hence the diagonal factor.
    EXPECT_LE(zuv_base::length(pose.position - unshaken), 0.075f * std::sqrt(2.0f) + 1e-4f);
}

TEST(ShotCamera, FirstShotBlendsFromTheGameCamera) {
    CinematicWorld w;
    const Entity game = w.game_camera({0, 0, 10}, 90.0f);
    const Entity director = w.director("Intro");
    const Entity camera =
        w.shot(director, "A", R"({"transition": "BLEND", "blend": 1, "duration": 3})", {0, 0, 0});
    w.request({zuv_gamesys::CinematicRequest::Play{"Intro"}});
    w.frame(0.25f);
    w.frame(0.25f);
    // Halfway through the blend: smoothstep(0.5) = 0.5 of the way.
    EXPECT_NEAR(w.world().get<zuv_scene::Transform>(camera)->translation.z, 5.0f, 1e-4f);
    // Midway between the game camera's 90 degrees and the shot's 60.
    EXPECT_NEAR(fov(w, camera), 75.0f, 1e-4f);
    EXPECT_TRUE(w.active(camera));
    EXPECT_FALSE(w.active(game));

    CinematicWorld v;
    const Entity d2 = v.director("Intro");
    // Unlike look_at, transition is not trimmed: the trailing space makes this a cut, so the
    // camera stands at its own z of 0 from the first frame.
    const Entity cut = v.shot(d2, "A", R"({"transition": "blend ", "blend": 1})", {0, 0, 0});
    v.game_camera({0, 0, 10});
    v.request({zuv_gamesys::CinematicRequest::Play{"Intro"}});
    v.frame(0.25f);
    EXPECT_EQ(v.world().get<zuv_scene::Transform>(cut)->translation.z, 0.0f);
}

}  // namespace
}  // namespace zuv_cinematics
