#include "zuv_graphics/handles.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gpu_fixture.hpp"

namespace zuv_graphics {
namespace {

TEST(ReleaseQueue, ReleasesOnlyWhatFinishedFramesUsedInQueueingOrder) {
    std::vector<std::string> released;
    {
        ReleaseQueue queue;
        queue.release_after(3, [&] { released.push_back("a@3"); });
        queue.release_after(1, [&] { released.push_back("b@1"); });
        queue.release_after(3, [&] { released.push_back("c@3"); });
        queue.release_after(5, [&] { released.push_back("d@5"); });
        queue.collect(0);
        EXPECT_TRUE(released.empty());
        queue.collect(3);
        EXPECT_EQ(released, (std::vector<std::string>{"a@3", "b@1", "c@3"}));
        EXPECT_EQ(queue.size(), 1u);
        // A release may queue another one (a pass freeing its parts).
        queue.release_after(4, [&] {
            released.push_back("e@4");
            queue.release_after(9, [&] { released.push_back("f@9"); });
        });
        queue.collect(4);
        EXPECT_EQ(released.back(), "e@4");
        EXPECT_EQ(queue.size(), 2u);
    }
    // The queue's end carries out the rest.
    EXPECT_EQ(released, (std::vector<std::string>{"a@3", "b@1", "c@3", "e@4", "d@5", "f@9"}));
}

class Handles : public testing::GpuTest {};

TEST_F(Handles, EachObjectIsDestroyedOnceWhateverMovesItMade) {
    auto make_layout = [&] {
        auto info =
            vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
        VkPipelineLayout raw = VK_NULL_HANDLE;
        EXPECT_EQ(gfx().vk.CreatePipelineLayout(gfx().device, &info, nullptr, &raw), VK_SUCCESS);
        return PipelineLayout(gfx(), raw);
    };
    PipelineLayout first = make_layout();
    ASSERT_TRUE(first);
    const VkPipelineLayout raw = first.get();
    PipelineLayout moved = std::move(first);
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(moved.get(), raw);
    PipelineLayout other = make_layout();
    other = std::move(moved);  // releases other's own layout
    EXPECT_EQ(other.get(), raw);
    other.reset();
    EXPECT_FALSE(other);
    other.reset();  // nothing left to release
    // A double destroy or a leaked object shows as a validation error or a
    // leak report at the fixture's end.
}

TEST_F(Handles, BuffersAndImagesAreReleasedOnceByWhoeverHoldsThemLast) {
    const std::size_t live = gfx().allocator->live_allocation_count();
    {
        Buffer buffer = *gfx().create_buffer(64, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                             MemoryPlacement::Upload, "moved buffer");
        Image image =
            *gfx().create_image(4, 4, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_SAMPLED_BIT,
                                VK_SAMPLE_COUNT_1_BIT, "moved image");
        std::vector<Buffer> buffers;
        buffers.push_back(std::move(buffer));
        std::optional<Image> held = std::move(image);
        EXPECT_EQ(gfx().allocator->live_allocation_count(), live + 2);
        Buffer replaced = *gfx().create_buffer(16, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                               MemoryPlacement::DeviceLocal, "replaced buffer");
        replaced = std::move(buffers.front());  // the 16-byte buffer goes now
        EXPECT_EQ(gfx().allocator->live_allocation_count(), live + 2);
        EXPECT_EQ(replaced.size, 64u);
        gfx().destroy_image(*held);  // early; dropping it later releases nothing more
        EXPECT_EQ(gfx().allocator->live_allocation_count(), live + 1);
    }
    EXPECT_EQ(gfx().allocator->live_allocation_count(), live);
}

TEST_F(Handles, RetiredObjectsWaitForTheSubmissionRecordingThem) {
    const std::size_t live = gfx().allocator->live_allocation_count();
    auto retire_one = [&] {
        gfx().retire(*gfx().create_buffer(16, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                          MemoryPlacement::DeviceLocal, "retired buffer"));
    };
    // Outside any recording: the next submission is the one that may use it.
    retire_one();
    EXPECT_EQ(gfx().pending_releases(), 1u);
    ASSERT_TRUE(gfx().submit_one_time([](VkCommandBuffer) {}));
    EXPECT_EQ(gfx().pending_releases(), 0u);

    // While recording: a one-time submission inside it finishes earlier
    // work only; the object goes once the outer command buffer has run.
    std::size_t after_inner = 0;
    ASSERT_TRUE(gfx().submit_one_time([&](VkCommandBuffer) {
        retire_one();
        EXPECT_TRUE(gfx().submit_one_time([](VkCommandBuffer) {}));
        gfx().wait_idle();
        after_inner = gfx().pending_releases();
    }));
    EXPECT_EQ(after_inner, 1u);
    EXPECT_EQ(gfx().pending_releases(), 0u);

    // A frame: its ticket is released when its fence is reported.
    const std::uint64_t ticket = gfx().begin_frame();
    retire_one();
    ASSERT_TRUE(gfx().submit_one_time([](VkCommandBuffer) {}));
    EXPECT_EQ(gfx().pending_releases(), 1u);
    gfx().end_frame();
    retire_one();  // waits for the next frame
    gfx().frame_finished(ticket);
    EXPECT_EQ(gfx().pending_releases(), 1u);
    gfx().wait_idle();  // nothing is being recorded: all of it goes
    EXPECT_EQ(gfx().pending_releases(), 0u);
    EXPECT_EQ(gfx().allocator->live_allocation_count(), live);
}

}  // namespace
}  // namespace zuv_graphics
