/*
 * Builds and tears down the GPU objects that the render passes share, and answers their lookups
 * for meshes, models and texture sets. Creation runs as a fixed chain of steps in which later ones
 * use what earlier ones stored: the layouts feed the pipeline layout and the sets, and the pool
 * and sampler feed the texture sets. A failing step ends the chain with its error and leaves the
 * finished objects in the members, where release() clears them. The lookups only read the members
 * and report a missing entry as a null mesh or as the white texture's set. The free functions hold
 * the buffer usage bits, the index range checks and the upload and layout helpers that the steps
 * build on.
 */
#include "zuv_render/frame_resources.hpp"

#include <fmt/format.h>

#include <cstring>

#include "zuv_base/log.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_render/detail/builtin_shader.hpp"
#include "zuv_render_frame/shape_mesh.hpp"

namespace zuv_render {

using zuv_graphics::vk_fail;
using zuv_graphics::vk_struct;

VkBufferUsageFlags mesh_vertex_usage(bool ray_tracing) {
    VkBufferUsageFlags usage =
        VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (ray_tracing) {
        // Acceleration structure builds take their geometry by device address, so a buffer needs
        // both bits before a build can read it. Usage is fixed when a buffer is created, which is
        // why the choice is made at upload time.
        usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT |
                 VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    }
    return usage;
}

VkBufferUsageFlags mesh_index_usage(bool ray_tracing) {
    VkBufferUsageFlags usage =
        VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (ray_tracing) {
        // The index buffer needs the same pair as the vertex buffer, since a build over indexed
        // triangles reads both through device addresses.
        usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT |
                 VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    }
    return usage;
}

std::optional<IndexRange> draw_index_range(std::optional<std::uint32_t> index_count,
                                           std::uint32_t first, std::uint32_t mesh_indices,
                                           bool whole) {
    // A whole draw ignores both index_count and first, so a stale range on the item cannot make it
    // fail; only a mesh without indices gives no range.
    if (whole)
        return mesh_indices == 0 ? std::nullopt
                                 : std::optional<IndexRange>(IndexRange{mesh_indices, 0});
    const std::uint32_t count = index_count.value_or(mesh_indices);
    // The order of the tests matters: first is compared before the subtraction, which would
    // otherwise wrap around in unsigned arithmetic and let a bad range through. With 36 mesh
    // indices, a count of 6 from 30 leaves exactly 6 and passes; the same count from 31 leaves 5
    // and is refused. Comparing against the remainder also avoids the overflow that first + count
    // could cause.
    if (first > mesh_indices || count > mesh_indices - first || count == 0) return std::nullopt;
    return IndexRange{count, first};
}

// Dispatches on the kind of key the variant holds. Shape and deformed results point straight into
// this object's maps, so they stay valid only until that entry is erased or release() clears the
// map. A null mesh means there is nothing to draw, and callers must test for it.
DrawMesh FrameResources::find_draw_mesh(const MeshKey& key, const ProjectResources* project) const {
    if (const auto* b = std::get_if<BuiltinKey>(&key)) {
        auto found = shape_meshes.find(b->kind);
        return {found == shape_meshes.end() ? nullptr : &found->second, false};
    }
    if (const auto* imported = std::get_if<ImportedKey>(&key)) {
        // Imported models are looked up through the project's resources, so without a project
        // there is nothing to search.
        if (!project) return {};
        const auto* loaded = imported_models.find_loaded(*project, imported->path);
        return {loaded ? &loaded->mesh : nullptr, false};
    }
    if (const auto* d = std::get_if<DeformedKey>(&key)) {
        auto found = deformed_meshes.find(d->entity);
        if (found == deformed_meshes.end()) return {};
        // This is the one branch that can report coloured vertices; the flag travels with the mesh
        // because it decides which vertex layout the draw must assume.
        return {&found->second.mesh, found->second.coloured};
    }
    return {};  // water
}

// The vertices arrive as raw bytes so that different vertex layouts can share this function. The
// vertex count therefore cannot be worked out here and must match the data the caller passes,
// while the index count comes from the span itself.
Result<GpuMesh> upload_mesh(const Gfx& gfx, std::span<const std::byte> vertices,
                            std::uint32_t vertex_count, std::span<const std::uint32_t> indices,
                            std::string_view label, bool ray_tracing) {
    GpuMesh mesh;
    auto vb = gfx.upload_bytes(mesh_vertex_usage(ray_tracing), vertices, label);
    if (!vb) return std::unexpected(std::move(vb.error()));
    auto ib = gfx.upload_buffer(mesh_index_usage(ray_tracing), indices, label);
    if (!ib) {
        // The vertex buffer already exists at this point and has not reached a mesh yet, so it is
        // given back here before the index buffer's error is returned.
        gfx.destroy_buffer(*vb);
        return std::unexpected(std::move(ib.error()));
    }
    mesh.vertex = std::move(*vb);
    mesh.index = std::move(*ib);
    mesh.vertex_count = vertex_count;
    mesh.index_count = static_cast<std::uint32_t>(indices.size());
    return mesh;
}

void destroy_mesh(const Gfx& gfx, GpuMesh& mesh) {
    gfx.destroy_buffer(mesh.vertex);
    gfx.destroy_buffer(mesh.index);
}

Result<std::vector<VkDescriptorSet>> allocate_descriptor_sets(const Gfx& gfx, VkDescriptorPool pool,
                                                              VkDescriptorSetLayout layout,
                                                              std::uint32_t count) {
    return zuv_graphics::allocate_sets(gfx, pool, layout, count);
}

namespace {}  // namespace

Result<zuv_graphics::DescriptorSetLayout> make_sequential_set_layout(
    const Gfx& gfx,
    std::initializer_list<std::pair<VkDescriptorType, VkShaderStageFlags>> bindings) {
    std::vector<VkDescriptorSetLayoutBinding> list;
    std::uint32_t n = 0;
    for (const auto& [type, stages] : bindings) {
        VkDescriptorSetLayoutBinding b{};
        // The position in the list is the binding number the shader sees, so reordering a caller's
        // list renumbers its bindings. The texture layout lists an image and then a sampler, which
        // become bindings 0 and 1, the numbers create_texture_set writes to.
        b.binding = n++;
        b.descriptorType = type;
        b.descriptorCount = 1;
        b.stageFlags = stages;
        list.push_back(b);
    }
    auto info = vk_struct<VkDescriptorSetLayoutCreateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    info.bindingCount = static_cast<std::uint32_t>(list.size());
    // The create info only points at the vector's storage, so the list must stay alive and
    // unchanged until the layout has been made.
    info.pBindings = list.data();
    return zuv_graphics::make_set_layout(gfx, info);
}

namespace {

constexpr VkShaderStageFlags kVF = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
constexpr VkShaderStageFlags kF = VK_SHADER_STAGE_FRAGMENT_BIT;

// The frame set: the frame uniforms, the shadow map and its immutable
// gather sampler at binding 3, and with ray queries the scene's top-level
// structure at binding 2, partially bound.
Result<zuv_graphics::DescriptorSetLayout> make_frame_layout(const Gfx& gfx,
                                                            const VkSampler* shadow_sampler) {
    // The acceleration structure stands last although its binding number is 2, so that a count of
    // 3 cuts it off on devices without ray queries. Binding 3 carries its sampler in the layout
    // itself, so no descriptor write is needed for it.
    const VkDescriptorSetLayoutBinding bindings[4] = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, kVF, nullptr},
        {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, kF, nullptr},
        {3, VK_DESCRIPTOR_TYPE_SAMPLER, 1, kF, shadow_sampler},
        {2, VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR, 1, kF, nullptr},
    };
    // Flags match the bindings by array position, not by binding number: the fourth flag belongs
    // to the fourth entry, which is binding 2. Reordering one array means reordering the other.
    const VkDescriptorBindingFlags flags[4] = {0, 0, 0, VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT};
    const std::uint32_t count = gfx.ray_query ? 4 : 3;
    auto flag_info = vk_struct<VkDescriptorSetLayoutBindingFlagsCreateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO);
    flag_info.bindingCount = count;
    flag_info.pBindingFlags = flags;
    auto info = vk_struct<VkDescriptorSetLayoutCreateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    // The only nonzero flag belongs to the ray query entry, so the flags structure is chained only
    // when that entry is counted.
    if (gfx.ray_query) info.pNext = &flag_info;
    info.bindingCount = count;
    info.pBindings = bindings;
    return zuv_graphics::make_set_layout(gfx, info);
}

}  // namespace

