/*
 * Builds, ages and tears down the GPU state behind the shadow volumes, and draws their debug
 * views. create() makes the fixed-size objects in one pass, and an error on the way sends the
 * half-built state through destroy(). The vertex pool is split into a half handed out through free
 * ranges and a half the shaders allocate from, with the draws read from one shared buffer of
 * indirect commands. prune_casters() gives back the ranges and commands of cached sets that have
 * gone unused, measured against frame_count. ensure_debug_pipelines() has to succeed for a colour
 * format and sample count before draw_debug() records anything for them.
 */
#include "zuv_shadow/volumes.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_shadow/volume_shaders.hpp"

namespace zuv_shadow {

using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_fail;
using zuv_graphics::vk_struct;

namespace {

constexpr const char* kLogTarget = "zuv_shadow::vulkan";
// Sixteen bytes are one VkDrawIndirectCommand, four 32-bit words, which the shader reaches as
// args[4 * c]. The buffer thus holds 2048 commands, and draw_debug() uses the same 16 for its
// offsets.
constexpr std::uint32_t kIndirectBytes = kIndirectCommands * 16;  // 32768
// A debug vertex is two vec4s, position and colour, so 32 bytes. 16 MiB hold 524288 of them, or
// 262144 for each half of the factor 2. The first factor is widened so that the product is
// computed in 64 bits.
constexpr std::uint64_t kDebugBytes =
    std::uint64_t{kGpuDebugVertices} * 2 * kDebugVertexBytes;  // 16 MiB
constexpr std::uint32_t kSlotPoolSets = 1024;
// Five descriptors for each of the 1024 sets, which is the size of compute set 0. Set 1 takes
// three, so the descriptors cannot run out before the sets do. Adding a binding to set 0 means
// raising this number.
constexpr std::uint32_t kSlotPoolStorageBuffers = 5120;
constexpr std::uint32_t kMaskPoolSets = 8;
// Vulkan wants a push to name every stage of the layout's range that it overlaps, so the layout
// and push_volume() share this one mask.
constexpr VkShaderStageFlags kVolumePushStages =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

// The state every graphics pipeline of the shadow volumes starts from:
// both stages from the volume module, no vertex input, no culling, no depth
// writes, depth test LESS when turned on, the depth bounds 0 to 1 (the test
// stays off), no blending and no attachment formats. Each pipeline sets its
// entries, its vertex layout, tests, blend and formats on a copy.
zuv_graphics::GraphicsPipelineState volume_state(VkShaderModule module, VkPipelineLayout layout) {
    zuv_graphics::GraphicsPipelineState state;
    state.vertex_module = module;
    state.vertex_entry = nullptr;
    state.fragment_module = module;
    state.layout = layout;
    state.cull_mode = VK_CULL_MODE_NONE;
    state.depth_write = false;
    state.depth_compare = VK_COMPARE_OP_LESS;
    state.min_depth_bounds = 0.0f;
    state.max_depth_bounds = 1.0f;
    // A zeroed blend state has a colour write mask of 0, so a pipeline that does not set its own
    // blend writes no colour at all.
    state.color_blend = VkPipelineColorBlendAttachmentState{};
    return state;
}

// Vertex input of `stride` bytes holding `attributes` vec4s at 0, 16, ...
zuv_graphics::VertexLayout volume_vertices(std::uint32_t stride, std::uint32_t attributes) {
    // A debug vertex, stride 32 with 2 attributes, gets location 0 at byte 0 and location 1 at
    // byte 16. The locations must match those in the GLSL vertex stages.
    zuv_graphics::VertexLayout vertices{stride, {}};
    for (std::uint32_t i = 0; i < attributes; ++i)
        vertices.attributes.push_back({i, VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i});
    return vertices;
}

// The operations come in the order stencil fail, pass, depth fail, as in VkStencilOpState;
// swapping the last two would turn depth-pass counting into depth-fail counting. The reference is
// fixed at 0, so NOT_EQUAL passes where the stencil holds anything but 0.
VkStencilOpState stencil_ops(VkStencilOp fail, VkStencilOp pass, VkStencilOp depth_fail,
                             VkCompareOp compare, std::uint32_t write_mask = 255) {
    VkStencilOpState s{};
    s.failOp = fail;
    s.passOp = pass;
    s.depthFailOp = depth_fail;
    s.compareOp = compare;
    s.compareMask = 255;
    s.writeMask = write_mask;
    s.reference = 0;
    return s;
}

// Blend state with the same operation and factors for colour and alpha.
VkPipelineColorBlendAttachmentState blend_state(bool enable, VkBlendFactor src_color,
                                                VkBlendFactor dst_color, VkBlendFactor src_alpha,
                                                VkBlendFactor dst_alpha, VkBlendOp op,
                                                VkColorComponentFlags write_mask) {
    VkPipelineColorBlendAttachmentState s{};
    s.blendEnable = enable ? VK_TRUE : VK_FALSE;
    s.srcColorBlendFactor = src_color;
    s.dstColorBlendFactor = dst_color;
    s.colorBlendOp = op;
    s.srcAlphaBlendFactor = src_alpha;
    s.dstAlphaBlendFactor = dst_alpha;
    s.alphaBlendOp = op;
    s.colorWriteMask = write_mask;
    return s;
}

constexpr VkColorComponentFlags kRgba = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                        VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;

// Ordinary alpha blending. A debug triangle with alpha 0.45 gives 0.45 of its colour plus 0.55 of
// the target's. The alpha factors differ from the colour factors so that an opaque target stays
// opaque: 0.45 + 0.55 * 1 = 1.
VkPipelineColorBlendAttachmentState debug_blend() {
    return blend_state(true, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
                       VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_OP_ADD,
                       kRgba);
}

Result<zuv_graphics::Pipeline> create_volume_pipeline(
    const Gfx& gfx, const zuv_graphics::GraphicsPipelineState& state) {
    // The builder is a temporary that lives until the end of this full expression, so whatever
    // info() points to inside it is still there during the call. Storing the info in a variable
    // first would leave it pointing into a dead builder.
    auto pipeline = zuv_graphics::make_graphics_pipeline(
        gfx, zuv_graphics::GraphicsPipelineBuilder(state).info());
    if (!pipeline)
        return std::unexpected(
            graphics_pipeline_error(zuv_graphics::vk_result_text(pipeline.error())));
    return std::move(*pipeline);
}

Result<zuv_graphics::Pipeline> create_compute_pipeline(const Gfx& gfx, VkShaderModule module,
                                                       VkPipelineLayout layout, const char* entry) {
    auto info =
        vk_struct<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
    info.stage = vk_struct<VkPipelineShaderStageCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = module;
    info.stage.pName = entry;
    info.layout = layout;
    info.basePipelineIndex = -1;
    auto pipeline = zuv_graphics::make_compute_pipeline(gfx, info);
    if (!pipeline)
        return std::unexpected(
            compute_pipeline_error(zuv_graphics::vk_result_text(pipeline.error())));
    return std::move(*pipeline);
}

// Makes a layout of equal bindings numbered from 0, with one descriptor in each, so the GLSL
// bindings of a set must be of one kind and without gaps. The local array has five places, hence
// `bindings` must not exceed 5.
Result<zuv_graphics::DescriptorSetLayout> create_set_layout(const Gfx& gfx, VkDescriptorType type,
                                                            std::uint32_t bindings,
                                                            VkShaderStageFlags stages) {
    std::array<VkDescriptorSetLayoutBinding, 5> list{};
    for (std::uint32_t i = 0; i < bindings; ++i) list[i] = {i, type, 1, stages, nullptr};
    auto info = vk_struct<VkDescriptorSetLayoutCreateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    info.bindingCount = bindings;
    info.pBindings = list.data();
    return zuv_graphics::make_set_layout(gfx, info);
}

Result<zuv_graphics::PipelineLayout> create_pipeline_layout(
    const Gfx& gfx, std::span<const VkDescriptorSetLayout> sets, VkShaderStageFlags push_stages,
    std::uint32_t push_bytes) {
    // The range always starts at byte 0 and covers the whole record, so both stages of the volume
    // program see the same bytes. It may be a local because Vulkan reads the create info only
    // during the call.
    VkPushConstantRange range{push_stages, 0, push_bytes};
    auto info =
        vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
    info.pSetLayouts = sets.data();
    info.pushConstantRangeCount = 1;
    info.pPushConstantRanges = &range;
    return zuv_graphics::make_pipeline_layout(gfx, info);
}

Result<zuv_graphics::DescriptorPool> create_pool(const Gfx& gfx, VkDescriptorPoolCreateFlags flags,
                                                 std::uint32_t sets, VkDescriptorType type,
                                                 std::uint32_t descriptors) {
    // The pool serves a single descriptor type. `descriptors` is the total over all sets and not a
    // number per set.
    VkDescriptorPoolSize size{type, descriptors};
    auto info =
        vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    info.flags = flags;
    info.maxSets = sets;
    info.poolSizeCount = 1;
    info.pPoolSizes = &size;
    return zuv_graphics::make_descriptor_pool(gfx, info);
}

// Assigns a created object or returns the error from the enclosing function.
#define ZUV_SHADOW_TRY_ASSIGN(target, expr)                                   \
    do {                                                                      \
        auto zuv_made_ = (expr);                                              \
        if (!zuv_made_) return std::unexpected(std::move(zuv_made_.error())); \
        (target) = std::move(*zuv_made_);                                     \
    } while (0)

Result<void> create_shader_modules(ShadowVolumes& s, const Gfx& gfx) {
    ZUV_SHADOW_TRY_ASSIGN(s.extrude_module, zuv_graphics::make_shader_module(
                                                gfx, extrude_shader_text(), kExtrudeShaderLabel));
    ZUV_SHADOW_TRY_ASSIGN(s.volume_module, zuv_graphics::make_shader_module(
                                               gfx, volume_shader_text(), kVolumeShaderLabel));
    return {};
}

Result<void> create_compute_pipelines(ShadowVolumes& s, const Gfx& gfx) {
    // The array index is the GLSL set number: five buffers for the jobs, pool, commands, debug
    // vertices and allocation table, then three for the geometry of one caster.
    ZUV_SHADOW_TRY_ASSIGN(
        s.compute_set_layouts[0],
        create_set_layout(gfx, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 5, VK_SHADER_STAGE_COMPUTE_BIT));
    ZUV_SHADOW_TRY_ASSIGN(
        s.compute_set_layouts[1],
        create_set_layout(gfx, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 3, VK_SHADER_STAGE_COMPUTE_BIT));
    ZUV_SHADOW_TRY_ASSIGN(
        s.compute_layout,
        create_pipeline_layout(gfx,
                               std::array<VkDescriptorSetLayout, 2>{s.compute_set_layouts[0],
                                                                    s.compute_set_layouts[1]},
                               VK_SHADER_STAGE_COMPUTE_BIT, sizeof(ComputePush)));
    // Both compute pipelines share one layout, so descriptor sets and push constants stay valid
    // when a command buffer switches from one to the other.
    ZUV_SHADOW_TRY_ASSIGN(s.cs_extrude, create_compute_pipeline(gfx, s.extrude_module,
                                                                s.compute_layout, "cs_extrude"));
    ZUV_SHADOW_TRY_ASSIGN(s.cs_allocate, create_compute_pipeline(gfx, s.extrude_module,
                                                                 s.compute_layout, "cs_allocate"));
    return {};
}

Result<void> create_mask_layouts(ShadowVolumes& s, const Gfx& gfx) {
    ZUV_SHADOW_TRY_ASSIGN(
        s.mask_set_layout,
        create_set_layout(gfx, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT));
    ZUV_SHADOW_TRY_ASSIGN(
        s.volume_layout,
        create_pipeline_layout(gfx, std::array<VkDescriptorSetLayout, 1>{s.mask_set_layout},
                               kVolumePushStages, sizeof(VolumePush)));
    // The free flag lets a single mask set go back to the pool, which suits targets that come and
    // go one by one. Each set has one image, so the same number serves as set limit and descriptor
    // limit.
    ZUV_SHADOW_TRY_ASSIGN(
        s.mask_pool, create_pool(gfx, VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT,
                                 kMaskPoolSets, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kMaskPoolSets));
    return {};
}

Result<void> create_frame_slots(ShadowVolumes& s, const Gfx& gfx) {
    for (FrameSlot& slot : s.slots) {
        // Made without the free flag, so sets of this pool cannot be freed singly; they go
        // together when the pool is reset or destroyed.
        ZUV_SHADOW_TRY_ASSIGN(slot.descriptor_pool,
                              create_pool(gfx, 0, kSlotPoolSets, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                          kSlotPoolStorageBuffers));
        ZUV_SHADOW_TRY_ASSIGN(
            slot.readback,
            gfx.create_buffer(kReadbackBytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                              MemoryPlacement::Readback, "shadow volume counters readback"));
    }
    return {};
}

// Timing is optional: without a pool the state just does not measure.
void create_timestamp_pool(ShadowVolumes& s, const Gfx& gfx) {
    s.timestamp_period = gfx.timestamp_period;
    // A period of 0 means the device gives no usable timestamps, and the pool stays empty. A
    // failed creation ends the same way, because the error is dropped here and build_state() gets
    // nothing to check.
    if (gfx.timestamp_period > 0.0f) {
        auto info = vk_struct<VkQueryPoolCreateInfo>(VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO);
        info.queryType = VK_QUERY_TYPE_TIMESTAMP;
        // Two queries for each frame slot leave room for a begin and an end time, without one slot
        // overwriting another's.
        info.queryCount = 2 * kFrameSlots;
        if (auto pool = zuv_graphics::make_query_pool(gfx, info))
            s.timestamp_pool = std::move(*pool);
    }
}

// The vertex pool, the indirect commands, the debug vertices and the
// allocation table, sized once for the state's life.
Result<void> create_fixed_buffers(ShadowVolumes& s, const Gfx& gfx,
                                  const zuv_gamesys::shadow::ShadowSettings& settings) {
    s.capacity = pool_capacity(settings.vertex_budget, gfx.max_storage_buffer_range);
    const std::uint32_t wanted =
        std::clamp(settings.vertex_budget, kMinPoolVertices, kMaxPoolVertices);
    // Compares with the clamped wish and not with the raw setting, so a budget outside the minimum
    // and maximum is corrected silently and only a cut by the device limit is logged.
    if (s.capacity < wanted) {
        zuv_base::log_warn(
            kLogTarget,
            "shadow volume pool limited to {} vertices (asked for {}): the device binds at most {} "
            "bytes per storage buffer",
            s.capacity, wanted, gfx.max_storage_buffer_range);
    }
    // The compute shader writes the pool as a storage buffer and the draws read it as a vertex
    // buffer, so it needs both usages and never passes through the CPU.
    ZUV_SHADOW_TRY_ASSIGN(
        s.pool,
        gfx.create_buffer(std::uint64_t{s.capacity} * kPoolVertexBytes,
                          VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                          MemoryPlacement::DeviceLocal, "shadow volume pool"));
    // The four usages follow the buffer's path: it is filled by a transfer, counted into by the
    // shaders, read by indirect draws, and can be copied out again.
    ZUV_SHADOW_TRY_ASSIGN(
        s.indirect,
        gfx.create_buffer(kIndirectBytes,
                          VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                              VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                              VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT,
                          MemoryPlacement::DeviceLocal, "shadow volume indirect draws"));
    ZUV_SHADOW_TRY_ASSIGN(
        s.debug_vertices,
        gfx.create_buffer(kDebugBytes,
                          VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                          MemoryPlacement::DeviceLocal, "shadow volume debug"));
    ZUV_SHADOW_TRY_ASSIGN(
        s.allocation_table,
        gfx.create_buffer(kAllocTableBytes,
                          VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                              VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                          MemoryPlacement::DeviceLocal, "shadow volume allocation table"));
    return {};
}

// Zeroes the indirect commands and the allocation table; the closing barrier
// makes the fills visible to every later submission on the queue.
Result<void> zero_commands_and_table(ShadowVolumes& s, const Gfx& gfx) {
    return gfx.submit_one_time([&](VkCommandBuffer cmd) {
        const zuv_graphics::Recorder rec(gfx, cmd);
        // New device memory has undefined contents. With zeros, a command that no one has written
        // yet has 0 vertices and 0 instances and draws nothing, instead of taking its counts from
        // garbage.
        rec.fill_buffer(s.indirect.handle, 0, VK_WHOLE_SIZE, 0);
        rec.fill_buffer(s.allocation_table.handle, 0, VK_WHOLE_SIZE, 0);
        rec.memory_barrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                           VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                           VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT);
    });
}

// The lower half of the pool is handed out by the CPU, the upper half is the
// view arena; command 2 is taken first.
void reset_pool_bookkeeping(ShadowVolumes& s) {
    // The halves meet without a gap for odd sizes as well: a capacity of 1001 gives the CPU
    // vertices 0 to 499 and the arena 501 vertices from 500 on.
    s.arena_first = s.capacity / 2;
    s.arena_size = s.capacity - s.capacity / 2;
    s.free_ranges = {FreeRange{0, s.capacity / 2}};
    s.free_commands.clear();
    s.free_commands.reserve(kIndirectCommands - kFirstSetCommand);
    // Counts down so that the lowest command ends up at the back of the list, where it is taken.
    // The commands below kFirstSetCommand never enter the list, which keeps the debug draws'
    // commands from being handed to a set. The unsigned counter also relies on kFirstSetCommand
    // being above 0, or the condition would hold forever.
    for (std::uint32_t c = kIndirectCommands - 1; c >= kFirstSetCommand; --c)
        s.free_commands.push_back(c);
    s.frame_index = 0;
    s.seen_frame = false;
    s.frame_count = 0;
    s.view_in_frame = 0;
    s.target_generation = 0;
}

// The stencil volume pipelines, depth-pass and depth-fail.
Result<void> create_volume_pipelines(ShadowVolumes& s, const Gfx& gfx) {
    const VkFormat ds = s.depth_stencil_format;
    auto volume = volume_state(s.volume_module, s.volume_layout);
    volume.vertex_entry = "vs_volume";
    volume.vertex_layout = volume_vertices(kPoolVertexBytes, 1);
    // Infinite volumes reach past the far plane. With depth clamp their faces are kept there
    // instead of being clipped, so the stencil count does not lose them.
    volume.depth_clamp = s.depth_clamp;
    volume.depth_test = true;
    volume.depth_compare = VK_COMPARE_OP_LESS;
    volume.stencil_test = true;
    // The write mask of 0 keeps volumes out of the colour target. The colour format is still
    // given, and it equals that of the mask pipelines, so both kinds can be used in the same
    // rendering pass.
    volume.color_blend = blend_state(false, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO,
                                     VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD, 0);
    volume.color_format = VK_FORMAT_R8G8B8A8_UNORM;
    volume.depth_format = ds;
    volume.stencil_format = ds;

    // Depth-fail counts the faces hidden behind the scene. With a front face at depth 5 and a back
    // face at 12, a surface at 8 hides only the back face and gets 1, in shadow. A surface at 3
    // hides both and gets 0, one at 15 hides none. This needs volumes closed by caps at both ends.
    // The operations wrap because faces arrive in any order: 0 - 1 = 255, then 255 + 1 = 0,
    // whereas clamping would stop at 0 and end at 1.
    auto zfail = volume;
    zfail.stencil_front = stencil_ops(VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP,
                                      VK_STENCIL_OP_DECREMENT_AND_WRAP, VK_COMPARE_OP_ALWAYS);
    zfail.stencil_back = stencil_ops(VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP,
                                     VK_STENCIL_OP_INCREMENT_AND_WRAP, VK_COMPARE_OP_ALWAYS);
    ZUV_SHADOW_TRY_ASSIGN(s.zfail_pipeline, create_volume_pipeline(gfx, zfail));

    // Depth-pass counts the faces in front of the scene. For the same volume, a surface at 8 sees
    // the front face pass and gets 1, and one at 15 sees both pass and gets 0. The count holds
    // only while the near plane does not cut the volume, since a clipped front face is never
    // counted; depth-fail has no such condition.
    auto zpass = volume;
    zpass.stencil_front = stencil_ops(VK_STENCIL_OP_KEEP, VK_STENCIL_OP_INCREMENT_AND_WRAP,
                                      VK_STENCIL_OP_KEEP, VK_COMPARE_OP_ALWAYS);
    zpass.stencil_back = stencil_ops(VK_STENCIL_OP_KEEP, VK_STENCIL_OP_DECREMENT_AND_WRAP,
                                     VK_STENCIL_OP_KEEP, VK_COMPARE_OP_ALWAYS);
    ZUV_SHADOW_TRY_ASSIGN(s.zpass_pipeline, create_volume_pipeline(gfx, zpass));
    return {};
}

// One mask resolve pipeline per light channel.
Result<void> create_mask_pipelines(ShadowVolumes& s, const Gfx& gfx) {
    const VkFormat ds = s.depth_stencil_format;
    // The order fixes which channel a light index means. draw_debug() turns the same index into a
    // unit vector, so the two must be changed together.
    const VkColorComponentFlags channel_masks[kMaskChannels] = {
        VK_COLOR_COMPONENT_R_BIT, VK_COLOR_COMPONENT_G_BIT, VK_COLOR_COMPONENT_B_BIT,
        VK_COLOR_COMPONENT_A_BIT};
    // The write mask limits a pipeline to its own channel, so resolving one light leaves the other
    // three alone. Reverse subtract computes target minus source: a channel at 1.0 and a weight of
    // 0.25 give 0.75, and the UNORM format stops the result at 0.
    for (std::uint32_t c = 0; c < kMaskChannels; ++c) {
        auto mask = volume_state(s.volume_module, s.volume_layout);
        mask.vertex_entry = "vs_full";
        mask.fragment_entry = "fs_mask";
        mask.stencil_test = true;
        // Any count other than 0 passes, so 1 and a wrapped 255 both mean shadow. The write mask
        // of 0 leaves the stencil as the volumes made it.
        mask.stencil_front = stencil_ops(VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP,
                                         VK_COMPARE_OP_NOT_EQUAL, 0);
        mask.stencil_back = mask.stencil_front;
        // Where the stencil is set the channel loses the sample's weight.
        mask.color_blend =
            blend_state(true, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE,
                        VK_BLEND_FACTOR_ONE, VK_BLEND_OP_REVERSE_SUBTRACT, channel_masks[c]);
        mask.color_format = VK_FORMAT_R8G8B8A8_UNORM;
        mask.depth_format = ds;
        mask.stencil_format = ds;
        ZUV_SHADOW_TRY_ASSIGN(s.mask_pipelines[c], create_volume_pipeline(gfx, mask));
    }
    return {};
}

// Makes the state's GPU objects: shader modules, layouts, pipelines and the
// mask pool. Whatever was made before a failure stays in the state for its
// destroy.
Result<void> build_state(ShadowVolumes& s, const Gfx& gfx,
                         const zuv_gamesys::shadow::ShadowSettings& settings) {
    // Read without a test, because create() has already turned away a device that has no such
    // format.
    s.depth_stencil_format = *gfx.depth_stencil_format;
    s.depth_clamp = gfx.depth_clamp;
    s.fill_mode_non_solid = gfx.fill_mode_non_solid;
    if (auto made = create_shader_modules(s, gfx); !made) return made;
    if (auto made = create_compute_pipelines(s, gfx); !made) return made;
    if (auto made = create_mask_layouts(s, gfx); !made) return made;
    if (auto made = create_frame_slots(s, gfx); !made) return made;
    create_timestamp_pool(s, gfx);
    // The order from here on matters. The buffers must exist before they can be zeroed, and
    // s.capacity is set here and read by reset_pool_bookkeeping(). The pipelines below need the
    // modules and layouts made above.
    if (auto made = create_fixed_buffers(s, gfx, settings); !made) return made;
    if (auto zeroed = zero_commands_and_table(s, gfx); !zeroed) return zeroed;
    reset_pool_bookkeeping(s);
    if (auto made = create_volume_pipelines(s, gfx); !made) return made;
    return create_mask_pipelines(s, gfx);
}

#undef ZUV_SHADOW_TRY_ASSIGN

// Sample count flags go up to 64 and so fit the low 8 bits, which keeps the two parts from mixing.
// VK_FORMAT_R8G8B8A8_UNORM is 37, so with 4 samples the key is 37 * 256 + 4 = 9476.
std::uint64_t debug_key(VkFormat color_format, VkSampleCountFlagBits samples) {
    return (static_cast<std::uint64_t>(color_format) << 8) | static_cast<std::uint64_t>(samples);
}

// The enumerant name of the depth-stencil format for the creation line;
// the device layer's short names do not cover every candidate.
std::string depth_stencil_name(VkFormat format) {
    if (format == VK_FORMAT_D16_UNORM_S8_UINT) return "D16_UNORM_S8_UINT";
    return zuv_graphics::format_name(format);
}

void push_volume(const zuv_graphics::Recorder& rec, VkPipelineLayout layout, const Mat4& view_proj,
                 Vec4 color) {
    VolumePush push;
    push.view_proj = view_proj;
    push.color = color;
    rec.push(layout, kVolumePushStages, push);
}

}  // namespace

