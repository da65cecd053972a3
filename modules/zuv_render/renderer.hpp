#pragma once
// The program's scene renderer on the GPU. Renderer::create builds what does
// not depend on the scene (the built-in shader module, descriptor-set and
// pipeline layouts, the descriptor pool, the shared sampler, the frame
// uniform buffer, the seven built-in shape meshes and a 1 x 1 white
// texture); pipelines, targets and the world's meshes and files are made on
// demand and cached.
//
// Per frame the caller runs prepare_frame once, then render_view once per
// view into the frame's one command buffer, then submits. A view runs the
// passes in turn: the shadow map, the shadow volumes, the scene pass and,
// when the view asks for one, the post chain; each pass owns its pipelines
// and targets and releases them when it goes. The renderer owns
// every GPU object it creates and releases them when it goes, or earlier in
// destroy(); either must happen before the Gfx it was made with goes.
//
// Main thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_radiance/ray_scene.hpp"
#include "zuv_radiance/water_ray.hpp"
#include "zuv_render/frame_timer.hpp"
#include "zuv_render/pipelines.hpp"
#include "zuv_render/shadow_map_pass.hpp"
#include "zuv_render/ui_pass.hpp"
#include "zuv_render/vulkan_post.hpp"
#include "zuv_render/vulkan_shadow.hpp"
#include "zuv_render_frame/draw_list.hpp"
#include "zuv_render_frame/file_caches.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/gpu_records.hpp"
#include "zuv_shadow/volumes.hpp"

namespace zuv_render {

using zuv_base::Result;
using zuv_graphics::Buffer;
using zuv_graphics::Gfx;
using zuv_graphics::Image;

// Vertex and index buffer (u32 indices) of one drawable mesh.
struct GpuMesh {
    Buffer vertex;
    Buffer index;
    std::uint32_t index_count = 0;
    std::uint32_t vertex_count = 0;
};

// The colour target of one view, borrowed for one render_view call. The
// image is in COLOR_ATTACHMENT_OPTIMAL before and after the call.
struct ViewTarget {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = VK_FORMAT_UNDEFINED;  // pipelines are made per colour format
};

// What the scene pass learns about the view's shadow map.
struct ShadowMapView {
    bool drawn = false;
    Mat4 light_view_proj{};
    std::uint32_t selector = 0;  // 1 the sun, 2 + i extra light i
};

inline constexpr std::uint32_t kShadowMapSize = 2048;
inline constexpr VkDeviceSize kFrameUniformsSize = 24576;
inline constexpr VkDeviceSize kFrameSlotStride = 1024;
inline constexpr VkDeviceSize kShadowFrameBase = 8192;
inline constexpr VkDeviceSize kVolumeFrameBase = 16384;
inline constexpr std::uint32_t kViewSlots = 8;
inline constexpr std::size_t kMaxSceneTargets = 3;

// The images one scene pass draws into besides the colour target.
struct SceneTargets {
    VkFormat format = VK_FORMAT_UNDEFINED;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool has_water = false;
    std::optional<Image> msaa_color;  // only with more than one sample
    Image depth;
    std::optional<Image> water_radiance;  // only with the ray pipeline state
    VkDescriptorSet water_set = VK_NULL_HANDLE;
    // Water sets with a view's shadow mask at binding 2, oldest first, at
    // most kMaxMaskSets.
    std::vector<VolumeMaskSet> mask_sets;
    // The renderer's view-frame counter when a view last drew with the set.
    std::uint64_t last_used = 0;
};

struct TerrainMeshEntry {
    std::uint64_t hash = 0;
    GpuMesh mesh;
};

struct GrassHeightsEntry {
    std::uint64_t hash = 0;
    VkDescriptorSet set = VK_NULL_HANDLE;
    Buffer heights;
};

struct DeformedMeshEntry {
    GpuMesh mesh;
    std::uint64_t version = 0;
    bool coloured = false;  // TerrainVertex records with per-vertex colour
};

struct MaterialPipelinePair {
    zuv_graphics::Pipeline opaque;
    zuv_graphics::Pipeline blended;
};

// A custom material shader and its pipelines per colour format; an empty
// optional is a failure mark (reported once, not retried).
struct MaterialShader {
    zuv_graphics::ShaderModule module;
    std::map<std::uint32_t, std::optional<MaterialPipelinePair>> mesh;
    std::map<std::uint32_t, std::optional<MaterialPipelinePair>> instanced;
    std::map<std::uint32_t, std::optional<zuv_graphics::Pipeline>> grass;
};

struct GpuTexture {
    Image image;
    VkDescriptorSet set = VK_NULL_HANDLE;
};

// The GPU mesh a draw item names; `coloured` marks a deformed mesh holding
// terrain-layout vertices (drawn whole, with the terrain pipelines).
struct DrawMesh {
    const GpuMesh* mesh = nullptr;
    bool coloured = false;
};

// The indices one draw covers.
struct IndexRange {
    std::uint32_t count = 0;
    std::uint32_t first = 0;
};

// The range of an item's `index_count` (none: to the end) from `first`, or
// the whole mesh when `whole`; none when it is empty or reaches past the
// mesh's indices.
std::optional<IndexRange> draw_index_range(std::optional<std::uint32_t> index_count,
                                           std::uint32_t first, std::uint32_t mesh_indices,
                                           bool whole);

// What every step of one view reads of the world, gathered once per view:
// the project's resources, the draw lists (fog puffs and particles
// included), the opaque batches of every item, those the camera can see
// (the scene pass's) and those the shadow-casting light can see (the shadow
// map's), and the view's frame record.
struct ViewInputs {
    std::optional<ProjectResources> project;
    DrawLists lists;
    BatchedDraws all_opaque;
    BatchedDraws opaque;
    BatchedDraws casters;
    Frame frame;
    // The view slot's instance buffer, holding `opaque.instances` from its
    // start, room for the blended ones after them and `casters.instances`
    // from `caster_offset`; null for views past the first four of a frame,
    // which push each instance.
    Buffer* instance_buffer = nullptr;
    VkDeviceSize caster_offset = 0;
    const ProjectResources* resources() const { return project ? &*project : nullptr; }
};

class Renderer;
class SceneViewRecording;

// The scene pass of the views: their depth, multisampled colour and water
// targets by colour format, size and water (at most kMaxSceneTargets sets,
// the oldest replaced first) and the built-in pipelines per colour format.
// It owns both and releases them when it goes; the targets' descriptor sets
// come from the renderer's pool, which must outlive the pass.
class ScenePass {
  public:
    ScenePass(const Gfx& gfx, Renderer& renderer) : gfx_(gfx), r_(renderer) {}
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;
    // The device must have finished every frame that used the pass.
    ~ScenePass();

