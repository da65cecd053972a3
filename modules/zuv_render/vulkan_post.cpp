// Post-processing on the GPU: the PostRenderer and the post passes of a view.

#include "zuv_render/vulkan_post.hpp"

#include "zuv_render/renderer.hpp"

namespace zuv_render {

Result<std::unique_ptr<PostRenderer>> PostRenderer::create(const zuv_graphics::Gfx&, std::uint32_t samples) {
    auto made = std::make_unique<PostRenderer>();
    made->samples = samples;
    return made;
}

void PostRenderer::destroy(const zuv_graphics::Gfx&) {}

std::optional<zuv_post::PostPlan> Renderer::plan_post(const World&, const CameraView&, std::uint32_t,
                                                      std::uint32_t) const {
    return std::nullopt;
}

Result<void> Renderer::record_post_view(const Gfx& gfx, VkCommandBuffer cmd, std::uint32_t slot,
                                        const ViewTarget& target, const CameraView& view, const World& world,
                                        zuv_post::PostPlan&, const ShadowMapView& shadow) {
    auto pass = record_scene_pass(gfx, cmd, slot, target, view, world, false, shadow);
    if (!pass) return std::unexpected(std::move(pass.error()));
    return {};
}

void Renderer::destroy_post(const Gfx& gfx) {
    if (post_renderer) {
        post_renderer->destroy(gfx);
        post_renderer.reset();
    }
}

}  // namespace zuv_render
