#pragma once
// The Diagram view: which file and object it shows, the header, the
// settings panel below the canvas (the selected node's inspector or the
// Diagram's variables), the canvas and the picker; and the panel the main
// window docks as "diagram" or shows as a previewed Diagram file.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_diagram/node_kind.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::diagram_view {

// The choices of a drop-down's popup: a selectable entry per choice, the
// one equal to `value` shown selected; picking another replaces `value`
// and sets `changed` (never cleared here).
template <typename T>
void option_list(zuv_ui::Ui& ui, std::span<const std::pair<T, std::string>> choices, T& value,
                 bool& changed) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const auto& [choice, label] = choices[i];
        ui.with_id(i, [&](zuv_ui::Ui& ui) {
            const bool picked = ui.selectable(label, choice == value).clicked;
            ui.mark("option " + label);
            if (picked && !(choice == value)) {
                value = choice;
                changed = true;
            }
        });
    }
}

// The type a variable row offers and the default a picked type starts at.
std::vector<std::pair<zuv_gamedata::ValueType, std::string>> variable_types(
    const zuv_gamedata::GameData& data);
zuv_gamedata::Value new_default(const zuv_gamedata::ValueType& type);

// The rows of the variables grid: name, type, scope, default, remove.
void variable_rows(zuv_ui::Ui& ui, std::vector<zuv_diagram::Variable>& variables,
                   const zuv_gamedata::GameData& data, std::optional<std::size_t>& remove);
// The name field and "+ Add" that append a per-object Float variable.
void variable_add_row(zuv_ui::Ui& ui, EditorState& state, DiagramView& view);
// The settings of one node's kind and its target, on working copies.
void node_inspector(zuv_ui::Ui& ui, const zuv_diagram::NodeKind& unedited,
                    const zuv_gamedata::GameData& data, zuv_diagram::NodeKind& kind,
                    const DiagramView& view, const EditorState& state,
                    zuv_diagram::NodeTarget& target);
// The selected node's inspector, or else the variables; a change is one
// commit_edit.
void show_settings_panel(zuv_ui::Ui& ui, EditorState& state, DiagramView& view,
                         const zuv_gamedata::GameData& data);

// The objects whose Diagram names `path`, in hierarchy order.
std::vector<zuv_ecs::Entity> diagram_owners(const EditorState& state, std::string_view path);

// The whole view into the available region; `details_height` is the
// settings panel's height, kept by the caller.
void details_panel(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, float& details_height);

// Opens `path` in the shown Diagram view, for the selected object.
void open_diagram(EditorState& state, UiState& ui_state, std::string_view path);
// Creates the object's Diagram file and opens it in the view.
void create_for_object(EditorState& state, UiState& ui_state, zuv_ecs::Entity entity);

class DiagramPanel final : public Panel {
  public:
    std::string_view title() const override { return "Diagram"; }
    std::string_view id() const override { return "diagram"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;

  private:
    float details_height_ = 96.0f;
    std::optional<std::string> previewed_;  // the file a preview showed here
};

}  // namespace zuv_editor::diagram_view