FrameResources::FrameResources()
    : material_shaders(CheckClock::now()), textures(CheckClock::now()) {}

// The device features are copied first because later steps read them: upload_builtin_shapes takes
// its buffer usages from ray_tracing_buffers.
Result<void> FrameResources::create(const Gfx& gfx) {
    sample_count = gfx.msaa_samples;
    ray_pipeline_absent = !gfx.ray_tracing_pipeline;
    fill_mode_non_solid = gfx.fill_mode_non_solid;
    ray_tracing_buffers = gfx.ray_tracing_pipeline;
    for (auto step :
         {&FrameResources::create_builtin_module, &FrameResources::create_set_layouts,
          &FrameResources::create_pipeline_layout, &FrameResources::create_pool_and_sampler,
          &FrameResources::create_frame_uniforms, &FrameResources::upload_builtin_shapes,
          &FrameResources::create_white_texture}) {
        // The list above is in dependency order. The pipeline layout needs the four set layouts,
        // the frame set needs its layout and the pool, and the white texture's set needs the
        // texture layout, the pool and the shared sampler, so a new step must come after
        // everything it reads.
        if (auto made = (this->*step)(gfx); !made) return made;
    }
    return {};
}

Result<void> FrameResources::create_builtin_module(const Gfx& gfx) {
    // The program, specialised for the device; one module for every entry.
    const std::string text =
        specialise_builtin_program(builtin_program_text(), gfx.msaa_samples, gfx.ray_query);
    auto module = gfx.create_shader_module(text, kBuiltinLabel);
    if (!module) return std::unexpected(std::move(module.error()));
    // From here the wrapper owns the raw handle, and release() destroys it by resetting the
    // member.
    builtin_module = zuv_graphics::ShaderModule(gfx, *module);
    return {};
}

