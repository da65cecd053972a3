/*
 * Each frame's pass reads the world into a list of requests, takes Water away from entities that
 * no longer ask, writes the requested components and stores the new set of entities in WaterState.
 * That set links the pass with the stop and the reset, which remove Water only from entities in
 * it. A Water that other code put on an entity outside the set is therefore left in place.
 */
#include "zuv_engine/water.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zuv_core/app.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_engine::water {

namespace {

using zuv_render::Water;

constexpr zuv_base::Vec3 kDefaultShoreColor{0.85f, 1.0f, 0.95f};

float read_number(const zuv_json::Object& settings, std::string_view key, double fallback,
                  double lo, double hi) {
    double value = fallback;
    if (const zuv_json::Value* found = settings.find(key)) {
        // A NaN compares false with both bounds and would pass the clamp unchanged, so it has to
        // be dropped here.
        if (std::optional<double> number = found->number(); number && std::isfinite(*number))
            value = *number;
    }
    if (value < lo) value = lo;
    if (value > hi) value = hi;
    return static_cast<float>(value);
}

// Returns -1 for other characters, because 0 is a valid digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#" and six characters read as one unsigned hexadecimal number; a single
// leading "+" is tolerated as unsigned number parsers do.
std::optional<zuv_base::Vec3> parse_shore_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::string_view digits = text.substr(1);
    // The length was checked with the sign included, so a "+" leaves five digits: "#+0FF00" is
    // read as 0x0FF00, giving red 0, green 255, blue 0. A second sign fails as a digit.
    if (digits.front() == '+') digits.remove_prefix(1);
    std::uint32_t v = 0;
    for (char c : digits) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        // Six digits at most fill 24 bits, so this can't overflow.
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    // For "#FF8000" the bytes are 255, 128 and 0, giving 1.0, about 0.502 and 0.0.
    return zuv_base::Vec3{static_cast<float>((v >> 16) & 255) / 255.0f,
                          static_cast<float>((v >> 8) & 255) / 255.0f,
                          static_cast<float>(v & 255) / 255.0f};
}

struct WaterRequest {
    Entity entity;
    Water water;
};

// Only reads the world; the caller makes its changes after the query has ended, so no component is
// added or removed while the query is being walked.
std::vector<WaterRequest> build_requests(const World& world) {
    std::vector<WaterRequest> requests;
    for (Entity entity : world.query<zuv_gamesys::ExtraData, zuv_scene::Transform>()) {
        if (!zuv_scene::is_active(world, entity)) continue;
        if (zuv_gamesys::feature_disabled(world, entity, "water")) continue;
        auto extra = world.get<zuv_gamesys::ExtraData>(entity);
        if (!extra) continue;
        const zuv_json::Value* value = extra->values.find("water");
        // A value such as true or 1 asks for nothing, while an empty object asks for water with
        // every default.
        const zuv_json::Object* settings = value ? value->if_object() : nullptr;
        if (!settings) continue;
        requests.push_back({entity, read_water_settings(*settings)});
    }
    return requests;
}

// Missing resources count as NotReady, so the result is never Unchecked.
Readiness check_readiness(const World& world) {
    auto resources = zuv_resource::project_resources(world);
    if (!resources) return Readiness::NotReady;
    return shader_circuit_ready(*resources) ? Readiness::Ready : Readiness::NotReady;
}

}  // namespace

Water read_water_settings(const zuv_json::Object& settings) {
    Water water;
    water.width = read_number(settings, "width", 10.0, 0.1, 1000.0);
    water.depth = read_number(settings, "depth", 10.0, 0.1, 1000.0);
    water.wave_height = read_number(settings, "wave_height", 0.15, 0.0, 2.0);
    water.wave_speed = read_number(settings, "wave_speed", 1.0, 0.0, 5.0);
    water.opacity = read_number(settings, "opacity", 0.75, 0.0, 1.0);
    water.shore_width = read_number(settings, "shore_width", 1.0, 0.0, 20.0);
    water.shore_strength = read_number(settings, "shore_strength", 0.8, 0.0, 1.0);
    // Set before the key is looked at, so a value that isn't a string or doesn't parse leaves the
    // default.
    water.shore_color = kDefaultShoreColor;
    if (const zuv_json::Value* color = settings.find("shore_color")) {
        if (const std::string* text = color->if_string()) {
            if (auto parsed = parse_shore_color(*text)) water.shore_color = *parsed;
        }
    }
    return water;
}

void install(zuv_core::App& app) {
    // Both systems do nothing without this resource.
    app.world.insert_resource(WaterState{});
    zuv_gamesys::scene_file::reads_extra_key(app.world, "water");
    app.stage_systems(zuv_core::Stage::PreUpdate).push_back({"shader_water", shader_water, true});
    app.stage_systems(zuv_core::Stage::Last)
        .push_back({"shader_water_stop", shader_water_stop, false});
}

void shader_water(zuv_core::App& app) {
    World& world = app.world;
    // Out of the world for the pass, and back even if the pass throws.
    zuv_ecs::ResourceHold<WaterState> held = world.hold<WaterState>();
    if (!held) return;
    WaterState& state = *held;
    std::vector<WaterRequest> requests;
    // When the pass may not act, the list stays empty, and the loop below then takes Water from
    // every tracked entity.
    if (begin_play_pass(world, state, check_readiness)) requests = build_requests(world);

    std::set<Entity> tracked;
    for (const WaterRequest& request : requests) tracked.insert(request.entity);
    // With 1 and 2 tracked and requests for 2 and 3, entity 1 loses its Water, and 2 and 3 are
    // written below.
    for (Entity entity : state.tracked) {
        if (!tracked.contains(entity)) world.remove<Water>(entity);
    }
    for (WaterRequest& request : requests) world.insert(request.entity, std::move(request.water));

    state.tracked = std::move(tracked);
}

// Runs in the last stage, when it is settled whether shader_water ran in this frame.
void shader_water_stop(zuv_core::App& app) {
    stop_when_idle<WaterState>(app.world, drop_state);
}

// Owns the state it is given, so the set it walks can't change through the world while components
// are removed.
void drop_state(World& world, WaterState state) {
    for (Entity entity : state.tracked) world.remove<Water>(entity);
    world.insert_resource(WaterState{});
}

void clear_water(World& world) {
    drop_now<WaterState>(world, drop_state);
}

}  // namespace zuv_engine::water
