// Speed of the X interpreter against Lua 5.4 embedded in the same program.
// Each program is written once in X and once in Lua doing the same work, the
// Lua as its own users write it: locals (a Lua global is a table look-up,
// about five times slower, and would flatter X), and a vector as its three
// components in locals (a table made per step would flatter X too). Each
// runs in-process (`Run` called again and again in one loaded interpreter)
// and whole-process (a new interpreter, parsing, loading and one call per
// iteration). After the runs the table gives X's time divided by Lua's and
// X's statements ("steps") per second. The text-append and OBJECT-fill
// programs also run at several sizes, so their time per item shows whether
// they grow linearly.

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "zuv_x/interp.hpp"
#include "zuv_x/parser.hpp"

namespace {

using namespace zuv_x;

// A host that gives every request a fixed answer and keeps no state, so the timings hold the
// interpreter's own work and one instance can serve many interpreters. The benchmark programs must
// therefore need nothing from a host: a module call would get a default XValue, not an error.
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
    // The empty braces build a successful result, so a field write reports success although the
    // value is dropped.
    std::expected<void, std::string> set_field(FeatureRef, std::string_view, XValue) override {
        return {};
    }
};

// The pointers refer to string literals. `lua` may be null, as in kAppend; such a program must not
// be handed to run_lua or run_lua_whole, since building their std::string argument from a null
// pointer is undefined.
struct Program {
    const char* name;
    const char* x;    // defines `Run()`
    const char* lua;  // defines `Run()`
};

// `N` in the sized programs is replaced by the size.
const Program kPrograms[] = {
    {"fib",
     "INTEGER CREATE Fib(INTEGER N)[\n"
     "  IF (N < 2)[ GIVE N ]\n"
     "  GIVE Fib(N - 1) + Fib(N - 2)\n"
     "]\n"
     "INTEGER CREATE Run()[ GIVE Fib(24) ]\n",
     "local function Fib(n) if n < 2 then return n end return Fib(n - 1) + Fib(n - 2) end\n"
     "function Run() return Fib(24) end\n"},
    {"loop",
     "INTEGER I: 0\n"
     "INTEGER Sum: 0\n"
     "INTEGER CREATE Run()[\n"
     "  I: 0\n"
     "  Sum: 0\n"
     "  LOOP (I < 1000000)[\n"
     "    Sum: Sum + I * 3 % 7\n"
     "    I: I + 1\n"
     "  ]\n"
     "  GIVE Sum\n"
     "]\n",
     "local I = 0\n"
     "local Sum = 0\n"
     "function Run()\n"
     "  I = 0\n"
     "  Sum = 0\n"
     "  while I < 1000000 do\n"
     "    Sum = Sum + I * 3 % 7\n"
     "    I = I + 1\n"
     "  end\n"
     "  return Sum\n"
     "end\n"},
    {"list",
     "INTEGER CREATE Run()[\n"
     "  INDEX A: []\n"
     "  GRAB I IN 10000[ A.Add(I) ]\n"
     "  INDEX B: A + A\n"
     "  INTEGER Total: 0\n"
     "  GRAB X IN B[ Total: Total + X ]\n"
     "  GIVE Total\n"
     "]\n",
     "function Run()\n"
     "  local A = {}\n"
     "  for I = 0, 9999 do A[#A + 1] = I end\n"
     "  local B = table.move(A, 1, #A, 1, {})\n"
     "  table.move(A, 1, #A, #B + 1, B)\n"
     "  local Total = 0\n"
     "  for _, X in ipairs(B) do Total = Total + X end\n"
     "  return Total\n"
     "end\n"},
    {"text",
     "INTEGER CREATE Run()[\n"
     "  STRING S: ''\n"
     "  GRAB I IN 10000[ S: S + 'x' + I ]\n"
     "  GIVE LENGTH(S)\n"
     "]\n",
     "function Run()\n"
     "  local S = ''\n"
     "  for I = 0, 9999 do S = S .. 'x' .. I end\n"
     "  return #S\n"
     "end\n"},
    {"methods",
     "CREATE Counter[\n"
     "  INTEGER Count: 0\n"
     "  CREATE Bump(INTEGER N)[ Count: Count + N ]\n"
     "  INTEGER CREATE Get()[ GIVE THIS.Count ]\n"
     "]\n"
     "INTEGER CREATE Run()[\n"
     "  NEW C Counter\n"
     "  GRAB I IN 200000[ C.Bump(I % 3) ]\n"
     "  GIVE C.Get()\n"
     "]\n",
     "local Counter = {}\n"
     "Counter.__index = Counter\n"
     "function Counter.new() return setmetatable({Count = 0}, Counter) end\n"
     "function Counter:Bump(n) self.Count = self.Count + n end\n"
     "function Counter:Get() return self.Count end\n"
     "function Run()\n"
     "  local C = Counter.new()\n"
     "  for I = 0, 199999 do C:Bump(I % 3) end\n"
     "  return C:Get()\n"
     "end\n"},
    {"vectors",
     "INTEGER CREATE Run()[\n"
     "  VECTOR P: VECTOR()\n"
     "  VECTOR V: VECTOR(1, 2, 3)\n"
     "  GRAB I IN 100000[\n"
     "    P: P + V * 0.5\n"
     "    P.x: P.x - 0.25\n"
     "  ]\n"
     "  GIVE INTEGER(P.x + P.y + P.z)\n"
     "]\n",
     // Lua has no vector value: its users keep the components in locals.
     "function Run()\n"
     "  local px, py, pz = 0, 0, 0\n"
     "  local vx, vy, vz = 1, 2, 3\n"
     "  for I = 0, 99999 do\n"
     "    px = px + vx * 0.5\n"
     "    py = py + vy * 0.5\n"
     "    pz = pz + vz * 0.5\n"
     "    px = px - 0.25\n"
     "  end\n"
     "  return math.floor(px + py + pz)\n"
     "end\n"},
};

