// The renderer drawing into a real window's swapchain images. Needs a
// display: the CTest entry "zuv_render.window_under_xvfb" runs these under
// xvfb-run; without a DISPLAY they skip.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "renderer_fixture.hpp"
#include "zuv_graphics/swapchain.hpp"
#include "zuv_render/view.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"

namespace zuv_render::testing {
namespace {

using zuv_gamesys::BuiltinMesh;

// Owns a real SDL window and what is built on it: device, surface, swapchain and renderer. SetUp
// makes them in that order, since each step takes the result of an earlier one, and stops at the
// first failure or skip. GoogleTest still calls TearDown then, so the members start null or empty
// and are tested before release. The tests acquire an image, record into its command buffer,
// submit and present, and compare the validation error count with the one taken in SetUp.
class RenderWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An unset variable and an empty one both count as no display.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no DISPLAY set: these window tests run on a virtual display as the "
                            "CTest entry zuv_render.window_under_xvfb";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // SDL_WINDOW_VULKAN is what lets a Vulkan surface be created for this window.
        window_ = SDL_CreateWindow("zuv renderer window test", SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_VULKAN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        auto display_handle = zuv_graphics::display_of(window_);
        ASSERT_TRUE(display_handle) << display_handle.error().text();
        auto gfx = Gfx::create(*display_handle, "zuv renderer window test");
        ASSERT_TRUE(gfx) << gfx.error().text();
        gfx_ = std::move(*gfx);
        auto surface = gfx_->create_surface(zuv_graphics::WindowHandle{window_});
        ASSERT_TRUE(surface) << surface.error().text();
        surface_ = *surface;
        // The baseline is taken before the swapchain and renderer exist, so errors from creating
        // them count, while errors counted earlier in the process do not.
        errors_before_ = zuv_graphics::validation_error_count();
        auto swapchain =
            zuv_graphics::Swapchain::create(*gfx_, surface_, kWidth, kHeight, true, false);
        ASSERT_TRUE(swapchain) << swapchain.error().text();
        swapchain_ = std::move(*swapchain);
        auto renderer = Renderer::create(*gfx_);
        ASSERT_TRUE(renderer) << renderer.error().text();
        renderer_ = std::move(*renderer);
    }

    void TearDown() override {
        if (gfx_) {
            // Submitted frames may still be using these objects on the GPU, so nothing is
            // destroyed before the device is idle.
            gfx_->wait_idle();
            if (renderer_) renderer_->destroy(*gfx_);
            if (swapchain_) swapchain_->destroy(*gfx_);
            if (surface_) gfx_->destroy_surface(surface_);
            // Compared after the three destructions, so that errors raised by them count too, and
            // before the device itself goes.
            EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before_)
                << "the validation layer reported errors";
            gfx_.reset();
        }
        // The window goes after the surface and device that were made from it.
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    static constexpr int kWidth = 160;
    static constexpr int kHeight = 96;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Gfx> gfx_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    std::optional<zuv_graphics::Swapchain> swapchain_;
    std::unique_ptr<Renderer> renderer_;
    std::uint64_t errors_before_ = 0;
};

TEST_F(RenderWindowTest, SceneFramesPresentWithoutValidationErrors) {
    World world;
    spawn_camera(world, {0, 3, 5}, {0, 0, 0}, {0.1f, 0.2f, 0.3f, 1.0f});
    spawn_sun(world, {-0.4f, -1.0f, -0.3f});
    spawn_model(world, BuiltinMesh::Plane, scale_matrix(6, 1, 6), {0.8f, 0.8f, 0.8f, 1}, false);
    spawn_model(world, BuiltinMesh::Cube, translation({0, 0.5f, 0}), {0.9f, 0.3f, 0.2f, 1}, false);
    spawn_model(world, BuiltinMesh::Sphere, translation({1.2f, 0.5f, 0.5f}),
                {0.2f, 0.5f, 0.9f, 0.5f}, false);

    int presented = 0;
    for (std::uint64_t n = 1; n <= 6; ++n) {
        SDL_PumpEvents();
        renderer_->prepare_frame(*gfx_, world);
        // The image is acquired after the world is prepared; the frame's command buffer and extent
        // come with it.
        auto frame = swapchain_->acquire_next_image(*gfx_);
        ASSERT_TRUE(frame) << frame.error().text();
        if (!*frame) continue;  // nothing to draw into this time
        const zuv_graphics::SwapchainFrame& f = **frame;
        // The aspect ratio comes from the acquired image's extent, which need not equal the
        // requested window size.
        auto view = active_camera_view(world, float(f.extent.width) / float(f.extent.height));
        ASSERT_TRUE(view);
        const ViewTarget target{f.image, f.view, f.extent.width, f.extent.height,
                                static_cast<std::uint32_t>(f.format)};
        auto drawn = renderer_->render_view(*gfx_, f.command_buffer, n, target, *view, world);
        ASSERT_TRUE(drawn) << drawn.error().text();
        auto shown = swapchain_->submit_and_present(*gfx_, f);
        ASSERT_TRUE(shown) << shown.error().text();
        ++presented;
        // Checked inside the loop so that the message names the first frame that raised an error.
        EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before_) << "after frame " << n;
    }
    // Passes without an image still use up one of the six tries, so up to two of them are
    // tolerated.
    EXPECT_GE(presented, 4);
}

