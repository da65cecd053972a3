#pragma once
// Components declared by Circuits, on the inspector's selected object. An
// object carries such a component as an entry of its ExtraData: the
// component's id mapped to an object of field values. Only the enabled,
// usable Circuits of the editor's cache offer components, so the data of
// any other stays in ExtraData untouched and unseen until its Circuit is
// usable again.

#include "zuv_circuit/manifest.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_editor_core/editor_circuits.hpp"
#include "zuv_json/value.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// Every field's initial value under its key.
zuv_json::Object component_defaults(const zuv_circuit::ComponentDef& component);

// One section ("circuit_{id}") per Circuit component the entity carries,
// with its switch and removal; edits go back into the entity's ExtraData.
void circuit_component_sections(zuv_ui::Ui& ui, const EditorCircuits& circuits,
                                zuv_ecs::World& world, zuv_ecs::Entity entity);

// The "CIRCUITS" group of the Add component menu: one button per declared
// component, disabled for those the entity carries already.
void circuit_component_menu(zuv_ui::Ui& ui, const EditorCircuits& circuits, zuv_ecs::World& world,
                            zuv_ecs::Entity entity);

// A section's body: the description, the Circuit's presets, a row per
// field over `values` and the Circuit's name. True when a value changed.
bool circuit_component_body(zuv_ui::Ui& ui, const zuv_circuit::ComponentDef& component,
                            const zuv_circuit::Manifest& circuit, zuv_json::Object& values);

}  // namespace zuv_editor
