#include "zuv_graphics/pipeline.hpp"

#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/shader.hpp"

namespace zuv_graphics {

VkPipelineColorBlendAttachmentState blend_attachment(BlendMode mode) {
    VkPipelineColorBlendAttachmentState s{};
    s.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                       VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    s.colorBlendOp = VK_BLEND_OP_ADD;
    s.alphaBlendOp = VK_BLEND_OP_ADD;
    switch (mode) {
        case BlendMode::Opaque:
            s.blendEnable = VK_FALSE;
            break;
        case BlendMode::Alpha:
            s.blendEnable = VK_TRUE;
            s.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
            s.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            s.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            s.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            break;
        case BlendMode::Premultiplied:
            s.blendEnable = VK_TRUE;
            s.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
            s.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            s.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            s.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            break;
    }
    return s;
}

Result<VkPipeline> create_graphics_pipeline(PFN_vkCreateGraphicsPipelines create, VkDevice device,
                                            const PipelineDesc& desc,
                                            VkShaderModule fragment_module,
                                            const VertexLayout* instance_layout) {
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0] = vk_struct<VkPipelineShaderStageCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = desc.vertex_module;
    stages[0].pName = desc.vertex_entry;
    stages[1] = vk_struct<VkPipelineShaderStageCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment_module;
    stages[1].pName = desc.fragment_entry;
    const bool fragment = desc.fragment_entry != nullptr;
    const bool color = desc.color_format != VK_FORMAT_UNDEFINED;

    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    auto add_layout = [&](const VertexLayout& layout, uint32_t binding, VkVertexInputRate rate) {
        bindings.push_back({binding, layout.stride, rate});
        for (const VertexAttribute& a : layout.attributes) {
            attributes.push_back({a.location, binding, a.format, a.offset});
        }
    };
    if (desc.vertex_layout) add_layout(*desc.vertex_layout, 0, VK_VERTEX_INPUT_RATE_VERTEX);
    if (instance_layout) add_layout(*instance_layout, 1, VK_VERTEX_INPUT_RATE_INSTANCE);
    auto vertex_input = vk_struct<VkPipelineVertexInputStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
    vertex_input.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
    vertex_input.pVertexBindingDescriptions = bindings.data();
    vertex_input.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertex_input.pVertexAttributeDescriptions = attributes.data();

    auto assembly = vk_struct<VkPipelineInputAssemblyStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
    assembly.topology = desc.topology;
    assembly.primitiveRestartEnable = VK_FALSE;

    auto viewport = vk_struct<VkPipelineViewportStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    auto raster = vk_struct<VkPipelineRasterizationStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
    raster.depthClampEnable = VK_FALSE;
    raster.rasterizerDiscardEnable = VK_FALSE;
    raster.polygonMode = desc.polygon_mode;
    raster.cullMode = desc.cull_mode;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.depthBiasEnable = VK_FALSE;
    raster.lineWidth = 1.0f;

    auto multisample = vk_struct<VkPipelineMultisampleStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
    multisample.rasterizationSamples = desc.samples;

    auto depth = vk_struct<VkPipelineDepthStencilStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
    depth.depthTestEnable = desc.depth_test;
    depth.depthWriteEnable = desc.depth_write;
    depth.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;

    VkPipelineColorBlendAttachmentState attachment = blend_attachment(desc.blend);
    auto blend = vk_struct<VkPipelineColorBlendStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
    blend.logicOpEnable = VK_FALSE;
    blend.attachmentCount = color ? 1 : 0;
    blend.pAttachments = color ? &attachment : nullptr;

    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    auto dynamic = vk_struct<VkPipelineDynamicStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;

    auto rendering =
        vk_struct<VkPipelineRenderingCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
    rendering.viewMask = 0;
    rendering.colorAttachmentCount = color ? 1 : 0;
    rendering.pColorAttachmentFormats = color ? &desc.color_format : nullptr;
    rendering.depthAttachmentFormat = desc.depth_format.value_or(VK_FORMAT_UNDEFINED);
    rendering.stencilAttachmentFormat = VK_FORMAT_UNDEFINED;

    auto info =
        vk_struct<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
    info.pNext = &rendering;
    info.stageCount = fragment ? 2 : 1;
    info.pStages = stages;
    info.pVertexInputState = &vertex_input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = desc.layout;
    info.renderPass = VK_NULL_HANDLE;
    info.basePipelineIndex = -1;

    VkPipeline pipeline = VK_NULL_HANDLE;
    if (VkResult r = create(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline); r < 0) {
        return std::unexpected(vk_error(r).with_context("creating pipeline"));
    }
    return pipeline;
}

Result<VkShaderModule> Gfx::create_shader_module_from_words(std::span<const uint32_t> words) const {
    auto info = vk_struct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    info.codeSize = words.size() * 4;
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    ZUV_VK_TRY(vk.CreateShaderModule(device, &info, nullptr, &module));
    return module;
}

Result<VkShaderModule> Gfx::create_shader_module(std::string_view text,
                                                 std::string_view label) const {
    auto words = compile_shader(text, label);
    if (!words) return std::unexpected(std::move(words.error()));
    return create_shader_module_from_words(*words);
}

}  // namespace zuv_graphics
