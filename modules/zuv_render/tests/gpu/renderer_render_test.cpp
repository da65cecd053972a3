// Small headless renders on the machine's Vulkan device, checked by pixels.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "renderer_fixture.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_particles/particles.hpp"
#include "zuv_render/detail/pipelines.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_render::testing {
namespace {

using zuv_gamesys::BuiltinMesh;

class RenderTest : public RendererWorldTest {
  protected:
    Pixels render(const CameraView& view, std::uint32_t w = 160, std::uint32_t h = 90) {
        return render_pixels(view, w, h);
    }
};

TEST_F(RenderTest, PipelinesAreMadeOncePerFormat) {
    auto first = RendererTestAccess::scene_pass(*renderer_).pipelines(VK_FORMAT_R8G8B8A8_SRGB);
    ASSERT_TRUE(first) << first.error().text();
    auto again = RendererTestAccess::scene_pass(*renderer_).pipelines(VK_FORMAT_R8G8B8A8_SRGB);
    ASSERT_TRUE(again);
    EXPECT_EQ(*first, *again);
    EXPECT_EQ((*first)->count(), gfx().fill_mode_non_solid ? 18u : 15u);
    EXPECT_EQ(RendererTestAccess::scene_pass(*renderer_).pipeline_formats(), 1u);
    EXPECT_EQ(RendererTestAccess::shape_meshes(*renderer_).size(), 7u);
}

TEST_F(RenderTest, EmptySceneShowsTheClearColour) {
    spawn_camera(world_, {0, 0, 5}, {0, 0, 0}, {0.2f, 0.4f, 0.6f, 1.0f});
    const Pixels p = render(camera(160, 90));
    ASSERT_EQ(p.rgba.size(), 160u * 90u * 4u);
    for (auto [x, y] : {std::pair{0u, 0u}, {80u, 45u}, {159u, 89u}}) {
        EXPECT_THAT(p.at(x, y), ::testing::ElementsAre(
                                    ::testing::AllOf(::testing::Ge(50), ::testing::Le(52)),
                                    ::testing::AllOf(::testing::Ge(101), ::testing::Le(103)),
                                    ::testing::AllOf(::testing::Ge(152), ::testing::Le(154)), 255))
            << x << "," << y;
    }
}

TEST_F(RenderTest, UnlitRedCubeFillsTheCentre) {
    spawn_camera(world_, {0, 0, 4}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Cube, Mat4{}, {1, 0, 0, 1}, true);
    const Pixels p = render(camera(160, 90));
    ASSERT_FALSE(p.rgba.empty());
    EXPECT_THAT(p.at(80, 45), ::testing::ElementsAre(255, 0, 0, 255));
    EXPECT_THAT(p.at(2, 2), ::testing::ElementsAre(0, 0, 0, 255));
}

TEST_F(RenderTest, SunShadowDarkensTheFloorBehindACube) {
    spawn_camera(world_, {0, 7, 7}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Plane, scale_matrix(12, 1, 12), {0.8f, 0.8f, 0.8f, 1}, false);
    spawn_model(world_, BuiltinMesh::Cube, translation({0, 1.0f, 0}), {0.8f, 0.8f, 0.8f, 1}, false);
    spawn_sun(world_, zuv_base::normalize(Vec3{1, -1, 0}));
    const CameraView view = camera(160, 90);
    const Pixels p = render(view);
    ASSERT_FALSE(p.rgba.empty());
    const auto shadowed = p.at_world(view, {1.3f, 0, 0});
    const auto lit = p.at_world(view, {-2.5f, 0, 0});
    EXPECT_GT(lit[0], shadowed[0] + 40) << "lit " << lit[0] << " shadowed " << shadowed[0];
    // Without lighting the view draws no shadow map and the floor is flat.
    CameraView unlit = view;
    unlit.lighting = false;
    const Pixels flat = render(unlit);
    EXPECT_EQ(flat.at_world(view, {1.3f, 0, 0}), flat.at_world(view, {-2.5f, 0, 0}));
}

TEST_F(RenderTest, InstancedShadowCastersCastTheShadowsOfSingleDraws) {
    // The first four views of a frame draw their casters instanced; a fifth
    // has no instance buffer and draws each caster on its own. Both must
    // give the same picture, shadows included.
    spawn_camera(world_, {0, 8, 8}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Plane, scale_matrix(14, 1, 14), {0.8f, 0.8f, 0.8f, 1}, false);
    const std::pair<BuiltinMesh, Vec3> casters[] = {
        {BuiltinMesh::Cube, {-2.5f, 1.0f, -1.0f}}, {BuiltinMesh::Cube, {0.0f, 1.5f, 1.5f}},
        {BuiltinMesh::Cube, {2.0f, 0.8f, -2.0f}},  {BuiltinMesh::Sphere, {-1.0f, 1.2f, 2.5f}},
        {BuiltinMesh::Sphere, {1.5f, 2.0f, 0.0f}}, {BuiltinMesh::Cylinder, {-3.0f, 1.0f, 2.0f}},
    };
    for (const auto& [mesh, at] : casters)
        spawn_model(world_, mesh, translation(at), {0.7f, 0.5f, 0.3f, 1}, false);
    spawn_sun(world_, zuv_base::normalize(Vec3{1, -1.2f, 0.3f}));
    renderer_->prepare_frame(gfx(), world_);
    const CameraView view = camera(160, 90);
    std::vector<Pixels> views;
    for (int n = 0; n < 5; ++n) {
        auto target = create_offscreen_target(gfx(), 160, 90);
        ASSERT_TRUE(target) << target.error().text();
        auto drawn = render_offscreen(gfx(), *renderer_, 3, *target, view, world_);
        EXPECT_TRUE(drawn) << drawn.error().text();
        auto pixels = read_back_rgba8(gfx(), target->image);
        destroy_offscreen_target(gfx(), *target);
        ASSERT_TRUE(pixels) << pixels.error().text();
        views.push_back({std::move(*pixels), 160, 90});
    }
    EXPECT_TRUE(views[0].rgba == views[4].rgba) << "instanced and single draws differ";
    // The sun throws the first cube's shadow onto the floor beside it.
    const auto shadowed = views[0].at_world(view, {-1.5f, 0, -0.7f});
    const auto lit = views[0].at_world(view, {-4.5f, 0, -2.0f});
    EXPECT_GT(lit[0], shadowed[0] + 40) << "lit " << lit[0] << " shadowed " << shadowed[0];
}

TEST_F(RenderTest, CulledClosedCastersLeaveTheShadowsOfAllTheirFaces) {
    // The shadow map draws only the front faces of closed shapes that are
    // not mirrored; the picture must be the one of drawing every face, for
    // instanced and single draws alike. The mirrored cube and the plane
    // keep all their faces.
    spawn_camera(world_, {0, 8, 8}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Plane, scale_matrix(14, 1, 14), {0.8f, 0.8f, 0.8f, 1}, false);
    auto turned = [](Vec3 at, float angle, Vec3 scale) {
        zuv_scene::Transform t;
        t.translation = at;
        const float s = std::sin(angle * 0.5f);
        t.rotation = {0.6f * s, 0.8f * s, 0.0f, std::cos(angle * 0.5f)};
        t.scale = scale;
        return t.to_matrix();
    };
    const std::tuple<BuiltinMesh, Vec3, Vec3> casters[] = {
        {BuiltinMesh::Cube, {-2.5f, 1.0f, -1.0f}, {1, 1, 1}},
        {BuiltinMesh::Cube, {0.0f, 1.5f, 1.5f}, {1.5f, 0.5f, 1}},
        {BuiltinMesh::Cube, {2.0f, 0.8f, -2.0f}, {-1, 1, 1}},
        {BuiltinMesh::Sphere, {-1.0f, 1.2f, 2.5f}, {1, 1, 1}},
        {BuiltinMesh::Cylinder, {-3.0f, 1.0f, 2.0f}, {1, 2, 1}},
        {BuiltinMesh::Torus, {1.5f, 2.0f, 0.0f}, {2, 2, 2}},
        {BuiltinMesh::Pyramid, {3.0f, 1.0f, 2.5f}, {1, 1, 1}},
        {BuiltinMesh::Quad, {-0.5f, 2.5f, -2.5f}, {1, 1, 1}},
    };
    float angle = 0.4f;
    for (const auto& [mesh, at, scale] : casters) {
        spawn_model(world_, mesh, turned(at, angle, scale), {0.7f, 0.5f, 0.3f, 1}, false);
        angle += 0.7f;
    }
    spawn_sun(world_, zuv_base::normalize(Vec3{1, -1.2f, 0.3f}));
    const CameraView view = camera(160, 90);
    auto frame = [&](bool cull) {
        return render_five_views(view, 160, 90, [&] {
            if (auto& pass = RendererTestAccess::shadow_map(*renderer_))
                RendererTestAccess::cull_closed_shapes(*pass) = cull;
        });
    };
    frame(true);  // makes the shadow pass
    const std::vector<Pixels> all_faces = frame(false);
    const std::vector<Pixels> culled = frame(true);
    ASSERT_EQ(all_faces.size(), 5u);
    ASSERT_EQ(culled.size(), 5u);
    EXPECT_TRUE(culled[0].rgba == all_faces[0].rgba) << "instanced casters differ";
    EXPECT_TRUE(culled[4].rgba == all_faces[4].rgba) << "single casters differ";
    // The scene does cast: the cube's shadow falls beside it.
    const auto shadowed = culled[0].at_world(view, {-1.5f, 0, -0.7f});
    const auto lit = culled[0].at_world(view, {-4.5f, 0, -2.0f});
    EXPECT_GT(lit[0], shadowed[0] + 40) << "lit " << lit[0] << " shadowed " << shadowed[0];
}

TEST_F(RenderTest, ModelsOutOfSightChangeNoPixelAndStillCastIntoIt) {
    // Each pass draws only the instances its own projection can show: a
    // pillar left of the camera's sight still throws its shadow into the
    // view, and models beyond both the view and the sun's map change no
    // pixel, whether a view draws its instances instanced or (the fifth of
    // a frame) one by one.
    spawn_camera(world_, {0, 8, 8}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Plane, scale_matrix(40, 1, 40), {0.8f, 0.8f, 0.8f, 1}, false);
    spawn_model(world_, BuiltinMesh::Cube, translation({-15, 5, 0}) * scale_matrix(2, 10, 4),
                {0.7f, 0.5f, 0.3f, 1}, false);
    spawn_model(world_, BuiltinMesh::Sphere, translation({1.0f, 1.0f, 0.5f}), {0.7f, 0.5f, 0.3f, 1},
                false);
    spawn_sun(world_, zuv_base::normalize(Vec3{1, -1.2f, 0.3f}));
    const CameraView view = camera(160, 90);
    auto five_views = [&] { return render_five_views(view, 160, 90); };
    const std::vector<Pixels> near = five_views();
    ASSERT_EQ(near.size(), 5u);
    EXPECT_TRUE(near[0].rgba == near[4].rgba) << "instanced and single draws differ";
    const auto shadowed = near[0].at_world(view, {-6.0f, 0, 1.5f});
    const auto lit = near[0].at_world(view, {-6.0f, 0, -2.0f});
    ASSERT_EQ(shadowed[3], 255);
    ASSERT_EQ(lit[3], 255);
    EXPECT_GT(lit[0], shadowed[0] + 40) << "lit " << lit[0] << " shadowed " << shadowed[0];

    const BuiltinMesh far_meshes[] = {BuiltinMesh::Cube, BuiltinMesh::Sphere, BuiltinMesh::Plane};
    for (int i = 0; i < 12; ++i) {
        const float side = i % 2 ? 1.0f : -1.0f;
        spawn_model(world_, far_meshes[i % 3],
                    translation({side * (150.0f + float(i)), float(i), 120.0f - 25.0f * float(i)}),
                    {0.2f, 0.9f, 0.2f, 1}, false);
    }
    const std::vector<Pixels> with_far = five_views();
    ASSERT_EQ(with_far.size(), 5u);
    EXPECT_TRUE(with_far[0].rgba == near[0].rgba) << "models out of sight changed the picture";
    EXPECT_TRUE(with_far[4].rgba == near[4].rgba) << "models out of sight changed single draws";
}

TEST_F(RenderTest, CastersWhoseShadowMissesTheViewChangeNoPixel) {
    // Of the casters the sun sees, those whose shadow falls beside all the
    // view shows are left out of its map. A field of cubes reaching well
    // past the view on every side, some tall enough to throw their shadow
    // into it from outside, must give the picture of drawing them all,
    // instanced and one by one.
    spawn_camera(world_, {0, 8, 8}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Plane, scale_matrix(60, 1, 60), {0.8f, 0.8f, 0.8f, 1}, false);
    for (int i = 0; i < 169; ++i) {
        const Vec3 at{-24.0f + 4.0f * float(i % 13), 0.0f, -24.0f + 4.0f * float(i / 13)};
        const float height = 1.0f + 2.0f * float(i % 5);
        spawn_model(world_, BuiltinMesh::Cube,
                    translation({at.x, height * 0.5f, at.z}) * scale_matrix(1, height, 1),
                    {0.7f, 0.5f, 0.3f, 1}, false);
    }
    const Vec3 sun = zuv_base::normalize(Vec3{1, -1.2f, 0.3f});
    spawn_sun(world_, sun);
    const CameraView view = camera(160, 90);

    // The scene does leave casters out.
    ViewInputs inputs = RendererTestAccess::gather_view_inputs(*renderer_, world_, view);
    BatchedDraws casters;
    keep_visible_instances(inputs.all_opaque, sun_view_proj(view, sun), casters);
    const std::size_t seen = casters.instances.size();
    keep_casters_reaching(inputs.opaque, inputs.frame.view_proj, sun, 0.5f, casters);
    EXPECT_LT(casters.instances.size(), seen);

    auto frame = [&](bool cull) {
        RendererTestAccess::cull_unseen_casters(*renderer_) = cull;
        return render_five_views(view, 160, 90);
    };
    const std::vector<Pixels> all = frame(false);
    const std::vector<Pixels> culled = frame(true);
    RendererTestAccess::cull_unseen_casters(*renderer_) = true;
    ASSERT_EQ(all.size(), 5u);
    ASSERT_EQ(culled.size(), 5u);
    EXPECT_TRUE(culled[0].rgba == all[0].rgba) << "instanced casters differ";
    EXPECT_TRUE(culled[4].rgba == all[4].rgba) << "single casters differ";
    // The picture has shadows in it: the darkest ground is well below the
    // lightest.
    int darkest = 255;
    int lightest = 0;
    for (float x = -6.0f; x <= 6.0f; x += 0.25f) {
        const auto ground = culled[0].at_world(view, {x, 0, 2.5f});
        if (ground[3] != 255) continue;
        darkest = std::min<int>(darkest, ground[0]);
        lightest = std::max<int>(lightest, ground[0]);
    }
    EXPECT_GT(lightest, darkest + 40) << "lightest " << lightest << " darkest " << darkest;
}

TEST_F(RenderTest, SunOnlyViewsDrawThePicturesOfTheWholeProgram) {
    // A view lit by the sun alone is shaded by a light set that leaves the
    // other light slots out (and the shadow map too, when the sun casts
    // none). A point light too far away to reach anything sends the same
    // view through the whole program: the pictures must agree.
    spawn_camera(world_, {0, 6, 7}, {0, 0, 0}, {0.1f, 0.1f, 0.2f, 1});
    spawn_model(world_, BuiltinMesh::Cube, translation({-1.0f, 0.8f, 0}), {0.8f, 0.3f, 0.2f, 1},
                false);
    spawn_model(world_, BuiltinMesh::Sphere, translation({1.2f, 0.9f, 0.5f}),
                {0.2f, 0.5f, 0.9f, 0.6f}, false);
    zuv_gamesys::terrain::Terrain terrain;
    terrain.size = 10.0f;
    terrain.resolution = 9;
    terrain.heights.assign(81, 0.0f);
    for (std::size_t i = 0; i < terrain.heights.size(); ++i)
        terrain.heights[i] = 0.15f * float(i % 5) - 0.3f;
    const Entity ground = world_.spawn();
    world_.insert(ground, terrain);
    world_.insert(ground, zuv_scene::GlobalTransform{Mat4{}});
    const Entity sun = spawn_sun(world_, zuv_base::normalize(Vec3{1, -1.2f, 0.3f}));
    const CameraView view = camera(160, 90);

    struct Case {
        bool sun_shadows;
        std::size_t light_set;  // the slot of ScenePipelines::sun_light_sets
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.sun_shadows ? "shadowing sun" : "sun without shadows");
        world_.get_mut<zuv_gamesys::Light>(sun)->cast_shadows = c.sun_shadows;
        const Pixels sun_only = render(view);
        auto pipelines =
            RendererTestAccess::scene_pass(*renderer_).pipelines(VK_FORMAT_R8G8B8A8_SRGB);
        ASSERT_TRUE(pipelines);
        EXPECT_TRUE((*pipelines)->sun_light_sets[c.light_set].has_value());

        const Entity far_light = world_.spawn();
        zuv_gamesys::Light point;
        point.kind = zuv_gamesys::LightKind::Point;
        point.range = 1.0f;
        point.cast_shadows = false;
        world_.insert(far_light, point);
        world_.insert(far_light, zuv_scene::GlobalTransform{translation({60, 60, 60})});
        const Pixels whole = render(view);
        world_.despawn(far_light);

        ASSERT_FALSE(sun_only.rgba.empty());
        EXPECT_TRUE(sun_only.rgba == whole.rgba) << "the light set changed the picture";
        EXPECT_NE(sun_only.at_world(view, {-1.0f, 1.6f, 0}), sun_only.at(2, 2));
    }
}

