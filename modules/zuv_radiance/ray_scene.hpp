#pragma once
// The ray-tracing pipeline of the water lighting with its shader binding
// table, and the acceleration structures of the scene it traces against.
// Everything here is made only on devices with the ray-tracing pipeline
// path; elsewhere the renderer draws water without ray-traced lighting.
//
// Nothing GPU-side is released by dropping a record: the owner calls
// RayScene::destroy or destroy_ray_pipeline once the GPU is done with it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_graphics/gfx.hpp"

namespace zuv_radiance {

using zuv_base::Result;
using zuv_graphics::Buffer;
using zuv_graphics::Gfx;

// Commands of the two extensions, fetched by name from the device. X(Name)
// stands for vkName.
#define ZUV_RAY_PIPELINE_COMMANDS(X)                   \
    X(CmdTraceRaysKHR)                                 \
    X(CreateRayTracingPipelinesKHR)                    \
    X(GetRayTracingShaderGroupHandlesKHR)              \
    X(GetRayTracingCaptureReplayShaderGroupHandlesKHR) \
    X(CmdTraceRaysIndirectKHR)                         \
    X(GetRayTracingShaderGroupStackSizeKHR)            \
    X(CmdSetRayTracingPipelineStackSizeKHR)

#define ZUV_ACCELERATION_STRUCTURE_COMMANDS(X) \
    X(CreateAccelerationStructureKHR)          \
    X(DestroyAccelerationStructureKHR)         \
    X(GetAccelerationStructureBuildSizesKHR)   \
    X(CmdBuildAccelerationStructuresKHR)       \
    X(GetAccelerationStructureDeviceAddressKHR)

#define ZUV_RAY_DECLARE_MEMBER(name) PFN_vk##name name = nullptr;
struct RayPipelineCommands {
    ZUV_RAY_PIPELINE_COMMANDS(ZUV_RAY_DECLARE_MEMBER)
    // Core commands the dispatch records, looked up with the others so that
    // the dispatch needs nothing but the pipeline state.
    PFN_vkCmdBindPipeline CmdBindPipeline = nullptr;
    PFN_vkCmdBindDescriptorSets CmdBindDescriptorSets = nullptr;
};
struct AccelerationStructureCommands {
    ZUV_ACCELERATION_STRUCTURE_COMMANDS(ZUV_RAY_DECLARE_MEMBER)
};
#undef ZUV_RAY_DECLARE_MEMBER

// "Vulkan command vk{} is missing" when the device does not offer one.
Result<RayPipelineCommands> load_ray_pipeline_commands(const Gfx& gfx);
Result<AccelerationStructureCommands> load_acceleration_structure_commands(const Gfx& gfx);

// ---- shader binding table ----

// Byte layout of the table: ray generation at 0, then miss, then hit, each
// one handle of `stride` bytes.
struct SbtLayout {
    VkDeviceSize stride = 0;
    VkDeviceSize miss_offset = 0;
    VkDeviceSize hit_offset = 0;
    VkDeviceSize size = 0;
    bool operator==(const SbtLayout&) const = default;
};

// Alignments of 0 count as 1.
SbtLayout sbt_layout(std::uint32_t handle_size, std::uint32_t handle_alignment,
                     std::uint32_t base_alignment);

// The four regions of a dispatch over a table at `address`; callable empty.
struct SbtRegions {
    VkStridedDeviceAddressRegionKHR raygen{};
    VkStridedDeviceAddressRegionKHR miss{};
    VkStridedDeviceAddressRegionKHR hit{};
    VkStridedDeviceAddressRegionKHR callable{};
};
SbtRegions sbt_regions(const SbtLayout& layout, VkDeviceAddress address);

// The checks a compiled ray shader passes before a module is made from it:
// "{stage} shader is not SPIR-V" for an empty list or a wrong magic number;
// "{stage} shader requires the geometryShader feature" when it declares the
// Geometry capability and the device lacks the feature.
Result<void> check_ray_shader_words(std::span<const std::uint32_t> words, std::string_view stage,
                                    bool geometry_shader);

// ---- the pipeline ----

struct RayPipeline {
    RayPipelineCommands commands;
    VkShaderModule raygen = VK_NULL_HANDLE;
    VkShaderModule miss = VK_NULL_HANDLE;
    VkShaderModule closest_hit = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    Buffer sbt;  // "ray shader binding table"
    SbtRegions regions;
};

// Destroys the table buffer, the pipeline, the pipeline layout and the three
// modules, in that order, and leaves the record empty.
void destroy_ray_pipeline(const Gfx& gfx, RayPipeline& pipeline);

// ---- build inputs ----

// One bottom-level geometry: indexed triangles with u32 indices and an
// R32G32B32_SFLOAT position at the start of each vertex.
struct GeometryRecord {
    std::uint64_t vertex_address = 0;
    std::uint64_t vertex_stride = 0;
    std::uint64_t index_address = 0;
    std::uint32_t max_vertex = 0;  // highest vertex index
    std::uint32_t triangle_count = 0;
    bool operator==(const GeometryRecord&) const = default;
};
static_assert(sizeof(GeometryRecord) == 32);

// A 3 x 4 row-major instance placement (Vulkan's transform-matrix layout).
struct InstanceTransform {
    std::array<float, 12> rows{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    bool operator==(const InstanceTransform&) const = default;
};
static_assert(sizeof(InstanceTransform) == 48);

// "ray BLAS {index} has incomplete geometry" for a record without triangles
// or without a vertex stride.
Result<void> check_geometry(const GeometryRecord& record, std::size_t index);
// "TLAS transform count must match BLAS count".
Result<void> check_instance_count(std::size_t transforms, std::size_t structures);
// Instance `index` of the top level: custom index `index`, mask 0xFF,
// record offset 0, facing cull disabled, referring to `structure`.
VkAccelerationStructureInstanceKHR make_instance(const InstanceTransform& transform,
                                                 std::uint32_t index, VkDeviceAddress structure);

// ---- the scene ----

struct AccelerationStructure {
    VkAccelerationStructureKHR handle = VK_NULL_HANDLE;
    VkDeviceAddress address = 0;
    Buffer storage;
};

struct TopLevelStructure {
    AccelerationStructure structure;
    Buffer instances;  // "ray TLAS instances"
};

struct RayScene {
    AccelerationStructureCommands commands;
    std::vector<AccelerationStructure> blas;
    std::optional<TopLevelStructure> tlas;

