// Mixer::mix of 64 looping voices (44.1 kHz sounds into a 48 kHz output) in
// 512-frame buffers, as the output thread runs it once per device buffer.
// Reported as output frames per second and as the real-time factor (seconds
// of sound mixed per second). The reference does the same work in plain
// arrays: the same two-point interpolation, gain ramp and soft clip, without
// the voice map, pitch floor, end handling or stream. The last line prints
// our time divided by the reference's.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zuv_audio/mixer.hpp"

namespace {

using zuv_audio::Mixer;
using zuv_audio::Sound;
using zuv_audio::Voice;

constexpr int kVoices = 64;
constexpr std::size_t kFrames = 512;
constexpr std::uint32_t kOutRate = 48000;

std::shared_ptr<const Sound> tone(int k) {
    auto sound = std::make_shared<Sound>();
    sound->sample_rate = 44100;
    const std::size_t frames = 44100 + static_cast<std::size_t>(k) * 37;  // about a second each
    sound->frames.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float s = 0.02f * std::sin(static_cast<float>(i) * 0.05f * static_cast<float>(k + 1));
        sound->frames[i] = {s, -s};
    }
    return sound;
}

void report(benchmark::State& state) {
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["realtime_x"] =
        benchmark::Counter(frames / kOutRate, benchmark::Counter::kIsRate);
}

void BM_Mix(benchmark::State& state) {
    Mixer mixer;
    for (int k = 0; k < kVoices; ++k) {
        const float pan = static_cast<float>(k) / kVoices * 2.0f - 1.0f;
        mixer.voices.emplace(k + 1,
                             Voice::start(tone(k), zuv_audio::pan_gains(0.5f, pan), 1.0f, true));
    }
    std::vector<float> out(2 * kFrames);
    int n = 0;
    for (auto _ : state) {
        // Steer a voice each buffer, so ramps are part of the work.
        mixer.update_voice(static_cast<std::uint64_t>(n++ % kVoices + 1), true, 0.4f, 0.1f, 1.0f);
        mixer.mix(out);
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_Mix);

struct PlainVoice {
    std::vector<float> left, right;
    double position = 0.0;
    float gain_l = 0.5f, gain_r = 0.5f, target_l = 0.5f, target_r = 0.5f;
};

void BM_ReferenceMix(benchmark::State& state) {
    std::vector<PlainVoice> voices(kVoices);
    for (int k = 0; k < kVoices; ++k) {
        const auto sound = tone(k);
        for (auto [l, r] : sound->frames) {
            voices[k].left.push_back(l);
            voices[k].right.push_back(r);
        }
    }
    const double step = 44100.0 / kOutRate;
    std::vector<float> out(2 * kFrames);
    int n = 0;
    for (auto _ : state) {
        voices[n++ % kVoices].target_l = 0.4f;
        std::fill(out.begin(), out.end(), 0.0f);
        for (PlainVoice& v : voices) {
            const double count = static_cast<double>(v.left.size());
            for (std::size_t i = 0; i < kFrames; ++i) {
                if (v.position >= count) v.position = std::fmod(v.position, count);
                const auto a = static_cast<std::size_t>(v.position);
                const std::size_t b = a + 1 < v.left.size() ? a + 1 : 0;
                const float f = static_cast<float>(v.position - static_cast<double>(a));
                const float t = static_cast<float>(i + 1) / static_cast<float>(kFrames);
                out[2 * i] += (v.left[a] + (v.left[b] - v.left[a]) * f) *
                              (v.gain_l + t * (v.target_l - v.gain_l));
                out[2 * i + 1] += (v.right[a] + (v.right[b] - v.right[a]) * f) *
                                  (v.gain_r + t * (v.target_r - v.gain_r));
                v.position += step;
            }
            v.gain_l = v.target_l;
            v.gain_r = v.target_r;
        }
        for (float& x : out) {
            const float m = std::fabs(x);
            if (m > 0.9f) x = std::copysign(0.9f + 0.1f * std::tanh(m - 0.9f), x);
        }
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_ReferenceMix);

// Prints the usual table, then our time per buffer over the reference's.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (times_.contains("BM_Mix") && times_.contains("BM_ReferenceMix"))
            std::printf("Mixer::mix / reference: %.3f\n",
                        times_["BM_Mix"] / times_["BM_ReferenceMix"]);
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
