// The frame's pure parts: the window title, the keys the UI is told of,
// the theme's background and the main view's camera.

#include <gtest/gtest.h>

#include "zuv_editor_app/frame.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

TEST(WindowTitle, NamesProjectAndSceneAndMarksUnsavedChanges) {
    EditorState state;
    EXPECT_EQ(window_title(state), "Zuv \u2014 No project \u2014 untitled.zscene");
    state.spawn_object(ObjectKind::Empty);
    // No frame runs in this test, so the edit is recorded by hand before the title is asked for.
    state.record_undo(true);
    EXPECT_EQ(window_title(state), "Zuv \u2014 No project \u2014 untitled.zscene \u2022");
    // Play shows the game, never the marker.
    state.start_play();
    EXPECT_EQ(window_title(state), "Zuv \u2014 No project \u2014 untitled.zscene");
}

TEST(UiKeys, ByMeaningExceptModifiersByPlace) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scancode;
        std::optional<std::string_view> name;
    };
    // Letters follow the keycode: SDLK_a on the Q scancode gives "A", not "Q". Keypad digits and
    // Enter share the main keys' names, while Ctrl and Super keep their side. The key beside the
    // left Shift is named by its place too, so SDLK_LESS there gives "IntlBackslash".
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_Q, "A"},  // an AZERTY board's A
        {SDLK_z, SDL_SCANCODE_Z, "Z"},
        {SDLK_0, SDL_SCANCODE_0, "0"},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, "7"},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, "0"},
        {SDLK_F12, SDL_SCANCODE_F12, "F12"},
        {SDLK_F13, SDL_SCANCODE_F13, "F13"},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, "Enter"},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, "OpenBracket"},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, "ControlRight"},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, "SuperLeft"},
        {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
        {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both sides are optionals, so the Caps Lock row demands no name at all, not an empty one.
        EXPECT_EQ(ui_key_name(c.key, c.scancode), c.name) << SDL_GetKeyName(c.key);
        // Every name given is one the UI has a slot for.
        if (c.name) {
            EXPECT_TRUE(zuv_ui::key_slot(*c.name)) << *c.name;
        }
    }
}

TEST(Background, ThemeColours) {
    // The window test compares screen pixels with this same dark colour, as its `clear`; a change
    // here has to be made there too.
    EXPECT_EQ(background_color(false), zuv_ui::rgb(24, 23, 28));
    EXPECT_EQ(background_color(true), zuv_ui::rgb(244, 243, 248));
}

TEST(MainViewCamera, SceneViewIsTheEditorCameraWithTheSelectionHighlighted) {
    EditorState state;
    const Entity parent = state.spawn_object(ObjectKind::Cube);
    const Entity child = state.spawn_object(ObjectKind::Sphere, parent);
    // Outside the selected subtree: it must not turn up among the highlighted entities below.
    state.spawn_object(ObjectKind::Torus);
    state.selection = parent;

    // The same aspect ratio goes to both calls, as the projections are compared exactly.
    const zuv_render::CameraView editor = state.camera.camera(1.5f);
    zuv_render::CameraView view = main_view_camera(state, 1.5f, false);
    EXPECT_EQ(view.view, editor.view);
    EXPECT_EQ(view.proj, editor.proj);
    EXPECT_EQ(view.selected, (std::vector<Entity>{parent, child})) << "the subtree, depth-first";
    EXPECT_TRUE(view.backdrop);

    view = main_view_camera(state, 1.5f, true);
    EXPECT_FALSE(view.backdrop) << "the light theme shows the scene on its background";
    EXPECT_EQ(view.clear_color, state.light_theme_background());

    state.start_play();
    // Set so that the scene view is what gets tested in play; the game view has no highlight
    // anyway and would hide a missing play rule.
    state.game_view_active = false;
    // Looked up by name, so the check does not rely on `parent` still naming the cube once play
    // has started.
    state.selection = zuv_scene::find_by_name(state.app.world, "Cube");
    EXPECT_TRUE(main_view_camera(state, 1.5f, false).selected.empty()) << "no highlight in play";
}

TEST(MainViewCamera, GameViewIsTheActiveCameraOrElseTheEditorCamera) {
    EditorState state;
    // The game view can be active without playing, and falls back to the editor camera until a
    // Camera exists.
    state.game_view_active = true;
    EXPECT_EQ(main_view_camera(state, 2.0f, false).view, state.camera.camera(2.0f).view)
        << "a scene without a camera";

    const Entity camera = state.spawn_object(ObjectKind::Camera);
    ASSERT_TRUE(state.app.world.get<zuv_gamesys::Camera>(camera));
    const auto game = zuv_render::active_camera_view(state.app.world, 2.0f);
    ASSERT_TRUE(game);
    // With something selected, the empty highlight below shows that the game view drops it.
    state.selection = camera;
    // The light theme is asked for on purpose: the scene view would take the theme's background
    // here, the game view keeps its camera's clear colour.
    const zuv_render::CameraView view = main_view_camera(state, 2.0f, true);
    EXPECT_EQ(view.view, game->view);
    EXPECT_EQ(view.proj, game->proj);
    EXPECT_EQ(view.clear_color, game->clear_color) << "the game's own picture in any theme";
    EXPECT_TRUE(view.selected.empty());
}

}  // namespace
}  // namespace zuv_editor
