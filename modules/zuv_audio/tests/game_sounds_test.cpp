/*
 * Tests the game side of sound in two layers. The SpatialMix tests call spatial_mix and
 * find_listener for plain numbers; the others go through AudioWorld, where sources and queued
 * commands take effect when run() plays one frame of update_audio. With a fake device the mixer
 * stands still between pulls, so voice counts are exact. Without one, the null output moves sounds
 * along, and the tests depend on which clock it follows.
 */
#include "zuv_audio/game_sounds.hpp"

#include <algorithm>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "audio_world.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/queries.hpp"

namespace zuv_audio {
namespace {

using testing::AudioWorld;
using testing::tone;
using zuv_base::Vec3;
using zuv_gamesys::SoundCommand;
using zuv_gamesys::audio::AudioSource;
using zuv_gamesys::audio::Rolloff;

AudioSource spatial(Rolloff rolloff, float min, float max) {
    AudioSource s;
    s.spatial = true;
    s.rolloff = rolloff;
    s.min_distance = min;
    s.max_distance = max;
    return s;
}

TEST(SpatialMix, RolloffAndPan) {
    const Listener origin;
    // The inverse curve is min / distance, shifted and scaled to reach 1 at min and 0 at max.
    // Halfway between 2 and 10 the distance is 6, so 2 / 6 = 0.333; less 2 / 10 and divided by 0.8
    // that gives about 0.167.
    const float inverse_mid = (2.0f * 2.0f / (2.0f + 10.0f) - 2.0f / 10.0f) / (1.0f - 2.0f / 10.0f);
    // The midpoint cases sit at distance 6 between 2 and 10, where linear gives (10 - 6) / 8 =
    // 0.5; the smooth curve crosses the same value there. For "max below min" the expected 0.5 at
    // 2.005 means the maximum is held to 0.01 above the minimum: (2.01 - 2.005) / 0.01. The source
    // at the listener has no direction at all, so its pan must be 0.
    struct Case {
        const char* name;
        AudioSource source;
        Vec3 at;
        // A pan of 0.85, not 1, is the expected limit, so a sound straight to one side is still
        // heard a little on the other.
        float volume, pan;
    } cases[] = {
        {"not spatial", AudioSource{}, {50, 0, 0}, 1.0f, 0.0f},
        {"inside min", spatial(Rolloff::Linear, 2, 10), {0, 0, -2}, 1.0f, 0.0f},
        {"linear midpoint", spatial(Rolloff::Linear, 2, 10), {0, 0, -6}, 0.5f, 0.0f},
        {"smooth midpoint", spatial(Rolloff::Smooth, 2, 10), {0, 0, -6}, 0.5f, 0.0f},
        {"inverse midpoint", spatial(Rolloff::Inverse, 2, 10), {0, 0, -6}, inverse_mid, 0.0f},
        {"at max", spatial(Rolloff::Linear, 2, 10), {0, 0, -10}, 0.0f, 0.0f},
        {"max below min", spatial(Rolloff::Linear, 2, 1), {0, 0, -2.005f}, 0.5f, 0.0f},
        {"at the listener", spatial(Rolloff::Linear, 2, 10), {0, 0, 0}, 1.0f, 0.0f},
        {"straight right", spatial(Rolloff::Linear, 2, 10), {1, 0, 0}, 1.0f, 0.85f},
        {"straight left", spatial(Rolloff::Linear, 2, 10), {-1, 0, 0}, 1.0f, -0.85f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [volume, pan] = spatial_mix(c.source, c.at, origin);
        EXPECT_NEAR(volume, c.volume, 2e-3f);
        EXPECT_NEAR(pan, c.pan, 1e-6f);
    }
    AudioSource loud;
    // A negative volume must not turn into an inverted signal, and NaN must not reach the mixer;
    // both come out as exactly 0.
    loud.volume = -2.0f;
    EXPECT_EQ(spatial_mix(loud, {}, origin).first, 0.0f);
    loud.volume = std::nanf("");
    EXPECT_EQ(spatial_mix(loud, {}, origin).first, 0.0f);
}

TEST(SpatialMix, ListenerIsTheActiveCamera) {
    AudioWorld w;
    // Without a camera the default listener is used, with its right axis along +x.
    EXPECT_EQ(find_listener(w.world()).right, (Vec3{1, 0, 0}));
    zuv_scene::Transform t;
    t.translation = {5, 0, 0};
    t.rotation = zuv_scene::rotation_from_degrees(0, 90, 0);  // right axis becomes -z
    const auto camera = zuv_scene::spawn_named(w.world(), "camera", t);
    w.world().insert(camera, zuv_gamesys::Camera{});
    const Listener listener = find_listener(w.world());
    EXPECT_EQ(listener.position, (Vec3{5, 0, 0}));
    EXPECT_NEAR(listener.right.z, -1.0f, 1e-6f);
    // The source is one unit from the camera along its turned right axis: inside the minimum
    // distance, so at full volume, and panned fully right. Using the world's x axis instead would
    // give a pan of 0.
    const auto [volume, pan] = spatial_mix(spatial(Rolloff::Linear, 2, 10), {5, 0, -1}, listener);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_NEAR(pan, 0.85f, 1e-6f);
}

TEST(UpdateAudio, PlayOnStartAndPlayKeepTheVoiceId) {
    AudioWorld w;
    const auto looping = w.source(tone(true, true));
    const auto waiting = w.source(tone(false));
    w.run();
    EXPECT_TRUE(w.device->started);
    EXPECT_TRUE(w.playing(looping));
    EXPECT_FALSE(w.playing(waiting));
    const std::uint64_t id = w.audio().source_voices.at(looping);
    EXPECT_NE(id, 0u);

    // Moves the looping voice on, so that position 0 after the Play command proves a restart.
    w.device->pull(1000);
    w.push({SoundCommand::Play{looping}});
    w.push({SoundCommand::Play{waiting}});
    w.run();
    // Play on a source that already sounds restarts the voice it has; a new id would leave two
    // voices for one source.
    EXPECT_EQ(w.audio().source_voices.at(looping), id);
    EXPECT_EQ(w.audio().mixer().lock()->voices.at(id).position, 0.0);  // restarted
    EXPECT_TRUE(w.playing(waiting));
    EXPECT_EQ(w.voices(), 2u);

    w.push({SoundCommand::Stop{waiting}});
    w.push({SoundCommand::Stop{waiting}});  // nothing left to stop
    w.run();
    EXPECT_FALSE(w.playing(waiting));
    EXPECT_EQ(w.voices(), 1u);
}

TEST(UpdateAudio, InactiveOrSwitchedOffEntitiesLoseTheirVoice) {
    AudioWorld w;
    const auto hidden = w.source(tone(true, true));
    const auto muted = w.source(tone(true, true));
    const auto removed = w.source(tone(true, true));
    w.run();
    ASSERT_EQ(w.voices(), 3u);
    // Three ways for a source to drop out between frames: made inactive, its audio feature
    // switched off, or despawned. Each must end its voice and also leave source_voices, or the map
    // would keep an entry for an entity that is gone.
    w.world().insert(hidden, zuv_scene::Inactive{});
    zuv_gamesys::set_feature_disabled(w.world(), muted, "audio", true);
    w.world().despawn(removed);
    w.run();
    EXPECT_EQ(w.voices(), 0u);
    EXPECT_TRUE(w.audio().source_voices.empty());
    // Active again, it stays silent until played.
    w.world().remove<zuv_scene::Inactive>(hidden);
    w.run();
    EXPECT_FALSE(w.playing(hidden));
    // Only an explicit Play brings it back, although the source has play_on_start set.
    w.push({SoundCommand::Play{hidden}});
    w.run();
    EXPECT_TRUE(w.playing(hidden));
}

TEST(UpdateAudio, OneShotsAndStopAll) {
    AudioWorld w;
    const auto speaker = w.source(tone(false, true));
    w.run();
    SoundCommand::PlayClip clip;
    clip.clip = "sounds/tone.wav";
    // PlayClip names a clip and no entity, so its voice shows up in the mixer but not in
    // PlayingSounds.
    w.push({clip});
    // The commands of one frame act in the order they were pushed: Play, Stop, Play ends with the
    // speaker sounding, once.
    w.push({SoundCommand::Play{speaker}});
    w.push({SoundCommand::Stop{speaker}});
    w.push({SoundCommand::Play{speaker}});
    w.run();
    // One voice for the one-shot and one for the speaker.
    EXPECT_EQ(w.voices(), 2u);
    EXPECT_TRUE(w.playing(speaker));
    EXPECT_EQ(w.world().get_resource<zuv_gamesys::PlayingSounds>()->entities.size(), 1u);

    w.push({SoundCommand::Stop{speaker}});
    w.run();
    EXPECT_EQ(w.voices(), 1u);  // Stop cannot end the one-shot

    // StopAll reaches further than Stop: it ends the one-shot and the editor's preview as well,
    // though neither belongs to a source.
    ASSERT_TRUE(w.audio().play_preview(w.project.files(), "sounds/tone.wav", 1.0f, 1.0f));
    w.push({SoundCommand::StopAll{}});
    w.run();
    EXPECT_EQ(w.voices(), 0u);
    EXPECT_FALSE(w.audio().is_previewing());
}

TEST(UpdateAudio, LoadFailuresGoToTheConsole) {
    AudioWorld w;
    w.project.write("sounds/bad.wav", "RIFF....WAVEjunk");
    AudioSource bad = tone(true);
    bad.clip = "sounds/bad.wav";
    w.source(bad);
    // Two sources share the broken clip, to show that the full reason is reported once per clip
    // and not once per source.
    w.source(bad);
    w.run();  // the preload says why, once; the starts say it failed
    SoundCommand::PlayClip clip;
    clip.clip = "sounds/bad.wav";
    w.push({clip});
    w.run();
    const auto& lines = w.world().get_resource<zuv_core::Console>()->lines();
    // Four lines: one from the preload with the reason, one for each of the two failed starts, and
    // one for the PlayClip in the second frame.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].source, "audio");
    EXPECT_EQ(lines[0].level, zuv_core::ConsoleLevel::Error);
    EXPECT_TRUE(lines[0].text.starts_with("sounds/bad.wav: unsupported or damaged sound file: "))
        << lines[0].text;
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].text, "sounds/bad.wav couldn't be played");
}

// With no output device the first frame still reads and decodes every clip
// the Audio Sources name, and a clip that fails says why.
TEST(UpdateAudio, WithoutADeviceTheFirstFrameDecodesAndExplains) {
    AudioWorld w(false);
    w.project.write("sounds/bad.wav", "RIFF....WAVEjunk");
    w.project.write("sounds/readme.txt", "not a sound");
    w.project.write("sounds/empty.ogg", "");
    w.project.write("sounds/bad.opus", "OggS junk");
    // Each clip is paired with the start of the console line it should cause; an empty string
    // means that no line is expected.
    const std::pair<std::string, std::string> clips[] = {
        {"sounds/tone.wav", ""},
        {"sounds/missing.wav",
         "sounds/missing.wav: reading sounds/missing.wav: No such file or directory"},
        {"sounds/readme.txt",
         "sounds/readme.txt: not a known sound format (the engine reads .wav, .mp3, .ogg, .oga, "
         ".opus, .flac, .aac and .m4a): unsupported or damaged sound file: "},
        // Ogg Opus is read, so its extension is known: the content is to blame.
        {"sounds/bad.opus", "sounds/bad.opus: unsupported or damaged sound file: "},
        {"sounds/bad.wav", "sounds/bad.wav: unsupported or damaged sound file: "},
        {"sounds/empty.ogg", "sounds/empty.ogg: unsupported or damaged sound file: "},
    };
    for (const auto& [clip, reason] : clips) {
        // These sources do not play on start, so whatever reaches the console comes from the
        // preload alone.
        AudioSource s = tone();
        s.clip = clip;
        w.source(s);
    }
    w.run();
    EXPECT_FALSE(w.audio().output_open());
    const auto& lines = w.world().get_resource<zuv_core::Console>()->lines();
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.text);
    // Lines and reasons are both sorted, so the test does not depend on the order in which clips
    // are decoded. Each text begins with its clip's name, which makes equal indexes match up.
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> reasons;
    for (const auto& [clip, reason] : clips)
        if (!reason.empty()) reasons.push_back(reason);
    std::sort(reasons.begin(), reasons.end());
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(texts.size(), reasons.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(texts[i].starts_with(reasons[i])) << texts[i] << "\n" << reasons[i];
    // The good clip was decoded then: gone from the disk, it still plays.
    std::filesystem::remove(w.project.root() / "sounds/tone.wav");
    EXPECT_TRUE(w.audio().load_sound(w.project.files(), "sounds/tone.wav"));
}

TEST(UpdateAudio, LateSourcesAndFarAwaySources) {
    AudioWorld w;
    AudioSource far = tone(true, true);
    far.spatial = true;
    far.max_distance = 5.0f;
    // Fifty units away with a maximum distance of 5, so its gain is zero. It must keep its voice
    // all the same, or it could not be heard on coming closer.
    const auto distant = w.source(far, {0, 0, -50});
    w.run();
    EXPECT_TRUE(w.playing(distant));  // silent, but playing
    // The distant source has the only voice here, so begin() is that voice.
    EXPECT_EQ(w.audio().mixer().lock()->voices.begin()->second.target_gain, (Gains{0.0f, 0.0f}));
    const auto late = w.source(tone(true, true));
    w.run();
    EXPECT_FALSE(w.playing(late));  // play-on-start acts on the first frame only
    // This clip was never tried before, so the one-shot itself reports the full reason instead of
    // the short "couldn't be played".
    SoundCommand::PlayClip clip;
    clip.clip = "sounds/missing.wav";
    w.push({clip});
    w.run();
    const auto& lines = w.world().get_resource<zuv_core::Console>()->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].text.starts_with("sounds/missing.wav: reading sounds/missing.wav"))
        << lines[0].text;
}

