// The world-reading forms of the sun choice and the frame uniforms. Kept
// apart from frame_uniforms.cpp because they need the scene's light
// collection.

#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"

namespace zuv_render {

namespace {

std::vector<SceneLight> frame_lights(const World& world) {
    return collect_lights(world, zuv_gamesys::active_shadow_settings(world));
}

bool has_any_light(const World& world) {
    auto lights = world.storage<zuv_gamesys::Light>();
    return lights && !lights->empty();
}

}  // namespace

SunChoice pick_sun_light(const World& world) {
    SunChoice choice;
    choice.lights = frame_lights(world);
    choice.sun = choose_sun(choice.lights);
    return choice;
}

Frame build_frame_uniforms(const World& world, const CameraView& view) {
    const std::vector<SceneLight> lights = frame_lights(world);
    const bool any_light = has_any_light(world);
    auto sky = world.get_resource<SkyFrame>();
    return build_frame_uniforms(lights, any_light, sky ? &*sky : nullptr, view);
}

void assign_light_shadow_slots(Frame& frame, const World& world,
                               std::span<const ShadowSlot> slots) {
    const std::vector<SceneLight> lights = frame_lights(world);
    assign_light_shadow_slots(frame, lights, slots);
}

}  // namespace zuv_render
