// The status bar's texts, its key hint, the badge of new console lines
// (and its reset when another project's Console starts from 0), and the
// Shaders launch as a fake host records it, without the account token.

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/circuit_manifests.hpp"
#include "shell_fixture.hpp"
#include "zuv_editor_shell/status_bar.hpp"
#include "zuv_hook/schema.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using StatusBarTest = testing::ShellTest;

void push_lines(EditorState& state, int n) {
    for (int i = 0; i < n; ++i)
        state.console_mut()->push(zuv_core::ConsoleLevel::Error, "test", "line");
}

TEST_F(StatusBarTest, FiguresAreRoundedAsShown) {
    EXPECT_EQ(frame_rate_text(59.6f), "60 fps");
    zuv_shadow::VolumeStats stats;
    stats.volumes = 7;
    stats.gpu_ms = 0.1234f;
    stats.gpu_memory = 1'572'864;
    stats.lights = 2;
    stats.casters = 3;
    EXPECT_EQ(volume_summary_text(stats), "\u25D0 7 volumes \u00B7 0.12 ms");
    const std::string tooltip = volume_tooltip(stats);
    EXPECT_NE(tooltip.find("\nGPU 0.123 ms \u00B7 1.5 MB\n"), std::string::npos) << tooltip;
    EXPECT_EQ(tooltip.substr(0, tooltip.find('\n')), "Volume shadows (main view)");
    EXPECT_NE(tooltip.find("\n2 lights, 3 casters\n"), std::string::npos) << tooltip;
    EXPECT_EQ(std::ranges::count(tooltip, '\n'), 6);
}

// The selected object's name takes a bounded room in the bar, in a wide
// window and a narrow one, and leaves the window's least width alone; a
// name that fits shows whole, and another selection gives the room back.
TEST_F(StatusBarTest, TheSelectedNameFitsTheBarAndNeverWidensTheWindow) {
    open_project();
    zuv_ecs::World& world = state.app.world;
    const Entity fits = zuv_scene::spawn_named(world, "Cube1", {});
    const Entity endless = zuv_scene::spawn_named(world, std::string(3000, 'W'), {});
    float whole = 0.0f;
    draw = [&](zuv_ui::Ui& ui) { whole = ui.measure("Cube1", {.size = 12.0f}).x; };
    harness.frame();
    draw = nullptr;
    state.selection = fits;
    harness.frames(2);
    EXPECT_FLOAT_EQ(harness.rect_of("status_name").width(), whole) << "shown whole";
    const float least = window.needed_size.x;

    for (const float screen : {1280.0f, 900.0f}) {
        SCOPED_TRACE(screen);
        harness.resize({screen, 720.0f});
        state.selection = endless;
        harness.frames(3);
        EXPECT_LE(harness.rect_of("status_name").width(), kStatusNameMost);
        EXPECT_LE(harness.rect_of("console_toggle").max.x, screen - 27.0f) << "the row inside";
        EXPECT_LE(window.needed_size.x, least + kStatusNameLeast);
        state.selection = fits;
        harness.frames(2);
        EXPECT_FLOAT_EQ(window.needed_size.x, least);
    }
}

TEST_F(StatusBarTest, KeyHintNamesTheKeysThatMatterNow) {
    EXPECT_EQ(key_hint_text(state, ui_state), "F1 shortcuts");
    state.playing = true;
    EXPECT_EQ(key_hint_text(state, ui_state), "F1 shortcuts") << "the game lacks the keyboard";
    ui_state.game_keyboard_focus = true;
    EXPECT_EQ(key_hint_text(state, ui_state), "Escape release input \u00B7 F5 stop");
    state.playing = false;
}

TEST_F(StatusBarTest, BadgeCountsErrorsWhileTheConsoleIsHidden) {
    open_project();  // the status bar is behind the welcome window until then
    harness.frames(2);
    EXPECT_EQ(new_console_lines(state, ui_state), 0u) << "opening a project is no error";
    EXPECT_FALSE(harness.has_mark("console_badge"));
    state.console_mut()->push(zuv_core::ConsoleLevel::Info, "test", "fine");
    state.console_mut()->push(zuv_core::ConsoleLevel::Warning, "test", "careful");
    state.console_mut()->clear();
    EXPECT_EQ(new_console_lines(state, ui_state), 0u);
    push_lines(state, 3);
    EXPECT_EQ(new_console_lines(state, ui_state), 3u);
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("console_badge"));

    // Clicking the badge shows the console, which clears the count.
    harness.click("console_badge");
    EXPECT_TRUE(state.console_view);
    EXPECT_EQ(new_console_lines(state, ui_state), 0u);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("console_badge"));

    // Hidden again, only the lines after it count.
    state.console_view = false;
    push_lines(state, 1);
    EXPECT_EQ(new_console_lines(state, ui_state), 1u);
}

