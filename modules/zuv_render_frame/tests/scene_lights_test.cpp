/*
 * Checks how the Light components of a World become the flat SceneLight list, and how
 * light_summary picks one main light from them. Most tests spawn a single light, run
 * collect_lights through only_light and compare the record: position, direction, clamped numbers
 * and the resolved shadow technique. Others spawn several lights, because storage order decides
 * both the order of the list and which of two equally good suns wins. The scene's ShadowSettings
 * are passed to collect_lights as an argument, while light_summary finds them in the World.
 */
#include "zuv_render_frame/scene_lights.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_gamesys/features.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::Light;
using zuv_gamesys::LightKind;
using zuv_gamesys::ShadowTechnique;
using zuv_gamesys::shadow::SceneShadowTechnique;
using zuv_gamesys::shadow::ShadowSettings;
using zuv_render::SceneLight;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

void expect_vec(Vec3 actual, Vec3 expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Entity spawn_light(World& world, const Light& light,
                   std::optional<Mat4> matrix = Mat4::identity()) {
    const Entity e = world.spawn();
    world.insert(e, light);
    // Passing std::nullopt leaves the GlobalTransform out, which is a different case from the
    // identity matrix used by default.
    if (matrix) world.insert(e, GlobalTransform{*matrix});
    return e;
}

SceneLight only_light(const World& world, const ShadowSettings& settings = {}) {
    const std::vector<SceneLight> lights = zuv_render::collect_lights(world, settings);
    // An ASSERT cannot be used in a function that returns a value, so a wrong count is recorded
    // here and a blank record is returned when the list is empty.
    EXPECT_EQ(lights.size(), 1u);
    return lights.empty() ? SceneLight{} : lights.front();
}

TEST(SceneLights, SkipsSwitchedOffLightsAndKeepsStorageOrder) {
    World world;
    const Entity first = spawn_light(world, Light{});
    const Entity parent = world.spawn();
    world.insert(parent, zuv_scene::Inactive{});
    const Entity under_inactive = spawn_light(world, Light{});
    // This light is active itself; it is skipped because its parent is not.
    world.insert(under_inactive, zuv_scene::Parent{parent});
    const Entity inactive = spawn_light(world, Light{});
    world.insert(inactive, zuv_scene::Inactive{});
    const Entity disabled = spawn_light(world, Light{});
    world.insert(disabled, zuv_gamesys::DisabledFeatures{{"light"}});  // any letter case
    const Entity other_feature_off = spawn_light(world, Light{});
    // Only the feature named after the light switches it off, so this one stays in the list.
    world.insert(other_feature_off, zuv_gamesys::DisabledFeatures{{"shadows"}});
    const Entity last = spawn_light(world, Light{});

    // Dense order, not entity order: a removal swaps the last entry forward.
    world.remove<Light>(first);
    world.insert(first, Light{});

    std::vector<Entity> got;
    for (const SceneLight& l : zuv_render::collect_lights(world, ShadowSettings{}))
        got.push_back(l.entity);
    EXPECT_EQ(got, (std::vector<Entity>{last, other_feature_off, first}));
}

TEST(SceneLights, NoStorageGivesEmptyList) {
    World world;
    EXPECT_TRUE(zuv_render::collect_lights(world, ShadowSettings{}).empty());
}

TEST(SceneLights, PositionAndDirectionFromWorldMatrix) {
    World world;
    Transform turned;
    turned.translation = {1, 2, 3};
    turned.rotation = zuv_scene::rotation_from_degrees(0, 90, 0);  // -z turns to -x
    turned.scale = {5, 5, 5};  // scale must not leak into the direction
    Mat4 zero_z = Mat4::identity();
    // Column 2 is the z axis, from which the direction is taken. With length zero it cannot be
    // normalised, so the expected direction falls back to -z, while the position still comes from
    // column 3.
    zero_z.at(2, 0) = zero_z.at(2, 1) = zero_z.at(2, 2) = 0.0f;
    zero_z.at(3, 0) = 4.0f;

    struct Case {
        const char* what;
        std::optional<Mat4> matrix;
        Vec3 position, direction;
    } const cases[] = {
        {"no GlobalTransform", std::nullopt, {0, 0, 0}, {0, 0, -1}},
        {"turned and scaled", turned.to_matrix(), {1, 2, 3}, {-1, 0, 0}},
        {"zero third column", zero_z, {4, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new World per case keeps the count at the one light that only_light expects.
        World w;
        spawn_light(w, Light{}, c.matrix);
        const SceneLight l = only_light(w);
        expect_vec(l.position, c.position, 1e-5f);
        expect_vec(l.direction, c.direction, 1e-5f);
    }
}

TEST(SceneLights, ColourAndClamps) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Light light;
        Vec3 color;
        float range, cone, bias, strength, volumetric;
    };
    // Each case starts from values inside their limits and edits only what it tests, so the other
    // expected numbers stay at 5, 30, 0.1, 1 and 1.
    auto with = [](auto edit) {
        Light l;
        l.color = {1.0f, 0.5f, 0.0f};
        l.intensity = 1.0f;
        l.range = 5.0f;
        l.cone_angle = 30.0f;
        l.shadow_bias = 0.1f;
        l.shadow_strength = 1.0f;
        l.volumetric_shadow_strength = 1.0f;
        edit(l);
        return l;
    };
    // The colour is multiplied by the intensity, and a negative or NaN intensity counts as 0. The
    // limits are 1 to 170 for the cone, 0.001 to 0.5 for the bias, 0 to 4 for the strength and 0
    // to 8 for the volumetric strength. For the range only the floor of 0.1 is checked.
    const Case cases[] = {
        {"in range", with([](Light&) {}), {1, 0.5f, 0}, 5, 30, 0.1f, 1, 1},
        {"intensity 2", with([](Light& l) { l.intensity = 2; }), {2, 1, 0}, 5, 30, 0.1f, 1, 1},
        {"negative intensity",
         with([](Light& l) { l.intensity = -2; }),
         {0, 0, 0},
         5,
         30,
         0.1f,
         1,
         1},
        {"NaN intensity", with([](Light& l) { l.intensity = nan; }), {0, 0, 0}, 5, 30, 0.1f, 1, 1},
        {"lower bounds",
         with([](Light& l) {
             l.range = 0;
             l.cone_angle = 0;
             l.shadow_bias = 0;
             l.shadow_strength = -1;
             l.volumetric_shadow_strength = -1;
         }),
         {1, 0.5f, 0},
         0.1f,
         1,
         0.001f,
         0,
         0},
        {"upper bounds",
         with([](Light& l) {
             l.cone_angle = 200;
             l.shadow_bias = 1;
             l.shadow_strength = 9;
             l.volumetric_shadow_strength = 9;
         }),
         {1, 0.5f, 0},
         5,
         170,
         0.5f,
         4,
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        spawn_light(world, c.light);
        const SceneLight l = only_light(world);
        expect_vec(l.color, c.color);
        EXPECT_FLOAT_EQ(l.range, c.range);
        EXPECT_FLOAT_EQ(l.cone_angle, c.cone);
        EXPECT_FLOAT_EQ(l.shadow_bias, c.bias);
        EXPECT_FLOAT_EQ(l.shadow_strength, c.strength);
        EXPECT_FLOAT_EQ(l.volumetric_shadow_strength, c.volumetric);
    }

    // A NaN in a clamped number passes through; range falls to its floor.
    World world;
    spawn_light(world, with([](Light& l) {
                    l.range = nan;
                    l.cone_angle = nan;
                    l.shadow_strength = nan;
                }));
    const SceneLight l = only_light(world);
    EXPECT_FLOAT_EQ(l.range, 0.1f);
    // NaN is not equal to itself, so a comparison macro would fail here even on the expected
    // result.
    EXPECT_TRUE(std::isnan(l.cone_angle));
    EXPECT_TRUE(std::isnan(l.shadow_strength));
}

TEST(SceneLights, CopiesKindAndShadowSettings) {
    World world;
    Light light;
    light.kind = LightKind::Spot;
    light.cast_volumetric_shadows = true;
    light.shadow.max_distance = 42.0f;
    light.shadow.caster_layers = 3;
    spawn_light(world, light);
    const SceneLight l = only_light(world);
    // The record stores the kind as a plain number, and Spot is 2.
    EXPECT_EQ(l.kind, 2);
    EXPECT_EQ(l.volumetric, 1);
    // The whole settings struct is compared, so fields that the test leaves at their defaults must
    // survive the copy too.
    EXPECT_EQ(l.shadow, light.shadow);
}

TEST(SceneLights, ResolvesShadowTechnique) {
    using LT = ShadowTechnique;
    using ST = SceneShadowTechnique;
    // The light's own technique wins unless it is Inherit, which takes the scene's. The mode is 0
    // for off, 1 for per light, 2 for a shadow map, 3 for volumes and 4 for ray tracing. With
    // cast_shadows false, modes 2 to 4 fall back to 0. Mode 1 follows the two cast flags
    // separately, so a light may cast rays without a shadow. Volumes only cast when the light is
    // volumetric, and ray tracing turns on both results, even with cast_rays false.
    struct Case {
        LT light;
        ST scene;
        bool cast_shadows, cast_rays, volumetric;
        std::uint8_t mode;
        bool casts_shadow, casts_rays;
    } const cases[] = {
        {LT::Disabled, ST::RayTraced, true, true, true, 0, false, false},
        {LT::ShadowMap, ST::Disabled, true, true, false, 2, true, false},
        {LT::ShadowMap, ST::PerLight, false, true, false, 0, false, false},
        {LT::Volume, ST::PerLight, true, false, false, 3, false, false},
        {LT::Volume, ST::PerLight, true, false, true, 3, true, false},
        {LT::Volume, ST::PerLight, false, false, true, 0, false, false},
        {LT::RayTraced, ST::Disabled, true, false, false, 4, true, true},
        {LT::RayTraced, ST::PerLight, false, true, false, 0, false, false},
        {LT::Inherit, ST::PerLight, false, true, false, 1, false, true},
        {LT::Inherit, ST::PerLight, true, false, false, 1, true, false},
        {LT::Inherit, ST::Disabled, true, true, true, 0, false, false},
        {LT::Inherit, ST::ShadowMap, true, true, false, 2, true, false},
        {LT::Inherit, ST::ShadowMap, false, true, false, 0, false, false},
        {LT::Inherit, ST::Volume, true, false, false, 3, false, false},
        {LT::Inherit, ST::Volume, true, false, true, 3, true, false},
        {LT::Inherit, ST::RayTraced, true, false, false, 4, true, true},
        {LT::Inherit, ST::RayTraced, false, true, false, 0, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The rows have no names, so the index identifies the one that fails.
        SCOPED_TRACE(i);
        World world;
        Light light;
        light.shadow.technique = c.light;
        light.cast_shadows = c.cast_shadows;
        light.cast_rays = c.cast_rays;
        light.cast_volumetric_shadows = c.volumetric;
        spawn_light(world, light);
        ShadowSettings settings;
        settings.technique = c.scene;
        const SceneLight l = only_light(world, settings);
        EXPECT_EQ(l.technique, c.mode);
        EXPECT_EQ(l.casts_shadow, c.casts_shadow ? 1 : 0);
        EXPECT_EQ(l.casts_rays, c.casts_rays ? 1 : 0);
    }
}

Light light_of(LightKind kind, Vec3 color, bool cast_shadows, float strength) {
    Light l;
    l.kind = kind;
    l.color = color;
    // An intensity of 1 keeps the collected colour equal to the given one, and one strength goes
    // into both fields so that a single expected number covers them.
    l.intensity = 1.0f;
    l.cast_shadows = cast_shadows;
    l.shadow_strength = strength;
    l.volumetric_shadow_strength = strength;
    return l;
}

TEST(LightSummary, ChoosesTheMainLight) {
    const Vec3 fallback = zuv_render::kDefaultMainLightDirection;
    struct Case {
        const char* what;
        std::vector<Light> lights;
        Vec3 color;
        float strength;
    };
    // The first pass wants a directional light that casts and is not black: the third one in the
    // third row, with strength 4. The second pass takes the first directional light. A point light
    // alone yields black instead of the default 1.05, because the world does have a light.
    const Case cases[] = {
        {"no lights", {}, {1.05f, 1.05f, 1.05f}, 1.0f},
        {"point light only", {light_of(LightKind::Point, {1, 1, 1}, true, 2)}, {0, 0, 0}, 1.0f},
        {"shadowing lit sun wins over earlier ones",
         {light_of(LightKind::Directional, {1, 0, 0}, false, 2),
          light_of(LightKind::Directional, {0, 0, 0}, true, 3),
          light_of(LightKind::Directional, {0, 1, 0}, true, 4)},
         {0, 1, 0},
         4.0f},
        {"only a black sun: taken in the second pass",
         {light_of(LightKind::Point, {1, 1, 1}, true, 2),
          light_of(LightKind::Directional, {0, 0, 0}, true, 3)},
         {0, 0, 0},
         3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        // The lights are spawned in list order, which is also the storage order that the search
        // follows.
        for (const Light& l : c.lights) spawn_light(world, l);
        const zuv_render::LightSummary s = zuv_render::light_summary(world);
        expect_vec(s.color, c.color);
        EXPECT_FLOAT_EQ(s.shadow_strength, c.strength);
        EXPECT_FLOAT_EQ(s.volumetric_shadow_strength, c.strength);
        // Strength 1 appears only in the rows without a directional light, so it marks those in
        // which the default direction must be used.
        if (c.strength == 1.0f) expect_vec(s.direction, fallback);
    }
}

TEST(LightSummary, UsesTheScenesShadowSettings) {
    World world;
    spawn_light(world, light_of(LightKind::Directional, {1, 0, 0}, false, 2));
    spawn_light(world, light_of(LightKind::Directional, {0, 1, 0}, true, 3));
    // With default settings the second light wins because it is the only one that casts shadows.
    EXPECT_EQ(zuv_render::light_summary(world).color, (Vec3{0, 1, 0}));

    // Shadows switched off scene-wide: no light casts, so the first sun is
    // taken in the second pass.
    const Entity settings = zuv_scene::spawn_named(world, "settings", Transform{});
    // The settings are a component on an ordinary entity, and light_summary has to find them there
    // without being told which entity it is.
    world.insert(settings, ShadowSettings{SceneShadowTechnique::Disabled});
    const zuv_render::LightSummary s = zuv_render::light_summary(world);
    EXPECT_EQ(s.color, (Vec3{1, 0, 0}));
    // The strength of 2 belongs to the first light, which shows that the numbers come from the
    // same light as the colour.
    EXPECT_FLOAT_EQ(s.shadow_strength, 2.0f);
}

}  // namespace
