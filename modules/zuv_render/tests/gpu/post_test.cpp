// Post-processing on the device: the post program, the passes of a plan
// drawn into an offscreen view, and the post renderer's caches.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "renderer_fixture.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_graphics/shader.hpp"
#include "zuv_post/shader.hpp"

namespace zuv_render::testing {
namespace {

using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::post::Override;
using zuv_gamesys::post::PostVolume;
using zuv_gamesys::post::Tonemap;
using zuv_gamesys::post::VolumeAffect;
using zuv_gamesys::post::VolumeShape;

// Collects the entry points into a set and compares it whole, so a missing name fails as surely as
// an extra one. The text differs with the sample count, hence one round for 1 and one for 4, each
// also compiled in full.
TEST(PostShader, BothDepthFormsCompileWithEveryEntryPoint) {
    const std::set<std::string> expected{
        "vs_post",     "fs_ao",    "fs_ao_blur",         "fs_ao_apply",
        "fs_dof",      "fs_fog",   "fs_bloom_prefilter", "fs_bloom_down",
        "fs_bloom_up", "fs_final", "fs_image",           "fs_debug_depth"};
    for (std::uint32_t samples : {1u, 4u}) {
        const std::string text = zuv_post::post_source(samples);
        std::set<std::string> names;
        for (const auto& entry : zuv_graphics::find_entry_points(text)) names.insert(entry.name);
        EXPECT_EQ(names, expected) << samples;
        auto words = zuv_graphics::compile_shader(text, zuv_post::kPostShaderLabel);
        EXPECT_TRUE(words) << samples << ": " << (words ? "" : words.error().text());
    }
}

// Undoes the sRGB encoding of one 0 to 255 channel, because exposure scales linear light and not
// the stored bytes. Byte 128 gives 0.502, which takes the power branch and comes out near 0.216;
// bytes up to 10 fall on the straight segment instead.
float linear(int srgb_byte) {
    const float c = float(srgb_byte) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

class PostRenderTest : public RendererWorldTest {
  protected:
    // A failed ASSERT in the base SetUp only leaves that function, so the failure is asked for
    // again before going on. The camera sits 5 units up the Z axis and looks at the origin; the
    // positions in the tests below are chosen for that view.
    void SetUp() override {
        RendererWorldTest::SetUp();
        if (HasFatalFailure()) return;
        spawn_camera(world_, {0, 0, 5}, {0, 0, 0}, {0.1f, 0.2f, 0.3f, 1.0f});
    }

    // Builds the view for the same width and height as the target, so the aspect ratio fits and a
    // view made again with camera(w, h) finds the same pixels.
    Pixels render(std::uint32_t w = 96, std::uint32_t h = 64) {
        return render_pixels(camera(w, h), w, h);
    }
    // The matrix is written straight into GlobalTransform, so the volume has its final place
    // without any transform update in between.
    Entity spawn_volume(const PostVolume& volume, Mat4 world = {}) {
        Entity e = world_.spawn();
        world_.insert(e, volume);
        world_.insert(e, zuv_scene::GlobalTransform{world});
        return e;
    }

    // Tone mapping is off so that the result stays a plain multiple of the input; a curve would
    // bend the ratios that the tests measure. One EV is one stop, a factor of two.
    static PostVolume global_exposure(float ev) {
        PostVolume v;
        v.shape = VolumeShape::Global;
        v.effects.exposure.mode = Override::On;
        v.effects.exposure.ev = ev;
        v.effects.exposure.tonemap = Tonemap::None;
        return v;
    }
};

// Draws three pictures: without post-processing, with the chain on at 0 EV, and at +1 EV. The
// first pair shows that the chain by itself changes nothing, which makes the 0 EV picture a fair
// base for the ratio.
TEST_F(PostRenderTest, OneStopOfExposureDoublesTheLinearValue) {
    // A wide, flat, unlit slab fills the middle of the picture, so the pixel read at (48, 32) has
    // one known colour that no light influences.
    const Mat4 big = from_columns({6, 0, 0, 0}, {0, 6, 0, 0}, {0, 0, 0.2f, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Cube, big, {0.5f, 0.5f, 0.5f, 1}, true);
    const Pixels plain = render();

    // An objects volume far off screen turns the post chain on without
    // touching any pixel: only the final pass runs, at 0 EV.
    PostVolume far_away;
    far_away.affect = VolumeAffect::Objects;
    far_away.blend_distance = 0.0f;
    far_away.effects.color.mode = Override::On;
    far_away.effects.color.saturation = 0.0f;
    const Entity off_screen = spawn_volume(far_away, translation({500, 0, 0}));
    const Pixels zero_ev = render();
    ASSERT_TRUE(RendererTestAccess::post_renderer(*renderer_));
    // Removed before the next render, so that only the exposure volume tells the last two pictures
    // apart.
    world_.despawn(off_screen);

    spawn_volume(global_exposure(1.0f));
    const Pixels one_ev = render();

    const auto p = plain.at(48, 32);
    const auto z = zero_ev.at(48, 32);
    const auto o = one_ev.at(48, 32);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(z[c], p[c], 1) << "channel " << c;
        // The factor of two can only show while the doubled value stays within 1.0, where an 8-bit
        // target clips. The base colour therefore has to be at most 0.5 in linear light.
        EXPECT_NEAR(linear(o[c]) / linear(z[c]), 2.0f, 0.03f)
            << "channel " << c << ": " << o[c] << " vs " << z[c];
    }
    EXPECT_EQ(o[3], 255);
}

TEST_F(PostRenderTest, PlansWithoutObjectsVolumesDrawThePicturesOfTheWholeProgram) {
    // Without objects volumes the passes come from the program that leaves
    // their lookups out; an objects volume far off screen sends the same
    // frame through the whole program, and the pictures must agree.
    spawn_model(world_, BuiltinMesh::Cube, translation({-0.8f, 0, 0}), {0.8f, 0.3f, 0.2f, 1},
                false);
    spawn_model(world_, BuiltinMesh::Sphere, translation({0.9f, 0.2f, 0.5f}), {0.2f, 0.5f, 0.9f, 1},
                false);
    spawn_sun(world_, zuv_base::normalize(Vec3{1, -1.2f, -0.5f}));
    // The grading is moved away from neutral so that the pixels depend on the colour step, and a
    // difference between the two programs has a chance to show.
    PostVolume look;
    look.shape = VolumeShape::Global;
    look.effects.color.mode = Override::On;
    look.effects.color.saturation = 1.2f;
    look.effects.color.contrast = 1.1f;
    look.effects.color.temperature = 0.05f;
    spawn_volume(look);
    const Pixels without = render();
    ASSERT_TRUE(RendererTestAccess::post_renderer(*renderer_));
    EXPECT_TRUE(RendererTestAccess::post_renderer(*renderer_)->module_without_objects);

    PostVolume far_away;
    far_away.affect = VolumeAffect::Objects;
    far_away.blend_distance = 0.0f;
    far_away.effects.color.mode = Override::On;
    far_away.effects.color.saturation = 0.0f;
    spawn_volume(far_away, translation({500, 0, 0}));
    const Pixels whole = render();

    // render() returns an empty picture when drawing fails, and two empty pictures would compare
    // as equal.
    ASSERT_FALSE(without.rgba.empty());
    EXPECT_TRUE(without.rgba == whole.rgba) << "leaving the volumes out changed the picture";
    // Two blank pictures would agree as well, so a pixel left of the middle must differ from one
    // in the corner.
    EXPECT_NE(without.at(30, 32), without.at(2, 2));
}

// Two equal cubes stand side by side and the box encloses only the left one. The left must double
// in linear light while the right cube and the background keep their values.
TEST_F(PostRenderTest, ObjectsVolumesActWhereTheSceneIsInsideThem) {
    const Vec3 left{-1.2f, 0, 0};
    const Vec3 right{1.2f, 0, 0};
    for (Vec3 at : {left, right}) {
        spawn_model(world_, BuiltinMesh::Cube, translation(at), {0.5f, 0.5f, 0.5f, 1}, true);
    }
    const Pixels plain = render();

    PostVolume brighter = global_exposure(1.0f);
    brighter.shape = VolumeShape::Box;
    brighter.affect = VolumeAffect::Objects;
    brighter.blend_distance = 0.0f;
    spawn_volume(brighter, from_columns({1.5f, 0, 0, 0}, {0, 1.5f, 0, 0}, {0, 0, 1.5f, 0},
                                        {left.x, 0, 0, 1}));
    const Pixels lit = render();

    // Has to use the size that render() defaults to, since at_world projects through this view to
    // find the pixel. The sample points lie on the front faces, half a unit before the cube
    // centres.
    const CameraView view = camera(96, 64);
    const Vec3 left_face{left.x, 0, 0.5f};
    const Vec3 right_face{right.x, 0, 0.5f};
    EXPECT_NEAR(
        linear(lit.at_world(view, left_face)[1]) / linear(plain.at_world(view, left_face)[1]), 2.0f,
        0.03f);
    // Untouched pixels differ by the half-float scene image's rounding at most.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(lit.at_world(view, right_face)[c], plain.at_world(view, right_face)[c], 1) << c;
        EXPECT_NEAR(lit.at(1, 1)[c], plain.at(1, 1)[c], 1) << "sky keeps the camera's settings";
    }
}

// Turns all effects on together and checks the plan, the picture and the caches of the post
// renderer that drew it.
TEST_F(PostRenderTest, EveryEffectRunsInOneChain) {
    // spawn_sun doesn't set the volumetric flag, so the light component is given again with both
    // shadow flags on. The direction is unaffected, as it lives in the entity's GlobalTransform.
    zuv_gamesys::Light sun;
    sun.cast_shadows = true;
    sun.cast_volumetric_shadows = true;
    Entity light = spawn_sun(world_, {-0.3f, -1.0f, -0.4f});
    world_.insert(light, sun);
    spawn_model(world_, BuiltinMesh::Plane,
                from_columns({20, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 20, 0}, {0, -1, 0, 1}),
                {0.6f, 0.6f, 0.6f, 1}, false);
    spawn_model(world_, BuiltinMesh::Cube, translation({0.5f, -0.5f, 1}), {0.9f, 0.3f, 0.2f, 1},
                false);
    // A colour of 4.0 is far above what the final picture can hold, which gives glow and tone
    // mapping bright input to work on.
    spawn_model(world_, BuiltinMesh::Sphere, translation({-1.5f, 0, -3}), {4.0f, 4.0f, 4.0f, 1},
                true);

    PostVolume all;
    all.shape = VolumeShape::Global;
    auto& fx = all.effects;
    // These braces fill the effect structs by position, so a change to the order of their members
    // changes what the numbers mean here.
    fx.color = {Override::On, 1.2f, 1.1f, 0.2f};
    fx.exposure = {Override::On, 0.3f, Tonemap::Filmic};
    fx.glow = {Override::On, 0.8f, 0.8f, 0.6f};
    fx.focus = {Override::On, 5.0f, 2.0f, 1.0f};
    fx.ambient = {Override::On, 0.6f, 1.0f, zuv_gamesys::post::AoQuality::High};
    fx.image = {Override::On, true, 0.3f};
    fx.fog.mode = Override::On;
    fx.fog.density = 0.05f;
    fx.fog.scattering = 0.5f;
    fx.fog.shadow_samples = 40;
    spawn_volume(all);
    // A box around the cube switches its colour grading off.
    PostVolume box;
    box.affect = VolumeAffect::Objects;
    box.effects.color.mode = Override::Off;
    spawn_volume(box, from_columns({2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0.5f, -0.5f, 1, 1}));

    const CameraView view = camera(96, 64);
    // Planned with the same world, view and size as the render() calls below, so the pass count
    // describes the frames they draw.
    const auto plan = RendererTestAccess::plan_post(*renderer_, world_, view, 96, 64);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->passes.size(), 18u);
    EXPECT_EQ(plan->uniforms.info.x, 1.0f);

