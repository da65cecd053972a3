// Stencil shadow volumes through the renderer: the frame preparation's
// decisions and a headless render whose ground shows a cube's shadow.

#include <gtest/gtest.h>

#include <cmath>

#include "renderer_fixture.hpp"
#include "zuv_base/log.hpp"
#include "zuv_core/console.hpp"
#include "zuv_render/detail/vulkan_shadow.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_render_frame/shape_mesh.hpp"

namespace zuv_render {

// Stale casters of an earlier frame, put back by hand.
struct VolumeShadowPassTestAccess {
    // Returns the pass's own list by reference, so that a test can change it; casters() serves for
    // reading.
    static std::vector<zuv_shadow::VolumeCaster>& casters(Renderer& renderer) {
        return RendererTestAccess::volume_shadows(renderer).casters_;
    }
};

}  // namespace zuv_render

namespace zuv_render::testing {
namespace {

using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::ShadowTechnique;

// Scales first and then moves, with the translation in the last column. The built-in cube reaches
// 0.5 from its centre, so scaled_at({0, 1.5, 0}, {1, 1, 1}) leaves it between heights 1 and 2.
Mat4 scaled_at(Vec3 t, Vec3 s) {
    return from_columns({s.x, 0, 0, 0}, {0, s.y, 0, 0}, {0, 0, s.z, 0}, {t.x, t.y, t.z, 1});
}

// Sets up small scenes with a sun of a chosen shadow technique. Tests either call prepare_frame
// alone, to look at the casters and state it leaves in the volume shadow pass, or call render()
// for the pixels as well. render() keeps its camera view in `view_`, so that a test can find world
// points in the picture afterwards.
class VolumeShadowTest : public RendererWorldTest {
  protected:
    // A sun travelling along `direction` with the given shadow technique.
    Entity spawn_light(ShadowTechnique technique, Vec3 direction = kLight) {
        const Entity e = spawn_sun(world_, direction);
        world_.get_mut<zuv_gamesys::Light>(e)->shadow.technique = technique;
        return e;
    }

    Pixels render(std::uint32_t w = 160, std::uint32_t h = 120) {
        // The view is computed anew from the world's camera on each call, with the aspect ratio of
        // the requested picture.
        auto view = active_camera_view(world_, float(w) / float(h));
        EXPECT_TRUE(view);
        if (!view) return {};
        view_ = *view;
        return render_pixels(view_, w, h);
    }
    // The sum of red, green and blue, 0 to 765; alpha is left out.
    static int brightness(std::array<int, 4> p) { return p[0] + p[1] + p[2]; }

