/*
 * Drives the script object `Audio` through a table of calls, each made in a prepared HostWorld and
 * compared with the text of its answer. Play, Stop, StopAll and PlaySound put commands into the
 * SoundCommands resource, so their checks compare that queue. The setters write to the AudioSource
 * of `w.self`, and their checks read the component or call the matching getter. The setup helpers
 * build on each other: `queue` adds the resource, and `source` and `spatial_source` add a
 * component on top of it.
 */
#include "zuv_script/host_audio.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "host_test_support.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_script {
namespace {

using namespace testing;
using zuv_gamesys::SoundCommand;
using zuv_gamesys::SoundCommands;
using zuv_gamesys::audio::AudioSource;

// Playing a sound depends on this resource. With an AudioSource but no queue, Play answers "audio
// is not available", and PlaySound does the same.
void queue(HostWorld& w) {
    w.world.insert_resource(SoundCommands{});
}
void source(HostWorld& w) {
    queue(w);
    w.world.insert(w.self, AudioSource{});
}
// A spatial source whose object stands at (1, 2, 3).
void spatial_source(HostWorld& w) {
    queue(w);
    AudioSource s;
    s.spatial = true;
    // Both distances differ from the 1 and 20 that `one_shot` uses by default, so a command that
    // failed to take them from the source would not compare equal.
    s.min_distance = 2.0f;
    s.max_distance = 30.0f;
    w.world.insert(w.self, s);
    // The position of a spatial one-shot comes from the GlobalTransform, whose translation sits in
    // at(3, 0) to at(3, 2). No local Transform is set here.
    zuv_scene::GlobalTransform g;
    g.matrix.at(3, 0) = 1;
    g.matrix.at(3, 1) = 2;
    g.matrix.at(3, 2) = 3;
    w.world.insert(w.self, g);
}

// Returns a copy, so looking does not drain the queue. The resource must exist, as the pointer is
// not tested. A refused call must leave the queue empty: PlaySound with the pitch "high" fails
// before anything is added, although its path and volume are valid.
std::vector<SoundCommand> queued(HostWorld& w) {
    return w.world.get_resource<SoundCommands>()->commands;
}
// Needs an AudioSource on `w.self`, since the result is dereferenced unchecked. The setter cases
// use it to pin the limits: volume has a floor of 0 but no ceiling, so -1 becomes 0 and 3 stays 3.
// Pitch has a floor of 0.01, which both 0 and NaN end up at.
AudioSource source_of(HostWorld& w) {
    return *w.world.get_cloned<AudioSource>(w.self);
}

// Builds the command expected from PlaySound. The defaults describe a call from an object without
// a spatial source: position zero and distances 1 and 20.
SoundCommand one_shot(float volume, float pitch, bool spatial = false, Vec3 position = {},
                      float min_distance = 1.0f, float max_distance = 20.0f) {
    SoundCommand::PlayClip s;
    s.clip = "sounds/hit.wav";
    s.spatial = spatial;
    s.position = position;
    s.min_distance = min_distance;
    s.max_distance = max_distance;
    // One-shot numbers are passed on as given: -2 and 7 arrive as volume -2 and pitch 7, whereas
    // SetVolume would raise -2 to 0.
    s.volume = volume;
    s.pitch = pitch;
    return SoundCommand{s};
}

// The order of the checks matters for the error texts. A missing source is reported before an
// unknown name, so `Loudness` gives "unknown member" just when the object has an AudioSource.
TEST(HostAudio, CallsAndTheirAnswers) {
    // A row holds a name, a setup or nullptr, the function, its arguments, the expected answer
    // and, where the answer alone proves too little, a check of the world after the call. A call
    // without a result answers "NULL".
    run_cases(
        "Audio",
        {
            {"play needs a source", queue, "Play", {}, "error: this object has no Audio Source"},
            {"play",
             source,
             "Play",
             {},
             "NULL",
             [](HostWorld& w) {
                 EXPECT_EQ(queued(w), (std::vector{SoundCommand{SoundCommand::Play{w.self}}}));
             }},
            {"stop needs no source",
             queue,
             "Stop",
             {},
             "NULL",
             [](HostWorld& w) {
                 // Unlike Play, Stop is queued even though the object has no AudioSource.
                 EXPECT_EQ(queued(w), (std::vector{SoundCommand{SoundCommand::Stop{w.self}}}));
             }},
            {"stop all",
             queue,
             "StopAll",
             {},
             "NULL",
             [](HostWorld& w) {
                 EXPECT_EQ(queued(w), (std::vector{SoundCommand{SoundCommand::StopAll{}}}));
             }},
            {"without the audio module",
             [](HostWorld& w) { w.world.insert(w.self, AudioSource{}); },
             "Play",
             {},
             "error: audio is not available"},
            {"one-shot without a queue",
             nullptr,
             "PlaySound",
             {str("a.wav")},
             "error: audio is not available"},
            {"one-shot defaults",
             queue,
             "PlaySound",
             {str("sounds/hit.wav")},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(queued(w), (std::vector{one_shot(1.0f, 1.0f)})); }},
            {"one-shot volume",
             queue,
             "PlaySound",
             {str("sounds/hit.wav"), num(0.5)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(queued(w), (std::vector{one_shot(0.5f, 1.0f)})); }},
            {"one-shot is not clamped",
             queue,
             "PlaySound",
             {str("sounds/hit.wav"), integer(-2), integer(7)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(queued(w), (std::vector{one_shot(-2.0f, 7.0f)})); }},
            {"one-shot from a spatial source",
             spatial_source,
             "PlaySound",
             {str("sounds/hit.wav")},
             "NULL",
             [](HostWorld& w) {
                 // Position and distances are taken from the calling object, here (1, 2, 3), 2 and
                 // 30. Volume and pitch stay at 1 because the call passed neither.
                 EXPECT_EQ(queued(w),
                           (std::vector{one_shot(1.0f, 1.0f, true, {1, 2, 3}, 2.0f, 30.0f)}));
             }},
            {"one-shot without a path",
             queue,
             "PlaySound",
             {integer(1)},
             "error: PlaySound(\"sounds/file.wav\", volume, pitch)"},
            {"one-shot with a bad pitch",
             queue,
             "PlaySound",
             {str("a.wav"), integer(1), str("high")},
             "error: pitch must be a number, got STRING",
             [](HostWorld& w) { EXPECT_TRUE(queued(w).empty()); }},
            {"playing without the sound set", source, "Playing", {}, "FALSE"},
            {"playing",
             [](HostWorld& w) {
                 // Playing looks the object up in this set and needs no AudioSource, which is why
                 // none is added. Without the resource the answer is FALSE, not an error.
                 zuv_gamesys::PlayingSounds playing;
                 playing.entities.insert(w.self);
                 w.world.insert_resource(std::move(playing));
             },
             "Playing",
             {},
             "TRUE"},
            {"component functions need a source",
             queue,
             "Volume",
             {},
             "error: this object has no Audio Source"},
            {"and so do unknown names",
             queue,
             "Loudness",
             {},
             "error: this object has no Audio Source"},
            {"unknown name", source, "Loudness", {}, "error: unknown member `Loudness`"},
            {"clip",
             source,
             "SetClip",
             {str("music/a.ogg")},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Audio", "Clip")), "\"music/a.ogg\""); }},
            {"clip of a number",
             source,
             "SetClip",
             {integer(1)},
             "error: SetClip(\"sounds/file.wav\")"},
            {"volume below 0",
             source,
             "SetVolume",
             {integer(-1)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(source_of(w).volume, 0.0f); }},
            {"volume above 1",
             source,
             "SetVolume",
             {integer(3)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(source_of(w).volume, 3.0f); }},
            {"volume missing", source, "SetVolume", {}, "error: SetVolume(volume)"},
            {"volume of a text",
             source,
             "SetVolume",
             {str("loud")},
             "error: volume must be a number, got STRING"},
            {"pitch 0",
             source,
             "SetPitch",
             {integer(0)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(source_of(w).pitch, 0.01f); }},
            {"pitch NaN",
             source,
             "SetPitch",
             {num(std::numeric_limits<double>::quiet_NaN())},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(source_of(w).pitch, 0.01f); }},
            {"pitch missing", source, "SetPitch", {}, "error: SetPitch(pitch)"},
            {"pitch reads back",
             source,
             "SetPitch",
             {integer(2)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Audio", "Pitch")), "2.0"); }},
            {"loop with 1 turns looping off",
             [](HostWorld& w) {
                 // Looping starts on, so that finding it off afterwards proves the call wrote the
                 // flag. The integer 1 does not count as TRUE here; the boolean in the next case
                 // does.
                 AudioSource s;
                 s.looping = true;
                 w.world.insert(w.self, s);
             },
             "SetLoop",
             {integer(1)},
             "NULL",
             [](HostWorld& w) { EXPECT_FALSE(source_of(w).looping); }},
            {"loop with TRUE",
             source,
             "SetLoop",
             {XValue::boolean(true)},
             "NULL",
             [](HostWorld& w) { EXPECT_TRUE(source_of(w).looping); }},
        });
}

}  // namespace
}  // namespace zuv_script
