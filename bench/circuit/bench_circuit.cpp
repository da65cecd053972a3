// verify_download of a 256 MiB signed package (size, SHA-256, strict
// Ed25519), reported in bytes per second, and unpack_package of an
// archive of 20,000 small files, reported in entries per second.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "release_maker.hpp"
#include "zuv_circuit/unpack.hpp"

namespace {

using zuv_circuit::testing::Bytes;

void verify_download(benchmark::State& state) {
    static const zuv_circuit::testing::Signer signer(7);
    Bytes package(zuv_circuit::package_limits::archive_bytes);
    for (std::size_t i = 0; i < package.size(); ++i) {
        package[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    }
    zuv_circuit::ReleaseManifest release;
    release.manifest.circuit.id = "acme.weather";
    release.manifest.circuit.version = "1.2.0";
    release.package.size = package.size();
    release.package.sha256 = zuv_circuit::sha256_hex(package);
    release.package.key_id = "k1";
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

void unpack_package(benchmark::State& state) {
    constexpr int entries = 20'000;
    zuv_circuit::testing::TarBuilder builder;
    for (int i = 0; i < entries; ++i) {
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
        state.PauseTiming();
        std::filesystem::remove_all(destination);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(base);
    state.SetItemsProcessed(state.iterations() * entries);
    state.counters["archive_bytes"] = static_cast<double>(archive.size());
}
BENCHMARK(unpack_package)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
