// The editor's window under a virtual X server on the software Vulkan
// device: the start-up screenshot as the program writes it, the window
// title the frame sets, and Play with an interface open, the game under the
// document and its button at work. Skipped without a display (the CTest entry
// "zuv_editor_app.window_under_xvfb" gives it one).

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "server_pointer.hpp"
#include "test_folder.hpp"
#include "x_window_names.hpp"
#include "zuv_editor_app/dialog_windows.hpp"
#include "zuv_editor_app/window.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_core/save_check.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_input/input.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;

class EditorWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
        dir_ = testing::fresh_test_folder("window");
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The program's exit code and everything it printed.
    std::pair<int, std::string> run(const std::string& args) {
        const std::string command = "cd '" + dir_.string() + "' && XDG_CONFIG_HOME='" +
                                    (dir_ / "config").string() + "' " + ZUV_EDITOR_PATH + " " +
                                    args + " 2>&1";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return {-1, out};
        std::array<char, 4096> buffer{};
        std::size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
        const int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

    fs::path dir_;
};

constexpr std::array<int, 4> kWelcomeFill{41, 39, 47, 255};

// The display's usable area as the window system reports it to this
// process, as the editor reads it.
WindowPlace usable_area() {
    auto system = zuv_shell::WindowSystem::start();
    EXPECT_TRUE(system) << system.error().text();
    SDL_Rect area{};
    EXPECT_EQ(SDL_GetDisplayUsableBounds(0, &area), 0) << SDL_GetError();
    return {area.x, area.y, area.w, area.h};
}

// Where the editor's first window opens on this display.
WindowPlace first_window() {
    return first_window_place(usable_area(),
                              {static_cast<int>(kWindowWidth), static_cast<int>(kWindowHeight)},
                              {kWindowMinWidth, kWindowMinHeight});
}

// The rows of the screenshot's column `from_middle` points right of its
// middle (the welcome window's) in the welcome window's fill.
int welcome_fill_rows(const fs::path& png, int from_middle) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 4);
    if (!data) return -1;
    const int x = w / 2 + from_middle;
    int rows = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* p = data + (static_cast<std::size_t>(y) * w + x) * 4;
        if (std::array<int, 4>{p[0], p[1], p[2], p[3]} == kWelcomeFill) ++rows;
    }
    stbi_image_free(data);
    return rows;
}

TEST_F(EditorWindowTest, StartupScreenshotShowsTheThemedWindow) {
    const auto [code, out] = run("--screenshot s.png --frames 0");
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("screenshot written to s.png"), std::string::npos) << out;
    EXPECT_EQ(out.find("VUID"), std::string::npos) << "validation layer messages: " << out;

    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load((dir_ / "s.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    // 1480 x 900 on a screen that holds it.
    const WindowPlace place = first_window();
    EXPECT_EQ(w, place.width);
    EXPECT_EQ(h, place.height);
    auto at = [&](int x, int y) {
        const unsigned char* p = data + (static_cast<std::size_t>(y) * w + x) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Without a project the welcome window sits in the middle, in the dark
    // theme's modal fill; the main view above it shows the editor camera's
    // picture of the empty scene rather than the panel colour, and the left
    // side card beside it keeps its own fill: no backdrop darkens them.
    const int middle_x = w / 2, middle_y = h / 2;
    EXPECT_EQ(at(middle_x, middle_y), kWelcomeFill);
    EXPECT_EQ(at(middle_x + 160, middle_y - 105), kWelcomeFill);
    EXPECT_NE(at(middle_x, 150), (std::array<int, 4>{18, 17, 22, 255}));
    EXPECT_EQ(at(130, middle_y), (std::array<int, 4>{32, 31, 37, 255}));
    // The status bar along the bottom shows the scene's name brighter than
    // the panel.
    bool text = false;
    for (int y = h - 40; y < h && !text; ++y) {
        for (int x = 0; x < 200 && !text; ++x) text = at(x, y)[0] > 0xA0;
    }
    EXPECT_TRUE(text) << "the status text";
    stbi_image_free(data);
}

// The first window opens inside the display's usable area, whatever the
// screen's size: without a window manager nothing would move one that runs
// past an edge.
TEST_F(EditorWindowTest, TheFirstWindowOpensInsideTheScreen) {
    EditorApp app(LaunchOptions{}, std::nullopt, dir_ / "config");
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    ASSERT_TRUE((*editor)->step());
    WindowPlace shown;
    SDL_GetWindowPosition((*editor)->window().sdl(), &shown.x, &shown.y);
    SDL_GetWindowSize((*editor)->window().sdl(), &shown.width, &shown.height);
    const WindowPlace usable = usable_area();
    EXPECT_GE(shown.x, usable.x);
    EXPECT_GE(shown.y, usable.y);
    EXPECT_LE(shown.x + shown.width, usable.x + usable.width);
    EXPECT_LE(shown.y + shown.height, usable.y + usable.height);
    EXPECT_EQ(shown, first_window());
}

TEST_F(EditorWindowTest, ScreenshotWithAnUnknownExtensionEndsWithOne) {
    const auto [code, out] = run("--screenshot s.xyz");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("zuv-editor: "), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir_ / "s.xyz"));
}

TEST_F(EditorWindowTest, CapturesPaintedFrameThree) {
    const std::size_t errors_before = zuv_graphics::validation_error_count();
    {
        LaunchOptions options;
        options.screenshot = dir_ / "shot.png";
        options.frames = 1;  // fewer than three still waits for the third
        EditorApp app(options, std::nullopt, dir_ / "config");
        auto editor = EditorWindow::open(app);
        ASSERT_TRUE(editor) << editor.error().text();
        int frames = 0;
        for (bool running = true; running; ++frames) {
            ASSERT_LE(frames, 3) << "no screenshot after painted frame 3";
            EXPECT_FALSE(fs::exists(dir_ / "shot.png")) << "written before frame " << frames + 1;
            auto stepped = (*editor)->step();
            ASSERT_TRUE(stepped) << stepped.error().text();
            running = *stepped;
        }
        EXPECT_EQ(frames, 3);
        EXPECT_TRUE(fs::exists(dir_ / "shot.png"));
        auto after = (*editor)->step();
        ASSERT_TRUE(after);
        EXPECT_FALSE(*after) << "the editor ends once the screenshot is written";
    }
    EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before)
        << "the validation layer reported errors";
}

TEST_F(EditorWindowTest, TitleNamesTheSceneAndMarksAnEdit) {
    EditorApp app(LaunchOptions{}, std::nullopt, dir_ / "config");
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    SDL_Window* window = (*editor)->window().sdl();
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Zuv");
    ASSERT_TRUE((*editor)->step());
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Zuv \u2014 No project \u2014 untitled.zscene");
    app.state.spawn_object(ObjectKind::Empty);
    ASSERT_TRUE((*editor)->step());
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Zuv \u2014 No project \u2014 untitled.zscene \u2022");
}

// A window manager shows the title as the X server holds it, the UTF-8 name
// and the legacy one with ASCII stand-ins, whatever the C library's locale:
// from the project's opening, marked after an edit, unmarked after the save.
TEST_F(EditorWindowTest, TheXServerHoldsTheTitleAsItChanges) {
    using zuv_shell::testing::XWindowNames;
    EditorApp app(LaunchOptions{}, dir_ / "game", dir_ / "config");
    ASSERT_TRUE(
        app.state.create_project(dir_ / "game", NewProjectChoices{.name = "Caf\u00e9 \u2605"}));
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    ASSERT_TRUE(app.state.scene_path);
    const std::string scene = *app.state.scene_path;
    const auto names = [&](bool unsaved) {
        return XWindowNames{
            .utf8_type = "UTF8_STRING",
            .utf8 = "Zuv \u2014 Caf\u00e9 \u2605 \u2014 " + scene + (unsaved ? " \u2022" : ""),
            .legacy_type = "STRING",
            .legacy = "Zuv - Caf\xe9 ? - " + scene + (unsaved ? " *" : "")};
    };
    SDL_Window* window = (*editor)->window().sdl();
    ASSERT_TRUE((*editor)->step());
    EXPECT_EQ(zuv_shell::testing::x_window_names(window), names(false)) << "opened";
    app.state.spawn_object(ObjectKind::Empty);
    ASSERT_TRUE((*editor)->step());
    EXPECT_EQ(zuv_shell::testing::x_window_names(window), names(true)) << "edited";
    ASSERT_TRUE(app.state.save_scene());
    ASSERT_TRUE((*editor)->step());
    EXPECT_EQ(zuv_shell::testing::x_window_names(window), names(false)) << "saved";
}

