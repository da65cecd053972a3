// Post-processing on the GPU: the PostRenderer and the post passes of a view.

#include "zuv_render/detail/vulkan_post.hpp"

#include <cstring>
#include <functional>

#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/pipeline.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_post/shader.hpp"
#include "zuv_render/detail/scene_pass.hpp"
#include "zuv_render/detail/shadow_map_pass.hpp"
#include "zuv_render/detail/view_inputs.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render_frame/scene_lights.hpp"

namespace zuv_render {

using zuv_graphics::vk_struct;
using zuv_post::PassTarget;
using zuv_post::PostPass;

namespace {

// Both stages see every binding, so one set layout and one pipeline layout serve all passes,
// whatever a pass's entry point reads.
constexpr VkShaderStageFlags kPostStages =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
// Post images are only drawn into and sampled. Copying or clearing one with a transfer command
// would need a further usage flag here.
constexpr VkImageUsageFlags kPostImageUsage =
    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;

// Binding types of the one post set, by binding number.
constexpr VkDescriptorType kBindingTypes[7] = {
    VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC,  // post
    VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC,  // pass_info
    VK_DESCRIPTOR_TYPE_SAMPLER,                 // samp
    VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,           // tex_a
    VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,           // tex_b
    VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,           // depth_tex
    VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,           // shadow_tex
};

}  // namespace

// Two keys that differ only in object_volumes hash alike. A hash map allows that, at the price of
// one more comparison, as long as key equality does look at the flag.
std::size_t PostPipelineKeyHash::operator()(const PostPipelineKey& key) const noexcept {
    const std::size_t h = std::hash<std::string>{}(key.entry);
    return h ^
           (std::hash<std::uint32_t>{}(key.format) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

// Gives back a complete renderer or an error, never a half-made one: a failing init lets the
// unique_ptr drop what was already built.
Result<std::unique_ptr<PostRenderer>> PostRenderer::create(const zuv_graphics::Gfx& gfx,
                                                           std::uint32_t samples) {
    auto made = std::make_unique<PostRenderer>();
    // Must be set before init, which builds the shader source for this sample count.
    made->samples = samples;
    // What a failing step left behind goes with the renderer.
    if (auto done = made->init(gfx); !done) return std::unexpected(std::move(done.error()));
    return made;
}

// Makes what all passes share, in order of dependence: shader module, set layout, pipeline layout,
// pool, sets, sampler, uniform buffers, placeholder. Pipelines and target images are left to
// pass_pipeline and ensure_targets, since they depend on the plan and the view. The first failure
// ends it, and the members filled so far stay owned by the renderer.
Result<void> PostRenderer::init(const zuv_graphics::Gfx& gfx) {
    // One module for every pass.
    auto compiled =
        gfx.create_shader_module(zuv_post::post_source(samples), zuv_post::kPostShaderLabel);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    // Wrapped in its owner at once, so that a later failing step still releases it.
    module = zuv_graphics::ShaderModule(gfx, *compiled);

    // Layouts, pool and the sets of every (view slot, pass) pair.
    VkDescriptorSetLayoutBinding bindings[7]{};
    // The index is also the binding number, so kBindingTypes, this layout, the writes in
    // write_pass_set and the shader's declarations must change together.
    for (std::uint32_t b = 0; b < 7; ++b) {
        bindings[b].binding = b;
        bindings[b].descriptorType = kBindingTypes[b];
        bindings[b].descriptorCount = 1;
        bindings[b].stageFlags = kPostStages;
    }
    auto sli = vk_struct<VkDescriptorSetLayoutCreateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    sli.bindingCount = 7;
    sli.pBindings = bindings;
    auto made_set_layout = zuv_graphics::make_set_layout(gfx, sli);
    if (!made_set_layout) return std::unexpected(std::move(made_set_layout.error()));
    set_layout = std::move(*made_set_layout);
    // The create info and the set allocation take the raw handle, and pSetLayouts needs the
    // address of one, hence a local copy.
    const VkDescriptorSetLayout layout = set_layout;

    auto pli = vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    pli.setLayoutCount = 1;
    pli.pSetLayouts = &layout;
    auto made_layout = zuv_graphics::make_pipeline_layout(gfx, pli);
    if (!made_layout) return std::unexpected(std::move(made_layout.error()));
    pipeline_layout = std::move(*made_layout);

    // The factors count the entries of kBindingTypes for each set: 2 dynamic uniform buffers, 1
    // sampler and 4 sampled images, 7 in all. A new binding needs its factor raised here too, or
    // the pool can run out while allocating.
    const VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 2 * kPostDescriptorSets},
        {VK_DESCRIPTOR_TYPE_SAMPLER, kPostDescriptorSets},
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 4 * kPostDescriptorSets},
    };
    auto dpi = vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    dpi.maxSets = kPostDescriptorSets;
    dpi.poolSizeCount = static_cast<std::uint32_t>(std::size(sizes));
    dpi.pPoolSizes = sizes;
    auto made_pool = zuv_graphics::make_descriptor_pool(gfx, dpi);
    if (!made_pool) return std::unexpected(std::move(made_pool.error()));
    pool = std::move(*made_pool);