    // Records the scene of one view into `target` (recording, no rendering
    // active); the index of the SceneTargets it drew with. It may mark
    // water items of `inputs` for ray-traced lighting. `keep_depth` stores
    // the depth for later passes.
    Result<std::size_t> record(VkCommandBuffer cmd, std::uint32_t slot, const ViewTarget& target,
                               const CameraView& view, const World& world, bool keep_depth,
                               const ShadowMapView& shadow, ViewInputs& inputs);

    // The built-in pipelines of a colour format, made on first use.
    Result<ScenePipelines*> pipelines(std::uint32_t format);
    std::size_t pipeline_formats() const { return pipeline_sets_.size(); }

    // The target sets in creation order.
    std::span<const SceneTargets> targets() const { return targets_; }
    // Frees the water sets holding shadow masks, whose views are gone.
    void forget_volume_masks();

  private:
    friend class SceneViewRecording;
    Result<std::size_t> targets_for(VkFormat format, std::uint32_t width, std::uint32_t height,
                                    bool has_water);
    void destroy_targets(SceneTargets& targets);
    // The project's material and grass pipelines of a colour format.
    void ensure_material_pipelines(std::uint32_t format);
    void ensure_grass_pipelines(const World& world, std::uint32_t format);
    // Steps of the opaque scene (rendering open); `memo` is the bound
    // pipeline. `lit`: the light set's pipelines, null for the set's own.
    void record_grass(VkCommandBuffer cmd, const World& world, std::uint32_t format,
                      VkPipeline& memo) const;
    void record_terrain(VkCommandBuffer cmd, const CameraView& view, const DrawLists& lists,
                        const ScenePipelines& pipelines, const LightSetPipelines* lit,
                        VkPipeline& memo) const;
    void record_editor_grid(VkCommandBuffer cmd, const CameraView& view,
                            const ScenePipelines& pipelines, VkPipeline& memo) const;

