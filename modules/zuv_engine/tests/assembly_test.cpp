/*
 * Checks the assembled runtime from outside: which lock texts switch the sky on, then what
 * assemble_runtime leaves on a bare App, namely its module list, the names and order of its
 * systems per stage and the settings its resources hold. The assembly tests start from fresh_app
 * and a test project or a pack, assemble, and read the App back. Some also run three frames, so a
 * system that cannot run on the assembled world shows up there.
 */
#include "zuv_engine/assembly.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shader_project.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_engine/module_table.hpp"
#include "zuv_localization/localization.hpp"

namespace zuv_engine {
namespace {

using zuv_base::Vec3;
using zuv_core::App;
using zuv_core::Stage;
using zuv_resource::PackedFiles;
using zuv_resource::ProjectConfig;
using zuv_resource::ProjectResources;

TEST(SkyLock, OnlyAnEnabledSkyEntryCounts) {
    struct Case {
        const char* name;
        const char* lock;
        bool sky;
    };
    // Just the boolean false switches an entry off, so the text "false" and the number 0 leave the
    // sky on, and a second, enabled entry makes up for a disabled first one. A syntax error costs
    // the whole lock, even when the sky entry before it is well formed.
    const std::vector<Case> cases = {
        {"no enabled key", "version = 1\n[[circuit]]\nid = \"zuv_sky\"\nversion = \"1.0.0\"\n",
         true},
        {"enabled true", "[[circuit]]\nid = \"zuv_sky\"\nenabled = true\n", true},
        {"enabled false", "[[circuit]]\nid = \"zuv_sky\"\nenabled = false\n", false},
        {"enabled as text", "[[circuit]]\nid = \"zuv_sky\"\nenabled = \"false\"\n", true},
        {"enabled as number", "[[circuit]]\nid = \"zuv_sky\"\nenabled = 0\n", true},
        {"second entry enables",
         "[[circuit]]\nid = \"zuv_sky\"\nenabled = false\n[[circuit]]\nid = \"zuv_sky\"\nenabled = "
         "true\n",
         true},
        {"other circuits only", "[[circuit]]\nid = \"zuv.shader\"\n[[circuit]]\nid = 7\n", false},
        {"letter case differs", "[[circuit]]\nid = \"Zuv_Sky\"\n", false},
        {"single table", "[circuit]\nid = \"zuv_sky\"\n", false},
        {"inline array with a non-table", "circuit = [1, {}, {id = \"zuv_sky\"}]\n", true},
        {"syntax error elsewhere", "[[circuit]]\nid = \"zuv_sky\"\n[[circuit]]\nid = \n", false},
        {"no circuit key", "version = 1\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(lock_enables_sky(c.lock), c.sky) << c.name;
}

TEST(SkyLock, IsReadThroughTheProjectFiles) {
    testing::ShaderProject project;
    // `folder` is built once while the lock changes on disk beneath it, so these checks also show
    // that sky_enabled reads the file at each call.
    const ProjectResources folder(project.path());
    EXPECT_FALSE(sky_enabled(folder));  // no lock at all
    project.write("circuits.lock", "[[circuit]]\nid = \"zuv_sky\"\n");
    EXPECT_TRUE(sky_enabled(folder));
    // The two stray bytes sit in a TOML comment, after a good entry: the encoding alone makes the
    // lock unreadable.
    project.write("circuits.lock", "[[circuit]]\nid = \"zuv_sky\"\n# \xff\xfe\n");
    EXPECT_FALSE(sky_enabled(folder));  // not UTF-8

    // A sealed game's lock comes out of its pack, never from "/game" on disk.
    auto files = std::make_shared<PackedFiles>();
    EXPECT_FALSE(sky_enabled(ProjectResources::from_pack(files)));
    const std::string lock = "[[circuit]]\nid = \"zuv_sky\"\n";
    files->files["circuits.lock"] = zuv_resource::Bytes(lock.begin(), lock.end());
    EXPECT_TRUE(sky_enabled(ProjectResources::from_pack(files)));
}

App fresh_app() {
    App app;
    // Both go in by hand before assembly; the Console is also what the schedule test reads its
    // error count from.
    app.world.insert_resource(zuv_core::Time{});
    app.world.insert_resource(zuv_core::Console{});
    return app;
}

std::vector<std::string> system_names(App& app, Stage stage) {
    std::vector<std::string> names;
    for (const auto& entry : app.stage_systems(stage)) names.push_back(entry.name);
    return names;
}

// Whether the systems of `names` that the schedule `expected` knows come in
// its order (systems of other subsystems may sit between them), with every
// one of `required` among them.
::testing::AssertionResult in_schedule_order(const std::vector<std::string>& names,
                                             const std::vector<std::string>& expected,
                                             const std::vector<std::string>& required) {
    // Presence comes first, since the walk below passes over a name that is missing.
    for (const std::string& name : required) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            return ::testing::AssertionFailure() << "missing " << name;
    }
    // `next` moves forward alone. With expected {a, b, c}, the names {a, c} move it to b and then
    // past c; {b, a} fails, because a is no longer found from c on. A name that comes twice fails
    // too.
    auto next = expected.begin();
    for (const std::string& name : names) {
        // A system from outside the expected list is skipped here, or the search below would run
        // to the end and call it out of order.
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) continue;
        next = std::find(next, expected.end(), name);
        if (next == expected.end()) return ::testing::AssertionFailure() << name << " out of order";
        ++next;
    }
    return ::testing::AssertionSuccess();
}

TEST(AssembleRuntime, ALockListingTheSkyAddsItLastWithItsSystems) {
    testing::ShaderProject project;
    project.write("circuits.lock", "[[circuit]]\nid = \"zuv_sky\"\n");
    App app = fresh_app();
    assemble_runtime(app, project.path(), ProjectConfig::defaults());

    ASSERT_FALSE(app.modules().empty());
    EXPECT_EQ(app.modules().back(), "sky");
    const auto post = system_names(app, Stage::PostUpdate);
    EXPECT_NE(std::find(post.begin(), post.end(), "sky_update"), post.end());
    const auto last = system_names(app, Stage::Last);
    EXPECT_NE(std::find(last.begin(), last.end(), "sky_disable"), last.end());
    for (int i = 0; i < 3; ++i) app.update(1.0f / 60.0f);
}

TEST(AssembleRuntime, InstallsTheModulesInOrderWithoutSkyWhenThereIsNoLock) {
    testing::ShaderProject project;
    App app = fresh_app();
    assemble_runtime(app, project.path(), ProjectConfig::defaults());

    std::vector<std::string_view> expected;
    // The expected list comes from the table itself, so a new entry with Presence::Always is
    // covered without a change here.
    for (const RuntimeModule& m : runtime_modules()) {
        if (m.presence == Presence::Always) expected.push_back(m.name);
    }
    EXPECT_EQ(app.modules(), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "sky"), 0);

