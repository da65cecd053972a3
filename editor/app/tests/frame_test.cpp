// The frame's pure parts: the window title, the keys the UI is told of and
// the theme's background.

#include <gtest/gtest.h>

#include "zuv_editor_app/frame.hpp"
#include "zuv_editor_core/object_kind.hpp"

namespace zuv_editor {
namespace {

TEST(WindowTitle, NamesProjectAndSceneAndMarksUnsavedChanges) {
    EditorState state;
    EXPECT_EQ(window_title(state), "Zuv \u2014 No project \u2014 untitled.zscene");
    state.spawn_object(ObjectKind::Empty);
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
        EXPECT_EQ(ui_key_name(c.key, c.scancode), c.name) << SDL_GetKeyName(c.key);
        // Every name given is one the UI has a slot for.
        if (c.name) {
            EXPECT_TRUE(zuv_ui::key_slot(*c.name)) << *c.name;
        }
    }
}

TEST(Background, ThemeColours) {
    EXPECT_EQ(background_color(false), zuv_ui::rgb(24, 23, 28));
    EXPECT_EQ(background_color(true), zuv_ui::rgb(244, 243, 248));
}

}  // namespace
}  // namespace zuv_editor
