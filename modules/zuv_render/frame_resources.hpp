#pragma once
// FrameResources: the state every pass of the renderer shares. What does not
// depend on the scene (the built-in shader module, the descriptor-set and
// pipeline layouts, the descriptor pool, the shared sampler, the frame
// uniforms and their set, the seven built-in shape meshes, a 1 x 1 white
// texture and the device features the passes read) is made by create(); the
// caches of project files and world meshes are filled by the renderer's frame
// preparation and only read by the passes.
//
// The renderer owns one and hands each pass a reference when it makes the
// pass; every pass goes before it. Main thread only.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_render_frame/draw_list.hpp"
#include "zuv_render_frame/file_caches.hpp"
#include "zuv_render_frame/gpu_records.hpp"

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

// The frame uniform buffer: a view in slot v writes its scene Frame record at
// v x 1024, its shadow-map record at 8192 + v x 1024 and its volume pre-pass
// record at 16384 + v x 1024.
inline constexpr VkDeviceSize kFrameUniformsSize = 24576;
inline constexpr VkDeviceSize kFrameSlotStride = 1024;
inline constexpr VkDeviceSize kShadowFrameBase = 8192;
inline constexpr VkDeviceSize kVolumeFrameBase = 16384;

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

class FrameResources {
  public:
    FrameResources();
    FrameResources(const FrameResources&) = delete;
    FrameResources& operator=(const FrameResources&) = delete;
    // The device must have finished every frame that used the resources.
    ~FrameResources() { release(); }

    // Makes the scene-independent objects in order; on a failure the first
    // error is returned and what was made stays for release().
    Result<void> create(const Gfx& gfx);
    // The caches first (their entries own buffers, images, modules and
    // pipelines; their sets go with the pool), then the objects every frame
    // uses. A second call does nothing.
    void release();

    // The mesh of a draw item: a built-in shape, a loaded imported model
    // (only with a project) or the entity's deformed mesh; none for water
    // and for whatever is not there. Never loads.
    DrawMesh find_draw_mesh(const MeshKey& key, const ProjectResources* project) const;
    // The loaded imported model of a project path, or none. Never loads.
    const LoadedModel* model_for_path(const ProjectResources& resources,
                                      std::string_view path) const;
    // The texture set of a project path: the loaded texture's, else the
    // white texture's.
    VkDescriptorSet texture_set_or_white(const std::string& path) const;
    // A new set-1 descriptor set: the image view and the shared sampler.
    Result<VkDescriptorSet> create_texture_set(const Gfx& gfx, VkImageView view) const;

    // ---- made by create() ----
    zuv_graphics::ShaderModule builtin_module;
    // Nearest texels clamped to the edge: the shadow map's filter gathers
    // through it, an immutable sampler of the frame set (binding 3).
    zuv_graphics::Sampler shadow_sampler;
    zuv_graphics::DescriptorSetLayout frame_set_layout;
    zuv_graphics::DescriptorSetLayout texture_set_layout;
    zuv_graphics::DescriptorSetLayout water_set_layout;
    zuv_graphics::DescriptorSetLayout grass_set_layout;
    zuv_graphics::PipelineLayout pipeline_layout;  // sets 0-3 above, the Push block
    zuv_graphics::DescriptorPool descriptor_pool;
    zuv_graphics::Sampler sampler;
    Buffer frame_uniforms;                        // kFrameUniformsSize bytes
    VkDescriptorSet frame_set = VK_NULL_HANDLE;   // binding 1 names the shadow map once made
    std::map<BuiltinMesh, GpuMesh> shape_meshes;  // all seven shapes
    // The seven shapes as shadow maps draw them (weld_positions).
    std::map<BuiltinMesh, GpuMesh> shape_caster_meshes;
    Image white_texture;
    VkDescriptorSet white_texture_set = VK_NULL_HANDLE;
    // Held while the descriptor pool lives, for releases queued on the
    // context that free sets into it.
    std::shared_ptr<const bool> pool_alive = std::make_shared<const bool>(true);

    // ---- the device, as the passes read it ----
    std::uint32_t sample_count = 1;
    bool ray_pipeline_absent = true;
    bool fill_mode_non_solid = false;
    bool ray_tracing_buffers = false;  // mesh buffers also get device-address usages

    // ---- project files (filled by the frame preparation) ----
    MaterialShaderCache<MaterialShader> material_shaders;
    ImportedModelCache<GpuMesh> imported_models;
    TextureCache<GpuTexture> textures;

    // ---- world meshes (filled by the frame preparation) ----
    std::map<Entity, TerrainMeshEntry> terrain_meshes;
    std::map<Entity, GrassHeightsEntry> grass_heights;
    std::map<Entity, DeformedMeshEntry> deformed_meshes;

    // Distinct frame indices the views have been recorded with: what tells
    // a pass whether this frame's command buffer already uses one of its
    // objects.
    std::uint64_t view_frames = 0;

  private:
    Result<void> create_builtin_module(const Gfx& gfx);
    Result<void> create_set_layouts(const Gfx& gfx);
    Result<void> create_pipeline_layout(const Gfx& gfx);
    Result<void> create_pool_and_sampler(const Gfx& gfx);
    Result<void> create_frame_uniforms(const Gfx& gfx);
    Result<void> upload_builtin_shapes(const Gfx& gfx);
    Result<void> create_white_texture(const Gfx& gfx);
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

// A set layout of one descriptor per binding, numbered from 0 in list order.
Result<zuv_graphics::DescriptorSetLayout> make_sequential_set_layout(
    const Gfx& gfx,
    std::initializer_list<std::pair<VkDescriptorType, VkShaderStageFlags>> bindings);

}  // namespace zuv_render