    // All sets are allocated here and none while recording. record_pass picks one by slot *
    // kMaxPostPasses + pass index, so kPostDescriptorSets has to cover every such pair.
    auto allocated = allocate_descriptor_sets(gfx, pool, layout, kPostDescriptorSets);
    if (!allocated) return std::unexpected(std::move(allocated.error()));
    sets = std::move(*allocated);

    // The sampler: linear, clamped, level 0 only (so blending between
    // levels never happens).
    auto made_sampler = zuv_graphics::make_sampler(
        gfx,
        zuv_graphics::sampler_info(VK_FILTER_LINEAR, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, 0.0f));
    if (!made_sampler) return std::unexpected(std::move(made_sampler.error()));
    sampler = std::move(*made_sampler);

    // Uniforms, written straight from the host.
    auto views = gfx.create_buffer(kPostUniformsSize, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                   zuv_graphics::MemoryPlacement::Upload, "post uniforms", false);
    if (!views) return std::unexpected(std::move(views.error()));
    post_uniforms = std::move(*views);
    auto passes =
        gfx.create_buffer(kPassUniformsSize, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                          zuv_graphics::MemoryPlacement::Upload, "post pass uniforms", false);
    if (!passes) return std::unexpected(std::move(passes.error()));
    pass_uniforms = std::move(*passes);

    // The placeholder for bindings a pass leaves empty.
    auto image = gfx.create_image(1, 1, kPostFormat,
                                  VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                  VK_SAMPLE_COUNT_1_BIT, "post placeholder");
    if (!image) return std::unexpected(std::move(image.error()));
    placeholder = std::move(*image);
    // Descriptors name SHADER_READ_ONLY_OPTIMAL for every image, and a new image starts in an
    // undefined layout, so it needs its layout set before a pass can bind it.
    if (auto laid = gfx.init_image_layout(placeholder); !laid) return laid;
    return {};
}

