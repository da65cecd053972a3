/*
 * Turns cameras and scene lights into the matrices and vectors of a Frame. A camera entity becomes
 * a CameraView, which build_frame_uniforms combines with the lights and the sky;
 * assign_light_shadow_slots then adds mask channels to that frame, and light_set_of reads the
 * result. Building and assigning each work out the sun and the extra lights anew, so both must be
 * given the same lights in the same order. Assigning has to come second, because building resets
 * the channels.
 */
#include "zuv_render_frame/frame_uniforms.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_render {

namespace {

constexpr float kDegToRad = 0.017453292f;

Vec4 v4(Vec3 v, float w) {
    return {v.x, v.y, v.z, w};
}

float largest(Vec3 c) {
    return std::max(std::max(c.x, c.y), c.z);
}

Mat4 perspective(const zuv_gamesys::PerspectiveProjection& p, float aspect) {
    // The limits keep the half angle away from 0, where the division by the sine fails, and below
    // a right angle, where h would reach 0. A fov_y of 180 degrees, about 3.14 radians, becomes
    // 3.1.
    const float fov = std::clamp(p.fov_y * kDegToRad, 0.01f, 3.1f);
    const float near = std::max(p.near, 0.0001f);
    const float far = std::max(p.far, p.near + 0.001f);
    const float h = std::cos(fov / 2.0f) / std::sin(fov / 2.0f);
    // With near 1 and far 3, r is -1.5. A point at z = -1 gets depth 1.5 - 1.5 = 0, and one at z =
    // -3 gets 4.5 - 1.5 = 3, which divided by w = 3 is 1.
    const float r = far / (near - far);
    return from_columns({h / aspect, 0, 0, 0}, {0, -h, 0, 0}, {0, 0, r, -1}, {0, 0, r * near, 0});
}

Mat4 orthographic(const zuv_gamesys::OrthographicProjection& o, float aspect) {
    // The height is the full vertical extent: height 10 at aspect 2 gives half_h 5 and half_w 10,
    // so x = 10 lands on the clip edge.
    const float half_h = std::max(o.height, 0.0001f) / 2.0f;
    const float half_w = aspect * half_h;
    const float far = std::max(o.far, o.near + 0.001f);
    const float d = far - o.near;
    return from_columns({1.0f / half_w, 0, 0, 0}, {0, -1.0f / half_h, 0, 0}, {0, 0, -1.0f / d, 0},
                        {0, 0, -o.near / d, 1});
}

ExtraLight extra_light(const SceneLight& light) {
    ExtraLight out;
    out.position_range = v4(light.position, light.range);
    const bool spot = light.kind == 2;
    // The cone angle is the full opening, hence the half: 60 degrees stores the cosine of 30,
    // about 0.866.
    out.direction_outer =
        v4(light.direction, spot ? std::cos(light.cone_angle * kDegToRad * 0.5f) : 0.0f);
    // Kind and ray flag share one float. Adding 1 leaves 0 free to mark the end of the list, and
    // the half survives beside the floor: a spot light that casts rays stores 3.5.
    const float code = static_cast<float>(light.kind) + 1.0f;
    out.color_kind = v4(light.color, code + (light.casts_rays ? 0.5f : 0.0f));
    // The -1 means no mask channel, since 0 is a valid one; assign_light_shadow_slots overwrites
    // it.
    out.shadow_params = {light.shadow_bias, light.shadow_strength, -1.0f, 0.0f};
    return out;
}

std::optional<std::uint32_t> slot_channel(std::span<const ShadowSlot> slots, Entity entity) {
    for (const ShadowSlot& slot : slots) {
        if (slot.entity == entity) return slot.channel;
    }
    return std::nullopt;
}

}  // namespace

Mat4 rigid_part(const Mat4& m) {
    zuv_scene::Transform t = zuv_scene::Transform::from_matrix(m);
    t.scale = {1.0f, 1.0f, 1.0f};
    return t.to_matrix();
}