TEST_F(EditorWindowTest, CloseSavesTheChangedSceneThenShutsDown) {
    EditorApp app(LaunchOptions{}, dir_ / "game", dir_ / "config");
    ASSERT_TRUE(app.state.create_project(dir_ / "game", NewProjectChoices{.name = "Closing"}));
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    ASSERT_TRUE(app.state.project);
    ASSERT_TRUE(app.state.scene_path);
    const fs::path scene = dir_ / "game" / *app.state.scene_path;
    const auto before = fs::last_write_time(scene);
    ASSERT_TRUE((*editor)->step());

    app.state.spawn_object(ObjectKind::Empty);
    ASSERT_TRUE((*editor)->step());
    ASSERT_TRUE(app.state.is_scene_dirty());
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = (*editor)->window().id();
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    auto stepped = (*editor)->step();
    ASSERT_TRUE(stepped) << stepped.error().text();
    EXPECT_FALSE(*stepped);
    EXPECT_TRUE((*editor)->shut_down());
    EXPECT_FALSE(app.state.is_scene_dirty());
    EXPECT_NE(fs::last_write_time(scene), before) << "the scene was saved";
}

TEST_F(EditorWindowTest, CloseSavesTheInterfaceDraftOrStaysOpen) {
    EditorApp app(LaunchOptions{}, dir_ / "game", dir_ / "config");
    ASSERT_TRUE(app.state.create_project(dir_ / "game", NewProjectChoices{.name = "Drafts"}));
    auto path = app.state.new_interface("menu");
    ASSERT_TRUE(path) << path.error().text();
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    app.links.open_interface(app.state, app.ui, *path);
    ASSERT_TRUE(app.ui.interface_editor);
    ASSERT_TRUE((*editor)->step());
    const fs::path file = dir_ / "game" / *path;

    // Someone else changed the file: the close does not save the draft over
    // it without saying so.
    app.ui.interface_editor->source = "<interface><label/></interface>";
    std::ofstream(file, std::ios::binary) << "<interface><row/></interface>";
    EXPECT_FALSE((*editor)->close());
    ASSERT_TRUE(app.state.status);
    EXPECT_EQ(app.state.status->text,
              fmt::format("Could not save {0}: Another program changed {0}; saving again "
                          "replaces that version. Closing again saves what it can and quits.",
                          *path));
    EXPECT_TRUE(app.ui.interface_editor->unsaved());

    // The file holds again what the draft was opened from: nothing is lost.
    std::ofstream(file, std::ios::binary) << app.ui.interface_editor->saved_source;
    EXPECT_TRUE((*editor)->close());
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "<interface><label/></interface>");
}

// Closing saves the open work: the edited scene, a modified script tab,
// the Preview's edited script, a Diagram whose save failed and the
// interface draft. When one cannot be saved (a full disk, or another
// program changed the file) the window stays open, its status line naming
// the file, with its cause, and saying that closing again saves what it
// can and quits; the second close quits, replacing another program's
// version. A request to stop from outside, SIGTERM (`kill`) or SIGHUP (the
// terminal the editor runs in closed), is such a close. Only an interface
// draft that does not parse keeps the window open at every close, with
// nothing else saved.
class EditorWindowCloseTest : public EditorWindowTest {
  protected:
    enum class Work { scene, tab, preview, diagram, interface };
    enum class Way { button, terminate, hang_up };
    struct Row {
        Work work;
        Way way;
    };
    // Each row closed with room on the disk, with the disk full (but the
    // interface), with the file changed by another program (by the button,
    // and for the interface any way), and for the interface with a draft
    // that does not parse.
    void close_each(std::initializer_list<Row> rows);
};