// A loop in a script's top-level statements over its top-level variables:
// it runs as the script loads, so it is measured whole-process only. Lua's
// main chunk keeps the same variables as locals.
const Program kTopLevel = {"toplevel",
                           "INTEGER I: 0\n"
                           "INTEGER Sum: 0\n"
                           "LOOP (I < 1000000)[\n"
                           "  Sum: Sum + I * 3 % 7\n"
                           "  I: I + 1\n"
                           "]\n"
                           "INTEGER CREATE Run()[ GIVE Sum ]\n",
                           "local I = 0\n"
                           "local Sum = 0\n"
                           "while I < 1000000 do\n"
                           "  Sum = Sum + I * 3 % 7\n"
                           "  I = I + 1\n"
                           "end\n"
                           "function Run() return Sum end\n"};

// Has no Lua twin, so print_summary shows X's time alone. Each step adds two characters, so N =
// 50,000 ends at a length of 100,000. If each append copied the whole text, the time per item
// would climb with N.
const Program kAppend = {"append",
                         "INTEGER CREATE Run()[\n"
                         "  STRING S: ''\n"
                         "  GRAB I IN N[ S: S + 'ab' ]\n"
                         "  GIVE LENGTH(S)\n"
                         "]\n",
                         nullptr};

// One item here means a write in the first pass and a read in the second, with the key built anew
// both times. The sum reads back every entry: for N = 25,000 it is 312,487,500.
const Program kObjectFill = {"object",
                             "INTEGER CREATE Run()[\n"
                             "  OBJECT D: {}\n"
                             "  GRAB I IN N[ D['k' + I]: I ]\n"
                             "  INTEGER Total: 0\n"
                             "  GRAB I IN N[ Total: Total + D['k' + I] ]\n"
                             "  GIVE Total\n"
                             "]\n",
                             "function Run()\n"
                             "  local D = {}\n"
                             "  for I = 0, N - 1 do D['k' .. I] = I end\n"
                             "  local Total = 0\n"
                             "  for I = 0, N - 1 do Total = Total + D['k' .. I] end\n"
                             "  return Total\n"
                             "end\n"};

