// The shadow-volume GPU state on the machine's Vulkan device: creation,
// the extrusion shader's silhouettes and its count / allocate / write
// passes, the debug pipelines and the ageing of the caches.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gpu_fixture.hpp"
#include "zuv_base/log.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_shadow/adjacency.hpp"
#include "zuv_shadow/volumes.hpp"

namespace zuv_shadow {
namespace {

using zuv_base::LogLevel;
using zuv_gamesys::shadow::ShadowSettings;
using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_struct;

// The sink receives string views, so a record copies the text into strings of its own and stays
// readable after the logging call has returned.
struct LogRecord {
    LogLevel level;
    std::string target;
    std::string text;
};

// Owns whatever the tests create on the device. States, buffers and images are kept here until
// TearDown, so a test can hold plain references to them and leave early through an ASSERT without
// leaking anything it registered.
class ShadowVolumesTest : public zuv_graphics::testing::GpuTest {
  protected:
    // The log sink goes back first, also when there is no device. The states, buffers and images
    // are then destroyed through gfx_ before the base class tears down, because their destroy
    // calls need a live device object.
    void TearDown() override {
        zuv_base::reset_log_sink();
        if (!gfx_) return;
        for (auto& s : states_) s->destroy(*gfx_);
        states_.clear();
        for (Buffer& b : buffers_) gfx_->destroy_buffer(b);
        buffers_.clear();
        for (Image& i : images_) gfx_->destroy_image(i);
        images_.clear();
        GpuTest::TearDown();
    }

    // A state destroyed when the test ends.
    ShadowVolumes& make_state(std::uint32_t vertex_budget = ShadowSettings{}.vertex_budget) {
        ShadowSettings settings;
        settings.vertex_budget = vertex_budget;
        auto state = ShadowVolumes::create(gfx(), settings);
        // The function returns a reference, so there is nothing valid to hand back when creation
        // fails. The failure is recorded with its message and the process stops, instead of the
        // test running on without a state.
        if (!state) {
            ADD_FAILURE() << state.error().text();
            std::abort();
        }
        // The vector holds unique_ptrs, so the returned reference stays valid when a later call
        // makes the vector reallocate.
        states_.push_back(std::move(*state));
        return *states_.back();
    }

    // Unwraps a creation result and takes over the buffer until TearDown. Growing a deque at its
    // end leaves references to existing elements valid, so callers can keep the result while they
    // register more buffers. A failed result aborts, as in make_state.
    Buffer& own(Result<Buffer> buffer) {
        if (!buffer) {
            ADD_FAILURE() << buffer.error().text();
            std::abort();
        }
        buffers_.push_back(std::move(*buffer));
        return buffers_.back();
    }

    // The image counterpart of the overload above, with the same lifetime and the same abort on
    // failure.
    Image& own(Result<Image> image) {
        if (!image) {
            ADD_FAILURE() << image.error().text();
            std::abort();
        }
        images_.push_back(std::move(*image));
        return images_.back();
    }

    // ASSERT_TRUE needs a function returning void and leaves just this helper. A failed submission
    // therefore marks the test as failed, but the caller carries on with its next statement.
    void submit(const std::function<void(VkCommandBuffer)>& record) {
        auto done = gfx().submit_one_time(record);
        ASSERT_TRUE(done) << done.error().text();
    }

    // The words of a device-local buffer, after the GPU work before it.
    template <typename T>
    std::vector<T> read_back(const Buffer& source, VkDeviceSize offset, VkDeviceSize bytes) {
        // Copies the range into a host-readable staging buffer and from there into a vector. The
        // offset and size are in bytes, and the source must have been created with transfer-source
        // usage. The staging buffer is freed here and does not go through own(), so reading back
        // leaves no allocation behind.
        Buffer staging = *gfx().create_buffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                              MemoryPlacement::Readback, "test readback");
        submit([&](VkCommandBuffer cmd) {
            const zuv_graphics::Recorder rec(gfx(), cmd);
            // The source may have been written by a transfer or a shader in an earlier submission,
            // so the barrier waits for any stage and makes any kind of write visible to the copy.
            rec.memory_barrier(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_ACCESS_MEMORY_WRITE_BIT,
                               VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
            const VkBufferCopy region{offset, 0, bytes};
            rec.copy_buffer(source.handle, staging.handle, std::span(&region, 1));
            // Makes the copied bytes visible to the host. Without this dependency the memcpy below
            // could read old contents even though the copy itself has run.
            rec.memory_barrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                               VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
        });
        // The byte count should be a multiple of sizeof(T), since the division drops a remainder.
        // For example, 576 bytes read as Vec4 of 16 bytes give 36 elements.
        std::vector<T> out(bytes / sizeof(T));
        std::memcpy(out.data(), staging.mapped(), out.size() * sizeof(T));
        gfx().destroy_buffer(staging);
        return out;
    }

    std::vector<std::unique_ptr<ShadowVolumes>> states_;
    std::deque<Buffer> buffers_;  // stable references
    std::deque<Image> images_;
};

// The sink and the tests share this one list. It is a function-local static and outlives a single
// test, which is why capture_logs empties it before it installs the sink.
std::vector<LogRecord>& captured() {
    static std::vector<LogRecord> records;
    return records;
}

// Starts a new recording. The lambda captures nothing and reaches the list through captured(), so
// it holds no reference to a test's locals. TearDown takes the sink out again.
void capture_logs() {
    captured().clear();
    zuv_base::set_log_sink([](LogLevel level, std::string_view target, std::string_view text) {
        captured().push_back({level, std::string(target), std::string(text)});
    });
}

// Returns copies in logging order, so the result survives a later capture_logs, which clears the
// shared list. Filtering by target keeps messages from other modules out of the counts.
std::vector<LogRecord> records_of(std::string_view target) {
    std::vector<LogRecord> out;
    for (const LogRecord& r : captured()) {
        if (r.target == target) out.push_back(r);
    }
    return out;
}

// ---- creation -----------------------------------------------------------------

TEST_F(ShadowVolumesTest, CreationMakesEveryFixedObjectAndLogsOnce) {
    // The recording has to start before the state is created, because the message under test is
    // logged during creation.
    capture_logs();
    ShadowVolumes& s = make_state();
    const std::vector<LogRecord> logs = records_of("zuv_shadow::vulkan");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, LogLevel::Info);
    EXPECT_EQ(
        logs[0].text,
        fmt::format("shadow volumes: {} depth/stencil, depth clamp {}, 64 MB pool",
                    zuv_graphics::format_name(*gfx().depth_stencil_format), gfx().depth_clamp));

    EXPECT_EQ(s.depth_stencil_format, *gfx().depth_stencil_format);
    EXPECT_EQ(s.depth_clamp, gfx().depth_clamp);
    EXPECT_EQ(s.fill_mode_non_solid, gfx().fill_mode_non_solid);
    // The default budget gives 4194304 vertices. At 16 bytes each that is 67108864 bytes, the 64
    // MB in the log line. The pool is split in two equal halves: vertices 0 to 2097151 form the
    // free list managed on the CPU, and the arena for the allocation shader starts at 2097152.
    EXPECT_EQ(s.capacity, 4194304u);
    EXPECT_EQ(s.arena_first, 2097152u);
    EXPECT_EQ(s.arena_size, 2097152u);
    EXPECT_EQ(s.free_ranges, (std::vector<FreeRange>{{0, 2097152}}));
    // The indirect buffer checked below has 32768 bytes, room for 2048 draw commands of 16 bytes.
    // Commands 0 and 1 are not in the free list, which leaves 2046. The list runs from 2047 down
    // to 2 and is popped from the back, so low indices are handed out first.
    ASSERT_EQ(s.free_commands.size(), 2046u);
    EXPECT_EQ(s.free_commands.front(), 2047u);
    EXPECT_EQ(s.free_commands.back(), 2u);  // taken first

