/*
 * Tests the Project page and the save, partly through clicks and typed numbers on the drawn window
 * and partly by calling save() or scene_list() directly. The fixture gives each test a fresh
 * project and a user folder, so files can be compared byte for byte before and after. The checks
 * keep three things apart, the window's copy, the live state and the files on disk, since an edit
 * must stay in the first until a save succeeds.
 */
#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "settings_fixture.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_collider/physics_world.hpp"

namespace zuv_editor::testing {
namespace {

using Settings = SettingsWindowTest;

float fixed_step(EditorState& state) {
    // Reads the step from the running physics world, so it shows what save() applied and not just
    // what the config holds. Zero comes back only after the expectation below has failed.
    auto physics = state.app.world.resource<zuv_collider::Physics>();
    const auto* world = physics->as<zuv_collider::PhysicsWorld>();
    EXPECT_NE(world, nullptr);
    return world ? world->fixed_step() : 0.0f;
}

TEST_F(Settings, SizeFieldsHoldTheirLimits) {
    ui.frames(2);
    struct Case {
        std::string_view mark;
        std::string_view typed;
        std::uint32_t width, height;
    };
    // The cases run on one window and build on each other: the third still expects the width 320
    // that the second left behind.
    const std::vector<Case> cases{
        {"display_width", "10000", 7680, 720},
        {"display_width", "100", 320, 720},
        {"display_height", "99999", 320, 4320},
        {"display_height", "1", 320, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mark) + " " + std::string(c.typed));
        ui.type_into_number(c.mark, c.typed);
        ui.frame();
        EXPECT_EQ(window.project->display.width, c.width);
        EXPECT_EQ(window.project->display.height, c.height);
    }
}

TEST_F(Settings, GravityPresetsReplaceTheWholeVector) {
    ui.frames(2);
    // A sideways value comes first, so that a preset which set only Y would be caught.
    ui.type_into_number("gravity_x", "3");
    ui.frame();
    EXPECT_EQ(window.project->physics.gravity[0], 3.0f);
    const std::vector<std::pair<std::string_view, std::array<float, 3>>> presets{
        {"Moon", {0.0f, -1.62f, 0.0f}},
        {"Zero-G", {0.0f, 0.0f, 0.0f}},
        {"Earth", {0.0f, -9.81f, 0.0f}},
    };
    for (const auto& [name, gravity] : presets) {
        SCOPED_TRACE(name);
        ui.click(fmt::format("gravity_preset {}", name));
        EXPECT_EQ(window.project->physics.gravity, gravity);
    }
    // The copy only: the live settings wait for Save.
    EXPECT_EQ(state().project->config.physics.gravity, (std::array<float, 3>{0.0f, -9.81f, 0.0f}));
}

TEST_F(Settings, StepRateSliderStaysWithin30To240) {
    ui.frames(2);
    const zuv_ui::Rect slider = ui.rect_of("step_rate");
    // Dragged 300 points past the slider's end, so the result comes from the limit and not from
    // where the pointer stops.
    ui.drag(slider.center(), {slider.min.x - 300.0f, slider.center().y});
    EXPECT_EQ(window.project->physics.rate, 30u);
    ui.drag(ui.rect_of("step_rate").center(), {slider.max.x + 300.0f, slider.center().y});
    EXPECT_EQ(window.project->physics.rate, 240u);
}

TEST_F(Settings, FriendlyMaboHidesWithMaboAndKeepsItsValue) {
    // This is the value checked at the end, after the row has gone and come back.
    window.project->mabo.friendly = false;
    ui.frames(2);
    EXPECT_TRUE(ui.has_mark("mabo_friendly"));
    ui.click("mabo_enabled");
    EXPECT_FALSE(ui.has_mark("mabo_friendly"));
    ui.click("mabo_enabled");
    EXPECT_TRUE(ui.has_mark("mabo_friendly"));
    EXPECT_FALSE(window.project->mabo.friendly);
}

TEST_F(Settings, SavingAppliesTheStepRateHeldTo10To1000) {
    // The first two rates lie outside the slider's 30 to 240. The config and the file keep the 5
    // while the physics world steps 10 times a second, so this limit belongs to applying the rate
    // and not to saving it.
    const std::vector<std::pair<std::uint32_t, float>> cases{
        {5, 1.0f / 10.0f}, {5000, 1.0f / 1000.0f}, {120, 1.0f / 120.0f}};
    for (const auto& [rate, step] : cases) {
        SCOPED_TRACE(rate);
        window.project->physics.rate = rate;
        ASSERT_TRUE(settings_window::save(state(), window, settings_folder).has_value());
        EXPECT_EQ(fixed_step(state()), step);
        EXPECT_EQ(state().project->config.physics.rate, rate);
        EXPECT_EQ(status(), "Project settings saved");
        auto reread = zuv_resource::ProjectConfig::read(project_file());
        ASSERT_TRUE(reread.has_value());
        EXPECT_EQ(reread->physics.rate, rate);
    }
}

TEST_F(Settings, SaveWritesWhatChangedAndNamesIt) {
    struct Case {
        std::string_view name;
        bool gesture, project;
        std::string_view status;
    };
    const std::vector<Case> cases{
        {"nothing", false, false, ""},
        {"a gesture", true, false, "Editor controls saved"},
        {"the title", false, true, "Project settings saved"},
        {"both", true, true, "Project settings saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without a controls file and with default live controls, so a file
        // found afterwards was written in this round.
        std::filesystem::remove(controls_file());
        state().controls = Controls{};
        state().status.reset();
        const std::optional<std::string> before = bytes(project_file());
        // Opened after the resets, since the copies must equal the live values for the untouched
        // half to count as unchanged.
        SettingsWindow::open(window, state());
        if (c.gesture) window.controls.gestures.orbit = GestureButton::middle;
        if (c.project) window.project->project.title = "Renamed";
        ui.frames(2);
        ui.click("settings_save");
        EXPECT_FALSE(window.is_open());
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(std::filesystem::exists(controls_file()), c.gesture);
        // The result must equal the flag, which checks both that a changed title reached the file
        // and that otherwise the file stayed the same byte for byte.
        EXPECT_EQ(bytes(project_file()) != before, c.project);
        EXPECT_EQ(state().controls.gestures.orbit,
                  c.gesture ? GestureButton::middle : GestureButton::right);
        // Puts the old title back in the live config and the file; otherwise "Renamed" would be no
        // change in the next round.
        state().project->config.project.title = "Files";
        ASSERT_TRUE(state().project->save_config().has_value());
    }
}

TEST_F(Settings, WithoutASettingsFolderNothingIsWrittenAndTheWindowStays) {
    // Without a folder, saving the controls fails, and since they come first the project is not
    // written although its title changed too.
    settings_folder.reset();
    const std::optional<std::string> before = bytes(project_file());
    window.controls.gestures.invert_scroll = true;
    window.project->project.title = "Renamed";
    ui.frames(2);
    ui.click("settings_save");
    EXPECT_EQ(status(), "No editor settings folder is available");
    EXPECT_EQ(bytes(project_file()), before);
    ASSERT_TRUE(window.is_open());
    EXPECT_EQ(window.project->project.title, "Renamed");
    EXPECT_TRUE(window.controls.gestures.invert_scroll);
    EXPECT_EQ(state().controls, Controls{});
    EXPECT_EQ(state().project->config.project.title, "Files");
}

TEST_F(Settings, AFailedProjectWriteKeepsTheOldFileAndTheLiveSettings) {
    const std::optional<std::string> before = bytes(project_file());
    // Every temporary name this process could give zuv.project is taken
    // by a folder, so the write cannot start.
    for (unsigned n = 0; n < 4096; ++n) {
        std::filesystem::create_directory(project.folder.path() /
                                          fmt::format(".zuv.project.{}-{}.tmp", ::getpid(), n));
    }
    window.project->physics.rate = 90;
    window.controls.gestures.pan = GestureButton::right;
    const auto saved = settings_window::save(state(), window, settings_folder);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(bytes(project_file()), before);
    // 60 and not 90: the live config and the physics world are touched only after the project file
    // is written.
    EXPECT_EQ(state().project->config.physics.rate, 60u);
    EXPECT_EQ(fixed_step(state()), 1.0f / 60.0f);
    // The controls were written first and stay saved.
    EXPECT_EQ(state().controls.gestures.pan, GestureButton::right);
    EXPECT_TRUE(std::filesystem::exists(controls_file()));
}

TEST_F(Settings, TurningMaboOffClosesTheAssistantView) {
    // The panel is open before the save, so the check below shows that the save closed it.
    state().mabo_panel = true;
    window.project->mabo.enabled = false;
    ASSERT_TRUE(settings_window::save(state(), window, settings_folder).has_value());
    EXPECT_FALSE(state().mabo_panel);
    EXPECT_FALSE(state().project->config.mabo.enabled);
}

TEST_F(Settings, TheMcpSectionNeedsTheMcpCircuitAndKeepsItsValuesHidden) {
    // Changed while the section is not drawn: the hidden value must still reach the file.
    window.project->mcp.enabled = false;
    window.project->project.version = "2.0";
    ui.frames(2);
    EXPECT_FALSE(ui.has_mark("mcp_enabled"));
    ASSERT_TRUE(settings_window::save(state(), window, settings_folder).has_value());
    auto reread = zuv_resource::ProjectConfig::read(project_file());
    ASSERT_TRUE(reread.has_value());
    EXPECT_FALSE(reread->mcp.enabled);
    EXPECT_TRUE(reread->mcp.auto_start);

    // Installed but switched off still counts.
    ASSERT_TRUE(zuv_circuit::write_lock({zuv_circuit::Locked{.id = "zuv.mcp",
                                                             .version = "1.0.0",
                                                             .sha256 = std::string(64, '0'),
                                                             .source = "registry",
                                                             .enabled = false}},
                                        project.folder.path())
                    .has_value());
    // The cache belongs to the fixture and outlives this reopening. It reads the list again
    // because the lock file, absent before, now has a modification time.
    SettingsWindow::open(window, state());
    ui.frames(2);
    EXPECT_TRUE(ui.has_mark("mcp_enabled"));
    ui.click("mcp_auto_start");
    EXPECT_FALSE(window.project->mcp.auto_start);
}

TEST_F(Settings, CancelDropsTheCopiesAndWritesNothing) {
    const std::optional<std::string> before = bytes(project_file());
    window.project->physics.gravity = {0.0f, 0.0f, 0.0f};
    ui.frames(2);
    ui.click("settings_cancel");
    EXPECT_FALSE(window.is_open());
    EXPECT_EQ(bytes(project_file()), before);
    EXPECT_EQ(state().project->config.physics.gravity, (std::array<float, 3>{0.0f, -9.81f, 0.0f}));
}

TEST_F(Settings, AnotherProjectOpenedMeanwhileClosesTheWindowUnsaved) {
    window.project->project.title = "From the first project";
    ScratchFolder other;
    auto second = zuv_resource::Project::create(other.path(), "Second");
    ASSERT_TRUE(second.has_value());
    const std::optional<std::string> before = bytes(other.path() / "zuv.project");
    // The window still holds the first project's folder, which no longer matches the open
    // project's root, so the next frame closes it before its pages are drawn.
    state().project = std::move(*second);
    ui.frames(2);
    EXPECT_FALSE(window.is_open());
    EXPECT_EQ(bytes(other.path() / "zuv.project"), before);
}

TEST_F(Settings, TheSceneListHoldsSceneAssetsInListOrder) {
    // "zscene" has no dot and is one character short of the suffix, and "x.zscene.bak" has it in
    // the middle. "a.ZSCENE" counts despite its case and is returned as written.
    state().assets = {"a.ZSCENE", "b.txt", "levels/one.zscene", "zscene", "x.zscene.bak"};
    EXPECT_EQ(settings_window::scene_list(state()),
              (std::vector<std::string>{"a.ZSCENE", "levels/one.zscene"}));
}

}  // namespace
}  // namespace zuv_editor::testing
