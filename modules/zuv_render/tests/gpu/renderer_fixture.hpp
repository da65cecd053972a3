#pragma once
// A headless GPU context shared by the renderer tests of one suite, and
// small scene builders. Every test fails when the validation layer reported
// an error during it.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu_fixture.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_graphics/gfx.hpp"
#include "zuv_render/detail/scene_pass.hpp"
#include "zuv_render/detail/shadow_map_pass.hpp"
#include "zuv_render/detail/view_inputs.hpp"
#include "zuv_render/detail/vulkan_post.hpp"
#include "zuv_render/detail/vulkan_shadow.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_render/view.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_render {

// The renderer's private state and steps, for the GPU tests.
struct RendererTestAccess {
    static auto& terrain_meshes(Renderer& r) { return r.resources_.terrain_meshes; }
    static auto& grass_heights(Renderer& r) { return r.resources_.grass_heights; }
    static auto& deformed_meshes(Renderer& r) { return r.resources_.deformed_meshes; }
    static auto& shape_meshes(Renderer& r) { return r.resources_.shape_meshes; }
    static auto& post_renderer(Renderer& r) { return r.post_renderer; }
    static auto& shadow_map(Renderer& r) { return r.shadow_map; }
    static bool& cull_closed_shapes(ShadowMapPass& pass) { return pass.cull_closed_; }
    static bool& cull_unseen_casters(Renderer& r) { return r.cull_unseen_casters_; }
    static auto& ui_pass(Renderer& r) { return r.ui_pass; }
    static std::uint32_t& sample_count(Renderer& r) { return r.resources_.sample_count; }
    static std::uint32_t view_count(const Renderer& r) { return r.view_count; }
    static ScenePass& scene_pass(Renderer& r) { return *r.scene_pass_; }
    static VolumeShadowPass& volume_shadows(Renderer& r) { return *r.volume_shadows_; }
    static ViewInputs gather_view_inputs(Renderer& r, const World& world, const CameraView& view) {
        return r.gather_view_inputs(world, view);
    }
    static std::optional<zuv_post::PostPlan> plan_post(const Renderer& r, const World& world,
                                                       const CameraView& view, std::uint32_t width,
                                                       std::uint32_t height) {
        return r.plan_post(world, view, width, height);
    }
    static Result<void> record_post_view(Renderer& r, const Gfx& gfx, VkCommandBuffer cmd,
                                         std::uint32_t slot, const ViewTarget& target,
                                         const CameraView& view, const World& world,
                                         zuv_post::PostPlan& plan, ViewInputs& inputs,
                                         const ShadowMapView& shadow) {
        return r.record_post_view(gfx, cmd, slot, target, view, world, plan, inputs, shadow);
    }
};

}  // namespace zuv_render

