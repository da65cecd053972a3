// The feature sections (emitters, physics, paths and the rest) driven
// through the Inspector as the user drives them.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "inspector_fixture.hpp"
#include "zuv_audio/audio.hpp"
#include "zuv_audio/game_sounds.hpp"
#include "zuv_editor_core/stitched_terrain.hpp"
#include "zuv_editor_inspector/body_section.hpp"
#include "zuv_editor_inspector/collider_section.hpp"
#include "zuv_editor_inspector/diagram_section.hpp"
#include "zuv_editor_inspector/particle_section.hpp"
#include "zuv_editor_inspector/script_section.hpp"
#include "zuv_editor_inspector/sound_section.hpp"
#include "zuv_editor_inspector/terrain_section.hpp"
#include "zuv_fog/fog.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_gamesys/terrain_field.hpp"
#include "zuv_particles/particles.hpp"
#include "zuv_script/runtime.hpp"

namespace zuv_editor {
namespace {

namespace gs = zuv_gamesys;
namespace physics = gs::physics;
using testing::InspectorTest;
using Shape = physics::ColliderShape;

// Each feature section shown with no input writes nothing, whatever its
// rows hide or show for the stored values.
TEST_F(InspectorTest, FeatureSectionsWriteNothingWhenOnlyShown) {
    struct Case {
        std::string_view name;
        std::function<void(zuv_ecs::World&, Entity)> add;
    };
    // A case must hold values inside the ranges of its rows. A value out of range is pulled in and
    // saved when the section is first drawn, as a fog shadow_samples of 0 becomes 1, and that
    // write would fail the test.
    const std::vector<Case> cases{
        {"particles with running state",
         [](zuv_ecs::World& w, Entity e) {
             gs::particles::ParticleEmitter emitter;
             emitter.burst = 7;
             emitter.texture = "fx/spark.png";
             w.insert(e, emitter);
             // With the running state present, the section also draws its live count.
             w.insert(e, zuv_particles::ParticleState::fresh(e));
         }},
        {"fog with running state",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, gs::fog::FogEmitter{});
             w.insert(e, zuv_fog::FogState::fresh(e));
         }},
        {"box collider on a torus model",
         [](zuv_ecs::World& w, Entity e) {
             // A fit to this torus would give a cylinder, so a section that fitted the collider
             // without being asked would replace the box and be caught.
             gs::Model model;
             model.mesh = gs::BuiltinMesh::Torus;
             w.insert(e, model);
             physics::Collider c;
             c.offset = {0.25f, 0, 0};
             c.layer = 3;
             w.insert(e, c);
         }},
        {"sphere collider",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, physics::Collider{.shape = Shape::Sphere{0.75f}});
         }},
        {"capsule collider with a dynamic body",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, physics::Collider{.shape = Shape::Capsule{1.5f, 0.25f}});
             w.insert(e, physics::RigidBody{});
         }},
        {"static body without a collider",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, physics::RigidBody{.kind = physics::BodyKind::Static});
         }},
        {"local post volume with every group on",
         [](zuv_ecs::World& w, Entity e) {
             gs::post::PostVolume v;
             // With the groups On their rows are drawn, so the number fields of a post volume take
             // part in the check as well.
             v.effects.color.mode = v.effects.exposure.mode = v.effects.glow.mode =
                 gs::post::Override::On;
             v.effects.focus.mode = v.effects.ambient.mode = v.effects.image.mode =
                 gs::post::Override::On;
             v.effects.fog.mode = gs::post::Override::On;
             v.effects.fog.tint = {0.2f, 0.4f, 0.6f};
             w.insert(e, v);
         }},
        {"global post volume",
         [](zuv_ecs::World& w, Entity e) {
             gs::post::PostVolume v;
             v.shape = gs::post::VolumeShape::Global;
             w.insert(e, v);
         }},
        {"diagram naming a missing file",
         [](zuv_ecs::World& w, Entity e) {
             // The name must survive although no such file is among the assets; showing the list
             // may not replace it with another entry.
             w.insert(e, gs::bridge::Diagram{"logic/gone.zdiagram"});
         }},
        {"3D sound",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, gs::audio::AudioSource{.clip = "sounds/a.wav", .spatial = true});
         }},
        {"flat sound", [](zuv_ecs::World& w, Entity e) { w.insert(e, gs::audio::AudioSource{}); }},
        {"terrain", [](zuv_ecs::World& w, Entity e) { w.insert(e, gs::terrain::Terrain{}); }},
        {"path with points",
         [](zuv_ecs::World& w, Entity e) {
             physics::PathFollow path;
             path.points = {{0, 0, 0}, {1, 2, 3}};
             path.mode = physics::PathLoop::PingPong;
             w.insert(e, path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().despawn_all();
        const Entity e = select_new();
        c.add(world(), e);
        // Taken after the components are added, because those inserts are counted too. The counter
        // is the world's own, so a write to some other component would also show.
        const std::uint64_t before = world().component_writes();
        // Several frames, so that a write that comes only after the first drawing is caught too.
        harness.frames(3);
        EXPECT_EQ(world().component_writes(), before);
    }
}

// Starts a test with one new object selected and its Transform section closed. Tests insert the
// component, draw a frame so that its rows exist, act on the rows through their marks and read the
// result with stored.
class FeatureSectionTest : public InspectorTest {
  protected:
    void SetUp() override {
        InspectorTest::SetUp();
        entity = select_new();
        close_section("transform");
    }
    // Returns a copy, so a value taken before an edit stays as it was when later frames change the
    // component. The result is dereferenced unchecked: the entity must have a T.
    template <typename T>
    T stored() {
        return *world().get_cloned<T>(entity);
    }
    Entity entity;
};

TEST_F(FeatureSectionTest, ParticleNumberRowsKeepTheirRangesAndBurstStaysWhole) {
    world().insert(entity, gs::particles::ParticleEmitter{});
    harness.frame();
    using Emitter = gs::particles::ParticleEmitter;
    struct Case {
        std::string_view mark, typed;
        // Reads the field as a float, so that whole numbers such as burst fit the same table as
        // the float fields.
        std::function<float(const Emitter&)> read;
        float expected;
    };
    // The cases run one after another on the same emitter. Values outside a range land on its
    // nearer end (a rate of 20000 becomes 10000, a speed of -1 becomes 0), while the vector rows
    // keep negative values. A burst of 2.5 is rounded to 3 before it is stored.
    const std::vector<Case> cases{
        {"number_row Rate", "20000", [](const Emitter& e) { return e.rate; }, 10000.0f},
        {"number_row Lifetime", "0", [](const Emitter& e) { return e.lifetime; }, 0.01f},
        {"number_row Spread", "200", [](const Emitter& e) { return e.spread_degrees; }, 180.0f},
        {"number_row Speed", "-1", [](const Emitter& e) { return e.speed; }, 0.0f},
        {"number_row Size", "0.5", [](const Emitter& e) { return e.size; }, 0.5f},
        {"number_row Burst", "2.5", [](const Emitter& e) { return float(e.burst); }, 3.0f},
        {"number_row Burst", "20000", [](const Emitter& e) { return float(e.burst); }, 10000.0f},
        {"vec3 Direction X", "-3", [](const Emitter& e) { return e.direction.x; }, -3.0f},
        {"vec3 Gravity Y", "-9.5", [](const Emitter& e) { return e.gravity.y; }, -9.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mark) + " " + std::string(c.typed));
        harness.type_into_number(c.mark, c.typed);
        EXPECT_EQ(c.read(stored<Emitter>()), c.expected);
    }
}

