/*
 * Checks the simulation step by calling update_fog directly on a bare world, with no App and no
 * systems. Most cases start from still_emitter and switch on one behaviour, then compare puff
 * counts or fields with values worked out by hand. Whole FogState comparisons are used where
 * nothing may differ, since they also cover the carried fraction and the generator, which the
 * puffs alone would not reveal.
 */
#include "zuv_fog/fog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fog_fixture.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_fog::testing {
namespace {

TEST(UpdateFog, InvalidDeltaChangesNothing) {
    World world;
    FogEmitter emitter = still_emitter();
    emitter.rate = 12.0f;
    emitter.burst = 3;
    emitter.turbulence = 2.0f;
    Entity e = spawn_emitter(world, emitter);
    // A valid step first, to have something to disturb: 3 burst puffs, one more from 12 x 0.1 =
    // 1.2, and 0.2 carried. With turbulence on, any step that slipped through would change the
    // state.
    update_fog(world, 0.1f);
    const FogState before = *world.get_cloned<FogState>(e);
    for (float dt : {0.0f, -0.5f, std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN()}) {
        update_fog(world, dt);
        EXPECT_EQ(*world.get_cloned<FogState>(e), before) << dt;
    }
}

TEST(UpdateFog, ReleaseCountsPerFrame) {
    struct Case {
        float rate;
        std::uint32_t burst;
        float dt;
        std::vector<std::size_t> counts;  // live puffs after each frame
    };
    // At 30 per second a frame of 1/60 earns half a puff, so one appears every second frame. The
    // 5000 row earns 102.4 a frame after the limit: 102, then 102 again with 0.8 carried, then
    // only the 52 that fit. A NaN rate releases nothing, leaving the burst.
    const std::vector<Case> cases = {
        {0.0f, 5, 1.0f / 60.0f, {5, 5, 5}},
        {30.0f, 0, 1.0f / 60.0f, {0, 1, 1, 2, 2, 3}},
        {30.0f, 2, 0.1f, {5, 8, 11}},
        {5000.0f, 0, 0.1f, {102, 204, 256, 256}},  // rate held to 1024, 256 per emitter
        {std::numeric_limits<float>::quiet_NaN(), 1, 0.1f, {1, 1}},
    };
    for (const Case& c : cases) {
        World world;
        FogEmitter emitter = still_emitter();
        emitter.rate = c.rate;
        emitter.burst = c.burst;
        Entity e = spawn_emitter(world, emitter);
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            update_fog(world, c.dt);
            EXPECT_EQ(puff_count(world, e), c.counts[i]) << "rate " << c.rate << " frame " << i;
        }
    }
}

TEST(UpdateFog, RatePuffsAreSpreadWithinTheirFrame) {
    World world;
    FogEmitter emitter = still_emitter();
    emitter.rate = 40.0f;
    emitter.burst = 2;
    emitter.drift = {1.0f, 0.0f, 0.0f};
    Entity e = spawn_emitter(world, emitter);
    update_fog(world, 0.1f);
    const auto puffs = world.get_cloned<FogState>(e)->puffs;
    // Two from the burst and 40 x 0.1 = 4 from the rate.
    ASSERT_EQ(puffs.size(), 6u);
    EXPECT_EQ(puffs[0].age, 0.0f);
    EXPECT_EQ(puffs[1].age, 0.0f);
    for (std::size_t j = 2; j < 6; ++j) {
        // Rate puffs are born 1/40 apart within the frame, so the lower bounds run 0, 0.025, 0.05
        // and 0.075; none can be older than the frame itself. The burst puffs above have age 0.
        EXPECT_GE(puffs[j].age, static_cast<float>(j - 2) / 40.0f);
        EXPECT_LE(puffs[j].age, 0.1f);
    }
    // Without turbulence every puff leaves with the drift alone.
    for (const FogPuff& p : puffs) EXPECT_EQ(p.velocity, (Vec3{1.0f, 0.0f, 0.0f}));
}

