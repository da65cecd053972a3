#pragma once
// A console reporter that, after the usual table, prints each of our
// benchmarks divided by its reference in the same run: "ratio <label>: x".
// A figure is the CPU time per iteration (steadier than the real time on
// a shared machine), or a user counter when one is named. Runs that are missing or failed print
// "n/a".

#include <benchmark/benchmark.h>

#include <cstdio>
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
                std::printf("ratio %s: %.2f\n", r.label.c_str(), ours / reference);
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
