// verify_download of a 256 MiB signed package (size, SHA-256, strict
// Ed25519), reported in bytes per second, and unpack_package of an
// archive of 20,000 small files, reported in entries per second. Then
// the install of one package of about 200 MB beside `tar -xzf` of the same
// archive, the two in alternation, timed on the wall clock (tar runs as a
// process of its own); the figure at the end is install / tar.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../common/ratios.hpp"
#include "release_maker.hpp"
#include "zuv_circuit/install.hpp"
#include "zuv_circuit/unpack.hpp"

namespace {

using zuv_circuit::testing::Bytes;

void verify_download(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count, and the signer need be built only once.
    static const zuv_circuit::testing::Signer signer(7);
    Bytes package(zuv_circuit::package_limits::archive_bytes);
    // A fixed multiplicative pattern, so every run hashes the same bytes. The cast keeps bits 24
    // to 31 of the product: i = 1 gives 0x9E3779B1 and so the byte 0x9E, i = 2 gives 0x13C6EF362
    // and so 0x3C.
    for (std::size_t i = 0; i < package.size(); ++i) {
        package[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    }
    zuv_circuit::ReleaseManifest release;
    release.manifest.circuit.id = "acme.weather";
    release.manifest.circuit.version = "1.2.0";
    release.package.size = package.size();
    release.package.sha256 = zuv_circuit::sha256_hex(package);
    release.package.key_id = "k1";
    // The signed text is built from the id, version and digest, so these literals have to change
    // together with the manifest fields above, and the digest must be set first.
    release.package.signature = signer.sign(
        zuv_circuit::circuit_signed_text("acme.weather", "1.2.0", release.package.sha256));
    const std::vector<zuv_circuit::PublisherKey> keys = {signer.key("k1")};
    for (auto _ : state) {
        auto checked = zuv_circuit::verify_download(package, release, keys);
        if (!checked) state.SkipWithError(checked.error().text().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * package.size()));
}
BENCHMARK(verify_download)->Unit(benchmark::kMillisecond)->UseRealTime();

// The archive is built once in memory. Each iteration unpacks it into a new numbered folder, so no
// round meets the files of the one before.
void unpack_package(benchmark::State& state) {
    constexpr int entries = 20'000;
    zuv_circuit::testing::TarBuilder builder;
    for (int i = 0; i < entries; ++i) {
        // Spreads the entries over 100 folders of 200 files each: entry 12345 becomes
        // data/045/file12345.txt.
        builder.file(fmt::format("data/{:03}/file{:05}.txt", i % 100, i),
                     fmt::format("content of file {}\n", i));
    }
    const Bytes archive = builder.gzip();
    const auto base =
        std::filesystem::temp_directory_path() / fmt::format("bench_circuit_unpack_{}", ::getpid());
    std::filesystem::remove_all(base);
    int round = 0;
    for (auto _ : state) {
        const auto destination = base / std::to_string(round++);
        auto unpacked = zuv_circuit::unpack_package(archive, destination);
        if (!unpacked) state.SkipWithError(unpacked.error().text().c_str());
        // Deleting 20,000 files is costly disk work of its own, so it is kept out of the measured
        // time.
        state.PauseTiming();
        std::filesystem::remove_all(destination);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(base);
    state.SetItemsProcessed(state.iterations() * entries);
    state.counters["archive_bytes"] = static_cast<double>(archive.size());
}
BENCHMARK(unpack_package)->Unit(benchmark::kMillisecond)->UseRealTime();

// A package as game assets fill one: 70 files of 4 MiB, half of each
// random bytes (images and sounds are compressed already) and half text.
// About 200 MB once compressed.
zuv_circuit::testing::MadeRelease big_release(const zuv_circuit::testing::Signer& signer) {
    // One text serves both as the archive's circuit.toml and as the source of the release's
    // manifest below, so the two cannot disagree.
    const std::string manifest = zuv_circuit::testing::manifest_text("acme.assets", "1.0.0");
    zuv_circuit::testing::TarBuilder builder;
    builder.file("circuit.toml", manifest);
    // The xorshift state must not start at zero, since it would then stay zero. It carries on from
    // file to file, so each file's random half differs, while the fixed seed keeps the package the
    // same in every run.
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    constexpr std::size_t half = 2 * 1024 * 1024;
    for (int f = 0; f < 70; ++f) {
        std::string content(half, '\0');
        // Writes eight bytes a step; `half` is a multiple of 8, so the last copy ends exactly at
        // the end of the string.
        for (std::size_t i = 0; i < half; i += 8) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            std::memcpy(content.data() + i, &state, 8);
        }
        for (int line = 0; content.size() < 2 * half; ++line)
            content += fmt::format("v {} {:.4f} {:.4f}\n", line, line * 0.37, line * 1.91);
        // The last line of text may run past 4 MiB, so the surplus is cut off.
        content.resize(2 * half);
        builder.file(fmt::format("assets/part{:02}.bin", f), content);
    }
    zuv_circuit::testing::MadeRelease made;
    made.package = zuv_circuit::testing::TarBuilder::gzip(builder.tar(), 1);
    made.release.manifest = zuv_circuit::parse_manifest(manifest).value();
    made.release.package.file = "package.zuvcircuit";
    made.release.package.size = made.package.size();
    // The digest covers the compressed bytes, so it comes after gzip and before the signature,
    // which includes it.
    made.release.package.sha256 = zuv_circuit::sha256_hex(made.package);
    made.release.package.key_id = "k1";
    made.release.package.signature = signer.sign(
        zuv_circuit::circuit_signed_text("acme.assets", "1.0.0", made.release.package.sha256));
    return made;
}

// The clock is monotonic with an arbitrary start, so only differences between two calls mean
// anything.
double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// `tar -xzf archive -C folder`, run and waited for; false when it failed.
bool untar(const std::filesystem::path& archive, const std::filesystem::path& folder) {
    // argv takes pointers to writable characters, so the paths are held in local strings that
    // outlive the spawn call.
    std::string a = archive.string(), f = folder.string();
    char tar[] = "tar", flags[] = "-xzf", into[] = "-C";
    char* argv[] = {tar, flags, a.data(), into, f.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "tar", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A tar ended by a signal has no exit code and counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Does its own timing instead of calling alternate(), which reads this thread's CPU time and would
// miss the work tar does in its child process.
void BM_InstallOverTar(benchmark::State& state) {
    namespace fs = std::filesystem;
    static const zuv_circuit::testing::Signer signer(7);
    const zuv_circuit::testing::MadeRelease made = big_release(signer);
    const std::vector<zuv_circuit::PublisherKey> keys = {signer.key("k1")};
    const fs::path base =
        fs::temp_directory_path() / fmt::format("bench_circuit_install_{}", ::getpid());
    fs::remove_all(base);
    fs::create_directories(base);
    const fs::path archive = base / "package.tar.gz";
    // The temporary stream is closed at the end of this statement, so the archive is written out
    // before tar first opens it.
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(made.package.data()),
               static_cast<std::streamsize>(made.package.size()));
    std::vector<double> ours_ms, reference_ms;
    for (auto _ : state) {
        const fs::path project = base / "game";
        const fs::path unpacked = base / "tar";
        fs::create_directories(project);
        fs::create_directories(unpacked);
        double start = wall_seconds();
        auto installed = zuv_circuit::install(project, made.release, made.package, keys,
                                              "https://registry/download");
        const double ours = wall_seconds() - start;
        if (!installed) state.SkipWithError(installed.error().text().c_str());
        start = wall_seconds();
        if (!untar(archive, unpacked)) state.SkipWithError("tar -xzf failed");
        const double reference = wall_seconds() - start;
        // Both trees go after the second clock reading, so the deletion is not timed and the next
        // round starts with empty folders.
        fs::remove_all(project);
        fs::remove_all(unpacked);
        ours_ms.push_back(ours * 1e3);
        reference_ms.push_back(reference * 1e3);
        // Only the install counts as the iteration's time; tar's appears just in the counter.
        state.SetIterationTime(ours);
    }
    fs::remove_all(base);
    // The counter names are the ones alternated() looks up. Of seven values the median is the
    // fourth smallest (index 7 / 2 = 3).
    state.counters["ours_ms"] = zuv_bench::median(std::move(ours_ms));
    state.counters["reference_ms"] = zuv_bench::median(std::move(reference_ms));
    state.counters["archive_bytes"] = static_cast<double>(made.package.size());
}
BENCHMARK(BM_InstallOverTar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
    // The name must match the benchmark function's, or the ratio prints as n/a.
    return zuv_bench::run_with_ratios(
        argc, argv,
        {zuv_bench::alternated("install of a 200 MB package / tar -xzf", "BM_InstallOverTar")});
}
