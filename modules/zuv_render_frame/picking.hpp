#pragma once
// Geometry queries the editor's viewport and tools run against the world,
// using the shapes the renderer draws: screen rays, the nearest entity a
// ray hits, terrain hits, model bounds and the grass blade grid of a
// terrain. Short shared borrows only; nothing is kept.

#include <cstdint>
#include <optional>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/terrain.hpp"

namespace zuv_render {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::terrain::Terrain;

struct Ray {
    Vec3 origin{};
    Vec3 direction{0.0f, 0.0f, -1.0f};  // unit for rays made here
};

struct TerrainHit {
    std::uint32_t hit = 0;
    float distance = 0.0f;  // world units from the ray origin
    Vec3 point{};           // world space
    bool operator==(const TerrainHit&) const = default;
};

struct Aabb {
    Vec3 min{};
    Vec3 max{};
    bool operator==(const Aabb&) const = default;
};

struct GrassGrid {
    std::uint32_t columns = 0;  // along the terrain's x axis
    std::uint32_t rows = 0;     // along its z axis
    bool operator==(const GrassGrid&) const = default;
};

inline constexpr float kIconRadius = 0.45f;
// At most this many grass clumps per terrain.
inline constexpr std::uint32_t kMaxGrassCells = 16384;

// The ray through a point of the view, from the near plane towards the far
// plane. `view_proj` is proj x view; x and y are normalised device
// coordinates (Vulkan clip space, y down). Degenerate matrices give the
// direction (0, 0, -1).
Ray screen_point_to_ray(const Mat4& view_proj, float x, float y);

// Distance to an oriented box (columns 0-2 of `box` span its axes, column 3
// is its centre) of half extents `half`; a ray starting inside hits the
// exit face.
std::optional<float> ray_box(const Ray& ray, const Mat4& box, Vec3 half);
std::optional<float> ray_sphere(const Ray& ray, Vec3 centre, float radius);

// The nearest model, sprite, editor icon (camera, light, sound source,
// post volume) or terrain along the ray; earlier candidates win ties.
std::optional<Entity> pick_entity(const World& world, const Ray& ray);

// The ray against one terrain entity, in world units. A terrain whose grid
// is malformed (fewer than two points a side or a short height list) is
// never hit.
TerrainHit raycast_terrain(const World& world, Entity entity, const Terrain& terrain,
                           const Ray& ray);

// The bounds of a model file in its own space: an imported model's
// manifest bounds, or the extent of an OBJ file's vertices. Read through
// the world's project resources; none without them or on any failure.
std::optional<Aabb> model_bounds(const World& world, std::string_view path);

// Whether the path names an imported model folder: its last component has
// a stem and the extension ".zmodel" (ASCII case ignored).
bool is_model_asset_path(std::string_view path);

// The grass clump grid of a terrain under a world matrix at a blade
// spacing; none for degenerate input. Never more than 16384 cells.
std::optional<GrassGrid> grass_grid(const Terrain& terrain, const Mat4& world_matrix,
                                    float spacing);

}  // namespace zuv_render
