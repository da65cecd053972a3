/*
 * Checks the particle step on hand-built worlds and then the two systems inside an App. The step
 * tests place a GlobalTransform directly and call step_particles themselves, so the delta and the
 * number of steps are exact. Most expectations are particle counts worked out from rate, burst and
 * delta. The system tests flip the App's paused flag to pass between play and preview and tell a
 * restarted emitter from a continued one by its count.
 */
#include "zuv_particles/particles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_particles {
namespace {

using zuv_base::Mat4;
using zuv_base::Quat;
using zuv_gamesys::particles::ParticleEmitter;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

// Emits nothing, feels no gravity and gives its particles the longest lifetime the step allows, so
// a test switches on just what it measures. Speed, direction and spread keep their defaults.
ParticleEmitter quiet_emitter() {
    ParticleEmitter e;
    e.rate = 0.0f;
    e.burst = 0;
    e.lifetime = 60.0f;
    e.gravity = {0.0f, 0.0f, 0.0f};
    return e;
}

Entity spawn_emitter(World& world, const ParticleEmitter& emitter, Vec3 at = {}) {
    Entity e = world.spawn();
    world.insert(e, emitter);
    // Only the translation is set, as no transform system runs here to derive the matrix.
    Mat4 m;
    m.at(3, 0) = at.x;
    m.at(3, 1) = at.y;
    m.at(3, 2) = at.z;
    world.insert(e, GlobalTransform{m});
    return e;
}

// A missing state and an empty one both count as 0; tests that care about the difference ask
// has<ParticleState>.
std::size_t count(const World& world, Entity e) {
    auto state = world.get<ParticleState>(e);
    return state ? state->particles.size() : 0;
}

TEST(StepParticles, InvalidDeltaLeavesEveryStateAlone) {
    World world;
    ParticleEmitter emitter = quiet_emitter();
    emitter.rate = 5.0f;
    emitter.burst = 3;
    Entity e = spawn_emitter(world, emitter);
    step_particles(world, 0.1f);
    const ParticleState before = *world.get_cloned<ParticleState>(e);
    // A half particle is carried, so a further step taken by mistake would change the accumulator
    // as well as the particles.
    ASSERT_EQ(before.accumulator, 0.5f);

    for (float dt : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()}) {
        step_particles(world, dt);
        EXPECT_EQ(*world.get_cloned<ParticleState>(e), before) << dt;
    }
}

TEST(StepParticles, EmissionCountsPerStep) {
    struct Case {
        float rate;
        std::uint32_t burst;
        float dt;
        std::vector<std::size_t> counts;  // live particles after each step
    };
    // In the case with rate 10, burst 4 and dt 0.25, each step adds 2.5 to the flow. The first
    // releases 4 + 2 and carries 0.5, the second releases 3 and the third 2, giving 6, 9 and 11.
    // At the held rate, 10240 * 0.01 is 102.4, so 102 come out.
    const std::vector<Case> cases = {
        {0.0f, 10, 0.1f, {10, 10, 10}}, {30.0f, 0, 0.1f, {3, 6, 9}}, {5.0f, 0, 0.1f, {0, 1, 1, 2}},
        {10.0f, 4, 0.25f, {6, 9, 11}},  // the burst comes on top of the flow once
        {20000.0f, 0, 0.01f, {102}},    // the rate is held to 10240
        {-5.0f, 2, 0.1f, {2, 2}},
    };
    for (const Case& c : cases) {
        World world;
        ParticleEmitter emitter = quiet_emitter();
        emitter.rate = c.rate;
        emitter.burst = c.burst;
        Entity e = spawn_emitter(world, emitter);
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            step_particles(world, c.dt);
            EXPECT_EQ(count(world, e), c.counts[i]) << "rate " << c.rate << " step " << i;
        }
    }
}

