/*
 * Runs VideoPreview against a fake FFmpeg shell script and, in the last test, against the ffmpeg
 * on PATH. The fixture makes one real JPEG, and bundle() installs the script where start_from
 * looks for a bundled decoder. The script leaves its arguments in picture.args or sound.args,
 * which the tests compare with the lists built by the zuv_preview functions. Frames and sound come
 * from reader threads, so the tests poll for them with a bounded number of short sleeps. SetUp
 * itself needs a working ffmpeg.
 */
#include "zuv_editor_assets/video_preview.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "fake_programs.hpp"
#include "zuv_preview/video.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zuv_editor_test::TempFolder;

// The arguments a fake decoder got, one per line, by what it decoded.
std::vector<std::string> lines_of(const TempFolder& folder, std::string_view name) {
    std::vector<std::string> lines;
    std::string text = folder.read(std::string(name) + ".args");
    // A newline at the very end adds no empty entry. If the last line has none, find gives npos,
    // substr clamps the length and the loop ends.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The fake records $0 ahead of its arguments, so an expected list needs the program in front
// before it can be compared with lines_of().
std::vector<std::string> with(std::string program, std::vector<std::string> rest) {
    rest.insert(rest.begin(), std::move(program));
    return rest;
}

class VideoPreviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        video = folder.write("media/clip.mp4", "not read by the fakes");
        // One real JPEG for the fake picture decoder to repeat.
        auto made = run_process(
            {.arguments = {"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                           "color=red:s=64x36", "-frames:v", "1", (folder / "frame.jpg").string()},
             .errors = Stdio::null});
        ASSERT_TRUE(made && made->status.success());
    }

    // A fake FFmpeg at ffmpeg/ffmpeg under the folder: it records its
    // arguments and writes a stray byte and two pictures, or 4096 bytes of
    // sound.
    void bundle(std::string_view extra = "") {
        // The argument 0:a:0 marks a sound run; without it the run counts as a picture run.
        // Arguments are recorded before `extra` runs and before any output, so a test that holds a
        // frame can already read picture.args. `extra` is shell text set right before the "if", so
        // it must end with a newline. The stray x means the first picture does not begin at the
        // first byte.
        const fs::path program = folder.write(
            "editor/ffmpeg/ffmpeg",
            "#!/bin/sh\nkind=picture\nfor a in \"$@\"; do [ \"$a\" = 0:a:0 ] && kind=sound; done\n"
            "dir='" +
                folder.path().string() +
                "'\n"
                "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/$kind.args\"\n" +
                std::string(extra) +
                "if [ $kind = picture ]; then printf 'x'; cat \"$dir/frame.jpg\" "
                "\"$dir/frame.jpg\";"
                " else head -c 4096 /dev/zero; fi\n");
        // The script is started directly through its #! line, which needs execute permission.
        fs::permissions(program, fs::perms::owner_all);
    }

    fs::path editor() const { return folder / "editor"; }

    TempFolder folder;
    fs::path video;
};

// Collects frames until the picture process has ended and at least one frame is in: the process
// can exit before the reader has decoded its output. Callers can therefore expect one frame but
// not both. After 1000 rounds of 5 ms, about five seconds, it gives up, so callers check that
// `frames` is not empty.
void drain(VideoPreview& preview, std::vector<zuv_resource::Image>& frames) {
    for (int i = 0; i < 1000; ++i) {
        if (auto frame = preview.latest_frame()) frames.push_back(std::move(*frame));
        if (preview.video_process().poll() && !frames.empty()) return;
        std::this_thread::sleep_for(5ms);
    }
}

