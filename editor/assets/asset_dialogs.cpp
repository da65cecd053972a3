/*
 * Turns the frame's input in the three dialogs into file operations. A body function lays out the
 * widgets and raises local flags; an act function then reads those flags, calls EditorState, and
 * closes the dialog by resetting its UiState fields. The modal functions and the Panel classes
 * share both halves and differ in how they learn that the dialog was dismissed. A failed rename or
 * delete keeps its dialog open with the error in it, while a new asset's dialog closes before
 * creation is tried and failures go to the status and error reports. After a rename or deletion
 * succeeds, the open documents are made to follow the file.
 */
#include "zuv_editor_assets/asset_dialogs.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_core/rename.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/open_documents.hpp"
#include "zuv_editor_ui/panel_containers.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor {

using zuv_ui::Color32;
using zuv_ui::rgb;
using zuv_ui::Ui;

namespace {

// ---- the dialogs' colours (light theme, dark theme) ------------------------

Color32 error_text() {
    return look::pick(rgb(196, 43, 75), rgb(255, 143, 163));
}
Color32 name_box_fill() {
    return look::pick(rgb(247, 246, 250), rgb(37, 36, 43));
}
// Every channel, alpha too, scaled and rounded: premultiplied colours fade
// so.
Color32 faded(Color32 c, float f) {
    // Rounds to nearest: alpha 255 at f = 0.14 is 35.7, plus 0.5 is 36.2, floored to 36. The cap
    // keeps an f above 1 inside a byte; nothing bounds the low side, so f has to be 0 or more.
    const auto scale = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::min(255.0f, std::floor(v * f + 0.5f)));
    };
    return Color32{scale(c.r), scale(c.g), scale(c.b), scale(c.a)};
}

// One look for the three modals. The dialogs drawn as their own windows do not use it.
zuv_ui::Ui::ModalLook modal_look() {
    return {.padding = 22.0f,
            .rounding = 10.0f,
            .stroke = 1.0f,
            .stroke_color = look::pick(rgb(0xdd, 0xd9, 0xe7), rgb(0x37, 0x34, 0x3f)),
            .fill = look::pick(rgb(255, 255, 255), rgb(0x29, 0x27, 0x2f))};
}

zuv_ui::TextStyle sized(float size, Color32 colour) {
    return zuv_ui::TextStyle{.size = size, .color = colour};
}

// Each width serves twice: it sizes the field or wraps the text, and it is the right edge that
// right_aligned places the button row against. Body and buttons stay in line as long as both take
// the same constant.
constexpr float kNewAssetWidth = 360.0f;
constexpr float kDeleteWidth = 420.0f;
constexpr float kRenameWidth = 440.0f;
constexpr std::string_view kNewAssetField = "new_asset_name";
constexpr std::string_view kRenameField = "rename_asset_name";

// Indexed by the asset kind's number through new_asset_texts, so the rows have to stand in the
// order of the kinds. The last row also serves any number past the end, as the default branch of
// create_new_asset does.
constexpr std::array<NewAssetTexts, 3> kNewAssetTexts{{
    {"New script", "e.g. enemy", "scripts/<name>.x"},
    {"New scene", "e.g. level2", "scenes/<name>.zscene"},
    {"New Interface", "e.g. pause-menu", "interfaces/<name>.xui"},
}};

// A row `row_width` wide drawn against the body's right edge. The width is
// known before the row is drawn, so even the dialog's first frame, painted
// as its window opens, stands the row inside it.
void right_aligned(Ui& ui, float body_width, float row_width, const std::function<void(Ui&)>& row) {
    // In a body 360 wide a row of 150 starts 210 to the right. A row wider than the body starts at
    // the left edge instead of being pushed out past it, thanks to the max with 0.
    const zuv_ui::Vec2 at = ui.cursor();
    ui.set_cursor({at.x + std::max(0.0f, body_width - row_width), at.y});
    ui.horizontal(row);
}

// The width of an accent button `title` and "Cancel" beside it.
float accent_and_cancel_width(Ui& ui, std::string_view title) {
    // Has to measure the same widgets that rename_asset_buttons and delete_asset_buttons draw,
    // with the same titles and one item spacing between them. A button added or retitled there
    // without a change here would put the row off the right edge.
    return widgets::title_with_note_width(ui, title, std::nullopt) + ui.item_spacing().x +
           widgets::tinted_button_width(ui, "Cancel");
}