// A frame read back before it is presented: RGBA8 rows from the top, its
// extent and format, whatever channel order the swapchain has.
TEST_F(RenderWindowTest, FrameReadBackGivesRgbaRowsFromTheTop) {
    // A red quad of 40 x 24 points in a 160 x 96 frame: the top-left quarter of each side. Its
    // place shows the row order and its colour the channel order: flipped rows would give blue at
    // (5, 5), and swapped red and blue would give (0, 0, 255).
    zuv_xui::UiFrame ui;
    ui.size = {float(kWidth), float(kHeight)};
    zuv_xui::UiPrimitive corner;
    corner.vertices = {{{0, 0}, {0, 0}, {255, 0, 0, 255}},
                       {{40, 0}, {0, 0}, {255, 0, 0, 255}},
                       {{40, 24}, {0, 0}, {255, 0, 0, 255}},
                       {{0, 24}, {0, 0}, {255, 0, 0, 255}}};
    corner.indices = {0, 1, 2, 0, 2, 3};
    corner.clip = {0, 0, float(kWidth), float(kHeight)};
    ui.primitives = {corner};

    for (std::uint64_t n = 1; n <= 6; ++n) {
        SDL_PumpEvents();
        auto frame = swapchain_->acquire_next_image(*gfx_);
        ASSERT_TRUE(frame) << frame.error().text();
        if (!*frame) continue;
        const zuv_graphics::SwapchainFrame& f = **frame;
        const ViewTarget target{f.image, f.view, f.extent.width, f.extent.height,
                                static_cast<std::uint32_t>(f.format)};
        // The blue clear is recorded before the interface, which is drawn over it.
        record_clear_view(*gfx_, f.command_buffer, target, {0, 0, 1, 1});
        auto drawn = renderer_->record_interface(*gfx_, f.command_buffer, n, target, ui);
        ASSERT_TRUE(drawn) << drawn.error().text();
        // The copy is recorded into the frame's own command buffer, so this has to come before
        // submit_and_present.
        auto read = SwapchainReadBack::record(*gfx_, *swapchain_, f);
        // Without transfer support the refusal is what is tested. The acquired frame is still
        // submitted and presented, and the pixel checks do not run.
        if (!swapchain_->transfer_source) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().text(),
                      "reading back a window's frame: its surface does not allow copying from "
                      "swapchain images");
            ASSERT_TRUE(swapchain_->submit_and_present(*gfx_, f));
            return;
        }
        ASSERT_TRUE(read) << read.error().text();
        auto shown = swapchain_->submit_and_present(*gfx_, f);
        ASSERT_TRUE(shown) << shown.error().text();
        // The pixels are fetched after the submission, because the copy runs on the GPU with the
        // rest of the frame.
        auto pixels = read->pixels(*swapchain_);
        ASSERT_TRUE(pixels) << pixels.error().text();
        EXPECT_EQ(pixels->extent.width, f.extent.width);
        EXPECT_EQ(pixels->extent.height, f.extent.height);
        EXPECT_EQ(pixels->format, f.format);
        const Pixels p{std::move(pixels->rgba), f.extent.width, f.extent.height};
        ASSERT_EQ(p.rgba.size(), std::size_t{f.extent.width} * f.extent.height * 4);
        EXPECT_EQ(p.at(5, 5), (std::array<int, 4>{255, 0, 0, 255})) << "the top-left corner";
        // In a 160 x 96 image this is pixel (155, 91), far outside the red quad, so the clear
        // colour must show.
        EXPECT_EQ(p.at(f.extent.width - 5, f.extent.height - 5),
                  (std::array<int, 4>{0, 0, 255, 255}));
        EXPECT_FALSE(read->pixels(*swapchain_)) << "the pixels are taken once";
        EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before_);
        // One frame is enough; the loop is there for tries that yield no image.
        return;
    }
    FAIL() << "no frame was acquired";
}

}  // namespace
}  // namespace zuv_render::testing
