/*
 * Draws the central view of the open interface document and wraps the interface views as panels
 * for the main window. Each frame interface_central_view stacks the header, the toolbar and an
 * error line if there is one, then gives the remaining rectangle to the source box or the canvas.
 * The widgets change the shared InterfaceEditor record directly, so a mode picked in the toolbar
 * already decides what is drawn below it in the same frame. Where the source is replaced here, the
 * order is fixed: the old text goes to the undo stack, the selection is dropped, and the new text
 * is parsed.
 */
#include "zuv_editor_interface/interface_editor.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "zuv_editor_interface/interface_canvas.hpp"
#include "zuv_editor_interface/interface_hierarchy.hpp"
#include "zuv_editor_interface/interface_properties.hpp"
#include "zuv_editor_ui/font_registry.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/panel_pieces.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

// Holds no state of its own: what it draws lives in the two records passed in, and with no
// document open the central view returns at once.
class CanvasPanel final : public Panel {
  public:
    std::string_view title() const override { return "Interface"; }
    std::string_view id() const override { return "interface_canvas"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        interface_central_view(ui, state, ui_state);
    }
};

// Shares its title with the canvas panel, so the id is what tells the two apart.
class HierarchyPanel final : public Panel {
  public:
    std::string_view title() const override { return "Interface"; }
    std::string_view id() const override { return "interface_hierarchy"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        interface_hierarchy_panel(ui, state, ui_state);
    }
};

class PropertiesPanel final : public Panel {
  public:
    std::string_view title() const override { return "Interface properties"; }
    std::string_view id() const override { return "interface_properties"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        interface_properties_panel(ui, state, ui_state);
    }
};

}  // namespace

// look::pick takes the light theme's colour first and the dark theme's second, the reverse of the
// order in the header's note.
zuv_ui::Color32 interface_error_color() {
    return look::pick(zuv_ui::rgb(0xc4, 0x2b, 0x4b), zuv_ui::rgb(0xff, 0x8f, 0xa3));
}

zuv_ui::Color32 interface_body_color() {
    return look::pick(zuv_ui::rgb(0x1a, 0x18, 0x22), zuv_ui::rgb(0xfa, 0xf9, 0xfc));
}

void interface_header(zuv_ui::Ui& ui, const InterfaceEditor& editor) {
    ui.label(fmt::format("{}{}", editor.path, editor.unsaved() ? " *" : ""),
             {.family = kInterSemiBold, .color = look::strong()});
    widgets::mark(ui, "interface_title");
}

void interface_toolbar(zuv_ui::Ui& ui, InterfaceEditor& editor) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        if (ui.selectable("Canvas", editor.mode == InterfaceMode::canvas).clicked)
            editor.mode = InterfaceMode::canvas;
        widgets::mark(ui, "interface_canvas_mode");
        ui.same_line();
        if (ui.selectable("Source", editor.mode == InterfaceMode::source).clicked)
            editor.mode = InterfaceMode::source;
        widgets::mark(ui, "interface_source_mode");
        ui.same_line();
        // Switching either way starts afresh: classes added by preview events are not taken back
        // when the pointer leaves, and a drag begun while editing must not run on into the
        // preview.
        if (ui.checkbox("Live Preview", editor.live_preview).changed) {
            editor.extra_classes.clear();
            editor.drag.reset();
        }
        widgets::mark(ui, "interface_live_preview");
        ui.same_line();
        ui.disabled(editor.undo_stack.empty(), [&](zuv_ui::Ui& ui) {
            if (ui.button("Undo").clicked) editor.undo_redo(false);
            widgets::mark(ui, "interface_undo");
        });
        ui.same_line();
        ui.disabled(editor.redo_stack.empty(), [&](zuv_ui::Ui& ui) {
            if (ui.button("Redo").clicked) editor.undo_redo(true);
            widgets::mark(ui, "interface_redo");
        });
        ui.same_line();
        ui.disabled(!editor.unsaved(), [&](zuv_ui::Ui& ui) {
            const zuv_ui::Response revert = ui.button("Revert");
            widgets::mark(ui, "interface_revert");
            ui.hover_text(revert, "Restore the last saved source. Undo to recover your edits.");
            if (revert.clicked) {
                // The edited text is moved out as the saved one is copied in, so saved_source
                // stays intact for a later revert and the edits can be brought back with Undo.
                std::string previous = std::exchange(editor.source, editor.saved_source);
                editor.push_undo(std::move(previous));
                // A selection is a path of child positions such as "root.0", which may name a
                // different element in the restored text.
                editor.selection.reset();
                editor.reparse();
            }
        });
    });
}

void interface_source_view(zuv_ui::Ui& ui, InterfaceEditor& editor, zuv_ui::Vec2 size) {
    // The box edits editor.source in place, so the old text has to be copied before the call; once
    // a change is reported it is gone.
    std::string before = editor.source;
    if (zuv_editor::ui::interface_source_box(ui, editor.source, size)) {
        editor.push_undo(std::move(before));
        editor.selection.reset();
        editor.reparse();
    }
    widgets::mark(ui, "interface_source");
}

void interface_tab_buttons(zuv_ui::Ui& ui, InterfaceEditor& editor, EditorState& state) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        if (ui.button("Canvas").clicked) editor.mode = InterfaceMode::canvas;
        widgets::mark(ui, "interface_tab_canvas");
        ui.same_line();
        if (ui.button("Source").clicked) editor.mode = InterfaceMode::source;
        widgets::mark(ui, "interface_tab_source");
        ui.same_line();
        // The result of the save goes to report_error, so a failure is reported through the
        // editor's state and not in this row.
        if (ui.button("Save").clicked) state.report_error(editor.save(state));
        widgets::mark(ui, "interface_tab_save");
    });
}

void interface_central_view(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    if (!ui_state.interface_editor) return;
    InterfaceEditor& editor = *ui_state.interface_editor;
    const zuv_ui::Rect view = zuv_ui::Rect::from_min_size(ui.cursor(), ui.available());
    ui.with_clip(view, [&](zuv_ui::Ui& ui) {
        interface_header(ui, editor);
        interface_toolbar(ui, editor);
        // A parse error takes precedence over a canvas error. The canvas is drawn after this line,
        // so a problem it finds in this frame shows in the next one.
        const std::optional<std::string>& problem =
            editor.parse_error ? editor.parse_error : editor.canvas_error;
        if (problem) {
            const zuv_ui::Response line =
                ui.label(*problem, {.size = 11.0f, .color = interface_error_color()});
            widgets::mark(ui, "interface_error");
            ui.hover_text(line, *problem);
        }
        ui.space(8.0f);
        const zuv_ui::Vec2 at = ui.cursor();
        // What is left below the widgets drawn so far, at least one point each way. With the view
        // ending at y 600 and the cursor at 90 the height is 510; with the view ending at 50 it
        // would be -40 and becomes 1.
        const zuv_ui::Vec2 room{std::max(1.0f, view.max.x - at.x),
                                std::max(1.0f, view.max.y - at.y)};
        if (editor.mode == InterfaceMode::source) {
            interface_source_view(ui, editor, room);
        } else {
            interface_canvas(ui, state, editor, zuv_ui::Rect::from_min_size(at, room));
        }
    });
}

std::vector<std::unique_ptr<Panel>> make_interface_panels() {
    std::vector<std::unique_ptr<Panel>> panels;
    panels.push_back(std::make_unique<CanvasPanel>());
    panels.push_back(std::make_unique<HierarchyPanel>());
    panels.push_back(std::make_unique<PropertiesPanel>());
    return panels;
}

}  // namespace zuv_editor
