/*
 * Plays cinematics frame by frame and checks what a game would notice: queued events, the active
 * camera, the overlay's fade and bars, and the reported status. A test queues a request or an
 * event, or sets play_on_start, and the next frame acts on it. The expected values follow from
 * summing dt, so changing a frame count or a duration shifts the numbers that come after it. The
 * last two tests cover the module around the player, namely paused frames and the restoring of
 * cameras.
 */
#include "zuv_cinematics/runtime.hpp"

#include <gtest/gtest.h>

#include "cinematic_world.hpp"
#include "zuv_cinematics/camera_motion.hpp"

namespace zuv_cinematics {
namespace {

using testing::CinematicWorld;
using zuv_gamesys::CinematicRequest;
using Strings = std::vector<std::string>;

TEST(CinematicsRuntime, ThreeShotsFadeOutAndFinish) {
    CinematicWorld w;
    const Entity game = w.game_camera();
    const Entity director = w.director("Intro", R"({"fade_in": 0})");
    const Entity a = w.shot(director, "A", R"({"duration": 1, "caption": "one"})");
    const Entity b = w.shot(director, "B", R"({"duration": 1})");
    const Entity c = w.shot(director, "C", R"({"duration": 1})");
    w.request({CinematicRequest::Play{"Intro"}});
    // An eighth of a second has an exact binary form, so the sums carry no rounding error and the
    // shot changes fall on exact frames.
    const float dt = 0.125f;
    w.frame(dt);
    EXPECT_EQ(w.take_events(), Strings{"CinematicStarted Intro"});
    EXPECT_TRUE(w.active(a));
    EXPECT_FALSE(w.active(game));
    EXPECT_EQ(w.overlay().caption, "one");
    EXPECT_EQ(w.overlay().fade, 0.0f);
    EXPECT_NEAR(w.overlay().letterbox, smoothstep(0.125f / 0.45f), 1e-6f);
    EXPECT_EQ(w.status().playing, "Intro");

    for (int frame = 2; frame <= 19; ++frame) w.frame(dt);  // elapsed 2.375
    EXPECT_TRUE(w.active(c));
    EXPECT_FALSE(w.active(b));
    EXPECT_EQ(w.status().shot, 2u);
    // At 2.375 s there are 0.625 s left of the 3 s, just more than the 0.6 s fade, so the picture
    // is still fully clear.
    EXPECT_EQ(w.overlay().fade, 0.0f);
    w.frame(dt);  // 2.5: 0.5 s left of the 0.6 s fade
    // The fade is 1 - 0.5 / 0.6, about 0.167 of the way to black before smoothing.
    EXPECT_NEAR(w.overlay().fade, smoothstep(1.0f - 0.5f / 0.6f), 1e-5f);
    for (int frame = 21; frame <= 23; ++frame) w.frame(dt);
    EXPECT_TRUE(w.take_events().empty());
    w.frame(dt);  // 3.0: the last shot is over
    EXPECT_EQ(w.take_events(), Strings{"CinematicFinished Intro"});
    EXPECT_EQ(w.overlay().fade, 1.0f);
    EXPECT_EQ(w.overlay().letterbox, 1.0f);
    // The game camera comes back on the frame that ends the last shot, while the screen is black,
    // so the switch is not seen.
    EXPECT_TRUE(w.active(game));
    EXPECT_FALSE(w.active(c));
    EXPECT_EQ(w.status().playing, std::nullopt);

    w.frame(dt);  // fading back in
    EXPECT_NEAR(w.overlay().fade, 1.0f - smoothstep(0.125f / 0.6f), 1e-5f);
    EXPECT_NEAR(w.overlay().letterbox, 1.0f - smoothstep(0.125f / 0.45f), 1e-5f);
    // With frame 25 this makes five frames of 0.125 s, or 0.625 s, which passes both the 0.6 s
    // fade and the 0.45 s bars. Only then is the running state dropped.
    for (int frame = 26; frame <= 29; ++frame) w.frame(dt);  // 0.625 s of fade
    EXPECT_EQ(w.overlay().fade, 0.0f);
    EXPECT_EQ(w.overlay().letterbox, 0.0f);
    EXPECT_FALSE(w.world().get_resource<CinematicsState>()->running.has_value());
    EXPECT_TRUE(w.take_events().empty());
}

TEST(CinematicsRuntime, NamesEventsAndRequests) {
    CinematicWorld w;
    const Entity director = w.director("x", R"({"name": "Boss Intro", "fade_out": 0.5})");
    w.shot(director, "A");
    // A PlayCinematic event whose payload is not text starts nothing, gives no warning and stays
    // in the queue for others to read.
    w.event("PlayCinematic", zuv_gamesys::ScriptValue{std::int64_t{3}});
    w.event("Other", std::nullopt);
    w.request({CinematicRequest::Play{"BOSS intro"}});
    w.request({CinematicRequest::Play{"nothing"}});
    w.request({CinematicRequest::Play{"BOSS intro"}});
    w.frame(0.1f);
    EXPECT_EQ(w.warnings(), Strings{"no cinematic named \"nothing\" in this scene"});
    // One frame handles the requests in order. The start event repeats the spelling of the
    // request, the finish event uses the Director's own name, and playing the same cinematic again
    // finishes the first run before starting the next.
    EXPECT_EQ(w.take_events(),
              (Strings{"PlayCinematic", "Other", "CinematicStarted BOSS intro",
                       "CinematicFinished Boss Intro", "CinematicStarted BOSS intro"}));
    EXPECT_EQ(w.status().playing, "Boss Intro");

    // Skip fades out; a second Skip is ignored; Stop finishes again at once.
    w.request({CinematicRequest::Skip{}});
    w.frame(0.1f);
    EXPECT_EQ(w.take_events(), Strings{"CinematicFinished Boss Intro"});
    // Skip jumps to full black and clears from there, so after 0.1 s of the 0.5 s fade_out a fifth
    // of the way back has passed.
    EXPECT_NEAR(w.overlay().fade, 1.0f - smoothstep(0.1f / 0.5f), 1e-5f);
    w.request({CinematicRequest::Skip{}});
    w.event("StopCinematic", zuv_gamesys::ScriptValue{true});
    w.frame(0.1f);
    // The StopCinematic event is gone from the queue because it was acted on, unlike the unusable
    // PlayCinematic above.
    EXPECT_EQ(w.take_events(), Strings{"CinematicFinished Boss Intro"});
    EXPECT_EQ(w.overlay(), zuv_gamesys::CinematicOverlay{});
}

TEST(CinematicsRuntime, AutoplayAndDirectorsWithoutShots) {
    CinematicWorld w;
    w.director("Empty", R"({"play_on_start": true})");
    const Entity second = w.director("Second", R"({"play_on_start": true})");
    w.shot(second, "A");
    w.frame(0.1f);
    w.frame(0.1f);
    // The first autoplay Director uses up the attempt even though it has no shots. "Second" is not
    // tried in its place, and the second frame does not repeat the warning.
    EXPECT_EQ(w.warnings(),
              Strings{"the cinematic \"Empty\" has no shots: put cameras with a Cinematic Shot "
                      "inside it"});
    EXPECT_EQ(w.status().playing, std::nullopt);
}

TEST(CinematicsRuntime, DespawnedDirectorEndsAtOnceAndTimeScaleZeroHolds) {
    CinematicWorld w;
    const Entity director = w.director("Intro");
    const Entity a = w.shot(director, "A", R"({"duration": 0})");
    const Entity b = w.shot(director, "B");
    w.world().get_resource_mut<zuv_core::Time>()->scale = 0.0f;
    w.request({CinematicRequest::Play{"Intro"}});
    // With a time scale of 0 even a zero-length shot does not end, however many frames pass.
    for (int i = 0; i < 5; ++i) w.frame(0.1f);
    EXPECT_TRUE(w.active(a));
    w.world().get_resource_mut<zuv_core::Time>()->scale = 1.0f;
    w.frame(0.05f);  // a zero-length shot lasts 0.05 s
    EXPECT_TRUE(w.active(b));
    w.take_events();
    zuv_scene::despawn_recursive(w.world(), director);
    w.frame(0.1f);
    EXPECT_EQ(w.take_events(), Strings{"CinematicFinished Intro"});
    // With its Director gone there is no fade back: the overlay returns to its defaults in the
    // same frame that sends the finish event.
    EXPECT_EQ(w.overlay(), zuv_gamesys::CinematicOverlay{});
}

TEST(CinematicsRuntime, LoopingRestartsTheBarsAndTheFadeIn) {
    CinematicWorld w;
    const Entity director = w.director("Intro", R"({"loop": true, "fade_in": 0.5})");
    const Entity a = w.shot(director, "A", R"({"duration": 1})");
    w.shot(director, "B", R"({"duration": 1})");
    w.request({CinematicRequest::Play{"Intro"}});
    for (int i = 0; i < 7; ++i) w.frame(0.25f);  // 1.75 s: no fade to black before a loop
    // Only 0.25 s are left, which is inside the default 0.6 s fade_out, yet the picture stays
    // clear because a looping cinematic goes on.
    EXPECT_EQ(w.overlay().fade, 0.0f);
    w.frame(0.25f);  // 2.0 s: back to the first shot, elapsed from 0
    EXPECT_TRUE(w.active(a));
    EXPECT_EQ(w.status().elapsed, 0.0f);
    EXPECT_EQ(w.overlay().letterbox, 0.0f);
    EXPECT_EQ(w.overlay().fade, 1.0f);
    // The events have not been taken until now, so this also shows that a loop sends neither a
    // finish nor a second start.
    EXPECT_EQ(w.take_events(), Strings{"CinematicStarted Intro"});
}

TEST(CinematicsRuntime, GateOffDropsRequestsAndKeepsEvents) {
    CinematicWorld w(nullptr);
    const Entity director = w.director("Intro", R"({"play_on_start": true})");
    w.shot(director, "A");
    w.request({CinematicRequest::Play{"Intro"}});
    w.event("PlayCinematic", zuv_gamesys::ScriptValue{std::string("Intro")});
    w.frame(0.1f);
    // Requests are emptied even with the gate off, so they cannot pile up or start later. Events
    // stay, since others may read the same queue.
    EXPECT_TRUE(w.status().requests.empty());
    EXPECT_FALSE(w.status().available);
    EXPECT_EQ(w.take_events(), Strings{"PlayCinematic Intro"});
    EXPECT_TRUE(w.warnings().empty());
}

TEST(CinematicsModule, APausedFrameResetsWithoutRestoring) {
    CinematicWorld w;
    const Entity game = w.game_camera();
    const Entity director = w.director("Intro", R"({"play_on_start": true})");
    const Entity a = w.shot(director, "A", R"({"duration": 1})");
    const Entity b = w.shot(director, "B", R"({"duration": 1})");
    // Six frames of 0.25 s make 1.5 s, halfway through the second shot.
    for (int i = 0; i < 6; ++i) w.frame(0.25f);
    EXPECT_TRUE(w.active(b));
    w.take_events();
    w.app.paused = true;
    w.frame(0.25f);
    EXPECT_TRUE(w.take_events().empty());  // no "CinematicFinished"
    EXPECT_TRUE(w.active(b));              // cameras are left as they were
    EXPECT_FALSE(w.active(game));
    EXPECT_FALSE(w.status().available);
    EXPECT_EQ(w.world().get_resource<CinematicsState>()->gate, Gate::Unchecked);
    w.app.paused = false;
    w.frame(0.25f);
    // The paused frame dropped the running state, so play_on_start counts again and the cinematic
    // begins at its first shot instead of resuming in B.
    EXPECT_EQ(w.take_events(), Strings{"CinematicStarted Intro"});
    EXPECT_TRUE(w.active(a));
}

TEST(CinematicsModule, RestoreGivesTheGameACleanCamera) {
    CinematicWorld w;
    const Entity director = w.director("Intro");
    w.spawn("target", {0, 5, 0});
    const Entity a = w.shot(director, "A", R"({"look_at": "target"})", {0, 0, 10});
    const zuv_scene::Transform base = *w.world().get<zuv_scene::Transform>(a);
    w.request({CinematicRequest::Play{"Intro"}});
    w.frame(0.1f);
    EXPECT_NE(*w.world().get<zuv_scene::Transform>(a), base);
    // Runs PreUpdate alone, because a whole frame would aim the camera at the target again. Game
    // logic that runs after this stage therefore sees the camera's own transform and not the
    // cinematic pose.
    w.app.run_stage(zuv_core::Stage::PreUpdate, true);
    EXPECT_EQ(*w.world().get<zuv_scene::Transform>(a), base);
}

}  // namespace
}  // namespace zuv_cinematics
