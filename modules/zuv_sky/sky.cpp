/*
 * Fills the SkyFrame resource once per frame from the scene's sky settings, a running clock and
 * the scene's lights. install inserts the resources the two systems share and registers both.
 * sky_update first settles, once, whether the project enables the sky, then finds settings,
 * advances the clock, picks a sun and writes the frame. sky_disable clears the active flag again
 * on frames in which no time passes.
 */
#include "zuv_sky/sky.hpp"

#include <cmath>
#include <vector>

#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/scene_lights.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_toml/parser.hpp"

namespace zuv_sky {

namespace {

using zuv_core::App;
using zuv_render::SceneLight;

constexpr float kTwoPi = 6.2831855f;
constexpr double kDaySeconds = 86400.0;
constexpr Vec3 kWhite{1.0f, 1.0f, 1.0f};
constexpr Vec3 kDefaultSunColor{1.05f, 1.05f, 1.05f};

// Any failure reading the project file leaves the sky off, silently.
bool check_circuit(const World& world) {
    // Copied out, so the access to the resource ends with this statement and is not held during
    // the file read.
    const zuv_resource::ProjectResources resources =
        world.resource<zuv_resource::Resources>()->resources;
    const zuv_base::Result<std::string> text = resources.read_text("circuits.lock");
    return text && sky_circuit_enabled(*text);
}

// The settings of the first entity, in index order, that gives readable ones.
std::optional<std::pair<Entity, Sky>> find_settings(const World& world) {
    for (Entity entity : world.query<zuv_gamesys::scene_file::ExtraData>()) {
        if (std::optional<Sky> sky = entity_sky(world, entity)) return std::pair{entity, *sky};
    }
    return std::nullopt;
}

// Advances the running time of day by one frame and gives its fraction.
float advance_clock(SkyClock& clock, Entity source, const Sky& sky, float delta) {
    // The clock restarts from the authored time when another entity supplies the settings, when
    // the authored time is edited, or when the running value is no longer finite. A new day_speed
    // alone keeps the current time. For example, at day_speed 8640 a delta of 0.5 adds 4320 /
    // 86400 = 0.05 of a day, taking 0.35 to 0.40.
    if (clock.source != source || clock.stored_time_of_day != sky.time_of_day ||
        !std::isfinite(clock.time_of_day)) {
        clock.source = source;
        clock.stored_time_of_day = sky.time_of_day;
        clock.time_of_day = sky.time_of_day;
    }
    const double advanced = clock.time_of_day + static_cast<double>(delta) *
                                                    static_cast<double>(sky.day_speed) /
                                                    kDaySeconds;
    const float t = day_fraction(advanced);
    // Kept reduced so that a long session loses no precision.
    clock.time_of_day = t;
    return t;
}

std::uint32_t mode_number(std::string_view mode) {
    if (mode == "gradient") return 1;
    if (mode == "space") return 2;
    return 0;
}

}  // namespace

bool sky_circuit_enabled(std::string_view circuits_lock) {
    const auto document = zuv_toml::parse(circuits_lock);
    if (!document) return false;
    const zuv_toml::Value* circuits = document->find("circuit");
    if (!circuits || !circuits->is_array()) return false;
    for (const zuv_toml::Value& element : circuits->array_if()->items) {
        if (!element.is_table()) continue;
        const zuv_toml::Value* id = element.find("id");
        if (!id || !id->is_string() || *id->string_if() != "zuv_sky") continue;
        const zuv_toml::Value* enabled = element.find("enabled");
        // A missing or non-boolean "enabled" counts as on. A false one does not end the search, so
        // a later element with the same id can still turn the sky on.
        if (!enabled || !enabled->is_bool() || *enabled->bool_if()) return true;
    }
    return false;
}

float day_fraction(double time_of_day) {
    // trunc rounds toward zero, so a negative time leaves a negative remainder, which the next
    // line lifts: 1.25 gives 0.25, and -0.25 gives 0.75.
    double f = time_of_day - std::trunc(time_of_day);
    if (f < 0.0) f += 1.0;
    const auto t = static_cast<float>(f);
    // A fraction just below 1 can round up to it; that is the start of the day.
    return t >= 1.0f ? 0.0f : t;
}

Vec3 time_sun_direction(float t) {
    const float a = t * kTwoPi;
    // The constant z tilts the sun's path off the vertical plane and is normalised with the rest:
    // t = 0 gives about (0.97, 0, 0.24). The length is about 1.03 for any finite t, so the
    // division is never by zero.
    const Vec3 v{std::cos(a), std::sin(a), 0.25f};
    return v / zuv_base::length(v);
}

Sun choose_sun(std::span<const SceneLight> lights, Vec3 time_sun) {
    if (lights.empty()) return {-zuv_render::kDefaultMainLightDirection, kDefaultSunColor};

    const std::optional<std::size_t> sun = zuv_render::choose_sun(lights);
    const SceneLight* chosen = sun ? &lights[*sun] : nullptr;
    // With lights present but none chosen, or a chosen one that is black, the clock places a white
    // sun. The negated test sends a NaN colour the same way.
    if (!chosen || !(zuv_base::dot(chosen->color, chosen->color) > 0.0f)) return {time_sun, kWhite};

    const Vec3 toward = -chosen->direction;
    const float inverse_length = 1.0f / std::sqrt(zuv_base::dot(toward, toward));
    // A zero direction makes the inverse infinite and an overflowing one makes it 0; both fall
    // back to the clock's direction but keep the light's colour. A direction of (0, -2, 0) gives
    // an inverse of 0.5 and a sun at (0, 1, 0).
    const bool normalisable = std::isfinite(inverse_length) && inverse_length > 0.0f;
    return {normalisable ? toward * inverse_length : time_sun, chosen->color};
}

void sky_update(App& app) {
    World& world = app.world;
    {
        auto state = world.resource_mut<SkyState>();
        if (*state == SkyState::Off) return;
        // The project file is read on the first update only; the answer then stays On or Off until
        // something sets the state to Pending again.
        if (*state == SkyState::Pending) {
            *state = check_circuit(world) ? SkyState::On : SkyState::Off;
            if (*state == SkyState::Off) return;
        }
    }

    const std::optional<std::pair<Entity, Sky>> found = find_settings(world);
    if (!found) {
        // Only the flag changes here: the other fields keep their last values, and the clock does
        // not advance.
        world.resource_mut<SkyFrame>()->active = false;
        return;
    }
    const auto& [source, sky] = *found;

    const float delta = world.resource<zuv_core::Time>()->delta;
    const float t = advance_clock(*world.resource_mut<SkyClock>(), source, sky, delta);

    // collect_lights holds the Light storage only while it builds the list.
    const std::vector<SceneLight> lights =
        zuv_render::collect_lights(world, zuv_gamesys::active_shadow_settings(world));
    const Sun sun = choose_sun(lights, time_sun_direction(t));

    const std::uint32_t mode = mode_number(sky.mode);
    auto frame = world.resource_mut<SkyFrame>();
    frame->top = parse_color(sky.top);
    frame->horizon = parse_color(sky.horizon);
    frame->bottom = parse_color(sky.bottom);
    frame->sun_direction = sun.direction;
    frame->sun_color = sun.color;
    frame->stars = mode == 1 ? 0.0f : sky.stars;
    frame->intensity = std::fmax(sky.intensity, 0.0f);  // a NaN gives 0 as well
    frame->mode = mode;
    // Set on every update that finds settings, because sky_disable may have cleared it.
    frame->active = true;
}

void sky_disable(App& app) {
    World& world = app.world;
    const float delta = world.resource<zuv_core::Time>()->delta;
    if (!(delta <= 0.0f)) return;  // running play, or a NaN delta
    world.resource_mut<SkyFrame>()->active = false;
}

void reset_sky_clock(World& world) {
    if (auto clock = world.get_resource_mut<SkyClock>()) *clock = SkyClock{};
}

void install(App& app) {
    // Pending puts the file check off until the first sky_update, so the project's Resources need
    // not exist yet. The resources inserted here must be in place before that system runs, since
    // it uses them without checking.
    app.world.insert_resource(SkyState::Pending);
    zuv_gamesys::scene_file::reads_extra_key(app.world, "sky");
    app.world.insert_resource(SkyFrame{});
    app.world.insert_resource(SkyClock{});
    app.stage_systems(zuv_core::Stage::PostUpdate).push_back({"sky_update", sky_update, true});
    app.stage_systems(zuv_core::Stage::Last).push_back({"sky_disable", sky_disable, false});
}

}  // namespace zuv_sky
