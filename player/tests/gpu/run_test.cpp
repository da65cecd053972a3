// The headless session against small game folders written by the test.

#include "player/run.hpp"

#include <SDL2/SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "server_pointer.hpp"
#include "zuv_base/log.hpp"
#include "zuv_core/console.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_input/input.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/host_physics.hpp"

namespace zuv_player {
namespace {

namespace fs = std::filesystem;

// A game folder with one scene; `entities` is the JSON of its entity list.
struct GameFolder {
    fs::path path = fs::temp_directory_path() / ("zuv_player_game_" + std::to_string(::getpid()));
    explicit GameFolder(const std::string& entities) {
        fs::remove_all(path);
        fs::create_directories(path / "scripts");
        std::ofstream(path / "zuv.project")
            << "[project]\ntitle = \"Probe\"\nmain_scene = \"main.zscene\"\n";
        std::ofstream(path / "main.zscene")
            << "{\"version\": 1, \"entities\": [" << entities << "]}\n";
    }
    ~GameFolder() { fs::remove_all(path); }
    void script(const std::string& name, const std::string& source) const {
        std::ofstream(path / "scripts" / name) << source;
    }
    void file(const fs::path& relative, const std::string& content) const {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative) << content;
    }
};

constexpr const char* kCamera =
    R"({"id": 0, "name": "Camera", "transform": {"translation": [0, 1, 5]},
        "camera": {"active": true}})";

std::optional<zuv_ecs::Entity> named(const Game& game, std::string_view name) {
    for (zuv_ecs::Entity entity : game.app->world.query<zuv_scene::Name>()) {
        if (game.app->world.get<zuv_scene::Name>(entity)->value == name) return entity;
    }
    return std::nullopt;
}

std::optional<zuv_scene::Transform> transform_of(const Game& game, std::string_view name) {
    auto entity = named(game, name);
    if (!entity) return std::nullopt;
    if (auto t = game.app->world.get<zuv_scene::Transform>(*entity)) return *t;
    return std::nullopt;
}

// Collects the player's warnings during the test's lifetime.
struct Warnings {
    std::vector<std::string> texts;
    Warnings() {
        zuv_base::set_log_sink(
            [this](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
                if (level == zuv_base::LogLevel::Warn && target == "zuv_player")
                    texts.emplace_back(text);
            });
    }
    ~Warnings() { zuv_base::reset_log_sink(); }
};

TEST(HeadlessSession, AScriptReadsTheGameViewSize) {
    GameFolder folder(std::string(kCamera) +
                      R"(, {"id": 1, "name": "Probe", "script": {"path": "scripts/probe.x"}})");
    folder.script("probe.x",
                  "TAKE Transform\nTAKE Input\n"
                  "VOID CREATE Update(FLOAT Dt)[\n"
                  "    Transform.SetPosition(Input.ScreenSize())\n"
                  "]\n");
    auto game = open_game(folder.path);
    ASSERT_TRUE(game) << game.error().text();
    auto session = HeadlessSession::create(*game, 96, 54);
    ASSERT_TRUE(session) << session.error().text();
    auto drawn = (*session)->frame();
    ASSERT_TRUE(drawn) << drawn.error().text();
    auto probe = transform_of(*game, "Probe");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->translation, (zuv_base::Vec3{96.0f, 54.0f, 0.0f}));
}

// Every frame's update sees the interface's drawable area: the requested
// size at one pixel per point.
TEST(HeadlessSession, TheUpdateSeesTheHeadlessUiScreen) {
    GameFolder folder(kCamera);
    auto game = open_game(folder.path);
    ASSERT_TRUE(game) << game.error().text();
    std::vector<zuv_xui::UiScreen> seen;
    game->app->stage_systems(zuv_core::Stage::First)
        .push_back({"probe_ui_screen",
                    [&seen](zuv_core::App& app) {
                        if (auto screen = app.world.get_resource<zuv_xui::UiScreen>())
                            seen.push_back(*screen);
                    },
                    false});
    auto session = HeadlessSession::create(*game, 96, 54);
    ASSERT_TRUE(session) << session.error().text();
    ASSERT_TRUE((*session)->frame());
    ASSERT_TRUE((*session)->frame());
    ASSERT_EQ(seen.size(), 2u);
    for (const zuv_xui::UiScreen& screen : seen) {
        EXPECT_EQ(screen.size, (zuv_base::Vec2{96, 54}));
        EXPECT_EQ(screen.origin, (zuv_base::Vec2{0, 0}));
        EXPECT_EQ(screen.pixels_per_point, 1.0f);
        EXPECT_EQ(screen.points_per_pixel, 1.0f);
    }
}