    // Steeply downward with a slight slant and not of unit length, so shadows fall close beneath
    // their caster.
    static constexpr Vec3 kLight{0.15f, -1.0f, 0.1f};
    CameraView view_;
};

TEST_F(VolumeShadowTest, FrameWithoutVolumeLightsMakesNothing) {
    spawn_camera(world_, {0, 6, 8}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Cube, scaled_at({0, 1, 0}, {1, 1, 1}), {1, 1, 1, 1}, false);
    spawn_light(ShadowTechnique::ShadowMap);
    // A volume light without colour gives no light, so no volumes either.
    const Entity black = spawn_light(ShadowTechnique::Volume);
    world_.get_mut<zuv_gamesys::Light>(black)->color = {0, 0, 0};
    // With no volume light to serve, the preparation must still empty the list, or the view would
    // find casters of an earlier frame.
    VolumeShadowPassTestAccess::casters(*renderer_).resize(3);  // left from an earlier frame
    render();
    // The state and the pipelines are made on demand, so a scene without volume lights leaves them
    // absent.
    EXPECT_FALSE(RendererTestAccess::volume_shadows(*renderer_).state());
    EXPECT_FALSE(RendererTestAccess::volume_shadows(*renderer_).prepass_pipelines());
    EXPECT_TRUE(RendererTestAccess::volume_shadows(*renderer_).casters().empty());
    EXPECT_FALSE(RendererTestAccess::volume_shadows(*renderer_).result());
    EXPECT_FALSE(renderer_->volume_stats());
    // Not needing volumes is different from failing to create them, so the pass is not marked
    // unavailable.
    EXPECT_FALSE(RendererTestAccess::volume_shadows(*renderer_).unavailable());
}

TEST_F(VolumeShadowTest, FailedCreationIsReportedOnceAndNotRetried) {
    std::vector<std::string> errors;
    zuv_base::set_log_sink([&](zuv_base::LogLevel level, std::string_view target,
                               std::string_view text) {
        // Other messages may pass through the sink, so the list keeps errors of this one target.
        if (level == zuv_base::LogLevel::Error && target == "zuv_render::vulkan::volume_shadow") {
            errors.emplace_back(text);
        }
    });
    // The failure is also written to the in-game console, which has to be in the world to receive
    // it.
    world_.insert_resource(zuv_core::Console{});
    spawn_camera(world_, {0, 6, 8}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Cube, scaled_at({0, 1, 0}, {1, 1, 1}), {1, 1, 1, 1}, false);
    spawn_light(ShadowTechnique::Volume);

    // A device without a depth-stencil format cannot hold the volumes.
    const std::optional<VkFormat> format = gfx().depth_stencil_format;
    // The fixture's device is changed here, so the old value is kept and put back below.
    gfx().depth_stencil_format.reset();
    render();
    render();
    gfx().depth_stencil_format = format;
    render();  // the format is back, but the renderer has given up
    zuv_base::reset_log_sink();

    // Three frames were rendered, two without the format and one with it, and a single error came
    // out.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "stencil shadow volumes unavailable: no depth/stencil attachment format on this GPU");
    // The console gets its own wording, with the same reason at the end, and also just one line.
    const auto console = world_.get_resource<zuv_core::Console>();
    ASSERT_TRUE(console);
    ASSERT_EQ(console->lines().size(), 1u);
    const zuv_core::ConsoleLine& line = console->lines().front();
    EXPECT_EQ(line.level, zuv_core::ConsoleLevel::Error);
    EXPECT_EQ(line.source, "render");
    EXPECT_EQ(line.text,
              "Volumetric shadows unavailable on this GPU: no depth/stencil attachment format on "
              "this GPU");
    // This mark is what stops later frames from trying again.
    EXPECT_TRUE(RendererTestAccess::volume_shadows(*renderer_).unavailable());
    EXPECT_FALSE(RendererTestAccess::volume_shadows(*renderer_).state());
    EXPECT_TRUE(RendererTestAccess::volume_shadows(*renderer_).casters().empty());
}

// The casters the preparation hands the volumes, and the state it keeps.
TEST_F(VolumeShadowTest, PreparationGathersCasters) {
    spawn_camera(world_, {0, 6, 8}, {0, 0, 0}, {0, 0, 0, 1});
    const Entity ground = spawn_model(world_, BuiltinMesh::Plane, scaled_at({0, 0, 0}, {20, 1, 20}),
                                      {1, 1, 1, 1}, false);
    const Entity cube = spawn_model(world_, BuiltinMesh::Cube, scaled_at({0, 1.5f, 0}, {1, 1, 1}),
                                    {1, 1, 1, 1}, false);
    spawn_light(ShadowTechnique::Volume);
    // The casters are decided by the preparation, so nothing has to be rendered here.
    renderer_->prepare_frame(gfx(), world_);
    ASSERT_TRUE(RendererTestAccess::volume_shadows(*renderer_).state());
    ASSERT_TRUE(RendererTestAccess::volume_shadows(*renderer_).prepass_pipelines());
    ASSERT_EQ(RendererTestAccess::volume_shadows(*renderer_).casters().size(), 2u);
    for (const zuv_shadow::VolumeCaster& c :
         RendererTestAccess::volume_shadows(*renderer_).casters()) {
        EXPECT_EQ(c.vertex_stride, 8u);
        EXPECT_GT(c.plan.triangles, 0u);
        EXPECT_FALSE(c.plan.dynamic);
        // The casters are told apart by entity, since their order is not part of the test. The
        // cube encloses a space and is closed; the plane has open border edges and is not.
        if (c.plan.entity == cube) {
            EXPECT_TRUE(c.plan.closed);
            EXPECT_EQ(
                c.vertex_buffer,
                RendererTestAccess::shape_meshes(*renderer_).at(BuiltinMesh::Cube).vertex.handle);
        } else {
            EXPECT_EQ(c.plan.entity, ground);
            EXPECT_FALSE(c.plan.closed);
        }
    }
    const std::size_t entries =
        RendererTestAccess::volume_shadows(*renderer_).state()->geometry.size();
    const std::uint32_t capacity = RendererTestAccess::volume_shadows(*renderer_).state()->capacity;
    // One cached analysis for each of the two meshes.
    EXPECT_EQ(entries, 2u);

    // A second frame finds everything cached; a budget that clamps alike
    // keeps the state.
    const zuv_shadow::ShadowVolumes* state = RendererTestAccess::volume_shadows(*renderer_).state();
    // Nothing has changed since the last frame, so the same pointer, entry count and capacity show
    // that neither the state nor the cache was rebuilt.
    renderer_->prepare_frame(gfx(), world_);
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).state(), state);
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).state()->geometry.size(), entries);
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).state()->capacity, capacity);
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).casters().size(), 2u);
}

