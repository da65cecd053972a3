// The Markdown parse the Preview and the assistant's replies run on every
// frame their text is shown: the blocks of a 1 MiB text, then each block's
// inline runs. A text of brackets that find no closer until its end is
// timed against plain text of the same size, alternately in one run; the
// ratio line after the table divides the first by the second.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <variant>

#include "common/ratios.hpp"
#include "zuv_editor_ui/markdown.hpp"

namespace {

constexpr std::size_t kSize = 1u << 20;

// Many "[" and one "](" at the end.
std::string bracket_text() {
    std::string text(kSize - 2, '[');
    text += "](";
    return text;
}

// Words of ordinary prose in one paragraph, no markup.
std::string plain_text() {
    std::string text;
    text.reserve(kSize);
    while (text.size() + 8 <= kSize) text += "lorem ip";
    text.resize(kSize, 'a');
    return text;
}

std::size_t parse_all(const std::string& text) {
    std::size_t spans = 0;
    for (const auto& block : zuv_editor::markdown::parse(text)) {
        std::visit(
            [&](const auto& b) {
                if constexpr (requires { b.text; })
                    spans += zuv_editor::markdown::parse_inline(b.text).spans.size();
            },
            block);
    }
    return spans;
}

void BM_ParseBracketsOverPlain(benchmark::State& state) {
    const std::string brackets = bracket_text();
    const std::string plain = plain_text();
    zuv_bench::alternate(
        state, [&] { benchmark::DoNotOptimize(parse_all(brackets)); },
        [&] { benchmark::DoNotOptimize(parse_all(plain)); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ParseBracketsOverPlain)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    return zuv_bench::run_with_ratios(
        argc, argv,
        {zuv_bench::alternated("1 MiB bracket text / plain text", "BM_ParseBracketsOverPlain")});
}