// A pool vertex takes 16 bytes, so a device that binds 134217728 bytes per storage buffer allows
// 8388608 vertices, and the clamped budget is cut to that if it is larger. A limit that works out
// below kMinPoolVertices is not applied, so the result never falls under the minimum.
std::uint32_t pool_capacity(std::uint32_t vertex_budget, std::uint64_t max_storage_buffer_range) {
    std::uint64_t capacity = std::clamp(vertex_budget, kMinPoolVertices, kMaxPoolVertices);
    const std::uint64_t device_max = max_storage_buffer_range / kPoolVertexBytes;
    if (device_max >= kMinPoolVertices) capacity = std::min(capacity, device_max);
    return static_cast<std::uint32_t>(capacity);
}

// The position in `buffers` becomes the binding number, so callers must pass the buffers in the
// order of the GLSL bindings. Each one is bound over its whole size. An allocation error is handed
// on unchanged and nothing is written.
Result<VkDescriptorSet> allocate_storage_set(const Gfx& gfx, VkDescriptorPool pool,
                                             VkDescriptorSetLayout layout,
                                             std::span<const VkBuffer> buffers) {
    auto allocated = zuv_graphics::allocate_set(gfx, pool, layout);
    if (!allocated) return allocated;
    const VkDescriptorSet set = *allocated;

    // The writes hold pointers into infos, so infos must keep its place until write_sets() has
    // run. Fixed arrays do; a growing vector could move its elements.
    std::array<VkDescriptorBufferInfo, 5> infos{};
    std::array<VkWriteDescriptorSet, 5> writes{};
    // At most five buffers are bound, the room in the two arrays; more than that are ignored.
    const std::size_t n = std::min(buffers.size(), infos.size());
    for (std::size_t i = 0; i < n; ++i) {
        infos[i] = {buffers[i], 0, VK_WHOLE_SIZE};
        writes[i] = zuv_graphics::descriptor_write(set, static_cast<std::uint32_t>(i),
                                                   VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &infos[i]);
    }
    zuv_graphics::write_sets(gfx, std::span(writes.data(), n));
    return set;
}

