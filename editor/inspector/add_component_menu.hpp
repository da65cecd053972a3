#pragma once
// The Inspector's "+  Add component" menu: the engine's built-in
// components, each offered only while the object lacks it, inserted with
// the values a new one of its kind starts from; then the components the
// project's Circuits contribute. Two items ask the Inspector to act after
// the menu: a new Diagram for the object, and sketching its path.

#include <functional>

#include "zuv_ecs/world.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// What the menu asks the Inspector to do once it is drawn.
struct AddComponentRequests {
    bool diagram = false;      // "Diagram (visual logic)"
    bool path_sketch = false;  // "✏ Path (sketch in Canvas)"
};

struct AddComponentMenu {
    // The menu's items in order, each a button marked "add_component
    // {label}" (the particle emitter's also "add_particle_emitter") and
    // disabled while the entity has the component; a click inserts it and
    // closes the menu. `circuit_items` draws the Circuits' own after them;
    // empty draws none. `diagram_available` enables the Diagram item.
    static void show(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                     bool diagram_available, AddComponentRequests& requests,
                     const std::function<void(zuv_ui::Ui&)>& circuit_items);

    // The adders the items call, each on a live entity.
    static void add_collider(zuv_ecs::World& world, zuv_ecs::Entity entity);
    static void add_physics(zuv_ecs::World& world, zuv_ecs::Entity entity);
    static void add_terrain(zuv_ecs::World& world, zuv_ecs::Entity entity);
    static void add_audio_source(zuv_ecs::World& world, zuv_ecs::Entity entity);
    static void add_path(zuv_ecs::World& world, zuv_ecs::Entity entity);
};

}  // namespace zuv_editor