TEST_F(RenderTest, MatteBatchesDrawThePicturesOfTheSolidPipelines) {
    // Batches without a texture or material draw through fs_mesh_matte, the
    // solid shading with the white texel and zero surface as constants. The
    // solid pipelines put in their place must give the same picture, for
    // instanced and single draws, shadowed and selected.
    spawn_camera(world_, {0, 6, 7}, {0, 0, 0}, {0.1f, 0.1f, 0.2f, 1});
    spawn_model(world_, BuiltinMesh::Plane, scale_matrix(10, 1, 10), {0.7f, 0.7f, 0.6f, 1}, false);
    for (float x : {-2.0f, 0.0f, 2.0f})
        spawn_model(world_, BuiltinMesh::Cube, translation({x, 0.6f, 0}), {0.8f, 0.3f, 0.2f, 1},
                    false);
    const Entity sphere = spawn_model(world_, BuiltinMesh::Sphere, translation({1.0f, 1.0f, 2.0f}),
                                      {0.2f, 0.5f, 0.9f, 1}, false);
    spawn_sun(world_, zuv_base::normalize(Vec3{1, -1.2f, 0.3f}));
    CameraView view = camera(160, 90);
    view.selected.push_back(sphere);
    const Pixels matte = render(view);
    auto pipelines = RendererTestAccess::scene_pass(*renderer_).pipelines(VK_FORMAT_R8G8B8A8_SRGB);
    ASSERT_TRUE(pipelines);
    auto& sun = (*pipelines)->sun_light_sets[0];
    ASSERT_TRUE(sun.has_value());
    std::swap(sun->mesh_matte, sun->mesh_solid);
    std::swap(sun->instanced_matte, sun->instanced_solid);
    const Pixels solid = render(view);
    std::swap(sun->mesh_matte, sun->mesh_solid);
    std::swap(sun->instanced_matte, sun->instanced_solid);
    ASSERT_FALSE(matte.rgba.empty());
    EXPECT_TRUE(matte.rgba == solid.rgba) << "the matte shading changed the picture";
    EXPECT_NE(matte.at_world(view, {0, 1.2f, 0}), matte.at(2, 2));
}

