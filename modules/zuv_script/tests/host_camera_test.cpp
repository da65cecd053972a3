/*
 * Checks the script objects `Camera` and `Light`, and the picking of an object under the cursor.
 * Tables of calls cover answers, limits and error texts, while separate tests follow the geometry
 * between screen and world, the active flag shared by the cameras of a world, and the ray handed
 * to physics. Conversions work for an object without a camera by using the active one, whereas
 * functions such as Size and FieldOfView need a Camera on the caller. Screen positions refer to
 * 1280 x 720 unless an Input resource gives another size.
 */
#include "zuv_script/host_camera.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fake_physics.hpp"
#include "host_test_support.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_input/input.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_script {
namespace {

using namespace testing;
using zuv_gamesys::Camera;
using zuv_gamesys::Light;
using zuv_gamesys::Projection;

// NaN compares false with every number, so a limit written as plain comparisons can let it
// through. The cases expect the lower limit instead: 1 for the field of view, 0.01 for the size
// and 0 for the brightness.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// At 90 degrees the view reaches as far up as it is deep, because tan(45) is 1. That keeps the
// expected corner directions easy to work out by hand.
Camera perspective(float fov = 90.0f) {
    Camera c;
    c.projection.value = Projection::Perspective{fov, 0.05f, 500.0f};
    return c;
}

// The height is that of the whole view, so 10 reaches from -5 to 5 around the camera.
Camera orthographic(float height) {
    Camera c;
    c.projection.value = Projection::Orthographic{height, 0.0f, 100.0f};
    return c;
}

// Cameras are found through the hierarchy, so they are roots with a Transform.
void own_camera(HostWorld& w) {
    // A default Transform stands at the origin and looks along -Z. A point at (0, 0, -5) is
    // therefore 5 units ahead, and one at (0, 0, 5) is 5 units behind.
    w.world.insert(w.self, zuv_scene::Transform{});
    w.world.insert(w.self, perspective());
}
void own_orthographic(HostWorld& w) {
    w.world.insert(w.self, zuv_scene::Transform{});
    w.world.insert(w.self, orthographic(10.0f));
}
// Puts a camera on an entity other than `w.self`, so calls from `w.self` have to find it as the
// active one. The entity gets its Transform from `spawn_named`; the picking test relies on that
// when it moves the camera.
Entity other_camera(HostWorld& w) {
    const Entity e = zuv_scene::spawn_named(w.world, "cam", {});
    w.world.insert(e, perspective());
    return e;
}

float fov_of(HostWorld& w) {
    // std::get throws if the projection is of the other kind, so this fits cameras made by
    // `perspective`, and `height_of` those made by `orthographic`.
    return std::get<Projection::Perspective>(w.world.get_cloned<Camera>(w.self)->projection.value)
        .fov_y;
}
float height_of(HostWorld& w) {
    return std::get<Projection::Orthographic>(w.world.get_cloned<Camera>(w.self)->projection.value)
        .height;
}

// WorldToScreen answers (x, y, depth). A point behind the camera still gets a screen position,
// (640, 360) for one straight behind, and just the negative depth tells it from a point in front.
// Scripts have to test the sign of the third number before using the first two.
TEST(HostCamera, CallsAndTheirAnswers) {
    // The field of view is held between 1 and 179 degrees, so 500 becomes 179 and 0 becomes 1.
    // Each projection refuses the other's functions with a hint at the right ones. A missing
    // camera is reported before an unknown name, but Active simply answers FALSE without one.
    run_cases("Camera",
              {
                  {"no camera anywhere",
                   nullptr,
                   "ScreenToRay",
                   {vec(1, 2, 0)},
                   "error: there's no active camera"},
                  {"screen position not a vector",
                   own_camera,
                   "ScreenToRay",
                   {integer(1)},
                   "error: the screen position must be a VECTOR"},
                  {"point not a vector",
                   own_camera,
                   "WorldToScreen",
                   {},
                   "error: the point must be a VECTOR"},
                  {"straight ahead is the screen centre",
                   own_camera,
                   "WorldToScreen",
                   {vec(0, 0, -5)},
                   "(640.0, 360.0, 5.0)"},
                  {"behind has a negative depth",
                   own_camera,
                   "WorldToScreen",
                   {vec(0, 0, 5)},
                   "(640.0, 360.0, -5.0)"},
                  {"the active camera answers for an object without one",
                   [](HostWorld& w) { other_camera(w); },
                   "WorldToScreen",
                   {vec(0, 0, -2)},
                   "(640.0, 360.0, 2.0)"},
                  {"own functions need an own camera",
                   [](HostWorld& w) { other_camera(w); },
                   "Size",
                   {},
                   "error: this object has no Camera"},
                  {"unknown names too", nullptr, "Zoom", {}, "error: this object has no Camera"},
                  {"unknown on a camera", own_camera, "Zoom", {}, "error: unknown member `Zoom`"},
                  {"field of view", own_camera, "FieldOfView", {}, "90.0"},
                  {"field of view above the limit",
                   own_camera,
                   "SetFieldOfView",
                   {integer(500)},
                   "NULL",
                   [](HostWorld& w) { EXPECT_EQ(fov_of(w), 179.0f); }},
                  {"field of view below the limit",
                   own_camera,
                   "SetFieldOfView",
                   {integer(0)},
                   "NULL",
                   [](HostWorld& w) { EXPECT_EQ(fov_of(w), 1.0f); }},
                  {"field of view NaN",
                   own_camera,
                   "SetFieldOfView",
                   {num(NaN)},
                   "NULL",
                   [](HostWorld& w) { EXPECT_EQ(fov_of(w), 1.0f); }},
                  {"field of view of a text",
                   own_camera,
                   "SetFieldOfView",
                   {str("wide")},
                   "error: the field of view must be a number"},
                  {"field of view of an orthographic camera",
                   own_orthographic,
                   "FieldOfView",
                   {},
                   "error: this camera is orthographic; use Size / SetSize"},
                  {"size of a perspective camera",
                   own_camera,
                   "SetSize",
                   {integer(3)},
                   "error: this camera is perspective; use FieldOfView / SetFieldOfView"},
                  {"size", own_orthographic, "Size", {}, "10.0"},
                  {"size NaN",
                   own_orthographic,
                   "SetSize",
                   {num(NaN)},
                   "NULL",
                   [](HostWorld& w) { EXPECT_EQ(height_of(w), 0.01f); }},
                  {"size without a number",
                   own_orthographic,
                   "SetSize",
                   {},
                   "error: the size must be a number"},
                  {"active without any camera", nullptr, "Active", {}, "FALSE"},
              });
}

TEST(HostCamera, ScreenRaysUseTheViewport) {
    HostWorld w;
    own_camera(w);
    // (640, 360) is the centre of the default 1280 x 720 screen, so the ray has to run straight
    // along the view direction.
    const HostResult ray = w.call("Camera", "ScreenToRay", {vec(640, 360, 0)});
    ASSERT_TRUE(ray && ray->kind() == Kind::Object) << shown(ray);
    // The order of the entries is part of the check, because the code below reaches Origin as
    // entry 0 and Direction as entry 1.
    const auto& entries = ray->as_object()->entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key.view(), "Origin");
    EXPECT_EQ(entries[1].key.view(), "Direction");
    // A perspective ray starts at the camera itself, not on the near plane 0.05 units ahead of it.
    EXPECT_EQ(entries[0].value.to_text(), "(0.0, 0.0, 0.0)");
    EXPECT_EQ(entries[1].value.to_text(), "(0.0, 0.0, -1.0)");