// Converting a float to an unsigned integer is undefined in C++ when the value does not fit, so
// negative numbers, NaN and numbers that are too large have to be settled before the cast.
TEST(WholeFromFloat, RoundsHalvesAwayAndNeverGoesNegative) {
    // Rounding halves to the nearest even number would give 2 here.
    EXPECT_EQ(inspector::whole_from_float(2.5f), 3u);
    EXPECT_EQ(inspector::whole_from_float(2.49f), 2u);
    EXPECT_EQ(inspector::whole_from_float(-4.0f), 0u);
    EXPECT_EQ(inspector::whole_from_float(std::numeric_limits<float>::quiet_NaN()), 0u);
    // 1e20 is far above the largest 32-bit value, 4294967295, and saturates to it instead of
    // wrapping.
    EXPECT_EQ(inspector::whole_from_float(1e20f), std::numeric_limits<std::uint32_t>::max());
}

TEST_F(FeatureSectionTest, EmittingRestartAndTheLiveCount) {
    gs::particles::ParticleEmitter emitter;
    // A rate other than the default lets the comparison below show that switching the emitter off
    // changed nothing but the flag.
    emitter.rate = 3.5f;
    world().insert(entity, emitter);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("particles_live")) << "no state yet";

    // Counts writes of this component type alone, so adding or removing the particle state later
    // does not disturb the number.
    const std::uint64_t writes = world().writes<gs::particles::ParticleEmitter>();
    harness.click("particles_emitting");
    EXPECT_EQ(world().writes<gs::particles::ParticleEmitter>(), writes + 1);
    emitter.enabled = false;
    EXPECT_EQ(stored<gs::particles::ParticleEmitter>(), emitter);

    // The state is a component of its own beside the emitter, and the live count is shown only
    // while it exists.
    world().insert(entity, zuv_particles::ParticleState::fresh(entity));
    harness.frame();
    EXPECT_TRUE(harness.has_mark("particles_live"));
    EXPECT_EQ(inspector::live_particles_text(0), "0 live (at most 1024)");
    harness.click("particles_restart");
    // A restart works by removing the running state, not by resetting values in the emitter.
    EXPECT_FALSE(world().has<zuv_particles::ParticleState>(entity));
    EXPECT_EQ(world().writes<gs::particles::ParticleEmitter>(), writes + 1)
        << "a restart leaves the component alone";
}

TEST_F(FeatureSectionTest, FogRowsClampAndRoundTheirWholeNumbers) {
    gs::fog::FogEmitter fog;
    // Out of range on purpose: drawing the row is enough to correct the value, with no input from
    // the user.
    fog.shadow_samples = 0;
    world().insert(entity, fog);
    harness.frame();
    EXPECT_EQ(stored<gs::fog::FogEmitter>().shadow_samples, 1u)
        << "a stored 0 is pulled into 1 to 16 when first drawn";
    using Fog = gs::fog::FogEmitter;
    struct Case {
        std::string_view mark, typed;
        std::function<float(const Fog&)> read;
        float expected;
    };
    // The whole-number rows round halves up and then keep their range: a burst of 4.5 gives 5, 7.5
    // shadow samples give 8, and 40 stop at 16.
    const std::vector<Case> cases{
        {"fog_number Rate", "5000", [](const Fog& f) { return f.rate; }, 1000.0f},
        {"fog_number Lifetime", "0", [](const Fog& f) { return f.lifetime; }, 0.05f},
        {"fog_number Variation", "3", [](const Fog& f) { return f.size_variation; }, 1.0f},
        {"fog_number Density", "9", [](const Fog& f) { return f.density; }, 4.0f},
        {"fog_number Burst", "4.5", [](const Fog& f) { return float(f.burst); }, 5.0f},
        {"fog_number Shadow samples", "7.5", [](const Fog& f) { return float(f.shadow_samples); },
         8.0f},
        {"fog_number Shadow samples", "40", [](const Fog& f) { return float(f.shadow_samples); },
         16.0f},
        {"fog_number Shadow softness", "5", [](const Fog& f) { return f.shadow_softness; }, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mark) + " " + std::string(c.typed));
        harness.type_into_number(c.mark, c.typed);
        EXPECT_EQ(c.read(stored<Fog>()), c.expected);
    }
    // Fog follows the particles here: the cloud count needs the running state, and a restart
    // removes it.
    world().insert(entity, zuv_fog::FogState::fresh(entity));
    harness.frame();
    EXPECT_TRUE(harness.has_mark("fog_clouds"));
    harness.click("fog_restart");
    EXPECT_FALSE(world().has<zuv_fog::FogState>(entity));
}

TEST_F(FeatureSectionTest, AnOffsetEditAloneIsStored) {
    world().insert(entity, physics::Collider{});
    harness.frame();
    // The shape and the surface values stay as they were, so the section has to notice the changed
    // offset by itself in order to write the collider back.
    harness.type_into_number("vec3 Offset Y", "1.5");
    EXPECT_EQ(stored<physics::Collider>().offset, (zuv_base::Vec3{0, 1.5f, 0}));
}

TEST_F(FeatureSectionTest, FitToMeshShapesByTheBuiltInMeshAndCentresTheOffset) {
    // The flat meshes get a thin box instead of one without thickness: 0.02 along y for the plane
    // and 0.02 along z for the quad. The torus becomes a low cylinder of height 0.3 and radius
    // 0.5.
    const std::vector<std::pair<gs::BuiltinMesh, Shape>> cases{
        {gs::BuiltinMesh::Cube, Shape::Box{{1, 1, 1}}},
        {gs::BuiltinMesh::Sphere, Shape::Sphere{0.5f}},
        {gs::BuiltinMesh::Plane, Shape::Box{{1, 0.02f, 1}}},
        {gs::BuiltinMesh::Quad, Shape::Box{{1, 1, 0.02f}}},
        {gs::BuiltinMesh::Cylinder, Shape::Cylinder{1, 0.5f}},
        {gs::BuiltinMesh::Torus, Shape::Cylinder{0.3f, 0.5f}},
        {gs::BuiltinMesh::Pyramid, Shape::Box{{1, 1, 1}}},
    };
    close_section("model");
    for (const auto& [mesh, shape] : cases) {
        SCOPED_TRACE(static_cast<int>(mesh));
        gs::Model model;
        model.mesh = mesh;
        model.mesh_asset = "models/ship.obj";  // the built-in value still decides
        world().insert(entity, model);
        // Already the fitted shape, so only the offset tells the fit ran.
        world().insert(entity, physics::Collider{.shape = shape, .offset = {2, 0, -1}});
        harness.frame();
        harness.click("collider_fit");
        const physics::Collider c = stored<physics::Collider>();
        // Unchanged by the fit, since the collider was inserted with this shape already.
        EXPECT_EQ(c.shape, shape);
        EXPECT_EQ(c.offset, (zuv_base::Vec3{0, 0, 0}));
    }
    // Without a Model there is nothing to fit to, so the button goes away with it.
    world().remove<gs::Model>(entity);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("collider_fit"));
}