TEST_F(RenderTest, BackdropFormsDrawThePicturesOfTheWholeProgram) {
    // A view draws the backdrop form its sky shows, from a program that
    // leaves out what that sky never draws. The whole program's backdrop,
    // put in the form's place, must give the same picture.
    spawn_camera(world_, {0, 1, 6}, {0, 2, 0}, {0.1f, 0.1f, 0.2f, 1});
    spawn_model(world_, BuiltinMesh::Cube, translation({0, 0.5f, 0}), {0.8f, 0.3f, 0.2f, 1}, false);
    struct Case {
        const char* name;
        bool sky;
        std::uint32_t mode;
        float stars;
        BackdropForm form;
    };
    const Case cases[] = {
        {"studio", false, 0, 0.0f, BackdropForm::Studio},
        {"sky and the sun's disc", true, 0, 0.8f, BackdropForm::SkySun},
        {"sky, disc and stars", true, 1, 0.8f, BackdropForm::SkySunStars},
        {"sky and stars", true, 2, 0.8f, BackdropForm::SkyStars},
        {"bare sky", true, 2, 0.0f, BackdropForm::Sky},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkyFrame sky;
        sky.active = c.sky;
        sky.mode = c.mode;
        sky.stars = c.stars;
        sky.sun_direction = zuv_base::normalize(Vec3{0, 0.3f, -1});  // in sight
        world_.insert_resource(sky);
        CameraView view = camera(160, 90);
        view.backdrop = !c.sky;
        const Pixels formed = render(view);
        auto pipelines =
            RendererTestAccess::scene_pass(*renderer_).pipelines(VK_FORMAT_R8G8B8A8_SRGB);
        ASSERT_TRUE(pipelines);
        auto& held = (*pipelines)->backdrop_forms[static_cast<std::size_t>(c.form)];
        ASSERT_TRUE(held.has_value());
        std::swap(held->pipeline, (*pipelines)->backdrop);
        const Pixels whole = render(view);
        std::swap(held->pipeline, (*pipelines)->backdrop);
        ASSERT_FALSE(formed.rgba.empty());
        EXPECT_TRUE(formed.rgba == whole.rgba) << "the backdrop form changed the picture";
        EXPECT_NE(formed.at(80, 2), formed.at(80, 45)) << "no backdrop around the cube";
    }
}