// The active camera's HUD is drawn over its view: the panel's colour at the
// centre of the frame, the camera's clear colour around it.
TEST(HeadlessSession, TheCamerasInterfaceIsDrawnOverTheScene) {
    GameFolder folder(
        R"({"id": 0, "name": "Camera", "transform": {"translation": [0, 1, 5]},
            "camera": {"active": true, "clear_color": [0.0, 0.0, 0.0, 1.0]},
            "interface": {"asset": "interfaces/hud.xui"}})");
    folder.file("interfaces/hud.xui",
                "<interface width=\"96\" height=\"54\">\n"
                "  <panel anchor=\"center\" width=\"40\" height=\"20\" "
                "background=\"#c83c14\"/>\n"
                "</interface>\n");
    auto game = open_game(folder.path);
    ASSERT_TRUE(game) << game.error().text();
    auto session = HeadlessSession::create(*game, 96, 54);
    ASSERT_TRUE(session) << session.error().text();
    ASSERT_TRUE((*session)->frame());
    ASSERT_TRUE((*session)->frame());
    auto pixels = (*session)->pixels();
    ASSERT_TRUE(pixels) << pixels.error().text();
    auto at = [&](std::size_t x, std::size_t y) {
        const std::size_t i = (y * 96 + x) * 4;
        return std::vector<int>(pixels->begin() + i, pixels->begin() + i + 4);
    };
    EXPECT_EQ(at(48, 27), (std::vector<int>{200, 60, 20, 255}));
    EXPECT_EQ(at(2, 2), (std::vector<int>{0, 0, 0, 255}));
}

// Without an active camera the game goes on: its frames show the clear colour
// and one warning says why, until a camera becomes active.
TEST(HeadlessSession, AFrameWithoutACameraShowsTheClearColour) {
    GameFolder folder(
        R"({"id": 0, "name": "Camera", "transform": {"translation": [0, 1, 5]},
            "camera": {"active": false, "clear_color": [1.0, 1.0, 1.0, 1.0]}},
           {"id": 1, "name": "Cube", "model": {"mesh": "Cube"}})");
    auto game = open_game(folder.path);
    ASSERT_TRUE(game) << game.error().text();
    auto session = HeadlessSession::create(*game, 32, 18);
    ASSERT_TRUE(session) << session.error().text();
    Warnings warnings;
    for (int i = 0; i < 3; ++i) {
        auto drawn = (*session)->frame();
        ASSERT_TRUE(drawn) << drawn.error().text();
    }
    EXPECT_EQ(warnings.texts,
              std::vector<std::string>{"the scene has no active camera: the frames show only the "
                                       "clear colour until a camera is active"});
    auto pixels = (*session)->pixels();
    ASSERT_TRUE(pixels) << pixels.error().text();
    const std::vector<std::uint8_t> clear = {16, 16, 23, 255};
    for (size_t i = 0; i < pixels->size(); i += 4) {
        ASSERT_EQ(std::vector<std::uint8_t>(pixels->begin() + i, pixels->begin() + i + 4), clear)
            << "pixel " << i / 4;
    }

    auto camera = named(*game, "Camera");
    ASSERT_TRUE(camera);
    game->app->world.get_mut<zuv_gamesys::Camera>(*camera)->active = true;
    ASSERT_TRUE((*session)->frame());
    pixels = (*session)->pixels();
    ASSERT_TRUE(pixels);
    EXPECT_GT((*pixels)[0], 200) << "the camera's own clear colour";
    EXPECT_EQ(warnings.texts.size(), 1u);

    // Losing the camera again warns again.
    game->app->world.get_mut<zuv_gamesys::Camera>(*camera)->active = false;
    ASSERT_TRUE((*session)->frame());
    ASSERT_TRUE((*session)->frame());
    EXPECT_EQ(warnings.texts.size(), 2u);
}