    // A screen size from Input replaces 1280 x 720; a 0 x 0 one does not.
    w.world.insert_resource(zuv_input::Input{});
    EXPECT_EQ(shown(w.call("Camera", "WorldToScreen", {vec(0, 0, -1)})), "(640.0, 360.0, 1.0)");
    w.world.get_resource_mut<zuv_input::Input>()->viewport_size = {200, 100};
    // The same point straight ahead now lands on half of 200 x 100. The depth does not depend on
    // the screen size.
    EXPECT_EQ(shown(w.call("Camera", "WorldToScreen", {vec(0, 0, -1)})), "(100.0, 50.0, 1.0)");
    // The top-left corner of a 90-degree camera looks up and to the left.
    const Vec3 corner = [&] {
        const HostResult r = w.call("Camera", "ScreenToRay", {vec(0, 0, 0)});
        const zuv_x::Vec3& d = r->as_object()->entries[1].value.as_vector();
        return Vec3{static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
    }();
    // The screen is twice as wide as high, so one unit ahead a 90-degree view reaches 1 up and 2
    // to the left. Screen y grows downwards, which makes y = 0 the upper edge. The direction comes
    // back with length 1, hence the normalize.
    expect_near(corner, zuv_base::normalize(Vec3{-2, 1, -1}));
}

TEST(HostCamera, ConversionsFollowTheCamerasPlaceTurnAndProjection) {
    {
        // Standing at (1, 0, 0) and turned to look along -X.
        HostWorld w;
        zuv_scene::Transform t;
        t.translation = {1, 0, 0};
        // A turn of 90 degrees about Y takes -Z to -X. From x = 1, the point at x = -4 is then 5
        // units ahead and the one at x = 6 is 5 units behind.
        t.rotation = zuv_scene::rotation_from_degrees(0, 90, 0);
        w.world.insert(w.self, t);
        w.world.insert(w.self, perspective());
        expect_near(as_vec3(w.call("Camera", "WorldToScreen", {vec(-4, 0, 0)})), {640, 360, 5});
        expect_near(as_vec3(w.call("Camera", "WorldToScreen", {vec(6, 0, 0)})), {640, 360, -5});
    }
    {
        // Orthographic, 10 units high: the top edge of the screen is 5 units up.
        HostWorld w;
        own_orthographic(w);
        // y = 5 is half of the height 10, so the point lands on screen row 0. Its depth of 3 has
        // no effect on x and y in this projection.
        expect_near(as_vec3(w.call("Camera", "WorldToScreen", {vec(0, 5, -3)})), {640, 0, 3});
        const HostResult ray = w.call("Camera", "ScreenToRay", {vec(1280, 0, 0)});
        ASSERT_TRUE(ray && ray->kind() == Kind::Object) << shown(ray);
        const auto& entries = ray->as_object()->entries;
        // Half the height times the aspect ratio: 5 * 1280 / 720 is about 8.89, the x of the right
        // edge in world units.
        const float half_width = 5.0f * 1280.0f / 720.0f;
        const zuv_x::Vec3& origin = entries[0].value.as_vector();
        EXPECT_NEAR(origin.x, half_width, 1e-4);
        EXPECT_NEAR(origin.y, 5.0, 1e-6);
        // Orthographic rays are parallel. A corner moves the origin and leaves the direction
        // alone, the reverse of the perspective case.
        EXPECT_EQ(entries[1].value.to_text(), "(0.0, 0.0, -1.0)");
    }
}

TEST(HostCamera, MakeActiveLeavesOnlyTheCallerActive) {
    HostWorld w;
    const Entity first = other_camera(w);
    const Entity second = other_camera(w);
    ASSERT_TRUE(w.call("Camera", "MakeActive", {}, first));
    ASSERT_TRUE(w.call("Camera", "MakeActive", {}, second));
    // The first camera was made active earlier, so FALSE here shows that the second call switched
    // it off.
    EXPECT_EQ(shown(w.call("Camera", "Active", {}, first)), "FALSE");
    EXPECT_EQ(shown(w.call("Camera", "Active", {}, second)), "TRUE");
    // From an object without a camera, every camera goes inactive.
    ASSERT_TRUE(w.call("Camera", "MakeActive"));
    EXPECT_FALSE(w.world.get_cloned<Camera>(second)->active);
    // The cameras still exist, but the search goes by the active flag, so the answer is the same
    // as in a world with no camera at all.
    EXPECT_EQ(shown(w.call("Camera", "ScreenToRay", {vec(0, 0, 0)})),
              "error: there's no active camera");
}

TEST(HostCamera, PickingCastsFromTheActiveCamera) {
    HostWorld w;
    EXPECT_EQ(pick_object_at_cursor(w.world, {640, 360}), std::nullopt);  // no camera
    const Entity cam = other_camera(w);
    // Moving the camera off the origin lets the check of the ray's origin below tell the camera's
    // position from a zero default.
    w.world.get_mut<zuv_scene::Transform>(cam)->translation = {0, 0, 10};
    EXPECT_EQ(pick_object_at_cursor(w.world, {640, 360}), std::nullopt);  // no physics
    // The fake gives back the hit set here and records what it was asked, so the test sees both
    // the answer and the query behind it.
    FakePhysics& physics = install_fake_physics(w.world);
    physics.hit = RayHit{w.self, 10.0f, {0, 0, 0.5f}, {0, 0, 1}};
    auto click = pick_object_at_cursor(w.world, {640, 360});
    ASSERT_TRUE(click);
    // Entity, point, normal and distance must arrive exactly as physics reported them.
    EXPECT_EQ(click->entity, w.self);
    EXPECT_EQ(click->point, (Vec3{0, 0, 0.5f}));
    EXPECT_EQ(click->normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(click->distance, 10.0f);
    // One click makes one query.
    ASSERT_EQ(physics.queries.size(), 1u);
    EXPECT_EQ(physics.queries[0].kind, "raycast");
    EXPECT_EQ(physics.queries[0].origin, (Vec3{0, 0, 10}));
    EXPECT_EQ(physics.queries[0].direction, (Vec3{0, 0, -1}));
    EXPECT_EQ(physics.queries[0].exclude, std::nullopt);
    // The reach of a pick is 10000 units, not the 500 that the camera's projection was made with.
    EXPECT_EQ(physics.queries[0].max_distance, 10000.0f);
}

void with_light(HostWorld& w) {
    w.world.insert(w.self, Light{});
}
// Needs a Light on `w.self`, as the result is dereferenced unchecked. It is a copy, so a check has
// to call it after the script call, not before.
Light light_of(HostWorld& w) {
    return *w.world.get_cloned<Light>(w.self);
}

const std::string kTechniqueUsage =
    "error: SetShadowTechnique(\"Inherit\" | \"Disabled\" | \"ShadowMap\" | \"Volume\" | "
    "\"RayTraced\")";

TEST(HostLight, CallsAndTheirAnswers) {
    // Guards the expected text itself: it is joined from two literals, where a space is easily
    // lost or doubled. With the 7 characters of "error: " the whole is 88 long.
    ASSERT_EQ(kTechniqueUsage.size(), std::string("error: ").size() + 81);
    // Arguments take effect one after another. SetSoftShadows(TRUE, "big") fails on the size but
    // has already switched soft shadows on, so an error does not mean that nothing changed.
    run_cases(
        "Light",
        {
            {"no light", nullptr, "Color", {}, "error: this object has no Light"},
            {"no light, unknown name", nullptr, "Glow", {}, "error: this object has no Light"},
            {"unknown name", with_light, "Glow", {}, "error: unknown member `Glow`"},
            {"colour drops alpha",
             with_light,
             "SetColor",
             {integer(1), integer(0), integer(0), num(0.5)},
             "NULL",
             [](HostWorld& w) {
                 // The fourth number, 0.5, is accepted and dropped, since the light's colour has
                 // three parts. Two numbers are refused.
                 EXPECT_EQ(light_of(w).color, (Vec3{1, 0, 0}));
             }},
            {"colour of two numbers",
             with_light,
             "SetColor",
             {integer(1), integer(0)},
             "error: expected (r, g, b), (r, g, b, a) or a VECTOR"},
            {"brightness is at least 0",
             with_light,
             "SetBrightness",
             {integer(-3)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(light_of(w).intensity, 0.0f); }},
            {"brightness NaN",
             with_light,
             "SetBrightness",
             {num(NaN)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(light_of(w).intensity, 0.0f); }},
            {"brightness missing",
             with_light,
             "SetBrightness",
             {},
             "error: brightness must be a number"},
            {"cast shadows without argument",
             [](HostWorld& w) {
                 // Shadows start off, so finding them on afterwards proves that a call without an
                 // argument means TRUE.
                 Light off;
                 off.cast_shadows = false;
                 w.world.insert(w.self, off);
             },
             "SetCastShadows",
             {},
             "NULL",
             [](HostWorld& w) { EXPECT_TRUE(light_of(w).cast_shadows); }},
            {"cast shadows of 0",
             with_light,
             "SetCastShadows",
             {integer(0)},
             "NULL",
             [](HostWorld& w) {
                 EXPECT_FALSE(light_of(w).cast_shadows);
                 EXPECT_EQ(shown(w.call("Light", "CastShadows")), "FALSE");
             }},
            {"soft shadows are switched on before the size is refused",
             with_light,
             "SetSoftShadows",
             {XValue::boolean(true), str("big")},
             "error: light size must be a number",
             [](HostWorld& w) { EXPECT_TRUE(light_of(w).shadow.soft.enabled); }},
            {"soft shadows with a size",
             with_light,
             "SetSoftShadows",
             {XValue::boolean(true), integer(-1)},
             "NULL",
             [](HostWorld& w) {
                 // The size has a floor of 0, so -1 becomes 0, and soft shadows are still switched
                 // on.
                 EXPECT_EQ(light_of(w).shadow.soft.light_size, 0.0f);
                 EXPECT_EQ(shown(w.call("Light", "SoftShadows")), "TRUE");
             }},
            {"shadow intensity is clamped",
             with_light,
             "SetShadowIntensity",
             {integer(3)},
             "NULL",
             [](HostWorld& w) {
                 // Intensity has a ceiling as well, so 3 becomes 1. Brightness is tested for its
                 // floor of 0.
                 EXPECT_EQ(light_of(w).shadow.intensity, 1.0f);
                 EXPECT_EQ(shown(w.call("Light", "ShadowIntensity")), "1.0");
             }},
            {"shadow intensity missing",
             with_light,
             "SetShadowIntensity",
             {},
             "error: intensity must be a number"},
            {"technique", with_light, "ShadowTechnique", {}, "\"Inherit\""},
            {"technique written loosely",
             with_light,
             "SetShadowTechnique",
             {str("Ray Traced")},
             "NULL",
             [](HostWorld& w) {
                 // The space in "Ray Traced" does not matter when names are matched, and reading
                 // back gives the form without it. A name that matches no technique, such as
                 // "soft", is an error that quotes it.
                 EXPECT_EQ(light_of(w).shadow.technique, zuv_gamesys::ShadowTechnique::RayTraced);
                 EXPECT_EQ(shown(w.call("Light", "ShadowTechnique")), "\"RayTraced\"");
             }},
            {"unknown technique",
             with_light,
             "SetShadowTechnique",
             {str("soft")},
             "error: unknown shadow technique \"soft\""},
            {"technique of a number",
             with_light,
             "SetShadowTechnique",
             {integer(2)},
             kTechniqueUsage},
        });
}

}  // namespace
}  // namespace zuv_script
