// Throughput of the X interpreter in statements ("steps") per second on
// typical script shapes: recursion, arithmetic loops, list building, text
// building and method calls on instances.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "zuv_x/interp.hpp"
#include "zuv_x/parser.hpp"

namespace {

using namespace zuv_x;

class NullHost : public ScriptHost {
  public:
    bool is_module(std::string_view) override { return false; }
    HostValue call_module(std::string_view, std::string_view, std::span<const XValue>) override {
        return XValue();
    }
    void display(std::string_view) override {}
    std::optional<std::string> resolve_import(std::string_view) override { return std::nullopt; }
    HostValue spawn(std::span<const XValue>, bool) override { return XValue(); }
    HostValue features(std::string_view, std::span<const XValue>) override { return XValue(); }
    HostValue call_other_object(FeatureRef, std::string_view, std::span<const XValue>) override {
        return XValue();
    }
    HostValue get_field(FeatureRef, std::string_view) override { return XValue(); }
    std::expected<void, std::string> set_field(FeatureRef, std::string_view, XValue) override {
        return {};
    }
};

// Loads `source` and calls its function `Run` once per iteration.
void run_script(benchmark::State& state, const char* source) {
    NullHost host;
    Interp interp("bench.x");
    auto program = parse_program(source);
    if (!program) {
        state.SkipWithError(program.error().text().c_str());
        return;
    }
    if (auto r = interp.run_program(*program, host); !r) {
        state.SkipWithError(r.error().text().c_str());
        return;
    }
    uint64_t steps = 0;
    for (auto _ : state) {
        auto r = interp.call_function("Run", {}, host);
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
        benchmark::DoNotOptimize(r->kind());
        steps += interp.steps();
    }
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

void BM_Fib(benchmark::State& state) {
    run_script(state,
               "INTEGER CREATE Fib(INTEGER N)[\n"
               "  IF (N < 2)[ GIVE N ]\n"
               "  GIVE Fib(N - 1) + Fib(N - 2)\n"
               "]\n"
               "INTEGER CREATE Run()[ GIVE Fib(24) ]\n");
}
BENCHMARK(BM_Fib)->Unit(benchmark::kMillisecond);

void BM_ArithmeticLoop(benchmark::State& state) {
    run_script(state,
               "INTEGER CREATE Run()[\n"
               "  INTEGER I: 0\n"
               "  INTEGER Sum: 0\n"
               "  LOOP (I < 1000000)[\n"
               "    Sum: Sum + I * 3 % 7\n"
               "    I: I + 1\n"
               "  ]\n"
               "  GIVE Sum\n"
               "]\n");
}
BENCHMARK(BM_ArithmeticLoop)->Unit(benchmark::kMillisecond);

void BM_ListBuilding(benchmark::State& state) {
    run_script(state,
               "INTEGER CREATE Run()[\n"
               "  INDEX A: []\n"
               "  GRAB I IN 10000[ A.Add(I) ]\n"
               "  INDEX B: A + A\n"
               "  INTEGER Total: 0\n"
               "  GRAB X IN B[ Total: Total + X ]\n"
               "  GIVE Total\n"
               "]\n");
}
BENCHMARK(BM_ListBuilding)->Unit(benchmark::kMillisecond);

void BM_StringBuilding(benchmark::State& state) {
    run_script(state,
               "INTEGER CREATE Run()[\n"
               "  STRING S: ''\n"
               "  GRAB I IN 2000[ S: S + 'x' + I ]\n"
               "  INDEX Parts: S.Split('1')\n"
               "  GIVE LENGTH(Parts)\n"
               "]\n");
}
BENCHMARK(BM_StringBuilding)->Unit(benchmark::kMillisecond);

void BM_MethodCalls(benchmark::State& state) {
    run_script(state,
               "CREATE Counter[\n"
               "  INTEGER Count: 0\n"
               "  CREATE Bump(INTEGER N)[ Count: Count + N ]\n"
               "  INTEGER CREATE Get()[ GIVE THIS.Count ]\n"
               "]\n"
               "INTEGER CREATE Run()[\n"
               "  NEW C Counter\n"
               "  GRAB I IN 100000[ C.Bump(I % 3) ]\n"
               "  GIVE C.Get()\n"
               "]\n");
}
BENCHMARK(BM_MethodCalls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