void EditorWindowCloseTest::close_each(std::initializer_list<Row> rows) {
    const std::string script = "scripts/work.x";
    const std::string diagram = "diagrams/work.zdiagram";
    const std::string diagram_text = DiagramView::new_object_graph().write_json();
    const std::string draft = "<interface><label/></interface>";
    enum class Disk { room, full, changed, bad_draft };
    int made = 0;
    for (const auto [work, way] : rows) {
        const bool interface = work == Work::interface;
        for (const Disk disk : {Disk::room, Disk::full, Disk::changed, Disk::bad_draft}) {
            // The outside change takes the same path whichever way the close
            // came, but for the interface, whose draft's refusal stops the
            // close before the rest.
            if (disk == Disk::changed && way != Way::button && !interface) continue;
            if ((disk == Disk::full && interface) || (disk == Disk::bad_draft && !interface))
                continue;
            const bool fails = disk != Disk::room;
            SCOPED_TRACE(std::to_string(static_cast<int>(work)) + " by " +
                         (way == Way::button      ? "the button"
                          : way == Way::terminate ? "SIGTERM"
                                                  : "SIGHUP") +
                         (disk == Disk::full        ? ", failing"
                          : disk == Disk::changed   ? ", changed elsewhere"
                          : disk == Disk::bad_draft ? ", not parsing"
                                                    : ""));
            const fs::path folder = dir_ / ("game" + std::to_string(made++));
            EditorApp app(LaunchOptions{}, folder, dir_ / "config");
            ASSERT_TRUE(app.state.create_project(folder, NewProjectChoices{.name = "Closing"}));
            std::ofstream(folder / script, std::ios::binary) << "old";
            fs::create_directories(folder / "diagrams");
            std::ofstream(folder / diagram, std::ios::binary) << diagram_text;
            auto made_interface = app.state.new_interface("work");
            ASSERT_TRUE(made_interface) << made_interface.error().text();
            app.state.refresh_assets(true);
            auto editor = EditorWindow::open(app);
            ASSERT_TRUE(editor) << editor.error().text();
            ASSERT_TRUE((*editor)->step());
            ASSERT_TRUE(app.state.scene_path);
            const std::string relative = work == Work::scene       ? *app.state.scene_path
                                         : work == Work::diagram   ? diagram
                                         : work == Work::interface ? *made_interface
                                                                   : script;
            const fs::path file = folder / relative;
            const auto before = fs::last_write_time(file);
            switch (work) {
                case Work::scene:
                    app.state.spawn_object(ObjectKind::Empty);
                    app.state.record_undo(true);
                    break;
                case Work::tab:
                    app.state.open_script_tab(script);
                    app.state.script_tabs.at(0).text = "typed";
                    break;
                case Work::preview:
                    app.links.preview_asset(app.state, app.ui, script);
                    for (int i = 0; i < 200 && app.ui.preview &&
                                    app.ui.preview->state == AssetPreview::State::loading;
                         ++i)
                        ASSERT_TRUE((*editor)->step());
                    ASSERT_TRUE(app.ui.preview);
                    ASSERT_EQ(app.ui.preview->state, AssetPreview::State::text);
                    app.ui.preview->saved_text = app.ui.preview->text;
                    app.ui.preview->editing = true;
                    app.ui.preview->text = "typed";
                    break;
                case Work::diagram: {
                    // The edit's own write fails; then the disk has room again.
                    DiagramView& view = app.ui.diagram_view_state;
                    view.load_diagram(app.state, diagram);
                    fs::remove(file);
                    fs::create_directories(file / "inside");
                    ASSERT_TRUE(view.commit_edit(
                        app.state, [](zuv_diagram::Graph& graph) { graph.nodes.clear(); }));
                    ASSERT_TRUE(view.failed_save);
                    fs::remove_all(file);
                    std::ofstream(file, std::ios::binary) << diagram_text;
                    break;
                }
                case Work::interface:
                    // With a scene edit beside it, which a refused draft
                    // must not keep from its file.
                    app.state.spawn_object(ObjectKind::Empty);
                    app.state.record_undo(true);
                    app.links.open_interface(app.state, app.ui, relative);
                    ASSERT_TRUE(app.ui.interface_editor);
                    app.ui.interface_editor->source =
                        disk == Disk::bad_draft ? "<interface><label>" : draft;
                    app.ui.interface_editor->reparse();
                    break;
            }
            const auto on_disk = [&] {
                std::ifstream in(file, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            };
            const std::string untouched = on_disk();
            if (disk == Disk::full) {
                fs::remove(file);
                fs::create_directories(file / "inside");
            } else if (disk == Disk::changed) {
                std::ofstream(file, std::ios::binary | std::ios::trunc) << "theirs";
            }
            const auto close = [&] {
                if (way != Way::button) {
                    ASSERT_EQ(::kill(::getpid(), way == Way::terminate ? SIGTERM : SIGHUP), 0);
                    return;
                }
                SDL_Event event{};
                event.type = SDL_WINDOWEVENT;
                event.window.event = SDL_WINDOWEVENT_CLOSE;
                event.window.windowID = (*editor)->window().id();
                ASSERT_EQ(SDL_PushEvent(&event), 1);
            };
            ASSERT_NO_FATAL_FAILURE(close());
            auto stepped = (*editor)->step();
            ASSERT_TRUE(stepped) << stepped.error().text();
            if (disk == Disk::bad_draft) {
                for (int again = 0; again < 2; ++again) {
                    SCOPED_TRACE(again == 0 ? "the first close" : "the second close");
                    if (again > 0) {
                        ASSERT_NO_FATAL_FAILURE(close());
                        stepped = (*editor)->step();
                        ASSERT_TRUE(stepped) << stepped.error().text();
                    }
                    EXPECT_TRUE(*stepped);
                    EXPECT_FALSE((*editor)->shut_down());
                    ASSERT_TRUE(app.state.status);
                    EXPECT_EQ(app.state.status->text,
                              "Fix or revert the interface draft before closing.");
                }
                EXPECT_EQ(on_disk(), untouched);
                EXPECT_TRUE(app.state.is_scene_dirty()) << "nothing else is saved";
                continue;
            }
            if (!fails) {
                EXPECT_FALSE(*stepped);
                EXPECT_TRUE((*editor)->shut_down());
                if (work == Work::scene) {
                    EXPECT_NE(fs::last_write_time(file), before) << "the scene was saved";
                } else if (work == Work::diagram) {
                    std::ifstream in(file, std::ios::binary);
                    auto read = zuv_diagram::Graph::read_json(
                        std::string(std::istreambuf_iterator<char>(in), {}));
                    ASSERT_TRUE(read) << read.error().text();
                    EXPECT_TRUE(read->nodes.empty()) << "the Diagram's edit was saved";
                } else if (work == Work::interface) {
                    EXPECT_EQ(on_disk(), draft);
                    EXPECT_FALSE(app.state.is_scene_dirty());
                } else {
                    std::ifstream in(file, std::ios::binary);
                    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "typed");
                }
                continue;
            }
            if ((*editor)->shut_down()) {
                ADD_FAILURE() << "the editor closed with unsaved work";
                continue;
            }
            ASSERT_TRUE(app.state.status);
            const std::string& status = app.state.status->text;
            EXPECT_EQ(status.rfind("Could not save " + relative + ": ", 0), 0u) << status;
            const std::string_view again = ". Closing again saves what it can and quits.";
            EXPECT_TRUE(status.ends_with(again)) << status;
            EXPECT_EQ(status.find(".."), std::string::npos) << "one stop between sentences";
            if (disk == Disk::changed) {
                EXPECT_NE(status.find(changed_elsewhere_message(relative)), std::string::npos)
                    << status;
                std::ifstream in(file, std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs")
                    << "the other program's version stays";
            }
            if (work == Work::scene) {
                EXPECT_TRUE(app.state.is_scene_dirty());
            } else if (work == Work::tab) {
                EXPECT_EQ(app.state.script_tabs.at(0).text, "typed");
            } else if (work == Work::diagram) {
                EXPECT_TRUE(app.ui.diagram_view_state.failed_save);
            } else if (work == Work::interface) {
                EXPECT_TRUE(app.ui.interface_editor && app.ui.interface_editor->unsaved());
                EXPECT_FALSE(app.state.is_scene_dirty()) << "the rest is saved";
            } else {
                EXPECT_TRUE(app.ui.preview && app.ui.preview->editing);
            }

            ASSERT_NO_FATAL_FAILURE(close());
            stepped = (*editor)->step();
            ASSERT_TRUE(stepped) << stepped.error().text();
            EXPECT_FALSE(*stepped) << "the second close quits";
            EXPECT_TRUE((*editor)->shut_down());
            if (disk == Disk::changed) {
                EXPECT_NE(on_disk(), "theirs")
                    << "the second close replaces the other program's version";
                if (interface) {
                    EXPECT_EQ(on_disk(), draft);
                }
            }
        }
    }
}

TEST_F(EditorWindowCloseTest, AFailedSaveKeepsTheWindowOpenUntilASecondClose) {
    close_each({{Work::scene, Way::button},
                {Work::tab, Way::button},
                {Work::preview, Way::button},
                {Work::diagram, Way::button},
                {Work::interface, Way::button}});
}

TEST_F(EditorWindowCloseTest, ASignalToStopClosesAsTheButtonDoes) {
    close_each({{Work::scene, Way::terminate},
                {Work::tab, Way::terminate},
                {Work::interface, Way::terminate},
                {Work::scene, Way::hang_up},
                {Work::tab, Way::hang_up},
                {Work::interface, Way::hang_up}});
}

// The warning of a refused close covers the next close only: an edit or a
// successful save in between ends it, and a close that then fails is
// refused again. Each refusal names every file it could not write.
TEST_F(EditorWindowTest, AnEditOrASaveAfterARefusedCloseEndsItsWarning) {
    const std::string script = "scripts/work.x";
    fs::path scene_file;
    fs::path script_file;
    // A folder where each file was: writing either fails until there is
    // room again, which finds each file as the full disk left it.
    std::map<fs::path, std::string> left;
    const auto full = [&](bool full) {
        for (const fs::path& file : {scene_file, script_file}) {
            if (full && fs::is_regular_file(file)) {
                std::ifstream in(file, std::ios::binary);
                left[file].assign(std::istreambuf_iterator<char>(in), {});
            }
            fs::remove_all(file);
            if (full) {
                fs::create_directories(file / "inside");
            } else if (left.contains(file)) {
                std::ofstream(file, std::ios::binary) << left[file];
            }
        }
    };
    const auto edit_scene = [](EditorApp& app) {
        app.state.spawn_object(ObjectKind::Empty);
        app.state.record_undo(true);
    };
    const auto nothing = [](EditorApp&) {};
    const auto type_line = [](EditorApp& app) { app.state.script_tabs.at(0).text += "second\n"; };
    // Saved while the disk has room for a moment.
    const auto save_then_type = [&](EditorApp& app) {
        full(false);
        app.state.save_script_tab(0);
        ASSERT_EQ(app.state.script_tabs.at(0).text, app.state.script_tabs.at(0).saved_text);
        full(true);
        type_line(app);
    };
    const auto save_scene = [&](EditorApp& app) {
        full(false);
        ASSERT_TRUE(app.state.save_scene());
        full(true);
    };
    struct Between {
        std::string_view name;
        std::function<void(EditorApp&)> act;
        bool quits;        // the next close quits without saving
        bool names_scene;  // ... else its refusal names the scene too
    };
    const Between betweens[] = {
        {.name = "nothing", .act = nothing, .quits = true, .names_scene = true},
        {.name = "a line typed", .act = type_line, .quits = false, .names_scene = true},
        {.name = "saved, then typed", .act = save_then_type, .quits = false, .names_scene = true},
        {.name = "the scene saved", .act = save_scene, .quits = false, .names_scene = false},
        {.name = "the scene edited", .act = edit_scene, .quits = false, .names_scene = true},
    };
    int made = 0;
    // One row's editor, from its first close to its last; a row that fails
    // ends there and the next runs.
    const auto check = [&](const Between& between) {
        const fs::path folder = dir_ / ("game" + std::to_string(made++));
        EditorApp app(LaunchOptions{}, folder, dir_ / "config");
        ASSERT_TRUE(app.state.create_project(folder, NewProjectChoices{.name = "Closing"}));
        std::ofstream(folder / script, std::ios::binary) << "old";
        app.state.refresh_assets(true);
        auto editor = EditorWindow::open(app);
        ASSERT_TRUE(editor) << editor.error().text();
        ASSERT_TRUE((*editor)->step());
        ASSERT_TRUE(app.state.scene_path);
        const std::string scene = *app.state.scene_path;
        scene_file = folder / scene;
        script_file = folder / script;
        app.state.open_script_tab(script);
        app.state.script_tabs.at(0).text = "typed\n";
        edit_scene(app);
        full(true);

        const auto close = [&] {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            event.window.windowID = (*editor)->window().id();
            ASSERT_EQ(SDL_PushEvent(&event), 1);
            auto stepped = (*editor)->step();
            ASSERT_TRUE(stepped) << stepped.error().text();
        };
        // Open, with the status line naming each file it could not save.
        const auto refused = [&](bool names_scene) {
            ASSERT_FALSE((*editor)->shut_down()) << "the editor closed with unsaved work";
            ASSERT_TRUE(app.state.status);
            const std::string& status = app.state.status->text;
            EXPECT_NE(status.find("Could not save " + script), std::string::npos) << status;
            EXPECT_EQ(status.find("Could not save " + scene) != std::string::npos, names_scene)
                << status;
            EXPECT_TRUE(status.ends_with(". Closing again saves what it can and quits.")) << status;
        };
        ASSERT_NO_FATAL_FAILURE(close());
        ASSERT_NO_FATAL_FAILURE(refused(true));

        between.act(app);
        ASSERT_NO_FATAL_FAILURE(close());
        if (!between.quits) {
            ASSERT_NO_FATAL_FAILURE(refused(between.names_scene));
            ASSERT_NO_FATAL_FAILURE(close());
        }
        EXPECT_TRUE((*editor)->shut_down()) << "the close after the warning quits";
    };
    for (const Between& between : betweens) {
        SCOPED_TRACE(between.name);
        check(between);
    }
}

// How many pixels of the picture have exactly this colour.
int pixels_of(const fs::path& png, std::array<int, 3> rgb) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 4);
    if (!data) return -1;
    int count = 0;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = data + static_cast<std::size_t>(i) * 4;
        if (std::array<int, 3>{p[0], p[1], p[2]} == rgb) ++count;
    }
    stbi_image_free(data);
    return count;
}

