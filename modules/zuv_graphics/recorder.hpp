#pragma once
// The commands passes record, over one command buffer in the recording
// state. Code above the device layer records through a Recorder instead of
// calling the dispatch table, so the command vocabulary of every pass is the
// short list below. Index buffers are always u32.

#include <cstdint>
#include <span>

#include "zuv_graphics/gfx.hpp"

namespace zuv_graphics {

class Recorder {
  public:
    Recorder(const Gfx& gfx, VkCommandBuffer cmd) : gfx_(&gfx), cmd_(cmd) {}

    VkCommandBuffer command_buffer() const { return cmd_; }
    const Gfx& gfx() const { return *gfx_; }

    void begin_rendering(const VkRenderingInfo& info) const {
        gfx_->vk.CmdBeginRendering(cmd_, &info);
    }
    void end_rendering() const { gfx_->vk.CmdEndRendering(cmd_); }
    // Viewport (depth 0 to 1) and scissor over width x height from the origin.
    void set_viewport(std::uint32_t width, std::uint32_t height) const {
        const VkViewport viewport{0, 0, float(width), float(height), 0.0f, 1.0f};
        const VkRect2D scissor{{0, 0}, {width, height}};
        gfx_->vk.CmdSetViewport(cmd_, 0, 1, &viewport);
        gfx_->vk.CmdSetScissor(cmd_, 0, 1, &scissor);
    }
    void set_scissor(const VkRect2D& scissor) const {
        gfx_->vk.CmdSetScissor(cmd_, 0, 1, &scissor);
    }

    void bind_pipeline(VkPipeline pipeline,
                       VkPipelineBindPoint point = VK_PIPELINE_BIND_POINT_GRAPHICS) const {
        gfx_->vk.CmdBindPipeline(cmd_, point, pipeline);
    }
    void bind_sets(VkPipelineLayout layout, std::uint32_t first,
                   std::span<const VkDescriptorSet> sets,
                   std::span<const std::uint32_t> dynamic_offsets = {},
                   VkPipelineBindPoint point = VK_PIPELINE_BIND_POINT_GRAPHICS) const {
        gfx_->vk.CmdBindDescriptorSets(
            cmd_, point, layout, first, static_cast<std::uint32_t>(sets.size()), sets.data(),
            static_cast<std::uint32_t>(dynamic_offsets.size()), dynamic_offsets.data());
    }
    void bind_set(VkPipelineLayout layout, std::uint32_t index, VkDescriptorSet set) const {
        bind_sets(layout, index, std::span(&set, 1));
    }
    void bind_vertex_buffer(std::uint32_t binding, VkBuffer buffer, VkDeviceSize offset = 0) const {
        gfx_->vk.CmdBindVertexBuffers(cmd_, binding, 1, &buffer, &offset);
    }
    void bind_index_buffer(VkBuffer buffer, VkDeviceSize offset = 0) const {
        gfx_->vk.CmdBindIndexBuffer(cmd_, buffer, offset, VK_INDEX_TYPE_UINT32);
    }
    template <typename T>
    void push(VkPipelineLayout layout, VkShaderStageFlags stages, const T& value,
              std::uint32_t offset = 0) const {
        gfx_->vk.CmdPushConstants(cmd_, layout, stages, offset, sizeof(T), &value);
    }

    void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1,
              std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0) const {
        gfx_->vk.CmdDraw(cmd_, vertex_count, instance_count, first_vertex, first_instance);
    }
    void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1,
                      std::uint32_t first_index = 0, std::int32_t vertex_offset = 0,
                      std::uint32_t first_instance = 0) const {
        gfx_->vk.CmdDrawIndexed(cmd_, index_count, instance_count, first_index, vertex_offset,
                                first_instance);
    }

    // A layout change of a whole image, with the stages and accesses on
    // either side.
    void image_barrier(VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                       VkImageLayout to, VkPipelineStageFlags src_stage, VkAccessFlags src_access,
                       VkPipelineStageFlags dst_stage, VkAccessFlags dst_access) const {
        gfx_->transition_image(cmd_, image, aspect, from, to, src_stage, src_access, dst_stage,
                               dst_access);
    }
    void copy_buffer(VkBuffer from, VkBuffer to, std::span<const VkBufferCopy> regions) const {
        gfx_->vk.CmdCopyBuffer(cmd_, from, to, static_cast<std::uint32_t>(regions.size()),
                               regions.data());
    }

    void copy_image_to_buffer(VkImage from, VkImageLayout layout, VkBuffer to,
                              std::span<const VkBufferImageCopy> regions) const {
        gfx_->vk.CmdCopyImageToBuffer(cmd_, from, layout, to,
                                      static_cast<std::uint32_t>(regions.size()), regions.data());
    }

  private:
    const Gfx* gfx_;
    VkCommandBuffer cmd_;
};

}  // namespace zuv_graphics