TEST_F(RenderTest, ManyTargetSizesInOneFrameKeepTheUsedTargetsAlive) {
    // Four sizes in one command buffer: the fourth needs a target set while
    // all three cached ones are used by views of this very frame.
    spawn_camera(world_, {0, 0, 4}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Cube, Mat4{}, {0, 1, 0, 1}, true);
    renderer_->prepare_frame(gfx(), world_);
    const std::uint32_t sizes[4][2] = {{64, 36}, {80, 45}, {96, 54}, {112, 63}};
    std::vector<OffscreenTarget> targets;
    for (auto [w, h] : sizes) {
        auto t = create_offscreen_target(gfx(), w, h);
        ASSERT_TRUE(t);
        targets.push_back(std::move(*t));
    }
    Result<void> recorded;
    const std::size_t pending = gfx().pending_releases();
    std::size_t pending_while_recording = 0;
    auto submitted = gfx().submit_one_time([&](VkCommandBuffer cmd) {
        for (OffscreenTarget& t : targets) {
            const CameraView view = camera(t.image.width, t.image.height);
            if (recorded)
                recorded = renderer_->render_view(gfx(), cmd, 7, t.target(), view, world_);
        }
        pending_while_recording = gfx().pending_releases();
    });
    ASSERT_TRUE(submitted) << submitted.error().text();
    ASSERT_TRUE(recorded) << recorded.error().text();
    EXPECT_EQ(RendererTestAccess::scene_pass(*renderer_).targets().size(), 3u);
    // The evicted set waited for the command buffer that used it.
    EXPECT_EQ(pending_while_recording, pending + 1);
    EXPECT_EQ(gfx().pending_releases(), pending);
    for (OffscreenTarget& t : targets) {
        auto pixels = read_back_rgba8(gfx(), t.image);
        ASSERT_TRUE(pixels);
        const Pixels p{std::move(*pixels), t.image.width, t.image.height};
        EXPECT_THAT(p.at(t.image.width / 2, t.image.height / 2),
                    ::testing::ElementsAre(0, 255, 0, 255));
        destroy_offscreen_target(gfx(), t);
    }
}

