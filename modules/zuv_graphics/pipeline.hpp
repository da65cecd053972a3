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

// Every state a graphics pipeline of the engine sets: PipelineDesc's and the
// stencil, depth-clamp, compare and blend states the shadow volumes need.
// Counter-clockwise front faces, no depth bias, line width 1 and dynamic
// viewport and scissor are common to all.
struct GraphicsPipelineState {
    VkShaderModule vertex_module = VK_NULL_HANDLE;
    const char* vertex_entry = "vs_main";
    VkShaderModule fragment_module = VK_NULL_HANDLE;
    const char* fragment_entry = nullptr;         // null: no fragment stage
    std::optional<VertexLayout> vertex_layout;    // binding 0, per vertex
    std::optional<VertexLayout> instance_layout;  // binding 1, per instance
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    bool depth_clamp = false;
    VkPolygonMode polygon_mode = VK_POLYGON_MODE_FILL;
    VkCullModeFlags cull_mode = VK_CULL_MODE_NONE;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    bool depth_test = false;
    bool depth_write = false;
    VkCompareOp depth_compare = VK_COMPARE_OP_LESS_OR_EQUAL;
    bool stencil_test = false;
    VkStencilOpState stencil_front{};
    VkStencilOpState stencil_back{};
    float min_depth_bounds = 0.0f;  // the bounds test stays off
    float max_depth_bounds = 0.0f;
    VkPipelineColorBlendAttachmentState color_blend = blend_attachment(BlendMode::Opaque);
    VkFormat color_format = VK_FORMAT_UNDEFINED;  // UNDEFINED: no colour attachment
    VkFormat depth_format = VK_FORMAT_UNDEFINED;
    VkFormat stencil_format = VK_FORMAT_UNDEFINED;
};

// The state of a compact description; `instance_layout` may be null.
GraphicsPipelineState pipeline_state(const PipelineDesc& desc, VkShaderModule fragment_module,
                                     const VertexLayout* instance_layout = nullptr);

// The one place a VkGraphicsPipelineCreateInfo is assembled: the create info
// of a state and every record it points to. It points into itself, so it is
// neither copied nor moved; it must outlive the create call.
class GraphicsPipelineBuilder {
  public:
    explicit GraphicsPipelineBuilder(const GraphicsPipelineState& state);
    GraphicsPipelineBuilder(const GraphicsPipelineBuilder&) = delete;
    GraphicsPipelineBuilder& operator=(const GraphicsPipelineBuilder&) = delete;

    const VkGraphicsPipelineCreateInfo& info() const { return info_; }

  private:
    GraphicsPipelineState state_;
    VkPipelineShaderStageCreateInfo stages_[2]{};
    std::vector<VkVertexInputBindingDescription> bindings_;
    std::vector<VkVertexInputAttributeDescription> attributes_;
    VkPipelineVertexInputStateCreateInfo vertex_input_{};
    VkPipelineInputAssemblyStateCreateInfo assembly_{};
    VkPipelineViewportStateCreateInfo viewport_{};
    VkPipelineRasterizationStateCreateInfo raster_{};
    VkPipelineMultisampleStateCreateInfo multisample_{};
    VkPipelineDepthStencilStateCreateInfo depth_{};
    VkPipelineColorBlendStateCreateInfo blend_{};
    VkDynamicState dynamic_states_[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic_{};
    VkPipelineRenderingCreateInfo rendering_{};
    VkGraphicsPipelineCreateInfo info_{};
};

// Builds the pipeline through the given create command (the device table's
// CreateGraphicsPipelines). Error: "creating pipeline: {Vulkan result}".
Result<VkPipeline> create_graphics_pipeline(PFN_vkCreateGraphicsPipelines create, VkDevice device,
                                            const PipelineDesc& desc,
                                            VkShaderModule fragment_module,
                                            const VertexLayout* instance_layout = nullptr);

}  // namespace zuv_graphics