    const Gfx& gfx_;
    Renderer& r_;
    std::map<std::uint32_t, ScenePipelines> pipeline_sets_;
    std::vector<SceneTargets> targets_;  // creation order, at most kMaxSceneTargets
};

class Renderer {
  public:
    static Result<std::unique_ptr<Renderer>> create(const Gfx& gfx);

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer();

    // Brings the GPU copies of the world up to date: terrain meshes, grass
    // heights, deformed meshes, retired meshes, material shaders, imported
    // models and textures. Records no commands; failures are logged or put
    // on the Console.
    void prepare_frame(const Gfx& gfx, World& world);

    // Records one view into `cmd` (recording, no rendering active, target in
    // COLOR_ATTACHMENT_OPTIMAL). `frame_index` must change every frame.
    Result<void> render_view(const Gfx& gfx, VkCommandBuffer cmd, std::uint64_t frame_index,
                             const ViewTarget& target, const CameraView& view, const World& world);

    // The set of a texture registered outside the renderer, by id; null when
    // the id names none.
    using RegisteredTextures = std::function<VkDescriptorSet(std::uint64_t)>;
    // Draws an interface over a finished view target (in
    // COLOR_ATTACHMENT_OPTIMAL, left there) with the frame slots of
    // `window` (see UiPass). Atlases are the world's, uploaded by
    // prepare_frame; project images are the renderer's texture cache;
    // registered ids go to `registered`.
    Result<void> record_interface(const Gfx& gfx, VkCommandBuffer cmd, std::uint64_t frame_index,
                                  const ViewTarget& target, const zuv_xui::UiFrame& frame,
                                  const RegisteredTextures& registered = {},
                                  std::uint32_t window = 0);
    Result<void> record_interface(const Gfx& gfx, VkCommandBuffer cmd, std::uint64_t frame_index,
                                  const ViewTarget& target, const UiDrawData& data,
                                  const RegisteredTextures& registered = {},
                                  std::uint32_t window = 0);

    // What a texture registry outside the renderer makes its sets with, so
    // that the interface pass can sample them: the texture set layout
    // (binding 0 a sampled image, binding 1 a sampler) and the sampler.
    VkDescriptorSetLayout texture_layout() const { return texture_set_layout.get(); }
    VkSampler texture_sampler() const { return sampler.get(); }

    // The shadow-volume statistics of the last view that drew volumes; none
    // before the first.
    std::optional<zuv_shadow::VolumeStats> volume_stats() const;
    // The GPU time of the views of the last frame whose timestamps came
    // back, in milliseconds; none when the device writes no timestamps or
    // no frame has finished yet.
    std::optional<double> gpu_frame_ms() const;

    // Releases everything now; the renderer must not be used afterwards.
    void destroy(const Gfx& gfx);

    // The mesh of a draw item: a built-in shape, a loaded imported model
    // (only with a project) or the entity's deformed mesh; none for water
    // and for whatever is not there. Never loads.
    DrawMesh find_draw_mesh(const MeshKey& key, const ProjectResources* project) const;

    // The loaded imported model of a project path, or none. Never loads.
    const LoadedModel* model_for_path(const ProjectResources& resources,
                                      std::string_view path) const;

  private:
    // The passes and the steps of a view reach the state below; tests reach
    // it through RendererTestAccess, which only their sources define.
    friend class ScenePass;
    friend class SceneViewRecording;
    friend class ShadowMapPass;
    friend class VolumeShadowPass;
    friend struct VolumePrepassDrawer;
    friend struct RendererTestAccess;

    // The world's part of a view, for the steps below. Its lists are the
    // last view's, refilled.
    ViewInputs gather_view_inputs(const World& world, const CameraView& view);
    // Takes a recorded view's lists back for the next view to refill.
    void keep_view_lists(ViewInputs& inputs);

    // ---- post-processing (vulkan_post.cpp) ----
    // The view's post plan (the view asks for one), or none.
    std::optional<zuv_post::PostPlan> plan_post(const World& world, const CameraView& view,
                                                std::uint32_t width, std::uint32_t height) const;
    // Scene pass into the post scene target, then the plan's passes ending in
    // the view's target.
    Result<void> record_post_view(const Gfx& gfx, VkCommandBuffer cmd, std::uint32_t slot,
                                  const ViewTarget& target, const CameraView& view,
                                  const World& world, zuv_post::PostPlan& plan, ViewInputs& inputs,
                                  const ShadowMapView& shadow);

