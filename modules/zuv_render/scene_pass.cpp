// ScenePass: the scene of one view drawn into its colour
// target with a depth buffer and optional multisampling: backdrop, opaque
// batches, grass, terrain, the editor grid, then (after a split when water
// is in view, so that water can read the scene depth) the blended batches.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "zuv_base/log.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_render/detail/scene_pass.hpp"

#include "zuv_render/detail/ray_water.hpp"
#include "zuv_render/detail/vulkan_records.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_render {

using zuv_gamesys::terrain::Terrain;
using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_struct;

namespace {

// Every push in this file names both stages, since Vulkan wants a push to name each stage whose
// range in the layout covers the bytes written.
constexpr VkShaderStageFlags kPushStages =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

// The same variant test decides three things that must agree: whether the pass is split, which
// items are marked as traced, and which batches record_batch draws without a mesh.
bool is_water(const DrawItem& item) {
    return std::holds_alternative<WaterKey>(item.mesh);
}

// Only the colour components go through the sRGB curve, under which 0.5 becomes about 0.214; alpha
// is no encoded colour and is handed on as it is.
Vec4 linear_clear(Vec4 c) {
    return {srgb_to_linear(c.x), srgb_to_linear(c.y), srgb_to_linear(c.z), c.w};
}

// Snaps the editor grid's centre to whole units: a camera at x = 1.6 and one at x = 2.4 both give
// 2, so the grid moves in unit steps and not with every small camera movement.
float nearest(float v) {
    return std::round(v);
}  // halves away from zero

// Resolve fields and clear values are left to the callers: color_attachment sets them for colour,
// begin_rendering sets the depth clear.
VkRenderingAttachmentInfo attachment(VkImageView view, VkImageLayout layout,
                                     VkAttachmentLoadOp load, VkAttachmentStoreOp store) {
    auto a = vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    a.imageView = view;
    a.imageLayout = layout;
    a.loadOp = load;
    a.storeOp = store;
    return a;
}

// The set-2 water set of a pass: the target set's own, or, when the view
// drew shadow volumes, one whose binding 2 holds the view's shadow mask.
// Each target set keeps the last few of these.
// `pool` and `layout` are the resources'; `white` stands in for a missing
// radiance image.
Result<VkDescriptorSet> volume_water_set(const Gfx& gfx, VkDescriptorPool pool,
                                         VkDescriptorSetLayout layout, VkImageView white,
                                         const zuv_shadow::VolumeShadowOutput* volumes,
                                         SceneTargets& t) {
    // Without a mask the target set's own water set will do, as targets_for wrote the white
    // texture into its mask binding.
    if (!volumes || !volumes->mask_view) return t.water_set;
    const zuv_shadow::VolumeShadowOutput& result = *volumes;
    for (const VolumeMaskSet& held : t.mask_sets) {
        // The view handle alone is not a sufficient key: Vulkan may hand out the same handle value
        // again once an image view is destroyed. The target id has to match as well.
        if (held.mask_view == result.mask_view && held.target_id == result.target_id)
            return held.water_set;
    }
    if (t.mask_sets.size() >= kMaxMaskSets) {
        // An earlier frame still in flight may read the oldest set.
        gfx.wait_idle();
        // New sets are appended at the end, so the front is the one made first, however recently
        // it was used. The handle is copied before the erase, and the entry goes before the free,
        // so a failed free leaves no entry for a later lookup to find.
        VkDescriptorSet oldest = t.mask_sets.front().water_set;
        t.mask_sets.erase(t.mask_sets.begin());
        auto freed = zuv_graphics::free_set(gfx, pool, oldest);
        if (!freed) return std::unexpected(std::move(freed.error()));
    }
    auto sets = allocate_descriptor_sets(gfx, pool, layout, 1);
    if (!sets) return std::unexpected(std::move(sets.error()));
    const VkDescriptorSet set = sets->front();
    // The same fallback as in targets_for: a descriptor must name an image even when this target
    // set has no radiance image.
    const VkImageView radiance = t.water_radiance ? t.water_radiance->view : white;
    const std::array<VkDescriptorImageInfo, 3> images = {{
        {VK_NULL_HANDLE, t.depth.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
        {VK_NULL_HANDLE, radiance, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {VK_NULL_HANDLE, result.mask_view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    }};
    zuv_graphics::write_sets(gfx, build_descriptor_writes(set, images, 0, 3));
    // Remembered under both keys that the lookup above compares, so later views with the same mask
    // reuse the set without another allocation or write.
    t.mask_sets.push_back({result.mask_view, result.target_id, set});
    return set;
}

}  // namespace

// The resources must still be there at this point, because destroy_targets gives sets back to
// their descriptor pool. Renderer::destroy keeps that order: it waits for the GPU, resets this
// pass, and releases the resources last.
ScenePass::~ScenePass() {
    for (SceneTargets& t : targets_) destroy_targets(t);
}

// Pipelines are cached per colour format, and the result points at the cached entry itself. A
// failure caches nothing, so the next view with that format tries again, unlike the project
// shaders below, whose failures are remembered.
Result<ScenePipelines*> ScenePass::pipelines(std::uint32_t format) {
    if (auto found = pipeline_sets_.find(format); found != pipeline_sets_.end())
        return &found->second;
    ScenePipelineInputs in;
    in.module = r_.builtin_module.get();
    in.layout = r_.pipeline_layout.get();
    in.format = static_cast<VkFormat>(format);
    in.samples = static_cast<VkSampleCountFlagBits>(r_.sample_count);
    in.fill_mode_non_solid = r_.fill_mode_non_solid;
    auto set = create_scene_pipelines(gfx_, in);
    if (!set) return std::unexpected(std::move(set.error()));
    auto [it, inserted] = pipeline_sets_.emplace(format, std::move(*set));
    return &it->second;
}

// Each target set's own water set is left alone: it names the depth, the radiance and the white
// texture, but no shadow mask. Views that have a mask get new sets from volume_water_set.
void ScenePass::forget_volume_masks() {
    for (SceneTargets& t : targets_)
        free_volume_mask_sets(gfx_, r_.descriptor_pool.get(), t.mask_sets);
}

// The GPU must have finished with the set before this runs; targets_for waits for idle first when
// it evicts this way. It also serves a half-built set after a failed step there, hence the tests
// on the members that may not have been made.
void ScenePass::destroy_targets(SceneTargets& targets) {
    if (targets.msaa_color) gfx_.destroy_image(*targets.msaa_color);
    gfx_.destroy_image(targets.depth);
    if (targets.water_radiance) gfx_.destroy_image(*targets.water_radiance);
    // A null pool means there is nothing to give the sets back to; descriptor sets go with the
    // pool they came from.
    const VkDescriptorPool pool = r_.descriptor_pool.get();
    if (pool) free_volume_mask_sets(gfx_, pool, targets.mask_sets);
    if (targets.water_set && pool) (void)zuv_graphics::free_set(gfx_, pool, targets.water_set);
    // With the handle cleared, a second call would not free the same set twice.
    targets.water_set = VK_NULL_HANDLE;
}

// Finds or builds the images and the water set for one combination of format, size and water. It
// returns an index and not a reference, because targets_ grows and shrinks here; an index holds
// only until a later call erases an entry. The radiance flag matters when a set is built and is
// not part of the match.
Result<std::size_t> ScenePass::targets_for(VkFormat format, std::uint32_t width,
                                           std::uint32_t height, bool has_water, bool radiance) {
    const Gfx& gfx = gfx_;
    const std::uint64_t view_frames = r_.view_frames;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        SceneTargets& t = targets_[i];
        if (t.format == format && t.width == width && t.height == height &&
            t.has_water == has_water) {
            // The stamp protects the set for the rest of this frame: the eviction below passes
            // over sets stamped with the current count when it looks for one to destroy at once.
            t.last_used = view_frames;
            return i;
        }
    }
    if (targets_.size() >= kMaxSceneTargets) {
        // The oldest set that no view of this frame drew with goes at once
        // (after the GPU has finished earlier frames). A set this frame's
        // command buffer already uses must outlive that command buffer: it
        // is released once the GPU has finished it.
        auto victim = std::find_if(targets_.begin(), targets_.end(), [&](const SceneTargets& t) {
            // Sets are appended and never reordered, so the first match is the one created
            // earliest among those idle this frame. For stamps 7, 6, 5 in frame 7 the second set
            // goes, although the third was used less recently.
            return t.last_used != view_frames;
        });
        if (victim != targets_.end()) {
            gfx.wait_idle();
            destroy_targets(*victim);
            // Every set behind the erased one moves down a place, which is why indices from
            // earlier calls must not be kept across this one.
            targets_.erase(victim);
        } else {
            // The images go with the release; the sets only while their pool
            // lives (dropping the pool frees them).
            gfx.release_after_use([&gfx, pool = r_.descriptor_pool.get(),
                                   pool_alive = std::weak_ptr<const bool>(r_.pool_alive),
                                   retired = std::move(targets_.front())]() mutable {
                // Renderer::destroy drops pool_alive before it waits for the GPU, so a release
                // carried out from then on leaves the descriptor sets to the pool. The images are
                // owned by the closure and go with it in either case.
                if (pool_alive.expired()) return;
                free_volume_mask_sets(gfx, pool, retired.mask_sets);
                if (retired.water_set) (void)zuv_graphics::free_set(gfx, pool, retired.water_set);
            });
            targets_.erase(targets_.begin());
        }
    }

    SceneTargets t;
    t.format = format;
    t.width = width;
    t.height = height;
    t.has_water = has_water;
    t.last_used = view_frames;
    // Used by the steps after the first image. A failed multisampled image needs no release, since
    // nothing else has been made by then.
    auto release = [&] { destroy_targets(t); };
    const auto samples = static_cast<VkSampleCountFlagBits>(r_.sample_count);
    // With one sample there is no separate colour image, and the scene is drawn straight into the
    // view's target.
    if (r_.sample_count > 1) {
        VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        // Without water the samples are resolved and dropped within a single rendering, so the
        // image never needs its contents stored. With water they are stored at the split and
        // loaded again, which rules the transient usage out and makes has_water part of the match
        // above.
        if (!has_water) usage |= VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT;
        auto msaa = gfx.create_image(width, height, format, usage, samples, "msaa color");
        if (!msaa) return std::unexpected(std::move(msaa.error()));
        t.msaa_color = std::move(*msaa);
    }
    auto depth = gfx.create_image(
        width, height, kSceneDepthFormat,
        VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, samples, "depth");
    if (!depth) {
        release();
        return std::unexpected(std::move(depth.error()));
    }
    t.depth = std::move(*depth);
    // "water ray radiance", only with the ray pipeline; without it the views
    // of this set draw water without ray-traced lighting.
    if (radiance) {
        auto radiance = create_water_radiance_image(gfx, width, height);
        if (radiance) {
            t.water_radiance = std::move(*radiance);
        } else {
            // A missing radiance image does not fail the view: the water set gets the white
            // texture in its place, and mark_traced_water leaves the tracing off. The set is
            // cached without the image, so views that reuse it do not repeat the warning.
            zuv_base::log_warn(kRenderLogTarget, "water ray target unavailable: {}",
                               radiance.error().text());
        }
    }
    auto sets =
        allocate_descriptor_sets(gfx, r_.descriptor_pool.get(), r_.water_set_layout.get(), 1);
    if (!sets) {
        release();
        return std::unexpected(std::move(sets.error()));
    }
    t.water_set = sets->front();
    // The depth is named in its read-only layout, the one split_for_water moves it to before the
    // water is drawn. The last entry is white in place of a shadow mask; volume_water_set makes
    // separate sets for views that have one.
    const std::array<VkDescriptorImageInfo, 3> images = {{
        {VK_NULL_HANDLE, t.depth.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
        {VK_NULL_HANDLE, t.water_radiance ? t.water_radiance->view : r_.white_texture.view,
         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {VK_NULL_HANDLE, r_.white_texture.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    }};
    zuv_graphics::write_sets(gfx, build_descriptor_writes(t.water_set, images, 0, 3));
    targets_.push_back(std::move(t));
    return targets_.size() - 1;
}

// Gives every project shader with a module an opaque and a blended pipeline for this format, in a
// plain and an instanced form, up to four in all. It runs before rendering begins, so record_batch
// only has to look them up. Nothing is returned: a shader that fails is logged and its batches
// keep a built-in pipeline.
void ScenePass::ensure_material_pipelines(std::uint32_t format) {
    for (auto& [path, entry] : r_.material_shaders.entries()) {
        if (!entry.shader || !entry.shader->module) continue;
        MaterialShader& material = *entry.shader;
        for (bool instanced : {false, true}) {
            auto& table = instanced ? material.instanced : material.mesh;
            // An empty entry counts as present too, so a failing shader is tried and logged once
            // per format and form, not in every view. Emptying the tables, as
            // Renderer::clear_material_pipelines does, lets it be tried again.
            if (table.contains(format)) continue;
            MeshPipelineInputs in;
            in.vertex_module = r_.builtin_module.get();
            in.fragment_module = material.module.get();
            in.vertex_entry = instanced ? "vs_instanced" : "vs_mesh";
            in.fragment_entry = "fs_main";
            in.layout = r_.pipeline_layout.get();
            in.format = static_cast<VkFormat>(format);
            in.samples = static_cast<VkSampleCountFlagBits>(r_.sample_count);
            in.instanced = instanced;
            auto opaque = create_mesh_pipeline(gfx_, in);
            // The starting error only fills the variable until the opaque pipeline exists. It is
            // never logged, because the message below takes the opaque error when that one failed.
            Result<VkPipeline> blended = std::unexpected(zuv_base::Error("not created"));
            zuv_graphics::Pipeline opaque_pipeline;
            if (opaque) {
                // Wrapped at once, so that the opaque pipeline is released by its owner when the
                // blended one fails; a pair is stored complete or not at all.
                opaque_pipeline = zuv_graphics::Pipeline(gfx_, *opaque);
                in.blended = true;
                blended = create_mesh_pipeline(gfx_, in);
            }
            if (!opaque || !blended) {
                const zuv_base::Error& error = opaque ? blended.error() : opaque.error();
                zuv_base::log_error(kRenderLogTarget, "{}material shader {}: {}",
                                    instanced ? "instanced " : "", path, error.text());
                // The empty entry marks the failure. record_batch tests for it and falls back to a
                // built-in pipeline, or to single draws when just the instanced form failed.
                table.emplace(format, std::nullopt);
            } else {
                table.emplace(format, MaterialPipelinePair{std::move(opaque_pipeline),
                                                           zuv_graphics::Pipeline(gfx_, *blended)});
            }
        }
    }
}

// Makes one pipeline per grass shader and format. Several grass entities may name the same shader:
// the first one builds the pipeline and the others find its entry.
void ScenePass::ensure_grass_pipelines(const World& world, std::uint32_t format) {
    auto grass = world.storage<TerrainGrass>();
    if (!grass) return;
    for (auto [entity, record] : *grass) {
        auto found = r_.material_shaders.entries().find(record.shader);
        if (found == r_.material_shaders.entries().end() || !found->second.shader) continue;
        MaterialShader& material = *found->second.shader;
        if (!material.module || material.grass.contains(format)) continue;
        zuv_graphics::PipelineDesc desc;
        desc.vertex_module = r_.builtin_module.get();
        desc.vertex_entry = "vs_terrain_grass";
        desc.fragment_entry = "fs_main";
        desc.layout = r_.pipeline_layout.get();
        desc.color_format = static_cast<VkFormat>(format);
        desc.depth_format = kSceneDepthFormat;
        desc.samples = static_cast<VkSampleCountFlagBits>(r_.sample_count);
        desc.depth_test = true;
        // Grass has to write depth, because the backdrop is drawn after it and fills whatever
        // samples the depth buffer shows as uncovered.
        desc.depth_write = true;
        auto pipeline = zuv_graphics::create_graphics_pipeline(gfx_, desc, material.module.get());
        if (!pipeline) {
            zuv_base::log_error(kRenderLogTarget, "terrain grass shader {}: {}", record.shader,
                                pipeline.error().text());
            // As with the mesh pipelines, the empty entry stops a new attempt in every view;
            // record_grass skips grass whose entry is empty.
            material.grass.emplace(format, std::nullopt);
        } else {
            material.grass.emplace(format, zuv_graphics::Pipeline(gfx_, *pipeline));
        }
    }
}

namespace {

// Everything one batch needs, by reference.
struct BatchContext {
    // The context holds references, spans and pointers into the recording and the resources, so it
    // must not outlive the phase of the pass it was made for.
    const Gfx& gfx;
    VkCommandBuffer cmd;
    const CameraView& view;
    const ScenePipelines& pipelines;
    const FrameResources& resources;  // for its meshes
    VkPipelineLayout layout;
    VkDescriptorSet white_texture_set;
    const TextureCache<GpuTexture>& textures;
    const MaterialShaderCache<MaterialShader>& material_shaders;
    const ProjectResources* project;
    std::uint32_t format;
    // The opaque records followed by the blended ones, in the order of the instance buffer. A
    // batch's first_instance therefore indexes this span and the GPU buffer alike.
    std::span<const DrawInstance> instances;
    const Buffer* instance_buffer;   // null unless filled this frame
    LitPipelines lit;                // of the view's light set
    VkDescriptorSet* bound_texture;  // the set bound at 1, null when unknown
};

// A draw of one instance gets its record as push constants; an instanced draw reads the same
// DrawInstance from vertex binding 1.
void push(const BatchContext& ctx, const DrawInstance& record) {
    const zuv_graphics::Recorder rec(ctx.gfx, ctx.cmd);
    rec.push(ctx.layout, kPushStages, record);
}

// Single-sided (extra.x, -0 included) and without an alpha cut-off (extra.y
// is the negated cut-off): fs_mesh would discard nothing but back faces.
bool solid(const DrawInstance& record) {
    // A cut-off of 0.5 is stored as -0.5 and gives false. A NaN fails both comparisons, so such a
    // record takes the general pipeline, which can discard.
    return record.extra.x >= 0.0f && record.extra.y >= 0.0f;
}

// Without a material (surface.z): fs_mesh_matte shades it as fs_mesh does.
bool plain(const DrawInstance& record) {
    // surface.z acts as a flag: 0 gives true and 1 gives false.
    return !(record.surface.z > 0.5f);
}

// Records one batch, instanced when it has several instances and the buffer was filled, otherwise
// as one push and one draw per instance. memo carries the bound pipeline from batch to batch, so
// whoever binds a pipeline in between without updating it would make the next batch draw with the
// wrong one.
void record_batch(const BatchContext& ctx, const DrawBatch& batch, VkPipeline& memo) {
    const zuv_graphics::Recorder rec(ctx.gfx, ctx.cmd);
    auto bind = [&](VkPipeline pipeline) {
        // The callers start memo as a null handle, so the first batch of a phase does bind its
        // pipeline.
        if (pipeline == memo) return;
        rec.bind_pipeline(pipeline);
        memo = pipeline;
    };
    // The batch's range must lie within the instance list; subspan does not check it.
    const std::span<const DrawInstance> run =
        ctx.instances.subspan(batch.first_instance, batch.instance_count);
    // Without an instance buffer the view is still drawn, with more commands: each branch below
    // can send its records as push constants.
    const bool filled = ctx.instance_buffer != nullptr;

    if (std::holds_alternative<WaterKey>(batch.mesh)) {
        // Water looks up no mesh and binds no texture. It leaves before the code that tracks set
        // 1, so what bound_texture says stays true for the next batch.
        if (batch.instance_count > 1 && filled) {
            bind(ctx.pipelines.water_instanced.get());
            rec.bind_vertex_buffer(1, ctx.instance_buffer->handle);
            // first_instance makes the vertex fetch start at the batch's own records; a batch of 3
            // with first_instance 12 reads records 12 to 14.
            rec.draw(kWaterVertexCount, batch.instance_count, 0, batch.first_instance);
        } else {
            bind(ctx.pipelines.water.get());
            for (const DrawInstance& record : run) {
                push(ctx, record);
                rec.draw(kWaterVertexCount);
            }
        }
        return;
    }

    const auto [mesh, coloured] = ctx.resources.find_draw_mesh(batch.mesh, ctx.project);
    if (!mesh) return;
    // A coloured deformed mesh is drawn whole (its index count is the
    // coloured vertices'); other ranges must stay inside the mesh.
    const auto range =
        draw_index_range(batch.index_count, batch.first_index, mesh->index_count, coloured);
    // A range that does not fit the mesh drops the batch, since drawing it would read past the end
    // of the index buffer.
    if (!range) return;

    const bool wire = ctx.view.wireframe;
    const auto kind = batch.material_kind;
    // Terrain shading has no instanced pipeline in the switch below, so its batches are drawn one
    // instance at a time however many they hold.
    bool instanced = batch.instance_count > 1 && filled && kind != MaterialKind::TerrainShaded;
    VkPipeline pipeline = VK_NULL_HANDLE;
    switch (kind) {
        // A batch binds a single pipeline, so the cheaper variants need every instance to qualify:
        // one double-sided instance among a hundred sends the whole batch to the general pipeline.
        // Wire pipelines may be absent, and then a wireframe view is drawn filled.
        case MaterialKind::Opaque:
            if (wire && ctx.pipelines.wire) {
                pipeline = instanced ? ctx.pipelines.wire->wire_instanced.get()
                                     : ctx.pipelines.wire->wire.get();
            } else if (std::all_of(run.begin(), run.end(), solid)) {
                // The matte variant also needs an untextured batch, on top of every instance being
                // solid and without a material.
                const bool matte =
                    batch.texture.empty() && std::all_of(run.begin(), run.end(), plain);
                if (matte) {
                    pipeline = instanced ? ctx.lit.instanced_matte : ctx.lit.mesh_matte;
                } else {
                    pipeline = instanced ? ctx.lit.instanced_solid : ctx.lit.mesh_solid;
                }
            } else {
                pipeline = instanced ? ctx.lit.instanced : ctx.lit.mesh;
            }
            break;
        // Blended and sprite batches look the same in a wireframe view, apart from project
        // shaders, which are not used there.
        case MaterialKind::Blended:
            pipeline = instanced ? ctx.lit.transparent_instanced : ctx.lit.transparent;
            break;
        case MaterialKind::Sprite:
            pipeline =
                instanced ? ctx.pipelines.sprite_instanced.get() : ctx.pipelines.sprite.get();
            break;
        case MaterialKind::TerrainShaded:
            pipeline = wire && ctx.pipelines.terrain_wire ? ctx.pipelines.terrain_wire.get()
                                                          : ctx.pipelines.terrain.get();
            break;
    }
    // A project shader replaces the choice made above. If it is unknown, has no module or failed
    // for this format, the built-in pipeline simply stays.
    if (!batch.shader.empty() && !wire &&
        (kind == MaterialKind::Opaque || kind == MaterialKind::Blended)) {
        const auto* entry = ctx.material_shaders.find(batch.shader);
        if (entry && entry->shader) {
            const MaterialShader& material = *entry->shader;
            auto single = material.mesh.find(ctx.format);
            if (single != material.mesh.end() && single->second) {
                const bool opaque = kind == MaterialKind::Opaque;
                pipeline = opaque ? single->second->opaque.get() : single->second->blended.get();
                if (instanced) {
                    auto multi = material.instanced.find(ctx.format);
                    if (multi != material.instanced.end() && multi->second) {
                        pipeline =
                            opaque ? multi->second->opaque.get() : multi->second->blended.get();
                    } else {
                        // When the shader's instanced form failed, its single form is kept and the
                        // batch goes back to one draw per instance. The flag has to change with
                        // the pipeline, because the two forms take their records from different
                        // places.
                        instanced = false;
                    }
                }
            }
        }
    }
    bind(pipeline);

    // An untextured batch, or one whose texture is not in the cache, samples white, so set 1 is
    // never left to an earlier batch's texture.
    VkDescriptorSet texture_set = ctx.white_texture_set;
    if (!batch.texture.empty()) {
        if (const GpuTexture* t = ctx.textures.find(batch.texture)) texture_set = t->set;
    }
    // The tracked set lies behind a pointer, so the change reaches the following batches although
    // the context is const. Runs of batches with one texture bind it once.
    if (texture_set != *ctx.bound_texture) {
        rec.bind_set(ctx.layout, 1, texture_set);
        *ctx.bound_texture = texture_set;
    }
    rec.bind_vertex_buffer(0, mesh->vertex.handle);
    rec.bind_index_buffer(mesh->index.handle);
    if (instanced) {
        rec.bind_vertex_buffer(1, ctx.instance_buffer->handle);
        rec.draw_indexed(range->count, batch.instance_count, range->first, 0, batch.first_instance);
    } else {
        // Instances are drawn in list order, which matters for blended batches, where a different
        // order gives a different picture.
        for (const DrawInstance& record : run) {
            push(ctx, record);
            rec.draw_indexed(range->count, 1, range->first);
        }
    }
}

}  // namespace

// Draws the grass of every active entity whose terrain, heights and pipeline are all at hand, and
// skips the rest without an error. The heights come from the frame preparation and the pipelines
// from ensure_grass_pipelines, so both must have run before.
void ScenePass::record_grass(VkCommandBuffer cmd, const World& world, std::uint32_t format,
                             VkPipeline& memo) const {
    const zuv_graphics::Recorder rec(gfx_, cmd);
    if (auto grass = world.storage<TerrainGrass>()) {
        for (auto [entity, record] : *grass) {
            if (!zuv_scene::is_active(world, entity)) continue;
            // The terrain is a separate entity named by the grass record; it may be gone or have
            // no global transform yet, and then there is no place to put the grass.
            auto terrain = world.get<Terrain>(record.terrain);
            auto g = world.get<zuv_scene::GlobalTransform>(record.terrain);
            if (!terrain || !g) continue;
            const auto grid = grass_grid(*terrain, g->matrix, record.spacing);
            if (!grid) continue;
            auto heights = r_.grass_heights.find(record.terrain);
            if (heights == r_.grass_heights.end()) continue;
            const auto* entry = r_.material_shaders.find(record.shader);
            if (!entry || !entry->shader) continue;
            auto pipeline = entry->shader->grass.find(format);
            if (pipeline == entry->shader->grass.end() || !pipeline->second) continue;
            rec.bind_pipeline(pipeline->second->get());
            memo = pipeline->second->get();
            rec.bind_set(r_.pipeline_layout.get(), 3, heights->second.set);
            // Grass reuses the common push block with other contents: the grid's columns and rows,
            // the terrain's size and its resolution go where terrain draws put extra, and the
            // blade length goes into the first component of surface.
            const Push p{g->matrix,
                         {1, 1, 1, 1},
                         {float(grid->columns), float(grid->rows), terrain->size,
                          float(terrain->resolution)},
                         {record.length, 0, 0, 0},
                         {}};
            rec.push(r_.pipeline_layout.get(), kPushStages, p);
            // One instance per grid point, 72 vertices each: a grid of 10 by 20 makes 200
            // instances and 14,400 vertices in one draw.
            rec.draw(72, grid->columns * grid->rows);
        }
    }
}

// A wireframe view takes the wire pipeline where there is one; otherwise the pipeline of the
// view's light set is used, or the format's own when lit is null.
void ScenePass::record_terrain(VkCommandBuffer cmd, const CameraView& view, const DrawLists& lists,
                               const ScenePipelines& pipelines, const LightSetPipelines* lit,
                               VkPipeline& memo) const {
    const zuv_graphics::Recorder rec(gfx_, cmd);
    if (!r_.terrain_meshes.empty() && !lists.terrain.empty()) {
        const VkPipeline pipeline = view.wireframe && pipelines.terrain_wire
                                        ? pipelines.terrain_wire.get()
                                        : (lit ? lit->terrain : pipelines.terrain).get();
        rec.bind_pipeline(pipeline);
        memo = pipeline;
        // The batches before may have left a texture at set 1. The context's tracking is not told
        // about this bind, which does no harm: no batch follows in this phase, and the blended
        // phase starts with the set unknown.
        rec.bind_set(r_.pipeline_layout.get(), 1, r_.white_texture_set);
        for (const TerrainDraw& draw : lists.terrain) {
            auto found = r_.terrain_meshes.find(draw.entity);
            // An entity can be in the draw list without a usable mesh, when none is held for it or
            // the mesh has no indices.
            if (found == r_.terrain_meshes.end() || found->second.mesh.index_count == 0) continue;
            const GpuMesh& mesh = found->second.mesh;
            rec.bind_vertex_buffer(0, mesh.vertex.handle);
            rec.bind_index_buffer(mesh.index.handle);
            const Push p{draw.model, draw.color, draw.extra, draw.surface, draw.emission};
            rec.push(r_.pipeline_layout.get(), kPushStages, p);
            rec.draw_indexed(mesh.index_count);
        }
    }
}

// Draws the built-in plane, scaled by the fade distance and centred on the camera's rounded
// position, so that the grid follows the camera. The caller has ruled out a view without a grid;
// whatever is not XZ is treated as the upright plane.
void ScenePass::record_editor_grid(VkCommandBuffer cmd, const CameraView& view,
                                   const ScenePipelines& pipelines, VkPipeline& memo) const {
    const zuv_graphics::Recorder rec(gfx_, cmd);
    // The scale grows with the fade distance: a fade of 40 scales the plane by 100.
    const float s = view.grid_fade * 2.5f;
    Mat4 model;
    if (view.grid == GridPlane::XZ) {
        model = from_columns({s, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, s, 0},
                             {nearest(view.position.x), 0, nearest(view.position.z), 1});
    } else {
        // The cosine of a quarter turn, which in floats is a tiny number and not exactly zero.
        const float c = std::cos(1.5707964f);
        const Mat4 translation =
            from_columns({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                         {nearest(view.position.x), nearest(view.position.y), -0.001f, 1});
        // A quarter turn about X: the plane's local Y ends up along +Z and its local Z along -Y,
        // which stands the flat plane up in XY. The translation before it puts the plane just off
        // z = 0, where flat geometry would otherwise share its depth.
        const Mat4 rotation = from_columns({1, 0, 0, 0}, {0, c, 1, 0}, {0, -1, c, 0}, {0, 0, 0, 1});
        // Applied from right to left, so the scale acts in the plane's own X and Z. With s = 100
        // the point (1, 0, 1) becomes (100, 0, 100), then about (100, -100, 0), and is then moved
        // to the camera.
        model = translation * rotation * scale_matrix(s, 1, s);
    }
    const GpuMesh& plane = r_.shape_meshes.at(BuiltinMesh::Plane);
    rec.bind_pipeline(pipelines.grid.get());
    memo = pipelines.grid.get();
    rec.bind_set(r_.pipeline_layout.get(), 1, r_.white_texture_set);
    rec.bind_vertex_buffer(0, plane.vertex.handle);
    rec.bind_index_buffer(plane.index.handle);
    const Push p{model, {1, 1, 1, 1}, {}, {}, {}};
    rec.push(r_.pipeline_layout.get(), kPushStages, p);
    rec.draw_indexed(plane.index_count);
}

// One view's scene pass, step by step. It lives for one ScenePass::record
// call and holds what the steps hand each other.
class SceneViewRecording {
  public:
    // The arguments are kept as references and must outlive the recording. The blended items in
    // inputs may be changed by it, since traced water is marked there.
    SceneViewRecording(ScenePass& pass, FrameResources& resources, const Gfx& gfx,
                       VkCommandBuffer cmd, std::uint32_t slot, const ViewTarget& target,
                       const CameraView& view, const World& world, bool keep_depth,
                       const SceneViewLinks& links, ViewInputs& inputs)
        : pass_(pass),
          r_(resources),
          gfx_(gfx),
          cmd_(cmd),
          rec_(gfx, cmd),
          slot_(slot),
          target_(target),
          view_(view),
          world_(world),
          keep_depth_(keep_depth),
          links_(links),
          inputs_(inputs) {}

    // Everything that can fail comes before begin_rendering, so an error never returns with
    // rendering still open in the command buffer. The first half settles pipelines, targets,
    // instances and uniforms; the second half only records.
    Result<std::size_t> record() {
        if (auto ready = prepare_pipelines(); !ready) return std::unexpected(ready.error());
        // Settled before the targets are chosen, because water decides both which target set fits
        // and whether the pass is split.
        has_water_ =
            std::any_of(inputs_.lists.blended.begin(), inputs_.lists.blended.end(), is_water);
        auto index =
            pass_.targets_for(static_cast<VkFormat>(target_.format), target_.width, target_.height,
                              has_water_, links_.water_rays.has_pipeline());
        if (!index) return std::unexpected(std::move(index.error()));
        targets_index_ = *index;
        // Has to come before the batching, which turns the items into instance records; a mark set
        // later would not reach the shader.
        mark_traced_water();
        batch_blended_after_opaque();
        const Frame frame = view_frame();
        auto water_set =
            volume_water_set(gfx_, r_.descriptor_pool.get(), r_.water_set_layout.get(),
                             r_.white_texture.view, links_.volumes, pass_.targets_[targets_index_]);
        if (!water_set) return std::unexpected(std::move(water_set.error()));
        water_set_ = *water_set;
        if (auto debug = prepare_volume_debug(); !debug) return std::unexpected(debug.error());
        // Each view slot has its own stretch of the uniform buffer, so slot 2 starts at twice the
        // stride and does not overwrite what slots 0 and 1 hold for their draws.
        frame_offset_ = slot_ * kFrameSlotStride;
        r_.frame_uniforms.write_mapped(frame_offset_, std::as_bytes(std::span(&frame, 1)));
        // Chosen from the very frame that was just uploaded, after the shadow map and volume
        // channels were filled in, so that the pipelines match the lights the shaders will read.
        auto lit = light_set_pipelines(gfx_, *pipelines_, light_set_of(frame));
        if (!lit) return std::unexpected(std::move(lit.error()));
        lit_ = *lit;
        // With a backdrop every sample is written by the opaque geometry or
        // by the backdrop behind it before anything blends.
        bool sky = false;
        // An active sky calls for the backdrop even when the view itself did not ask for one.
        if (auto frame_sky = world_.get_resource<SkyFrame>()) sky = frame_sky->active;
        backdrop_ = view_.backdrop || sky;
        if (backdrop_) {
            auto backdrop = backdrop_form_pipeline(gfx_, *pipelines_, backdrop_form_of(frame));
            if (!backdrop) return std::unexpected(std::move(backdrop.error()));
            backdrop_pipeline_ = *backdrop;
        }

        begin_rendering();
        bind_pass_sets();
        record_opaque_scene();
        if (has_water_) split_for_water();
        record_blended_scene();
        end_rendering();
        return targets_index_;
    }

  private:
    const SceneTargets& targets() const { return pass_.targets_[targets_index_]; }

    // The pipelines of the target's format, built-in and from the project.
    Result<void> prepare_pipelines() {
        auto made = pass_.pipelines(target_.format);
        if (!made) return std::unexpected(std::move(made.error()));
        pipelines_ = *made;
        // Both calls report shader errors to the log and not to this method, so a broken project
        // shader does not stop the view.
        pass_.ensure_material_pipelines(target_.format);
        pass_.ensure_grass_pipelines(world_, target_.format);
        return {};
    }

    // Ray-traced water: water items of this view read the traced radiance
    // (emission.w) when the rays can be traced for it.
    void mark_traced_water() {
        const SceneTargets& t = targets();
        // The tests run in order, so prepare_view is called only with water in view, rays possible
        // and a radiance image to trace into. If it declines, no item is marked, and the water
        // does not use a radiance that was never traced.
        trace_water_ = has_water_ && links_.water_rays.possible() && t.water_radiance &&
                       links_.water_rays.prepare_view(target_.width, target_.height,
                                                      t.water_radiance->view, view_, world_);
        if (!trace_water_) return;
        for (DrawItem& item : inputs_.lists.blended) {
            if (is_water(item)) item.emission.w = 1.0f;
        }
    }

    // The blended instances follow the opaque ones, which the view wrote
    // into its instance buffer before the shadow map.
    void batch_blended_after_opaque() {
        blended_ = batch_draw_items(inputs_.lists.blended, false);
        const auto opaque_instances = static_cast<std::uint32_t>(inputs_.opaque.instances.size());
        // Batch positions count from the start of the blended list and are moved behind the opaque
        // records: with 10 opaque instances, batches starting at 0 and 4 start at 10 and 14.
        for (DrawBatch& batch : blended_.batches) batch.first_instance += opaque_instances;
        instances_ = inputs_.opaque.instances;
        instances_.insert(instances_.end(), blended_.instances.begin(), blended_.instances.end());
        Buffer* instance_buffer = inputs_.instance_buffer;
        if (instance_buffer && !blended_.instances.empty()) {
            // Only the blended part is written, right behind the opaque records. The buffer must
            // have been made with room for both lists, because it is not grown here.
            instance_buffer->write_mapped(opaque_instances * sizeof(DrawInstance),
                                          std::span<const DrawInstance>(blended_.instances));
        }
    }

    // The view's frame uniforms with its shadow map and shadow-volume channels.
    Frame view_frame() const {
        // Works on a copy, so the view's inputs keep the frame they came with. Without a drawn
        // shadow map the copy keeps the shadow matrix and light_dir.w it was gathered with.
        Frame frame = inputs_.frame;
        // Ray queries in the shaders need both the device feature and a complete ray scene; with
        // either missing the flag is 0.
        frame.ray_flags.y = gfx_.ray_query && links_.water_rays.scene_complete() ? 1.0f : 0.0f;
        const ShadowMapView& shadow = links_.shadow;
        if (shadow.drawn) {
            frame.shadow_view_proj = shadow.light_view_proj;
            frame.light_dir.w = static_cast<float>(shadow.selector);
        }
        if (links_.volumes) assign_light_shadow_slots(frame, world_, links_.volumes->channels);
        return frame;
    }

    // The shadow-volume debug pipelines, when the view shows a debug view.
    Result<void> prepare_volume_debug() {
        samples_ = static_cast<VkSampleCountFlagBits>(r_.sample_count);
        zuv_shadow::ShadowVolumes* state = links_.volume_state;
        // Needs the volume state, a debug view switched on, and volumes actually drawn for this
        // view.
        volume_debug_ = state && state->has_debug() && links_.volumes;
        if (!volume_debug_) return {};
        // Made here and not at the draw, so that a failure still ends the view before rendering
        // begins. Format and sample count must match the attachments the debug views are drawn
        // into.
        return state->ensure_debug_pipelines(gfx_, static_cast<VkFormat>(target_.format),
                                             kSceneDepthFormat, samples_);
    }

    // The colour attachment: multisampled and resolved into the target at
    // the end, unless the pass is split for water (`split`).
    VkRenderingAttachmentInfo color_attachment(VkAttachmentLoadOp load, bool split) const {
        // The first half of a split view asks with split set and gets the samples stored
        // unresolved; the second half asks without it and resolves. Without multisampling both
        // halves write the target directly and store it.
        const SceneTargets& t = targets();
        VkRenderingAttachmentInfo a;
        if (t.msaa_color && !split) {
            // The samples themselves may be dropped, since the averaged picture in the target is
            // what is kept.
            a = attachment(t.msaa_color->view, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, load,
                           VK_ATTACHMENT_STORE_OP_DONT_CARE);
            a.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
            a.resolveImageView = target_.view;
            a.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        } else {
            a = attachment(t.msaa_color ? t.msaa_color->view : target_.view,
                           VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, load,
                           VK_ATTACHMENT_STORE_OP_STORE);
        }
        // Filled in for every load operation, though Vulkan reads it only when the attachment is
        // cleared.
        const Vec4 clear = linear_clear(view_.clear_color);
        a.clearValue.color = {{clear.x, clear.y, clear.z, clear.w}};
        return a;
    }

    // The result points at both arguments, so they must stay alive until rendering has begun; the
    // callers pass named locals for that reason.
    VkRenderingInfo rendering_info(const VkRenderingAttachmentInfo& color,
                                   const VkRenderingAttachmentInfo& depth) const {
        auto ri = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        ri.renderArea = {{0, 0}, {target_.width, target_.height}};
        ri.layerCount = 1;
        ri.colorAttachmentCount = 1;
        ri.pColorAttachments = &color;
        ri.pDepthAttachment = &depth;
        return ri;
    }

    // Barriers (depth never survives from an earlier view), then rendering
    // with cleared colour and depth.
    void begin_rendering() {
        const SceneTargets& t = targets();
        if (t.msaa_color) {
            // Coming from the undefined layout drops the old samples, which is fine because they
            // are cleared or covered by the backdrop. The barrier also orders these writes after
            // those of an earlier view that used the same image.
            rec_.image_barrier(t.msaa_color->image, VK_IMAGE_ASPECT_COLOR_BIT,
                               VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                               VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                               VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                               VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                               VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        }
        // The source stages include the fragment shader: an earlier view of
        // this command buffer may have sampled this depth image in its post
        // passes.
        rec_.image_barrier(
            t.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
            VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);

        // Under a backdrop clearing the colour first would change nothing.
        const VkRenderingAttachmentInfo color = color_attachment(
            backdrop_ ? VK_ATTACHMENT_LOAD_OP_DONT_CARE : VK_ATTACHMENT_LOAD_OP_CLEAR, has_water_);
        VkRenderingAttachmentInfo depth = attachment(
            t.depth.view, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_ATTACHMENT_LOAD_OP_CLEAR,
            keep_depth_ || has_water_ ? VK_ATTACHMENT_STORE_OP_STORE
                                      : VK_ATTACHMENT_STORE_OP_DONT_CARE);
        // Depth is cleared to 1, the far end of the range, which is also how the backdrop
        // recognises the samples nothing has covered.
        depth.clearValue.depthStencil = {1.0f, 0};
        rec_.begin_rendering(rendering_info(color, depth));
    }

    // Viewport, scissor and the sets that stay bound for the pass.
    void bind_pass_sets() const {
        rec_.set_viewport(target_.width, target_.height);
        // A single dynamic offset goes with these two sets; it selects this slot's frame uniforms.
        // White is bound at set 1 here, which is what record_opaque_scene tells its batch context.
        const VkDescriptorSet common[2] = {r_.frame_set, r_.white_texture_set};
        const auto dynamic = static_cast<std::uint32_t>(frame_offset_);
        rec_.bind_sets(r_.pipeline_layout.get(), 0, std::span(common, 2), std::span(&dynamic, 1));
        rec_.bind_set(r_.pipeline_layout.get(), 2, water_set_);
    }

    // `bound_texture`: the set bound at 1 when the batches start, null when
    // unknown.
    BatchContext batch_context(VkDescriptorSet bound_texture) {
        // The context points at this member, so there is one tracked value per recording, and
        // making a new context resets it for an older one too.
        bound_texture_ = bound_texture;
        return BatchContext{gfx_,
                            cmd_,
                            view_,
                            *pipelines_,
                            r_,
                            r_.pipeline_layout.get(),
                            r_.white_texture_set,
                            r_.textures,
                            r_.material_shaders,
                            inputs_.resources(),
                            target_.format,
                            instances_,
                            inputs_.instance_buffer,
                            lit_pipelines(*pipelines_, lit_),
                            &bound_texture_};
    }

    // Opaque batches, grass, terrain, the backdrop and the editor grid.
    void record_opaque_scene() {
        // The instance list must be complete by now, because the context takes a span over it.
        const BatchContext ctx = batch_context(r_.white_texture_set);
        VkPipeline memo = VK_NULL_HANDLE;
        for (const DrawBatch& batch : inputs_.opaque.batches) record_batch(ctx, batch, memo);

        // Grass is left out of wireframe views, as it has no wire pipeline.
        if (!view_.wireframe) pass_.record_grass(cmd_, world_, target_.format, memo);
        pass_.record_terrain(cmd_, view_, inputs_.lists, *pipelines_, lit_, memo);

        // The backdrop behind everything opaque: every opaque pipeline
        // writes depth, so the backdrop's depth test leaves only the samples
        // nothing covered, and the picture is the one of drawing it first.
        if (backdrop_) {
            rec_.bind_pipeline(backdrop_pipeline_);
            memo = backdrop_pipeline_;
            rec_.draw(3);
        }
        // Comes after the backdrop, which would otherwise paint over the grid wherever the grid
        // leaves no depth behind.
        if (view_.grid != GridPlane::None) pass_.record_editor_grid(cmd_, view_, *pipelines_, memo);
    }

    // The water reads the depth drawn so far while it still depth-tests
    // against it: rendering ends, the rays are traced, and it begins again
    // with the depth read-only.
    void split_for_water() {
        const SceneTargets& t = targets();
        // Rays cannot be traced, nor image layouts changed, while rendering is active.
        rec_.end_rendering();
        // A failed trace leaves the water without ray lighting this frame.
        if (trace_water_)
            links_.water_rays.record(cmd_, *t.water_radiance, target_.width, target_.height);
        const VkImage color_image = t.msaa_color ? t.msaa_color->image : target_.image;
        // The layout stays the same; what counts is the dependency, which lets the second half
        // load and blend over what the first half wrote.
        rec_.image_barrier(
            color_image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        // The wait covers both readers of the depth: the water's fragment shader, which samples
        // it, and the depth test, which goes on without writing.
        rec_.image_barrier(
            t.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
            VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT,
            VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT);
        // Loads the first half's colour, and with split false now resolves the samples into the
        // target.
        const VkRenderingAttachmentInfo color = color_attachment(VK_ATTACHMENT_LOAD_OP_LOAD, false);
        // The depth is loaded, not cleared, so blended geometry is still hidden behind the opaque
        // scene. It is stored again only if the caller wants it after the pass.
        const VkRenderingAttachmentInfo depth = attachment(
            t.depth.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
            VK_ATTACHMENT_LOAD_OP_LOAD,
            keep_depth_ ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE);
        rec_.begin_rendering(rendering_info(color, depth));
        rec_.bind_set(r_.pipeline_layout.get(), 2, water_set_);
    }

    // Blended batches in drawing order, then the shadow-volume debug views.
    void record_blended_scene() {
        // Grass, terrain and the grid may have changed set 1 without telling the tracking.
        // Starting from null makes the first textured or untextured mesh batch bind its set.
        const BatchContext ctx = batch_context(VK_NULL_HANDLE);
        VkPipeline memo = VK_NULL_HANDLE;
        for (const DrawBatch& batch : blended_.batches) record_batch(ctx, batch, memo);
        if (volume_debug_) {
            links_.volume_state->draw_debug(gfx_, cmd_, static_cast<VkFormat>(target_.format),
                                            samples_, mat4_mul(view_));
        }
    }

    // After water the depth goes back to its attachment layout.
    void end_rendering() {
        rec_.end_rendering();
        // Without water the depth never left its attachment layout. With the barrier below,
        // whoever uses it next finds the same layout in both cases.
        if (!has_water_) return;
        rec_.image_barrier(
            targets().depth.image, VK_IMAGE_ASPECT_DEPTH_BIT,
            VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
            VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT,
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT);
    }

    ScenePass& pass_;
    FrameResources& r_;
    const Gfx& gfx_;
    VkCommandBuffer cmd_;
    zuv_graphics::Recorder rec_;
    std::uint32_t slot_;
    const ViewTarget& target_;
    const CameraView& view_;
    const World& world_;
    // Set when something after the scene pass reads the depth; it decides whether the depth is
    // stored at the end.
    bool keep_depth_;
    const SceneViewLinks& links_;
    ViewInputs& inputs_;

    ScenePipelines* pipelines_ = nullptr;
    const LightSetPipelines* lit_ = nullptr;  // null: the set's own pipelines
    VkDescriptorSet bound_texture_ = VK_NULL_HANDLE;
    bool backdrop_ = false;
    VkPipeline backdrop_pipeline_ = VK_NULL_HANDLE;  // of the view's backdrop form
    // Kept as an index into the pass's target list; targets() looks the set up afresh each time.
    std::size_t targets_index_ = 0;
    bool has_water_ = false;
    bool trace_water_ = false;
    bool volume_debug_ = false;
    VkSampleCountFlagBits samples_ = VK_SAMPLE_COUNT_1_BIT;
    BatchedDraws blended_;
    // The opaque and blended records joined, owned here because the batch contexts refer to them
    // until the pass is recorded.
    std::vector<DrawInstance> instances_;
    VkDescriptorSet water_set_ = VK_NULL_HANDLE;
    VkDeviceSize frame_offset_ = 0;
};

// Returns the index of the target set the view was drawn with, through which its depth can be
// found. Use it before the next view is recorded, which may evict sets and shift the indices.
Result<std::size_t> ScenePass::record(VkCommandBuffer cmd, std::uint32_t slot,
                                      const ViewTarget& target, const CameraView& view,
                                      const World& world, bool keep_depth,
                                      const SceneViewLinks& links, ViewInputs& inputs) {
    SceneViewRecording recording(*this, r_, gfx_, cmd, slot, target, view, world, keep_depth, links,
                                 inputs);
    return recording.record();
}

}  // namespace zuv_render