TEST_F(EditorWindowTest, TheInterfaceCanvasShowsThePauseMenuTemplate) {
    LaunchOptions options;
    options.screenshot = dir_ / "interface.png";
    options.light = false;
    EditorApp app(options, std::nullopt, dir_ / "config");
    ASSERT_TRUE(app.state.create_project(dir_ / "game", NewProjectChoices{.name = "Menus"}));
    auto path = app.state.new_interface("pause");
    ASSERT_TRUE(path) << path.error().text();
    app.links.open_interface(app.state, app.ui, *path);
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    for (int frames = 0; frames < 10; ++frames) {
        auto stepped = (*editor)->step();
        ASSERT_TRUE(stepped) << stepped.error().text();
        if (!*stepped) break;
    }
    ASSERT_TRUE(fs::exists(dir_ / "interface.png"));
    if (const char* keep = std::getenv("ZUV_KEEP_SCREENSHOT"))
        fs::copy_file(dir_ / "interface.png", keep, fs::copy_options::overwrite_existing);
    EXPECT_GT(pixels_of(dir_ / "interface.png", {0x1b, 0x1d, 0x2a}), 1000) << "the backdrop";
    EXPECT_GT(pixels_of(dir_ / "interface.png", {0x7c, 0x5c, 0xff}), 1000) << "the button";
}

TEST_F(EditorWindowTest, ShutdownTwiceAfterAFrameIsSafe) {
    // As after a fatal frame error: the frame's shutdown, then the loop's.
    LaunchOptions options;
    options.play = true;
    EditorApp app(options, std::nullopt, dir_ / "config");
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    ASSERT_TRUE((*editor)->step());
    EXPECT_TRUE(app.state.playing);
    (*editor)->shutdown();
    EXPECT_FALSE(app.state.playing) << "shutdown leaves play mode";
    (*editor)->shutdown();
    auto after = (*editor)->step();
    ASSERT_TRUE(after);
    EXPECT_FALSE(*after);
}

// The whole screen as the X server holds it, through ImageMagick: what a
// user would see, whatever the program thinks it drew.
std::optional<std::vector<unsigned char>> screen_pixels(const fs::path& file, int& w, int& h) {
    const std::string command = "import -window root '" + file.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    int n = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 3);
    if (!data) return std::nullopt;
    std::vector<unsigned char> rgb(data, data + static_cast<std::size_t>(w) * h * 3);
    stbi_image_free(data);
    return rgb;
}

