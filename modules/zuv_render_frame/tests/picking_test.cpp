/*
 * Checks mouse picking and the geometry helpers around it. A screen point becomes a ray, ray_box
 * and ray_sphere give the distance to a shape, and pick_entity uses such rays to choose an entity
 * from the models, sprites, icons and terrains of a World. The PickWorld fixture builds small
 * scenes for that last step, with rays that look down -z unless told otherwise. The remaining
 * tests cover model file names, the number of grass cells on a terrain and the bounds read from
 * OBJ files.
 */
#include "zuv_render_frame/picking.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "temp_project.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::Model;
using zuv_render::Ray;
using zuv_render::Terrain;
using zuv_scene::GlobalTransform;

void expect_vec(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The translation sits in column 3, as at() takes the column first. The other entries rely on a
// default Mat4 being the identity.
Mat4 at(float x, float y, float z) {
    Mat4 m;
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    m.at(3, 2) = z;
    return m;
}

TEST(ScreenPointToRay, CentreOfAPerspectiveView) {
    zuv_gamesys::Projection p{zuv_gamesys::PerspectiveProjection{60.0f, 0.5f, 100.0f}};
    const Mat4 proj = zuv_render::projection_matrix(p, 1.5f);
    const Ray ray = zuv_render::screen_point_to_ray(proj, 0.0f, 0.0f);
    // Only the projection goes in, so the ray is in view space. It starts on the near plane, 0.5
    // in front of the eye, not at the eye itself.
    expect_vec(ray.origin, {0, 0, -0.5f});
    expect_vec(ray.direction, {0, 0, -1});
    // Clip y points down, so the top of the view is y = -1 and looks up.
    EXPECT_GT(zuv_render::screen_point_to_ray(proj, 0.0f, -1.0f).direction.y, 0.0f);
}

TEST(ScreenPointToRay, DegenerateMatrixLooksDownMinusZ) {
    // A matrix of zeros has no inverse, so a fixed direction is expected instead of NaN.
    const Ray ray = zuv_render::screen_point_to_ray(Mat4{std::array<float, 16>{}}, 0.3f, 0.3f);
    EXPECT_EQ(ray.direction, (Vec3{0, 0, -1}));
}

TEST(RayShapes, BoxAndSphere) {
    struct Case {
        const char* what;
        Ray ray;
        Mat4 box;
        std::optional<float> distance;
    };
    const Vec3 half{0.5f, 0.5f, 0.5f};
    // The box spans -0.5 to 0.5 before its matrix: from z = 5 the front face is 4.5 away, and from
    // z = 0.25 inside it the exit face is 0.75 away. In the last row the half depth grows to 2
    // around z = -1, so the front face lies at z = 1 and the distance is 4.
    const Case cases[] = {
        {"from outside", {{0, 0, 5}, {0, 0, -1}}, Mat4{}, 4.5f},
        {"from inside: the exit face", {{0, 0, 0.25f}, {0, 0, -1}}, Mat4{}, 0.75f},
        {"behind the origin", {{0, 0, 5}, {0, 0, 1}}, Mat4{}, std::nullopt},
        {"parallel outside the slab", {{0, 0.7f, 5}, {0, 0, -1}}, Mat4{}, std::nullopt},
        {"parallel inside the slab", {{0, 0.4f, 5}, {0, 0, -1}}, Mat4{}, 4.5f},
        {"scaled and moved box",
         {{0, 0, 5}, {0, 0, -1}},
         at(0, 0, -1) * zuv_render::scale_matrix(1, 1, 4),
         4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = zuv_render::ray_box(c.ray, c.box, half);
        // This stops the test when only one side has a value, so the dereferences below never
        // touch an empty optional.
        ASSERT_EQ(d.has_value(), c.distance.has_value());
        if (d) {
            EXPECT_NEAR(*d, *c.distance, 1e-5f);
        }
    }
    EXPECT_NEAR(*zuv_render::ray_sphere({{0, 0, 5}, {0, 0, -1}}, {0, 0, 0}, 1.0f), 4.0f, 1e-6f);
    // From inside the sphere the exit point counts, as with the box: from z = 0.5 to z = -1 is
    // 1.5.
    EXPECT_NEAR(*zuv_render::ray_sphere({{0, 0, 0.5f}, {0, 0, -1}}, {0, 0, 0}, 1.0f), 1.5f, 1e-6f);
    EXPECT_FALSE(zuv_render::ray_sphere({{0, 2, 5}, {0, 0, -1}}, {0, 0, 0}, 1.0f));
    EXPECT_FALSE(zuv_render::ray_sphere({{0, 0, 5}, {0, 0, 1}}, {0, 0, 0}, 1.0f));
}

// GoogleTest creates a new fixture for each test, so each one starts with an empty World.
struct PickWorld : ::testing::Test {
    World world;
    Entity spawn(Mat4 m) {
        const Entity e = world.spawn();
        world.insert(e, GlobalTransform{m});
        return e;
    }
    Entity model(Mat4 m, BuiltinMesh kind) {
        const Entity e = spawn(m);
        Model model;
        model.mesh = kind;
        world.insert(e, model);
        return e;
    }
    std::optional<Entity> pick(Vec3 origin, Vec3 direction = {0, 0, -1}) {
        return zuv_render::pick_entity(world, {origin, direction});
    }
};

TEST_F(PickWorld, SphereScaledUnevenlyIsARoundSphere) {
    // The largest scale factor sets the radius: 0.5 * 2 = 1. With the y factor alone the radius
    // would be 0.5 and the ray at 0.9 would miss.
    const Entity sphere = model(zuv_render::scale_matrix(2, 1, 1), BuiltinMesh::Sphere);
    EXPECT_EQ(pick({0, 0.9f, 5}), sphere);  // radius 1 in every direction
    EXPECT_FALSE(pick({0, 1.1f, 5}));
}

TEST_F(PickWorld, TiesKeepTheEarlierCandidate) {
    const Entity first = model(Mat4{}, BuiltinMesh::Cube);
    model(Mat4{}, BuiltinMesh::Cube);
    EXPECT_EQ(pick({0, 0, 5}), first);

    World other;
    // Replacing the World removes the two cubes, which would otherwise compete with the sprite and
    // the quad.
    world = std::move(other);
    const Entity sprite = spawn(Mat4{});
    world.insert(sprite, zuv_gamesys::Sprite{});
    // The quad wins although it was spawned later: at equal distance models come before sprites,
    // and spawn order only decides between two models.
    const Entity quad = model(Mat4{}, BuiltinMesh::Quad);  // the very same box as the sprite
    EXPECT_EQ(pick({0, 0, 5}), quad);
}

TEST_F(PickWorld, ThinShapesUseTheirPickExtents) {
    const Entity plane =
        model(at(0, 0, -10) * zuv_render::scale_matrix(4, 1, 4), BuiltinMesh::Plane);
    // With a scale of 4, x = 1.5 is 0.375 in the plane's own units, so the hit depends on the
    // scale being applied.
    EXPECT_EQ(pick({1.5f, 5, -10}, {0, -1, 0}), plane);
    EXPECT_FALSE(pick({0, 0.05f, 5}));  // edge-on, above its 0.01 half thickness
}

TEST_F(PickWorld, IconsStandForEntitiesWithoutAModel) {
    const Entity lamp = spawn(at(0, 0, -3));
    world.insert(lamp, zuv_gamesys::Light{});
    world.insert(lamp, zuv_scene::Inactive{});  // icons ignore activity
    // The icon reaches past 0.4 from the entity's centre, but no longer catches a ray at 0.5.
    EXPECT_EQ(pick({0.4f, 0, 5}), lamp);
    EXPECT_FALSE(pick({0.5f, 0, 5}));

    // A light with an (invisible) cube model is tested as the model only.
    Model hidden;
    hidden.visible = false;
    // Once a Model is present the icon is no longer tried, so an invisible model makes the light
    // impossible to pick.
    world.insert(lamp, hidden);
    EXPECT_FALSE(pick({0, 0, 5}));
}

TEST_F(PickWorld, SwitchedOffModelsAreNotPicked) {
    const Entity cube = model(Mat4{}, BuiltinMesh::Cube);
    world.insert(cube, zuv_gamesys::DisabledFeatures{{"Model"}});
    EXPECT_FALSE(pick({0, 0, 5}));
}

Terrain flat_terrain() {
    Terrain t;
    t.size = 10.0f;
    t.resolution = 3;
    // The resolution counts points per side, so 3 needs 3 * 3 = 9 heights.
    t.heights.assign(9, 0.0f);
    return t;
}

TEST_F(PickWorld, TerrainHitsInWorldSpace) {
    const Entity ground = spawn(at(0, -2, 0) * zuv_render::scale_matrix(2, 2, 2));
    world.insert(ground, flat_terrain());
    const auto hit =
        zuv_render::raycast_terrain(world, ground, flat_terrain(), {{1, 3, 1}, {0, -1, 0}});
    EXPECT_EQ(hit.hit, 1u);
    // The distance is in world units. In the terrain's own space, scaled by 2, the ray starts only
    // 2.5 above the ground, but the result must be 3 - (-2) = 5.
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    expect_vec(hit.point, {1, -2, 1}, 1e-4f);
    EXPECT_EQ(pick({1, 3, 1}, {0, -1, 0}), ground);

    // Malformed grids (from a damaged scene file) are never hit.
    Terrain short_list = flat_terrain();
    // Four heights cannot fill the 3 by 3 grid, so reading by resolution would run past the list.
    // A resolution of 1 has no cell between its points.
    short_list.heights.resize(4);
    Terrain single = flat_terrain();
    single.resolution = 1;
    for (const Terrain& bad : {short_list, single}) {
        EXPECT_EQ(zuv_render::raycast_terrain(world, ground, bad, {{1, 3, 1}, {0, -1, 0}}).hit, 0u);
    }
    // The new entity has no GlobalTransform, and the raycast then reports no hit instead of
    // assuming the identity.
    EXPECT_EQ(
        zuv_render::raycast_terrain(world, world.spawn(), flat_terrain(), {{1, 3, 1}, {0, -1, 0}})
            .hit,
        0u);
}

TEST(IsModelAssetPath, Names) {
    struct Case {
        const char* path;
        bool expected;
    };
    // The extension is compared without regard to case and must end the path. A name that consists
    // only of the extension does not count, nor does a path that ends in a slash.
    const Case cases[] = {
        {"models/Tree.ZMODEL", true},   {"tree.zmodel", true},
        {"models/.zmodel", false},      {"models/tree.zmodel.bak", false},
        {"models/tree", false},         {"models/..", false},
        {"models/tree.zmodel/", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zuv_render::is_model_asset_path(c.path), c.expected) << c.path;
}

TEST(GrassGrid, CellCountsAndRefusals) {
    struct Case {
        const char* what;
        float size;
        std::uint32_t resolution;
        Mat4 matrix;
        float spacing;
        std::optional<zuv_render::GrassGrid> grid;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each axis gets its scaled size divided by the spacing, rounded up: 10 / 3 gives 4. The total
    // is capped at 16384 cells, so 200 by 200 shrinks to 128 by 128. The long strip would be
    // 200000 by 2 and ends as 16384 by 1, as no axis may fall below one cell.
    const Case cases[] = {
        {"small", 10, 65, Mat4{}, 1.0f, zuv_render::GrassGrid{10, 10}},
        {"scaled axes", 10, 65, zuv_render::scale_matrix(2, 1, 0.5f), 1.0f,
         zuv_render::GrassGrid{20, 5}},
        {"rounded up", 10, 65, Mat4{}, 3.0f, zuv_render::GrassGrid{4, 4}},
        {"shrunk to the cap", 100, 65, Mat4{}, 0.5f, zuv_render::GrassGrid{128, 128}},
        {"long strip", 100, 65, zuv_render::scale_matrix(1000, 1, 0.01f), 0.5f,
         zuv_render::GrassGrid{16384, 1}},
        {"zero spacing", 10, 65, Mat4{}, 0.0f, std::nullopt},
        {"NaN spacing", 10, 65, Mat4{}, nan, std::nullopt},
        {"resolution 1", 10, 1, Mat4{}, 1.0f, std::nullopt},
        {"zero size", 0, 65, Mat4{}, 1.0f, std::nullopt},
        {"flattened matrix", 10, 65, zuv_render::scale_matrix(1, 0, 1), 1.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terrain t;
        t.size = c.size;
        t.resolution = c.resolution;
        EXPECT_EQ(zuv_render::grass_grid(t, c.matrix, c.spacing), c.grid);
    }
}

TEST(ModelBounds, ObjFilesAreReadThroughTheProject) {
    zuv_render::testing::TempProject project;
    project.write("models/box.obj", "v -1 0 2\nv 3 -4 0\nv 0 1 -1\nf 1 2 3\n");
    // This file exists and is valid, so the refusal of "../outside.obj" below can only come from
    // its place outside the project root.
    project.write("outside.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    World world;
    EXPECT_FALSE(zuv_render::model_bounds(world, "models/box.obj"));  // no project resources
    // The root is the models folder, so the same file is now called "box.obj" without the folder.
    world.insert_resource(
        zuv_resource::Resources{zuv_resource::ProjectResources(project.path() / "models")});
    const auto bounds = zuv_render::model_bounds(world, "box.obj");
    ASSERT_TRUE(bounds);
    // These are the smallest and largest values per axis over the three vertices, which come from
    // different vertices: the lowest y is from the second and the lowest z from the third.
    EXPECT_EQ(*bounds, (zuv_render::Aabb{{-1, -4, -1}, {3, 1, 2}}));
    EXPECT_FALSE(zuv_render::model_bounds(world, "../outside.obj"));
    EXPECT_FALSE(zuv_render::model_bounds(world, "missing.obj"));
    EXPECT_FALSE(zuv_render::model_bounds(world, ""));
}

}  // namespace