TEST_F(FeatureSectionTest, TheShapeListResetsEvenTheCurrentKind) {
    // The sides differ from 1, so choosing Box again shows that the choice resets the size even
    // though the kind stays the same.
    world().insert(entity, physics::Collider{.shape = Shape::Box{{3, 1, 2}}});
    // The entries of the list have marks only once it is open, so a frame is drawn between the
    // click on the box and the click on the entry. The frame before it redraws the section with
    // the collider as it is now.
    const auto choose = [&](std::string_view label) {
        harness.frame();
        harness.click("combo collider_shape");
        harness.frame();
        harness.click("choice collider_shape " + std::string(label));
    };
    choose("Box");
    EXPECT_EQ(stored<physics::Collider>().shape, (Shape{Shape::Box{{1, 1, 1}}}));
    choose("Capsule");
    EXPECT_EQ(stored<physics::Collider>().shape, (Shape{Shape::Capsule{2, 0.5f}}));
    harness.frame();
    EXPECT_TRUE(harness.has_mark("collider_height")) << "shown in the frame of the choice";
    // A height of 0 is raised to the smallest allowed, 0.001, and the radius of 0.5 is left alone.
    harness.type_into_number("collider_height", "0");
    EXPECT_EQ(stored<physics::Collider>().shape, (Shape{Shape::Capsule{0.001f, 0.5f}}));
}

TEST_F(FeatureSectionTest, SurfaceAndRadiusStayInRange) {
    world().insert(entity, physics::Collider{.shape = Shape::Sphere{0.0f}});
    harness.frame();
    EXPECT_EQ(stored<physics::Collider>().shape, Shape{Shape::Sphere{0.001f}})
        << "a stored radius of 0 is saved back as the smallest";
    // Friction is kept within 0 to 2, while bounce ends at 1. The two bounce edits try one end of
    // the range each.
    harness.type_into_number("collider_friction", "3");
    harness.type_into_number("collider_bounce", "-1");
    EXPECT_EQ(stored<physics::Collider>().friction, 2.0f);
    EXPECT_EQ(stored<physics::Collider>().restitution, 0.0f);
    harness.type_into_number("collider_bounce", "5");
    EXPECT_EQ(stored<physics::Collider>().restitution, 1.0f);
    harness.click("collider_trigger");
    EXPECT_TRUE(stored<physics::Collider>().trigger);
}

TEST(VelocityText, TwoDecimalsAndTheSpeed) {
    // The speed is the length of the vector: the square root of 1 + 6.25 is 2.6926, shown as 2.69.
    EXPECT_EQ(inspector::velocity_text({1.0f, -2.5f, 0.0f}), "1.00, -2.50, 0.00  (2.69 u/s)");
    EXPECT_EQ(inspector::velocity_text({0, 0, 0}), "0.00, 0.00, 0.00  (0.00 u/s)");
}

TEST_F(FeatureSectionTest, RigidBodyRowsFollowTheKind) {
    // A kinematic body shows neither the mass nor the damping row, so switching it to dynamic has
    // rows to bring in.
    world().insert(entity, physics::RigidBody{.kind = physics::BodyKind::Kinematic});
    harness.frame();
    EXPECT_FALSE(harness.has_mark("body_mass"));
    EXPECT_FALSE(harness.has_mark("body_move"));
    EXPECT_TRUE(harness.has_mark("body_needs_collider"));
    EXPECT_FALSE(harness.has_mark("body_velocity")) << "no velocity outside play";
    harness.click("choice body_type Dynamic");
    EXPECT_EQ(stored<physics::RigidBody>().kind, physics::BodyKind::Dynamic);
    // No extra frame is drawn here: the rows of the new kind must be there once the click is done.
    EXPECT_TRUE(harness.has_mark("body_mass"));
    // The three edits leave their ranges at the lower end: the mass stops at 0.001 and never
    // reaches 0, the gravity scale at -10 and the damping, which the body_move row edits, at 0.
    harness.type_into_number("body_mass", "0");
    harness.type_into_number("body_gravity", "-40");
    harness.type_into_number("body_move", "-1");
    const physics::RigidBody body = stored<physics::RigidBody>();
    EXPECT_EQ(body.mass, 0.001f);
    EXPECT_EQ(body.gravity_scale, -10.0f);
    EXPECT_EQ(body.linear_damping, 0.0f);

    // The note about a missing collider looks at the object's other components, so adding one is
    // enough to remove it.
    world().insert(entity, physics::Collider{});
    harness.frame();
    EXPECT_FALSE(harness.has_mark("body_needs_collider"));
    EXPECT_FALSE(state.settings_request);
    // The button only raises a request in the editor's state, which the test reads back.
    harness.click("body_world_settings");
    EXPECT_TRUE(state.settings_request);
}

TEST_F(FeatureSectionTest, PathPointsSpeedAndSketch) {
    physics::PathFollow path;
    path.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    // Below the smallest speed of 0.01, so the first frame writes the path once.
    path.speed = 0.0f;
    world().insert(entity, path);
    harness.frame();
    EXPECT_EQ(stored<physics::PathFollow>().speed, 0.01f) << "a stored 0 is pulled in";
    // Taken after that first frame, so the correction of the speed is not counted against the
    // sketch button.
    const std::uint64_t writes = world().writes<physics::PathFollow>();
    harness.click("path_sketch");
    EXPECT_TRUE(state.canvas_mode);
    // The button sets canvas mode and does not toggle it, so a second click must not end the
    // sketch.
    harness.click("path_sketch");
    EXPECT_TRUE(state.canvas_mode) << "sketching again keeps canvas mode on";
    EXPECT_EQ(world().writes<physics::PathFollow>(), writes) << "sketching leaves the path";
    harness.click("path_clear");
    EXPECT_TRUE(stored<physics::PathFollow>().points.empty());
    const std::uint64_t cleared = world().writes<physics::PathFollow>();
    // The list is already empty, so this click has nothing to change and must not count as a
    // write.
    harness.click("path_clear");
    EXPECT_EQ(world().writes<physics::PathFollow>(), cleared) << "clearing nothing writes nothing";
    harness.type_into_number("path_speed", "5000");
    EXPECT_EQ(stored<physics::PathFollow>().speed, 1000.0f);
    harness.click("choice path_end Ping-pong");
    EXPECT_EQ(stored<physics::PathFollow>().mode, physics::PathLoop::PingPong);
    harness.click("path_playing");
    EXPECT_FALSE(stored<physics::PathFollow>().playing);
}

