#pragma once
// The bodies of the "Shadows" section (how one object casts and receives
// volume shadows, and on which layers) and the "Shadow Settings" section
// (the scene's technique and shadow volume budgets). Both edit the frame's
// copy; the frame writes it back.

#include <cstdint>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// "Cast", "Receive", the layers and, for a model with some transparency,
// the note that it casts no shadow volumes.
void shadow_caster_body(zuv_ui::Ui& ui, zuv_gamesys::shadow::ShadowCaster& copy,
                        const zuv_ecs::World& world, zuv_ecs::Entity entity);

// The whole megabytes a vertex budget of 16-byte vertices shows as,
// halves away from zero.
std::int64_t budget_megabytes(std::uint32_t vertex_budget);

// Technique, lights, budget and casters. The budget is stored only when
// its slider moved (or pulled a stored size outside 4 to 512 MB into the
// range), so a budget between whole megabytes survives being shown.
void shadow_settings_body(zuv_ui::Ui& ui, zuv_gamesys::shadow::ShadowSettings& copy);

}  // namespace zuv_editor::inspector
