// The Preview's two per-frame costs: the software projector turning,
// culling, shading and sorting a 24,000-triangle model (a sphere of
// triangles, about half facing the viewer) into one mesh, reported as time
// per frame; and the MJPEG splitter cutting a 64 MiB stream of 60 KiB
// images out of 8192-byte reads, reported in bytes per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "zuv_editor_assets/preview_view.hpp"
#include "zuv_preview/video.hpp"

namespace {

std::vector<zuv_preview::PreviewTriangle> sphere(std::size_t triangles) {
    // Rows × columns quads of two triangles each.
    const std::size_t columns = 120;
    const std::size_t rows = triangles / (2 * columns);
    const auto at = [&](std::size_t r, std::size_t c) {
        const float theta = std::numbers::pi_v<float> * static_cast<float>(r) / rows;
        const float phi = 2 * std::numbers::pi_v<float> * static_cast<float>(c) / columns;
        return std::array<float, 3>{std::sin(theta) * std::cos(phi), std::cos(theta),
                                    std::sin(theta) * std::sin(phi)};
    };
    std::vector<zuv_preview::PreviewTriangle> out;
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            const std::array<float, 4> colour{0.8f, 0.6f, 1.0f, 1.0f};
            out.push_back({colour, at(r, c), at(r + 1, c), at(r + 1, c + 1)});
            out.push_back({colour, at(r, c), at(r + 1, c + 1), at(r, c + 1)});
        }
    return out;
}

void BM_ProjectModel(benchmark::State& state) {
    const auto triangles = sphere(24000);
    zuv_editor::ModelProjector projector;
    float yaw = -0.6f;
    for (auto _ : state) {
        projector.project(triangles, {yaw, 0.3f}, 1.0f, zuv_ui::Rect{{0, 0}, {900, 600}});
        benchmark::DoNotOptimize(projector.vertices().data());
        yaw += 0.01f;
    }
    state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK(BM_ProjectModel)->Unit(benchmark::kMillisecond);

void BM_SplitMjpeg(benchmark::State& state) {
    constexpr std::size_t kStream = 64u << 20;
    constexpr std::size_t kImage = 60u << 10;
    std::vector<std::uint8_t> stream;
    stream.reserve(kStream);
    while (stream.size() + kImage <= kStream) {
        stream.insert(stream.end(), {0xFF, 0xD8});
        for (std::size_t i = 2; i + 2 < kImage; ++i)
            stream.push_back(static_cast<std::uint8_t>((i * 31) & 0x7F));
        stream.insert(stream.end(), {0xFF, 0xD9});
    }
    std::vector<std::vector<std::uint8_t>> images;
    for (auto _ : state) {
        zuv_preview::JpegSplitter splitter;
        std::size_t count = 0;
        for (std::size_t at = 0; at < stream.size(); at += 8192) {
            const std::size_t n = std::min<std::size_t>(8192, stream.size() - at);
            splitter.feed(std::span<const std::uint8_t>(stream.data() + at, n), images);
            count += images.size();
            images.clear();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_SplitMjpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