TEST_F(VolumeShadowTest, StateFollowsTheClampedBudget) {
    spawn_camera(world_, {0, 6, 8}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Cube, scaled_at({0, 1, 0}, {1, 1, 1}), {1, 1, 1, 1}, false);
    spawn_light(ShadowTechnique::Volume);
    // The settings are read from an entity in the world, so the test can change them between
    // frames.
    const Entity holder = world_.spawn();
    zuv_gamesys::shadow::ShadowSettings settings;
    settings.vertex_budget = 0;
    world_.insert(holder, settings);
    world_.insert(holder, zuv_scene::Transform{});
    renderer_->prepare_frame(gfx(), world_);
    ASSERT_TRUE(RendererTestAccess::volume_shadows(*renderer_).state());
    // A budget of 0 is raised to the lower limit of 65536 instead of giving an empty buffer.
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).state()->capacity, 65536u);
    const zuv_shadow::ShadowVolumes* first = RendererTestAccess::volume_shadows(*renderer_).state();

    world_.get_mut<zuv_gamesys::shadow::ShadowSettings>(holder)->vertex_budget =
        1000;  // clamps alike
    // 1000 is raised to 65536 as well, so the effective capacity is equal and the state must not
    // be replaced.
    renderer_->prepare_frame(gfx(), world_);
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).state(), first);

    // This lies above the lower limit and is used unchanged, which calls for a state of another
    // capacity.
    world_.get_mut<zuv_gamesys::shadow::ShadowSettings>(holder)->vertex_budget = 131072;
    renderer_->prepare_frame(gfx(), world_);
    ASSERT_TRUE(RendererTestAccess::volume_shadows(*renderer_).state());
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).state()->capacity, 131072u);
    // The new state's cache was filled by the same preparation.
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).state()->geometry.size(), 1u);
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).casters().size(), 1u);
}

