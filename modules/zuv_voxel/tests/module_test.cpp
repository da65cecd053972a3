/*
 * Checks the voxel module from its JSON settings up to a running app. The settings and backdrop
 * tests call their functions directly, while the VoxelModuleTest fixture installs the module in an
 * App, describes worlds through ExtraData on entities and steps frames with app.update. Those
 * tests then look at VoxelState through run(), which is null whenever no world is running.
 */
#include "zuv_voxel/module.hpp"

#include <cmath>
#include <mutex>
#include <numbers>

#include <gtest/gtest.h>

#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_input/input.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_voxel/quat.hpp"

namespace zuv_voxel {
namespace {

using zuv_gamesys::scene_file::ExtraData;
using zuv_json::Value;

// Bad JSON marks the test as failed but lets it continue with an empty Value.
Value parse(std::string_view text) {
    auto v = Value::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : Value{};
}

TEST(VoxelSettings, ReadWithoutComplaint) {
    const VoxelSettings defaults = *VoxelSettings::from_json(parse("{}"));
    EXPECT_EQ(defaults, VoxelSettings{});
    EXPECT_EQ(defaults.view_distance, 9);
    EXPECT_FALSE(VoxelSettings::from_json(parse("5")));

    // Each lambda starts from the defaults and changes just the fields the JSON should affect, so
    // the comparison also proves that the other fields stayed untouched.
    const struct {
        const char* json;
        VoxelSettings expected;
    } cases[] = {
        {R"({"view_distance": 100})",
         [] {
             VoxelSettings s;
             s.view_distance = 24;
             return s;
         }()},
        {R"({"view_distance": 2.9})",
         [] {
             VoxelSettings s;
             // The fraction is cut off, not rounded: 2.9 gives 2.
             s.view_distance = 2;
             return s;
         }()},
        {R"({"view_distance": -5})",
         [] {
             VoxelSettings s;
             s.view_distance = 2;
             return s;
         }()},
        {R"({"seed": -1})",
         [] {
             VoxelSettings s;
             s.seed = 0;
             return s;
         }()},
        {R"({"seed": 1e20})",
         [] {
             VoxelSettings s;
             s.seed = 4294967295U;
             return s;
         }()},
        {R"({"seed": "7", "backdrop": 1})", VoxelSettings{}},
        {R"({"backdrop": false, "haven_radius": 3})",
         [] {
             VoxelSettings s;
             s.backdrop = false;
             s.haven_radius = 16;
             return s;
         }()},
        {R"({"spawn": [1, "a", 2, 3]})",
         [] {
             VoxelSettings s;
             // The string is dropped first, and the three numbers left over make a point.
             s.spawn = std::array{1.0f, 2.0f, 3.0f};
             return s;
         }()},
        {R"({"spawn": [1, 2]})", VoxelSettings{}},
        {R"({"spawn": [1, 2, 3, 4]})", VoxelSettings{}},
        {R"({"spawn": [1, 2, 1e300]})", VoxelSettings{}},
        // Far spawn points are brought within the world's usable range.
        {R"({"spawn": [3e9, -1e38, 2]})",
         [] {
             VoxelSettings s;
             s.spawn = std::array{kMaxSpawnCoordinate, -kMaxSpawnCoordinate, 2.0f};
             return s;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(*VoxelSettings::from_json(parse(c.json)), c.expected) << c.json;

    EXPECT_EQ(PlayerSettings::from_json(nullptr), PlayerSettings{});
    // One value above its range, one of the wrong kind and one below its range: they give the
    // maximum 40, the default true and the minimum 1.
    const Value player = parse(R"({"walk_speed": 100, "jetpack": "no", "reach": 0})");
    const PlayerSettings read = PlayerSettings::from_json(&player);
    EXPECT_EQ(read.walk_speed, 40.0f);
    EXPECT_EQ(read.reach, 1.0f);
    EXPECT_TRUE(read.jetpack);
    // Exact equality holds because the default travels as the double of the same float and narrows
    // back unchanged.
    EXPECT_EQ(read.sensitivity, 0.0022f);
}

// The voxel module in an App with the resources the runtime gives it.
struct VoxelModuleTest : ::testing::Test {
    zuv_core::App app;
    // An alias into `app`, which must be declared first so that it is constructed before the
    // reference binds.
    World& world = app.world;
    std::vector<std::string> logged;
    // Guards `logged`, as the sink may be called from a thread other than the test's.
    std::mutex log_mutex;

    void SetUp() override {
        world.insert_resource(zuv_core::Time{});
        world.insert_resource(zuv_core::Console{});
        world.insert_resource(zuv_input::Input{});
        world.insert_resource(zuv_render::Deformed{});
        // Without this system the parent and child transforms would not be propagated in this bare
        // App.
        app.stage_systems(zuv_core::Stage::PostUpdate)
            .push_back({"propagate_transforms", zuv_scene::propagate_transforms_system, false});
        install(app);
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        zuv_base::set_log_sink(
            [this](zuv_base::LogLevel, std::string_view target, std::string_view text) {
                std::lock_guard lock(log_mutex);
                // Other modules' messages are dropped, which lets a test compare the exact number
                // of lines.
                if (target == "zuv_voxel") logged.emplace_back(text);
            });
    }
    void TearDown() override {
        // The world is stopped while the sink is still in place, so anything logged on the way out
        // reaches a live fixture.
        stop_voxel_world(app);
        zuv_base::reset_log_sink();
    }

    // Puts the JSON where a loaded scene would keep it. The entity's position matters too: it
    // becomes the origin of voxel space.
    Entity settings_entity(std::string_view json, Vec3 at = {}) {
        zuv_scene::Transform t;
        t.translation = at;
        const Entity e = zuv_scene::spawn_named(world, "Voxels", t);
        ExtraData extra;
        extra.values.insert("voxel_world", parse(json));
        world.insert(e, std::move(extra));
        return e;
    }
    // The pointer leads into the VoxelState resource and goes stale when the world is stopped or
    // rebuilt, so tests call this again after each update instead of keeping it.
    const VoxelRun* run() {
        auto state = world.get_resource<VoxelState>();
        return state->run ? &*state->run : nullptr;
    }
};

// View distance and haven radius are at their lower limits, which keeps the world built in each
// test small.
constexpr const char* kSmall =
    R"({"view_distance": 2, "asteroids": 1, "haven_radius": 16, "stars": 3})";

// The module tells the scene reader its keys, so a misspelt one warns.
TEST_F(VoxelModuleTest, ItsKeysAreCheckedWhenASceneLoads) {
    zuv_gamesys::EntityData entity;
    entity.name = "Camera";
    // Each object mixes a valid key with a misspelt one, so the test also shows that valid keys
    // raise no warning.
    entity.extra.values.insert("voxel_world", parse(R"({"seed": 1, "view_distnce": 4})"));
    entity.extra.values.insert("voxel_player", parse(R"({"walk_speed": 5, "jetpak": false})"));
    std::vector<std::string> warnings;
    for (const auto& key : zuv_gamesys::scene_file::skipped_extra_keys(world, 0, entity))
        warnings.push_back(zuv_gamesys::scene_file::skipped_key_warning("v.zscene", "Camera", key));
    // The order is part of the check: the player's warning comes first although its object was
    // inserted second.
    const std::vector<std::string> expected = {
        "v.zscene: entity `Camera`, component `voxel_player`: unknown key `jetpak` is ignored; "
        "did you mean `jetpack`?",
        "v.zscene: entity `Camera`, component `voxel_world`: unknown key `view_distnce` is "
        "ignored; did you mean `view_distance`?",
    };
    EXPECT_EQ(warnings, expected);
}

TEST_F(VoxelModuleTest, EmptySettingsStartTheDefaultWorld) {
    settings_entity("{}");
    app.update(1.0f / 60.0f);
    ASSERT_TRUE(run());
    EXPECT_EQ(run()->settings, VoxelSettings{});
    EXPECT_FALSE(run()->player) << "no camera and no voxel_player";
    ASSERT_EQ(logged.size(), 1U);
    // The count comes from the generator, not from the settings, so the message is compared with
    // the asteroids that really exist.
    const std::size_t asteroids = run()->world->generator->asteroids.size();
    EXPECT_EQ(logged[0], fmt::format("voxel world: seed 1337, {} asteroids — click to look, WASD "
                                     "move, Space jump/jetpack, F fly, LMB mine, RMB place, 1-9 "
                                     "blocks",
                                     asteroids));
}

TEST_F(VoxelModuleTest, APausedFrameStopsTheWorld) {
    const Entity e = settings_entity(kSmall);
    app.update(1.0f / 60.0f);
    ASSERT_TRUE(run());
    EXPECT_EQ(run()->settings_entity, e);
    // Copied now, because the run that holds the handle is gone after the paused frame.
    const Entity backdrop = run()->backdrop->root;
    std::size_t chunks = 0;
    // A chunk entry may exist without an entity, so only those that have one are counted.
    for (const auto& [c, entry] : run()->world->chunks) chunks += entry.entity.has_value();
    EXPECT_GT(chunks, 0U);

    app.paused = true;
    app.update(1.0f / 60.0f);
    EXPECT_FALSE(run());
    EXPECT_FALSE(world.is_alive(backdrop));
    EXPECT_TRUE(world.resource<zuv_render::Deformed>()->meshes.empty());
    // Either a missing Children component or an empty one is accepted as proof that no chunk is
    // left.
    const auto children = world.get_cloned<zuv_scene::Children>(e);
    EXPECT_TRUE(!children || children->entities.empty()) << "chunk entities are gone";

    app.paused = false;
    app.update(1.0f / 60.0f);
    EXPECT_TRUE(run()) << "built again from scratch";
    // Stopping by hand must also clear the per-frame flag, not just the run.
    stop_voxel_world(app);
    EXPECT_FALSE(run());
    EXPECT_FALSE(world.resource<VoxelState>()->ran_this_frame);
}

TEST_F(VoxelModuleTest, TheFirstQualifyingEntityWinsAndChangesRestart) {
    // The value 5 is not an object, so this entity yields no settings and is passed over although
    // it was spawned first.
    settings_entity("5");
    const Entity first = settings_entity(kSmall);
    const Entity second = settings_entity(kSmall);
    app.update(1.0f / 60.0f);
    ASSERT_TRUE(run());
    EXPECT_EQ(run()->settings_entity, first);

    // The name is written in another letter case than the key and still has to match. With the
    // first entity disabled, the next one in line takes over.
    zuv_gamesys::set_feature_disabled(world, first, "Voxel_World", true);
    app.update(1.0f / 60.0f);
    ASSERT_TRUE(run());
    EXPECT_EQ(run()->settings_entity, second);

    // Replaces the settings of the entity in use. The asteroid count drops from 1 to 0, which
    // shows that the new values were taken up.
    world.get_mut<ExtraData>(second)->values.insert(
        "voxel_world", parse(R"({"view_distance": 2, "asteroids": 0, "haven_radius": 16})"));
    app.update(1.0f / 60.0f);
    ASSERT_TRUE(run());
    EXPECT_EQ(run()->settings.asteroids, 0U);

    // Player settings are read at the start only: no restart.
    const Entity backdrop = run()->backdrop->root;
    world.get_mut<ExtraData>(second)->values.insert("voxel_player", parse(R"({"walk_speed": 9})"));
    app.update(1.0f / 60.0f);
    EXPECT_TRUE(world.is_alive(backdrop)) << "a restart would have made a new backdrop";
}

// A spawn point where voxel coordinates would reach the ends of the 32-bit
// range: the first frame, with its walk over the cells around the body,
// its streaming around the viewer and its aiming ray, ends.
TEST_F(VoxelModuleTest, AFirstFrameFarOutEnds) {
    // 3e9 is above the 32-bit maximum of 2147483647. Reading the settings clamps each coordinate
    // to a million, and the test passes simply by finishing with a player in place.
    for (const char* spawn : {"[3e9, 0, 0]", "[0, 3e9, 0]", "[1e38, -1e38, 1e38]"}) {
        // The doubled braces are literal ones for fmt; the single pair takes the spawn point.
        const Entity e = settings_entity(fmt::format(
            R"({{"view_distance": 2, "asteroids": 1, "haven_radius": 16, "stars": 3, "spawn": {}}})",
            spawn));
        const Entity camera = zuv_scene::spawn_named(world, "Camera", zuv_scene::Transform{});
        zuv_gamesys::Camera cam;
        // A player is created only when there is a camera to drive, so each round needs an active
        // one.
        cam.active = true;
        world.insert(camera, cam);
        app.update(1.0f / 60.0f);
        EXPECT_TRUE(run() && run()->player) << spawn;
        // Each round clears up after itself; otherwise the first settings entity would win again
        // and the later spawn points would never be tried.
        stop_voxel_world(app);
        zuv_scene::despawn_recursive(world, e);
        zuv_scene::despawn_recursive(world, camera);
    }
}

TEST_F(VoxelModuleTest, OriginAndPlayerFromTheCamera) {
    // The settings entity and the camera stand at different places, which tells the origin apart
    // from the view.
    settings_entity(kSmall, {100, 0, 0});
    zuv_scene::Transform at;
    at.translation = {110, 5, 0};
    const Entity camera = zuv_scene::spawn_named(world, "Camera", at);
    zuv_gamesys::Camera cam;
    cam.active = true;
    world.insert(camera, cam);
    app.update(1.0f / 60.0f);
    ASSERT_TRUE(run());
    EXPECT_EQ(world.resource<VoxelOrigin>()->translation, (Vec3{100, 0, 0}));
    ASSERT_TRUE(run()->player);
    EXPECT_EQ(run()->player->view, camera);
    // The view stands at the start point's eye, in scene space.
    const Vec3 view = world.get<zuv_scene::Transform>(camera)->translation;
    // Origin 100 plus the default spawn x of 0.5; the camera's own 110 is overwritten. Height is
    // not compared, since gravity already acts in the first frame.
    EXPECT_NEAR(view.x, 100.5f, 1e-4f);
    EXPECT_NEAR(view.z, 3.5f, 1e-4f);
    // The island's underside at -8 - 12 lies in chunk row -2 (every
    // asteroid of this world stays above -32): -2 * 16 - 48.
    EXPECT_EQ(run()->fall_limit, -80.0f);
}

TEST(SpaceBackdrop, StarsBodiesAndTheSun) {
    World world;
    const BackdropHandles handles = spawn_space_backdrop(world, 1337, 700);
    const auto children = world.get_cloned<zuv_scene::Children>(handles.root)->entities;
    // 700 stars plus 6 further children. The stars come first, so the sun sits at index 700, its
    // halo at 701, the gas giant at 702 and the moon at 705.
    ASSERT_EQ(children.size(), 706U);
    const char* bodies[] = {"Sun", "Gas giant", "Moon"};
    EXPECT_EQ(world.get<zuv_scene::Name>(children[700])->value, bodies[0]);
    EXPECT_EQ(world.get<zuv_scene::Name>(children[702])->value, bodies[1]);
    EXPECT_EQ(world.get<zuv_scene::Name>(children[705])->value, bodies[2]);
    EXPECT_EQ(children[700], handles.sun);
    EXPECT_EQ(children[701], handles.halo);
    // A stride of 77 samples ten stars, from index 0 to 693, all expected on a sphere of radius
    // 2600.
    for (std::size_t i = 0; i < 700; i += 77) {
        EXPECT_EQ(world.get<zuv_scene::Name>(children[i])->value, "Star");
        EXPECT_NEAR(zuv_base::length(world.get<zuv_scene::Transform>(children[i])->translation),
                    2600.0f, 0.01f);
    }
    // Same seed, same stars.
    World again;
    // A second, separate world shows that the stars follow from the seed and not from shared
    // state.
    const BackdropHandles other = spawn_space_backdrop(again, 1337, 700);
    const auto more = again.get_cloned<zuv_scene::Children>(other.root)->entities;
    EXPECT_EQ(world.get_cloned<zuv_scene::Transform>(children[123]),
              again.get_cloned<zuv_scene::Transform>(more[123]));

    // No directional light: the fallback direction.
    update_space_backdrop(handles, world, {100, 0, 0});
    // Normalised before use: the length is about 0.781, so the sun's height comes to about 0.768 *
    // 2300 = 1767.
    const Vec3 fallback = Vec3{0.4f, 0.6f, 0.3f} / zuv_base::length(Vec3{0.4f, 0.6f, 0.3f});
    const Vec3 sun = world.get<zuv_scene::Transform>(handles.sun)->translation;
    EXPECT_NEAR(sun.x, fallback.x * 2300.0f, 1e-2f);
    EXPECT_NEAR(sun.y, fallback.y * 2300.0f, 1e-2f);
    // The root moves to the given position while the sun's translation stays relative to it, which
    // is why the 100 does not appear in the sun's x.
    EXPECT_EQ(world.get<zuv_scene::Transform>(handles.root)->translation, (Vec3{100, 0, 0}));

    // A light shining straight down puts the sun overhead.
    zuv_scene::Transform down;
    // A quarter turn about X takes the light's forward -Z to -Y, straight down. The sun belongs on
    // the opposite side, at +2300 on Y.
    down.rotation = axis_angle({1, 0, 0}, -std::numbers::pi_v<float> / 2.0f);
    const Entity light = zuv_scene::spawn_named(world, "Light", down);
    world.insert(light, zuv_gamesys::Light{});
    update_space_backdrop(handles, world, {});
    const Vec3 overhead = world.get<zuv_scene::Transform>(handles.sun)->translation;
    EXPECT_NEAR(overhead.x, 0.0f, 1e-2f);
    EXPECT_NEAR(overhead.y, 2300.0f, 1e-2f);
    EXPECT_NEAR(overhead.z, 0.0f, 1e-2f);
}

}  // namespace
}  // namespace zuv_voxel
