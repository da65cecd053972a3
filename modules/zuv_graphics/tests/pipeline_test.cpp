/*
 * Checks the step from a pipeline description to Vulkan's create info without needing a device.
 * The tests pass fake_create where the real create command would go; it copies what it is given
 * into the shared captured object, and the tests compare that copy with what they asked for. Each
 * call overwrites the copy, so expectations have to come straight after the call they belong to.
 * The builder test takes another path and reads the assembled create info directly. The last test
 * looks only at the blend factors, with no pipeline involved.
 */
#include "zuv_graphics/pipeline.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zuv_graphics {
namespace {

// Copies what the create command is given, as far as the tests look.
struct Captured {
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    std::vector<VkDynamicState> dynamic;
    VkFormat color_format = VK_FORMAT_UNDEFINED;
    // Starts at a value the create info should not hold, so a later check for VK_FORMAT_UNDEFINED
    // can pass only if fake_create really copied that value. The stencil format below follows the
    // same idea.
    VkFormat depth_format = VK_FORMAT_MAX_ENUM;
    VkFormat stencil_format = VK_FORMAT_MAX_ENUM;
    std::string vertex_entry, fragment_entry;
    VkPipelineRasterizationStateCreateInfo raster{};
    VkPipelineDepthStencilStateCreateInfo depth{};
    VkPipelineColorBlendAttachmentState blend{};
    VkSampleCountFlagBits samples{};
    // Non-null from the start, so that the check for a null render pass proves the create info
    // carried null.
    VkRenderPass render_pass = reinterpret_cast<VkRenderPass>(uintptr_t(1));
};
// Holds the last call only. The state structs in it are shallow copies, so their own pointers must
// not be followed once the create call has returned.
Captured captured;
// Shared by the tests in this file. A test that sets an error here has to put VK_SUCCESS back, or
// later pipeline creations fail too.
VkResult result_to_return = VK_SUCCESS;

// Has the signature of vkCreateGraphicsPipelines, so it can be passed in that command's place. The
// arrays behind the create info need to live only as long as the call, which is why they are
// copied into vectors and strings here and not kept as pointers.
VkResult VKAPI_CALL fake_create(VkDevice, VkPipelineCache cache, uint32_t count,
                                const VkGraphicsPipelineCreateInfo* infos,
                                const VkAllocationCallbacks*, VkPipeline* out) {
    EXPECT_EQ(cache, VK_NULL_HANDLE);
    EXPECT_EQ(count, 1u);
    const VkGraphicsPipelineCreateInfo& info = infos[0];
    // Puts the defaults back first, so nothing from an earlier call can satisfy an expectation
    // about this one.
    captured = {};
    const auto* vi = info.pVertexInputState;
    // With a count of zero both ends of the range are equal and the vector ends up empty, which is
    // what the case without layouts checks.
    captured.bindings.assign(vi->pVertexBindingDescriptions,
                             vi->pVertexBindingDescriptions + vi->vertexBindingDescriptionCount);
    captured.attributes.assign(
        vi->pVertexAttributeDescriptions,
        vi->pVertexAttributeDescriptions + vi->vertexAttributeDescriptionCount);
    const auto* dyn = info.pDynamicState;
    captured.dynamic.assign(dyn->pDynamicStates, dyn->pDynamicStates + dyn->dynamicStateCount);
    // The cast takes the head of the pNext chain without searching, so the rendering info has to
    // be the first struct there; the sType check below confirms it.
    const auto* rendering = static_cast<const VkPipelineRenderingCreateInfo*>(info.pNext);
    EXPECT_EQ(rendering->sType, VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
    EXPECT_EQ(rendering->colorAttachmentCount, 1u);
    captured.color_format = rendering->pColorAttachmentFormats[0];
    captured.depth_format = rendering->depthAttachmentFormat;
    captured.stencil_format = rendering->stencilAttachmentFormat;
    // Relies on two stages, vertex first and fragment second. A description without a fragment
    // stage cannot go through this function, so the stencil volume test reads the builder's info
    // instead.
    captured.vertex_entry = info.pStages[0].pName;
    captured.fragment_entry = info.pStages[1].pName;
    captured.raster = *info.pRasterizationState;
    captured.depth = *info.pDepthStencilState;
    captured.blend = info.pColorBlendState->pAttachments[0];
    captured.samples = info.pMultisampleState->rasterizationSamples;
    captured.render_pass = info.renderPass;
    *out = reinterpret_cast<VkPipeline>(uintptr_t(0xbeef));
    // The handle has been written even when this is an error, so the failure test also shows that
    // the caller goes by the result and not by a non-null handle.
    return result_to_return;
}

// Sets only the entry points and the colour format. The tests rely on the other defaults: no
// vertex layout gives no bindings, and no depth format gives VK_FORMAT_UNDEFINED.
PipelineDesc base_desc() {
    PipelineDesc d;
    d.vertex_entry = "vs_main";
    d.fragment_entry = "fs_main";
    d.color_format = VK_FORMAT_R8G8B8A8_SRGB;
    return d;
}

TEST(GraphicsPipeline, VertexBindingsFollowTheLayoutsGiven) {
    // Attributes are location, format and offset. Location 1 is left out and bytes 12 to 23 are
    // unused, so renumbered locations or recomputed offsets would show: the two floats at offset
    // 24 end exactly at the stride of 32.
    VertexLayout vertex{32, {{0, VK_FORMAT_R32G32B32_SFLOAT, 0}, {2, VK_FORMAT_R32G32_SFLOAT, 24}}};
    VertexLayout instance{64, {{5, VK_FORMAT_R32G32B32A32_SFLOAT, 0}}};
    result_to_return = VK_SUCCESS;

    PipelineDesc none = base_desc();
    ASSERT_TRUE(create_graphics_pipeline(fake_create, VK_NULL_HANDLE, none, VK_NULL_HANDLE));
    EXPECT_TRUE(captured.bindings.empty());
    EXPECT_TRUE(captured.attributes.empty());

    // Instance data keeps binding 1 even when there is no vertex layout; it does not move down to
    // 0. Buffers for instances can therefore be bound at the same slot for either kind of
    // pipeline.
    ASSERT_TRUE(
        create_graphics_pipeline(fake_create, VK_NULL_HANDLE, none, VK_NULL_HANDLE, &instance));
    ASSERT_EQ(captured.bindings.size(), 1u);
    EXPECT_EQ(captured.bindings[0].binding, 1u);
    EXPECT_EQ(captured.bindings[0].inputRate, VK_VERTEX_INPUT_RATE_INSTANCE);
    EXPECT_EQ(captured.bindings[0].stride, 64u);
    ASSERT_EQ(captured.attributes.size(), 1u);
    EXPECT_EQ(captured.attributes[0].binding, 1u);
    EXPECT_EQ(captured.attributes[0].location, 5u);

    PipelineDesc both = base_desc();
    both.vertex_layout = vertex;
    ASSERT_TRUE(
        create_graphics_pipeline(fake_create, VK_NULL_HANDLE, both, VK_NULL_HANDLE, &instance));
    ASSERT_EQ(captured.bindings.size(), 2u);
    EXPECT_EQ(captured.bindings[0].binding, 0u);
    EXPECT_EQ(captured.bindings[0].inputRate, VK_VERTEX_INPUT_RATE_VERTEX);
    EXPECT_EQ(captured.bindings[0].stride, 32u);
    // Two vertex attributes come first and the instance attribute last, so index 2 is the one that
    // belongs to binding 1.
    ASSERT_EQ(captured.attributes.size(), 3u);
    EXPECT_EQ(captured.attributes[1].location, 2u);
    EXPECT_EQ(captured.attributes[1].offset, 24u);
    EXPECT_EQ(captured.attributes[1].binding, 0u);
    EXPECT_EQ(captured.attributes[2].binding, 1u);
}

TEST(GraphicsPipeline, FixedStateAndAttachments) {
    result_to_return = VK_SUCCESS;
    PipelineDesc d = base_desc();
    d.vertex_entry = "vs_sky";
    d.depth_format = VK_FORMAT_D32_SFLOAT_S8_UINT;
    d.depth_test = true;
    // Differs from depth_test on purpose of the check: if one flag were used for both, one of the
    // two expectations below would fail.
    d.depth_write = false;
    d.cull_mode = VK_CULL_MODE_BACK_BIT;
    d.samples = VK_SAMPLE_COUNT_4_BIT;
    d.blend = BlendMode::Alpha;
    ASSERT_TRUE(create_graphics_pipeline(fake_create, VK_NULL_HANDLE, d, VK_NULL_HANDLE));
    EXPECT_EQ(captured.vertex_entry, "vs_sky");
    EXPECT_EQ(captured.fragment_entry, "fs_main");
    // Compares whole vectors, so both the order and the absence of further dynamic states matter.
    EXPECT_EQ(captured.dynamic, (std::vector{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR}));
    EXPECT_EQ(captured.color_format, VK_FORMAT_R8G8B8A8_SRGB);
    EXPECT_EQ(captured.depth_format, VK_FORMAT_D32_SFLOAT_S8_UINT);
    // The depth format has stencil bits, yet no stencil format is derived from it on this path.
    EXPECT_EQ(captured.stencil_format, VK_FORMAT_UNDEFINED);
    // Dynamic rendering describes the attachments through the pNext struct, and Vulkan then
    // expects a null render pass.
    EXPECT_EQ(captured.render_pass, VK_NULL_HANDLE);
    EXPECT_EQ(captured.raster.frontFace, VK_FRONT_FACE_COUNTER_CLOCKWISE);
    EXPECT_EQ(captured.raster.cullMode, VkCullModeFlags(VK_CULL_MODE_BACK_BIT));
    EXPECT_EQ(captured.raster.depthClampEnable, VK_FALSE);
    EXPECT_EQ(captured.raster.lineWidth, 1.0f);
    EXPECT_EQ(captured.depth.depthTestEnable, VK_TRUE);
    EXPECT_EQ(captured.depth.depthWriteEnable, VK_FALSE);
    EXPECT_EQ(captured.depth.depthCompareOp, VK_COMPARE_OP_LESS_OR_EQUAL);
    EXPECT_EQ(captured.depth.stencilTestEnable, VK_FALSE);
    EXPECT_EQ(captured.samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(captured.blend.blendEnable, VK_TRUE);

    PipelineDesc no_depth = base_desc();
    ASSERT_TRUE(create_graphics_pipeline(fake_create, VK_NULL_HANDLE, no_depth, VK_NULL_HANDLE));
    EXPECT_EQ(captured.depth_format, VK_FORMAT_UNDEFINED);
}

TEST(GraphicsPipeline, FailureNamesTheStep) {
    result_to_return = VK_ERROR_OUT_OF_HOST_MEMORY;
    auto r = create_graphics_pipeline(fake_create, VK_NULL_HANDLE, base_desc(), VK_NULL_HANDLE);
    // Restored before the assertion, because a failing ASSERT_FALSE leaves the test at once and
    // would leave the error set for the tests after it.
    result_to_return = VK_SUCCESS;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "creating pipeline: A host memory allocation has failed.");
}

// The states only the full description carries, read back from the create
// info the builder assembles: a stencil-only volume pipeline without a
// fragment stage or colour attachment.
TEST(GraphicsPipelineBuilder, StencilClampAndFormatsReachTheCreateInfo) {
    GraphicsPipelineState state;
    state.vertex_entry = "vs_volume";
    state.vertex_layout = VertexLayout{32, {{0, VK_FORMAT_R32G32B32A32_SFLOAT, 0}}};
    state.depth_clamp = true;
    state.depth_test = true;
    state.depth_compare = VK_COMPARE_OP_LESS;
    state.stencil_test = true;
    // Front and back get different operations, so swapping them would be noticed.
    state.stencil_front.passOp = VK_STENCIL_OP_INCREMENT_AND_WRAP;
    state.stencil_back.passOp = VK_STENCIL_OP_DECREMENT_AND_WRAP;
    state.max_depth_bounds = 1.0f;
    state.depth_format = VK_FORMAT_D32_SFLOAT_S8_UINT;
    state.stencil_format = VK_FORMAT_D32_SFLOAT_S8_UINT;
    // A named local, so the builder outlives the reference to its create info and the structs read
    // through it.
    const GraphicsPipelineBuilder builder(state);
    const VkGraphicsPipelineCreateInfo& info = builder.info();

    EXPECT_EQ(info.stageCount, 1u);
    EXPECT_STREQ(info.pStages[0].pName, "vs_volume");
    EXPECT_EQ(info.pRasterizationState->depthClampEnable, VK_TRUE);
    const VkPipelineDepthStencilStateCreateInfo& depth = *info.pDepthStencilState;
    EXPECT_EQ(depth.depthCompareOp, VK_COMPARE_OP_LESS);
    EXPECT_EQ(depth.stencilTestEnable, VK_TRUE);
    EXPECT_EQ(depth.front.passOp, VK_STENCIL_OP_INCREMENT_AND_WRAP);
    EXPECT_EQ(depth.back.passOp, VK_STENCIL_OP_DECREMENT_AND_WRAP);
    EXPECT_EQ(depth.maxDepthBounds, 1.0f);
    // No colour format was set, so the blend state and the rendering info must both count zero
    // attachments.
    EXPECT_EQ(info.pColorBlendState->attachmentCount, 0u);
    const auto* rendering = static_cast<const VkPipelineRenderingCreateInfo*>(info.pNext);
    EXPECT_EQ(rendering->colorAttachmentCount, 0u);
    EXPECT_EQ(rendering->stencilAttachmentFormat, VK_FORMAT_D32_SFLOAT_S8_UINT);
    ASSERT_EQ(info.pVertexInputState->vertexAttributeDescriptionCount, 1u);
    EXPECT_EQ(info.pVertexInputState->pVertexAttributeDescriptions[0].binding, 0u);
}

TEST(BlendModes, FactorsPerMode) {
    // Take a source colour of 0.8 with alpha 0.25 over a destination colour of 0.4. Alpha gives
    // 0.8 * 0.25 + 0.4 * 0.75 = 0.5. Premultiplied expects the source already scaled to 0.2 and
    // gives 0.2 + 0.4 * 0.75 = 0.5 as well. Opaque has blending off, so Vulkan ignores its zero
    // factors and writes the source unchanged.
    struct Case {
        BlendMode mode;
        VkBool32 enabled;
        VkBlendFactor src_color, dst_color, src_alpha, dst_alpha;
    } cases[] = {
        {BlendMode::Opaque, VK_FALSE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO,
         VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO},
        {BlendMode::Alpha, VK_TRUE, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
         VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
        {BlendMode::Premultiplied, VK_TRUE, VK_BLEND_FACTOR_ONE,
         VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
         VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
    };
    for (const Case& c : cases) {
        auto s = blend_attachment(c.mode);
        EXPECT_EQ(s.blendEnable, c.enabled);
        EXPECT_EQ(s.srcColorBlendFactor, c.src_color);
        EXPECT_EQ(s.dstColorBlendFactor, c.dst_color);
        EXPECT_EQ(s.srcAlphaBlendFactor, c.src_alpha);
        EXPECT_EQ(s.dstAlphaBlendFactor, c.dst_alpha);
        EXPECT_EQ(s.colorBlendOp, VK_BLEND_OP_ADD);
        EXPECT_EQ(s.alphaBlendOp, VK_BLEND_OP_ADD);
        // All four channels, for Opaque too: the write mask applies even when blending is off.
        EXPECT_EQ(s.colorWriteMask, 0xfu);
    }
}

}  // namespace
}  // namespace zuv_graphics
