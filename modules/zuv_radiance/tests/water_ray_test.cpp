/*
 * Checks how collect_water_ray turns an ECS world into the material and light lists of the water
 * ray pass, along with the helpers lights_rays and determinant. Each test fills its own World,
 * collects once per world and compares the entries with the components it inserted. Entities are
 * filtered by activity, by their feature switches and, for materials, by whether their transform
 * is usable. Lights follow a looser rule: a flattened transform drops a material but leaves a
 * light in the list with a default direction.
 */
#include "zuv_radiance/water_ray.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::Light;
using zuv_gamesys::LightKind;
using zuv_gamesys::Model;
using zuv_gamesys::terrain::Terrain;
using zuv_radiance::collect_water_ray;
using zuv_scene::GlobalTransform;

// A uniform scale with a translation. The first index of at() is the column and the second the
// row, so the translation fills column 3 and the scale the diagonal.
Mat4 placed_at(Vec3 t, float scale = 1.0f) {
    Mat4 m;
    m.at(0, 0) = scale;
    m.at(1, 1) = scale;
    m.at(2, 2) = scale;
    m.at(3, 0) = t.x;
    m.at(3, 1) = t.y;
    m.at(3, 2) = t.z;
    return m;
}

// A flat square height grid. The resolution is widened to size_t before the multiplication, so the
// product is not computed in 32 bits.
Terrain small_terrain(std::uint32_t resolution) {
    Terrain t;
    t.resolution = resolution;
    t.heights.assign(std::size_t{resolution} * resolution, 0.0f);
    return t;
}

struct MaterialCase {
    std::string name;
    // Builds the one entity the case looks at.
    std::function<void(World&, Entity)> setup;
    // Whether the entity yields a material; the test reads it as an expected list size of 1 or 0.
    bool expected;
    // Compared only for accepted entities, so rejected rows can leave the default.
    std::uint8_t source = zuv_radiance::kSourceBuiltinModel;
};

// Each row changes one property of an otherwise acceptable entity, so a failure points at a single
// filter. Rows without a GlobalTransform also show that a missing one is no reason for rejection.
TEST(CollectWaterRay, MaterialsPassTheActiveFeatureAndTransformTests) {
    const Mat4 moved = placed_at({1, 2, 3});
    const std::vector<MaterialCase> cases = {
        {"built-in model",
         [&](World& w, Entity e) {
             w.insert(e, Model{});
             w.insert(e, GlobalTransform{moved});
         },
         true},
        {"imported model",
         [](World& w, Entity e) {
             Model m;
             m.mesh_asset = "models/boat.glb";
             w.insert(e, m);
         },
         true, zuv_radiance::kSourceImportedModel},
        {"hidden model",
         [](World& w, Entity e) {
             Model m;
             m.visible = false;
             w.insert(e, m);
         },
         false},
        {"transparent model",
         [](World& w, Entity e) {
             Model m;
             m.color.w = 0.0f;
             w.insert(e, m);
         },
         false},
        {"inactive parent",
         [](World& w, Entity e) {
             // Only the parent is marked inactive, so the entity is dropped only if the collection
             // looks at its ancestors too.
             const Entity parent = w.spawn();
             w.insert(parent, zuv_scene::Inactive{});
             w.insert(e, zuv_scene::Parent{parent});
             w.insert(e, Model{});
         },
         false},
        {"model feature off",
         [](World& w, Entity e) {
             w.insert(e, Model{});
             // The lower-case name still switches the Model feature off, as "LIGHT" does for a
             // light further down: feature names match regardless of case.
             zuv_gamesys::set_feature_disabled(w, e, "model", true);
         },
         false},
        {"other feature off",
         [](World& w, Entity e) {
             w.insert(e, Model{});
             zuv_gamesys::set_feature_disabled(w, e, "Light", true);
         },
         true},
        {"flattened transform",
         [](World& w, Entity e) {
             Mat4 flat = placed_at({0, 0, 0});
             // A zero y scale gives a determinant of 1 * 0 * 1 = 0, which marks the transform as
             // flattened.
             flat.at(1, 1) = 0.0f;
             w.insert(e, Model{});
             w.insert(e, GlobalTransform{flat});
         },
         false},
        {"tiny but solid transform",
         [](World& w, Entity e) {
             w.insert(e, Model{});
             w.insert(e, GlobalTransform{placed_at({0, 0, 0}, 0.01f)});  // determinant 1e-6
         },
         true},
        {"transform with a non-number",
         [](World& w, Entity e) {
             Mat4 bad = placed_at({0, 0, 0});
             // The bad value sits in the translation, which the determinant ignores. The
             // determinant remains 1, so only a separate test for finite elements can reject this
             // matrix.
             bad.at(3, 1) = std::numeric_limits<float>::quiet_NaN();
             w.insert(e, Model{});
             w.insert(e, GlobalTransform{bad});
         },
         false},
        {"terrain", [](World& w, Entity e) { w.insert(e, small_terrain(2)); }, true,
         zuv_radiance::kSourceTerrain},
        {"terrain of resolution 1", [](World& w, Entity e) { w.insert(e, small_terrain(1)); },
         false},
        {"terrain feature off",
         [](World& w, Entity e) {
             w.insert(e, small_terrain(3));
             zuv_gamesys::set_feature_disabled(w, e, "Terrain", true);
         },
         false},
    };
    for (const MaterialCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case, so the size check below counts nothing left over from earlier
        // rows.
        World world;
        const Entity e = world.spawn();
        c.setup(world, e);
        const auto ray = collect_water_ray(world, {0.1f, 0.2f, 0.3f, 0.4f});
        EXPECT_EQ(ray.environment, (Vec4{0.1f, 0.2f, 0.3f, 0.4f}));
        ASSERT_EQ(ray.materials.size(), c.expected ? 1u : 0u);
        // A rejected entity leaves the list empty, and reading element 0 would be out of bounds.
        if (!c.expected) continue;
        const auto& m = ray.materials[0];
        EXPECT_EQ(m.entity, e);
        EXPECT_EQ(m.source, c.source);
        // An entity with a GlobalTransform must pass its matrix on unchanged; one without counts
        // as placed by the identity.
        if (auto g = world.get<GlobalTransform>(e)) {
            EXPECT_EQ(m.transform, g->matrix);
        } else {
            EXPECT_EQ(m.transform, Mat4::identity());
        }
        if (c.source == zuv_radiance::kSourceTerrain) {
            // Terrains report plain white, while models report their own colour. The accepted
            // model rows never change the colour, so the default is the right value to compare
            // with.
            EXPECT_EQ(m.radiance, (Vec4{1, 1, 1, 1}));
        } else {
            EXPECT_EQ(m.radiance, Model{}.color);
        }
    }
}