// Enter submits only while a text field has the keyboard. The callers ask before they draw the
// body, so the answer reflects the focus as it stood before this frame's widgets ran.
bool enter_in_text_field(const Ui& ui) {
    return ui.text_input_focused() && ui.key_pressed("Enter", false);
}

// ---- new asset ------------------------------------------------------------

void new_asset_body(Ui& ui, UiState& ui_state, bool& create, bool& cancel) {
    const NewAssetTexts& texts = new_asset_texts(ui_state.new_asset_kind);
    ui.label(texts.title, sized(19, look::strong()));
    ui.space(4);
    ui.label(fmt::format("Saved as {} in the project.", texts.pattern), sized(12, look::muted()));
    ui.space(10);
    ui.with_style(zuv_ui::TextStyle{.size = 15}, [&](Ui& ui) {
        ui.text_edit(kNewAssetField, ui_state.new_asset_name, kNewAssetWidth, texts.hint);
    });
    // Has to come straight after the field, because the focus goes to the item drawn last. The
    // flag is used up here, and create_new_asset raises it again when the name is empty.
    if (ui_state.new_asset_focus) {
        ui.focus_last_item();
        ui_state.new_asset_focus = false;
    }
    ui.space(12);
    right_aligned(ui, kNewAssetWidth, containers::new_asset::button_row_width(ui),
                  [&](Ui& ui) { containers::new_asset::button_row(ui, create, cancel); });
}

// Clearing the name makes the next opening start with an empty field. The kind is left alone,
// since create_new_asset still reads it after calling this.
void close_new_asset(UiState& ui_state) {
    ui_state.new_asset_open = false;
    ui_state.new_asset_name.clear();
}

void create_new_asset(EditorState& state, UiState& ui_state, const AreaLinks& links) {
    // An own copy, trimmed: close_new_asset empties the field's buffer before the name is used. A
    // name of blanks alone counts as empty and keeps the dialog open.
    const std::string name(zuv_base::trim(ui_state.new_asset_name));
    if (name.empty()) {
        state.set_status("Type a name first");
        ui_state.new_asset_focus = true;
        return;
    }
    // From here on the dialog is closed whatever comes of the attempt, so the failures below are
    // told through the editor's status or error report and not in the dialog.
    close_new_asset(ui_state);
    std::optional<std::string> created;
    switch (ui_state.new_asset_kind) {
        case kNewScript:
            created = state.new_script(name);  // reports its own failures
            break;
        case kNewScene: {
            // The game's scene is the one from before Play, which Stop
            // puts back: it is never replaced while playing.
            if (state.playing) {
                state.set_status(kStopBeforeNewScene);
                return;
            }
            // A typed suffix is cut off before the name is slugged, since the path format adds it:
            // "level2.zscene" and "level2" both lead to scenes/level2.zscene.
            const std::string file = zuv_core::slugify_lower(trim_end_repeats(name, ".zscene"));
            const std::string path = fmt::format("scenes/{}.zscene", file);
            // A scene of that name is the user's work, never replaced by the
            // starter scene.
            if (state.project && state.project->resources.is_file(path)) {
                state.report_error(zuv_base::Error::msg("{} already exists", path));
                return;
            }
            // The open scene is about to be replaced, so its changes are written first. If that
            // fails, the new scene is given up and the open one stays.
            if (auto saved = state.save_scene_if_changed(); !saved) {
                state.report_error(saved.error());
                return;
            }
            state.new_scene(path);
            // A refused new scene has said why; the open one is not it.
            if (state.scene_path != path) return;
            // Written at once, so that the new scene exists as a file and not just in memory.
            // `created` is set after this, which keeps a failed save out of the console's
            // "created" line.
            if (auto saved = state.save_scene(); !saved) {
                state.report_error(saved.error());
                return;
            }
            created = path;
            break;
        }
        default: {
            auto path = state.new_interface(name);
            if (!path) {
                state.report_error(path.error());
                return;
            }
            // Set before the editor is asked to open the file: when close_preview refuses, the
            // interface has still been created and is logged as such, just not opened.
            created = *path;
            // The interface editor opens it, in place of the preview.
            if (links.open_interface && close_preview(ui_state, state))
                links.open_interface(state, ui_state, *path);
            break;
        }
    }
    // Empty when new_script failed; the other failures have returned already.
    if (created)
        state.console_mut()->push(zuv_core::ConsoleLevel::Info, "editor",
                                  fmt::format("created {}", *created));
}

