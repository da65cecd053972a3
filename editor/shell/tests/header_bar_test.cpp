// The header: the theme switch and its file, Play and Stop, the unsaved
// dot, and "+1 player" with a stub player.

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/circuit_manifests.hpp"
#include "shell_fixture.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_editor_shell/header_bar.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using HeaderTest = testing::ShellTest;

// A file that cannot be opened gives an empty string, so a missing one fails the caller's
// comparison instead of throwing.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A script at `path` that writes its arguments, one a line, to `record`.
void write_stub(const fs::path& path, const fs::path& record) {
    // The script writes to a ".tmp" name and renames it at the end, so the record appears under
    // its own name with its full content and take_record cannot read half of it. Arguments come
    // first and the environment after them, which makes the first line the first argument. The
    // stream is a temporary, closed at the end of this statement, before the script is made
    // executable and run.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << record.string()
                        << ".tmp'\nenv >> '" << record.string() << ".tmp'\nmv '" << record.string()
                        << ".tmp' '" << record.string() << "'\n";
    ::chmod(path.c_str(), 0755);
}

// The stub's record once it has been written (the stub runs detached),
// taken away for the next run.
std::string take_record(const fs::path& record) {
    // Waits at most 500 × 10 ms, about 5 seconds. If the record never comes, the text is empty and
    // the caller's check fails.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text = read_file(record);
    // An old record left here would end the next wait at once and be taken for the new run's.
    fs::remove(record);
    return text;
}

TEST_F(HeaderTest, ThemeToggleWritesTheThemeInForceAfterEachClick) {
    open_project();
    const fs::path settings = root_ / "settings";
    // The frame code's handling of the queued request.
    const auto serve = [&] {
        // The button just queues a request, so the test has to serve it. The exchange empties the
        // queue first, so a request from the first click is not served again after the second.
        for (const DialogRequest& r : std::exchange(ui_state.pending_requests, {})) {
            if (std::holds_alternative<dialog_request::SaveTheme>(r))
                save_theme(settings, theme::is_light());
        }
    };
    // The clicks below expect light and then dark, which holds only when the test starts in the
    // dark theme.
    ASSERT_FALSE(theme::is_light());
    harness.frames(2);
    harness.click("theme_toggle");
    serve();
    EXPECT_EQ(read_file(settings / "theme.txt"), "light");
    harness.click("theme_toggle");
    serve();
    EXPECT_EQ(read_file(settings / "theme.txt"), "dark");
}

TEST_F(HeaderTest, WithoutAProjectThereIsNoSaveNorThemeNorExport) {
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("header_save"));
    EXPECT_FALSE(harness.has_mark("theme_toggle"));
    EXPECT_FALSE(harness.has_mark("header_export"));
    EXPECT_FALSE(harness.has_mark("header_extra_player"));
    EXPECT_TRUE(harness.has_mark("header_new"));
    EXPECT_TRUE(harness.has_mark("project_menu"));
    EXPECT_TRUE(harness.has_mark("header_play"));
}

TEST_F(HeaderTest, TheNewMenuOpensTheNamingDialogUnlessAnInterfaceIsUnsaved) {
    open_project();
    harness.frames(2);
    // An unsaved interface holds back a scene, never a script.
    ui_state.interface_editor.emplace();
    ui_state.interface_editor->path = "interfaces/menu.xui";
    // Changing the source without saving is what makes the document unsaved.
    ui_state.interface_editor->source = "edited";
    harness.click("header_new");
    harness.click("header_new_scene");
    EXPECT_FALSE(ui_state.new_asset_open);
    EXPECT_EQ(status(), "Save or revert the current interface before creating another asset.");
    harness.click("header_new");
    harness.click("header_new_script");
    EXPECT_TRUE(ui_state.new_asset_open);
    EXPECT_EQ(ui_state.new_asset_kind, kNewScript);
}

TEST_F(HeaderTest, SaveUndoAndRedoActOnTheOpenInterfaceDocument) {
    open_project();
    write("interfaces/menu.xui", "<interface/>");
    auto opened = InterfaceEditor::open(state, "interfaces/menu.xui");
    ASSERT_TRUE(opened);
    ui_state.interface_editor = std::move(*opened);
    InterfaceEditor& editor = *ui_state.interface_editor;
    state.spawn_object(ObjectKind::Cube);
    state.record_undo(true);
    // Counted after the cube's step is recorded, so the scene has a step that a wrongly directed
    // undo could take.
    const std::size_t scene_steps = state.undo_stack.size();
    editor.source = "<interface><row/></interface>";
    // The source is set directly, which records no step; push_undo is given the text from before
    // the edit, the one Undo must bring back.
    editor.push_undo("<interface/>");
    state.playing = true;  // the document's history steps in play too
    harness.frames(2);
    harness.click("header_undo");
    EXPECT_EQ(editor.source, "<interface/>");
    harness.click("header_redo");
    EXPECT_EQ(editor.source, "<interface><row/></interface>");
    state.playing = false;
    harness.click("header_save");
    EXPECT_EQ(read("interfaces/menu.xui"), "<interface><row/></interface>");
    EXPECT_EQ(state.undo_stack.size(), scene_steps) << "the scene's history untouched";
}

