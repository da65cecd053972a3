#pragma once
// The Path section over a PathFollow: the number of points, sketching and
// clearing them, the speed, what happens at the end and three switches.

#include "zuv_ecs/world.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// The body over the entity's PathFollow, written back on a real change.
// `sketch` is set when "✏ Sketch" was clicked (the scene view's canvas
// mode then takes the drawing of points).
void path_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity, bool& sketch);

}  // namespace zuv_editor::inspector