Result<std::unique_ptr<ShadowVolumes>> ShadowVolumes::create(
    const Gfx& gfx, const zuv_gamesys::shadow::ShadowSettings& settings) {
    if (!gfx.depth_stencil_format)
        return zuv_base::fail("no depth/stencil attachment format on this GPU");
    auto state = std::make_unique<ShadowVolumes>();
    // The buffers and images are released through gfx, so dropping the pointer would not be
    // enough. destroy() has to run first, and it copes with a state that is only partly filled.
    if (auto built = build_state(*state, gfx, settings); !built) {
        state->destroy(gfx);
        return std::unexpected(std::move(built.error()));
    }
    // At 16 bytes a vertex, 65536 vertices are 1 MiB, so a pool of 4194304 vertices is logged as
    // 64 MB. The division rounds down.
    zuv_base::log_info(kLogTarget, "shadow volumes: {} depth/stencil, depth clamp {}, {} MB pool",
                       depth_stencil_name(state->depth_stencil_format), state->depth_clamp,
                       state->capacity / 65536);
    return state;
}

Result<void> ShadowVolumes::ensure_debug_pipelines(const Gfx& gfx, VkFormat color_format,
                                                   VkFormat depth_format,
                                                   VkSampleCountFlagBits samples) {
    const std::uint64_t key = debug_key(color_format, samples);
    // Makes repeated calls cheap: a format and sample count seen before cost one lookup.
    if (debug_pipelines.contains(key)) return {};

    auto base = volume_state(volume_module, volume_layout);
    base.depth_clamp = depth_clamp;
    base.depth_test = true;
    // The debug triangles use the caster's own positions and so lie at the depth of the drawn
    // surface. With LESS they would fail against it.
    base.depth_compare = VK_COMPARE_OP_LESS_OR_EQUAL;
    base.color_blend = debug_blend();
    base.color_format = color_format;
    base.depth_format = depth_format;
    base.samples = samples;

    // The set is collected here and stored only when complete. After an error the pipelines made
    // so far go with this local, the key stays absent, and a later call tries again.
    DebugPipelines made;
    auto make = [&](zuv_graphics::Pipeline& target,
                    const zuv_graphics::GraphicsPipelineState& state) -> Result<void> {
        auto pipeline = create_volume_pipeline(gfx, state);
        if (!pipeline) return std::unexpected(std::move(pipeline.error()));
        target = std::move(*pipeline);
        return {};
    };

    auto lines = base;
    lines.vertex_entry = "vs_debug";
    lines.fragment_entry = "fs_debug";
    lines.vertex_layout = volume_vertices(kDebugVertexBytes, 2);
    lines.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    // Copied after the lines state is finished, so triangles take over its entries and vertex
    // layout and change just the topology.
    auto triangles = lines;
    triangles.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    auto volume = base;
    volume.vertex_entry = "vs_debug_volume";
    volume.fragment_entry = "fs_debug_volume";
    volume.vertex_layout = volume_vertices(kPoolVertexBytes, 1);
    auto wireframe = volume;
    wireframe.polygon_mode = VK_POLYGON_MODE_LINE;
    auto stencil = base;
    stencil.vertex_entry = "vs_full";
    stencil.fragment_entry = "fs_debug_stencil";
    // The full-screen triangle lies at depth 0.5, so a depth test would hide the view behind
    // nearer geometry.
    stencil.depth_test = false;

    Result<void> result = make(made.lines, lines);
    if (result) result = make(made.triangles, triangles);
    if (result) result = make(made.volume, volume);
    // Line polygon mode needs the device feature fillModeNonSolid. Without it the wireframe
    // pipeline stays empty and draw_debug() falls back to the filled one.
    if (result && fill_mode_non_solid) result = make(made.wireframe, wireframe);
    if (result) result = make(made.stencil, stencil);
    if (!result) return result;
    debug_pipelines.emplace(key, std::move(made));
    return {};
}