// The starter's own script: the arrow keys move the cube, N loads the other
// scene.
TEST(HeadlessSession, TheStarterCubeFollowsTheKeys) {
    auto game = open_game(ZUV_EXAMPLES_DIR "/starter");
    ASSERT_TRUE(game) << game.error().text();
    auto session = HeadlessSession::create(*game, 32, 18);
    ASSERT_TRUE(session) << session.error().text();
    ASSERT_TRUE((*session)->frame());
    const float start_x = transform_of(*game, "Player Cube")->translation.x;

    game->app->world.resource_mut<zuv_input::Input>()->key_down("right");
    for (int i = 0; i < 30; ++i) ASSERT_TRUE((*session)->frame());
    game->app->world.resource_mut<zuv_input::Input>()->key_up("right");
    EXPECT_NEAR(transform_of(*game, "Player Cube")->translation.x - start_x, 1.5f, 0.1f)
        << "half a second at 3 m/s";

    // The scene the game starts with is not one a load named, so
    // Scene.Current gives "" until N loads one.
    const auto started = game->app->world.get_resource<zuv_gamesys::scenes::LoadedScenes>();
    EXPECT_TRUE(!started || started->scenes.empty() || started->scenes[0].name.empty());

    game->app->world.resource_mut<zuv_input::Input>()->key_down("n");
    ASSERT_TRUE((*session)->frame());
    ASSERT_TRUE((*session)->frame());
    const auto& loaded = game->app->world.resource<zuv_gamesys::scenes::LoadedScenes>()->scenes;
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].name, "night.zscene");
}

// docs/first-game.md's Diagram step, as a player does it: E from where the
// game starts reaches nothing; W held for about two seconds flies the camera
// toward the pyramid, and E there, after taps of W while it stays put, lifts
// it, which comes back down after its wait. A hold a little short or long
// of the page's word must do as well, so no one needs a stopwatch.
TEST(HeadlessSession, TheStarterPyramidRisesWhenTheCameraFliesUpAndPressesE) {
    std::ifstream page(ZUV_SOURCE_DIR "/docs/first-game.md");
    const std::string text{std::istreambuf_iterator<char>(page), {}};
    EXPECT_NE(text.find("hold W for\nabout two seconds"), std::string::npos);
    EXPECT_NE(text.find("While the pyramid\nstays put, tap W and press E again"), std::string::npos)
        << "the page says the steps this test takes";

    for (const float held_seconds : {2.0f, 2.5f, 3.0f}) {
        SCOPED_TRACE(::testing::Message() << "W held " << held_seconds << " s");
        auto game = open_game(ZUV_EXAMPLES_DIR "/starter");
        ASSERT_TRUE(game) << game.error().text();
        auto session = HeadlessSession::create(*game, 32, 18);
        ASSERT_TRUE(session) << session.error().text();
        const auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) ASSERT_TRUE((*session)->frame());
        };
        // A key down for `n` frames of 1/60 s, then up.
        const auto hold = [&](std::string_view key, int n) {
            game->app->world.resource_mut<zuv_input::Input>()->key_down(key);
            frames(n);
            game->app->world.resource_mut<zuv_input::Input>()->key_up(key);
        };
        const auto pyramid_height = [&] { return transform_of(*game, "Pyramid")->translation.y; };
        frames(1);
        const float resting = pyramid_height();

        hold("e", 1);
        frames(60);
        EXPECT_FLOAT_EQ(pyramid_height(), resting) << "the pyramid is out of reach at the start";

        hold("w", static_cast<int>(std::lround(held_seconds * 60.0f)));
        // A tap is a tenth of a second; a dozen of them fly more than the
        // whole reach, so more would mean the page's steps never get there.
        int taps = 0;
        for (;; ++taps) {
            hold("e", 1);
            frames(10);
            if (pyramid_height() > resting + 0.05f || taps == 12) break;
            hold("w", 6);
        }
        ASSERT_LT(taps, 12) << "E never reached the pyramid";
        frames(80);
        EXPECT_NEAR(pyramid_height(), resting + 1.5f, 0.05f) << "risen after its 1.5 s move";
        frames(240);
        EXPECT_NEAR(pyramid_height(), resting, 0.05f) << "back down after two seconds' wait";
    }
}

