#pragma once
// The Collider section: the shape and its size, the offset, the surface
// (friction and bounce), the trigger switch and "Fit to mesh".

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The collider's rows the section draws for its shapes, each editing the
// bound values in place within its fields' ranges.
struct ColliderRows {
    // "Size": "height " and "radius ", 0.001 to 1000.
    static void size(zuv_ui::Ui& ui, float& height, float& radius);
    // "Surface": "friction " 0 to 2 and "bounce " 0 to 1.
    static void surface(zuv_ui::Ui& ui, float& friction, float& restitution);
    // The "Trigger" box under the value column.
    static void trigger(zuv_ui::Ui& ui, bool& trigger);
    // "Radius": 0.001 to 1000.
    static void radius(zuv_ui::Ui& ui, float& radius);
};

namespace inspector {

// Every field the section edits or keeps, offset included, compared
// exactly.
bool same_collider(const zuv_gamesys::physics::Collider& a,
                   const zuv_gamesys::physics::Collider& b);

// The body over the entity's Collider, written back on a real change.
// "Fit to mesh" shows while the entity has a Model and shapes the
// collider after the Model's built-in mesh, offset back at the centre.
void collider_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity);

}  // namespace inspector
}  // namespace zuv_editor