    // The schedule of the system table, as far as this build has it.
    EXPECT_TRUE(in_schedule_order(
        system_names(app, Stage::Update),
        {"animation_clocks", "x_scripts", "follow_paths", "run_diagrams", "animate_rigs",
         "collision_step", "voxel_world"},
        {"animation_clocks", "x_scripts", "follow_paths", "run_diagrams", "collision_step"}));
    const auto post = system_names(app, Stage::PostUpdate);
    ASSERT_FALSE(post.empty());
    // in_schedule_order would let an unlisted system stand in front, so the first place is checked
    // by itself.
    EXPECT_EQ(post.front(), "propagate_transforms");
    EXPECT_TRUE(
        in_schedule_order(post,
                          {"propagate_transforms", "x_late_update", "xui_update", "particles",
                           "particles_preview", "fog", "fog_preview", "cinematics", "sky_update"},
                          {"propagate_transforms", "x_late_update", "xui_update", "particles",
                           "particles_preview", "fog", "fog_preview", "cinematics"}));
    // `shader_grass` and `multiplayer_receive` are in the order list but not in the required one:
    // a build may lack them, yet where they are present they must keep their place.
    EXPECT_TRUE(in_schedule_order(system_names(app, Stage::PreUpdate),
                                  {"shader_grass", "shader_water", "xui_instances",
                                   "multiplayer_receive", "cinematics_restore"},
                                  {"shader_water", "xui_instances", "cinematics_restore"}));
    EXPECT_TRUE(
        in_schedule_order(system_names(app, Stage::Last),
                          {"input_end_frame", "scene_requests", "shader_grass_stop",
                           "shader_water_stop", "update_audio", "voxel_stop", "multiplayer_scenes",
                           "multiplayer_stop", "cinematics_stop", "sky_disable"},
                          {"input_end_frame", "scene_requests", "shader_water_stop", "update_audio",
                           "cinematics_stop"}));