TEST_F(FeatureSectionTest, PostVolumeShowsGroupRowsOnlyWhileOn) {
    namespace post = gs::post;
    world().insert(entity, post::PostVolume{});
    harness.frame();
    EXPECT_TRUE(harness.has_mark("volume_affect_camera"));
    EXPECT_TRUE(harness.has_mark("volume_blend"));
    // A global volume hides its blend and camera rows. The values behind them are kept, as the
    // blend distance of 2 below shows, so switching back loses nothing.
    harness.click("volume_shape_global");
    EXPECT_EQ(stored<post::PostVolume>().shape, post::VolumeShape::Global);
    EXPECT_FALSE(harness.has_mark("volume_affect_camera"));
    EXPECT_FALSE(harness.has_mark("volume_blend"));
    EXPECT_TRUE(harness.has_mark("volume_note_global"));
    EXPECT_EQ(stored<post::PostVolume>().blend_distance, 2.0f) << "hidden values stay";
    // The priority is a whole number that stops at 1000.
    harness.type_into_number("volume_priority", "5000");
    EXPECT_EQ(stored<post::PostVolume>().priority, 1000);

    // Each group's rows show from the frame it is switched On.
    const std::vector<std::pair<std::string_view, std::string_view>> first_rows{
        {"color", "Saturation"}, {"exposure", "EV"}, {"glow", "Threshold"}, {"focus", "Distance"},
        {"ambient", "Radius"},   {"image", "FXAA"},  {"fog", "Density"}};
    for (const auto& [key, row] : first_rows) {
        SCOPED_TRACE(key);
        // Only this group on, so that its rows fit the window.
        post::PostVolume v = stored<post::PostVolume>();
        // Puts the groups back to Inherit, which also undoes what the previous round switched on.
        v.effects = {};
        world().insert(entity, v);
        harness.frame();
        const std::string first = fmt::format("fx {} {}", key, row);
        // Checked before the click as well, so that the row is known to come from the switch and
        // not from an earlier state.
        EXPECT_FALSE(harness.has_mark(first));
        harness.click(fmt::format("fx_{}_on", key));
        EXPECT_TRUE(harness.has_mark(first));
    }
    // Fog was the last round, and the reset at its start took glow back to Inherit, so fog is On
    // and glow is not.
    post::PostVolume v = stored<post::PostVolume>();
    EXPECT_EQ(v.effects.fog.mode, post::Override::On);
    EXPECT_EQ(v.effects.glow.mode, post::Override::Inherit);
}

TEST_F(FeatureSectionTest, FogGroupSamplesAreWholeAndTintKeepsThreeChannels) {
    namespace post = gs::post;
    post::PostVolume v;
    v.effects.fog.mode = post::Override::On;
    // In this group the samples range from 1 to 32, twice the upper end of the fog emitter's 16.
    // Values on both sides are pulled in as soon as the section is drawn.
    v.effects.fog.shadow_samples = 0;
    v.effects.glow.threshold = 3.0f;  // Inherit: kept though hidden
    world().insert(entity, v);
    harness.frame();
    EXPECT_EQ(stored<post::PostVolume>().effects.fog.shadow_samples, 1u);
    // The write that corrected the samples stores the whole volume, so the hidden glow value has
    // to come through it unchanged.
    EXPECT_EQ(stored<post::PostVolume>().effects.glow.threshold, 3.0f);
    // The local copy is reused, so the insert replaces the corrected volume with one that is out
    // of range at the other end.
    v.effects.fog.shadow_samples = 400;
    world().insert(entity, v);
    harness.frame();
    EXPECT_EQ(stored<post::PostVolume>().effects.fog.shadow_samples, 32u);
}

TEST(DiagramSection, ListsDiagramFilesInTheirOwnCaseAndNamesTheBinding) {
    // The extension is compared without regard to case, and the path is returned as spelled. The
    // entry "zdiagram" has no dot, so it is a bare name without that extension and is left out.
    const std::vector<std::string> assets{"Logic/Door.ZDIAGRAM", "door.png", "zdiagram",
                                          "a/b.zdiagram"};
    EXPECT_EQ(inspector::diagram_assets(assets),
              (std::vector<std::string>{"Logic/Door.ZDIAGRAM", "a/b.zdiagram"}));
    // Default controls bind the view to 7, and the button's text takes the key from the binding,
    // so it follows a change of the shortcut.
    Controls controls;
    EXPECT_EQ(inspector::diagram_button_text(false, controls), "Open Diagram view (7)");
    EXPECT_EQ(inspector::diagram_button_text(true, controls), "Hide Diagram view (7)");
    // An empty binding must still give a readable text instead of empty brackets.
    controls.bindings[Shortcut::diagram] = {};
    EXPECT_EQ(inspector::diagram_button_text(false, controls), "Open Diagram view (Unbound)");
}

TEST_F(FeatureSectionTest, DiagramGraphChoiceAndTheViewButton) {
    state.assets = {"Logic/Door.ZDIAGRAM", "sky.png"};
    world().insert(entity, gs::bridge::Diagram{});
    harness.frame();
    harness.click("combo diagram_graph");
    harness.frame();
    // The list is open at this point, so the missing mark means that the picture was filtered out.
    EXPECT_FALSE(harness.has_mark("choice diagram_graph sky.png"));
    harness.click("choice diagram_graph Logic/Door.ZDIAGRAM");
    EXPECT_EQ(stored<gs::bridge::Diagram>().graph, "Logic/Door.ZDIAGRAM");

    // Without the Diagram editor's link there is nothing to open with.
    harness.click("diagram_view_button");
    EXPECT_FALSE(state.diagram_view);

    std::vector<std::string> opened;
    // The link is expected to show the view itself, as this one does by setting diagram_view; the
    // button hands it the stored path.
    links.open_diagram = [&](EditorState& s, UiState&, std::string_view path) {
        opened.emplace_back(path);
        s.diagram_view = true;
    };
    harness.frame();
    harness.click("diagram_view_button");
    EXPECT_EQ(opened, std::vector<std::string>{"Logic/Door.ZDIAGRAM"});
    EXPECT_TRUE(state.diagram_view);
    // Hiding is done without the link, so the list of opened paths does not grow.
    harness.click("diagram_view_button");
    EXPECT_FALSE(state.diagram_view) << "the shown view hides";
    EXPECT_EQ(opened.size(), 1u);
}

