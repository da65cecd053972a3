/*
 * Fills in the panel state's starting values and carries out the steps that open a dialog or reset
 * the main view. The functions that open something check their conditions first and return before
 * changing any dialog field, so a refusal leaves earlier contents alone. They only set state; the
 * panels read it when they draw.
 */
#include "zuv_editor_ui/ui_state.hpp"

#include <utility>

namespace zuv_editor {

UiState::UiState(std::vector<std::filesystem::path> recent, std::string text)
    : recent_projects(std::move(recent)), start_text(std::move(text)) {
    mabo_modes = default_mabo_modes();
}

std::vector<MaboMode> default_mabo_modes() {
    return {{"buddy", "Assistant", "Buddy", "happy"},
            {"sniff", "Fix an error", "Sniff out a bug", "sniff"}};
}

void UiState::reset_main_view() {
    game_keyboard_focus = false;
    main_view_rect = zuv_ui::Rect{};
    main_view_offset = {};
    main_view_drag = {};
    main_view_counter = 0;
}

void SettingsWindow::open(SettingsWindow& window, EditorState& state) {
    // Returning here leaves the window's existing copies untouched, so a window that was already
    // open stays open.
    if (!state.project) {
        state.set_status(kOpenProjectFirst);
        return;
    }
    window.project = state.project->config;
    window.controls = state.controls;
    window.message.reset();
    window.capture.reset();
    window.controls_tab = false;
    window.project_folder = state.project->resources.root();
}

void store_file_stem(UiState& state, std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // An earlier rename request, if there is one, also survives this return.
    if (file.empty() || file == "." || file == "..") return;
    const std::size_t dot = file.find_last_of('.');
    // For "scenes/archive.tar.gz" the file is "archive.tar.gz" and its last dot is at 11, which
    // gives "archive.tar". A dot at 0 would leave an empty stem, so the whole name is kept.
    const std::string_view stem =
        (dot == std::string_view::npos || dot == 0) ? file : file.substr(0, dot);
    state.rename_request = RenameRequest{std::string(path), std::string(stem), true, std::nullopt};
}

void begin_new_asset(EditorState& state, UiState& ui_state, std::uint8_t kind) {
    if (!state.project) {
        state.set_status(kOpenProjectFirst);
        return;
    }
    // The optional is tested before unsaved() is called on it, and scripts skip the check because
    // they do not replace the interface being edited.
    if (kind != kNewScript && ui_state.interface_editor && ui_state.interface_editor->unsaved()) {
        state.set_status("Save or revert the current interface before creating another asset.");
        return;
    }
    ui_state.new_asset_name.clear();
    ui_state.new_asset_kind = kind;
    ui_state.new_asset_focus = true;
    ui_state.new_asset_open = true;
}

}  // namespace zuv_editor
