/*
 * Checks the rig timeline at two levels. The Timeline tests call RigTimeline::step directly with
 * chosen time steps, to pin down playback, automatic keys and the choice of clip without drawing.
 * The TimelinePanel tests draw RigTimeline::show each frame and work its buttons, fields and
 * track. Both share the timeline state in the editor's rig UI state and the clips stored in the
 * Rig of Body, and a first step or frame must bind that rig before times and keys mean anything.
 */
#include "zuv_editor_rig/rigg_timeline.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rig_fixture.hpp"
#include "zuv_editor_rig/rig_editor.hpp"
#include "zuv_rigg/clip.hpp"

namespace zuv_editor::testing {
namespace {

using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigClip;

class Timeline : public RigTest {
  protected:
    void SetUp() override {
        RigTest::SetUp();
        state.selection = body;
    }
    // Appends straight to the Rig, past the panel, so the timeline learns of the clip at its next
    // step or frame.
    void add_clip(std::string name, float length, bool looping) {
        auto rig = world().get_mut<Rig>(body);
        RigClip clip;
        clip.name = std::move(name);
        clip.length = length;
        clip.looping = looping;
        rig->clips.push_back(std::move(clip));
    }
    // Returns a copy, so tests change a clip through the world and use this for reading alone. An
    // index without a clip throws from at().
    RigClip clip(std::size_t i = 0) { return world().get<Rig>(body)->clips.at(i); }
    RigTimelineState& timeline() { return ui_state.rig.timeline; }
    void step(float dt = 1.0f / 60.0f) { RigTimeline::step(state, ui_state.rig, body, dt); }
    void move_hand(float x) { world().get_mut<zuv_scene::Transform>(hand)->translation.x = x; }
    // Counts keys over all tracks of the first clip. Keying the fixture's pose once adds two, one
    // for L_Arm and one for L_Hand.
    std::size_t keys() {
        std::size_t n = 0;
        for (const auto& t : clip().tracks) n += t.keys.size();
        return n;
    }
};

// At a length of 2.0, 1.95 plus 0.1 wraps to 0.05 in a looping clip, while a clip that does not
// loop stops at 2.0 and ends playback. A step of a whole second counts as 0.1, so 0.5 moves to
// 0.6.
TEST_F(Timeline, PlaybackWrapsStopsAndNeverJumpsMoreThanATenth) {
    struct Case {
        bool looping;
        float from;
        float dt;
        float to;
        bool still_playing;
    };
    for (const Case& c :
         {Case{true, 1.95f, 0.1f, 0.05f, true}, Case{false, 1.95f, 0.1f, 2.0f, false},
          Case{true, 0.5f, 1.0f, 0.6f, true}}) {
        world().get_mut<Rig>(body)->clips.clear();
        add_clip("Walk", 2.0f, c.looping);
        // Forgets the binding of the case before, so that the next step binds afresh. The time
        // must be set after that step, as binding puts it back to 0.
        timeline() = {};
        step();  // binds and selects Walk at 0
        timeline().time = c.from;
        timeline().playing = true;
        step(c.dt);
        EXPECT_NEAR(timeline().time, c.to, 1e-5f);
        EXPECT_EQ(timeline().playing, c.still_playing);
    }
}

// The first step merely notes the pose, so the move to 0.5 before it is no edit. The three moves
// with the button held are gathered up, and the release writes a single set of keys, one for each
// named volume.
TEST_F(Timeline, AutoKeyRecordsOneKeyWhenTheDragEnds) {
    add_clip("Walk", 2.0f, true);
    timeline().auto_key = true;
    move_hand(0.5f);
    step();
    EXPECT_EQ(keys(), 0u) << "right after binding nothing was seen before";
    ui_state.rig.buttons_held = 1;
    for (float x : {0.6f, 0.7f, 0.8f}) {
        move_hand(x);
        step();
    }
    EXPECT_EQ(keys(), 0u) << "not while the button is held";
    ui_state.rig.buttons_held = 0;
    step();
    EXPECT_EQ(clip().tracks.size(), 2u) << "every named volume is keyed";
    EXPECT_EQ(keys(), 2u);
    step();
    EXPECT_EQ(keys(), 2u) << "no edit, no key";
}

// Playing moves L_Hand between its keys at 0 and 1, so the pose differs from the one seen before.
// The step after playback stops must not record that difference, and the count stays at the two
// keys set by hand.
TEST_F(Timeline, PlaybackIsNeverTakenForAnEdit) {
    add_clip("Walk", 2.0f, true);
    step();
    zuv_rigg::set_key(world().get_mut<Rig>(body)->clips[0], "L_Hand", 0.0f, {});
    zuv_rigg::set_key(world().get_mut<Rig>(body)->clips[0], "L_Hand", 1.0f,
                      {{1, 0, 0}, {}, {1, 1, 1}});
    timeline().auto_key = true;
    timeline().playing = true;
    step(0.05f);
    timeline().playing = false;
    step();
    EXPECT_EQ(keys(), 2u);
}

// A selection that still names a clip is kept along with its time. Once Walk is gone the first
// clip takes its place and the time returns to 0, since 0.5 belonged to the other clip.
TEST_F(Timeline, ChoosesTheFirstClipAgainWhenTheSelectedOneGoes) {
    step();
    EXPECT_FALSE(timeline().selected_clip);
    add_clip("Idle", 1.0f, true);
    add_clip("Walk", 1.0f, true);
    timeline().selected_clip = "Walk";
    timeline().time = 0.5f;
    step();
    EXPECT_EQ(timeline().selected_clip, "Walk");
    world().get_mut<Rig>(body)->clips.pop_back();
    step();
    EXPECT_EQ(timeline().selected_clip, "Idle");
    EXPECT_EQ(timeline().time, 0.0f);
}

TEST(TimelineLength, ABrokenStoredLengthCountsAsZero) {
    RigClip clip;
    // NAN needs its own case: every ordering comparison with it is false, so a plain test for less
    // than zero would let it through.
    for (float bad : {-3.0f, NAN}) {
        clip.length = bad;
        EXPECT_EQ(RigTimeline::usable_length(clip), 0.0f);
    }
    clip.length = 4.5f;
    EXPECT_EQ(RigTimeline::usable_length(clip), 4.5f);
}

TEST(TimelineReadout, ShowsTimeAndLength) {
    EXPECT_EQ(RigTimeline::readout(0.05f, 2.0f), fmt::format("{:06.3} / {:06.3}", 0.05f, 2.0f));
    EXPECT_EQ(RigTimeline::readout(1.25f, 10.0f), "001.25 / 000010");
}

// The panel drawn each frame.
class TimelinePanel : public Timeline {
  protected:
    void SetUp() override {
        Timeline::SetUp();
        draw = [this](zuv_ui::Ui& ui) { RigTimeline::show(ui, state, ui_state.rig, body); };
    }
    // Turns a time into a screen x on the drawn track, which keeps 12 points free at either end.
    // On a track 224 points wide with a clip of 2 seconds, 0.5 lies 12 + 200 * 0.5 / 2 = 62 points
    // from the left edge. It needs a frame with the track drawn and a clip longer than zero.
    float x_of(float t) {
        const zuv_ui::Rect r = harness.rect_of("rig_track");
        return r.min.x + 12.0f + (r.width() - 24.0f) * t / clip().length;
    }
};

TEST_F(TimelinePanel, PlusMakesATwoSecondLoopingClipFromTheTrimmedName) {
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("rig_new_clip"));
    EXPECT_FALSE(harness.has_mark("rig_track")) << "no clips yet";
    harness.click("rig_new_clip");
    harness.type("  Walk ");
    harness.frame();
    harness.click("rig_add_clip");
    ASSERT_EQ(world().get<Rig>(body)->clips.size(), 1u);
    EXPECT_EQ(clip().name, "Walk");
    EXPECT_EQ(clip().length, 2.0f);
    EXPECT_TRUE(clip().looping);
    EXPECT_EQ(timeline().selected_clip, "Walk");
    EXPECT_EQ(timeline().time, 0.0f);
    EXPECT_TRUE(timeline().new_clip_name.empty());
    harness.frame();
    EXPECT_TRUE(harness.has_mark("rig_track"));