    EXPECT_EQ(s.pool.size, 4194304u * 16);
    EXPECT_EQ(s.indirect.size, 32768u);
    EXPECT_EQ(s.debug_vertices.size, 16777216u);
    // A header of four words plus four words for each of the 2048 commands: 16 + 2048 * 16 = 32784
    // bytes. The extrusion tests index the table by the same layout.
    EXPECT_EQ(s.allocation_table.size, 32784u);
    for (const FrameSlot& slot : s.slots) {
        EXPECT_EQ(slot.readback.size, 131136u);
        EXPECT_NE(slot.readback.mapped(), nullptr);
        EXPECT_NE(slot.descriptor_pool, VK_NULL_HANDLE);
        EXPECT_TRUE(slot.job_buffers.empty());
    }
    for (VkPipeline p : std::initializer_list<VkPipeline>{
             s.cs_extrude, s.cs_allocate, s.zfail_pipeline, s.zpass_pipeline, s.mask_pipelines[0],
             s.mask_pipelines[1], s.mask_pipelines[2], s.mask_pipelines[3]}) {
        EXPECT_NE(p, VK_NULL_HANDLE);
    }
    // A timestamp period of zero means the device gives no usable timestamps, and then no query
    // pool may exist.
    EXPECT_EQ(s.timestamp_pool != VK_NULL_HANDLE, gfx().timestamp_period > 0.0f);
    // The reported total has to cover each of the buffers checked above, with the readback buffer
    // counted once per frame slot, hence the factor 2.
    EXPECT_EQ(s.shadow_gpu_memory(), 4194304u * 16 + 32768 + 16777216 + 32784 + 2 * 131136);

    // The indirect commands and the allocation table start zeroed.
    for (std::uint32_t w : read_back<std::uint32_t>(s.indirect, 0, s.indirect.size))
        ASSERT_EQ(w, 0u);
    // ASSERT ends the test at the first word that is not zero. With EXPECT, a table full of
    // garbage could print 8196 failures.
    for (std::uint32_t w : read_back<std::uint32_t>(s.allocation_table, 0, s.allocation_table.size))
        ASSERT_EQ(w, 0u);
}

TEST_F(ShadowVolumesTest, PoolFollowsTheBudgetWithinTheLimits) {
    struct Case {
        std::uint32_t budget;
        std::uint32_t capacity;
        std::size_t warnings;
    };
    // The whole pool is bound as one storage buffer, so the device's range limit caps it at range
    // / 16 vertices. A limit of 134217728 bytes, for example, allows 8388608 vertices, unless
    // kMaxPoolVertices is lower.
    const std::uint32_t device_max = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(gfx().max_storage_buffer_range / 16, kMaxPoolVertices));
    // Budgets of 0 and 1000 are both raised to the minimum of 65536 vertices, and silently. A
    // warning is expected just when the device cannot hold what was asked for, so the last case
    // depends on the machine the test runs on.
    const Case cases[] = {
        {0, 65536, 0},
        {1000, 65536, 0},
        {kMaxPoolVertices, device_max, device_max < kMaxPoolVertices ? 1u : 0u},
    };
    for (const Case& c : cases) {
        // Restarted for each case, so warnings from one budget are not counted for the next.
        capture_logs();
        ShadowVolumes& s = make_state(c.budget);
        EXPECT_EQ(s.capacity, c.capacity) << c.budget;
        EXPECT_EQ(s.pool.size, std::uint64_t{c.capacity} * 16);
        EXPECT_EQ(s.arena_first + s.arena_size, c.capacity);
        std::size_t warnings = 0;
        std::string info;
        for (const LogRecord& r : records_of("zuv_shadow::vulkan")) {
            if (r.level == LogLevel::Warn) ++warnings;
            if (r.level == LogLevel::Info) info = r.text;
        }
        EXPECT_EQ(warnings, c.warnings) << c.budget;
        // 65536 vertices of 16 bytes are exactly 1 MB, so dividing the capacity by 65536 gives the
        // figure in the log: 65536 vertices read as 1 MB and 4194304 as 64 MB.
        EXPECT_TRUE(info.ends_with(fmt::format(", {} MB pool", c.capacity / 65536))) << info;
        // Frees this pool before the next case allocates a possibly much larger one. TearDown will
        // call destroy on the same state again, which DestroyTwiceIsHarmless covers.
        s.destroy(gfx());
    }
}

TEST_F(ShadowVolumesTest, CreationNeedsADepthStencilFormat) {
    const std::optional<VkFormat> format = gfx_->depth_stencil_format;
    // Hides the format to imitate a GPU without one. It is put back right after creation and
    // before any assertion, since a failing ASSERT would leave the test with the shared device
    // object still altered.
    gfx_->depth_stencil_format.reset();
    auto state = ShadowVolumes::create(gfx(), ShadowSettings{});
    gfx_->depth_stencil_format = format;
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().text(), "no depth/stencil attachment format on this GPU");
}

TEST_F(ShadowVolumesTest, DestroyTwiceIsHarmless) {
    // A budget of 0 gives the smallest pool, which keeps the tests that do not care about the pool
    // size light on memory.
    ShadowVolumes& s = make_state(0);
    s.destroy(gfx());
    s.destroy(gfx());
    EXPECT_EQ(s.cs_extrude, VK_NULL_HANDLE);
    // The count covers the whole allocator, so zero also means that nothing else was allocated on
    // the device at this point.
    EXPECT_EQ(gfx().allocator->live_allocation_count(), 0u);
}

// ---- extrusion --------------------------------------------------------------

// A closed unit cube around the origin, 8 shared corners, 12 outward-wound
// triangles, uploaded as a caster's vertex buffer (8 floats per vertex),
// triangles and edges.
struct CubeCaster {
    // The pointers refer to elements of the fixture's buffer deque. The struct owns nothing, and
    // they are valid until TearDown.
    Buffer* vertices = nullptr;
    Buffer* triangles = nullptr;
    Buffer* edges = nullptr;
    std::uint32_t triangle_count = 0;
    std::uint32_t edge_count = 0;
};