Result<void> FrameResources::create_set_layouts(const Gfx& gfx) {
    // Frame, texture, grass and water (the ray pass makes its own). With
    // ray queries the frame set also holds the
    // scene's top-level structure, partially bound: frames without a ray
    // scene never write it.
    auto keep = [](Result<zuv_graphics::DescriptorSetLayout> made,
                   zuv_graphics::DescriptorSetLayout& slot) -> Result<void> {
        // Passes an error on and leaves the slot untouched; otherwise the layout moves into its
        // member, which then owns it.
        if (!made) return std::unexpected(std::move(made.error()));
        slot = std::move(*made);
        return {};
    };
    // The sampler has to exist before the frame layout, because the layout takes the handle in as
    // an immutable sampler.
    auto made_sampler = zuv_graphics::make_sampler(
        gfx,
        zuv_graphics::sampler_info(VK_FILTER_NEAREST, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, 0.0f));
    if (!made_sampler) return std::unexpected(std::move(made_sampler.error()));
    shadow_sampler = std::move(*made_sampler);
    // A local copy gives the handle an address that stays valid while make_frame_layout builds its
    // layout.
    const VkSampler gather = shadow_sampler.get();
    if (auto kept = keep(make_frame_layout(gfx, &gather), frame_set_layout); !kept) return kept;
    auto texture_layout = make_sequential_set_layout(
        gfx, {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kF}, {VK_DESCRIPTOR_TYPE_SAMPLER, kF}});
    if (auto kept = keep(std::move(texture_layout), texture_set_layout); !kept) return kept;
    auto grass_layout = make_sequential_set_layout(
        gfx, {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, VK_SHADER_STAGE_VERTEX_BIT}});
    if (auto kept = keep(std::move(grass_layout), grass_set_layout); !kept) return kept;
    auto water_layout = make_sequential_set_layout(gfx, {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kF},
                                                         {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kF},
                                                         {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kF}});
    return keep(std::move(water_layout), water_set_layout);
}

Result<void> FrameResources::create_pipeline_layout(const Gfx& gfx) {
    // Shared by every built-in and material pipeline.
    const VkDescriptorSetLayout sets[] = {frame_set_layout.get(), texture_set_layout.get(),
                                          water_set_layout.get(), grass_set_layout.get()};
    // One range covers both stages. Vulkan requires a push to name every stage of the range it
    // touches, so passes using this layout must push with the vertex and fragment bits together.
    VkPushConstantRange push{kVF, 0, sizeof(Push)};
    auto pli = vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    // This must equal the length of the array above, whose order fixes the set numbers: frame 0,
    // texture 1, water 2 and grass 3.
    pli.setLayoutCount = 4;
    pli.pSetLayouts = sets;
    pli.pushConstantRangeCount = 1;
    pli.pPushConstantRanges = &push;
    auto layout = zuv_graphics::make_pipeline_layout(gfx, pli);
    if (!layout) return std::unexpected(std::move(layout.error()));
    pipeline_layout = std::move(*layout);
    return {};
}