void act_on_new_asset(EditorState& state, UiState& ui_state, const AreaLinks& links, bool open,
                      bool enter, bool create, bool cancel) {
    // Dismissal is tested first, so a frame that brings both Cancel and Enter creates nothing.
    // With no flag raised the dialog simply stays for the next frame.
    if (!open || cancel) {
        close_new_asset(ui_state);
        return;
    }
    if (enter || create) create_new_asset(state, ui_state, links);
}

// ---- rename ---------------------------------------------------------------

void rename_body(Ui& ui, RenameRequest& request, bool& confirm, bool& cancel) {
    ui.label("Rename", sized(19, look::strong()));
    ui.space(2);
    // Ends in a slash, or is empty for a file at the top of the project, which gets its own
    // wording.
    const std::string folder = rename_folder(request.path);
    ui.label(folder.empty() ? std::string("In the project folder") : fmt::format("In {}", folder),
             sized(12, look::muted()));
    ui.space(12);

    // The row is at least 22 high and the box 12 higher, which leaves 6 above and below it.
    // Across, the row starts 12 in and is 18 narrower than the box: 12 + 422 = 434 of 440, so 6
    // remain on the right.
    const float row_height = std::max(ui.context().style().interact_height, 22.0f);
    const zuv_ui::Vec2 at = ui.cursor();
    const zuv_ui::Rect box = zuv_ui::Rect::from_min_size(at, {kRenameWidth, row_height + 12});
    ui.fill_rect(box, name_box_fill(), 10);
    ui.stroke_rect(box, faded(widgets::accent_color(), 0.6f), 10, 1);
    ui.set_cursor({at.x + 12, at.y + 6});
    ui.child("rename_name_row", {kRenameWidth - 18, row_height}, false, [&](Ui& ui) {
        rename_name_row(ui, rename_extension(request.path), request.name, request.focus_pending);
    });
    // The row ends 6 above the box's lower edge, so the cursor is put back to the left side and
    // below the box by hand.
    ui.set_cursor({at.x, box.max.y});
    ui.space(6);
    ui.text(std::array{zuv_ui::TextRun{"Scenes, Diagrams and scripts that use it are updated too. "
                                       "Enter to rename \u00b7 Esc to cancel.",
                                       sized(11, look::muted())}},
            kRenameWidth);
    ui.space(4);
    // Stays in view from frame to frame until another attempt replaces it or the dialog closes.
    if (request.error)
        ui.text(std::array{zuv_ui::TextRun{*request.error, sized(12, error_text())}}, kRenameWidth);
    ui.space(12);
    right_aligned(ui, kRenameWidth, accent_and_cancel_width(ui, "Rename"),
                  [&](Ui& ui) { rename_asset_buttons(ui, confirm, cancel); });
}

void submit_rename(EditorState& state, UiState& ui_state, const AreaLinks& links) {
    // A reference into the optional, valid until the reset further down. Callers make sure that
    // the request is set.
    RenameRequest& request = *ui_state.rename_request;
    // Applies to unsaved edits of this very file; edits to another interface do not hold up the
    // rename.
    if (ui_state.interface_editor && ui_state.interface_editor->path == request.path &&
        ui_state.interface_editor->unsaved()) {
        request.error = "Save or revert the interface before renaming it.";
        return;
    }
    const std::string old_path = request.path;
    auto renamed = state.rename_file(old_path, request.name);
    if (!renamed) {
        // A rewrite that failed after the file moved still leaves the file
        // under its new name, where its open documents must follow it.
        const std::string moved_to = renamed_path(old_path, zuv_base::trim(request.name));
        // Both tests are needed to tell that the file really moved: the old path is gone and the
        // new one is there. If the rename failed before the move, the documents keep the old path.
        if (state.project && !state.project->resources.is_file(old_path) &&
            state.project->resources.is_file(moved_to))
            follow_rename(ui_state, state, old_path, moved_to, {});
        request.error = renamed.error().text();
        request.focus_pending = true;  // the whole name selected again
        return;
    }
    // Noted before follow_rename, which moves the preview to the new path; compared afterwards,
    // the old path would no longer match.
    const bool previewed = ui_state.preview_path == old_path;
    // An edit in progress is saved under the file's new name as the
    // preview moves there.
    follow_rename(ui_state, state, old_path, renamed->new_path, renamed->rewritten);
    if (previewed && ui_state.show_preview && links.preview_asset)
        links.preview_asset(state, ui_state, renamed->new_path);
    // Destroys the request, so `request` must not be touched after this. The notice is built from
    // `renamed` alone.
    ui_state.rename_request.reset();
    state.set_status(renamed_notice(renamed->new_path, renamed->references));
}

