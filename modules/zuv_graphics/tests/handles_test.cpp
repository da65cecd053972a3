#include "zuv_graphics/handles.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zuv_graphics
