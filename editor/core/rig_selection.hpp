#pragma once
// Which rig the selection belongs to, and the switch into rig mode: asked
// by the rig editor, the viewport's Rig button and picking, the rig
// shortcut and the inspector's rig block, which must agree.

#include <optional>

#include "zuv_ecs/entity.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_render_frame/picking.hpp"

namespace zuv_editor {

// The rigged model the selection belongs to: from a selected model or rig
// volume, the nearest entity up the Parent chain with a Model, when that
// one also has a Rig. None for no selection, a dead one, or one with
// neither a Model nor a RigVolume. The walk is bounded by the world's
// entity count, so a broken tree with a Parent cycle ends with none.
std::optional<zuv_ecs::Entity> selected_rig_owner(const EditorState& state);

// The selection when it is alive, has a Model and has no Rig yet.
std::optional<zuv_ecs::Entity> selected_model_without_rig(const EditorState& state);

// The rig volume of `owner` that the ray meets first, sphere-tracing each
// volume's shape in its own space (96 steps, at most 10000 units); a later
// volume wins only when strictly nearer. None when the ray misses them all.
std::optional<zuv_ecs::Entity> pick_rig_volume(const zuv_ecs::World& world, zuv_ecs::Entity owner,
                                               const zuv_render::Ray& ray);

// Rig mode on: the camera back in 3D, canvas mode off, the terrain brush
// put down (the rig editor takes the pointer).
void enter_rig_mode(EditorState& state);

}  // namespace zuv_editor
