// The collision step: fixed-step clock, collision events, forces and
// impulses, the physics settings and the modules.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "physics_fixture.hpp"
#include "zuv_base/log.hpp"
#include "zuv_resource/project_config.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_collider::testing {
namespace {

TEST_F(PhysicsTest, SlowFrameRunsAtMostFiveSteps) {
    const Entity box =
        spawn({0.0f, 100.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    frame(0.0f);  // builds the body without stepping
    // Half a second holds 30 steps of 1/60 s. Five run and the other 25 are discarded instead of
    // carried over, so one slow frame does not burden the frames after it.
    frame(0.5f);
    EXPECT_NEAR(physics().accumulator(), 0.0f, 1e-6f);
    // Five steps of 1/60 s under gravity 10: the rest of the half second is dropped.
    EXPECT_NEAR(physics().linear_velocity(box)->y, -10.0f * 5.0f / 60.0f, 1e-4f);
}

TEST_F(PhysicsTest, ShortFramesCarryTimeOverAndStillReplaceEvents) {
    const Entity box =
        spawn({0.0f, 100.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    // An old event that a frame without a step has to clear, or readers would see it a second
    // time.
    world().resource_mut<CollisionEvents>()->events.push_back({});
    // 0.01 s is less than a step of 0.0167 s, so the time is only stored.
    frame(0.01f);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(physics().linear_velocity(box)->y, 0.0f);  // no step yet
    EXPECT_NEAR(physics().accumulator(), 0.01f, 1e-7f);
    frame(0.01f);
    EXPECT_NEAR(physics().linear_velocity(box)->y, -10.0f / 60.0f, 1e-4f);
    // Two frames give 0.02 s; one step takes 0.0167 and about 0.0033 is left for later.
    EXPECT_NEAR(physics().accumulator(), 0.02f - 1.0f / 60.0f, 1e-6f);
}

TEST_F(PhysicsTest, TriggerReportsEnterAndExit) {
    // Neither entity has a RigidBody: a trigger must notice a visitor that is moved only through
    // its Transform.
    const Entity trigger = spawn({}, sphere_collider(1.0f, true));
    const Entity visitor = spawn({5.0f, 0.0f, 0.0f}, box_collider({0.5f, 0.5f, 0.5f}));
    frames(3);
    EXPECT_TRUE(events().empty());

    move_to(visitor, {0.5f, 0.0f, 0.0f});
    std::vector<CollisionEvent> seen;
    // Events are gathered over three frames to show that a lasting overlap is reported once, when
    // it begins, and not on each frame.
    for (int i = 0; i < 3; ++i) {
        frame();
        for (const CollisionEvent& ev : events()) seen.push_back(ev);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].started);
    EXPECT_TRUE(seen[0].trigger);
    // Sorting both sides keeps the test independent of which entity is listed first.
    EXPECT_EQ(std::minmax(seen[0].entity_a, seen[0].entity_b), std::minmax(trigger, visitor));
    // Trigger events carry no contact data, so the point and the impulse stay at zero.
    EXPECT_EQ(seen[0].point, Vec3{});
    EXPECT_EQ(seen[0].impulse, 0.0f);
    EXPECT_EQ(physics().touching(trigger), std::vector<Entity>{visitor});

    move_to(visitor, {5.0f, 0.0f, 0.0f});
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        frame();
        for (const CollisionEvent& ev : events()) seen.push_back(ev);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].started);
    // The end event still tells that the pair involved a trigger.
    EXPECT_TRUE(seen[0].trigger);
    EXPECT_TRUE(physics().touching(trigger).empty());
}

TEST_F(PhysicsTest, ContactNormalPointsFromFirstToSecond) {
    physics().set_gravity({0.0f, 0.0f, 0.0f});
    const Entity left =
        spawn({-2.0f, 0.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    const Entity right =
        spawn({2.0f, 0.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    frame(0.0f);
    physics().set_linear_velocity(left, {4.0f, 0.0f, 0.0f});
    physics().set_linear_velocity(right, {-4.0f, 0.0f, 0.0f});

    std::optional<CollisionEvent> began;
    // The faces start 3 apart and close at 8 per second, so they meet after 0.375 s, about 23
    // frames. The limit of 60 leaves room and keeps a missed contact from looping for ever.
    for (int i = 0; i < 60 && !began; ++i) {
        frame();
        for (const CollisionEvent& ev : events())
            if (ev.started) began = ev;
    }
    ASSERT_TRUE(began);
    EXPECT_FALSE(began->trigger);
    // Positions are read after the impact; the boxes cannot have changed sides, so their order
    // still gives the direction from a to b.
    const Vec3 a_to_b = position(began->entity_b) - position(began->entity_a);
    EXPECT_GT(zuv_base::dot(began->normal, a_to_b), 0.0f);
    EXPECT_NEAR(zuv_base::length(began->normal), 1.0f, 1e-4f);
    // The sign depends on which box is listed as a, so only the size is compared here.
    EXPECT_NEAR(std::abs(began->normal.x), 1.0f, 1e-3f);
    // The boxes approach evenly, so they meet near x = 0. Each covers 4 / 60 = 0.067 in a step,
    // which the tolerance of 0.1 allows for.
    EXPECT_NEAR(began->point.x, 0.0f, 0.1f);
    EXPECT_GT(began->impulse, 0.0f);
    EXPECT_EQ(std::minmax(began->entity_a, began->entity_b), std::minmax(left, right));
}

TEST_F(PhysicsTest, RebuildingATouchingBodyEndsTheContactSilently) {
    const Entity ground = spawn_ground();
    const Entity box = spawn({0.0f, 0.5f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    frames(10);
    ASSERT_EQ(physics().touching(box), std::vector<Entity>{ground});

    // A changed collider makes sync build the body anew, and the pair held by the old body goes
    // with it.
    world().get_mut<Collider>(box)->friction = 0.1f;
    // Calls sync and step one after the other instead of frame(), so that the state between the
    // two can be seen.
    physics().sync(world());
    EXPECT_TRUE(physics().touching(box).empty());
    const std::vector<CollisionEvent> next = physics().step(1.0f / 60.0f);
    // One event only: the new contact begins, and no end is reported for the one lost in the
    // rebuild.
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(next[0].started);
    EXPECT_EQ(physics().touching(box), std::vector<Entity>{ground});
}

TEST_F(PhysicsTest, ImpulseAndForce) {
    physics().set_gravity({0.0f, 0.0f, 0.0f});
    const Entity heavy = spawn({}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body(2.0f));
    frame(0.0f);
    // An impulse changes the speed at once, before any step: 10 on 2 kg gives 5 m/s.
    physics().apply_impulse(heavy, {0.0f, 10.0f, 0.0f});
    EXPECT_NEAR(physics().linear_velocity(heavy)->y, 5.0f, 1e-5f);

    // 4 N on 2 kg for the frame's two steps: 2 m/s^2 for 1/30 s.
    physics().set_linear_velocity(heavy, {0.0f, 0.0f, 0.0f});
    physics().add_force(heavy, {4.0f, 0.0f, 0.0f});
    // The extra 1e-5 keeps rounding from leaving the stored time just under two steps, which would
    // run only one.
    frame(2.0f / 60.0f + 1e-5f);
    EXPECT_NEAR(physics().linear_velocity(heavy)->x, 2.0f / 30.0f, 1e-4f);
    // Two more steps leave the speed as it was, so the force lasted for a single frame and was not
    // applied again.
    frame(2.0f / 60.0f);
    EXPECT_NEAR(physics().linear_velocity(heavy)->x, 2.0f / 30.0f, 1e-4f);

    // A force given in a frame without steps is dropped all the same.
    physics().add_force(heavy, {4.0f, 0.0f, 0.0f});
    frame(0.0f);
    // This frame does step, and the unchanged speed shows that the force did not wait for it.
    frame(1.0f / 60.0f);
    EXPECT_NEAR(physics().linear_velocity(heavy)->x, 2.0f / 30.0f, 1e-4f);

    // Kinematic and fixed bodies ignore velocity commands and impulses.
    const Entity plain = spawn({5.0f, 0.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}));
    frame(0.0f);
    physics().set_linear_velocity(plain, {1.0f, 0.0f, 0.0f});
    physics().apply_impulse(plain, {1.0f, 0.0f, 0.0f});
    // The result has to be a zero vector, not an empty optional: the body is known and merely
    // ignored both commands.
    EXPECT_EQ(physics().linear_velocity(plain), (Vec3{}));
}

TEST_F(PhysicsTest, LockedAxesAndDamping) {
    physics().set_gravity({0.0f, 0.0f, 0.0f});
    RigidBody flat = dynamic_body();
    flat.lock_2d = true;
    RigidBody upright = dynamic_body();
    upright.lock_rotation = true;
    RigidBody damped = dynamic_body();
    damped.linear_damping = 2.0f;
    damped.angular_damping = -1.0f;  // counts as none
    // Ten units apart, the three bodies never touch and cannot disturb each other's speeds.
    const Entity a = spawn({0.0f, 0.0f, 0.0f}, box_collider({1, 1, 1}), flat);
    const Entity b = spawn({10.0f, 0.0f, 0.0f}, box_collider({1, 1, 1}), upright);
    const Entity c = spawn({20.0f, 0.0f, 0.0f}, box_collider({1, 1, 1}), damped);
    frame(0.0f);

    // lock_2d should drop the z part of this velocity and of the impulse below, and keep only the
    // z part of the spin.
    physics().set_linear_velocity(a, {1.0f, 0.0f, 3.0f});
    physics().apply_impulse(a, {0.0f, 0.0f, 5.0f});
    physics().set_angular_velocity(a, {1.0f, 2.0f, 3.0f});
    physics().set_angular_velocity(b, {1.0f, 2.0f, 3.0f});
    physics().set_angular_velocity(c, {0.0f, 1.0f, 0.0f});
    physics().set_linear_velocity(c, {4.0f, 0.0f, 0.0f});
    // Sixty steps of 1/60 s make one second, so a speed of 1 becomes a distance of 1 and a damping
    // rate of 2 becomes the factor e^-2.
    frames(60);

    // Exactly zero, since motion along z is blocked and not just pulled back afterwards.
    EXPECT_EQ(position(a).z, 0.0f);
    EXPECT_NEAR(position(a).x, 1.0f, 1e-3f);
    EXPECT_EQ(*physics().angular_velocity(a), (Vec3{0.0f, 0.0f, 3.0f}));
    EXPECT_EQ(*physics().angular_velocity(b), (Vec3{}));
    // Damping is a rate per second: after one second the speed is e^-2 of it.
    EXPECT_NEAR(physics().linear_velocity(c)->x, 4.0f * std::exp(-2.0f), 1e-3f);
    // Taken as it stands, a rate of -1 would make the spin grow by a factor of about e in this
    // second; a negative rate leaves it at 1.
    EXPECT_NEAR(physics().angular_velocity(c)->y, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, KinematicVelocityComesFromItsMotion) {
    const Entity plain = spawn({}, box_collider({1.0f, 1.0f, 1.0f}));
    // Gives the body a former position to measure the move from.
    frame();
    move_to(plain, {1.0f, 0.0f, 0.0f});
    frame();
    // The move of 1 m is divided by the step of 1/60 s.
    EXPECT_NEAR(physics().linear_velocity(plain)->x, 60.0f, 1e-2f);
}

TEST_F(PhysicsTest, SuspendedGravity) {
    RigidBody body = dynamic_body();
    body.gravity_scale = 2.0f;
    const Entity box = spawn({0.0f, 100.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), body);
    frame(0.0f);
    physics().set_gravity_suspended(box, true);
    frame();
    // Exactly zero: the suspended step adds no gravity at all, whatever gravity_scale says.
    EXPECT_EQ(physics().linear_velocity(box)->y, 0.0f);
    physics().set_gravity_suspended(box, false);
    frame();
    // One step of 10 x 2 / 60. Gravity from the suspended step is not made up for, or the speed
    // would be twice this.
    EXPECT_NEAR(physics().linear_velocity(box)->y, -20.0f / 60.0f, 1e-4f);
}

TEST_F(PhysicsTest, DisabledWorldStillReportsContacts) {
    // Comes before the first frame, so the pair is first met while the world is disabled.
    physics().set_enabled(false);
    const Entity still = spawn({}, sphere_collider(1.0f));
    const Entity other = spawn({0.5f, 0.0f, 0.0f}, sphere_collider(1.0f));
    frame();
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].started, true);
    EXPECT_EQ(physics().touching(still), std::vector<Entity>{other});
}

TEST(PhysicsSettings, RateBecomesTheStepLength) {
    struct Case {
        std::uint32_t rate;
        float step;
    };
    // Rates are held between 10 and 1000 steps per second: 0 and 5 both give 0.1 s, 50000 gives
    // 0.001 s, and 11 passes through unchanged. The lower bound also keeps a rate of 0 from being
    // divided by.
    const std::vector<Case> cases = {{0, 0.1f},          {5, 0.1f},          {10, 0.1f},
                                     {11, 1.0f / 11.0f}, {60, 1.0f / 60.0f}, {1000, 0.001f},
                                     {50000, 0.001f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        zuv_core::App app;
        app.add_module<SceneModule>();
        app.add_module<zuv_gamesys::GameSysModule>();
        app.add_module<ColliderModule>();
        zuv_resource::PhysicsSection settings;
        settings.rate = c.rate;
        // Disabled and with an unusual gravity, so each case also shows that these two settings
        // arrive together with the rate.
        settings.enabled = false;
        settings.gravity = {1.0f, 2.0f, 3.0f};
        apply_physics_settings(app, settings);
        const PhysicsWorld* physics = app.world.resource<Physics>()->as<PhysicsWorld>();
        EXPECT_EQ(physics->fixed_step(), c.step);
        EXPECT_FALSE(physics->enabled());
        EXPECT_EQ(physics->gravity(), (Vec3{1.0f, 2.0f, 3.0f}));
    }
}

TEST(PhysicsSettings, NewWorldIsDisabledUntilThePhysicsModule) {
    // Built without any app, to show the defaults before a module touches them.
    const PhysicsWorld fresh;
    EXPECT_FALSE(fresh.enabled());
    EXPECT_EQ(fresh.gravity(), (Vec3{0.0f, -9.81f, 0.0f}));
    EXPECT_EQ(fresh.fixed_step(), 1.0f / 60.0f);
    EXPECT_EQ(fresh.accumulator(), 0.0f);

    zuv_core::App app;
    app.add_module<SceneModule>();
    app.add_module<zuv_gamesys::GameSysModule>();
    app.add_module<ColliderModule>();
    const std::vector<zuv_core::SystemEntry>& update = app.stage_systems(zuv_core::Stage::Update);
    // Stops the test here if the list is empty, as back() needs at least one element.
    ASSERT_FALSE(update.empty());
    // The step comes last in Update, so it sees what the systems placed before it in that stage
    // have changed.
    EXPECT_EQ(update.back().name, "collision_step");
    EXPECT_TRUE(update.back().pausable);
    EXPECT_TRUE(app.world.resource<CollisionEvents>()->events.empty());

    // No project files: the default settings.
    app.add_module<PhysicsModule>();
    const PhysicsWorld* physics = app.world.resource<Physics>()->as<PhysicsWorld>();
    EXPECT_TRUE(physics->enabled());
    EXPECT_EQ(physics->gravity(), (Vec3{0.0f, -9.81f, 0.0f}));

    // Installed once: later settings are dropped.
    zuv_resource::PhysicsSection other;
    other.enabled = false;
    // Had these settings been taken, enabled() would turn false. The pointer fetched earlier is
    // read again because the world itself is not replaced either.
    add_physics_module(app, other);
    EXPECT_TRUE(physics->enabled());
}

TEST(PhysicsSettings, PhysicsModuleReadsTheProjectFile) {
    // The process id keeps test runs that share the temporary directory apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zuv_collider_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the module reads it.
    std::ofstream(dir / "zuv.project")
        << "[physics]\nenabled = false\ngravity = [0.0, -3.0, 0.0]\nrate = 30\n";

    zuv_core::App app;
    // Must be in place before PhysicsModule is added, which finds zuv.project through it.
    app.world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
    app.add_module<SceneModule>();
    app.add_module<zuv_gamesys::GameSysModule>();
    app.add_module<ColliderModule>();
    app.add_module<PhysicsModule>();
    const PhysicsWorld* physics = app.world.resource<Physics>()->as<PhysicsWorld>();
    // All three values differ from the defaults, so none of these lines could pass without the
    // file being read.
    EXPECT_FALSE(physics->enabled());
    EXPECT_EQ(physics->gravity(), (Vec3{0.0f, -3.0f, 0.0f}));
    EXPECT_EQ(physics->fixed_step(), 1.0f / 30.0f);
    std::filesystem::remove_all(dir);
}

// The player's path: the module reads zuv.project, then the settings the
// player read from it are applied again, as the settings window does too.
TEST(PhysicsSettings, AGravityThatIsNotFiniteIsReportedOnceAndNotTaken) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zuv_collider_nan_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string text = "[physics]\ngravity = [0, 9, nan]\n";
    std::ofstream(dir / "zuv.project") << text;
    auto config = zuv_resource::ProjectConfig::parse(text);
    // Parsing accepts nan as a number, so it is left to the physics settings to turn it away.
    ASSERT_TRUE(config) << config.error().text();
    ASSERT_TRUE(std::isnan(config->physics.gravity[2]));

    std::vector<std::string> warnings;
    // The sink writes to the local list by reference, so it has to be reset before that list goes
    // out of scope.
    zuv_base::set_log_sink([&](zuv_base::LogLevel level, std::string_view, std::string_view line) {
        if (level == zuv_base::LogLevel::Warn) warnings.emplace_back(line);
    });
    zuv_core::App app;
    app.world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(dir)});
    app.add_module<SceneModule>();
    app.add_module<zuv_gamesys::GameSysModule>();
    app.add_module<ColliderModule>();
    // The same bad gravity is offered twice, here and in the next call, and may be reported only
    // once.
    add_physics_module(app, config->physics);
    apply_physics_settings(app, config->physics);
    zuv_base::reset_log_sink();
    std::filesystem::remove_all(dir);

    EXPECT_EQ(app.world.resource<Physics>()->gravity(), (Vec3{0.0f, -9.81f, 0.0f}));
    // Comparing the whole list also fails on a second warning or on one from elsewhere.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "zuv.project: the gravity [0, 9, nan] of [physics] is not a vector "
                            "with each part between -1e10 and 1e10; the default gravity "
                            "[0, -9.81, 0] is used"}));
}

// Another implementation behind the interface is left alone by the
// collider module's operations.
class OtherPhysics final : public PhysicsInterface {
  public:
    // Names its own type, so a cast to PhysicsWorld gives null and the module's operations can
    // tell that this world is not theirs.
    zuv_base::TypeId type_id() const override { return zuv_base::type_id<OtherPhysics>(); }
    std::optional<Vec3> linear_velocity(Entity) const override { return std::nullopt; }
    void set_linear_velocity(Entity, Vec3) override {}
    std::optional<Vec3> angular_velocity(Entity) const override { return std::nullopt; }
    void set_angular_velocity(Entity, Vec3) override {}
    void apply_impulse(Entity, Vec3) override {}
    void add_force(Entity, Vec3) override {}
    std::optional<RayHit> raycast(Vec3, Vec3, std::optional<Entity>, float) const override {
        return std::nullopt;
    }
    std::optional<RayHit> raycast_layers(Vec3, Vec3, std::optional<Entity>, std::uint32_t,
                                         float) const override {
        return std::nullopt;
    }
    std::vector<Entity> overlap_sphere(Vec3, std::optional<Entity>, std::uint32_t,
                                       float) const override {
        return {};
    }
    std::optional<RayHit> sphere_cast(Vec3, Vec3, std::optional<Entity>, std::uint32_t, float,
                                      float) const override {
        return std::nullopt;
    }
    std::vector<Entity> touching(Entity) const override { return {}; }
    void set_gravity_suspended(Entity, bool) override {}
    // A fixed value that set_gravity cannot change, so the test can recognise this object
    // afterwards.
    Vec3 gravity() const override { return {7.0f, 7.0f, 7.0f}; }
    void set_gravity(Vec3) override {}
    const void* as_any() const override { return this; }
    void* as_any_mut() override { return this; }
};

TEST_F(PhysicsTest, OtherImplementationsAndMissingPhysicsAreLeftAlone) {
    // Replaces the PhysicsWorld, so physics() cannot be used from here on.
    world().insert_resource(Physics(std::make_unique<OtherPhysics>()));
    world().resource_mut<CollisionEvents>()->events.push_back({});
    apply_physics_settings(app, zuv_resource::PhysicsSection{});
    frame();
    // The event put in above is still there: with a foreign world the step leaves the list alone
    // instead of replacing it.
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(world().resource<Physics>()->gravity(), (Vec3{7.0f, 7.0f, 7.0f}));
    EXPECT_EQ(world().resource<Physics>()->as<PhysicsWorld>(), nullptr);

    // With no resource at all, the step, the reset and the settings must neither throw nor create
    // one.
    world().remove_resource<Physics>();
    frame();
    reset_physics(world());
    apply_physics_settings(app, zuv_resource::PhysicsSection{});
    EXPECT_FALSE(world().get_resource<Physics>());
    EXPECT_TRUE(events().empty());  // the reset still empties the events
}

TEST_F(PhysicsTest, AStepThatFailsLeavesThePhysicsWorldInPlace) {
    const Entity box = spawn({0.0f, 5.0f, 0.0f}, box_collider({1.0f, 1.0f, 1.0f}), dynamic_body());
    frame();
    ASSERT_EQ(physics().tracked_count(), 1u);
    {
        // The step's sync cannot read the colliders while this is held.
        auto blocking = world().get_mut<Collider>(box);
        try {
            frame();
            // Reached only if no exception came, which would mean the borrow was not noticed.
            ADD_FAILURE() << "the step should have stopped";
        } catch (const zuv_base::Fatal& f) {
            EXPECT_STREQ(f.what(), "already mutably borrowed");
        }
    }
    // If the step took the resource out and lost it while failing, it would be missing here. The
    // test stops in that case, since physics() reads through it.
    ASSERT_TRUE(world().get_resource<Physics>());
    EXPECT_EQ(physics().tracked_count(), 1u);
    const float before = position(box).y;
    // The same body goes on falling, so the failed step left nothing half done that blocks the
    // next one.
    frame();
    EXPECT_LT(position(box).y, before);
}

// The touching-pair table against a plain set through a long mix of
// inserts, repeated inserts and erases, with whole entities erased now and
// then. Erasing from the middle of a probe run must leave every other pair
// findable, and nothing erased may linger.
TEST(TouchingPairs, AgreesWithASetThroughInsertsAndErases) {
    using Pair = TouchingPairs::Pair;
    TouchingPairs table;
    std::set<Pair> expected;
    // A fixed start value gives the same sequence on each run, so a failure can be repeated.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        // Unsigned arithmetic wraps at 32 bits by definition. The low bits of such a generator
        // repeat after short periods, so the shift drops them before the remainders are taken.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const auto contents = [&table] {
        std::set<Pair> got;
        table.for_each([&got](const Pair& p) { got.insert(p); });
        return got;
    };
    for (int round = 1; round <= 6000; ++round) {
        // First entities have indices 0 to 39 and second ones 40 to 79, so a pair is never met in
        // reverse order. The second field, 0 or 1, makes entities that share an index and must
        // still be kept apart.
        const Entity a{next() % 40, next() % 2};
        const Entity b{40 + next() % 40, 0};
        // About one round in three erases, often a pair that is not in the table, which must
        // change nothing.
        if (next() % 3 == 0) {
            table.erase({a, b});
            expected.erase({a, b});
        } else {
            table.insert({a, b});
            expected.insert({a, b});
        }
        if (round % 700 == 0) {
            // Has to remove each pair that holds b on either side, as the line below does for the
            // set.
            table.erase_entity(b);
            std::erase_if(expected, [b](const Pair& p) { return p.first == b || p.second == b; });
        }
        if (round % 1000 == 0) {
            ASSERT_EQ(contents(), expected) << "after round " << round;
            // The set built by contents() would hide a pair stored twice; the table's own count
            // reveals it.
            ASSERT_EQ(table.size(), expected.size());
        }
    }
}

}  // namespace
}  // namespace zuv_collider::testing