TEST(StepParticles, LifetimeIsClampedAndEndsTheParticle) {
    World world;
    ParticleEmitter emitter = quiet_emitter();
    emitter.burst = 1;
    emitter.lifetime = 0.0f;
    Entity short_lived = spawn_emitter(world, emitter);
    emitter.lifetime = 1.0f;
    Entity one_second = spawn_emitter(world, emitter);

    step_particles(world, 0.25f);
    // The particle is still there after a step far longer than its 0.01 s, because deaths are
    // handled before births.
    EXPECT_EQ(world.get<ParticleState>(short_lived)->particles.at(0).lifetime, 0.01f);
    // Three more steps bring the age to 0.75. Steps of 0.25 add up without rounding, so the age
    // later meets 1.0 exactly.
    for (int i = 0; i < 3; ++i) {
        step_particles(world, 0.25f);
        EXPECT_EQ(count(world, one_second), 1u) << i;
    }
    EXPECT_EQ(count(world, short_lived), 0u);
    step_particles(world, 0.25f);  // age reaches 1.0 in this step
    EXPECT_EQ(count(world, one_second), 0u);
}

TEST(StepParticles, EmitterCapHoldsUntilParticlesDie) {
    World world;
    ParticleEmitter emitter = quiet_emitter();
    // A step of 0.25 s asks for 2560 particles against room for 1024, so the first step already
    // cuts 1536.
    emitter.rate = 10240.0f;
    emitter.lifetime = 0.6f;
    Entity e = spawn_emitter(world, emitter);
    step_particles(world, 0.25f);
    EXPECT_EQ(count(world, e), 1024u);
    // The oldest particle is below 0.35 s by now, so none has died and there is no room for a
    // birth.
    step_particles(world, 0.25f);
    EXPECT_EQ(count(world, e), 1024u);
    // The cut particles are not owed: the accumulator keeps only a fraction.
    EXPECT_LT(world.get<ParticleState>(e)->accumulator, 1.0f);
    step_particles(world, 0.25f);  // the first batch dies at 0.75 s and is replaced
    EXPECT_EQ(count(world, e), 1024u);
    for (const Particle& p : world.get<ParticleState>(e)->particles) EXPECT_LT(p.age, 0.6f);
}

TEST(StepParticles, TotalBudgetIsSharedInEntityOrder) {
    World world;
    ParticleEmitter full = quiet_emitter();
    // Sixteen emitters with 1024 each make exactly 16384, which leaves nothing for the one spawned
    // after them.
    full.burst = 1024;
    std::vector<Entity> filled;
    for (int i = 0; i < 16; ++i) filled.push_back(spawn_emitter(world, full));
    ParticleEmitter late = quiet_emitter();
    late.rate = 100.0f;
    Entity last = spawn_emitter(world, late);

    step_particles(world, 0.1f);
    for (Entity e : filled) EXPECT_EQ(count(world, e), 1024u);
    // Its ten particles of this step are lost, which is why the next step brings 10 and not 20.
    EXPECT_EQ(count(world, last), 0u);

    // Switching the first emitter off frees its particles within this step,
    // so the last emitter gets its ten.
    world.get_mut<ParticleEmitter>(filled[0])->enabled = false;
    step_particles(world, 0.1f);
    EXPECT_FALSE(world.has<ParticleState>(filled[0]));
    EXPECT_EQ(count(world, last), 10u);
}

TEST(StepParticles, DeadParticlesOfEarlierEmittersFreeRoomInTheSameStep) {
    World world;
    ParticleEmitter dying = quiet_emitter();
    dying.burst = 1024;
    dying.lifetime = 0.1f;
    Entity first = spawn_emitter(world, dying);
    ParticleEmitter full = quiet_emitter();
    full.burst = 1024;
    // Together with the dying emitter these fill the total of 16384 exactly.
    for (int i = 0; i < 15; ++i) spawn_emitter(world, full);
    ParticleEmitter late = quiet_emitter();
    late.rate = 100.0f;
    Entity last = spawn_emitter(world, late);

    step_particles(world, 0.1f);
    EXPECT_EQ(count(world, last), 0u);
    // The first emitter's burst reaches its lifetime of 0.1 s here and is not repeated, because
    // its state lives on empty. The room it leaves reaches the last emitter later in the same
    // pass.
    step_particles(world, 0.1f);
    EXPECT_EQ(count(world, first), 0u);
    EXPECT_EQ(count(world, last), 10u);
}