    // The same name again: "+" does nothing.
    timeline().new_clip_name = "Walk";
    // The field has to be drawn with the new name before the click.
    harness.frame();
    harness.click("rig_add_clip");
    EXPECT_EQ(world().get<Rig>(body)->clips.size(), 1u);
}

// Snapping yields the key's exact time, hence the exact comparison, while 7 points away the time
// stays free. A drag that leaves the track is held to the ends of the clip, 0 and 2.0.
TEST_F(TimelinePanel, TheTrackScrubsSnapsAndHoldsWithinTheClip) {
    add_clip("Walk", 2.0f, true);
    zuv_rigg::set_key(world().get_mut<Rig>(body)->clips[0], "L_Hand", 0.5f, {});
    harness.frames(2);
    const float y = harness.rect_of("rig_track").center().y;
    harness.click_at({x_of(0.5f) + 3.0f, y});
    EXPECT_EQ(timeline().time, 0.5f) << "3 points beside a key snaps onto it";
    harness.click_at({x_of(0.5f) + 7.0f, y});
    EXPECT_GT(timeline().time, 0.5f);
    const zuv_ui::Rect r = harness.rect_of("rig_track");
    harness.drag({x_of(1.0f), y}, {r.max.x + 200.0f, y});
    EXPECT_EQ(timeline().time, 2.0f);
    harness.drag({x_of(1.0f), y}, {r.min.x - 200.0f, y});
    EXPECT_EQ(timeline().time, 0.0f);
}

// The clip does not loop, so stepping past the last key leaves the time at the end, and play has
// to start over from 0. Deleting removes the keys of both volumes at the current time: four keys
// become two, then none, and a further delete finds nothing to do.
TEST_F(TimelinePanel, TransportKeysStepsAndDeletes) {
    add_clip("Walk", 2.0f, false);
    harness.frames(2);
    harness.click("rig_key");
    EXPECT_EQ(keys(), 2u);
    timeline().time = 1.0f;
    harness.click("rig_key");
    timeline().time = 1.0005f;
    harness.click("rig_previous_key");
    EXPECT_EQ(timeline().time, 0.0f) << "1.0 is within 0.001";
    harness.click("rig_next_key");
    EXPECT_EQ(timeline().time, 1.0f);
    harness.click("rig_next_key");
    EXPECT_EQ(timeline().time, 2.0f) << "no later key: the end";
    harness.click("rig_play");
    harness.frame();
    EXPECT_TRUE(timeline().playing);
    EXPECT_LT(timeline().time, 0.1f) << "played from the start again";
    harness.click("rig_start");
    EXPECT_FALSE(timeline().playing);

    timeline().time = 1.0f;
    harness.click("rig_delete_key");
    EXPECT_EQ(keys(), 2u);
    timeline().time = 0.0f;
    harness.click("rig_delete_key");
    EXPECT_TRUE(clip().tracks.empty()) << "tracks without keys go";
    harness.click("rig_delete_key");
    EXPECT_TRUE(clip().tracks.empty());
}

// A typed length is held between 0.1 and 600 seconds, so 1000 is stored as 600 and 0 as 0.1.
TEST_F(TimelinePanel, LengthAndLoopAreWrittenIntoTheClip) {
    add_clip("Walk", 2.0f, true);
    harness.frames(2);
    harness.type_into_number("rig_clip_length", "1000");
    harness.frame();
    EXPECT_EQ(clip().length, 600.0f);
    harness.type_into_number("rig_clip_length", "0");
    harness.frame();
    EXPECT_FLOAT_EQ(clip().length, 0.1f);
    harness.click("rig_loop");
    EXPECT_FALSE(clip().looping);
}

}  // namespace
}  // namespace zuv_editor::testing