Result<void> FrameResources::create_pool_and_sampler(const Gfx& gfx) {
    // Acceleration-structure descriptors exist only on devices with one of
    // the ray paths; elsewhere the type is not a valid pool size.
    const VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1},
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 608},
        {VK_DESCRIPTOR_TYPE_SAMPLER, 513},
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 514},
        {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 4},
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2},
        {VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR, 2},
    };
    const bool ray_paths = gfx.ray_tracing_pipeline || gfx.ray_query;
    auto dpi = vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    // Lets single sets be freed back to the pool while it lives, instead of only all at once by a
    // reset or by destroying it.
    dpi.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    dpi.maxSets = 1056;
    // The acceleration structure entry is last in the array so that it can be dropped by
    // shortening the count: 7 sizes with a ray path, 6 without. A new size must go above it.
    dpi.poolSizeCount = static_cast<std::uint32_t>(std::size(sizes)) - (ray_paths ? 0 : 1);
    dpi.pPoolSizes = sizes;
    auto pool = zuv_graphics::make_descriptor_pool(gfx, dpi);
    if (!pool) return std::unexpected(std::move(pool.error()));
    descriptor_pool = std::move(*pool);

    // The shared texture sampler, filtered and repeating, which create_texture_set writes into
    // each set it makes.
    auto made = zuv_graphics::make_sampler(
        gfx, zuv_graphics::sampler_info(VK_FILTER_LINEAR, VK_SAMPLER_ADDRESS_MODE_REPEAT, 1000.0f));
    if (!made) return std::unexpected(std::move(made.error()));
    sampler = std::move(*made);
    return {};
}

Result<void> FrameResources::create_frame_uniforms(const Gfx& gfx) {
    // The buffer and the frame set's binding 0.
    auto uniforms =
        gfx.create_buffer(kFrameUniformsSize, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                          zuv_graphics::MemoryPlacement::Upload, "frame uniforms", false);
    if (!uniforms) return std::unexpected(std::move(uniforms.error()));
    frame_uniforms = std::move(*uniforms);

    auto frame_sets =
        allocate_descriptor_sets(gfx, descriptor_pool.get(), frame_set_layout.get(), 1);
    if (!frame_sets) return std::unexpected(std::move(frame_sets.error()));
    frame_set = frame_sets->front();
    // The range spans one record, not the whole buffer, and the dynamic offset given at bind time
    // selects which. For the view in slot 2 the scene record is at 2048, the shadow-map record at
    // 8192 + 2048 = 10240 and the volume record at 16384 + 2048 = 18432.
    VkDescriptorBufferInfo bi{frame_uniforms.handle, 0, sizeof(Frame)};
    const VkWriteDescriptorSet write = zuv_graphics::descriptor_write(
        frame_set, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, &bi);
    // Only binding 0 is written here. The shadow map and the ray scene's structure do not exist
    // yet at this step.
    zuv_graphics::write_sets(gfx, std::span(&write, 1));
    return {};
}

Result<void> FrameResources::upload_builtin_shapes(const Gfx& gfx) {
    // The kind number serves three purposes: it selects the shape to build, indexes the name table
    // and is cast to the map key, so all three must keep the same order.
    for (std::uint8_t kind = 0; kind <= 6; ++kind) {
        ShapeMesh shape = build_shape_mesh(kind);
        const auto name = zuv_gamesys::builtin_mesh_names[kind];
        auto mesh = upload_mesh(gfx, std::as_bytes(std::span(shape.vertices)),
                                static_cast<std::uint32_t>(shape.vertices.size()), shape.indices,
                                name, ray_tracing_buffers);
        if (!mesh) return std::unexpected(std::move(mesh.error()));
        shape_meshes.emplace(static_cast<BuiltinMesh>(kind), std::move(*mesh));
        // The caster mesh has its own vertices and indices, since welding can change both; its
        // vertex count is taken from the welded shape and not from the drawn one.
        const ShapeMesh welded = weld_positions(shape);
        auto caster = upload_mesh(gfx, std::as_bytes(std::span(welded.vertices)),
                                  static_cast<std::uint32_t>(welded.vertices.size()),
                                  welded.indices, fmt::format("{} caster", name), false);
        // A failure part way through leaves the shapes already stored in the maps, where release()
        // clears them.
        if (!caster) return std::unexpected(std::move(caster.error()));
        shape_caster_meshes.emplace(static_cast<BuiltinMesh>(kind), std::move(*caster));
    }
    return {};
}

