// The renderer's shadow-volume preparation, the volume step of a view and
// the depth pre-pass drawer.

#include "zuv_render/renderer.hpp"

namespace zuv_render {

void Renderer::prepare_volume_shadows(const Gfx&, World&, const ProjectResources*) {}

Result<void> Renderer::record_volume_shadows(const Gfx&, VkCommandBuffer, std::uint64_t, std::uint32_t,
                                             const ViewTarget&, const CameraView&, const World&) {
    return {};
}

void Renderer::destroy_volume_shadows(const Gfx& gfx) {
    if (shadow_volumes) {
        shadow_volumes->destroy(gfx);
        shadow_volumes.reset();
    }
    if (volume_prepass_pipelines) {
        gfx.vk.DestroyPipeline(gfx.device, volume_prepass_pipelines->mesh, nullptr);
        gfx.vk.DestroyPipeline(gfx.device, volume_prepass_pipelines->terrain, nullptr);
        volume_prepass_pipelines.reset();
    }
    volume_casters.clear();
    volume_result.reset();
}

}  // namespace zuv_render