TEST(FalloffGraph, FollowsTheGamesCurve) {
    using gs::audio::Rolloff;
    // The curve keeps 4 units clear of the box at top and bottom: full volume lies at y = 104 and
    // silence at y = 142, which leaves 38 units for the gain.
    const zuv_ui::Rect box{{10, 100}, {230, 146}};
    for (const Rolloff rolloff : {Rolloff::Linear, Rolloff::Inverse, Rolloff::Smooth}) {
        SCOPED_TRACE(static_cast<int>(rolloff));
        gs::audio::AudioSource source;
        source.spatial = true;
        source.min_distance = 2.0f;
        source.max_distance = 10.0f;
        source.rolloff = rolloff;
        const auto points = inspector::falloff_graph_points(source, box);
        EXPECT_EQ(points.front(), (zuv_ui::Vec2{10, 100 + 4}));
        EXPECT_EQ(points.back(), (zuv_ui::Vec2{230, 146 - 4})) << "silent past max";
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Point i stands for the distance 11.5 * i / 48: point 24 is 5.75 units away and point
            // 48 is 11.5 units away, past the maximum of 10.
            const float d = 11.5f * static_cast<float>(i) / 48.0f;
            const float gain = zuv_audio::falloff_gain(rolloff, 2.0f, 10.0f, d);
            // Screen y grows downwards, so the gain is subtracted from the line of silence: a gain
            // of 0.5 lies at 142 - 19 = 123.
            EXPECT_FLOAT_EQ(points[i].y, 142.0f - gain * 38.0f) << i;
        }
        // The game hears the same curve a listener 6 units away.
        const float heard = zuv_audio::spatial_mix(source, {6, 0, 0}, {}).first;
        EXPECT_FLOAT_EQ(heard, zuv_audio::falloff_gain(rolloff, 2.0f, 10.0f, 6.0f));
    }
    // Six units is halfway between 2 and 10, so the linear curve gives (10 - 6) / (10 - 2) = 0.5.
    // The smooth curve meets it at that midpoint.
    EXPECT_FLOAT_EQ(zuv_audio::falloff_gain(gs::audio::Rolloff::Linear, 2, 10, 6), 0.5f);
    EXPECT_FLOAT_EQ(zuv_audio::falloff_gain(gs::audio::Rolloff::Smooth, 2, 10, 6), 0.5f);
    EXPECT_EQ(zuv_audio::falloff_gain(gs::audio::Rolloff::Linear, 0, 10, 0.01f), 1.0f)
        << "a min of 0 falls from 0.01";
    // Twice that smallest distance is already quieter, so the minimum used in place of 0 is not
    // larger than it should be for this check.
    EXPECT_LT(zuv_audio::falloff_gain(gs::audio::Rolloff::Linear, 0, 10, 0.02f), 1.0f);
}

TEST(SoundAssets, KeepsSoundFilesInOrder) {
    // The match needs a dot and a known extension in either case: "a.WAV" stays, while the bare
    // "wav" and the picture are dropped.
    const std::vector<std::string> assets{"a.WAV", "b.png", "c/d.ogg", "e.m4a", "wav"};
    EXPECT_EQ(inspector::sound_assets(assets),
              (std::vector<std::string>{"a.WAV", "c/d.ogg", "e.m4a"}));
}

TEST_F(FeatureSectionTest, SoundDistancesAndTheSpatialRows) {
    gs::audio::AudioSource source;
    source.spatial = true;
    // The maximum lies below the minimum here. The first drawing keeps the minimum and moves the
    // maximum to 0.1 above it, which gives 10.1.
    source.min_distance = 10.0f;
    source.max_distance = 5.0f;
    world().insert(entity, source);
    harness.frame();
    EXPECT_FLOAT_EQ(stored<gs::audio::AudioSource>().max_distance, 10.1f);
    EXPECT_TRUE(harness.has_mark("audio_falloff_graph"));
    // Switching to flat sound hides the distance rows but leaves their values in the component, so
    // switching back restores them.
    harness.click("audio_spatial");
    EXPECT_FALSE(stored<gs::audio::AudioSource>().spatial);
    EXPECT_FALSE(harness.has_mark("audio_min_distance"));
    EXPECT_TRUE(harness.has_mark("audio_flat_note"));
    harness.click("audio_spatial");
    EXPECT_EQ(stored<gs::audio::AudioSource>().min_distance, 10.0f) << "distances kept";
    EXPECT_FALSE(harness.has_mark("audio_game_button")) << "only while playing";
}

TEST_F(FeatureSectionTest, PlayAndStopAreQueuedForTheRunningGame) {
    world().insert(entity, gs::audio::AudioSource{.clip = "sounds/a.wav"});
    // The button talks to the game through two resources: it appends to the command queue and
    // reads the set of playing entities to choose between Play and Stop.
    world().insert_resource(gs::SoundCommands{});
    world().insert_resource(gs::PlayingSounds{});
    state.playing = true;
    harness.frame();
    EXPECT_TRUE(harness.has_mark("audio_game_stopped"));
    harness.click("audio_game_button");
    // No game runs in this test, so the entity is put into the set by hand, as if the sound had
    // started. The next frame then shows the button in its other state.
    world().get_resource_mut<gs::PlayingSounds>()->entities.insert(entity);
    harness.frame();
    EXPECT_TRUE(harness.has_mark("audio_game_playing"));
    harness.click("audio_game_button");
    // The two clicks must queue one command each, in the order in which they were made.
    EXPECT_EQ(world().get_resource<gs::SoundCommands>()->commands,
              (std::vector<gs::SoundCommand>{{gs::SoundCommand::Play{entity}},
                                             {gs::SoundCommand::Stop{entity}}}));
    // Without the queue the request is dropped.
    world().remove_resource<gs::SoundCommands>();
    // There is no result to check here; the click passes if the section copes with the resource
    // being gone.
    harness.click("audio_game_button");
}

TEST_F(FeatureSectionTest, ThePreviewButtonHandsTheClipToTheEditor) {
    open_project();  // a new world: the object is made again
    entity = select_new();
    // Resources belong to the world, so this has to come after the project is opened, or it would
    // be lost with the old world.
    world().insert_resource(zuv_audio::Audio(false));
    world().insert(entity, gs::audio::AudioSource{});
    harness.frame();
    harness.click("audio_preview");
    EXPECT_EQ(status(), "") << "disabled without a clip";
    // Changes the clip in place; the next frame then draws the button enabled.
    world().get_mut<gs::audio::AudioSource>(entity)->clip = "sounds/missing.wav";
    harness.frame();
    harness.click("audio_preview");
    EXPECT_NE(status(), "") << "the editor tried the file and reported it";
    // A failed preview must not be remembered as the clip being previewed.
    EXPECT_EQ(state.previewed_clip, std::nullopt);
}

TEST(ScriptSection, NamesListsAndUnusedValues) {
    // The object's name is put in lower case and its space becomes an underscore.
    EXPECT_EQ(inspector::new_script_name("Player Ship"), "player_ship");
    // Only the exact extension counts, in either case: "c.xui" merely starts with it, and "x" has
    // no dot.
    EXPECT_EQ(
        inspector::script_assets(std::vector<std::string>{"scripts/a.x", "B.X", "c.xui", "x"}),
        (std::vector<std::string>{"scripts/a.x", "B.X"}));
    // A saved value counts as unused when no field has its name, as Gone, or when the field of
    // that name is of kind 1, as Score. Speed, whose field is of kind 2, keeps its value.
    std::vector<zuv_script::ScriptFieldInfo> fields(2);
    fields[0].name = "Speed";
    fields[0].kind = 2;
    fields[1].name = "Score";
    fields[1].kind = 1;
    const std::map<std::string, gs::FieldValue> values{{"Gone", gs::FieldValue{1.0}},
                                                       {"Score", gs::FieldValue{std::int64_t{3}}},
                                                       {"Speed", gs::FieldValue{2.0}}};
    // The names come out in the sorted order of the map that holds the values.
    EXPECT_EQ(inspector::unused_saved_values(values, fields),
              (std::vector<std::string>{"Gone", "Score"}));
}

