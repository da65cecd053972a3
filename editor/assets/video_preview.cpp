/*
 * Plays a video through outside decoder processes. start_from picks the picture decoder, adds a
 * second process for the sound when that decoder is FFmpeg and a sample rate was given, and gives
 * each output pipe to a detached thread. Those threads cut the bytes into images and sample chunks
 * and send them into channels whose receivers the preview holds. They own their pipe and sender
 * and touch no member, so they may outlive the preview.
 */
#include "zuv_editor_assets/video_preview.hpp"

#include <array>
#include <system_error>
#include <thread>
#include <utility>

#include "zuv_base/fatal.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_preview/video.hpp"
#include "zuv_resource/image.hpp"

namespace zuv_editor {

namespace {

// Bounds the decoded frames waiting for latest_frame(), each of which holds its full pixel data.
constexpr std::size_t kFrameQueue = 2;
constexpr std::size_t kPictureRead = 8192;

// Output is the one pipe, the one the readers take. Errors are discarded because nobody reads
// them, and an unread pipe could fill up and block the decoder.
ProcessOptions decoder_options(std::vector<std::string> arguments) {
    return ProcessOptions{.arguments = std::move(arguments),
                          .input = Stdio::null,
                          .output = Stdio::pipe,
                          .errors = Stdio::null};
}

std::vector<std::string> with_program(std::string program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::move(program));
    return arguments;
}

// JPEG images off the picture pipe, decoded here so the UI thread only
// uploads them; ends on the pipe's end or when nobody takes frames.
void read_frames(PipeReader pipe, zuv_base::Channel<zuv_resource::Image>::Sender frames) {
    // Kept across reads, since a JPEG may begin in one read and end in a later one, and one read
    // may complete several.
    zuv_preview::JpegSplitter splitter;
    std::array<std::uint8_t, kPictureRead> chunk{};
    std::vector<std::vector<std::uint8_t>> images;
    for (;;) {
        auto n = pipe.read(chunk.data(), chunk.size());
        // A failed read and the pipe's end are treated alike: returning destroys the pipe and the
        // sender.
        if (!n || *n == 0) return;
        splitter.feed(std::span<const std::uint8_t>(chunk.data(), *n), images);
        for (const auto& jpeg : images) {
            auto image = zuv_resource::decode_image(jpeg, "jpg");
            if (!image) continue;  // a damaged picture is skipped
            if (!frames.send(std::move(*image))) return;
        }
        images.clear();
    }
}

// Stereo samples off the sound pipe, in chunks of at most 2048 samples.
void read_pcm(PipeReader pipe, zuv_audio::ChunkSender sound) {
    zuv_preview::PcmSplitter splitter;
    std::array<std::uint8_t, zuv_preview::kPcmReadSize> chunk{};
    for (;;) {
        // The splitter's room, not the array's size, limits each read.
        auto n = pipe.read(chunk.data(), splitter.room());
        if (!n || *n == 0) return;
        std::vector<float> samples = splitter.feed(std::span<const std::uint8_t>(chunk.data(), *n));
        // A read can be too short to complete any samples; nothing is sent then.
        if (!samples.empty()) sound.send(std::move(samples));
    }
}

// The folder of the running program, from Linux's /proc link: /opt/zuv/editor gives /opt/zuv. On
// failure the result is empty, and start_from then skips the bundled decoder.
std::optional<std::filesystem::path> editor_folder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !self.has_parent_path()) return std::nullopt;
    return self.parent_path();
}

}  // namespace

zuv_base::Result<Process> start_video_decoder(const std::string& program,
                                              const std::filesystem::path& video) {
    return Process::spawn(decoder_options(
        with_program(program, zuv_preview::ffmpeg_picture_arguments(video.string()))));
}

zuv_base::Result<std::unique_ptr<VideoPreview>> VideoPreview::start(
    const std::filesystem::path& video, std::optional<std::uint32_t> sample_rate) {
    return start_from(editor_folder(), video, sample_rate);
}