// A frame's GPU time is read back when a later frame starts, never waited
// for; what lavapipe's timestamps say is not checked beyond being a time.
TEST_F(RenderTest, FrameGpuTimeComesBackWhenTheNextFrameStarts) {
    spawn_camera(world_, {0, 0, 4}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Cube, Mat4{}, {0, 1, 0, 1}, true);
    renderer_->prepare_frame(gfx(), world_);
    const CameraView view = camera(64, 36);
    auto a = create_offscreen_target(gfx(), 64, 36);
    auto b = create_offscreen_target(gfx(), 64, 36);
    ASSERT_TRUE(a && b);
    // Untimed frames report nothing.
    auto untimed = render_offscreen(gfx(), *renderer_, 1, *a, view, world_);
    ASSERT_TRUE(untimed) << untimed.error().text();
    EXPECT_FALSE(renderer_->gpu_frame_ms());
    renderer_->time_gpu_frames(true);
    // Frame 2 has two views, each ending the frame's time in turn.
    Result<void> recorded;
    auto submitted = gfx().submit_one_time([&](VkCommandBuffer cmd) {
        recorded = renderer_->render_view(gfx(), cmd, 2, a->target(), view, world_);
        if (recorded) recorded = renderer_->render_view(gfx(), cmd, 2, b->target(), view, world_);
    });
    ASSERT_TRUE(submitted) << submitted.error().text();
    ASSERT_TRUE(recorded) << recorded.error().text();
    EXPECT_FALSE(renderer_->gpu_frame_ms()) << "read when frame 3 starts";
    for (std::uint64_t frame = 3; frame <= 5; ++frame) {
        auto drawn = render_offscreen(gfx(), *renderer_, frame, *a, view, world_);
        ASSERT_TRUE(drawn) << drawn.error().text();
    }
    destroy_offscreen_target(gfx(), *a);
    destroy_offscreen_target(gfx(), *b);
    if (gfx().timestamp_period <= 0.0f) {
        EXPECT_FALSE(renderer_->gpu_frame_ms()) << "the device writes no timestamps";
        return;
    }
    const std::optional<double> ms = renderer_->gpu_frame_ms();
    ASSERT_TRUE(ms);
    EXPECT_TRUE(std::isfinite(*ms));
    EXPECT_GE(*ms, 0.0);
}