TEST_F(EditorWindowTest, SettingsOptionOpensADialogWindowThatClosesAgain) {
    LaunchOptions options;
    options.settings = true;
    EditorApp app(options, dir_ / "game", dir_ / "config");
    ASSERT_TRUE(app.state.create_project(dir_ / "game", NewProjectChoices{.name = "Dialogs"}));
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    // The panels name the device the editor draws with (lavapipe here).
    EXPECT_NE(app.ui.gpu_name.find("llvmpipe"), std::string::npos) << app.ui.gpu_name;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE((*editor)->step());
    ASSERT_EQ((*editor)->dialog_windows().windows().size(), 1u);
    const DialogWindow& dialog = *(*editor)->dialog_windows().windows().front();
    EXPECT_EQ(dialog.kind, DialogKind::project_settings);
    SDL_Window* sdl = dialog.window->sdl();
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Zuv");
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(std::pair(w, h), std::pair(560, 720));
    const Uint32 flags = SDL_GetWindowFlags(sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);

    // The dialog is centred on the screen, whatever its size, over the
    // main view.
    int sw = 0, sh = 0;
    auto shown = screen_pixels(dir_ / "open.png", sw, sh);
    ASSERT_TRUE(shown) << "ImageMagick's import could not read the screen";
    int left = 0, top = 0;
    SDL_GetWindowPosition(sdl, &left, &top);
    EXPECT_EQ(std::pair(left, top), std::pair((sw - w) / 2, (sh - h) / 2));
    // Its middle, a point of its title strip and one of the main window
    // beside it, on the screen.
    const int mid_x = left + w / 2, mid_y = top + h / 2, strip_y = top + 20;
    const int beside_x = left - 80;
    ASSERT_GE(beside_x, 0) << "a screen too narrow to show the main window beside the dialog";
    ASSERT_GE(strip_y, 0);
    auto pixel = [&](const std::vector<unsigned char>& rgb, int x, int y) {
        const unsigned char* p = rgb.data() + (static_cast<std::size_t>(y) * sw + x) * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> clear{24, 23, 28};
    EXPECT_NE(pixel(*shown, mid_x, mid_y), clear) << "the dialog's body";
    EXPECT_NE(pixel(*shown, mid_x, mid_y), pixel(*shown, mid_x, strip_y))
        << "its title strip stands out";

    // The window system's close request closes the dialog; its window goes
    // with the next frame.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = dialog.window->id();
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    ASSERT_TRUE((*editor)->step());
    EXPECT_FALSE(app.ui.settings_window.is_open());
    ASSERT_TRUE((*editor)->step());
    EXPECT_TRUE((*editor)->dialog_windows().windows().empty());
    ASSERT_TRUE((*editor)->step());
    auto after = screen_pixels(dir_ / "closed.png", sw, sh);
    ASSERT_TRUE(after);
    EXPECT_NE(pixel(*after, mid_x, mid_y), pixel(*shown, mid_x, mid_y))
        << "the main window shows where the dialog was";
    EXPECT_NE(pixel(*after, mid_x, mid_y), clear) << "its main view, drawn";
    EXPECT_EQ(pixel(*after, beside_x, mid_y), pixel(*shown, beside_x, mid_y))
        << "the main window beside the dialog is drawn as it was";
}

TEST_F(EditorWindowTest, TheSettingsWindowDrawsItsEditorControlsPage) {
    LaunchOptions options;
    options.settings = true;
    EditorApp app(options, dir_ / "game", dir_ / "config");
    ASSERT_TRUE(app.state.create_project(dir_ / "game", NewProjectChoices{.name = "Controls"}));
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE((*editor)->step());
    ASSERT_TRUE(app.ui.settings_window.is_open());
    ASSERT_EQ((*editor)->dialog_windows().windows().size(), 1u);
    // Where the dialog lies on the screen, whatever the screen's size.
    SDL_Window* sdl = (*editor)->dialog_windows().windows().front()->window->sdl();
    int left = 0, top = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl, &left, &top);
    SDL_GetWindowSize(sdl, &w, &h);
    int sw = 0, sh = 0;
    auto project_page = screen_pixels(dir_ / "project.png", sw, sh);
    ASSERT_TRUE(project_page) << "ImageMagick's import could not read the screen";

    app.ui.settings_window.controls_tab = true;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE((*editor)->step());
    auto controls_page = screen_pixels(dir_ / "controls.png", sw, sh);
    ASSERT_TRUE(controls_page);
    if (const char* keep = std::getenv("ZUV_KEEP_SETTINGS_SHOT"))
        fs::copy_file(dir_ / "controls.png", keep, fs::copy_options::overwrite_existing);
    // The page's rows differ from the Project page's; the title strip does not.
    std::size_t changed = 0, strip_changed = 0;
    for (int y = std::max(top, 0); y < std::min(top + h, sh); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + w, sw); ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * sw + x) * 3;
            const bool differs =
                !std::equal(project_page->begin() + at, project_page->begin() + at + 3,
                            controls_page->begin() + at);
            (y < top + 34 ? strip_changed : changed) += differs ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 2000u);
    EXPECT_EQ(strip_changed, 0u);
}

// A left click of the pointer at `x`, `y` (points) of the window `id`,
// pressed in one frame and released in the next as a hand would.
void click(EditorWindow& editor, std::uint32_t id, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = id;
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    ASSERT_TRUE(editor.step());
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        event = {};
        event.type = type;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        ASSERT_TRUE(editor.step());
    }
}

TEST_F(EditorWindowTest, PlayShowsTheGameUnderTheOpenInterfaceWhoseButtonRunsItsScript) {
    fs::copy(ZUV_EXAMPLES_DIR "/starter", dir_ / "starter", fs::copy_options::recursive);
    fs::create_directories(dir_ / "starter" / "interfaces");
    std::ofstream(dir_ / "starter" / "interfaces" / "hud.xui")
        << "<interface>\n"
           "  <button id=\"lift\" text=\"Lift\" x=\"40\" y=\"160\" width=\"200\" "
           "height=\"80\" background=\"#2f9e44\" script=\"lift\"/>\n"
           "</interface>\n";
    std::ofstream(dir_ / "starter" / "scripts" / "lift.x")
        << "TAKE Transform\n\nVOID CREATE OnPress()[\n    Transform.Move(VECTOR(0, 5, 0))\n]\n";
    LaunchOptions options;
    options.screenshot = dir_ / "play.png";
    options.frames = 10;
    options.light = false;
    EditorApp app(options, std::nullopt, dir_ / "config");
    ASSERT_TRUE(app.state.open_project(dir_ / "starter"));
    app.links.open_interface(app.state, app.ui, "interfaces/hud.xui");
    ASSERT_TRUE(app.ui.interface_editor);
    app.state.start_play();
    auto editor = EditorWindow::open(app);
    ASSERT_TRUE(editor) << editor.error().text();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE((*editor)->step());

    // The document over the view, inset at the sides and the bottom only.
    const zuv_ui::Rect view = app.ui.main_view_rect;
    const std::optional<zuv_ui::Rect> overlay = app.ui_ctx.find_mark("interface_play_overlay");
    ASSERT_TRUE(overlay) << "no overlay while playing";
    EXPECT_EQ(overlay->min.x, view.min.x + 24.0f);
    EXPECT_EQ(overlay->min.y, view.min.y);
    EXPECT_EQ(overlay->max.x, view.max.x - 24.0f);
    EXPECT_EQ(overlay->max.y, view.max.y - 24.0f);
    const int bx = static_cast<int>(overlay->min.x) + 40,
              by = static_cast<int>(overlay->min.y) + 160;

    const zuv_ecs::World& world = app.state.app.world;
    const auto camera = zuv_scene::find_by_name(world, "Camera");
    ASSERT_TRUE(camera);
    const float before = world.get<zuv_scene::Transform>(*camera)->translation.y;
    click(**editor, (*editor)->window().id(), bx + 100, by + 40);
    ASSERT_TRUE((*editor)->step());
    EXPECT_NEAR(world.get<zuv_scene::Transform>(*camera)->translation.y, before + 5.0f, 0.01f)
        << "the button's OnPress moved the camera";

    for (int frames = 0; frames < 20; ++frames) {
        auto stepped = (*editor)->step();
        ASSERT_TRUE(stepped) << stepped.error().text();
        if (!*stepped) break;
    }
    if (const char* keep = std::getenv("ZUV_KEEP_SCREENSHOT"))
        fs::copy_file(dir_ / "play.png", keep, fs::copy_options::overwrite_existing);
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load((dir_ / "play.png").c_str(), &w, &h, &n, 3);
    ASSERT_NE(data, nullptr);
    const auto count = [&](int x0, int y0, int x1, int y1, auto is) {
        int found = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = data + (static_cast<std::size_t>(y) * w + x) * 3;
                found += is(std::array<int, 3>{p[0], p[1], p[2]}) ? 1 : 0;
            }
        }
        return found;
    };
    const auto green = [](const std::array<int, 3>& p) {
        return p == std::array<int, 3>{0x2f, 0x9e, 0x44};
    };
    const auto sky = [](const std::array<int, 3>& p) { return p[2] > 200 && p[2] > p[0] + 20; };
    const auto backdrop = [](const std::array<int, 3>& p) {
        return p == std::array<int, 3>{0x1b, 0x1d, 0x2a};
    };
    EXPECT_GT(count(bx, by, bx + 200, by + 80, green), 200 * 80 / 2) << "the button";
    EXPECT_GT(count(bx + 220, by, bx + 420, by + 80, sky), 200 * 80 / 2)
        << "the game's sky beside the button";
    EXPECT_EQ(count(static_cast<int>(view.min.x), static_cast<int>(view.min.y),
                    static_cast<int>(view.max.x), static_cast<int>(view.max.y), backdrop),
              0)
        << "no canvas backdrop over the game";
    stbi_image_free(data);
}

