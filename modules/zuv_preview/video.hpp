#pragma once
// The pure half of the video preview: the decoder programs' argument lists,
// the file URI handed to GStreamer, and the two splitters that turn the
// decoders' unframed output back into JPEG images and stereo samples. The
// editor starts and owns the processes; nothing here touches one, so every
// piece runs on any thread and is tested without a decoder.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuv_preview {

// The picture, every frame, arrives at this size from FFmpeg.
inline constexpr std::uint32_t kVideoFrameWidth = 640;
inline constexpr std::uint32_t kVideoFrameHeight = 360;
// A damaged stream never grows an image buffer past this.
inline constexpr std::size_t kJpegImageLimit = 4'194'304;  // 4 MiB
// One sound read: whole stereo frames of 16-bit samples.
inline constexpr std::size_t kPcmReadSize = 4096;

// FFmpeg's arguments after the program for the picture: MJPEG images of the
// first video stream at 640 × 360 and 24 frames a second on standard output.
std::vector<std::string> ffmpeg_picture_arguments(std::string_view video_path);
// FFmpeg's arguments after the program for the sound: the first audio
// stream as raw signed 16-bit little-endian stereo at `sample_rate`.
std::vector<std::string> ffmpeg_sound_arguments(std::string_view video_path,
                                                std::uint32_t sample_rate);

// The file URI of a path for GStreamer. Every byte outside
// [A-Za-z0-9-._~:/] is percent-encoded (a backslash becomes "/"), so a file
// name can never add elements to the pipeline it is part of.
std::string file_uri(std::string_view path);
// gst-launch-1.0's arguments after the program: a playbin whose video sink
// writes 640 × 360 JPEG images to standard output in real time.
std::vector<std::string> gstreamer_arguments(std::string_view video_path);

// Cuts a byte stream into JPEG images between start (FF D8) and end (FF D9)
// markers. Bytes outside a pair are skipped; a start marker inside an
// unfinished image does not restart it; an image longer than 4 MiB, end
// marker and all, is dropped. The byte before each chunk carries over.
class JpegSplitter {
  public:
    // Appends each image completed by `bytes` to `images`.
    void feed(std::span<const std::uint8_t> bytes, std::vector<std::vector<std::uint8_t>>& images);

  private:
    std::vector<std::uint8_t> image_;
    std::uint8_t previous_ = 0;
};

// Signed 16-bit little-endian samples to floats v / 32768, in order. An odd
// last byte is ignored.
std::vector<float> pcm_to_samples(std::span<const std::uint8_t> bytes);

// Cuts raw stereo PCM into whole frames of 4 bytes, keeping the 0 to 3
// bytes of an unfinished frame for the next chunk.
class PcmSplitter {
  public:
    // How many bytes the next read may bring so that a chunk stays within
    // 4096 bytes (2048 samples).
    std::size_t room() const { return kPcmReadSize - carry_.size(); }
    // The samples of every frame `bytes` completes; empty when none is.
    std::vector<float> feed(std::span<const std::uint8_t> bytes);

  private:
    std::vector<std::uint8_t> carry_;
};

}  // namespace zuv_preview