TEST_F(RenderTest, ZeroSizedTargetRecordsNothing) {
    spawn_camera(world_, {0, 0, 4}, {0, 0, 0}, {0, 0, 0, 1});
    const CameraView view = camera(160, 90);
    auto submitted = gfx().submit_one_time([&](VkCommandBuffer cmd) {
        auto r = renderer_->render_view(
            gfx(), cmd, 1, ViewTarget{VK_NULL_HANDLE, VK_NULL_HANDLE, 0, 90, 0}, view, world_);
        EXPECT_TRUE(r);
    });
    ASSERT_TRUE(submitted);
    EXPECT_EQ(RendererTestAccess::view_count(*renderer_), 0u);
    EXPECT_FALSE(RendererTestAccess::shadow_map(*renderer_));
}

// Particles kept by the particle module draw as camera-facing quads.
TEST_F(RenderTest, ParticlesFromTheirStateChangeThePixels) {
    spawn_camera(world_, {0, 0, 4}, {0, 0, 0}, {0, 0, 0, 1});
    const CameraView view = camera(160, 90);
    const Entity sparks = world_.spawn();
    zuv_gamesys::particles::ParticleEmitter emitter;
    emitter.size = 1.5f;
    emitter.color = {1, 1, 1, 1};
    world_.insert(sparks, emitter);
    world_.insert(sparks, zuv_scene::GlobalTransform{Mat4{}});
    world_.insert(sparks, zuv_particles::ParticleState::fresh(sparks));
    const Pixels empty = render(view);
    ASSERT_FALSE(empty.rgba.empty());
    EXPECT_THAT(empty.at(80, 45), ::testing::ElementsAre(0, 0, 0, 255));

    {
        auto state = world_.get_mut<zuv_particles::ParticleState>(sparks);
        ASSERT_TRUE(state);
        zuv_particles::Particle p;
        p.lifetime = 100.0f;
        state->particles.push_back(p);
    }
    const Pixels lit = render(view);
    ASSERT_FALSE(lit.rgba.empty());
    const auto centre = lit.at(80, 45);
    EXPECT_GT(centre[0], 128);
    EXPECT_GT(centre[1], 128);
    EXPECT_GT(centre[2], 128);
    EXPECT_THAT(lit.at(2, 2), ::testing::ElementsAre(0, 0, 0, 255));  // the quad stays small
}

}  // namespace
}  // namespace zuv_render::testing