// Failure counts differently for each decoder. A bundled FFmpeg that does not start ends the
// search with an error, a GStreamer that does not start is passed over, and the FFmpeg on PATH
// comes last, so its error is returned. The path check compares text: /a/../b.mp4 normalises to
// /b.mp4, differs, and is fatal.
zuv_base::Result<std::unique_ptr<VideoPreview>> VideoPreview::start_from(
    const std::optional<std::filesystem::path>& folder, const std::filesystem::path& video,
    std::optional<std::uint32_t> sample_rate) {
    // Only a file the preview resolved inside the project is handed to a
    // decoder: never an option-like or relative text.
    if (!video.is_absolute() || video != video.lexically_normal())
        zuv_base::fatal("a video preview of a path that is not canonical: {}", video.string());

    // `ffmpeg` names the program that decodes the picture, to be used again for the sound. It
    // stays empty after GStreamer, which therefore plays without sound.
    std::optional<Process> picture;
    std::optional<std::string> ffmpeg;
    if (folder) {
        const std::filesystem::path bundled = *folder / "ffmpeg" / "ffmpeg";
        std::error_code ec;
        // With an error code this returns false instead of throwing, so a missing file or a folder
        // leads on to the next decoder.
        if (std::filesystem::is_regular_file(bundled, ec)) {
            auto started = start_video_decoder(bundled.string(), video);
            if (!started)
                return std::unexpected(
                    std::move(started.error()).with_context("Starting bundled FFmpeg"));
            picture.emplace(std::move(*started));
            ffmpeg = bundled.string();
        }
    }
    if (!picture && zuv_base::is_valid_utf8(video.string()) && find_program("gst-launch-1.0")) {
        auto started = Process::spawn(decoder_options(
            with_program("gst-launch-1.0", zuv_preview::gstreamer_arguments(video.string()))));
        if (started) picture.emplace(std::move(*started));
    }
    if (!picture) {
        auto started = start_video_decoder("ffmpeg", video);
        if (!started)
            return std::unexpected(
                std::move(started.error())
                    .with_context(
                        "Video previews require GStreamer or FFmpeg for unpackaged builds"));
        picture.emplace(std::move(*started));
        ffmpeg = "ffmpeg";
    }

    std::optional<Process> sound;
    if (ffmpeg && sample_rate) {
        auto started = Process::spawn(decoder_options(with_program(
            *ffmpeg, zuv_preview::ffmpeg_sound_arguments(video.string(), *sample_rate))));
        if (started) sound.emplace(std::move(*started));  // else silent
    }

    // The preview owns the processes before any thread starts. If a std::thread constructor
    // throws, the return below destroys the preview, and its destructor stops the decoders.
    std::unique_ptr<VideoPreview> preview(new VideoPreview(std::move(*picture), std::move(sound)));
    try {
        if (preview->sound_) {
            auto chunks = zuv_audio::make_chunk_channel();
            if (auto pipe = preview->sound_->take_pipe(Stream::output)) {
                std::thread(read_pcm, std::move(*pipe), std::move(chunks.sender)).detach();
                preview->sound_chunks_.emplace(std::move(chunks.receiver));
            }
        }
        auto [sender, receiver] = FrameChannel::make(kFrameQueue);
        if (auto pipe = preview->video_.take_pipe(Stream::output))
            std::thread(read_frames, std::move(*pipe), std::move(sender)).detach();
        preview->frames_.emplace(std::move(receiver));
    } catch (const std::system_error& e) {
        return zuv_base::fail("Starting the video preview's readers: {}", e.what());
    }
    return preview;
}

VideoPreview::VideoPreview(Process video, std::optional<Process> sound)
    : video_(std::move(video)), sound_(std::move(sound)) {}

// Each process is killed before it is waited for, as waiting on a running decoder would last until
// it ended by itself. The waits leave no zombie behind.
VideoPreview::~VideoPreview() {
    video_.kill();
    if (sound_) {
        sound_->kill();
        sound_->wait();
    }
    video_.wait();
}

// Empties the channel without waiting: with frames A and B queued it returns B, and with none
// queued it returns nothing.
std::optional<zuv_resource::Image> VideoPreview::latest_frame() {
    std::optional<zuv_resource::Image> newest;
    if (!frames_) return newest;
    while (auto frame = frames_->try_recv()) newest = std::move(frame);
    return newest;
}

}  // namespace zuv_editor