// The programs measured whole-process too.
const std::vector<const Program*> kWhole = [] {
    // Pointers are enough because the programs have static storage and outlive the registered
    // benchmarks. kTopLevel comes first, so it also heads the whole-process table.
    std::vector<const Program*> all{&kTopLevel};
    for (const Program& p : kPrograms) all.push_back(&p);
    return all;
}();

// Returns a copy of the source with the size written in. In X, `GRAB I IN N[` becomes `GRAB I IN
// 50000[`; in Lua, `0, N - 1` becomes `0, 25000 - 1`. The replacement knows nothing of syntax, so
// a sized program must not use a bare N for anything else, not even inside quotes.
std::string sized(const char* source, int64_t n) {
    std::string out(source);
    std::string number = std::to_string(n);
    // The search resumes at `at`, and both branches below must move it on: left on a kept N, as in
    // `IN`, find would return the same position for ever. The casts to unsigned char are needed
    // because isalnum is undefined for negative char values.
    for (size_t at = 0; (at = out.find('N', at)) != std::string::npos;) {
        // Only a bare N is the size: Run, IN and the like keep theirs.
        bool alone =
            (at == 0 || !std::isalnum(static_cast<unsigned char>(out[at - 1]))) &&
            (at + 1 == out.size() || !std::isalnum(static_cast<unsigned char>(out[at + 1])));
        if (alone) {
            out.replace(at, 1, number);
            at += number.size();
        } else {
            ++at;
        }
    }
    return out;
}

// Loads `source` and calls its function `Run` once per iteration.
void run_x(benchmark::State& state, const std::string& source) {
    // Everything up to the state loop is set-up outside the timing. Host, interpreter and parsed
    // program all stay in scope until the last call has returned.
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
        // Adds the figure after each call, taking steps() as the count for the call just made and
        // not as a running total.
        steps += interp.steps();
    }
    // kIsRate makes the library divide the total by the run's time, so the sum must not be divided
    // by the iterations first. For example, 3,000,000 steps in 0.1 s report 30 million per second.
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

// The whole life of a script in each iteration, as a process running it
// once would spend it: a new interpreter, parsing, loading (the top-level
// statements) and one call of `Run`.
void run_x_whole(benchmark::State& state, const std::string& source) {
    NullHost host;
    for (auto _ : state) {
        // Declared inside the loop so that no state carries over. Its destruction at the end of
        // the iteration is timed too, matching the lua_close in run_lua_whole.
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
        auto r = interp.call_function("Run", {}, host);
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
        // No "steps" counter is set in this function, so the whole-process rows show "-" in that
        // column.
        benchmark::DoNotOptimize(r->kind());
    }
}