    // ---- the game interface (ui_pass.cpp) ----
    // The frame preparation's interface step: uploads the UiFrame's glyph
    // atlas when its version changed.
    void prepare_interface(const Gfx& gfx, const World& world);
    // The interface pass, made on first use; null when it cannot be made
    // (logged once).
    UiPass* interface_pass(const Gfx& gfx);

    // ---- state, by role ----
    zuv_graphics::ShaderModule builtin_module;
    zuv_graphics::DescriptorSetLayout frame_set_layout;
    zuv_graphics::DescriptorSetLayout texture_set_layout;
    zuv_graphics::DescriptorSetLayout water_set_layout;
    zuv_graphics::DescriptorSetLayout grass_set_layout;
    zuv_graphics::PipelineLayout pipeline_layout;
    zuv_graphics::DescriptorPool descriptor_pool;
    zuv_graphics::Sampler sampler;
    Buffer frame_uniforms;
    VkDescriptorSet frame_set = VK_NULL_HANDLE;
    std::uint32_t sample_count = 1;
    bool ray_pipeline_absent = true;
    bool fill_mode_non_solid = false;
    bool ray_tracing_buffers = false;  // mesh buffers also get device-address usages

    std::map<BuiltinMesh, GpuMesh> shape_meshes;
    Image white_texture;
    VkDescriptorSet white_texture_set = VK_NULL_HANDLE;

    // Project files (filled by prepare_frame).
    MaterialShaderCache<MaterialShader> material_shaders;
    ImportedModelCache<GpuMesh> imported_models;
    TextureCache<GpuTexture> textures;

    // World meshes (filled by prepare_frame).
    std::map<Entity, TerrainMeshEntry> terrain_meshes;
    std::map<Entity, GrassHeightsEntry> grass_heights;
    std::map<Entity, DeformedMeshEntry> deformed_meshes;
    std::uint64_t frame_counter = 0;  // prepare_frame calls

    // One "draw instances" buffer per view slot, grown to powers of two.
    std::array<std::optional<Buffer>, kViewSlots> instance_buffers;

    // View recording.
    std::unique_ptr<ShadowMapPass> shadow_map;  // made by the first view
    std::optional<std::uint64_t> view_frame_index;
    // The last view's draw lists and batches, kept so that the next view
    // refills them instead of allocating lists of every item anew.
    struct SpareViewLists {
        DrawLists lists;
        BatchedDraws all_opaque;
        BatchedDraws opaque;
        BatchedDraws casters;
    } spare_view_lists;
    std::uint32_t view_count = 0;
    std::uint64_t view_frames = 0;  // distinct frame indices seen by render_view

    // Post-processing.
    std::unique_ptr<PostRenderer> post_renderer;

    // The game interface, made with the first UiFrame drawn or atlas seen.
    std::unique_ptr<UiPass> ui_pass;
    bool ui_pass_unavailable = false;  // its creation failed (logged once)

    // Ray-traced water.
    std::optional<zuv_radiance::WaterRay> water_ray;
    std::unique_ptr<zuv_radiance::RayScene> ray_scene;
    bool ray_scene_ready = false;
    std::unique_ptr<zuv_radiance::RayPipeline> ray_pipeline;
    std::array<std::optional<Buffer>, 4>
        water_ray_buffers;  // parameters, materials, environment, lights
    std::vector<VkDescriptorSet> ray_set_written;
    zuv_graphics::DescriptorSetLayout ray_set_layout;
    VkDescriptorSet ray_set = VK_NULL_HANDLE;
    bool radiance_written = false;
    // The view frame (view_frames) whose command buffer holds the ray set
    // and camera block written last; 0 before any.
    std::uint64_t ray_set_frame = 0;

    Renderer();

    std::unique_ptr<ScenePass> scene_pass_;
    std::unique_ptr<VolumeShadowPass> volume_shadows_;
    // Timestamps around each frame's views, made by the first view (none
    // without device timestamps).
    std::unique_ptr<FrameTimer> frame_timer_;
    bool frame_timer_tried_ = false;

    // ---- steps of a view and of the frame preparation ----

    // A new set-1 descriptor set: the image view and the shared sampler.
    Result<VkDescriptorSet> create_texture_set(const Gfx& gfx, VkImageView view);

