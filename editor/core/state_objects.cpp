// Object creation, hierarchy edits and camera framing.
#include "zuv_editor_core/state.hpp"

namespace zuv_editor {

Entity EditorState::spawn_object(ObjectKind, std::optional<Entity>) {
    zuv_base::fatal("spawn_object is not built yet");
}
Entity EditorState::add_sound_object(std::string_view, std::optional<zuv_base::Vec3>) {
    zuv_base::fatal("add_sound_object is not built yet");
}
Entity EditorState::add_sprite_object(std::string_view, std::optional<zuv_base::Vec3>) {
    zuv_base::fatal("add_sprite_object is not built yet");
}
zuv_base::Result<void> EditorState::place_model(std::string_view) {
    return zuv_base::fail("place_model is not built yet");
}
void EditorState::assign_sound(Entity, std::string_view) {}
void EditorState::delete_entity(Entity) {}
void EditorState::duplicate_entity(Entity) {}
void EditorState::move_entity(Entity, std::optional<Entity>, std::size_t) {}
std::optional<Bounds> EditorState::scene_bounds(std::span<const Entity>) const {
    return std::nullopt;
}
void EditorState::frame_scene() {}
void EditorState::frame_selection() {}

}  // namespace zuv_editor