Mat4 projection_matrix(const zuv_gamesys::Projection& projection, float aspect) {
    // A NaN fails the comparison and so takes the lower limit, which std::max would not ensure for
    // either argument order.
    const float a = aspect >= 0.0001f ? aspect : 0.0001f;  // NaN included
    if (const auto* p = std::get_if<zuv_gamesys::PerspectiveProjection>(&projection.value)) {
        return perspective(*p, a);
    }
    return orthographic(std::get<zuv_gamesys::OrthographicProjection>(projection.value), a);
}

std::optional<CameraView> camera_view(const World& world, Entity camera, float aspect) {
    std::optional<zuv_gamesys::Camera> cam = world.get_cloned<zuv_gamesys::Camera>(camera);
    if (!cam) return std::nullopt;
    Mat4 g;
    if (auto global = world.get<zuv_scene::GlobalTransform>(camera)) g = global->matrix;
    const Mat4 rigid = rigid_part(g);
    // Fields not set below, such as time, grid and selected, keep the CameraView defaults.
    CameraView view;
    view.view = zuv_base::inverse(rigid);
    view.position = column3(g, 3);
    view.proj = projection_matrix(cam->projection, aspect);
    view.clear_color = cam->clear_color;
    return view;
}

std::optional<CameraView> active_camera_view(const World& world, float aspect) {
    const std::optional<Entity> camera = zuv_gamesys::find_active_camera(world);
    if (!camera) return std::nullopt;
    return camera_view(world, *camera, aspect);
}

Mat4 mat4_mul(const CameraView& view) {
    return view.proj * view.view;
}

ViewVectors view_vectors(const CameraView& view) {
    ViewVectors out;
    out.view_proj = mat4_mul(view);
    const Mat4 world = zuv_base::inverse(view.view);
    const Vec3 forward = -column3(world, 2);
    const float r = 1.0f / zuv_base::length(forward);
    // A zero-length axis makes r infinite and a NaN makes it NaN; both fall back to -Z.
    out.forward = (std::isfinite(r) && r > 0.0f) ? forward * r : Vec3{0.0f, 0.0f, -1.0f};
    // The (3, 3) element is 1 in the matrix orthographic builds and 0 in the one perspective
    // builds.
    out.orthographic = view.proj.at(2, 3) == 0.0f && view.proj.at(3, 3) == 1.0f;
    out.position = view.position;
    return out;
}

// A black shadow caster is passed over at first but can still win the second pass. With
// directional lights black casting, white not casting and red casting, the result is 2; without
// the red one it is 0.
std::optional<std::size_t> choose_sun(std::span<const SceneLight> lights) {
    for (std::size_t i = 0; i < lights.size(); ++i) {
        if (lights[i].kind == 0 && lights[i].casts_shadow && largest(lights[i].color) > 0.0f)
            return i;
    }
    for (std::size_t i = 0; i < lights.size(); ++i) {
        if (lights[i].kind == 0) return i;
    }
    return std::nullopt;
}

std::vector<std::size_t> extra_light_indices(std::span<const SceneLight> lights,
                                             std::optional<std::size_t> sun) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < lights.size() && out.size() < kMaxExtraLights; ++i) {
        // The sun takes up no slot, so a position in the result is the slot number in
        // Frame::lights. With ten lights and sun 2, the slots hold lights 0, 1 and 3 to 8, and
        // light 9 is left out.
        if (sun && *sun == i) continue;
        out.push_back(i);
    }
    return out;
}

