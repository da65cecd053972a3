// The frame-preparation side of ray-traced water: the frame's water ray
// description, the ray scene rebuilt every frame, and the water ray buffers.

#include "zuv_render/renderer.hpp"

namespace zuv_render {

void Renderer::prepare_water_ray(const World& world) {
    water_ray = zuv_radiance::collect_water_ray(world, zuv_base::Vec4{0, 0, 0, 0});
}

void Renderer::prepare_ray_scene(const Gfx&, const World&) { ray_scene_ready = false; }

void Renderer::prepare_water_ray_buffers(const Gfx&) {}

void Renderer::release_water_ray_buffers(const Gfx& gfx) {
    for (auto& buffer : water_ray_buffers) {
        if (buffer) gfx.destroy_buffer(*buffer);
        buffer.reset();
    }
}

void Renderer::destroy_ray_tracing(const Gfx& gfx) {
    release_water_ray_buffers(gfx);
    ray_scene.reset();
    ray_pipeline.reset();
}

}  // namespace zuv_render
