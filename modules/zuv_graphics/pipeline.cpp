/*
 * Turns pipeline descriptions and shader code into Vulkan objects. A PipelineDesc is first
 * flattened into a GraphicsPipelineState, from which GraphicsPipelineBuilder fills a set of linked
 * create-info structures, and create_graphics_pipeline hands these to the driver. The structures
 * point at one another inside the builder, so it has to outlive the creation call. Shader modules
 * take a separate path: GLSL text is compiled to words, and words become a module. Callers receive
 * raw handles and have to release them.
 */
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
            // The blend factors stay zero here; they are ignored while blending is off.
            s.blendEnable = VK_FALSE;
            break;
        case BlendMode::Alpha:
            s.blendEnable = VK_TRUE;
            s.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
            s.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            // Alpha is not weighted by itself: 0.25 over a stored 0.5 gives 0.25 + 0.375 = 0.625.
            // With SRC_ALPHA the source would count as only 0.0625.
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

// The fragment module comes as its own argument, so one description can serve several fragment
// shaders. State that is not assigned here, such as stencil, depth compare and depth clamp, keeps
// the defaults of GraphicsPipelineState.
GraphicsPipelineState pipeline_state(const PipelineDesc& desc, VkShaderModule fragment_module,
                                     const VertexLayout* instance_layout) {
    GraphicsPipelineState state;
    state.vertex_module = desc.vertex_module;
    state.vertex_entry = desc.vertex_entry;
    state.fragment_module = fragment_module;
    state.fragment_entry = desc.fragment_entry;
    state.vertex_layout = desc.vertex_layout;
    if (instance_layout) state.instance_layout = *instance_layout;
    state.layout = desc.layout;
    state.topology = desc.topology;
    state.polygon_mode = desc.polygon_mode;
    state.cull_mode = desc.cull_mode;
    state.samples = desc.samples;
    state.depth_test = desc.depth_test;
    state.depth_write = desc.depth_write;
    state.color_blend = blend_attachment(desc.blend);
    state.color_format = desc.color_format;
    // An undefined format tells Vulkan that there is no depth attachment.
    state.depth_format = desc.depth_format.value_or(VK_FORMAT_UNDEFINED);
    return state;
}

