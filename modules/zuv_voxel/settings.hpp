#pragma once
// The settings a scene gives the voxel module through two keys the scene
// format does not know, kept in an entity's ExtraData: "voxel_world" (the
// world) and "voxel_player" (the first-person player). Both are read
// without complaint: a value of the wrong kind, a non-finite number or a
// missing key takes the default, and numbers are clamped to their ranges.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zuv_json/value.hpp"

namespace zuv_voxel {

// How far from the origin a spawn point may lie on any axis. Floats still
// tell neighbouring voxels apart there, and voxel coordinates stay far from
// the ends of 32-bit integers, so every walk over the cells near the player
// ends.
inline constexpr float kMaxSpawnCoordinate = 1'000'000.0f;

// The keys of the "voxel_world" and "voxel_player" objects, in the order of
// the fields below; loading a scene warns about any other key in them.
inline constexpr std::array<std::string_view, 8> kWorldKeys{
    "seed",          "haven_radius", "asteroids", "field_radius",
    "view_distance", "stars",        "backdrop",  "spawn"};
inline constexpr std::array<std::string_view, 6> kPlayerKeys{
    "sensitivity", "reach", "walk_speed", "gravity", "jump_speed", "jetpack"};

struct VoxelSettings {
    std::uint32_t seed = 1337;
    float haven_radius = 56.0f;      // 16 to 160
    std::uint32_t asteroids = 64;    // 0 to 400
    float field_radius = 240.0f;     // 64 to 1200
    std::int32_t view_distance = 9;  // chunks, 2 to 24
    std::uint32_t stars = 700;       // 0 to 4000
    bool backdrop = true;
    // Voxel space, each axis clamped to +-kMaxSpawnCoordinate; none: (0.5, 5, 3.5).
    std::optional<std::array<float, 3>> spawn;
    bool operator==(const VoxelSettings&) const = default;

    // None when the value is not an object.
    static std::optional<VoxelSettings> from_json(const zuv_json::Value& value);
};

struct PlayerSettings {
    float sensitivity = 0.0022f;  // radians per pointer unit, 0.0001 to 0.02
    float reach = 6.0f;           // 1 to 32
    float walk_speed = 4.8f;      // 0.5 to 40
    float gravity = 13.0f;        // 0 to 60
    float jump_speed = 7.2f;      // 0 to 40
    bool jetpack = true;
    bool operator==(const PlayerSettings&) const = default;

    // Every default without a value or with one that is not an object.
    static PlayerSettings from_json(const zuv_json::Value* value);
};

}  // namespace zuv_voxel
