/*
 * Forwards command recording to the dispatch table of one Gfx, always into the one command buffer
 * given at construction. Nothing is checked or remembered between calls, so Vulkan's own order
 * rules fall on the caller. A draw needs begin_rendering, a bound graphics pipeline, its sets and
 * buffers, and the dynamic viewport and scissor first. Copies, fills, updates, dispatches and
 * query resets belong outside begin_rendering and end_rendering. The methods are const because
 * they change the command buffer, not the Recorder.
 */
#pragma once
// The commands passes record, over one command buffer in the recording
// state. Code above the device layer records through a Recorder instead of
// calling the dispatch table, so the command vocabulary of every pass is the
// short list below. Index buffers are always u32.

#include <cstdint>
#include <span>

#include "zuv_graphics/gfx.hpp"

namespace zuv_graphics {

// Owns neither pointer nor command buffer: the Gfx must outlive it, and a copy records into the
// same command buffer, so commands from both land in call order.
class Recorder {
  public:
    Recorder(const Gfx& gfx, VkCommandBuffer cmd) : gfx_(&gfx), cmd_(cmd) {}

    VkCommandBuffer command_buffer() const { return cmd_; }
    const Gfx& gfx() const { return *gfx_; }

    // Dynamic rendering changes no image layouts by itself, so the attachments must already be in
    // the layouts `info` names, usually through image_barrier beforehand.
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
    // Leaves the scissor as it was, unlike the width and height overload, so a pipeline with both
    // states dynamic also needs set_scissor before its first draw.
    void set_viewport(const VkViewport& viewport) const {
        gfx_->vk.CmdSetViewport(cmd_, 0, 1, &viewport);
    }
    void set_scissor(const VkRect2D& scissor) const {
        gfx_->vk.CmdSetScissor(cmd_, 0, 1, &scissor);
    }
    // Clears rectangles of attachments of the rendering in progress.
    void clear_attachments(std::span<const VkClearAttachment> attachments,
                           std::span<const VkClearRect> rects) const {
        // This clear ignores the bound pipeline and the scissor; only `rects` limits it, and they
        // must lie inside the render area. Vulkan requires both counts to be above zero.
        gfx_->vk.CmdClearAttachments(cmd_, static_cast<std::uint32_t>(attachments.size()),
                                     attachments.data(), static_cast<std::uint32_t>(rects.size()),
                                     rects.data());
    }

    // Graphics and compute have separate bind points, so binding a compute pipeline for dispatch
    // leaves the graphics pipeline bound.
    void bind_pipeline(VkPipeline pipeline,
                       VkPipelineBindPoint point = VK_PIPELINE_BIND_POINT_GRAPHICS) const {
        gfx_->vk.CmdBindPipeline(cmd_, point, pipeline);
    }
    // Sets fill consecutive numbers from `first`: two sets with `first` 1 become sets 1 and 2.
    // Dynamic offsets are consumed one per dynamic descriptor, in set order and then binding
    // order.
    void bind_sets(VkPipelineLayout layout, std::uint32_t first,
                   std::span<const VkDescriptorSet> sets,
                   std::span<const std::uint32_t> dynamic_offsets = {},
                   VkPipelineBindPoint point = VK_PIPELINE_BIND_POINT_GRAPHICS) const {
        gfx_->vk.CmdBindDescriptorSets(
            cmd_, point, layout, first, static_cast<std::uint32_t>(sets.size()), sets.data(),
            static_cast<std::uint32_t>(dynamic_offsets.size()), dynamic_offsets.data());
    }
    // Graphics bind point and no dynamic offsets; compute passes and sets with dynamic descriptors
    // go through bind_sets.
    void bind_set(VkPipelineLayout layout, std::uint32_t index, VkDescriptorSet set) const {
        bind_sets(layout, index, std::span(&set, 1));
    }
    void bind_vertex_buffer(std::uint32_t binding, VkBuffer buffer, VkDeviceSize offset = 0) const {
        gfx_->vk.CmdBindVertexBuffers(cmd_, binding, 1, &buffer, &offset);
    }
    // The offset is in bytes and must be a multiple of 4, the size of one index.
    void bind_index_buffer(VkBuffer buffer, VkDeviceSize offset = 0) const {
        gfx_->vk.CmdBindIndexBuffer(cmd_, buffer, offset, VK_INDEX_TYPE_UINT32);
    }
    // Pushes the raw bytes of `value`, padding included, so T must be laid out like the shader's
    // push constant block. Offset and sizeof(T) must be multiples of 4, and `stages` must cover
    // the stages of the layout's range being written.
    template <typename T>
    void push(VkPipelineLayout layout, VkShaderStageFlags stages, const T& value,
              std::uint32_t offset = 0) const {
        gfx_->vk.CmdPushConstants(cmd_, layout, stages, offset, sizeof(T), &value);
    }

