/*
 * Checks the Vulkan descriptor writes and vertex attributes built from index ranges, field by
 * field and without a device.
 */
#include "zuv_render/detail/vulkan_records.hpp"

#include <gtest/gtest.h>

#include "zuv_base/fatal.hpp"

namespace zuv_render {
namespace {

TEST(VulkanRecords, DescriptorWritesAndInstanceAttributes) {
    std::array<VkDescriptorImageInfo, 3> images{};
    auto writes = build_descriptor_writes(VK_NULL_HANDLE, images, 0, 3);
    ASSERT_EQ(writes.size(), 3u);
    for (std::uint32_t b = 0; b < 3; ++b) {
        EXPECT_EQ(writes[b].sType, 35);
        EXPECT_EQ(writes[b].dstBinding, b);
        EXPECT_EQ(writes[b].descriptorType, 2);
        EXPECT_EQ(writes[b].descriptorCount, 1u);
        // The writes point into the caller's array, which must outlive them.
        EXPECT_EQ(writes[b].pImageInfo, &images[b]);
    }
    // The range ends at 4, past the three images.
    EXPECT_THROW(build_descriptor_writes(VK_NULL_HANDLE, images, 1, 4), zuv_base::Fatal);

    auto attributes = range_to_triples(0, 8);
    ASSERT_EQ(attributes.size(), 8u);
    // Attribute 7 gets location 10 and offset 112.
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(attributes[i].location, i + 3);
        EXPECT_EQ(attributes[i].offset, 16 * i);
        EXPECT_EQ(attributes[i].format, 109);
    }
    EXPECT_TRUE(range_to_triples(4, 4).empty());
}

}  // namespace
}  // namespace zuv_render