Result<void> FrameResources::create_white_texture(const Gfx& gfx) {
    // A 1 x 1 texture and its set, for items without one.
    const std::byte white[4] = {std::byte{255}, std::byte{255}, std::byte{255}, std::byte{255}};
    auto texture = gfx.create_texture(1, 1, white, true, "white");
    if (!texture) return std::unexpected(std::move(texture.error()));
    white_texture = std::move(*texture);
    // Works only once the pool, the texture set layout and the shared sampler exist, which is why
    // this step runs last.
    auto set = create_texture_set(gfx, white_texture.view);
    if (!set) return std::unexpected(std::move(set.error()));
    white_texture_set = *set;
    return {};
}

// Each call takes a new set from the shared pool and keeps no record of it, so the caller must
// store the handle. The view is referenced and not owned: its image has to outlive any use of the
// set.
Result<VkDescriptorSet> FrameResources::create_texture_set(const Gfx& gfx, VkImageView view) const {
    auto sets = allocate_descriptor_sets(gfx, descriptor_pool.get(), texture_set_layout.get(), 1);
    if (!sets) return std::unexpected(std::move(sets.error()));
    VkDescriptorSet set = sets->front();
    // A sampled-image descriptor ignores the sampler field. The layout named here is a promise
    // that the image is in it whenever a shader reads through the set.
    VkDescriptorImageInfo image{VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    // A sampler descriptor uses only the sampler field, so the view is null and the layout has no
    // meaning.
    VkDescriptorImageInfo samp{sampler.get(), VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
    const VkWriteDescriptorSet writes[2] = {
        zuv_graphics::descriptor_write(set, 0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, &image),
        zuv_graphics::descriptor_write(set, 1, VK_DESCRIPTOR_TYPE_SAMPLER, &samp)};
    zuv_graphics::write_sets(gfx, std::span(writes, 2));
    return set;
}

const LoadedModel* FrameResources::model_for_path(const ProjectResources& resources,
                                                  std::string_view path) const {
    return imported_models.model_for_path(resources, path);
}

void FrameResources::release() {
    // Ends this object's hold on the flag before anything is torn down, so the flag is given up
    // well before the pool itself is reset below.
    pool_alive.reset();
    // The caches: every entry owns its buffers, images, modules and
    // pipelines; their descriptor sets go with the pool.
    material_shaders.entries().clear();
    terrain_meshes.clear();
    grass_heights.clear();
    deformed_meshes.clear();
    imported_models.entries().clear();
    shape_meshes.clear();
    shape_caster_meshes.clear();
    textures.textures().clear();
    white_texture = Image{};
    // The objects every frame uses; the pool frees every set still
    // allocated from it.
    frame_uniforms = Buffer{};
    // The handles are only cleared, not freed one by one, because destroying the pool frees its
    // sets. Clearing them keeps a stale handle from being read after the release.
    frame_set = white_texture_set = VK_NULL_HANDLE;
    sampler.reset();
    descriptor_pool.reset();
    pipeline_layout.reset();
    for (auto* layout :
         {&frame_set_layout, &texture_set_layout, &water_set_layout, &grass_set_layout}) {
        layout->reset();
    }
    // Goes after the layouts because the frame set layout holds it as an immutable sampler.
    shadow_sampler.reset();
    builtin_module.reset();
}

// An empty path and a path without a loaded texture both end at the white set, so an item can
// always bind set 1 the same way once create() has succeeded. After release() the fallback is a
// null handle.
VkDescriptorSet FrameResources::texture_set_or_white(const std::string& path) const {
    if (!path.empty()) {
        if (const GpuTexture* t = textures.find(path)) return t->set;
    }
    return white_texture_set;
}

}  // namespace zuv_render