// Bodies enter the physics world in each frame's physics step, after the
// scripts, as the Physics module's note in docs/script-modules.md says.
TEST(GameStart, PhysicsQueriesSeeTheBodiesAfterTheFirstPhysicsStep) {
    GameFolder folder(
        R"({"id": 0, "name": "Floor", "collider": {"shape": {"kind": "Box", "size": [10, 1, 10]}},
            "rigid_body": {"kind": "Static"}},
           {"id": 1, "name": "Probe", "transform": {"translation": [0, 5, 0]},
            "script": {"path": "scripts/probe.x"}})");
    folder.script("probe.x",
                  "TAKE Physics\n"
                  "BOOL CREATE Floor()[ GIVE Physics.Raycast(VECTOR(0, 5, 0), VECTOR(0, -1, 0)) "
                  "!= NULL ]\n"
                  "VOID CREATE Init()[ DISPLAY['Init', Floor()] ]\n"
                  "VOID CREATE Update(FLOAT Dt)[ DISPLAY['Update', Floor()] ]\n");
    auto game = open_game(folder.path);
    ASSERT_TRUE(game) << game.error().text();
    game->app->update(1.0f / 60.0f);
    game->app->update(1.0f / 60.0f);
    std::vector<std::string> seen;
    for (const zuv_core::ConsoleLine& line :
         game->app->world.resource<zuv_core::Console>()->lines()) {
        if (line.source == "Probe") seen.push_back(line.text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Init FALSE", "Update FALSE", "Update TRUE"}));
    EXPECT_TRUE(zuv_script::physics_module.note.contains(
        "the physics queries of `Init`, and of the first frame's `Update`, see no body yet."));
}

// The Console lines a script wrote with this text.
std::size_t lines_saying(const Game& game, std::string_view text) {
    const auto& lines = game.app->world.resource<zuv_core::Console>()->lines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const zuv_core::ConsoleLine& l) { return l.text == text; }));
}

// Two objects whose script says goodbye in Final.
struct FarewellGame : GameFolder {
    FarewellGame()
        : GameFolder(std::string(kCamera) +
                     R"(, {"id": 1, "name": "A", "script": {"path": "scripts/bye.x"}},
                         {"id": 2, "name": "B", "script": {"path": "scripts/bye.x"}})") {
        script("bye.x", "TAKE Log\nVOID CREATE Final()[ Log.Info('BYE') ]\n");
    }
};

// The window system's quit event, as closing the window sends it.
void push_quit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Closing the window, like SIGINT and SIGTERM, reaches the player as the
// window system's quit event; the game then ends as the editor's Stop ends
// play. Needs a display: the CTest entry "zuv_player.window_under_xvfb".
TEST(PlayerWindow, AQuitEventRunsEveryFinalOnce) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY set (run under xvfb-run)";
    FarewellGame folder;
    auto game = open_game(folder.path);
    ASSERT_TRUE(game) << game.error().text();
    int frames = 0;
    game->app->stage_systems(zuv_core::Stage::Update)
        .push_back({"quit_after_three_frames",
                    [&frames](zuv_core::App&) {
                        if (++frames == 3) push_quit();
                    },
                    false});
    auto ran = run_window(*game);
    ASSERT_TRUE(ran) << ran.error().text();
    EXPECT_EQ(frames, 3) << "the quit event ends the loop at the next frame";
    EXPECT_EQ(lines_saying(*game, "BYE"), 2u);
}

