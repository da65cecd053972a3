#pragma once
// A video asset played in the Preview: an outside decoder program (FFmpeg
// beside the editor, else GStreamer, else FFmpeg on PATH) started through
// the process layer, its JPEG pictures and PCM sound read by two detached
// reader threads into channels. The owner takes the newest frame each UI
// frame, hands the sound to the mixer and polls the processes for their
// end; dropping the preview stops everything. Main thread only, apart from
// the readers, which touch only their pipe and their channel's sender.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuv_audio/channel.hpp"
#include "zuv_base/channel.hpp"
#include "zuv_base/error.hpp"
#include "zuv_editor_platform/process.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor {

// Starts FFmpeg (`program`, a path or a name on PATH) decoding the picture
// of `video` into MJPEG on its standard output.
zuv_base::Result<Process> start_video_decoder(const std::string& program,
                                              const std::filesystem::path& video);

class VideoPreview {
  public:
    // `video` canonical and absolute (an asset the preview resolved inside
    // the project); `sample_rate` none decodes no sound.
    static zuv_base::Result<std::unique_ptr<VideoPreview>> start(
        const std::filesystem::path& video, std::optional<std::uint32_t> sample_rate);
    // The same with the bundled decoder looked for in `editor_folder`
    // ("ffmpeg/ffmpeg" there); none looks nowhere.
    static zuv_base::Result<std::unique_ptr<VideoPreview>> start_from(
        const std::optional<std::filesystem::path>& editor_folder,
        const std::filesystem::path& video, std::optional<std::uint32_t> sample_rate);

    VideoPreview(const VideoPreview&) = delete;
    VideoPreview& operator=(const VideoPreview&) = delete;
    // Kills the picture process, kills and reaps the sound process, then
    // reaps the picture process.
    ~VideoPreview();

    // The newest frame decoded since the last call (older ones dropped).
    std::optional<zuv_resource::Image> latest_frame();
    Process& video_process() { return video_; }
    Process* sound_process() { return sound_ ? &*sound_ : nullptr; }
    // The sound stream for the mixer, once; none without sound.
    std::optional<zuv_audio::ChunkReceiver> take_sound() {
        return std::exchange(sound_chunks_, {});
    }

  private:
    using FrameChannel = zuv_base::Channel<zuv_resource::Image>;
    VideoPreview(Process video, std::optional<Process> sound);

    Process video_;
    std::optional<Process> sound_;
    std::optional<FrameChannel::Receiver> frames_;
    std::optional<zuv_audio::ChunkReceiver> sound_chunks_;
};

}  // namespace zuv_editor