TEST_F(EditorWindowTest, TwoDialogsTwoWindowsClosedByTheirButtonAndAtShutdown) {
    const std::size_t errors_before = zuv_graphics::validation_error_count();
    {
        EditorApp app(LaunchOptions{}, std::nullopt, dir_ / "config");
        auto editor = EditorWindow::open(app);
        ASSERT_TRUE(editor) << editor.error().text();
        app.ui.shortcuts_open = true;
        app.ui.circuit_manager_open = true;
        ASSERT_TRUE((*editor)->step());
        ASSERT_TRUE((*editor)->step());
        const auto& windows = (*editor)->dialog_windows().windows();
        ASSERT_EQ(windows.size(), 2u) << "one window per dialog, made once";
        EXPECT_EQ(windows[0]->kind, DialogKind::circuit_manager);
        EXPECT_EQ(windows[1]->kind, DialogKind::shortcuts);
        // Both draw with the main window's fonts: one atlas image, one texture.
        const std::uint64_t atlas = (*editor)->frames().painter().atlas_texture();
        for (const auto& dialog : windows) {
            EXPECT_EQ(dialog->ui->shared_fonts(), app.ui_ctx.shared_fonts());
            EXPECT_EQ(dialog->painter->atlas_texture(), atlas);
        }

        // The close control in the shortcuts window's top-right corner.
        const DialogWindowLook& look = dialog_window_look(DialogKind::shortcuts);
        click(**editor, windows[1]->window->id(), static_cast<int>(look.width) - 30, 17);
        EXPECT_FALSE(app.ui.shortcuts_open);
        ASSERT_TRUE((*editor)->step());
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0]->kind, DialogKind::circuit_manager);

        app.ui.new_project_wizard.emplace();
        ASSERT_TRUE((*editor)->step());
        ASSERT_EQ(windows.size(), 2u);
        (*editor)->shutdown();
        EXPECT_TRUE(windows.empty()) << "shutdown closes the dialog windows";
        (*editor)->shutdown();
    }
    EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before)
        << "the validation layer reported errors";
}

// The pointer and the keyboard as SDL stamps what the X server delivers:
// keys to the window that has the keyboard, the pointer to the window it
// is over, or to the one SDL holds it for while a button is down. Each
// change is one frame, as a hand would make it.
class RealInput {
  public:
    explicit RealInput(EditorWindow& editor) : editor_(editor) {}

    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            auto stepped = editor_.step();
            ASSERT_TRUE(stepped) << stepped.error().text();
            ASSERT_TRUE(*stepped);
        }
    }
    // Frames until the window system's word that `window` has the keyboard
    // arrives, a few at most.
    void step_until_keyboard_in(SDL_Window* window) {
        for (int i = 0; i < 20 && SDL_GetKeyboardFocus() != window; ++i) step(1);
    }
    void move(SDL_Window* window, zuv_ui::Vec2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id(window);
        e.motion.x = static_cast<int>(at.x);
        e.motion.y = static_cast<int>(at.y);
        push(e);
        step(1);
    }
    void button(SDL_Window* window, zuv_ui::Vec2 at, bool down, int clicks = 1) {
        SDL_Event b{};
        b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        b.button.windowID = id(window);
        b.button.button = SDL_BUTTON_LEFT;
        b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = static_cast<Uint8>(clicks);
        b.button.x = static_cast<int>(at.x);
        b.button.y = static_cast<int>(at.y);
        push(b);
        step(1);
    }
    void click(SDL_Window* window, zuv_ui::Vec2 at, int clicks = 1) {
        move(window, at);
        button(window, at, true, clicks);
        button(window, at, false, clicks);
    }
    void key(SDL_Keycode sym, SDL_Scancode code, Uint16 mod, const char* text = nullptr) {
        for (const bool down : {true, false}) {
            SDL_Event k{};
            k.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            k.key.windowID = id(SDL_GetKeyboardFocus());
            k.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            k.key.keysym.sym = sym;
            k.key.keysym.scancode = code;
            k.key.keysym.mod = mod;
            push(k);
            if (down && text) {
                SDL_Event t{};
                t.type = SDL_TEXTINPUT;
                t.text.windowID = id(SDL_GetKeyboardFocus());
                std::snprintf(t.text.text, sizeof t.text.text, "%s", text);
                push(t);
            }
            step(1);
        }
    }
    // Select all of the field at `at` and type 42 into it, once the first
    // click gave its window the keyboard.
    void type_42_into(SDL_Window* window, zuv_ui::Vec2 at) {
        click(window, at, 1);
        step_until_keyboard_in(window);
        click(window, at, 2);
        key(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL);
        key(SDLK_4, SDL_SCANCODE_4, KMOD_NONE, "4");
        key(SDLK_2, SDL_SCANCODE_2, KMOD_NONE, "2");
        key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
        step(2);
    }
    // F1, and the frames until the shortcuts window it opens has the
    // keyboard; none, with the failure reported, where it did not.
    const DialogWindow* open_shortcuts() {
        key(SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE);
        step(2);
        const auto& windows = editor_.dialog_windows().windows();
        EXPECT_EQ(windows.size(), 1u) << "F1 opened the shortcuts window";
        if (windows.size() != 1) return nullptr;
        step_until_keyboard_in(windows.front()->window->sdl());
        EXPECT_EQ(SDL_GetKeyboardFocus(), windows.front()->window->sdl())
            << "the shortcuts window took the keyboard";
        return SDL_GetKeyboardFocus() == windows.front()->window->sdl() ? windows.front().get()
                                                                        : nullptr;
    }

  private:
    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    static std::uint32_t id(SDL_Window* window) { return window ? SDL_GetWindowID(window) : 0u; }
    EditorWindow& editor_;
};

// After the New Project window creates and opens a project, the main
// window has the keyboard again: the dialog's window took it while it was
// shown, and nothing hands it back when that window goes. Keys then reach
// the main window's fields and shortcuts: typed digits change a number
// field and Ctrl+S saves the scene.
TEST_F(EditorWindowTest, AfterTheNewProjectWindowTheMainWindowTakesTheKeysAgain) {
    EditorApp app(LaunchOptions{}, std::nullopt, dir_ / "config");
    auto opened = EditorWindow::open(app);
    ASSERT_TRUE(opened) << opened.error().text();
    EditorWindow& editor = **opened;
    SDL_Window* main = editor.window().sdl();
    RealInput input(editor);
    input.step(2);

    app.links.new_project(app.state, app.ui);
    ASSERT_TRUE(app.ui.new_project_wizard);
    app.ui.new_project_wizard->set_parent_folder(dir_);
    input.step(3);
    ASSERT_EQ(editor.dialog_windows().windows().size(), 1u);
    const DialogWindow& wizard = *editor.dialog_windows().windows().front();
    const std::optional<zuv_ui::Rect> create = wizard.ui->find_mark("create_project");
    ASSERT_TRUE(create);
    input.click(wizard.window->sdl(), create->center(), 1);
    for (int i = 0; i < 10 && !editor.dialog_windows().windows().empty(); ++i) input.step(1);
    ASSERT_TRUE(app.state.project) << "the wizard created and opened the project";
    ASSERT_TRUE(editor.dialog_windows().windows().empty());
    input.step(3);
    EXPECT_EQ(SDL_GetKeyboardFocus(), main) << "the main window has the keyboard";
    EXPECT_TRUE(SDL_GetWindowFlags(main) & SDL_WINDOW_INPUT_FOCUS);

    const std::vector<Entity> roots = zuv_scene::roots(app.state.app.world);
    ASSERT_FALSE(roots.empty());
    app.state.selection = roots.front();
    input.step(3);
    const std::optional<zuv_ui::Rect> field = app.ui_ctx.find_mark("vec3 Position X");
    ASSERT_TRUE(field);
    input.type_42_into(main, field->center());
    EXPECT_EQ(app.state.app.world.get<zuv_scene::Transform>(roots.front())->translation.x, 42.0f);

    ASSERT_TRUE(app.state.is_scene_dirty());
    input.key(SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL);
    input.step(1);
    EXPECT_FALSE(app.state.is_scene_dirty()) << "Ctrl+S saved the scene";
    ASSERT_TRUE(app.state.status);
    EXPECT_TRUE(app.state.status->text.starts_with("Saved ")) << app.state.status->text;
}