// Records the debug views into `cmd` and returns how many draws it recorded. It builds no
// pipelines itself: for a format and sample count that were not prepared it records nothing and
// returns 0. Depth writes are off, so later draws blend over earlier ones, and the lines come last
// to stay visible.
std::uint32_t ShadowVolumes::draw_debug(const Gfx& gfx, VkCommandBuffer cmd, VkFormat color_format,
                                        VkSampleCountFlagBits samples, const Mat4& view_proj) {
    auto found = debug_pipelines.find(debug_key(color_format, samples));
    if (found == debug_pipelines.end()) return 0;
    const DebugPipelines& p = found->second;
    const zuv_graphics::Recorder rec(gfx, cmd);
    std::uint32_t draws = 0;

    if (debug_set != VK_NULL_HANDLE) {
        rec.bind_set(volume_layout, 0, debug_set);
        // The stencil view reads the mask through the view's set.
        for (std::uint32_t channel : debug_stencil_channels) {
            // Picks the mask channel for the shader's dot product: channel 2 gives (0, 0, 1, 0),
            // which reads blue.
            Vec4 unit{};
            if (channel == 0) unit.x = 1.0f;
            if (channel == 1) unit.y = 1.0f;
            if (channel == 2) unit.z = 1.0f;
            if (channel == 3) unit.w = 1.0f;
            rec.bind_pipeline(p.stencil);
            push_volume(rec, volume_layout, view_proj, unit);
            rec.draw(3);
            ++draws;
        }
    }

    if (!debug_volume_draws.empty()) {
        rec.bind_vertex_buffer(0, pool.handle);
        for (const DebugVolumeDraw& draw : debug_volume_draws) {
            // A command past the end would make the GPU read its draw arguments from outside the
            // indirect buffer.
            if (draw.command >= kIndirectCommands) continue;
            const VkPipeline pipeline = draw.wireframe && p.wireframe ? p.wireframe : p.volume;
            rec.bind_pipeline(pipeline);
            push_volume(rec, volume_layout, view_proj, draw.color);
            // Command 5 starts at byte 80. The vertex count comes from the buffer when the GPU
            // runs the draw, so a set that found no room costs a call but draws nothing.
            rec.draw_indirect(indirect.handle, VkDeviceSize{draw.command} * 16);
            ++draws;
        }
    }

    const Vec4 white{1, 1, 1, 1};
    if (gpu_debug) {
        // Pushed once for both draws. The pipelines share volume_layout, so the values survive the
        // change of pipeline.
        push_volume(rec, volume_layout, view_proj, white);
        rec.bind_vertex_buffer(0, debug_vertices.handle);
        rec.bind_pipeline(p.triangles);
        rec.draw_indirect(indirect.handle, VkDeviceSize{kCommandDebugTriangles} * 16);
        rec.bind_pipeline(p.lines);
        rec.draw_indirect(indirect.handle, VkDeviceSize{kCommandDebugLines} * 16);
        // Counts both recorded calls, even if the shaders wrote no debug vertices into them.
        draws += 2;
    }

    if (cpu_debug_lines && cpu_debug_lines->buffer != VK_NULL_HANDLE) {
        push_volume(rec, volume_layout, view_proj, white);
        rec.bind_vertex_buffer(0, cpu_debug_lines->buffer);
        rec.bind_pipeline(p.lines);
        rec.draw(cpu_debug_lines->vertex_count, 1, cpu_debug_lines->first_vertex);
        ++draws;
    }
    return draws;
}

