#pragma once
// The Particle Emitter section: the emitter's rows, its Emitting switch,
// "↻ Restart" and the count of live particles.

#include <cstdint>
#include <span>
#include <string>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// A whole-number field dragged as a float: rounded half away from zero,
// negative and not-a-number giving 0, held within the u32 range.
std::uint32_t whole_from_float(float value);

// The live count under the emitter: "{count} live (at most 1024)".
std::string live_particles_text(std::size_t count);

// The rows over a ParticleEmitter, edited in place: Rate, Burst, Lifetime,
// Speed, Direction, Spread, Gravity, Size, Color and the "particle_tex"
// texture. `enabled` is the body's.
void particle_emitter_section(zuv_ui::Ui& ui, std::span<const std::string> image_list,
                              zuv_gamesys::particles::ParticleEmitter& emitter);

// The body over the entity's emitter, written back on a real change;
// `restart` is set when "↻ Restart" was clicked this frame.
void particle_emitter_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                           std::span<const std::string> image_list, bool& restart);

}  // namespace zuv_editor::inspector