// Adds an open project with one script on disk. Opening the project makes a new world, so the
// object of the base fixture is gone afterwards and is made, named and tidied again here.
class ScriptSectionTest : public FeatureSectionTest {
  protected:
    void SetUp() override {
        FeatureSectionTest::SetUp();
        open_project();
        // Speed and Ammo are declared EDIT and get rows in the section; Score is PUBLIC, so a
        // value saved for it has no row to go to.
        write("scripts/tank.x",
              "CREATE Tank[ EDIT FLOAT Speed: 1.0 EDIT INTEGER Ammo: 3 PUBLIC INTEGER Score: 0 ]");
        // The file was written behind the editor's back, so the asset list has to be read again
        // before the section can offer it.
        state.refresh_assets(true);
        // The name matters: the file that the new-script button makes is named after the object.
        entity = select_new("Player Ship");
        close_section("transform");
    }
};

TEST_F(ScriptSectionTest, DeclaredFieldsSaveOnlyWhatDiffersFromTheDefault) {
    // The scene still holds a value for Score. It must be reported as unused, and showing the
    // section must not drop it.
    gs::Script script{"scripts/tank.x", {{"Score", gs::FieldValue{std::int64_t{5}}}}};
    world().insert(entity, script);
    const std::uint64_t idle = world().component_writes();
    harness.frames(3);
    EXPECT_EQ(world().component_writes(), idle) << "showing the fields writes nothing";
    EXPECT_TRUE(harness.has_mark("script_field Speed"));
    EXPECT_TRUE(harness.has_mark("script_unused")) << "Score is PUBLIC now";
    // Nothing is saved for Speed, so it stands at its default and there is nothing to reset.
    EXPECT_FALSE(harness.has_mark("script_reset Speed"));

    harness.type_into_number("script_field Speed", "2.5");
    EXPECT_EQ(stored<gs::Script>().values.at("Speed"), gs::FieldValue{2.5});
    EXPECT_TRUE(harness.has_mark("script_reset Speed"));
    // Typing the script's default of 1.0 erases the entry instead of saving a 1, so the object
    // follows the script if its default is changed later.
    harness.type_into_number("script_field Speed", "1");
    EXPECT_FALSE(stored<gs::Script>().values.contains("Speed")) << "back at the default";

    harness.type_into_number("script_field Ammo", "7");
    // An integer field is saved as an integer: the value is the 64-bit 7 and not the float 7.0.
    EXPECT_EQ(stored<gs::Script>().values.at("Ammo"), gs::FieldValue{std::int64_t{7}});
    harness.click("script_reset Ammo");
    EXPECT_FALSE(stored<gs::Script>().values.contains("Ammo"));

    harness.click("script_unused_remove");
    // Speed and Ammo were taken out above, so Score was the last saved value and the map ends up
    // empty.
    EXPECT_TRUE(stored<gs::Script>().values.empty());
    harness.frame();
    EXPECT_FALSE(harness.has_mark("script_unused"));
}

TEST_F(ScriptSectionTest, NewScriptAttachesTheMadeFileAndNoneHidesEdit) {
    // A Script with an empty path stands for "None": there is no file to edit and no field list to
    // comment on.
    world().insert(entity, gs::Script{});
    harness.frame();
    EXPECT_FALSE(harness.has_mark("script_edit"));
    EXPECT_FALSE(harness.has_mark("script_no_fields"));
    harness.click("script_new");
    const std::string path = stored<gs::Script>().path;
    EXPECT_EQ(path, "scripts/player_ship.x");
    // The button both writes the file and points the component at it, so the two are checked
    // separately.
    EXPECT_TRUE(exists(path));
    harness.frame();
    EXPECT_TRUE(harness.has_mark("script_edit"));
    harness.click("combo script_file");
    harness.frame();
    harness.click("choice script_file None");
    // Choosing None empties the path but keeps the Script component on the object.
    EXPECT_EQ(stored<gs::Script>().path, "");
}

// The scene keeps the reference as its author wrote it; "Edit" opens the
// one tab of that file, the one the asset list's name opens too.
TEST_F(ScriptSectionTest, EditOpensTheOneTabOfTheFileHoweverTheSceneSpellsIt) {
    for (const std::string_view spelled : {"./scripts/tank.x", "scripts//tank.x", "/scripts/tank.x",
                                           " scripts/tank.x ", "scripts/./tank.x"}) {
        SCOPED_TRACE(spelled);
        // The tabs are cleared for the next spelling, so the count below starts from the one tab
        // opened here under the asset's own name.
        state.script_tabs.clear();
        state.open_script_tab("scripts/tank.x");
        world().insert(entity, gs::Script{std::string(spelled), {}});
        harness.frames(2);
        harness.click("script_edit");
        // A second tab would mean that two editors hold the same file, where saving one could
        // overwrite the changes in the other.
        EXPECT_EQ(state.script_tabs.size(), 1u);
        EXPECT_EQ(state.active_tab, 0u);
        EXPECT_EQ(stored<gs::Script>().path, spelled) << "the reference stays as written";
    }
}

TEST_F(ScriptSectionTest, LiveFieldsGoStraightToTheRunningInstance) {
    world().insert(entity, gs::Script{"scripts/tank.x", {}});
    state.playing = true;
    // Creates the running instance. Without this step there would be no live fields for the
    // section to show and edit.
    zuv_script::run_script_step(world());
    harness.frame();
    // Stops the test here if the live row is missing, since typing needs it.
    ASSERT_TRUE(harness.has_mark("script_field Speed"));
    harness.type_into_number("script_field Speed", "4");
    const auto live = world().get_resource<zuv_script::ScriptRuntime>()->entity_fields(entity);
    ASSERT_FALSE(live.empty());
    // Speed is declared first in the script, so it is the first live field.
    EXPECT_EQ(live[0].value, gs::FieldValue{4.0});
    // Edits made during play go to the instance alone, so they do not end up in the scene.
    EXPECT_TRUE(stored<gs::Script>().values.empty()) << "the saved values stay";
}

TEST(TerrainSeed, TheDiceFollowTheGenerator) {
    // The values agree with seed * 1103515245 + 12345 in wrapping 32-bit arithmetic, taken modulo
    // 100000. For 99999 the wrapped result is 4121228268, which leaves 28268; for 1 it is
    // 1103527590, which leaves 27590.
    EXPECT_EQ(inspector::next_terrain_seed(0), 12345u);
    EXPECT_EQ(inspector::next_terrain_seed(99999), 28268u);
    EXPECT_EQ(inspector::next_terrain_seed(1), 27590u);
    // The largest 32-bit seed must also come back below 100000.
    EXPECT_LT(inspector::next_terrain_seed(4294967295u), 100000u);
}