TEST(StepParticles, SwitchedOffEmittersLoseTheirParticlesAndRestartWithABurst) {
    struct Case {
        const char* name;
        void (*switch_off)(World&, Entity);
        void (*switch_on)(World&, Entity);
    };
    // Each way off has its matching way back on. The feature is named in lower case here while the
    // step asks for "Particles", so that case also relies on names matching whatever their case.
    const std::vector<Case> cases = {
        {"disabled", [](World& w, Entity e) { w.get_mut<ParticleEmitter>(e)->enabled = false; },
         [](World& w, Entity e) { w.get_mut<ParticleEmitter>(e)->enabled = true; }},
        {"inactive parent",
         [](World& w, Entity e) {
             // The emitter itself stays active; only its new parent carries Inactive, so the case
             // covers inherited inactivity.
             Entity parent = w.spawn();
             w.insert(parent, Transform{});
             w.insert(parent, zuv_scene::Inactive{});
             w.insert(e, Transform{});
             zuv_scene::set_parent(w, e, parent);
         },
         [](World& w, Entity e) { zuv_scene::detach_from_parent(w, e); }},
        {"feature",
         [](World& w, Entity e) { zuv_gamesys::set_feature_disabled(w, e, "particles", true); },
         [](World& w, Entity e) { zuv_gamesys::set_feature_disabled(w, e, "particles", false); }},
        {"emitter removed", [](World& w, Entity e) { w.remove<ParticleEmitter>(e); },
         [](World& w, Entity e) {
             // The settings went with the component, so the same burst of 5 has to be set up
             // again.
             ParticleEmitter emitter = quiet_emitter();
             emitter.burst = 5;
             w.insert(e, emitter);
         }},
    };
    for (const Case& c : cases) {
        World world;
        ParticleEmitter emitter = quiet_emitter();
        emitter.burst = 5;
        Entity e = spawn_emitter(world, emitter);
        step_particles(world, 0.1f);
        ASSERT_EQ(count(world, e), 5u) << c.name;
        c.switch_off(world, e);
        step_particles(world, 0.1f);
        // Asks for the state itself, since an empty one left behind would keep the burst from
        // coming again.
        EXPECT_FALSE(world.has<ParticleState>(e)) << c.name;
        c.switch_on(world, e);
        step_particles(world, 0.1f);
        EXPECT_EQ(count(world, e), 5u) << c.name;
        // Age 0 marks particles born in this very step; survivors from before the switch would be
        // older.
        for (const Particle& p : world.get<ParticleState>(e)->particles) EXPECT_EQ(p.age, 0.0f);
    }
}

TEST(StepParticles, WithoutGlobalTransformParticlesFreeze) {
    World world;
    ParticleEmitter emitter = quiet_emitter();
    emitter.burst = 3;
    // With gravity on, any movement would show up in the comparison below.
    emitter.gravity = {0.0f, -9.8f, 0.0f};
    Entity e = spawn_emitter(world, emitter);
    step_particles(world, 0.1f);
    world.remove<GlobalTransform>(e);
    const ParticleState before = *world.get_cloned<ParticleState>(e);
    step_particles(world, 0.1f);
    EXPECT_EQ(*world.get_cloned<ParticleState>(e), before);
}

// Cosine of the angle between v and dir. dir must have unit length and v must not be zero.
float angle_cos(Vec3 v, Vec3 dir) {
    return zuv_base::dot(v, dir) / zuv_base::length(v);
}

TEST(StepParticles, LaunchConeFollowsTheWorldDirection) {
    struct Case {
        Vec3 local;
        Quat rotation;
        Vec3 world_dir;
        float spread;
    };
    // Sine and cosine of 45 degrees, half of the quarter turn, as a quaternion needs them.
    const float h = std::sqrt(0.5f);
    const std::vector<Case> cases = {
        {{0, 1, 0}, {}, {0, 1, 0}, 0.0f},
        {{0, 0, 0}, {}, {0, 1, 0}, 0.0f},            // no direction: straight up
        {{0, 0, -3}, {}, {0, 0, -1}, 0.0f},          // z below zero takes the other branch
        {{0, 1, 0}, {h, 0, 0, h}, {0, 0, 1}, 0.0f},  // a quarter turn about x
        {{1, 0, 0}, {}, {1, 0, 0}, 30.0f},
        {{0, 0, -1}, {}, {0, 0, -1}, 90.0f},
    };
    for (const Case& c : cases) {
        World world;
        ParticleEmitter emitter = quiet_emitter();
        emitter.burst = 64;
        emitter.speed = 5.0f;
        emitter.direction = c.local;
        emitter.spread_degrees = c.spread;
        Entity e = world.spawn();
        world.insert(e, emitter);
        // The scale of 2 must not reach the speed: the launch direction is normalised after the
        // transform, so the length stays 5.
        world.insert(e, GlobalTransform{Transform{{1, 2, 3}, c.rotation, {2, 2, 2}}.to_matrix()});
        step_particles(world, 0.1f);
        const float cos_max = std::cos(c.spread * 0.017453292f);
        for (const Particle& p : world.get<ParticleState>(e)->particles) {
            EXPECT_NEAR(zuv_base::length(p.velocity), 5.0f, 1e-4f);
            // A larger cosine means a smaller angle, so this holds each launch inside the cone; at
            // spread 0 it pins the direction itself.
            EXPECT_GE(angle_cos(p.velocity, c.world_dir), cos_max - 1e-5f);
            // Burst particles are born at age 0 and have not moved yet, so the position is exactly
            // the emitter's.
            EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
        }
    }
}

