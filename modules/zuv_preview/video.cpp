/*
 * Builds the command lines for the external decoders and cuts their raw output into usable units.
 * The argument functions only assemble strings; starting the program is left to the caller. On the
 * way back, JpegSplitter collects images between markers and PcmSplitter collects whole stereo
 * frames, which pcm_to_samples converts to floats. Both splitters accept chunks cut anywhere, so
 * each stream needs its own instance, fed in order.
 */
#include "zuv_preview/video.hpp"

#include <cstring>

#include <fmt/format.h>

namespace zuv_preview {

namespace {

// Scales to fit, then centres on black bars: an 800 x 600 video becomes 480 x 360 with (640 - 480)
// / 2 = 80 pixels on the left.
constexpr std::string_view kPictureFilter =
    "scale=640:360:force_original_aspect_ratio=decrease,pad=640:360:(ow-iw)/2:(oh-ih)/2,fps=24";
constexpr std::string_view kGstreamerSink =
    "videoconvert ! videoscale add-borders=true ! "
    "video/x-raw,width=640,height=360,pixel-aspect-ratio=1/1 ! jpegenc ! fdsink fd=1 sync=true";

// The percent sign is not in the set, so a literal % in a name becomes %25 and cannot pass for an
// escape.
bool uri_plain(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == ':' || c == '/';
}

}  // namespace

std::vector<std::string> ffmpeg_picture_arguments(std::string_view video_path) {
    // Options before -i apply to the input: -re paces reading at the video's own speed, and the
    // whitelist limits the protocols that input may open.
    return {"-nostdin",
            "-loglevel",
            "error",
            "-re",
            "-protocol_whitelist",
            "file,pipe",
            "-i",
            std::string(video_path),
            "-map",
            "0:v:0",
            "-an",
            "-vf",
            std::string(kPictureFilter),
            "-f",
            "image2pipe",
            "-c:v",
            "mjpeg",
            "pipe:1"};
}

std::vector<std::string> ffmpeg_sound_arguments(std::string_view video_path,
                                                std::uint32_t sample_rate) {
    // Two channels of 16 bits make the 4-byte frames that PcmSplitter cuts.
    return {"-nostdin",
            "-loglevel",
            "error",
            "-re",
            "-protocol_whitelist",
            "file,pipe",
            "-i",
            std::string(video_path),
            "-map",
            "0:a:0",
            "-vn",
            "-ac",
            "2",
            "-ar",
            fmt::format("{}", sample_rate),
            "-c:a",
            "pcm_s16le",
            "-f",
            "s16le",
            "pipe:1"};
}

std::string file_uri(std::string_view path) {
    // A path starting with a slash supplies the third one itself; a drive path such as C:/a needs
    // it added.
    std::string uri = path.starts_with('/') ? "file://" : "file:///";
    uri.reserve(uri.size() + path.size() * 3);
    for (const char ch : path) {
        // Where char is signed, a byte such as 0xC3 would be negative and not format as two hex
        // digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            uri += '/';
        } else if (uri_plain(c)) {
            uri += ch;
        } else {
            uri += fmt::format("%{:02X}", c);
        }
    }
    return uri;
}

std::vector<std::string> gstreamer_arguments(std::string_view video_path) {
    // -q keeps gst-launch's own messages off standard output, which carries the images.
    return {"-q", "playbin", "uri=" + file_uri(video_path),
            "video-sink=" + std::string(kGstreamerSink)};
}

void JpegSplitter::feed(std::span<const std::uint8_t> bytes,
                        std::vector<std::vector<std::uint8_t>>& images) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        // An empty buffer means no image has begun; a non-empty one always starts with the start
        // marker.
        if (image_.empty()) {
            // Searching: only a start marker begins an image.
            for (; i < n; ++i) {
                const std::uint8_t b = bytes[i];
                const bool start = previous_ == 0xFF && b == 0xD8;
                previous_ = b;
                if (start) {
                    // Both marker bytes are written out because the FF may have come with an
                    // earlier chunk.
                    image_.assign({0xFF, 0xD8});
                    ++i;
                    break;
                }
            }
            continue;
        }
        // Inside an image: find the end marker, or the byte that finds the
        // buffer full, and copy the run before it in one go.
        const std::size_t before = image_.size();
        for (std::size_t k = i; k < n; ++k) {
            const std::uint8_t b = bytes[k];
            const bool end = previous_ == 0xFF && b == 0xD9;
            previous_ = b;
            // An end marker one byte past the limit ends an image too long to keep.
            if (end && before + (k + 1 - i) <= kJpegImageLimit) {
                image_.insert(image_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                              bytes.begin() + static_cast<std::ptrdiff_t>(k + 1));
                images.push_back(std::move(image_));
                // A moved-from vector has no guaranteed content, so it is reset to return to
                // searching.
                image_ = {};
                i = k + 1;
                break;
            }
            // Byte k would push the image past the limit, so everything collected is dropped. The
            // search resumes after it and skips the image's remainder up to the next start marker.
            if (before + (k - i) >= kJpegImageLimit) {
                image_.clear();
                i = k + 1;
                break;
            }
            // The chunk ran out inside the image: keep the run and wait for the next call.
            if (k + 1 == n) {
                image_.insert(image_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                              bytes.end());
                i = n;
            }
        }
    }
}

std::vector<float> pcm_to_samples(std::span<const std::uint8_t> bytes) {
    std::vector<float> samples(bytes.size() / 2);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        // The low byte comes first: 00 80 makes 0x8000, which reads as -32768 and yields -1.0.
        const auto v = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
        samples[k] = static_cast<float>(v) / 32768.0f;
    }
    return samples;
}

std::vector<float> PcmSplitter::feed(std::span<const std::uint8_t> bytes) {
    carry_.insert(carry_.end(), bytes.begin(), bytes.end());
    // Rounds down to whole frames: 4095 bytes give 4092 and leave 3.
    const std::size_t whole = carry_.size() / 4 * 4;
    std::vector<float> samples =
        pcm_to_samples(std::span<const std::uint8_t>(carry_.data(), whole));
    // Comes after the conversion, which reads directly from carry_.
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(whole));
    return samples;
}

}  // namespace zuv_preview
