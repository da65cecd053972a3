/*
 * Renders scene depth into one square, sampled depth image for shadow lookups. Creation allocates
 * that image and builds seven depth-only pipeline variants; recording then picks one for each
 * caster batch by alpha test, closedness, vertex layout and whether an instance buffer exists.
 * Batches go first, then the terrain list, all inside one rendering scope. The image rests in the
 * shader-read layout between recordings, so each recording moves it to the attachment layout and
 * back, and later fragment shaders can sample it.
 */
#include "zuv_render/detail/shadow_map_pass.hpp"

#include <algorithm>
#include <span>
#include <variant>

#include "zuv_base/matrix.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/pipeline.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_render/detail/pipelines.hpp"
#include "zuv_render/detail/view_inputs.hpp"
#include "zuv_render/frame_resources.hpp"
#include "zuv_render_frame/shape_mesh.hpp"

namespace zuv_render {

using zuv_graphics::vk_struct;

namespace {

// Vulkan wants a push to name every stage of the layout's range it touches, so the fragment stage
// stays listed even for pipelines that have no fragment shader.
constexpr VkShaderStageFlags kPushStages =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

// The alpha test of fs_shadow_mesh passes every fragment of an instance
// without a cut-off (extra.y is the negated cut-off).
bool without_cutoff(const DrawInstance& record) {
    // A cut-off of 0.5 is stored as -0.5 and fails here, while 0 passes and needs no alpha test.
    return record.extra.y >= 0.0f;
}

// A mirroring model turns the shape's front faces into back faces.
bool keeps_winding(const DrawInstance& record) {
    // Scale (-1, 1, 1) has determinant -1 and flips the winding; (-1, -1, 1) has +1 and keeps it.
    // A flattened model with determinant 0 also fails, which merely leaves it unculled.
    return zuv_base::determinant3(record.model) > 0.0f;
}

// Casters whose back faces can be culled: a closed built-in shape, drawn
// whole, by instances that neither mirror it nor alpha-test it.
bool cullable(const DrawBatch& batch, std::span<const DrawInstance> run) {
    // Checks shape, index range and mirroring only; record() rules out alpha-tested batches before
    // calling this. A partial index range is refused because a piece of a closed shape can be
    // open, and its back faces would then be needed to cast.
    const auto* builtin = std::get_if<BuiltinKey>(&batch.mesh);
    return builtin && is_closed_shape(builtin->kind) && !batch.index_count &&
           batch.first_index == 0 && std::all_of(run.begin(), run.end(), keeps_winding);
}

}  // namespace

// Creates no GPU objects; init() does that. The pipeline layout is a borrowed handle, so the frame
// resources must outlive the pass.
ShadowMapPass::ShadowMapPass(const Gfx& gfx, const FrameResources& resources, std::uint32_t size)
    : gfx_(gfx), r_(resources), layout_(resources.pipeline_layout.get()), size_(size) {}

Result<std::unique_ptr<ShadowMapPass>> ShadowMapPass::create(const Gfx& gfx,
                                                             const FrameResources& resources,
                                                             std::uint32_t size) {
    std::unique_ptr<ShadowMapPass> pass(new ShadowMapPass(gfx, resources, size));
    // On failure the half-built pass is destroyed here together with whatever init() had already
    // stored in it, and the caller gets just the error.
    if (auto made = pass->init(); !made) return std::unexpected(std::move(made.error()));
    return pass;
}

Result<void> ShadowMapPass::init() {
    const VkShaderModule module = r_.builtin_module.get();
    auto depth =
        gfx_.create_image(size_, size_, kSceneDepthFormat,
                          VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                          VK_SAMPLE_COUNT_1_BIT, "scene shadow map");
    if (!depth) return std::unexpected(std::move(depth.error()));
    depth_ = std::move(*depth);
    // record() starts with a barrier out of the shader-read layout, so the new image needs a
    // defined layout before the first recording.
    if (auto laid = gfx_.init_depth_image_layout(depth_); !laid) return laid;

    struct Row {
        zuv_graphics::Pipeline* slot;
        const char* vertex_entry;
        const char* fragment_entry;  // null: depth only
        bool instanced;
        bool terrain;
        VkCullModeFlags cull = VK_CULL_MODE_NONE;
    };
    // Solid casters skip the fragment stage altogether; only the two alpha-tested rows need one to
    // discard fragments. Culling stays off except for the closed rows, since open or mirrored
    // geometry must cast from both sides.
    const Row rows[] = {
        {&alpha_tested_, "vs_mesh", "fs_shadow_mesh", false, false},
        {&alpha_tested_instanced_, "vs_instanced", "fs_shadow_mesh", true, false},
        {&solid_, "vs_shadow", nullptr, false, false},
        {&solid_instanced_, "vs_shadow_instanced", nullptr, true, false},
        {&closed_, "vs_shadow", nullptr, false, false, VK_CULL_MODE_BACK_BIT},
        {&closed_instanced_, "vs_shadow_instanced", nullptr, true, false, VK_CULL_MODE_BACK_BIT},
        {&terrain_, "vs_terrain", nullptr, false, true},
    };
    const zuv_graphics::VertexLayout instances = instance_layout();
    for (const Row& row : rows) {
        zuv_graphics::PipelineDesc desc;
        desc.vertex_module = module;
        desc.vertex_entry = row.vertex_entry;
        desc.fragment_entry = row.fragment_entry;
        desc.layout = layout_;
        desc.vertex_layout = row.terrain ? terrain_vertex_layout() : mesh_vertex_layout();
        desc.depth_format = kSceneDepthFormat;
        desc.depth_test = true;
        desc.depth_write = true;
        desc.cull_mode = row.cull;
        auto pipeline = zuv_graphics::create_graphics_pipeline(
            gfx_, desc, module, row.instanced ? &instances : nullptr);
        if (!pipeline) return std::unexpected(std::move(pipeline.error()));
        *row.slot = zuv_graphics::Pipeline(gfx_, *pipeline);
    }
    return {};
}

void ShadowMapPass::record(VkCommandBuffer cmd, const ViewInputs& inputs,
                           std::uint32_t frame_offset) const {
    const zuv_graphics::Recorder rec(gfx_, cmd);
    // Makes depth writes wait until earlier fragment shaders have finished sampling the previous
    // contents.
    rec.image_barrier(
        depth_.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
        VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
        VK_ACCESS_SHADER_READ_BIT,
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);

    auto di = vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    di.imageView = depth_.view;
    di.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    di.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    di.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // 1.0 is the far end of the depth range, so texels that no caster covers hold the greatest
    // depth.
    di.clearValue.depthStencil = {1.0f, 0};
    auto ri = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    ri.renderArea = {{0, 0}, {size_, size_}};
    ri.layerCount = 1;
    ri.pDepthAttachment = &di;
    rec.begin_rendering(ri);
    rec.set_viewport(size_, size_);

    // Pipelines, sets and buffers are bound only when they change.
    rec.bind_sets(layout_, 0, std::span(&r_.frame_set, 1), std::span(&frame_offset, 1));
    VkPipeline bound = VK_NULL_HANDLE;
    auto use = [&](VkPipeline pipeline) {
        if (pipeline != bound) rec.bind_pipeline(pipeline);
        bound = pipeline;
    };
    VkDescriptorSet bound_texture = VK_NULL_HANDLE;
    auto use_texture = [&](VkDescriptorSet set) {
        if (set != bound_texture) rec.bind_set(layout_, 1, set);
        bound_texture = set;
    };
    const GpuMesh* bound_mesh = nullptr;
    auto use_mesh = [&](const GpuMesh& mesh) {
        // Compares addresses, not contents, so meshes must stay in place while recording runs.
        if (&mesh == bound_mesh) return;
        rec.bind_vertex_buffer(0, mesh.vertex.handle);
        rec.bind_index_buffer(mesh.index.handle);
        bound_mesh = &mesh;
    };
    auto push = [&](const Push& record) { rec.push(layout_, kPushStages, record); };
    // Gives set 1 a valid binding from the start. Later batches without an alpha test can leave
    // any texture bound, as their pipelines have no fragment shader to read it.
    use_texture(r_.white_texture_set);
    if (inputs.instance_buffer) {
        // The offset makes element 0 of binding 1 the first caster, so a batch's first_instance
        // indexes the buffer and the instances span alike.
        rec.bind_vertex_buffer(1, inputs.instance_buffer->handle, inputs.caster_offset);
    }

    const std::span<const DrawInstance> instances = inputs.casters.instances;
    for (const DrawBatch& batch : inputs.casters.batches) {
        auto [mesh, coloured] = r_.find_draw_mesh(batch.mesh, inputs.resources());
        // Built-in shapes cast through their welded meshes: the same
        // triangles in the same index order, so index ranges stay valid.
        if (const auto* builtin = std::get_if<BuiltinKey>(&batch.mesh)) {
            // The swap comes before the index range is worked out, so the range is checked against
            // the mesh that is really drawn. A shape without a welded mesh keeps the one found
            // above.
            auto welded = r_.shape_caster_meshes.find(builtin->kind);
            if (welded != r_.shape_caster_meshes.end()) mesh = &welded->second;
        }
        if (!mesh) continue;
        const auto range =
            draw_index_range(batch.index_count, batch.first_index, mesh->index_count, coloured);
        if (!range) continue;
        // With first_instance 10 and instance_count 3 this views records 10 to 12. subspan does
        // not check bounds, so batches must stay within the caster list.
        const auto run = instances.subspan(batch.first_instance, batch.instance_count);
        use_mesh(*mesh);
        if (coloured) {
            // Coloured deformed meshes hold terrain-layout vertices, which no
            // instanced pipeline reads.
            use(terrain_.get());
        } else {
            // One instance with a cut-off sends the whole batch through the alpha-tested pipeline,
            // because a batch is drawn with a single pipeline and texture.
            const bool tested = !std::all_of(run.begin(), run.end(), without_cutoff);
            if (tested) {
                use_texture(r_.texture_set_or_white(batch.texture));
            }
            // Alpha-tested batches never cull: back faces can show through the holes and must
            // still cast. cull_closed_ switches culling off for all batches.
            const bool closed = cull_closed_ && !tested && cullable(batch, run);
            if (inputs.instance_buffer) {
                use(tested   ? alpha_tested_instanced_.get()
                    : closed ? closed_instanced_.get()
                             : solid_instanced_.get());
                // Three instances cost one draw here, against three pushes and three draws in the
                // loop below.
                rec.draw_indexed(range->count, batch.instance_count, range->first, 0,
                                 batch.first_instance);
                continue;
            }
            use(tested ? alpha_tested_.get() : closed ? closed_.get() : solid_.get());
        }
        // Reached by coloured meshes, even when an instance buffer exists, and by every batch when
        // there is none. Each record then travels as push constants.
        for (const DrawInstance& record : run) {
            push(record);
            rec.draw_indexed(range->count, 1, range->first);
        }
    }
    if (!inputs.lists.terrain.empty()) {
        use(terrain_.get());
        for (const TerrainDraw& draw : inputs.lists.terrain) {
            auto found = r_.terrain_meshes.find(draw.entity);
            // Terrain whose mesh is absent or has no indices is skipped without touching the bound
            // state.
            if (found == r_.terrain_meshes.end() || found->second.mesh.index_count == 0) continue;
            use_mesh(found->second.mesh);
            push(Push{draw.model, draw.color, draw.extra, draw.surface, draw.emission});
            rec.draw_indexed(found->second.mesh.index_count);
        }
    }
    rec.end_rendering();
    // Mirrors the opening barrier: depth writes must finish and become visible before fragment
    // shaders sample the map, and the image returns to the layout the next recording expects.
    rec.image_barrier(
        depth_.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
        VK_ACCESS_SHADER_READ_BIT);
}

}  // namespace zuv_render
