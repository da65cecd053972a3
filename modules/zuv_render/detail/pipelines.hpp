#pragma once
// The built-in scene pipelines of one colour-target format, and the vertex
// layouts they read. Every pipeline uses the one built-in shader module, the
// renderer's pipeline layout, triangle lists and a D32_SFLOAT depth target.

#include <array>
#include <cstdint>
#include <optional>

#include "zuv_base/error.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/handles.hpp"
#include "zuv_graphics/pipeline.hpp"
#include "zuv_render/detail/builtin_shader.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"

namespace zuv_render {

using zuv_base::Result;

inline constexpr VkFormat kSceneDepthFormat = VK_FORMAT_D32_SFLOAT;

// Binding 0: MeshVertex (32 bytes), TerrainVertex (44 bytes) or UiVertex
// (20 bytes); binding 1: the 128-byte DrawInstance, always at binding 1.
zuv_graphics::VertexLayout mesh_vertex_layout();
zuv_graphics::VertexLayout terrain_vertex_layout();
zuv_graphics::VertexLayout instance_layout();
zuv_graphics::VertexLayout ui_vertex_layout();

struct ScenePipelineInputs {
    VkShaderModule module = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    bool fill_mode_non_solid = false;
};

// The lit opaque and transparent mesh pipelines and the terrain pipeline,
// with the states of their namesakes in ScenePipelines, built from the sun
// light set of the program (sun_light_set_program) for views whose Frame
// asks for no more (light_set_of).
struct LightSetPipelines {
    zuv_graphics::ShaderModule module;
    zuv_graphics::Pipeline mesh;
    zuv_graphics::Pipeline instanced;
    zuv_graphics::Pipeline mesh_solid;
    zuv_graphics::Pipeline instanced_solid;
    zuv_graphics::Pipeline transparent;
    zuv_graphics::Pipeline transparent_instanced;
    zuv_graphics::Pipeline terrain;
    // The solid pipelines' states drawing fs_mesh_matte, for batches without a
    // texture whose items all lack a material.
    zuv_graphics::Pipeline mesh_matte;
    zuv_graphics::Pipeline instanced_matte;
};

// One backdrop form's pipeline (the state of ScenePipelines::backdrop) and
// the module it was built from.
struct BackdropPipeline {
    zuv_graphics::ShaderModule module;
    zuv_graphics::Pipeline pipeline;
};

struct WirePipelines {
    zuv_graphics::Pipeline wire;
    zuv_graphics::Pipeline wire_instanced;
};

struct ScenePipelines {
    VkFormat format = VK_FORMAT_UNDEFINED;
    zuv_graphics::Pipeline mesh;
    zuv_graphics::Pipeline instanced;
    // Opaque items that are single-sided and not alpha-tested: back faces
    // culled instead of discarded and no alpha test, so that depth is
    // tested before shading.
    zuv_graphics::Pipeline mesh_solid;
    zuv_graphics::Pipeline instanced_solid;
    zuv_graphics::Pipeline transparent;
    zuv_graphics::Pipeline transparent_instanced;
    zuv_graphics::Pipeline water;
    zuv_graphics::Pipeline water_instanced;
    zuv_graphics::Pipeline sprite;
    zuv_graphics::Pipeline sprite_instanced;
    zuv_graphics::Pipeline grid;
    zuv_graphics::Pipeline backdrop;
    zuv_graphics::Pipeline terrain;
    // Present only on devices with non-solid fill.
    std::optional<WirePipelines> wire;
    zuv_graphics::Pipeline terrain_wire;

    // How many pipelines the record holds (15 plus the wireframe ones).
    std::uint32_t count() const;

    // What the set was made from, and the sun light sets made from it on
    // first use (Sun, SunUnshadowed).
    ScenePipelineInputs inputs;
    std::array<std::optional<LightSetPipelines>, 2> sun_light_sets;
    // The backdrop forms made on first use, by BackdropForm.
    std::array<std::optional<BackdropPipeline>, kBackdropForms> backdrop_forms;
};

// Creates the whole set in table order. On a failure the pipelines made so
// far go with the partial set and the first error is returned.
Result<ScenePipelines> create_scene_pipelines(const zuv_graphics::Gfx& gfx,
                                              const ScenePipelineInputs& in);

// The pipelines of a lesser light set, made on first use from the program
// specialised for the device; null for LightSet::All, whose pipelines are
// the set's own.
Result<const LightSetPipelines*> light_set_pipelines(const zuv_graphics::Gfx& gfx,
                                                     ScenePipelines& set, LightSet light_set);

// The backdrop form a view's Frame shows: the studio backdrop without an
// active sky, else the sky with the sun's disc in the sun modes that draw it
// and the stars while they shine.
BackdropForm backdrop_form_of(const Frame& frame);

// The backdrop pipeline of a form, made on first use from the program
// specialised for the device.
Result<VkPipeline> backdrop_form_pipeline(const zuv_graphics::Gfx& gfx, ScenePipelines& set,
                                          BackdropForm form);

// The lit pipelines one view draws with: a light set's, or the set's own
// when `light_set` is null.
struct LitPipelines {
    VkPipeline mesh = VK_NULL_HANDLE;
    VkPipeline instanced = VK_NULL_HANDLE;
    VkPipeline mesh_solid = VK_NULL_HANDLE;
    VkPipeline instanced_solid = VK_NULL_HANDLE;
    VkPipeline transparent = VK_NULL_HANDLE;
    VkPipeline transparent_instanced = VK_NULL_HANDLE;
    VkPipeline terrain = VK_NULL_HANDLE;
    // The whole program's are the solid ones.
    VkPipeline mesh_matte = VK_NULL_HANDLE;
    VkPipeline instanced_matte = VK_NULL_HANDLE;
};
LitPipelines lit_pipelines(const ScenePipelines& set, const LightSetPipelines* light_set);

// A pipeline with the state of the mesh pipeline (opaque) or of the
// transparent one (blended) but another module's fragment entry: material
// shaders (`fs_main`), the volume pre-pass.
struct MeshPipelineInputs {
    VkShaderModule vertex_module = VK_NULL_HANDLE;
    VkShaderModule fragment_module = VK_NULL_HANDLE;
    const char* vertex_entry = "vs_mesh";
    const char* fragment_entry = "fs_main";
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    bool instanced = false;
    bool blended = false;
};
Result<VkPipeline> create_mesh_pipeline(const zuv_graphics::Gfx& gfx, const MeshPipelineInputs& in);

}  // namespace zuv_render
