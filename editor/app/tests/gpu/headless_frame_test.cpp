// The editor's frame on a headless target of the software Vulkan device,
// fed SDL events as its window would be: the scene drawn into the main
// view's texture and shown by the UI in the same frame, the game's input
// while playing, and one undo step for a name typed into a field.

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "test_folder.hpp"
#include "zuv_editor_app/dialog_requests.hpp"
#include "zuv_editor_app/frame.hpp"
#include "zuv_editor_app/window.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_rig/rig_editor.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render/view.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_shell/headless.hpp"
#include "zuv_shell/texture_registry.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using Rgba = std::array<int, 4>;

constexpr std::uint32_t kWidth = 1200;
constexpr std::uint32_t kHeight = 760;

class HeadlessEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        errors_before_ = zuv_graphics::validation_error_count();
        dir_ = testing::test_folder_with_starter("headless");

        auto session = zuv_shell::HeadlessSession::create("zuv editor frame test", kWidth, kHeight);
        ASSERT_TRUE(session) << session.error().text();
        session_ = std::move(*session);
        const zuv_render::Renderer& renderer = session_->gpu().renderer();
        registry_ = std::make_unique<zuv_shell::TextureRegistry>(
            session_->gfx(), renderer.texture_layout(), renderer.texture_sampler());
        app_ = std::make_unique<EditorApp>(LaunchOptions{}, std::nullopt, std::nullopt);
        frames_ = std::make_unique<EditorFrames>(*app_, session_->gfx(), *registry_, nullptr);
    }
    void TearDown() override {
        frames_.reset();
        app_.reset();
        registry_.reset();
        session_.reset();
        EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before_)
            << "the validation layer reported errors";
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    void open_starter() {
        auto opened = app_->state.open_project(dir_ / "starter");
        ASSERT_TRUE(opened) << opened.error().text();
    }
    void frame() {
        auto drawn = session_->frame(*frames_);
        ASSERT_TRUE(drawn) << drawn.error().text();
    }
    // An event as the window would send it.
    void send(SDL_Event event) { frames_->window_event(event, nullptr); }
    void key(SDL_Keycode key, SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        send(e);
    }
    // Ctrl+S as the keyboard sends it, over three frames.
    void save_keys() {
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
        key(SDLK_s, SDL_SCANCODE_S, true, KMOD_LCTRL);
        frame();
        key(SDLK_s, SDL_SCANCODE_S, false, KMOD_LCTRL);
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
        for (int i = 0; i < 2; ++i) frame();
    }
    void type(std::string_view text) {
        for (const char c : text) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.text[0] = c;
            send(e);
            frame();
        }
    }
    // A click as the window sends it: the pointer moves there, the button
    // goes down in one frame and up in the next.
    void click(zuv_ui::Vec2 at, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = static_cast<int>(at.x);
        move.motion.y = static_cast<int>(at.y);
        send(move);
        frame();
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = button;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = static_cast<int>(at.x);
            e.button.y = static_cast<int>(at.y);
            send(e);
            frame();
        }
    }
    void wheel(zuv_ui::Vec2 over, int notches) {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = static_cast<int>(over.x);
        move.motion.y = static_cast<int>(over.y);
        send(move);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        e.wheel.preciseY = static_cast<float>(notches);
        send(e);
        frame();
    }
    void click_mark(std::string_view mark) {
        const std::optional<zuv_ui::Rect> r = app_->ui_ctx.find_mark(mark);
        ASSERT_TRUE(r) << "no widget marked `" << mark << "`";
        click(r->center());
    }
    bool shows(std::string_view mark) { return app_->ui_ctx.find_mark(mark).has_value(); }
    // The wheel over the Inspector brings a widget below its fold up.
    void scroll_inspector_to(std::string_view mark) {
        const std::optional<zuv_ui::Rect> first = app_->ui_ctx.find_mark(mark);
        ASSERT_TRUE(first) << "no widget marked `" << mark << "`";
        for (int i = 0; i < 40; ++i) {
            const std::optional<zuv_ui::Rect> now = app_->ui_ctx.find_mark(mark);
            if (now && now->max.y < kHeight - 80) return;
            wheel({now ? now->center().x : first->center().x, kHeight / 2.0f}, -2);
        }
    }
    // A key pressed and released, with the text it types.
    void tap(SDL_Keycode sym, SDL_Scancode code, std::string_view text = {},
             Uint16 mod = KMOD_NONE) {
        key(sym, code, true, mod);
        if (!text.empty()) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            text.copy(e.text.text, sizeof e.text.text - 1);
            send(e);
        }
        frame();
        key(sym, code, false, mod);
        frame();
    }
    std::string starter_file(std::string_view relative) {
        std::ifstream in(dir_ / "starter" / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    zuv_ecs::Entity find(std::string_view name) {
        const auto e = zuv_scene::find_by_name(app_->state.app.world, name);
        if (!e) ADD_FAILURE() << "no " << name;
        return e.value_or(zuv_ecs::Entity{});
    }
    // The main view's picture as the frame left it: sampled, so it is made
    // an attachment again to be read.
    std::vector<std::uint8_t> main_view_pixels() {
        ViewTexture& view = frames_->main_view();
        if (!view.target()) {
            ADD_FAILURE() << "the main view was not drawn";
            return {};
        }
        const zuv_graphics::Gfx& gfx = session_->gfx();
        EXPECT_TRUE(gfx.submit_one_time(
            [&](VkCommandBuffer cmd) { view.target()->record_to_attachment(cmd); }));
        auto pixels = zuv_render::read_back_rgba8(gfx, view.target()->image);
        EXPECT_TRUE(pixels) << pixels.error().text();
        return pixels.value_or(std::vector<std::uint8_t>{});
    }
    zuv_base::Vec3 position(zuv_ecs::Entity e) {
        return app_->state.app.world.get<zuv_scene::Transform>(e)->translation;
    }

    std::size_t errors_before_ = 0;
    fs::path dir_;
    std::unique_ptr<zuv_shell::HeadlessSession> session_;
    std::unique_ptr<zuv_shell::TextureRegistry> registry_;
    std::unique_ptr<EditorApp> app_;
    std::unique_ptr<EditorFrames> frames_;
};

Rgba pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x,
           std::uint32_t y) {
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

int distance(const Rgba& a, const Rgba& b) {
    int d = 0;
    for (std::size_t i = 0; i < 3; ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

TEST_F(HeadlessEditor, TheStarterIsDrawnIntoTheViewTextureAndShownByTheUi) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    for (int i = 0; i < 3; ++i) frame();
    const zuv_ui::Rect rect = app_->ui.main_view_rect;
    ASSERT_LT(rect.min.x, rect.max.x);
    ASSERT_LT(rect.min.y, rect.max.y);
    ViewTexture& view = frames_->main_view();
    ASSERT_NE(view.target(), nullptr) << "the main view was drawn";
    ASSERT_EQ(app_->ui.main_view_texture, view.texture());
    const zuv_graphics::Image& image = view.target()->image;
    EXPECT_EQ(image.width, static_cast<std::uint32_t>(std::lround(rect.width())));
    EXPECT_EQ(image.height, static_cast<std::uint32_t>(std::lround(rect.height())));

    const auto shown = [&] {
        auto pixels = session_->pixels();
        EXPECT_TRUE(pixels) << pixels.error().text();
        return pixels.value_or(std::vector<std::uint8_t>{});
    };

    // The Scene View: the editor camera's picture, at its place in the
    // window pixel for pixel.
    ASSERT_FALSE(app_->state.game_view_active);
    const std::vector<std::uint8_t> window = shown();
    const std::vector<std::uint8_t> scene = main_view_pixels();
    ASSERT_EQ(window.size(), std::size_t{kWidth} * kHeight * 4);
    ASSERT_EQ(scene.size(), std::size_t{image.width} * image.height * 4);
    const auto x0 = static_cast<std::uint32_t>(std::lround(rect.min.x));
    const auto y0 = static_cast<std::uint32_t>(std::lround(rect.min.y));
    for (const auto& [fx, fy] : {std::pair{0.5f, 0.5f}, {0.1f, 0.1f}, {0.9f, 0.8f}, {0.3f, 0.7f}}) {
        const auto x = static_cast<std::uint32_t>(fx * static_cast<float>(image.width));
        const auto y = static_cast<std::uint32_t>(fy * static_cast<float>(image.height));
        EXPECT_LE(distance(pixel(window, kWidth, x0 + x, y0 + y), pixel(scene, image.width, x, y)),
                  2)
            << "at " << fx << ", " << fy << " of the view";
    }
    const Rgba panel{24, 23, 28, 255};
    EXPECT_GT(distance(pixel(window, kWidth, x0 + image.width / 2, y0 + image.height / 2), panel),
              8)
        << "the scene, not the empty panel";

    // The Game View: the game camera's picture of the same scene, the sky
    // above its horizon.
    app_->state.game_view_active = true;
    frame();
    const std::vector<std::uint8_t> game = main_view_pixels();
    ASSERT_EQ(game.size(), scene.size());
    EXPECT_NE(game, scene) << "another camera";
    const Rgba sky = pixel(game, image.width, image.width / 2, 2);
    EXPECT_GT(sky[2], sky[0]) << "blue above the horizon";
    EXPECT_EQ(distance(pixel(shown(), kWidth, x0 + image.width / 2, y0 + 2), sky), 0);
}

TEST_F(HeadlessEditor, TheSelectedCubeShowsItsGizmoHighlightAndVolumeFigures) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    // The sun casts shadow volumes, which the status bar counts.
    if (auto sun = app_->state.app.world.get_mut<zuv_gamesys::Light>(find("Sun")))
        sun->shadow.technique = zuv_gamesys::ShadowTechnique::Volume;
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_NE(frames_->main_view().target(), nullptr);
    const std::vector<std::uint8_t> plain = main_view_pixels();
    EXPECT_TRUE(app_->main_window.volume_stats) << "the status bar's volume figures";

    app_->state.selection = find("Player Cube");
    for (int i = 0; i < 2; ++i) frame();
    EXPECT_NE(main_view_pixels(), plain) << "the selection highlight";
    auto shown = session_->pixels();
    ASSERT_TRUE(shown) << shown.error().text();
    // Each arrow's head, in its axis colour, at the tip the view marked.
    const std::array<std::pair<std::string_view, Rgba>, 3> tips{{
        {"gizmo_x_tip", {255, 155, 176, 255}},
        {"gizmo_y_tip", {168, 240, 198, 255}},
        {"gizmo_z_tip", {159, 195, 255, 255}},
    }};
    for (const auto& [mark, colour] : tips) {
        const auto rect = app_->ui_ctx.find_mark(mark);
        ASSERT_TRUE(rect) << mark;
        const auto cx = static_cast<int>(rect->center().x);
        const auto cy = static_cast<int>(rect->center().y);
        bool found = false;
        for (int y = cy - 12; y <= cy + 12 && !found; ++y) {
            for (int x = cx - 12; x <= cx + 12 && !found; ++x) {
                found = distance(pixel(*shown, kWidth, static_cast<std::uint32_t>(x),
                                       static_cast<std::uint32_t>(y)),
                                 colour) <= 12;
            }
        }
        EXPECT_TRUE(found) << mark;
    }
}

TEST_F(HeadlessEditor, TheWeightsViewColoursAHumanoidRiggedCube) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    zuv_ecs::World& world = app_->state.app.world;
    const zuv_ecs::Entity cube = find("Player Cube");
    world.insert(cube, zuv_gamesys::rig::Rig{});
    // The rig runtime loads the cube's mesh in the next frames.
    for (int i = 0; i < 2; ++i) frame();
    RigEditor::add_humanoid_rig(app_->state, cube);
    ASSERT_TRUE(app_->state.status);
    ASSERT_EQ(app_->state.status->text,
              "Humanoid rig added: adjust volumes in Fit, then switch to Pose");
    app_->state.selection = cube;
    app_->state.rig_mode = true;
    app_->ui.rig.pose = true;
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_NE(frames_->main_view().target(), nullptr);
    const std::vector<std::uint8_t> posed = main_view_pixels();

    app_->ui.rig.weights = true;
    for (int i = 0; i < 3; ++i) frame();
    const std::vector<std::uint8_t> weights = main_view_pixels();
    ASSERT_EQ(weights.size(), posed.size());
    // The red cube takes the volumes' colours (teal, orange, violet ...):
    // pixels that changed, many of them no longer red.
    const std::uint32_t width = frames_->main_view().target()->image.width;
    std::size_t changed = 0, recoloured = 0;
    for (std::size_t i = 0; i < posed.size() / 4; ++i) {
        const auto x = static_cast<std::uint32_t>(i % width);
        const auto y = static_cast<std::uint32_t>(i / width);
        const Rgba before = pixel(posed, width, x, y);
        const Rgba after = pixel(weights, width, x, y);
        if (distance(before, after) <= 24) continue;
        ++changed;
        if (after[1] > before[1] + 24 || after[2] > before[2] + 24) ++recoloured;
    }
    EXPECT_GT(changed, 200u) << "the weight colours on the mesh";
    EXPECT_GT(recoloured, 100u);
}

