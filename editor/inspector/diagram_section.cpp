/*
 * Filters the project's assets down to Diagram files and draws the section's two rows: the choice
 * of file and the button that opens or hides the view. The caller passes the filtered list with
 * its own copy of the graph path, and stores that copy afterwards. The choice row runs before the
 * button, so opening the view uses the path as it stands after the choice.
 */
#include "zuv_editor_inspector/diagram_section.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor::inspector {

using zuv_ui::Ui;

std::vector<std::string> diagram_assets(std::span<const std::string> assets) {
    constexpr std::string_view ending = ".zdiagram";
    std::vector<std::string> out;
    for (const std::string& path : assets) {
        // Without this check the subtraction below would wrap around for a path shorter than the
        // nine characters of the ending.
        if (path.size() < ending.size()) continue;
        const std::string_view tail = std::string_view(path).substr(path.size() - ending.size());
        // Only the path's letters are lowered, so `ending` must stay in lower case. "a.ZDiagram"
        // matches.
        const bool match = std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
        if (match) out.push_back(path);
    }
    return out;
}

std::string diagram_button_text(bool view_shown, const Controls& controls) {
    return fmt::format("{} ({})", view_shown ? "Hide Diagram view" : "Open Diagram view",
                       controls.shortcut_text(Shortcut::diagram));
}

void diagram_body(Ui& ui, EditorState& state, UiState& ui_state, std::string& graph,
                  std::span<const std::string> diagram_list, const AreaLinks& links) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Graph");
        ui.same_line();
        ui.combo("diagram_graph", path_or_none(graph), std::max(1.0f, ui.available().x - 4.0f),
                 [&](Ui& ui) { path_choice_list(ui, "diagram_graph", diagram_list, graph); });
        ui.mark("combo diagram_graph");
    });
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        const bool shown = state.diagram_view;
        const bool can_open = bool(links.open_diagram);
        bool clicked = false;
        // Hiding needs no link, so the button is greyed out only when the view is hidden and
        // cannot be opened.
        ui.disabled(!shown && !can_open, [&](Ui& ui) {
            clicked = ui.button(diagram_button_text(shown, state.controls)).clicked;
            ui.mark("diagram_view_button");
        });
        if (!clicked) return;
        if (shown) {
            state.diagram_view = false;
        } else if (can_open) {
            links.open_diagram(state, ui_state, graph);
        }
    });
}

}  // namespace zuv_editor::inspector