TEST_F(StatusBarTest, AnotherProjectsConsoleCountsFromZero) {
    push_lines(state, 40);
    state.console_view = true;
    new_console_lines(state, ui_state);
    state.console_view = false;
    ASSERT_GE(ui_state.console_seen_count, 40u);

    // The new world's Console starts again below what was seen: every line
    // it holds is new, and no more (an unsigned count that missed the reset
    // would wrap far past them).
    open_project();
    EXPECT_EQ(new_console_lines(state, ui_state), 0u);
    push_lines(state, 2);
    EXPECT_EQ(new_console_lines(state, ui_state), 2u);
}

TEST_F(StatusBarTest, ShadersStartsTheHostWithItsArgumentsAndEnvironment) {
    const fs::path host = root_ / "fake-editor";
    const fs::path record = root_ / "host-record";
    std::ofstream(host) << "#!/bin/sh\n{ for a in \"$@\"; do echo \"arg=$a\"; done; "
                           "echo \"theme=$ZUV_CIRCUIT_THEME\"; "
                           "echo \"config=${ZUV_CIRCUIT_CONFIG_DIR-unset}\"; "
                           "echo \"token=${ZUV_MABO_TOKEN-unset}\"; } > '"
                        << record.string() << ".tmp'\nmv '" << record.string() << ".tmp' '"
                        << record.string() << "'\n";
    ::chmod(host.c_str(), 0755);
    window.editor_program = host;
    window.settings_folder = root_ / "settings";
    const std::vector<zuv_circuit::Manifest> shader{testing::circuit_manifest(
        "zuv.shader", {"native", "editor.ui"}, {zuv_hook::this_computer_target()})};
    state.circuits.circuits = shader;

    // Without a project the button does nothing.
    harness.frames(2);
    harness.click("open_shaders");
    EXPECT_FALSE(state.status);

    open_project();
    testing::hold_circuits(state, shader);
    theme::apply(harness.context(), true);
    harness.frames(2);
    // A Circuit's native editor runs in the host: the account token the
    // user gave the editor stays with the editor.
    ::setenv("ZUV_MABO_TOKEN", "do-not-pass", 1);
    harness.click("open_shaders");
    ::unsetenv("ZUV_MABO_TOKEN");
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), fmt::format("arg=--native-circuit-host\narg={}\narg=zuv.shader\n"
                                      "theme=light\nconfig={}\ntoken=unset\n",
                                      project_folder().string(), (root_ / "settings").string()));
    EXPECT_FALSE(state.status) << status();
}

TEST_F(StatusBarTest, ShadersNeedsTheCircuitsPermissionsAndAnEditorForThisComputer) {
    const std::string here = zuv_hook::this_computer_target();
    const std::vector<std::pair<zuv_circuit::Manifest, bool>> cases{
        {testing::circuit_manifest("zuv.shader", {"native", "editor.ui"}, {here}), true},
        {testing::circuit_manifest("zuv.shader", {"native"}, {here}), false},
        {testing::circuit_manifest("zuv.shader", {"editor.ui"}, {here}), false},
        {testing::circuit_manifest("zuv.shader", {"native", "editor.ui"}, {"windows-x86_64"}),
         false},
        {testing::circuit_manifest("zuv.shaders", {"native", "editor.ui"}, {here}), false},
    };
    for (const auto& [circuit, shown] : cases) {
        state.circuits.circuits = {circuit};
        harness.frames(2);
        EXPECT_EQ(harness.has_mark("open_shaders"), shown)
            << circuit.circuit.id << " " << circuit.circuit.permissions.size();
    }
}

TEST_F(StatusBarTest, AFailedShadersStartIsReported) {
    open_project();
    window.editor_program = root_ / "no-such-program";
    open_shaders(state, window);
    EXPECT_TRUE(status().starts_with("Could not open Shaders: starting the native Circuit host: "))
        << status();
}

}  // namespace
}  // namespace zuv_editor
