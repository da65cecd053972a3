/*
 * Turns half-open number ranges into lists of Vulkan structs: sampled-image writes for a
 * descriptor set, and four-float vertex attributes on the instance binding.
 */
#include "zuv_render/detail/vulkan_records.hpp"

#include "zuv_base/fatal.hpp"

namespace zuv_render {

std::vector<VkWriteDescriptorSet> build_descriptor_writes(
    VkDescriptorSet set, const std::array<VkDescriptorImageInfo, 3>& images, std::uint32_t start,
    std::uint32_t end) {
    // An empty or reversed range passes even when end exceeds the array, since the loop then never
    // indexes images.
    if (end > images.size() && end > start) {
        zuv_base::fatal("descriptor binding range {}..{} passes the {} scene images", start, end,
                        images.size());
    }
    std::vector<VkWriteDescriptorSet> out;
    for (std::uint32_t b = start; b < end; ++b) {
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.pNext = nullptr;
        write.dstSet = set;
        write.dstBinding = b;
        write.dstArrayElement = 0;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        // The write points into the caller's array, so images has to outlive the descriptor update
        // that consumes it.
        write.pImageInfo = &images[b];
        write.pBufferInfo = nullptr;
        write.pTexelBufferView = nullptr;
        out.push_back(write);
    }
    return out;
}

std::vector<VkVertexInputAttributeDescription> range_to_triples(std::uint32_t start,
                                                                std::uint32_t end) {
    std::vector<VkVertexInputAttributeDescription> out;
    for (std::uint32_t i = start; i < end; ++i) {
        // Range 0..4 gives locations 3 to 6 at byte offsets 0, 16, 32 and 48.
        out.push_back(VkVertexInputAttributeDescription{i + 3, kInstanceBinding,
                                                        VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i});
    }
    return out;
}

}  // namespace zuv_render