// The Lua side of run_x_whole: creating the state, opening the standard libraries, compiling,
// running the chunk, calling `Run` and closing the state all fall inside the timed loop.
void run_lua_whole(benchmark::State& state, const std::string& source) {
    for (auto _ : state) {
        lua_State* lua = luaL_newstate();
        luaL_openlibs(lua);
        // Compiles the chunk and runs it, which defines the global `Run`. For kTopLevel the
        // million-step loop happens here, and the later call only returns the sum.
        if (luaL_dostring(lua, source.c_str()) != LUA_OK) {
            // The message is a string owned by the Lua state, so it has to be handed over before
            // lua_close frees it.
            state.SkipWithError(lua_tostring(lua, -1));
            lua_close(lua);
            return;
        }
        lua_getglobal(lua, "Run");
        if (lua_pcall(lua, 0, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            lua_close(lua);
            return;
        }
        benchmark::DoNotOptimize(lua_tointeger(lua, -1));
        lua_close(lua);
    }
}

// The Lua side of run_x: one state is loaded before the timing starts and reused by every call, so
// the chunk's locals survive between iterations as X's top-level variables do.
void run_lua(benchmark::State& state, const std::string& source) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, source.c_str()) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    for (auto _ : state) {
        // lua_pcall removes the function from the stack, so it must be pushed again for each call.
        lua_getglobal(lua, "Run");
        if (lua_pcall(lua, 0, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            // Leaves the loop and does not return, so that the lua_close after it still runs.
            break;
        }
        benchmark::DoNotOptimize(lua_tointeger(lua, -1));
        // Removes the one result. Without this the stack would grow by a slot per iteration and
        // run past the space Lua guarantees to C code.
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

// CPU seconds per iteration and steps per second of each run, by name.
struct Figures {
    double seconds = 0;
    // Stays 0 for runs without a "steps" counter, which covers all Lua runs; print_summary shows
    // that as "-".
    double steps_per_second = 0;
};

// Prints the usual console table and also keeps one Figures per benchmark name, so that
// print_summary can pair X with Lua once all runs are over.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions (alternated by --benchmark_enable_random_interleaving),
            // the median stands for the program.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // A failed run has no usable time, and zero iterations would make the division below
            // meaningless. Such a name gets no entry from this run.
            if (run.error_occurred || run.iterations == 0) continue;
            // Drops the other aggregates, such as mean and standard deviation, which would
            // otherwise overwrite the figure under the same name.
            if (run.run_type != Run::RT_Iteration && !median) continue;
            // run_name leaves out the "_median" suffix, so repetitions and their median share one
            // key.
            const std::string name = run.run_name.str();
            // A median wins whichever order the reports come in: it overwrites a single repetition
            // stored earlier, and repetitions reported later are skipped. Repetitions of 10, 12
            // and 20 ms thus end as 12 ms.
            if (from_median.count(name) && !median) continue;
            if (median) from_median.insert(name);
            Figures f;
            // The accumulated time covers all iterations: 0.5 s over 100 iterations gives 0.005 s,
            // later printed as 5.00 ms.
            f.seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            if (auto it = run.counters.find("steps"); it != run.counters.end())
                f.steps_per_second = it->second.value;
            figures[name] = f;
        }
    }
    // Keys are the names made in register_all, such as "x/fib", "lua/whole/fib" or
    // "x/append/50000". print_summary rebuilds them, so a change of naming has to be made in both
    // places.
    std::map<std::string, Figures> figures;
    std::set<std::string> from_median;
};