// Finds or makes the images for one view size and returns their index in target_sets. The index,
// and any reference taken from it, holds only until the next call that adds or drops a set,
// because both operations move elements of the vector.
Result<std::size_t> PostRenderer::ensure_targets(const zuv_graphics::Gfx& gfx, std::uint32_t width,
                                                 std::uint32_t height,
                                                 const zuv_post::PostPlan& plan) {
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < target_sets.size(); ++i) {
        // Sets are matched by exact size, so two views of the same size share one set, and each
        // redraws its images from scratch.
        if (target_sets[i].width == width && target_sets[i].height == height) {
            index = i;
            break;
        }
    }
    if (!index) {
        if (target_sets.size() >= kMaxPostTargetSets) {
            // Frames on the GPU, this one included, may still read the
            // oldest set.
            gfx.retire(std::move(target_sets.front()));
            // The front is the set made first, not the one used longest ago, since a hit does not
            // reorder the list. Erasing shifts the others down by one, which is harmless here
            // because no index has been chosen yet.
            target_sets.erase(target_sets.begin());
        }
        auto scene = gfx.create_image(width, height, kPostFormat, kPostImageUsage,
                                      VK_SAMPLE_COUNT_1_BIT, "post scene");
        if (!scene) return std::unexpected(std::move(scene.error()));
        PostTargetSet set;
        set.width = width;
        set.height = height;
        set.scene = std::move(*scene);
        // Added only once the scene image exists, so a failed creation leaves no set without a
        // scene behind.
        target_sets.push_back(std::move(set));
        index = target_sets.size() - 1;
    }

    PostTargetSet& set = target_sets[*index];
    // Makes the image of a numbered target on first use. An absent input, the scene and the view's
    // output need no image from here, and an index outside the slots is passed over; pass_output
    // reports it later if a pass wants to write there.
    auto ensure = [&](const std::optional<PassTarget>& target) -> Result<void> {
        if (!target || target->kind != PassTarget::Kind::Target ||
            target->index >= zuv_post::kTargetCount)
            return {};
        std::optional<zuv_graphics::Image>& slot = set.slots[target->index];
        // A filled slot is kept for the life of the set and its size is not compared again, so an
        // index has to mean the same size in every plan used at this view size.
        if (slot) return {};
        const zuv_post::TargetSize size = zuv_post::target_size(*target, width, height);
        auto image = gfx.create_image(size.width, size.height, kPostFormat, kPostImageUsage,
                                      VK_SAMPLE_COUNT_1_BIT, zuv_post::target_name(target->index));
        if (!image) return std::unexpected(std::move(image.error()));
        slot = std::move(*image);
        return {};
    };
    for (const PostPass& pass : plan.passes) {
        // Wrapping the output in an optional gives all three the same type, which the braced list
        // needs. Inputs are ensured as well, so that pass_input_view finds an image for them.
        for (const auto& target : {std::optional(pass.output), pass.input_a, pass.input_b}) {
            if (auto made = ensure(target); !made) return std::unexpected(std::move(made.error()));
        }
    }
    return *index;
}

// Looks the pipeline up by entry point, colour format and shader variant, and builds it on the
// first miss. The map owns the pipeline; callers get a plain handle that they must not destroy.
// The format is part of the key because a pipeline can only draw into attachments of the format it
// was made for.
Result<VkPipeline> PostRenderer::pass_pipeline(const zuv_graphics::Gfx& gfx, std::string_view entry,
                                               std::uint32_t format, bool object_volumes) {
    PostPipelineKey key{std::string(entry), format, object_volumes};
    if (auto found = pipelines.find(key); found != pipelines.end()) return found->second.get();
    // The second module is compiled only when a view without object volumes first asks for a
    // pipeline, then kept for later ones.
    if (!object_volumes && !module_without_objects) {
        auto compiled = gfx.create_shader_module(
            zuv_post::post_source_without_object_volumes(samples), zuv_post::kPostShaderLabel);
        if (!compiled) return std::unexpected(std::move(compiled.error()));
        module_without_objects = zuv_graphics::ShaderModule(gfx, *compiled);
    }
    const VkShaderModule source = object_volumes ? module.get() : module_without_objects.get();

    zuv_graphics::PipelineDesc desc;
    desc.vertex_module = source;
    desc.vertex_entry = "vs_post";
    // Points into key.entry, so the key must stay in place until the pipeline is created; it is
    // moved into the map only after that.
    desc.fragment_entry = key.entry.c_str();
    desc.layout = pipeline_layout.get();
    desc.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    desc.cull_mode = VK_CULL_MODE_NONE;
    desc.polygon_mode = VK_POLYGON_MODE_FILL;
    desc.color_format = static_cast<VkFormat>(format);
    desc.samples = VK_SAMPLE_COUNT_1_BIT;
    // Passes overwrite the pixels below. Together with the full-screen triangle, this is what lets
    // draw_full_screen leave the old contents unloaded.
    desc.blend = zuv_graphics::BlendMode::Opaque;
    auto pipeline = zuv_graphics::create_graphics_pipeline(gfx, desc, source);
    if (!pipeline)
        return std::unexpected(std::move(pipeline.error()).with_context("post pass {}", entry));
    // The map is touched only on success, so a failed pipeline is tried again at the next request.
    pipelines.emplace(std::move(key), zuv_graphics::Pipeline(gfx, *pipeline));
    return *pipeline;
}