// The picture is drawn again only when something it shows changed, so
// every kind of change must reach it in the frame that makes it.
TEST_F(HeadlessEditor, ThePictureFollowsTheWorldAndTheView) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_NE(frames_->main_view().target(), nullptr);
    struct Case {
        const char* what;
        void (*change)(EditorApp&);
    };
    const Case cases[] = {
        {"an object moved",
         [](EditorApp& app) {
             const auto cube = zuv_scene::find_by_name(app.state.app.world, "Player Cube");
             app.state.app.world.get_mut<zuv_scene::Transform>(*cube)->translation.x += 1.5f;
         }},
        {"an object selected",
         [](EditorApp& app) {
             app.state.selection = zuv_scene::find_by_name(app.state.app.world, "Sphere");
         }},
        {"the camera moved",
         [](EditorApp& app) {
             app.state.camera.distance *= 0.7f;
             app.state.camera.goal_distance = app.state.camera.distance;
         }},
        {"the Game View", [](EditorApp& app) { app.state.game_view_active = true; }},
    };
    std::vector<std::uint8_t> before = main_view_pixels();
    for (const Case& c : cases) {
        frame();
        EXPECT_EQ(main_view_pixels(), before) << c.what << ": nothing changed yet";
        c.change(*app_);
        frame();
        const std::vector<std::uint8_t> after = main_view_pixels();
        EXPECT_NE(after, before) << c.what;
        before = after;
    }
}

