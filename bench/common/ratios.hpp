#pragma once
// A console reporter that, after the usual table, prints each of our
// benchmarks divided by its reference in the same run: "ratio <label>: x".
// A figure is the CPU time per iteration (steadier than the real time on
// a shared machine), or a user counter when one is named. Runs that are missing or failed print
// "n/a".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zuv_bench {

struct Ratio {
    std::string label;
    std::string ours;                    // function name and arguments: "BM_ViewSweep/10000"
    std::string reference;               // the same for the reference
    std::string counter;                 // empty: CPU time per iteration
    std::string reference_counter = {};  // empty: the same as `counter`
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the case.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || run.iterations == 0) continue;
            if (run.run_type != Run::RT_Iteration && !median) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            Figures& f = figures_[name];
            if (f.from_median && !median) continue;
            f.from_median = median;
            f.time = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const Ratio& r : ratios_) {
            const double ours = figure(r.ours, r.counter);
            const double reference =
                figure(r.reference, r.reference_counter.empty() ? r.counter : r.reference_counter);
            if (ours > 0.0 && reference > 0.0) {
                std::printf("ratio %s: %.3g\n", r.label.c_str(), ours / reference);
            } else {
                std::printf("ratio %s: n/a\n", r.label.c_str());
            }
        }
        std::fflush(stdout);
    }

  private:
    struct Figures {
        double time = 0.0;
        bool from_median = false;
        std::map<std::string, double> counters;
    };

    double figure(const std::string& name, const std::string& counter) const {
        auto it = figures_.find(name);
        if (it == figures_.end()) return 0.0;
        if (counter.empty()) return it->second.time;
        auto c = it->second.counters.find(counter);
        return c == it->second.counters.end() ? 0.0 : c->second;
    }

    std::vector<Ratio> ratios_;
    std::map<std::string, Figures> figures_;
};

// CPU time of the calling thread, so that time the scheduler gives to
// other programs on a shared machine is not counted.
inline double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// Ours and its reference timed in alternation, one call of each per
// iteration, so that a change in the machine's load falls on both alike.
// Sets the iteration time to ours and reports the median call of each, in
// milliseconds, as the counters "ours_ms" and "reference_ms".
template <typename Ours, typename Reference>
void alternate(benchmark::State& state, Ours&& ours, Reference&& reference) {
    std::vector<double> ours_ms, reference_ms;
    for (auto _ : state) {
        double start = thread_seconds();
        ours();
        const double a = thread_seconds() - start;
        start = thread_seconds();
        reference();
        const double b = thread_seconds() - start;
        ours_ms.push_back(a * 1e3);
        reference_ms.push_back(b * 1e3);
        state.SetIterationTime(a);
    }
    state.counters["ours_ms"] = median(std::move(ours_ms));
    state.counters["reference_ms"] = median(std::move(reference_ms));
}

// A ratio line over the counters alternate() reports.
inline Ratio alternated(std::string label, std::string name) {
    return {std::move(label), name, name, "ours_ms", "reference_ms"};
}

// The body of a benchmark program's main.
inline int run_with_ratios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace zuv_bench