    // An empty scene with the acceleration-structure commands loaded.
    static Result<RayScene> open(const Gfx& gfx);

    // Compiles the ray shaders and creates the pipeline over the given set
    // layouts, with its binding table.
    static Result<RayPipeline> new_pipeline(const Gfx& gfx, const VkDescriptorSetLayout* layouts,
                                            std::uint32_t layout_count);

    // Records the dispatch of width x height rays with the sets bound from
    // set 0. "ray dispatch has incomplete descriptors or extent" (nothing
    // recorded) without sets or with an empty extent.
    static Result<void> trace_rays(const RayPipeline& pipeline, VkCommandBuffer cmd,
                                   const VkDescriptorSet* sets, std::uint32_t set_count,
                                   std::uint32_t width, std::uint32_t height);

    // Rebuilds the bottom level from scratch, one structure per record, each
    // built and waited for on its own. On a failure the structures built
    // before it stay.
    Result<void> build_blas(const Gfx& gfx, std::span<const GeometryRecord> geometries);
    // Replaces the top level: one instance per bottom-level structure.
    Result<void> build_tlas(const Gfx& gfx, std::span<const InstanceTransform> transforms);

    // Destroys every structure and leaves the scene empty (buildable again).
    void destroy(const Gfx& gfx);
};

}  // namespace zuv_radiance