// An idle frame keeps the picture it has; each edit path draws it anew
// once, and play draws it every frame.
TEST_F(HeadlessEditor, OnlyAChangeDrawsTheSceneAgain) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    for (int i = 0; i < 3; ++i) frame();
    const auto moved = [](EditorApp& app) {
        const auto cube = zuv_scene::find_by_name(app.state.app.world, "Player Cube");
        app.state.app.world.get_mut<zuv_scene::Transform>(*cube)->translation.y += 0.5f;
    };
    struct Case {
        const char* what;
        void (*change)(EditorApp&);
    };
    const Case cases[] = {
        {"the camera turned", [](EditorApp& app) { app.state.camera.yaw += 0.3f; }},
        {"an object moved", moved},
        {"the move undone", [](EditorApp& app) { app.state.undo(); }},
        {"a view option", [](EditorApp& app) { app.state.show_grid = !app.state.show_grid; }},
        {"the view resized",
         [](EditorApp& app) { app.ui.inspector_open = !app.ui.inspector_open; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t before = frames_->main_view_draws();
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(frames_->main_view_draws(), before) << "nothing changed yet";
        c.change(*app_);
        // The undo needs the move recorded as a step first.
        if (c.change == moved) app_->state.record_undo(true);
        before = frames_->main_view_draws();
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(frames_->main_view_draws(), before + 1);
    }
    app_->state.start_play();
    const std::uint64_t before = frames_->main_view_draws();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(frames_->main_view_draws(), before + 3) << "every frame of play";
}

TEST_F(HeadlessEditor, TheCameraPreviewIsDrawnOnlyWhenItsSceneChanges) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    app_->state.selection = find("Camera");
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(app_->ui.camera_preview_on);
    std::uint64_t before = frames_->camera_preview_draws();
    EXPECT_GT(before, 0u);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(frames_->camera_preview_draws(), before) << "nothing changed";
    app_->state.app.world.get_mut<zuv_scene::Transform>(find("Camera"))->translation.x += 0.5f;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(frames_->camera_preview_draws(), before + 1) << "the camera moved";
}

TEST_F(HeadlessEditor, TheGameGetsTheKeysDuringPlayUntilEscape) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    frame();
    const zuv_ecs::Entity cube = find("Player Cube");
    const float start = position(cube).x;
    app_->state.start_play();
    frame();
    EXPECT_TRUE(app_->ui.game_keyboard_focus) << "Play gives the game view the focus";

    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
    for (int i = 0; i < 10; ++i) frame();
    const float moved = position(find("Player Cube")).x;
    EXPECT_GT(moved, start + 0.1f) << "the script moved the cube with the held key";

    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
    frame();
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
    frame();
    EXPECT_FALSE(app_->ui.game_keyboard_focus) << "Escape releases the game's input";
    EXPECT_TRUE(app_->state.playing);
    const float released = position(find("Player Cube")).x;
    // The key is still down, and pressed again: neither reaches the game.
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(position(find("Player Cube")).x, released);
}

TEST_F(HeadlessEditor, AStoppedGameGivesTheKeysBackToTheEditor) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    frame();
    app_->state.start_play();
    frame();
    ASSERT_TRUE(app_->ui.game_keyboard_focus);
    // Stopped from outside the view, as the game's own end or an error
    // stops it: no click anywhere takes the focus.
    app_->state.stop_play();
    frame();
    EXPECT_FALSE(app_->ui.game_keyboard_focus) << "Stop takes the game's keyboard back";
    // The editor's own shortcuts answer again: 3 turns the grid off.
    ASSERT_TRUE(app_->state.show_grid);
    key(SDLK_3, SDL_SCANCODE_3, true);
    frame();
    key(SDLK_3, SDL_SCANCODE_3, false);
    frame();
    EXPECT_FALSE(app_->state.show_grid) << "the grid shortcut reached the editor";
}

TEST_F(HeadlessEditor, TypingANameIsOneUndoStepOnceTheFieldIsLeft) {
    // A field renaming the selected object, as the inspector's name row.
    class NameField final : public Panel {
      public:
        std::string_view title() const override { return "Inspector"; }
        std::string_view id() const override { return "inspector"; }
        void draw(EditorState& state, UiState&, zuv_ui::Ui& ui) override {
            if (!state.selection) return;
            std::string name = state.entity_name(*state.selection);
            if (ui.text_edit("name", name).changed)
                state.app.world.insert(*state.selection, zuv_scene::Name{name});
            ui.mark("name_field");
        }
    };
    app_->panels.push_back(std::make_unique<NameField>());
    // With a project open, so that no welcome window stands over the field.
    open_starter();
    app_->state.selection = app_->state.spawn_object(ObjectKind::Empty);
    for (int i = 0; i < 3; ++i) frame();
    const std::size_t steps = app_->state.undo_stack.size();
    const std::string before = app_->state.entity_name(*app_->state.selection);

    // A click into the field, pressed in one frame and released in the next.
    const std::optional<zuv_ui::Rect> field = app_->ui_ctx.find_mark("name_field");
    ASSERT_TRUE(field);
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(field->center().x);
        e.button.y = static_cast<int>(field->center().y);
        send(e);
        frame();
    }

    for (const char c : std::string("Lighthouse")) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.text[0] = c;
        send(e);
        frame();
    }
    EXPECT_EQ(app_->state.undo_stack.size(), steps) << "no step while the field has the keyboard";
    key(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
    frame();
    key(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(app_->state.entity_name(*app_->state.selection), "Lighthouse");
    EXPECT_EQ(app_->state.undo_stack.size(), steps + 1) << "one step for the whole name";
    app_->state.undo();
    EXPECT_EQ(app_->state.entity_name(*app_->state.selection), before);
}

// Out of rig mode each undo, by Ctrl+Z or the header's button, takes one
// step off the history the button reads, selecting what that step had
// selected: the rig's pose settling after "Done" makes no step that an
// undo would bring back only for it to settle again.
TEST_F(HeadlessEditor, AfterRigModeEachUndoTakesOneStep) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    for (int i = 0; i < 3; ++i) frame();
    zuv_ecs::World& world = app_->state.app.world;
    const std::uint64_t objects = world.entity_count();
    ASSERT_NO_FATAL_FAILURE(click_mark("object_row Player Cube"));
    ASSERT_NO_FATAL_FAILURE(scroll_inspector_to("create_rig"));
    ASSERT_NO_FATAL_FAILURE(click_mark("create_rig"));
    ASSERT_TRUE(app_->state.rig_mode);
    // The preset fits the mesh, once the rig runtime has loaded it.
    for (int i = 0; i < 20 && world.entity_count() == objects; ++i) {
        for (int j = 0; j < 5; ++j) frame();
        ASSERT_NO_FATAL_FAILURE(click_mark("rig_toolbar_humanoid"));
    }
    const std::uint64_t rigged = world.entity_count();
    ASSERT_GT(rigged, objects);
    ASSERT_NO_FATAL_FAILURE(click_mark("rig_done"));
    ASSERT_FALSE(app_->state.rig_mode);
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(app_->state.undo_stack.size(), 2u) << "Create rig and the preset";

    key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
    tap(SDLK_z, SDL_SCANCODE_Z, {}, KMOD_LCTRL);
    key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(world.entity_count(), objects) << "the preset's volumes stay";
    ASSERT_TRUE(app_->state.selection);
    EXPECT_EQ(app_->state.entity_name(*app_->state.selection), "Player Cube");
    EXPECT_TRUE(world.has<zuv_gamesys::rig::Rig>(find("Player Cube")));
    EXPECT_EQ(app_->state.undo_stack.size(), 1u);

    ASSERT_NO_FATAL_FAILURE(click_mark("header_undo"));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(world.has<zuv_gamesys::rig::Rig>(find("Player Cube")));
    EXPECT_TRUE(app_->state.undo_stack.empty()) << "the button's history is used up";
    ASSERT_TRUE(app_->state.selection);
    EXPECT_EQ(app_->state.entity_name(*app_->state.selection), "Player Cube");
}

