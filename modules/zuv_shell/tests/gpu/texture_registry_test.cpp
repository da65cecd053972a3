// Registered textures drawn by the interface pass, checked by pixels, and
// their release after the frames that used them.

#include "zuv_shell/texture_registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "gpu_fixture.hpp"
#include "zuv_base/matrix.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render/view.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_shell {
namespace {

using zuv_base::Mat4;
using zuv_ecs::Entity;
using zuv_render::OffscreenTarget;
using zuv_render::Renderer;
using zuv_render::ViewTarget;
using zuv_xui::UiFrame;
using zuv_xui::UiPrimitive;
using zuv_xui::UiTexture;
using Rgba = std::array<int, 4>;

// Side of the square target in pixels. frame_of gives the interface frame the same size in points,
// so a quad's coordinates can be read as pixel coordinates when at() samples the result.
constexpr std::uint32_t kSize = 32;

// A quad over the whole texture from (x0, y0) to (x1, y1) in points.
UiPrimitive quad(float x0, float y0, float x1, float y1, UiTexture texture,
                 std::array<std::uint8_t, 4> color = {255, 255, 255, 255}) {
    // The corners run clockwise from the top left with y downwards, and the two triangles share
    // the diagonal from corner 0 to corner 2.
    UiPrimitive p;
    p.vertices = {{{x0, y0}, {0, 0}, color},
                  {{x1, y0}, {1, 0}, color},
                  {{x1, y1}, {1, 1}, color},
                  {{x0, y1}, {0, 1}, color}};
    p.indices = {0, 1, 2, 0, 2, 3};
    // Far larger than the 32-pixel target, so the clip rectangle cuts nothing from a quad in these
    // tests.
    p.clip = {0, 0, 1000, 1000};
    p.texture = std::move(texture);
    return p;
}

// Encodes a linear channel as an sRGB byte, with the straight segment near black and the power
// curve above it: 0.001 gives 3 and 1.0 gives 255.
int srgb_byte(float linear) {
    const float c =
        linear < 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<int>(std::lround(c * 255.0f));
}

::testing::Matcher<Rgba> near(Rgba want) {
    using ::testing::AllOf;
    using ::testing::Ge;
    using ::testing::Le;
    // One step either way per channel absorbs rounding differences between this arithmetic and the
    // GPU's; a wanted 147 accepts 146 to 148.
    auto within = [](int v) { return AllOf(Ge(v - 1), Le(v + 1)); };
    return ::testing::ElementsAre(within(want[0]), within(want[1]), within(want[2]),
                                  within(want[3]));
}

// Four bytes per texel, tightly packed. A count that differs from width times height makes an
// upload fail, which the replacement test uses on purpose.
std::vector<std::byte> texels(std::size_t count, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::byte> out;
    for (std::size_t i = 0; i < count; ++i)
        for (std::uint8_t c : rgba) out.push_back(std::byte{c});
    return out;
}

class TextureRegistryTest : public zuv_graphics::testing::GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the renderer would be created on a device that may not exist.
        if (HasFatalFailure()) return;
        auto made = Renderer::create(gfx());
        ASSERT_TRUE(made) << made.error().text();
        renderer_ = std::move(*made);
        // The renderer has to exist first: the registry's sets are allocated with its layout and
        // carry its sampler, so that its interface pass can bind them.
        registry_ = std::make_unique<TextureRegistry>(gfx(), renderer_->texture_layout(),
                                                      renderer_->texture_sampler());
    }
    void TearDown() override {
        // The registry's releases wait in the queue; the renderer's
        // teardown waits for the device and carries them out.
        registry_.reset();
        // Either pointer can be empty when SetUp stopped early, and TearDown still runs then.
        if (renderer_ && gfx_) renderer_->destroy(gfx());
        GpuTest::TearDown();
    }

    // One submission: `before` (views, transitions), then `frame` painted
    // over a target cleared to opaque black; the target's pixels.
    std::vector<std::uint8_t> paint(const UiFrame& frame,
                                    const std::function<void(VkCommandBuffer)>& before = {}) {
        // Each call paints into a fresh target and destroys it after the read-back, so no pixels
        // carry over from one paint to the next.
        auto target = zuv_render::create_offscreen_target(gfx(), kSize, kSize);
        EXPECT_TRUE(target) << target.error().text();
        if (!target) return {};
        zuv_base::Result<void> drawn;
        auto submitted = gfx().submit_one_time([&](VkCommandBuffer cmd) {
            // Runs before the frame number is raised below, so a callback that records for the
            // same frame must pass frame_ + 1.
            if (before) before(cmd);
            zuv_render::record_clear_view(gfx(), cmd, target->target(), {0, 0, 0, 1});
            // The result leaves the recording callback through a captured variable and is checked
            // after the submission. lookup() resolves the ids of the frame's textures to
            // descriptor sets.
            drawn = renderer_->record_interface(gfx(), cmd, ++frame_, target->target(), frame,
                                                registry_->lookup());
        });
        EXPECT_TRUE(submitted) << submitted.error().text();
        EXPECT_TRUE(drawn) << drawn.error().text();
        auto pixels = zuv_render::read_back_rgba8(gfx(), target->image);
        EXPECT_TRUE(pixels) << pixels.error().text();
        zuv_render::destroy_offscreen_target(gfx(), *target);
        // An empty vector stands for a failed read-back. Callers assert that it is not empty
        // before at(), which indexes without a bounds check.
        return pixels ? std::move(*pixels) : std::vector<std::uint8_t>{};
    }

    static Rgba at(const std::vector<std::uint8_t>& rgba, std::uint32_t x, std::uint32_t y) {
        // Rows are packed without padding, four bytes a pixel: (5, 16) starts at byte (16 * 32 +
        // 5) * 4 = 2068.
        const std::size_t i = (std::size_t{y} * kSize + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    static UiFrame frame_of(std::vector<UiPrimitive> primitives) {
        UiFrame frame;
        frame.size = {float(kSize), float(kSize)};
        frame.primitives = std::move(primitives);
        return frame;
    }

    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<TextureRegistry> registry_;
    // Number of the last painted frame; paint raises it before use, so the first frame is 1.
    std::uint64_t frame_ = 0;
};

TEST_F(TextureRegistryTest, UploadedTexturesDrawByIdInTheAlphaFormTheirReferenceSays) {
    // Straight alpha: one colour at half opacity.
    auto id = registry_->upload(2, 2, texels(4, {200, 100, 50, 128}), true, "half orange");
    ASSERT_TRUE(id) << id.error().text();
    EXPECT_NE(*id, 0u);
    EXPECT_EQ(registry_->extent(*id)->width, 2u);
    // Three vertical strips: columns 0 to 9 take the texture as straight alpha, 10 to 19 as
    // premultiplied, and 20 to 31 name an id that was not handed out. The samples at x = 5, 15 and
    // 26 lie well inside their strips.
    const auto pixels =
        paint(frame_of({quad(0, 0, 10, 32, UiTexture::registered(*id, true)),
                        quad(10, 0, 20, 32, UiTexture::registered(*id, false)),
                        quad(20, 0, 32, 32, UiTexture::registered(*id + 1), {40, 80, 120, 255})}));
    ASSERT_FALSE(pixels.empty());
    // Over opaque black the blend leaves only colour times alpha, and the product is taken in
    // linear light. For red, 200 decodes to about 0.578, times 128/255 is about 0.290, which
    // encodes to 147; multiplying the bytes directly would give 100.
    const float a = 128 / 255.0f;
    using zuv_render::srgb_to_linear;
    EXPECT_THAT(at(pixels, 5, 16), near({srgb_byte(srgb_to_linear(200 / 255.0f) * a),
                                         srgb_byte(srgb_to_linear(100 / 255.0f) * a),
                                         srgb_byte(srgb_to_linear(50 / 255.0f) * a), 255}));
    // Taken as premultiplied, the colour lands as it is.
    EXPECT_THAT(at(pixels, 15, 16), near({200, 100, 50, 255}));
    // An id nobody registered draws as the white texture.
    EXPECT_EQ(at(pixels, 26, 16), (Rgba{40, 80, 120, 255}));
}

TEST_F(TextureRegistryTest, AReleasedSetGoesOnlyAfterTheFrameThatMayUseIt) {
    auto id = registry_->upload(1, 1, texels(1, {255, 0, 0, 255}), false, "red");
    ASSERT_TRUE(id);
    const auto drawn = paint(frame_of({quad(0, 0, 32, 32, UiTexture::registered(*id))}));
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(at(drawn, 16, 16), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(registry_->live_sets(), 1u);

    // Counted against this baseline because the set-up and the paint above may have left releases
    // of their own in the queue.
    const std::size_t pending = gfx().pending_releases();
    // Releasing between begin_frame and end_frame ties the queued work to this ticket, so the test
    // can finish frames by hand and watch when the set goes.
    const std::uint64_t ticket = gfx().begin_frame();
    registry_->release(*id);
    gfx().end_frame();
    EXPECT_EQ(registry_->find(*id), VK_NULL_HANDLE) << "the id is forgotten at once";
    EXPECT_EQ(registry_->size(), 0u);
    EXPECT_EQ(gfx().pending_releases(), pending + 2) << "the set and the image wait";
    gfx().frame_finished(ticket - 1);
    EXPECT_EQ(registry_->live_sets(), 1u) << "an earlier frame finishing frees nothing";
    gfx().frame_finished(ticket);
    EXPECT_EQ(registry_->live_sets(), 0u);
    EXPECT_EQ(gfx().pending_releases(), pending);
    registry_->release(*id);  // twice: nothing
    EXPECT_EQ(gfx().pending_releases(), pending);
}

// An adopted offscreen view resized: the same id shows the new image, and
// the old image and set wait for the frames in flight.
TEST_F(TextureRegistryTest, AReplacedViewKeepsItsIdAfterAResize) {
    auto view = OffscreenTarget::create(gfx(), 16, 16);
    ASSERT_TRUE(view) << view.error().text();
    ASSERT_TRUE(zuv_render::clear_offscreen(gfx(), *view, {1, 0, 0, 1}));
    auto id = registry_->adopt(view->image.view, 16, 16);
    ASSERT_TRUE(id) << id.error().text();
    const UiFrame frame = frame_of({quad(0, 0, 32, 32, UiTexture::registered(*id))});
    // The registry wrote its set for the shader-read layout, so the view must be turned to that
    // layout in the same command buffer before the interface draw samples it.
    auto to_sampled = [&](VkCommandBuffer cmd) { view->record_to_sampled(cmd); };
    const auto red = paint(frame, to_sampled);
    ASSERT_FALSE(red.empty());
    EXPECT_EQ(at(red, 16, 16), (Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(view->sampled());

    const std::size_t pending = gfx().pending_releases();
    // Resizing makes a new image, so the set behind the id still points at the old view until
    // replace() is called with the new one.
    ASSERT_TRUE(view->resize(24, 24));
    EXPECT_FALSE(view->sampled());
    EXPECT_EQ(gfx().pending_releases(), pending + 1) << "the old image is retired";
    ASSERT_TRUE(zuv_render::clear_offscreen(gfx(), *view, {0, 0, 1, 1}));
    ASSERT_TRUE(registry_->replace(*id, view->image.view, 24, 24));
    EXPECT_EQ(registry_->extent(*id)->width, 24u);
    EXPECT_EQ(registry_->live_sets(), 2u) << "the old set waits for the next submission";
    // This submission also lets the old set go, which is why live_sets falls from 2 to 1 after it.
    const auto blue = paint(frame, to_sampled);
    ASSERT_FALSE(blue.empty());
    EXPECT_EQ(at(blue, 16, 16), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(registry_->live_sets(), 1u);

    // The first id handed out is 1, so the one after it is 2 and unknown to the registry.
    EXPECT_EQ(registry_->replace(*id + 1, view->image.view, 24, 24).error().text(),
              "no texture 2 is registered");
    // Three texels are 12 bytes where 2 x 2 x 4 = 16 are needed; the size is checked before an
    // image is made or the old entry touched.
    EXPECT_EQ(registry_->replace(*id, 2, 2, texels(3, {0, 0, 0, 0}), false, "short").error().text(),
              "texture \"short\": 2 x 2 texels need 16 bytes, it has 12");
    EXPECT_NE(registry_->find(*id), VK_NULL_HANDLE) << "a failed replacement keeps the entry";

    // A dropped target retires its image; the one it was moved from has
    // nothing left to retire.
    registry_->release(*id);
    // Taken after the release, which queues the free of the adopted entry's set; from here on only
    // the dropped target's image can add to the count.
    const std::size_t before_drop = gfx().pending_releases();
    { const OffscreenTarget dropped = std::move(*view); }
    EXPECT_EQ(gfx().pending_releases(), before_drop + 1);
}

// The editor's scene view: a view rendered into an offscreen target, turned
// to shader-read and sampled by an interface draw of the same submission,
// then turned back for the next frame's view.
TEST_F(TextureRegistryTest, AnOffscreenViewIsSampledByTheInterfaceOfTheSameFrame) {
    zuv_ecs::World world;
    const Entity camera = world.spawn();
    zuv_gamesys::Camera cam;
    cam.clear_color = {0, 0, 0, 1};
    world.insert(camera, cam);
    // look_at gives the world-to-camera matrix; its inverse is the camera's own pose, four units
    // up the z axis and facing the origin.
    const Mat4 pose = zuv_base::inverse(zuv_base::look_at({0, 0, 4}, {0, 0, 0}, {0, 1, 0}));
    world.insert(camera, zuv_scene::Transform::from_matrix(pose));
    world.insert(camera, zuv_scene::GlobalTransform{pose});
    const Entity cube = world.spawn();
    zuv_gamesys::Model model;
    model.mesh = zuv_gamesys::BuiltinMesh::Cube;
    model.color = {0, 1, 0, 1};
    // Without lighting the cube keeps its exact green, so the centre pixel can be compared without
    // a tolerance.
    model.unlit = true;
    world.insert(cube, model);
    world.insert(cube, zuv_scene::GlobalTransform{Mat4{}});

    auto view = OffscreenTarget::create(gfx(), 64, 64);
    ASSERT_TRUE(view) << view.error().text();
    auto id = registry_->adopt(view->image.view, 64, 64);
    ASSERT_TRUE(id);
    // The aspect ratio 1.0 matches the square 64 x 64 view.
    const auto camera_view = zuv_render::active_camera_view(world, 1.0f);
    ASSERT_TRUE(camera_view);
    const UiFrame frame = frame_of({quad(0, 0, 32, 32, UiTexture::registered(*id))});
    // The second round begins with the image left in the shader-read layout by the first, so it
    // covers the turn back to an attachment.
    for (int n = 0; n < 2; ++n) {
        renderer_->prepare_frame(gfx(), world);
        zuv_base::Result<void> rendered;
        const auto pixels = paint(frame, [&](VkCommandBuffer cmd) {
            view->record_to_attachment(cmd);
            // paint raises frame_ only after this callback, so frame_ + 1 is the number the
            // interface draw of the same submission will use.
            rendered =
                renderer_->render_view(gfx(), cmd, frame_ + 1, view->target(), *camera_view, world);
            view->record_to_sampled(cmd);
        });
        ASSERT_TRUE(rendered) << rendered.error().text();
        ASSERT_FALSE(pixels.empty());
        // The cube covers the middle of the view, while the corner sampled next shows the camera's
        // clear colour.
        EXPECT_EQ(at(pixels, 16, 16), (Rgba{0, 255, 0, 255})) << "frame " << n;
        EXPECT_EQ(at(pixels, 1, 1), (Rgba{0, 0, 0, 255})) << "frame " << n;
    }
}

TEST_F(TextureRegistryTest, PoolsAreAddedWhenTheyFillUp) {
    std::vector<TextureId> ids;
    // The bound is inclusive, so one texture more than a pool holds is uploaded and the last one
    // forces a second pool.
    for (std::uint32_t i = 0; i <= kRegistrySetsPerPool; ++i) {
        auto id = registry_->upload(1, 1, texels(1, {1, 2, 3, 255}), false, "dot");
        ASSERT_TRUE(id) << id.error().text();
        ids.push_back(*id);
    }
    EXPECT_EQ(registry_->pools(), 2u);
    EXPECT_EQ(registry_->live_sets(), kRegistrySetsPerPool + 1);
    for (TextureId id : ids) registry_->release(id);
    // Waiting for the device carries out the queued releases; until then the released sets still
    // count as live.
    gfx().wait_idle();
    EXPECT_EQ(registry_->live_sets(), 0u);
    // Freed room is used again before another pool is added.
    ASSERT_TRUE(registry_->upload(1, 1, texels(1, {1, 2, 3, 255}), false, "dot"));
    EXPECT_EQ(registry_->pools(), 2u);
}

}  // namespace
}  // namespace zuv_shell
