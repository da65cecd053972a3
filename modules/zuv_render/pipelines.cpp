#include "zuv_render/pipelines.hpp"

#include <vector>

#include "zuv_graphics/device_objects.hpp"

namespace zuv_render {

using zuv_graphics::BlendMode;
using zuv_graphics::Gfx;
using zuv_graphics::PipelineDesc;
using zuv_graphics::VertexLayout;

VertexLayout mesh_vertex_layout() {
    return {32,
            {{0, VK_FORMAT_R32G32B32_SFLOAT, 0},
             {1, VK_FORMAT_R32G32B32_SFLOAT, 12},
             {2, VK_FORMAT_R32G32_SFLOAT, 24}}};
}

VertexLayout terrain_vertex_layout() {
    return {44,
            {{0, VK_FORMAT_R32G32B32_SFLOAT, 0},
             {1, VK_FORMAT_R32G32B32_SFLOAT, 12},
             {2, VK_FORMAT_R32G32_SFLOAT, 24},
             {3, VK_FORMAT_R32G32B32_SFLOAT, 32}}};
}

VertexLayout instance_layout() {
    VertexLayout layout{128, {}};
    for (uint32_t i = 0; i < 8; ++i)
        layout.attributes.push_back({3 + i, VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i});
    return layout;
}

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

enum class Input : unsigned char { None, Mesh, MeshInstanced, InstanceOnly, Terrain };

struct Row {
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

Result<VkPipeline> create_row(const Gfx& gfx, const ScenePipelineInputs& in, const Row& row) {
    PipelineDesc desc;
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
    return zuv_graphics::create_graphics_pipeline(gfx, desc, in.module, instance_input);
}

}  // namespace

Result<ScenePipelines> create_scene_pipelines(const Gfx& gfx, const ScenePipelineInputs& in) {
    ScenePipelines set;
    set.format = in.format;
    WirePipelines wire;
    zuv_graphics::Pipeline terrain_wire;
    constexpr auto kFill = VK_POLYGON_MODE_FILL;
    constexpr auto kLine = VK_POLYGON_MODE_LINE;
    constexpr auto kNone = VK_CULL_MODE_NONE;
    std::vector<Row> rows = {
        {&set.mesh, "vs_mesh", "fs_mesh", Input::Mesh, kNone, kFill, true, true, BlendMode::Opaque},
        {&set.instanced, "vs_instanced", "fs_mesh", Input::MeshInstanced, kNone, kFill, true, true,
         BlendMode::Opaque},
        {&set.mesh_solid, "vs_mesh", "fs_mesh_solid", Input::Mesh, VK_CULL_MODE_BACK_BIT, kFill,
         true, true, BlendMode::Opaque},
        {&set.instanced_solid, "vs_instanced", "fs_mesh_solid", Input::MeshInstanced,
         VK_CULL_MODE_BACK_BIT, kFill, true, true, BlendMode::Opaque},
    };
    if (in.fill_mode_non_solid) {
        rows.push_back({&wire.wire, "vs_mesh", "fs_mesh", Input::Mesh, kNone, kLine, true, true,
                        BlendMode::Opaque});
        rows.push_back({&wire.wire_instanced, "vs_instanced", "fs_mesh", Input::MeshInstanced,
                        kNone, kLine, true, true, BlendMode::Opaque});
    }
    const std::vector<Row> rest = {
        {&set.transparent, "vs_mesh", "fs_mesh", Input::Mesh, kNone, kFill, true, false,
         BlendMode::Alpha},
        {&set.transparent_instanced, "vs_instanced", "fs_mesh", Input::MeshInstanced, kNone, kFill,
         true, false, BlendMode::Alpha},
        {&set.water, "vs_water", "fs_water", Input::None, kNone, kFill, true, false,
         BlendMode::Alpha},
        {&set.water_instanced, "vs_water_instanced", "fs_water", Input::InstanceOnly, kNone, kFill,
         true, false, BlendMode::Alpha},
        {&set.sprite, "vs_mesh", "fs_sprite", Input::Mesh, kNone, kFill, true, false,
         BlendMode::Alpha},
        {&set.sprite_instanced, "vs_instanced", "fs_sprite", Input::MeshInstanced, kNone, kFill,
         true, false, BlendMode::Alpha},
        {&set.grid, "vs_mesh", "fs_grid", Input::Mesh, kNone, kFill, true, false, BlendMode::Alpha},
        // Drawn after the opaque geometry at depth 1: only samples nothing
        // covered are shaded.
        {&set.backdrop, "vs_full", "fs_backdrop", Input::None, kNone, kFill, true, false,
         BlendMode::Opaque},
        {&set.terrain, "vs_terrain", "fs_terrain", Input::Terrain, VK_CULL_MODE_BACK_BIT, kFill,
         true, true, BlendMode::Opaque},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    if (in.fill_mode_non_solid) {
        rows.push_back({&terrain_wire, "vs_terrain", "fs_terrain", Input::Terrain, kNone, kLine,
                        true, true, BlendMode::Opaque});
    }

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
    desc.depth_write = !in.blended;
    desc.blend = in.blended ? BlendMode::Alpha : BlendMode::Opaque;
    desc.vertex_layout = mesh_vertex_layout();
    VertexLayout instances = instance_layout();
    return zuv_graphics::create_graphics_pipeline(gfx, desc, in.fragment_module,
                                                  in.instanced ? &instances : nullptr);
}

}  // namespace zuv_render