// ---- the renderer's post steps ----------------------------------------------

std::optional<zuv_post::PostPlan> Renderer::plan_post(const World& world, const CameraView& view,
                                                      std::uint32_t width,
                                                      std::uint32_t height) const {
    // Planning only computes: it records nothing and changes no renderer state. The size should be
    // that of the target later given to record_post_view, because record_view makes its images
    // from the target's size.
    const ViewVectors vectors = view_vectors(view);
    zuv_post::PostView post_view;
    post_view.view_proj = vectors.view_proj;
    post_view.position = vectors.position;
    post_view.forward = vectors.forward;
    post_view.orthographic = vectors.orthographic;
    post_view.ndc_y_up = false;  // Vulkan's NDC y points down

    // The post passes take one light, gathered from the world's lights by light_summary, rather
    // than the list itself.
    const LightSummary summary = light_summary(world);
    zuv_post::PostLight light;
    light.direction = summary.direction;
    light.color = summary.color;
    light.shadow_strength = summary.shadow_strength;
    light.volumetric_shadow_strength = summary.volumetric_shadow_strength;
    light.cast_volumetric_shadows = summary.cast_volumetric_shadows;
    return zuv_post::plan(world, post_view, light, width, height);
}

namespace {

// Entry points that sample the scene depth, matched by exact name. A new pass that samples depth
// must be added here, or record_view may tell the scene pass that the depth need not be kept.
bool reads_depth(std::string_view entry) {
    return entry == "fs_ao" || entry == "fs_dof" || entry == "fs_fog" || entry == "fs_debug_depth";
}

}  // namespace

