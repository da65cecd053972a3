/*
 * Checks grass from its numbers up to whole frames: first the plain functions that read settings
 * and count, size and place clumps, then the installed module on a real App with project files on
 * disk. GrassApp is the shared bench: it writes the Circuit, installs the module and offers
 * helpers that spawn surfaces, run a frame and find the grass among a surface's children. Several
 * table tests build a new GrassApp per case, since entities, Console lines and readiness would
 * otherwise carry over. The module tests make their changes between frames and look at the result
 * after the next one.
 */
#include "zuv_engine/grass.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shader_project.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

using zuv_base::Mat4;
using zuv_base::Quat;
using zuv_base::Vec3;
using zuv_core::App;
using zuv_ecs::Entity;
using zuv_engine::Readiness;
using zuv_engine::grass::GrassController;
using zuv_engine::grass::GrassSettings;
using zuv_engine::grass::GrassState;
using zuv_engine::grass::SurfaceTriangle;
using zuv_engine::testing::ShaderProject;
using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::Model;
using zuv_gamesys::terrain::Terrain;
using zuv_scene::Transform;

zuv_json::Object object_of(std::string_view json) {
    auto value = zuv_json::Value::parse(json);
    EXPECT_TRUE(value.has_value()) << json;
    if (!value || !value->is_object()) return {};
    return *value->if_object();
}

Model model_of(BuiltinMesh mesh, std::string asset = {}) {
    Model model;
    model.mesh = mesh;
    model.mesh_asset = std::move(asset);
    return model;
}

// The translation column is left out, so this carries edges and directions, not points. `at` takes
// the column first: m.at(1, 0) is what y adds to x.
Vec3 mul3(const Mat4& m, Vec3 v) {
    return {m.at(0, 0) * v.x + m.at(1, 0) * v.y + m.at(2, 0) * v.z,
            m.at(0, 1) * v.x + m.at(1, 1) * v.y + m.at(2, 1) * v.z,
            m.at(0, 2) * v.x + m.at(1, 2) * v.y + m.at(2, 2) * v.z};
}

// Rotates v by a unit quaternion without building a matrix. A quarter turn about +Y, q = (0,
// 0.707, 0, 0.707), on (1, 0, 0) gives t = (0, 0, -1.414); t * w adds (0, 0, -1), the last cross
// product adds (-1, 0, 0), and the sum is (0, 0, -1).
Vec3 rotate(Quat q, Vec3 v) {
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = zuv_base::cross(u, v) * 2.0f;
    return v + t * q.w + zuv_base::cross(u, t);
}

// ---- Settings and the sampler's numbers ------------------------------------

