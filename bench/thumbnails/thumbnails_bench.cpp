// The asset browser's two heavy thumbnails, one call each: a 4096 x 4096
// PNG read and decoded (64 MiB of RGBA, just under the decoder's 192 MiB
// allocation limit), and a 200,000-triangle OBJ imported, bounded and
// thinned to about 24,000 triangles. Reported as time per call; the files
// are written once into a temporary project before the runs.

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>
#include <stb_image_write.h>

#include "zuv_preview/thumbnails.hpp"

namespace {

namespace fs = std::filesystem;

class Project {
  public:
    Project() {
        root_ = fs::temp_directory_path() / fmt::format("zuv_bench_thumbnails_{}", ::getpid());
        fs::create_directories(root_ / "sprites");
        fs::create_directories(root_ / "models");
        write_png();
        write_obj();
    }
    ~Project() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    zuv_resource::ProjectResources resources() const {
        return zuv_resource::ProjectResources(root_);
    }

  private:
    // A gradient, so that the PNG compresses as photographs and paintings
    // do rather than to nothing.
    void write_png() const {
        constexpr int kSide = 4096;
        std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * 4);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                std::uint8_t* p = pixels.data() + (std::size_t(y) * kSide + x) * 4;
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(y);
                p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) >> 3);
                p[3] = 255;
            }
        }
        stbi_write_png((root_ / "sprites/big.png").c_str(), kSide, kSide, 4, pixels.data(),
                       kSide * 4);
    }
    // A 200,000-triangle strip of a wavy sheet.
    void write_obj() const {
        constexpr int kColumns = 500;
        constexpr int kRows = 200;  // 2 triangles per cell: 500 x 200 x 2
        std::string text;
        for (int r = 0; r <= kRows; ++r) {
            for (int c = 0; c <= kColumns; ++c)
                text += fmt::format("v {} {} {}\n", c * 0.01, r * 0.01,
                                    ((c * 31 + r * 17) % 100) * 0.001);
        }
        const auto at = [](int r, int c) { return r * (kColumns + 1) + c + 1; };
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                text += fmt::format("f {} {} {}\nf {} {} {}\n", at(r, c), at(r, c + 1),
                                    at(r + 1, c), at(r + 1, c), at(r, c + 1), at(r + 1, c + 1));
            }
        }
        std::ofstream(root_ / "models/sheet.obj") << text;
    }

    fs::path root_;
};

const Project& project() {
    static const Project made;
    return made;
}

void BM_ImageThumbnail4096Png(benchmark::State& state) {
    const auto resources = project().resources();
    for (auto _ : state) {
        auto image = zuv_preview::image_thumbnail(resources, "sprites/big.png");
        if (!image) state.SkipWithError(image.error().text().c_str());
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ImageThumbnail4096Png)->Unit(benchmark::kMillisecond);

void BM_ModelThumbnail200kTriangles(benchmark::State& state) {
    const auto resources = project().resources();
    for (auto _ : state) {
        auto preview = zuv_preview::model_thumbnail(resources, "models/sheet.obj");
        if (!preview) state.SkipWithError(preview.error().text().c_str());
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(BM_ModelThumbnail200kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