// A rigged mesh keeps its cached analysis while it moves; its bounds follow
// the pose. Terrain casts closed, one-sided volumes from terrain vertices.
TEST_F(VolumeShadowTest, DeformedAndTerrainCasters) {
    spawn_camera(world_, {0, 6, 8}, {0, 0, 0}, {0, 0, 0, 1});
    const Entity sun = spawn_light(ShadowTechnique::Volume);
    // The quality decides how coarsely terrain is sampled; Medium gives the step of 2 behind the
    // triangle count below.
    world_.get_mut<zuv_gamesys::Light>(sun)->shadow.quality = zuv_gamesys::ShadowQuality::Medium;
    const Entity rig = spawn_model(world_, BuiltinMesh::Cube, scaled_at({0, 1, 0}, {1, 1, 1}),
                                   {1, 1, 1, 1}, false);
    const ShapeMesh cube = build_shape_mesh(BuiltinMesh::Cube);
    DeformedMesh mesh;
    // The deformed mesh has no index list: every index is replaced by its vertex, so three
    // vertices in a row form a triangle.
    for (std::uint32_t i : cube.indices) mesh.vertices.push_back(cube.vertices[i]);
    mesh.parts = {{0, 0, static_cast<std::uint32_t>(mesh.vertices.size())}};
    // The generation is raised with every change to the mesh below.
    mesh.generation = 1;
    Deformed deformed;
    deformed.meshes[rig] = mesh;
    world_.insert_resource(deformed);

    const Entity ground = world_.spawn();
    zuv_gamesys::terrain::Terrain terrain;
    terrain.size = 8.0f;
    terrain.resolution = 5;
    // A resolution of 5 means 5 x 5 height samples, hence 25 values, here all flat.
    terrain.heights.assign(25, 0.0f);
    world_.insert(ground, terrain);
    world_.insert(ground, zuv_scene::GlobalTransform{});

    // Returns a pointer into the pass's caster list, or null. The next preparation fills that list
    // again, so casters are looked up anew after it.
    auto caster_of = [&](Entity e) -> const zuv_shadow::VolumeCaster* {
        for (const auto& c : RendererTestAccess::volume_shadows(*renderer_).casters()) {
            if (c.plan.entity == e) return &c;
        }
        return nullptr;
    };
    renderer_->prepare_frame(gfx(), world_);
    const zuv_shadow::VolumeCaster* moving = caster_of(rig);
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->vertex_stride, 8u);
    EXPECT_TRUE(moving->plan.dynamic);
    EXPECT_TRUE(moving->plan.closed);
    EXPECT_EQ(moving->plan.bounds_max.x, 0.5f);
    EXPECT_EQ(moving->vertex_buffer,
              RendererTestAccess::deformed_meshes(*renderer_).at(rig).mesh.vertex.handle);
    // The keys are copied out, since the caster they belong to does not outlast the next
    // preparation.
    const std::uint64_t key = moving->plan.geometry_key;
    const std::uint64_t content = moving->plan.content_key;

    const zuv_shadow::VolumeCaster* land = caster_of(ground);
    ASSERT_TRUE(land);
    EXPECT_EQ(land->vertex_stride, 11u);
    EXPECT_TRUE(land->plan.closed);
    EXPECT_FALSE(land->plan.two_sided);
    EXPECT_FALSE(land->plan.dynamic);
    // Five samples per side make four cells, or two at step 2; 2 x 2 cells of two triangles each
    // give 8.
    EXPECT_EQ(land->plan.triangles, 8u);  // a 5 x 5 grid at step 2: 2 x 2 cells
    EXPECT_EQ(land->vertex_buffer,
              RendererTestAccess::terrain_meshes(*renderer_).at(ground).mesh.vertex.handle);
    const std::size_t entries =
        RendererTestAccess::volume_shadows(*renderer_).state()->geometry.size();

    // The next pose: every vertex one unit along x.
    {
        // The block ends the mutable access to the resource before the renderer reads it.
        auto held = world_.get_resource_mut<Deformed>();
        DeformedMesh& next = held->meshes.at(rig);
        for (MeshVertex& v : next.vertices) v.position[0] += 1.0f;
        next.generation = 2;
    }
    renderer_->prepare_frame(gfx(), world_);
    moving = caster_of(rig);
    ASSERT_TRUE(moving);
    // The geometry key stands for the mesh's structure and stays, so the analysis is reused. The
    // content key follows the pose and must change.
    EXPECT_EQ(moving->plan.geometry_key, key);
    EXPECT_NE(moving->plan.content_key, content);
    // The cube's x range of -0.5 to 0.5 has moved by one unit.
    EXPECT_EQ(moving->plan.bounds_min.x, 0.5f);
    EXPECT_EQ(moving->plan.bounds_max.x, 1.5f);
    EXPECT_EQ(RendererTestAccess::volume_shadows(*renderer_).state()->geometry.size(), entries);

    // Shown with its skin-weight colours, the mesh holds terrain-layout
    // vertices, only as many as have a colour: the volumes must not index
    // past them.
    world_.get_resource_mut<Deformed>()->meshes.at(rig).colors =
        std::vector<Vec3>(12, Vec3{1, 0, 0});
    world_.get_resource_mut<Deformed>()->meshes.at(rig).generation = 3;
    renderer_->prepare_frame(gfx(), world_);
    moving = caster_of(rig);
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->vertex_stride, 11u);
    EXPECT_EQ(RendererTestAccess::deformed_meshes(*renderer_).at(rig).mesh.vertex_count, 12u);
    // Twelve coloured vertices give 12 / 3 = 4 triangles, however many the whole cube has.
    EXPECT_EQ(moving->plan.triangles, 4u);
    // The layout and triangle count differ from before, so the earlier analysis must not be used
    // again.
    EXPECT_NE(moving->plan.geometry_key, key);
}

