/*
 * Gives the editor's dialogs one interface over state that UiState holds in different forms: plain
 * flags, optionals and a window object. is_dialog_open reads that state and close_dialog clears
 * it, so the two switches must agree on the field that stands for each kind. open_dialogs runs the
 * first over the table from dialog_kinds.
 */
#include "zuv_editor_ui/dialogs.hpp"

namespace zuv_editor {

// A new kind needs a row here besides its cases in both switches. If the count grows without one,
// the array's last place is filled with the kind of value 0.
const std::array<DialogKind, kDialogKindCount>& dialog_kinds() {
    static constexpr std::array<DialogKind, kDialogKindCount> kinds{
        DialogKind::new_asset,          DialogKind::rename_asset,
        DialogKind::delete_asset,       DialogKind::project_settings,
        DialogKind::circuit_manager,    DialogKind::hook_manager,
        DialogKind::circuit_settings,   DialogKind::publish,
        DialogKind::export_wizard,      DialogKind::steam_export_wizard,
        DialogKind::new_project_wizard, DialogKind::shortcuts};
    return kinds;
}

bool is_dialog_open(const UiState& ui, DialogKind kind) {
    switch (kind) {
        case DialogKind::new_asset:
            return ui.new_asset_open;
        case DialogKind::rename_asset:
            return ui.rename_request.has_value();
        case DialogKind::delete_asset:
            return ui.delete_asset_path.has_value();
        case DialogKind::project_settings:
            return ui.settings_window.is_open();
        case DialogKind::circuit_manager:
            return ui.circuit_manager_open;
        case DialogKind::hook_manager:
            return ui.hook_manager_open;
        case DialogKind::circuit_settings:
            return ui.circuit_settings_open;
        case DialogKind::publish:
            return ui.publish_open;
        case DialogKind::export_wizard:
            return ui.export_wizard_open;
        case DialogKind::steam_export_wizard:
            return ui.steam_export_wizard_open;
        case DialogKind::new_project_wizard:
            return ui.new_project_wizard.has_value();
        case DialogKind::shortcuts:
            return ui.shortcuts_open;
    }
    // Reached just for a value that is none of the enumerators; such a value counts as closed.
    return false;
}

// The result follows the table, not the order of opening: with publish opened before rename_asset,
// rename_asset still comes first.
std::vector<DialogKind> open_dialogs(const UiState& ui) {
    std::vector<DialogKind> open;
    for (DialogKind kind : dialog_kinds()) {
        if (is_dialog_open(ui, kind)) open.push_back(kind);
    }
    return open;
}

// Discards what the dialog held and saves nothing. Closing a dialog that is already closed does no
// harm.
void close_dialog(DialogKind kind, UiState& ui) {
    switch (kind) {
        case DialogKind::new_asset:
            ui.new_asset_open = false;
            // Cleared along with the flag, so the next opening does not start with the name typed
            // last time.
            ui.new_asset_name.clear();
            ui.new_asset_focus = false;
            break;
        case DialogKind::rename_asset:
            ui.rename_request.reset();
            break;
        case DialogKind::delete_asset:
            ui.delete_asset_path.reset();
            // The error belongs to the path just dropped; left in place, it would outlive the
            // asset it was about.
            ui.delete_asset_error.reset();
            break;
        case DialogKind::project_settings:
            // Replacing the whole object drops everything the window held. It counts as closed
            // afterwards because is_dialog_open asks the new object.
            ui.settings_window = SettingsWindow{};
            break;
        case DialogKind::circuit_manager:
            ui.circuit_manager_open = false;
            break;
        case DialogKind::hook_manager:
            ui.hook_manager_open = false;
            break;
        case DialogKind::circuit_settings:
            ui.circuit_settings_open = false;
            break;
        case DialogKind::publish:
            ui.publish_open = false;
            break;
        case DialogKind::export_wizard:
            ui.export_wizard_open = false;
            break;
        case DialogKind::steam_export_wizard:
            ui.steam_export_wizard_open = false;
            break;
        case DialogKind::new_project_wizard:
            ui.new_project_wizard.reset();
            break;
        case DialogKind::shortcuts:
            ui.shortcuts_open = false;
            break;
    }
}

}  // namespace zuv_editor
