#pragma once
// What the passes of one view read of the world and of the passes before
// them.

#include <optional>

#include "zuv_base/math.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_render_frame/draw_list.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/gpu_records.hpp"

namespace zuv_render {

using zuv_base::Mat4;

// What the scene pass learns about the view's shadow map.
struct ShadowMapView {
    bool drawn = false;
    Mat4 light_view_proj{};
    std::uint32_t selector = 0;  // 1 the sun, 2 + i extra light i
};

// What every step of one view reads of the world, gathered once per view:
// the project's resources, the draw lists (fog puffs and particles
// included), the opaque batches of every item, those the camera can see
// (the scene pass's) and those the shadow-casting light can see (the shadow
// map's), and the view's frame record.
struct ViewInputs {
    std::optional<ProjectResources> project;
    DrawLists lists;
    BatchedDraws all_opaque;
    BatchedDraws opaque;
    BatchedDraws casters;
    Frame frame;
    // The view slot's instance buffer, holding `opaque.instances` from its
    // start, room for the blended ones after them and `casters.instances`
    // from `caster_offset`; null for views past the first four of a frame,
    // which push each instance.
    zuv_graphics::Buffer* instance_buffer = nullptr;
    VkDeviceSize caster_offset = 0;
    const ProjectResources* resources() const { return project ? &*project : nullptr; }
};

}  // namespace zuv_render
