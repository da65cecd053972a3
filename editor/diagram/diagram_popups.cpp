/*
 * Builds the list of node kinds a Diagram can be given, filters it by the typed query and draws it
 * as a popup, one pass per frame. show_picker drives the rest: it takes the open search out of the
 * view, gathers the kinds, lets node_search draw them and report a choice, then either hands that
 * choice to the view or puts the search back. The search state lives in the view between frames,
 * while the kinds and matches are rebuilt in each pass.
 */
#include "zuv_editor_diagram/diagram_popups.hpp"

#include <fmt/format.h>

#include "zuv_core/text.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_editor::diagram_view {
namespace {
using look::muted;

using zuv_diagram::NodeKind;

}  // namespace

// The result points into the storage behind `kinds`, so that storage must outlive it and must not
// be resized meanwhile. An empty result means nothing matched.
std::vector<const NodeKind*> node_matches(const NodeSearch& search, std::span<const NodeKind> kinds,
                                          const zuv_diagram::Graph& graph,
                                          const zuv_gamedata::GameData& data) {
    // Lower-cased once, not trimmed: leading spaces must match too.
    const std::string query = zuv_core::lower_case(search.query);
    std::vector<const NodeKind*> matches;
    for (const NodeKind& kind : kinds) {
        if (palette_entry_matches(kind, search.wire, query, graph, data)) matches.push_back(&kind);
    }
    return matches;
}

void node_search(zuv_ui::Ui& ui, NodeSearch& search, std::span<const NodeKind> kinds,
                 const zuv_diagram::Graph& graph, const zuv_gamedata::GameData& data,
                 std::optional<NodeKind>& choice) {
    ui.text_edit("node_search", search.query, 244.0f, "Search nodes\u2026");
    ui.mark("node_search");
    // One-shot request: cleared as it is served, so later frames don't pull the focus back to the
    // field.
    if (search.focus_request) {
        search.focus_request = false;
        ui.focus_last_item();
    }
    // Matched after the text field has run, so Enter acts on the query as edited in this frame.
    const std::vector<const NodeKind*> matches = node_matches(search, kinds, graph, data);
    if (ui.key_pressed("Enter", false) && !matches.empty()) choice = *matches.front();

    ui.scroll_area("node_search_list", 320.0f, true, [&](zuv_ui::Ui& ui) {
        if (matches.empty()) {
            ui.label("No matching nodes", {.color = muted()});
            ui.mark("no_matching_nodes");
            return;
        }
        std::string_view group;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            const NodeKind& kind = *matches[i];
            const std::string_view g = palette_group(kind);
            // A heading is drawn when the group differs from the previous entry's, so kinds of one
            // group must be adjacent to share one. The `i == 0` test gives the first entry a
            // heading even if its group name is empty.
            if (i == 0 || g != group) {
                ui.space(4);
                ui.label(g, {.size = 10.0f, .color = muted()});
                ui.mark(fmt::format("group {}", g));
                group = g;
            }
            ui.with_id(i, [&](zuv_ui::Ui& ui) {
                const std::string title = kind.title(data);
                if (ui.button(title, {}, {.frame = false}).clicked) choice = kind;
                ui.mark(fmt::format("kind {}", title));
            });
        }
    });
}

std::vector<NodeKind> picker_kinds(EditorState& state, const DiagramView& view,
                                   const zuv_gamedata::GameData& data,
                                   std::optional<zuv_ecs::Entity> shown) {
    std::vector<NodeKind> kinds = NodeKind::templates(data, view.graph.variables);
    if (!shown || !state.project) return kinds;
    const auto script = state.app.world.get_cloned<zuv_gamesys::Script>(*shown);
    if (!script || script->path.empty()) return kinds;
    const zuv_script::OptionalResources resources = state.project->resources;
    const zuv_script::DeclaredFields declared =
        state.app.world.resource_mut<zuv_script::ScriptRuntime>()->declared_fields(resources,
                                                                                   script->path);
    for (NodeKind& k : NodeKind::script_field_templates(declared.fields))
        kinds.push_back(std::move(k));
    return kinds;
}

void show_picker(zuv_ui::Ui& ui, EditorState& state, DiagramView& view,
                 const zuv_gamedata::GameData& data, std::optional<zuv_ecs::Entity> shown) {
    // Taking the search out leaves the view's picker empty, so each early return below closes it;
    // only the last line keeps it open.
    std::optional<NodeSearch> open = std::exchange(view.picker, std::nullopt);
    if (!open) return;
    // Must be read before node_search, which clears the flag.
    const bool opening = open->focus_request;
    const std::vector<NodeKind> kinds = picker_kinds(state, view, data, shown);
    std::optional<NodeKind> choice;
    zuv_ui::Rect frame{open->screen_at, open->screen_at};
    ui.window("##node_picker",
              {.position = open->screen_at, .scroll_bars = false, .auto_size = true},
              [&](zuv_ui::Ui& ui) {
                  const zuv_ui::Vec2 top = ui.cursor();
                  node_search(ui, *open, kinds, view.graph, data, choice);
                  // The width covers the 244-wide field plus 16: with the content starting at x =
                  // 408, the field ends at 652 and the frame at 668.
                  frame.max = {top.x + 260.0f, ui.cursor().y + 8.0f};
              });
    if (choice) {
        view.add_picked_node(state, *open, *choice, data);
        return;
    }
    if (ui.key_pressed("Escape", false)) return;
    bool click_elsewhere = false;
    const std::optional<zuv_ui::Vec2> pointer = ui.context().pointer();
    for (const zuv_ui::InputEvent& e : ui.context().input().events) {
        const auto* press = std::get_if<zuv_ui::PointerPressed>(&e);
        if (press && press->pressed && pointer && !frame.contains(*pointer)) click_elsewhere = true;
    }
    // A press in the opening frame doesn't count as a click elsewhere, otherwise the click that
    // opened the picker could close it at once.
    if (click_elsewhere && !opening) return;
    view.picker = std::move(open);
}

}  // namespace zuv_editor::diagram_view
