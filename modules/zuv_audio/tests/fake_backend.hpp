#pragma once
// An output backend the tests drive by hand: it reports the configuration it
// was given (or an error) and lets the test pull device buffers.

#include <cstring>
#include <optional>
#include <vector>

#include "zuv_audio/output.hpp"

namespace zuv_audio::testing {

struct FakeDevice {
    std::optional<DeviceConfig> config = DeviceConfig{};  // none: no device
    DeviceCallback callback;
    bool started = false;
    bool closed = false;
    int opens = 0;

    // One buffer of `frames` frames in the device's format, as raw bytes.
    std::vector<std::byte> pull(std::size_t frames) {
        std::vector<std::byte> buffer(frames * config->channels * sample_bytes(config->format));
        callback(buffer);
        return buffer;
    }
    template <typename T>
    std::vector<T> pull_as(std::size_t frames) {
        const std::vector<std::byte> bytes = pull(frames);
        std::vector<T> out(bytes.size() / sizeof(T));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
        return out;
    }
};

class FakeBackend final : public OutputBackend {
  public:
    explicit FakeBackend(std::shared_ptr<FakeDevice> device) : device_(std::move(device)) {}

    zuv_base::Result<OpenedDevice> open_default(DeviceCallback callback) override {
        ++device_->opens;
        if (!device_->config) return zuv_base::fail("no audio output device");
        device_->callback = std::move(callback);
        struct Stream final : DeviceStream {
            std::shared_ptr<FakeDevice> device;
            ~Stream() override { device->closed = true; }
            zuv_base::Result<void> start() override {
                device->started = true;
                return {};
            }
        };
        auto stream = std::make_unique<Stream>();
        stream->device = device_;
        return OpenedDevice{*device_->config, std::move(stream)};
    }

  private:
    std::shared_ptr<FakeDevice> device_;
};

}  // namespace zuv_audio::testing