// The terrain is spawned and filled first and still has to come last, which shows that the two
// kinds are collected one after the other.
TEST(CollectWaterRay, ModelsComeBeforeTerrainsEachInStorageOrder) {
    World world;
    const Entity terrain = world.spawn();
    world.insert(terrain, small_terrain(2));
    const Entity first = world.spawn();
    const Entity second = world.spawn();
    Model red;
    red.color = {1, 0, 0, 1};
    // The entity spawned later gets its Model first. Storage order follows the insertion of the
    // component, so it must precede the entity named first; ordering by entity would swap them.
    world.insert(second, red);
    world.insert(first, Model{});
    const auto ray = collect_water_ray(world, {});
    ASSERT_EQ(ray.materials.size(), 3u);
    EXPECT_EQ(ray.materials[0].entity, second);
    EXPECT_EQ(ray.materials[0].radiance, red.color);
    EXPECT_EQ(ray.materials[1].entity, first);
    EXPECT_EQ(ray.materials[2].entity, terrain);
}

// Five lights go in and three come out. The spot light covers the normal path, the next two the
// fallbacks, and the last two must be dropped.
TEST(CollectWaterRay, LightsTakePositionDirectionAndScaledColour) {
    World world;
    // A spot light two units up, turned so its -z axis points along +x, and
    // scaled by 3 so the direction must be normalised.
    const Entity spot = world.spawn();
    Light s;
    s.kind = LightKind::Spot;
    s.color = {1.0f, 0.5f, 0.25f};
    s.intensity = 2.0f;
    s.range = 0.05f;
    s.cast_rays = true;
    // The rotated columns have length 3. The direction is the negated z column, -(-3, 0, 0) = (3,
    // 0, 0), which normalises to (1, 0, 0).
    Mat4 turned = placed_at({4, 2, -1});
    turned.at(0, 0) = 0.0f;
    turned.at(2, 2) = 0.0f;
    turned.at(0, 2) = 3.0f;   // x axis -> +z
    turned.at(2, 0) = -3.0f;  // z axis -> -x, so -z -> +x
    world.insert(spot, s);
    world.insert(spot, GlobalTransform{turned});

    // Without a GlobalTransform the light sits at the origin and points along -z. Its negative
    // intensity turns the colour black but does not remove it from the list.
    const Entity bare = world.spawn();
    Light b;
    b.intensity = -1.0f;
    b.range = 30.0f;
    world.insert(bare, b);

    // The z column is zero and cannot be normalised, so the direction falls back to -z while the
    // position is still taken from the matrix.
    const Entity flat = world.spawn();
    Mat4 squashed = placed_at({1, 1, 1});
    squashed.at(2, 2) = 0.0f;
    world.insert(flat, Light{});
    world.insert(flat, GlobalTransform{squashed});

    // The next two lights must not appear: one has its feature switched off and the other is
    // itself inactive.
    const Entity off = world.spawn();
    world.insert(off, Light{});
    zuv_gamesys::set_feature_disabled(world, off, "LIGHT", true);
    const Entity hidden = world.spawn();
    world.insert(hidden, Light{});
    world.insert(hidden, zuv_scene::Inactive{});

    const auto ray = collect_water_ray(world, {});
    ASSERT_EQ(ray.lights.size(), 3u);
    const auto& a = ray.lights[0];
    EXPECT_EQ(a.entity, spot);
    EXPECT_EQ(a.position, (Vec3{4, 2, -1}));
    EXPECT_EQ(a.direction, (Vec3{1, 0, 0}));
    // The colour is multiplied by the intensity of 2, giving 1 * 2, 0.5 * 2 and 0.25 * 2.
    EXPECT_EQ(a.color, (Vec3{2.0f, 1.0f, 0.5f}));
    // The range of 0.05 is raised to 0.1, while the 30 of the next light passes unchanged.
    EXPECT_FLOAT_EQ(a.range, 0.1f);
    EXPECT_EQ(a.kind, static_cast<std::uint8_t>(LightKind::Spot));
    EXPECT_TRUE(a.casts_rays);
    EXPECT_TRUE(zuv_radiance::lights_rays(a));

    const auto& c = ray.lights[1];
    EXPECT_EQ(c.entity, bare);
    EXPECT_EQ(c.position, (Vec3{0, 0, 0}));
    EXPECT_EQ(c.direction, (Vec3{0, 0, -1}));
    EXPECT_EQ(c.color, (Vec3{0, 0, 0}));  // negative intensity counts as 0
    EXPECT_FLOAT_EQ(c.range, 30.0f);
    EXPECT_FALSE(c.casts_rays);

    EXPECT_EQ(ray.lights[2].entity, flat);
    EXPECT_EQ(ray.lights[2].direction, (Vec3{0, 0, -1}));  // no usable third axis
    EXPECT_EQ(ray.lights[2].position, (Vec3{1, 1, 1}));
}

