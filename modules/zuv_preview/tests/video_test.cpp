/*
 * Pins down the pure pieces behind video preview by exact comparison, with no decoder process
 * started. Argument lists are compared whole, so a changed order fails as surely as a changed
 * value. The splitter tests feed hand-built byte streams, whole or cut at awkward places, because
 * both splitters carry state from one call to the next.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_preview/video.hpp"

namespace zuv_preview {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(VideoArguments, PictureAndSoundListsItemByItem) {
    const std::vector<std::string> picture = {
        "-nostdin",
        "-loglevel",
        "error",
        "-re",
        "-protocol_whitelist",
        "file,pipe",
        "-i",
        "/p/a b.mp4",
        "-map",
        "0:v:0",
        "-an",
        "-vf",
        "scale=640:360:force_original_aspect_ratio=decrease,pad=640:360:(ow-iw)/2:(oh-ih)/2,fps=24",
        "-f",
        "image2pipe",
        "-c:v",
        "mjpeg",
        "pipe:1"};
    EXPECT_EQ(ffmpeg_picture_arguments("/p/a b.mp4"), picture);
    // The space in the path shows that it travels as one list element, with no quoting added.
    const std::vector<std::string> sound = {
        "-nostdin",  "-loglevel", "error",      "-re",   "-protocol_whitelist",
        "file,pipe", "-i",        "/p/a b.mp4", "-map",  "0:a:0",
        "-vn",       "-ac",       "2",          "-ar",   "48000",
        "-c:a",      "pcm_s16le", "-f",         "s16le", "pipe:1"};
    EXPECT_EQ(ffmpeg_sound_arguments("/p/a b.mp4", 48000), sound);
}

TEST(VideoArguments, FileUriEncodesEveryByteOutsideTheSafeSet) {
    struct Case {
        std::string path;
        std::string uri;
    };
    // The first path holds a two-byte UTF-8 letter, which must come out as two escapes, %C3 and
    // %BC.
    const Case cases[] = {
        {"/home/u/\xC3\xBC.mp4", "file:///home/u/%C3%BC.mp4"},
        {"C:\\My Videos\\a b.mp4", "file:///C:/My%20Videos/a%20b.mp4"},
        // Pipeline syntax in a file name stays inside the URI.
        {"/v/x ! fakesink.mp4", "file:///v/x%20%21%20fakesink.mp4"},
        {"/v/a~b-c_d.e", "file:///v/a~b-c_d.e"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_uri(c.path), c.uri) << c.path;
    const std::vector<std::string> args = gstreamer_arguments("/v/a.mp4");
    // Fatal on a mismatch, because the checks below index into the list.
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[2], "uri=file:///v/a.mp4");
    EXPECT_EQ(args[3],
              "video-sink=videoconvert ! videoscale add-borders=true ! "
              "video/x-raw,width=640,height=360,pixel-aspect-ratio=1/1 ! jpegenc ! fdsink fd=1 "
              "sync=true");
}

// One splitter takes all the chunks in order, so an image may begin in one and end in another.
std::vector<Bytes> split(const std::vector<Bytes>& chunks) {
    JpegSplitter splitter;
    std::vector<Bytes> images;
    for (const Bytes& chunk : chunks) splitter.feed(chunk, images);
    return images;
}

TEST(JpegSplitter, FindsImagesBetweenMarkers) {
    const Bytes first = {0xFF, 0xD8, 1, 2, 0xFF, 0xD9};
    // The second start marker is plain content here, so the expected image still begins at the
    // first one.
    const Bytes nested = {0xFF, 0xD8, 7, 0xFF, 0xD8, 8, 0xFF, 0xD9};
    Bytes stream = {0x00};
    stream.insert(stream.end(), first.begin(), first.end());
    stream.push_back(0x42);
    stream.insert(stream.end(), nested.begin(), nested.end());
    EXPECT_EQ(split({stream}), (std::vector<Bytes>{first, nested}));
    // Markers cut between chunks are still found.
    EXPECT_EQ(split({{0x00, 0xFF}, {0xD8, 5, 0xFF}, {0xD9, 0xFF}}),
              (std::vector<Bytes>{{0xFF, 0xD8, 5, 0xFF, 0xD9}}));
}

TEST(JpegSplitter, DropsAnImagePastTheCap) {
    Bytes stream = {0xFF, 0xD8};
    // The size includes the start marker, and no end marker follows. The splitter gives up at the
    // cap, skips the remaining filler and must still find the next image.
    stream.resize(kJpegImageLimit + 10, 0x11);
    const Bytes next = {0xFF, 0xD8, 3, 0xFF, 0xD9};
    stream.insert(stream.end(), next.begin(), next.end());
    EXPECT_EQ(split({stream}), (std::vector<Bytes>{next}));
    // The same across many small chunks.
    std::vector<Bytes> chunks;
    for (std::size_t at = 0; at < stream.size(); at += 8192)
        chunks.emplace_back(
            stream.begin() + static_cast<std::ptrdiff_t>(at),
            stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + 8192)));
    EXPECT_EQ(split(chunks), (std::vector<Bytes>{next}));
}

TEST(JpegSplitter, KeepsAnImageOfTheCapAndDropsOneAByteLonger) {
    for (const std::size_t length : {kJpegImageLimit, kJpegImageLimit + 1}) {
        Bytes stream = {0xFF, 0xD8};
        // Leaves two bytes for the end marker, so the finished image is exactly `length` bytes
        // long.
        stream.resize(length - 2, 0x11);
        stream.insert(stream.end(), {0xFF, 0xD9});
        const auto images = split({stream});
        EXPECT_EQ(images.size(), length == kJpegImageLimit ? 1u : 0u) << length;
        for (const Bytes& image : images) EXPECT_LE(image.size(), kJpegImageLimit);
    }
}

TEST(PcmSplitter, KeepsUnfinishedFramesForTheNextRead) {
    PcmSplitter splitter;
    // 4095 bytes are 1023 whole frames (4092 bytes, 2046 samples) and 3 bytes over.
    Bytes first(4095, 0);
    first[0] = 0x00;
    first[1] = 0x80;  // -32768
    first[2] = 0xFF;
    first[3] = 0x7F;  // 32767
    const std::vector<float> a = splitter.feed(first);
    ASSERT_EQ(a.size(), 2046u);
    EXPECT_EQ(a[0], -1.0f);
    EXPECT_EQ(a[1], 32767.0f / 32768.0f);
    // The 3 carried bytes count against the 4096, leaving 4093.
    EXPECT_EQ(splitter.room(), 4093u);
    // The carried bytes 00 00 00 and this 0x40 make one frame: samples 0 and 0x4000, the latter
    // 0.5 as a float.
    const std::vector<float> b = splitter.feed(Bytes{0x40});
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1], static_cast<float>(0x4000) / 32768.0f);
    EXPECT_EQ(splitter.room(), 4096u);
}

}  // namespace
}  // namespace zuv_preview