TEST(StepParticles, FullSpreadReachesTheWholeSphere) {
    World world;
    ParticleEmitter emitter = quiet_emitter();
    emitter.burst = 200;
    // Without the clamp the cosine would be that of 40 degrees, a narrow cone.
    emitter.spread_degrees = 400.0f;  // held to 180
    Entity e = spawn_emitter(world, emitter);
    step_particles(world, 0.1f);
    int down = 0;
    for (const Particle& p : world.get<ParticleState>(e)->particles) down += p.velocity.y < 0.0f;
    // An even spread over the sphere sends about 100 of the 200 down. The bounds are wide, and the
    // seed depends on the entity index alone, so the count does not vary from run to run.
    EXPECT_GT(down, 60);
    EXPECT_LT(down, 140);
}

TEST(StepParticles, GravityBringsUpwardParticlesBack) {
    World world;
    ParticleEmitter emitter = quiet_emitter();
    emitter.burst = 1;
    emitter.speed = 5.0f;
    emitter.spread_degrees = 0.0f;
    emitter.gravity = {0.0f, -9.8f, 0.0f};
    Entity e = spawn_emitter(world, emitter);
    // This step only creates the particle, at age 0 and at the origin; the four after it make up
    // one second of flight.
    step_particles(world, 0.25f);
    for (int i = 0; i < 4; ++i) step_particles(world, 0.25f);
    const Particle p = world.get<ParticleState>(e)->particles.at(0);
    EXPECT_FLOAT_EQ(p.velocity.y, 5.0f - 9.8f);
    // 5 - 4.9 leaves 0.1 above the start, while the velocity has turned to -4.8.
    EXPECT_FLOAT_EQ(p.position.y, 5.0f - 0.5f * 9.8f);
    EXPECT_EQ(p.age, 1.0f);
}

TEST(StepParticles, FlowParticlesAreSpreadOverTheStep) {
    World world;
    ParticleEmitter emitter = quiet_emitter();
    emitter.rate = 40.0f;
    emitter.burst = 2;
    Entity e = spawn_emitter(world, emitter);
    step_particles(world, 0.1f);
    const auto& particles = world.get<ParticleState>(e)->particles;
    // Two from the burst, then 40 * 0.1 = 4 from the flow, in that order.
    ASSERT_EQ(particles.size(), 6u);
    EXPECT_EQ(particles[0].age, 0.0f);
    EXPECT_EQ(particles[1].age, 0.0f);
    for (std::size_t i = 2; i < 6; ++i) {
        const Particle& p = particles[i];
        EXPECT_GT(p.age, 0.0f);
        EXPECT_LE(p.age, 0.1f);
        // Born (i - 2) / 40 s into the flow, give or take one particle's gap.
        EXPECT_GE(p.age, static_cast<float>(i - 2) / 40.0f);
        // There is no gravity and the emitter sits at the origin, so velocity times age gives the
        // whole path.
        const Vec3 expected = p.velocity * p.age;
        EXPECT_NEAR(p.position.x, expected.x, 1e-5f);
        EXPECT_NEAR(p.position.y, expected.y, 1e-5f);
    }
}

