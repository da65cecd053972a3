#pragma once
// A view's draw lists: the world's models, sprites, terrains, water, fog
// puffs and particles turned into flat lists of draw items, and those lists
// grouped into batches that share one mesh, texture and material so that
// they can be drawn instanced. Also the frame's shadow-volume casters and
// the sets of texture and model paths the frame needs loaded.
//
// Everything here reads the world through shared borrows for one call,
// owns the lists it returns and keeps no state. The `_into` forms refill
// lists the caller keeps from frame to frame, so that their capacity is
// reused instead of allocated anew.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/gpu_records.hpp"
#include "zuv_resource/loaded_model.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_render {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::BuiltinMesh;
using zuv_resource::LoadedModel;
using zuv_resource::ProjectResources;

// Which mesh an item draws.
struct BuiltinKey {
    BuiltinMesh kind = BuiltinMesh::Cube;
    bool operator==(const BuiltinKey&) const = default;
};
// The water grid: no vertex buffer, the scene pass draws its 13,824 vertices.
struct WaterKey {
    bool operator==(const WaterKey&) const = default;
};
// An imported model, by the Model's mesh_asset text as written.
struct ImportedKey {
    std::string path;
    bool operator==(const ImportedKey&) const = default;
};
// The entity's CPU-deformed mesh.
struct DeformedKey {
    Entity entity;
    bool operator==(const DeformedKey&) const = default;
};
using MeshKey = std::variant<BuiltinKey, WaterKey, ImportedKey, DeformedKey>;

inline constexpr std::uint32_t kWaterVertexCount = 13824;

// The pipeline family the scene pass draws an item with.
enum class MaterialKind : std::uint8_t {
    Opaque = 0,
    Blended = 1,        // also water and overlay shapes
    Sprite = 2,         // also fog puffs and particles
    TerrainShaded = 3,  // deformed meshes with vertex colours
};

struct DrawItem {
    std::string texture;  // project texture path; empty for the white texture
    std::string shader;   // material shader path; empty for the built-in shading
    MeshKey mesh;
    std::optional<std::uint32_t> index_count;  // none: the whole mesh
    Mat4 model{};
    Vec4 color{};  // linear rgb, alpha
    Vec4 extra{};
    Vec4 surface{};
    Vec4 emission{};
    std::uint32_t first_index = 0;
    MaterialKind material_kind = MaterialKind::Opaque;

    DrawInstance instance() const { return {model, color, extra, surface, emission}; }
    bool operator==(const DrawItem&) const = default;
};

// A terrain to draw; its first 128 bytes are the draw's push constants.
struct TerrainDraw {
    Mat4 model{};
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 extra{};
    Vec4 surface{};
    Vec4 emission{};
    Entity entity;
    bool operator==(const TerrainDraw&) const = default;
};

struct DrawLists {
    std::vector<DrawItem> opaque;
    std::vector<TerrainDraw> terrain;
    std::vector<DrawItem> blended;  // in drawing order: farthest first, then overlays
};

struct DrawBatch {
    std::string texture;
    std::string shader;
    MeshKey mesh;
    std::optional<std::uint32_t> index_count;
    std::uint32_t first_index = 0;
    MaterialKind material_kind = MaterialKind::Opaque;
    std::uint32_t first_instance = 0;
    std::uint32_t instance_count = 0;
    bool operator==(const DrawBatch&) const = default;
};

struct BatchedDraws {
    std::vector<DrawBatch> batches;
    std::vector<DrawInstance> instances;  // each batch's run contiguous, runs in batch order
};

struct ShadowCasterItem {
    Mat4 model{};
    Entity entity;
    // Imported: the geometry frame; deformed: the mesh generation; built-in: 0.
    std::uint64_t geometry_version = 0;
    std::optional<std::uint32_t> index_count;
    MeshKey mesh;
    std::uint32_t first_index = 0;
    std::uint32_t layers = 0;  // low 16 bits of the ShadowCaster layers
    std::uint8_t double_sided = 0;
    std::uint8_t animated = 0;
    std::uint8_t coloured = 0;  // a coloured deformed mesh, cast as one segment
    bool operator==(const ShadowCasterItem&) const = default;
};

struct TerrainCasterItem {
    Mat4 model{};
    Entity entity;
    std::uint32_t layers = 0;
    bool operator==(const TerrainCasterItem&) const = default;
};

struct CasterList {
    std::vector<ShadowCasterItem> casters;
    std::vector<TerrainCasterItem> terrain;
    std::uint32_t skipped_transparent = 0;
    std::uint32_t skipped_cutout = 0;
};

