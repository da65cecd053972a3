// Renderer::prepare_frame: once per frame, before any view is recorded, the
// GPU copies of the world are brought up to date. Nothing here records draw
// commands; failures are logged or put on the Console and the frame goes on.

#include <functional>
#include <set>

#include "zuv_base/log.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/material.hpp"
#include "zuv_graphics/recorder.hpp"
#include "zuv_render/detail/ray_water.hpp"
#include "zuv_render/detail/scene_pass.hpp"
#include "zuv_render/detail/vulkan_shadow.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_render_frame/shape_mesh.hpp"

namespace zuv_render {

using zuv_gamesys::terrain::Terrain;
using zuv_graphics::MemoryPlacement;
using zuv_graphics::vk_struct;

// Runs the frame's updates in a fixed order. Terrain and deformed mesh entries are current before
// ray_water_ prepares its scene, and the project's files follow. The caches filled here share one
// pattern: entries the world no longer backs are dropped, and those missing or out of date are
// built. A failed build stores nothing new, so the same work is tried again on the next frame.
// Keep a step that fills a cache ahead of the steps that read it.
void Renderer::prepare_frame(const Gfx& gfx, World& world) {
    ray_water_->prepare_description(world);
    prepare_terrain_meshes(gfx, world);
    prepare_grass_heights(gfx, world);
    frame_counter += 1;
    prepare_deformed_meshes(gfx, world);
    ray_water_->prepare_scene(world);
    ray_water_->prepare_buffers();
    prepare_project_files(gfx, world);
    prepare_interface(gfx, world);
}

// Brings terrain_meshes in line with the world by content hash. An edited terrain is handled as a
// removal plus an addition: if the entry holds hash 7 and the terrain now hashes to 9, the entry
// is retired in the first half and rebuilt in the second. If that rebuild fails, the terrain has
// no mesh until a later frame succeeds.
void Renderer::prepare_terrain_meshes(const Gfx& gfx, const World& world) {
    std::vector<std::pair<Entity, std::uint64_t>> current;
    if (auto terrains = world.storage<Terrain>()) {
        for (auto [entity, terrain] : *terrains)
            current.emplace_back(entity, terrain.content_hash());
    }
    // Stale entities are gathered first because extracting an entry while looping over the same
    // map would invalidate the loop's iterator.
    std::vector<Entity> stale;
    for (const auto& [entity, entry] : resources_.terrain_meshes) {
        bool kept = false;
        for (const auto& [e, hash] : current) kept = kept || (e == entity && hash == entry.hash);
        if (!kept) stale.push_back(entity);
    }
    // Frames still on the GPU may draw the stale meshes.
    for (Entity entity : stale)
        retire_mesh(gfx, std::move(resources_.terrain_meshes.extract(entity).mapped().mesh));
    for (const auto& [entity, hash] : current) {
        // Whatever survived the stale pass already matches the current hash, so presence alone is
        // enough to skip the rebuild.
        if (resources_.terrain_meshes.contains(entity)) continue;
        auto terrain = world.get<Terrain>(entity);
        // A terrain read from a damaged scene may be too small or miss
        // heights; it gets no mesh (and is looked at again next frame).
        if (!terrain || !terrain_mesh_buildable(*terrain)) continue;
        TerrainMesh built = build_terrain_mesh(*terrain);
        auto mesh = upload_mesh(gfx, std::as_bytes(std::span(built.vertices)),
                                static_cast<std::uint32_t>(built.vertices.size()), built.indices,
                                "terrain", resources_.ray_tracing_buffers);
        if (!mesh) {
            zuv_base::log_error(kRenderLogTarget, "terrain mesh: {}", mesh.error().text());
            continue;
        }
        resources_.terrain_meshes.emplace(entity, TerrainMeshEntry{hash, std::move(*mesh)});
    }
}

// Keeps one height buffer and descriptor set per terrain that grass grows on. Entries are keyed by
// the terrain's entity, not the grass's, so several grass records on one terrain share them. An
// entry goes when its last grass record goes, when the terrain is gone or when the terrain's hash
// changes.
void Renderer::prepare_grass_heights(const Gfx& gfx, const World& world) {
    std::map<Entity, std::uint64_t> wanted;
    if (auto grass = world.storage<TerrainGrass>()) {
        for (auto [entity, record] : *grass) {
            // The first record naming a terrain settles its hash; later ones skip hashing the same
            // heights again.
            if (wanted.contains(record.terrain)) continue;
            if (auto terrain = world.get<Terrain>(record.terrain))
                wanted.emplace(record.terrain, terrain->content_hash());
        }
    }
    std::vector<Entity> stale;
    for (const auto& [entity, entry] : resources_.grass_heights) {
        auto found = wanted.find(entity);
        if (found == wanted.end() || found->second != entry.hash) stale.push_back(entity);
    }
    // Unlike the terrain meshes, which are retired, the set and buffer are freed on the spot, so
    // frames still on the GPU must finish first. One wait covers the whole batch, and frames with
    // nothing stale do not stall.
    if (!stale.empty()) {
        gfx.wait_idle();
        for (Entity entity : stale) {
            auto node = resources_.grass_heights.extract(entity);
            (void)zuv_graphics::free_set(gfx, resources_.descriptor_pool.get(), node.mapped().set);
            gfx.destroy_buffer(node.mapped().heights);
        }
    }
    for (const auto& [entity, hash] : wanted) {
        if (resources_.grass_heights.contains(entity)) continue;
        auto terrain = world.get<Terrain>(entity);
        // The heights must cover the full grid: a resolution of 3 needs at least 9 values. The
        // product is formed in size_t so that a large resolution cannot wrap around and pass the
        // test.
        if (!terrain || terrain->resolution < 2 ||
            terrain->heights.size() < std::size_t{terrain->resolution} * terrain->resolution) {
            continue;
        }
        const std::span<const float> heights(terrain->heights);
        // The whole height list is copied, including values past the grid. A 257 x 257 terrain
        // with no extras takes 66049 floats, or 264196 bytes.
        const VkDeviceSize n = heights.size_bytes();
        Buffer staging;
        Buffer device;
        // Shared by the error exits below, which reach it in different states: both buffers may
        // still be default-constructed, or staging may already be destroyed when the set
        // allocation fails. destroy_buffer must therefore accept either.
        auto fail = [&](const zuv_base::Error& error) {
            gfx.destroy_buffer(staging);
            gfx.destroy_buffer(device);
            zuv_base::log_error(kRenderLogTarget, "terrain grass heights: {}", error.text());
        };
        auto made_staging = gfx.create_buffer(n, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                              MemoryPlacement::Upload, "staging");
        if (!made_staging) {
            fail(made_staging.error());
            continue;
        }
        staging = std::move(*made_staging);
        staging.write_mapped(0, heights);
        auto made_device = gfx.create_buffer(
            n, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            MemoryPlacement::DeviceLocal, "grass heights");
        if (!made_device) {
            fail(made_device.error());
            continue;
        }
        device = std::move(*made_device);
        // The staging buffer is destroyed right after this call, so the copy must have finished on
        // the GPU by the time it returns.
        auto copied = gfx.submit_one_time([&](VkCommandBuffer cmd) {
            VkBufferCopy region{0, 0, n};
            zuv_graphics::Recorder(gfx, cmd).copy_buffer(staging.handle, device.handle,
                                                         std::span(&region, 1));
        });
        if (!copied) {
            fail(copied.error());
            continue;
        }
        gfx.destroy_buffer(staging);
        auto sets = allocate_descriptor_sets(gfx, resources_.descriptor_pool.get(),
                                             resources_.grass_set_layout.get(), 1);
        if (!sets) {
            fail(sets.error());
            continue;
        }
        // The descriptor write points at this local, so it has to stay alive until write_sets has
        // run.
        VkDescriptorBufferInfo info{device.handle, 0, device.size};
        const VkWriteDescriptorSet write = zuv_graphics::descriptor_write(
            sets->front(), 0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &info);
        zuv_graphics::write_sets(gfx, std::span(&write, 1));
        // Moving the buffer into the entry keeps its Vulkan handle, so the set written above stays
        // valid. From here the entry holds both, and the stale pass above releases them.
        resources_.grass_heights.emplace(entity,
                                         GrassHeightsEntry{hash, sets->front(), std::move(device)});
    }
}

void Renderer::retire_mesh(const Gfx& gfx, GpuMesh mesh) {
    // Frames still on the GPU may draw it.
    gfx.retire(std::move(mesh));
}

// Mirrors the Deformed resource on the GPU, comparing generations instead of content. Meshes whose
// entity has left the resource, or all of them when there is no resource, are retired first. A
// changed mesh is uploaded before its predecessor is let go, so after a failed upload the entity
// keeps the older mesh.
void Renderer::prepare_deformed_meshes(const Gfx& gfx, const World& world) {
    auto deformed = world.get_resource<Deformed>();
    for (auto it = resources_.deformed_meshes.begin(); it != resources_.deformed_meshes.end();) {
        if (deformed && deformed->meshes.contains(it->first)) {
            ++it;
            continue;
        }
        retire_mesh(gfx, std::move(it->second.mesh));
        it = resources_.deformed_meshes.erase(it);
    }
    if (!deformed) return;
    for (const auto& [entity, source] : deformed->meshes) {
        if (auto held = resources_.deformed_meshes.find(entity);
            held != resources_.deformed_meshes.end() && held->second.version == source.generation) {
            continue;
        }
        if (source.vertices.empty()) continue;
        const std::size_t n = source.vertices.size();
        Result<GpuMesh> mesh;
        bool coloured = false;
        if (!source.colors) {
            // The vertices already come in triangle order, so the index list just counts 0, 1, 2
            // and so on.
            std::vector<std::uint32_t> indices(n);
            for (std::size_t i = 0; i < n; ++i) indices[i] = static_cast<std::uint32_t>(i);
            mesh = upload_mesh(gfx, std::as_bytes(std::span(source.vertices)),
                               static_cast<std::uint32_t>(n), indices, "deformed",
                               resources_.ray_tracing_buffers);
        } else {
            // A colour list shorter than the vertex list gives fewer coloured
            // vertices; only whole triangles of those are indexed, so no
            // index reaches past the uploaded vertices.
            const std::size_t m = std::min(n, source.colors->size());
            std::vector<TerrainVertex> vertices(m);
            for (std::size_t i = 0; i < m; ++i) {
                const MeshVertex& v = source.vertices[i];
                const Vec3 c = (*source.colors)[i];
                vertices[i] = {v.position, v.normal, v.uv, {c.x, c.y, c.z}};
            }
            // Rounds down to whole triangles: with 8 coloured vertices, 8 - 8 % 3 leaves 6 indices
            // and the last two vertices are uploaded but not drawn. With 2 there are no indices
            // and the upload is skipped.
            std::vector<std::uint32_t> indices(m - m % 3);
            for (std::size_t i = 0; i < indices.size(); ++i)
                indices[i] = static_cast<std::uint32_t>(i);
            if (indices.empty()) continue;
            mesh =
                upload_mesh(gfx, std::as_bytes(std::span(vertices)), static_cast<std::uint32_t>(m),
                            indices, "deformed", resources_.ray_tracing_buffers);
            coloured = true;
        }
        if (!mesh) {
            zuv_base::log_error(kRenderLogTarget, "deformed mesh: {}", mesh.error().text());
            continue;
        }
        // Storing the generation is what lets the next frame skip this mesh. The coloured flag
        // records that the buffer holds TerrainVertex data rather than MeshVertex data.
        DeformedMeshEntry entry{std::move(*mesh), source.generation, coloured};
        if (auto held = resources_.deformed_meshes.find(entity);
            held != resources_.deformed_meshes.end()) {
            retire_mesh(gfx, std::move(held->second.mesh));
            held->second = std::move(entry);
        } else {
            resources_.deformed_meshes.emplace(entity, std::move(entry));
        }
    }
}

// Updates what depends on the open project, in the order material shaders, imported models, shadow
// volumes, textures. The caches decide what to load or drop; the small ops structs filled in here
// give them the GPU calls for it.
void Renderer::prepare_project_files(const Gfx& gfx, World& world) {
    auto wait_idle = [&gfx] { gfx.wait_idle(); };
    MaterialShaderOps<MaterialShader> shader_ops;
    shader_ops.create = [&gfx](std::string_view,
                               std::span<const std::uint8_t> bytes) -> Result<MaterialShader> {
        auto words = zuv_graphics::prepare_material_spirv(std::as_bytes(bytes));
        if (!words) return std::unexpected(std::move(words.error()));
        auto module = gfx.create_shader_module_from_words(*words);
        if (!module) return std::unexpected(std::move(module.error()));
        MaterialShader shader;
        shader.module = zuv_graphics::ShaderModule(gfx, *module);
        return shader;
    };
    shader_ops.release = [&gfx](MaterialShader& shader) { clear_material_pipelines(shader, gfx); };
    shader_ops.wait_idle = wait_idle;

    // A rebuilt volume state takes the masks the scene targets' water sets
    // name.
    const std::function<void()> forget_masks = [this] { scene_pass_->forget_volume_masks(); };
    // The project is copied out so that the handle on the world's resource is released before the
    // world is passed on as mutable.
    std::optional<ProjectResources> project;
    if (auto held = world.get_resource<zuv_resource::Resources>()) project = held->resources;
    if (!project) {
        // No project: volumes without imported casters, no water ray data,
        // no material shaders.
        volume_shadows_->prepare(gfx, world, nullptr, forget_masks);
        ray_water_->forget_description();
        resources_.material_shaders.clear_for_no_project(shader_ops);
        return;
    }
    // Shaders and textures are given the same time, so both checks in a frame agree on what now
    // is.
    const auto now = CheckClock::now();
    resources_.material_shaders.update(world, *project, now, shader_ops);

    ImportedModelOps<GpuMesh> model_ops;
    model_ops.upload = [this, &gfx](const LoadedModel& model) {
        return upload_mesh(gfx, std::as_bytes(std::span(model.vertices)),
                           static_cast<std::uint32_t>(model.vertices.size()), model.indices,
                           "imported mesh", resources_.ray_tracing_buffers);
    };
    // Destroys the mesh at once instead of retiring it, so the GPU must be idle beforehand;
    // wait_idle is passed along for that.
    model_ops.release = [&gfx](GpuMesh& mesh) { destroy_mesh(gfx, mesh); };
    model_ops.wait_idle = wait_idle;
    resources_.imported_models.update(world, *project, model_ops);

    // Placed after the model update so that casters are gathered against this frame's imported
    // models.
    volume_shadows_->prepare(gfx, world, &*project, forget_masks);

    TextureOps<GpuTexture> texture_ops;
    texture_ops.create = [this, &gfx](std::string_view path,
                                      const zuv_resource::Image& image) -> Result<GpuTexture> {
        // Four values per pixel are required: a 64 x 32 image must hold exactly 8192. A mismatch
        // is refused before the upload reads the pixels.
        if (image.pixels.size() != std::size_t{image.width} * image.height * 4) {
            return zuv_base::fail("texture data size mismatch");
        }
        auto made = gfx.create_texture(image.width, image.height,
                                       std::as_bytes(std::span(image.pixels)), true, path);
        if (!made) return std::unexpected(std::move(made.error()));
        auto set = resources_.create_texture_set(gfx, made->view);
        if (!set) {
            // No GpuTexture exists yet to carry the image to release, so it has to be destroyed
            // here.
            gfx.destroy_image(*made);
            return std::unexpected(std::move(set.error()));
        }
        return GpuTexture{std::move(*made), *set};
    };
    texture_ops.release = [this, &gfx](GpuTexture& texture) {
        if (texture.set)
            (void)zuv_graphics::free_set(gfx, resources_.descriptor_pool.get(), texture.set);
        // Clearing the handle keeps a second release from freeing the same set again.
        texture.set = VK_NULL_HANDLE;
        gfx.destroy_image(texture.image);
    };
    texture_ops.wait_idle = wait_idle;
    resources_.textures.follow_project_root(project->root(), texture_ops);

    DrawSources sources;
    sources.resources = &*project;
    sources.models = &resources_.imported_models;
    std::vector<std::string> list;
    {
        auto ui = world.get_resource<UiFrame>();
        // Joins the paths the world uses with those of the interface, if there is a UiFrame. The
        // sources point at the model cache updated above, so paths are collected against this
        // frame's models. The block ends the UiFrame handle before the textures update takes the
        // world.
        list = frame_texture_list(collect_texture_paths(world, sources), ui ? &*ui : nullptr);
    }
    resources_.textures.update(world, *project, list, now, texture_ops);
}

}  // namespace zuv_render