Vec3 sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// For two edges leaving the same corner, the result points to the side from which the triangle is
// seen counter-clockwise in a right-handed system, and its length is twice the triangle's area.
// The winding and closure checks use both properties.
Vec3 cross3(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot3(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Drives the extrusion and allocation shaders by hand. make_cube uploads a caster, cube_job
// describes a piece of work, bind_jobs connects both to the shaders, and the dispatch helpers
// record the passes. The results are then read back and compared with counts worked out on paper.
class ExtrudeTest : public ShadowVolumesTest {
  protected:
    CubeCaster make_cube() {
        std::vector<Vec3> corners;
        // The bits of the index choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5,
        // binary 101, is (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i) {
            corners.push_back(
                {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
        }
        // Each row walks around the rim of one face, so cutting it along its first and third
        // corner gives two valid triangles. The direction of the walk does not matter, because the
        // loop below corrects the winding.
        const std::array<std::array<std::uint32_t, 4>, 6> quads = {{
            {0, 2, 6, 4},
            {1, 3, 7, 5},
            {0, 1, 5, 4},
            {2, 3, 7, 6},
            {0, 1, 3, 2},
            {4, 5, 7, 6},
        }};
        std::vector<std::uint32_t> indices;
        for (const auto& q : quads) {
            for (std::array<std::uint32_t, 3> t :
                 {std::array{q[0], q[1], q[2]}, std::array{q[0], q[2], q[3]}}) {
                const Vec3 n =
                    cross3(sub(corners[t[1]], corners[t[0]]), sub(corners[t[2]], corners[t[0]]));
                // The cube is centred on the origin, so the position of a face's corner also
                // points out of that face. Triangle 0, 2, 6 on the -X side has normal (1, 0, 0)
                // and its dot product with corner 0 is -0.5, so it becomes 0, 6, 2.
                if (dot3(n, corners[t[0]]) < 0) std::swap(t[1], t[2]);  // outward
                indices.insert(indices.end(), t.begin(), t.end());
            }
        }
        Adjacency adjacency = build_adjacency(corners, indices);
        // Six faces of two triangles make 12. Each triangle has three edges and each edge is
        // shared by two triangles, so there are 12 * 3 / 2 = 18 edges: the cube's 12 and one
        // diagonal per face.
        EXPECT_EQ(adjacency.triangles.size(), 12u);
        EXPECT_EQ(adjacency.edges.size(), 18u);
        // The expected silhouette counts hold just for a closed mesh with consistent winding, so a
        // cube with open, flipped or non-manifold edges is reported here, before the shader is
        // involved.
        EXPECT_EQ(adjacency.report.open_edges + adjacency.report.flipped_pairs +
                      adjacency.report.nonmanifold_edges,
                  0u);

        std::vector<float> vertex_floats;
        for (Vec3 c : corners)
            vertex_floats.insert(vertex_floats.end(), {c.x, c.y, c.z, 0, 1, 0, 0, 0});
        std::vector<std::uint32_t> triangle_words;
        for (const Triangle& t : adjacency.triangles)
            triangle_words.insert(triangle_words.end(), t.begin(), t.end());

        CubeCaster cube;
        cube.vertices = &own(gfx().upload_buffer(
            VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
            std::span<const float>(vertex_floats), "test cube vertices"));
        cube.triangles = &own(gfx().upload_buffer(VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                                  std::span<const std::uint32_t>(triangle_words),
                                                  "shadow triangles"));
        cube.edges =
            &own(gfx().upload_buffer(VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                     std::span<const EdgeRecord>(adjacency.edges), "shadow edges"));
        cube.triangle_count = static_cast<std::uint32_t>(adjacency.triangles.size());
        cube.edge_count = static_cast<std::uint32_t>(adjacency.edges.size());
        return cube;
    }

    // Filled by bind_jobs and null before that. Another call points them at new buffers, while the
    // old ones stay owned by the fixture until TearDown.
    Buffer* out_vertices = nullptr;
    Buffer* out_debug = nullptr;

    static Job cube_job(const CubeCaster& cube, Mat4 model, Vec4 light, Vec4 params,
                        std::uint32_t flags, std::uint32_t command) {
        // In the light vector, w = 0 means a direction in which the light travels and w = 1 a
        // position. The first parameter is the extrusion length, with 0 standing for a volume that
        // reaches to infinity. The third output word selects the indirect command that receives
        // the vertex count.
        Job job;
        job.model = model;
        job.light = light;
        job.params = params;
        job.counts = {8, cube.triangle_count, cube.edge_count, flags};
        job.output = {0, 0, command, 0};
        return job;
    }

    // Uploads the job list and allocates the two compute sets.
    struct Bound {
        // Set 0 holds the job list and the buffers the shaders write, set 1 the caster's geometry.
        // A handle stays null if its allocation failed.
        VkDescriptorSet set0 = VK_NULL_HANDLE;
        VkDescriptorSet set1 = VK_NULL_HANDLE;
    };
    // Prepares everything a compute pass reads or writes. The sets come from the descriptor pool
    // of frame slot 0 and refer to buffers owned by the fixture, so they can be used until the
    // test ends.
    Bound bind_jobs(ShadowVolumes& s, const CubeCaster& cube, std::span<const Job> jobs) {
        Buffer& job_buffer =
            own(gfx().create_buffer(jobs.size_bytes(), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                    MemoryPlacement::Upload, "shadow volume jobs"));
        job_buffer.write_mapped(0, jobs);
        // The pool and the debug list are stand-ins the test can copy from;
        // the state's own ones are never a transfer source.
        out_vertices = &own(gfx().create_buffer(
            s.pool.size, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
            MemoryPlacement::DeviceLocal, "test pool"));
        out_debug = &own(gfx().create_buffer(
            s.debug_vertices.size,
            VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
            MemoryPlacement::DeviceLocal, "test debug"));
        // The position in each array is the binding the shader sees, so the order must match the
        // state's set layouts. The commands and the allocation table are the state's own buffers,
        // in contrast to the two substitutes created above.
        const VkBuffer set0[] = {job_buffer.handle, out_vertices->handle, s.indirect.handle,
                                 out_debug->handle, s.allocation_table.handle};
        const VkBuffer set1[] = {cube.vertices->handle, cube.triangles->handle, cube.edges->handle};
        Bound bound;
        auto a =
            allocate_storage_set(gfx(), s.slots[0].descriptor_pool, s.compute_set_layouts[0], set0);
        auto b =
            allocate_storage_set(gfx(), s.slots[0].descriptor_pool, s.compute_set_layouts[1], set1);
        // A non-fatal check, since this function returns a value and ASSERT would not compile
        // here.
        EXPECT_TRUE(a && b);
        if (a) bound.set0 = *a;
        if (b) bound.set1 = *b;
        return bound;
    }

    // Orders the transfers (updates) or dispatches before it with the
    // dispatches after it.
    static void compute_barrier(const Gfx& gfx, VkCommandBuffer cmd, VkPipelineStageFlags src) {
        // The source stage also selects the access mask: transfer writes after update_words,
        // shader writes after a dispatch. The destination allows reading and writing, because the
        // next pass both reads the earlier numbers and changes them in place.
        zuv_graphics::Recorder(gfx, cmd).memory_barrier(
            src,
            src == VK_PIPELINE_STAGE_TRANSFER_BIT ? VK_ACCESS_TRANSFER_WRITE_BIT
                                                  : VK_ACCESS_SHADER_WRITE_BIT,
            VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
            VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
    }

    static void update_words(const Gfx& gfx, VkCommandBuffer cmd, const Buffer& buffer,
                             VkDeviceSize word, std::array<std::uint32_t, 4> words) {
        // The position is counted in 32-bit words and converted to bytes. An indirect command
        // takes four words, so command 7 starts at word 28, which is byte 112. The data is copied
        // into the command buffer while recording, so the local array may go out of scope
        // afterwards.
        zuv_graphics::Recorder(gfx, cmd).update_buffer(buffer.handle, word * 4,
                                                       std::as_bytes(std::span(words)));
    }

    static void dispatch_extrude(const Gfx& gfx, VkCommandBuffer cmd, const ShadowVolumes& s,
                                 const Bound& bound, std::uint32_t job, std::uint32_t mode,
                                 std::uint32_t threads) {
        const zuv_graphics::Recorder rec(gfx, cmd);
        rec.bind_pipeline(s.cs_extrude, VK_PIPELINE_BIND_POINT_COMPUTE);
        const VkDescriptorSet sets[] = {bound.set0, bound.set1};
        rec.bind_sets(s.compute_layout, 0, std::span(sets, 2), {}, VK_PIPELINE_BIND_POINT_COMPUTE);
        // Both the count and the write pass come through here with the same bindings, and the mode
        // alone tells the shader which one to run. Pushing the whole block replaces whatever an
        // allocation pass has pushed in between.
        ComputePush push;
        push.job = job;
        push.debug_lines_command = kCommandDebugLines;
        push.debug_triangles_command = kCommandDebugTriangles;
        push.debug_capacity = kGpuDebugVertices;
        push.mode = mode;
        rec.push(s.compute_layout, VK_SHADER_STAGE_COMPUTE_BIT, push);
        // Rounds up to whole workgroups. The cube needs 12 + 18 = 30 threads, one per triangle and
        // per edge. With a group size of 64, for example, that is (30 + 63) / 64 = 1 group.
        // Threads past the end must add nothing, or the exact counts in the tests would be off.
        rec.dispatch((threads + kWorkgroupSize - 1) / kWorkgroupSize);
    }
};

Mat4 translation(float x, float y, float z) {
    Mat4 m;
    // Elements 12 to 14 are the last column of a column-major matrix. The rest keeps its default,
    // so this relies on a default Mat4 being the identity, as the jobs with an empty model do.
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

TEST_F(ExtrudeTest, CountPassFindsTheCubesSilhouette) {
    ShadowVolumes& s = make_state(0);
    const CubeCaster cube = make_cube();
    const Vec4 down{0, -1, 0, 0};
    const float diagonal = 1.0f / std::sqrt(2.0f);
    // One row per job. The last field is the number of vertices the shader must count, three per
    // triangle.
    struct Case {
        const char* what;
        Mat4 model;
        Vec4 light;
        float extrusion;
        std::uint32_t flags;
        std::uint32_t vertices;
    };
    // A side towards a finite end, or one that spreads from a point light, is a quad of 6
    // vertices. Under a directional light at infinity its far corners meet in one point, leaving
    // 3, and the far cap vanishes too. So finite with caps gives 24 + 12 = 36, but infinite with
    // caps just 12 + 6 = 18. The moved cube sits below its light exactly as the unmoved one does,
    // so an equal count shows that the model matrix is applied.
    const Case cases[] = {
        // Top face lit: four silhouette edges; a directional light at
        // infinity makes each side a single triangle.
        {"directional", {}, down, 0, 0, 4 * 3},
        {"directional, caps (front cap only)", {}, down, 0, kFlagCaps, 4 * 3 + 2 * 3},
        {"directional, finite extrusion", {}, down, 5, 0, 4 * 6},
        {"directional, finite, caps", {}, down, 5, kFlagCaps, 4 * 6 + 2 * 6},
        {"point above", {}, {0, 5, 0, 1}, 0, 0, 4 * 6},
        {"point above, caps", {}, {0, 5, 0, 1}, 0, kFlagCaps, 4 * 6 + 2 * 6},
        {"point above a moved cube", translation(10, 0, 3), {10, 5, 3, 1}, 0, 0, 4 * 6},
        // Top and +X faces lit: six silhouette edges.
        {"diagonal", {}, {-diagonal, -diagonal, 0, 0}, 0, 0, 6 * 3},
        // Two-sided: each silhouette side twice, every triangle capped.
        {"two-sided", {}, down, 0, kFlagTwoSided, 4 * 2 * 3},
        {"two-sided, caps", {}, down, 0, kFlagTwoSided | kFlagCaps, 4 * 2 * 3 + 12 * 3},
        // Counting writes no debug primitive.
        {"debug flags",
         {},
         down,
         0,
         kFlagDebugSilhouette | kFlagDebugFront | kFlagDebugExtrusion,
         4 * 3},
    };
    std::vector<Job> jobs;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        // Every job gets an indirect command of its own, so its count can be read separately from
        // the others.
        jobs.push_back(cube_job(cube, cases[i].model, cases[i].light, {cases[i].extrusion, 0, 1, 0},
                                cases[i].flags, kFirstSetCommand + i));
    }
    const Bound bound = bind_jobs(s, cube, jobs);
    submit([&](VkCommandBuffer cmd) {
        // Resets the two debug commands and the 11 commands of the cases. The words follow
        // VkDrawIndirectCommand: 0 vertices, 1 instance, first vertex 0, first instance 0. The
        // shader adds to the first word, so it must start at zero.
        for (std::uint32_t i = 0; i < 2 + std::size(cases); ++i)
            update_words(gfx(), cmd, s.indirect, 4 * i, {0, 1, 0, 0});
        compute_barrier(gfx(), cmd, VK_PIPELINE_STAGE_TRANSFER_BIT);
        // No barrier is needed between these dispatches, because each one counts into a different
        // command and no pass reads what another has written.
        for (std::uint32_t i = 0; i < std::size(cases); ++i) {
            dispatch_extrude(gfx(), cmd, s, bound, i, kModeCount,
                             cube.triangle_count + cube.edge_count);
        }
    });
    const auto args = read_back<std::uint32_t>(s.indirect, 0, 16 * (2 + std::size(cases)));
    // The last case sets three debug flags, yet both debug commands must stay empty after a
    // counting pass. If that pass wrote debug primitives as well, they would show up twice once
    // the write pass ran.
    EXPECT_EQ(args[4 * kCommandDebugLines], 0u);
    EXPECT_EQ(args[4 * kCommandDebugTriangles], 0u);
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(args[4 * (kFirstSetCommand + i)], cases[i].vertices) << cases[i].what;
    }
}

TEST_F(ExtrudeTest, CountAllocateWriteGivesAClosedOutwardVolume) {
    ShadowVolumes& s = make_state(0);
    const CubeCaster cube = make_cube();
    // An index past the first set command, so that a shader which ignored the index would be
    // noticed.
    constexpr std::uint32_t command = kFirstSetCommand + 5;
    // Light from above, volume 2 units long, capped: 4 sides and 2 caps of
    // two triangles each.
    const std::vector<Job> jobs = {
        cube_job(cube, {}, {0, -1, 0, 0}, {2, 0, 1, 0}, kFlagCaps | kFlagDebugSilhouette, command),
        cube_job(cube, {}, {}, {}, 0, command),  // the allocation entry of the set
    };
    const Bound bound = bind_jobs(s, cube, jobs);
    const auto arena_first = static_cast<std::uint32_t>(s.arena_first);
    const auto arena_end = static_cast<std::uint32_t>(s.arena_first + s.arena_size);
    submit([&](VkCommandBuffer cmd) {
        update_words(gfx(), cmd, s.indirect, 4 * command, {0, 1, 0, 0});
        update_words(gfx(), cmd, s.indirect, 4 * kCommandDebugLines, {0, 1, 0, 0});
        // The third word is the first vertex. Lines start at vertex 0 of the debug buffer and
        // triangles at kGpuDebugVertices, so the two lists share one buffer without overlapping.
        update_words(gfx(), cmd, s.indirect, 4 * kCommandDebugTriangles,
                     {0, 1, kGpuDebugVertices, 0});
        // The header of the allocation table: the next free vertex, the end of the arena and the
        // number of sets that did not fit. The checks below read the same words.
        update_words(gfx(), cmd, s.allocation_table, 0, {arena_first, arena_end, 0, 0});
        compute_barrier(gfx(), cmd, VK_PIPELINE_STAGE_TRANSFER_BIT);
        // The three passes depend on each other. Counting leaves the size in the command,
        // allocation turns the size into a place in the arena, and writing fills that place.
        // Without the barriers a pass could run on numbers the one before it has not finished.
        dispatch_extrude(gfx(), cmd, s, bound, 0, kModeCount,
                         cube.triangle_count + cube.edge_count);
        compute_barrier(gfx(), cmd, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
        const zuv_graphics::Recorder rec(gfx(), cmd);
        // No descriptor sets are bound here. Those bound by dispatch_extrude remain in effect,
        // because this pass uses the same pipeline layout.
        rec.bind_pipeline(s.cs_allocate, VK_PIPELINE_BIND_POINT_COMPUTE);
        ComputePush push;
        // The allocation pass handles a run of entries in the job list, given by the first index
        // and the count. Here that is one entry, starting at job 1.
        push.job = 1;
        push.mode = kModeWrite;
        push.count = 1;
        rec.push(s.compute_layout, VK_SHADER_STAGE_COMPUTE_BIT, push);
        rec.dispatch(1);
        compute_barrier(gfx(), cmd, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
        dispatch_extrude(gfx(), cmd, s, bound, 0, kModeWrite,
                         cube.triangle_count + cube.edge_count);
    });

    constexpr std::uint32_t total = 4 * 6 + 2 * 6;
    const auto args = read_back<std::uint32_t>(s.indirect, 0, 16 * (command + 1));
    // Four sides and two caps of 6 vertices each make 36. The number must still be 36 after the
    // write pass: adding to the first count once more would give 72.
    EXPECT_EQ(args[4 * command], total);
    EXPECT_EQ(args[4 * command + 1], 1u);
    EXPECT_EQ(args[4 * command + 2], arena_first);
    // Each silhouette edge is a line of two vertices. The total of 8 also shows that just one of
    // the two extrude passes emitted the lines.
    EXPECT_EQ(args[4 * kCommandDebugLines], 4u * 2);  // the four silhouette edges
    EXPECT_EQ(args[4 * kCommandDebugTriangles], 0u);

    // The four header words are followed by four words per command: the vertices granted, the
    // first vertex, and the size that was counted. With the command at 7, its entry would begin at
    // word 4 + 28 = 32.
    const auto alloc = read_back<std::uint32_t>(s.allocation_table, 0, 16 + 16 * (command + 1));
    EXPECT_EQ(alloc[0], arena_first + total);
    EXPECT_EQ(alloc[1], arena_end);
    EXPECT_EQ(alloc[2], 0u);
    EXPECT_EQ(alloc[4 + 4 * command], total);
    EXPECT_EQ(alloc[5 + 4 * command], arena_first);
    EXPECT_EQ(alloc[6 + 4 * command], total);

    // The set was alone in the arena, so its vertices start at the arena's first vertex. 36
    // vertices of 16 bytes are 576 bytes.
    const auto v = read_back<Vec4>(*out_vertices, VkDeviceSize{arena_first} * 16, total * 16);
    Vec3 area{};
    for (std::uint32_t t = 0; t < total; t += 3) {
        const Vec3 p[3] = {{v[t].x, v[t].y, v[t].z},
                           {v[t + 1].x, v[t + 1].y, v[t + 1].z},
                           {v[t + 2].x, v[t + 2].y, v[t + 2].z}};
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(v[t + k].w, 1.0f);
            // The top of the cube is at 0.5 and the light pushes the far end 2 units down, to
            // -1.5. These values are exact in binary, so they can be compared with ==.
            ASSERT_TRUE(p[k].y == 0.5f || p[k].y == -1.5f) << p[k].y;  // near or far end
        }
        const Vec3 n = cross3(sub(p[1], p[0]), sub(p[2], p[0]));
        // The volume reaches from y = -1.5 to 0.5, so its middle lies at y = -0.5. Adding 0.5
        // moves that middle to the origin, and for this box an outward normal then has a positive
        // dot product with the triangle's centre.
        const Vec3 centre{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3 + 0.5f,
                          (p[0].z + p[1].z + p[2].z) / 3};
        EXPECT_GT(dot3(n, centre), 0.0f) << "triangle " << t / 3 << " faces into the volume";
        area = {area.x + n.x, area.y + n.y, area.z + n.z};
    }
    // A closed surface's area vectors cancel.
    EXPECT_EQ(area.x, 0.0f);
    // Comparing with exactly zero works because the corners are multiples of 0.5. The edge
    // differences and their products are small whole numbers, so the sums have no rounding error.
    EXPECT_EQ(area.y, 0.0f);
    EXPECT_EQ(area.z, 0.0f);

    // A debug vertex is two Vec4, the position followed by the colour. That is why vertex i is
    // found at elements 2 * i and 2 * i + 1. The edges of the lit top face are the silhouette, so
    // every position has y = 0.5.
    const auto lines = read_back<Vec4>(*out_debug, 0, 8 * kDebugVertexBytes);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(lines[2 * i].y, 0.5f);
        EXPECT_EQ(lines[2 * i].w, 1.0f);
        EXPECT_EQ(lines[2 * i + 1].x, 1.0f);  // silhouette colour
        EXPECT_EQ(lines[2 * i + 1].y, 0.85f);
    }
}

TEST_F(ExtrudeTest, ASetTooLargeForTheArenaGetsNothing) {
    ShadowVolumes& s = make_state(0);
    const CubeCaster cube = make_cube();
    constexpr std::uint32_t command = kFirstSetCommand;
    const std::vector<Job> jobs = {
        cube_job(cube, {}, {0, -1, 0, 0}, {0, 0, 1, 0}, 0, command),
        cube_job(cube, {}, {}, {}, 0, command),
        cube_job(cube, {}, {}, {}, 0, command + 1),  // a set that counted nothing
    };
    const Bound bound = bind_jobs(s, cube, jobs);
    // A directional light at infinity without caps gives four sides of one triangle, 12 vertices
    // in total, one more than the arena set up below can take.
    const auto arena_first = static_cast<std::uint32_t>(s.arena_first);
    submit([&](VkCommandBuffer cmd) {
        update_words(gfx(), cmd, s.indirect, 4 * command, {0, 1, 0, 0});
        update_words(gfx(), cmd, s.indirect, 4 * (command + 1), {0, 1, 0, 0});
        // An arena of 11 vertices cannot hold the 12 the set needs.
        update_words(gfx(), cmd, s.allocation_table, 0, {arena_first, arena_first + 11, 0, 0});
        // The table entry of the second command is filled with old values on purpose. The
        // allocation pass has to overwrite them with zeros even though that set has no vertices.
        update_words(gfx(), cmd, s.allocation_table, 4 + 4 * (command + 1),
                     {7, 7, 7, 0});  // stale numbers
        compute_barrier(gfx(), cmd, VK_PIPELINE_STAGE_TRANSFER_BIT);
        dispatch_extrude(gfx(), cmd, s, bound, 0, kModeCount,
                         cube.triangle_count + cube.edge_count);
        compute_barrier(gfx(), cmd, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
        const zuv_graphics::Recorder rec(gfx(), cmd);
        rec.bind_pipeline(s.cs_allocate, VK_PIPELINE_BIND_POINT_COMPUTE);
        ComputePush push;
        push.job = 1;
        push.mode = kModeWrite;
        // Two entries this time, jobs 1 and 2: the set that does not fit and the one that is
        // empty.
        push.count = 2;
        rec.push(s.compute_layout, VK_SHADER_STAGE_COMPUTE_BIT, push);
        rec.dispatch(1);
        compute_barrier(gfx(), cmd, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
        // The write pass still runs for the rejected set. It must leave the command at zero
        // vertices, which the first check after the submission confirms.
        dispatch_extrude(gfx(), cmd, s, bound, 0, kModeWrite,
                         cube.triangle_count + cube.edge_count);
    });
    const auto args = read_back<std::uint32_t>(s.indirect, 0, 16 * (command + 2));
    EXPECT_EQ(args[4 * command], 0u);  // never a partial volume
    const auto alloc = read_back<std::uint32_t>(s.allocation_table, 0, 16 + 16 * (command + 2));
    // One failure, not two: a set that counted nothing asks for no room and is not reported as
    // refused.
    EXPECT_EQ(alloc[2], 1u);
    EXPECT_EQ(alloc[4 + 4 * command], 0u);
    EXPECT_EQ(alloc[5 + 4 * command], 0u);
    EXPECT_EQ(alloc[6 + 4 * command], 12u);  // still read back as its exact size
    EXPECT_EQ(alloc[4 + 4 * (command + 1)], 0u);
    EXPECT_EQ(alloc[6 + 4 * (command + 1)], 0u);
}

// ---- stencil and mask pipelines -----------------------------------------------

TEST_F(ShadowVolumesTest, VolumePipelinesCountTheStencilAndTheMaskDarkensOneChannel) {
    ShadowVolumes& s = make_state(0);
    constexpr std::uint32_t size = 32;
    Image& mask =
        own(gfx().create_image(size, size, VK_FORMAT_R8G8B8A8_UNORM,
                               VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                   VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                               VK_SAMPLE_COUNT_1_BIT, "shadow mask"));
    Image& ds = own(gfx().create_image(size, size, s.depth_stencil_format,
                                       VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                       VK_SAMPLE_COUNT_1_BIT, "shadow volume depth/stencil"));
    // One small triangle per quadrant (clip space, depth 0.5). The upper
    // quadrants keep the cleared depth 1 (volumes pass the depth test), the
    // lower ones get depth 0.25 (volumes fail it).
    auto triangle = [](float cx, float cy, bool reversed) {
        // The corners lie 0.4 around the centre. For (-0.5, -0.5) the triangle spans -0.9 to -0.1
        // on both axes, which is inside the upper left quadrant, since y points down in Vulkan's
        // clip space.
        std::array<Vec4, 3> t = {Vec4{cx - 0.4f, cy - 0.4f, 0.5f, 1},
                                 Vec4{cx + 0.4f, cy - 0.4f, 0.5f, 1}, Vec4{cx, cy + 0.4f, 0.5f, 1}};
        // Swapping two corners reverses the winding, so a front face becomes a back face and the
        // stencil counts the other way.
        if (reversed) std::swap(t[1], t[2]);
        return t;
    };
    std::vector<Vec4> vertices;
    for (auto t : {triangle(-0.5f, -0.5f, false),  // 0: upper left, z-pass
                   triangle(0.5f, -0.5f, false),
                   triangle(0.5f, -0.5f, true),     // 3: upper right, z-pass twice
                   triangle(-0.5f, 0.5f, false),    // 9: lower left, z-fail
                   triangle(0.5f, 0.5f, false)}) {  // 12: lower right, z-pass
        vertices.insert(vertices.end(), t.begin(), t.end());
    }
    Buffer& vb = own(gfx().upload_buffer(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                         std::span<const Vec4>(vertices), "test volumes"));
    Buffer& pixels = own(gfx().create_buffer(size * size * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                             MemoryPlacement::Readback, "test pixels"));
    submit([&](VkCommandBuffer cmd) {
        const zuv_graphics::Recorder rec(gfx(), cmd);
        // Both images start from an undefined layout, which discards their contents. That costs
        // nothing, because the rendering below clears them when it begins.
        gfx().transition_image(
            cmd, ds.image, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT,
            VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
            VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
        gfx().transition_image(
            cmd, mask.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        auto color =
            vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        color.imageView = mask.view;
        color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // White means fully lit. The mask pass later darkens a channel from this value.
        color.clearValue.color = {{1, 1, 1, 1}};
        auto depth =
            vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        depth.imageView = ds.view;
        depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        // The mask draw reads the stencil inside this same rendering and nothing needs it
        // afterwards, so it does not have to be stored.
        depth.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        depth.clearValue.depthStencil = {1.0f, 0};
        auto rendering = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        rendering.renderArea = {{0, 0}, {size, size}};
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachments = &color;
        rendering.pDepthAttachment = &depth;
        // Depth and stencil live in one combined image, so both attachments can use the same
        // description. Its clear value sets depth 1 and stencil 0.
        rendering.pStencilAttachment = &depth;
        rec.begin_rendering(rendering);
        rec.set_viewport(size, size);
        // Just the depth aspect is named, so the stencil keeps its zeros. The rectangle starts at
        // row 16 and covers the lower 16 of the 32 rows.
        VkClearAttachment clear{VK_IMAGE_ASPECT_DEPTH_BIT, 0, {}};
        clear.clearValue.depthStencil = {0.25f, 0};
        VkClearRect lower{{{0, size / 2}, {size, size / 2}}, 0, 1};
        rec.clear_attachments(std::span(&clear, 1), std::span(&lower, 1));

        constexpr VkShaderStageFlags stages =
            VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
        // The vertices are already in clip space, so the default push block must not move them. It
        // is pushed once and stays valid while the pipelines change, since they share the volume
        // layout.
        VolumePush push;
        rec.push(s.volume_layout, stages, push);
        rec.bind_vertex_buffer(0, vb.handle);
        // Z-pass counts where a volume is in front of the stored depth. Vertex 0 starts a triangle
        // at 0.5 against depth 1, which counts once. The six vertices from 3 are a front and a
        // back face that cancel. The triangle at 12 lies at 0.5 behind depth 0.25, so it fails the
        // test and counts nothing.
        rec.bind_pipeline(s.zpass_pipeline);
        rec.draw(3);
        rec.draw(6, 1, 3);
        rec.draw(3, 1, 12);
        // Z-fail counts in the opposite case. The triangle at vertex 9 is behind the stored 0.25,
        // and precisely because of that it marks the stencil.
        rec.bind_pipeline(s.zfail_pipeline);
        rec.draw(3, 1, 9);

        push.color = {0, 0.25f, 0, 0};  // channel G, weight 0.25
        rec.push(s.volume_layout, stages, push);
        // The index of the mask pipeline must agree with the channel set in the colour, here 1 for
        // green. Pixels are darkened where the stencil is not zero, so the four quadrants show the
        // counts of the draws above.
        rec.bind_pipeline(s.mask_pipelines[1]);
        rec.draw(3);
        rec.end_rendering();

        gfx().transition_image(
            cmd, mask.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_ACCESS_TRANSFER_READ_BIT);
        // A row length left at zero means tightly packed rows in the buffer, which is what the
        // pixel lookup below assumes.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {size, size, 1};
        rec.copy_image_to_buffer(mask.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, pixels.handle,
                                 std::span(&region, 1));
        rec.memory_barrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                           VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    });
    const auto* rgba = static_cast<const std::uint8_t*>(pixels.mapped());
    auto at = [&](std::uint32_t x, std::uint32_t y) {
        // Four bytes per pixel, row by row. Pixel (8, 8) starts at byte (8 * 32 + 8) * 4 = 1056.
        const std::uint8_t* p = rgba + (y * size + x) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    const std::array<int, 4> lit = {255, 255, 255, 255};
    // Green falls from 1 to 1 - 0.25 = 0.75, and 0.75 * 255 = 191.25 is stored as 191. The other
    // channels must stay at 255.
    const std::array<int, 4> shadowed = {255, 191, 255, 255};
    EXPECT_EQ(at(size / 4, size / 4), shadowed) << "z-pass volume in front of the depth";
    EXPECT_EQ(at(3 * size / 4, size / 4), lit) << "a front and a back face cancel";
    EXPECT_EQ(at(size / 4, 3 * size / 4), shadowed) << "z-fail volume behind the depth";
    EXPECT_EQ(at(3 * size / 4, 3 * size / 4), lit) << "z-pass volume behind the depth";
    // The centre of pixel 1 is at 1.5 / 32 * 2 - 1 = -0.90625, just outside the triangle that
    // begins at -0.9.
    EXPECT_EQ(at(1, 1), lit) << "outside every volume";
}

// ---- debug pipelines ----------------------------------------------------------

TEST_F(ShadowVolumesTest, DebugPipelinesAreMadeOncePerPairAndDraw) {
    ShadowVolumes& s = make_state(0);
    constexpr VkFormat color = VK_FORMAT_R8G8B8A8_SRGB;
    ASSERT_TRUE(
        s.ensure_debug_pipelines(gfx(), color, VK_FORMAT_D32_SFLOAT, VK_SAMPLE_COUNT_1_BIT));
    ASSERT_EQ(s.debug_pipelines.size(), 1u);
    const DebugPipelines& first = s.debug_pipelines.begin()->second;
    EXPECT_NE(first.lines, VK_NULL_HANDLE);
    EXPECT_NE(first.triangles, VK_NULL_HANDLE);
    EXPECT_NE(first.volume, VK_NULL_HANDLE);
    EXPECT_NE(first.stencil, VK_NULL_HANDLE);
    // Wireframe drawing needs the device feature for non-solid fill modes, so this one handle may
    // be null while the other four must exist.
    EXPECT_EQ(first.wireframe != VK_NULL_HANDLE, gfx().fill_mode_non_solid);
    ASSERT_TRUE(
        s.ensure_debug_pipelines(gfx(), color, VK_FORMAT_D32_SFLOAT, VK_SAMPLE_COUNT_1_BIT));
    ASSERT_EQ(s.debug_pipelines.size(), 1u);
    EXPECT_EQ(s.debug_pipelines.begin()->second.lines, first.lines);
    // The sample count alone is enough to require a new entry, since a pipeline must match the
    // sample count of the attachments it draws to.
    ASSERT_TRUE(
        s.ensure_debug_pipelines(gfx(), color, VK_FORMAT_D32_SFLOAT, VK_SAMPLE_COUNT_4_BIT));
    EXPECT_EQ(s.debug_pipelines.size(), 2u);

    // The debug state a recorded view would leave: a mask set, a stencil
    // channel, two volume draws, GPU primitives and CPU lines.
    constexpr std::uint32_t size = 16;
    Image& mask =
        own(gfx().create_image(size, size, VK_FORMAT_R8G8B8A8_UNORM,
                               VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                               VK_SAMPLE_COUNT_1_BIT, "shadow mask"));
    // The descriptor written below declares the image as shader-readable, so the image has to be
    // brought out of its undefined layout before it is sampled.
    ASSERT_TRUE(gfx().init_image_layout(mask));
    auto debug_set = zuv_graphics::allocate_set(gfx(), s.mask_pool, s.mask_set_layout);
    ASSERT_TRUE(debug_set);
    s.debug_set = *debug_set;
    VkDescriptorImageInfo image_info{VK_NULL_HANDLE, mask.view,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    auto write = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstSet = s.debug_set;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    write.pImageInfo = &image_info;
    zuv_graphics::write_sets(gfx(), std::span(&write, 1));

    // A bound mask set alone does not count as debug output. There must also be something to draw.
    EXPECT_FALSE(s.has_debug());
    s.debug_stencil_channels = {2};
    // These commands still hold the zeros from creation, so the two draws produce no vertices. The
    // test is about how many draws are recorded, not about the pixels.
    s.debug_volume_draws = {{kFirstSetCommand, false, {0.55f, 0.4f, 1, 0.18f}},
                            {kFirstSetCommand + 1, true, {0.55f, 0.4f, 1, 0.9f}}};
    s.gpu_debug = true;
    Buffer& lines =
        own(gfx().create_buffer(4 * kDebugVertexBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                MemoryPlacement::Upload, "shadow debug lines"));
    const std::array<float, 16> line_vertices = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    // The 16 floats are two vertices of 8 floats each, written behind two unused vertices. The
    // lines therefore do not begin at the start of the buffer, and the draw has to respect the
    // first vertex.
    lines.write_mapped(2 * kDebugVertexBytes, std::span<const float>(line_vertices));
    s.cpu_debug_lines = CpuDebugLines{lines.handle, 2, 2};
    EXPECT_TRUE(s.has_debug());

    Image& target = own(gfx().create_image(size, size, color, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                                           VK_SAMPLE_COUNT_1_BIT, "test colour"));
    Image& depth = own(gfx().create_image(size, size, VK_FORMAT_D32_SFLOAT,
                                          VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                                          VK_SAMPLE_COUNT_1_BIT, "test depth"));
    // Neither expected result is 99, so a recording callback that never ran cannot pass by
    // accident.
    std::uint32_t draws = 99;
    std::uint32_t unknown_pair = 99;
    submit([&](VkCommandBuffer cmd) {
        gfx().transition_image(
            cmd, target.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        // This format has no stencil part, so a layout for depth alone is used and the rendering
        // below gets no stencil attachment.
        gfx().transition_image(cmd, depth.image, VK_IMAGE_ASPECT_DEPTH_BIT,
                               VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                               VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                               VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT,
                               VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                                   VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
        auto color_attachment =
            vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        color_attachment.imageView = target.view;
        color_attachment.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color_attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        color_attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        auto depth_attachment =
            vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        depth_attachment.imageView = depth.view;
        depth_attachment.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
        depth_attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        depth_attachment.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        depth_attachment.clearValue.depthStencil = {1.0f, 0};
        auto rendering = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        rendering.renderArea = {{0, 0}, {size, size}};
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachments = &color_attachment;
        rendering.pDepthAttachment = &depth_attachment;
        const zuv_graphics::Recorder rec(gfx(), cmd);
        rec.begin_rendering(rendering);
        rec.set_viewport(size, size);
        draws = s.draw_debug(gfx(), cmd, color, VK_SAMPLE_COUNT_1_BIT, Mat4{});
        // No pipelines were made for this colour format. The call must then draw nothing and
        // report zero, without creating any while commands are being recorded.
        unknown_pair =
            s.draw_debug(gfx(), cmd, VK_FORMAT_B8G8R8A8_SRGB, VK_SAMPLE_COUNT_1_BIT, Mat4{});
        rec.end_rendering();
    });
    EXPECT_EQ(draws,
              1u + 2u + 2u + 1u);  // stencil, two volumes, GPU triangles and lines, CPU lines
    EXPECT_EQ(unknown_pair, 0u);
}

// ---- ageing -------------------------------------------------------------------

TEST_F(ShadowVolumesTest, PruneAgesEveryCache) {
    ShadowVolumes& s = make_state(0);
    // Both numbers are baselines. The later checks count relative to them, so the state's own
    // buffers do not matter.
    const std::size_t live_before = gfx().allocator->live_allocation_count();
    const std::size_t pending = gfx().pending_releases();
    auto small_buffer = [&](const char* name) {
        return *gfx().create_buffer(16, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                    MemoryPlacement::DeviceLocal, name);
    };
    // Adds a geometry entry that looks like a successful build, with two real buffers, so that
    // pruning it has something to retire.
    auto built = [&](std::uint64_t key, std::uint64_t last_used) {
        CasterCacheEntry entry;
        entry.key = key;
        entry.triangles_buffer = small_buffer("shadow triangles");
        entry.edges_buffer = small_buffer("shadow edges");
        entry.last_used = last_used;
        entry.summary.closed = CasterClosure::Closed;
        s.geometry.emplace(key, std::move(entry));
    };
    built(1, 0);  // idle 601 frames at frame 601
    built(2, 1);  // idle 600 frames: kept
    // It has no buffers and is not marked as closed. Its last use is the very frame that prunes,
    // so its age cannot be the reason it goes.
    CasterCacheEntry failed;
    failed.key = 3;
    failed.last_used = 601;
    s.geometry.emplace(3, std::move(failed));  // a failed build goes at once

    // Two cached sets holding ranges of the CPU half and two commands each.
    const std::uint64_t half = s.capacity / 2;
    // Describes the pool as if the two sets below had already taken vertices 0 to 109. The free
    // list must agree with their records, or returning the ranges would produce overlaps.
    s.free_ranges = {{110, half - 110}};
    auto pop = [&] {
        const std::uint32_t c = s.free_commands.back();
        s.free_commands.pop_back();
        return c;
    };
    CachedSet old_set{10, {}};
    // Two ranges, 60 vertices from 0 and 40 from 60, last used at frame 480, with two commands
    // popped from the free list.
    old_set.record = {0, 60, 60, 40, 480, pop(), pop(), true, true};
    CachedSet recent_set{11, {}};
    // A single range of 10 vertices from 100, used one frame later. The second range has size zero
    // and must not appear in the free list when the set is dropped.
    recent_set.record = {100, 10, 0, 0, 481, pop(), pop(), true, false};
    s.set_cache.emplace(10, old_set);
    s.set_cache.emplace(11, recent_set);
    const std::size_t free_commands = s.free_commands.size();

    // The remembered sizes and the caster motions age like the geometry. At frame 601 an entry
    // from frame 0 is 601 frames old and goes, while one from frame 1 is 600 old and stays.
    s.set_sizes.emplace(20, SetSizes{20, 3, 6, 0});
    s.set_sizes.emplace(21, SetSizes{21, 3, 6, 1});
    s.motion.emplace(Entity{1, 0}, CasterMotion{{}, 0, 0});
    s.motion.emplace(Entity{2, 0}, CasterMotion{{}, 0, 1});

    // Cached sets have a shorter limit of 120 frames. At 601 the first is 121 frames old and is
    // dropped, while the second is exactly 120 old and is kept.
    s.frame_count = 601;
    s.prune_casters(gfx());
    EXPECT_EQ(s.geometry.size(), 1u);
    EXPECT_TRUE(s.geometry.contains(2));
    // The two buffers of entry 1 are queued for release and not destroyed on the spot. The failed
    // entry had none to add.
    EXPECT_EQ(gfx().pending_releases(), pending + 2);
    EXPECT_FALSE(s.set_cache.contains(10));
    EXPECT_TRUE(s.set_cache.contains(11));
    // The ranges 0 to 59 and 60 to 99 come back merged into one of 100 vertices. It cannot join
    // the range from 110, because the second set still holds the 10 vertices between them.
    EXPECT_EQ(s.free_ranges, (std::vector<FreeRange>{{0, 100}, {110, half - 110}}));
    ASSERT_EQ(s.free_commands.size(), free_commands + 2);
    EXPECT_EQ(s.free_commands[free_commands], old_set.record.command_a);
    EXPECT_EQ(s.free_commands[free_commands + 1], old_set.record.command_b);
    EXPECT_FALSE(s.set_sizes.contains(20));
    EXPECT_TRUE(s.set_sizes.contains(21));
    EXPECT_FALSE(s.motion.contains(Entity{1, 0}));
    EXPECT_TRUE(s.motion.contains(Entity{2, 0}));
    // Four is two buffers for each of the two built entries. The evicted pair still counts, since
    // it is just waiting to be released.
    EXPECT_EQ(gfx().allocator->live_allocation_count(),
              live_before + 4);  // retired buffers still alive

    // A frame still on the GPU may read retired buffers until it finishes.
    ASSERT_TRUE(gfx().submit_one_time([](VkCommandBuffer) {}));
    EXPECT_EQ(gfx().pending_releases(), pending);
    EXPECT_EQ(gfx().allocator->live_allocation_count(), live_before + 2);
    // Without this, entry 2 would be 604 frames old at frame 605 and would be pruned together with
    // the set.
    s.geometry.at(2).last_used = 605;  // looked up again
    s.frame_count = 605;
    s.prune_casters(gfx());
    // The second set, last used at 481, went at 605 (481 + 120 < 605): the
    // CPU half and the commands are whole again.
    EXPECT_TRUE(s.set_cache.empty());
    // The last 10 vertices close the gap between the two free ranges, so the three pieces merge
    // into a single range over the whole half.
    EXPECT_EQ(s.free_ranges, (std::vector<FreeRange>{{0, half}}));
    EXPECT_EQ(s.free_commands.size(), free_commands + 4);
    EXPECT_TRUE(s.geometry.contains(2));
    // The remaining entry's buffers go with the state (checked by TearDown).
}

}  // namespace
}  // namespace zuv_shadow
