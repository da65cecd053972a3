/*
 * Checks how a camera entity becomes a CameraView, and how lights, sky and view are packed into
 * the Frame block. The camera tests spawn an entity in a fresh World and compare the result of
 * camera_view with matrices worked out by hand. The light tests mostly build SceneLight records
 * directly, let the code split them into one sun and a list of extra lights, and read the packed
 * vectors back. Shadow slots are a second step: assign_light_shadow_slots patches a Frame that is
 * already built, using the same light list. The last test follows this path through the overloads
 * that read a World.
 */
#include "zuv_render_frame/frame_uniforms.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "zuv_gamesys/camera.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::Camera;
using zuv_gamesys::OrthographicProjection;
using zuv_gamesys::PerspectiveProjection;
using zuv_render::CameraView;
using zuv_render::Frame;
using zuv_render::SceneLight;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

void expect_vec(Vec4 actual, Vec4 expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}
void expect_vec(Vec3 actual, Vec3 expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
void expect_mat(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "entry " << i;
}

// The local matrix is stored directly as the GlobalTransform, so a test needs no hierarchy update
// before it calls camera_view. The clear colour has four distinct values so that a swapped channel
// would show.
Entity spawn_camera(World& world, zuv_gamesys::Projection projection, const Transform& transform) {
    const Entity e = world.spawn();
    Camera camera;
    camera.projection = projection;
    camera.clear_color = {0.1f, 0.2f, 0.3f, 1.0f};
    world.insert(e, camera);
    world.insert(e, GlobalTransform{transform.to_matrix()});
    return e;
}

TEST(CameraView, PerspectiveClampsAndDefaults) {
    struct Case {
        const char* what;
        PerspectiveProjection p;
        float aspect;
        float fov;  // radians after clamping
        float near, far, aspect_used;
    };
    // Each row gives fov in degrees, near and far, then the aspect. The fov is limited in radians
    // to 0.01 and 3.1, so 200 degrees (about 3.49) becomes 3.1. A far plane before the near one is
    // moved to near + 0.001, here 2.001, and a zero near plane or a NaN aspect becomes 0.0001.
    const Case cases[] = {
        {"plain", {90.0f, 0.5f, 100.0f}, 2.0f, 90.0f * 0.017453292f, 0.5f, 100.0f, 2.0f},
        {"zero fov", {0.0f, 0.5f, 100.0f}, 1.0f, 0.01f, 0.5f, 100.0f, 1.0f},
        {"wide fov", {200.0f, 0.5f, 100.0f}, 1.0f, 3.1f, 0.5f, 100.0f, 1.0f},
        {"far before near", {60.0f, 2.0f, 1.0f}, 1.0f, 60.0f * 0.017453292f, 2.0f, 2.001f, 1.0f},
        {"zero near", {60.0f, 0.0f, 10.0f}, 1.0f, 60.0f * 0.017453292f, 0.0001f, 10.0f, 1.0f},
        {"NaN aspect", {60.0f, 1.0f, 10.0f}, NAN, 60.0f * 0.017453292f, 1.0f, 10.0f, 0.0001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        const Entity cam = spawn_camera(world, {c.p}, {});
        const auto view = zuv_render::camera_view(world, cam, c.aspect);
        ASSERT_TRUE(view);
        // This is the cotangent of half the fov: 90 degrees gives 1, and with aspect 2 the x scale
        // becomes 0.5.
        const float h = std::cos(c.fov / 2.0f) / std::sin(c.fov / 2.0f);
        // This ratio maps depth to 0..1. At z = -near the clip z is -r * near + r * near = 0. At z
        // = -far it is r * (near - far) = far, which the divide by w = far turns into 1.
        const float r = c.far / (c.near - c.far);
        // The -h flips y for Vulkan, and the -1 in the third column copies -z into w for the
        // perspective divide.
        Mat4 expected = zuv_render::from_columns({h / c.aspect_used, 0, 0, 0}, {0, -h, 0, 0},
                                                 {0, 0, r, -1}, {0, 0, r * c.near, 0});
        // The tolerance grows with the x scale because the NaN aspect divides by 0.0001: that
        // entry is about 17320, where neighbouring floats lie further apart than the fixed 1e-5.
        expect_mat(view->proj, expected, 1e-3f * std::fabs(expected.at(0, 0)) + 1e-5f);
        EXPECT_EQ(view->view, Mat4::identity());
        EXPECT_EQ(view->clear_color, (Vec4{0.1f, 0.2f, 0.3f, 1.0f}));
        EXPECT_EQ(view->grid_fade, 80.0f);
        EXPECT_EQ(view->grid, zuv_render::GridPlane::None);
        EXPECT_TRUE(view->lighting && view->post);
        EXPECT_FALSE(view->backdrop || view->wireframe);
    }
}

TEST(CameraView, OrthographicMapsItsBoxToClipEdges) {
    World world;
    // The first number is the full height of the view: 10 gives a half height of 5, and aspect 2 a
    // half width of 10. With near 1 and far 21, the two points below are opposite corners of the
    // box.
    const Entity cam = spawn_camera(world, {OrthographicProjection{10.0f, 1.0f, 21.0f}}, {});
    const auto view = zuv_render::camera_view(world, cam, 2.0f);
    ASSERT_TRUE(view);
    // An orthographic projection leaves w at 1, so the products can be compared with clip
    // coordinates without a divide.
    const Mat4 vp = zuv_render::mat4_mul(*view);
    // World +Y is the top of the image: Vulkan clip y = -1.
    expect_vec(zuv_render::mul(vp, {10.0f, 5.0f, -1.0f, 1.0f}), {1.0f, -1.0f, 0.0f, 1.0f});
    expect_vec(zuv_render::mul(vp, {-10.0f, -5.0f, -21.0f, 1.0f}), {-1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(zuv_render::view_vectors(*view).orthographic);
}

TEST(CameraView, ScaleOfTheTransformDoesNotReachTheView) {
    World world;
    Transform t;
    t.translation = {1, 2, 3};
    t.rotation = zuv_scene::rotation_from_degrees(20, 40, 60);
    const Entity plain = spawn_camera(world, {PerspectiveProjection{}}, t);
    // The three factors differ, so dividing the whole basis by one common factor would not pass.
    // The view must come from the normalised axes, while the translation stays as it is.
    t.scale = {2, 3, 4};
    const Entity scaled = spawn_camera(world, {PerspectiveProjection{}}, t);
    const auto a = zuv_render::camera_view(world, plain, 1.5f);
    const auto b = zuv_render::camera_view(world, scaled, 1.5f);
    ASSERT_TRUE(a && b);
    expect_mat(b->view, a->view);
    expect_vec(b->position, {1, 2, 3});
}

TEST(CameraView, NoneWithoutCameraAndIdentityWithoutTransform) {
    World world;
    const Entity bare = world.spawn();
    EXPECT_FALSE(zuv_render::camera_view(world, bare, 1.0f));
    // Only the Camera is added. A missing GlobalTransform counts as identity, whereas a missing
    // Camera gives no view at all.
    world.insert(bare, Camera{});
    const auto view = zuv_render::camera_view(world, bare, 1.0f);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->view, Mat4::identity());
}

TEST(ViewVectors, ForwardOfACameraLookingDown) {
    World world;
    Transform t;
    t.translation = {0, 10, 0};
    // Turning by -90 degrees about x takes the camera's forward axis from -z to -y.
    t.rotation = zuv_scene::rotation_from_degrees(-90, 0, 0);
    const Entity cam = spawn_camera(world, {PerspectiveProjection{}}, t);
    const auto view = zuv_render::camera_view(world, cam, 1.0f);
    ASSERT_TRUE(view);
    const auto vectors = zuv_render::view_vectors(*view);
    expect_vec(vectors.forward, {0, -1, 0}, 1e-5f);
    EXPECT_FALSE(vectors.orthographic);
    expect_vec(vectors.position, {0, 10, 0});
    // The projection stands on the left because matrices act on column vectors: the view is
    // applied first.
    expect_mat(vectors.view_proj, view->proj * view->view);
}

// ---- Lights and the Frame block --------------------------------------------

SceneLight light(std::uint8_t kind, Vec3 color, bool casts_shadow, std::uint32_t index) {
    // Position, range and receiver layers derive from the index, so a packed record can be traced
    // to its light: index 2 gives x = 2, range 7 and layers 5. The entity's second number is 1
    // throughout, and the shadow slots further down must repeat it to match.
    SceneLight l;
    l.entity = Entity{index, 1};
    l.kind = kind;
    l.color = color;
    l.casts_shadow = casts_shadow ? 1 : 0;
    l.position = {float(index), 0, 0};
    l.direction = {0, -1, 0};
    l.range = 5.0f + float(index);
    l.cone_angle = 60.0f;
    l.shadow_bias = 0.05f;
    l.shadow_strength = 0.75f;
    l.volumetric_shadow_strength = 2.0f;
    l.shadow.receiver_layers = 3 + index;
    return l;
}

// These are the raw codes held in SceneLight::kind. The packed color_kind.w is one higher, which
// leaves 0 free to mark an empty record.
constexpr std::uint8_t kDirectional = 0, kPoint = 1, kSpot = 2;

TEST(SunChoice, Rules) {
    struct Case {
        const char* what;
        std::vector<SceneLight> lights;
        std::optional<std::size_t> sun;
    };
    // A directional light that casts shadows and is not black comes first. If there is none, the
    // first directional light in the list is taken, whether black or not casting. Point and spot
    // lights never qualify, but they still count in the index: in the last row the spot is 0, so
    // the sun is 1.
    const Case cases[] = {
        {"no lights", {}, std::nullopt},
        {"only point lights",
         {light(kPoint, {1, 1, 1}, true, 0), light(kPoint, {1, 1, 1}, true, 1)},
         std::nullopt},
        {"second directional casts shadows",
         {light(kDirectional, {1, 1, 1}, false, 0), light(kDirectional, {1, 1, 1}, true, 1)},
         1},
        {"black casting light loses to a lit one",
         {light(kDirectional, {0, 0, 0}, true, 0), light(kDirectional, {1, 0, 0}, true, 1)},
         1},
        {"black casting light is still the only directional",
         {light(kPoint, {1, 1, 1}, true, 0), light(kDirectional, {0, 0, 0}, true, 1)},
         1},
        {"first directional without shadows",
         {light(kSpot, {1, 1, 1}, true, 0), light(kDirectional, {1, 1, 1}, false, 1),
          light(kDirectional, {1, 1, 1}, false, 2)},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zuv_render::choose_sun(c.lights), c.sun);
    }
}

TEST(FrameUniforms, WithoutAnyLightOrSky) {
    CameraView view;
    view.position = {1, 2, 3};
    view.time = 4.5f;
    view.grid = zuv_render::GridPlane::XY;
    view.grid_fade = 30.0f;
    // The second argument says whether the world has lights at all. False selects the built-in
    // white sun, while true with no directional light gives a black one, as the next test expects.
    const Frame f = zuv_render::build_frame_uniforms({}, false, nullptr, view);
    EXPECT_EQ(f.light_dir, (Vec4{-0.4494385f, -0.7990019f, -0.3995009f, 0.0f}));
    EXPECT_EQ(f.light_color, (Vec4{1.05f, 1.05f, 1.05f, 1.0f}));
    EXPECT_EQ(f.camera_pos, (Vec4{1, 2, 3, 1}));
    // In order: lighting switched on, the time, the grid plane as a number (XY is 1) and the
    // grid's fade distance.
    EXPECT_EQ(f.params, (Vec4{1.0f, 4.5f, 1.0f, 30.0f}));
    for (const auto& extra : f.lights) EXPECT_EQ(extra, zuv_render::ExtraLight{});
    // The last two numbers are the sun's shadow bias and strength, here the defaults for a frame
    // without a sun.
    EXPECT_EQ(f.ray_flags, (Vec4{0, 0, 0.02f, 1}));
    EXPECT_EQ(f.volumetric_flags, (Vec4{0, 1, 0, 0}));
    // The y component is the sun's shadow slot. It is -1 for none because 0 is a valid slot.
    EXPECT_EQ(f.volume, (Vec4{0, -1, 0, 0}));
    // The zero array is spelled out because a default Mat4 is the identity.
    EXPECT_EQ(f.shadow_view_proj, (Mat4{std::array<float, 16>{}}));
    EXPECT_EQ(f.sky_top, (Vec4{0.08f, 0.16f, 0.35f, 0.0f}));
    EXPECT_EQ(f.sky_horizon, (Vec4{0.55f, 0.70f, 0.95f, 0.0f}));
    EXPECT_EQ(f.sky_bottom, (Vec4{0.03f, 0.04f, 0.08f, 1.0f}));
    EXPECT_EQ(f.sky_sun, (Vec4{0.3f, 0.8f, 0.2f, 0.0f}));
    expect_mat(f.inv_view_proj * f.view_proj, Mat4::identity());
}

TEST(FrameUniforms, LightsWithoutSunAreBlackButStillExtra) {
    std::vector<SceneLight> lights;
    for (std::uint32_t i = 0; i < 3; ++i) lights.push_back(light(kPoint, {1, 0.5f, 0}, false, i));
    CameraView view;
    // Turning lighting off only clears params.x here; the light records below are still filled in.
    view.lighting = false;
    const Frame f = zuv_render::build_frame_uniforms(lights, true, nullptr, view);
    EXPECT_EQ(f.light_color, (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(f.params.x, 0.0f);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.lights[i].position_range, (Vec4{float(i), 0, 0, 5.0f + i}));
        // The outer cone value stays 0 for a point light, although light() sets a cone angle of
        // 60.
        EXPECT_EQ(f.lights[i].direction_outer, (Vec4{0, -1, 0, 0}));
        EXPECT_EQ(f.lights[i].color_kind, (Vec4{1, 0.5f, 0, 2.0f}));
        // Bias and strength come from the light. The slot (-1) and the receiver layers (0) keep
        // these values until assign_light_shadow_slots finds a slot for the light.
        EXPECT_EQ(f.lights[i].shadow_params, (Vec4{0.05f, 0.75f, -1.0f, 0.0f}));
    }
    EXPECT_EQ(f.lights[3].color_kind.w, 0.0f);  // ends the shader's loop
}

TEST(FrameUniforms, SunAndExtraLightRecords) {
    std::vector<SceneLight> lights = {light(kDirectional, {1, 1, 1}, false, 0),
                                      light(kDirectional, {2, 1, 0}, true, 1),
                                      light(kSpot, {1, 1, 1}, true, 2)};
    lights[1].casts_rays = 1;
    lights[1].volumetric = 1;
    lights[2].casts_rays = 1;
    // Light 1 becomes the sun and leaves the list, so lights 0 and 2 move up to records 0 and 1,
    // and record 2 stays empty.
    const Frame f = zuv_render::build_frame_uniforms(lights, true, nullptr, CameraView{});
    EXPECT_EQ(f.light_dir, (Vec4{0, -1, 0, 0}));
    EXPECT_EQ(f.light_color, (Vec4{2, 1, 0, 1}));
    EXPECT_EQ(f.ray_flags, (Vec4{1, 0, 0.05f, 0.75f}));
    EXPECT_EQ(f.volumetric_flags, (Vec4{1, 2, 0, 0}));
    EXPECT_EQ(f.lights[0].color_kind.w, 1.0f);  // the first directional, code 1
    // Spot is code 2, so it is packed as 3, and the extra 0.5 marks the ray-traced shadow. Code
    // that reads the kind must drop the fraction first.
    EXPECT_EQ(f.lights[1].color_kind.w, 3.5f);  // spot, ray traced
    // The cone angle of 60 degrees is the full opening, so the stored value is the cosine of 30
    // degrees.
    EXPECT_FLOAT_EQ(f.lights[1].direction_outer.w, 0.8660254f);
    EXPECT_EQ(f.lights[2].color_kind.w, 0.0f);
}

TEST(FrameUniforms, OnlyEightExtraLightsAndTheirShadowSlots) {
    std::vector<SceneLight> lights;
    lights.push_back(light(kPoint, {1, 1, 1}, false, 0));
    lights.push_back(light(kDirectional, {1, 1, 1}, true, 1));  // the sun, between extras
    // With the sun at index 1, ten extra lights remain: 0 and 2 to 10. Eight fit, so record 7
    // holds light 8, and lights 9 and 10 are dropped.
    for (std::uint32_t i = 2; i < 11; ++i) lights.push_back(light(kPoint, {1, 1, 1}, false, i));
    Frame f = zuv_render::build_frame_uniforms(lights, true, nullptr, CameraView{});
    EXPECT_EQ(f.lights[0].position_range.x, 0.0f);
    EXPECT_EQ(f.lights[1].position_range.x, 2.0f);
    EXPECT_EQ(f.lights[7].position_range.x, 8.0f);

    // Slots for the sun, extra lights 0 and 7, and a light past the eighth.
    const zuv_render::ShadowSlot slots[] = {
        {Entity{9, 1}, 3}, {Entity{8, 1}, 2}, {Entity{1, 1}, 1}, {Entity{0, 1}, 0}};
    // Slots are matched by entity, not by position, which is why they are listed out of order.
    zuv_render::assign_light_shadow_slots(f, lights, slots);
    // The sun's slot is 1 and the count is 4: the slot of light 9 is counted although that light
    // has no record.
    EXPECT_EQ(f.volume, (Vec4{1, 1, 4, 0}));
    EXPECT_EQ(f.lights[0].shadow_params, (Vec4{0.05f, 0.75f, 0, 3}));
    // Light 8 has slot 2, and its receiver layers are 3 + 8 = 11.
    EXPECT_EQ(f.lights[7].shadow_params, (Vec4{0.05f, 0.75f, 2, 11}));
    for (int i = 1; i < 7; ++i) EXPECT_EQ(f.lights[i].shadow_params.z, -1.0f);

    Frame empty = zuv_render::build_frame_uniforms(lights, true, nullptr, CameraView{});
    // Even an empty slot list sets volume.x to 1. Together with slot -1 this tells a frame with
    // shadow volumes but no slots from one that was never patched.
    zuv_render::assign_light_shadow_slots(empty, lights, {});
    EXPECT_EQ(empty.volume, (Vec4{1, -1, 0, 0}));
    EXPECT_EQ(empty.lights[0].shadow_params.z, -1.0f);
}

TEST(FrameUniforms, LightSetFollowsWhatTheShadingReads) {
    using zuv_render::LightSet;
    struct Case {
        const char* name;
        std::function<void(Frame&)> change;
        LightSet expected;
    };
    // Each row changes one thing in a frame without lights. A light_dir.w of 1 means that the sun
    // owns the shadow map, and 2 that a spot does, which does not help the sun. Extra lights are
    // read up to the first empty record, so a light in record 1 behind an empty record 0 does not
    // count.
    const Case cases[] = {
        {"sun alone", [](Frame&) {}, LightSet::SunUnshadowed},
        {"sun with its map", [](Frame& f) { f.light_dir.w = 1; }, LightSet::Sun},
        {"a spot has the map", [](Frame& f) { f.light_dir.w = 2; }, LightSet::SunUnshadowed},
        {"ray-traced sun",
         [](Frame& f) {
             // The x component asks for rays and y says that there is a scene to trace. Both are
             // needed before the sun counts as shadowed.
             f.ray_flags = {1, 1, 0, 0};
         },
         LightSet::Sun},
        {"rays without a scene",
         [](Frame& f) {
             f.ray_flags = {1, 0, 0, 0};
         },
         LightSet::SunUnshadowed},
        {"an extra light", [](Frame& f) { f.lights[0].color_kind.w = 1.0f; }, LightSet::All},
        {"a slot after an empty one", [](Frame& f) { f.lights[1].color_kind.w = 2.0f; },
         LightSet::SunUnshadowed},
        {"shadow volumes", [](Frame& f) { f.volume.x = 1; }, LightSet::All},
    };
    for (const Case& c : cases) {
        Frame f = zuv_render::build_frame_uniforms({}, false, nullptr, CameraView{});
        c.change(f);
        EXPECT_EQ(zuv_render::light_set_of(f), c.expected) << c.name;
    }
}

TEST(FrameUniforms, SkyFrameIsPacked) {
    zuv_render::SkyFrame sky;
    sky.top = {0.1f, 0.2f, 0.3f};
    sky.horizon = {0.4f, 0.5f, 0.6f};
    sky.bottom = {0.7f, 0.8f, 0.9f};
    sky.sun_direction = {0, 1, 0};
    sky.stars = 0.25f;
    sky.intensity = 2.0f;
    sky.mode = 2;
    sky.active = true;
    // The w components carry the scalars: active flag in sky_top, stars in sky_horizon, intensity
    // in sky_bottom and mode in sky_sun.
    const Frame f = zuv_render::build_frame_uniforms({}, false, &sky, CameraView{});
    EXPECT_EQ(f.sky_top, (Vec4{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(f.sky_horizon, (Vec4{0.4f, 0.5f, 0.6f, 0.25f}));
    EXPECT_EQ(f.sky_bottom, (Vec4{0.7f, 0.8f, 0.9f, 2.0f}));
    EXPECT_EQ(f.sky_sun, (Vec4{0, 1, 0, 2.0f}));
}

}  // namespace

namespace {

// The world-reading forms: the lights come from the world's Light storage
// and the sky from its SkyFrame resource.
TEST(FrameUniformsFromWorld, LightStorageAndSkyResource) {
    World world;
    EXPECT_EQ(zuv_render::build_frame_uniforms(world, CameraView{}).light_color,
              (Vec4{1.05f, 1.05f, 1.05f, 1}));

    // A switched-off light is not collected, yet the world has lights: no
    // default white sun.
    const Entity off = world.spawn();
    world.insert(off, zuv_gamesys::Light{});
    world.insert(off, zuv_scene::Inactive{});
    EXPECT_EQ(zuv_render::build_frame_uniforms(world, CameraView{}).light_color,
              (Vec4{0, 0, 0, 1}));

    const Entity fill = world.spawn();
    zuv_gamesys::Light plain;
    // A default Light is a directional one that casts shadows, so this one must give way to the
    // light spawned after it.
    plain.cast_shadows = false;
    world.insert(fill, plain);
    const Entity sun = world.spawn();
    world.insert(sun, zuv_gamesys::Light{});
    const auto choice = zuv_render::pick_sun_light(world);
    // The switched-off light is missing from the list, and the sun index counts within this
    // filtered list, not within the storage.
    ASSERT_EQ(choice.lights.size(), 2u);
    EXPECT_EQ(choice.sun, 1u);
    EXPECT_EQ(choice.lights[1].entity, sun);

    zuv_render::SkyFrame sky;
    sky.active = true;
    world.insert_resource(sky);
    const Frame f = zuv_render::build_frame_uniforms(world, CameraView{});
    EXPECT_EQ(f.sky_top.w, 1.0f);
    EXPECT_EQ(f.lights[0].color_kind.w, 1.0f);  // the non-casting directional light

    Frame slotted = f;
    const zuv_render::ShadowSlot slots[] = {{sun, 2}};
    zuv_render::assign_light_shadow_slots(slotted, world, slots);
    EXPECT_EQ(slotted.volume.y, 2.0f);
}

}  // namespace