    void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1,
              std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0) const {
        gfx_->vk.CmdDraw(cmd_, vertex_count, instance_count, first_vertex, first_instance);
    }
    // `first_index` counts indices, and `vertex_offset` is added to each index before the vertex
    // fetch: index 5 with an offset of 100 reads vertex 105.
    void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1,
                      std::uint32_t first_index = 0, std::int32_t vertex_offset = 0,
                      std::uint32_t first_instance = 0) const {
        gfx_->vk.CmdDrawIndexed(cmd_, index_count, instance_count, first_index, vertex_offset,
                                first_instance);
    }

    // Draws read from `buffer` at `offset`, `count` VkDrawIndirectCommand
    // records `stride` bytes apart.
    void draw_indirect(VkBuffer buffer, VkDeviceSize offset, std::uint32_t count = 1,
                       std::uint32_t stride = sizeof(VkDrawIndirectCommand)) const {
        // With offset 64 and the default 16-byte stride, record 2 is read at byte 96. A count
        // above 1 needs the multiDrawIndirect feature.
        gfx_->vk.CmdDrawIndirect(cmd_, buffer, offset, count, stride);
    }
    void dispatch(std::uint32_t groups_x, std::uint32_t groups_y = 1,
                  std::uint32_t groups_z = 1) const {
        gfx_->vk.CmdDispatch(cmd_, groups_x, groups_y, groups_z);
    }

    // A global memory dependency between the stages and accesses on either
    // side.
    void memory_barrier(VkPipelineStageFlags src_stage, VkAccessFlags src_access,
                        VkPipelineStageFlags dst_stage, VkAccessFlags dst_access) const {
        auto barrier = vk_struct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        barrier.srcAccessMask = src_access;
        barrier.dstAccessMask = dst_access;
        // The zero is the dependency flags; the barrier names no buffer or image, so it covers all
        // memory but cannot change a layout.
        gfx_->vk.CmdPipelineBarrier(cmd_, src_stage, dst_stage, 0, 1, &barrier, 0, nullptr, 0,
                                    nullptr);
    }
    // A layout change of a whole image, with the stages and accesses on
    // either side.
    void image_barrier(VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                       VkImageLayout to, VkPipelineStageFlags src_stage, VkAccessFlags src_access,
                       VkPipelineStageFlags dst_stage, VkAccessFlags dst_access) const {
        // `from` must be the image's current layout, or UNDEFINED when its old contents may be
        // lost.
        gfx_->transition_image(cmd_, image, aspect, from, to, src_stage, src_access, dst_stage,
                               dst_access);
    }
    void copy_buffer(VkBuffer from, VkBuffer to, std::span<const VkBufferCopy> regions) const {
        gfx_->vk.CmdCopyBuffer(cmd_, from, to, static_cast<std::uint32_t>(regions.size()),
                               regions.data());
    }

    // Small inline updates: at most 65536 bytes, a multiple of 4.
    void update_buffer(VkBuffer buffer, VkDeviceSize offset,
                       std::span<const std::byte> bytes) const {
        // The bytes are copied into the command buffer while recording, so the caller's memory may
        // be reused as soon as this returns.
        gfx_->vk.CmdUpdateBuffer(cmd_, buffer, offset, bytes.size(), bytes.data());
    }
    void fill_buffer(VkBuffer buffer, VkDeviceSize offset, VkDeviceSize size,
                     std::uint32_t value) const {
        // Repeats `value` as a 32-bit word; the offset must be a multiple of 4, and so must the
        // size unless it is VK_WHOLE_SIZE.
        gfx_->vk.CmdFillBuffer(cmd_, buffer, offset, size, value);
    }

    // A query must be reset before each write_timestamp to it; `first` 4 and `count` 2 reset
    // queries 4 and 5.
    void reset_queries(VkQueryPool pool, std::uint32_t first, std::uint32_t count) const {
        gfx_->vk.CmdResetQueryPool(cmd_, pool, first, count);
    }
    void write_timestamp(VkPipelineStageFlagBits stage, VkQueryPool pool,
                         std::uint32_t query) const {
        gfx_->vk.CmdWriteTimestamp(cmd_, stage, pool, query);
    }

    // `layout` is the layout the image has when the copy runs, normally TRANSFER_SRC_OPTIMAL; no
    // transition is made here.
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
