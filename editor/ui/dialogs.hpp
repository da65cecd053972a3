#pragma once
// The dialogs the editor shows in windows of their own, beside the main
// window. Whether one is open is read from its state in UiState (a record
// that exists, or a flag); the program keeps one window per open dialog
// and each window draws only its dialog. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuv_editor_ui/ui_state.hpp"

namespace zuv_editor {

// The order is fixed: open_dialogs lists the kinds in it.
enum class DialogKind : std::uint8_t {
    new_asset = 0,
    rename_asset = 1,
    delete_asset = 2,
    project_settings = 3,
    circuit_manager = 4,
    hook_manager = 5,
    circuit_settings = 6,
    publish = 7,
    export_wizard = 8,
    steam_export_wizard = 9,
    new_project_wizard = 10,
    shortcuts = 11,
};
inline constexpr std::size_t kDialogKindCount = 12;

// Every kind, in order.
const std::array<DialogKind, kDialogKindCount>& dialog_kinds();

// The open dialogs in kind order, each once.
std::vector<DialogKind> open_dialogs(const UiState& ui);
bool is_dialog_open(const UiState& ui, DialogKind kind);

// Closes one dialog: a flag is cleared, a record is released. Closing a
// dialog that is not open does nothing.
void close_dialog(DialogKind kind, UiState& ui);

}  // namespace zuv_editor
