#pragma once
// The "shader_water" module: entities whose scene record carries a "water"
// object get a zuv_render::Water component while the game runs, written
// anew every running frame from the record's settings, so an edit shows in
// the next frame. Nothing is spawned. The module acts only when the project
// passes the shader Circuit check, answered once per start of play.
//
// Play-only output: `shader_water` (PreUpdate, pausable) writes the
// components and notes that it ran; `shader_water_stop` (Last, not pausable)
// removes every Water the module gave in any frame in which it did not run:
// the first paused frame, edit mode, after Stop.

#include <array>
#include <set>
#include <string_view>

#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_engine/shader_check.hpp"
#include "zuv_json/value.hpp"
#include "zuv_render_frame/scene_inputs.hpp"

namespace zuv_core {
class App;
}

namespace zuv_engine::water {

using zuv_ecs::Entity;
using zuv_ecs::World;

// The module's resource.
struct WaterState {
    // Entities given a Water by the module.
    std::set<Entity> tracked;
    Readiness readiness = Readiness::Unchecked;
    bool ran_this_frame = false;
};
ZUV_TYPE_NAME(WaterState, "zuv_engine::water::WaterState")

// The Water a "water" object asks for. Every key is optional; numbers that
// are missing, not numbers or not finite take their defaults, the rest are
// clamped to their ranges; "shore_color" is "#RRGGBB".
zuv_render::Water read_water_settings(const zuv_json::Object& settings);

// Inserts a fresh WaterState; registers "shader_water" in PreUpdate
// (pausable) and then "shader_water_stop" in Last (not pausable).
void install(zuv_core::App& app);

void shader_water(zuv_core::App& app);
void shader_water_stop(zuv_core::App& app);

// Takes a WaterState that was removed from the world: removes Water from
// every tracked entity and inserts a fresh WaterState (readiness
// Unchecked).
void drop_state(World& world, WaterState state);

// Takes the WaterState out of the world now and drops it as above: the
// module's stop at the end of play and its reset before another scene.
void clear_water(World& world);

struct WaterModule {
    static constexpr std::string_view name = "shader_water";
    static constexpr std::array<std::string_view, 2> prerequisites{"gamesys", "scene"};
    static void install(zuv_core::App& app) { zuv_engine::water::install(app); }
};

}  // namespace zuv_engine::water
