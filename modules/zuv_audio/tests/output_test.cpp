/*
 * Drives the path from a SharedMixer to a device through a fake backend: open_output reads the
 * device's config, gives its rate to the mixer and starts it, and each pull on the fake then
 * returns mixed frames converted to the device's format. write_device_frames is also called
 * directly, for full-scale values and channel layouts that are easier to check without the mixer.
 * The last test replaces the device with NullOutput, which advances the mixer on its own. The
 * mixer is shared with the output, so the tests hold its lock only briefly.
 */
#include "zuv_audio/output.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "fake_backend.hpp"

namespace zuv_audio {
namespace {

using testing::FakeBackend;
using testing::FakeDevice;

// A mixer whose only voice holds (left, right) forever, at full gain.
std::shared_ptr<SharedMixer> steady(float left, float right) {
    // All 64 frames are equal, so interpolation and the loop's wrap return the same value at any
    // device rate. The guard from lock() is a temporary that dies with its statement, leaving the
    // mixer unlocked for the caller.
    auto shared = std::make_shared<SharedMixer>();
    auto sound = std::make_shared<Sound>();
    sound->frames.assign(64, {left, right});
    sound->sample_rate = 48000;
    shared->lock()->voices.emplace(1, Voice::start(sound, {1.0f, 1.0f}, 1.0f, true));
    return shared;
}

std::shared_ptr<FakeDevice> device(std::uint32_t rate, std::uint16_t channels,
                                   SampleFormat format) {
    auto d = std::make_shared<FakeDevice>();
    d->config = DeviceConfig{rate, channels, format};
    return d;
}

// Samples scale by 2^15 or 2^31: 0.5 becomes 16384 in I16, and -0.25 becomes -536870912 in I32.
// U16 is the I16 pattern with its top bit flipped, so 0.5 gives 49152 and -0.5 gives 16384.
TEST(OpenOutput, FormatsAndValues) {
    // Mixed values of ±1.0 are soft-clipped to ±0.9291 before conversion,
    // so the extremes are checked through DeviceFeed directly below.
    struct Case {
        SampleFormat format;
        float left, right;
        std::int64_t want_left, want_right;
    } cases[] = {
        {SampleFormat::I16, 0.5f, -0.5f, 16384, -16384},
        {SampleFormat::U16, 0.5f, -0.5f, 16384 ^ 0x8000, (-16384 & 0xFFFF) ^ 0x8000},
        {SampleFormat::I32, 0.5f, -0.25f, 1073741824, -536870912},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sample_format_name(c.format));
        auto d = device(44100, 2, c.format);
        FakeBackend backend(d);
        auto mixer = steady(c.left, c.right);
        auto stream = open_output(backend, mixer);
        ASSERT_TRUE(stream) << stream.error().text();
        EXPECT_EQ(stream->sample_rate, 44100u);
        EXPECT_TRUE(d->started);
        EXPECT_EQ(mixer->lock()->sample_rate, 44100u);
        // 64 bits hold the full range of all three sample types, so one pair of comparisons serves
        // them all.
        std::int64_t l = 0, r = 0;
        if (c.format == SampleFormat::I16) {
            // The argument counts frames, not samples; the first two values are the left and right
            // of frame 0.
            auto out = d->pull_as<std::int16_t>(4);
            l = out[0], r = out[1];
        } else if (c.format == SampleFormat::U16) {
            auto out = d->pull_as<std::uint16_t>(4);
            l = out[0], r = out[1];
        } else {
            auto out = d->pull_as<std::int32_t>(4);
            l = out[0], r = out[1];
        }
        EXPECT_EQ(l, c.want_left);
        EXPECT_EQ(r, c.want_right);
    }
}

// The device's rate reaches the mixer before the format is judged, so it stays at 22050 after the
// refusal, while the device is never started.
TEST(OpenOutput, UnsupportedFormatsKeepTheDeviceRate) {
    for (SampleFormat format : {SampleFormat::U8, SampleFormat::I8, SampleFormat::F64}) {
        auto d = device(22050, 2, format);
        FakeBackend backend(d);
        auto mixer = std::make_shared<SharedMixer>();
        auto stream = open_output(backend, mixer);
        ASSERT_FALSE(stream);
        EXPECT_EQ(stream.error().text(),
                  fmt::format("unsupported audio sample format {}", sample_format_name(format)));
        EXPECT_EQ(mixer->lock()->sample_rate, 22050u);
        EXPECT_FALSE(d->started);
    }
    auto none = std::make_shared<FakeDevice>();
    // Without a config there is no rate to copy, and the mixer keeps its default of 48000.
    none->config.reset();
    FakeBackend backend(none);
    auto mixer = std::make_shared<SharedMixer>();
    auto stream = open_output(backend, mixer);
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().text(), "no audio output device");
    EXPECT_EQ(mixer->lock()->sample_rate, 48000u);
}