// F1 opens the shortcuts in a window of their own, which takes the
// keyboard and keeps it while the user goes on in the main window: a drag
// in the Scene View ends with its release stamped with that window, and
// with no window manager a click moves no keyboard. The main window must
// still count the drag ended, so that what is edited next becomes an undo
// step and is marked unsaved (which the close saves), and a click in it
// must bring its keys back: Ctrl+S saves and F5 plays again.
TEST_F(EditorWindowTest, ADialogHoldingTheKeyboardLeavesTheMainWindowItsEditsAndKeys) {
    EditorApp app(LaunchOptions{}, dir_ / "game", dir_ / "config");
    ASSERT_TRUE(app.state.create_project(dir_ / "game", NewProjectChoices{.name = "Silent"}));
    auto opened = EditorWindow::open(app);
    ASSERT_TRUE(opened) << opened.error().text();
    EditorWindow& editor = **opened;
    SDL_Window* main = editor.window().sdl();
    RealInput input(editor);
    const std::vector<Entity> roots = zuv_scene::roots(app.state.app.world);
    ASSERT_FALSE(roots.empty());
    app.state.selection = roots.front();
    input.step(3);
    ASSERT_FALSE(app.state.is_scene_dirty());

    const DialogWindow* opened_shortcuts = input.open_shortcuts();
    ASSERT_TRUE(opened_shortcuts);
    SDL_Window* shortcuts = opened_shortcuts->window->sdl();

    const zuv_ui::Vec2 view = app.ui.main_view_rect.center();
    input.move(main, view);
    input.button(main, view, true);
    input.move(shortcuts, {view.x + 40.0f, view.y + 20.0f});
    input.button(shortcuts, {view.x + 40.0f, view.y + 20.0f}, false);

    // The press and release, one spot in the main window, were a click
    // there: it picked what the view shows at that spot.
    input.step(3);
    ASSERT_TRUE(app.state.selection);
    const Entity picked = *app.state.selection;
    const std::optional<zuv_ui::Rect> field = app.ui_ctx.find_mark("vec3 Position X");
    ASSERT_TRUE(field);
    input.type_42_into(main, field->center());
    EXPECT_EQ(SDL_GetKeyboardFocus(), main) << "the click in the main window took the keyboard";
    EXPECT_EQ(app.state.app.world.get<zuv_scene::Transform>(picked)->translation.x, 42.0f);
    EXPECT_TRUE(app.state.is_scene_dirty()) << "the edit is marked unsaved";
    EXPECT_FALSE(app.state.undo_stack.empty()) << "the edit is an undo step";

    input.key(SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL);
    input.step(1);
    EXPECT_FALSE(app.state.is_scene_dirty()) << "Ctrl+S saved the scene";
    ASSERT_TRUE(app.state.status);
    EXPECT_TRUE(app.state.status->text.starts_with("Saved ")) << app.state.status->text;
    input.key(SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE);
    EXPECT_TRUE(app.state.playing) << "F5 started the game";
}

// The shortcuts window holds the keyboard while it is open, so the main
// window hears none of its keys: the window itself must close on Escape,
// as a modal does, and on the help key that opened it. Each row opens it
// again with F1 in the main window.
TEST_F(EditorWindowTest, TheShortcutsWindowClosesOnEscapeAndOnF1) {
    EditorApp app(LaunchOptions{}, dir_ / "game", dir_ / "config");
    ASSERT_TRUE(app.state.create_project(dir_ / "game", NewProjectChoices{.name = "Keys"}));
    auto opened = EditorWindow::open(app);
    ASSERT_TRUE(opened) << opened.error().text();
    EditorWindow& editor = **opened;
    SDL_Window* main = editor.window().sdl();
    RealInput input(editor);
    input.step(3);

    struct Row {
        std::string_view name;
        SDL_Keycode sym;
        SDL_Scancode code;
    };
    for (const Row& row :
         {Row{"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE}, Row{"F1", SDLK_F1, SDL_SCANCODE_F1},
          Row{"Escape again", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE}}) {
        SCOPED_TRACE(row.name);
        input.step_until_keyboard_in(main);
        ASSERT_EQ(SDL_GetKeyboardFocus(), main);
        ASSERT_TRUE(input.open_shortcuts()) << "F1 in the main window opens it";
        input.key(row.sym, row.code, KMOD_NONE);
        input.step(2);
        EXPECT_FALSE(app.ui.shortcuts_open);
        EXPECT_TRUE(editor.dialog_windows().windows().empty()) << "its window closed";
    }
}

// With no window manager a dialog's window that took the keyboard keeps it
// while the user clicks in the main window, and while the button is down
// the window system holds the pointer for the window with the keyboard:
// the main window may hear that the pointer left before the release comes.
// A click there must act on its first press and release all the same, as
// any click does: on a row, on a tab and on a button. Driven through the X
// server, as a hand's clicks come.
TEST_F(EditorWindowTest, TheFirstClickInTheMainWindowActsWhileADialogHasTheKeyboard) {
    const std::unique_ptr<zuv_shell::testing::ServerPointer> pointer =
        zuv_shell::testing::ServerPointer::open();
    if (!pointer) GTEST_SKIP() << "the X server has no XTest extension";
    const fs::path project = testing::test_folder_with_starter("first_click") / "starter";
    EditorApp app(LaunchOptions{}, project, dir_ / "config");
    auto opened = EditorWindow::open(app);
    ASSERT_TRUE(opened) << opened.error().text();
    EditorWindow& editor = **opened;
    SDL_Window* main = editor.window().sdl();
    RealInput input(editor);
    // Looked up anew: Stop gives the objects back as they were before Play.
    const auto object = [&](std::string_view name) {
        return zuv_scene::find_by_name(app.state.app.world, name);
    };

    // One click of the server's pointer on a widget of the main window, as
    // a quick hand's (moved, pressed and released before the next frame), a
    // slow one's (a frame after each), or one under a window manager, which
    // gives the window the keyboard just before it passes the press on.
    enum class Pace { quickly, slowly, under_a_window_manager };
    const auto click = [&](std::string_view mark, Pace pace) {
        const std::optional<zuv_ui::Rect> rect = app.ui_ctx.find_mark(mark);
        ASSERT_TRUE(rect) << "no widget marked " << mark;
        int x = 0, y = 0;
        SDL_GetWindowPosition(main, &x, &y);
        pointer->move_to(x + static_cast<int>(rect->center().x),
                         y + static_cast<int>(rect->center().y));
        if (pace == Pace::slowly) input.step(2);
        if (pace == Pace::under_a_window_manager) pointer->hand_keyboard_to(main);
        pointer->left_button(true);
        if (pace == Pace::slowly) input.step(2);
        pointer->left_button(false);
        input.step(3);
    };
    struct Row {
        std::string_view mark;
        std::function<bool()> acted;
    };
    const Row rows[] = {
        {"object_row Sphere", [&] { return app.state.selection == object("Sphere"); }},
        {"assets_tab", [&] { return app.ui.left_dock_tab == 1; }},
        {"header_play", [&] { return app.state.playing; }},
    };
    const std::pair<Pace, std::string_view> paces[] = {
        {Pace::quickly, "quickly"},
        {Pace::slowly, "slowly"},
        {Pace::under_a_window_manager, "under a window manager"},
    };
    for (const auto& [pace, pace_name] : paces) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.mark);
            SCOPED_TRACE(pace_name);
            if (app.state.playing) app.state.stop_play();
            app.state.selection = object("Torus");
            app.ui.left_dock_tab = 0;
            input.step(2);
            ASSERT_TRUE(input.open_shortcuts());
            ASSERT_FALSE(row.acted());
            ASSERT_NO_FATAL_FAILURE(click(row.mark, pace));
            EXPECT_TRUE(row.acted()) << "the first click acted";
            app.ui.shortcuts_open = false;
            input.step(3);
        }
    }
}

