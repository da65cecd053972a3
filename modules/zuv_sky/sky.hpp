#pragma once
// The optional "sky" module: turns one entity's sky settings (settings.hpp)
// into the renderer's per-frame zuv_render::SkyFrame.
//
// Runtime assembly adds it last, and only when the project's
// "circuits.lock" lists the sky Circuit ("zuv_sky") without disabling it;
// the module checks that file once more itself on its first update and
// stays off for good when the check fails.
//
// Two systems, registered last in their stages:
// - "sky_update" (PostUpdate, pausable): finds the settings (the first
//   entity in index order whose ExtraData gives readable ones), works out the
//   sun from the scene's lights or the time of day, and writes every field
//   of SkyFrame with `active` set. Without settings it only clears `active`.
// - "sky_disable" (Last, not pausable): clears `active` in every frame whose
//   scaled delta is not positive, so the sky shows only in running play and
//   never in edit mode, while paused or at a time scale of 0.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_sky/settings.hpp"

namespace zuv_core {
class App;
}
namespace zuv_ecs {
class World;
}

namespace zuv_sky {

using zuv_render::SkyFrame;

// Whether the sky Circuit is enabled for this project.
enum class SkyState : std::uint8_t {
    Off = 0,      // not enabled: "sky_update" does nothing
    On = 1,       // enabled: "sky_update" runs
    Pending = 2,  // not yet checked (the state after installation)
};
ZUV_TYPE_NAME(SkyState, "zuv_sky::SkyState")

// The running time of day. Each frame advances it by the frame's scaled
// delta x day_speed / 86,400 from where the previous frame left it; it
// starts over from the settings' own time_of_day whenever another entity
// supplies the settings or that stored value changes (a script or the
// editor setting the time of day moves the sun there at once).
struct SkyClock {
    std::optional<zuv_ecs::Entity> source;
    float stored_time_of_day = 0.0f;  // the settings' value the clock started from
    double time_of_day = 0.0;         // the advanced value, in [0, 1)
    bool operator==(const SkyClock&) const = default;
};
ZUV_TYPE_NAME(SkyClock, "zuv_sky::SkyClock")

// The enabled test on the text of "circuits.lock": a TOML document whose
// root "circuit" array holds a table with the string "id" "zuv_sky" and
// with no "enabled" key, a non-boolean one or `enabled = true`. Other
// elements, and "zuv_sky" entries with `enabled = false`, are passed over.
// Text that is not TOML gives false.
bool sky_circuit_enabled(std::string_view circuits_lock);

// Fractional part of a time of day, in [0, 1) also for negative times.
float day_fraction(double time_of_day);

// The unit vector toward the sun at day fraction `t`: (cos a, sin a, 0.25)
// normalised, a = 2 pi t.
Vec3 time_sun_direction(float t);

struct Sun {
    Vec3 direction{};  // toward the sun
    Vec3 color{};
    bool operator==(const Sun&) const = default;
};

// The sun of a frame's light list: the first directional light that casts
// shadows and has some colour, else the first directional light; its
// direction reversed and its colour. A black chosen light, or lights none
// of which is directional, give `time_sun` with white; an empty list the
// renderer's default light.
Sun choose_sun(std::span<const zuv_render::SceneLight> lights, Vec3 time_sun);

// The systems.
void sky_update(zuv_core::App& app);
void sky_disable(zuv_core::App& app);

// A fresh SkyClock: the next play starts from the settings' own time of
// day. The end of play and the reset before another scene.
void reset_sky_clock(zuv_ecs::World& world);

// Inserts SkyState Pending, SkyFrame with its defaults (replacing any held)
// and a fresh SkyClock, then appends "sky_update" to PostUpdate (pausable)
// and "sky_disable" to Last (not pausable). Reached through
// App::add_module<SkyModule>.
void install(zuv_core::App& app);

struct SkyModule {
    static constexpr std::string_view name = "sky";
    static constexpr std::array<std::string_view, 1> prerequisites{"gamesys"};
    static void install(zuv_core::App& app) { zuv_sky::install(app); }
};

}  // namespace zuv_sky