bool ShadowVolumes::has_debug() const {
    return !debug_stencil_channels.empty() || !debug_volume_draws.empty() || gpu_debug ||
           cpu_debug_lines.has_value();
}

void ShadowVolumes::prune_casters(const Gfx& gfx) {
    // Caster geometry: failed builds go at once (so they are tried again),
    // idle ones after kGeometryIdleFrames; frames still on the GPU may read
    // their buffers, so those are retired through the context.
    for (auto it = geometry.begin(); it != geometry.end();) {
        CasterCacheEntry& entry = it->second;
        const bool failed = entry.summary.closed == CasterClosure::None;
        // An entry last used in frame 100 stays through frame 100 + kGeometryIdleFrames and goes
        // in the next one. Adding the limit to the last use, rather than subtracting it from
        // frame_count, avoids a difference below zero in the first frames.
        if (!failed && entry.last_used + kGeometryIdleFrames >= frame_count) {
            ++it;
            continue;
        }
        if (entry.triangles_buffer) gfx.retire(std::move(*entry.triangles_buffer));
        if (entry.edges_buffer) gfx.retire(std::move(*entry.edges_buffer));
        // erase() returns the entry after the removed one; stepping on from the old iterator would
        // be invalid, which is why the loop header has no increment.
        it = geometry.erase(it);
    }

    for (auto it = set_cache.begin(); it != set_cache.end();) {
        const DrawRecord& record = it->second.record;
        // Unlike the geometry buffers, ranges and commands are not retired but can be reused at
        // once. kSetIdleFrames must therefore be long enough that no frame still on the GPU draws
        // this set.
        if (record.frame + kSetIdleFrames >= frame_count) {
            ++it;
            continue;
        }
        // Both halves of the record, a and b, own a range and a command. They go back before the
        // erase, since `record` refers into the entry that the erase destroys; skipping one would
        // lose its vertices or command until the state is rebuilt.
        release_range(free_ranges, record.first_a, record.count_a);
        release_range(free_ranges, record.first_b, record.count_b);
        free_commands.push_back(record.command_a);
        free_commands.push_back(record.command_b);
        it = set_cache.erase(it);
    }

    // Sizes and motion own no GPU objects, so they are simply dropped. The comparison is the
    // reverse of the one above and keeps the same limit: an entry exactly at its idle count stays.
    std::erase_if(set_sizes, [&](const auto& item) {
        return item.second.frame + kSizeIdleFrames < frame_count;
    });
    std::erase_if(motion, [&](const auto& item) {
        return item.second.last_seen + kMotionIdleFrames < frame_count;
    });
}