// The Inspector's Script "Edit" shows the script in its own tab of the
// main view with the code editor; the scene takes the area back and the
// tab stays, to be shown again by its tab.
TEST_F(HeadlessEditor, InspectorEditShowsTheScriptInItsTab) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    app_->state.selection = find("Player Cube");
    for (int i = 0; i < 3; ++i) frame();
    // The Script section lies below the Inspector's fold.
    ASSERT_NO_FATAL_FAILURE(scroll_inspector_to("script_edit"));
    ASSERT_NO_FATAL_FAILURE(click_mark("script_edit"));
    frame();
    ASSERT_EQ(app_->state.script_tabs.size(), 1u);
    EXPECT_EQ(app_->state.active_tab, 0u);
    const ScriptTab& tab = app_->state.script_tabs[0];
    EXPECT_EQ(tab.path, "scripts/player.x");
    EXPECT_EQ(tab.text, starter_file("scripts/player.x"));
    EXPECT_TRUE(shows("script_tab scripts/player.x")) << "its tab in the strip";
    EXPECT_TRUE(shows("script_tab_text")) << "the code editor in the main view";

    ASSERT_NO_FATAL_FAILURE(click_mark("scene_view"));
    frame();
    EXPECT_EQ(app_->state.active_tab, std::nullopt);
    EXPECT_FALSE(shows("script_tab_text"));
    EXPECT_TRUE(shows("script_tab scripts/player.x")) << "the tab stays open";
    ASSERT_NO_FATAL_FAILURE(click_mark("script_tab scripts/player.x"));
    frame();
    EXPECT_EQ(app_->state.active_tab, 0u);
    EXPECT_TRUE(shows("script_tab_text"));
}

