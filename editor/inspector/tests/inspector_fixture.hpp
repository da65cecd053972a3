#pragma once
// The Inspector panel drawn alone each frame over an editor state of its
// own, with helpers to make the selected object and to reach its
// sections' widgets.

#include <optional>
#include <string_view>

#include "panel_fixture.hpp"
#include "zuv_editor_inspector/inspector_panel.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor::testing {

class InspectorTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        draw = [this](zuv_ui::Ui& ui) { panel.draw(state, ui_state, ui); };
    }

    zuv_ecs::World& world() { return state.app.world; }

    // A new object with a Name and a Transform, selected.
    Entity select_new(std::string_view name = "Thing") {
        const Entity e = zuv_scene::spawn_named(world(), name, zuv_scene::Transform{});
        state.selection = e;
        return e;
    }
    // Keeps a section closed, so that the ones under test fit the window.
    void close_section(std::string_view key) {
        harness.context().memory<std::optional<bool>>(zuv_ui::child_id("section", key)) = false;
    }
    // Opens the Add component menu (two frames: the click, then the popup
    // drawn with its items marked).
    void open_add_menu() {
        harness.frame();
        harness.click("add_component_menu");
        harness.frame();
    }

    AreaLinks links;
    InspectorPanel panel{links};
};

}  // namespace zuv_editor::testing
