#include "zuv_editor_core/rig_selection.hpp"

#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {

using zuv_gamesys::Model;
using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigVolume;

std::optional<Entity> selected_rig_owner(const EditorState& state) {
    const zuv_ecs::World& world = state.app.world;
    if (!state.selection || !world.is_alive(*state.selection)) return std::nullopt;
    Entity at = *state.selection;
    if (!world.has<Model>(at) && !world.has<RigVolume>(at)) return std::nullopt;
    for (std::uint64_t steps = 0; !world.has<Model>(at); ++steps) {
        const auto parent = world.get<zuv_scene::Parent>(at);
        if (!parent || steps > world.entity_count()) return std::nullopt;
        at = parent->entity;
    }
    if (!world.has<Rig>(at)) return std::nullopt;
    return at;
}

std::optional<Entity> selected_model_without_rig(const EditorState& state) {
    const zuv_ecs::World& world = state.app.world;
    if (!state.selection || !world.is_alive(*state.selection)) return std::nullopt;
    const Entity e = *state.selection;
    if (!world.has<Model>(e) || world.has<Rig>(e)) return std::nullopt;
    return e;
}

void enter_rig_mode(EditorState& state) {
    state.camera.mode_2d = false;
    state.canvas_mode = false;
    state.rig_mode = true;
    state.sculpt_tool.reset();
}

}  // namespace zuv_editor
