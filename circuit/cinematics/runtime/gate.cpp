/*
 * Decides from the project's lock file whether cinematics may run, and caches the answer in
 * CinematicsState. The result is also copied to CinematicRequests, so other code can read it
 * without the state.
 */
#include "zuv_cinematics/gate.hpp"

#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_toml/parser.hpp"

namespace zuv_cinematics {

bool lock_enables_cinematics(std::string_view lock_text) {
    const auto document = zuv_toml::parse(lock_text);
    if (!document) return false;
    const zuv_toml::Value* circuits = document->find("circuit");
    if (!circuits || !circuits->is_array()) return false;
    for (const zuv_toml::Value& element : circuits->array_if()->items) {
        if (!element.is_table()) continue;
        const zuv_toml::Value* id = element.find("id");
        if (!id || !id->is_string() || *id->string_if() != kCircuitId) continue;
        const zuv_toml::Value* enabled = element.find("enabled");
        // Only a boolean false disables an entry, and the search then goes on: a disabled entry
        // followed by a second one with the same id and no "enabled" key still gives true.
        if (!enabled || !enabled->is_bool() || *enabled->bool_if()) return true;
    }
    return false;
}

void check_gate(World& world, CinematicsState& state) {
    // Once settled, later calls return here without reading the file again.
    if (state.gate != Gate::Unchecked) return;
    bool on = false;
    if (auto files = zuv_resource::project_resources(world)) {
        auto text = files->read_text("circuits.lock");
        on = text && lock_enables_cinematics(*text);
    }
    state.gate = on ? Gate::On : Gate::Off;
    if (auto requests = world.get_resource_mut<zuv_gamesys::CinematicRequests>())
        requests->available = on;
    if (!on) return;
    for (const DirectorEntry& director : find_directors(world)) {
        for (Entity camera : shot_cameras(world, director.entity)) {
            if (auto path = world.get_mut<zuv_gamesys::physics::PathFollow>(camera))
                path->playing = false;
        }
    }
}

}  // namespace zuv_cinematics
