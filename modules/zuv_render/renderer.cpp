#include "zuv_render/renderer.hpp"

#include "zuv_render/detail/ray_water.hpp"
#include "zuv_render/detail/scene_pass.hpp"
#include "zuv_render/detail/shadow_map_pass.hpp"
#include "zuv_render/detail/view_inputs.hpp"
#include "zuv_render/detail/vulkan_post.hpp"
#include "zuv_render/detail/vulkan_shadow.hpp"

namespace zuv_render {

Renderer::Renderer() = default;

Renderer::~Renderer() {
    if (made_with_) destroy(*made_with_);
}

Result<std::unique_ptr<Renderer>> Renderer::create(const Gfx& gfx) {
    std::unique_ptr<Renderer> renderer(new Renderer());
    renderer->made_with_ = &gfx;
    if (auto made = renderer->init(gfx); !made) {
        // Whatever was made before the failing step is not reused.
        renderer->destroy(gfx);
        return std::unexpected(std::move(made.error()));
    }
    return renderer;
}

Result<void> Renderer::init(const Gfx& gfx) {
    if (auto made = resources_.create(gfx); !made) return made;
    auto ray_water = RayWaterPass::create(gfx, resources_);
    if (!ray_water) return std::unexpected(std::move(ray_water.error()));
    ray_water_ = std::move(*ray_water);
    scene_pass_ = std::make_unique<ScenePass>(gfx, resources_);
    volume_shadows_ = std::make_unique<VolumeShadowPass>(resources_);
    return {};
}

void Renderer::clear_material_pipelines(MaterialShader& material, const Gfx&) {
    // The pipelines go before the module they were made from.
    material.mesh.clear();
    material.instanced.clear();
    material.grass.clear();
    material.module.reset();
}

void Renderer::destroy(const Gfx& gfx) {
    made_with_ = nullptr;
    resources_.pool_alive.reset();
    // Nothing submitted may still use what goes below; the releases that
    // waited for the GPU (retired meshes and target sets among them) are
    // carried out here too.
    gfx.wait_idle();
    volume_shadows_.reset();
    ray_water_.reset();
    post_renderer.reset();
    shadow_map.reset();
    scene_pass_.reset();
    ui_pass.reset();
    frame_timer_.reset();
    for (auto& slot : instance_buffers) slot.reset();
    resources_.release();
}

SceneViewLinks Renderer::scene_links(const ShadowMapView& shadow) {
    const auto& volumes = volume_shadows_->result();
    return SceneViewLinks{shadow, volumes ? &*volumes : nullptr, volume_shadows_->state(),
                          *ray_water_};
}

}  // namespace zuv_render