// Both conditions are needed: the light casts rays, and at least one colour channel is above zero.
// The three steps fail the first, meet both, then fail the second.
TEST(CollectWaterRay, RayLightingNeedsRaysAndSomeColour) {
    zuv_radiance::WaterRayLight light;
    light.color = {0, 0.2f, 0};
    EXPECT_FALSE(zuv_radiance::lights_rays(light));
    light.casts_rays = true;
    EXPECT_TRUE(zuv_radiance::lights_rays(light));
    light.color = {0, 0, 0};
    EXPECT_FALSE(zuv_radiance::lights_rays(light));
}

// Only the upper 3 x 3 part counts: 2 * 3 * -4 = -24, whatever the translation. The negative scale
// shows that the sign is kept, so a mirrored transform is told apart from a flattened one.
TEST(Determinant, MatchesScaleAndIgnoresTranslation) {
    Mat4 m = placed_at({5, -7, 9});
    m.at(0, 0) = 2.0f;
    m.at(1, 1) = 3.0f;
    m.at(2, 2) = -4.0f;
    EXPECT_FLOAT_EQ(zuv_radiance::determinant(m), -24.0f);
    // Swapping two columns flips the sign.
    Mat4 swapped = m;
    // Whole columns are exchanged, one row at a time.
    for (int r = 0; r < 4; ++r) std::swap(swapped.at(0, r), swapped.at(1, r));
    EXPECT_FLOAT_EQ(zuv_radiance::determinant(swapped), 24.0f);
    // A shear keeps it.
    Mat4 sheared = m;
    // Column 1 becomes (5, 3, 0), its old value plus 2.5 times column 0, and adding a multiple of
    // one column to another does not change a determinant.
    sheared.at(1, 0) = 5.0f;
    EXPECT_FLOAT_EQ(zuv_radiance::determinant(sheared), -24.0f);
}

}  // namespace
