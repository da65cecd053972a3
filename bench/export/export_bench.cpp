// The export's throughput: a generated 200 MB project exported standard and
// encrypted, and the build-id scan over a 60 MB player, in bytes per second.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "zuv_buildid/build_id.hpp"
#include "zuv_editor_export/export.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zuv_editor;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// 200 files of 1 MB of noise, a player of this build and a key, made once.
struct Scratch {
    // The process id in the name keeps two benchmark processes running at once out of each other's
    // folder.
    fs::path root = fs::temp_directory_path() / ("zuv_bench_export_" + std::to_string(::getpid()));
    std::size_t project_bytes = 0;

    Scratch() {
        fs::remove_all(root);
        // The fixed seed gives the same bytes on each run, so timings from different runs compare
        // like with like.
        std::mt19937_64 random(7);
        std::string chunk(kMiB, '\0');
        for (int i = 0; i < 200; ++i) {
            for (char& c : chunk) c = static_cast<char>(random());
            // The remainder spreads the files over ten folders of 20: file 137 lands in
            // assets/7/137.bin.
            write(
                root / "project" / "assets" / std::to_string(i % 10) / (std::to_string(i) + ".bin"),
                chunk);
            // Only the noise files count, 200 x 1,048,576 = 209,715,200 bytes; the small project
            // file below is left out.
            project_bytes += chunk.size();
        }
        write(root / "project" / "zuv.project", "[project]\ntitle = \"Bench\"\n");
        std::string player(60 * kMiB, 'p');
        player += "ZUV-TRUST-SLOT:1" + std::string(112, '\0');
        // The marker and id come last, so a scan from the front has to pass the 60 MiB of filler
        // before it meets them.
        player += std::string(zuv_buildid::kBuildIdMarker) + std::string(zuv_buildid::build_id());
        // BM_PlayerMatchesEditor spells out this same path, and the export job gets its "editor"
        // folder; change them together.
        write(root / "editor" / "players" / "linux" / "zuv-player", player);
        auto key = zuv_export_security::PublisherSigningKey::generate();
        if (key) (void)key->save(root / "k");
    }
    ~Scratch() { fs::remove_all(root); }

    static void write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the file is flushed before
        // anything reads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

Scratch& scratch() {
    // Built on the first call and removed at normal program exit. Callers fetch it before their
    // timing loop, so the setup is not measured.
    static Scratch made;
    return made;
}

void export_project(benchmark::State& state, zuv_export_security::Protection protection) {
    Scratch& s = scratch();
    const auto hooks = builtin_hooks();
    // Refers into `hooks`, which must therefore outlive the loop; the lookup has to succeed, as
    // its result is dereferenced directly.
    const HookEntry& linux = *find_hook(hooks, "linux");
    export_::ExportJob job{.status = platform_status(linux, s.root / "editor"),
                           .editor_folder = s.root / "editor",
                           .project = s.root / "project",
                           .title = "Bench",
                           .output = s.root / "out",
                           .key_path = s.root / "k",
                           .platform = linux,
                           .protection = protection};
    for (auto _ : state) {
        auto done = export_::run_export_job(job);
        if (!done) state.SkipWithError(done.error().text().c_str());
    }
    // Throughput is measured in source bytes, not output size: three iterations give 629,145,600
    // bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.project_bytes));
}

void BM_ExportStandard(benchmark::State& state) {
    export_project(state, zuv_export_security::Protection::Standard);
}
void BM_ExportEncrypted(benchmark::State& state) {
    export_project(state, zuv_export_security::Protection::Encrypted);
}

void BM_PlayerMatchesEditor(benchmark::State& state) {
    Scratch& s = scratch();
    const fs::path player = s.root / "editor" / "players" / "linux" / "zuv-player";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A touched file is read again: the scan, not the cache, is measured.
        fs::last_write_time(player, fs::file_time_type::clock::now());
        benchmark::DoNotOptimize(player_matches_editor(player));
        bytes += static_cast<std::int64_t>(fs::file_size(player));
    }
    state.SetBytesProcessed(bytes);
}

// The count is fixed because a single pass already handles the whole project.
BENCHMARK(BM_ExportStandard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportEncrypted)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlayerMatchesEditor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