// Without a device the null output still plays sounds to their end, so a
// finished source leaves PlayingSounds and one-shots do not pile up. It
// plays them by the game's clock: a slow start-up frame, held to a quarter
// second of game time, does not use up the sound.
TEST(UpdateAudio, SoundsEndWithoutADeviceByTheGamesClock) {
    AudioWorld w(false);  // the null output's free pace is 20 times real time
    // Outside play the wall clock times the editor's previews.
    const auto preview_ends = [&] {
        if (!w.audio().play_preview(w.project.files(), "sounds/tone.wav", 1.0f, 1.0f)) return false;
        for (int i = 0; i < 500 && w.audio().is_previewing(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return !w.audio().is_previewing();
    };
    EXPECT_TRUE(preview_ends());

    const auto speaker = w.source(tone(true));
    SoundCommand::PlayClip clip;
    clip.clip = "sounds/tone.wav";  // 0.1 s
    w.push({clip});
    w.run();
    EXPECT_FALSE(w.audio().output_open());
    EXPECT_TRUE(w.audio().null_output_running());
    // A second of sound at the free pace.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Plays one frame that lasts the given game time, the only thing that should move the sounds
    // along now.
    const auto frame = [&](float seconds) {
        w.world().resource_mut<zuv_core::Time>()->raw_delta = seconds;
        w.run();
    };
    // Half of the 0.1 s clip is used up, so both voices remain.
    frame(0.05f);
    EXPECT_TRUE(w.playing(speaker));
    EXPECT_EQ(w.voices(), 2u);
    // A frame of no length must not advance anything, however much real time has passed.
    frame(0.0f);
    EXPECT_TRUE(w.playing(speaker));
    // 0.05 + 0 + 0.06 = 0.11 s, just past the clip's 0.1 s: the source leaves PlayingSounds and
    // the one-shot's voice goes too.
    frame(0.06f);
    EXPECT_FALSE(w.playing(speaker));
    EXPECT_EQ(w.voices(), 0u);

    // Ending play hands the null output back to the wall clock; otherwise this preview would wait
    // for frames that no longer come.
    Audio::stop_game_sounds(w.world());
    EXPECT_TRUE(preview_ends());
}

TEST(StopGameSounds, ClearsTheGameButNotOneShots) {
    AudioWorld w;
    const auto speaker = w.source(tone(true, true));
    SoundCommand::PlayClip clip;
    clip.clip = "sounds/tone.wav";
    w.push({clip});
    w.run();
    // Queued but never run: stop_game_sounds must throw the queue away, not carry it out. Had
    // StopAll acted, the one-shot would be gone and the voice count below would be 0.
    w.push({SoundCommand::StopAll{}});
    Audio::stop_game_sounds(w.world());
    EXPECT_FALSE(w.playing(speaker));
    EXPECT_TRUE(w.world().get_resource<zuv_gamesys::SoundCommands>()->commands.empty());
    EXPECT_EQ(w.voices(), 1u);  // the one-shot runs out by itself
    // Clearing started is what lets the next run() count as a first frame again.
    EXPECT_FALSE(w.audio().started);
    w.run();  // the next play starts the play-on-start sources again
    EXPECT_TRUE(w.playing(speaker));
}

}  // namespace
}  // namespace zuv_audio
