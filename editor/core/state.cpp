// The record, its status line and labels, projects and scenes, Play mode
// and the undo history.
#include "zuv_editor_core/state.hpp"

namespace zuv_editor {

EditorState::EditorState() {}
void EditorState::set_status(std::string_view text) {
    status = StatusLine{std::string(text), std::chrono::steady_clock::now()};
}
void EditorState::report_error(const zuv_base::Error&) {}
zuv_ecs::WriteGuard<zuv_core::Console> EditorState::console_mut() {
    return app.world.resource_mut<zuv_core::Console>();
}
std::string EditorState::entity_name(Entity) const {
    return "Entity";
}
std::string_view EditorState::object_kind_label(Entity) const {
    return "EMPTY";
}
std::string EditorState::scene_display_name() const {
    return scene_path.value_or("untitled.zscene");
}
bool EditorState::is_scene_dirty() const {
    return false;
}
zuv_base::Vec4 EditorState::light_theme_background() const {
    return {1, 1, 1, 1};
}
zuv_base::Result<void> EditorState::open_project(const std::filesystem::path&) {
    return zuv_base::fail("open_project is not built yet");
}
zuv_base::Result<void> EditorState::create_project(const std::filesystem::path&,
                                                   const NewProjectChoices&) {
    return zuv_base::fail("create_project is not built yet");
}
zuv_base::Result<void> EditorState::open_scene(std::string_view) {
    return zuv_base::fail("open_scene is not built yet");
}
zuv_base::Result<void> EditorState::save_scene() {
    return zuv_base::fail("save_scene is not built yet");
}
zuv_base::Result<void> EditorState::save_scene_if_changed() {
    return {};
}
void EditorState::new_scene(std::string_view) {}
zuv_base::Result<std::vector<Entity>> EditorState::apply_scene_document(const SceneFile&) {
    return zuv_base::fail("apply_scene_document is not built yet");
}
SceneFile EditorState::capture_scene() const {
    return {};
}
void EditorState::start_play() {}
void EditorState::stop_play() {}
void EditorState::record_undo(bool) {}
void EditorState::undo() {}
void EditorState::redo() {}
zuv_base::Result<void> EditorState::restore_document(const SceneFile&) {
    return {};
}

}  // namespace zuv_editor
