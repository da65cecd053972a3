// Parsing and writing a generated scene-like document of about 5 MB through
// the value tree, with nlohmann-json parsing and dumping the same text and
// simdjson parsing it, for reference; the ratio lines after the table divide
// our time by each reference's.

#include <malloc.h>

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#if ZUV_BENCH_SIMDJSON
#include "common/simdjson_reference.hpp"
#endif

#include "common/ratios.hpp"
#include "zuv_json/json.hpp"

namespace {

// Entities with names, transforms, component objects and kept keys: the
// mix of short keys, floats, integers and texts of a saved scene.
const std::string& document() {
    static const std::string text = [] {
        std::string s = "{\n  \"version\": 1,\n  \"entities\": [\n";
        std::uint32_t i = 0;
        while (s.size() < 5u * 1024 * 1024) {
            if (i > 0) s += ",\n";
            const float x = static_cast<float>(i) * 0.25f - 100.0f;
            s += fmt::format(
                R"(    {{"id": {0}, "name": "Entity \"{0}\" é", "parent": {1}, "transform": {{)"
                R"("translation": [{2}, 1.5, {4}], "rotation": [0.0, 0.7071068, 0.0, 0.7071068], "scale": [1.0, 1.0, 1.0]}},)"
                R"( "model": {{"mesh": "Cube", "color": [0.76, 0.66, 1.0, 1.0], "texture": "textures/crate_{3}.png", "visible": true}},)"
                R"( "tags": ["enemy", "wave{3}"], "note": {{"by": "editor", "count": {0}, "weights": [0.1, 0.2, 0.3]}}}})",
                i, i / 2, zuv_json::format_f32(x), i % 17, zuv_json::format_f32(-x * 0.5f));
            ++i;
        }
        s += "\n  ]\n}\n";
        return s;
    }();
    return text;
}

void BM_ParseValue(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto v = zuv_json::Value::parse(text);
        if (!v) state.SkipWithError(v.error().text().c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseValue)->Unit(benchmark::kMillisecond);

void BM_WriteValue(benchmark::State& state) {
    const auto tree = zuv_json::Value::parse(document());
    if (!tree) {
        state.SkipWithError(tree.error().text().c_str());
        return;
    }
    const std::size_t bytes = tree->to_text().size();
    for (auto _ : state) {
        std::string out = tree->to_text();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMillisecond);

void BM_SkipValue(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        zuv_json::TextReader in(text);
        auto r = in.skip_value();
        if (!r) state.SkipWithError(r.error().text().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SkipValue)->Unit(benchmark::kMillisecond);

void BM_ParseNlohmannReference(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseNlohmannReference)->Unit(benchmark::kMillisecond);

void BM_WriteNlohmannReference(benchmark::State& state) {
    const auto j = nlohmann::json::parse(document());
    const std::size_t bytes = j.dump(2).size();
    for (auto _ : state) {
        std::string out = j.dump(2);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteNlohmannReference)->Unit(benchmark::kMillisecond);

#if ZUV_BENCH_SIMDJSON
void BM_ParseSimdjsonReference(benchmark::State& state) {
    zuv_bench::parse_with_simdjson(state, document());
}
BENCHMARK(BM_ParseSimdjsonReference)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    // Freed blocks stay with the allocator instead of going back to the
    // system, so neither side of a pair pays the page faults of fresh output
    // buffers that the other is spared.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return zuv_bench::run_with_ratios(
        argc, argv,
        {{"value parse / nlohmann parse", "BM_ParseValue", "BM_ParseNlohmannReference", ""},
         {"value parse / simdjson parse", "BM_ParseValue", "BM_ParseSimdjsonReference", ""},
         {"value write / nlohmann dump", "BM_WriteValue", "BM_WriteNlohmannReference", ""}});
}