// Releases all GPU objects at once instead of retiring them, which is why it waits for the device
// first: a frame still running could otherwise read freed memory. Without a device there is
// nothing to release and it returns.
void ShadowVolumes::destroy(const Gfx& gfx) {
    if (gfx.device == VK_NULL_HANDLE) return;
    gfx.wait_idle();

    debug_pipelines.clear();
    zfail_pipeline.reset();
    zpass_pipeline.reset();
    for (zuv_graphics::Pipeline& p : mask_pipelines) p.reset();
    cs_extrude.reset();
    cs_allocate.reset();
    compute_layout.reset();
    volume_layout.reset();
    for (zuv_graphics::DescriptorSetLayout& layout : compute_set_layouts) layout.reset();
    mask_set_layout.reset();
    // Dropping the pool frees every mask set of the view targets.
    mask_pool.reset();

    for (FrameSlot& slot : slots) {
        for (JobBuffer& jobs : slot.job_buffers) gfx.destroy_buffer(jobs.buffer);
        slot.job_buffers.clear();
        gfx.destroy_buffer(slot.readback);
        if (slot.debug_lines) gfx.destroy_buffer(*slot.debug_lines);
        slot.debug_lines.reset();
        slot.descriptor_pool.reset();
        slot.stat_commands.clear();
        slot.size_requests.clear();
        slot.debug_lines_used = 0;
        slot.views_recorded = 0;
        slot.timestamps_written = false;
    }
    timestamp_pool.reset();

    // The targets' descriptor sets are already gone with mask_pool, so just the images are left to
    // destroy here.
    for (ViewTargets& targets : view_targets) {
        gfx.destroy_image(targets.depth_stencil);
        gfx.destroy_image(targets.mask);
    }
    view_targets.clear();

    for (auto& [key, entry] : geometry) {
        if (entry.triangles_buffer) gfx.destroy_buffer(*entry.triangles_buffer);
        if (entry.edges_buffer) gfx.destroy_buffer(*entry.edges_buffer);
    }
    geometry.clear();

    gfx.destroy_buffer(pool);
    gfx.destroy_buffer(indirect);
    gfx.destroy_buffer(debug_vertices);
    gfx.destroy_buffer(allocation_table);

    extrude_module.reset();
    volume_module.reset();

    // Nothing of the last view may be drawn after this.
    debug_set = VK_NULL_HANDLE;
    // With these cleared, has_debug() returns false, and draw_debug() has no pipelines left to
    // find.
    debug_volume_draws.clear();
    debug_stencil_channels.clear();
    gpu_debug = false;
    cpu_debug_lines.reset();
    // The cached sets name ranges and commands in the buffers destroyed above, so keeping them
    // would let a later view draw from memory that no longer exists.
    set_cache.clear();
    set_sizes.clear();
}