// A script editor that opens takes the keyboard at once, whichever way it
// opens: Backspace and a digit go into its code, and the object selected
// behind it and the view's wireframe stay as they were.
TEST_F(HeadlessEditor, AScriptEditorThatOpensTakesTheKeys) {
    enum class Way { inspector_edit, tab_in_the_strip, preview_edit };
    for (const Way way : {Way::inspector_edit, Way::tab_in_the_strip, Way::preview_edit}) {
        SCOPED_TRACE(static_cast<int>(way));
        ASSERT_NO_FATAL_FAILURE(open_starter());
        app_->ui.preview.reset();
        app_->ui.show_preview = false;
        for (int i = 0; i < 3; ++i) frame();
        ASSERT_NO_FATAL_FAILURE(click_mark("object_row Player Cube"));
        ASSERT_EQ(app_->state.selection, find("Player Cube"));
        const auto edited = [&]() -> const std::string& {
            return way == Way::preview_edit ? app_->ui.preview->text
                                            : app_->state.script_tabs.at(0).text;
        };
        if (way == Way::preview_edit) {
            app_->links.preview_asset(app_->state, app_->ui, "scripts/player.x");
            for (int i = 0; i < 200 && !shows("preview_script_edit"); ++i) frame();
            ASSERT_NO_FATAL_FAILURE(click_mark("preview_script_edit"));
        } else {
            ASSERT_NO_FATAL_FAILURE(scroll_inspector_to("script_edit"));
            ASSERT_NO_FATAL_FAILURE(click_mark("script_edit"));
        }
        if (way == Way::tab_in_the_strip) {
            ASSERT_NO_FATAL_FAILURE(click_mark("scene_view"));
            ASSERT_NO_FATAL_FAILURE(click_mark("object_row Player Cube"));
            ASSERT_NO_FATAL_FAILURE(click_mark("script_tab scripts/player.x"));
        }
        frame();
        const std::string before = edited();
        const std::uint64_t objects = app_->state.app.world.entity_count();

        tap(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
        tap(SDLK_1, SDL_SCANCODE_1, "1");
        EXPECT_EQ(app_->state.app.world.entity_count(), objects) << "an object was deleted";
        EXPECT_TRUE(app_->state.app.world.is_alive(find("Player Cube")));
        EXPECT_FALSE(app_->state.show_wireframe) << "the hidden view turned to wireframe";
        const auto ones = [](const std::string& text) { return std::ranges::count(text, '1'); };
        EXPECT_EQ(ones(edited()), ones(before) + 1) << "the digit did not reach the code";
    }
}

// Undo and redo while a script shows over the scene and the keyboard was
// given to another part of the window (an empty spot of the header, the
// Inspector, the Objects view): a shown code field steps its own history,
// taking the keyboard back; a script only read says where the scene's undo
// works. The scene out of sight never changes: its deletion, its selection
// and the history that could bring it back stay. Nor does an interface
// document hidden behind the script: its element stays, and Ctrl+S from
// there still writes that document, element and all.
TEST_F(HeadlessEditor, UndoAndRedoBehindAShownScriptNeverChangeTheScene) {
    enum class Way { tab, preview_edit, preview_read };
    enum class Away { header, inspector, objects };
    struct Case {
        Way way;
        Away away;
        Uint16 redo_mod;  // with Ctrl: Shift+Z, else Y
        bool interface_behind = false;
    };
    const Uint16 shift = KMOD_LSHIFT;
    for (const Case& c : {
             Case{.way = Way::tab, .away = Away::header, .redo_mod = shift},
             Case{.way = Way::tab, .away = Away::inspector, .redo_mod = KMOD_NONE},
             Case{.way = Way::tab, .away = Away::objects, .redo_mod = shift},
             Case{.way = Way::preview_edit, .away = Away::header, .redo_mod = KMOD_NONE},
             Case{.way = Way::preview_edit, .away = Away::inspector, .redo_mod = shift},
             Case{.way = Way::preview_edit, .away = Away::objects, .redo_mod = KMOD_NONE},
             Case{.way = Way::preview_read, .away = Away::header, .redo_mod = shift},
             Case{.way = Way::preview_read, .away = Away::objects, .redo_mod = KMOD_NONE},
             // The interface's panels take the Objects view's and the
             // Inspector's places, but for the Inspector's margin.
             Case{.way = Way::tab,
             .away = Away::header,
             .redo_mod = shift,
             .interface_behind = true},
             Case{.way = Way::preview_edit,
             .away = Away::inspector,
             .redo_mod = KMOD_NONE,
             .interface_behind = true},
             Case{.way = Way::preview_read,
             .away = Away::header,
             .redo_mod = shift,
             .interface_behind = true},
         }) {
        SCOPED_TRACE(fmt::format("way {} away {} redo {}{}", static_cast<int>(c.way),
                                 static_cast<int>(c.away), c.redo_mod == shift ? "Shift+Z" : "Y",
                                 c.interface_behind ? ", an interface behind" : ""));
        ASSERT_NO_FATAL_FAILURE(open_starter());
        app_->state.script_tabs.clear();
        app_->state.active_tab.reset();
        app_->ui.preview.reset();
        app_->ui.show_preview = false;
        app_->ui.interface_editor.reset();
        for (int i = 0; i < 3; ++i) frame();
        ASSERT_NO_FATAL_FAILURE(click_mark("object_row Sphere"));
        tap(SDLK_DELETE, SDL_SCANCODE_DELETE);
        ASSERT_FALSE(zuv_scene::find_by_name(app_->state.app.world, "Sphere"));
        const std::uint64_t objects = app_->state.app.world.entity_count();
        const std::size_t undos = app_->state.undo_stack.size();
        ASSERT_NO_FATAL_FAILURE(click_mark("object_row Player Cube"));
        const zuv_ecs::Entity cube = find("Player Cube");

        // A new document with one label added, then hidden behind the script.
        const std::string hud = "interfaces/hud.xui";
        std::string hud_text;
        const auto open_hud = [&] {
            fs::remove(dir_ / "starter" / hud);
            auto made = app_->state.new_interface("hud");
            ASSERT_TRUE(made) << made.error().text();
            ASSERT_EQ(*made, hud);
            app_->links.open_interface(app_->state, app_->ui, hud);
            for (int i = 0; i < 2; ++i) frame();
            ASSERT_NO_FATAL_FAILURE(click_mark("interface_add Label"));
            ASSERT_TRUE(app_->ui.interface_editor);
            hud_text = app_->ui.interface_editor->source;
            ASSERT_NE(hud_text.find("label-1"), std::string::npos) << hud_text;
        };
        const auto hud_kept = [&] {
            if (!c.interface_behind) return;
            ASSERT_TRUE(app_->ui.interface_editor);
            EXPECT_EQ(app_->ui.interface_editor->source, hud_text)
                << "the hidden interface was stepped";
            EXPECT_EQ(app_->ui.interface_editor->undo_stack.size(), 1u);
            EXPECT_TRUE(app_->ui.interface_editor->redo_stack.empty());
        };
        if (c.way == Way::tab) {
            ASSERT_NO_FATAL_FAILURE(scroll_inspector_to("script_edit"));
            ASSERT_NO_FATAL_FAILURE(click_mark("script_edit"));
            if (c.interface_behind) {
                ASSERT_NO_FATAL_FAILURE(open_hud());
                ASSERT_NO_FATAL_FAILURE(click_mark("script_tab scripts/player.x"));
                for (int i = 0; i < 2; ++i) frame();
            }
        } else {
            if (c.interface_behind) {
                ASSERT_NO_FATAL_FAILURE(open_hud());
            }
            app_->links.preview_asset(app_->state, app_->ui, "scripts/player.x");
            for (int i = 0; i < 200 && !shows("preview_script_edit"); ++i) frame();
            if (c.way == Way::preview_edit) {
                ASSERT_NO_FATAL_FAILURE(click_mark("preview_script_edit"));
            }
        }
        frame();
        const auto code = [&]() -> std::string {
            return c.way == Way::tab ? app_->state.script_tabs.at(0).text : app_->ui.preview->text;
        };
        const std::string before = code();
        if (c.way != Way::preview_read) type("ZZ");
        const std::string typed = code();
        const auto zs = [](const std::string& text) { return std::ranges::count(text, 'Z'); };
        ASSERT_EQ(zs(typed), zs(before) + (c.way == Way::preview_read ? 0 : 2));

        const auto go_away = [&] {
            // The Objects view's title: no row is clicked twice, which
            // would rename it.
            const zuv_ui::Rect objects = app_->ui.objects_area;
            if (c.away == Away::objects) return click({objects.min.x + 12, objects.min.y + 8});
            // The Inspector's margin beside its card.
            if (c.away == Away::inspector) return click({kWidth - 10.0f, kHeight / 2.0f});
            const std::optional<zuv_ui::Rect> redo = app_->ui_ctx.find_mark("header_redo");
            const std::optional<zuv_ui::Rect> search =
                app_->ui_ctx.find_mark("project_filter_kind");
            ASSERT_TRUE(redo && search);
            click({(redo->max.x + search->min.x) / 2, redo->center().y});
        };
        const auto chord = [&](SDL_Keycode sym, SDL_Scancode code, Uint16 mod) {
            app_->state.status.reset();
            key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
            if (mod & KMOD_LSHIFT) key(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true, KMOD_LCTRL | mod);
            tap(sym, code, {}, KMOD_LCTRL | mod);
            if (mod & KMOD_LSHIFT) key(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, KMOD_LCTRL);
            key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
            for (int i = 0; i < 2; ++i) frame();
        };
        const auto scene_kept = [&] {
            EXPECT_FALSE(zuv_scene::find_by_name(app_->state.app.world, "Sphere"))
                << "the hidden scene's deletion was undone";
            EXPECT_EQ(app_->state.app.world.entity_count(), objects);
            EXPECT_EQ(app_->state.selection, cube);
            EXPECT_EQ(app_->state.undo_stack.size(), undos);
            EXPECT_TRUE(app_->state.redo_stack.empty());
        };
        const auto said = [&] {
            return app_->state.status ? app_->state.status->text : std::string();
        };
        const std::string where = "The scene's undo and redo work in the Scene View";

        ASSERT_NO_FATAL_FAILURE(go_away());
        chord(SDLK_z, SDL_SCANCODE_Z, KMOD_NONE);
        scene_kept();
        hud_kept();
        if (c.way == Way::preview_read) {
            EXPECT_EQ(said(), where);
        } else {
            EXPECT_EQ(zs(code()), zs(typed) - 1) << "the code's last letter stays";
        }
        if (c.interface_behind) {
            // With the keyboard away from the code, the save is the
            // document's, as it stands.
            ASSERT_NO_FATAL_FAILURE(go_away());
            app_->state.status.reset();
            save_keys();
            EXPECT_EQ(said(), "Saved " + hud);
            EXPECT_EQ(starter_file(hud), hud_text);
        }

        ASSERT_NO_FATAL_FAILURE(go_away());
        if (c.redo_mod == shift) {
            chord(SDLK_z, SDL_SCANCODE_Z, shift);
        } else {
            chord(SDLK_y, SDL_SCANCODE_Y, KMOD_NONE);
        }
        scene_kept();
        hud_kept();
        EXPECT_EQ(code(), typed);
        if (c.way == Way::preview_read) {
            EXPECT_EQ(said(), where);
        }
    }
}

// The command line's --script opens the script in its tab, over the Preview
// the user left open; a script that is not there says so.
TEST_F(HeadlessEditor, TheScriptOptionOpensItsTab) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    app_->ui.show_preview = true;
    LaunchOptions options;
    options.script = "scripts/spinner.x";
    apply_launch_options(options, app_->state, app_->ui);
    for (int i = 0; i < 2; ++i) frame();
    ASSERT_EQ(app_->state.script_tabs.size(), 1u);
    EXPECT_EQ(app_->state.script_tabs[0].text, starter_file("scripts/spinner.x"));
    EXPECT_TRUE(shows("script_tab_text"));

    options.script = "scripts/nowhere.x";
    apply_launch_options(options, app_->state, app_->ui);
    frame();
    EXPECT_EQ(app_->state.script_tabs.size(), 1u);
    ASSERT_TRUE(app_->state.status);
    EXPECT_EQ(app_->state.status->text, "reading scripts/nowhere.x: No such file or directory");
}

