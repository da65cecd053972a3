// The dialog windows' fixed looks, the drag rule of their title strip
// (tested here: a virtual X server has no window manager to drag with),
// and the settings request becoming an open settings window.

#include "zuv_editor_app/dialog_windows.hpp"

#include <gtest/gtest.h>

#include "zuv_editor_core/state.hpp"

namespace zuv_editor {
namespace {

TEST(DialogWindowLook, OnlyTheSteamWizardHasATitleOfItsOwn) {
    for (DialogKind kind : dialog_kinds()) {
        const DialogWindowLook& look = dialog_window_look(kind);
        EXPECT_EQ(look.title, kind == DialogKind::steam_export_wizard ? "Steam Export" : "Zuv");
        EXPECT_LT(look.min_width, static_cast<int>(look.width));
        EXPECT_LT(look.min_height, static_cast<int>(look.height));
    }
    const DialogWindowLook& steam = dialog_window_look(DialogKind::steam_export_wizard);
    EXPECT_EQ(std::pair(steam.width, steam.height), std::pair(760u, 820u));
    const DialogWindowLook& settings = dialog_window_look(DialogKind::project_settings);
    EXPECT_EQ(std::pair(settings.width, settings.height), std::pair(560u, 720u));
}

TEST(StartsWindowDrag, TheTopStripLeftOfTheCloseControl) {
    struct Case {
        zuv_base::Vec2 point;
        float width;
        float scale;
        bool drags;
    };
    const Case cases[] = {
        {{100, 20}, 560, 1, true},                               // 20 points from the top
        {{100, 34}, 560, 1, true},                               // the strip's last row
        {{100, 35}, 560, 1, false},                              // below it: the dialog's own
        {{511, 20}, 560, 1, true},  {{512, 20}, 560, 1, false},  // the close control's square
        {{520, 20}, 560, 1, false}, {{100, 60}, 560, 2, true},   // at two pixels a point
        {{100, 70}, 560, 2, false}, {{463, 20}, 560, 2, true},
        {{464, 20}, 560, 2, false}, {{0, 0}, 40, 1, false},  // narrower than the control: never
    };
    for (const Case& c : cases) {
        EXPECT_EQ(starts_window_drag(c.point, c.width, c.scale), c.drags)
            << c.point.x << "," << c.point.y << " in " << c.width << " at " << c.scale;
    }
}

TEST(TakeSettingsRequest, OpensTheSettingsWindowOnceWithAProject) {
    EditorState state;
    UiState ui({}, "");
    state.settings_request = true;
    take_settings_request(state, ui);
    EXPECT_FALSE(state.settings_request) << "taken even when nothing can open";
    EXPECT_FALSE(ui.settings_window.is_open());

    state.project.emplace(zuv_resource::Project{zuv_resource::ProjectResources("/tmp"), {}});
    take_settings_request(state, ui);
    EXPECT_FALSE(ui.settings_window.is_open()) << "no request, no window";
    state.settings_request = true;
    take_settings_request(state, ui);
    EXPECT_TRUE(ui.settings_window.is_open());
    EXPECT_EQ(open_dialogs(ui), std::vector{DialogKind::project_settings});
}

}  // namespace
}  // namespace zuv_editor
