// Recording the shadow-volume passes of one view: frame turnover and the
// read-back of the slot's results of two frames ago, the plan, the view's
// targets, the compute passes that write the volumes, the depth pre-pass,
// the stencil and mask passes, and the debug state the scene pass draws.

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_shadow/volumes.hpp"

namespace zuv_shadow {

using zuv_graphics::MemoryPlacement;
using zuv_graphics::Recorder;
using zuv_graphics::vk_fail;
using zuv_graphics::vk_struct;

namespace {

constexpr const char* kLogTarget = "zuv_shadow::vulkan";
// The push constants are declared for both stages, so push_volume can send the matrix and the
// colour as one block.
constexpr VkShaderStageFlags kVolumePushStages =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
constexpr std::uint64_t kCpuDebugLineBytes = std::uint64_t{kCpuDebugVertices} * kDebugVertexBytes;
constexpr std::uint32_t kTableWords = kAllocTableBytes / 4;

// A caster's set-1 bindings within one view: its geometry entry and the
// vertex buffer it is extruded from.
struct GeometryBinding {
    std::uint64_t key = 0;
    VkBuffer vertex_buffer = VK_NULL_HANDLE;
    bool operator==(const GeometryBinding&) const = default;
};

// Mixes both members of the binding: the buffer handle is hashed first, folded into the key by
// xor, and the result is hashed again. A geometry key used with two vertex buffers therefore gets
// two entries, which GeometrySets needs because a descriptor set names one particular vertex
// buffer.
struct GeometryBindingHash {
    zuv_ecs::SipKeys keys = zuv_ecs::SipKeys::random();
    std::size_t operator()(const GeometryBinding& b) const {
        const auto buffer =
            static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(b.vertex_buffer));
        return static_cast<std::size_t>(
            zuv_ecs::siphash13(keys, b.key ^ zuv_ecs::siphash13(keys, buffer)));
    }
};

// VK_NULL_HANDLE marks a caster whose jobs are skipped in this view.
using GeometrySets = std::unordered_map<GeometryBinding, VkDescriptorSet, GeometryBindingHash>;

// Separates two compute steps of the same view. The later step both reads and writes what the
// earlier one wrote, so both access bits are named on the destination side; dispatch_volumes puts
// it between count, allocation and write.
void compute_barrier(const Recorder& rec) {
    rec.memory_barrier(VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                       VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                       VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
}

void push_volume(const Recorder& rec, VkPipelineLayout layout, const Mat4& view_proj, Vec4 color) {
    VolumePush push;
    push.view_proj = view_proj;
    push.color = color;
    rec.push(layout, kVolumePushStages, push);
}

// A blank job for list entries that stand for no caster. The model matrix is filled with zeros
// explicitly, so the entry does not depend on what a default matrix holds.
Job zeroed_job() {
    Job job;
    job.model.m.fill(0.0f);
    return job;
}

// ---- a new frame -------------------------------------------------------------

void read_back_slot(ShadowVolumes& s, FrameSlot& slot) {
    // Takes in what the GPU wrote when this slot was last used. The buffer must be mapped and
    // large enough for the tables of all read-back views; otherwise the old statistics and set
    // sizes stay as they are, but the request lists below are still emptied so that they are not
    // matched with a later frame's tables.
    const auto* words = static_cast<const std::uint32_t*>(slot.readback.mapped());
    if (words != nullptr && slot.readback.size >= kReadbackBytes) {
        auto word = [&](std::uint64_t view, std::uint64_t index) {
            return words[view * kTableWords + index];
        };
        // Views past kReadbackViews have no copied table and commands past kIndirectCommands have
        // no entry, so both are rejected before they can index outside the mapped words.
        auto valid = [](std::uint64_t view, std::uint32_t command) {
            return view < kReadbackViews && command < kIndirectCommands;
        };
        if (!slot.stat_commands.empty()) {
            std::uint64_t vertices = 0;
            for (const StatCommand& stat : slot.stat_commands) {
                // A table is a header of four words followed by four words per command, so command
                // 3 has its vertex count at word 4 + 4 * 3 = 16. The counts are summed over all
                // noted commands and divided by three once: 36 and 24 vertices give 60 / 3 = 20
                // triangles. With no noted commands the earlier figure is kept.
                if (valid(stat.view, stat.command))
                    vertices += word(stat.view, 4 + 4 * std::uint64_t{stat.command});
            }
            s.triangles = vertices / 3;
        }
        std::uint32_t overflow = 0;
        for (std::uint32_t v = 0; v < std::min(slot.views_recorded, kReadbackViews); ++v) {
            // Word 2 of the header counts the sets that found no room. A view that ran no compute
            // pass still copies the table, which then holds an earlier view's numbers; the
            // fresh_tables bit keeps those from being added twice.
            if (slot.fresh_tables & (1u << v)) overflow += word(v, 2);
        }
        s.overflow_sets = overflow;
        for (const SizeRequest& request : slot.size_requests) {
            if (!valid(request.view, request.command_a) || !valid(request.view, request.command_b))
                continue;
            SetSizes sizes;
            sizes.fingerprint = request.fingerprint;
            // The third word of a command's entry is the size taken for the set, at word 6 + 4 *
            // command. Both commands of a request must be valid, since a size record with one half
            // missing would be useless.
            sizes.count_a = word(request.view, 6 + 4 * std::uint64_t{request.command_a});
            sizes.count_b = word(request.view, 6 + 4 * std::uint64_t{request.command_b});
            sizes.frame = s.frame_count;
            // The fingerprint is the key, so when two views of the frame asked for the same set,
            // the later request replaces the earlier one and a single record remains.
            s.set_sizes.insert_or_assign(request.fingerprint, sizes);
        }
    }
    slot.stat_commands.clear();
    slot.size_requests.clear();
    slot.views_recorded = 0;
    slot.fresh_tables = 0;
}

// Prepares the slot for reuse. Everything here assumes that the GPU has finished the frame which
// used the slot last: the pool reset invalidates its descriptor sets, surplus job buffers are
// destroyed, and the read-back memory is read by the host. The caller has to have waited for that
// frame before it records the first view of this one.
void turn_frame_over(ShadowVolumes& s, const Gfx& gfx, std::uint64_t frame_index) {
    s.frame_index = frame_index;
    s.seen_frame = true;
    s.view_in_frame = 0;
    // Counts frames as seen by this state, independent of the caller's frame_index. Motion, target
    // use and set sizes are all stamped with this counter, so it must advance before any of them
    // is touched.
    s.frame_count += 1;
    // The lowest bit of the frame index picks one of two slots: frames 6 and 8 share slot 0, frame
    // 7 uses slot 1. Consecutive frames therefore never write to the same slot.
    const std::uint32_t slot_index = static_cast<std::uint32_t>(frame_index & 1);
    FrameSlot& slot = s.slots[slot_index];

    if (slot.descriptor_pool) zuv_graphics::reset_pool(gfx, slot.descriptor_pool);

    // Only the largest job buffer is worth keeping.
    std::stable_sort(
        slot.job_buffers.begin(), slot.job_buffers.end(),
        [](const JobBuffer& a, const JobBuffer& b) { return a.buffer.size > b.buffer.size; });
    for (std::size_t i = 1; i < slot.job_buffers.size(); ++i)
        gfx.destroy_buffer(slot.job_buffers[i].buffer);
    if (slot.job_buffers.size() > 1)
        slot.job_buffers.erase(slot.job_buffers.begin() + 1, slot.job_buffers.end());
    // After the sort the front buffer is the largest. Rewinding it lets the new frame overwrite
    // the jobs from the start, which is allowed because the frame that read them is done.
    if (!slot.job_buffers.empty()) slot.job_buffers.front().used = 0;
    slot.debug_lines_used = 0;

    // Must come before the first view of the new frame notes its commands and requests, because it
    // consumes and then clears the lists left by the slot's last frame.
    read_back_slot(s, slot);

    if (s.timestamp_pool && slot.timestamps_written) {
        std::array<std::uint64_t, 2> stamps{};
        const bool read = zuv_graphics::read_queries(gfx, s.timestamp_pool, 2 * slot_index, stamps);
        // A failed query or an end stamp below the start stamp leaves the last good time in place.
        // Otherwise the tick difference times the period in nanoseconds is divided by a million:
        // 2500000 ticks at a period of 1 ns give 2.5 ms.
        if (read && stamps[1] >= stamps[0]) {
            s.gpu_ms = static_cast<float>(static_cast<double>(s.timestamp_period) *
                                          static_cast<double>(stamps[1] - stamps[0]) / 1000000.0);
        }
        // Cleared even when the read failed, so the same pair is not tried again until
        // write_end_time has written a new one.
        slot.timestamps_written = false;
    }
}

// ---- caster motion -----------------------------------------------------------

void update_motion(ShadowVolumes& s, std::span<const VolumeCaster> casters) {
    for (const VolumeCaster& caster : casters) {
        const Mat4& model = caster.plan.model;
        auto found = s.motion.find(caster.plan.entity);
        if (found == s.motion.end()) {
            // A caster seen for the first time gets changed_frame 0, meaning that it has not moved
            // since, rather than the current frame. Only a later difference in its matrix stamps a
            // real frame number.
            s.motion.emplace(caster.plan.entity, CasterMotion{model, 0, s.frame_count});
            continue;
        }
        CasterMotion& motion = found->second;
        motion.last_seen = s.frame_count;
        // The matrices are compared bit by bit. An unchanged NaN counts as still, while a change
        // from 0.0 to -0.0 counts as movement. The stored model is replaced along with the stamp,
        // so the next frame is compared with this one and not with the first pose. If two casters
        // share an entity but not a model, they overwrite each other and look as if they moved
        // every frame.
        if (std::memcmp(motion.model.m.data(), model.m.data(), sizeof(model.m)) != 0) {
            motion.model = model;
            motion.changed_frame = s.frame_count;
        }
    }
}

// ---- view targets ------------------------------------------------------------

void destroy_targets(ShadowVolumes& s, const Gfx& gfx, ViewTargets& targets) {
    // Also called for targets that make_targets left half built, so the descriptor set may not
    // exist yet. It is freed before the mask image whose view it refers to.
    if (targets.mask_set != VK_NULL_HANDLE) {
        (void)zuv_graphics::free_set(gfx, s.mask_pool, targets.mask_set);
        targets.mask_set = VK_NULL_HANDLE;
    }
    gfx.destroy_image(targets.mask);
    gfx.destroy_image(targets.depth_stencil);
}

// Fills `t` step by step and returns at the first failure. What was made up to then is already
// stored in `t`, which is how the caller's destroy_targets can release it.
Result<void> make_targets(ShadowVolumes& s, const Gfx& gfx, ViewTargets& t) {
    auto depth = gfx.create_image(t.width, t.height, s.depth_stencil_format,
                                  VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                  VK_SAMPLE_COUNT_1_BIT, "shadow volume depth/stencil");
    if (!depth) return std::unexpected(std::move(depth.error()));
    t.depth_stencil = std::move(*depth);
    auto mask = gfx.create_image(t.width, t.height, VK_FORMAT_R8G8B8A8_UNORM,
                                 VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                                 VK_SAMPLE_COUNT_1_BIT, "shadow mask");
    if (!mask) return std::unexpected(std::move(mask.error()));
    t.mask = std::move(*mask);

    auto set = zuv_graphics::allocate_set(gfx, s.mask_pool, s.mask_set_layout);
    if (!set) return std::unexpected(std::move(set.error()));
    t.mask_set = *set;
    // The layout given here is a promise about the time of sampling, not about now. It holds
    // through the one-time transition below for a fresh mask, and through the closing barrier of
    // record_stencil_pass for one that was drawn to.
    VkDescriptorImageInfo image{VK_NULL_HANDLE, t.mask.view,
                                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    const VkWriteDescriptorSet write =
        zuv_graphics::descriptor_write(t.mask_set, 0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, &image);
    zuv_graphics::write_sets(gfx, std::span(&write, 1));

    // The scene pass may sample the mask of a view that drew no volumes.
    return gfx.submit_one_time([&](VkCommandBuffer cmd) {
        gfx.transition_image(cmd, t.mask.image, VK_IMAGE_ASPECT_COLOR_BIT,
                             VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                             VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                             VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
    });
}

// The index of the view's targets in view_targets, made when none has its
// size. The oldest targets make room, unless the frame being recorded drew
// with them: its commands are not even submitted yet, so those stay until a
// later frame.
Result<std::size_t> find_targets(ShadowVolumes& s, const Gfx& gfx, std::uint32_t width,
                                 std::uint32_t height) {
    for (std::size_t i = 0; i < s.view_targets.size(); ++i) {
        ViewTargets& t = s.view_targets[i];
        if (t.width == width && t.height == height) {
            // Marks the targets as used by the frame being recorded, which protects them from the
            // eviction loop when a later view of the same frame needs another size.
            t.frame = s.frame_count;
            return i;
        }
    }
    while (s.view_targets.size() >= kMaxViewTargets) {
        // New targets are appended, so the first match is the one made earliest among those not
        // used in this frame. That is the order of creation, not of last use.
        auto oldest = std::find_if(s.view_targets.begin(), s.view_targets.end(),
                                   [&](const ViewTargets& t) { return t.frame != s.frame_count; });
        // When the current frame uses all of them, nothing can be released and the list is allowed
        // to grow past kMaxViewTargets. The loop brings it back down the next time a new size is
        // needed in a later frame.
        if (oldest == s.view_targets.end()) break;
        // A recent frame may still read them.
        gfx.wait_idle();
        if (oldest->mask_set != VK_NULL_HANDLE) {
            auto freed = zuv_graphics::free_set(gfx, s.mask_pool, oldest->mask_set);
            if (!freed) return std::unexpected(std::move(freed.error()));
            oldest->mask_set = VK_NULL_HANDLE;
        }
        gfx.destroy_image(oldest->mask);
        gfx.destroy_image(oldest->depth_stencil);
        s.view_targets.erase(oldest);
    }
    ViewTargets targets;
    targets.width = width;
    targets.height = height;
    if (auto made = make_targets(s, gfx, targets); !made) {
        destroy_targets(s, gfx, targets);
        return std::unexpected(std::move(made.error()));
    }
    // The id comes from a counter that only goes up, so targets made again at an earlier size
    // still get a new id. Whoever holds an id from VolumeShadowOutput can tell that the mask
    // behind it was replaced.
    s.target_generation += 1;
    targets.id = s.target_generation;
    targets.frame = s.frame_count;
    s.view_targets.push_back(std::move(targets));
    return s.view_targets.size() - 1;
}

// ---- compute -----------------------------------------------------------------

void dispatch_jobs(ShadowVolumes& s, const Recorder& rec, FrameSlot& slot,
                   std::span<const Job> jobs, std::uint64_t base, std::uint32_t mode,
                   std::span<const VolumeCaster> casters, GeometrySets& geometry_sets,
                   VolumeStats& stats) {
    // Records one dispatch per job of `jobs`, which must be the stretch of the uploaded list that
    // starts at `base`: the shader receives base + i and reads the record from the buffer, while
    // the CPU copy is used here for the caster index in output.w and the thread counts.
    const Gfx& gfx = rec.gfx();
    rec.bind_pipeline(s.cs_extrude, VK_PIPELINE_BIND_POINT_COMPUTE);
    VkDescriptorSet bound = VK_NULL_HANDLE;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        const VolumeCaster& caster = casters[job.output.w];
        const GeometryBinding binding{caster.plan.geometry_key, caster.vertex_buffer};
        // The entry is inserted as null before anything is looked up. If the geometry is missing
        // or unusable, or no set can be allocated, it stays null, and later jobs with the same
        // binding are skipped without another attempt or another warning.
        auto [entry, inserted] = geometry_sets.try_emplace(binding, VK_NULL_HANDLE);
        if (inserted) {
            // Looked up once per view, so the count and write passes of a
            // set always run the same jobs.
            auto found = s.geometry.find(binding.key);
            const bool usable = found != s.geometry.end() &&
                                found->second.summary.closed != CasterClosure::None &&
                                found->second.triangles_buffer && found->second.edges_buffer &&
                                caster.vertex_buffer != VK_NULL_HANDLE;
            if (usable) {
                const std::array<VkBuffer, 3> buffers{caster.vertex_buffer,
                                                      found->second.triangles_buffer->handle,
                                                      found->second.edges_buffer->handle};
                auto set = allocate_storage_set(gfx, slot.descriptor_pool, s.compute_set_layouts[1],
                                                buffers);
                if (set) {
                    entry->second = *set;
                } else {
                    zuv_base::log_warn(kLogTarget, "shadow caster descriptor set: {}",
                                       set.error().text());
                }
            }
        }
        if (entry->second == VK_NULL_HANDLE) continue;
        // Neighbouring jobs often extrude the same geometry, so set 1 is bound again only when it
        // differs from the last one bound.
        if (entry->second != bound) {
            rec.bind_sets(s.compute_layout, 1, std::span(&entry->second, 1), {},
                          VK_PIPELINE_BIND_POINT_COMPUTE);
            bound = entry->second;
        }
        ComputePush push;
        push.job = static_cast<std::uint32_t>(base + i);
        push.debug_lines_command = kCommandDebugLines;
        push.debug_triangles_command = kCommandDebugTriangles;
        push.debug_capacity = kGpuDebugVertices;
        push.mode = mode;
        rec.push(s.compute_layout, VK_SHADER_STAGE_COMPUTE_BIT, push);
        const std::uint32_t threads =
            job.counts.y + job.counts.z;  // wraps like the shader's u32 sum
        // Rounds up to whole workgroups. With a workgroup size of 64, 130 threads would give (130
        // + 63) / 64 = 3 groups. The sum is widened to 64 bits first, because adding the rounding
        // term to a thread count near the 32-bit limit would wrap to a tiny number of groups.
        const auto groups = static_cast<std::uint32_t>(
            (std::uint64_t{threads} + kWorkgroupSize - 1) / kWorkgroupSize);
        rec.dispatch(groups);
        stats.dispatches += 1;
    }
}

// The view's job list: counted jobs, write-only jobs, then one entry per
// allocation command; never empty.
std::vector<Job> view_job_list(const ViewSets& sets) {
    // The order of the three parts is a contract: dispatch_volumes and dispatch_allocation work
    // out their offsets from the sizes of the parts before them. Changing the order here means
    // changing both.
    std::vector<Job> list;
    list.reserve(std::max<std::uint64_t>(
        sets.counted_jobs.size() + sets.write_jobs.size() + sets.allocation_commands.size(), 1));
    list.insert(list.end(), sets.counted_jobs.begin(), sets.counted_jobs.end());
    list.insert(list.end(), sets.write_jobs.begin(), sets.write_jobs.end());
    for (const std::uint32_t command : sets.allocation_commands) {
        Job entry = zeroed_job();
        // An allocation entry is no caster job; its output.z names the indirect command whose set
        // is to be given a range.
        entry.output.z = command;
        list.push_back(entry);
    }
    // A view that only writes GPU debug primitives has no jobs at all, yet the descriptor set
    // still needs a job buffer to bind.
    if (list.empty()) list.push_back(zeroed_job());
    return list;
}

// Where a view's job list was written: the job buffer and the list's first
// job in it.
struct UploadedJobs {
    VkBuffer buffer = VK_NULL_HANDLE;
    std::uint64_t base = 0;
};

// Appends the list to the slot's last job buffer, or to a new one of at
// least twice its size when the list does not fit.
Result<UploadedJobs> upload_jobs(const Gfx& gfx, FrameSlot& slot, std::span<const Job> list) {
    JobBuffer* jobs = slot.job_buffers.empty() ? nullptr : &slot.job_buffers.back();
    // Earlier views of the frame may have jobs in this buffer that the GPU has not read yet, so
    // the list goes behind them and never over them. With 64 jobs of capacity and 60 used, a list
    // of 10 does not fit in the remaining 4, and a buffer for at least 128 jobs is made; bit_ceil
    // then rounds the number of jobs up to a power of two.
    if (jobs == nullptr || jobs->capacity_jobs() - jobs->used < list.size()) {
        const std::uint64_t wanted = std::max<std::uint64_t>(
            {list.size(), jobs != nullptr ? 2 * jobs->capacity_jobs() : 0, kMinJobBufferJobs});
        auto buffer =
            gfx.create_buffer(std::bit_ceil(wanted) * kJobBytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                              MemoryPlacement::Upload, "shadow volume jobs");
        if (!buffer) return std::unexpected(std::move(buffer.error()));
        // The full buffer stays in the slot, since the sets of earlier views still point to it;
        // turn_frame_over destroys the smaller ones later. The pointer is taken anew afterwards
        // because push_back may move the elements.
        slot.job_buffers.push_back(JobBuffer{std::move(*buffer), 0});
        jobs = &slot.job_buffers.back();
    }
    jobs->buffer.write_mapped(jobs->used * kJobBytes, list);
    const UploadedJobs uploaded{jobs->buffer.handle, jobs->used};
    jobs->used += list.size();
    return uploaded;
}

// The set of the view's buffers: jobs, pool, indirect commands, debug
// vertices, allocation table.
Result<VkDescriptorSet> view_buffer_set(ShadowVolumes& s, const Gfx& gfx, FrameSlot& slot,
                                        VkBuffer jobs) {
    const std::array<VkBuffer, 5> buffers{jobs, s.pool.handle, s.indirect.handle,
                                          s.debug_vertices.handle, s.allocation_table.handle};
    // Every view gets its own set, as its jobs may lie in a different buffer from the previous
    // view's. Sets are not freed one by one: the reset of the slot's pool at frame turnover takes
    // them all back.
    auto set = allocate_storage_set(gfx, slot.descriptor_pool, s.compute_set_layouts[0], buffers);
    if (!set)
        return std::unexpected(
            std::move(set.error()).with_context("shadow descriptor pool exhausted"));
    return *set;
}

// This view's writes come after the previous view's reads.
void after_previous_view(const Recorder& rec) {
    rec.memory_barrier(VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
                           VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                       VK_ACCESS_INDIRECT_COMMAND_READ_BIT | VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT |
                           VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT |
                           VK_ACCESS_TRANSFER_READ_BIT,
                       VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                       VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT);
}

void update_words(const Recorder& rec, const Buffer& buffer, std::uint64_t offset,
                  std::array<std::uint32_t, 4> words) {
    rec.update_buffer(buffer.handle, offset, std::as_bytes(std::span(words)));
}

// The view's indirect commands start at zero vertices (the write pass adds
// the counts) and its allocation table holds the arena and the exact-size
// sets' ranges; the shaders read both after the closing barrier.
void write_commands_and_table(ShadowVolumes& s, const Recorder& rec, const ViewSets& sets) {
    for (const std::uint32_t command : sets.allocation_commands) {
        // A command is 16 bytes: vertex count, instance count, first vertex, first instance. The
        // first vertex stays 0 here because the range of a counted set is not known until the
        // allocation pass has run.
        update_words(rec, s.indirect, std::uint64_t{command} * 16, {0, 1, 0, 0});
    }
    for (const WrittenCommand& w : sets.written_commands) {
        // Exact-size sets already have their range, so the first vertex can be filled in now.
        // Command 5 with its range at vertex 1200 gets the words 0, 1, 1200, 0 at byte 80.
        update_words(rec, s.indirect, std::uint64_t{w.command} * 16,
                     {0, 1, static_cast<std::uint32_t>(w.first), 0});
    }
    if (sets.gpu_debug) {
        // Lines and triangles share the debug vertex buffer. Lines start at vertex 0 and triangles
        // at kGpuDebugVertices, the same number that dispatch_jobs passes as the capacity, so a
        // full line part ends where the triangles begin.
        update_words(rec, s.indirect, std::uint64_t{kCommandDebugLines} * 16, {0, 1, 0, 0});
        update_words(rec, s.indirect, std::uint64_t{kCommandDebugTriangles} * 16,
                     {0, 1, kGpuDebugVertices, 0});
    }

    // The header holds the start and the end of the arena and two zeroed words. The third word is
    // the one read_back_slot sums as overflow, so it has to restart at zero for each view that
    // computes.
    update_words(rec, s.allocation_table, 0,
                 {static_cast<std::uint32_t>(s.arena_first),
                  static_cast<std::uint32_t>(s.arena_first + s.arena_size), 0, 0});
    for (const WrittenCommand& w : sets.written_commands) {
        const auto count = static_cast<std::uint32_t>(w.count);
        // The count is stored in the first and third words, the two places read_back_slot looks
        // at. Command 3 starts at byte 16 + 48 = 64, which is word 16; its third word is word 18,
        // equal to 6 + 4 * 3.
        update_words(rec, s.allocation_table, 16 + std::uint64_t{w.command} * 16,
                     {count, static_cast<std::uint32_t>(w.first), count, 0});
    }

    rec.memory_barrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                       VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                       VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
}

// Gives every counted set its range in the arena: one thread per allocation
// entry, which sits after the counted and write-only jobs in the list.
void dispatch_allocation(ShadowVolumes& s, const Recorder& rec, const ViewSets& sets,
                         std::uint64_t base) {
    const std::uint64_t allocations = sets.allocation_commands.size();
    rec.bind_pipeline(s.cs_allocate, VK_PIPELINE_BIND_POINT_COMPUTE);
    ComputePush push;
    // Index of the first allocation entry in the job buffer. With base 100, three counted and two
    // write-only jobs it is 105, and the threads of the pass take the entries from there on.
    push.job = static_cast<std::uint32_t>(base + sets.counted_jobs.size() + sets.write_jobs.size());
    push.debug_lines_command = 0;
    push.debug_triangles_command = 0;
    push.debug_capacity = 0;
    push.mode = kModeWrite;
    push.count = static_cast<std::uint32_t>(allocations);
    rec.push(s.compute_layout, VK_SHADER_STAGE_COMPUTE_BIT, push);
    // The group count is rounded up, so the last group can have more threads than there are
    // entries; push.count tells the shader how many are real.
    rec.dispatch(static_cast<std::uint32_t>((allocations + kWorkgroupSize - 1) / kWorkgroupSize));
}

// Counted sets are counted, allocated, then written; exact-size sets are
// written straight into their ranges.
void dispatch_volumes(ShadowVolumes& s, const Recorder& rec, FrameSlot& slot, const ViewSets& sets,
                      std::uint64_t base, std::span<const VolumeCaster> casters,
                      VolumeStats& stats) {
    // Shared by all passes of the view. A caster skipped in the count pass has a null entry here
    // and is skipped in the write pass too, so the written vertices agree with the range that was
    // allocated from the counts.
    GeometrySets geometry_sets;
    if (!sets.counted_jobs.empty()) {
        const std::span<const Job> counted_jobs(sets.counted_jobs);
        dispatch_jobs(s, rec, slot, counted_jobs, base, kModeCount, casters, geometry_sets, stats);
        // The allocation reads the totals of the count pass, and the write pass below reads the
        // ranges the allocation chose. Without both barriers either step could work with numbers
        // that are not there yet.
        compute_barrier(rec);
        dispatch_allocation(s, rec, sets, base);
        compute_barrier(rec);
        dispatch_jobs(s, rec, slot, counted_jobs, base, kModeWrite, casters, geometry_sets, stats);
    }
    if (!sets.write_jobs.empty()) {
        // These jobs follow the counted ones in the list, hence the shifted base. They need
        // neither count nor allocation, because their ranges were put into the table by
        // write_commands_and_table.
        dispatch_jobs(s, rec, slot, sets.write_jobs, base + sets.counted_jobs.size(), kModeWrite,
                      casters, geometry_sets, stats);
    }
}

// The volumes before the draws and the read-back copy.
void volumes_before_draws(const Recorder& rec) {
    rec.memory_barrier(VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                       VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
                           VK_PIPELINE_STAGE_TRANSFER_BIT,
                       VK_ACCESS_INDIRECT_COMMAND_READ_BIT | VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT |
                           VK_ACCESS_TRANSFER_READ_BIT);
}

Result<void> record_compute(ShadowVolumes& s, const Recorder& rec, FrameSlot& slot,
                            const ViewSets& sets, std::span<const VolumeCaster> casters,
                            VolumeStats& stats) {
    // Everything that can fail, the upload and the descriptor set, comes before the first command
    // of this function is recorded. On an error the command buffer therefore contains no
    // half-finished compute work.
    const std::vector<Job> list = view_job_list(sets);
    auto jobs = upload_jobs(rec.gfx(), slot, list);
    if (!jobs) return std::unexpected(std::move(jobs.error()));
    auto set0 = view_buffer_set(s, rec.gfx(), slot, jobs->buffer);
    if (!set0) return std::unexpected(std::move(set0.error()));

    after_previous_view(rec);
    write_commands_and_table(s, rec, sets);
    rec.bind_sets(s.compute_layout, 0, std::span(&*set0, 1), {}, VK_PIPELINE_BIND_POINT_COMPUTE);
    dispatch_volumes(s, rec, slot, sets, jobs->base, casters, stats);
    volumes_before_draws(rec);
    return {};
}

// ---- the depth and stencil passes --------------------------------------------

VkRenderingAttachmentInfo attachment(VkImageView view, VkImageLayout layout,
                                     VkAttachmentLoadOp load, VkAttachmentStoreOp store) {
    // The clear value is left to the caller, since its meaning depends on whether the attachment
    // holds colour or depth.
    auto info = vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    info.imageView = view;
    info.imageLayout = layout;
    info.loadOp = load;
    info.storeOp = store;
    return info;
}

std::uint32_t record_prepass(const Recorder& rec, const ViewTargets& t, const Mat4& view_proj,
                             const PrepassDrawer& prepass) {
    auto color = attachment(t.mask.view, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE);
    // One in all four channels means fully lit. The stencil pass later takes shares away from it,
    // so a channel that no light uses stays lit.
    color.clearValue.color = {{1.0f, 1.0f, 1.0f, 1.0f}};
    // Depth is stored because the stencil pass loads it to test the volumes against the scene.
    // Stencil is not attached here; it is cleared when the stencil pass begins.
    auto depth = attachment(t.depth_stencil.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                            VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE);
    depth.clearValue.depthStencil = {1.0f, 0};
    auto info = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    info.renderArea = {{0, 0}, {t.width, t.height}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &color;
    info.pDepthAttachment = &depth;
    rec.begin_rendering(info);
    rec.set_viewport(t.width, t.height);
    // Without a drawer the pass still runs with zero draws, because its clears are what give the
    // mask and the depth their starting values.
    const std::uint32_t draws = prepass ? prepass(rec.command_buffer(), view_proj) : 0;
    rec.end_rendering();

    constexpr VkPipelineStageFlags stages = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                            VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                                            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    constexpr VkAccessFlags access =
        VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // The stencil pass attaches the same two images again. The barrier makes the cleared mask and
    // the scene depth visible to its tests and blending.
    rec.memory_barrier(stages, access, stages, access);
    return draws;
}

// For each light sample, draws the volumes into the stencil, then draws once over the light's
// rectangle to turn the marked pixels into a darker mask channel. One rendering pass holds all
// lights, and the stencil is cleared between samples.
void record_stencil_pass(ShadowVolumes& s, const Recorder& rec, const ViewTargets& t,
                         const Mat4& view_proj, const ShadowPlan& plan, const ViewSets& sets,
                         VolumeStats& stats) {
    auto color = attachment(t.mask.view, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE);
    auto depth = attachment(t.depth_stencil.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                            VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_DONT_CARE);
    auto stencil =
        attachment(t.depth_stencil.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                   VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_DONT_CARE);
    stencil.clearValue.depthStencil = {1.0f, 0};
    auto info = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    info.renderArea = {{0, 0}, {t.width, t.height}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &color;
    info.pDepthAttachment = &depth;
    info.pStencilAttachment = &stencil;
    rec.begin_rendering(info);
    rec.set_viewport(t.width, t.height);
    rec.bind_vertex_buffer(0, s.pool.handle);

    bool first_sample = true;
    for (std::size_t li = 0; li < plan.lights.size(); ++li) {
        const LightPlan& light = plan.lights[li];
        VkRect2D scissor{{0, 0}, {t.width, t.height}};
        if (light.scissor) {
            // An empty rectangle means that the light reaches no pixel of this view, so its
            // channel stays at one.
            if (light.scissor->width <= 0 || light.scissor->height <= 0) continue;
            scissor = {{light.scissor->x, light.scissor->y},
                       {static_cast<std::uint32_t>(light.scissor->width),
                        static_cast<std::uint32_t>(light.scissor->height)}};
        }
        // The index selects an element of `weights` and of mask_pipelines below, so a value past
        // the last channel has to stop here.
        if (light.index >= kMaskChannels) {
            zuv_base::fatal("shadow volume light index {} has no mask channel", light.index);
        }
        rec.set_scissor(scissor);

        for (std::size_t si = 0; si < light.samples.size(); ++si) {
            // sets.draws runs parallel to the plan, with one list of records per light and sample.
            // An empty list casts no shadow, so its mask draw is left out as well.
            const std::vector<DrawRecord>& records = sets.draws[li][si];
            if (records.empty()) continue;
            if (!first_sample) {
                // Every sample counts its volumes in a stencil of its own.
                VkClearAttachment clear{};
                clear.aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT;
                clear.clearValue.depthStencil = {1.0f, 0};
                // Only the light's own rectangle is cleared. Volumes and mask draw are limited to
                // the same scissor, so counts left outside it by another light are not read. The
                // first sample needs no clear, since the load operation of the pass already did
                // it.
                const VkClearRect rect{scissor, 0, 1};
                rec.clear_attachments(std::span(&clear, 1), std::span(&rect, 1));
            }
            first_sample = false;

            push_volume(rec, s.volume_layout, view_proj, Vec4{0, 0, 0, 0});
            rec.bind_pipeline(s.zpass_pipeline);
            for (const DrawRecord& record : records) {
                // A record has up to two commands: A is drawn with the depth-pass pipeline and B
                // with the depth-fail one. They are drawn in two loops so that the pipeline
                // changes twice per sample and not once per record.
                if (!record.has_a) continue;
                rec.draw_indirect(s.indirect.handle, std::uint64_t{record.command_a} * 16);
                stats.draws += 1;
            }
            rec.bind_pipeline(s.zfail_pipeline);
            for (const DrawRecord& record : records) {
                if (!record.has_b) continue;
                rec.draw_indirect(s.indirect.handle, std::uint64_t{record.command_b} * 16);
                stats.draws += 1;
            }
            // Counts records, not draws: a record with both commands is one volume but two draws.
            stats.volumes += static_cast<std::uint32_t>(records.size());

            // Where this sample's stencil is set, its light loses the sample's share.
            std::array<float, kMaskChannels> weights{};
            // The weight goes into the light's own channel and the others stay zero. With
            // intensity 0.8 and four samples each weight is 0.2, so light index 1 pushes (0, 0.2,
            // 0, 0); a pixel in shadow for all four samples ends at 1 - 0.8 = 0.2.
            weights[light.index] = light.samples[si].weight;
            push_volume(rec, s.volume_layout, view_proj,
                        Vec4{weights[0], weights[1], weights[2], weights[3]});
            rec.bind_pipeline(s.mask_pipelines[light.index]);
            rec.draw(3);
            stats.draws += 1;
        }
    }
    rec.end_rendering();
    // Leaves the mask in the layout its descriptor set was written with, and makes the scene's
    // fragment shader wait for the last mask draw.
    rec.image_barrier(
        t.mask.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
        VK_ACCESS_SHADER_READ_BIT);
}

// ---- debug state -------------------------------------------------------------

void collect_debug(ShadowVolumes& s, const Gfx& gfx, FrameSlot& slot, const ShadowPlan& plan,
                   const ViewSets& sets, std::span<const VolumeCaster> casters) {
    using zuv_gamesys::ShadowDebug;
    // Lines of all lights are gathered first and uploaded as one block, so a single draw range
    // describes them.
    std::vector<DebugVertex> lines;
    for (std::size_t li = 0; li < plan.lights.size(); ++li) {
        const LightPlan& light = plan.lights[li];
        switch (light.shadow.debug) {
            case ShadowDebug::Volumes:
            case ShadowDebug::Wireframe: {
                const bool wireframe = light.shadow.debug == ShadowDebug::Wireframe;
                const Vec4 color{0.55f, 0.4f, 1.0f, wireframe ? 0.9f : 0.18f};
                for (const std::vector<DrawRecord>& records : sets.draws[li]) {
                    for (const DrawRecord& record : records) {
                        // The debug view draws the volumes again from the same indirect commands,
                        // so it shows exactly the vertices that were counted in the stencil. The
                        // last member of the colour makes filled volumes faint and wireframes
                        // strong.
                        if (record.has_a)
                            s.debug_volume_draws.push_back({record.command_a, wireframe, color});
                        if (record.has_b)
                            s.debug_volume_draws.push_back({record.command_b, wireframe, color});
                    }
                }
                break;
            }
            case ShadowDebug::Stencil:
                s.debug_stencil_channels.push_back(light.index);
                break;
            default:
                append_debug_lines(light, casters, lines);
                break;
        }
    }
    s.gpu_debug = sets.gpu_debug;

    if (lines.empty()) return;
    // The buffer is made the first time the slot has lines to show and then kept. If that fails,
    // the view goes on without lines, as they are not worth losing the frame.
    if (!slot.debug_lines) {
        auto buffer = gfx.create_buffer(kCpuDebugLineBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                        MemoryPlacement::Upload, "shadow debug lines");
        if (!buffer) {
            zuv_base::log_warn(kLogTarget, "shadow debug lines: {}", buffer.error().text());
            return;
        }
        slot.debug_lines = std::move(*buffer);
    }
    // The min keeps the unsigned subtraction from wrapping. Lines that do not fit are cut off:
    // with a capacity of 1000 and 990 used, a view with 24 vertices uploads the first 10.
    const std::uint32_t room =
        kCpuDebugVertices - std::min(slot.debug_lines_used, kCpuDebugVertices);
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(lines.size(), room));
    if (count == 0) return;
    slot.debug_lines->write_mapped(std::uint64_t{slot.debug_lines_used} * kDebugVertexBytes,
                                   std::span<const DebugVertex>(lines.data(), count));
    // Points at this view's lines only. Earlier views of the frame keep their part of the buffer,
    // because their draws may already have been recorded against it.
    s.cpu_debug_lines = CpuDebugLines{slot.debug_lines->handle, slot.debug_lines_used, count};
    slot.debug_lines_used += count;
}

// ---- one view -----------------------------------------------------------------

// The first view of a new frame turns its slot over; later views of the
// frame only count themselves.
void enter_view(ShadowVolumes& s, const Gfx& gfx, std::uint64_t frame_index) {
    // seen_frame covers the very first view, whose frame index could happen to equal the initial
    // value of the stored one; without it that frame would skip its turnover.
    if (s.seen_frame && frame_index == s.frame_index) {
        s.view_in_frame += 1;
    } else {
        turn_frame_over(s, gfx, frame_index);
    }
}

// The debug state belongs to the last recorded view.
void clear_debug_state(ShadowVolumes& s) {
    s.debug_set = VK_NULL_HANDLE;
    s.debug_volume_draws.clear();
    s.debug_stencil_channels.clear();
    s.gpu_debug = false;
    s.cpu_debug_lines.reset();
}

ShadowPlan plan_view(const ShadowVolumes& s, const VolumeViewDesc& view,
                     std::span<const VolumeLight> lights, std::span<const VolumeCaster> casters,
                     const zuv_gamesys::shadow::ShadowSettings& settings, VolumeStats& stats) {
    // Copied in the same order as `casters`, because the plan refers to casters by index and those
    // indices are later used on the full caster list.
    std::vector<PlanCaster> plan_casters;
    plan_casters.reserve(casters.size());
    for (const VolumeCaster& caster : casters) plan_casters.push_back(caster.plan);
    ShadowPlan shadow_plan = zuv_shadow::plan(view.volume_view, lights, plan_casters, settings,
                                              s.motion, s.frame_count, stats);
    stats.over_light_budget = static_cast<std::uint32_t>(shadow_plan.over_budget.size());
    return shadow_plan;
}

// The view's statistics, with the state-wide figures of the last read-back.
void store_stats(ShadowVolumes& s, VolumeStats view_stats) {
    // Triangles and GPU time come from the last successful read-back and describe an earlier
    // frame, while the other counters belong to the view just recorded.
    view_stats.triangles = s.triangles;
    view_stats.gpu_memory = s.shadow_gpu_memory();
    view_stats.gpu_ms = s.gpu_ms;
    s.stats = view_stats;
}

// Records the compute passes when the view has jobs to run or GPU debug
// primitives to write.
Result<void> compute_volumes(ShadowVolumes& s, const Recorder& rec, FrameSlot& slot,
                             const ViewSets& sets, std::span<const VolumeCaster> casters,
                             std::uint64_t view_number, VolumeStats& stats) {
    // Returning here leaves the view's fresh_tables bit unset, which tells read_back_slot that the
    // copied table is not this view's own.
    if (sets.counted_jobs.empty() && sets.write_jobs.empty() && !sets.gpu_debug) return {};
    if (auto computed = record_compute(s, rec, slot, sets, casters, stats); !computed) {
        // Nothing of the view will run: its cache entries would point at
        // ranges that were never written.
        release_view_sets(s, sets, false);
        return computed;
    }
    // Set only after the passes were recorded. The range test comes first, as only the tables of
    // the first kReadbackViews views are copied.
    if (view_number < kReadbackViews) slot.fresh_tables |= 1u << view_number;
    return {};
}

// Copies the allocation table of one of the first views into the slot's
// read-back buffer, with the size requests it answers.
void copy_table_for_read_back(const ShadowVolumes& s, const Recorder& rec, FrameSlot& slot,
                              const ViewSets& sets, std::uint64_t view_number) {
    // Each view has its own region in the read-back buffer: view 2 starts at 2 * kAllocTableBytes,
    // which is the word offset 2 * kTableWords used by read_back_slot. The copy has to be recorded
    // before the next view writes the shared table again.
    const VkBufferCopy region{0, view_number * kAllocTableBytes, kAllocTableBytes};
    rec.copy_buffer(s.allocation_table.handle, slot.readback.handle, std::span(&region, 1));
    // Makes the copied bytes visible to the host. It does not wait for them; that is settled by
    // the time the slot comes round again.
    rec.memory_barrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                       VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    slot.views_recorded =
        std::max(slot.views_recorded, static_cast<std::uint32_t>(view_number + 1));
    // Requests of several views collect in one list, each carrying its own view number, until the
    // slot is read back.
    slot.size_requests.insert(slot.size_requests.end(), sets.size_requests.begin(),
                              sets.size_requests.end());
}

// The commands whose vertex counts make the triangle statistic.
void note_stat_commands(FrameSlot& slot, const ViewSets& sets, std::uint64_t view_number) {
    slot.stat_commands.clear();
    for (const auto& light_draws : sets.draws) {
        for (const auto& records : light_draws) {
            for (const DrawRecord& record : records) {
                if (record.has_a) slot.stat_commands.push_back({view_number, record.command_a});
                if (record.has_b) slot.stat_commands.push_back({view_number, record.command_b});
            }
        }
    }
}

// The slot's two timestamps bracket the view's passes.
void write_start_time(ShadowVolumes& s, const Recorder& rec, std::uint32_t slot_index) {
    // Queries have to be reset before they can be written again. Slot 0 owns queries 0 and 1, slot
    // 1 owns 2 and 3, so one frame's reset does not destroy stamps the other has yet to read.
    rec.reset_queries(s.timestamp_pool, 2 * slot_index, 2);
    rec.write_timestamp(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, s.timestamp_pool, 2 * slot_index);
}

void write_end_time(ShadowVolumes& s, const Recorder& rec, std::uint32_t slot_index) {
    rec.write_timestamp(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, s.timestamp_pool, 2 * slot_index + 1);
    // Set at the end, when both stamps have been recorded. If recording fails in between, the flag
    // stays off and the turnover does not read an incomplete pair.
    s.slots[slot_index].timestamps_written = true;
}

// Target layouts; both are cleared by the pre-pass.
void prepare_targets(const Recorder& rec, const ViewTargets& targets) {
    // The old layout is given as undefined, which drops the contents. That is fine because nothing
    // from the last use is needed: depth and mask are cleared by the pre-pass, and stencil by the
    // stencil pass.
    rec.image_barrier(
        targets.depth_stencil.image, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT,
        VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
        VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
    // An earlier view may still be sampling this mask in its fragment shader. Waiting for that
    // stage is enough, with no source access, since reads leave nothing to make visible.
    rec.image_barrier(targets.mask.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                      VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0,
                      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                      VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
}

VolumeShadowOutput view_output(const Mat4& view_proj, const ViewTargets& targets,
                               const ViewSets& sets, const ShadowPlan& plan) {
    VolumeShadowOutput output;
    output.view_proj = view_proj;
    output.mask_view = targets.mask.view;
    output.target_id = targets.id;
    output.channels = sets.channels;
    output.over_budget = plan.over_budget;
    return output;
}

}  // namespace

Result<std::optional<VolumeShadowOutput>> ShadowVolumes::record(
    const Gfx& gfx, VkCommandBuffer cmd, const VolumeViewDesc& view,
    std::span<const VolumeLight> lights, std::span<const VolumeCaster> casters,
    const zuv_gamesys::shadow::ShadowSettings& settings, const PrepassDrawer& prepass) {
    // Comes first, as the slot index, the view number and the frame counter used below are all set
    // by it.
    enter_view(*this, gfx, view.frame_index);
    const auto slot_index = static_cast<std::uint32_t>(frame_index & 1);
    FrameSlot& slot = slots[slot_index];
    const Recorder rec(gfx, cmd);
    const std::uint64_t view_number = view_in_frame;
    const bool first_view = view_number == 0;
    // Done before the early return, so a view without volume lights does not show the debug state
    // of the view before it.
    clear_debug_state(*this);
    // Once per frame and before the plan, which reads the motion table to tell settled casters
    // from moving ones. Every view of the frame then judges motion by the same record.
    if (first_view) update_motion(*this, casters);

    VolumeStats view_stats{};
    const ShadowPlan shadow_plan = plan_view(*this, view, lights, casters, settings, view_stats);
    // Without lights no targets are made and no commands are recorded; the caller gets an empty
    // result, and the statistics still tell why casters or lights were dropped.
    if (shadow_plan.lights.empty()) {
        store_stats(*this, view_stats);
        return std::nullopt;
    }

    auto target_index =
        find_targets(*this, gfx, view.volume_view.viewport_width, view.volume_view.viewport_height);
    if (!target_index) return std::unexpected(std::move(target_index.error()));
    const ViewTargets& targets = view_targets[*target_index];
    // The volumes are drawn with a far plane at infinity so that endlessly extruded ones are not
    // clipped. The pre-pass must use the same matrix, or its depths would not compare with those
    // of the volumes.
    const Mat4 view_proj = infinite_far_view_proj(view.projection, view.view);
    const ViewSets sets = walk_sets(*this, shadow_plan, casters, view_number, view_stats);
    // Sets that found no room in the arena two frames ago.
    view_stats.budget += overflow_sets;

    // The first view of a frame measures the GPU time of its passes.
    const bool timing = first_view && timestamp_pool;
    if (timing) write_start_time(*this, rec, slot_index);
    if (auto computed = compute_volumes(*this, rec, slot, sets, casters, view_number, view_stats);
        !computed) {
        return std::unexpected(std::move(computed.error()));
    }
    // Recorded after the compute passes and their closing barrier, which names the transfer stage
    // for this copy.
    if (view_number < kReadbackViews) copy_table_for_read_back(*this, rec, slot, sets, view_number);
    // Restricted to the first view, because the list is replaced on each call; the triangle figure
    // therefore describes the first view of a frame.
    if (first_view) note_stat_commands(slot, sets, view_number);
    prepare_targets(rec, targets);
    view_stats.draws += record_prepass(rec, targets, view_proj, prepass);
    record_stencil_pass(*this, rec, targets, view_proj, shadow_plan, sets, view_stats);
    if (timing) write_end_time(*this, rec, slot_index);

    collect_debug(*this, gfx, slot, shadow_plan, sets, casters);
    debug_set = targets.mask_set;
    // The flag is true here because the commands that fill the sets are recorded; compute_volumes
    // passes false when they are not. It comes last, after the draws and the debug state have
    // taken what they need from the sets.
    release_view_sets(*this, sets, true);
    store_stats(*this, view_stats);
    return view_output(view_proj, targets, sets, shadow_plan);
}

}  // namespace zuv_shadow