// A light's debug view makes the scene pass build the debug pipelines of
// its format and draw them over the scene.
TEST_F(VolumeShadowTest, DebugViewsDrawInTheScenePass) {
    spawn_camera(world_, {0, 7, 7}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Plane, scaled_at({0, 0, 0}, {20, 1, 20}),
                {0.8f, 0.8f, 0.8f, 1}, false);
    spawn_model(world_, BuiltinMesh::Cube, scaled_at({0, 1.5f, 0}, {1, 1, 1}), {1, 1, 1, 1}, false);
    const Entity sun = spawn_light(ShadowTechnique::Volume);
    // The picture without a debug view, for comparison with both views.
    const Pixels plain = render();
    for (auto debug : {zuv_gamesys::ShadowDebug::Volumes, zuv_gamesys::ShadowDebug::Stencil}) {
        world_.get_mut<zuv_gamesys::Light>(sun)->shadow.debug = debug;
        const Pixels shown = render();
        ASSERT_TRUE(RendererTestAccess::volume_shadows(*renderer_).state());
        // The debug pipelines are built when a light asks for them, so a render with `debug` set
        // has to come first.
        EXPECT_TRUE(RendererTestAccess::volume_shadows(*renderer_).state()->has_debug());
        EXPECT_FALSE(
            RendererTestAccess::volume_shadows(*renderer_).state()->debug_pipelines.empty());
        // Any difference in the picture is enough; what the views look like is not tested.
        EXPECT_NE(shown.rgba, plain.rgba)
            << "debug view " << static_cast<int>(debug) << " drew nothing";
    }
}

TEST(VolumeShadowInputs, GridStepIsTheFinestOfTheLights) {
    auto light = [](zuv_gamesys::ShadowQuality q) {
        zuv_shadow::VolumeLight l;
        l.shadow.quality = q;
        return l;
    };
    using Q = zuv_gamesys::ShadowQuality;
    const std::vector<zuv_shadow::VolumeLight> low_high{light(Q::Low), light(Q::High)};
    const std::vector<zuv_shadow::VolumeLight> medium{light(Q::Medium)};
    const std::vector<zuv_shadow::VolumeLight> low{light(Q::Low)};
    // Low alone gives 4 and High gives 1; the smaller step wins, so one light of high quality
    // refines the grid for the others too.
    EXPECT_EQ(terrain_grid_step(low_high), 1u);
    EXPECT_EQ(terrain_grid_step(medium), 2u);
    EXPECT_EQ(terrain_grid_step(low), 4u);
}

TEST(VolumeShadowInputs, ViewKnowsPerspectiveFromTheProjection) {
    zuv_gamesys::Projection perspective;
    perspective.value = zuv_gamesys::Projection::Perspective{};
    zuv_gamesys::Projection ortho;
    ortho.value = zuv_gamesys::Projection::Orthographic{};
    CameraView view;
    view.position = {1, 2, 3};

    // The aspect ratio of 2 matches the 320 x 160 viewport passed below.
    view.proj = projection_matrix(perspective, 2.0f);
    zuv_shadow::VolumeView v = volume_view(view, 320, 160);
    EXPECT_TRUE(v.perspective);
    // A perspective view reports no depth extent; the value is filled in for orthographic ones.
    EXPECT_EQ(v.depth_extent, 0.0f);
    EXPECT_EQ(v.viewport_width, 320u);
    EXPECT_EQ(v.viewport_height, 160u);
    EXPECT_EQ(v.camera_position, (Vec3{1, 2, 3}));
    EXPECT_FALSE(v.reversed_depth);

    view.proj = projection_matrix(ortho, 2.0f);
    v = volume_view(view, 320, 160);
    EXPECT_FALSE(v.perspective);
    // The extent is recovered from the projection's depth scale: an entry of -0.02 would give 2 /
    // 0.02 = 100.
    EXPECT_FLOAT_EQ(v.depth_extent, 2.0f / std::abs(view.proj.at(2, 2)));
}

