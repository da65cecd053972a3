/*
 * Wraps the device commands in Gfx for creating Vulkan objects, handling descriptor sets and
 * reading back queries. The make_ functions call the create command and put the new handle in a
 * wrapper type built from gfx, while create_graphics_pipeline and the set allocators return raw
 * handles. Descriptor work runs in order: make a layout and a pool, allocate sets, build entries
 * with descriptor_write, pass them to write_sets, and finally call free_sets or reset_pool. Most
 * failures come back as a Result; the two functions that take a Vulkan pipeline create info return
 * the bare VkResult.
 */
#include "zuv_graphics/device_objects.hpp"

namespace zuv_graphics {

Result<PipelineLayout> make_pipeline_layout(const Gfx& gfx,
                                            const VkPipelineLayoutCreateInfo& info) {
    VkPipelineLayout made = VK_NULL_HANDLE;
    // On failure this returns the error, so the wrapper below is built only after a successful
    // create. The other make_ functions using the macro follow the same pattern.
    ZUV_VK_TRY(gfx.vk.CreatePipelineLayout(gfx.device, &info, nullptr, &made));
    return PipelineLayout(gfx, made);
}

Result<DescriptorSetLayout> make_set_layout(const Gfx& gfx,
                                            const VkDescriptorSetLayoutCreateInfo& info) {
    VkDescriptorSetLayout made = VK_NULL_HANDLE;
    ZUV_VK_TRY(gfx.vk.CreateDescriptorSetLayout(gfx.device, &info, nullptr, &made));
    return DescriptorSetLayout(gfx, made);
}

Result<DescriptorPool> make_descriptor_pool(const Gfx& gfx,
                                            const VkDescriptorPoolCreateInfo& info) {
    VkDescriptorPool made = VK_NULL_HANDLE;
    ZUV_VK_TRY(gfx.vk.CreateDescriptorPool(gfx.device, &info, nullptr, &made));
    return DescriptorPool(gfx, made);
}

Result<Sampler> make_sampler(const Gfx& gfx, const VkSamplerCreateInfo& info) {
    VkSampler made = VK_NULL_HANDLE;
    ZUV_VK_TRY(gfx.vk.CreateSampler(gfx.device, &info, nullptr, &made));
    return Sampler(gfx, made);
}

VkSamplerCreateInfo sampler_info(VkFilter filter, VkSamplerAddressMode address, float max_lod) {
    auto si = vk_struct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    si.magFilter = filter;
    si.minFilter = filter;
    // Mip levels are blended for any filter other than nearest, so a linear sampler also
    // interpolates between levels.
    si.mipmapMode = filter == VK_FILTER_NEAREST ? VK_SAMPLER_MIPMAP_MODE_NEAREST
                                                : VK_SAMPLER_MIPMAP_MODE_LINEAR;
    si.addressModeU = address;
    si.addressModeV = address;
    si.addressModeW = address;
    si.minLod = 0.0f;
    // A max_lod of 0 confines sampling to the base level, since minLod is 0 as well.
    si.maxLod = max_lod;
    return si;
}

// Vulkan leaves the queries of a new pool uninitialised; each has to be reset before its first
// use.
Result<QueryPool> make_query_pool(const Gfx& gfx, const VkQueryPoolCreateInfo& info) {
    VkQueryPool made = VK_NULL_HANDLE;
    ZUV_VK_TRY(gfx.vk.CreateQueryPool(gfx.device, &info, nullptr, &made));
    return QueryPool(gfx, made);
}

namespace {

// One pipeline through the device's graphics or compute create command.
template <typename Create, typename Info>
std::expected<Pipeline, VkResult> make_one_pipeline(const Gfx& gfx, Create create,
                                                    const Info& info) {
    VkPipeline made = VK_NULL_HANDLE;
    // Only negative codes are errors in Vulkan. The null handle in second place is the pipeline
    // cache, so nothing is reused between calls through a cache object.
    if (VkResult r = create(gfx.device, VK_NULL_HANDLE, 1, &info, nullptr, &made); r < 0)
        return std::unexpected(r);
    return Pipeline(gfx, made);
}

}  // namespace

std::expected<Pipeline, VkResult> make_graphics_pipeline(const Gfx& gfx,
                                                         const VkGraphicsPipelineCreateInfo& info) {
    // The graphics and compute commands differ only in their info type, which is why one template
    // serves both.
    return make_one_pipeline(gfx, gfx.vk.CreateGraphicsPipelines, info);
}

std::expected<Pipeline, VkResult> make_compute_pipeline(const Gfx& gfx,
                                                        const VkComputePipelineCreateInfo& info) {
    return make_one_pipeline(gfx, gfx.vk.CreateComputePipelines, info);
}

Result<VkPipeline> create_graphics_pipeline(const Gfx& gfx, const PipelineDesc& desc,
                                            VkShaderModule fragment_module,
                                            const VertexLayout* instance_layout) {
    // Resolves to the overload that takes the create command and the device, so this is no
    // recursion. The caller owns the raw pipeline it gets and has to destroy it.
    return create_graphics_pipeline(gfx.vk.CreateGraphicsPipelines, gfx.device, desc,
                                    fragment_module, instance_layout);
}

Result<Pipeline> make_pipeline(const Gfx& gfx, const PipelineDesc& desc,
                               VkShaderModule fragment_module,
                               const VertexLayout* instance_layout) {
    auto made = create_graphics_pipeline(gfx.vk.CreateGraphicsPipelines, gfx.device, desc,
                                         fragment_module, instance_layout);
    if (!made) return std::unexpected(std::move(made.error()));
    return Pipeline(gfx, *made);
}

Result<ShaderModule> make_shader_module(const Gfx& gfx, std::string_view text,
                                        std::string_view label) {
    auto made = gfx.create_shader_module(text, label);
    if (!made) return std::unexpected(std::move(made.error()));
    return ShaderModule(gfx, *made);
}

Result<std::vector<VkDescriptorSet>> allocate_sets(const Gfx& gfx, VkDescriptorPool pool,
                                                   VkDescriptorSetLayout layout,
                                                   std::uint32_t count) {
    std::vector<VkDescriptorSet> sets(count, VK_NULL_HANDLE);
    // Vulkan does not accept an allocation of zero sets, so an empty request ends here with an
    // empty vector.
    if (count == 0) return sets;
    // Vulkan reads one layout per set, so the same handle is repeated: a count of 3 needs three
    // entries. The vector has to live until the allocate call.
    std::vector<VkDescriptorSetLayout> layouts(count, layout);
    auto info =
        vk_struct<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    info.descriptorPool = pool;
    info.descriptorSetCount = count;
    info.pSetLayouts = layouts.data();
    ZUV_VK_TRY(gfx.vk.AllocateDescriptorSets(gfx.device, &info, sets.data()));
    return sets;
}

Result<VkDescriptorSet> allocate_set(const Gfx& gfx, VkDescriptorPool pool,
                                     VkDescriptorSetLayout layout) {
    auto info =
        vk_struct<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    info.descriptorPool = pool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    ZUV_VK_TRY(gfx.vk.AllocateDescriptorSets(gfx.device, &info, &set));
    return set;
}

// Vulkan requires the pool to have been created with
// VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT. Null entries are skipped, and a failure stops
// the loop with the earlier sets already freed. The caller's handles are not cleared and must not
// be used again.
Result<void> free_sets(const Gfx& gfx, VkDescriptorPool pool,
                       std::span<const VkDescriptorSet> sets) {
    for (VkDescriptorSet set : sets) {
        if (set != VK_NULL_HANDLE) ZUV_VK_TRY(gfx.vk.FreeDescriptorSets(gfx.device, pool, 1, &set));
    }
    return {};
}

void reset_pool(const Gfx& gfx, VkDescriptorPool pool) {
    // Returns every set of the pool at once and needs no special pool flag. The GPU must have
    // finished with those sets.
    gfx.vk.ResetDescriptorPool(gfx.device, pool, 0);
}

void write_sets(const Gfx& gfx, std::span<const VkWriteDescriptorSet> writes) {
    // The image and buffer infos are read during this call, so they have to stay alive until here
    // and may go afterwards.
    gfx.vk.UpdateDescriptorSets(gfx.device, static_cast<std::uint32_t>(writes.size()),
                                writes.data(), 0, nullptr);
}

namespace {
VkWriteDescriptorSet one_descriptor(VkDescriptorSet set, std::uint32_t binding,
                                    VkDescriptorType type) {
    auto write = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstSet = set;
    write.dstBinding = binding;
    write.descriptorCount = 1;
    write.descriptorType = type;
    return write;
}
}  // namespace

VkWriteDescriptorSet descriptor_write(VkDescriptorSet set, std::uint32_t binding,
                                      VkDescriptorType type, const VkDescriptorImageInfo* image) {
    VkWriteDescriptorSet write = one_descriptor(set, binding, type);
    // Only the pointer is stored. A temporary info that dies before write_sets would leave it
    // dangling.
    write.pImageInfo = image;
    return write;
}

VkWriteDescriptorSet descriptor_write(VkDescriptorSet set, std::uint32_t binding,
                                      VkDescriptorType type, const VkDescriptorBufferInfo* buffer) {
    VkWriteDescriptorSet write = one_descriptor(set, binding, type);
    // The pointer type picks the overload, and the descriptor type has to agree with it: Vulkan
    // reads pBufferInfo for uniform and storage buffers and pImageInfo for images and samplers.
    write.pBufferInfo = buffer;
    return write;
}

bool read_queries(const Gfx& gfx, VkQueryPool pool, std::uint32_t first,
                  std::span<std::uint64_t> results) {
    // Each query takes one 64-bit slot, so four results ask for 32 bytes with a stride of 8. No
    // wait flag is passed, so the call does not block on unfinished queries.
    const VkResult read = gfx.vk.GetQueryPoolResults(
        gfx.device, pool, first, static_cast<std::uint32_t>(results.size()), results.size_bytes(),
        results.data(), sizeof(std::uint64_t), VK_QUERY_RESULT_64_BIT);
    // VK_NOT_READY is a positive code, so a test for negative values would miss it. On false the
    // results must not be used.
    return read == VK_SUCCESS;
}

VkDeviceAddress buffer_address(const Gfx& gfx, VkBuffer buffer) {
    // Vulkan requires the buffer to have the shader device address usage and its memory to carry
    // the device address flag, which GpuAllocator adds when buffer_device_address is set.
    auto info = vk_struct<VkBufferDeviceAddressInfo>(VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO);
    info.buffer = buffer;
    return gfx.vk.GetBufferDeviceAddress(gfx.device, &info);
}

}  // namespace zuv_graphics
