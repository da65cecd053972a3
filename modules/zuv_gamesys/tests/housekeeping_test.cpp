/*
 * Runs the two per-frame cleanup systems inside an App and watches the lists they trim: scene
 * events are emptied at the start of a frame, and debug lines are dropped once the clock has
 * passed their expiry. The tests insert the lists themselves, call frame() to move the clock and
 * run the stages, then read what is left. Both systems are registered as pausable, so a paused app
 * leaves the lists as they are.
 */
#include "zuv_gamesys/housekeeping.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/events.hpp"
#include "zuv_gamesys/scene_requests.hpp"

namespace zuv_gamesys {
namespace {

using zuv_core::App;
using zuv_core::Stage;

// An App with the clock, the console and both housekeeping systems where the
// scene runtime puts them; every frame advances the clock by 0.25 s.
class Housekeeping : public ::testing::Test {
  protected:
    // DebugDraw and SceneEvents are left out on purpose: a test adds the ones it needs, and
    // AbsentResourcesAreNoError depends on both being absent.
    void SetUp() override {
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        auto& first = app.stage_systems(Stage::First);
        first.push_back({"clear_scene_events", clear_scene_events, true});
        first.push_back({"debug_draw_expire", debug_draw_expire, true});
    }

    // A step of 0.25 is exact in binary, so the elapsed time can equal an expiry such as 0.5
    // without rounding error.
    void frame() { app.update(0.25f); }

    std::vector<double> expiries() {
        std::vector<double> out;
        for (const auto& d : app.world.resource<DebugDraw>()->lines) out.push_back(d.expires_at);
        return out;
    }

    std::size_t event_count() { return app.world.resource<scenes::SceneEvents>()->events.size(); }

    std::uint64_t console_errors() {
        return app.world.resource<zuv_core::Console>()->error_count();
    }

    static DebugLine expiring(double at) {
        DebugLine d;
        d.expires_at = at;
        return d;
    }

    App app;
};

// A line stays while its expiry is at or after the elapsed time. At 0.25 the line with 0.1 goes
// and the one with 0.25 stays; NaN goes at once, since no comparison with it holds. The survivors
// keep their order.
TEST_F(Housekeeping, DrawingsLiveUntilTheClockPassesTheirExpiry) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    app.world.insert_resource(
        DebugDraw{{expiring(0.75), expiring(0.25), expiring(nan), expiring(0.1), expiring(0.5)}});

    frame();  // elapsed 0.25: the one expiring exactly now stays
    EXPECT_EQ(expiries(), (std::vector<double>{0.75, 0.25, 0.5}));
    frame();  // elapsed 0.5
    EXPECT_EQ(expiries(), (std::vector<double>{0.75, 0.5}));
    frame();  // elapsed 0.75
    EXPECT_EQ(expiries(), (std::vector<double>{0.75}));
    frame();
    EXPECT_TRUE(expiries().empty());
    frame();  // an empty list stays empty
    EXPECT_TRUE(expiries().empty());
}

TEST_F(Housekeeping, EventsLastForTheRestOfTheFrameTheyWerePushedIn) {
    app.world.insert_resource(scenes::SceneEvents{});
    // The observers hold references to these vectors, so no frame may run once the test body has
    // returned.
    std::vector<std::size_t> seen_before, seen_after;
    app.stage_systems(Stage::PreUpdate)
        .push_back({"observe_before", [&](App&) { seen_before.push_back(event_count()); }, false});
    app.stage_systems(Stage::Update)
        .push_back({"emit",
                    [](App& a) {
                        a.world.resource_mut<scenes::SceneEvents>()->events.push_back(
                            scenes::SceneEvent::Unloaded{"north.zscene"});
                    },
                    false});
    app.stage_systems(Stage::Last)
        .push_back({"observe_after", [&](App&) { seen_after.push_back(event_count()); }, false});

    frame();
    frame();
    // An event pushed in Update is still there in Last and gone by the next PreUpdate. Without the
    // clearing in First, the second frame would give 1 before and 2 after.
    EXPECT_EQ(seen_before, (std::vector<std::size_t>{0, 0}));
    EXPECT_EQ(seen_after, (std::vector<std::size_t>{1, 1}));
}

TEST_F(Housekeeping, PausedFramesLeaveBothListsAlone) {
    app.world.insert_resource(
        scenes::SceneEvents{{scenes::SceneEvent::Loaded{"levels/a.zscene", false}}});
    // An expiry of -1.0 has passed at any clock reading, so only the pause can keep this line in
    // the list.
    app.world.insert_resource(DebugDraw{{expiring(-1.0)}});
    app.paused = true;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(event_count(), 1u);
    EXPECT_EQ(expiries(), (std::vector<double>{-1.0}));

    app.paused = false;
    frame();
    EXPECT_EQ(event_count(), 0u);
    EXPECT_TRUE(expiries().empty());
}

TEST_F(Housekeeping, AbsentResourcesAreNoError) {
    frame();
    frame();
    EXPECT_EQ(console_errors(), 0u);
    EXPECT_FALSE(app.paused);
}

TEST(HousekeepingClock, MissingTimeIsAFatalStop) {
    App app;
    // With the list present, the missing clock is the one thing the system can stop on.
    app.world.insert_resource(DebugDraw{});
    try {
        debug_draw_expire(app);
        FAIL() << "no fatal stop";
    } catch (const zuv_base::Fatal& f) {
        EXPECT_STREQ(f.what(), "missing resource zuv_core::Time");
    }
}

}  // namespace
}  // namespace zuv_gamesys