void act_on_rename(EditorState& state, UiState& ui_state, const AreaLinks& links, bool open,
                   bool enter, bool confirm, bool cancel) {
    if (!open || cancel) {
        ui_state.rename_request.reset();
        return;
    }
    if (enter || confirm) submit_rename(state, ui_state, links);
}

// ---- delete ---------------------------------------------------------------

void delete_body(Ui& ui, const std::string& path, const std::optional<std::string>& error,
                 bool& confirm, bool& cancel) {
    ui.label("Delete asset?", sized(19, look::strong()));
    ui.space(8);
    const std::string line = fmt::format("This will permanently delete {}.", path);
    ui.text(std::array{zuv_ui::TextRun{line, {}}}, kDeleteWidth);
    ui.label("This action cannot be undone.", sized(12, look::muted()));
    if (error) {
        ui.space(8);
        ui.text(std::array{zuv_ui::TextRun{*error, sized(12, error_text())}}, kDeleteWidth);
    }
    ui.space(14);
    right_aligned(ui, kDeleteWidth, accent_and_cancel_width(ui, "Delete"),
                  [&](Ui& ui) { delete_asset_buttons(ui, confirm, cancel); });
}

// Takes no Enter flag, unlike the other two: deleting needs a click on its button.
void act_on_delete(EditorState& state, UiState& ui_state, bool open, bool confirm, bool cancel) {
    if (!open || cancel) {
        ui_state.delete_asset_path.reset();
        ui_state.delete_asset_error.reset();
        return;
    }
    if (!confirm) return;
    // Copied because the status line still names the file after delete_asset_path has been reset.
    const std::string path = *ui_state.delete_asset_path;
    // The file is touched only when may_delete agrees. A refusal there and a failure of the
    // deletion itself both end up as the error line in the dialog, which stays open to retry or
    // cancel.
    auto deleted = may_delete(ui_state, path);
    if (deleted) deleted = state.delete_file(path);
    if (!deleted) {
        ui_state.delete_asset_error = deleted.error().text();
        return;
    }
    // Runs once the file is gone, so a failed deletion leaves the open documents as they were.
    follow_delete(ui_state, state, path);
    ui_state.delete_asset_path.reset();
    ui_state.delete_asset_error.reset();
    state.set_status(fmt::format("Deleted {}", path));
}

}  // namespace

const NewAssetTexts& new_asset_texts(std::uint8_t kind) {
    // A kind past the table gets the last row: 7 becomes index 2, "New Interface".
    return kNewAssetTexts[std::min<std::size_t>(kind, kNewAssetTexts.size() - 1)];
}

void delete_asset_buttons(Ui& ui, bool& confirm, bool& cancel) {
    if (widgets::title_with_note(ui, "Delete", std::nullopt).clicked) confirm = true;
    // For the tests that drive the dialog; nothing else looks for it.
    widgets::mark(ui, "delete_asset_ok");
    ui.same_line();
    if (widgets::tinted_button(ui, "Cancel").clicked) cancel = true;
}

void rename_asset_buttons(Ui& ui, bool& confirm, bool& cancel) {
    if (widgets::title_with_note(ui, "Rename", std::nullopt).clicked) confirm = true;
    widgets::mark(ui, "rename_asset_ok");
    ui.same_line();
    if (widgets::tinted_button(ui, "Cancel").clicked) cancel = true;
}

void rename_name_row(Ui& ui, std::string_view chip, std::string& name, bool& focus_request) {
    const zuv_ui::TextStyle chip_style = sized(14, widgets::caption_color());
    // The room kept for the chip is its text plus 22, of which 12 are the chip's own side padding.
    // With 422 available and a text 48 wide, the field gets 422 - 70 = 352.
    const float chip_room = chip.empty() ? 0.0f : ui.measure(chip, chip_style).x + 22.0f;
    ui.text_edit(kRenameField, name, std::max(120.0f, ui.available().x - chip_room));
    // Placed between the field and the chip, while the field is still the last item. Clearing the
    // flag through the reference makes it take effect once; submit_rename sets it again after a
    // failure.
    if (focus_request) {
        focus_request = false;
        ui.focus_last_item();
    }
    if (chip.empty()) return;
    ui.same_line();
    const zuv_ui::Vec2 text = ui.measure(chip, chip_style);
    const zuv_ui::Vec2 at = ui.cursor();
    // The fill is painted before the label so that it lies behind it, 6 wider on each side and 2
    // higher above and below.
    ui.fill_rect(zuv_ui::Rect::from_min_size(at, {text.x + 12, text.y + 4}),
                 faded(widgets::accent_color(), 0.14f), 6);
    ui.set_cursor({at.x + 6, at.y + 2});
    ui.label(chip, chip_style);
}