TEST(UpdateFog, ReleasedPuffsTakeTheClampedSettings) {
    World world;
    FogEmitter emitter = still_emitter();
    // Many puffs, so that the random spread has a chance to step outside the ranges checked below.
    emitter.burst = 64;
    emitter.lifetime = 0.0f;
    emitter.size = 0.0f;
    emitter.size_variation = 3.0f;  // held to 1
    emitter.turbulence = 100.0f;    // held to 20
    Entity e = spawn_emitter(world, emitter, {4.0f, 5.0f, 6.0f});
    update_fog(world, 0.01f);
    const auto puffs = world.get_cloned<FogState>(e)->puffs;
    ASSERT_EQ(puffs.size(), 64u);
    for (const FogPuff& p : puffs) {
        // The zero lifetime is raised to 0.05 and then varied by a quarter either way; the zero
        // size likewise becomes 0.01, varied by half.
        EXPECT_GE(p.lifetime, 0.05f * 0.75f);
        EXPECT_LE(p.lifetime, 0.05f * 1.25f);
        EXPECT_GE(p.size, 0.01f * 0.5f);
        EXPECT_LE(p.size, 0.01f * 1.5f);
        EXPECT_LE(std::abs(p.velocity.x), 0.15f * 20.0f * 0.5f);
        // Puffs start around the emitter, offset by at most an eighth of their own size along this
        // axis.
        EXPECT_LE(std::abs(p.position.x - 4.0f), 0.25f * p.size * 0.5f);
        EXPECT_GE(p.wobble_phase, 0.0f);
        EXPECT_LT(p.wobble_phase, 6.2831855f);
        EXPECT_EQ(p.clearance, 1.0f);
        EXPECT_EQ(p.brightness, 1.0f);
    }
}

TEST(UpdateFog, DriftFollowsTheEmitterRotationAndScale) {
    World world;
    FogEmitter emitter = still_emitter();
    emitter.burst = 1;
    emitter.drift = {1.0f, 0.0f, 0.0f};
    Entity e = world.spawn();
    world.insert(e, emitter);
    // Sine and cosine of 45 degrees, the half angle a quaternion needs for a quarter turn.
    const float h = std::sqrt(0.5f);
    // A quarter turn about y takes local +x to world -z; scale 2 doubles it.
    const zuv_scene::Transform pose{{0, 0, 0}, {0, h, 0, h}, {2, 2, 2}};
    world.insert(e, GlobalTransform{pose.to_matrix()});
    update_fog(world, 0.1f);
    const Vec3 v = only_puff(world, e).velocity;
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.z, -2.0f, 1e-5f);
}

TEST(UpdateFog, WorldBudgetIsSharedInEntityOrder) {
    World world;
    FogEmitter full = still_emitter();
    full.burst = 256;
    full.lifetime = 0.12f;  // puffs live 0.09 .. 0.15 s
    std::vector<Entity> filled;
    // 16 emitters of 256 use up all 4096 places. They are spawned first, so the late one comes
    // after them in entity order.
    for (int i = 0; i < 16; ++i) filled.push_back(spawn_emitter(world, full));
    FogEmitter late = still_emitter();
    late.rate = 100.0f;
    late.lifetime = 50.0f;
    Entity last = spawn_emitter(world, late);

    update_fog(world, 0.05f);
    for (Entity e : filled) EXPECT_EQ(puff_count(world, e), 256u);
    // The 5 puffs earned in this frame find no room and are lost.
    EXPECT_EQ(puff_count(world, last), 0u);

    // Every filled emitter's puffs die in this frame, and the room they
    // leave is the last emitter's in the same frame.
    update_fog(world, 0.2f);
    std::size_t alive = 0;
    for (Entity e : filled) alive += puff_count(world, e);
    EXPECT_EQ(alive, 0u);
    // Exactly 100 x 0.2 = 20. It would be 25 if the 5 dropped puffs had been carried over. The
    // filled emitters do not refill, because their state remains and the burst belongs to a new
    // one.
    EXPECT_EQ(puff_count(world, last), 20u);
}