    // A game runs frame after frame on the assembled App.
    for (int i = 0; i < 3; ++i) app.update(1.0f / 60.0f);
    // A problem reported as a Console error need not stop a frame, so the count has to be zero as
    // well.
    EXPECT_EQ(app.world.resource<zuv_core::Console>()->error_count(), 0u);
}

TEST(AssembleRuntime, HandsTheSettingsToTheirModules) {
    testing::ShaderProject project;
    App app = fresh_app();
    ProjectConfig config = ProjectConfig::defaults();
    // The y and z values differ from each other and from the default (0, -9.81, 0), so a swapped
    // or dropped setting would be noticed.
    config.physics.gravity = {0.0f, -3.0f, 1.0f};
    assemble_runtime(app, project.path(), config);

    const auto resources = app.world.resource<zuv_resource::Resources>();
    EXPECT_EQ(resources->resources.root(), project.path());
    EXPECT_FALSE(resources->resources.is_packed());
    EXPECT_EQ(app.world.resource<zuv_localization::Localization>()->locale, "en-US");
    EXPECT_EQ(app.world.resource<zuv_collider::Physics>()->gravity(), (Vec3{0.0f, -3.0f, 1.0f}));
}

TEST(AssembleRuntime, AGamePackServesTheWholeRuntime) {
    auto files = std::make_shared<PackedFiles>();
    App app = fresh_app();
    assemble_runtime(app, ProjectResources::from_pack(files), ProjectConfig::defaults());
    const auto resources = app.world.resource<zuv_resource::Resources>();
    EXPECT_TRUE(resources->resources.is_packed());
    // The comparison is between pointers: the App serves the very pack it was given, not a copy.
    EXPECT_EQ(resources->resources.packed(), files);
}

TEST(AssembleRuntime, ASecondAssemblyChangesNothing) {
    testing::ShaderProject first;
    testing::ShaderProject second;
    App app = fresh_app();
    assemble_runtime(app, first.path(), ProjectConfig::defaults());
    const std::vector<std::string_view> modules = app.modules();
    // A system installed twice would leave the module list unchanged, so the number of systems is
    // recorded as well.
    const std::size_t post = app.stage_systems(Stage::PostUpdate).size();

    ProjectConfig other = ProjectConfig::defaults();
    other.physics.gravity = {0.0f, 0.0f, 0.0f};
    App& same = assemble_runtime(app, second.path(), other);
    EXPECT_EQ(&same, &app);
    EXPECT_EQ(app.modules(), modules);
    EXPECT_EQ(app.stage_systems(Stage::PostUpdate).size(), post);
    // The second project and its zero gravity are dropped: the root and the default -9.81 of the
    // first assembly remain.
    EXPECT_EQ(app.world.resource<zuv_resource::Resources>()->resources.root(), first.path());
    EXPECT_EQ(app.world.resource<zuv_collider::Physics>()->gravity(), (Vec3{0.0f, -9.81f, 0.0f}));
}

}  // namespace
}  // namespace zuv_engine
