// Presentation to a real X11 window. Needs a display: the CTest entry
// "zuv_graphics.window_under_xvfb" runs these under xvfb-run; without a
// DISPLAY they skip.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "zuv_graphics/swapchain.hpp"

namespace zuv_graphics {
namespace {

// Each test gets its own SDL window, Vulkan context and surface from SetUp, and puts the swapchain
// it builds into swapchain_ for TearDown to destroy. GoogleTest runs TearDown even when SetUp
// skipped or failed, so the handles start out null and TearDown checks them before releasing
// anything.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // An empty DISPLAY counts as unset. The skip returns from SetUp at once, so SDL is not
        // started and the test body does not run.
        if (!display || !*display)
            GTEST_SKIP() << "no DISPLAY set: these window tests run on a virtual display as the "
                            "CTest entry zuv_graphics.window_under_xvfb";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("zuv window test", SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, 96, 64, SDL_WINDOW_VULKAN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        auto display_handle = display_of(window_);
        ASSERT_TRUE(display_handle) << display_handle.error().text();
        EXPECT_EQ(display_handle->kind, DisplayKind::Xlib);
        auto gfx = Gfx::create(*display_handle, "zuv window test");
        ASSERT_TRUE(gfx) << gfx.error().text();
        gfx_ = std::move(*gfx);
        // TearDown reaches through surface_commands without checking it again. That holds because
        // surface_ can be set only after this assertion has passed.
        ASSERT_TRUE(gfx_->surface_commands);
        ASSERT_TRUE(gfx_->swapchain_commands);
        auto surface = gfx_->create_surface(WindowHandle{window_});
        ASSERT_TRUE(surface) << surface.error().text();
        surface_ = *surface;
        // Read last, so that errors reported during setup do not count against the test.
        errors_before_ = validation_error_count();
    }

    void TearDown() override {
        if (gfx_) {
            // Vulkan objects must not be destroyed while the GPU still uses them, and the last
            // frame may still be in flight. The order from here on matters too: swapchain before
            // its surface, surface before the instance, and the window after everything that
            // presents to it.
            gfx_->vk.DeviceWaitIdle(gfx_->device);
            if (swapchain_) swapchain_->destroy(*gfx_);
            if (surface_)
                gfx_->surface_commands->DestroySurfaceKHR(gfx_->instance, surface_, nullptr);
            // Compared after the destroy calls above, so that a validation error they raise is
            // counted too.
            EXPECT_EQ(validation_error_count(), errors_before_)
                << "the validation layer reported errors";
            gfx_.reset();
        }
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    // Acquires, clears the image and presents; returns the frame's index.
    uint32_t present_one(float red) {
        // There are two levels to unwrap: the outer result may hold an error, and a successful one
        // may still be empty. Hence the double check and the **frame below.
        auto frame = swapchain_->acquire_next_image(*gfx_);
        EXPECT_TRUE(frame) << frame.error().text();
        if (!frame || !*frame) {
            ADD_FAILURE() << "no frame";
            // Matches no expected index, as the tests compare with 0 and 1, so a caller that
            // checks the index fails as well.
            return 99;
        }
        clear(**frame, red);
        auto presented = swapchain_->submit_and_present(*gfx_, **frame);
        EXPECT_TRUE(presented) << presented.error().text();
        return (*frame)->frame_index;
    }

    // Nothing is drawn: the load operation alone fills the image with the clear colour when
    // rendering begins, and the store operation keeps it for presentation.
    void clear(const SwapchainFrame& frame, float red) {
        auto attachment =
            vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        attachment.imageView = frame.view;
        // Dynamic rendering does no layout transition of its own, so the image has to be in this
        // layout already when the commands execute.
        attachment.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.clearValue.color = {{red, 0.2f, 0.3f, 1.0f}};
        auto rendering = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        rendering.renderArea = {{0, 0}, frame.extent};
        // Must be set, since the zeroed structure would ask for 0 layers, which Vulkan forbids
        // when no view mask is given.
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachments = &attachment;
        gfx_->vk.CmdBeginRendering(frame.command_buffer, &rendering);
        gfx_->vk.CmdEndRendering(frame.command_buffer);
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Gfx> gfx_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    std::optional<Swapchain> swapchain_;
    uint64_t errors_before_ = 0;
};

TEST_F(WindowTest, FramesAlternateBetweenTheTwoInFlight) {
    auto swapchain = Swapchain::create(*gfx_, surface_, 96, 64, true, false);
    ASSERT_TRUE(swapchain) << swapchain.error().text();
    swapchain_ = std::move(*swapchain);
    EXPECT_NE(swapchain_->handle, VK_NULL_HANDLE);
    EXPECT_EQ(swapchain_->extent.width, 96u);
    EXPECT_EQ(swapchain_->extent.height, 64u);
    EXPECT_EQ(swapchain_->views.size(), swapchain_->images.size());
    EXPECT_EQ(swapchain_->render_finished.size(), swapchain_->images.size());
    std::vector<uint32_t> indices;
    for (int i = 0; i < 5; ++i) indices.push_back(present_one(0.1f * i));
    // The index follows i % 2, so frames 0 to 4 give 0, 1, 0, 1, 0.
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 0, 1, 0}));
}

