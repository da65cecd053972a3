#pragma once
// The "shader_grass" module: surfaces whose scene record carries a "grass"
// object are covered with the grass of the shader Circuit "zuv.shader"
// while the game runs.
//
// What a surface gets depends on what it is:
// - a terrain gets a zuv_render::TerrainGrass, drawn by the renderer;
// - a model is scattered with copies of the Circuit's clump prefab, placed
//   over its triangles by a deterministic low-discrepancy sampler;
// - anything else gets the Circuit's "GrassField" script.
// Everything made for one surface hangs below one "Grass (runtime)" child
// marked with GrassController.
//
// Grass is made again only when what the surface asks for changes (its
// settings, its kind of surface, the terrain's content, the model's mesh,
// the surface's world scale or shear) or when its grass entity was removed
// by someone else; moving or turning a surface keeps it. A terrain whose
// grid is malformed (fewer than two points a side, or a short height list)
// asks for nothing, since nothing can be grown on it.
//
// Play-only output: `shader_grass` (PreUpdate, pausable) makes the grass and
// notes that it ran; `shader_grass_stop` (Last, not pausable) removes all of
// it in any frame in which it did not run.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_engine/shader_check.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_json/value.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_core {
class App;
}

namespace zuv_engine::grass {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_ecs::Entity;
using zuv_ecs::World;

inline constexpr std::string_view kGrassEntityName = "Grass (runtime)";
inline constexpr std::string_view kGrassShaderPath = "circuits/zuv.shader/grass/grass.spv";
inline constexpr std::string_view kGrassClumpPath = "circuits/zuv.shader/grass/GrassClump.zfab";
inline constexpr std::string_view kGrassFieldZxPath = "circuits/zuv.shader/grass/GrassField.zx";
inline constexpr std::string_view kGrassFieldXPath = "circuits/zuv.shader/grass/GrassField.x";
inline constexpr std::string_view kGrassWindZxPath = "circuits/zuv.shader/grass/GrassWind.zx";
inline constexpr std::string_view kGrassWindXPath = "circuits/zuv.shader/grass/GrassWind.x";

// At most this many clump copies cover one model surface.
inline constexpr std::uint64_t kMaxClumps = 256;

// Marks a "Grass (runtime)" entity.
struct GrassController {
    bool operator==(const GrassController&) const = default;
};
ZUV_TYPE_NAME(GrassController, "zuv_engine::grass::GrassController")

// The settings of a "grass" object.
struct GrassSettings {
    std::uint64_t rows = 8;     // 1 ... 16
    std::uint64_t columns = 8;  // 1 ... 16
    double spacing = 0.8;       // 0.1 ... 10
    double length = 1.0;        // 0.1 ... 5
    bool operator==(const GrassSettings&) const = default;
};

// Missing keys and values of the wrong kind take the defaults; the rest are
// clamped. "rows" and "columns" must be integers within the signed 64-bit
// range (a fraction or a larger number takes the default).
GrassSettings read_grass_settings(const zuv_json::Object& settings);

// The surface's world scale and shear, without its position or rotation:
// with X, Y, Z the first three columns of the world matrix (x, y, z only),
// (X.X, Y.Y, Z.Z, X.Y, X.Z, Y.Z).
using Metric = std::array<float, 6>;
Metric surface_metric(const Mat4& world_matrix);
// Each pair within 1e-4 of the larger magnitude (or of 1); two NaNs match.
bool metrics_close(const Metric& a, const Metric& b);

struct TerrainSource {
    std::uint64_t content_hash = 0;
    Metric metric{};
};
struct ModelSource {
    std::string mesh_asset;
    zuv_gamesys::BuiltinMesh mesh = zuv_gamesys::BuiltinMesh::Cube;
    Metric metric{};
};
struct FieldScriptSource {};
using GrassSource = std::variant<FieldScriptSource, TerrainSource, ModelSource>;

// What one surface asks for in one frame.
struct GrassRequest {
    GrassSettings settings;
    GrassSource source;
};
// Exact settings; sources of the same kind with equal content (metrics
// compared with metrics_close).
bool requests_equal(const GrassRequest& a, const GrassRequest& b);

// One surface's grass: the request it was made from and its grass entity.
struct GrassSurface {
    GrassRequest request;
    Entity controller;
};

// The module's resource.
struct GrassState {
    std::map<Entity, GrassSurface> surfaces;
    Readiness readiness = Readiness::Unchecked;
    bool ran_this_frame = false;
};
ZUV_TYPE_NAME(GrassState, "zuv_engine::grass::GrassState")

// ---- The model sampler ---------------------------------------------------

// A kept triangle of a model surface, in the model's local space.
struct SurfaceTriangle {
    double cumulative_area = 0.0;  // world area of this and every earlier kept triangle
    Vec3 a, b, c;
    Vec3 normal;  // unit, local space
};

// The triangles of a surface whose world area (under `world_matrix`) is
// finite and above 1e-10 and whose normal is defined, with running areas.
std::vector<SurfaceTriangle> surface_triangles(std::span<const std::array<Vec3, 3>> triangles,
                                               const Mat4& world_matrix);

// The radical inverse of i in the given base: its digits from the least
// significant, weighted 1/base, 1/base^2, ...
float radical_inverse(std::uint64_t i, std::uint32_t base);

// min(max(ceil(area / spacing^2), 3 x rows x columns), kMaxClumps).
std::uint64_t clump_count(double area, double spacing, std::uint64_t rows, std::uint64_t columns);
// The world size of each clump: min(sqrt(area / 64) / 0.8, 1).
float clump_size(double area);

// The clump placements over the kept triangles (at least one, total area
// above 0), in the surface's local space. Each clump stands along the
// surface's world normal, turned about it by a low-discrepancy yaw, and has
// the world size clump_size(area) along each axis whatever the surface's
// scale.
std::vector<zuv_scene::Transform> place_clumps(std::span<const SurfaceTriangle> triangles,
                                               const Mat4& world_matrix,
                                               const GrassSettings& settings);

// Covers the model surface with clump copies below `grass`. It reads the
// surface's GlobalTransform, which must be up to date, and leaves the new
// entities' GlobalTransforms for the caller to propagate. Errors: "no
// project resources", "no model", "model transform has zero or invalid
// scale", "missing model frame", "model has no usable surface triangles",
// "grass clump needs exactly one root", "grass clump id overflow", "grass
// clump ids overflow", "grass parent id overflow"; errors of reading the
// model and the prefab and of spawning pass through unchanged.
zuv_base::Result<void> cover_model(World& world, Entity surface, Entity grass,
                                   const GrassSettings& settings);

// ---- The module ----------------------------------------------------------

// Inserts a fresh GrassState; registers "shader_grass" in PreUpdate
// (pausable) and then "shader_grass_stop" in Last (not pausable).
void install(zuv_core::App& app);

void shader_grass(zuv_core::App& app);
void shader_grass_stop(zuv_core::App& app);

// Takes a GrassState that was removed from the world: despawns the grass of
// every surface in it and inserts a fresh GrassState (readiness Unchecked).
void drop_state(World& world, GrassState state);

// Takes the GrassState out of the world now and drops it as above: the
// module's stop at the end of play and its reset before another scene.
void clear_grass(World& world);

struct GrassModule {
    static constexpr std::string_view name = "shader_grass";
    static constexpr std::array<std::string_view, 2> prerequisites{"gamesys", "scene"};
    static void install(zuv_core::App& app) { zuv_engine::grass::install(app); }
};

}  // namespace zuv_engine::grass
