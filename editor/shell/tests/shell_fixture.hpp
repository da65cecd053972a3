#pragma once
// The main window's pieces under the headless UI harness (the panel
// fixture of editor/ui) with a main window and area links of their own:
// each frame draws the whole main window unless a test sets `draw` to a
// piece of it.

#include "panel_fixture.hpp"
#include "zuv_editor_shell/main_window.hpp"

namespace zuv_editor::testing {

class ShellTest : public PanelTest {
  protected:
    void draw_frame(zuv_ui::Ui& ui) override { draw_main_window(ui, state, ui_state, window); }

    AreaLinks links;
    MainWindow window{links};
};

}  // namespace zuv_editor::testing