// A short script's field fills its tab, so a click anywhere under its last
// line gives it the keyboard; the check's message below stays in view.
TEST_F(HeadlessEditor, AClickUnderAShortScriptTypesIntoIt) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    std::ofstream(dir_ / "starter" / "scripts" / "short.x") << "FLOAT x: ]\n";
    app_->state.refresh_assets(true);
    app_->state.open_script_tab("scripts/short.x");
    for (int i = 0; i < 3; ++i) frame();
    const std::optional<zuv_ui::Rect> field = app_->ui_ctx.find_mark("script_tab_text");
    const std::optional<zuv_ui::Rect> error = app_->ui_ctx.find_mark("script_tab_error");
    ASSERT_TRUE(field);
    ASSERT_TRUE(error) << "the check's message is not shown";
    EXPECT_GT(field->height(), kHeight / 2.0f) << "the field keeps to its two lines";
    EXPECT_GE(error->min.y, field->max.y) << "the message lies over the field";
    EXPECT_LE(error->max.y, static_cast<float>(kHeight)) << "the message is out of view";

    ASSERT_NO_FATAL_FAILURE(click({field->center().x, field->max.y - 20}));
    type("Q");
    EXPECT_NE(app_->state.script_tabs.at(0).text.find('Q'), std::string::npos)
        << "the letter did not reach the field";
}

// Ctrl+S while a script editor holds the keyboard writes what it edits, a
// script tab or the Preview's edited script, and leaves the unsaved scene
// alone; with the keyboard elsewhere it saves the scene.
TEST_F(HeadlessEditor, SaveFromAScriptEditorSavesTheScriptNotTheScene) {
    struct Case {
        bool tab;  // else the Preview's editor
        std::string_view path;
        std::string_view marks;       // of the editor's pieces
        bool preview_behind = false;  // the Preview editing another script under the tab
    };
    for (const Case& c : {Case{true, "scripts/player.x", "script_tab"},
                          Case{false, "scripts/spinner.x", "preview_script"},
                          Case{true, "scripts/player.x", "script_tab", true}}) {
        SCOPED_TRACE(fmt::format("{}{}", c.path, c.preview_behind ? " over the Preview" : ""));
        ASSERT_NO_FATAL_FAILURE(open_starter());
        app_->state.script_tabs.clear();
        app_->state.active_tab.reset();
        app_->ui.preview.reset();
        const std::string path(c.path);
        const std::string original = starter_file(path);
        const auto edit_in_preview = [&](const std::string& previewed) {
            app_->links.preview_asset(app_->state, app_->ui, previewed);
            for (int i = 0; i < 200 && !shows("preview_script_edit"); ++i) frame();
            ASSERT_NO_FATAL_FAILURE(click_mark("preview_script_edit"));
        };
        if (c.preview_behind) {
            ASSERT_NO_FATAL_FAILURE(edit_in_preview("scripts/spinner.x"));
        }
        if (c.tab) {
            app_->state.open_script_tab(path);
        } else {
            ASSERT_NO_FATAL_FAILURE(edit_in_preview(path));
        }
        for (int i = 0; i < 3; ++i) frame();
        app_->state.spawn_object(ObjectKind::Cube);
        app_->state.record_undo(true);
        ASSERT_TRUE(app_->state.is_scene_dirty());
        ASSERT_TRUE(app_->state.scene_path);
        const std::string scene = *app_->state.scene_path;
        const std::string scene_before = starter_file(scene);

        const std::string field = fmt::format("{}_text", c.marks);
        ASSERT_NO_FATAL_FAILURE(click_mark(field));
        type("-- kept\n");
        const std::string& edited =
            c.tab ? app_->state.script_tabs.at(0).text : app_->ui.preview->text;
        ASSERT_NE(edited, original) << "the typing reached the editor";
        save_keys();
        EXPECT_EQ(starter_file(path), edited);
        if (c.tab) {
            EXPECT_EQ(app_->state.script_tabs.at(0).saved_text, edited);
        }
        EXPECT_EQ(starter_file(scene), scene_before);
        EXPECT_TRUE(app_->state.is_scene_dirty());

        // A click beside the editor's buttons lets the field give up the
        // keyboard.
        const std::optional<zuv_ui::Rect> cancel =
            app_->ui_ctx.find_mark(fmt::format("{}_cancel", c.marks));
        ASSERT_TRUE(cancel);
        click({cancel->max.x + 80, cancel->center().y});
        frame();
        EXPECT_TRUE(shows(field)) << "the editor still shows";
        save_keys();
        EXPECT_FALSE(app_->state.is_scene_dirty());
        EXPECT_NE(starter_file(scene), scene_before);
        if (!c.tab) continue;

        // A middle click on the tab while its editor holds the keyboard
        // closes it, its typed text saved first.
        ASSERT_NO_FATAL_FAILURE(click_mark(field));
        type("-- closed\n");
        const std::string typed = app_->state.script_tabs.at(0).text;
        const std::optional<zuv_ui::Rect> tab = app_->ui_ctx.find_mark("script_tab " + path);
        ASSERT_TRUE(tab);
        click(tab->center(), SDL_BUTTON_MIDDLE);
        frame();
        EXPECT_TRUE(app_->state.script_tabs.empty());
        EXPECT_EQ(starter_file(path), typed);
        EXPECT_FALSE(shows(field));
    }
}