std::uint64_t ShadowVolumes::shadow_gpu_memory() const {
    std::uint64_t bytes = 0;
    // Bytes per pixel of a view's two images. The mask takes 4. Depth and stencil are counted as 8
    // for the 32-bit float format, 5 bytes padded, and as 4 otherwise. A 1920 x 1080 view is thus
    // 24883200 or 16588800 bytes, an estimate that leaves out the driver's own padding.
    const std::uint64_t target_bytes =
        depth_stencil_format == VK_FORMAT_D32_SFLOAT_S8_UINT ? 12 : 8;
    for (const ViewTargets& t : view_targets)
        bytes += std::uint64_t{t.width} * t.height * target_bytes;
    for (const auto& [key, entry] : geometry) {
        // The optional buffers count only when present; a caster whose build failed may have none.
        if (entry.triangles_buffer) bytes += entry.triangles_buffer->size;
        if (entry.edges_buffer) bytes += entry.edges_buffer->size;
    }
    for (const FrameSlot& slot : slots) {
        for (const JobBuffer& jobs : slot.job_buffers) bytes += jobs.buffer.size;
        bytes += slot.readback.size;
        if (slot.debug_lines) bytes += slot.debug_lines->size;
    }
    bytes += pool.size + indirect.size + allocation_table.size + debug_vertices.size;
    return bytes;
}

}  // namespace zuv_shadow
