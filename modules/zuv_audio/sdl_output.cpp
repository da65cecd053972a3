// The SDL2 output backend. SDL runs the data callback on its own audio
// thread; the device is opened paused and runs from start() until closed.

#include <SDL2/SDL.h>

#include "zuv_audio/output.hpp"
#include "zuv_base/log.hpp"

namespace zuv_audio {

namespace {

// The SYS constants are in native byte order, so samples in the opposite order yield nullopt. The
// 8-bit formats are mapped although the callback cannot write them; open_output then refuses them
// by name.
std::optional<SampleFormat> from_sdl(SDL_AudioFormat format) {
    switch (format) {
        case AUDIO_F32SYS:
            return SampleFormat::F32;
        case AUDIO_S32SYS:
            return SampleFormat::I32;
        case AUDIO_S16SYS:
            return SampleFormat::I16;
        case AUDIO_U16SYS:
            return SampleFormat::U16;
        case AUDIO_S8:
            return SampleFormat::I8;
        case AUDIO_U8:
            return SampleFormat::U8;
        default:
            return std::nullopt;
    }
}

class SdlStream final : public DeviceStream {
  public:
    SdlStream(SDL_AudioDeviceID device, std::unique_ptr<DeviceCallback> callback)
        : device_(device), callback_(std::move(callback)) {}
    // Closing the device ends the callbacks before callback_ is destroyed. The quit call gives
    // back the subsystem reference that open_default took.
    ~SdlStream() override {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    zuv_base::Result<void> start() override {
        SDL_PauseAudioDevice(device_, 0);
        // Unpausing returns no result, so the device's status is what tells whether it runs.
        if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING)
            return zuv_base::fail("starting the audio stream: {}", SDL_GetError());
        return {};
    }

  private:
    SDL_AudioDeviceID device_;
    std::unique_ptr<DeviceCallback> callback_;
};

// SDL gives the length in bytes. A negative one is raised to zero, since the cast would otherwise
// make it a huge size.
void sdl_callback(void* userdata, Uint8* stream, int len) {
    auto& callback = *static_cast<DeviceCallback*>(userdata);
    callback(std::span<std::byte>(reinterpret_cast<std::byte*>(stream),
                                  static_cast<std::size_t>(std::max(len, 0))));
}

class SdlBackend final : public OutputBackend {
  public:
    zuv_base::Result<OpenedDevice> open_default(DeviceCallback callback) override {
        // SDL counts these initialisations. Until the SdlStream exists, each failure after this
        // one must quit the subsystem itself; from then on the stream's destructor does it.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return zuv_base::fail("starting the audio system: {}", SDL_GetError());
        // -1 means the driver cannot list its devices; its default may still open.
        if (SDL_GetNumAudioDevices(0) == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return zuv_base::fail("no audio output device");
        }
        // Kept on the heap because SDL stores its raw address in userdata, and that address must
        // stay the same when ownership moves into the stream.
        auto held = std::make_unique<DeviceCallback>(std::move(callback));
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.callback = sdl_callback;
        want.userdata = held.get();
        SDL_AudioSpec have{};
        // With any change allowed, SDL does not convert to the wanted format but reports the
        // device's own in have, so the configuration is read from there.
        const SDL_AudioDeviceID device =
            SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (device == 0) {
            // The message is built before the quit call, which could replace SDL's last error.
            auto failure = zuv_base::fail("opening the audio device: {}", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return failure;
        }
        auto stream = std::make_unique<SdlStream>(device, std::move(held));
        const std::optional<SampleFormat> format = from_sdl(have.format);
        // Returning here destroys the stream, which closes the device and quits the subsystem.
        if (!format) {
            return zuv_base::fail("unsupported audio sample format {:#x}",
                                  static_cast<unsigned>(have.format));
        }
        OpenedDevice opened;
        opened.config.sample_rate = static_cast<std::uint32_t>(std::max(have.freq, 0));
        opened.config.channels = have.channels;
        opened.config.format = *format;
        opened.stream = std::move(stream);
        return opened;
    }
};

}  // namespace

std::shared_ptr<OutputBackend> sdl_backend() {
    return std::make_shared<SdlBackend>();
}

}  // namespace zuv_audio
