#pragma once
// The Light section's body: kind, colour, intensity, range and cone, the
// shadow switches, bias and strengths, and below them the light's own
// shadow technique block, whose rows follow the technique the light uses
// (for "Scene default", the one the scene's settings choose).

#include <string_view>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// The display names: "Directional", "Point (Orb)", "Spot"; the light
// techniques from "Scene default"; the scene techniques from "Per light
// (classic)"; the debug views from "Off".
std::string_view light_kind_name(zuv_gamesys::LightKind kind);
std::string_view light_technique_name(zuv_gamesys::ShadowTechnique technique);
std::string_view scene_technique_name(zuv_gamesys::shadow::SceneShadowTechnique technique);
std::string_view shadow_debug_name(zuv_gamesys::ShadowDebug debug);

// The rows over the entity's Light, written back when one changed it.
void light_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity);

// "SHADOWS", the technique, and the rows it allows, over the section's
// copy of the Light (its `shadow` and `cast_shadows`).
void light_shadow_block(zuv_ui::Ui& ui, zuv_gamesys::Light& light,
                        const zuv_gamesys::shadow::ShadowSettings& scene);

}  // namespace zuv_editor::inspector