TEST(GrassSettings, DefaultsAndClamps) {
    EXPECT_EQ(zuv_engine::grass::read_grass_settings({}), (GrassSettings{8, 8, 0.8, 1.0}));
    // In the expected values rows and columns come first, then spacing and length. A value of the
    // wrong kind leaves the default, while one out of range goes to the nearest bound. Rows take
    // integers alone, so 3.0 is refused; 9223372036854775807 is the largest 64-bit signed integer
    // and becomes 16, one more no longer fits and gives 8.
    struct Case {
        const char* json;
        GrassSettings expected;
    } const cases[] = {
        {R"({"rows": 2.5})", {8, 8, 0.8, 1.0}},
        {R"({"rows": 3.0})", {8, 8, 0.8, 1.0}},
        {R"({"rows": -3})", {1, 8, 0.8, 1.0}},
        {R"({"rows": 0})", {1, 8, 0.8, 1.0}},
        {R"({"rows": 100})", {16, 8, 0.8, 1.0}},
        {R"({"rows": 9223372036854775807})", {16, 8, 0.8, 1.0}},
        {R"({"rows": 9223372036854775808})", {8, 8, 0.8, 1.0}},
        {R"({"rows": "4"})", {8, 8, 0.8, 1.0}},
        {R"({"columns": 5})", {8, 5, 0.8, 1.0}},
        {R"({"spacing": 0})", {8, 8, 0.1, 1.0}},
        {R"({"spacing": 11})", {8, 8, 10.0, 1.0}},
        {R"({"spacing": 2})", {8, 8, 2.0, 1.0}},
        {R"({"length": "long"})", {8, 8, 0.8, 1.0}},
        {R"({"length": 9})", {8, 8, 0.8, 5.0}},
        {R"({"length": 0.05})", {8, 8, 0.8, 0.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(zuv_engine::grass::read_grass_settings(object_of(c.json)), c.expected);
    }
}

TEST(GrassSampler, ClumpCountAndSize) {
    // The count is ceil(area / spacing squared), raised to at least 3, then multiplied by rows and
    // columns and capped at 256. The raise comes before the product: the default grid gives 3 x 64
    // = 192, not 2 x 64 = 128. Area 10 at 0.5 gives 10 / 0.25 = 40.
    struct Case {
        double area, spacing;
        std::uint64_t rows, columns, count;
    } const cases[] = {
        {1.0, 0.8, 1, 1, 3},      // ceil(1 / 0.64) = 2, raised to 3
        {6.0, 0.8, 1, 1, 10},     // ceil(6 / 0.64)
        {1.0, 0.8, 8, 8, 192},    // the default settings
        {1.0, 0.8, 16, 16, 256},  // 768 asked, capped
        {10.0, 0.5, 1, 1, 40},   {1000.0, 0.1, 1, 1, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_EQ(zuv_engine::grass::clump_count(c.area, c.spacing, c.rows, c.columns), c.count);
    }
    // The size grows with the square root of the area, so four times the area doubles it. Area
    // 1000 would give about 4.94 and is held at 1.
    EXPECT_FLOAT_EQ(zuv_engine::grass::clump_size(1.0), 0.15625f);
    EXPECT_FLOAT_EQ(zuv_engine::grass::clump_size(4.0), 0.3125f);
    EXPECT_FLOAT_EQ(zuv_engine::grass::clump_size(1000.0), 1.0f);
}

TEST(GrassSampler, RadicalInverse) {
    // The digits of `i` in the base are mirrored behind the point. In base 3, 5 is written 12,
    // which becomes 0.21, or 2/3 + 1/9; in base 2, 3 is 11 and becomes 0.11, or 0.75.
    struct Case {
        std::uint64_t i;
        std::uint32_t base;
        float expected;
    } const cases[] = {
        {1, 2, 0.5f},  {1, 3, 1.0f / 3.0f}, {1, 5, 0.2f},
        {2, 2, 0.25f}, {3, 2, 0.75f},       {5, 3, 2.0f / 3.0f + 1.0f / 9.0f},
        {0, 2, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(zuv_engine::grass::radical_inverse(c.i, c.base), c.expected);
}

TEST(GrassSampler, KeepsOnlyUsableTrianglesWithRunningWorldArea) {
    const std::array<Vec3, 3> triangles[] = {
        {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, -1}},  // area 0.5
        {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}},   // degenerate
        {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 2, 0}},   // area 2
    };
    // Doubling the edges multiplies an area by four, so 0.5 and 2 become 2 and 8, and the running
    // sum 0.5, 2.5 becomes 2, 10. That shows the areas are measured in world space.
    Mat4 doubled = Mat4::identity();
    doubled.at(0, 0) = doubled.at(1, 1) = doubled.at(2, 2) = 2.0f;
    struct Case {
        const char* what;
        Mat4 matrix;
        double first, second;
    } const cases[] = {
        {"identity", Mat4::identity(), 0.5, 2.5},
        {"scaled by 2", doubled, 2.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto kept = zuv_engine::grass::surface_triangles(triangles, c.matrix);
        // The middle triangle has its three points on one line and is dropped; it must add neither
        // an entry nor area to the sum.
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_DOUBLE_EQ(kept[0].cumulative_area, c.first);
        EXPECT_DOUBLE_EQ(kept[1].cumulative_area, c.second);
        EXPECT_EQ(kept[0].normal, (Vec3{0, 1, 0}));
        EXPECT_EQ(kept[1].normal, (Vec3{0, 0, 1}));
    }
}

// Every clump stands on its triangle, along the world normal, with world
// size g on each axis, whatever the surface's scale and turn.
TEST(GrassSampler, PlacementsFollowTheWorldSurface) {
    // A unit-area triangle facing +Z in local space.
    const std::array<Vec3, 3> triangle[] = {{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 2, 0}}};
    // Uneven scale together with a turn is the hard case: lengths change differently by direction,
    // so each axis of a clump needs its own correction. The translation should not show in the
    // placements, which are in the surface's own space.
    Transform stretched;
    stretched.scale = {2, 1, 3};
    stretched.rotation = zuv_scene::rotation_from_degrees(30, 45, 0);
    stretched.translation = {5, 6, 7};
    Transform doubled;
    doubled.scale = {2, 2, 2};
    const Mat4 matrices[] = {Mat4::identity(), doubled.to_matrix(), stretched.to_matrix()};
    for (const Mat4& m : matrices) {
        const auto kept = zuv_engine::grass::surface_triangles(triangle, m);
        ASSERT_EQ(kept.size(), 1u);
        const double area = kept[0].cumulative_area;
        const GrassSettings settings{1, 1, 0.8, 1.0};
        const auto placements = zuv_engine::grass::place_clumps(kept, m, settings);
        ASSERT_EQ(placements.size(), zuv_engine::grass::clump_count(area, 0.8, 1, 1));
        const float g = zuv_engine::grass::clump_size(area);
        // The normal is rebuilt from the transformed edges. Carrying the local normal through the
        // matrix would not do in general, since under an uneven scale it can tilt away from the
        // right angle to the surface.
        const Vec3 world_normal = zuv_base::normalize(
            zuv_base::cross(mul3(m, kept[0].b - kept[0].a), mul3(m, kept[0].c - kept[0].a)));
        for (const Transform& p : placements) {
            // The triangle lies in the local plane z = 0 with corners (0, 0), (1, 0) and (0, 2),
            // so a point inside has x and y of at least 0 and 2x + y of at most 2.
            EXPECT_NEAR(p.translation.z, 0.0f, 1e-6f);
            EXPECT_GE(p.translation.x, -1e-6f);
            EXPECT_GE(p.translation.y, -1e-6f);
            EXPECT_LE(p.translation.x * 2.0f + p.translation.y,
                      2.0f + 1e-5f);  // inside the triangle
            const Vec3 up = zuv_base::normalize(mul3(m, rotate(p.rotation, {0, 1, 0})));
            EXPECT_NEAR(zuv_base::dot(up, world_normal), 1.0f, 1e-5f);
            const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            const float scales[3] = {p.scale.x, p.scale.y, p.scale.z};
            // The surface's matrix stretches a clump's axes, and the clump's own scale has to undo
            // it. For the doubled surface the area is 4 and g is 0.3125; each axis grows to length
            // 2, so the scale must be 0.15625.
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(zuv_base::length(mul3(m, rotate(p.rotation, axes[k]))) * scales[k], g,
                            1e-5f);
            }
        }
    }
}

TEST(GrassSampler, FirstClumpUsesTheFirstLowDiscrepancyPoint) {
    // On an upward plane triangle the alignment is the identity, so the
    // rotation is the yaw alone: 2 pi x 0.2 about +Y.
    const std::array<Vec3, 3> triangle[] = {{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, -1}}};
    const auto kept = zuv_engine::grass::surface_triangles(triangle, Mat4::identity());
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].normal, (Vec3{0, 1, 0}));
    const auto placements =
        zuv_engine::grass::place_clumps(kept, Mat4::identity(), GrassSettings{1, 1, 0.8, 1.0});
    ASSERT_FALSE(placements.empty());
    const Transform& first = placements[0];
    // The first clump uses index 1, whose mirrored digits in bases 2, 3 and 5 are 1/2, 1/3 and
    // 1/5. The yaw is 0.2 of a full turn, 72 degrees, and a quaternion stores the sine and cosine
    // of half of it, 36 degrees.
    const float half = static_cast<float>(M_PI) * 0.2f;
    EXPECT_NEAR(first.rotation.y, std::sin(half), 1e-6f);
    EXPECT_NEAR(first.rotation.w, std::cos(half), 1e-6f);
    // p = (1 - sqrt(.5)) a + sqrt(.5)(2/3) b + sqrt(.5)(1/3) c
    const float r = std::sqrt(0.5f);
    EXPECT_NEAR(first.translation.x, r * 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(first.translation.z, -r / 3.0f, 1e-6f);
}

