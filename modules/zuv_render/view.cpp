// Renderer::render_view: one camera's view recorded into one colour target,
// in a fixed order: the view's uniform slot, the post-processing plan, the
// shadow-map targets on first use, the shadow map of the sun or of one spot
// light, the stencil shadow volumes, the scene pass and the post passes.

#include "zuv_render/view.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_render/detail/scene_pass.hpp"
#include "zuv_render/detail/shadow_map_pass.hpp"
#include "zuv_render/detail/view_inputs.hpp"
#include "zuv_render/detail/vulkan_shadow.hpp"
#include "zuv_render_frame/effect_samples.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_render_frame/scene_inputs.hpp"

namespace zuv_render {

using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_struct;

namespace {

// A direction within about 18 degrees of vertical (|y| above 0.95) would be nearly parallel to the
// usual up axis, and look_at could not form a stable side axis from the two. Such directions take
// +z as up instead.
Vec3 up_for(Vec3 d) {
    return std::abs(d.y) > 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
}

// Half the side of the square the sun's map covers, in world units.
constexpr float kSunMapHalfExtent = 48.0f;

// How far from a shading point its sun-map lookup reaches, in world units:
// the shaders' normal offset (0.035), the 3 x 3 filter taps, the rounding
// of the point to its texel, and one texel to spare.
constexpr float kSunLookupReach = 0.035f + 4.0f * (2.0f * kSunMapHalfExtent / kShadowMapSize);

// Whether the camera-visible opaque instances are all that reads the view's
// sun map: built-in shapes without a material shader, shaded where they
// lie. Terrain, grass, blended items (sprites sample the map along the
// light), the post chain and material shaders read it elsewhere or in ways
// not known here.
bool map_read_by_shapes_alone(const ViewInputs& inputs, const World& world, bool post) {
    if (post || !inputs.lists.terrain.empty() || !inputs.lists.blended.empty()) return false;
    if (const auto* grass = world.storage_cell<TerrainGrass>(); grass && grass->len() > 0)
        return false;
    // An empty batch list passes too: with no opaque instance in view, no shape reads the map.
    return std::all_of(
        inputs.opaque.batches.begin(), inputs.opaque.batches.end(), [](const DrawBatch& batch) {
            return std::holds_alternative<BuiltinKey>(batch.mesh) &&
                   batch.material_kind == MaterialKind::Opaque && batch.shader.empty();
        });
}

}  // namespace

// Builds an orthographic box around a point 28 units ahead of the camera, so the square map covers
// mostly what lies in front of it. The box moves and turns with the camera, so the matrix has to
// be rebuilt for each view.
Mat4 sun_view_proj(const CameraView& view, Vec3 light_direction) {
    // The third column of the camera-to-world matrix is the camera's backward axis, hence the
    // minus sign.
    const Vec3 forward = -column3(zuv_base::inverse(view.view), 2);
    const Vec3 focus = view.position + forward * 28.0f;
    // light_direction points the way the light travels, so stepping back along it puts the eye 80
    // units upstream of the focus, which leaves room for casters between the light and the scene.
    const Vec3 eye = focus - light_direction * 80.0f;
    const Mat4 v = look_at(eye, eye + light_direction, up_for(light_direction));
    // Maps x and y from -48..48 to -1..1, with y negated for Vulkan's downward clip space. View
    // depth 0.1 becomes 0 and 180 becomes 1, so the focus, 80 units from the eye, lands at 79.9 /
    // 179.9, about 0.44.
    const Mat4 p =
        from_columns({1.0f / kSunMapHalfExtent, 0, 0, 0}, {0, -1.0f / kSunMapHalfExtent, 0, 0},
                     {0, 0, -1.0f / 179.9f, 0}, {0, 0, -0.1f / 179.9f, 1});
    return p * v;
}

// Builds a perspective view from the light whose field of view is the full cone angle, so the cone
// just fits the square map. The angle must be above zero, or the sine below is zero, and the range
// must exceed the near distance.
Mat4 spot_view_proj(Vec3 position, Vec3 direction, float range, float cone_angle_degrees) {
    const Mat4 v = look_at(position, position + direction, up_for(direction));
    // The near plane is one hundredth of the range within fixed limits: a range of 2 gives 0.02,
    // and ranges of 10 and more give 0.1.
    const float near = std::clamp(range * 0.01f, 0.005f, 0.1f);
    const float far = range;
    // Degrees to radians, then half the cone. A 90 degree cone gives a = 0.785 and a cotangent h
    // of 1, so a point as far sideways as it is deep falls on the map's edge.
    const float a = cone_angle_degrees * 0.0174533f * 0.5f;
    const float h = std::cos(a) / std::sin(a);
    // The last column entry of z, -1, makes w the distance in front of the light. After the
    // division by w, depth is 0 at near and 1 at far.
    const Mat4 p = from_columns({h, 0, 0, 0}, {0, -h, 0, 0}, {0, 0, far / (near - far), -1},
                                {0, 0, near * far / (near - far), 0});
    return p * v;
}

// Picks the one light that gets the shadow map. The selector in the result is 1 for a directional
// light and 2 + k for the k-th extra light, so it numbers positions in the extra-light list and
// not in `lights`.
std::optional<ShadowLightChoice> choose_shadow_light(std::span<const SceneLight> lights) {
    // A light whose brightest channel is zero or less adds nothing that a shadow could take away,
    // so it must not use up the single map.
    auto qualifies = [](const SceneLight& l) {
        return l.casts_shadow && std::max(std::max(l.color.x, l.color.y), l.color.z) > 0.0f;
    };
    // A directional light wins over any spot, wherever it stands in the list.
    for (std::size_t i = 0; i < lights.size(); ++i) {
        if (lights[i].kind == 0 && qualifies(lights[i])) return ShadowLightChoice{i, 1};
    }
    // No shadow-casting sun: the first directional light (if any) still is
    // the frame's sun and is left out; the first eight others are the extra
    // lights, and the first qualifying spot among them gets the map.
    const std::vector<std::size_t> extras = extra_light_indices(lights, choose_sun(lights));
    for (std::size_t k = 0; k < extras.size(); ++k) {
        const SceneLight& l = lights[extras[k]];
        // For example, with a sun that casts no shadow at 0, a point light at 1 and a casting spot
        // at 2, the extras are {1, 2}. The spot is found at k = 1 and the result is index 2,
        // selector 3.
        if (l.kind == 2 && qualifies(l))
            return ShadowLightChoice{extras[k], static_cast<std::uint32_t>(2 + k)};
    }
    return std::nullopt;
}

// Even frames use slots 0 to 3 and odd frames 4 to 7, so a frame does not overwrite what the one
// before it may still be reading. The second view of frame 7 gets 1 + 4 = 5; views after the
// fourth share the last slot of their half.
std::uint32_t view_slot(std::uint32_t views_recorded_this_frame, std::uint64_t frame_index) {
    return std::min(views_recorded_this_frame, 3u) +
           4u * static_cast<std::uint32_t>(frame_index & 1);
}

Result<void> Renderer::render_view(const Gfx& gfx, VkCommandBuffer cmd, std::uint64_t frame_index,
                                   const ViewTarget& target, const CameraView& view,
                                   const World& world) {
    // Returns before the view is counted, so an empty target, such as a minimised window's, uses
    // up no slot.
    if (target.width == 0 || target.height == 0) return {};

    // The first view with a new frame index restarts the slot count. All views of one frame must
    // therefore pass the same index and come before any view of the next frame.
    if (!view_frame_index || *view_frame_index != frame_index) {
        view_frame_index = frame_index;
        view_count = 0;
        resources_.view_frames += 1;
    }
    const std::uint32_t slot = view_slot(view_count, frame_index);
    view_count += 1;

    if (gpu_timing_ && !frame_timer_tried_) {
        // Set before the attempt, so a timer that cannot be created is tried once and not again in
        // every view.
        frame_timer_tried_ = true;
        frame_timer_ = FrameTimer::create(gfx);
    }
    FrameTimer* const timer = gpu_timing_ ? frame_timer_.get() : nullptr;
    // The view's end timestamp follows whatever it recorded, however the
    // recording ends.
    struct TimeView {
        FrameTimer* timer;
        VkCommandBuffer cmd;
        ~TimeView() {
            if (timer) timer->end_view(cmd);
        }
    } const timed{timer, cmd};
    // The guard above is declared before the lists' guard further down, so it is destroyed after
    // it and the end timestamp is the last thing the view records.
    if (timer) timer->begin_view(cmd, frame_index);

    // Planned before the shadow map is recorded, because the mere presence of a plan turns off the
    // culling of unseen casters there.
    std::optional<zuv_post::PostPlan> plan;
    if (view.post) plan = plan_post(world, view, target.width, target.height);

    // Made on the first view even if no light casts a shadow, so the frame set's map binding is
    // written before the scene pass. On failure shadow_map stays empty and the next view tries
    // again.
    if (!shadow_map) {
        auto made = ShadowMapPass::create(gfx, resources_, kShadowMapSize);
        if (!made) return std::unexpected(std::move(made.error()));
        shadow_map = std::move(*made);
        write_shadow_map_binding(gfx);
    }

    ViewInputs inputs = gather_view_inputs(world, view);
    // The view's lists go back to the renderer however the recording ends.
    struct ReturnLists {
        Renderer& renderer;
        ViewInputs& inputs;
        ~ReturnLists() { renderer.keep_view_lists(inputs); }
    } const returned{*this, inputs};
    // The first four views have a slot to themselves. A later one shares the fourth view's slot,
    // whose instance buffer is already named by recorded draws, so rewriting or replacing it here
    // would change or break those draws.
    if (view_count <= 4) {
        // The casters follow room for every opaque and blended item.
        const std::size_t scene_items = inputs.lists.opaque.size() + inputs.lists.blended.size();
        // With 10 opaque and 3 blended items the casters start at instance 13 of a buffer for 23.
        // Casters are picked from the opaque items, so 10 places are enough for them.
        inputs.caster_offset = scene_items * sizeof(DrawInstance);
        inputs.instance_buffer =
            view_instance_buffer(gfx, slot, scene_items + inputs.lists.opaque.size());
        if (inputs.instance_buffer && !inputs.opaque.instances.empty())
            inputs.instance_buffer->write_mapped(
                0, std::span<const DrawInstance>(inputs.opaque.instances));
    }

    ShadowMapView shadow;
    if (view.lighting) {
        auto drawn = record_shadow_map(cmd, slot, view, world, inputs, plan.has_value());
        if (!drawn) return std::unexpected(std::move(drawn.error()));
        shadow = *drawn;
    }

    // A view without volumes must never see another view's mask.
    volume_shadows_->forget_result();
    // Comes after forget_result, so a view without lighting, or one recorded before the volumes
    // are ready, goes on to the scene pass with no mask.
    if (view.lighting && volume_shadows_->ready()) {
        auto volumes =
            volume_shadows_->record(gfx, cmd, frame_index, slot, target, view, world, inputs);
        if (!volumes) return volumes;
    }

    // With a plan the scene and the post passes are recorded together by record_post_view; without
    // one the scene pass draws straight into the target.
    if (plan) return record_post_view(gfx, cmd, slot, target, view, world, *plan, inputs, shadow);
    auto pass =
        scene_pass_->record(cmd, slot, target, view, world, false, scene_links(shadow), inputs);
    if (!pass) return std::unexpected(std::move(pass.error()));
    return {};
}

// Hands the lists back by move so that the next view can refill their storage instead of
// allocating anew. `inputs` is spent afterwards, so this has to be the last use of it.
void Renderer::keep_view_lists(ViewInputs& inputs) {
    spare_view_lists.lists = std::move(inputs.lists);
    spare_view_lists.all_opaque = std::move(inputs.all_opaque);
    spare_view_lists.opaque = std::move(inputs.opaque);
    spare_view_lists.casters = std::move(inputs.casters);
}

// Collects the world's draws for the camera, batches the opaque ones and builds the frame
// uniforms. It takes the spare lists out of the renderer, so keep_view_lists must follow before
// the next view if their storage is to be reused.
ViewInputs Renderer::gather_view_inputs(const World& world, const CameraView& view) {
    ViewInputs inputs;
    if (auto held = world.get_resource<zuv_resource::Resources>()) inputs.project = held->resources;
    DrawSources sources;
    sources.resources = inputs.resources();
    sources.models = &resources_.imported_models;
    const EffectSamples effects = gather_effect_samples(world);
    effects.attach(sources);
    inputs.lists = std::move(spare_view_lists.lists);
    inputs.all_opaque = std::move(spare_view_lists.all_opaque);
    inputs.opaque = std::move(spare_view_lists.opaque);
    inputs.casters = std::move(spare_view_lists.casters);
    // record_shadow_map fills the casters and does so only when it has chosen a light. Without
    // this clearing, a view with no shadow light would still carry the casters of the view before
    // it.
    inputs.casters.batches.clear();
    inputs.casters.instances.clear();
    collect_draws_into(world, view, sources, inputs.lists);
    // all_opaque keeps the items outside the camera's view as well, since they can still throw a
    // shadow into it. The camera's own selection goes to `opaque`, and record_shadow_map filters
    // all_opaque again with the light's matrix.
    batch_draw_items_into(inputs.lists.opaque, true, inputs.all_opaque);
    inputs.frame = build_frame_uniforms(world, view);
    keep_visible_instances(inputs.all_opaque, inputs.frame.view_proj, inputs.opaque);
    return inputs;
}

// Returns the slot's buffer, replaced when it is too small and never shrunk. Null means that there
// is nothing to draw or that the allocation failed; callers test for it before writing.
Buffer* Renderer::view_instance_buffer(const Gfx& gfx, std::uint32_t slot, std::size_t count) {
    if (count == 0) return nullptr;
    const VkDeviceSize needed = count * sizeof(DrawInstance);
    std::optional<Buffer>& held = instance_buffers[slot];
    if (!held || held->size < needed) {
        // Destroyed at once and not retired, so the GPU must be done with the slot. With frame
        // indices that count up by one, the parity in view_slot puts its last use in an earlier
        // frame at least two frames back.
        if (held) gfx.destroy_buffer(*held);
        held.reset();
        // Rounding up to a power of two keeps a slowly growing scene from reallocating every time:
        // 5000 bytes needed gives 8192.
        auto buffer = gfx.create_buffer(std::bit_ceil(needed), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                        MemoryPlacement::Upload, "draw instances");
        if (!buffer) {
            // The failure is logged and not returned, so the view carries on. The slot is left
            // empty and the next request for it tries again.
            zuv_base::log_error(kRenderLogTarget, "draw instances: {}", buffer.error().text());
            return nullptr;
        }
        held = std::move(*buffer);
    }
    return &*held;
}

// Points binding 1 of the frame set at the shadow map's depth. It must run again if shadow_map is
// ever recreated, or the set would name a destroyed view. The map has to be in the shader-read
// layout named here whenever a shader samples it.
void Renderer::write_shadow_map_binding(const Gfx& gfx) {
    VkDescriptorImageInfo image{VK_NULL_HANDLE, shadow_map->depth_view(),
                                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    const VkWriteDescriptorSet write = zuv_graphics::descriptor_write(
        resources_.frame_set, 1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, &image);
    zuv_graphics::write_sets(gfx, std::span(&write, 1));
}

// Chooses the light, writes its matrix to the uniform slot, selects the casters and records the
// depth pass. A result with `drawn` unset is not an error: there are no lights, or none that
// qualifies.
Result<ShadowMapView> Renderer::record_shadow_map(VkCommandBuffer cmd, std::uint32_t slot,
                                                  const CameraView& view, const World& world,
                                                  ViewInputs& inputs, bool post) {
    ShadowMapView out;
    if (!world.storage<zuv_gamesys::Light>()) return out;
    const std::vector<SceneLight> lights =
        collect_lights(world, zuv_gamesys::active_shadow_settings(world));
    const std::optional<ShadowLightChoice> choice = choose_shadow_light(lights);
    if (!choice) return out;
    const SceneLight& light = lights[choice->index];
    const Mat4 light_view_proj =
        choice->selector == 1
            ? sun_view_proj(view, light.direction)
            : spot_view_proj(light.position, light.direction, light.range, light.cone_angle);

    // A copy of the camera's uniforms with just the matrix replaced, written to a separate region,
    // so the scene pass still finds the camera's matrix in its own slot.
    Frame frame = inputs.frame;
    frame.view_proj = light_view_proj;
    const VkDeviceSize offset = kShadowFrameBase + slot * kFrameSlotStride;
    resources_.frame_uniforms.write_mapped(offset, std::as_bytes(std::span(&frame, 1)));
    keep_visible_instances(inputs.all_opaque, light_view_proj, inputs.casters);
    // Of the casters the sun can see, those whose shadow falls beside
    // everything the camera sees change no pixel.
    if (cull_unseen_casters_ && choice->selector == 1 &&
        map_read_by_shapes_alone(inputs, world, post)) {
        keep_casters_reaching(inputs.opaque, inputs.frame.view_proj,
                              zuv_base::normalize(light.direction), kSunLookupReach,
                              inputs.casters);
    }
    // Must follow the culling, which shrinks the list. The casters go behind the scene's instances
    // because both ranges are read by the same command buffer.
    if (inputs.instance_buffer && !inputs.casters.instances.empty())
        inputs.instance_buffer->write_mapped(
            inputs.caster_offset, std::span<const DrawInstance>(inputs.casters.instances));
    // Recorded even when no caster is left, and the map counts as drawn either way. The offset is
    // the one the light's uniforms were just written to.
    shadow_map->record(cmd, inputs, static_cast<std::uint32_t>(offset));
    out.drawn = true;
    out.light_view_proj = light_view_proj;
    out.selector = choice->selector;
    return out;
}

// Empty until the volume shadows exist and have state to report.
std::optional<zuv_shadow::VolumeStats> Renderer::volume_stats() const {
    const zuv_shadow::ShadowVolumes* state = volume_shadows_ ? volume_shadows_->state() : nullptr;
    if (!state) return std::nullopt;
    return state->stats;
}

// Turning timing off hides the last measurement at once, although the timer itself is kept.
std::optional<double> Renderer::gpu_frame_ms() const {
    return gpu_timing_ && frame_timer_ ? frame_timer_->last_frame_ms() : std::nullopt;
}

// ---- Rendering without a window ---------------------------------------------

namespace {

// A new offscreen image in COLOR_ATTACHMENT_OPTIMAL.
Result<Image> make_offscreen_image(const Gfx& gfx, std::uint32_t width, std::uint32_t height,
                                   VkFormat format) {
    // Besides being drawn to, the image can be copied from, which read_back_rgba8 needs, and
    // sampled, which record_to_sampled prepares.
    auto image = gfx.create_image(width, height, format,
                                  VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                      VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                  VK_SAMPLE_COUNT_1_BIT, "offscreen view");
    if (!image) return std::unexpected(std::move(image.error()));
    // Moves the fresh image out of the undefined layout right away, because the passes and the
    // clear expect an attachment. Starting from UNDEFINED discards the contents, and a new image
    // has none to lose.
    auto laid = gfx.submit_one_time([&](VkCommandBuffer cmd) {
        gfx.transition_image(
            cmd, image->image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    });
    if (!laid) {
        // The caller never receives the image on this path, so nobody else could free it.
        gfx.destroy_image(*image);
        return std::unexpected(std::move(laid.error()));
    }
    return std::move(*image);
}

}  // namespace

Result<OffscreenTarget> OffscreenTarget::create(const Gfx& gfx, std::uint32_t width,
                                                std::uint32_t height, VkFormat format) {
    auto image = make_offscreen_image(gfx, width, height, format);
    if (!image) return std::unexpected(std::move(image.error()));
    return OffscreenTarget(gfx, std::move(*image));
}

// Clearing the other's gfx_ marks it as moved from: its destructor then retires nothing, and
// resize refuses it. The layout flag travels with the image it describes.
OffscreenTarget::OffscreenTarget(OffscreenTarget&& other) noexcept
    : image(std::move(other.image)),
      gfx_(std::exchange(other.gfx_, nullptr)),
      sampled_(std::exchange(other.sampled_, false)) {}

OffscreenTarget& OffscreenTarget::operator=(OffscreenTarget&& other) noexcept {
    if (this != &other) {
        // The old image is retired and not destroyed, since frames already submitted may still use
        // it.
        if (gfx_ && image.image) gfx_->retire(std::move(image));
        image = std::move(other.image);
        gfx_ = std::exchange(other.gfx_, nullptr);
        sampled_ = std::exchange(other.sampled_, false);
    }
    return *this;
}

OffscreenTarget::~OffscreenTarget() {
    if (gfx_ && image.image) gfx_->retire(std::move(image));
}

// Replaces the image with one of the new size and the same format. The old contents are not
// carried over, and views or descriptor sets made for the old image must be renewed by the caller.
Result<void> OffscreenTarget::resize(std::uint32_t width, std::uint32_t height) {
    if (!gfx_) zuv_base::fatal("resizing an offscreen target that was moved from");
    // An unchanged size keeps the image with its contents and its current layout.
    if (image.image && image.width == width && image.height == height) return {};
    // The new image is made before the old one is given up, so after a failure the target is still
    // usable at its old size.
    auto made = make_offscreen_image(*gfx_, width, height, image.format);
    if (!made)
        return std::unexpected(
            std::move(made.error())
                .with_context("resizing an offscreen target to {} x {}", width, height));
    if (image.image) gfx_->retire(std::move(image));
    image = std::move(*made);
    // A newly made image is in the attachment layout, whatever state the old one was in.
    sampled_ = false;
    return {};
}

// Makes finished colour writes visible to fragment shaders. sampled_ follows the recording and not
// the GPU's progress, so command buffers that switch this target must be submitted in the order
// they were recorded.
void OffscreenTarget::record_to_sampled(VkCommandBuffer cmd) {
    if (sampled_ || !gfx_) return;
    gfx_->transition_image(
        cmd, image.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
        VK_ACCESS_SHADER_READ_BIT);
    sampled_ = true;
}

void OffscreenTarget::record_to_attachment(VkCommandBuffer cmd) {
    if (!sampled_ || !gfx_) return;
    // The source access mask is zero because the shaders only read: the barrier has to wait for
    // them, but there are no writes to make available.
    gfx_->transition_image(
        cmd, image.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0,
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    sampled_ = false;
}

// Frees the image without waiting for frames in flight, so the GPU must have finished with it.
void OffscreenTarget::destroy_now() {
    if (gfx_) gfx_->destroy_image(image);
}

Result<OffscreenTarget> create_offscreen_target(const Gfx& gfx, std::uint32_t width,
                                                std::uint32_t height, VkFormat format) {
    return OffscreenTarget::create(gfx, width, height, format);
}

void destroy_offscreen_target(const Gfx& gfx, OffscreenTarget& target) {
    gfx.destroy_image(target.image);
}

// Renders one view in a submission of its own. Given the index of a frame that already has views,
// it counts as one more view of that frame and takes the next slot.
Result<void> render_offscreen(const Gfx& gfx, Renderer& renderer, std::uint64_t frame_index,
                              OffscreenTarget& target, const CameraView& view, const World& world) {
    Result<void> recorded;
    auto submitted = gfx.submit_one_time([&](VkCommandBuffer cmd) {
        // The callback returns nothing, so the recording's result is carried out through the
        // capture. A failed submission is reported in preference to it.
        recorded = renderer.render_view(gfx, cmd, frame_index, target.target(), view, world);
    });
    if (!submitted) return submitted;
    return recorded;
}

// Clears through the attachment's load operation, so a rendering scope with no draws in it is
// enough. The target must be in COLOR_ATTACHMENT_OPTIMAL.
void record_clear_view(const Gfx& gfx, VkCommandBuffer cmd, const ViewTarget& target, Vec4 color) {
    auto ci = vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    ci.imageView = target.view;
    ci.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    ci.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    ci.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // Clear values are linear and an sRGB format encodes them on store: 0.5 goes in as about 0.214
    // and is stored as 0.5 again. Alpha is not encoded, so it passes unchanged.
    ci.clearValue.color = {
        {srgb_to_linear(color.x), srgb_to_linear(color.y), srgb_to_linear(color.z), color.w}};
    auto ri = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    ri.renderArea = {{0, 0}, {target.width, target.height}};
    ri.layerCount = 1;
    ri.colorAttachmentCount = 1;
    ri.pColorAttachments = &ci;
    const zuv_graphics::Recorder rec(gfx, cmd);
    rec.begin_rendering(ri);
    rec.end_rendering();
}

// The target must be in its attachment layout; after record_to_sampled, record_to_attachment has
// to come first.
Result<void> clear_offscreen(const Gfx& gfx, OffscreenTarget& target, Vec4 color) {
    return gfx.submit_one_time(
        [&](VkCommandBuffer cmd) { record_clear_view(gfx, cmd, target.target(), color); });
}

namespace {

// Whether an 8-bit colour format is read back with red and blue swapped;
// an error for the formats that cannot be read back.
Result<bool> swaps_red_and_blue(VkFormat format) {
    switch (format) {
        case VK_FORMAT_R8G8B8A8_SRGB:
        case VK_FORMAT_R8G8B8A8_UNORM:
            return false;
        case VK_FORMAT_B8G8R8A8_SRGB:
        case VK_FORMAT_B8G8R8A8_UNORM:
            return true;
        default:
            return zuv_base::fail(
                "reading back an image of format {}: only 8-bit RGBA or BGRA images can be read",
                zuv_graphics::format_name(format));
    }
}

// Records the copy of a colour image in COLOR_ATTACHMENT_OPTIMAL into a
// buffer, leaving the image in that layout.
void record_copy_to_buffer(const Gfx& gfx, VkCommandBuffer cmd, VkImage image, VkExtent2D extent,
                           VkBuffer buffer) {
    gfx.transition_image(
        cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
        VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
        VK_ACCESS_TRANSFER_READ_BIT);
    // The row length and image height left at zero mean tightly packed rows, which is what the
    // callers' buffer size of width x height x 4 bytes assumes.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {extent.width, extent.height, 1};
    zuv_graphics::Recorder(gfx, cmd).copy_image_to_buffer(
        image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, std::span(&region, 1));
    // Puts the layout back so that rendering, or the window's presentation, can go on as if no
    // copy had been recorded.
    gfx.transition_image(
        cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
}

// The buffer's copy as RGBA8. Host-visible placements are coherent; the
// fence wait made the copy visible to the host.
std::vector<std::uint8_t> copied_pixels(const Buffer& buffer, VkDeviceSize size, bool swap_rb) {
    std::vector<std::uint8_t> pixels(size);
    std::memcpy(pixels.data(), buffer.mapped(), size);
    if (swap_rb) {
        // Swaps the first and third byte of a pixel: {10, 20, 30, 255} becomes {30, 20, 10, 255}.
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    }
    return pixels;
}

}  // namespace

// Copies the image through a temporary host-visible buffer in a submission of its own. The image
// must be in COLOR_ATTACHMENT_OPTIMAL and is left so; the format is checked before anything is
// allocated.
Result<std::vector<std::uint8_t>> read_back_rgba8(const Gfx& gfx, const Image& image) {
    auto swap_rb = swaps_red_and_blue(image.format);
    if (!swap_rb) return std::unexpected(std::move(swap_rb.error()));
    // The width is widened first, so the product is computed in 64 bits. A 1920 x 1080 image needs
    // 8,294,400 bytes.
    const VkDeviceSize size = VkDeviceSize{image.width} * image.height * 4;
    auto buffer = gfx.create_buffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                    MemoryPlacement::Readback, "read back");
    if (!buffer) return std::unexpected(std::move(buffer.error()));
    auto copied = gfx.submit_one_time([&](VkCommandBuffer cmd) {
        record_copy_to_buffer(gfx, cmd, image.image, {image.width, image.height}, buffer->handle);
    });
    if (!copied) {
        gfx.destroy_buffer(*buffer);
        return std::unexpected(std::move(copied.error()));
    }
    std::vector<std::uint8_t> pixels = copied_pixels(*buffer, size, *swap_rb);
    gfx.destroy_buffer(*buffer);
    return pixels;
}

// Adds the copy to the frame's own command buffer, so it must be called after the frame's drawing,
// while the image is still an attachment, and before the frame is submitted. The pixels are
// fetched later with pixels().
Result<SwapchainReadBack> SwapchainReadBack::record(const Gfx& gfx,
                                                    const zuv_graphics::Swapchain& swapchain,
                                                    const zuv_graphics::SwapchainFrame& frame) {
    if (!swapchain.transfer_source) {
        return zuv_base::fail(
            "reading back a window's frame: its surface does not allow copying from swapchain "
            "images");
    }
    auto swap_rb = swaps_red_and_blue(frame.format);
    if (!swap_rb) return std::unexpected(std::move(swap_rb.error()));
    const VkDeviceSize size = VkDeviceSize{frame.extent.width} * frame.extent.height * 4;
    auto buffer = gfx.create_buffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                    MemoryPlacement::Readback, "frame read back");
    if (!buffer) return std::unexpected(std::move(buffer.error()));
    record_copy_to_buffer(gfx, frame.command_buffer, frame.image, frame.extent, buffer->handle);
    // The frame's index is kept because pixels() uses it to find the fence that this command
    // buffer will signal.
    return SwapchainReadBack(gfx, std::move(*buffer), frame.extent, frame.format,
                             frame.frame_index);
}

SwapchainReadBack::~SwapchainReadBack() {
    // If the pixels were never taken, the copy may still be running on the GPU, so the buffer is
    // retired.
    if (gfx_ && buffer_) gfx_->retire(std::move(*buffer_));
}

// Waits for the frame that holds the copy and returns its pixels, once. It needs the swapchain
// that was given to record().
Result<FramePixels> SwapchainReadBack::pixels(const zuv_graphics::Swapchain& swapchain) {
    if (!gfx_ || !buffer_) return zuv_base::fail("the frame's pixels were taken already");
    const auto& sync = swapchain.frames.at(slot_);
    // The wait below has no practical time limit, so a fence that no submission will signal could
    // block for good.
    if (!sync.armed) return zuv_base::fail("reading back a window's frame: it was not submitted");
    if (VkResult r = gfx_->vk.WaitForFences(gfx_->device, 1, &sync.in_flight, VK_TRUE, UINT64_MAX);
        r < 0)
        return zuv_graphics::vk_fail(r);
    FramePixels out;
    out.extent = extent_;
    out.format = format_;
    // record() has already refused formats other than 8-bit RGBA and BGRA, so testing for the two
    // BGRA ones settles the order.
    const bool swap_rb = format_ == VK_FORMAT_B8G8R8A8_SRGB || format_ == VK_FORMAT_B8G8R8A8_UNORM;
    out.rgba = copied_pixels(*buffer_, buffer_->size, swap_rb);
    // The fence wait has ended the GPU's use of the buffer, so it can go at once. The reset makes
    // a second call fail and leaves the destructor nothing to retire.
    gfx_->destroy_buffer(*buffer_);
    buffer_.reset();
    return out;
}

}  // namespace zuv_render
