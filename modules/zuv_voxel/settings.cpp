/*
 * Reads loosely typed JSON into VoxelSettings and PlayerSettings. Both from_json functions start
 * from a default struct and pass each key through number or boolean, which absorb bad values, so a
 * wrong entry never affects its neighbours.
 */
#include "zuv_voxel/settings.hpp"

#include <algorithm>
#include <cmath>

namespace zuv_voxel {

namespace {

// The key's number clamped to [low, high], or the default.
double number(const zuv_json::Value& object, std::string_view key, double fallback, double low,
              double high) {
    const zuv_json::Value* v = object.find(key);
    if (!v) return fallback;
    const std::optional<double> n = v->number();
    // Infinity takes the default instead of being clamped to the nearer end, and NaN is caught
    // here because it would pass both comparisons below.
    if (!n || !std::isfinite(*n)) return fallback;
    if (*n < low) return low;
    if (*n > high) return high;
    return *n;
}

// The fallback is fixed at true, which suits both flags read with it. A string such as "no"
// therefore reads as true.
bool boolean(const zuv_json::Value& object, std::string_view key) {
    const zuv_json::Value* v = object.find(key);
    if (!v) return true;
    const bool* b = v->if_bool();
    return b ? *b : true;
}

}  // namespace

std::optional<VoxelSettings> VoxelSettings::from_json(const zuv_json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    VoxelSettings s;
    // Clamping happens in double before the cast, so the integer conversion is always in range: -1
    // gives 0 and 1e20 gives 4294967295. Casts to integers drop the fraction, so a view distance
    // of 2.9 becomes 2.
    s.seed = static_cast<std::uint32_t>(number(value, "seed", 1337, 0, 4294967295.0));
    s.haven_radius = static_cast<float>(number(value, "haven_radius", 56, 16, 160));
    s.asteroids = static_cast<std::uint32_t>(number(value, "asteroids", 64, 0, 400));
    s.field_radius = static_cast<float>(number(value, "field_radius", 240, 64, 1200));
    s.view_distance = static_cast<std::int32_t>(number(value, "view_distance", 9, 2, 24));
    s.stars = static_cast<std::uint32_t>(number(value, "stars", 700, 0, 4000));
    s.backdrop = boolean(value, "backdrop");
    if (const zuv_json::Value* spawn = value.find("spawn"); spawn && spawn->is_array()) {
        std::vector<float> taken;
        // Elements that are not numbers are skipped before counting, so [1, "a", 2, 3] is a valid
        // point.
        for (const zuv_json::Value& element : *spawn->if_array()) {
            if (auto n = element.number()) taken.push_back(static_cast<float>(*n));
        }
        // Tested after narrowing, because 1e300 is finite as a double but not as a float.
        if (taken.size() == 3 && std::isfinite(taken[0]) && std::isfinite(taken[1]) &&
            std::isfinite(taken[2]))
            s.spawn = std::array<float, 3>{
                std::clamp(taken[0], -kMaxSpawnCoordinate, kMaxSpawnCoordinate),
                std::clamp(taken[1], -kMaxSpawnCoordinate, kMaxSpawnCoordinate),
                std::clamp(taken[2], -kMaxSpawnCoordinate, kMaxSpawnCoordinate)};
    }
    return s;
}

PlayerSettings PlayerSettings::from_json(const zuv_json::Value* value) {
    PlayerSettings s;
    if (!value || !value->is_object()) return s;
    const zuv_json::Value& v = *value;
    // Defaults are the f32 table values, read back as double so that a
    // missing key gives exactly the float default.
    s.sensitivity = static_cast<float>(number(v, "sensitivity", double{0.0022f}, 0.0001, 0.02));
    s.reach = static_cast<float>(number(v, "reach", 6, 1, 32));
    s.walk_speed = static_cast<float>(number(v, "walk_speed", double{4.8f}, 0.5, 40));
    s.gravity = static_cast<float>(number(v, "gravity", 13, 0, 60));
    s.jump_speed = static_cast<float>(number(v, "jump_speed", double{7.2f}, 0, 40));
    s.jetpack = boolean(v, "jetpack");
    return s;
}

}  // namespace zuv_voxel
