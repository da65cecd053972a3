/*
 * Drives the two fog systems through whole App updates, with the paused flag choosing between play
 * and edit mode. The tests tell which system ran, and whether the states were thrown away, from
 * the number of live puffs.
 */
#include <gtest/gtest.h>

#include "fog_fixture.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"

namespace zuv_fog::testing {
namespace {

// A burst of 4 and a rate of 10 make the history readable from the count: with steps of 0.1 a new
// state shows 5 puffs, and each further frame adds one.
struct FogApp {
    zuv_core::App app;
    Entity emitter;
    FogApp() {
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        install(app);
        FogEmitter settings = still_emitter();
        settings.burst = 4;
        settings.rate = 10.0f;
        emitter = spawn_emitter(app.world, settings);
    }
    std::size_t live() const { return puff_count(app.world, emitter); }
};

TEST(FogSystems, InstallRegistersFogThenPreviewInPostUpdate) {
    zuv_core::App app;
    install(app);
    const auto& post = app.stage_systems(zuv_core::Stage::PostUpdate);
    ASSERT_EQ(post.size(), 2u);
    EXPECT_EQ(post[0].name, "fog");
    EXPECT_TRUE(post[0].pausable);
    EXPECT_EQ(post[1].name, "fog_preview");
    EXPECT_FALSE(post[1].pausable);
    EXPECT_EQ(*app.world.resource<FogRunFlags>(), FogRunFlags{});
}

TEST(FogSystems, EnteringAndLeavingPlayClearsThePuffs) {
    FogApp f;
    f.app.paused = true;
    f.app.update(0.1f);
    f.app.update(0.1f);
    EXPECT_EQ(f.live(), 6u);

    f.app.paused = false;
    f.app.update(0.1f);
    // Back to 5 instead of going on to 7: the preview's puffs were dropped and the burst came
    // again.
    EXPECT_EQ(f.live(), 5u);
    f.app.update(0.1f);
    EXPECT_EQ(f.live(), 6u);

    f.app.paused = true;
    f.app.update(0.1f);
    EXPECT_EQ(f.live(), 5u);
    EXPECT_EQ(*f.app.world.resource<FogRunFlags>(), FogRunFlags{});
}

TEST(FogSystems, PreviewMovesWithTheRawDeltaAtTimeScaleZero) {
    FogApp f;
    f.app.world.resource_mut<zuv_core::Time>()->scale = 0.0f;
    f.app.update(0.1f);
    // The scaled delta is 0, so the update does nothing and not even an empty state is made.
    EXPECT_FALSE(f.app.world.has<FogState>(f.emitter));
    f.app.paused = true;
    f.app.update(0.1f);
    EXPECT_EQ(f.live(), 5u);
}

TEST(FogSystems, WithoutFlagsFogStillRunsAndThePreviewDoesNot) {
    FogApp f;
    // Without the flags the preview makes no state, but play does not depend on them.
    f.app.world.remove_resource<FogRunFlags>();
    f.app.paused = true;
    f.app.update(0.1f);
    EXPECT_FALSE(f.app.world.has<FogState>(f.emitter));
    f.app.paused = false;
    f.app.update(0.1f);
    EXPECT_EQ(f.live(), 5u);
}

}  // namespace
}  // namespace zuv_fog::testing