TEST(GrassRequests, MetricsToleranceAndEquality) {
    using zuv_engine::grass::metrics_close;
    // The cases bracket a tolerance of about 0.0001 that grows with the number: near 1 a
    // difference of 0.0002 is too much, while near 1000 a difference of 0.05 is accepted and 0.2
    // is not.
    const zuv_engine::grass::Metric base{1, 1, 1, 0, 0, 0};
    EXPECT_TRUE(metrics_close(base, {1.00005f, 1, 1, 0, 0, 0.00005f}));
    EXPECT_FALSE(metrics_close(base, {1.0002f, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(metrics_close({1000, 1, 1, 0, 0, 0}, {1000.05f, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(metrics_close({1000, 1, 1, 0, 0, 0}, {1000.2f, 1, 1, 0, 0, 0}));
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN matches a NaN in the same place, so a surface with a broken scale compares equal from
    // frame to frame and is not treated as changed.
    EXPECT_TRUE(metrics_close({nan, 1, 1, nan, nan, 0}, {nan, 1, 1, nan, nan, 0}));
    EXPECT_FALSE(metrics_close({nan, 1, 1, 0, 0, 0}, base));

    Transform turned;
    turned.rotation = zuv_scene::rotation_from_degrees(10, 70, -30);
    turned.translation = {9, 9, 9};
    // Turning and moving leave the metric as it is, which is why the grass of a surface that only
    // moves can be kept.
    EXPECT_TRUE(metrics_close(zuv_engine::grass::surface_metric(turned.to_matrix()),
                              zuv_engine::grass::surface_metric(Mat4::identity())));
}

// ---- The module ------------------------------------------------------------

struct GrassApp {
    // The Circuit's files are written and the Resources pointed at them before the module is
    // installed. The scene module is not added here, so its propagate_transforms is not there to
    // refresh the world matrices.
    GrassApp() {
        project.install_grass_circuit();
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        app.world.insert_resource(
            zuv_resource::Resources{zuv_resource::ProjectResources(project.path())});
        zuv_engine::grass::install(app);
    }

    // One row and one column keep the clump count low: a unit cube gets 10 clumps this way, where
    // the default 8 x 8 would reach the cap of 256.
    Entity spawn_surface(std::string_view grass = R"({"rows": 1, "columns": 1})") {
        const Entity e = zuv_scene::spawn_named(app.world, "surface", Transform{});
        set_grass(e, grass);
        return e;
    }
    void set_grass(Entity e, std::string_view grass) {
        // The text is pasted in as raw JSON, so a caller can pass a value that is not an object,
        // such as true. The doubled braces are how fmt writes a literal one. The new ExtraData
        // replaces the whole component, other keys included.
        app.world.insert(
            e, zuv_gamesys::ExtraData{object_of(fmt::format(R"({{"grass": {}}})", grass))});
    }
    void set_pose(Entity e, const Transform& t) {
        app.world.insert(e, t);
        // The world matrix written here is the local one, which is right for a root and stale for
        // a child until transforms are propagated.
        app.world.insert(e, zuv_scene::GlobalTransform{t.to_matrix()});
    }
    Entity spawn_model(Model model = model_of(BuiltinMesh::Plane)) {
        const Entity e = spawn_surface();
        app.world.insert(e, std::move(model));
        return e;
    }

    // The surface's grass entities (normally none or one).
    std::vector<Entity> grass_of(Entity surface) const {
        std::vector<Entity> out;
        for (Entity child : zuv_scene::children_of(app.world, surface)) {
            if (app.world.has<GrassController>(child)) out.push_back(child);
        }
        return out;
    }
    Entity only_grass(Entity surface) const {
        const std::vector<Entity> grass = grass_of(surface);
        // An ASSERT cannot be used in a function that returns a value, so a wrong count is
        // recorded and an empty Entity may come back.
        EXPECT_EQ(grass.size(), 1u);
        return grass.empty() ? Entity{} : grass.front();
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto& line : app.world.resource<zuv_core::Console>()->lines()) {
            if (line.source == "grass" && line.level == zuv_core::ConsoleLevel::Warning)
                out.push_back(line.text);
        }
        return out;
    }
    Readiness readiness() const { return app.world.resource<GrassState>()->readiness; }
    std::size_t grass_entity_count() const { return app.world.query<GrassController>().size(); }
    void frame() { app.update(0.016f); }

    // Declared before `app`, so the project is destroyed after it.
    ShaderProject project;
    App app;
};

// Inheriting the bench lets a test call its helpers directly; a test may still build further
// GrassApp objects, each with a project and an App of its own.
class GrassModuleTest : public ::testing::Test, public GrassApp {};

TEST_F(GrassModuleTest, RegistersItsSystems) {
    // The pass may be paused, the stop system in Last may not: it has to run in the very frames
    // the pass misses in order to notice that play has stopped.
    ASSERT_EQ(app.stage_systems(zuv_core::Stage::PreUpdate).size(), 1u);
    EXPECT_EQ(app.stage_systems(zuv_core::Stage::PreUpdate)[0].name, "shader_grass");
    EXPECT_TRUE(app.stage_systems(zuv_core::Stage::PreUpdate)[0].pausable);
    ASSERT_EQ(app.stage_systems(zuv_core::Stage::Last).size(), 1u);
    EXPECT_EQ(app.stage_systems(zuv_core::Stage::Last)[0].name, "shader_grass_stop");
    EXPECT_FALSE(app.stage_systems(zuv_core::Stage::Last)[0].pausable);
    EXPECT_EQ(readiness(), Readiness::Unchecked);
}

TEST_F(GrassModuleTest, TerrainGetsTerrainGrass) {
    const Entity surface = spawn_surface(R"({"spacing": 0.5, "length": 2})");
    Terrain terrain;
    terrain.resolution = 3;
    terrain.heights.assign(9, 0.0f);
    app.world.insert(surface, terrain);
    app.world.insert(surface, Model{});  // a terrain wins over a model
    frame();

    EXPECT_EQ(readiness(), Readiness::Ready);
    const Entity grass = only_grass(surface);
    EXPECT_EQ(app.world.get_cloned<zuv_scene::Name>(grass)->value, "Grass (runtime)");
    EXPECT_EQ(app.world.get_cloned<Transform>(grass), Transform{});
    EXPECT_TRUE(app.world.has<zuv_scene::GlobalTransform>(grass));
    EXPECT_EQ(
        app.world.get_cloned<zuv_render::TerrainGrass>(grass),
        (zuv_render::TerrainGrass{"circuits/zuv.shader/grass/grass.spv", surface, 0.5f, 2.0f}));
    // Terrain is covered by a single entity with a TerrainGrass component, so no clump copies hang
    // below it.
    EXPECT_TRUE(zuv_scene::children_of(app.world, grass).empty());
    EXPECT_TRUE(warnings().empty());
}

TEST_F(GrassModuleTest, MalformedTerrainGetsNoGrass) {
    // The number of heights has to be the square of the resolution, with at least two points a
    // side. A resolution of 1 with 1 height has the right number and still fails; 4 asks for 16
    // heights and gets 15.
    struct Case {
        const char* what;
        std::uint32_t resolution;
        std::size_t heights;
    } const cases[] = {
        {"one point a side", 1, 1}, {"no points", 0, 0}, {"short height list", 4, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrassApp t;
        const Entity surface = t.spawn_surface();
        Terrain terrain;
        terrain.resolution = c.resolution;
        terrain.heights.assign(c.heights, 0.0f);
        t.app.world.insert(surface, terrain);
        t.frame();
        EXPECT_TRUE(t.grass_of(surface).empty());
        EXPECT_TRUE(t.app.world.query<zuv_render::TerrainGrass>().empty());
    }

    // A terrain that breaks later loses the grass it had.
    const Entity surface = spawn_surface();
    Terrain terrain;
    terrain.resolution = 2;
    terrain.heights.assign(4, 0.0f);
    app.world.insert(surface, terrain);
    frame();
    ASSERT_EQ(grass_of(surface).size(), 1u);
    // Three heights are left for a 2 x 2 terrain, so the grass made in the frame before must go.
    terrain.heights.pop_back();
    app.world.insert(surface, terrain);
    frame();
    EXPECT_EQ(grass_entity_count(), 0u);
}

TEST_F(GrassModuleTest, OtherSurfacesGetTheFieldScript) {
    // This surface has neither Terrain nor Model. The 20 columns are above the limit and reach the
    // script as 16.
    const Entity surface =
        spawn_surface(R"({"rows": 3, "columns": 20, "spacing": 0.25, "length": 1.5})");
    frame();
    auto script = app.world.get_cloned<zuv_gamesys::Script>(only_grass(surface));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->path, "circuits/zuv.shader/grass/GrassField.x");
    using zuv_gamesys::FieldValue;
    // The kinds count as well as the numbers: rows and columns are 64-bit integers, spacing and
    // length are floating-point.
    EXPECT_EQ(script->values,
              (std::map<std::string, FieldValue>{{"Columns", FieldValue{std::int64_t{16}}},
                                                 {"Length", FieldValue{1.5}},
                                                 {"Rows", FieldValue{std::int64_t{3}}},
                                                 {"Spacing", FieldValue{0.25}}}));

    // The compiled script is preferred when the Circuit has it.
    GrassApp t;
    t.project.write("circuits/zuv.shader/grass/GrassField.zx", "compiled");
    const Entity other = t.spawn_surface();
    t.frame();
    EXPECT_EQ(t.app.world.get_cloned<zuv_gamesys::Script>(t.only_grass(other))->path,
              "circuits/zuv.shader/grass/GrassField.zx");
}

TEST_F(GrassModuleTest, ModelIsCoveredWithClumpCopies) {
    const Entity surface = spawn_model(model_of(BuiltinMesh::Cube));  // area 6: ten clumps at 1 x 1
    set_grass(surface, R"({"rows": 1, "columns": 1, "length": 2})");
    frame();
    ASSERT_TRUE(warnings().empty()) << warnings().front();
    const Entity grass = only_grass(surface);
    const std::vector<Entity> clumps = zuv_scene::children_of(app.world, grass);
    ASSERT_EQ(clumps.size(), 10u);
    const float g = zuv_engine::grass::clump_size(6.0);
    for (Entity clump : clumps) {
        EXPECT_EQ(app.world.get_cloned<zuv_scene::Name>(clump)->value, "Clump");
        // A clump hangs below the grass entity, so it must not keep the marker of a root.
        EXPECT_FALSE(app.world.has<zuv_scene::RootOrder>(clump));
        const std::vector<Entity> blades = zuv_scene::children_of(app.world, clump);
        ASSERT_EQ(blades.size(), 1u);
        EXPECT_EQ(app.world.get_cloned<zuv_scene::Name>(blades[0])->value, "Blades");
        const Transform t = *app.world.get_cloned<Transform>(clump);
        EXPECT_NEAR(t.scale.x, g, 1e-6f);
        EXPECT_NEAR(t.scale.y, g * 2.0f, 1e-6f);  // stretched by the blade length
        // On the cube's surface: some coordinate at +-0.5.
        const float extent = std::max(
            {std::fabs(t.translation.x), std::fabs(t.translation.y), std::fabs(t.translation.z)});
        EXPECT_NEAR(extent, 0.5f, 1e-6f);
    }
}

// The world matrix its chain of local transforms makes, composed as a whole
// propagation composes it.
Mat4 chained(const zuv_ecs::World& world, Entity e) {
    const Mat4 local = world.get_cloned<Transform>(e)->to_matrix();
    const std::optional<zuv_scene::Parent> parent = world.get_cloned<zuv_scene::Parent>(e);
    // The parent's matrix stands on the left, so the child's own transform is applied first; a
    // root ends the recursion with the identity.
    return (parent ? chained(world, parent->entity) : Mat4::identity()) * local;
}

void expect_near(const Mat4& actual, const Mat4& expected) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // The margin grows with the expected value but does not drop below 0.00001, so an
            // element near 0 is not held to an impossible precision: 40 may be off by 0.0004.
            const float e = expected.at(c, r);
            EXPECT_NEAR(actual.at(c, r), e, 1e-5f * std::max(1.0f, std::fabs(e)))
                << "column " << c << ", row " << r;
        }
    }
}

// The pass brings the world's transforms up to date once before its first
// surface and once after its last, not once per surface: each model is
// covered by its surface's world matrix even when the pass starts with
// stale ones, and at the end every GlobalTransform, the new grass's too, is
// what its chain of local transforms makes it.
TEST_F(GrassModuleTest, ThePassLeavesEveryGlobalTransformUpToDate) {
    const auto pose = [](Vec3 at, Vec3 degrees, Vec3 scale) {
        return Transform{at, zuv_scene::rotation_from_degrees(degrees), scale};
    };
    // A turned, stretched level holding a hill with a rock on it, a root
    // plane beside it, and a field-script surface on the rock; each pose's
    // GlobalTransform is its local matrix alone until something propagates.
    const Entity level = zuv_scene::spawn_named(app.world, "level", Transform{});
    set_pose(level, pose({0, 2, 0}, {0, 30, 0}, {2, 1, 3}));
    const Entity hill = spawn_model(model_of(BuiltinMesh::Cube));
    zuv_scene::set_parent(app.world, hill, level);
    // The pose comes after the parent link, so the stale matrix from set_pose is what the pass
    // starts with.
    set_pose(hill, pose({4, 0, 1}, {10, 0, 0}, {1, 0.5f, 2}));
    const Entity rock = spawn_model(model_of(BuiltinMesh::Cube));
    zuv_scene::set_parent(app.world, rock, hill);
    set_pose(rock, pose({0, 1, 0}, {0, 0, 45}, {0.5f, 0.5f, 0.5f}));
    const Entity plane = spawn_model(model_of(BuiltinMesh::Plane));
    set_pose(plane, pose({-3, 0, 0}, {0, 0, 0}, {4, 1, 4}));
    const Entity field = spawn_surface();
    zuv_scene::set_parent(app.world, field, rock);

    frame();
    ASSERT_TRUE(warnings().empty()) << warnings().front();
    for (Entity e : app.world.query<Transform>()) {
        SCOPED_TRACE(app.world.get_cloned<zuv_scene::Name>(e)->value);
        expect_near(app.world.get_cloned<zuv_scene::GlobalTransform>(e)->matrix,
                    chained(app.world, e));
    }
    EXPECT_TRUE(app.world.has<zuv_gamesys::Script>(only_grass(field)));

    // Each model's clumps are the sampler's placements for its world matrix.
    for (const Entity surface : {hill, rock, plane}) {
        SCOPED_TRACE(surface.index);
        const zuv_render::ShapeMesh mesh =
            zuv_render::build_shape_mesh(app.world.get_cloned<Model>(surface)->mesh);
        std::vector<std::array<Vec3, 3>> triangles;
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            std::array<Vec3, 3> t;
            for (std::size_t k = 0; k < 3; ++k) {
                const auto& p = mesh.vertices[mesh.indices[i + k]].position;
                t[k] = {p[0], p[1], p[2]};
            }
            triangles.push_back(t);
        }
        // The matrix comes from the chain of local transforms, not from the stored
        // GlobalTransform. Had the pass covered a surface with a stale matrix, its clumps would
        // differ from these.
        const Mat4 m = chained(app.world, surface);
        const std::vector<Transform> expected = zuv_engine::grass::place_clumps(
            zuv_engine::grass::surface_triangles(triangles, m), m, GrassSettings{1, 1, 0.8, 1.0});
        const std::vector<Entity> clumps = zuv_scene::children_of(app.world, only_grass(surface));
        ASSERT_EQ(clumps.size(), expected.size());
        for (std::size_t i = 0; i < clumps.size(); ++i) {
            expect_near(app.world.get_cloned<Transform>(clumps[i])->to_matrix(),
                        expected[i].to_matrix());
        }
    }
}

TEST_F(GrassModuleTest, GrassIsKeptUntilTheRequestChanges) {
    const Entity terrain_surface = spawn_surface();
    Terrain terrain;
    terrain.resolution = 2;
    terrain.heights.assign(4, 0.0f);
    app.world.insert(terrain_surface, terrain);
    const Entity model_surface = spawn_model();
    frame();
    Entity terrain_grass = only_grass(terrain_surface);
    Entity model_grass = only_grass(model_surface);

    auto expect_kept = [&](const char* what, bool kept) {
        SCOPED_TRACE(what);
        frame();
        const Entity now_terrain = only_grass(terrain_surface);
        const Entity now_model = only_grass(model_surface);
        EXPECT_EQ(now_terrain == terrain_grass && now_model == model_grass, kept);
        EXPECT_EQ(app.world.is_alive(terrain_grass) && app.world.is_alive(model_grass), kept);
        EXPECT_EQ(grass_entity_count(), 2u);
        terrain_grass = now_terrain;
        model_grass = now_model;
    };

    expect_kept("nothing changed", true);

    Transform moved;
    moved.translation = {3, 4, 5};
    moved.rotation = zuv_scene::rotation_from_degrees(0, 60, 20);
    set_pose(terrain_surface, moved);
    set_pose(model_surface, moved);
    expect_kept("moved and turned", true);

    // Doubling the size changes the metric where the move did not, so the request is a new one.
    Transform scaled = moved;
    scaled.scale = {2, 2, 2};
    set_pose(terrain_surface, scaled);
    set_pose(model_surface, scaled);
    expect_kept("scaled", false);

    set_grass(terrain_surface, R"({"rows": 2, "columns": 1})");
    set_grass(model_surface, R"({"rows": 2, "columns": 1})");
    expect_kept("rows changed", false);

    terrain.heights[0] = 1.0f;
    app.world.insert(terrain_surface, terrain);
    app.world.insert(model_surface, model_of(BuiltinMesh::Cube));
    expect_kept("terrain content and model mesh changed", false);

    // The built-in cube has no animation frames to choose from, so a moving clock leaves its
    // request the same.
    Model animated = model_of(BuiltinMesh::Cube);
    animated.animation_clock = 3.0;
    app.world.insert(model_surface, animated);
    expect_kept("model clock moved", true);

    // The requests are unchanged here; it is the recorded entity being dead that has to bring new
    // grass.
    zuv_scene::despawn_recursive(app.world, terrain_grass);
    zuv_scene::despawn_recursive(app.world, model_grass);
    expect_kept("grass despawned by someone else", false);
}

TEST_F(GrassModuleTest, GrassGoesWhenTheSurfaceStopsAsking) {
    struct Case {
        const char* what;
        void (*change)(GrassApp&, Entity);
    } const cases[] = {
        {"grass value not an object", [](GrassApp& t, Entity e) { t.set_grass(e, "true"); }},
        {"grass value a list", [](GrassApp& t, Entity e) { t.set_grass(e, "[1]"); }},
        {"feature switched off",
         [](GrassApp& t, Entity e) {
             t.app.world.insert(e, zuv_gamesys::DisabledFeatures{{"Grass"}});
         }},
        {"inactive", [](GrassApp& t, Entity e) { t.app.world.insert(e, zuv_scene::Inactive{}); }},
        {"inactive ancestor",
         [](GrassApp& t, Entity e) {
             const Entity parent = zuv_scene::spawn_named(t.app.world, "p", Transform{});
             t.app.world.insert(parent, zuv_scene::Inactive{});
             zuv_scene::set_parent(t.app.world, e, parent);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrassApp t;
        const Entity surface = t.spawn_model();
        t.frame();
        ASSERT_EQ(t.grass_of(surface).size(), 1u);
        c.change(t, surface);
        t.frame();
        EXPECT_EQ(t.grass_entity_count(), 0u);
        EXPECT_TRUE(t.app.world.resource<GrassState>()->surfaces.empty());
    }
}

TEST_F(GrassModuleTest, SurfaceWithoutTransformIsSkippedEveryFrame) {
    const Entity surface = app.world.spawn();
    app.world.insert(surface, zuv_gamesys::ExtraData{object_of(R"({"grass": {}})")});
    // A second frame shows that a surface with no Transform leaves no record behind and is simply
    // passed over again.
    frame();
    frame();
    EXPECT_EQ(grass_entity_count(), 0u);
    EXPECT_TRUE(app.world.resource<GrassState>()->surfaces.empty());
}

TEST_F(GrassModuleTest, CoveringFailuresWarnOnce) {
    const char* two_roots = R"({"version": 1, "entities": [{"id": 0}, {"id": 1}]})";
    // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value, so an id after it cannot be
    // given.
    const char* huge_id = R"({"version": 1, "entities": [{"id": 4294967295}]})";
    const char* empty = R"({"version": 1, "entities": []})";
    const char* prefix = "Cannot cover surface with grass: ";
    struct Case {
        const char* what;
        const char* prefab;  // null: the fixture's
        Model model;
        std::optional<Transform> pose;
        std::string message;
    };
    Transform flat;
    flat.scale = {1, 0, 1};
    Transform broken;
    broken.scale = {std::numeric_limits<float>::quiet_NaN(), 1, 1};
    // The triangle in this file has legs of 0.000001 and so an area of 5e-13, next to nothing.
    Model obj = model_of(BuiltinMesh::Cube, "meshes/speck.obj");
    Model missing = model_of(BuiltinMesh::Cube, "meshes/missing.obj");
    const Case cases[] = {
        {"two roots",
         two_roots,
         model_of(BuiltinMesh::Plane),
         {},
         "grass clump needs exactly one root"},
        {"no records",
         empty,
         model_of(BuiltinMesh::Plane),
         {},
         "grass clump needs exactly one root"},
        {"largest id", huge_id, model_of(BuiltinMesh::Plane), {}, "grass clump id overflow"},
        {"zero scale", nullptr, model_of(BuiltinMesh::Plane), flat,
         "model transform has zero or invalid scale"},
        {"NaN scale", nullptr, model_of(BuiltinMesh::Plane), broken,
         "model transform has zero or invalid scale"},
        {"no usable triangles", nullptr, obj, {}, "model has no usable surface triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrassApp t;
        if (c.prefab) t.project.write("circuits/zuv.shader/grass/GrassClump.zfab", c.prefab);
        // Too small to carry grass, though the reader keeps it.
        t.project.write("meshes/speck.obj", "v 0 0 0\nv 0.000001 0 0\nv 0 0.000001 0\nf 1 2 3\n");
        const Entity surface = t.spawn_model(c.model);
        if (c.pose) t.set_pose(surface, *c.pose);
        // Two frames, yet one warning is expected: the failed request stays on record with its
        // childless grass entity, so it is not tried again while it is unchanged.
        t.frame();
        t.frame();
        EXPECT_EQ(t.warnings(), std::vector<std::string>{prefix + c.message});
        const Entity grass = t.only_grass(surface);
        EXPECT_TRUE(zuv_scene::children_of(t.app.world, grass).empty());
        EXPECT_EQ(t.app.world.entities().size(), 2u);  // nothing half-spawned is left
    }

    // A read error passes through with its own context.
    GrassApp t;
    t.spawn_model(missing);
    t.frame();
    ASSERT_EQ(t.warnings().size(), 1u);
    EXPECT_TRUE(t.warnings()[0].starts_with(prefix)) << t.warnings()[0];
    EXPECT_NE(t.warnings()[0].find("meshes/missing.obj"), std::string::npos) << t.warnings()[0];
}

void write_floats(ShaderProject& project, std::string_view path,
                  const std::vector<Vec3>& positions) {
    std::string bytes;
    for (const Vec3& p : positions) {
        // Each vertex takes eight floats, 32 bytes, with the position in the first three; the
        // other five are the same for all vertices here.
        const float values[8] = {p.x, p.y, p.z, 0, 1, 0, 0, 0};
        bytes.append(reinterpret_cast<const char*>(values), sizeof(values));
    }
    project.write(path, bytes);
}

TEST_F(GrassModuleTest, ImportedModelUsesTheFrameOfItsClock) {
    // Two frames of one triangle each, the second lifted to y = 5.
    write_floats(project, "models/tri.zmodel.f0", {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}});
    write_floats(project, "models/tri.zmodel.f1", {{0, 5, 0}, {1, 5, 0}, {0, 5, -1}});
    // The clip runs at one frame a second, so a clock of 1.5 falls in frame 1. The frame files are
    // named relative to the model's own folder.
    project.write("models/tri.zmodel", R"({
  "materials": [{"color": [1, 1, 1, 1], "roughness": 0.5, "metallic": 0, "emission": [0, 0, 0]}],
  "frames": [["tri.zmodel.f0"], ["tri.zmodel.f1"]],
  "clips": [{"name": "lift", "fps": 1.0, "first": 0, "count": 2}],
  "bounds": [[0, 0, -1], [1, 5, 0]]
})");
    // With two frames, 2.5 passes the end and loops to frame 0 (2 mod 2), while 7 without looping
    // stays on frame 1. With no clock, or with animation off, frame 0 is used. The height of the
    // clumps tells which frame was covered.
    struct Case {
        const char* what;
        std::optional<double> clock;
        bool enabled, loop;
        float height;
    } const cases[] = {
        {"no clock", std::nullopt, true, true, 0.0f},
        {"clock 1.5", 1.5, true, true, 5.0f},
        {"clock 2.5 loops back", 2.5, true, true, 0.0f},
        {"clock 7 held at the end", 7.0, true, false, 5.0f},
        {"animation off", 1.5, false, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model model = model_of(BuiltinMesh::Cube, "models/tri.zmodel");
        model.animation_clock = c.clock;
        model.animation_enabled = c.enabled;
        model.animation_loop = c.loop;
        const Entity surface = spawn_model(model);
        frame();
        ASSERT_TRUE(warnings().empty()) << warnings().front();
        const std::vector<Entity> clumps = zuv_scene::children_of(app.world, only_grass(surface));
        // The triangle has area 0.5: ceil(0.5 / 0.64) is 1, raised to 3.
        ASSERT_EQ(clumps.size(), 3u);
        for (Entity clump : clumps) {
            EXPECT_FLOAT_EQ(app.world.get_cloned<Transform>(clump)->translation.y, c.height);
        }
        // The fixture is shared by the cases, so the surface goes, and its grass with it, before
        // the next one is spawned.
        zuv_scene::despawn_recursive(app.world, surface);
    }
}

TEST_F(GrassModuleTest, PausingRemovesAllGrassAndForgetsReadiness) {
    spawn_model();
    spawn_surface();
    frame();
    ASSERT_EQ(grass_entity_count(), 2u);

    // In a paused frame the pass is skipped. The frame before cleared `ran_this_frame` in its last
    // stage, so the stop system now finds it false and drops the state at once.
    app.paused = true;
    frame();
    EXPECT_EQ(grass_entity_count(), 0u);
    EXPECT_EQ(app.world.entities().size(), 2u);
    EXPECT_EQ(readiness(), Readiness::Unchecked);

    // Readiness is settled again at the next start of play.
    project.remove("circuits/zuv.shader/grass/GrassWind.x");
    app.paused = false;
    frame();
    EXPECT_EQ(readiness(), Readiness::NotReady);
    EXPECT_EQ(grass_entity_count(), 0u);
}

TEST_F(GrassModuleTest, NotReadyWithoutEveryCircuitFile) {
    struct Case {
        const char* what;
        const char* remove;  // null: take the resources away instead
        const char* add = nullptr;
        Readiness expected = Readiness::NotReady;
    } const cases[] = {
        {"no resources", nullptr},
        {"circuit check fails", "circuits.lock"},
        {"no clump prefab", "circuits/zuv.shader/grass/GrassClump.zfab"},
        {"no shader", "circuits/zuv.shader/grass/grass.spv"},
        {"no field script", "circuits/zuv.shader/grass/GrassField.x"},
        {"no wind script", "circuits/zuv.shader/grass/GrassWind.x"},
        {"compiled wind script instead", "circuits/zuv.shader/grass/GrassWind.x",
         "circuits/zuv.shader/grass/GrassWind.zx", Readiness::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrassApp t;
        if (c.remove) {
            t.project.remove(c.remove);
        } else {
            t.app.world.remove_resource<zuv_resource::Resources>();
        }
        // The content is a single letter: being there is enough for readiness, which does not look
        // inside the script.
        if (c.add) t.project.write(c.add, "x");
        const Entity surface = t.spawn_surface();
        t.frame();
        EXPECT_EQ(t.readiness(), c.expected);
        EXPECT_EQ(t.grass_of(surface).size(), c.expected == Readiness::Ready ? 1u : 0u);
    }
}

TEST_F(GrassModuleTest, ResetDespawnsRecordedGrass) {
    spawn_model();
    spawn_surface();
    frame();
    ASSERT_EQ(grass_entity_count(), 2u);
    // The state is taken out of the world and not just emptied, so the checks after drop_state
    // also ask that a fresh GrassState is back in place.
    std::optional<GrassState> state = app.world.remove_resource<GrassState>();
    ASSERT_TRUE(state);
    zuv_engine::grass::drop_state(app.world, std::move(*state));
    EXPECT_EQ(grass_entity_count(), 0u);
    EXPECT_EQ(app.world.entities().size(), 2u);
    EXPECT_TRUE(app.world.resource<GrassState>()->surfaces.empty());
    EXPECT_EQ(readiness(), Readiness::Unchecked);
}

}  // namespace
