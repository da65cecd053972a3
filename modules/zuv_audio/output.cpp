/*
 * Turns the mixer's stereo floats into device bytes and drives that either from a real device or
 * from a clock. DeviceFeed::fill is the shared path: it mixes under the lock, then
 * write_device_frames converts the result after the lock is released. open_output connects a feed
 * to a backend's callback and must install it before the stream starts. NullOutput calls the same
 * fill from its own thread or from advance(), and follow_clock and run_free switch between the
 * two.
 */
#include "zuv_audio/output.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "zuv_base/log.hpp"

namespace zuv_audio {

namespace {

// Indexed by the enum's value, so the order must match SampleFormat.
constexpr std::array<std::string_view, 10> kFormatNames{"I8",  "I16", "I32", "I64", "U8",
                                                        "U16", "U32", "U64", "F32", "F64"};

// x × 2^31 toward zero, saturated.
std::int32_t to_i32(float x) {
    // Computed in double, where both 32-bit limits are exact. An input of 1.0 scales to
    // 2147483648, one past the largest value, and saturates; 0.5 gives 1073741824.
    const double scaled = std::trunc(static_cast<double>(x) * 2147483648.0);
    if (!(scaled > -2147483648.0)) return std::isnan(scaled) ? 0 : -2147483647 - 1;
    if (scaled > 2147483647.0) return 2147483647;
    return static_cast<std::int32_t>(scaled);
}

// x × 32768 toward zero, clamped.
std::int16_t to_i16(float x) {
    const float scaled = std::trunc(x * 32768.0f);
    // Tested before the clamp, which would let NaN through to an integer cast that is undefined
    // for it.
    if (std::isnan(scaled)) return 0;
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

template <typename T>
void put(std::span<std::byte> buffer, std::size_t index, T value) {
    // Copied bytewise because the device buffer need not be aligned for T. The index counts
    // samples, not bytes, and the caller keeps it in range.
    std::memcpy(buffer.data() + index * sizeof(T), &value, sizeof(T));
}

}  // namespace

std::string_view sample_format_name(SampleFormat format) {
    return kFormatNames[static_cast<std::size_t>(format)];
}

std::size_t sample_bytes(SampleFormat format) {
    switch (format) {
        case SampleFormat::F32:
        case SampleFormat::I32:
            return 4;
        case SampleFormat::I16:
        case SampleFormat::U16:
            return 2;
        default:
            // Zero is how open_output recognises a format to refuse, so a format added here also
            // needs its case in write_device_frames.
            return 0;
    }
}

void DeviceFeed::fill(std::span<std::byte> buffer) {
    const std::size_t bytes = std::max<std::size_t>(sample_bytes(format_), 1);
    const std::size_t samples = buffer.size() / bytes;
    const std::size_t ch = std::max<std::uint16_t>(channels_, 1);
    const std::size_t frames = samples / ch;
    // Two floats per frame whatever the device has: 1,200 bytes of six-channel I16 are 600
    // samples, 100 frames and 200 floats here.
    scratch_.resize(2 * frames);
    {
        std::optional<SharedMixer::Guard> mixer = mixer_->lock_for_output();
        if (!mixer) {
            std::fill(scratch_.begin(), scratch_.end(), 0.0f);
        } else {
            try {
                (*mixer)->mix(scratch_);
            } catch (...) {
                // Caught here, so the guard cannot see it pass.
                mixer->poison();
                // Releases the lock, so it has to follow poison(), which writes a flag the mutex
                // protects.
                mixer.reset();
                std::fill(scratch_.begin(), scratch_.end(), 0.0f);
            }
        }
    }
    // Bytes after the last whole frame are not written below: 10 bytes of I16 stereo hold two
    // frames, and the last two bytes keep this zero.
    std::fill(buffer.begin(), buffer.end(), std::byte{0});
    write_device_frames(scratch_, channels_, format_, buffer);
}

void write_device_frames(std::span<const float> stereo, std::uint16_t channels, SampleFormat format,
                         std::span<std::byte> buffer) {
    const std::size_t ch = std::max<std::uint16_t>(channels, 1);
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        const float left = stereo[2 * f];
        const float right = stereo[2 * f + 1];
        for (std::size_t c = 0; c < ch; ++c) {
            // With left 0.2 and right 0.6, a four-channel frame becomes 0.2, 0.6, 0.4, 0.4.
            const float x = c == 0 ? left : c == 1 ? right : (left + right) * 0.5f;
            const std::size_t at = f * ch + c;
            switch (format) {
                case SampleFormat::F32:
                    put(buffer, at, x);
                    break;
                case SampleFormat::I32:
                    put(buffer, at, to_i32(x));
                    break;
                case SampleFormat::I16:
                    put(buffer, at, to_i16(x));
                    break;
                case SampleFormat::U16:
                    // Flipping the top bit shifts the range up by 32768: -32768 becomes 0, 0
                    // becomes 32768 and 32767 becomes 65535.
                    put(buffer, at,
                        static_cast<std::uint16_t>(static_cast<std::uint16_t>(to_i16(x)) ^
                                                   0x8000u));
                    break;
                default:
                    break;
            }
        }
    }
}

zuv_base::Result<OutputStream> open_output(OutputBackend& backend,
                                           std::shared_ptr<SharedMixer> mixer) {
    // The feed is made once the configuration is known; the stream does not
    // call back before start().
    auto feed = std::make_shared<std::unique_ptr<DeviceFeed>>();
    auto opened = backend.open_default([feed](std::span<std::byte> buffer) {
        if (*feed) {
            (*feed)->fill(buffer);
        } else {
            std::fill(buffer.begin(), buffer.end(), std::byte{0});
        }
    });
    if (!opened) return std::unexpected(std::move(opened.error()));
    const DeviceConfig config = opened->config;
    mixer->lock()->sample_rate = config.sample_rate;
    if (sample_bytes(config.format) == 0)
        return zuv_base::fail("unsupported audio sample format {}",
                              sample_format_name(config.format));
    *feed = std::make_unique<DeviceFeed>(std::move(mixer), config.channels, config.format);
    if (auto started = opened->stream->start(); !started)
        return std::unexpected(std::move(started.error()));
    return OutputStream{std::move(opened->stream), config.sample_rate};
}

namespace {

constexpr double kNullOutputRate = 48000.0;

}  // namespace

NullOutput::NullOutput(std::shared_ptr<SharedMixer> mixer, NullOutputPace pace, bool follow_clock)
    : mixer_(std::move(mixer)), pace_(pace), feed_(mixer_, 2, SampleFormat::F32) {
    // With zero frames per buffer, the loop in advance() would never reduce what it owes.
    pace_.frames_per_buffer = std::max<std::uint32_t>(pace_.frames_per_buffer, 1);
    if (!(pace_.speed > 0.0)) pace_.speed = 1.0;
    buffer_.resize(static_cast<std::size_t>(pace_.frames_per_buffer) * 2 * sizeof(float));
    if (!follow_clock) start_thread();
}

void NullOutput::start_thread() {
    const std::uint32_t frames = pace_.frames_per_buffer;
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / kNullOutputRate / pace_.speed));
    // The thread has its own feed and buffer, so it shares nothing but the mixer with advance().
    thread_ = std::jthread([mixer = mixer_, frames, period](std::stop_token stop) {
        DeviceFeed feed(mixer, 2, SampleFormat::F32);
        std::vector<std::byte> buffer(static_cast<std::size_t>(frames) * 2 * sizeof(float));
        auto next = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            feed.fill(buffer);
            // Counted from the previous deadline rather than from now, so late wake-ups do not add
            // up; after a stall the missed buffers are mixed back to back.
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
}

// Assigning an empty jthread requests a stop and joins, which can take about one period because
// the sleep is not interrupted. Do not call this while holding the mixer's Guard: the thread may
// be waiting for that lock.
void NullOutput::follow_clock() {
    // Joining: the thread mixes nothing once this returns.
    thread_ = {};
}

void NullOutput::run_free() {
    if (!following_clock()) return;
    owed_frames_ = 0.0;
    start_thread();
}

void NullOutput::advance(double seconds) {
    follow_clock();
    if (!(seconds > 0.0)) return;
    owed_frames_ += seconds * kNullOutputRate;
    const std::size_t frame_bytes = 2 * sizeof(float);
    // 0.0101 seconds owes 484.8 frames: one buffer of 480, then one of 4, and about 0.8 stays for
    // the next call.
    while (owed_frames_ >= 1.0) {
        const auto frames = static_cast<std::size_t>(
            std::min(owed_frames_, static_cast<double>(pace_.frames_per_buffer)));
        feed_.fill(std::span<std::byte>(buffer_).first(frames * frame_bytes));
        owed_frames_ -= static_cast<double>(frames);
    }
}

}  // namespace zuv_audio
