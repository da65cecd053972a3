#pragma once
// An editor state with a fresh project open, a per-user settings folder
// beside it, the settings window opened on it, and a UI harness that draws
// the window's content as its dialog window does.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/files_fixture.hpp"
#include "ui_harness.hpp"
#include "zuv_editor_settings/settings_window.hpp"

namespace zuv_editor::testing {

class SettingsWindowTest : public ::testing::Test {
  protected:
    SettingsWindowTest() : settings_folder(project.folder.path() / "user") {
        SettingsWindow::open(window, state());
    }

    EditorState& state() { return project.state; }
    std::filesystem::path project_file() const { return project.folder.path() / "zuv.project"; }
    std::filesystem::path controls_file() const {
        return project.folder.path() / "user" / "controls.toml";
    }
    static std::optional<std::string> bytes(const std::filesystem::path& path) {
        if (!std::filesystem::exists(path)) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string status() { return state().status ? state().status->text : std::string(); }

    // A frame of the window's content in a 560 x 686 area, the dialog
    // window's room under its title strip.
    void draw(zuv_ui::Ui& ui) {
        ui.window("settings", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{560, 686}},
                  [&](zuv_ui::Ui& ui) {
                      settings_window::show(ui, state(), window, settings_folder, mcp);
                  });
    }

    FilesProject project;
    std::optional<std::filesystem::path> settings_folder;
    SettingsWindow window;
    settings_window::McpCircuitCache mcp;
    zuv_ui::testing::UiHarness ui{[this](zuv_ui::Ui& ui) { draw(ui); }, {560, 686}};
};

}  // namespace zuv_editor::testing