TEST_F(WindowTest, ResizeRequestsRecreateOnTheNextAcquire) {
    swapchain_ = std::move(*Swapchain::create(*gfx_, surface_, 96, 64, false, false));
    present_one(0.5f);
    VkSwapchainKHR first = swapchain_->handle;
    SDL_SetWindowSize(window_, 128, 80);
    SDL_PumpEvents();
    swapchain_->request_resize(128, 80);
    EXPECT_TRUE(swapchain_->needs_recreate);
    present_one(0.5f);
    // Fails only when the flag is still raised on the old swapchain. A flag raised again after the
    // handle has changed is accepted.
    EXPECT_FALSE(swapchain_->needs_recreate && swapchain_->handle == first);
    EXPECT_NE(swapchain_->handle, VK_NULL_HANDLE);
}

// A submission the queue refuses leaves the frame's fence unsignalled and
// its image acquired; the next acquire must neither wait on that fence for
// ever nor reuse the signalled semaphore.
VkResult VKAPI_CALL refuse_submit(VkQueue, uint32_t, const VkSubmitInfo*, VkFence) {
    return VK_ERROR_OUT_OF_HOST_MEMORY;
}

TEST_F(WindowTest, AFailedSubmitDoesNotHangTheNextAcquire) {
    swapchain_ = std::move(*Swapchain::create(*gfx_, surface_, 96, 64, true, false));
    // Takes slot 0, so the frame acquired next, whose submission is refused, belongs to slot 1.
    EXPECT_EQ(present_one(0.0f), 0u);

    auto frame = swapchain_->acquire_next_image(*gfx_);
    ASSERT_TRUE(frame && *frame);
    clear(**frame, 1.0f);
    // Commands are called through the table, so replacing this one pointer is enough to make the
    // submission fail.
    auto real_submit = std::exchange(gfx_->vk.QueueSubmit, refuse_submit);
    auto refused = swapchain_->submit_and_present(*gfx_, **frame);
    // Restored before the assertions, which may leave the test early, so that later frames use the
    // real command.
    gfx_->vk.QueueSubmit = real_submit;
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "A host memory allocation has failed.");
    EXPECT_EQ(swapchain_->frame_index, 1u);  // unchanged by the failure

    // The same frame slot comes round again and must work.
    EXPECT_EQ(present_one(0.0f), 1u);
    EXPECT_EQ(present_one(0.0f), 0u);
    EXPECT_EQ(present_one(0.0f), 1u);
}

}  // namespace
}  // namespace zuv_graphics