    const Pixels first = render();
    const Pixels second = render();
    // Pixels::at doesn't check its index, so a picture that failed to draw must stop the test
    // before the sampling loop.
    ASSERT_EQ(first.rgba.size(), 96u * 64u * 4u);
    EXPECT_EQ(first.rgba, second.rgba) << "the same frame twice draws the same picture";

    // A plausible picture: opaque, neither blank nor saturated everywhere.
    std::set<std::array<int, 4>> colours;
    int bright = 0;
    for (std::uint32_t y = 0; y < first.height; y += 4) {
        for (std::uint32_t x = 0; x < first.width; x += 4) {
            const auto px = first.at(x, y);
            EXPECT_EQ(px[3], 255);
            colours.insert(px);
            if (px[0] > 250 && px[1] > 250 && px[2] > 250) ++bright;
        }
    }
    EXPECT_GT(colours.size(), 20u);
    // Every fourth pixel each way gives 24 x 16 = 384 samples, so fewer than 192 of them may be
    // close to white.
    EXPECT_LT(bright, 24 * 16 / 2);
    const auto cube = first.at_world(view, {0.5f, -0.5f, 1.5f});
    // Should the point ever project outside the picture, at_world returns -1 in each channel and
    // this comparison fails too.
    EXPECT_GT(cube[0], cube[1] + 30) << "the red cube stays red";

