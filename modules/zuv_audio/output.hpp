#pragma once
// The audio output: the system's default device, fed by a data callback that
// mixes under the SharedMixer's lock and then maps the stereo mix onto the
// device's channels and sample format.
//
// The platform side is an OutputBackend (SDL's audio subsystem in the
// engine; tests give a fake). When no device opens, the audio resource runs
// a NullOutput instead, which calls the same data callback at 48,000 frames
// per second of a clock and discards the samples, so that sounds still end
// and their voices go away.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "zuv_audio/mixer.hpp"
#include "zuv_base/error.hpp"

namespace zuv_audio {

enum class SampleFormat : std::uint8_t { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };
std::string_view sample_format_name(SampleFormat format);
// Bytes per sample of the formats the callback can write (F32, I32, I16,
// U16); 0 for the others.
std::size_t sample_bytes(SampleFormat format);

struct DeviceConfig {
    std::uint32_t sample_rate = 48000;
    std::uint16_t channels = 2;
    SampleFormat format = SampleFormat::F32;
};

// The callback the platform calls with a device buffer in the stream's
// format, interleaved by channel.
using DeviceCallback = std::function<void(std::span<std::byte>)>;

// A stream the backend opened. It does not call the callback before
// start(); destroying it stops the stream.
class DeviceStream {
  public:
    virtual ~DeviceStream() = default;
    virtual zuv_base::Result<void> start() = 0;
};

struct OpenedDevice {
    DeviceConfig config;
    std::unique_ptr<DeviceStream> stream;
};

class OutputBackend {
  public:
    virtual ~OutputBackend() = default;
    // Opens the default output device in its default configuration, not
    // started yet. "no audio output device" when there is none.
    virtual zuv_base::Result<OpenedDevice> open_default(DeviceCallback callback) = 0;
};

// SDL2's audio subsystem: the default device asked for F32 stereo at 48 kHz,
// any change allowed, the format SDL obtained taken as the configuration.
std::shared_ptr<OutputBackend> sdl_backend();

// Writes stereo frames (interleaved L, R) to a device buffer of `channels`
// channels in `format`: channel 0 = L, 1 = R, every further one (L + R) / 2;
// F32 as is, I32 x 2^31 and I16 x 32768 toward zero and saturated, U16 the
// I16 value with its top bit flipped. `out` holds stereo.size() / 2 frames.
void write_device_frames(std::span<const float> stereo, std::uint16_t channels, SampleFormat format,
                         std::span<std::byte> out);

// The data callback's state: the mixer, the device's channels and format,
// and a scratch list reused from buffer to buffer.
class DeviceFeed {
  public:
    DeviceFeed(std::shared_ptr<SharedMixer> mixer, std::uint16_t channels, SampleFormat format)
        : mixer_(std::move(mixer)), channels_(channels), format_(format) {}

    // Fills one device buffer. A poisoned mixer gives silence.
    void fill(std::span<std::byte> buffer);

  private:
    std::shared_ptr<SharedMixer> mixer_;
    std::uint16_t channels_;
    SampleFormat format_;
    std::vector<float> scratch_;
};

// The started device stream; dropping it stops the stream.
struct OutputStream {
    std::unique_ptr<DeviceStream> stream;
    std::uint32_t sample_rate = 0;
};

// Opens the backend's default device: sets the mixer's rate to the device's
// before any sound plays, refuses formats the callback cannot write
// ("unsupported audio sample format {}"), then starts the stream.
zuv_base::Result<OutputStream> open_output(OutputBackend& backend,
                                           std::shared_ptr<SharedMixer> mixer);

// Paces the null output; tests run it faster than real time.
struct NullOutputPace {
    std::uint32_t frames_per_buffer = 480;
    // Real-time factor: 2.0 mixes two seconds of sound per second.
    double speed = 1.0;
};

// The mix played into nothing. Running free, a thread of ours mixes at the
// pace given by the wall clock (the editor's previews outside play). While a
// game runs, its clock times the sound instead: the thread stops and
// advance() mixes each frame's time on the caller's thread. The game's frame
// time is held to a quarter second, so a wall clock would run ahead of it
// through slow start-up frames and end the game's first sounds early.
class NullOutput {
  public:
    NullOutput(std::shared_ptr<SharedMixer> mixer, NullOutputPace pace, bool follow_clock = false);

    // Stops the thread; from now on only advance() mixes.
    void follow_clock();
    // Mixes `seconds` of sound (a part of a frame is carried to the next
    // call). Follows the clock first if it ran free.
    void advance(double seconds);
    // Starts the thread again.
    void run_free();
    bool following_clock() const { return !thread_.joinable(); }

  private:
    void start_thread();

    std::shared_ptr<SharedMixer> mixer_;
    NullOutputPace pace_;
    DeviceFeed feed_;  // the caller's while following the clock
    std::vector<std::byte> buffer_;
    double owed_frames_ = 0.0;  // clock time not mixed yet, less than a frame
    std::jthread thread_;
};

}  // namespace zuv_audio
