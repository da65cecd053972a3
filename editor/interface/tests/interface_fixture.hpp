#pragma once
// A project holding interface documents, one of them open in the editor,
// and a UI harness that draws the interface editor's three views as the
// main window places them: the hierarchy on the left, the central view
// and the properties on the right.

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/files_fixture.hpp"
#include "ui_harness.hpp"
#include "zuv_editor_interface/interface_editor.hpp"
#include "zuv_editor_interface/interface_hierarchy.hpp"
#include "zuv_editor_interface/interface_properties.hpp"
#include "zuv_editor_ui/views.hpp"

namespace zuv_editor::testing {

class InterfaceTest : public ::testing::Test {
  protected:
    static constexpr std::string_view kPath = "interfaces/menu.xui";

    // Opens `text` as interfaces/menu.xui.
    void open(std::string_view text) {
        ui_state.interface_editor.reset();
        project.folder.write(kPath, text);
        state().refresh_assets(true);
        open_interface_document(state(), ui_state, kPath);
        ASSERT_TRUE(ui_state.interface_editor.has_value());
        harness.frames(2);
    }

    EditorState& state() { return project.state; }
    InterfaceEditor& editor() { return *ui_state.interface_editor; }
    std::string status() { return state().status ? state().status->text : std::string(); }
    // The element a path names in the open document.
    const InterfaceElement& element(std::string_view path) {
        const InterfaceElement* e = find_element_by_path(*editor().document, path);
        EXPECT_NE(e, nullptr) << path;
        static const InterfaceElement none;
        return e ? *e : none;
    }
    std::string attribute(std::string_view path, std::string_view name) {
        return std::string(element(path).attribute(name).value_or("(none)"));
    }
    // The canvas's rectangle, where the document's root is laid out.
    zuv_ui::Rect canvas() { return harness.rect_of("interface_canvas"); }
    zuv_ui::Vec2 on_canvas(float x, float y) {
        const zuv_ui::Rect c = canvas();
        return {c.min.x + x, c.min.y + y};
    }

    void draw(zuv_ui::Ui& ui) {
        const auto fixed = [](zuv_ui::Vec2 at, zuv_ui::Vec2 size) {
            return zuv_ui::Ui::WindowOptions{.position = at, .size = size, .scroll_bars = false};
        };
        ui.window("hierarchy", fixed({0, 0}, {260, 720}),
                  [&](zuv_ui::Ui& ui) { interface_hierarchy_panel(ui, state(), ui_state); });
        ui.window("central", fixed({260, 0}, {700, 720}),
                  [&](zuv_ui::Ui& ui) { interface_central_view(ui, state(), ui_state); });
        ui.window("properties", fixed({960, 0}, {320, 720}),
                  [&](zuv_ui::Ui& ui) { interface_properties_panel(ui, state(), ui_state); });
    }

    FilesProject project;
    UiState ui_state{{}, std::string()};
    zuv_ui::testing::UiHarness harness{[this](zuv_ui::Ui& ui) { draw(ui); }, {1280, 720}};
};

}  // namespace zuv_editor::testing
