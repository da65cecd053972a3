/*
 * Runs the rig module on a small world and checks what it leaves in its resources and transforms.
 * A frame propagates transforms and then deforms, which captures missing rest matrices, applies
 * the link length rule and writes a mesh entry for the root when something it depends on has
 * changed. A shared generation count rises with those writes, so the tests use it to tell a
 * skipped frame from an evaluated one. Clip playback runs apart from this, setting local
 * transforms from the current time.
 */
#include "zuv_rigg/module.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/log.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_rigg {
namespace {

using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::Model;
using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;
using zuv_render::Deformed;
using zuv_render::DeformedMesh;

// A cube rig: the root at x = 10 and two capsule volumes, the second a
// child of the first.
struct RigFixture : ::testing::Test {
    // world refers into app, so app has to be declared first.
    zuv_core::App app;
    World& world = app.world;
    Entity root, upper, lower;

    // install() is called directly rather than through add_module(), so no stub modules are needed
    // here. Lower hangs 0.5 below Upper, and that distance becomes its rest link length at the
    // first frame.
    void SetUp() override {
        install(app);
        root = zuv_scene::spawn_named(world, "Body", {{10, 0, 0}, {}, {1, 1, 1}});
        world.insert(root, Model{});
        Rig rig;
        rig.preserve_volume = false;
        world.insert(root, rig);
        upper = volume("Upper", root, {0, 0.25f, 0});
        lower = volume("Lower", upper, {0, -0.5f, 0});
        zuv_scene::propagate_transforms(world);
    }

    // The new volume has no rest matrix until a frame captures one. Its transform is local to the
    // parent.
    Entity volume(const char* name, Entity parent, Vec3 at) {
        const Entity e = zuv_scene::spawn_named(world, name, {at, {}, {1, 1, 1}});
        zuv_scene::set_parent(world, e, parent);
        RigVolume v;
        v.shape = RigShape::Capsule{0.3f, 0.4f};
        world.insert(e, v);
        return e;
    }