TEST_F(VideoPreviewTest, TheBundledDecoderGetsBothArgumentLists) {
    bundle();
    auto preview = VideoPreview::start_from(editor(), video, 44100);
    ASSERT_TRUE(preview) << preview.error().text();
    std::vector<zuv_resource::Image> frames;
    drain(**preview, frames);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].width, 64u);
    ASSERT_NE((*preview)->sound_process(), nullptr);
    (*preview)->sound_process()->wait();
    const std::string program = (editor() / "ffmpeg" / "ffmpeg").string();
    EXPECT_EQ(lines_of(folder, "picture"),
              with(program, zuv_preview::ffmpeg_picture_arguments(video.string())));
    EXPECT_EQ(lines_of(folder, "sound"),
              with(program, zuv_preview::ffmpeg_sound_arguments(video.string(), 44100)));
    auto sound = (*preview)->take_sound();
    ASSERT_TRUE(sound);
    // The fake's 4096 bytes make 2048 samples of two bytes each. The reader may still be passing
    // them on after the process has ended, so an empty channel is tried again, for about a second
    // at most.
    std::size_t samples = 0;
    for (int i = 0; i < 200 && samples < 2048; ++i) {
        auto got = sound->try_receive();
        if (auto* chunk = std::get_if<zuv_audio::SampleChunk>(&got)) {
            EXPECT_LE(chunk->size(), 2048u);
            samples += chunk->size();
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    EXPECT_EQ(samples, 2048u);
}

TEST_F(VideoPreviewTest, NoSampleRateStartsOnlyThePicture) {
    bundle();
    auto preview = VideoPreview::start_from(editor(), video, std::nullopt);
    ASSERT_TRUE(preview) << preview.error().text();
    (*preview)->video_process().wait();
    EXPECT_EQ((*preview)->sound_process(), nullptr);
    EXPECT_FALSE((*preview)->take_sound());
    // The fake writes this file in a sound run only.
    EXPECT_FALSE(fs::exists(folder / "sound.args"));
}

TEST_F(VideoPreviewTest, FallbacksAndTheirErrors) {
    {
        // A bundled file that cannot run stops the search.
        folder.write("editor/ffmpeg/ffmpeg", "not a program");
        auto preview = VideoPreview::start_from(editor(), video, std::nullopt);
        ASSERT_FALSE(preview);
        EXPECT_EQ(preview.error().contexts().front(), "Starting bundled FFmpeg");
        // The file has to go, because the next block creates a folder at the same path.
        fs::remove_all(folder / "editor");
    }
    {
        // A folder where the program would be counts as absent; with
        // nothing on PATH the search ends there.
        fs::create_directories(folder / "editor/ffmpeg/ffmpeg");
        // Copied, since setenv may invalidate the text getenv points to. The old value is restored
        // before the assertions: a failed ASSERT returns at once and would leave later tests with
        // an empty PATH.
        const std::string old_path = std::getenv("PATH");
        ::setenv("PATH", "", 1);
        auto preview = VideoPreview::start_from(editor(), video, std::nullopt);
        ::setenv("PATH", old_path.c_str(), 1);
        ASSERT_FALSE(preview);
        EXPECT_EQ(preview.error().contexts().front(),
                  "Video previews require GStreamer or FFmpeg for unpackaged builds");
    }
}

TEST_F(VideoPreviewTest, DroppingARunningPreviewLeavesNoChild) {
    // The sleep keeps both fakes running until the preview is reset.
    bundle("sleep 30\n");
    auto preview = VideoPreview::start_from(editor(), video, 44100);
    ASSERT_TRUE(preview) << preview.error().text();
    // The ids are taken now because reset() destroys the Process objects.
    const pid_t picture = (*preview)->video_process().id();
    const pid_t sound = (*preview)->sound_process()->id();
    preview->reset();
    // Signal 0 only asks whether the process exists, and it still succeeds for a child that has
    // ended but was not waited for. Failure here shows that the destructor also reaped both.
    EXPECT_NE(::kill(picture, 0), 0);
    EXPECT_NE(::kill(sound, 0), 0);
}

TEST_F(VideoPreviewTest, DebiansFfmpegDecodesARealClip) {
    const fs::path clip = folder / "real.mp4";
    auto made =
        run_process({.arguments = {"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                   "testsrc=size=320x240:rate=30:duration=2", "-f", "lavfi", "-i",
                                   "sine=duration=2", "-shortest", clip.string()},
                     .errors = Stdio::null});
    ASSERT_TRUE(made && made->status.success());
    // No folder means no bundled decoder. Sound comes only with FFmpeg, so this test needs a
    // machine without gst-launch-1.0, which would be tried before the ffmpeg on PATH.
    auto preview = VideoPreview::start_from(std::nullopt, fs::canonical(clip), 48000);
    ASSERT_TRUE(preview) << preview.error().text();
    auto sound = (*preview)->take_sound();
    ASSERT_TRUE(sound);
    std::vector<zuv_resource::Image> frames;
    std::size_t samples = 0;
    // Both channels are emptied in each round, until both processes have ended or about six
    // seconds of sleeping have passed.
    for (int i = 0; i < 1200; ++i) {
        if (auto frame = (*preview)->latest_frame()) frames.push_back(std::move(*frame));
        for (;;) {
            auto got = sound->try_receive();
            auto* chunk = std::get_if<zuv_audio::SampleChunk>(&got);
            if (!chunk) break;
            EXPECT_LE(chunk->size(), 2048u);
            samples += chunk->size();
        }
        if ((*preview)->video_process().poll() && (*preview)->sound_process()->poll()) break;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(frames.empty());
    // The 320x240 source arrives as 640x360 with four bytes a pixel, so 921600 bytes a frame.
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.width, 640u);
        EXPECT_EQ(frame.height, 360u);
        EXPECT_EQ(frame.pixels.size(), 640u * 360u * 4u);
    }
    EXPECT_GT(samples, 48000u);  // most of two seconds of stereo
}

}  // namespace
}  // namespace zuv_editor
