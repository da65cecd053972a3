/*
 * Copies what it needs out of a game world once, then replays the same fixed frame on every draw.
 * same_work_scene walks the world's component storages and returns a SameWorkScene. The
 * SameWorkReference constructor turns that into pipelines, vertex and index buffers, render
 * targets and one uniform buffer, after which the scene is no longer read. draw records three
 * passes that feed each other through images: the shadow map is sampled by the lit pass, whose
 * resolved HDR image is sampled by the post pass. A failed setup step or submission prints a
 * message and ends the process.
 */
#pragma once
// The same-work reference renderer: the work of a lit, sun-shadowed game
// frame drawn the way a Vulkan programmer writes it by hand, so that an
// engine frame of the same scene can be divided by it. It draws the scene's
// terrain grid (the same vertices and triangles), its built-in shapes, a
// shadow map of 2048 by 2048 texels of the same casters through the
// engine's own sun projection, filtered with the same 3 x 3 taps, into a 4x multisampled HDR
// target that is resolved, shows a sky gradient where nothing was drawn, and
// ends in one post pass (the colour grading) into the view's image. One
// pipeline per step, the plainest shaders that do that work, no culling
// other than back faces, everything in one command buffer.

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "zuv_base/matrix.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_graphics/device_objects.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/pipeline.hpp"
#include "zuv_render/view.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_bench {

// All stages share this text, each behind a macro that ends in the entry name make_pipelines asks
// for. fs_lit shifts the point 0.035 along its normal and allows 0.0005 of depth, which keeps a
// surface from shadowing itself. It counts nine taps: if 6 pass, diffuse is scaled by 6/9. Taps
// are clamped to the map's edge, and points outside it count as 9. vs_full needs no buffers:
// indices 0, 1 and 2 give uv (0,0), (2,0) and (0,2), so positions (-1,-1), (3,-1) and (-1,3), one
// triangle that covers the screen.
inline constexpr std::string_view kSameWorkProgram = R"GLSL(
layout(set = 0, binding = 0) uniform Frame {
    mat4 view_proj;
    mat4 shadow_view_proj;
    vec4 light_dir;    // the way the sun's light travels
    vec4 light_color;
    vec4 sky_top;
    vec4 sky_horizon;
    mat4 inv_view_proj;
    vec4 camera_pos;
} frame;
layout(push_constant) uniform Push {
    mat4 model;
    vec4 color;
    vec4 grade;  // saturation, contrast, temperature
} push;

#ifdef ZUV_VERTEX_vs_shadow
layout(location = 0) in vec3 in_pos;
void main() {
    gl_Position = frame.shadow_view_proj * (push.model * vec4(in_pos, 1.0));
}
#endif

#ifdef ZUV_VERTEX_vs_lit
layout(location = 0) in vec3 in_pos;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec3 in_color;
layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec3 v_color;
void main() {
    vec4 world = push.model * vec4(in_pos, 1.0);
    gl_Position = frame.view_proj * world;
    v_world = world.xyz;
    v_normal = mat3(push.model) * in_normal;
    v_color = in_color * push.color.rgb;
}
#endif

#ifdef ZUV_FRAGMENT_fs_lit
layout(set = 0, binding = 1) uniform sampler2D shadow_map;
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec3 v_color;
layout(location = 0) out vec4 out_color;
void main() {
    vec3 n = normalize(v_normal);
    vec3 l = -frame.light_dir.xyz;
    vec4 clip = frame.shadow_view_proj * vec4(v_world + n * 0.035, 1.0);
    vec3 p = clip.xyz / clip.w;
    ivec2 size = textureSize(shadow_map, 0);
    ivec2 pixel = ivec2((p.xy * 0.5 + 0.5) * vec2(size));
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            ivec2 at = clamp(pixel + ivec2(x, y), ivec2(0), size - 1);
            if (p.z <= texelFetch(shadow_map, at, 0).r + 0.0005) lit += 1.0;
        }
    }
    // Beyond the map nothing is shadowed.
    if (any(greaterThan(abs(p), vec3(1.0, 1.0, 2.0)))) lit = 9.0;
    float diffuse = max(dot(n, l), 0.0) * lit / 9.0;
    out_color = vec4(v_color * (0.2 + frame.light_color.rgb * diffuse), 1.0);
}
#endif

