// The headless session: frames of the loop drawn into an offscreen image,
// submitted one by one and read back.

#include "zuv_shell/headless.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "allocation_counter.hpp"
#include "test_program.hpp"
#include "zuv_base/fatal.hpp"

namespace zuv_shell::testing {
namespace {

class ShellHeadless : public ::testing::Test {
  protected:
    void SetUp() override {
        errors_before_ = zuv_graphics::validation_error_count();
        auto session = HeadlessSession::create("zuv shell tests", kWidth, kHeight);
        ASSERT_TRUE(session) << session.error().text();
        session_ = std::move(*session);
    }
    void TearDown() override {
        session_.reset();
        EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before_)
            << "the validation layer reported errors";
    }

    // Every pixel of the last frame is `rgba`, within rounding.
    void expect_every_pixel(std::vector<int> rgba) {
        auto pixels = session_->pixels();
        ASSERT_TRUE(pixels) << pixels.error().text();
        ASSERT_EQ(pixels->size(), std::size_t{kWidth} * kHeight * 4);
        for (std::size_t i = 0; i < pixels->size(); ++i) {
            ASSERT_NEAR((*pixels)[i], rgba[i % 4], 1) << "pixel " << i / 4 << " channel " << i % 4;
        }
    }

    static constexpr std::uint32_t kWidth = 8, kHeight = 4;
    std::unique_ptr<HeadlessSession> session_;
    std::uint64_t errors_before_ = 0;
};

// One frame runs the program's steps in the loop's order with the fixed
// step, and the cleared image comes back in sRGB as the colour was given.
TEST_F(ShellHeadless, AClearedFrameIsReadBack) {
    TestProgram program;
    ASSERT_TRUE(session_->frame(program));
    ASSERT_TRUE(session_->frame(program));
    EXPECT_EQ(program.steps, (std::vector<std::string>{"update", "views - 1", "interface -",
                                                       "update", "views - 2", "interface -"}));
    EXPECT_EQ(program.last_dt, HeadlessSession::kStep);
    ASSERT_EQ(program.last_screens.size(), 1u);
    const Screen& screen = program.last_screens[0];
    EXPECT_EQ(screen.window, nullptr);
    EXPECT_NE(screen.cursor, nullptr);
    EXPECT_EQ(screen.inner_pixels, (zuv_base::Vec2{8, 4}));
    EXPECT_EQ(screen.pixels_per_point, 1.0f);
    EXPECT_TRUE(screen.focused);
    expect_every_pixel({204, 51, 26, 255});
}

// A failing drawing step ends its frame unsubmitted, says which frame, and
// leaves nothing open: the next frame draws.
TEST_F(ShellHeadless, AFailingStepEndsTheFrameAndTheNextOneDraws) {
    TestProgram program;
    program.after_clear = [](const Screen&, ViewFrame&) -> zuv_base::Result<void> {
        return zuv_base::fail("the view failed");
    };
    auto failed = session_->frame(program);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "drawing frame 1: the view failed");
    EXPECT_EQ(program.steps, (std::vector<std::string>{"update", "views - 1"}));

    program.after_clear = nullptr;
    program.colours = {{1.0f, 1.0f, 1.0f, 1.0f}};
    auto drawn = session_->frame(program);
    ASSERT_TRUE(drawn) << drawn.error().text();
    expect_every_pixel({255, 255, 255, 255});
}

// The context's one release ticket belongs to the frame being recorded, so
// a frame begun inside another is a broken invariant; the outer frame still
// finishes.
TEST_F(ShellHeadless, AFrameBegunInsideAFrameIsFatal) {
    TestProgram program;
    TestProgram inner;
    bool threw = false;
    program.after_clear = [&](const Screen&, ViewFrame&) -> zuv_base::Result<void> {
        try {
            (void)session_->frame(inner);
        } catch (const zuv_base::Fatal& fatal) {
            threw = true;
            EXPECT_STREQ(fatal.what(), "a frame was begun while another frame is being recorded");
        }
        return {};
    };
    ASSERT_TRUE(session_->frame(program));
    EXPECT_TRUE(threw);
    program.after_clear = nullptr;
    ASSERT_TRUE(session_->frame(program));
    expect_every_pixel({204, 51, 26, 255});
}

// Once its pipelines and buffers exist, a frame of the loop allocates
// nothing of its own (the program here draws no scene).
TEST(ShellHeadlessAllocations, SteadyFramesAllocateNothing) {
    WithoutValidation no_layer;
    auto session = HeadlessSession::create("zuv shell tests", 16, 16);
    ASSERT_TRUE(session) << session.error().text();
    TestProgram program;
    program.write_steps = false;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE((*session)->frame(program));
    std::uint64_t allocations = 0;
    {
        CountedScope counted;
        for (int i = 0; i < 60; ++i) {
            if (!(*session)->frame(program)) break;
        }
        allocations = counted.allocations();
    }
    EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace zuv_shell::testing