TEST(StepParticles, SameIndexInAnotherGenerationRepeatsThePattern) {
    World world;
    ParticleEmitter emitter = quiet_emitter();
    emitter.burst = 8;
    Entity first = spawn_emitter(world, emitter);
    step_particles(world, 0.1f);
    const ParticleState a = *world.get_cloned<ParticleState>(first);
    world.despawn(first);
    Entity second = spawn_emitter(world, emitter);
    // The test only means something if the freed index is reused under a new generation, so both
    // are asserted first.
    ASSERT_EQ(second.index, first.index);
    ASSERT_NE(second.generation, first.generation);
    step_particles(world, 0.1f);
    EXPECT_EQ(*world.get_cloned<ParticleState>(second), a);
    // The product 7963307283 wraps to 3668339987, so the seed is 3668339988.
    EXPECT_EQ(ParticleState::fresh(Entity{3, 0}).rng_state, 3u * 2654435761u + 1u);
}

TEST(StepParticles, OrphanedStatesAreRemoved) {
    World world;
    Entity e = world.spawn();
    // The state is put in by hand on an entity that never had an emitter. The loop over emitters
    // has nothing to visit, so the pruning before it must do the removal.
    world.insert(e, ParticleState{{Particle{}}, 0.0f, 1});
    step_particles(world, 0.1f);  // no emitter storage at all
    EXPECT_FALSE(world.has<ParticleState>(e));
}

// An App with the module's systems and a paused flag the test flips, as the
// editor's Play and Stop do.
struct PlaybackApp {
    zuv_core::App app;
    Entity emitter;
    PlaybackApp() {
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        // PlaybackApp's systems read Time, so that resource is inserted before any update can run
        // them.
        install(app);
        ParticleEmitter settings = quiet_emitter();
        // At a delta of 0.1 a fresh emitter shows 4 + 1 = 5 particles after one step and 6 after
        // two, so the count alone tells a restart from a continuation.
        settings.burst = 4;
        settings.rate = 10.0f;
        emitter = spawn_emitter(app.world, settings);
    }
    std::size_t live() const { return count(app.world, emitter); }
};

TEST(ParticleSystems, InstallRegistersBothInPostUpdate) {
    zuv_core::App app;
    install(app);
    const auto& post = app.stage_systems(zuv_core::Stage::PostUpdate);
    // Starts from an App without other modules, so the two entries are all of PostUpdate and their
    // order can be checked by position.
    ASSERT_EQ(post.size(), 2u);
    EXPECT_EQ(post[0].name, "particles");
    EXPECT_TRUE(post[0].pausable);
    EXPECT_EQ(post[1].name, "particles_preview");
    EXPECT_FALSE(post[1].pausable);
    EXPECT_EQ(*app.world.resource<ParticlePlayback>(), ParticlePlayback{});
}

TEST(ParticleSystems, ModeChangesStartEveryEmitterAfresh) {
    PlaybackApp p;
    p.app.paused = true;
    p.app.update(0.1f);  // preview with the raw delta
    p.app.update(0.1f);
    EXPECT_EQ(p.live(), 6u);

    p.app.paused = false;
    p.app.update(0.1f);  // play throws the preview away and bursts again
    // A surviving preview state would give 7 here. Exactly 5 also shows that only one of the two
    // systems stepped in this update.
    EXPECT_EQ(p.live(), 5u);
    EXPECT_TRUE(p.app.world.resource<ParticlePlayback>()->last_run_in_play);
    p.app.update(0.1f);
    EXPECT_EQ(p.live(), 6u);

    p.app.paused = true;
    p.app.update(0.1f);  // back in edit mode: the play particles go once
    // The same check for the way back: 7 would mean that the play particles had been kept.
    EXPECT_EQ(p.live(), 5u);
    EXPECT_FALSE(p.app.world.resource<ParticlePlayback>()->last_run_in_play);
    p.app.update(0.1f);
    EXPECT_EQ(p.live(), 6u);
}

TEST(ParticleSystems, PreviewRunsWithTheRawDeltaAtTimeScaleZero) {
    PlaybackApp p;
    p.app.world.resource_mut<zuv_core::Time>()->scale = 0.0f;
    p.app.update(0.1f);  // playing, scaled delta 0: nothing is made
    // A delta of 0 makes step_particles return before any state is made. A preview step taken
    // during play would have used the raw 0.1 and left one.
    EXPECT_FALSE(p.app.world.has<ParticleState>(p.emitter));
    p.app.paused = true;
    p.app.update(0.1f);
    // The scale is still 0, so these five can only come from the raw delta.
    EXPECT_EQ(p.live(), 5u);
}

}  // namespace
}  // namespace zuv_particles