// The screen as the last frame left it, and its pixel at (x, y).
struct Screen {
    std::vector<std::uint8_t> rgba;
    Rgba at(float x, float y) const {
        return pixel(rgba, kWidth, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
};

// The starter's player.x shown in its tab: the code field's place and the
// screen.
class ScriptTabScreen : public HeadlessEditor {
  protected:
    void show_script_tab(std::optional<zuv_ui::Rect>& field, Screen& screen) {
        ASSERT_NO_FATAL_FAILURE(open_starter());
        app_->state.open_script_tab("scripts/player.x");
        for (int i = 0; i < 3; ++i) frame();
        // The field took the keyboard as it opened: Escape lets it go, so
        // no caret stands among the pixels compared.
        tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        for (int i = 0; i < 2; ++i) frame();
        field = app_->ui_ctx.find_mark("script_tab_text");
        ASSERT_TRUE(field);
        auto pixels = session_->pixels();
        ASSERT_TRUE(pixels) << pixels.error().text();
        screen.rgba = std::move(*pixels);
    }
};

// The code editor draws a rule between its line numbers and the code: in
// the gap before the field, below the last number, one column stands out
// from the columns on both sides.
TEST_F(ScriptTabScreen, TheCodeEditorRulesOffItsLineNumbers) {
    std::optional<zuv_ui::Rect> field;
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(show_script_tab(field, screen));
    // The field is a line taller than the numbers: its last line has none
    // beside it, only the rule.
    const float y = std::min(field->max.y - 4, static_cast<float>(kHeight) - 2);
    int rules = 0;
    for (float x = field->min.x - 16; x < field->min.x - 1; x += 1) {
        const Rgba left = screen.at(x - 3, y), here = screen.at(x, y), right = screen.at(x + 3, y);
        if (distance(left, right) <= 2 && distance(here, left) > 12) ++rules;
    }
    EXPECT_GE(rules, 1) << "no rule before the code at y " << y;
    EXPECT_LE(rules, 2) << "a rule is one line wide";
}

// Each line number stands level with its line: the first rows of ink in
// the numbers' column and in the code begin together.
TEST_F(ScriptTabScreen, TheLineNumbersStandLevelWithTheirLines) {
    std::optional<zuv_ui::Rect> field;
    Screen screen;
    ASSERT_NO_FATAL_FAILURE(show_script_tab(field, screen));
    // The first row from the field's top in which a column of [from, to)
    // differs from the ground at its left end.
    const auto first_ink = [&](float from, float to) {
        for (float y = field->min.y + 2; y < field->min.y + 60; y += 1) {
            const Rgba ground = screen.at(from, y);
            for (float x = from + 1; x < to; x += 1) {
                if (distance(screen.at(x, y), ground) > 60) return y;
            }
        }
        return -1.0f;
    };
    const float number = first_ink(field->min.x - 40, field->min.x - 8);
    const float code = first_ink(field->min.x + 3, field->min.x + 60);
    ASSERT_GT(number, 0) << "no line number drawn";
    ASSERT_GT(code, 0) << "no code drawn";
    EXPECT_NEAR(number, code, 1.5f) << "the first number and the first line are apart";
}

// A Markdown code block stands in its frame: a border of the theme's
// colour around the theme's fill, 12 points out from the block's body.
TEST_F(HeadlessEditor, AMarkdownCodeBlockHasItsFrame) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    std::ofstream(dir_ / "starter" / "notes.md") << "# Notes\n\n```x\nCREATE Door[ ]\n```\n";
    app_->state.refresh_assets(true);
    app_->links.preview_asset(app_->state, app_->ui, "notes.md");
    for (int i = 0; i < 200 && !app_->ui_ctx.find_mark("markdown_code_block"); ++i) frame();
    frame();
    const std::optional<zuv_ui::Rect> body = app_->ui_ctx.find_mark("markdown_code_block");
    ASSERT_TRUE(body) << "the code block was not drawn";
    auto pixels = session_->pixels();
    ASSERT_TRUE(pixels) << pixels.error().text();
    const Screen screen{std::move(*pixels)};
    const Rgba fill{32, 31, 37, 255}, border{55, 52, 63, 255};
    const float y = body->center().y;
    // Left: outside, the border 12 points out, the margin's fill inside it.
    EXPECT_LE(distance(screen.at(body->min.x - 6, y), fill), 2) << "the margin's fill";
    EXPECT_LE(distance(screen.at(body->min.x - 6, body->min.y - 6), fill), 2);
    int border_columns = 0;
    for (float x = body->min.x - 14; x <= body->min.x - 10; x += 1)
        border_columns += distance(screen.at(x, y), border) <= 10;
    EXPECT_GE(border_columns, 1) << "a border at the left";
    int border_rows = 0;
    for (float at = body->min.y - 14; at <= body->min.y - 10; at += 1)
        border_rows += distance(screen.at(body->center().x, at), border) <= 10;
    EXPECT_GE(border_rows, 1) << "a border at the top";
    EXPECT_GT(distance(screen.at(body->min.x - 18, y), fill), 2) << "the fill ends at the border";
}

// Every way out of the Preview's edit mode but Cancel writes the typed
// script first. When that write fails, the Preview stays in edit mode with
// the typed text, the error names the file, and the way out is not taken.
TEST_F(HeadlessEditor, LeavingThePreviewsEditSavesItFirst) {
    const std::string script = "scripts/spinner.x";
    const fs::path file = dir_ / "starter" / script;
    struct Way {
        std::string_view name;
        std::string_view mark;  // clicked to leave
        // Whether the way out was taken, the preview's edit left behind.
        std::function<bool(const EditorApp&)> taken;
    };
    const Way ways[] = {
        {"another asset", "asset scripts/player.x",
         [](const EditorApp& app) {
             return app.ui.preview && app.ui.preview->path == "scripts/player.x";
         }},
        {"the Edit toggle", "preview_script_edit",
         [](const EditorApp& app) { return app.ui.preview && !app.ui.preview->editing; }},
        {"Scene View", "scene_view",
         [](const EditorApp& app) { return !app.ui.preview && !app.state.game_view_active; }},
        {"Game View", "return_game_view",
         [](const EditorApp& app) { return !app.ui.preview && app.state.game_view_active; }},
        {"Play", "header_play",
         [](const EditorApp& app) { return !app.ui.preview && app.state.playing; }},
    };
    const std::string original = starter_file(script);
    for (const Way& way : ways) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(fmt::format("{}{}", way.name, fails ? ", the save failing" : ""));
            fs::remove_all(file);
            std::ofstream(file, std::ios::binary) << original;
            ASSERT_NO_FATAL_FAILURE(open_starter());
            drop_preview(app_->ui, app_->state);
            app_->ui.left_dock_tab = 1;  // Assets
            for (int i = 0; i < 2; ++i) frame();
            ASSERT_NO_FATAL_FAILURE(click_mark("asset " + script));
            for (int i = 0; i < 200 && !shows("preview_script_edit"); ++i) frame();
            ASSERT_NO_FATAL_FAILURE(click_mark("preview_script_edit"));
            ASSERT_NO_FATAL_FAILURE(click_mark("preview_script_text"));
            type("-- typed\n");
            ASSERT_TRUE(app_->ui.preview && app_->ui.preview->editing);
            const std::string typed = app_->ui.preview->text;
            ASSERT_NE(typed, original) << "the typing reached the editor";
            if (fails) {
                // A folder where the script was: writing it fails.
                fs::remove(file);
                fs::create_directories(file / "inside");
            }

            ASSERT_NO_FATAL_FAILURE(click_mark(way.mark));
            for (int i = 0; i < 2; ++i) frame();
            if (!fails) {
                EXPECT_EQ(starter_file(script), typed);
                EXPECT_TRUE(way.taken(*app_));
                continue;
            }
            EXPECT_FALSE(way.taken(*app_));
            const std::string status = app_->state.status ? app_->state.status->text : "";
            EXPECT_NE(status.find("Could not save " + script), std::string::npos) << status;
            if (!app_->ui.preview) {
                ADD_FAILURE() << "the edited preview was dropped";
                continue;
            }
            EXPECT_EQ(app_->ui.preview->path, script);
            EXPECT_TRUE(app_->ui.preview->editing);
            EXPECT_EQ(app_->ui.preview->text, typed);
            EXPECT_TRUE(shows("preview_script_text")) << "the edit stays in view";
        }
    }
}