// A cube above a ground plane, lit by a volume-shadowed sun: the ground
// under the cube is darker than the same ground with the cube moved away,
// and ground away from the cube is the same in both.
TEST_F(VolumeShadowTest, CubeShadowsTheGround) {
    spawn_camera(world_, {0, 7, 7}, {0, 0, 0}, {0, 0, 0, 1});
    spawn_model(world_, BuiltinMesh::Plane, scaled_at({0, 0, 0}, {20, 1, 20}),
                {0.8f, 0.8f, 0.8f, 1}, false);
    const Vec3 centre{0, 1.5f, 0};
    const Entity cube =
        spawn_model(world_, BuiltinMesh::Cube, scaled_at(centre, {1, 1, 1}), {1, 1, 1, 1}, false);
    spawn_light(ShadowTechnique::Volume);

    // Where the ray from the cube's centre along the light meets the ground.
    const Vec3 d = zuv_base::normalize(kLight);
    // Follows the light down from height 1.5 to height 0. The length of the direction cancels out,
    // so the point is 1.5 * (0.15, 0.1) in x and z: (0.225, 0, 0.15).
    const Vec3 shadowed = centre + d * (centre.y / -d.y);
    // About three units to the side of the shadow, so moving the cube must not change it.
    const Vec3 open_ground{-3.0f, 0.0f, 2.0f};

    const Pixels with_cube = render();
    ASSERT_FALSE(with_cube.rgba.empty());
    ASSERT_TRUE(RendererTestAccess::volume_shadows(*renderer_).state());
    ASSERT_TRUE(RendererTestAccess::volume_shadows(*renderer_).result())
        << "the view recorded no shadow volumes";
    EXPECT_FALSE(RendererTestAccess::volume_shadows(*renderer_).result()->channels.empty());
    // The renderer reports the view's volume statistics.
    const std::optional<zuv_shadow::VolumeStats> stats = renderer_->volume_stats();
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->lights, 1u);
    EXPECT_GE(stats->casters, 1u);
    // A copy, because the later render() calls overwrite `view_`.
    const CameraView view = view_;
    // The scene pass bound a water set holding the view's mask; the next
    // frame of the same view reuses it.
    auto mask_sets = [&] {
        // Counts over all targets of the scene pass, so a set added to any of them would show.
        std::size_t n = 0;
        for (const SceneTargets& t : RendererTestAccess::scene_pass(*renderer_).targets())
            n += t.mask_sets.size();
        return n;
    };
    EXPECT_EQ(mask_sets(), 1u);
    // The second render of the same view must find the existing set; otherwise the count would
    // grow with every frame.
    render();
    EXPECT_EQ(mask_sets(), 1u);

    // The world matrix is written directly and takes the cube and its shadow far from both sampled
    // points.
    world_.get_mut<zuv_scene::GlobalTransform>(cube)->matrix = scaled_at({40, 1.5f, 40}, {1, 1, 1});
    const Pixels without = render();
    ASSERT_FALSE(without.rgba.empty());

    const auto dark = with_cube.at_world(view, shadowed);
    const auto lit = without.at_world(view, shadowed);
    // A point outside the picture gives negative values, which would pass the "darker" test below,
    // so this is ruled out first.
    ASSERT_GE(dark[0], 0) << "the shadow point is outside the view";
    // The gap of 60 is out of 765, enough to tell a shadow from small shading differences.
    EXPECT_LT(brightness(dark) + 60, brightness(lit))
        << "shadowed " << brightness(dark) << ", lit " << brightness(lit);
    const int open_with = brightness(with_cube.at_world(view, open_ground));
    const int open_without = brightness(without.at_world(view, open_ground));
    EXPECT_NEAR(open_with, open_without, 6);
    // Two black pixels would also agree, so the open ground must be visibly lit as well.
    EXPECT_GT(open_with, 60);
}

}  // namespace
}  // namespace zuv_render::testing
