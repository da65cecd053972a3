#pragma once
// View recording helpers: the choice of the shadow-map light and its
// matrices, and what a program without a window needs to render into an
// image of its own and read the pixels back (the player's headless
// screenshots, tests).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zuv_base/matrix.hpp"
#include "zuv_graphics/swapchain.hpp"
#include "zuv_render/renderer.hpp"

namespace zuv_render {

using zuv_base::look_at;

// The sun's shadow view-projection: an orthographic box 96 units across and
// 180 deep, centred 28 units in front of the camera, looking along the
// light's travel direction.
Mat4 sun_view_proj(const CameraView& view, Vec3 light_direction);
// A spot light's perspective shadow view-projection over its cone.
Mat4 spot_view_proj(Vec3 position, Vec3 direction, float range, float cone_angle_degrees);

// The light that gets the shadow map: its index in `lights` and selector
// (1 the sun, 2 + i the extra light i), or none.
struct ShadowLightChoice {
    std::size_t index = 0;
    std::uint32_t selector = 0;
};
std::optional<ShadowLightChoice> choose_shadow_light(std::span<const SceneLight> lights);

// The uniform slot of a view: min(count, 3) + 4 x (frame index & 1).
std::uint32_t view_slot(std::uint32_t views_recorded_this_frame, std::uint64_t frame_index);

// A colour image to render a view into without a window, or to show as an
// interface texture (an editor's scene view, a preview). Usage colour
// attachment, transfer source and sampled; in COLOR_ATTACHMENT_OPTIMAL when
// made. It owns its image: dropping the target or resizing it hands the old
// image to Gfx::retire, so frames still in flight keep it until they end.
class OffscreenTarget {
  public:
    static Result<OffscreenTarget> create(const Gfx& gfx, std::uint32_t width, std::uint32_t height,
                                          VkFormat format = VK_FORMAT_R8G8B8A8_SRGB);
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    OffscreenTarget(OffscreenTarget&& other) noexcept;
    OffscreenTarget& operator=(OffscreenTarget&& other) noexcept;
    ~OffscreenTarget();

    // A new image of the size (and the same format) in
    // COLOR_ATTACHMENT_OPTIMAL, the old one retired; nothing when the size
    // stays. On failure the old image stays. Whoever sampled the old image
    // (a registered texture) must be pointed at the new one.
    Result<void> resize(std::uint32_t width, std::uint32_t height);

    // The target of render_view; it must be in COLOR_ATTACHMENT_OPTIMAL.
    ViewTarget target() const {
        return {image.image, image.view, image.width, image.height,
                static_cast<std::uint32_t>(image.format)};
    }

    // Recorded after the views into it, so that a later draw of the same
    // submission can sample it: COLOR_ATTACHMENT_OPTIMAL to
    // SHADER_READ_ONLY_OPTIMAL. Recorded before the next view into it: back.
    // Each does nothing when the image is already in its layout; the layout
    // is followed in recording order, which must be submission order.
    void record_to_sampled(VkCommandBuffer cmd);
    void record_to_attachment(VkCommandBuffer cmd);
    bool sampled() const { return sampled_; }

    // Released at once; nothing may use the image any more.
    void destroy_now();

    // Read by callers (read_back_rgba8); replaced only by resize.
    Image image;

  private:
    OffscreenTarget(const Gfx& gfx, Image made) : image(std::move(made)), gfx_(&gfx) {}
    const Gfx* gfx_ = nullptr;
    bool sampled_ = false;
};
Result<OffscreenTarget> create_offscreen_target(const Gfx& gfx, std::uint32_t width,
                                                std::uint32_t height,
                                                VkFormat format = VK_FORMAT_R8G8B8A8_SRGB);
// Releases the image at once (OffscreenTarget::destroy_now).
void destroy_offscreen_target(const Gfx& gfx, OffscreenTarget& target);

// Records one view into the target with a one-time command buffer, submits
// it and waits for it.
Result<void> render_offscreen(const Gfx& gfx, Renderer& renderer, std::uint64_t frame_index,
                              OffscreenTarget& target, const CameraView& view, const World& world);

// Records a pass that only clears the target (in COLOR_ATTACHMENT_OPTIMAL,
// left there) to `color`, sRGB rgb and linear alpha like a camera's clear
// colour: what a frame shows while the scene has no active camera.
void record_clear_view(const Gfx& gfx, VkCommandBuffer cmd, const ViewTarget& target, Vec4 color);
// The same into an offscreen target, submitted and waited for.
Result<void> clear_offscreen(const Gfx& gfx, OffscreenTarget& target, Vec4 color);

// The pixels of a finished colour image in COLOR_ATTACHMENT_OPTIMAL, as RGBA8
// rows from the top (sRGB-encoded for sRGB formats), width x height x 4
// bytes. The image needs transfer-source usage and one of the formats
// R8G8B8A8 or B8G8R8A8 (UNORM or SRGB); it is back in
// COLOR_ATTACHMENT_OPTIMAL afterwards.
Result<std::vector<std::uint8_t>> read_back_rgba8(const Gfx& gfx, const Image& image);

// Pixels read back from an image, RGBA8 rows from the top (BGRA formats
// swizzled), with the image's extent and format.
struct FramePixels {
    std::vector<std::uint8_t> rgba;
    VkExtent2D extent{};
    VkFormat format = VK_FORMAT_UNDEFINED;
};

// A copy of a swapchain frame's image, recorded into the frame's command
// buffer after everything drawn into it and before submit_and_present (the
// image is in COLOR_ATTACHMENT_OPTIMAL before and after), for screenshots.
// Dropping it before the frame finished leaves its buffer to the release
// queue.
class SwapchainReadBack {
  public:
    // An error when the swapchain's images cannot be copied from or their
    // format is not 8-bit RGBA or BGRA.
    static Result<SwapchainReadBack> record(const Gfx& gfx,
                                            const zuv_graphics::Swapchain& swapchain,
                                            const zuv_graphics::SwapchainFrame& frame);
    SwapchainReadBack(SwapchainReadBack&& other) noexcept
        : gfx_(std::exchange(other.gfx_, nullptr)),
          buffer_(std::exchange(other.buffer_, std::nullopt)),
          extent_(other.extent_),
          format_(other.format_),
          slot_(other.slot_) {}
    SwapchainReadBack& operator=(SwapchainReadBack&&) = delete;
    ~SwapchainReadBack();

    // Waits for the frame's submission and gives the pixels. Called after
    // submit_and_present and before the frame slot is acquired again.
    Result<FramePixels> pixels(const zuv_graphics::Swapchain& swapchain);

  private:
    SwapchainReadBack(const Gfx& gfx, Buffer buffer, VkExtent2D extent, VkFormat format,
                      std::uint32_t slot)
        : gfx_(&gfx), buffer_(std::move(buffer)), extent_(extent), format_(format), slot_(slot) {}
    const Gfx* gfx_ = nullptr;
    std::optional<Buffer> buffer_;
    VkExtent2D extent_{};
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    std::uint32_t slot_ = 0;  // the frame in flight
};

}  // namespace zuv_render