// Selecting another object in the Objects view shows its Diagram, the
// open one written first. One whose write still fails keeps its edit: the
// status line says why, the open work's save names it, selecting its
// object again shows the edit, and the next switch with room writes it.
TEST_F(HeadlessEditor, ADiagramThatCannotBeSavedKeepsItsEditWhenAnotherObjectIsSelected) {
    const std::string lift = "diagrams/lift.zdiagram";
    const fs::path file = dir_ / "starter" / lift;
    ASSERT_NO_FATAL_FAILURE(open_starter());
    ASSERT_TRUE(DiagramView::create_diagram_for_object(app_->state, find("Player Cube")));
    app_->state.diagram_view = true;
    for (int i = 0; i < 2; ++i) frame();
    ASSERT_NO_FATAL_FAILURE(click_mark("object_row Pyramid"));
    DiagramView& view = app_->ui.diagram_view_state;
    ASSERT_EQ(view.path, lift);
    // A folder where the file was: writing it fails.
    const std::string before = starter_file(lift);
    fs::remove(file);
    fs::create_directories(file / "inside");
    ASSERT_TRUE(view.commit_edit(app_->state, [](zuv_diagram::Graph& g) { g.links.clear(); }));
    ASSERT_TRUE(view.failed_save);
    const zuv_diagram::Graph edited = view.graph;
    const auto shown = [&](std::string_view object) {
        ASSERT_NO_FATAL_FAILURE(click_mark(fmt::format("object_row {}", object)));
        for (int i = 0; i < 2; ++i) frame();
    };

    ASSERT_NO_FATAL_FAILURE(shown("Player Cube"));
    EXPECT_NE(view.path, lift) << "the Player Cube's Diagram is shown";
    const std::string status = app_->state.status ? app_->state.status->text : "";
    EXPECT_TRUE(status.starts_with("Could not save " + lift + ": ")) << status;
    auto saved = save_open_work(*app_);
    ASSERT_FALSE(saved) << "the kept edit is written with the open work";
    EXPECT_NE(saved.error().text().find("Could not save " + lift + ": "), std::string::npos)
        << saved.error().text();

    ASSERT_NO_FATAL_FAILURE(shown("Pyramid"));
    EXPECT_EQ(view.path, lift);
    EXPECT_EQ(view.graph, edited) << "the edit is shown again";

    // Room again: the file as the full disk left it.
    fs::remove_all(file);
    std::ofstream(file, std::ios::binary) << before;
    ASSERT_NO_FATAL_FAILURE(shown("Player Cube"));
    auto written = zuv_diagram::Graph::read_json(starter_file(lift));
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, edited);
    EXPECT_TRUE(save_open_work(*app_));
}

// A script has one editor: "Edit" in the Preview of a script open in a tab
// shows that tab, and a tab opened on the script the Preview edits takes
// the Preview's text. Whichever came first, what was typed in either place
// is in the file the open work's save writes.
TEST_F(HeadlessEditor, AScriptOpenInATabIsEditedInItsTabOnly) {
    const std::string script = "scripts/spinner.x";
    const auto type_into = [&](std::string_view field, std::string_view text) {
        ASSERT_NO_FATAL_FAILURE(click_mark(field));
        type(text);
    };
    const auto preview = [&] {
        ASSERT_NO_FATAL_FAILURE(click_mark("asset " + script));
        for (int i = 0; i < 200 && !shows("preview_script_edit"); ++i) frame();
        ASSERT_NO_FATAL_FAILURE(click_mark("preview_script_edit"));
        frame();
    };
    // One order of the two editors; a failing one ends there and the other
    // still runs.
    const auto check = [&](bool tab_first) {
        ASSERT_NO_FATAL_FAILURE(open_starter());
        drop_preview(app_->ui, app_->state);
        app_->ui.left_dock_tab = 1;  // Assets
        for (int i = 0; i < 2; ++i) frame();
        if (tab_first) {
            app_->state.open_script_tab(script);  // as --script does
            frame();
            ASSERT_NO_FATAL_FAILURE(type_into("script_tab_text", "# TAB_EDIT\n"));
            ASSERT_NO_FATAL_FAILURE(preview());
            EXPECT_FALSE(app_->ui.preview && app_->ui.preview->editing);
            ASSERT_NO_FATAL_FAILURE(type_into("script_tab_text", "# PREVIEW_EDIT\n"));
        } else {
            ASSERT_NO_FATAL_FAILURE(preview());
            ASSERT_NO_FATAL_FAILURE(type_into("preview_script_text", "# PREVIEW_EDIT\n"));
            app_->state.open_script_tab(script);  // as the Inspector's "Edit" does
            frame();
            EXPECT_FALSE(app_->ui.preview && app_->ui.preview->editing);
            ASSERT_NO_FATAL_FAILURE(type_into("script_tab_text", "# TAB_EDIT\n"));
        }
        ASSERT_EQ(app_->state.script_tabs.size(), 1u);
        ASSERT_TRUE(save_open_work(*app_));
        const std::string written = starter_file(script);
        for (const std::string_view typed : {"# TAB_EDIT", "# PREVIEW_EDIT"})
            EXPECT_NE(written.find(typed), std::string::npos) << typed << " was lost:\n" << written;
        EXPECT_EQ(app_->state.script_tabs[0].saved_text, written);
    };
    for (const bool tab_first : {true, false}) {
        SCOPED_TRACE(tab_first ? "the tab, then the Preview" : "the Preview, then the tab");
        check(tab_first);
    }
}

// While the game plays, "New scene…" is refused with a sentence: Stop then
// brings back the scene with the edit made before Play, and no file was
// written or replaced.
TEST_F(HeadlessEditor, NewSceneDuringPlayIsRefusedAndStopKeepsTheEdits) {
    ASSERT_NO_FATAL_FAILURE(open_starter());
    app_->ui.left_dock_tab = 1;  // Assets
    // Without windows of its own, the new-asset dialog's body is drawn in
    // the main window.
    app_->main_window.suppress_modals = false;
    for (int i = 0; i < 2; ++i) frame();
    const std::size_t entities = app_->state.capture_scene().entities.size();
    app_->state.delete_entity(find("Sphere"));
    app_->state.record_undo(true);
    ASSERT_TRUE(app_->state.scene_path);
    const std::string scene = *app_->state.scene_path;
    const std::string scene_file = starter_file(scene);

    ASSERT_NO_FATAL_FAILURE(click_mark("header_play"));
    ASSERT_TRUE(app_->state.playing);
    ASSERT_NO_FATAL_FAILURE(click_mark("group_new_scene"));
    frame();
    type("playtest");
    ASSERT_NO_FATAL_FAILURE(click_mark("new_asset_create"));
    frame();
    ASSERT_TRUE(app_->state.status);
    EXPECT_EQ(app_->state.status->text, "Stop the game before making a new scene.");
    EXPECT_TRUE(app_->state.playing);
    EXPECT_EQ(app_->state.scene_path, scene);
    EXPECT_FALSE(fs::exists(dir_ / "starter" / "scenes" / "playtest.zscene"));

    ASSERT_NO_FATAL_FAILURE(click_mark("header_play"));
    frame();
    ASSERT_FALSE(app_->state.playing);
    EXPECT_FALSE(zuv_scene::find_by_name(app_->state.app.world, "Sphere"));
    EXPECT_EQ(app_->state.capture_scene().entities.size(), entities - 1);
    EXPECT_TRUE(app_->state.is_scene_dirty()) << "the deletion waits to be saved";
    EXPECT_EQ(app_->state.scene_path, scene);
    EXPECT_EQ(starter_file(scene), scene_file);
}

}  // namespace
}  // namespace zuv_editor
