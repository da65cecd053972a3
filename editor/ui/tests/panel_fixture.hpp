#pragma once
// A panel's pieces under the headless UI harness, with an editor state and
// a UI state of their own and a temporary folder for projects and
// settings. `draw` is what each frame draws inside one window; without it
// the frame draws draw_frame (nothing here; the main window's tests draw
// the whole window).

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "ui_harness.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/ui_state.hpp"

namespace zuv_editor::testing {

class PanelTest : public TempProjectTest {
  protected:
    void SetUp() override {
        TempProjectTest::SetUp();
        theme::install_fonts(harness.context());
        theme::apply(harness.context(), false);
    }
    void TearDown() override {
        theme::apply(harness.context(), false);
        TempProjectTest::TearDown();
    }

    // A project from the starter template, opened.
    void open_project() {
        make_project();
        auto opened = state.open_project(project_folder());
        ASSERT_TRUE(opened) << opened.error().text();
    }

    std::string status() const { return state.status ? state.status->text : std::string(); }

    virtual void draw_frame(zuv_ui::Ui&) {}

  public:
    // Leaves only `flag` of the seven views set.
    void only(bool& flag) {
        ui_state.objects_open = ui_state.assets_open = ui_state.inspector_open = false;
        ui_state.main_view_open = false;
        state.console_view = state.diagram_view = state.mabo_panel = false;
        flag = true;
    }

  protected:
    EditorState state;
    UiState ui_state{{}, std::string()};
    std::function<void(zuv_ui::Ui&)> draw;
    zuv_ui::testing::UiHarness harness{[this](zuv_ui::Ui& ui) {
        if (draw) {
            ui.window("piece", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{1280, 720}},
                      draw);
        } else {
            draw_frame(ui);
        }
    }};
};

}  // namespace zuv_editor::testing