// Prepares the images before the scene is drawn. The transition starts from UNDEFINED, which
// throws away the old pixels and fits both a new image and one last sampled by an earlier view.
// Its source is the fragment shader read, so drawing waits until earlier passes have finished
// sampling the shared image.
Result<std::size_t> PostRenderer::begin_view(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                                             std::uint32_t width, std::uint32_t height,
                                             const zuv_post::PostPlan& plan) {
    auto set_index = ensure_targets(gfx, width, height, plan);
    if (!set_index) return std::unexpected(std::move(set_index.error()));
    // The scene colour image, drawn anew.
    gfx.transition_image(cmd, target_sets[*set_index].scene.image, VK_IMAGE_ASPECT_COLOR_BIT,
                         VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    return *set_index;
}

// Turns the scene's colour and depth from attachments into sampled images. It belongs after the
// scene pass has ended and before the first post pass. Depth waits on the late fragment tests,
// where its last writes happen.
void PostRenderer::make_scene_readable(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                                       const PostTargetSet& targets,
                                       const zuv_graphics::Image& depth) const {
    gfx.transition_image(
        cmd, targets.scene.image, VK_IMAGE_ASPECT_COLOR_BIT,
        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
        VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
    gfx.transition_image(
        cmd, depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
        VK_ACCESS_SHADER_READ_BIT);
}

// Records a whole view: the scene into an image of its own, then the plan's passes, one of which
// normally writes the caller's target. The plan is not const because the shadow matrix is filled
// in here, known only once the shadow pass has been settled. After an error the command buffer may
// already hold part of the view.
Result<void> PostRenderer::record_view(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                                       std::uint32_t slot, const ViewTarget& target,
                                       zuv_post::PostPlan& plan, const ShadowMapView& shadow,
                                       VkImageView shadow_map, const PostSceneDrawer& draw_scene) {
    auto set_index = begin_view(gfx, cmd, target.width, target.height, plan);
    if (!set_index) return std::unexpected(std::move(set_index.error()));
    // The reference stays good through the passes because nothing after begin_view adds or drops a
    // set; the scene drawer must not do so either.
    const PostTargetSet& targets = target_sets[*set_index];

    // Passes that sample the scene depth need it stored.
    bool keep_depth = plan.uniforms.info.x > 0.0f;
    for (const PostPass& pass : plan.passes) keep_depth = keep_depth || reads_depth(pass.entry);

    // The scene pass, into the scene image.
    ViewTarget scene_target;
    scene_target.image = targets.scene.image;
    scene_target.view = targets.scene.view;
    scene_target.width = target.width;
    scene_target.height = target.height;
    scene_target.format = kPostFormat;
    // The drawer returns the depth image it used, since the scene pass owns it and this class does
    // not know which one it picked.
    auto depth = draw_scene(scene_target, keep_depth);
    if (!depth) return std::unexpected(std::move(depth.error()));

    // Fog shadows read the sun's shadow map only.
    Mat4 no_shadow_map;
    no_shadow_map.m.fill(0.0f);
    // Selector 1 is the sun. If extra light 1 holds the map, the selector is 2 + 1 = 3 and the
    // zero matrix is used, even though a map was drawn.
    plan.uniforms.shadow_view_proj =
        shadow.drawn && shadow.selector == 1 ? shadow.light_view_proj : no_shadow_map;

    // One pass more would take the index kMaxPostPasses, and with it the uniform record and
    // descriptor set of the next slot's pass 0.
    if (plan.passes.size() > kMaxPostPasses) return zuv_base::fail("too many post passes");

    make_scene_readable(gfx, cmd, targets, **depth);

    // The view's Post record.
    const VkDeviceSize view_offset = slot * kPostSlotStride;
    // Written after the shadow matrix is set, as this copies the record. Each slot has its own
    // place because the GPU reads it when the commands run, by which time another view may have
    // written its own.
    post_uniforms.write_mapped(view_offset, std::as_bytes(std::span(&plan.uniforms, 1)));

    // Filled by position, so the order must follow the fields of ViewPassInputs. A null shadow map
    // becomes the placeholder, which keeps the binding valid. The last value has a higher
    // threshold than keep_depth: an info.x of 0.5 keeps the depth but picks the module without
    // object volumes, while 1.0 does both.
    const ViewPassInputs inputs{target,
                                targets,
                                (*depth)->view,
                                shadow_map ? shadow_map : placeholder.view,
                                view_offset,
                                slot,
                                plan.uniforms.info.x >= 1.0f};
    // Plan order is recording order, and it matters: a pass may sample what an earlier one drew.
    for (std::size_t i = 0; i < plan.passes.size(); ++i) {
        auto drawn = record_pass(gfx, cmd, inputs, static_cast<std::uint32_t>(i), plan.passes[i]);
        if (!drawn) return drawn;
    }
    return {};
}

namespace {

// The image a pass draws into.
struct PassOutput {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Right for post targets, which ensure_targets makes in this format; only the view's own
    // output replaces it.
    std::uint32_t format = kPostFormat;
    bool into_target = false;  // a post target, read by later passes
};

// Resolves where a pass draws. Size and format come from the image itself, so a target smaller
// than the view gets a matching viewport and render area.
Result<PassOutput> pass_output(const ViewTarget& target, const PostTargetSet& targets,
                               const PassTarget& output) {
    PassOutput out;
    switch (output.kind) {
        case PassTarget::Kind::Output:
            out.image = target.image;
            out.view = target.view;
            out.width = target.width;
            out.height = target.height;
            out.format = target.format;
            break;
        case PassTarget::Kind::Target: {
            // The bound is tested first, so an index out of range never reaches the slots.
            if (output.index >= zuv_post::kTargetCount || !targets.slots[output.index]) {
                return zuv_base::fail("post target missing");
            }
            const zuv_graphics::Image& image = *targets.slots[output.index];
            out.image = image.image;
            out.view = image.view;
            out.width = image.width;
            out.height = image.height;
            out.into_target = true;
            break;
        }
        case PassTarget::Kind::Scene:
            // By now the scene image is in a read-only layout for the passes to sample, and no
            // step turns it back.
            return zuv_base::fail("post passes can't write the scene");
    }
    return out;
}

// What a pass input samples; the placeholder stands in for none and for a
// target the set does not have.
VkImageView pass_input_view(const ViewTarget& target, const PostTargetSet& targets,
                            VkImageView placeholder, const std::optional<PassTarget>& input) {
    // A pass without this input still needs something bound, because all passes share one set
    // layout.
    if (!input) return placeholder;
    switch (input->kind) {
        case PassTarget::Kind::Scene:
            return targets.scene.view;
        case PassTarget::Kind::Output:
            return target.view;
        case PassTarget::Kind::Target:
            if (input->index < zuv_post::kTargetCount && targets.slots[input->index]) {
                return targets.slots[input->index]->view;
            }
            return placeholder;
    }
    return placeholder;
}

// A post target is drawn anew by its pass, then read by the later ones.
void make_output_writable(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                          const PassOutput& out) {
    // The view's own output is left alone: it arrives in COLOR_ATTACHMENT_OPTIMAL and must leave
    // in it.
    if (!out.into_target) return;
    // Waits for earlier fragment shader reads, since a target can be sampled by one pass and drawn
    // again by a later one or by the next view. The old pixels are lost, so a pass can't read the
    // target it writes.
    gfx.transition_image(cmd, out.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
}

// The counterpart of make_output_writable, recorded after the draw. It makes the colour writes
// visible to later fragment shaders and leaves the layout that write_pass_set names in the
// descriptors.
void make_output_readable(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                          const PassOutput& out) {
    if (!out.into_target) return;
    gfx.transition_image(
        cmd, out.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
        VK_ACCESS_SHADER_READ_BIT);
}

// One full-screen triangle into the output, with the view's and the pass's
// uniform records at their dynamic offsets.
void draw_full_screen(const zuv_graphics::Recorder& rec, const PassOutput& out, VkPipeline pipeline,
                      VkPipelineLayout layout, VkDescriptorSet set,
                      std::span<const std::uint32_t, 2> offsets) {
    auto color = vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    color.imageView = out.view;
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // The triangle covers every pixel with blending off, so loading the old contents would be
    // wasted work. A pass that drew only part of the area would leave the rest undefined.
    color.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    const VkRect2D area{{0, 0}, {out.width, out.height}};
    auto ri = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    ri.renderArea = area;
    ri.layerCount = 1;
    ri.colorAttachmentCount = 1;
    ri.pColorAttachments = &color;
    rec.begin_rendering(ri);
    rec.set_viewport(out.width, out.height);
    rec.bind_pipeline(pipeline);
    // Dynamic offsets are taken in binding order: first the view's record for binding 0, then the
    // pass's for binding 1.
    rec.bind_sets(layout, 0, std::span(&set, 1), offsets);
    // No vertex buffer is bound, so the vertex shader has to make the three corners itself.
    rec.draw(3);
    rec.end_rendering();
}

}  // namespace

// Rewrites all seven bindings each time, as the images can differ from the last use of the set.
// Vulkan forbids changing such a set while submitted commands still use it, and changing one
// already bound in this command buffer would invalidate the recording; hence a set for each slot
// and pass.
void PostRenderer::write_pass_set(const zuv_graphics::Gfx& gfx, const ViewPassInputs& in,
                                  VkDescriptorSet set, const PostPass& pass) const {
    const VkImageView none = placeholder.view;
    // Both start at offset 0 and span one record; the dynamic offsets given at bind time move them
    // to the right slot.
    const VkDescriptorBufferInfo buffers[2] = {{post_uniforms.handle, 0, kPostRecordSize},
                                               {pass_uniforms.handle, 0, kPassSlotStride}};
    const VkImageLayout read = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    // In binding order from 2 on. Sampler and images are separate descriptors, so each entry fills
    // one half and leaves the other null.
    const VkDescriptorImageInfo images[5] = {
        {sampler.get(), VK_NULL_HANDLE, read},
        {VK_NULL_HANDLE, pass_input_view(in.target, in.targets, none, pass.input_a), read},
        {VK_NULL_HANDLE, pass_input_view(in.target, in.targets, none, pass.input_b), read},
        {VK_NULL_HANDLE, in.depth, read},
        {VK_NULL_HANDLE, in.shadow_map, read}};
    VkWriteDescriptorSet writes[7];
    for (std::uint32_t b = 0; b < 7; ++b) {
        // Bindings 0 and 1 take buffers, the others images shifted by two: binding 3 (tex_a) reads
        // images[1] and binding 6 (shadow_tex) reads images[4].
        writes[b] = b < 2
                        ? zuv_graphics::descriptor_write(set, b, kBindingTypes[b], &buffers[b])
                        : zuv_graphics::descriptor_write(set, b, kBindingTypes[b], &images[b - 2]);
    }
    zuv_graphics::write_sets(gfx, std::span(writes, 7));
}

// Records one pass of the plan. The output is resolved first because its format selects the
// pipeline, and both steps that can fail come before any command of this pass is recorded.
Result<void> PostRenderer::record_pass(const zuv_graphics::Gfx& gfx, VkCommandBuffer cmd,
                                       const ViewPassInputs& in, std::uint32_t index,
                                       const PostPass& pass) {
    auto out = pass_output(in.target, in.targets, pass.output);
    if (!out) return std::unexpected(std::move(out.error()));
    auto pipeline = pass_pipeline(gfx, pass.entry, out->format, in.object_volumes);
    if (!pipeline) return std::unexpected(std::move(pipeline.error()));

    // Gives every pass of every slot its own number, used for both the uniform record and the
    // descriptor set. Pass 2 of slot 1 gets kMaxPostPasses + 2, just after the block of slot 0. It
    // is unique only while index stays below kMaxPostPasses, which record_view checks.
    const std::uint32_t pass_slot = in.slot * kMaxPostPasses + index;
    const VkDeviceSize pass_offset = pass_slot * kPassSlotStride;
    pass_uniforms.write_mapped(pass_offset, std::as_bytes(std::span(&pass.uniform, 1)));
    const VkDescriptorSet set = sets[pass_slot];
    write_pass_set(gfx, in, set, pass);

    make_output_writable(gfx, cmd, *out);
    // Vulkan wants dynamic offsets as 32-bit values that are multiples of the device's uniform
    // offset alignment, so both slot strides have to keep to it.
    const std::uint32_t offsets[2] = {static_cast<std::uint32_t>(in.view_offset),
                                      static_cast<std::uint32_t>(pass_offset)};
    draw_full_screen(zuv_graphics::Recorder(gfx, cmd), *out, *pipeline, pipeline_layout.get(), set,
                     offsets);
    make_output_readable(gfx, cmd, *out);
    return {};
}

// Records a view that has post-processing, using the plan made by plan_post. It owns the choice of
// PostRenderer and hands record_view a callback for the scene, so the post code needs no knowledge
// of the scene pass.
Result<void> Renderer::record_post_view(const Gfx& gfx, VkCommandBuffer cmd, std::uint32_t slot,
                                        const ViewTarget& target, const CameraView& view,
                                        const World& world, zuv_post::PostPlan& plan,
                                        ViewInputs& inputs, const ShadowMapView& shadow) {
    // The post renderer, for the scene's sample count.
    if (post_renderer && post_renderer->samples != resources_.sample_count) {
        // The old renderer's pipelines, sets and images may still be in use by submitted frames,
        // so the device must be idle before they are destroyed. Sample count changes are rare
        // enough to bear the stall.
        gfx.wait_idle();
        post_renderer.reset();
    }
    // Made at the first view that needs it. On failure the pointer stays empty, so the next such
    // view tries again.
    if (!post_renderer) {
        auto made = PostRenderer::create(gfx, resources_.sample_count);
        if (!made) return std::unexpected(std::move(made.error()));
        post_renderer = std::move(*made);
    }
    // Captures by reference, which is sound because record_view calls it before returning and does
    // not keep it.
    const PostSceneDrawer draw_scene = [&](const ViewTarget& scene_target,
                                           bool keep_depth) -> Result<const zuv_graphics::Image*> {
        auto drawn = scene_pass_->record(cmd, slot, scene_target, view, world, keep_depth,
                                         scene_links(shadow), inputs);
        if (!drawn) return std::unexpected(std::move(drawn.error()));
        // Points into the scene pass's own list of targets, so it is valid only while that list is
        // unchanged, which has to cover the rest of this view.
        return &scene_pass_->targets()[*drawn].depth;
    };
    // Without a shadow map the null handle is passed on, and record_view binds the placeholder
    // instead.
    return post_renderer->record_view(gfx, cmd, slot, target, plan, shadow,
                                      shadow_map ? shadow_map->depth_view() : VK_NULL_HANDLE,
                                      draw_scene);
}

}  // namespace zuv_render
