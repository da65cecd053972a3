#pragma once
// View recording helpers: the choice of the shadow-map light and its
// matrices, and what a program without a window needs to render into an
// image of its own and read the pixels back (the player's headless
// screenshots, tests).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zuv_base/matrix.hpp"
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

// A colour image to render a view into without a window. Usage colour
// attachment, transfer source and sampled; it is moved to
// COLOR_ATTACHMENT_OPTIMAL right away.
struct OffscreenTarget {
    Image image;
    ViewTarget target() const {
        return {image.image, image.view, image.width, image.height,
                static_cast<std::uint32_t>(image.format)};
    }
};
Result<OffscreenTarget> create_offscreen_target(const Gfx& gfx, std::uint32_t width,
                                                std::uint32_t height,
                                                VkFormat format = VK_FORMAT_R8G8B8A8_SRGB);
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

}  // namespace zuv_render