std::string rename_folder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // Keeps the slash: "scenes/level2.zscene" gives "scenes/", and a path with no slash gives an
    // empty string.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string rename_extension(std::string_view path) {
    const std::optional<std::string_view> extension = zuv_resource::file_extension(path);
    // An empty result makes rename_name_row leave out the chip and give the field the whole width.
    return extension ? fmt::format(".{}", *extension) : std::string();
}

// Shows the file name without its folder: "scenes/boss.zscene" with 3 references reads "Renamed to
// boss.zscene", then "3 references updated".
std::string renamed_notice(std::string_view new_path, std::uint64_t references) {
    const std::size_t slash = new_path.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? new_path : new_path.substr(slash + 1);
    if (references == 0) return fmt::format("Renamed to {}", name);
    if (references == 1) return fmt::format("Renamed to {} \u00b7 1 reference updated", name);
    return fmt::format("Renamed to {} \u00b7 {} references updated", name, references);
}

void new_asset_modal(Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links) {
    if (!ui_state.new_asset_open) return;
    const bool enter = enter_in_text_field(ui);
    bool open = true, create = false, cancel = false;
    ui.modal("new_asset_modal", open, modal_look(),
             [&](Ui& ui) { new_asset_body(ui, ui_state, create, cancel); });
    act_on_new_asset(state, ui_state, links, open, enter, create, cancel);
}

void rename_asset_modal(Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links) {
    if (!ui_state.rename_request) return;
    const bool enter = enter_in_text_field(ui);
    bool open = true, confirm = false, cancel = false;
    // The body works on the request in place, so typing changes it directly. It has to be set
    // while the body is drawn; act_on_rename, which may reset it, comes after.
    ui.modal("rename_asset_modal", open, modal_look(),
             [&](Ui& ui) { rename_body(ui, *ui_state.rename_request, confirm, cancel); });
    act_on_rename(state, ui_state, links, open, enter, confirm, cancel);
}

void delete_asset_modal(Ui& ui, EditorState& state, UiState& ui_state) {
    if (!ui_state.delete_asset_path) return;
    bool open = true, confirm = false, cancel = false;
    // The body and its text use this copy of the path, while the error is passed by reference from
    // UiState.
    const std::string path = *ui_state.delete_asset_path;
    ui.modal("delete_asset_modal", open, modal_look(),
             [&](Ui& ui) { delete_body(ui, path, ui_state.delete_asset_error, confirm, cancel); });
    act_on_delete(state, ui_state, open, confirm, cancel);
}

void NewAssetDialog::draw(EditorState& state, UiState& ui_state, Ui& ui) {
    if (!ui_state.new_asset_open) return;
    const bool enter = enter_in_text_field(ui);
    bool create = false, cancel = false;
    new_asset_body(ui, ui_state, create, cancel);
    // A window's content has no modal to clear an `open` flag, so Escape stands in for it:
    // pressed, it arrives as open = false and closes the dialog as Cancel does.
    act_on_new_asset(state, ui_state, links_, !ui.key_pressed("Escape", false), enter, create,
                     cancel);
}

void RenameAssetDialog::draw(EditorState& state, UiState& ui_state, Ui& ui) {
    if (!ui_state.rename_request) return;
    const bool enter = enter_in_text_field(ui);
    bool confirm = false, cancel = false;
    rename_body(ui, *ui_state.rename_request, confirm, cancel);
    // Runs after the body, as in the modal, because it may destroy the request that the body was
    // drawing from.
    act_on_rename(state, ui_state, links_, !ui.key_pressed("Escape", false), enter, confirm,
                  cancel);
}

void DeleteAssetDialog::draw(EditorState& state, UiState& ui_state, Ui& ui) {
    if (!ui_state.delete_asset_path) return;
    bool confirm = false, cancel = false;
    const std::string path = *ui_state.delete_asset_path;
    delete_body(ui, path, ui_state.delete_asset_error, confirm, cancel);
    act_on_delete(state, ui_state, !ui.key_pressed("Escape", false), confirm, cancel);
}

}  // namespace zuv_editor