// Undo comes first in the row, Redo after it, with and without a project.
TEST_F(HeaderTest, UndoStandsLeftOfRedo) {
    // The case without a project comes first, because the project opened in the second pass stays
    // open.
    for (const bool project : {false, true}) {
        SCOPED_TRACE(project ? "with a project" : "without one");
        if (project) open_project();
        harness.frames(2);
        EXPECT_LT(harness.rect_of("header_undo").max.x, harness.rect_of("header_redo").min.x);
    }
}

TEST_F(HeaderTest, PlayThenStopAndTheUnsavedDotHiddenWhilePlaying) {
    open_project();
    state.spawn_object(ObjectKind::Cube);
    state.record_undo(true);
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("unsaved_dot"));
    // One button does both jobs: the first click starts playing, the second stops it.
    harness.click("header_play");
    EXPECT_TRUE(state.playing);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("unsaved_dot"));
    harness.click("header_play");
    EXPECT_FALSE(state.playing);
}

// The row's controls share one middle line, and the unsaved dot appearing
// moves none of them.
TEST_F(HeaderTest, TheRowStandsOnOneLineThatTheUnsavedDotDoesNotMove) {
    open_project();
    const std::vector<std::string> marks = {"header_save",   "theme_toggle", "header_play",
                                            "header_export", "header_new",   "project_menu",
                                            "header_undo",   "header_redo"};
    const auto places = [&] {
        std::vector<zuv_ui::Rect> out;
        for (const std::string& m : marks) out.push_back(harness.rect_of(m));
        return out;
    };
    harness.frames(2);
    ASSERT_FALSE(harness.has_mark("unsaved_dot"));
    const std::vector<zuv_ui::Rect> clean = places();
    // Entry 2 is the Play button, whose middle serves as the line for the whole row.
    for (std::size_t i = 0; i < marks.size(); ++i)
        EXPECT_FLOAT_EQ(clean[i].center().y, clean[2].center().y) << marks[i];

    state.spawn_object(ObjectKind::Cube);
    state.record_undo(true);
    harness.frames(2);
    ASSERT_TRUE(harness.has_mark("unsaved_dot"));
    // The dot may stand up to 1 point off the line, while the controls must match it to
    // floating-point precision.
    EXPECT_NEAR(harness.rect_of("unsaved_dot").center().y, clean[2].center().y, 1.0f);
    const std::vector<zuv_ui::Rect> dirty = places();
    // Compares left edges exactly: a dot that took room in the row would push the controls after
    // it to the right.
    for (std::size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(dirty[i].min.x, clean[i].min.x) << marks[i];
}

TEST_F(HeaderTest, ExtraPlayerButtonNeedsANetworkCircuit) {
    open_project();
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("header_export"));
    EXPECT_FALSE(harness.has_mark("header_extra_player"));
    // A circuit offering "network.client" is what brings the button. Export is there before and
    // after, so an open project alone is not enough for an extra player.
    state.circuits.circuits = {testing::circuit_manifest("zuv.net", {"network.client"})};
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("header_extra_player"));
}

// Goes through the cases that choose the message: an unsaved scene gets the long text; a saved
// scene, or an unsaved one while playing, gets the short one. A stub stands in for the player, so
// the test can also read the arguments it was started with.
TEST_F(HeaderTest, ExtraPlayerStartsThePlayerOnTheProjectAndSaysWhichSceneItRuns) {
    const std::string short_text = "Opened another player window.";
    const std::string long_text =
        "Opened another player window. It uses the saved scene, so save to include your latest "
        "changes.";
    const fs::path player = root_ / "zuv-player";
    const fs::path record = root_ / "player-args";
    write_stub(player, record);

    open_another_player(state, player);
    EXPECT_FALSE(state.status) << "no project: nothing happens";

    open_project();
    state.spawn_object(ObjectKind::Cube);
    state.record_undo(true);
    ASSERT_TRUE(state.is_scene_dirty());
    open_another_player(state, player);
    EXPECT_EQ(status(), long_text);
    const std::string args = take_record(record);
    // Cuts the record at its first line break, leaving the first argument: the project's folder.
    EXPECT_EQ(args.substr(0, args.find('\n')), project_folder().string());

    ASSERT_TRUE(state.save_scene());
    open_another_player(state, player);
    EXPECT_EQ(status(), short_text);
    // The text is not needed here, but the call waits for the detached stub to finish and clears
    // its record before the next launch.
    take_record(record);

    // The new cube makes the scene unsaved again, so the short text below comes from playing and
    // not from a clean scene.
    state.spawn_object(ObjectKind::Cube);
    state.record_undo(true);
    state.start_play();
    open_another_player(state, player);
    EXPECT_EQ(status(), short_text) << "while playing the short text";
    take_record(record);
    state.stop_play();
}

TEST_F(HeaderTest, AMissingPlayerOrAFolderOfItsNameIsNotFound) {
    open_project();
    const std::string not_found =
        "zuv-player wasn't found next to the editor. Reinstall Zuv (or build it with cmake "
        "--build build --target zuv_player).";
    open_another_player(state, root_ / "nothing-here");
    EXPECT_EQ(status(), not_found);
    // A folder by that name does exist, so a check for existence alone would accept it; the launch
    // must still report the player as not found.
    fs::create_directories(root_ / "zuv-player");
    // Cleared so that the last check cannot pass on the message left by the first attempt.
    state.status.reset();
    open_another_player(state, root_ / "zuv-player");
    EXPECT_EQ(status(), not_found);
}

}  // namespace
}  // namespace zuv_editor
