// The project's files: the asset list, new scripts and interfaces, deleting
// and renaming files, script tabs, the sound preview and prefab files.
#include "zuv_editor_core/state.hpp"

namespace zuv_editor {

void EditorState::refresh_assets(bool) {}
std::optional<std::string> EditorState::new_script(std::string_view) {
    return std::nullopt;
}
zuv_base::Result<std::string> EditorState::new_interface(std::string_view) {
    return zuv_base::fail("new_interface is not built yet");
}
zuv_base::Result<void> EditorState::delete_file(std::string_view) {
    return zuv_base::fail("delete_file is not built yet");
}
zuv_base::Result<RenameOutcome> EditorState::rename_file(std::string_view, std::string_view) {
    return zuv_base::fail("rename_file is not built yet");
}
void EditorState::open_script_tab(std::string_view) {}
void EditorState::save_script_tab(std::size_t) {}
void EditorState::preview_audio(std::string_view) {}
void EditorState::stop_audio_preview() {
    previewed_clip.reset();
}
zuv_base::Result<std::string> EditorState::save_as_prefab(Entity) {
    return zuv_base::fail("save_as_prefab is not built yet");
}

}  // namespace zuv_editor