class TerrainSectionTest : public FeatureSectionTest {
  protected:
    void SetUp() override {
        FeatureSectionTest::SetUp();
        terrain.resolution = 65;
        // The height count must be the resolution squared. A level of 0.5 is neither flat zero nor
        // hills, so both flattening and generating are visible as changes.
        terrain.heights.assign(65 * 65, 0.5f);
        world().insert(entity, terrain);
    }
    // Stays as it was first inserted, so tests can compare the stored terrain with it to show that
    // nothing changed.
    gs::terrain::Terrain terrain;
};

TEST_F(TerrainSectionTest, ResolutionHillsAndFlatten) {
    harness.frame();
    // Counted after the first frame, so that only the choice of the resolution can raise it.
    const std::uint64_t writes = world().writes<gs::terrain::Terrain>();
    const auto choose = [&](std::string_view label) {
        harness.frame();
        harness.click("combo terrain_resolution");
        harness.frame();
        harness.click("choice terrain_resolution " + std::string(label));
    };
    choose("65 × 65");
    EXPECT_EQ(world().writes<gs::terrain::Terrain>(), writes)
        << "the current entry changes nothing";
    // Goes up, down and up again, because the heights are sampled anew both ways. The last value
    // matters: the rest of the test works on the 129 grid.
    for (const std::uint32_t r : {257u, 33u, 129u}) {
        SCOPED_TRACE(r);
        choose(fmt::format("{} × {}", r, r));
        EXPECT_EQ(stored<gs::terrain::Terrain>().resolution, r);
        EXPECT_EQ(stored<gs::terrain::Terrain>().heights.size(), std::size_t{r} * r);
    }

    // A terrain seen for the first time generates with seed 1, height 6
    // and rough 0.5; the dice then move on to the generator's next seed.
    gs::terrain::Terrain expected = stored<gs::terrain::Terrain>();
    // The expected hills are made by the game's own generator at (0, 0), where an unstitched tile
    // samples the noise.
    gs::terrain::generate_heights(expected, 1, 6.0f, 0.5f, 0, 0);
    harness.click("terrain_generate");
    EXPECT_EQ(stored<gs::terrain::Terrain>().heights, expected.heights);
    // 27590 is the seed that follows 1. The dice button moves to it and generates at once, with no
    // click on the other button.
    gs::terrain::generate_heights(expected, 27590, 6.0f, 0.5f, 0, 0);
    harness.click("terrain_new_seed");
    EXPECT_EQ(stored<gs::terrain::Terrain>().heights, expected.heights);

    harness.click("terrain_flatten");
    const gs::terrain::Terrain flat = stored<gs::terrain::Terrain>();
    EXPECT_TRUE(std::ranges::all_of(flat.heights, [](float h) { return h == 0.0f; }));
    // Flattening clears the heights alone; the grid and the size stay.
    EXPECT_EQ(flat.resolution, 129u);
    EXPECT_EQ(flat.size, terrain.size);
}

TEST_F(TerrainSectionTest, TheBrushIsTheEditorsAndKeepsItsRange) {
    harness.frame();
    harness.type_into_number("terrain_brush_size", "0");
    harness.type_into_number("terrain_brush_strength", "5");
    // The brush lives in the editor's state and not in the Terrain, so it is read from there. Its
    // size stops at 0.25 and its strength at 1.
    EXPECT_EQ(state.brush_radius, 0.25f);
    EXPECT_EQ(state.brush_strength, 1.0f);
}

TEST(SculptHint, NamesTheBoundGestures) {
    struct Case {
        GestureButton sculpt;
        GestureModifier reverse;
        std::string_view hint;
    };
    // The hint is built from the bound gestures. The command modifier reads as Ctrl, and a gesture
    // without a modifier reads as Off.
    for (const Case& c : {
             Case{GestureButton::left, GestureModifier::command,
                  "Left-drag to sculpt · Ctrl reverses the brush"},
             Case{GestureButton::middle, GestureModifier::alt,
                  "Middle-drag to sculpt · Alt reverses the brush"},
             Case{GestureButton::right, GestureModifier::none,
                  "Right-drag to sculpt · Off reverses the brush"},
         }) {
        Gestures gestures;
        gestures.sculpt = c.sculpt;
        gestures.reverse_sculpt = c.reverse;
        EXPECT_EQ(inspector::sculpt_hint(gestures), c.hint);
    }
}

TEST_F(TerrainSectionTest, TheToolButtonsChooseTheSculptToolAndShowTheHint) {
    harness.frame();
    EXPECT_FALSE(harness.has_mark("sculpt_hint")) << "no tool at start";
    using zuv_gamesys::terrain::SculptMode;
    struct Case {
        std::string_view mark;
        std::optional<SculptMode> tool;
    };
    // Begins from no tool and changes to a different one in each round, with off at the end, so a
    // button that did nothing would be noticed.
    for (const Case& c :
         {Case{"sculpt_smooth", SculptMode::Smooth}, Case{"sculpt_raise", SculptMode::Raise},
          Case{"sculpt_lower", SculptMode::Lower}, Case{"sculpt_flatten", SculptMode::Flatten},
          Case{"sculpt_off", {}}}) {
        SCOPED_TRACE(c.mark);
        harness.click(c.mark);
        EXPECT_EQ(state.sculpt_tool, c.tool);
        harness.frame();
        // The hint is present exactly while a tool is chosen, so the last case checks that it goes
        // away again.
        EXPECT_EQ(harness.has_mark("sculpt_hint"), c.tool.has_value());
    }
    // The tool's "Flatten" is not the shape row's.
    EXPECT_EQ(stored<gs::terrain::Terrain>(), terrain);
}

TEST_F(TerrainSectionTest, RemovingOrSwitchingOffTheTerrainEndsSculpting) {
    using zuv_gamesys::terrain::SculptMode;
    state.sculpt_tool = SculptMode::Raise;
    harness.frame();
    // The tool is dropped at the moment the terrain is switched off, not whenever a switched-off
    // terrain is drawn; the frames after the second choice below show the difference.
    harness.click("disable_component terrain");
    EXPECT_TRUE(gs::feature_disabled(world(), entity, "Terrain"));
    EXPECT_FALSE(state.sculpt_tool);
    // A tool chosen again on the switched-off terrain stays.
    harness.frame();
    harness.click("sculpt_raise");
    harness.frames(2);
    EXPECT_EQ(state.sculpt_tool, SculptMode::Raise);
    // Removing the component ends sculpting as well, this time from the tool chosen on the
    // switched-off terrain.
    harness.click("remove_component terrain");
    EXPECT_FALSE(world().has<gs::terrain::Terrain>(entity));
    EXPECT_FALSE(state.sculpt_tool);
}