#ifdef ZUV_VERTEX_vs_full
layout(location = 0) out vec2 v_uv;
void main() {
    vec2 uv = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(uv * 2.0 - 1.0, 1.0, 1.0);
    v_uv = uv;
}
#endif

#ifdef ZUV_FRAGMENT_fs_sky
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void main() {
    vec4 far_point = frame.inv_view_proj * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 ray = normalize(far_point.xyz / far_point.w - frame.camera_pos.xyz);
    out_color = vec4(mix(frame.sky_horizon.rgb, frame.sky_top.rgb, max(ray.y, 0.0)), 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_post
layout(set = 1, binding = 0) uniform sampler2D scene;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void main() {
    vec3 c = clamp(texelFetch(scene, ivec2(gl_FragCoord.xy), 0).rgb, 0.0, 1.0);
    float t = push.grade.z;
    c *= vec3(1.0 + 0.25 * t, 1.0 + 0.02 * t, 1.0 - 0.25 * t);
    vec3 g = max((sqrt(c) - 0.5) * push.grade.y + 0.5, 0.0);
    c = g * g;
    c = mix(vec3(dot(c, vec3(0.2126, 0.7152, 0.0722))), c, push.grade.x);
    out_color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
#endif
)GLSL";

// Mirrors the shader's Frame block byte for byte, so the order and types of the fields must change
// in both places together. Vectors are all Vec4, even where three components would do, because the
// uniform layout aligns a vec3 to 16 bytes and plain Vec3 members would drift out of step.
struct SameWorkFrame {
    zuv_base::Mat4 view_proj;
    zuv_base::Mat4 shadow_view_proj;
    zuv_base::Vec4 light_dir;
    zuv_base::Vec4 light_color;
    zuv_base::Vec4 sky_top;
    zuv_base::Vec4 sky_horizon;
    zuv_base::Mat4 inv_view_proj;
    zuv_base::Vec4 camera_pos;
};

// Mirrors the shader's Push block. Mesh draws use model and color, and only the post pass reads
// grade, yet one struct serves both so that a single pipeline layout is enough.
struct SameWorkPush {
    zuv_base::Mat4 model;
    zuv_base::Vec4 color;
    zuv_base::Vec4 grade;
};
// Vulkan guarantees only 128 bytes of push constants. A 64-byte matrix and two 16-byte vectors
// take 96, which leaves room for two more vectors.
static_assert(sizeof(SameWorkPush) <= 128);

// One mesh of the scene: position, normal and colour per vertex (the
// terrain's 44-byte vertices, the shapes' 32-byte ones read with a white
// colour from a second stream).
struct SameWorkMesh {
    zuv_graphics::Buffer vertices;
    zuv_graphics::Buffer indices;
    // Counts indices, not triangles, and goes straight into the indexed draw.
    std::uint32_t index_count = 0;
    zuv_base::Mat4 model;
    // Multiplies the vertex colour in vs_lit, so white leaves the terrain's own colours as they
    // are.
    zuv_base::Vec4 color{1, 1, 1, 1};
};

// What the reference draws, taken from a game's world: its terrains and
// built-in shapes where they stand, its active camera, its sun and its
// global colour grading.
struct SameWorkScene {
    // Meshes are built on the CPU here and paired with the matrix that places them. They reach the
    // GPU only in make_meshes.
    std::vector<std::pair<zuv_render::TerrainMesh, zuv_base::Mat4>> terrains;
    struct Shape {
        zuv_gamesys::BuiltinMesh mesh;
        zuv_base::Mat4 model;
        zuv_base::Vec4 color;
    };
    std::vector<Shape> shapes;
    zuv_render::CameraView view;
    // Used when the world has no sun: white light travelling straight down. fs_lit negates the
    // direction without normalising it, so its length would scale the diffuse light.
    zuv_base::Vec3 sun_direction{0, -1, 0};
    zuv_base::Vec3 sun_color{1, 1, 1};
    // Saturation 1, contrast 1 and temperature 0 leave the picture unchanged: the tint factors
    // become 1, the contrast step gives back the same square root, and the final mix picks the
    // colour rather than its grey.
    zuv_base::Vec4 grade{1, 1, 0, 0};
};

// Reads the world without changing it. Entities with no GlobalTransform are skipped, since there
// is no matrix to place them with. A world with no active camera ends the process, because nothing
// could be drawn from it.
inline SameWorkScene same_work_scene(const zuv_ecs::World& world, float aspect) {
    SameWorkScene out;
    if (auto terrains = world.storage<zuv_gamesys::terrain::Terrain>()) {
        for (auto [entity, terrain] : *terrains) {
            auto placed = world.get<zuv_scene::GlobalTransform>(entity);
            if (placed)
                out.terrains.emplace_back(zuv_render::build_terrain_mesh(terrain), placed->matrix);
        }
    }
    // Only visible models with an empty mesh_asset are taken, which leaves the built-in shapes.
    // Their colour is converted from sRGB to linear because lighting is computed in linear values;
    // alpha is not a colour and passes through as it is.
    if (auto models = world.storage<zuv_gamesys::Model>()) {
        for (auto [entity, model] : *models) {
            auto placed = world.get<zuv_scene::GlobalTransform>(entity);
            if (placed && model.visible && model.mesh_asset.empty())
                out.shapes.push_back({model.mesh,
                                      placed->matrix,
                                      {zuv_render::srgb_to_linear(model.color.x),
                                       zuv_render::srgb_to_linear(model.color.y),
                                       zuv_render::srgb_to_linear(model.color.z), model.color.w}});
        }
    }
    auto view = zuv_render::active_camera_view(world, aspect);
    if (!view) {
        std::fprintf(stderr, "same-work reference: the scene has no active camera\n");
        std::exit(1);
    }
    out.view = *view;
    // sun.sun is an optional index into sun.lights, so it must be checked before it is used.
    // Without it the defaults in SameWorkScene stand.
    const zuv_render::SunChoice sun = zuv_render::pick_sun_light(world);
    if (sun.sun) {
        out.sun_direction = sun.lights[*sun.sun].direction;
        out.sun_color = sun.lights[*sun.sun].color;
    }
    // Each volume overwrites the grade in full and nothing is blended, so with several volumes the
    // last one visited decides. The fourth component is padding.
    if (auto volumes = world.storage<zuv_gamesys::post::PostVolume>()) {
        for (auto [entity, volume] : *volumes) {
            const auto& color = volume.effects.color;
            out.grade = {color.saturation, color.contrast, color.temperature, 0};
        }
    }
    return out;
}

// Owns every GPU object the frame needs and keeps them for its whole life, so draw only records
// and submits. Gfx is held by reference and must outlive this object.
class SameWorkReference {
  public:
    // The shader asks the texture for its size, so changing this needs no shader edit. It sizes
    // both the image and the shadow pass's render area.
    static constexpr std::uint32_t kShadowSize = 2048;
    // Light can push a colour above 1, and half floats carry such values through the resolve until
    // fs_post clamps them. The pipelines and the images both take their formats from these
    // constants, because dynamic rendering requires the two to match.
    static constexpr VkFormat kHdrFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
    static constexpr VkFormat kDepthFormat = VK_FORMAT_D32_SFLOAT;

    // The order matters: pipelines need layout_, and write_frame needs the descriptor sets from
    // make_layouts and the image views from make_targets. Width and height are fixed here, so a
    // different size calls for a new object.
    SameWorkReference(const zuv_graphics::Gfx& gfx, const SameWorkScene& scene, std::uint32_t width,
                      std::uint32_t height)
        : gfx_(gfx), width_(width), height_(height), grade_(scene.grade) {
        make_layouts();
        make_pipelines();
        make_meshes(scene);
        make_targets();
        write_frame(scene);
    }
    // Copying is off because two objects would destroy the same buffers and images.
    SameWorkReference(const SameWorkReference&) = delete;
    SameWorkReference& operator=(const SameWorkReference&) = delete;
    ~SameWorkReference() {
        // The GPU may still be using these objects, and Vulkan forbids destroying them while it
        // does.
        gfx_.wait_idle();
        for (std::vector<SameWorkMesh>* list : {&shapes_, &meshes_}) {
            for (SameWorkMesh& mesh : *list) {
                gfx_.destroy_buffer(mesh.vertices);
                gfx_.destroy_buffer(mesh.indices);
            }
        }
        gfx_.destroy_buffer(white_);
        gfx_.destroy_buffer(frame_);
        for (zuv_graphics::Image* image : {&shadow_, &msaa_color_, &msaa_depth_, &hdr_})
            gfx_.destroy_image(*image);
    }

    // One frame into `target` (COLOR_ATTACHMENT_OPTIMAL, left there),
    // submitted and waited for like the engine's frames.
    void draw(const zuv_render::OffscreenTarget& target) {
        // The passes must be recorded in this order, because each later one samples an image the
        // one before it has written and moved to a readable layout. The uniform buffer and
        // descriptor sets are not touched here, so each call draws the same picture.
        auto submitted = gfx_.submit_one_time([&](VkCommandBuffer cmd) {
            record_shadow_map(cmd);
            record_scene(cmd);
            record_post(cmd, target);
        });
        if (!submitted) die(submitted.error().text().c_str());
    }

  private:
    // Set 0 holds the frame uniforms and the shadow map, set 1 the HDR image for the post pass.
    // All pipelines share the one layout built from both, so a bound set stays valid when the
    // pipeline changes.
    void make_layouts() {
        const VkShaderStageFlags both = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
        const VkDescriptorSetLayoutBinding frame_bindings[2] = {
            {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, both, nullptr},
            {1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
             nullptr}};
        auto frame_info = zuv_graphics::vk_struct<VkDescriptorSetLayoutCreateInfo>(
            VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
        frame_info.bindingCount = 2;
        frame_info.pBindings = frame_bindings;
        frame_layout_ = must(zuv_graphics::make_set_layout(gfx_, frame_info), "frame set layout");
        const VkDescriptorSetLayoutBinding post_binding{
            0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
        auto post_info = frame_info;
        post_info.bindingCount = 1;
        post_info.pBindings = &post_binding;
        post_layout_ = must(zuv_graphics::make_set_layout(gfx_, post_info), "post set layout");
        const VkDescriptorSetLayout sets[2] = {frame_layout_, post_layout_};
        // The range covers both stages, and Vulkan then requires each push to name both stages as
        // well, as draw_mesh and record_post do.
        const VkPushConstantRange range{both, 0, sizeof(SameWorkPush)};
        auto layout_info = zuv_graphics::vk_struct<VkPipelineLayoutCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
        layout_info.setLayoutCount = 2;
        layout_info.pSetLayouts = sets;
        layout_info.pushConstantRangeCount = 1;
        layout_info.pPushConstantRanges = &range;
        layout_ = must(zuv_graphics::make_pipeline_layout(gfx_, layout_info), "pipeline layout");

        // Sized exactly for the two sets below: one uniform buffer, and two sampled images, the
        // shadow map and the HDR image. Another set or binding needs these counts raised.
        const VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1},
                                               {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2}};
        auto pool_info = zuv_graphics::vk_struct<VkDescriptorPoolCreateInfo>(
            VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
        pool_info.maxSets = 2;
        pool_info.poolSizeCount = 2;
        pool_info.pPoolSizes = sizes;
        pool_ = must(zuv_graphics::make_descriptor_pool(gfx_, pool_info), "descriptor pool");
        frame_set_ = must(zuv_graphics::allocate_set(gfx_, pool_, frame_layout_), "frame set");
        post_set_ = must(zuv_graphics::allocate_set(gfx_, pool_, post_layout_), "post set");
        // Both textures are read with texelFetch, which ignores filtering and wrapping, so the
        // sampler needs no settings of its own.
        auto sampler_info =
            zuv_graphics::vk_struct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
        sampler_ = must(zuv_graphics::make_sampler(gfx_, sampler_info), "sampler");
    }

    // One description is changed step by step, and each pipeline inherits whatever the earlier
    // steps left in it. Moving a block or adding a field in the middle therefore affects all
    // pipelines made after it.
    void make_pipelines() {
        module_ =
            must(zuv_graphics::make_shader_module(gfx_, kSameWorkProgram, "same-work"), "shader");
        // Must equal the sample count make_targets gives the multisampled images, so both read it
        // from the same Gfx field.
        const auto samples = static_cast<VkSampleCountFlagBits>(gfx_.msaa_samples);
        // Binding 0 holds position and normal; binding 1 the colour, per
        // vertex for the terrain and one white colour for the shapes.
        zuv_graphics::PipelineDesc desc;
        desc.vertex_module = module_;
        desc.layout = layout_;
        desc.depth_format = kDepthFormat;
        desc.depth_test = true;
        desc.depth_write = true;

        // The shadow pass writes depth only, so it has no fragment stage and no colour format.
        // Just the position at offset 0 is read, which lets the two shadow pipelines differ in
        // nothing but their stride.
        desc.vertex_entry = "vs_shadow";
        desc.fragment_entry = nullptr;
        desc.vertex_layout = zuv_graphics::VertexLayout{32, {{0, VK_FORMAT_R32G32B32_SFLOAT, 0}}};
        shadow_shape_ = must(zuv_graphics::make_pipeline(gfx_, desc, module_), "shadow shapes");
        desc.vertex_layout->stride = 44;
        shadow_terrain_ = must(zuv_graphics::make_pipeline(gfx_, desc, module_), "shadow terrain");

        desc.vertex_entry = "vs_lit";
        desc.fragment_entry = "fs_lit";
        desc.color_format = kHdrFormat;
        desc.samples = samples;
        desc.cull_mode = VK_CULL_MODE_BACK_BIT;
        // Position sits at byte 0, normal at 12 and colour at 32, whose 12 bytes end at the stride
        // of 44. Bytes 24 to 31 are not read here.
        desc.vertex_layout = zuv_graphics::VertexLayout{44,
                                                        {{0, VK_FORMAT_R32G32B32_SFLOAT, 0},
                                                         {1, VK_FORMAT_R32G32B32_SFLOAT, 12},
                                                         {2, VK_FORMAT_R32G32B32_SFLOAT, 32}}};
        lit_terrain_ = must(zuv_graphics::make_pipeline(gfx_, desc, module_), "lit terrain");
        desc.vertex_layout = zuv_graphics::VertexLayout{
            32, {{0, VK_FORMAT_R32G32B32_SFLOAT, 0}, {1, VK_FORMAT_R32G32B32_SFLOAT, 12}}};
        // A stride of 0 never advances, so all vertices read the same 12 bytes from white_. That
        // lets the shapes, which carry no colour, use the same vs_lit as the terrain.
        zuv_graphics::VertexLayout white{0, {{2, VK_FORMAT_R32G32B32_SFLOAT, 0}}};
        lit_shape_ = must(zuv_graphics::make_pipeline(gfx_, desc, module_, &white), "lit shapes");

        // The full-screen triangle comes from the vertex index alone, so there is no vertex
        // layout. The depth test stays on from the steps above: the triangle lies at depth 1,
        // equal to the cleared value, so it fills only pixels no geometry has covered. It has no
        // need to write depth.
        desc.vertex_layout.reset();
        desc.cull_mode = VK_CULL_MODE_NONE;
        desc.vertex_entry = "vs_full";
        desc.fragment_entry = "fs_sky";
        desc.depth_write = false;
        sky_ = must(zuv_graphics::make_pipeline(gfx_, desc, module_), "sky");

        // The post pass has no depth image and one sample per pixel. The sRGB format makes the
        // hardware encode the shader's linear result on writing, so fs_post must not do it too,
        // and the target's view must have this same format.
        desc.fragment_entry = "fs_post";
        desc.depth_format.reset();
        desc.depth_test = false;
        desc.samples = VK_SAMPLE_COUNT_1_BIT;
        desc.color_format = VK_FORMAT_R8G8B8A8_SRGB;
        post_ = must(zuv_graphics::make_pipeline(gfx_, desc, module_), "post");
    }

    // Shapes and terrains go into separate lists because their strides differ, 32 and 44 bytes,
    // and each list is drawn with its own pipelines. Each shape gets its own buffers, even when
    // two shapes are of the same kind.
    void make_meshes(const SameWorkScene& scene) {
        const float one[3] = {1, 1, 1};
        white_ = must(gfx_.upload_buffer(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                         std::span<const float>(one), "same-work white"),
                      "white");
        for (const auto& shape : scene.shapes) {
            const zuv_render::ShapeMesh built = zuv_render::build_shape_mesh(shape.mesh);
            shapes_.push_back(upload(std::as_bytes(std::span(built.vertices)), built.indices,
                                     shape.model, shape.color));
        }
        // The terrain's colours are stored per vertex, so its push colour is white and does not
        // tint them.
        for (const auto& [built, model] : scene.terrains) {
            meshes_.push_back(upload(std::as_bytes(std::span(built.vertices)), built.indices, model,
                                     {1, 1, 1, 1}));
        }
    }

    // Takes raw bytes so that one function serves both vertex formats. Nothing in the result
    // records the stride, so the caller must put the mesh in the right list. Indices are 32-bit,
    // as draw_mesh binds them.
    SameWorkMesh upload(std::span<const std::byte> vertices,
                        const std::vector<std::uint32_t>& indices, const zuv_base::Mat4& model,
                        zuv_base::Vec4 color) {
        SameWorkMesh mesh;
        mesh.vertices = must(
            gfx_.upload_bytes(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, vertices, "same-work vertices"),
            "vertices");
        mesh.indices =
            must(gfx_.upload_buffer(VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
                                    std::span<const std::uint32_t>(indices), "same-work indices"),
                 "indices");
        mesh.index_count = static_cast<std::uint32_t>(indices.size());
        mesh.model = model;
        mesh.color = color;
        return mesh;
    }

    // The shadow map and the HDR image carry the sampled usage because later passes read them. The
    // multisampled pair is used only as attachments.
    void make_targets() {
        const auto samples = static_cast<VkSampleCountFlagBits>(gfx_.msaa_samples);
        shadow_ = must(gfx_.create_image(
                           kShadowSize, kShadowSize, kDepthFormat,
                           VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                           VK_SAMPLE_COUNT_1_BIT, "same-work shadow map"),
                       "shadow map");
        // Transient, because its contents matter only inside the scene pass: the resolve copies
        // the result into hdr_ and the samples are then dropped.
        msaa_color_ = must(gfx_.create_image(width_, height_, kHdrFormat,
                                             VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                                 VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT,
                                             samples, "same-work msaa colour"),
                           "msaa colour");
        msaa_depth_ = must(gfx_.create_image(width_, height_, kDepthFormat,
                                             VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, samples,
                                             "same-work depth"),
                           "depth");
        hdr_ =
            must(gfx_.create_image(width_, height_, kHdrFormat,
                                   VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                   VK_SAMPLE_COUNT_1_BIT, "same-work hdr"),
                 "hdr");
    }

    // Runs once, so camera, sun and sky stay as they were when the object was built. It needs the
    // images to exist, since the descriptor writes store their views.
    void write_frame(const SameWorkScene& scene) {
        const zuv_base::Mat4 view_proj = zuv_render::mat4_mul(scene.view);
        const zuv_base::Vec3 d = scene.sun_direction;
        const zuv_base::Vec3 c = scene.sun_color;
        const zuv_base::Vec4 horizon = scene.view.clear_color;
        // The sky's top colour is derived from the clear colour by darkening red and green: a
        // horizon of (0.6, 0.7, 0.8) gives a top of (0.3, 0.42, 0.8). The inverse matrix lets
        // fs_sky turn a pixel at the far plane back into a world position, and the camera position
        // makes that a ray.
        const SameWorkFrame frame{
            view_proj,
            zuv_render::sun_view_proj(scene.view, d),
            {d.x, d.y, d.z, 0},
            {c.x, c.y, c.z, 1},
            {horizon.x * 0.5f, horizon.y * 0.6f, horizon.z, 1},
            horizon,
            zuv_base::inverse(view_proj),
            {scene.view.position.x, scene.view.position.y, scene.view.position.z, 1}};
        frame_ = must(gfx_.upload_buffer(VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, std::span(&frame, 1),
                                         "same-work frame"),
                      "frame");
        const VkDescriptorBufferInfo buffer{frame_.handle, 0, sizeof(SameWorkFrame)};
        // The layout named here must be the one the image is in when it is sampled, which the last
        // barrier of record_shadow_map sets up. The HDR image depends on record_scene in the same
        // way.
        const VkDescriptorImageInfo shadow{sampler_, shadow_.view,
                                           VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        const VkDescriptorImageInfo hdr{sampler_, hdr_.view,
                                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        const VkWriteDescriptorSet writes[3] = {
            zuv_graphics::descriptor_write(frame_set_, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
                                           &buffer),
            zuv_graphics::descriptor_write(frame_set_, 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
                                           &shadow),
            zuv_graphics::descriptor_write(post_set_, 0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
                                           &hdr)};
        zuv_graphics::write_sets(gfx_, writes);
    }

    // Clears on load and drops the contents at the end unless the caller says otherwise. A pass
    // whose result is read later must set storeOp itself.
    static VkRenderingAttachmentInfo attachment(VkImageView view, VkImageLayout layout) {
        auto a = zuv_graphics::vk_struct<VkRenderingAttachmentInfo>(
            VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        a.imageView = view;
        a.imageLayout = layout;
        a.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        a.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        return a;
    }

    // Starts a pass and sets viewport and scissor to its full size, since the shadow map and the
    // view differ in size. A null color makes a depth-only pass. The caller must end the
    // rendering.
    void begin(VkCommandBuffer cmd, std::uint32_t width, std::uint32_t height,
               const VkRenderingAttachmentInfo* color, const VkRenderingAttachmentInfo* depth) {
        const VkRect2D area{{0, 0}, {width, height}};
        auto ri = zuv_graphics::vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        ri.renderArea = area;
        ri.layerCount = 1;
        ri.colorAttachmentCount = color ? 1 : 0;
        ri.pColorAttachments = color;
        ri.pDepthAttachment = depth;
        gfx_.vk.CmdBeginRendering(cmd, &ri);
        const VkViewport viewport{0, 0, float(width), float(height), 0.0f, 1.0f};
        gfx_.vk.CmdSetViewport(cmd, 0, 1, &viewport);
        gfx_.vk.CmdSetScissor(cmd, 0, 1, &area);
    }

    // Expects the caller to have bound the matching pipeline and set 0. It binds vertex stream 0
    // only, so the white colour stream at binding 1 stays in place from one shape to the next.
    void draw_mesh(VkCommandBuffer cmd, const SameWorkMesh& mesh) {
        const SameWorkPush push{mesh.model, mesh.color, grade_};
        gfx_.vk.CmdPushConstants(cmd, layout_,
                                 VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                 sizeof(push), &push);
        const VkDeviceSize offset = 0;
        gfx_.vk.CmdBindVertexBuffers(cmd, 0, 1, &mesh.vertices.handle, &offset);
        gfx_.vk.CmdBindIndexBuffer(cmd, mesh.indices.handle, 0, VK_INDEX_TYPE_UINT32);
        gfx_.vk.CmdDrawIndexed(cmd, mesh.index_count, 1, 0, 0, 0);
    }

    void record_shadow_map(VkCommandBuffer cmd) {
        const auto& vk = gfx_.vk;
        // Coming from the undefined layout discards the last contents, which is fine because the
        // pass clears them. The barrier waits for earlier fragment shader reads; those wrote
        // nothing, so the source access is 0.
        gfx_.transition_image(
            cmd, shadow_.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0,
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
        auto depth = attachment(shadow_.view, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
        // The lit pass samples this depth, so the default of dropping it would leave the shadow
        // test with undefined values.
        depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // 1 is the far end of the depth range, so a texel no caster touched lets points up to
        // depth 1 pass the shadow test as lit.
        depth.clearValue.depthStencil = {1.0f, 0};
        begin(cmd, kShadowSize, kShadowSize, nullptr, &depth);
        vk.CmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout_, 0, 1, &frame_set_,
                                 0, nullptr);
        vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, shadow_shape_);
        for (const SameWorkMesh& mesh : shapes_) draw_mesh(cmd, mesh);
        vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, shadow_terrain_);
        for (const SameWorkMesh& mesh : meshes_) draw_mesh(cmd, mesh);
        vk.CmdEndRendering(cmd);
        // Makes the finished depth writes visible to the fragment shader and moves the image to
        // the layout its descriptor names. Without it the lit pass could read depth still being
        // written.
        gfx_.transition_image(
            cmd, shadow_.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
            VK_ACCESS_SHADER_READ_BIT);
    }

    void record_scene(VkCommandBuffer cmd) {
        const auto& vk = gfx_.vk;
        gfx_.transition_image(
            cmd, msaa_color_.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            0, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        // The previous use of this image was the post pass sampling it, hence the fragment shader
        // as source stage. The resolve writes count as colour attachment output, so that is the
        // stage to wait for on the other side.
        gfx_.transition_image(
            cmd, hdr_.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        gfx_.transition_image(
            cmd, msaa_depth_.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
        // Everything is covered by geometry or the sky: the colour needs
        // no clear.
        auto color = attachment(msaa_color_.view, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        color.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        // At the end of the pass the samples of each pixel are averaged into hdr_. This happens
        // even though the multisampled image's own storeOp is to drop its contents.
        color.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
        color.resolveImageView = hdr_.view;
        color.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        auto depth = attachment(msaa_depth_.view, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
        depth.clearValue.depthStencil = {1.0f, 0};
        begin(cmd, width_, height_, &color, &depth);
        vk.CmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout_, 0, 1, &frame_set_,
                                 0, nullptr);
        vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, lit_shape_);
        const VkDeviceSize offset = 0;
        // Bound once for all shapes at binding 1. The terrain pipeline declares no such binding,
        // so the leftover buffer does no harm there.
        vk.CmdBindVertexBuffers(cmd, 1, 1, &white_.handle, &offset);
        for (const SameWorkMesh& mesh : shapes_) draw_mesh(cmd, mesh);
        vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, lit_terrain_);
        for (const SameWorkMesh& mesh : meshes_) draw_mesh(cmd, mesh);
        // Drawn last so that the depth test can reject it wherever geometry already stands, which
        // saves shading sky that would be painted over.
        vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, sky_);
        vk.CmdDraw(cmd, 3, 1, 0, 0);
        vk.CmdEndRendering(cmd);
        gfx_.transition_image(
            cmd, hdr_.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
            VK_ACCESS_SHADER_READ_BIT);
    }

    // No barrier for the target here: it must arrive in the attachment layout and be at least
    // width_ by height_ in size. The previous contents need not be loaded, because the triangle
    // covers the whole area.
    void record_post(VkCommandBuffer cmd, const zuv_render::OffscreenTarget& target) {
        const auto& vk = gfx_.vk;
        auto color = attachment(target.image.view, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        color.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        begin(cmd, width_, height_, &color, nullptr);
        const VkDescriptorSet sets[2] = {frame_set_, post_set_};
        vk.CmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout_, 0, 2, sets, 0,
                                 nullptr);
        vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, post_);
        // Only grade is read in this pass; the matrix and colour are filler. Contrast works on the
        // square root around 0.5, so a linear 0.25 does not move, while 0.64 at contrast 1.2
        // becomes 0.3 * 1.2 + 0.5 = 0.86, squared about 0.74.
        const SameWorkPush push{zuv_base::Mat4{}, {1, 1, 1, 1}, grade_};
        vk.CmdPushConstants(cmd, layout_, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT,
                            0, sizeof(push), &push);
        vk.CmdDraw(cmd, 3, 1, 0, 0);
        vk.CmdEndRendering(cmd);
    }

    // std::exit does not unwind the stack, so the destructor of a SameWorkReference held in a
    // local variable does not run.
    [[noreturn]] static void die(const char* what) {
        std::fprintf(stderr, "same-work reference: %s\n", what);
        std::exit(1);
    }
    // Unwraps a result by moving the value out, or prints which step failed and exits. Setup code
    // can therefore use the value directly, with no partly built object to handle.
    template <typename T>
    static T must(zuv_base::Result<T> made, const char* what) {
        if (!made) {
            std::fprintf(stderr, "same-work reference, %s: %s\n", what,
                         made.error().text().c_str());
            std::exit(1);
        }
        return std::move(*made);
    }

    const zuv_graphics::Gfx& gfx_;
    std::uint32_t width_;
    std::uint32_t height_;
    zuv_base::Vec4 grade_;
    zuv_graphics::DescriptorSetLayout frame_layout_;
    zuv_graphics::DescriptorSetLayout post_layout_;
    zuv_graphics::PipelineLayout layout_;
    zuv_graphics::DescriptorPool pool_;
    // Both sets are allocated from pool_ and go away with it, so they are not freed one by one.
    VkDescriptorSet frame_set_ = VK_NULL_HANDLE;
    VkDescriptorSet post_set_ = VK_NULL_HANDLE;
    zuv_graphics::Sampler sampler_;
    zuv_graphics::ShaderModule module_;
    zuv_graphics::Pipeline shadow_shape_;
    zuv_graphics::Pipeline shadow_terrain_;
    zuv_graphics::Pipeline lit_shape_;
    zuv_graphics::Pipeline lit_terrain_;
    zuv_graphics::Pipeline sky_;
    zuv_graphics::Pipeline post_;
    zuv_graphics::Buffer white_;
    zuv_graphics::Buffer frame_;
    // The built-in shapes, with 32-byte vertices and drawn only with the shape pipelines.
    std::vector<SameWorkMesh> shapes_;
    std::vector<SameWorkMesh> meshes_;  // the terrains
    zuv_graphics::Image shadow_;
    zuv_graphics::Image msaa_color_;
    zuv_graphics::Image msaa_depth_;
    zuv_graphics::Image hdr_;
};

}  // namespace zuv_bench
