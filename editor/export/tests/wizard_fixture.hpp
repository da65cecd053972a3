#pragma once
// The export window drawn headless in a window tall enough for the whole
// wizard, with an editor folder whose Linux player is of this build and a
// settings folder of the test's own.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "export_fixture.hpp"
#include "panel_fixture.hpp"
#include "zuv_editor_export/export_window.hpp"

namespace zuv_editor::testing {

class WizardTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        const std::filesystem::path player = root_ / "editor" / "players" / "linux" / "zuv-player";
        std::filesystem::create_directories(player.parent_path());
        std::ofstream(player, std::ios::binary) << fake_player();
        panel.editor_folder = root_ / "editor";
        theme::install_fonts(tall.context());
        theme::apply(tall.context(), false);
        draw = [this](zuv_ui::Ui& ui) {
            requests = export_::wizard(ui, panel, state, ui_state, links);
        };
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        PanelTest::TearDown();
    }

    export_::HookPanel panel;
    AreaLinks links;
    export_::WizardRequests requests;
    zuv_ui::testing::UiHarness tall{
        [this](zuv_ui::Ui& ui) {
            ui.window("piece", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{1280, 1600}},
                      draw);
        },
        {1280, 1600}};
};

}  // namespace zuv_editor::testing