// Fills the members from state_ and links them by address, ending with info_. Because those
// addresses lie inside this object, it must stay alive and in place for as long as info_ is used.
GraphicsPipelineBuilder::GraphicsPipelineBuilder(const GraphicsPipelineState& state)
    : state_(state) {
    // The entry name decides, not the module: a null name gives a vertex-only pipeline, as a
    // depth-only pass can use.
    const bool fragment = state_.fragment_entry != nullptr;
    const bool color = state_.color_format != VK_FORMAT_UNDEFINED;

    stages_[0] = vk_struct<VkPipelineShaderStageCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    stages_[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages_[0].module = state_.vertex_module;
    stages_[0].pName = state_.vertex_entry;
    if (fragment) {
        stages_[1] = vk_struct<VkPipelineShaderStageCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
        stages_[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages_[1].module = state_.fragment_module;
        stages_[1].pName = state_.fragment_entry;
    }

    // Appends one binding and its attributes. An attribute carries the binding number, so the same
    // shader location must not appear in both layouts.
    auto add_layout = [&](const VertexLayout& layout, uint32_t binding, VkVertexInputRate rate) {
        bindings_.push_back({binding, layout.stride, rate});
        for (const VertexAttribute& a : layout.attributes) {
            attributes_.push_back({a.location, binding, a.format, a.offset});
        }
    };
    // Per-vertex data is always binding 0 and per-instance data binding 1, even when only one of
    // them is present. Draw code has to bind its buffers to these numbers. With neither, the
    // counts below are zero and the vertex shader has to make its own positions.
    if (state_.vertex_layout) add_layout(*state_.vertex_layout, 0, VK_VERTEX_INPUT_RATE_VERTEX);
    if (state_.instance_layout)
        add_layout(*state_.instance_layout, 1, VK_VERTEX_INPUT_RATE_INSTANCE);
    vertex_input_ = vk_struct<VkPipelineVertexInputStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
    vertex_input_.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings_.size());
    // The data pointers are taken only after both layouts are added, since a push_back may move
    // the vector's storage and leave an earlier pointer dangling.
    vertex_input_.pVertexBindingDescriptions = bindings_.data();
    vertex_input_.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes_.size());
    vertex_input_.pVertexAttributeDescriptions = attributes_.data();

    assembly_ = vk_struct<VkPipelineInputAssemblyStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
    assembly_.topology = state_.topology;
    assembly_.primitiveRestartEnable = VK_FALSE;

    viewport_ = vk_struct<VkPipelineViewportStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
    // Vulkan needs the counts even though no rectangles are set here; leaving those out is valid
    // only when viewport and scissor are dynamic state.
    viewport_.viewportCount = 1;
    viewport_.scissorCount = 1;

    raster_ = vk_struct<VkPipelineRasterizationStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
    // Clamping, like a polygon mode other than fill, needs a device feature. Nothing is checked
    // here, so the caller has to ask only for what the device offers.
    raster_.depthClampEnable = state_.depth_clamp ? VK_TRUE : VK_FALSE;
    raster_.rasterizerDiscardEnable = VK_FALSE;
    raster_.polygonMode = state_.polygon_mode;
    raster_.cullMode = state_.cull_mode;
    // Fixed for every pipeline built here, so cull_mode has to be chosen with counter-clockwise
    // front faces in mind.
    raster_.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster_.depthBiasEnable = VK_FALSE;
    raster_.lineWidth = 1.0f;

    multisample_ = vk_struct<VkPipelineMultisampleStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
    multisample_.rasterizationSamples = state_.samples;
    multisample_.sampleShadingEnable = VK_FALSE;

    depth_ = vk_struct<VkPipelineDepthStencilStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
    depth_.depthTestEnable = state_.depth_test ? VK_TRUE : VK_FALSE;
    // Vulkan writes no depth while the depth test is off, so depth_write has an effect only
    // together with depth_test.
    depth_.depthWriteEnable = state_.depth_write ? VK_TRUE : VK_FALSE;
    depth_.depthCompareOp = state_.depth_compare;
    depth_.stencilTestEnable = state_.stencil_test ? VK_TRUE : VK_FALSE;
    depth_.front = state_.stencil_front;
    depth_.back = state_.stencil_back;
    depth_.minDepthBounds = state_.min_depth_bounds;
    depth_.maxDepthBounds = state_.max_depth_bounds;

    blend_ = vk_struct<VkPipelineColorBlendStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
    blend_.logicOpEnable = VK_FALSE;
    // Must agree with the colour attachment count in rendering_ below; both follow from the same
    // flag.
    blend_.attachmentCount = color ? 1 : 0;
    blend_.pAttachments = color ? &state_.color_blend : nullptr;

    dynamic_ = vk_struct<VkPipelineDynamicStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
    // Has to match the number of entries in dynamic_states_.
    dynamic_.dynamicStateCount = 2;
    dynamic_.pDynamicStates = dynamic_states_;

    // Dynamic rendering: the attachment formats stand in for a render pass, which is why
    // renderPass is null below. They must match the attachments in use when the pipeline draws.
    rendering_ =
        vk_struct<VkPipelineRenderingCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
    rendering_.viewMask = 0;
    rendering_.colorAttachmentCount = color ? 1 : 0;
    rendering_.pColorAttachmentFormats = color ? &state_.color_format : nullptr;
    rendering_.depthAttachmentFormat = state_.depth_format;
    rendering_.stencilAttachmentFormat = state_.stencil_format;

    info_ =
        vk_struct<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
    info_.pNext = &rendering_;
    // With a count of 1 the driver never reads stages_[1], which is left unfilled without a
    // fragment stage.
    info_.stageCount = fragment ? 2 : 1;
    info_.pStages = stages_;
    info_.pVertexInputState = &vertex_input_;
    info_.pInputAssemblyState = &assembly_;
    info_.pViewportState = &viewport_;
    info_.pRasterizationState = &raster_;
    info_.pMultisampleState = &multisample_;
    info_.pDepthStencilState = &depth_;
    info_.pColorBlendState = &blend_;
    info_.pDynamicState = &dynamic_;
    info_.layout = state_.layout;
    info_.renderPass = VK_NULL_HANDLE;
    info_.basePipelineIndex = -1;
}

Result<VkPipeline> create_graphics_pipeline(PFN_vkCreateGraphicsPipelines create, VkDevice device,
                                            const PipelineDesc& desc,
                                            VkShaderModule fragment_module,
                                            const VertexLayout* instance_layout) {
    // A named object rather than a temporary behind info(), so that everything the create info
    // points to lives through the call.
    const GraphicsPipelineBuilder builder(pipeline_state(desc, fragment_module, instance_layout));
    VkPipeline pipeline = VK_NULL_HANDLE;
    // Errors are the negative VkResult codes, for example -1 for VK_ERROR_OUT_OF_HOST_MEMORY. No
    // pipeline cache is used.
    if (VkResult r = create(device, VK_NULL_HANDLE, 1, &builder.info(), nullptr, &pipeline);
        r < 0) {
        return std::unexpected(vk_error(r).with_context("creating pipeline"));
    }
    return pipeline;
}

Result<VkShaderModule> Gfx::create_shader_module_from_words(std::span<const uint32_t> words) const {
    // Counted before the attempt, so a failed creation moves the counter too; at worst something
    // still current is then taken for out of date.
    ++objects_made_;
    auto info = vk_struct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    // Vulkan wants the size in bytes: 5 words give 20. The words need to live only until the call
    // returns.
    info.codeSize = words.size() * 4;
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    ZUV_VK_TRY(vk.CreateShaderModule(device, &info, nullptr, &module));
    return module;
}

Result<VkShaderModule> Gfx::create_shader_module(std::string_view text,
                                                 std::string_view label) const {
    auto words = compile_shader(text, label);
    // A compile error returns before the device is touched, leaving objects_made_ as it was.
    if (!words) return std::unexpected(std::move(words.error()));
    return create_shader_module_from_words(*words);
}

}  // namespace zuv_graphics