TEST(UpdateFog, SwitchingOffRemovesThePuffsAndRestartsWithTheBurst) {
    struct Case {
        const char* name;
        void (*off)(World&, Entity);
        void (*on)(World&, Entity);
    };
    // Each row is one way to switch an emitter off and on again. The feature row uses capitals to
    // show that the name is matched without regard to case.
    const std::vector<Case> cases = {
        {"enabled", [](World& w, Entity e) { w.get_mut<FogEmitter>(e)->enabled = false; },
         [](World& w, Entity e) { w.get_mut<FogEmitter>(e)->enabled = true; }},
        {"inactive", [](World& w, Entity e) { w.insert(e, zuv_scene::Inactive{}); },
         [](World& w, Entity e) { w.remove<zuv_scene::Inactive>(e); }},
        {"feature",
         [](World& w, Entity e) { zuv_gamesys::set_feature_disabled(w, e, "FOG", true); },
         [](World& w, Entity e) { zuv_gamesys::set_feature_disabled(w, e, "FOG", false); }},
    };
    for (const Case& c : cases) {
        World world;
        FogEmitter emitter = still_emitter();
        emitter.burst = 5;
        Entity e = spawn_emitter(world, emitter);
        update_fog(world, 0.1f);
        const FogState first = *world.get_cloned<FogState>(e);
        c.off(world, e);
        update_fog(world, 0.1f);
        // The state itself must be gone, not just emptied, or the burst would not come again.
        EXPECT_FALSE(world.has<FogState>(e)) << c.name;
        c.on(world, e);
        update_fog(world, 0.1f);
        // A restart repeats the same puffs: the generator is seeded anew.
        EXPECT_EQ(*world.get_cloned<FogState>(e), first) << c.name;
    }
}

TEST(UpdateFog, StatesWithoutEmitterGoAndEmittersWithoutPoseWait) {
    World world;
    Entity orphan = world.spawn();
    world.insert(orphan, FogState{{resting_puff({}, 1.0f)}, 0.0f, 1});
    FogEmitter emitter = still_emitter();
    emitter.burst = 2;
    Entity unplaced = world.spawn();
    world.insert(unplaced, emitter);
    // A carry and a generator value unlike those of a fresh state, so that a reset would show.
    world.insert(unplaced, FogState{{resting_puff({}, 1.0f)}, 0.25f, 9});
    const FogState kept = *world.get_cloned<FogState>(unplaced);

    update_fog(world, 0.1f);
    EXPECT_FALSE(world.has<FogState>(orphan));
    // Nothing moves while the pose is missing: the puff has not aged and the carry is still 0.25.
    EXPECT_EQ(*world.get_cloned<FogState>(unplaced), kept);
    // Only the index 2 enters the seed, not the 5. The product wraps modulo 2^32, which is well
    // defined for unsigned values, and the result is 1013904243.
    EXPECT_EQ(FogState::fresh(Entity{2, 5}).rng_state, 2u * 2654435761u + 17u);
}

TEST(UpdateFog, PuffDiesWhenItsAgeReachesItsLifetime) {
    World world;
    FogPuff puff = resting_puff({}, 1.0f);
    puff.lifetime = 0.5f;
    Entity e = spawn_with_puff(world, puff);
    // Quarters are exact in binary, so the second step lands on 0.5 precisely and tests that
    // equality is already death.
    update_fog(world, 0.25f);
    EXPECT_EQ(puff_count(world, e), 1u);
    update_fog(world, 0.25f);
    EXPECT_EQ(puff_count(world, e), 0u);
}

TEST(UpdateFog, TurbulenceWobblesTheVelocity) {
    World world;
    FogEmitter emitter = still_emitter();
    emitter.turbulence = 2.0f;
    Entity e = spawn_emitter(world, emitter);
    FogPuff puff = resting_puff({}, 1.0f);
    puff.wobble_phase = 1.0f;
    puff.age = 0.5f;
    world.insert(e, FogState{{puff}, 0.0f, 1});
    update_fog(world, 0.1f);
    const FogPuff p = only_puff(world, e);
    // The wobble is taken at the age before the step, 0.5 and not 0.6. It is an acceleration: the
    // velocity gains it times dt, and the position then moves with the new velocity.
    EXPECT_FLOAT_EQ(p.velocity.x, 0.1f * 2.0f * std::sin(1.0f + 0.71f * 0.5f));
    EXPECT_FLOAT_EQ(p.velocity.y, 0.1f * 2.0f * std::cos(1.7f + 0.43f * 0.5f));
    EXPECT_FLOAT_EQ(p.velocity.z, 0.1f * 2.0f * std::sin(0.37f + 0.89f * 0.5f));
    EXPECT_FLOAT_EQ(p.position.x, p.velocity.x * 0.1f);
    EXPECT_FLOAT_EQ(p.age, 0.6f);
}

}  // namespace
}  // namespace zuv_fog::testing