// Where a drag of the server's pointer past the main window's right edge
// begins and ends: from a widget of the main window to 200 points past the
// edge, on a screen that has room for them.
struct DragOut {
    int from_x = 0, to_x = 0, y = 0;
};
DragOut drag_out_from(SDL_Window* main, zuv_ui::Vec2 at) {
    int x = 0, y = 0, width = 0;
    SDL_GetWindowPosition(main, &x, &y);
    SDL_GetWindowSize(main, &width, nullptr);
    const DragOut drag{.from_x = x + static_cast<int>(at.x),
                       .to_x = x + width + 200,
                       .y = y + static_cast<int>(at.y)};
    SDL_Rect screen{};
    EXPECT_EQ(SDL_GetDisplayBounds(0, &screen), 0) << SDL_GetError();
    EXPECT_LT(drag.to_x, screen.x + screen.w) << "the screen is wider than the window";
    return drag;
}

// A button pressed in the main window stays its own until it is released,
// wherever the pointer goes, as in every desktop program. The window system
// reports the pointer outside a window only while that window holds it,
// which SDL does for the window with the keyboard, and stamps a release
// outside any window with none. A drag of Position X's number out past the
// window's right edge must count the pointer's whole way, outside too, and
// end at the release there: while the main window has the keyboard, and
// while a dialog's window has it (no window manager moves it: the press
// asks for it, and the drag stays the main window's meanwhile, nothing of
// it reaching the dialog). As a quick hand makes it (out before the next
// frame) and a slow one (a frame after each step). Driven through the X
// server on a screen wider than the window.
TEST_F(EditorWindowTest, ADragOutPastTheWindowsEdgeCountsItsWholeWayAndEndsAtTheRelease) {
    const std::unique_ptr<zuv_shell::testing::ServerPointer> pointer =
        zuv_shell::testing::ServerPointer::open();
    if (!pointer) GTEST_SKIP() << "the X server has no XTest extension";
    const fs::path project = testing::test_folder_with_starter("drag_out") / "starter";
    EditorApp app(LaunchOptions{}, project, dir_ / "config");
    auto opened = EditorWindow::open(app);
    ASSERT_TRUE(opened) << opened.error().text();
    EditorWindow& editor = **opened;
    SDL_Window* main = editor.window().sdl();
    RealInput input(editor);
    const std::optional<Entity> cube = zuv_scene::find_by_name(app.state.app.world, "Player Cube");
    ASSERT_TRUE(cube);
    app.state.selection = *cube;
    input.step(3);
    const auto x_now = [&] {
        return app.state.app.world.get<zuv_scene::Transform>(*cube)->translation.x;
    };
    constexpr float kPerPoint = 0.02f;  // Position's drag speed

    struct Row {
        std::string_view name;
        bool dialog_has_keyboard;
        bool slowly;
    };
    const Row rows[] = {
        {"quickly", false, false},
        {"slowly", false, true},
        {"quickly while a dialog has the keyboard", true, false},
        {"slowly while a dialog has the keyboard", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DialogWindow* shortcuts = nullptr;
        if (row.dialog_has_keyboard) {
            shortcuts = input.open_shortcuts();
            ASSERT_TRUE(shortcuts);
        }
        const std::optional<zuv_ui::Rect> field = app.ui_ctx.find_mark("vec3 Position X");
        ASSERT_TRUE(field);
        const DragOut drag = drag_out_from(main, field->center());
        const float before = x_now();
        const std::size_t undo_steps = app.state.undo_stack.size();
        pointer->move_to(drag.from_x, drag.y);
        input.step(2);
        pointer->left_button(true);
        if (row.slowly) input.step(2);
        pointer->move_to_in_steps(drag.to_x, drag.y, 8, [&] {
            if (row.slowly) input.step(1);
        });
        input.step(3);
        pointer->left_button(false);
        input.step(3);
        const float moved = x_now() - before;
        EXPECT_NEAR(moved, kPerPoint * static_cast<float>(drag.to_x - drag.from_x),
                    kPerPoint * 8.0f)
            << "the drag counted the way outside the window";
        EXPECT_EQ(app.state.undo_stack.size(), undo_steps + 1) << "the drag ended at the release";
        // Back over the field with no button down, nothing drags it.
        pointer->move_to_in_steps(drag.from_x, drag.y, 4, [&] { input.step(1); });
        input.step(2);
        EXPECT_EQ(x_now(), before + moved) << "the drag ended at the release";
        if (shortcuts) {
            EXPECT_FALSE(shortcuts->ui->pointer()) << "nothing of the drag reached the dialog";
            app.ui.shortcuts_open = false;
            input.step(3);
        }
    }
}

// During play, a button pressed in the game's view and released past the
// window's edge is released for the game too: its Input holds the button
// no longer, as the player's window gives it.
TEST_F(EditorWindowTest, DuringPlayTheGameHearsTheReleaseOfAButtonHeldOutPastTheWindowsEdge) {
    const std::unique_ptr<zuv_shell::testing::ServerPointer> pointer =
        zuv_shell::testing::ServerPointer::open();
    if (!pointer) GTEST_SKIP() << "the X server has no XTest extension";
    const fs::path project = testing::test_folder_with_starter("play_drag_out") / "starter";
    EditorApp app(LaunchOptions{}, project, dir_ / "config");
    auto opened = EditorWindow::open(app);
    ASSERT_TRUE(opened) << opened.error().text();
    EditorWindow& editor = **opened;
    SDL_Window* main = editor.window().sdl();
    RealInput input(editor);
    input.step(3);
    const auto mouse_left_down = [&] {
        const auto game_input = app.state.app.world.get_resource<zuv_input::Input>();
        return game_input && game_input->is_down("MouseLeft");
    };
    for (const bool slowly : {false, true}) {
        SCOPED_TRACE(slowly ? "slowly" : "quickly");
        app.state.start_play();
        input.step(3);
        ASSERT_TRUE(app.ui.game_keyboard_focus) << "Play gives the game the keyboard";
        const DragOut drag = drag_out_from(main, app.ui.main_view_rect.center());
        pointer->move_to(drag.from_x, drag.y);
        input.step(2);
        pointer->left_button(true);
        input.step(2);
        ASSERT_TRUE(mouse_left_down()) << "the game saw the press";
        pointer->move_to_in_steps(drag.to_x, drag.y, 8, [&] {
            if (slowly) input.step(1);
        });
        input.step(3);
        pointer->left_button(false);
        input.step(3);
        EXPECT_FALSE(mouse_left_down()) << "the game saw the release";
        app.state.stop_play();
        input.step(2);
    }
}

TEST_F(EditorWindowTest, TheWelcomeWindowListsARecentProject) {
    auto [code, out] = run("--screenshot plain.png --frames 3");
    ASSERT_EQ(code, 0) << out;
    // A project the editor opened before, remembered in the settings folder.
    fs::copy(ZUV_EXAMPLES_DIR "/starter", dir_ / "Orchard Run", fs::copy_options::recursive);
    fs::create_directories(dir_ / "config" / "Zuv");
    std::ofstream(dir_ / "config" / "Zuv" / "recent.txt") << (dir_ / "Orchard Run").string();
    std::tie(code, out) = run("--screenshot recent.png --frames 3");
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(out.find("VUID"), std::string::npos) << "validation layer messages: " << out;

    // Left of the text, the window's fill runs from its top to its bottom:
    // the caption and the row make it taller.
    const int plain = welcome_fill_rows(dir_ / "plain.png", -240);
    const int recent = welcome_fill_rows(dir_ / "recent.png", -240);
    EXPECT_GT(plain, 200);
    EXPECT_GT(recent, plain + 30);
}

}  // namespace
}  // namespace zuv_editor
