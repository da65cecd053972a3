#pragma once
// The parse every JSON benchmark sets beside its own: simdjson as its users
// call it, one parser kept for every document and the text padded once.

#include <cstdint>
#include <string_view>

#include <benchmark/benchmark.h>
#include <simdjson.h>

namespace zuv_bench {

inline void parse_with_simdjson(benchmark::State& state, std::string_view document) {
    const simdjson::padded_string text(document);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS) state.SkipWithError("simdjson");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace zuv_bench
