/*
 * Draws the element palette and the tree of the open document, and turns clicks into additions,
 * removals, folds and a selection. The panel works out once whether the document may be changed,
 * handles the palette and the removal, then walks a copy of the tree through the recursive `row`.
 * Paths of child positions such as "root.0" tie the parts together: the selection, the folded rows
 * and the search matches are all kept as paths. While a search is on, rows outside the matches are
 * skipped and the stored folds are ignored but kept.
 */
#include "zuv_editor_interface/interface_hierarchy.hpp"

#include <optional>
#include <set>
#include <string>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_core/interface_document.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

// Passed down the recursion unchanged; it refers to the panel's own locals and must not outlive
// the walk.
struct Rows {
    UiState& ui_state;
    InterfaceEditor& editor;
    const std::set<std::string>* matches;  // none without a filter
};

void row(zuv_ui::Ui& ui, Rows& rows, const InterfaceElement& element, std::size_t depth,
         const std::string& path) {
    const bool has_children = !element.children.empty();
    // A filter overrides the folds, so a match inside a folded branch can still be reached.
    const bool collapsed = !rows.matches && rows.ui_state.interface_collapsed.contains(path);
    // Siblings without an id can both read "<panel>"; the path keeps their widgets apart.
    ui.with_id(path, [&](zuv_ui::Ui& ui) {
        ui.horizontal([&](zuv_ui::Ui& ui) {
            if (has_children) {
                ui.disabled(rows.matches != nullptr, [&](zuv_ui::Ui& ui) {
                    if (ui.button(collapsed ? "\u25B8" : "\u25BE", {}, {.frame = false}).clicked) {
                        // erase returns how many entries it removed: 0 for an open row, which is
                        // then folded, 1 for a folded one, which is then open. `collapsed` was
                        // read before the click, so the children follow in the next frame.
                        if (!rows.ui_state.interface_collapsed.erase(path))
                            rows.ui_state.interface_collapsed.insert(path);
                    }
                    widgets::mark(ui, fmt::format("interface_toggle {}", path));
                });
            } else {
                ui.skip(22.0f);
            }
            ui.same_line();
            const std::optional<std::string_view> id = element.attribute("id");
            // An empty string padded to twice the depth makes the indent: depth 1 gives two
            // spaces, depth 3 gives six.
            const std::string label =
                fmt::format("{:{}}{}", "", depth * 2,
                            id ? std::string(*id) : fmt::format("<{}>", element.name));
            if (ui.selectable(label, rows.editor.selection == path).clicked)
                rows.editor.selection = path;
            widgets::mark(ui, fmt::format("interface_row {}", path));
        });
    });
    if (!has_children || collapsed) return;
    for (std::size_t i = 0; i < element.children.size(); ++i) {
        const std::string child = child_path(path, i);
        // This drops the whole branch, so a deep match shows only if the paths between it and the
        // root are in the set too.
        if (rows.matches && !rows.matches->contains(child)) continue;
        row(ui, rows, element.children[i], depth + 1, child);
    }
}

// Five "+ {kind}" buttons, wrapped to the panel's width.
void palette(zuv_ui::Ui& ui, UiState& ui_state, bool allowed) {
    const float left = ui.cursor().x;
    const float right = left + ui.available().x;
    const float spacing = ui.context().style().item_spacing.x;
    ui.disabled(!allowed, [&](zuv_ui::Ui& ui) {
        for (std::size_t i = 0; i < kPaletteKindCount; ++i) {
            const auto kind = static_cast<PaletteKind>(i);
            const std::string caption = fmt::format("+ {}", palette_label(kind));
            if (i > 0) {
                const float width =
                    ui.measure(caption).x + 2.0f * ui.context().style().button_padding.x;
                const zuv_ui::Rect last = ui.last_rect();
                // With the last button ending at 120, a spacing of 8 and a width of 60, the next
                // one ends at 188: it stays on the line if the right edge is 200 and wraps if it
                // is 180.
                if (last.max.x + spacing + width <= right) ui.same_line();
            }
            if (ui.button(caption).clicked && ui_state.interface_editor) {
                // The returned parent is unfolded so that the new element can be seen.
                if (auto parent = add_palette_element(*ui_state.interface_editor, kind))
                    ui_state.interface_collapsed.erase(*parent);
            }
            widgets::mark(ui, fmt::format("interface_add {}", palette_label(kind)));
        }
    });
}

}  // namespace

void interface_hierarchy_panel(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    widgets::caps_label(ui, "INTERFACE");
    InterfaceEditor* editor = ui_state.interface_editor ? &*ui_state.interface_editor : nullptr;
    const bool allowed = editor && editor->editable() && !state.playing && editor->document;
    palette(ui, ui_state, allowed);
    ui.separator();
    if (!editor) return;
    ui.disabled(!(allowed && editor->selection), [&](zuv_ui::Ui& ui) {
        if (ui.button("Remove selected").clicked) {
            editor->remove_selected();
            // Removing "root.0" turns "root.1" into "root.0", so the stored folds would now apply
            // to other elements.
            ui_state.interface_collapsed.clear();
        }
        widgets::mark(ui, "interface_remove");
    });
    if (!editor->document) return;
    // A copy: a row's click may change the record while the tree is walked.
    const InterfaceElement root = *editor->document;
    const std::string query = zuv_core::lower_case(zuv_base::trim(ui_state.project_search_text));
    std::set<std::string> matches;
    if (!query.empty() && !mark_hierarchy_matches(root, query, "root", matches)) {
        ui.label("No matching elements.");
        widgets::mark(ui, "interface_no_matches");
        return;
    }
    // No filter is a null pointer and not an empty set, which would hide every row.
    Rows rows{ui_state, *editor, query.empty() ? nullptr : &matches};
    ui.scroll_area("interface_hierarchy_scroll", ui.available().y, false, [&](zuv_ui::Ui& ui) {
        // The root draws no row of its own.
        for (std::size_t i = 0; i < root.children.size(); ++i) {
            const std::string path = child_path("root", i);
            if (rows.matches && !rows.matches->contains(path)) continue;
            row(ui, rows, root.children[i], 1, path);
        }
    });
}

}  // namespace zuv_editor