// A stitched tile among its group: this terrain (65 x 65, size 64) at
// (128, 0, 0), a flat neighbour of height 2 on its +x side and one of
// height 3 diagonally on its +x +z side.
class StitchedTerrainSectionTest : public TerrainSectionTest {
  protected:
    void SetUp() override {
        TerrainSectionTest::SetUp();
        world().insert(entity, zuv_scene::Transform{.translation = {128.0f, 0.0f, 0.0f}});
        set_stitch_group(world(), entity, "terrain-1");
        // The tiles are 64 wide, so x = 128 + 64 = 192 puts this one edge to edge with the terrain
        // under test.
        east = tile(192.0f, 0.0f, 2.0f);
        north_east = tile(192.0f, 64.0f, 3.0f);
        // Tiles are placed by their world matrices, so these must be computed before the section
        // looks for neighbours. A test that moves or adds a tile has to do this again.
        zuv_scene::propagate_transforms(world());
    }
    // Spawns a tile without selecting it, so the Inspector stays on the terrain under test. The
    // copy shares its size and resolution, and the new heights fill the same 65 x 65 grid.
    Entity tile(float x, float z, float height) {
        const Entity e = world().spawn();
        gs::terrain::Terrain t = terrain;
        t.heights.assign(65 * 65, height);
        world().insert(e, t);
        world().insert(e, zuv_scene::Transform{.translation = {x, 0.0f, z}});
        set_stitch_group(world(), e, "terrain-1");
        return e;
    }
    // Heights are stored row by row, with columns running along +x and rows along +z. Column 64 of
    // this terrain therefore lies on column 0 of the east tile, and its corner (64, 64) on (0, 0)
    // of the north-east one.
    float height_of(Entity e, std::size_t column, std::size_t row) {
        return world().get<gs::terrain::Terrain>(e)->heights[row * 65 + column];
    }
    Entity east, north_east;
};

TEST_F(StitchedTerrainSectionTest, TheSharedShapeRowIsFadedAndLocked) {
    harness.frame();
    EXPECT_TRUE(harness.has_mark("terrain_stitched_note"));
    const std::uint64_t writes = world().writes<gs::terrain::Terrain>();
    // The row is still drawn, so it can be aimed at; the typed value must be ignored, as the write
    // count below confirms.
    harness.type_into_number("terrain_size", "10");
    harness.click("combo terrain_resolution");
    harness.frame();
    EXPECT_FALSE(harness.has_mark("choice terrain_resolution 129 × 129"))
        << "the resolution list does not open";
    EXPECT_EQ(world().writes<gs::terrain::Terrain>(), writes);
    EXPECT_EQ(stored<gs::terrain::Terrain>(), terrain);

    // Alone in its group the tile is not stitched.
    world().despawn(east);
    world().despawn(north_east);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("terrain_stitched_note"));
}

TEST_F(StitchedTerrainSectionTest, HillsContinueTheWorldsNoiseAndMeetTheNeighbours) {
    // The noise is sampled at the tile's place, bent to the +x edge and
    // pinned to the diagonal neighbour's corner.
    gs::terrain::Terrain expected = terrain;
    // Uses the tile's own position, (128, 0), so that its hills continue those of the other places
    // in the world.
    gs::terrain::generate_heights(expected, 1, 6.0f, 0.5f, 128.0f, 0.0f);
    // Must succeed, or the expected heights would be of no use. The pair (1, 0) names the side on
    // which the neighbour lies, here +x.
    ASSERT_TRUE(stitch_edges(expected, {{1, 0, *world().get_cloned<gs::terrain::Terrain>(east)}}));
    harness.frame();
    harness.click("terrain_generate");
    // Index 64 * 65 + 64 = 4224 is the last height, the +x +z corner. The diagonal tile's 3 takes
    // the place of the 2 that the east tile has there.
    expected.heights[64 * 65 + 64] = 3.0f;
    EXPECT_EQ(stored<gs::terrain::Terrain>().heights, expected.heights);
    for (std::size_t row = 0; row < 65; ++row) {
        SCOPED_TRACE(row);
        // At row 64 this also proves the weld after generating: the east tile began with 2 at that
        // corner and must now follow the pinned 3.
        EXPECT_EQ(height_of(east, 0, row), height_of(entity, 64, row)) << "the seam is closed";
        // The column next to the seam keeps its height, so the weld moves the edge and does not
        // reshape the neighbour.
        EXPECT_EQ(height_of(east, 1, row), 2.0f);
    }
    EXPECT_EQ(height_of(north_east, 0, 0), 3.0f);
}

TEST_F(StitchedTerrainSectionTest, FlatteningReweldsTheNeighboursToTheNewEdge) {
    harness.frame();
    // Unlike generating, flattening does not bend to the neighbours. The edge becomes 0 and the
    // weld then carries it over to them.
    harness.click("terrain_flatten");
    const gs::terrain::Terrain flat = stored<gs::terrain::Terrain>();
    EXPECT_TRUE(std::ranges::all_of(flat.heights, [](float h) { return h == 0.0f; }));
    for (std::size_t row = 0; row < 65; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(height_of(east, 0, row), 0.0f);
        EXPECT_EQ(height_of(east, 1, row), 2.0f) << "only the shared edge follows";
    }
    // The diagonal tile shares a single point with this one, so its corner drops to 0 while a
    // height inside it stays at 3.
    EXPECT_EQ(height_of(north_east, 0, 0), 0.0f);
    EXPECT_EQ(height_of(north_east, 5, 5), 3.0f);
}

TEST_F(StitchedTerrainSectionTest, TilesThatCannotBeMetOrPlacedFallBack) {
    // A -z neighbour of height 1 disagrees with the +x one at the shared
    // corner: the hills cannot be stitched and nothing changes.
    const Entity south = tile(128.0f, -64.0f, 1.0f);
    zuv_scene::propagate_transforms(world());
    harness.frame();
    const std::uint64_t writes = world().writes<gs::terrain::Terrain>();
    harness.click("terrain_generate");
    // A refused generation leaves the working copy equal to the stored one, so there is no real
    // change and nothing is written.
    EXPECT_EQ(world().writes<gs::terrain::Terrain>(), writes);
    EXPECT_EQ(stored<gs::terrain::Terrain>(), terrain);

    // A tile squashed flat has no place in the world to sample: it
    // generates as an unstitched tile and leaves its neighbours alone.
    world().despawn(south);
    // A scale of 0 along x makes the world matrix impossible to invert. The insert replaces the
    // old Transform, so the matrices are computed again before the frame.
    world().insert(entity, zuv_scene::Transform{.translation = {128.0f, 0.0f, 0.0f},
                                                .scale = {0.0f, 1.0f, 1.0f}});
    zuv_scene::propagate_transforms(world());
    harness.frame();
    harness.click("terrain_generate");
    gs::terrain::Terrain expected = terrain;
    // Sampled at (0, 0) although the tile's translation is still 128, and without any bending of
    // the edges.
    gs::terrain::generate_heights(expected, 1, 6.0f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(stored<gs::terrain::Terrain>().heights, expected.heights);
    // The east tile keeps its 2 at the corner, which shows that no weld followed this generation.
    EXPECT_EQ(height_of(east, 0, 0), 2.0f);
}

}  // namespace
}  // namespace zuv_editor
