#pragma once
// The Fog Emitter section: the look, amount, motion and shading of the
// clouds, the Emitting switch, "↻ Restart" and the count of visible
// clouds.

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::inspector {

// A fog row's number: its caption in a 72 x 20 box (the fog rows' wider
// caption column) with `help` on hover, then the field over the rest of
// the row. Marked "fog_number {caption}".
zuv_ui::Response fog_number_row(zuv_ui::Ui& ui, std::string_view caption, std::string_view help,
                                float& value, double speed, std::pair<float, float> range,
                                std::string_view suffix = {});

// The rows over a FogEmitter, edited in place. Shadow samples is pulled
// into 1 to 16 whenever it is drawn.
void fog_fields(zuv_ui::Ui& ui, std::span<const std::string> image_list,
                zuv_gamesys::fog::FogEmitter& emitter);

// The body over the entity's emitter, written back on a real change;
// `restart` is set when "↻ Restart" was clicked this frame.
void fog_emitter_body(zuv_ui::Ui& ui, zuv_ecs::World& world, zuv_ecs::Entity entity,
                      std::span<const std::string> image_list, bool& restart);

}  // namespace zuv_editor::inspector