// 1.0 scales to 32768, one past the largest I16, and must saturate at 32767 instead of wrapping to
// -32768. 0.99999 scales to about 32767.67 and must end there too. In U16 the same limits become
// 65535 and 0.
TEST(WriteDeviceFrames, ExtremesAndChannels) {
    struct Case {
        SampleFormat format;
        float x;
        std::int64_t want;
    } cases[] = {
        {SampleFormat::I16, 1.0f, 32767},      {SampleFormat::I16, -1.0f, -32768},
        {SampleFormat::I16, 0.99999f, 32767},  {SampleFormat::U16, 1.0f, 65535},
        {SampleFormat::U16, -1.0f, 0},         {SampleFormat::I32, -1.0f, -2147483647 - 1},
        {SampleFormat::I32, 1.0f, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", sample_format_name(c.format), c.x));
        const float stereo[] = {c.x, c.x};
        // One mono frame, so the buffer is exactly one sample of the format.
        std::vector<std::byte> out(sample_bytes(c.format));
        write_device_frames(stereo, 1, c.format, out);
        std::int64_t got = 0;
        if (c.format == SampleFormat::I16) {
            std::int16_t v;
            // Copying the bytes out avoids reading a byte buffer through a pointer to another
            // type.
            std::memcpy(&v, out.data(), 2);
            got = v;
        } else if (c.format == SampleFormat::U16) {
            std::uint16_t v;
            std::memcpy(&v, out.data(), 2);
            got = v;
        } else {
            std::int32_t v;
            std::memcpy(&v, out.data(), 4);
            got = v;
        }
        EXPECT_EQ(got, c.want);
    }

    // Six channels: L, R, then their mean; mono keeps the left only.
    const float stereo[] = {0.5f, -0.25f, 0.2f, 0.4f};
    // Two frames of six channels. The means are (0.5 - 0.25) / 2 = 0.125 and (0.2 + 0.4) / 2 =
    // 0.3, repeated in channels 2 to 5.
    std::vector<float> six(12);
    write_device_frames(stereo, 6, SampleFormat::F32, std::as_writable_bytes(std::span(six)));
    EXPECT_EQ(six, (std::vector<float>{0.5f, -0.25f, 0.125f, 0.125f, 0.125f, 0.125f, 0.2f, 0.4f,
                                       0.3f, 0.3f, 0.3f, 0.3f}));
    std::vector<float> mono(2);
    write_device_frames(stereo, 1, SampleFormat::F32, std::as_writable_bytes(std::span(mono)));
    EXPECT_EQ(mono, (std::vector<float>{0.5f, 0.2f}));
}

TEST(DeviceFeed, StereoF32IsTheMixAndAPoisonedMixerIsSilent) {
    auto d = device(48000, 2, SampleFormat::F32);
    FakeBackend backend(d);
    auto mixer = steady(0.25f, -0.5f);
    auto stream = open_output(backend, mixer);
    ASSERT_TRUE(stream);
    // Exact equality holds because the gain is 1, the levels are below the soft clip and F32 needs
    // no conversion.
    EXPECT_EQ(d->pull_as<float>(2), (std::vector<float>{0.25f, -0.5f, 0.25f, -0.5f}));

    // Throwing with the guard alive poisons the mixer under a running stream. The next pull must
    // still fill its whole buffer, two frames or four samples, with zeros and let no exception
    // out.
    EXPECT_THROW(
        {
            auto locked = mixer->lock();
            throw std::runtime_error("failed while held");
        },
        std::runtime_error);
    EXPECT_EQ(d->pull_as<float>(2), (std::vector<float>(4, 0.0f)));
    // Dropping the stream object is what closes the device.
    stream->stream.reset();
    EXPECT_TRUE(d->closed);
}

TEST(NullOutput, MixesAtItsPace) {
    auto mixer = std::make_shared<SharedMixer>();
    auto sound = std::make_shared<Sound>();
    sound->frames.assign(4800, {0.1f, 0.1f});  // 0.1 s
    sound->sample_rate = 48000;
    mixer->lock()->voices.emplace(3, Voice::start(sound, {1.0f, 1.0f}, 1.0f, false));
    {
        NullOutput output(mixer, {480, 20.0});
        // Nothing here pulls or calls mix, so the voice can end only if NullOutput does the
        // mixing. The guard in the condition is released before the sleep, otherwise the output
        // could not take the lock. The wait gives up after 500 sleeps of at least 2 ms, about a
        // second for 0.1 s of sound.
        for (int i = 0; i < 500 && mixer->lock()->ended.empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(mixer->lock()->ended, (std::vector<std::uint64_t>{3}));
    EXPECT_TRUE(mixer->lock()->voices.empty());
}

}  // namespace
}  // namespace zuv_audio
