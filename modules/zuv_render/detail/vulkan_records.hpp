#pragma once
// Vulkan records the renderer's pipelines and descriptor sets are built from.

#include <array>
#include <cstdint>
#include <vector>

#include <vulkan/vulkan_core.h>

namespace zuv_render {

// One sampled-image write per binding of start..end; the records point into
// `images`, which must outlive them. A range past the third image is a
// broken invariant.
std::vector<VkWriteDescriptorSet> build_descriptor_writes(
    VkDescriptorSet set, const std::array<VkDescriptorImageInfo, 3>& images, std::uint32_t start,
    std::uint32_t end);

// The binding the instanced pipelines feed their 128-byte instance records on.
inline constexpr std::uint32_t kInstanceBinding = 1;

// Per-instance attributes: location i + 3, four f32 (format 109), offset 16 i.
std::vector<VkVertexInputAttributeDescription> range_to_triples(std::uint32_t start,
                                                                std::uint32_t end);

}  // namespace zuv_render