namespace zuv_render::testing {

// The renderer suites keep a renderer's objects across the tests of a
// suite, so only validation errors are checked.
class RendererTest : public zuv_graphics::testing::GpuTest {
  protected:
    RendererTest() { check_allocations_ = false; }
};

// A world-to-camera pose as the entity's world matrix.
inline Mat4 camera_pose(Vec3 eye, Vec3 target) {
    return zuv_base::inverse(look_at(eye, target, {0, 1, 0}));
}

inline Mat4 translation(Vec3 t) {
    return from_columns({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {t.x, t.y, t.z, 1});
}

inline Entity spawn_camera(World& world, Vec3 eye, Vec3 target, Vec4 clear_color) {
    Entity e = world.spawn();
    zuv_gamesys::Camera camera;
    camera.clear_color = clear_color;
    world.insert(e, camera);
    world.insert(e, zuv_scene::Transform::from_matrix(camera_pose(eye, target)));
    world.insert(e, zuv_scene::GlobalTransform{camera_pose(eye, target)});
    return e;
}

inline Entity spawn_model(World& world, zuv_gamesys::BuiltinMesh mesh, Mat4 matrix, Vec4 color,
                          bool unlit) {
    Entity e = world.spawn();
    zuv_gamesys::Model model;
    model.mesh = mesh;
    model.color = color;
    model.unlit = unlit;
    world.insert(e, model);
    world.insert(e, zuv_scene::GlobalTransform{matrix});
    return e;
}

// A directional light travelling along `direction` (its -Z axis).
inline Entity spawn_sun(World& world, Vec3 direction) {
    Entity e = world.spawn();
    zuv_gamesys::Light light;
    light.kind = zuv_gamesys::LightKind::Directional;
    light.color = {1, 1, 1};
    light.intensity = 1.0f;
    light.cast_shadows = true;
    world.insert(e, light);
    const Vec3 z = -zuv_base::normalize(direction);
    const Vec3 helper = std::abs(z.y) > 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 x = zuv_base::normalize(zuv_base::cross(helper, z));
    const Vec3 y = zuv_base::cross(z, x);
    world.insert(e, zuv_scene::GlobalTransform{from_columns({x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0},
                                                            {z.x, z.y, z.z, 0}, {0, 0, 0, 1})});
    return e;
}

struct Pixels {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::array<int, 4> at(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    // The pixel a world point lands on.
    std::array<int, 4> at_world(const CameraView& view, Vec3 p) const {
        const Vec4 clip = mul(mat4_mul(view), {p.x, p.y, p.z, 1});
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * float(width);
        const float y = (clip.y / clip.w * 0.5f + 0.5f) * float(height);
        if (!(x >= 0 && y >= 0 && x < float(width) && y < float(height))) return {-1, -1, -1, -1};
        return at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
};

// A fresh renderer and world for every test; the renderer is released before
// the check that no GPU allocation is left behind.
class RendererWorldTest : public zuv_graphics::testing::GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (HasFatalFailure()) return;
        auto made = Renderer::create(gfx());
        ASSERT_TRUE(made) << made.error().text();
        renderer_ = std::move(*made);
    }
    void TearDown() override {
        if (renderer_ && gfx_) renderer_->destroy(gfx());
        GpuTest::TearDown();
    }

    // The view through the world's active camera.
    CameraView camera(std::uint32_t w, std::uint32_t h) {
        auto view = active_camera_view(world_, float(w) / float(h));
        EXPECT_TRUE(view);
        return view.value_or(CameraView{});
    }

    // Prepares a frame and renders `view` into a new offscreen target of
    // the given size; its pixels.
    Pixels render_pixels(const CameraView& view, std::uint32_t w, std::uint32_t h) {
        renderer_->prepare_frame(gfx(), world_);
        Pixels out;
        auto target = create_offscreen_target(gfx(), w, h);
        EXPECT_TRUE(target) << target.error().text();
        if (!target) return out;
        auto drawn = render_offscreen(gfx(), *renderer_, ++frame_, *target, view, world_);
        EXPECT_TRUE(drawn) << drawn.error().text();
        auto pixels = read_back_rgba8(gfx(), target->image);
        EXPECT_TRUE(pixels) << pixels.error().text();
        if (pixels) out = {std::move(*pixels), w, h};
        destroy_offscreen_target(gfx(), *target);
        return out;
    }

    // Prepares one frame and renders `view` five times into new w x h
    // targets: the first view draws shapes instanced, the fifth one by one.
    // `before_each` runs before every view is drawn. Stops at the first
    // view that fails, so a caller checks the count.
    std::vector<Pixels> render_five_views(const CameraView& view, std::uint32_t w, std::uint32_t h,
                                          const std::function<void()>& before_each = {}) {
        renderer_->prepare_frame(gfx(), world_);
        ++frame_;
        std::vector<Pixels> views;
        for (int n = 0; n < 5; ++n) {
            auto target = create_offscreen_target(gfx(), w, h);
            EXPECT_TRUE(target) << target.error().text();
            if (!target) break;
            if (before_each) before_each();
            auto drawn = render_offscreen(gfx(), *renderer_, frame_, *target, view, world_);
            EXPECT_TRUE(drawn) << drawn.error().text();
            auto pixels = read_back_rgba8(gfx(), target->image);
            destroy_offscreen_target(gfx(), *target);
            EXPECT_TRUE(pixels) << pixels.error().text();
            if (!pixels) break;
            views.push_back({std::move(*pixels), w, h});
        }
        return views;
    }

    std::unique_ptr<Renderer> renderer_;
    World world_;
    std::uint64_t frame_ = 0;
};

}  // namespace zuv_render::testing