    const PostRenderer& post = *RendererTestAccess::post_renderer(*renderer_);
    // Both frames have the same size, so the second must reuse the targets of the first.
    ASSERT_EQ(post.target_sets.size(), 1u);
    for (const auto& slot : post.target_sets[0].slots) EXPECT_TRUE(slot);
    // Ten distinct (entry, format) pairs; the second frame built none.
    EXPECT_EQ(post.pipelines.size(), 10u);
}

// Shows that the cache holds three sizes and drops them in the order they were made, whatever was
// used last.
TEST_F(PostRenderTest, TargetSetsAreKeptPerSizeAndTheOldestGoesFirst) {
    spawn_model(world_, BuiltinMesh::Cube, {}, {0.5f, 0.5f, 0.5f, 1}, true);
    spawn_volume(global_exposure(0.5f));
    // Reads the post renderer anew on each call and dereferences it, so it may only run after a
    // render has made one.
    auto widths = [&] {
        std::vector<std::uint32_t> out;
        for (const auto& set : RendererTestAccess::post_renderer(*renderer_)->target_sets)
            out.push_back(set.width);
        return out;
    };
    render(40, 30);
    render(50, 30);
    render(40, 30);
    EXPECT_THAT(widths(), ::testing::ElementsAre(40u, 50u));
    render(60, 30);
    render(40, 30);  // a hit keeps its place
    EXPECT_THAT(widths(), ::testing::ElementsAre(40u, 50u, 60u));
    // A fourth size pushes out 40, although the frame just before used it: the hit above did not
    // move it back in the list.
    render(70, 30);
    EXPECT_THAT(widths(), ::testing::ElementsAre(50u, 60u, 70u));

    // Only the final pass into the view's own format, built once.
    const auto& pipelines = RendererTestAccess::post_renderer(*renderer_)->pipelines;
    // Pipelines are keyed by entry point and format, not by size, so four different widths still
    // share a single one.
    EXPECT_EQ(pipelines.size(), 1u);
    EXPECT_TRUE(pipelines.contains({"fs_final", VK_FORMAT_R8G8B8A8_SRGB}));
}

// Two cubes of the same colour stand at different depths: the sampled faces are 24.5 and 2.9 units
// in front of the camera. Only fog that reads the right depth can make the far one clearly darker.
TEST_F(PostRenderTest, FogReadsTheSceneDepthAtEitherSampleCount) {
    spawn_model(world_, BuiltinMesh::Cube, translation({0, 0, -20}), {0.2f, 0.9f, 0.2f, 1}, true);
    // The wall covers x from -2 to -1, which leaves the middle of the view open to the far cube.
    const Mat4 near_wall =
        from_columns({1, 0, 0, 0}, {0, 6, 0, 0}, {0, 0, 0.2f, 0}, {-1.5f, 0, 2, 1});
    spawn_model(world_, BuiltinMesh::Cube, near_wall, {0.2f, 0.9f, 0.2f, 1}, true);
    PostVolume fog;
    fog.shape = VolumeShape::Global;
    fog.effects.fog.mode = Override::On;
    fog.effects.fog.density = 0.1f;
    fog.effects.fog.tint = {0, 0, 0};  // fog only absorbs: far things go darker
    spawn_volume(fog);

    // The list copies the count before the loop starts, so destroying the renderer it was read
    // from does no harm. On a device whose own count is 1, both rounds test the same case.
    for (std::uint32_t samples : {RendererTestAccess::sample_count(*renderer_), 1u}) {
        SCOPED_TRACE(samples);
        // The old renderer has to release its GPU objects before the pointer is overwritten;
        // TearDown only destroys the one held last. The world stays, so both rounds draw the same
        // scene.
        renderer_->destroy(gfx());
        auto made = Renderer::create(gfx());
        ASSERT_TRUE(made) << made.error().text();
        renderer_ = std::move(*made);
        // Before anything is built for the scene.
        RendererTestAccess::sample_count(*renderer_) = samples;

        const Pixels p = render();
        ASSERT_TRUE(RendererTestAccess::post_renderer(*renderer_));
        EXPECT_EQ(RendererTestAccess::post_renderer(*renderer_)->samples, samples);
        const CameraView view = camera(96, 64);
        const auto far = p.at_world(view, {0, 0, -19.5f});
        const auto near = p.at_world(view, {-1.5f, 0, 2.1f});
        EXPECT_LT(far[1] + 40, near[1]) << far[1] << " vs " << near[1];
    }
}

TEST_F(PostRenderTest, ANewSampleCountRebuildsThePostRenderer) {
    spawn_model(world_, BuiltinMesh::Cube, {}, {0.5f, 0.5f, 0.5f, 1}, true);
    spawn_volume(global_exposure(0.5f));
    render(32, 32);
    ASSERT_TRUE(RendererTestAccess::post_renderer(*renderer_));
    // Vulkan sample counts are powers of two, so 99 can't match the scene by chance and the next
    // frame must see a mismatch.
    RendererTestAccess::post_renderer(*renderer_)->samples = 99;  // as if made for another scene
    render(32, 32);
    EXPECT_EQ(RendererTestAccess::post_renderer(*renderer_)->samples,
              RendererTestAccess::sample_count(*renderer_));
    EXPECT_EQ(RendererTestAccess::post_renderer(*renderer_)->target_sets.size(), 1u);
}

// Starts from a valid plan with one pass, spoils it in one way per case, and expects recording to
// return that case's exact error text.
TEST_F(PostRenderTest, PlansTheRecorderRefuse) {
    spawn_model(world_, BuiltinMesh::Cube, {}, {0.5f, 0.5f, 0.5f, 1}, true);
    spawn_volume(global_exposure(0.5f));
    render(32, 32);  // makes the shadow-map targets and the post renderer
    const CameraView view = camera(32, 32);
    const auto base = RendererTestAccess::plan_post(*renderer_, world_, view, 32, 32);
    ASSERT_TRUE(base);
    ASSERT_EQ(base->passes.size(), 1u);

    struct Case {
        const char* name;
        std::function<void(zuv_post::PostPlan&)> change;
        const char* error;
    };
    const std::vector<Case> cases{
        {"33 passes", [](zuv_post::PostPlan& p) { p.passes.assign(33, p.passes[0]); },
         "too many post passes"},
        {"scene output",
         [](zuv_post::PostPlan& p) { p.passes[0].output = zuv_post::PassTarget::scene(); },
         "post passes can't write the scene"},
        {"unknown target",
         [](zuv_post::PostPlan& p) { p.passes[0].output = zuv_post::PassTarget::target(15); },
         "post target missing"},
    };
    auto target = create_offscreen_target(gfx(), 32, 32);
    ASSERT_TRUE(target) << target.error().text();
    for (const Case& c : cases) {
        // Works on a copy, because both the change and record_post_view take the plan by mutable
        // reference and the next case needs the untouched base.
        zuv_post::PostPlan plan = *base;
        c.change(plan);
        Result<void> recorded;
        // Recording runs inside the callback and its result is carried out through `recorded`. The
        // two outcomes are separate: the submission must succeed even though recording the view
        // was refused.
        auto submitted = gfx().submit_one_time([&](VkCommandBuffer cmd) {
            ViewInputs inputs = RendererTestAccess::gather_view_inputs(*renderer_, world_, view);
            recorded = RendererTestAccess::record_post_view(
                *renderer_, gfx(), cmd, 0, target->target(), view, world_, plan, inputs, {});
        });
        ASSERT_TRUE(submitted) << submitted.error().text();
        ASSERT_FALSE(recorded) << c.name;
        EXPECT_EQ(recorded.error().text(), c.error) << c.name;
    }
    // The fixture fails a test that leaves GPU allocations behind, so the target shared by the
    // cases is released here.
    destroy_offscreen_target(gfx(), *target);
}

}  // namespace
}  // namespace zuv_render::testing
