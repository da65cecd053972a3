// The renderer's shadow-volume preparation, the volume step of a view and
// the depth pre-pass drawer.

#include "zuv_render/detail/vulkan_shadow.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zuv_base/log.hpp"
#include "zuv_base/siphash.hpp"
#include "zuv_core/console.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_render/detail/pipelines.hpp"
#include "zuv_render/detail/view_inputs.hpp"
#include "zuv_render/frame_resources.hpp"
#include "zuv_render/view_target.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_resource/render_helpers.hpp"
#include "zuv_shadow/caster_cache.hpp"

namespace zuv_render {

using zuv_gamesys::terrain::Terrain;
using zuv_shadow::CasterClosure;
using zuv_shadow::CasterGeometry;
using zuv_shadow::CasterMeshData;
using zuv_shadow::ShadowCasterCache;
using zuv_shadow::VolumeCaster;
using zuv_shadow::VolumeLight;

namespace {

constexpr std::string_view kVolumeLogTarget = "zuv_render::vulkan::volume_shadow";
constexpr VkShaderStageFlags kPushStages =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
// The pre-pass draws into the volume pass's "shadow mask".
constexpr VkFormat kMaskFormat = VK_FORMAT_R8G8B8A8_UNORM;

// Views the vertices as raw floats without copying, so the span is good only while the vector
// keeps its storage: 24 vertices of 8 floats give 192 floats. A vertex type passed here has to
// consist of floats, because the assertion checks its size alone.
template <typename Vertex>
std::span<const float> vertex_floats(const std::vector<Vertex>& vertices) {
    static_assert(sizeof(Vertex) % sizeof(float) == 0);
    return {reinterpret_cast<const float*>(vertices.data()),
            vertices.size() * (sizeof(Vertex) / sizeof(float))};
}

// On the renderer's shader module and pipeline layout.
Result<VolumePrepassPipelines> create_prepass_pipelines(const Gfx& gfx, VkShaderModule module,
                                                        VkPipelineLayout layout,
                                                        VkFormat depth_format) {
    // One description serves both pipelines. The terrain one changes the vertex layout, the two
    // entry points and the cull mode, and inherits the formats, depth state and sample count. A
    // field set for the mesh alone has to be reset before the second creation.
    zuv_graphics::PipelineDesc desc;
    desc.vertex_layout = mesh_vertex_layout();
    desc.depth_format = depth_format;
    desc.vertex_module = module;
    desc.vertex_entry = "vs_mesh";
    desc.fragment_entry = "fs_volume_prepass";
    desc.layout = layout;
    desc.cull_mode = VK_CULL_MODE_NONE;
    desc.color_format = kMaskFormat;
    desc.samples = VK_SAMPLE_COUNT_1_BIT;
    desc.depth_test = true;
    desc.depth_write = true;
    desc.blend = zuv_graphics::BlendMode::Opaque;
    auto mesh = zuv_graphics::create_graphics_pipeline(gfx, desc, module);
    if (!mesh) return std::unexpected(std::move(mesh.error()));

    desc.vertex_layout = terrain_vertex_layout();
    desc.vertex_entry = "vs_terrain";
    desc.fragment_entry = "fs_volume_prepass_terrain";
    desc.cull_mode = VK_CULL_MODE_BACK_BIT;
    // The raw mesh handle gets its owner before the terrain pipeline is made, so the early return
    // on a terrain failure does not leave it without one.
    zuv_graphics::Pipeline mesh_pipeline(gfx, *mesh);
    auto terrain = zuv_graphics::create_graphics_pipeline(gfx, desc, module);
    if (!terrain) return std::unexpected(std::move(terrain.error()));
    return VolumePrepassPipelines{std::move(mesh_pipeline), zuv_graphics::Pipeline(gfx, *terrain)};
}

Vec3 min3(Vec3 a, Vec3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vec3 max3(Vec3 a, Vec3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

}  // namespace

// ---- pure helpers -------------------------------------------------------------

std::vector<VolumeLight> volume_lights(const SunChoice& sun) {
    const std::span<const SceneLight> lights(sun.lights);
    const auto records = zuv_resource::build_volume_light_records(lights, 0, sun.sun);
    std::vector<VolumeLight> out;
    out.reserve(records.size());
    // r walks the records while the loop walks the lights, so build_volume_light_records has to
    // emit one record per light that casts_volume_shadow accepts. With lights A, B and C and B
    // rejected, C is records[1]. A filter changed on one side alone would pair a record with the
    // wrong cone angle or index past the end.
    std::size_t r = 0;
    // The records keep the lights' order; the cone angle is read from the
    // light each record came from.
    for (const SceneLight& light : lights) {
        if (!zuv_resource::casts_volume_shadow(light)) continue;
        const auto& record = records[r++];
        VolumeLight v;
        v.entity = record.entity;
        v.brightness = record.strength;
        v.position = record.position;
        v.direction = record.direction;
        v.range = record.range;
        v.cone_angle = light.cone_angle;
        v.kind = static_cast<std::uint8_t>(record.kind);
        v.shadow = record.shadow;
        v.sun = record.matches;
        out.push_back(v);
    }
    return out;
}

// The finest grid wanted by a light wins, since the lights share one analysis per terrain: Low and
// Medium give min(4, 2) = 2, and adding High gives 1. Inside the loop zero means that no light has
// been seen yet; an empty list returns 1.
std::uint32_t terrain_grid_step(std::span<const VolumeLight> lights) {
    std::uint32_t step = 0;
    for (const VolumeLight& light : lights) {
        std::uint32_t wanted = 1;
        switch (light.shadow.quality) {
            case zuv_gamesys::ShadowQuality::Low:
                wanted = 4;
                break;
            case zuv_gamesys::ShadowQuality::Medium:
                wanted = 2;
                break;
            case zuv_gamesys::ShadowQuality::High:
                wanted = 1;
                break;
        }
        step = step == 0 ? wanted : std::min(step, wanted);
    }
    return step == 0 ? 1 : step;
}

zuv_shadow::VolumeView volume_view(const CameraView& view, std::uint32_t width,
                                   std::uint32_t height) {
    zuv_shadow::VolumeView out;
    out.view_proj = view.proj * view.view;
    out.camera_position = view.position;
    out.viewport_width = width;
    out.viewport_height = height;
    // A perspective matrix derives w from the view depth, so its z-to-w entry is nonzero and its
    // constant w entry is zero. An orthographic matrix has them the other way round.
    out.perspective = view.proj.at(2, 3) != 0.0f && view.proj.at(3, 3) == 0.0f;
    out.depth_extent =
        out.perspective ? 0.0f : 2.0f / std::max(std::abs(view.proj.at(2, 2)), 0.000001f);
    out.reversed_depth = false;
    return out;
}

// Hashes its inputs in a fixed order, so a new geometry version or a new handle of either buffer
// changes the key. Built-in and deformed meshes pass 0 as model_vertex_buffer.
std::uint64_t mesh_content_key(std::uint64_t geometry_version, std::uint64_t model_vertex_buffer,
                               std::uint64_t mesh_vertex_buffer) {
    zuv_base::SipHasher13 h;
    h.u64(geometry_version);
    h.u64(model_vertex_buffer);
    h.u64(mesh_vertex_buffer);
    return h.finish();
}

std::uint64_t terrain_content_key(std::uint64_t content_hash, std::uint64_t vertex_buffer) {
    zuv_base::SipHasher13 h;
    h.u64(content_hash);
    h.u64(vertex_buffer);
    return h.finish();
}

// The sets must no longer be used by pending command buffers, as Vulkan requires before a set is
// freed. Entries without a water set are passed over and a null pool frees nothing, but the list
// is emptied in all cases, so a second call cannot free a handle twice.
void free_volume_mask_sets(const Gfx& gfx, VkDescriptorPool pool,
                           std::vector<VolumeMaskSet>& sets) {
    for (VolumeMaskSet& set : sets) {
        if (set.water_set && pool) (void)zuv_graphics::free_set(gfx, pool, set.water_set);
    }
    sets.clear();
}

// ---- frame preparation ----------------------------------------------------------

// The frame's CPU-deformed meshes, looked up by entity.
class DeformedLookup {
  public:
    // The resource is fetched once, at construction. Without a Deformed resource find returns
    // null. The pointers it returns lead into the resource's map, so they last no longer than the
    // entry they point to.
    explicit DeformedLookup(const World& world) : deformed_(world.get_resource<Deformed>()) {}
    const DeformedMesh* find(Entity entity) const {
        if (!deformed_) return nullptr;
        auto found = deformed_->meshes.find(entity);
        return found == deformed_->meshes.end() ? nullptr : &found->second;
    }

  private:
    decltype(std::declval<const World&>().get_resource<Deformed>()) deformed_;
};

namespace {

// Bounds of a deformed mesh's current pose.
void pose_bounds(const DeformedMesh& mesh, Vec3& bounds_min, Vec3& bounds_max) {
    // Starting with the largest finite float as the minimum and its negative as the maximum lets
    // the first vertex set both corners. A mesh without vertices keeps these inverted bounds.
    constexpr float big = 3.4028235e38f;
    bounds_min = {big, big, big};
    bounds_max = {-big, -big, -big};
    for (const MeshVertex& v : mesh.vertices) {
        const Vec3 p{v.position[0], v.position[1], v.position[2]};
        bounds_min = min3(bounds_min, p);
        bounds_max = max3(bounds_max, p);
    }
}

}  // namespace

// Where a mesh caster's geometry comes from: the drawn mesh, the cache key
// of its analysis and the gatherer of its vertices for a cache miss.
struct VolumeShadowPass::MeshCasterSource {
    const GpuMesh* mesh = nullptr;
    std::uint64_t key = 0;
    std::uint64_t model_vertex_buffer = 0;
    // Holds the caster item, and the deformed lookup or loaded model where it needs one, by
    // reference. It therefore has to run while those live, within the loop step of prepare that
    // made it.
    zuv_shadow::CasterGatherer gather;
};

// Has to run before record, which hands the caster list built here to the volume state. The two
// ensure steps keep their order because the pre-pass pipelines take their depth-stencil format
// from the state. An early return leaves the caster list empty.
void VolumeShadowPass::prepare(const Gfx& gfx, World& world, const ProjectResources* project,
                               const std::function<void()>& masks_gone) {
    // The list keeps its storage from frame to frame.
    casters_.clear();

    // Frames without a volume light touch nothing else.
    const std::vector<VolumeLight> lights = volume_lights(pick_sun_light(world));
    // unavailable_ is set when making the state or the pipelines fails, and stopping here keeps
    // the failure from being retried and logged again on the next frame.
    if (lights.empty() || unavailable_) return;
    if (!ensure_state(gfx, world, zuv_gamesys::active_shadow_settings(world), masks_gone)) return;
    if (!ensure_prepass_pipelines(gfx)) return;

    DrawSources sources;
    sources.resources = project;
    sources.models = &r_.imported_models;
    const CasterList list = collect_shadow_casters(world, sources);
    skips_ = {list.skipped_transparent, list.skipped_cutout};

    const DeformedLookup deformed(world);
    for (const ShadowCasterItem& item : list.casters) {
        if (std::holds_alternative<WaterKey>(item.mesh)) continue;
        const std::optional<MeshCasterSource> source = mesh_caster_source(item, deformed, project);
        if (source) add_mesh_caster(gfx, item, *source, deformed);
    }
    if (!r_.terrain_meshes.empty()) {
        const std::uint32_t grid_step = terrain_grid_step(lights);
        for (const TerrainCasterItem& item : list.terrain)
            add_terrain_caster(gfx, world, item, grid_step);
    }

    // Comes last, after the loops have asked the cache for this frame's casters. Pruning earlier
    // would run before the state has seen which of them are in use.
    state_->prune_casters(gfx);
}

// Compares the resulting pool capacity, not the raw budget, so a changed setting that
// pool_capacity maps to the same value keeps the state and the caster analyses cached in it. True
// means that state_ is set.
bool VolumeShadowPass::ensure_state(const Gfx& gfx, World& world,
                                    const zuv_gamesys::shadow::ShadowSettings& settings,
                                    const std::function<void()>& masks_gone) {
    // The state is re-created when the pool it would get changes.
    const std::uint32_t wanted =
        zuv_shadow::pool_capacity(settings.vertex_budget, gfx.max_storage_buffer_range);
    if (state_ && state_->capacity != wanted) {
        // Submitted work may still use the old state's GPU objects, so the device is drained
        // before they are destroyed.
        gfx.wait_idle();
        state_.reset();
        // The old state's mask views are gone: no water set may keep them.
        result_.reset();
        // Called before the new state is made, so the holders of the old views hear of the loss
        // even when that creation fails.
        masks_gone();
    }
    if (state_) return true;
    auto made = zuv_shadow::ShadowVolumes::create(gfx, settings);
    if (!made) {
        const std::string text = made.error().text();
        zuv_base::log_error(kVolumeLogTarget, "stencil shadow volumes unavailable: {}", text);
        if (auto console = world.get_resource_mut<zuv_core::Console>()) {
            console->push(zuv_core::ConsoleLevel::Error, "render",
                          fmt::format("Volumetric shadows unavailable on this GPU: {}", text));
        }
        unavailable_ = true;
        return false;
    }
    state_ = std::move(*made);
    return true;
}

// Needs state_, so ensure_state has to succeed first. A failure here sets unavailable_ as well,
// which ends later prepares early although the state itself exists.
bool VolumeShadowPass::ensure_prepass_pipelines(const Gfx& gfx) {
    // Made once; a re-created state keeps them (the device's depth-stencil
    // format does not change).
    if (prepass_) return true;
    auto pipelines = create_prepass_pipelines(
        gfx, r_.builtin_module.get(), r_.pipeline_layout.get(), state_->depth_stencil_format);
    if (!pipelines) {
        zuv_base::log_error(kVolumeLogTarget, "shadow volume prepass: {}",
                            pipelines.error().text());
        unavailable_ = true;
        return false;
    }
    prepass_ = std::move(*pipelines);
    return true;
}

// Resolves a caster to its drawn mesh, a cache key and a vertex gatherer, by the kind of mesh it
// names. A kind without a branch, or a mesh the renderer does not hold, gives nothing and the
// caster is left out for this frame. The index range is part of the key in all three branches, so
// two parts of one mesh, say indices 0..36 and 36..72, are analysed separately.
std::optional<VolumeShadowPass::MeshCasterSource> VolumeShadowPass::mesh_caster_source(
    const ShadowCasterItem& item, const DeformedLookup& deformed,
    const ProjectResources* project) const {
    MeshCasterSource out;
    if (const auto* builtin = std::get_if<BuiltinKey>(&item.mesh)) {
        auto found = r_.shape_meshes.find(builtin->kind);
        if (found == r_.shape_meshes.end()) return std::nullopt;
        out.mesh = &found->second;
        const auto shape = static_cast<std::uint8_t>(builtin->kind);
        out.key = zuv_shadow::fingerprint(
            zuv_shadow::BuiltinCasterKey{shape, item.first_index, item.index_count});
        out.gather = [shape, &item]() -> std::optional<CasterMeshData> {
            const ShapeMesh built = build_shape_mesh(shape);
            return zuv_shadow::mesh_from_vertices(vertex_floats(built.vertices), 8, built.indices,
                                                  item.first_index, item.index_count);
        };
    } else if (const auto* imported = std::get_if<ImportedKey>(&item.mesh)) {
        if (!project) return std::nullopt;
        auto resolved = project->resolve_path(imported->path);
        if (!resolved) return std::nullopt;
        auto found = r_.imported_models.entries().find(*resolved);
        if (found == r_.imported_models.entries().end() || !found->second.loaded)
            return std::nullopt;
        const auto& loaded = *found->second.loaded;
        out.mesh = &loaded.mesh;
        out.model_vertex_buffer = handle_bits(loaded.mesh.vertex.handle);
        // With the buffer handle in the key, a model uploaded into a different buffer counts as
        // new geometry even when its path and range are the same. The gatherer reads the separate
        // position list, three floats to a vertex, and not the drawn vertices.
        out.key = zuv_shadow::fingerprint(zuv_shadow::ImportedCasterKey{
            resolved->string(), item.first_index, item.index_count, out.model_vertex_buffer});
        out.gather = [&loaded, &item]() -> std::optional<CasterMeshData> {
            return zuv_shadow::mesh_from_vertices(vertex_floats(loaded.positions), 3,
                                                  loaded.model.indices, item.first_index,
                                                  item.index_count);
        };
    } else if (const auto* d = std::get_if<DeformedKey>(&item.mesh)) {
        auto found = r_.deformed_meshes.find(d->entity);
        if (found == r_.deformed_meshes.end()) return std::nullopt;
        out.mesh = &found->second.mesh;
        // The pose is left out of the key: while the entity, vertex count and index range stay the
        // same, a moving mesh reuses its analysis. A changed vertex count makes a new key, as the
        // old indices may no longer fit the buffer.
        out.key = zuv_shadow::fingerprint(zuv_shadow::EntityCasterKey{
            d->entity, out.mesh->vertex_count, item.first_index, item.index_count});
        out.gather = [&deformed, entity = d->entity, &item,
                      drawn = out.mesh->vertex_count]() -> std::optional<CasterMeshData> {
            const DeformedMesh* source = deformed.find(entity);
            if (!source) return std::nullopt;
            // The extrusion reads the renderer's copy of the mesh, which
            // can hold fewer vertices (a coloured mesh keeps only those
            // with a colour): no index may reach past it.
            const std::span<const float> floats = vertex_floats(source->vertices);
            // drawn counts vertices and the span counts floats, hence the factor 8. With 100 drawn
            // vertices and 120 in the source, min(960, 800) = 800 floats remain, the first 100
            // vertices. When the source is the shorter one, its own size is the limit.
            return zuv_shadow::mesh_from_vertex_run(
                floats.first(std::min<std::size_t>(floats.size(), drawn * 8)), 8, item.first_index,
                item.index_count);
        };
    }
    if (!out.mesh) return std::nullopt;
    return out;
}

void VolumeShadowPass::add_mesh_caster(const Gfx& gfx, const ShadowCasterItem& item,
                                       const MeshCasterSource& source,
                                       const DeformedLookup& deformed) {
    const CasterGeometry geometry =
        ShadowCasterCache::build(*state_, gfx, source.key, source.gather);
    // None drops the caster. A result that is neither None nor Closed stays in the list with
    // plan.closed false.
    if (geometry.closed == CasterClosure::None) return;

    Vec3 bounds_min = geometry.bounds_min;
    Vec3 bounds_max = geometry.bounds_max;
    if (std::holds_alternative<DeformedKey>(item.mesh)) {
        // The cached analysis stays while the vertex count does; the
        // bounds follow the current pose.
        if (const DeformedMesh* posed = deformed.find(item.entity))
            pose_bounds(*posed, bounds_min, bounds_max);
    }

    VolumeCaster caster;
    caster.plan.model = item.model;
    caster.plan.entity = item.entity;
    // geometry_key names the cached analysis and content_key what the buffers hold now. A deformed
    // mesh can keep the first while its geometry version changes the second.
    caster.plan.geometry_key = source.key;
    caster.plan.content_key = mesh_content_key(item.geometry_version, source.model_vertex_buffer,
                                               handle_bits(source.mesh->vertex.handle));
    caster.plan.bounds_min = bounds_min;
    caster.plan.bounds_max = bounds_max;
    caster.plan.triangles = geometry.triangles;
    caster.plan.edges = geometry.edges;
    caster.plan.layers = item.layers;
    caster.plan.closed = geometry.closed == CasterClosure::Closed;
    caster.plan.two_sided = item.double_sided != 0;
    caster.plan.dynamic = item.animated != 0;
    caster.vertex_buffer = source.mesh->vertex.handle;
    // Counts the floats per vertex in the drawn buffer, where a coloured mesh has the 11-float
    // terrain layout. This can differ from the gatherer's stride: a coloured deformed mesh is
    // analysed from its 8-float CPU vertices but extruded from the 11-float copy.
    caster.vertex_stride = item.coloured ? 11 : 8;
    casters_.push_back(caster);
}

void VolumeShadowPass::add_terrain_caster(const Gfx& gfx, const World& world,
                                          const TerrainCasterItem& item, std::uint32_t grid_step) {
    auto entry = r_.terrain_meshes.find(item.entity);
    if (entry == r_.terrain_meshes.end()) return;
    auto terrain = world.get<Terrain>(item.entity);
    if (!terrain) return;
    const Terrain& source = *terrain;
    // The content hash and the grid step are both in the key, so an edited terrain or a changed
    // shadow quality gets a fresh analysis.
    const std::uint64_t key = zuv_shadow::fingerprint(
        zuv_shadow::TerrainCasterKey{item.entity, entry->second.hash, grid_step});
    const CasterGeometry geometry = ShadowCasterCache::build(
        *state_, gfx, key, [&source, grid_step]() -> std::optional<CasterMeshData> {
            // A damaged terrain (its height list does not match its
            // resolution) has no mesh; its grid would index nothing.
            if (!terrain_mesh_buildable(source)) return CasterMeshData{};
            // The vertices are built at full resolution and the coarser grid is expressed through
            // the indices alone, because those indices are later used with the drawn terrain's
            // vertex buffer. Thinning out the vertices here would make the indices point at the
            // wrong ones there.
            const TerrainMesh built = build_terrain_mesh(source);
            const std::vector<std::uint32_t> indices =
                zuv_shadow::grid_triangles(source.resolution, grid_step);
            return zuv_shadow::mesh_from_vertices(vertex_floats(built.vertices), 11, indices, 0,
                                                  std::nullopt);
        });
    if (geometry.closed == CasterClosure::None) return;
    const GpuMesh& mesh = entry->second.mesh;
    VolumeCaster caster;
    caster.plan.model = item.model;
    caster.plan.entity = item.entity;
    caster.plan.geometry_key = key;
    caster.plan.content_key =
        terrain_content_key(entry->second.hash, handle_bits(mesh.vertex.handle));
    caster.plan.bounds_min = geometry.bounds_min;
    caster.plan.bounds_max = geometry.bounds_max;
    caster.plan.triangles = geometry.triangles;
    caster.plan.edges = geometry.edges;
    caster.plan.layers = item.layers;
    caster.plan.closed = true;
    caster.plan.two_sided = false;
    caster.plan.dynamic = false;
    caster.vertex_buffer = mesh.vertex.handle;
    caster.vertex_stride = 11;
    casters_.push_back(caster);
}

// ---- the volume step of a view ---------------------------------------------------

Result<void> VolumeShadowPass::record(const Gfx& gfx, VkCommandBuffer cmd,
                                      std::uint64_t frame_index, std::uint32_t slot,
                                      const ViewTarget& target, const CameraView& view,
                                      const World& world, const ViewInputs& inputs) {
    if (!ready()) return {};
    // Lights.
    const SunChoice sun = pick_sun_light(world);
    const std::vector<VolumeLight> lights = volume_lights(sun);
    if (lights.empty()) return {};

    // Settings and the view.
    const zuv_gamesys::shadow::ShadowSettings settings = zuv_gamesys::active_shadow_settings(world);
    zuv_shadow::VolumeViewDesc desc;
    desc.projection = view.proj;
    desc.view = view.view;
    desc.volume_view = volume_view(view, target.width, target.height);
    desc.frame_index = frame_index;

    // The receivers the pre-pass draws.
    const DrawLists& lists = inputs.lists;
    // Slots place their frame records kFrameSlotStride apart, starting at kVolumeFrameBase, so
    // slot 2 lands two strides past the base. With a shared offset one slot's projection could
    // replace another's before the GPU has read it.
    VolumePrepassDrawer drawer{
        gfx,           r_,
        inputs.frame,  static_cast<std::uint32_t>(kVolumeFrameBase + slot * kFrameSlotStride),
        *prepass_,     lists.opaque,
        lists.terrain, inputs.resources()};
    const zuv_shadow::PrepassDrawer prepass = [&drawer](VkCommandBuffer c, const Mat4& m) {
        return drawer(c, m);
    };

    // The state and the casters are out of the pass for the call.
    std::unique_ptr<zuv_shadow::ShadowVolumes> state = std::move(state_);
    std::vector<VolumeCaster> casters = std::move(casters_);
    auto recorded = state->record(gfx, cmd, desc, lights, casters, settings, prepass);
    if (state_) gfx.wait_idle();  // made during the call: the older one goes
    // The state and the casters go back before the error check, so a failed recording still leaves
    // them in place for the next view.
    state_ = std::move(state);
    casters_ = std::move(casters);

    // This view's result. The casters the frame's collection left out
    // count in the view's statistics.
    if (!recorded) return std::unexpected(std::move(recorded.error()));
    state_->stats.transparent += skips_.transparent;
    state_->stats.alpha_tested += skips_.alpha_tested;
    result_ = std::move(*recorded);
    return {};
}

// ---- depth pre-pass ----------------------------------------------------------------

std::uint32_t VolumePrepassDrawer::operator()(VkCommandBuffer cmd, const Mat4& view_proj) {
    const zuv_graphics::Recorder rec(gfx, cmd);
    const FrameResources& r = resources;

    // The frame record with the volumes' projection.
    frame.view_proj = view_proj;
    // This is a host write made while recording, not a command in cmd. Draws that use this
    // frame_offset see whatever was written last before the GPU reads it, so two projections
    // needed in one submission cannot share an offset.
    resources.frame_uniforms.write_mapped(frame_offset, std::as_bytes(std::span(&frame, 1)));
    const VkDescriptorSet sets[2] = {r.frame_set, r.white_texture_set};
    rec.bind_sets(r.pipeline_layout.get(), 0, sets, std::span(&frame_offset, 1));

    // As in the scene pass: a range reaching past the mesh's indices draws
    // nothing, and a terrain-shaded (coloured) deformed mesh is drawn whole.
    auto draw = [&](const GpuMesh& mesh, const DrawItem& item, bool whole) -> bool {
        const auto range =
            draw_index_range(item.index_count, item.first_index, mesh.index_count, whole);
        if (!range) return false;
        rec.bind_vertex_buffer(0, mesh.vertex.handle);
        rec.bind_index_buffer(mesh.index.handle);
        const Push push = item.instance();
        rec.push(r.pipeline_layout.get(), kPushStages, push);
        rec.draw_indexed(range->count, 1, range->first);
        return true;
    };

    // Mesh receivers.
    std::uint32_t count = 0;
    rec.bind_pipeline(pipelines.mesh.get());
    for (const DrawItem& item : opaque) {
        // The mesh pipeline would misread the vertex layout of these items, so they wait for the
        // loop that binds the terrain pipeline.
        if (item.material_kind == MaterialKind::TerrainShaded) continue;
        const GpuMesh* mesh = r.find_draw_mesh(item.mesh, project).mesh;
        if (!mesh) continue;
        rec.bind_set(r.pipeline_layout.get(), 1, r.texture_set_or_white(item.texture));
        if (draw(*mesh, item, false)) count += 1;
    }

    // Terrain-shaded deformed meshes hold terrain-layout vertices.
    rec.bind_pipeline(pipelines.terrain.get());
    for (const DrawItem& item : opaque) {
        if (item.material_kind != MaterialKind::TerrainShaded) continue;
        const auto* d = std::get_if<DeformedKey>(&item.mesh);
        if (!d) continue;
        auto found = r.deformed_meshes.find(d->entity);
        if (found == r.deformed_meshes.end()) continue;
        // The coloured flag asks for the whole mesh: that copy holds just the vertices with a
        // colour, so the item's index range, made for the full mesh, does not describe it.
        if (draw(found->second.mesh, item, found->second.coloured)) count += 1;
    }

    // Terrain.
    for (const TerrainDraw& t : terrain) {
        if (r.terrain_meshes.empty()) break;
        auto found = r.terrain_meshes.find(t.entity);
        if (found == r.terrain_meshes.end()) continue;
        const GpuMesh& mesh = found->second.mesh;
        rec.bind_vertex_buffer(0, mesh.vertex.handle);
        rec.bind_index_buffer(mesh.index.handle);
        const Push push{t.model, t.color, t.extra, t.surface, t.emission};
        rec.push(r.pipeline_layout.get(), kPushStages, push);
        rec.draw_indexed(mesh.index_count);
        count += 1;
    }
    // Skipped items and rejected index ranges are not counted, so zero means that no receiver was
    // drawn.
    return count;
}

}  // namespace zuv_render
