// Headless rendering speed. A lattice of 1, 1,000 or 10,000 cubes under one
// sun, with and without its shadow map, drawn by the engine and by a bare
// reference renderer in this program (one pipeline, instanced cubes lit per
// vertex, the same camera, multisampling and 1280 x 720 target); each engine
// figure is printed divided by the reference's. Besides: 1,000 built-in
// shapes, the frame preparation alone, and a scene of 500 casters under four
// lights with stencil shadow volumes, with and without the whole
// post-processing chain.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_graphics/pipeline.hpp"
#include "zuv_render/frame_uniforms.hpp"
#include "zuv_render/matrix_ops.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render/shape_mesh.hpp"
#include "zuv_render/view.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_render;

struct Scene {
    std::unique_ptr<Gfx> gfx;
    std::unique_ptr<Renderer> renderer;
    World world;
    std::optional<OffscreenTarget> target;
    CameraView view;
    ~Scene() {
        if (!gfx) return;
        gfx->vk.DeviceWaitIdle(gfx->device);
        if (target) destroy_offscreen_target(*gfx, *target);
        if (renderer) renderer->destroy(*gfx);
    }
    Scene() = default;
    Scene(Scene&&) = default;
};

Mat4 at(Vec3 t, float s) {
    return from_columns({s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {t.x, t.y, t.z, 1});
}

void insert_posed(World& world, Entity e, const Mat4& m) {
    world.insert(e, zuv_scene::Transform::from_matrix(m));
    world.insert(e, zuv_scene::GlobalTransform{m});
}

Scene open_scene() {
    Scene out;
    auto gfx = Gfx::create(std::nullopt, "zuv render bench");
    if (!gfx) {
        std::fprintf(stderr, "no GPU context: %s\n", gfx.error().text().c_str());
        std::exit(1);
    }
    out.gfx = std::move(*gfx);
    auto renderer = Renderer::create(*out.gfx);
    if (!renderer) {
        std::fprintf(stderr, "no renderer: %s\n", renderer.error().text().c_str());
        std::exit(1);
    }
    out.renderer = std::move(*renderer);
    return out;
}

Mat4 facing(Vec3 position, Vec3 direction) {
    const Vec3 z = -zuv_base::normalize(direction);
    const Vec3 up = std::abs(z.y) > 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 x = zuv_base::normalize(zuv_base::cross(up, z));
    const Vec3 y = zuv_base::cross(z, x);
    return from_columns({x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0},
                        {position.x, position.y, position.z, 1});
}

// Camera, target and a first frame (the first frame of a pipeline is slow
// while the driver compiles it).
void finish_scene(Scene& out) {
    World& w = out.world;
    const Entity camera = w.spawn();
    w.insert(camera, zuv_gamesys::Camera{});
    insert_posed(w, camera, zuv_base::inverse(look_at({0, 18, 30}, {0, 0, 0}, {0, 1, 0})));
    out.view = *active_camera_view(w, 1280.0f / 720.0f);
    auto target = create_offscreen_target(*out.gfx, 1280, 720);
    if (!target) std::exit(1);
    out.target = std::move(*target);
    for (std::uint64_t frame = 0; frame < 3; ++frame) {
        out.renderer->prepare_frame(*out.gfx, w);
        auto drawn = render_offscreen(*out.gfx, *out.renderer, frame, *out.target, out.view, w);
        if (!drawn) {
            std::fprintf(stderr, "first frame: %s\n", drawn.error().text().c_str());
            std::exit(1);
        }
    }
}

// ---- The bare reference renderer ---------------------------------------------

// Per-vertex lighting by one directional light: the least a renderer does to
// show the lattice lit.
constexpr std::string_view kReferenceProgram = R"GLSL(
layout(push_constant) uniform Push {
    mat4 view_proj;
    vec4 light_dir;  // the way the light travels
} push;
#ifdef ZUV_VERTEX_vs_cube
layout(location = 0) in vec3 in_pos;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;
layout(location = 3) in vec4 in_m0;
layout(location = 4) in vec4 in_m1;
layout(location = 5) in vec4 in_m2;
layout(location = 6) in vec4 in_m3;
layout(location = 7) in vec4 in_color;
layout(location = 0) out vec3 v_color;
void main() {
    mat4 model = mat4(in_m0, in_m1, in_m2, in_m3);
    gl_Position = push.view_proj * (model * vec4(in_pos, 1.0));
    vec3 n = normalize(mat3(model) * in_normal);
    v_color = in_color.rgb * (0.15 + 0.85 * max(dot(n, -push.light_dir.xyz), 0.0));
}
#endif
#ifdef ZUV_FRAGMENT_fs_cube
layout(location = 0) in vec3 v_color;
layout(location = 0) out vec4 out_color;
void main() {
    out_color = vec4(v_color, 1.0);
}
#endif
)GLSL";