Frame build_frame_uniforms(std::span<const SceneLight> lights, bool world_has_lights,
                           const SkyFrame* sky, const CameraView& view) {
    Frame f;
    const std::optional<std::size_t> sun_index = choose_sun(lights);
    const SceneLight* sun = sun_index ? &lights[*sun_index] : nullptr;

    f.view_proj = mat4_mul(view);
    f.inv_view_proj = zuv_base::inverse(f.view_proj);
    f.camera_pos = v4(view.position, 1.0f);
    f.light_dir = v4(sun ? sun->direction : kDefaultSunDirection, 0.0f);
    if (sun) {
        f.light_color = v4(sun->color, 1.0f);
    } else {
        // When lights exist but none is directional, the sun must add nothing, so its colour is
        // black.
        f.light_color = v4(world_has_lights ? Vec3{} : kDefaultSunColor, 1.0f);
    }
    // The mask turns GridPlane::None (2) into 0, the same value as XZ, so this number alone does
    // not tell whether a grid is shown.
    f.params = {view.lighting ? 1.0f : 0.0f, view.time,
                static_cast<float>(static_cast<std::uint8_t>(view.grid) & 1u), view.grid_fade};

    const std::vector<std::size_t> extras = extra_light_indices(lights, sun_index);
    for (std::size_t i = 0; i < extras.size(); ++i) f.lights[i] = extra_light(lights[extras[i]]);

    const SkyFrame fallback;
    const SkyFrame& s = sky ? *sky : fallback;
    f.sky_top = v4(s.top, sky && s.active ? 1.0f : 0.0f);
    f.sky_horizon = v4(s.horizon, s.stars);
    f.sky_bottom = v4(s.bottom, s.intensity);
    f.sky_sun = v4(s.sun_direction, static_cast<float>(s.mode));

    if (sun) {
        // The y component is 0 with or without a sun, so light_set_of reports no sun rays until y
        // is raised after this call.
        f.ray_flags = {sun->casts_rays ? 1.0f : 0.0f, 0.0f, sun->shadow_bias, sun->shadow_strength};
        f.volumetric_flags = {sun->volumetric ? 1.0f : 0.0f, sun->volumetric_shadow_strength, 0.0f,
                              0.0f};
    } else {
        f.ray_flags = {0.0f, 0.0f, 0.02f, 1.0f};
        f.volumetric_flags = {0.0f, 1.0f, 0.0f, 0.0f};
    }
    f.volume = {0.0f, -1.0f, 0.0f, 0.0f};
    return f;
}

void assign_light_shadow_slots(Frame& frame, std::span<const SceneLight> lights,
                               std::span<const ShadowSlot> slots) {
    // The x flag is set even when there are no slots, and a y of -1 leaves the sun without a
    // channel. The extra lights' channels are not reset here, which is why the frame should be
    // freshly built.
    frame.volume = {1.0f, -1.0f, 0.0f, 0.0f};
    if (slots.empty()) return;
    const std::optional<std::size_t> sun = choose_sun(lights);
    if (sun) {
        if (auto channel = slot_channel(slots, lights[*sun].entity)) {
            frame.volume.y = static_cast<float>(*channel);
            frame.volume.z = static_cast<float>(lights[*sun].shadow.receiver_layers);
        }
    }
    const std::vector<std::size_t> extras = extra_light_indices(lights, sun);
    for (std::size_t i = 0; i < extras.size(); ++i) {
        const SceneLight& light = lights[extras[i]];
        if (auto channel = slot_channel(slots, light.entity)) {
            frame.lights[i].shadow_params.z = static_cast<float>(*channel);
            frame.lights[i].shadow_params.w = static_cast<float>(light.shadow.receiver_layers);
        }
    }
}

LightSet light_set_of(const Frame& frame) {
    // The shader stops at the first slot whose kind (the floor of w) is 0,
    // reads the volume mask only while volume.x is set, and the sun's map
    // only when light_dir.w names the sun (1).
    const bool extra_lights = !(frame.lights[0].color_kind.w < 1.0f);
    const bool volumes = frame.volume.x > 0.5f;
    // Extra lights fill the slots from 0, so testing the first one is enough. A freshly built
    // frame with no extra lights has volume.x, ray_flags.y and light_dir.w at 0 and therefore
    // yields SunUnshadowed.
    if (extra_lights || volumes) return LightSet::All;
    const bool sun_rays = frame.ray_flags.x > 0.5f && frame.ray_flags.y > 0.5f;
    const bool sun_map = frame.light_dir.w == 1.0f;
    return sun_rays || sun_map ? LightSet::Sun : LightSet::SunUnshadowed;
}

}  // namespace zuv_render