    // Propagation comes first so that local edits made by a test reach the world matrices before
    // the rig is deformed.
    void frame() {
        zuv_scene::propagate_transforms(world);
        deform_rigs(world);
    }
    std::uint64_t generation() { return world.resource<RigRuntime>()->generation; }
    // Gives a pointer into the Deformed map, or null when the root has no entry. Fetch it again
    // after a frame, which may erase or rewrite the entry.
    const DeformedMesh* entry() {
        auto d = world.get_resource<Deformed>();
        auto it = d->meshes.find(root);
        return it == d->meshes.end() ? nullptr : &it->second;
    }
    // Changes the local translation only; world matrices follow at the next frame().
    void move(Entity e, Vec3 to) {
        auto t = world.get_mut<zuv_scene::Transform>(e);
        t->translation = to;
    }
};

// Stand in for the engine's scene and gamesys modules, which the rig
// module requires.
struct SceneStub {
    static constexpr std::string_view name = "scene";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(zuv_core::App&) {}
};
struct GameSysStub {
    static constexpr std::string_view name = "gamesys";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(zuv_core::App&) {}
};

TEST(RigModule, InstallsResourcesAndSystemsOnce) {
    zuv_core::App app;
    app.add_module<SceneStub>();
    app.add_module<GameSysStub>();
    app.add_module<RigModule>();
    // 7 serves as a marker: a second installation that recreated the resource would lose it.
    app.world.resource_mut<RigRuntime>()->generation = 7;
    app.add_module<RigModule>();
    EXPECT_EQ(app.world.resource<RigRuntime>()->generation, 7u);
    ASSERT_EQ(app.stage_systems(zuv_core::Stage::Update).size(), 1u);
    EXPECT_EQ(app.stage_systems(zuv_core::Stage::Update)[0].name, "animate_rigs");
    // Animation can be paused, while deformation is registered to keep running.
    EXPECT_TRUE(app.stage_systems(zuv_core::Stage::Update)[0].pausable);
    EXPECT_EQ(app.stage_systems(zuv_core::Stage::PostUpdate)[0].name, "deform_rigs");
    EXPECT_FALSE(app.stage_systems(zuv_core::Stage::PostUpdate)[0].pausable);

    // No rigs: nothing written.
    deform_rigs(app.world);
    EXPECT_TRUE(app.world.resource<Deformed>()->meshes.empty());
    EXPECT_EQ(app.world.resource<RigRuntime>()->generation, 7u);
}

TEST(RigModule, MeshKeysAndShapeTexts) {
    Model model;
    model.mesh = BuiltinMesh::Torus;
    EXPECT_EQ(mesh_key(model), "builtin:Torus");
    model.mesh_asset = "models/hero.zmodel";
    // A mesh asset takes precedence over the builtin mesh, which is still set here.
    EXPECT_EQ(mesh_key(model), "models/hero.zmodel");
    EXPECT_NE(shape_text(RigShape::Capsule{0.3f, 0.4f}), shape_text(RigShape::Capsule{0.3f, 0.5f}));
    // The radius is the same in both, so the text has to carry the kind of shape as well as its
    // numbers.
    EXPECT_NE(shape_text(RigShape::Sphere{0.3f}), shape_text(RigShape::Capsule{0.3f, 0.0f}));
}

TEST_F(RigFixture, RestCaptureGivesAnUndeformedMeshAndStillFramesWriteNothing) {
    frame();
    const auto rest = world.get<RigVolume>(upper)->rest;
    ASSERT_TRUE(rest);
    // Relative to the root: the root's x = 10 is taken out.
    EXPECT_FLOAT_EQ(rest->at(3, 0), 0.0f);
    // Column 3, row 1 is the y translation, equal to Upper's local 0.25.
    EXPECT_FLOAT_EQ(rest->at(3, 1), 0.25f);

    const DeformedMesh* mesh = entry();
    ASSERT_TRUE(mesh);
    const zuv_render::ShapeMesh cube = zuv_render::build_shape_mesh(BuiltinMesh::Cube);
    // The deformed mesh is not indexed: it has one vertex for each index of the cube, so vertex i
    // is compared with the cube vertex that index i names.
    ASSERT_EQ(mesh->vertices.size(), cube.indices.size());
    for (std::size_t i = 0; i < cube.indices.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(mesh->vertices[i].position[k], cube.vertices[cube.indices[i]].position[k],
                        1e-5f);
    EXPECT_EQ(mesh->parts,
              (std::vector<MeshPart>{{0, 0, static_cast<std::uint32_t>(cube.indices.size())}}));
    EXPECT_FALSE(mesh->colors);
    EXPECT_EQ(mesh->generation, 1u);

    // Nothing moved since the last frame, so neither the shared count nor the entry's own may
    // rise.
    frame();
    EXPECT_EQ(generation(), 1u);
    EXPECT_EQ(entry()->generation, 1u);
}

TEST_F(RigFixture, MovingAVolumeBendsTheMesh) {
    frame();
    // A copy, because the next frame rewrites the entry.
    const std::vector<MeshVertex> before = entry()->vertices;
    world.get_mut<zuv_scene::Transform>(upper)->rotation =
        zuv_scene::rotation_from_degrees(0, 0, 60);
    frame();
    EXPECT_EQ(generation(), 2u);
    EXPECT_NE(entry()->vertices, before);
}

TEST_F(RigFixture, DisabledRigLosesItsEntryButKeepsItsRests) {
    frame();
    ASSERT_TRUE(entry());
    struct Case {
        const char* label;
        void (*disable)(World&, Entity);
        void (*enable)(World&, Entity);
    };
    const Case cases[] = {
        {"enabled off", [](World& w, Entity e) { w.get_mut<Rig>(e)->enabled = false; },
         [](World& w, Entity e) { w.get_mut<Rig>(e)->enabled = true; }},
        {"inactive", [](World& w, Entity e) { w.insert(e, zuv_scene::Inactive{}); },
         [](World& w, Entity e) { w.remove<zuv_scene::Inactive>(e); }},
        {"feature off in another case",
         [](World& w, Entity e) { zuv_gamesys::set_feature_disabled(w, e, "rig", true); },
         [](World& w, Entity e) { zuv_gamesys::set_feature_disabled(w, e, "rig", false); }},
    };
    for (const Case& c : cases) {
        c.disable(world, root);
        // Spawned while the rig is off, to show that rests are captured even when no mesh is
        // written.
        const Entity extra = volume("Extra", root, {0, 1, 0});
        frame();
        EXPECT_FALSE(entry()) << c.label;
        EXPECT_TRUE(world.get<RigVolume>(extra)->rest) << c.label;
        // Removed before the rig is enabled again, so the cases all start from the same two
        // volumes.
        zuv_scene::despawn_recursive(world, extra);
        c.enable(world, root);
        frame();
        EXPECT_TRUE(entry()) << c.label;
    }
}

TEST_F(RigFixture, LinkLengthRuleUnlessFitting) {
    // The first frame captures the rests, which fix the link length at 0.5 before anything is
    // moved.
    frame();
    // Pulled away to twice its rest distance, straight down.
    move(lower, {0, -1.0f, 0});
    frame();
    // The link keeps its direction and gets its rest length back: (0, -1, 0) becomes (0, -0.5, 0).
    EXPECT_NEAR(world.get<zuv_scene::Transform>(lower)->translation.y, -0.5f, 1e-6f);

    // On the parent's origin: back to the rest link.
    move(lower, {0, 0, 0});
    frame();
    // A zero offset has no direction to rescale, so the whole rest offset is used instead.
    EXPECT_NEAR(world.get<zuv_scene::Transform>(lower)->translation.y, -0.5f, 1e-6f);

    // While this rig is being fitted the rule is off, so the distance of 1 set below survives the
    // frame.
    world.resource_mut<RigPreview>()->rig = root;
    world.resource_mut<RigPreview>()->fitting = true;
    move(lower, {0, -1.0f, 0});
    frame();
    EXPECT_FLOAT_EQ(world.get<zuv_scene::Transform>(lower)->translation.y, -1.0f);
}

TEST_F(RigFixture, WeightColoursFollowThePreview) {
    frame();
    {
        // The inner block ends the life of this mutable handle before frame() uses the world
        // again.
        auto preview = world.resource_mut<RigPreview>();
        preview->rig = root;
        preview->show_weights = true;
    }
    frame();
    ASSERT_TRUE(entry()->colors);
    EXPECT_EQ(entry()->colors->size(), entry()->vertices.size());
    // Kept to show that selecting a joint alone, with no volume moved, causes a new write.
    const std::uint64_t coloured = entry()->generation;

    world.resource_mut<RigPreview>()->selected = upper;
    frame();
    EXPECT_GT(entry()->generation, coloured);
    // A vertex wholly on the selected joint is orange, one off it blue-grey.
    bool orange = false;
    // A red component of 1 is what identifies the orange here.
    for (Vec3 c : *entry()->colors) orange = orange || (std::fabs(c.x - 1.0f) < 1e-5f);
    EXPECT_TRUE(orange);

    world.resource_mut<RigPreview>()->show_weights = false;
    frame();
    // Turning the weights off drops the colours from the entry altogether, rather than leaving old
    // ones behind.
    EXPECT_FALSE(entry()->colors);
}

// A rig that stands still is not evaluated again; one that starts moving,
// or whose volumes or preview change, is, and comes out as a rig evaluated
// afresh would.
TEST_F(RigFixture, StillRigsAreSkippedUntilSomethingTheyReadChanges) {
    frame();
    std::uint64_t expected = generation();
    struct Case {
        const char* label;
        void (*change)(World&, Entity root, Entity upper, Entity lower);
    };
    // Changes add up, as nothing is undone between cases. Selecting another joint counts as a
    // change because the case before it left the weights showing.
    const Case cases[] = {
        {"a volume turns",
         [](World& w, Entity, Entity, Entity lower) {
             w.get_mut<zuv_scene::Transform>(lower)->rotation =
                 zuv_scene::rotation_from_degrees(0, 0, 35);
         }},
        {"a volume widens",
         [](World& w, Entity, Entity upper, Entity) {
             w.get_mut<RigVolume>(upper)->shape = RigShape::Capsule{0.45f, 0.4f};
         }},
        {"weights are shown",
         [](World& w, Entity root, Entity, Entity) {
             auto preview = w.resource_mut<RigPreview>();
             preview->rig = root;
             preview->show_weights = true;
         }},
        {"another joint is selected",
         [](World& w, Entity, Entity, Entity lower) {
             w.resource_mut<RigPreview>()->selected = lower;
         }},
        {"the rig turns and a volume with it",
         [](World& w, Entity root, Entity upper, Entity) {
             w.get_mut<zuv_scene::Transform>(root)->rotation =
                 zuv_scene::rotation_from_degrees(0, 20, 0);
             w.get_mut<zuv_scene::Transform>(upper)->rotation =
                 zuv_scene::rotation_from_degrees(10, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        // Several still frames, so that a write delayed by a frame would also be noticed.
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(generation(), expected) << c.label << ": still frames write nothing";
        c.change(world, root, upper, lower);
        frame();
        // Exactly one write for the change. Together with the fresh evaluation below, a case
        // raises the count by two: from 1 to 3 after the first.
        EXPECT_EQ(generation(), ++expected) << c.label;
        ASSERT_TRUE(entry()) << c.label;
        // Copied, since the fresh evaluation overwrites the entry it is compared with.
        const DeformedMesh updated = *entry();
        // Forgetting every binding evaluates the rig afresh.
        world.resource_mut<RigRuntime>()->bindings.clear();
        frame();
        // The count rises even though the result is the same, which proves that the rig was
        // evaluated and not skipped.
        EXPECT_EQ(generation(), ++expected) << c.label;
        EXPECT_EQ(entry()->vertices, updated.vertices) << c.label;
        EXPECT_EQ(entry()->colors, updated.colors) << c.label;
    }
}

TEST_F(RigFixture, AFailedModelLoadWarnsOnceAndKeepsTheEntry) {
    frame();
    // The project path does not exist, so loading the model below must fail.
    world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources("/nonexistent")});
    world.get_mut<Model>(root)->mesh_asset = "models/missing.zmodel";
    std::vector<std::string> warnings;
    zuv_base::set_log_sink(
        [&](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
            if (level == zuv_base::LogLevel::Warn && target == "zuv_rigg")
                warnings.emplace_back(text);
        });
    frame();
    frame();
    // The sink holds a reference to the local warnings vector. It is reset before the first
    // assertion that can leave the test early, or the sink would outlive the vector.
    zuv_base::reset_log_sink();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("rig: ", 0), 0u) << warnings[0];
    EXPECT_TRUE(entry());
    // The failure itself is cached as an empty value under the mesh key, and the second frame gave
    // no second warning. at() would throw if the key were absent.
    EXPECT_FALSE(world.resource<RigRuntime>()->mesh_cache.at("models/missing.zmodel"));
}

TEST_F(RigFixture, ClipPlaybackTimes) {
    Rig rig = *world.get_cloned<Rig>(root);
    zuv_gamesys::rig::RigClip loop{"Loop", 2.0f, true, {}};
    set_key(loop, "Lower", 0.0f, {{0, 0, 0}, {}, {1, 1, 1}});
    // The pose runs from y = 0 to y = 4 over two seconds. The copies below share these keys and
    // differ in name, looping and length.
    set_key(loop, "Lower", 2.0f, {{0, 4, 0}, {}, {1, 1, 1}});
    zuv_gamesys::rig::RigClip once = loop;
    once.name = "Once";
    once.looping = false;
    zuv_gamesys::rig::RigClip blink = loop;
    blink.name = "Blink";
    blink.length = 0.0f;
    blink.looping = false;
    rig.clips = {loop, once, blink};
    rig.autoplay = "Loop";
    world.insert(root, rig);
    world.insert_resource(zuv_core::Time{});

    // Sets an absolute time and runs only the animation, then reads the local transform, so the
    // link length rule does not interfere.
    auto pose_at = [&](double now) {
        world.resource_mut<zuv_core::Time>()->elapsed = now;
        animate_rigs(world);
        return world.get<zuv_scene::Transform>(lower)->translation.y;
    };
    // 5.5 wraps to 1.5 in a clip of length 2, which is u = 0.75 between the keys. Eased, that is
    // 0.84375, so y is 3.375.
    const float eased_at_1_5 = 4.0f * (0.75f * 0.75f * (3.0f - 1.5f));
    // This first call also starts the autoplay clip, at time 0, so later times count from there.
    EXPECT_FLOAT_EQ(pose_at(0.0), 0.0f);
    EXPECT_FLOAT_EQ(pose_at(5.5), eased_at_1_5);  // looping: 5.5 mod 2

    // Replaces the running clip directly, giving its name and its start time.
    world.resource_mut<RigRuntime>()->playing[root] = {"Once", 0.0};
    EXPECT_FLOAT_EQ(pose_at(5.5), 4.0f);  // held at its end
    world.resource_mut<RigRuntime>()->playing[root] = {"Blink", 0.0};
    // The time is held at 0.001 while the last key stays at 2, so the sample falls just after the
    // first key, at u = 0.0005.
    const float u = 0.001f / 2.0f;
    EXPECT_FLOAT_EQ(pose_at(5.5), 4.0f * (u * u * (3.0f - 2.0f * u)));  // length 0 acts as 0.001

    // A clip the rig lacks is skipped and stays listed.
    world.resource_mut<RigRuntime>()->playing[root] = {"Missing", 0.0};
    pose_at(1.0);
    EXPECT_EQ(world.resource<RigRuntime>()->playing.at(root).clip, "Missing");
    // Applying a clip the rig does not have reports false.
    EXPECT_FALSE(apply_clip(world, root, "Missing", 0.0f));
}

TEST_F(RigFixture, StopEndsClipsAndASceneResetForgetsEverythingButTheCount) {
    Rig rig = *world.get_cloned<Rig>(root);
    rig.clips = {zuv_gamesys::rig::RigClip{"Loop", 2.0f, true, {}}};
    rig.autoplay = "Loop";
    world.insert(root, rig);
    world.insert_resource(zuv_core::Time{});
    // Starts the autoplay clip, so that stopping has something to end.
    animate_rigs(world);
    frame();
    ASSERT_TRUE(entry());
    const std::uint64_t before = generation();

    stop_rig_clips(world);
    {
        auto runtime = world.resource<RigRuntime>();
        EXPECT_TRUE(runtime->playing.empty());
        // Clearing this flag is what lets the next animate_rigs() start autoplay again.
        EXPECT_FALSE(runtime->autoplay_started);
        // Edit mode still deforms with what play left.
        EXPECT_EQ(runtime->bindings.size(), 1u);
    }
    EXPECT_TRUE(entry());
    animate_rigs(world);  // the next play starts its autoplay again
    EXPECT_TRUE(world.resource<RigRuntime>()->playing.contains(root));

    reset_rigs(world);
    {
        auto runtime = world.resource<RigRuntime>();
        EXPECT_TRUE(runtime->playing.empty());
        EXPECT_TRUE(runtime->bindings.empty());
        EXPECT_TRUE(runtime->mesh_cache.empty());
        // The count survives the reset, so an entry built afterwards has a higher generation than
        // those before it and cannot be mistaken for one of them.
        EXPECT_EQ(runtime->generation, before);
    }
    EXPECT_FALSE(entry());
    frame();
    ASSERT_TRUE(entry());
    EXPECT_GT(entry()->generation, before);
}

TEST_F(RigFixture, KeyVolumesRecordsTheCurrentPose) {
    Rig rig = *world.get_cloned<Rig>(root);
    rig.clips = {{"Wave", 1.0f, true, {}}};
    world.insert(root, rig);
    // No frame follows, so the link length rule does not pull this back to -0.5 before the pose is
    // recorded.
    move(lower, {0, -0.7f, 0});
    key_volumes(world, root, "Wave", 0.5f);
    // A clip name the rig lacks changes nothing: the one clip still ends up with just two tracks.
    key_volumes(world, root, "Nope", 0.5f);
    const auto& tracks = world.get<Rig>(root)->clips[0].tracks;
    ASSERT_EQ(tracks.size(), 2u);
    // Tracks follow the order of the volumes, parent before child, and hold local translations.
    EXPECT_EQ(tracks[0].volume, "Upper");
    EXPECT_FLOAT_EQ(tracks[1].keys[0].translation.y, -0.7f);
}

}  // namespace
}  // namespace zuv_rigg