// A button pressed in the game's window stays the window's until it is
// released, wherever the pointer goes: a press inside, a drag out past the
// window's right edge and a release there leave the game's Input with the
// button up. As a quick hand makes it (out before the next frame) and a
// slow one (a frame after each step), through the X server on a screen
// wider than the window; each step waits a frame or two for the window
// system's answer, counted in frames.
TEST(PlayerWindow, AButtonReleasedPastTheWindowsEdgeIsUpForTheGame) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY set (run under xvfb-run)";
    const std::unique_ptr<zuv_shell::testing::ServerPointer> pointer =
        zuv_shell::testing::ServerPointer::open();
    if (!pointer) GTEST_SKIP() << "the X server has no XTest extension";
    for (const bool slowly : {false, true}) {
        SCOPED_TRACE(slowly ? "slowly" : "quickly");
        GameFolder folder(kCamera);
        auto game = open_game(folder.path);
        ASSERT_TRUE(game) << game.error().text();
        constexpr int kSteps = 8;
        int frame = 0;
        int from_x = 0, to_x = 0, y = 0;
        bool down_while_held = false;
        std::optional<bool> down_after_release;
        game->app->stage_systems(zuv_core::Stage::Update)
            .push_back({"drag_out_past_the_edge",
                        [&](zuv_core::App& app) {
                            const auto input = app.world.get_resource<zuv_input::Input>();
                            const bool down = input && input->is_down("MouseLeft");
                            const int step = ++frame - 6;
                            if (frame == 3) {
                                // The window SDL showed took the keyboard.
                                SDL_Window* window = SDL_GetKeyboardFocus();
                                if (!window) return;
                                int x = 0, width = 0, height = 0;
                                SDL_GetWindowPosition(window, &x, &y);
                                SDL_GetWindowSize(window, &width, &height);
                                from_x = x + width / 2;
                                to_x = x + width + 200;
                                y += height / 2;
                                pointer->move_to(from_x, y);
                            } else if (frame == 5) {
                                pointer->left_button(true);
                            } else if (step >= 1 && step <= kSteps) {
                                if (step == 1) down_while_held = down;
                                if (slowly)
                                    pointer->move_to(from_x + (to_x - from_x) * step / kSteps, y);
                                else if (step == 1)
                                    pointer->move_to_in_steps(to_x, y, kSteps);
                            } else if (step == kSteps + 3) {
                                pointer->left_button(false);
                            } else if (step == kSteps + 6) {
                                down_after_release = down;
                                push_quit();
                            }
                        },
                        false});
        auto ran = run_window(*game);
        ASSERT_TRUE(ran) << ran.error().text();
        ASSERT_GT(to_x, from_x) << "the game's window had the keyboard";
        EXPECT_TRUE(down_while_held) << "the game saw the press";
        ASSERT_TRUE(down_after_release) << "the game ran until after the release";
        EXPECT_FALSE(*down_after_release) << "the game saw the release";
    }
}

// A request to stop the program from outside (Ctrl+C, `kill`, the terminal
// it runs in closed) ends the game as closing its window does: every Final
// runs once and the program exits with 0. The signal goes once the first
// frame's update has run; a game still running 100 frames after it failed.
TEST(PlayerWindow, ASignalToStopEndsTheGameAsItsCloseDoes) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY set (run under xvfb-run)";
    FarewellGame folder;
    folder.script("bye.x",
                  "TAKE Log\n"
                  "VOID CREATE Update(FLOAT Dt)[ Log.Info('TICK') ]\n"
                  "VOID CREATE Final()[ Log.Info('BYE') ]\n");
    // The software Vulkan driver leaks from a module the loader unloads;
    // leak reports would only be about it.
    std::vector<std::string> environment{"LSAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("LSAN_OPTIONS=")) environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = ZUV_PLAYER_PATH;
    const std::string game = folder.path.string();
    const auto times = [](const std::string& text, std::string_view what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        std::array<int, 2> pipe_ends{};
        ASSERT_EQ(::pipe(pipe_ends.data()), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        std::array<char*, 3> argv{const_cast<char*>(program.c_str()),
                                  const_cast<char*>(game.c_str()), nullptr};
        pid_t child = -1;
        const int spawned =
            ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_ends[1]);
        ASSERT_EQ(spawned, 0);
        std::string out;
        std::size_t ticks_at_signal = 0;
        bool sent = false;
        bool killed = false;
        std::array<char, 4096> buffer{};
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer.data(), buffer.size())) > 0;) {
            out.append(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t ticks = times(out, "] TICK");
            if (!sent && ticks > 0) {
                ::kill(child, signal);
                sent = true;
                ticks_at_signal = ticks;
            } else if (sent && !killed && ticks > ticks_at_signal + 200) {
                ::kill(child, SIGKILL);
                killed = true;
            }
        }
        ::close(pipe_ends[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(sent) << "the game never ran a frame: " << out;
        EXPECT_FALSE(killed) << "the game ran on after the signal";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? fmt::format("ended by signal {}", WTERMSIG(status))
                                    : fmt::format("exit code {}", WEXITSTATUS(status)))
            << "\n"
            << out;
        EXPECT_EQ(times(out, "] BYE"), 2u) << out;
    }
}

TEST(HeadlessSession, TheScreenshotsLastFrameRunsEveryFinalOnce) {
    FarewellGame folder;
    auto game = open_game(folder.path);
    ASSERT_TRUE(game) << game.error().text();
    const fs::path shot = folder.path / "shot.png";
    auto ran = run_screenshot(*game, shot, 3, 32, 18);
    ASSERT_TRUE(ran) << ran.error().text();
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(lines_saying(*game, "BYE"), 2u);
}

}  // namespace
}  // namespace zuv_player
