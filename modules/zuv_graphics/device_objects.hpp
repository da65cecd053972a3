#pragma once
// Making device objects and writing descriptor sets, for the code above the
// device layer. Every object comes back as a Handle, so its owner releases
// it by dropping it; descriptor sets belong to their pool.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_graphics/pipeline.hpp"

namespace zuv_graphics {

Result<PipelineLayout> make_pipeline_layout(const Gfx& gfx, const VkPipelineLayoutCreateInfo& info);
Result<DescriptorSetLayout> make_set_layout(const Gfx& gfx,
                                            const VkDescriptorSetLayoutCreateInfo& info);
Result<DescriptorPool> make_descriptor_pool(const Gfx& gfx, const VkDescriptorPoolCreateInfo& info);
Result<Sampler> make_sampler(const Gfx& gfx, const VkSamplerCreateInfo& info);
// A sampler's description: `filter` for magnifying, minifying and between
// levels, `address` on every axis, levels 0 to `max_lod`, no anisotropy,
// comparison or bias.
VkSamplerCreateInfo sampler_info(VkFilter filter, VkSamplerAddressMode address, float max_lod);
Result<QueryPool> make_query_pool(const Gfx& gfx, const VkQueryPoolCreateInfo& info);
// Pipelines fail with the bare result code, so callers can word the error.
std::expected<Pipeline, VkResult> make_graphics_pipeline(const Gfx& gfx,
                                                         const VkGraphicsPipelineCreateInfo& info);
std::expected<Pipeline, VkResult> make_compute_pipeline(const Gfx& gfx,
                                                        const VkComputePipelineCreateInfo& info);
// The raw pipeline of the compact description, for owners that wrap it.
Result<VkPipeline> create_graphics_pipeline(const Gfx& gfx, const PipelineDesc& desc,
                                            VkShaderModule fragment_module,
                                            const VertexLayout* instance_layout = nullptr);
// A pipeline of the compact description (see create_graphics_pipeline).
Result<Pipeline> make_pipeline(const Gfx& gfx, const PipelineDesc& desc,
                               VkShaderModule fragment_module,
                               const VertexLayout* instance_layout = nullptr);
// A shader module of a GLSL program text (see Gfx::create_shader_module).
Result<ShaderModule> make_shader_module(const Gfx& gfx, std::string_view text,
                                        std::string_view label);

// `count` sets of one layout from `pool`; an empty list without a device
// call when count is 0.
Result<std::vector<VkDescriptorSet>> allocate_sets(const Gfx& gfx, VkDescriptorPool pool,
                                                   VkDescriptorSetLayout layout,
                                                   std::uint32_t count);
Result<VkDescriptorSet> allocate_set(const Gfx& gfx, VkDescriptorPool pool,
                                     VkDescriptorSetLayout layout);
// Gives sets back to a pool made with FREE_DESCRIPTOR_SET; null sets are
// skipped.
Result<void> free_sets(const Gfx& gfx, VkDescriptorPool pool,
                       std::span<const VkDescriptorSet> sets);
inline Result<void> free_set(const Gfx& gfx, VkDescriptorPool pool, VkDescriptorSet set) {
    return free_sets(gfx, pool, std::span(&set, 1));
}
// Returns every set of the pool to it.
void reset_pool(const Gfx& gfx, VkDescriptorPool pool);
void write_sets(const Gfx& gfx, std::span<const VkWriteDescriptorSet> writes);
// A write of the one descriptor at `binding` of `set`, from `image` or
// `buffer` (which must outlive it).
VkWriteDescriptorSet descriptor_write(VkDescriptorSet set, std::uint32_t binding,
                                      VkDescriptorType type, const VkDescriptorImageInfo* image);
VkWriteDescriptorSet descriptor_write(VkDescriptorSet set, std::uint32_t binding,
                                      VkDescriptorType type, const VkDescriptorBufferInfo* buffer);

// Copies `results.size()` 64-bit query results from `first` on; false when
// they are not all available.
bool read_queries(const Gfx& gfx, VkQueryPool pool, std::uint32_t first,
                  std::span<std::uint64_t> results);

// The device address of a buffer made with SHADER_DEVICE_ADDRESS usage.
VkDeviceAddress buffer_address(const Gfx& gfx, VkBuffer buffer);

}  // namespace zuv_graphics
