#pragma once
// Graphics pipelines from a compact description, for dynamic rendering with
// one colour attachment or none (depth only). Viewport and scissor are the
// only dynamic state.

#include <cstdint>
#include <optional>
#include <vector>

#include "zuv_graphics/vk.hpp"

namespace zuv_graphics {

struct VertexAttribute {
    uint32_t location = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
    uint32_t offset = 0;
};

// Per-vertex input at binding 0, or the per-instance input at binding 1.
struct VertexLayout {
    uint32_t stride = 0;
    std::vector<VertexAttribute> attributes;
};

enum class BlendMode : unsigned char {
    Opaque = 0,         // blending off
    Alpha = 1,          // colour SRC_ALPHA / ONE_MINUS_SRC_ALPHA, alpha ONE / ONE_MINUS_SRC_ALPHA
    Premultiplied = 2,  // colour and alpha ONE / ONE_MINUS_SRC_ALPHA
};

struct PipelineDesc {
    std::optional<VertexLayout> vertex_layout;  // absent: the shader makes its vertices
    std::optional<VkFormat> depth_format;       // absent: no depth attachment
    VkShaderModule vertex_module = VK_NULL_HANDLE;
    const char* vertex_entry = "vs_main";
    const char* fragment_entry = "fs_main";  // null: no fragment stage (depth only)
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkCullModeFlags cull_mode = VK_CULL_MODE_NONE;
    VkPolygonMode polygon_mode = VK_POLYGON_MODE_FILL;  // LINE only with Gfx::fill_mode_non_solid
    VkFormat color_format = VK_FORMAT_UNDEFINED;        // UNDEFINED: no colour attachment
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    bool depth_test = false;
    bool depth_write = false;
    BlendMode blend = BlendMode::Opaque;
};

// The colour attachment's blend state for a mode (write mask RGBA, ADD).
VkPipelineColorBlendAttachmentState blend_attachment(BlendMode mode);

// Builds the pipeline through the given create command (the device table's
// CreateGraphicsPipelines). Error: "creating pipeline: {Vulkan result}".
Result<VkPipeline> create_graphics_pipeline(PFN_vkCreateGraphicsPipelines create, VkDevice device,
                                            const PipelineDesc& desc,
                                            VkShaderModule fragment_module,
                                            const VertexLayout* instance_layout = nullptr);

}  // namespace zuv_graphics