// What the draw lists need of the renderer: its loaded imported models.
class ModelLookup {
  public:
    virtual ~ModelLookup() = default;
    // The loaded model of a Model's mesh_asset text; none when the path does
    // not resolve inside the project or the model is not (or could not be)
    // loaded. Never loads anything.
    virtual const LoadedModel* model_for_path(const ProjectResources& resources,
                                              std::string_view path) const = 0;
};

// One live fog puff: its quad is `size` across (the product of the puff's
// size factors) and `opacity` is its own opacity factor.
struct FogPuffSample {
    Vec3 position{};
    float age = 0.0f;
    float lifetime = 0.0f;
    float size = 0.0f;
    float opacity = 1.0f;
};
struct EmitterPuffs {
    Entity entity;
    std::vector<FogPuffSample> puffs;
};

struct ParticleSample {
    Vec3 position{};
    float age = 0.0f;
    float lifetime = 0.0f;
};
struct EmitterParticles {
    Entity entity;
    std::vector<ParticleSample> particles;
};

// Everything besides the world that the list builders read. The fog and
// particle samples are gathered by the caller from the fog and particle
// modules' per-entity states.
struct DrawSources {
    const ProjectResources* resources = nullptr;  // none: imported models are not found
    const ModelLookup* models = nullptr;          // none: no imported model is loaded
    std::span<const EmitterPuffs> fog;
    std::span<const EmitterParticles> particles;
};

DrawLists collect_draws(const World& world, const CameraView& view, const DrawSources& sources);
void collect_draws_into(const World& world, const CameraView& view, const DrawSources& sources,
                        DrawLists& out);

// Groups items sharing mesh, index range, material kind, texture and shader.
// Instanced: across the whole list, batches in the order of their first
// items. Not instanced: only neighbours merge and the order is kept.
BatchedDraws batch_draw_items(std::span<const DrawItem> items, bool instanced);
void batch_draw_items_into(std::span<const DrawItem> items, bool instanced, BatchedDraws& out);

// The batches' instances whose pixels `view_proj` can show, batches and
// instances in their order and batches left empty dropped. An instance is
// left out only when its built-in mesh's box, placed by its model matrix,
// lies wholly beyond one side of the clip volume, where no fragment of it
// can land; imported and deformed meshes, whose bounds are not known here,
// are always kept. Depth is not tested, so depth clamping changes nothing.
void keep_visible_instances(const BatchedDraws& all, const Mat4& view_proj, BatchedDraws& out);

// Drops from `casters` (in place, order kept, batches left empty dropped)
// the built-in instances whose shadow, thrown along `light_direction` (a
// directional light's unit travel direction), can reach no point that the
// camera's `camera_view_proj` shows on one of `receivers`. The caller
// vouches that the receivers are every surface of the view that reads the
// light's map. A dropped caster only raises the depth of map texels nothing
// visible reads: its box grown by `margin` (how far in world units from a
// shading point its lookup reaches: normal offset, filter taps, texel
// rounding), swept along the light until it leaves the receivers' bounds,
// lies wholly beyond one side of the camera's view or misses those bounds.
// The bounds grow by `margin` and by one unit more for multisampled edge
// pixels shaded a little past a receiver's edge. Imported and deformed
// casters, and every caster when a receiver is not a built-in mesh, are
// kept.
void keep_casters_reaching(const BatchedDraws& receivers, const Mat4& camera_view_proj,
                           Vec3 light_direction, float margin, BatchedDraws& casters);

CasterList collect_shadow_casters(const World& world, const DrawSources& sources);

// Sorted, duplicate-free, non-blank texture paths of every model (with the
// materials of its loaded imported model), sprite, particle and fog emitter.
std::vector<std::string> collect_texture_paths(const World& world, const DrawSources& sources);

// Sorted, duplicate-free non-empty mesh_asset texts of every Model.
std::vector<std::string> collect_model_paths(const World& world);

// The text before the model path's last '/', then '/', then the name; the
// name alone when the path has no '/'. Material textures of imported models
// are named relative to their model.
using zuv_resource::join_model_path;

// The geometry frame an imported model shows at the clock t (seconds of the
// world's Time): frame 0 unless its animation is enabled and it has a
// manifest, else the frame of its clip at that time.
std::size_t geometry_frame(const zuv_gamesys::Model& model, const LoadedModel& loaded, double t);

// The material a model segment draws with: the slot's material of the loaded
// model when it has a manifest and the slot is in range.
const zuv_resource::ModelMaterial* segment_material(const LoadedModel* loaded, std::uint64_t slot);

}  // namespace zuv_render