void print_summary(const RatioReporter& r) {
    // Returns null for a benchmark that was filtered out or failed. The pointers stay valid
    // because the map is not changed while the summary prints.
    auto find = [&](const std::string& name) -> const Figures* {
        auto it = r.figures.find(name);
        return it == r.figures.end() ? nullptr : &it->second;
    };
    std::printf("\n%-10s %12s %12s %9s %14s\n", "program", "X ms", "Lua ms", "X/Lua", "X steps/s");
    auto row = [&](const std::string& label, const std::string& x_name,
                   const std::string& lua_name) {
        const Figures* x = find(x_name);
        const Figures* lua = find(lua_name);
        // Without an X figure the row is left out; without a Lua figure it still appears, with "-"
        // for Lua's time and the ratio. A ratio of 2.50 means that X took two and a half times as
        // long.
        if (!x) return;
        std::string lua_ms = lua ? fmt::format("{:.2f}", lua->seconds * 1e3) : "-";
        std::string ratio = lua ? fmt::format("{:.2f}", x->seconds / lua->seconds) : "-";
        std::string steps = x->steps_per_second > 0
                                ? fmt::format("{:.1f}M", x->steps_per_second / 1e6)
                                : std::string("-");
        std::printf("%-10s %12.2f %12s %9s %14s\n", label.c_str(), x->seconds * 1e3, lua_ms.c_str(),
                    ratio.c_str(), steps.c_str());
    };
    for (const Program& p : kPrograms)
        row(p.name, fmt::format("x/{}", p.name), fmt::format("lua/{}", p.name));
    std::printf("whole-process: a new interpreter, parsing, loading and one call of Run\n");
    for (const Program* p : kWhole)
        row(p->name, fmt::format("x/whole/{}", p->name), fmt::format("lua/whole/{}", p->name));
    for (const Program* p : {&kAppend, &kObjectFill}) {
        std::printf("%s: ns per item at each size (flat means linear)\n", p->name);
        // Keyed by number so that the sizes print in ascending order; sorted as text, "100000"
        // would come before "50000".
        std::map<int64_t, const Figures*> sizes;
        // The final slash makes the rest of a matching name start with the size, which stoll
        // needs: "x/append/50000" leaves "50000".
        std::string prefix = fmt::format("x/{}/", p->name);
        for (auto& [name, f] : r.figures)
            if (name.rfind(prefix, 0) == 0) sizes[std::stoll(name.substr(prefix.size()))] = &f;
        for (auto [n, f] : sizes) {
            const Figures* l = find(fmt::format("lua/{}/{}", p->name, n));
            // Seconds per call of `Run` spread over its n items: 10 ms for 50,000 items is 200 ns
            // each.
            auto per_item = [n](const Figures* x) {
                return x->seconds * 1e9 / static_cast<double>(n);
            };
            std::string lua = l ? fmt::format(", Lua {:.1f} ns, X/Lua {:.2f}", per_item(l),
                                              f->seconds / l->seconds)
                                : "";
            std::printf("  %8lld items: X %8.1f ns%s\n", static_cast<long long>(n), per_item(f),
                        lua.c_str());
        }
    }
}

// The lambdas run only after this function has returned, so they capture pointers or references to
// static programs and sizes by value. Only programs with Lua source are registered under a "lua/"
// name.
void register_all() {
    for (const Program* p : kWhole) {
        benchmark::RegisterBenchmark(fmt::format("x/whole/{}", p->name).c_str(),
                                     [p](benchmark::State& s) { run_x_whole(s, p->x); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(fmt::format("lua/whole/{}", p->name).c_str(),
                                     [p](benchmark::State& s) { run_lua_whole(s, p->lua); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const Program& p : kPrograms) {
        benchmark::RegisterBenchmark(fmt::format("x/{}", p.name).c_str(), [&p](
                                                                              benchmark::State& s) {
            run_x(s, p.x);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(fmt::format("lua/{}", p.name).c_str(),
                                     [&p](benchmark::State& s) { run_lua(s, p.lua); })
            ->Unit(benchmark::kMillisecond);
    }
    // Each size doubles the one before: linear growth keeps the time per item level, while
    // quadratic growth would roughly double it at each step. sized() runs before run_x enters its
    // timed loop, so the substitution is not measured.
    for (int64_t n : {50'000, 100'000, 200'000})
        benchmark::RegisterBenchmark(fmt::format("x/append/{}", n).c_str(),
                                     [n](benchmark::State& s) { run_x(s, sized(kAppend.x, n)); })
            ->Unit(benchmark::kMillisecond);
    for (int64_t n : {25'000, 50'000, 100'000}) {
        benchmark::RegisterBenchmark(
            fmt::format("x/object/{}", n).c_str(),
            [n](benchmark::State& s) { run_x(s, sized(kObjectFill.x, n)); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            fmt::format("lua/object/{}", n).c_str(),
            [n](benchmark::State& s) { run_lua(s, sized(kObjectFill.lua, n)); })
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Registration has to come before RunSpecifiedBenchmarks, which picks from what is registered
    // by then.
    register_all();
    // Takes the library's own flags out of argv, so whatever remains for the next check is unknown
    // and ends the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Has to follow the runs, since ReportRuns fills the reporter's figures while they are going
    // on.
    print_summary(reporter);
    return 0;
}