struct ReferenceInstance {
    Mat4 model;
    Vec4 color;
};

struct ReferencePush {
    Mat4 view_proj;
    Vec4 light_dir;
};

// One pipeline, one instanced draw of the cube mesh into a multisampled
// target resolved into the view's image.
class Reference {
  public:
    Reference(const Gfx& gfx, std::span<const ReferenceInstance> instances, const Mat4& view_proj,
              Vec3 light_dir, std::uint32_t width, std::uint32_t height)
        : gfx_(gfx),
          push_{view_proj, {light_dir.x, light_dir.y, light_dir.z, 0}},
          count_(static_cast<std::uint32_t>(instances.size())),
          width_(width),
          height_(height) {
        const auto& vk = gfx.vk;
        module_ = must(gfx.create_shader_module(kReferenceProgram, "reference"), "shader");
        VkPushConstantRange range{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(ReferencePush)};
        auto li = zuv_graphics::vk_struct<VkPipelineLayoutCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
        li.pushConstantRangeCount = 1;
        li.pPushConstantRanges = &range;
        if (vk.CreatePipelineLayout(gfx.device, &li, nullptr, &layout_) != VK_SUCCESS)
            die("reference layout");
        const auto samples = static_cast<VkSampleCountFlagBits>(gfx.msaa_samples);
        zuv_graphics::PipelineDesc desc;
        desc.vertex_layout = zuv_graphics::VertexLayout{32,
                                                        {{0, VK_FORMAT_R32G32B32_SFLOAT, 0},
                                                         {1, VK_FORMAT_R32G32B32_SFLOAT, 12},
                                                         {2, VK_FORMAT_R32G32_SFLOAT, 24}}};
        desc.depth_format = VK_FORMAT_D32_SFLOAT;
        desc.vertex_module = module_;
        desc.vertex_entry = "vs_cube";
        desc.fragment_entry = "fs_cube";
        desc.layout = layout_;
        desc.cull_mode = VK_CULL_MODE_BACK_BIT;
        desc.color_format = VK_FORMAT_R8G8B8A8_SRGB;
        desc.samples = samples;
        desc.depth_test = true;
        desc.depth_write = true;
        zuv_graphics::VertexLayout per_instance{sizeof(ReferenceInstance), {}};
        for (std::uint32_t i = 0; i < 5; ++i)
            per_instance.attributes.push_back({3 + i, VK_FORMAT_R32G32B32A32_SFLOAT, 16 * i});
        pipeline_ = must(zuv_graphics::create_graphics_pipeline(
                             vk.CreateGraphicsPipelines, gfx.device, desc, module_, &per_instance),
                         "pipeline");
        const zuv_render::ShapeMesh cube = build_shape_mesh(zuv_gamesys::BuiltinMesh::Cube);
        vertices_ = must(gfx.upload_buffer(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                           std::span<const MeshVertex>(cube.vertices), "vertices"),
                         "vertices");
        indices_ = must(gfx.upload_buffer(VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
                                          std::span<const std::uint32_t>(cube.indices), "indices"),
                        "indices");
        index_count_ = static_cast<std::uint32_t>(cube.indices.size());
        instances_ = must(
            gfx.upload_buffer(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, instances, "reference instances"),
            "instances");
        color_ = must(gfx.create_image(width, height, VK_FORMAT_R8G8B8A8_SRGB,
                                       VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                           VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT,
                                       samples, "reference msaa colour"),
                      "colour");
        depth_ = must(gfx.create_image(width, height, VK_FORMAT_D32_SFLOAT,
                                       VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, samples,
                                       "reference depth"),
                      "depth");
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    ~Reference() {
        const auto& vk = gfx_.vk;
        vk.DeviceWaitIdle(gfx_.device);
        gfx_.destroy_image(color_);
        gfx_.destroy_image(depth_);
        gfx_.destroy_buffer(instances_);
        gfx_.destroy_buffer(indices_);
        gfx_.destroy_buffer(vertices_);
        vk.DestroyPipeline(gfx_.device, pipeline_, nullptr);
        vk.DestroyPipelineLayout(gfx_.device, layout_, nullptr);
        vk.DestroyShaderModule(gfx_.device, module_, nullptr);
    }

    // One frame into `target` (COLOR_ATTACHMENT_OPTIMAL), submitted and
    // waited for like the engine's offscreen frames.
    void draw(const OffscreenTarget& target) {
        auto submitted = gfx_.submit_one_time([&](VkCommandBuffer cmd) { record(cmd, target); });
        if (!submitted) die(submitted.error().text().c_str());
    }

  private:
    void record(VkCommandBuffer cmd, const OffscreenTarget& target) {
        const auto& vk = gfx_.vk;
        gfx_.transition_image(
            cmd, color_.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
        gfx_.transition_image(
            cmd, depth_.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
        auto color = zuv_graphics::vk_struct<VkRenderingAttachmentInfo>(
            VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        color.imageView = color_.view;
        color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        color.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        color.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
        color.resolveImageView = target.image.view;
        color.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color.clearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
        auto depth = zuv_graphics::vk_struct<VkRenderingAttachmentInfo>(
            VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        depth.imageView = depth_.view;
        depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
        depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        depth.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        depth.clearValue.depthStencil = {1.0f, 0};
        const VkRect2D area{{0, 0}, {width_, height_}};
        auto ri = zuv_graphics::vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
        ri.renderArea = area;
        ri.layerCount = 1;
        ri.colorAttachmentCount = 1;
        ri.pColorAttachments = &color;
        ri.pDepthAttachment = &depth;
        vk.CmdBeginRendering(cmd, &ri);
        const VkViewport viewport{0, 0, float(width_), float(height_), 0.0f, 1.0f};
        vk.CmdSetViewport(cmd, 0, 1, &viewport);
        vk.CmdSetScissor(cmd, 0, 1, &area);
        vk.CmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_);
        vk.CmdPushConstants(cmd, layout_, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(ReferencePush),
                            &push_);
        const VkBuffer buffers[2] = {vertices_.handle, instances_.handle};
        const VkDeviceSize offsets[2] = {0, 0};
        vk.CmdBindVertexBuffers(cmd, 0, 2, buffers, offsets);
        vk.CmdBindIndexBuffer(cmd, indices_.handle, 0, VK_INDEX_TYPE_UINT32);
        vk.CmdDrawIndexed(cmd, index_count_, count_, 0, 0, 0);
        vk.CmdEndRendering(cmd);
    }

    [[noreturn]] static void die(const char* what) {
        std::fprintf(stderr, "reference renderer: %s\n", what);
        std::exit(1);
    }
    template <typename T>
    static T must(Result<T> made, const char* what) {
        if (!made) {
            std::fprintf(stderr, "reference renderer, %s: %s\n", what, made.error().text().c_str());
            std::exit(1);
        }
        return std::move(*made);
    }

    const Gfx& gfx_;
    ReferencePush push_;
    std::uint32_t count_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    VkShaderModule module_ = VK_NULL_HANDLE;
    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    VkPipeline pipeline_ = VK_NULL_HANDLE;
    Buffer vertices_;
    Buffer indices_;
    Buffer instances_;
    std::uint32_t index_count_ = 0;
    Image color_;
    Image depth_;
};

// ---- The cube lattice, drawn by the engine and by the reference --------------

constexpr Vec3 kLatticeSun{-0.4f, -0.8f, -0.4f};

// `count` cubes 0.8 across, 1.5 apart, on a square grid centred on the origin.
std::vector<ReferenceInstance> lattice(int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(double(count))));
    std::vector<ReferenceInstance> out;
    for (int i = 0; i < count; ++i) {
        const float x = (float(i % side) - float(side - 1) * 0.5f) * 1.5f;
        const float z = (float(i / side) - float(side - 1) * 0.5f) * 1.5f;
        const Vec4 color{0.3f + 0.2f * float(i % 4), 0.5f, 0.9f - 0.2f * float(i % 3), 1.0f};
        out.push_back({at({x, 0.4f, z}, 0.8f), color});
    }
    return out;
}

struct LatticeCase {
    LatticeCase() : scene(open_scene()) {}
    Scene scene;
    Entity sun;
    std::unique_ptr<Reference> reference;
    ~LatticeCase() {
        if (scene.gfx) scene.gfx->vk.DeviceWaitIdle(scene.gfx->device);
        reference.reset();
    }
};

LatticeCase& lattice_case(int count) {
    static std::map<int, std::unique_ptr<LatticeCase>> cases;
    auto& held = cases[count];
    if (held) return *held;
    held = std::make_unique<LatticeCase>();
    LatticeCase& c = *held;
    World& w = c.scene.world;
    const std::vector<ReferenceInstance> cubes = lattice(count);
    for (const ReferenceInstance& cube : cubes) {
        const Entity e = w.spawn();
        zuv_gamesys::Model model;
        model.mesh = zuv_gamesys::BuiltinMesh::Cube;
        model.color = cube.color;
        w.insert(e, model);
        insert_posed(w, e, cube.model);
    }
    c.sun = w.spawn();
    w.insert(c.sun, zuv_gamesys::Light{});
    insert_posed(w, c.sun, facing({0, 0, 0}, kLatticeSun));
    finish_scene(c.scene);
    c.reference = std::make_unique<Reference>(*c.scene.gfx, cubes, mat4_mul(c.scene.view),
                                              zuv_base::normalize(kLatticeSun), 1280, 720);
    c.reference->draw(*c.scene.target);
    return c;
}

// Mean milliseconds per frame of each case, for the ratios.
std::map<std::string, double>& frame_ms() {
    static std::map<std::string, double> held;
    return held;
}

std::string case_name(int count, bool shadow) {
    return std::to_string(count) + (shadow ? " cubes, shadow map" : " cubes, no shadow map");
}

void BM_ReferenceLattice(benchmark::State& state) {
    LatticeCase& c = lattice_case(static_cast<int>(state.range(0)));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) c.reference->draw(*c.scene.target);
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    frame_ms()["reference " + std::to_string(state.range(0))] =
        spent.count() / double(state.iterations());
}
BENCHMARK(BM_ReferenceLattice)
    ->Arg(1)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

// The engine's frame of the lattice: preparation and the offscreen view,
// the sun casting its shadow map or not (range 1).
void BM_EngineLattice(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool shadow = state.range(1) != 0;
    LatticeCase& c = lattice_case(count);
    Scene& s = c.scene;
    s.world.get_mut<zuv_gamesys::Light>(c.sun)->cast_shadows = shadow;
    std::uint64_t frame = 1000;
    // A first frame outside the timing: a changed light may make pipelines.
    s.renderer->prepare_frame(*s.gfx, s.world);
    (void)render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, s.view, s.world);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, s.view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
    }
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    const double ms = spent.count() / double(state.iterations());
    frame_ms()[case_name(count, shadow)] = ms;
    auto reference = frame_ms().find("reference " + std::to_string(count));
    if (reference != frame_ms().end()) state.counters["x_reference"] = ms / reference->second;
}
BENCHMARK(BM_EngineLattice)
    ->ArgsProduct({{1, 1000, 10000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

Scene& scene() {
    static Scene s = [] {
        Scene out = open_scene();
        World& w = out.world;
        // 1,000 shapes on a 40 x 25 grid, all seven kinds, four colours.
        for (int i = 0; i < 1000; ++i) {
            const Entity e = w.spawn();
            zuv_gamesys::Model model;
            model.mesh = static_cast<zuv_gamesys::BuiltinMesh>(i % 7);
            model.color = {0.3f + 0.2f * float(i % 4), 0.5f, 0.9f - 0.2f * float(i % 3), 1.0f};
            w.insert(e, model);
            insert_posed(
                w, e, at({float(i % 40) * 1.5f - 30.0f, 0.5f, float(i / 40) * 1.5f - 20.0f}, 0.8f));
        }
        const Entity floor = w.spawn();
        zuv_gamesys::Model plane;
        plane.mesh = zuv_gamesys::BuiltinMesh::Plane;
        w.insert(floor, plane);
        insert_posed(w, floor, at({0, 0, 0}, 80.0f));
        const Entity sun = w.spawn();
        w.insert(sun, zuv_gamesys::Light{});
        insert_posed(w, sun, facing({0, 0, 0}, {-0.4f, -0.8f, -0.4f}));
        finish_scene(out);
        return out;
    }();
    return s;
}

// Every effect group of the post chain switched on by one global volume.
zuv_gamesys::post::PostVolume full_post_chain() {
    using namespace zuv_gamesys::post;
    PostVolume volume;
    volume.shape = VolumeShape::Global;
    PostEffects& fx = volume.effects;
    fx.color = {Override::On, 1.1f, 1.05f, 0.1f};
    fx.exposure = {Override::On, 0.3f, Tonemap::Filmic};
    fx.glow = {Override::On, 0.8f, 0.8f, 0.6f};
    fx.focus = {Override::On, 20.0f, 6.0f, 1.0f};
    fx.ambient = {Override::On, 0.6f, 1.0f, AoQuality::Medium};
    fx.image = {Override::On, true, 0.3f};
    fx.fog.mode = Override::On;
    fx.fog.density = 0.02f;
    fx.fog.scattering = 0.4f;
    return volume;
}

// 500 casters (cubes and spheres) over a floor, lit by a sun and three spot
// lights whose shadows are all stencil volumes.
Scene& volume_scene() {
    static Scene s = [] {
        Scene out = open_scene();
        World& w = out.world;
        for (int i = 0; i < 500; ++i) {
            const Entity e = w.spawn();
            zuv_gamesys::Model model;
            model.mesh = i % 2 ? zuv_gamesys::BuiltinMesh::Sphere : zuv_gamesys::BuiltinMesh::Cube;
            model.color = {0.8f, 0.6f + 0.1f * float(i % 3), 0.5f, 1.0f};
            w.insert(e, model);
            insert_posed(
                w, e, at({float(i % 25) * 2.0f - 25.0f, 0.6f, float(i / 25) * 2.0f - 20.0f}, 0.8f));
        }
        const Entity floor = w.spawn();
        zuv_gamesys::Model plane;
        plane.mesh = zuv_gamesys::BuiltinMesh::Plane;
        w.insert(floor, plane);
        insert_posed(w, floor, at({0, 0, 0}, 80.0f));
        auto volume_light = [&](zuv_gamesys::LightKind kind, Vec3 position, Vec3 direction) {
            const Entity e = w.spawn();
            zuv_gamesys::Light light;
            light.kind = kind;
            light.range = 30.0f;
            light.cone_angle = 70.0f;
            light.intensity = kind == zuv_gamesys::LightKind::Directional ? 1.0f : 0.6f;
            light.shadow.technique = zuv_gamesys::ShadowTechnique::Volume;
            w.insert(e, light);
            insert_posed(w, e, facing(position, direction));
        };
        volume_light(zuv_gamesys::LightKind::Directional, {0, 0, 0}, {-0.4f, -0.8f, -0.4f});
        volume_light(zuv_gamesys::LightKind::Spot, {-12, 10, 0}, {0.3f, -1.0f, 0.0f});
        volume_light(zuv_gamesys::LightKind::Spot, {12, 10, 0}, {-0.3f, -1.0f, 0.0f});
        volume_light(zuv_gamesys::LightKind::Spot, {0, 10, -12}, {0.0f, -1.0f, 0.3f});
        const Entity post = w.spawn();
        w.insert(post, full_post_chain());
        insert_posed(w, post, at({0, 0, 0}, 1.0f));
        finish_scene(out);
        return out;
    }();
    return s;
}

void BM_RenderFrame(benchmark::State& state) {
    Scene& s = scene();
    std::uint64_t frame = 0;
    for (auto _ : state) {
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, s.view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The same view without lighting: no shadow map is drawn.
void BM_RenderFrameNoShadowMap(benchmark::State& state) {
    Scene& s = scene();
    CameraView view = s.view;
    view.lighting = false;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameNoShadowMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Shadow volumes for 4 lights and 500 casters, without post-processing.
void BM_RenderFrameShadowVolumes(benchmark::State& state) {
    Scene& s = volume_scene();
    CameraView view = s.view;
    view.post = false;
    std::uint64_t frame = 100;
    for (auto _ : state) {
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameShadowVolumes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The same scene with the whole post-processing chain.
void BM_RenderFrameShadowVolumesFullPost(benchmark::State& state) {
    Scene& s = volume_scene();
    std::uint64_t frame = 200;
    for (auto _ : state) {
        s.renderer->prepare_frame(*s.gfx, s.world);
        auto drawn = render_offscreen(*s.gfx, *s.renderer, ++frame, *s.target, s.view, s.world);
        if (!drawn) state.SkipWithError(drawn.error().text().c_str());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrameShadowVolumesFullPost)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

void BM_PrepareFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.renderer->prepare_frame(*s.gfx, s.world);
}
BENCHMARK(BM_PrepareFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// The benchmarks, then each engine lattice figure divided by the reference's.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& ms = frame_ms();
    bool header = false;
    for (int count : {1, 1000, 10000}) {
        auto reference = ms.find("reference " + std::to_string(count));
        if (reference == ms.end()) continue;
        for (bool shadow : {true, false}) {
            auto engine = ms.find(case_name(count, shadow));
            if (engine == ms.end()) continue;
            if (!header) std::printf("\nengine frame / reference frame (1280 x 720)\n");
            header = true;
            std::printf("  %-28s %9.1f ms / %7.1f ms = %5.2f\n", engine->first.c_str(),
                        engine->second, reference->second, engine->second / reference->second);
        }
    }
    return 0;
}
