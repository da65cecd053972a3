/*
 * Builds the graphics pipelines that scene views draw with, from rows that pair a pipeline slot
 * with its shader entry points, vertex input and fixed state. create_scene_pipelines makes the
 * main set up front; light_set_pipelines and backdrop_form_pipeline add variants to it on first
 * request, using the same rows with another fragment module. lit_pipelines then picks the handles
 * for the lit draws. The variants are made from the inputs stored in the set, so the shader module
 * and layout named there must still exist when one is first requested.
 */
#include "zuv_render/detail/pipelines.hpp"

#include <vector>

#include "zuv_graphics/device_objects.hpp"
#include "zuv_render/detail/builtin_shader.hpp"

namespace zuv_render {

using zuv_graphics::BlendMode;
using zuv_graphics::Gfx;
using zuv_graphics::PipelineDesc;
using zuv_graphics::VertexLayout;

// The stride is the packed size of the attributes, 12 + 12 + 8 = 32 bytes. Stride and offsets must
// match the bytes in the vertex buffers, since nothing here checks them.
VertexLayout mesh_vertex_layout() {
    return {32,
            {{0, VK_FORMAT_R32G32B32_SFLOAT, 0},
             {1, VK_FORMAT_R32G32B32_SFLOAT, 12},
             {2, VK_FORMAT_R32G32_SFLOAT, 24}}};
}

// The mesh layout with three more floats at offset 32, so 32 + 12 = 44 bytes. Location 3 is also
// the first one instance_layout takes, so the two cannot be used in one pipeline.
VertexLayout terrain_vertex_layout() {
    return {44,
            {{0, VK_FORMAT_R32G32B32_SFLOAT, 0},
             {1, VK_FORMAT_R32G32B32_SFLOAT, 12},
             {2, VK_FORMAT_R32G32_SFLOAT, 24},
             {3, VK_FORMAT_R32G32B32_SFLOAT, 32}}};
}

// Eight four-float attributes per instance, 8 * 16 = 128 bytes, at locations 3 to 10. They start
// at 3 because the mesh layout takes 0 to 2.
VertexLayout instance_layout() {
    VertexLayout layout{128, {}};
    for (uint32_t i = 0; i < 8; ++i)
        layout.attributes.push_back({3 + i, VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i});
    return layout;
}

// Packed as 8 + 8 + 4 = 20 bytes; the UNORM format hands the shader the last four bytes as floats
// from 0 to 1.
VertexLayout ui_vertex_layout() {
    return {20,
            {{0, VK_FORMAT_R32G32_SFLOAT, 0},
             {1, VK_FORMAT_R32G32_SFLOAT, 8},
             {2, VK_FORMAT_R8G8B8A8_UNORM, 16}}};
}

std::uint32_t ScenePipelines::count() const {
    return 15 + (wire ? 2 : 0) + (terrain_wire ? 1 : 0);
}

namespace {

// Chooses the vertex buffers a row reads. None and InstanceOnly have no per-vertex layout, so
// their vertex shaders cannot rely on per-vertex attributes.
enum class Input : unsigned char { None, Mesh, MeshInstanced, InstanceOnly, Terrain };

struct Row {
    // Where the finished pipeline is stored. The object that holds the slot must not move while
    // rows that point into it are in use.
    zuv_graphics::Pipeline* slot;
    const char* vertex_entry;
    const char* fragment_entry;
    Input input;
    VkCullModeFlags cull;
    VkPolygonMode fill;
    bool depth_test;
    bool depth_write;
    BlendMode blend;
};

// `fragment_module`: null for the inputs' module.
Result<VkPipeline> create_row(const Gfx& gfx, const ScenePipelineInputs& in, const Row& row,
                              VkShaderModule fragment_module = VK_NULL_HANDLE) {
    PipelineDesc desc;
    // The vertex stage comes from the inputs' module even when another fragment module is given,
    // so the outputs of one must match the inputs of the other.
    desc.vertex_module = in.module;
    desc.vertex_entry = row.vertex_entry;
    desc.fragment_entry = row.fragment_entry;
    desc.layout = in.layout;
    desc.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    desc.cull_mode = row.cull;
    desc.polygon_mode = row.fill;
    desc.color_format = in.format;
    desc.depth_format = kSceneDepthFormat;
    desc.samples = in.samples;
    desc.depth_test = row.depth_test;
    desc.depth_write = row.depth_write;
    desc.blend = row.blend;
    // Declared outside the switch because instance_input may point to it until the pipeline is
    // created.
    VertexLayout instances = instance_layout();
    const VertexLayout* instance_input = nullptr;
    switch (row.input) {
        case Input::None:
            break;
        case Input::Mesh:
            desc.vertex_layout = mesh_vertex_layout();
            break;
        case Input::MeshInstanced:
            desc.vertex_layout = mesh_vertex_layout();
            instance_input = &instances;
            break;
        case Input::InstanceOnly:
            instance_input = &instances;
            break;
        case Input::Terrain:
            desc.vertex_layout = terrain_vertex_layout();
            break;
    }
    return zuv_graphics::create_graphics_pipeline(
        gfx, desc, fragment_module != VK_NULL_HANDLE ? fragment_module : in.module, instance_input);
}

constexpr auto kFill = VK_POLYGON_MODE_FILL;
constexpr auto kNone = VK_CULL_MODE_NONE;

// The lit rows a light set has its own form of.
std::vector<Row> lit_rows(ScenePipelines& set) {
    return {
        {&set.mesh, "vs_mesh", "fs_mesh", Input::Mesh, kNone, kFill, true, true, BlendMode::Opaque},
        {&set.instanced, "vs_instanced", "fs_mesh", Input::MeshInstanced, kNone, kFill, true, true,
         BlendMode::Opaque},
        {&set.mesh_solid, "vs_mesh", "fs_mesh_solid", Input::Mesh, VK_CULL_MODE_BACK_BIT, kFill,
         true, true, BlendMode::Opaque},
        {&set.instanced_solid, "vs_instanced", "fs_mesh_solid", Input::MeshInstanced,
         VK_CULL_MODE_BACK_BIT, kFill, true, true, BlendMode::Opaque},
    };
}

// Blended rows test depth but do not write it: opaque geometry in front still hides them, while
// they do not hide one another through the depth buffer.
std::vector<Row> lit_blended_rows(ScenePipelines& set) {
    return {
        {&set.transparent, "vs_mesh", "fs_mesh", Input::Mesh, kNone, kFill, true, false,
         BlendMode::Alpha},
        {&set.transparent_instanced, "vs_instanced", "fs_mesh", Input::MeshInstanced, kNone, kFill,
         true, false, BlendMode::Alpha},
    };
}

// Drawn after the opaque geometry at depth 1: only samples nothing covered
// are shaded.
Row backdrop_row(zuv_graphics::Pipeline* slot) {
    return {slot,  "vs_full", "fs_backdrop", Input::None,      kNone,
            kFill, true,      false,         BlendMode::Opaque};
}

Row terrain_row(ScenePipelines& set) {
    return {&set.terrain, "vs_terrain", "fs_terrain", Input::Terrain,   VK_CULL_MODE_BACK_BIT,
            kFill,        true,         true,         BlendMode::Opaque};
}

}  // namespace

Result<ScenePipelines> create_scene_pipelines(const Gfx& gfx, const ScenePipelineInputs& in) {
    ScenePipelines set;
    set.format = in.format;
    set.inputs = in;
    // The wire pipelines are built in locals and moved into the set at the end, so the set's wire
    // members stay unset when the device cannot draw lines.
    WirePipelines wire;
    zuv_graphics::Pipeline terrain_wire;
    constexpr auto kLine = VK_POLYGON_MODE_LINE;
    std::vector<Row> rows = lit_rows(set);
    // Line polygon mode needs the device's fillModeNonSolid feature, so these rows exist only when
    // the inputs report it.
    if (in.fill_mode_non_solid) {
        rows.push_back({&wire.wire, "vs_mesh", "fs_mesh", Input::Mesh, kNone, kLine, true, true,
                        BlendMode::Opaque});
        rows.push_back({&wire.wire_instanced, "vs_instanced", "fs_mesh", Input::MeshInstanced,
                        kNone, kLine, true, true, BlendMode::Opaque});
    }
    const std::vector<Row> blended = lit_blended_rows(set);
    rows.insert(rows.end(), blended.begin(), blended.end());
    const std::vector<Row> rest = {
        {&set.water, "vs_water", "fs_water", Input::None, kNone, kFill, true, false,
         BlendMode::Alpha},
        {&set.water_instanced, "vs_water_instanced", "fs_water", Input::InstanceOnly, kNone, kFill,
         true, false, BlendMode::Alpha},
        {&set.sprite, "vs_mesh", "fs_sprite", Input::Mesh, kNone, kFill, true, false,
         BlendMode::Alpha},
        {&set.sprite_instanced, "vs_instanced", "fs_sprite", Input::MeshInstanced, kNone, kFill,
         true, false, BlendMode::Alpha},
        {&set.grid, "vs_mesh", "fs_grid", Input::Mesh, kNone, kFill, true, false, BlendMode::Alpha},
        backdrop_row(&set.backdrop),
        terrain_row(set),
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    if (in.fill_mode_non_solid) {
        rows.push_back({&terrain_wire, "vs_terrain", "fs_terrain", Input::Terrain, kNone, kLine,
                        true, true, BlendMode::Opaque});
    }

    // The first row that fails ends the whole creation with its error; a set is returned only when
    // each of its rows was made.
    for (const Row& row : rows) {
        auto pipeline = create_row(gfx, in, row);
        if (!pipeline) return std::unexpected(std::move(pipeline.error()));
        *row.slot = zuv_graphics::Pipeline(gfx, *pipeline);
    }
    if (in.fill_mode_non_solid) {
        set.wire = std::move(wire);
        set.terrain_wire = std::move(terrain_wire);
    }
    return set;
}

// Returns the variant pipelines for a light set, making them on the first request. The result
// points into `set`, so it holds only while `set` stays where it is.
Result<const LightSetPipelines*> light_set_pipelines(const Gfx& gfx, ScenePipelines& set,
                                                     LightSet light_set) {
    // Null here is a success, not an error: lit_pipelines takes it to mean the set's own
    // pipelines.
    if (light_set == LightSet::All) return nullptr;
    const bool unshadowed = light_set == LightSet::SunUnshadowed;
    // Slot 1 holds the unshadowed variant and slot 0 the other one.
    std::optional<LightSetPipelines>& held = set.sun_light_sets[unshadowed ? 1 : 0];
    if (held) return &*held;
    const std::string program =
        specialise_builtin_program(builtin_program_text(), gfx.msaa_samples, gfx.ray_query);
    auto module =
        gfx.create_shader_module(sun_light_set_program(program, unshadowed),
                                 unshadowed ? "zuv builtin, sun unshadowed" : "zuv builtin, sun");
    if (!module) return std::unexpected(std::move(module.error()));
    LightSetPipelines made;
    made.module = zuv_graphics::ShaderModule(gfx, *module);
    // The rows of the set's own pipelines, pointed at this record's slots.
    ScenePipelines slots;
    std::vector<Row> rows = lit_rows(slots);
    const std::vector<Row> blended = lit_blended_rows(slots);
    rows.insert(rows.end(), blended.begin(), blended.end());
    rows.push_back(terrain_row(slots));
    // The matte rows exist only in light set records, so their slots are in `made` directly and
    // not in the borrowed set.
    rows.push_back({&made.mesh_matte, "vs_mesh", "fs_mesh_matte", Input::Mesh,
                    VK_CULL_MODE_BACK_BIT, kFill, true, true, BlendMode::Opaque});
    rows.push_back({&made.instanced_matte, "vs_instanced", "fs_mesh_matte", Input::MeshInstanced,
                    VK_CULL_MODE_BACK_BIT, kFill, true, true, BlendMode::Opaque});
    for (const Row& row : rows) {
        auto pipeline = create_row(gfx, set.inputs, row, made.module.get());
        if (!pipeline) return std::unexpected(std::move(pipeline.error()));
        *row.slot = zuv_graphics::Pipeline(gfx, *pipeline);
    }
    // Moved only after the loop, because the rows point at the members of `slots` until then.
    made.mesh = std::move(slots.mesh);
    made.instanced = std::move(slots.instanced);
    made.mesh_solid = std::move(slots.mesh_solid);
    made.instanced_solid = std::move(slots.instanced_solid);
    made.transparent = std::move(slots.transparent);
    made.transparent_instanced = std::move(slots.transparent_instanced);
    made.terrain = std::move(slots.terrain);
    // Stored only once complete: after a failure the slot is still empty, and the next request
    // tries again from the start.
    held = std::move(made);
    return &*held;
}

BackdropForm backdrop_form_of(const Frame& frame) {
    // The tests of fs_backdrop, made once for the view.
    if (!(frame.sky_top.w > 0.5f)) return BackdropForm::Studio;
    // A sky_sun.w of 1 gives a disc, and stars too if sky_horizon.w is above 0; a value of 2 drops
    // the disc but keeps the stars, and 0 keeps the disc but drops the stars.
    const bool disc = frame.sky_sun.w < 1.5f;
    const bool stars = frame.sky_horizon.w > 0.0f && frame.sky_sun.w > 0.5f;
    if (disc) return stars ? BackdropForm::SkySunStars : BackdropForm::SkySun;
    return stars ? BackdropForm::SkyStars : BackdropForm::Sky;
}

Result<VkPipeline> backdrop_form_pipeline(const Gfx& gfx, ScenePipelines& set, BackdropForm form) {
    // One slot per form, indexed by the enum's value, so a new form needs the array to grow with
    // it.
    std::optional<BackdropPipeline>& held = set.backdrop_forms[static_cast<std::size_t>(form)];
    if (held) return held->pipeline.get();
    const std::string program = backdrop_form_program(
        specialise_builtin_program(builtin_program_text(), gfx.msaa_samples, gfx.ray_query), form);
    auto module = gfx.create_shader_module(program, "zuv builtin, backdrop form");
    if (!module) return std::unexpected(std::move(module.error()));
    BackdropPipeline made;
    made.module = zuv_graphics::ShaderModule(gfx, *module);
    auto pipeline = create_row(gfx, set.inputs, backdrop_row(&made.pipeline), made.module.get());
    if (!pipeline) return std::unexpected(std::move(pipeline.error()));
    made.pipeline = zuv_graphics::Pipeline(gfx, *pipeline);
    // As with the light sets, a form is kept only when both module and pipeline were made, so a
    // failed one is tried again at the next request.
    held = std::move(made);
    return held->pipeline.get();
}

// Fills the same record from either source, so that the draw code need not know whether a light
// set is in use. The order of the values must follow the members of LitPipelines.
LitPipelines lit_pipelines(const ScenePipelines& set, const LightSetPipelines* light_set) {
    if (!light_set) {
        // The main set has no matte pipelines, so the solid ones take the last two places.
        return {set.mesh.get(),           set.instanced.get(),
                set.mesh_solid.get(),     set.instanced_solid.get(),
                set.transparent.get(),    set.transparent_instanced.get(),
                set.terrain.get(),        set.mesh_solid.get(),
                set.instanced_solid.get()};
    }
    const LightSetPipelines& l = *light_set;
    return {l.mesh.get(),           l.instanced.get(),
            l.mesh_solid.get(),     l.instanced_solid.get(),
            l.transparent.get(),    l.transparent_instanced.get(),
            l.terrain.get(),        l.mesh_matte.get(),
            l.instanced_matte.get()};
}

// Makes a pipeline from the caller's own shader modules, with the vertex layout and depth format
// of the built-in mesh rows. Topology, cull mode and polygon mode keep PipelineDesc's defaults.
Result<VkPipeline> create_mesh_pipeline(const Gfx& gfx, const MeshPipelineInputs& in) {
    PipelineDesc desc;
    desc.vertex_module = in.vertex_module;
    desc.vertex_entry = in.vertex_entry;
    desc.fragment_entry = in.fragment_entry;
    desc.layout = in.layout;
    desc.color_format = in.format;
    desc.depth_format = kSceneDepthFormat;
    desc.samples = in.samples;
    desc.depth_test = true;
    // Blended meshes leave depth unwritten, as the built-in blended rows do.
    desc.depth_write = !in.blended;
    desc.blend = in.blended ? BlendMode::Alpha : BlendMode::Opaque;
    desc.vertex_layout = mesh_vertex_layout();
    VertexLayout instances = instance_layout();
    return zuv_graphics::create_graphics_pipeline(gfx, desc, in.fragment_module,
                                                  in.instanced ? &instances : nullptr);
}

}  // namespace zuv_render