    // ---- ray-traced water (ray_water.cpp) ----
    // The frame preparation's ray-traced water work: the water ray description,
    // the ray scene of the frame and the buffers the water shader reads.
    void prepare_water_ray(const Gfx& gfx, const World& world);
    void prepare_ray_scene(const Gfx& gfx, const World& world);
    void prepare_water_ray_buffers(const Gfx& gfx);
    void release_water_ray_buffers(const Gfx& gfx);
    // Releases the ray scene, the ray pipeline and the water ray buffers.
    void destroy_ray_tracing(const Gfx& gfx);
    // The device, the ray pipeline, this frame's complete ray scene and a
    // water ray description with materials and a ray-casting light: what a
    // view with water needs before it may trace.
    bool water_rays_possible(const Gfx& gfx) const;
    // Writes the view's camera block, the environment and the ray set (the
    // radiance image in GENERAL); false, with ray_set_written emptied, when
    // the buffers, the complete scene or the ray set are missing.
    bool prepare_water_ray_set(const Gfx& gfx, std::uint32_t width, std::uint32_t height,
                               VkImageView radiance, const CameraView& view, const World& world);
    // Records the water rays of one view into `radiance` (outside rendering,
    // after prepare_water_ray_set returned true). The image is in
    // SHADER_READ_ONLY_OPTIMAL afterwards; true when the rays were traced.
    bool trace_water_rays(const Gfx& gfx, VkCommandBuffer cmd, const Image& radiance,
                          std::uint32_t width, std::uint32_t height);

    // Destroys the pipelines and the module of a material shader, keeping
    // the (emptied) tables.
    static void clear_material_pipelines(MaterialShader& material, const Gfx& gfx);

    const Gfx* made_with_ = nullptr;  // until destroy() has run
    // Held while the descriptor pool lives, for releases queued on the
    // context that free sets into it.
    std::shared_ptr<const bool> pool_alive_ = std::make_shared<const bool>(true);
    Result<void> init(const Gfx& gfx);
    Result<void> create_builtin_module(const Gfx& gfx);
    Result<void> create_set_layouts(const Gfx& gfx);
    Result<void> create_pipeline_layout(const Gfx& gfx);
    Result<void> create_pool_and_sampler(const Gfx& gfx);
    Result<void> create_frame_uniforms(const Gfx& gfx);
    Result<void> upload_builtin_shapes(const Gfx& gfx);
    Result<void> create_white_texture(const Gfx& gfx);
    void create_water_ray_pipeline(const Gfx& gfx);
    // Teardown: the caches of world meshes, files and pipelines, then the
    // targets, buffers, pool, layouts and module every frame uses.
    void release_caches();
    void release_frame_objects();

    // Frame preparation steps.
    void prepare_terrain_meshes(const Gfx& gfx, const World& world);
    void prepare_grass_heights(const Gfx& gfx, const World& world);
    // Queues a mesh a frame still in flight may use.
    void retire_mesh(const Gfx& gfx, GpuMesh mesh);
    void prepare_deformed_meshes(const Gfx& gfx, const World& world);
    void prepare_project_files(const Gfx& gfx, World& world);

    // The slot's instance buffer with room for `count` instances, grown to a
    // power of two; null when it cannot be made.
    Buffer* view_instance_buffer(const Gfx& gfx, std::uint32_t slot, std::size_t count);
    // Points the frame set's shadow-map binding at the shadow map pass's image.
    void write_shadow_map_binding(const Gfx& gfx);
    Result<ShadowMapView> record_shadow_map(VkCommandBuffer cmd, std::uint32_t slot,
                                            const CameraView& view, const World& world,
                                            ViewInputs& inputs);
};

// Usage bits of mesh vertex and index buffers.
VkBufferUsageFlags mesh_vertex_usage(bool ray_tracing);
VkBufferUsageFlags mesh_index_usage(bool ray_tracing);

// Uploads a mesh; on failure nothing stays allocated.
Result<GpuMesh> upload_mesh(const Gfx& gfx, std::span<const std::byte> vertices,
                            std::uint32_t vertex_count, std::span<const std::uint32_t> indices,
                            std::string_view label, bool ray_tracing);
void destroy_mesh(const Gfx& gfx, GpuMesh& mesh);

// vkAllocateDescriptorSets for `count` sets of one layout; an empty list
// without a device call when count is 0.
Result<std::vector<VkDescriptorSet>> allocate_descriptor_sets(const Gfx& gfx, VkDescriptorPool pool,
                                                              VkDescriptorSetLayout layout,
                                                              std::uint32_t count);

}  // namespace zuv_render
