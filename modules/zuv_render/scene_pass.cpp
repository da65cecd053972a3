// Renderer::record_scene_pass: the scene of one view drawn into its colour
// target with a depth buffer and optional multisampling: backdrop, opaque
// batches, grass, terrain, the editor grid, then (after a split when water
// is in view, so that water can read the scene depth) the blended batches.

#include <algorithm>
#include <bit>
#include <cmath>

#include "zuv_base/log.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_render/matrix_ops.hpp"
#include "zuv_render/picking.hpp"
#include "zuv_render/ray_water.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_render {

using zuv_gamesys::terrain::Terrain;
using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_struct;

namespace {

constexpr VkShaderStageFlags kPushStages =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

bool is_water(const DrawItem& item) {
    return std::holds_alternative<WaterKey>(item.mesh);
}

Vec4 linear_clear(Vec4 c) {
    return {srgb_to_linear(c.x), srgb_to_linear(c.y), srgb_to_linear(c.z), c.w};
}

float nearest(float v) {
    return std::round(v);
}  // halves away from zero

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
Result<VkDescriptorSet> volume_water_set(const Gfx& gfx, Renderer& r, SceneTargets& t) {
    if (!r.volume_result || !r.volume_result->mask_view) return t.water_set;
    const zuv_shadow::VolumeShadowOutput& result = *r.volume_result;
    for (const VolumeMaskSet& held : t.mask_sets) {
        if (held.mask_view == result.mask_view && held.target_id == result.target_id)
            return held.water_set;
    }
    if (t.mask_sets.size() >= kMaxMaskSets) {
        // An earlier frame still in flight may read the oldest set.
        gfx.wait_idle();
        VkDescriptorSet oldest = t.mask_sets.front().water_set;
        t.mask_sets.erase(t.mask_sets.begin());
        const VkResult freed =
            gfx.vk.FreeDescriptorSets(gfx.device, r.descriptor_pool.get(), 1, &oldest);
        if (freed != VK_SUCCESS) return zuv_graphics::vk_fail(freed);
    }
    auto sets = allocate_descriptor_sets(gfx, r.descriptor_pool.get(), r.water_set_layout.get(), 1);
    if (!sets) return std::unexpected(std::move(sets.error()));
    const VkDescriptorSet set = sets->front();
    const VkImageView radiance = t.water_radiance ? t.water_radiance->view : r.white_texture.view;
    const VkDescriptorImageInfo images[3] = {
        {VK_NULL_HANDLE, t.depth.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
        {VK_NULL_HANDLE, radiance, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {VK_NULL_HANDLE, result.mask_view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    };
    VkWriteDescriptorSet writes[3];
    for (std::uint32_t b = 0; b < 3; ++b) {
        writes[b] = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        writes[b].dstSet = set;
        writes[b].dstBinding = b;
        writes[b].descriptorCount = 1;
        writes[b].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        writes[b].pImageInfo = &images[b];
    }
    gfx.vk.UpdateDescriptorSets(gfx.device, 3, writes, 0, nullptr);
    t.mask_sets.push_back({result.mask_view, result.target_id, set});
    return set;
}

}  // namespace

Result<std::size_t> Renderer::scene_targets_for(const Gfx& gfx, VkFormat format,
                                                std::uint32_t width, std::uint32_t height,
                                                bool has_water) {
    for (std::size_t i = 0; i < scene_targets.size(); ++i) {
        SceneTargets& t = scene_targets[i];
        if (t.format == format && t.width == width && t.height == height &&
            t.has_water == has_water) {
            t.last_used = view_frames;
            return i;
        }
    }
    if (scene_targets.size() >= kMaxSceneTargets) {
        // The oldest set that no view of this frame drew with goes at once
        // (after the GPU has finished earlier frames). A set this frame's
        // command buffer already uses must outlive that command buffer: it
        // is retired and released two frames later.
        auto victim =
            std::find_if(scene_targets.begin(), scene_targets.end(),
                         [&](const SceneTargets& t) { return t.last_used != view_frames; });
        if (victim != scene_targets.end()) {
            gfx.wait_idle();
            free_volume_mask_sets(gfx, descriptor_pool.get(), victim->mask_sets);
            destroy_scene_targets(gfx, *victim);
            scene_targets.erase(victim);
        } else {
            auto retired = std::make_shared<SceneTargets>(std::move(scene_targets.front()));
            scene_targets.erase(scene_targets.begin());
            target_releases.release_after(
                view_frames, [this, &gfx, retired] { destroy_scene_targets(gfx, *retired); });
        }
    }

    SceneTargets t;
    t.format = format;
    t.width = width;
    t.height = height;
    t.has_water = has_water;
    t.last_used = view_frames;
    auto release = [&] { destroy_scene_targets(gfx, t); };
    const auto samples = static_cast<VkSampleCountFlagBits>(sample_count);
    if (sample_count > 1) {
        VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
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
    // "water ray radiance", only with the ray pipeline state; without it the
    // views of this set draw water without ray-traced lighting.
    if (ray_pipeline) {
        auto radiance = create_water_radiance_image(gfx, width, height);
        if (radiance) {
            t.water_radiance = std::move(*radiance);
        } else {
            zuv_base::log_warn(kRenderLogTarget, "water ray target unavailable: {}",
                               radiance.error().text());
        }
    }
    auto sets = allocate_descriptor_sets(gfx, descriptor_pool.get(), water_set_layout.get(), 1);
    if (!sets) {
        release();
        return std::unexpected(std::move(sets.error()));
    }
    t.water_set = sets->front();
    const VkDescriptorImageInfo images[3] = {
        {VK_NULL_HANDLE, t.depth.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
        {VK_NULL_HANDLE, t.water_radiance ? t.water_radiance->view : white_texture.view,
         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {VK_NULL_HANDLE, white_texture.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    };
    VkWriteDescriptorSet writes[3];
    for (std::uint32_t b = 0; b < 3; ++b) {
        writes[b] = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        writes[b].dstSet = t.water_set;
        writes[b].dstBinding = b;
        writes[b].descriptorCount = 1;
        writes[b].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        writes[b].pImageInfo = &images[b];
    }
    gfx.vk.UpdateDescriptorSets(gfx.device, 3, writes, 0, nullptr);
    scene_targets.push_back(std::move(t));
    return scene_targets.size() - 1;
}

void Renderer::ensure_material_pipelines(const Gfx& gfx, std::uint32_t format) {
    for (auto& [path, entry] : material_shaders.entries()) {
        if (!entry.shader || !entry.shader->module) continue;
        MaterialShader& material = *entry.shader;
        for (bool instanced : {false, true}) {
            auto& table = instanced ? material.instanced : material.mesh;
            if (table.contains(format)) continue;
            MeshPipelineInputs in;
            in.vertex_module = builtin_module.get();
            in.fragment_module = material.module.get();
            in.vertex_entry = instanced ? "vs_instanced" : "vs_mesh";
            in.fragment_entry = "fs_main";
            in.layout = pipeline_layout.get();
            in.format = static_cast<VkFormat>(format);
            in.samples = static_cast<VkSampleCountFlagBits>(sample_count);
            in.instanced = instanced;
            auto opaque = create_mesh_pipeline(gfx, in);
            Result<VkPipeline> blended = std::unexpected(zuv_base::Error("not created"));
            zuv_graphics::Pipeline opaque_pipeline;
            if (opaque) {
                opaque_pipeline = zuv_graphics::Pipeline(gfx, *opaque);
                in.blended = true;
                blended = create_mesh_pipeline(gfx, in);
            }
            if (!opaque || !blended) {
                const zuv_base::Error& error = opaque ? blended.error() : opaque.error();
                zuv_base::log_error(kRenderLogTarget, "{}material shader {}: {}",
                                    instanced ? "instanced " : "", path, error.text());
                table.emplace(format, std::nullopt);
            } else {
                table.emplace(format, MaterialPipelinePair{std::move(opaque_pipeline),
                                                           zuv_graphics::Pipeline(gfx, *blended)});
            }
        }
    }
}

void Renderer::ensure_grass_pipelines(const Gfx& gfx, const World& world, std::uint32_t format) {
    auto grass = world.storage<TerrainGrass>();
    if (!grass) return;
    for (auto [entity, record] : *grass) {
        auto found = material_shaders.entries().find(record.shader);
        if (found == material_shaders.entries().end() || !found->second.shader) continue;
        MaterialShader& material = *found->second.shader;
        if (!material.module || material.grass.contains(format)) continue;
        zuv_graphics::PipelineDesc desc;
        desc.vertex_module = builtin_module.get();
        desc.vertex_entry = "vs_terrain_grass";
        desc.fragment_entry = "fs_main";
        desc.layout = pipeline_layout.get();
        desc.color_format = static_cast<VkFormat>(format);
        desc.depth_format = kSceneDepthFormat;
        desc.samples = static_cast<VkSampleCountFlagBits>(sample_count);
        desc.depth_test = true;
        desc.depth_write = true;
        auto pipeline = zuv_graphics::create_graphics_pipeline(
            gfx.vk.CreateGraphicsPipelines, gfx.device, desc, material.module.get());
        if (!pipeline) {
            zuv_base::log_error(kRenderLogTarget, "terrain grass shader {}: {}", record.shader,
                                pipeline.error().text());
            material.grass.emplace(format, std::nullopt);
        } else {
            material.grass.emplace(format, zuv_graphics::Pipeline(gfx, *pipeline));
        }
    }
}

namespace {

// Everything one batch needs, by reference.
struct BatchContext {
    const Gfx& gfx;
    VkCommandBuffer cmd;
    const CameraView& view;
    const ScenePipelines& pipelines;
    const Renderer& renderer;
    const ProjectResources* project;
    std::uint32_t format;
    std::span<const DrawInstance> instances;
    const Buffer* instance_buffer;   // null unless filled this frame
    LitPipelines lit;                // of the view's light set
    VkDescriptorSet* bound_texture;  // the set bound at 1, null when unknown
};

void push(const BatchContext& ctx, const DrawInstance& record) {
    const zuv_graphics::Recorder rec(ctx.gfx, ctx.cmd);
    rec.push(ctx.renderer.pipeline_layout.get(), kPushStages, record);
}

// Single-sided (extra.x, -0 included) and without an alpha cut-off (extra.y
// is the negated cut-off): fs_mesh would discard nothing but back faces.
bool solid(const DrawInstance& record) {
    return record.extra.x >= 0.0f && record.extra.y >= 0.0f;
}

void record_batch(const BatchContext& ctx, const DrawBatch& batch, VkPipeline& memo) {
    const zuv_graphics::Recorder rec(ctx.gfx, ctx.cmd);
    auto bind = [&](VkPipeline pipeline) {
        if (pipeline == memo) return;
        rec.bind_pipeline(pipeline);
        memo = pipeline;
    };
    const std::span<const DrawInstance> run =
        ctx.instances.subspan(batch.first_instance, batch.instance_count);
    const bool filled = ctx.instance_buffer != nullptr;

    if (std::holds_alternative<WaterKey>(batch.mesh)) {
        if (batch.instance_count > 1 && filled) {
            bind(ctx.pipelines.water_instanced.get());
            rec.bind_vertex_buffer(1, ctx.instance_buffer->handle);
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

    const auto [mesh, coloured] = ctx.renderer.find_draw_mesh(batch.mesh, ctx.project);
    if (!mesh) return;
    // A coloured deformed mesh is drawn whole (its index count is the
    // coloured vertices'); other ranges must stay inside the mesh.
    const auto range =
        draw_index_range(batch.index_count, batch.first_index, mesh->index_count, coloured);
    if (!range) return;

    const bool wire = ctx.view.wireframe;
    const auto kind = batch.material_kind;
    bool instanced = batch.instance_count > 1 && filled && kind != MaterialKind::TerrainShaded;
    VkPipeline pipeline = VK_NULL_HANDLE;
    switch (kind) {
        case MaterialKind::Opaque:
            if (wire && ctx.pipelines.wire) {
                pipeline = instanced ? ctx.pipelines.wire->wire_instanced.get()
                                     : ctx.pipelines.wire->wire.get();
            } else if (std::all_of(run.begin(), run.end(), solid)) {
                pipeline = instanced ? ctx.lit.instanced_solid : ctx.lit.mesh_solid;
            } else {
                pipeline = instanced ? ctx.lit.instanced : ctx.lit.mesh;
            }
            break;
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
    if (!batch.shader.empty() && !wire &&
        (kind == MaterialKind::Opaque || kind == MaterialKind::Blended)) {
        const auto* entry = ctx.renderer.material_shaders.find(batch.shader);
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
                        instanced = false;
                    }
                }
            }
        }
    }
    bind(pipeline);

    VkDescriptorSet texture_set = ctx.renderer.white_texture_set;
    if (!batch.texture.empty()) {
        if (const GpuTexture* t = ctx.renderer.textures.find(batch.texture)) texture_set = t->set;
    }
    if (texture_set != *ctx.bound_texture) {
        rec.bind_set(ctx.renderer.pipeline_layout.get(), 1, texture_set);
        *ctx.bound_texture = texture_set;
    }
    rec.bind_vertex_buffer(0, mesh->vertex.handle);
    rec.bind_index_buffer(mesh->index.handle);
    if (instanced) {
        rec.bind_vertex_buffer(1, ctx.instance_buffer->handle);
        rec.draw_indexed(range->count, batch.instance_count, range->first, 0, batch.first_instance);
    } else {
        for (const DrawInstance& record : run) {
            push(ctx, record);
            rec.draw_indexed(range->count, 1, range->first);
        }
    }
}

}  // namespace

void Renderer::record_grass(const Gfx& gfx, VkCommandBuffer cmd, const World& world,
                            std::uint32_t format, VkPipeline& memo) const {
    const zuv_graphics::Recorder rec(gfx, cmd);
    if (auto grass = world.storage<TerrainGrass>()) {
        for (auto [entity, record] : *grass) {
            if (!zuv_scene::is_active(world, entity)) continue;
            auto terrain = world.get<Terrain>(record.terrain);
            auto g = world.get<zuv_scene::GlobalTransform>(record.terrain);
            if (!terrain || !g) continue;
            const auto grid = grass_grid(*terrain, g->matrix, record.spacing);
            if (!grid) continue;
            auto heights = grass_heights.find(record.terrain);
            if (heights == grass_heights.end()) continue;
            const auto* entry = material_shaders.find(record.shader);
            if (!entry || !entry->shader) continue;
            auto pipeline = entry->shader->grass.find(format);
            if (pipeline == entry->shader->grass.end() || !pipeline->second) continue;
            rec.bind_pipeline(pipeline->second->get());
            memo = pipeline->second->get();
            rec.bind_set(pipeline_layout.get(), 3, heights->second.set);
            const Push p{g->matrix,
                         {1, 1, 1, 1},
                         {float(grid->columns), float(grid->rows), terrain->size,
                          float(terrain->resolution)},
                         {record.length, 0, 0, 0},
                         {}};
            rec.push(pipeline_layout.get(), kPushStages, p);
            rec.draw(72, grid->columns * grid->rows);
        }
    }
}

void Renderer::record_terrain(const Gfx& gfx, VkCommandBuffer cmd, const CameraView& view,
                              const DrawLists& lists, const ScenePipelines& pipelines,
                              const LightSetPipelines* lit, VkPipeline& memo) const {
    const zuv_graphics::Recorder rec(gfx, cmd);
    if (!terrain_meshes.empty() && !lists.terrain.empty()) {
        const VkPipeline pipeline = view.wireframe && pipelines.terrain_wire
                                        ? pipelines.terrain_wire.get()
                                        : (lit ? lit->terrain : pipelines.terrain).get();
        rec.bind_pipeline(pipeline);
        memo = pipeline;
        rec.bind_set(pipeline_layout.get(), 1, white_texture_set);
        for (const TerrainDraw& draw : lists.terrain) {
            auto found = terrain_meshes.find(draw.entity);
            if (found == terrain_meshes.end() || found->second.mesh.index_count == 0) continue;
            const GpuMesh& mesh = found->second.mesh;
            rec.bind_vertex_buffer(0, mesh.vertex.handle);
            rec.bind_index_buffer(mesh.index.handle);
            const Push p{draw.model, draw.color, draw.extra, draw.surface, draw.emission};
            rec.push(pipeline_layout.get(), kPushStages, p);
            rec.draw_indexed(mesh.index_count);
        }
    }
}

void Renderer::record_editor_grid(const Gfx& gfx, VkCommandBuffer cmd, const CameraView& view,
                                  const ScenePipelines& pipelines, VkPipeline& memo) const {
    const zuv_graphics::Recorder rec(gfx, cmd);
    const float s = view.grid_fade * 2.5f;
    Mat4 model;
    if (view.grid == GridPlane::XZ) {
        model = from_columns({s, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, s, 0},
                             {nearest(view.position.x), 0, nearest(view.position.z), 1});
    } else {
        const float c = std::cos(1.5707964f);
        const Mat4 translation =
            from_columns({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                         {nearest(view.position.x), nearest(view.position.y), -0.001f, 1});
        const Mat4 rotation = from_columns({1, 0, 0, 0}, {0, c, 1, 0}, {0, -1, c, 0}, {0, 0, 0, 1});
        model = translation * rotation * scale_matrix(s, 1, s);
    }
    const GpuMesh& plane = shape_meshes.at(BuiltinMesh::Plane);
    rec.bind_pipeline(pipelines.grid.get());
    memo = pipelines.grid.get();
    rec.bind_set(pipeline_layout.get(), 1, white_texture_set);
    rec.bind_vertex_buffer(0, plane.vertex.handle);
    rec.bind_index_buffer(plane.index.handle);
    const Push p{model, {1, 1, 1, 1}, {}, {}, {}};
    rec.push(pipeline_layout.get(), kPushStages, p);
    rec.draw_indexed(plane.index_count);
}

Result<std::size_t> Renderer::record_scene_pass(const Gfx& gfx, VkCommandBuffer cmd,
                                                std::uint32_t slot, const ViewTarget& target,
                                                const CameraView& view, const World& world,
                                                bool keep_depth, const ShadowMapView& shadow,
                                                ViewInputs& inputs) {
    const zuv_graphics::Recorder rec(gfx, cmd);
    // The pipelines of the target's format.
    auto made = scene_pipelines(gfx, target.format);
    if (!made) return std::unexpected(std::move(made.error()));
    ScenePipelines& pipelines = **made;
    ensure_material_pipelines(gfx, target.format);
    ensure_grass_pipelines(gfx, world, target.format);

    // The view's draw lists.
    DrawLists& lists = inputs.lists;
    const bool has_water = std::any_of(lists.blended.begin(), lists.blended.end(), is_water);

    // The depth and multisampled colour targets of the view's size.
    auto index = scene_targets_for(gfx, static_cast<VkFormat>(target.format), target.width,
                                   target.height, has_water);
    if (!index) return std::unexpected(std::move(index.error()));
    const SceneTargets& targets = scene_targets[*index];

    // Ray-traced water: water items of this view read the traced
    // radiance (emission.w) when the rays can be traced for it.
    const bool trace_water = has_water && water_rays_possible(gfx) && targets.water_radiance &&
                             prepare_water_ray_set(gfx, target.width, target.height,
                                                   targets.water_radiance->view, view, world);
    if (trace_water) {
        for (DrawItem& item : lists.blended) {
            if (is_water(item)) item.emission.w = 1.0f;
        }
    }

    // Batches; the blended instances follow the opaque ones, which the
    // view wrote into its instance buffer before the shadow map.
    BatchedDraws blended = batch_draw_items(lists.blended, false);
    const auto opaque_instances = static_cast<std::uint32_t>(inputs.opaque.instances.size());
    for (DrawBatch& batch : blended.batches) batch.first_instance += opaque_instances;
    std::vector<DrawInstance> instances = inputs.opaque.instances;
    instances.insert(instances.end(), blended.instances.begin(), blended.instances.end());

    // The blended instances into the slot's instance buffer.
    Buffer* instance_buffer = inputs.instance_buffer;
    if (instance_buffer && !blended.instances.empty()) {
        instance_buffer->write_mapped(opaque_instances * sizeof(DrawInstance),
                                      std::span<const DrawInstance>(blended.instances));
    }

    // The view's frame uniforms.
    Frame frame = inputs.frame;
    frame.ray_flags.y =
        gfx.ray_query && ray_scene_ready && ray_scene && ray_scene->tlas ? 1.0f : 0.0f;
    if (shadow.drawn) {
        frame.shadow_view_proj = shadow.light_view_proj;
        frame.light_dir.w = static_cast<float>(shadow.selector);
    }
    if (volume_result) assign_light_shadow_slots(frame, world, volume_result->channels);

    // The water set: with this view's shadow mask at binding 2 when the
    // view drew volumes.
    auto water_set = volume_water_set(gfx, *this, scene_targets[*index]);
    if (!water_set) return std::unexpected(std::move(water_set.error()));

    // Shadow-volume debug views of this view.
    const auto samples = static_cast<VkSampleCountFlagBits>(sample_count);
    const bool volume_debug = shadow_volumes && shadow_volumes->has_debug() && volume_result;
    if (volume_debug) {
        auto debug = shadow_volumes->ensure_debug_pipelines(
            gfx, static_cast<VkFormat>(target.format), kSceneDepthFormat, samples);
        if (!debug) return std::unexpected(std::move(debug.error()));
    }
    const VkDeviceSize frame_offset = slot * kFrameSlotStride;
    frame_uniforms.write_mapped(frame_offset, std::as_bytes(std::span(&frame, 1)));
    // The lit pipelines of the view's light set.
    auto lit = light_set_pipelines(gfx, pipelines, light_set_of(frame));
    if (!lit) return std::unexpected(std::move(lit.error()));

    // Clear colour, linear.
    const Vec4 clear = linear_clear(view.clear_color);

    // Barriers; depth never survives from an earlier view.
    const VkImage color_image = targets.msaa_color ? targets.msaa_color->image : target.image;
    if (targets.msaa_color) {
        gfx.transition_image(
            cmd, targets.msaa_color->image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    }
    // The source stages include the fragment shader: an earlier view of this
    // command buffer may have sampled this depth image in its post passes.
    gfx.transition_image(
        cmd, targets.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
        VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
        VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);

    // Begin rendering.
    auto color_attachment = [&](VkAttachmentLoadOp load, bool split) {
        VkRenderingAttachmentInfo a;
        if (targets.msaa_color && !split) {
            a = attachment(targets.msaa_color->view, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, load,
                           VK_ATTACHMENT_STORE_OP_DONT_CARE);
            a.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
            a.resolveImageView = target.view;
            a.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        } else {
            a = attachment(targets.msaa_color ? targets.msaa_color->view : target.view,
                           VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, load,
                           VK_ATTACHMENT_STORE_OP_STORE);
        }
        a.clearValue.color = {{clear.x, clear.y, clear.z, clear.w}};
        return a;
    };
    const VkRect2D area{{0, 0}, {target.width, target.height}};
    // With a backdrop every sample is written by the opaque geometry or by
    // the backdrop behind it before anything blends: clearing the colour
    // first would change nothing.
    bool sky = false;
    if (auto frame_sky = world.get_resource<SkyFrame>()) sky = frame_sky->active;
    const bool backdrop = view.backdrop || sky;
    VkRenderingAttachmentInfo color = color_attachment(
        backdrop ? VK_ATTACHMENT_LOAD_OP_DONT_CARE : VK_ATTACHMENT_LOAD_OP_CLEAR, has_water);
    VkRenderingAttachmentInfo depth = attachment(
        targets.depth.view, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_ATTACHMENT_LOAD_OP_CLEAR,
        keep_depth || has_water ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE);
    depth.clearValue.depthStencil = {1.0f, 0};
    auto ri = vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    ri.renderArea = area;
    ri.layerCount = 1;
    ri.colorAttachmentCount = 1;
    ri.pColorAttachments = &color;
    ri.pDepthAttachment = &depth;
    rec.begin_rendering(ri);

    // Viewport, scissor and the sets that stay bound for the pass.
    rec.set_viewport(target.width, target.height);
    const VkDescriptorSet common[2] = {frame_set, white_texture_set};
    const auto dynamic = static_cast<std::uint32_t>(frame_offset);
    rec.bind_sets(pipeline_layout.get(), 0, std::span(common, 2), std::span(&dynamic, 1));
    rec.bind_set(pipeline_layout.get(), 2, *water_set);

    // Opaque batches.
    VkDescriptorSet bound_texture = white_texture_set;
    BatchContext ctx{gfx,
                     cmd,
                     view,
                     pipelines,
                     *this,
                     inputs.resources(),
                     target.format,
                     instances,
                     instance_buffer,
                     lit_pipelines(pipelines, *lit),
                     &bound_texture};
    VkPipeline memo = VK_NULL_HANDLE;
    for (const DrawBatch& batch : inputs.opaque.batches) record_batch(ctx, batch, memo);

    if (!view.wireframe) record_grass(gfx, cmd, world, target.format, memo);
    record_terrain(gfx, cmd, view, inputs.lists, pipelines, *lit, memo);

    // The backdrop behind everything opaque: every opaque pipeline writes
    // depth, so the backdrop's depth test leaves only the samples nothing
    // covered, and the picture is the one of drawing it first.
    if (backdrop) {
        rec.bind_pipeline(pipelines.backdrop.get());
        memo = pipelines.backdrop.get();
        rec.draw(3);
    }
    if (view.grid != GridPlane::None) record_editor_grid(gfx, cmd, view, pipelines, memo);

    // Water split: the water reads the depth drawn so far while it
    // still depth-tests against it.
    if (has_water) {
        rec.end_rendering();
        // A failed trace leaves the water without ray lighting this frame.
        if (trace_water)
            trace_water_rays(gfx, cmd, *targets.water_radiance, target.width, target.height);
        gfx.transition_image(
            cmd, color_image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        gfx.transition_image(
            cmd, targets.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT,
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
            VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT,
            VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT);
        VkRenderingAttachmentInfo color2 = color_attachment(VK_ATTACHMENT_LOAD_OP_LOAD, false);
        VkRenderingAttachmentInfo depth2 = attachment(
            targets.depth.view, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
            VK_ATTACHMENT_LOAD_OP_LOAD,
            keep_depth ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE);
        ri.pColorAttachments = &color2;
        ri.pDepthAttachment = &depth2;
        rec.begin_rendering(ri);
        rec.bind_set(pipeline_layout.get(), 2, *water_set);
    }

    // Blended batches, in drawing order.
    memo = VK_NULL_HANDLE;
    bound_texture = VK_NULL_HANDLE;
    for (const DrawBatch& batch : blended.batches) record_batch(ctx, batch, memo);

    // Shadow-volume debug views.
    if (volume_debug) {
        shadow_volumes->draw_debug(gfx, cmd, static_cast<VkFormat>(target.format), samples,
                                   mat4_mul(view));
    }

    // After water the depth goes back to its attachment layout.
    rec.end_rendering();
    if (has_water) {
        gfx.transition_image(
            cmd, targets.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT,
            VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
            VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT,
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT);
    }
    return *index;
}

}  // namespace zuv_render
