/*
 * Drives App::update frame by frame and checks the clock, stage order, pausing, failure reports
 * and module installation. The Schedule fixture holds an App with Time and Console, a list to
 * which each added system appends its name, and a log sink that collects error records. Most of
 * its tests register systems, run one frame at a time and compare the names that ran. Clock and
 * Payloads run the same fixture over tables of cases, while the module tests use a bare App.
 */
#include "zuv_core/app.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"

namespace app_test {
// Serves as a resource and as an entity component at once in the borrow test, and as the resource
// nobody inserted in the payload test, where its registered name appears in the message.
struct Score {
    int points = 0;
};
ZUV_TYPE_NAME(Score, "app_test::Score")
}  // namespace app_test

namespace zuv_core {
namespace {

using app_test::Score;

// Only Fatal is caught; an exception of another type passes through and fails the test. The
// fallback text equals no expected message, so an action that returns normally fails the
// comparison too.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const zuv_base::Fatal& f) {
        return f.what();
    }
    return "<no fatal>";
}

// The failure line's text up to the call-stack rendering.
std::string first_line(const std::string& text) {
    // Without a line break find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

// An App as its builders make it, with systems that record their runs.
class Schedule : public ::testing::Test {
  protected:
    // An update needs Time from the start and Console as soon as a system fails, so both are
    // inserted before any test body runs.
    Schedule() {
        app.world.insert_resource(Time{});
        app.world.insert_resource(Console{});
        zuv_base::set_log_sink(
            [this](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
                // Lower levels are ignored, so a test can compare the whole list with the one
                // failure it expects.
                if (level == zuv_base::LogLevel::Error)
                    errors.push_back(fmt::format("{}: {}", target, text));
            });
    }
    // The sink captures `this`; left in place, it would write into a destroyed fixture at the next
    // log call.
    ~Schedule() override { zuv_base::reset_log_sink(); }

    // Registers a system that records its name before it runs `extra`, so a system that throws
    // still shows up in `ran`. An empty `extra` is skipped, because calling an empty std::function
    // throws and would look like a failing system.
    void add(Stage stage, std::string name, bool pausable, std::function<void(App&)> extra = {}) {
        app.stage_systems(stage).push_back({name,
                                            [this, name, extra](App& a) {
                                                ran.push_back(name);
                                                if (extra) extra(a);
                                            },
                                            pausable});
    }
    // Clears the names first, so the result covers this one frame only.
    std::vector<std::string> run_frame(float dt = 0.016f) {
        ran.clear();
        app.update(dt);
        return ran;
    }
    // Returns a copy, so no borrow of the resource is left when the next update runs; lines()
    // copies for the same reason.
    Time time() { return *app.world.resource<Time>(); }
    const std::deque<ConsoleLine> lines() { return app.world.resource<Console>()->lines(); }

    App app;
    std::vector<std::string> ran;
    std::vector<std::string> errors;  // error-level log records, "target: text"
};

using Names = std::vector<std::string>;

// One update: dt, scale and paused go in, raw_delta and delta are the values expected in Time
// afterwards.
struct ClockCase {
    const char* name;
    float dt;
    float scale;
    bool paused;
    float raw_delta;
    float delta;
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class Clock : public Schedule, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(Clock, OneUpdate) {
    const ClockCase& c = GetParam();
    app.world.resource_mut<Time>()->scale = c.scale;
    // Starting from 1.0 instead of zero shows that update adds to the elapsed time and does not
    // overwrite it.
    app.world.resource_mut<Time>()->elapsed = 1.0;
    app.paused = c.paused;
    app.update(c.dt);
    const Time t = time();
    EXPECT_EQ(t.frame, 1u);
    EXPECT_EQ(t.raw_delta, c.raw_delta);
    EXPECT_EQ(t.delta, c.delta);
    EXPECT_EQ(t.elapsed, 1.0 + double(c.delta));
}

// The limit on a long frame applies before the scale: 3.0 is cut to 0.25, and scale 2 makes delta
// 0.5, above the limit itself. Negative and not-a-number times count as zero. Pausing zeroes delta
// but leaves raw_delta at 0.1.
INSTANTIATE_TEST_SUITE_P(
    App, Clock,
    ::testing::Values(ClockCase{"negative", -1.0f, 1.0f, false, 0.0f, 0.0f},
                      ClockCase{"long_frame_scaled", 3.0f, 2.0f, false, 0.25f, 0.5f},
                      ClockCase{"not_a_number", std::numeric_limits<float>::quiet_NaN(), 1.0f,
                                false, 0.0f, 0.0f},
                      ClockCase{"paused_keeps_raw", 0.1f, 2.0f, true, 0.1f, 0.0f},
                      ClockCase{"ordinary", 0.1f, 0.5f, false, 0.1f, 0.05f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Schedule, ThreeScaledFramesAddUp) {
    app.world.resource_mut<Time>()->scale = 2.0f;
    for (int i = 0; i < 3; ++i) app.update(0.1f);
    const Time t = time();
    EXPECT_EQ(t.frame, 3u);
    EXPECT_FLOAT_EQ(t.raw_delta, 0.1f);
    EXPECT_FLOAT_EQ(t.delta, 0.2f);
    // Three frames of 0.1 at scale 2 give 0.6, but the float steps are not exact decimals, hence
    // the tolerance.
    EXPECT_NEAR(t.elapsed, 0.6, 1e-6);
}

// The systems are added in a shuffled stage order, so the expected list can only come from the
// stages themselves; within Update, a runs before b because it was added first.
TEST_F(Schedule, StagesRunInOrderAndSystemsInRegistrationOrder) {
    add(Stage::Last, "last", false);
    add(Stage::PostUpdate, "post", false);
    add(Stage::Update, "update_a", false);
    add(Stage::Update, "update_b", true);
    add(Stage::Startup, "startup", false);
    add(Stage::First, "first", true);
    add(Stage::PreUpdate, "pre", false);
    EXPECT_EQ(run_frame(),
              (Names{"startup", "first", "pre", "update_a", "update_b", "post", "last"}));
    // Startup is absent now, as the first frame has already set `started`.
    EXPECT_EQ(run_frame(), (Names{"first", "pre", "update_a", "update_b", "post", "last"}));
}

TEST_F(Schedule, CreatedPausedRunsOnlyNonPausableStartupOnce) {
    add(Stage::Startup, "startup_always", false);
    add(Stage::Startup, "startup_game", true);
    add(Stage::Update, "game", true);
    add(Stage::PostUpdate, "propagate", false);
    app.paused = true;
    EXPECT_EQ(run_frame(), (Names{"startup_always", "propagate"}));
    EXPECT_TRUE(app.started);
    // The skipped startup_game is not made up for here: `started` is already true, whatever ran in
    // that stage.
    EXPECT_EQ(run_frame(), (Names{"propagate"}));
    // Play: both flags cleared.
    app.started = false;
    app.paused = false;
    // With `started` cleared the whole Startup stage runs again, so startup_always runs a second
    // time.
    EXPECT_EQ(run_frame(), (Names{"startup_always", "startup_game", "game", "propagate"}));
}

TEST_F(Schedule, PausingDuringAFrameTakesEffectNextFrame) {
    add(Stage::Update, "pause", false, [](App& a) { a.paused = true; });
    add(Stage::PostUpdate, "post_game", true);
    add(Stage::Last, "last_game", true);
    // The pause state that counts is the one at the start of the frame, so the pausable systems of
    // later stages still run and delta keeps its full value.
    EXPECT_EQ(run_frame(), (Names{"pause", "post_game", "last_game"}));
    EXPECT_EQ(time().delta, 0.016f);
    // Now the frame starts paused: only the non-pausable system runs, and delta is zero.
    EXPECT_EQ(run_frame(), (Names{"pause"}));
    EXPECT_EQ(time().delta, 0.0f);
}

TEST_F(Schedule, FailingSystemEndsTheFrameAndPausesTheWorld) {
    add(Stage::Update, "before", true);
    add(Stage::Update, "boom", true, [](App&) { throw std::runtime_error("bad thing"); });
    add(Stage::Update, "after", true);
    add(Stage::PostUpdate, "propagate", false);
    add(Stage::Last, "last_game", true);
    // Nothing after the failure runs, neither the next system of the stage nor the later stages,
    // not even the non-pausable `propagate`.
    EXPECT_EQ(run_frame(), (Names{"before", "boom"}));
    EXPECT_TRUE(app.paused);
    ASSERT_EQ(lines().size(), 1u);
    const ConsoleLine line = lines()[0];
    EXPECT_EQ(line.source, "debug");
    EXPECT_EQ(line.level, ConsoleLevel::Error);
    // The message is compared only up to its first line break; the stack text after it varies, so
    // it need only be there.
    const std::string head = "system `boom` panicked in Update: bad thing\n";
    EXPECT_EQ(line.text.substr(0, head.size()), head);
    EXPECT_GT(line.text.size(), head.size()) << "the call-stack rendering is missing";
    EXPECT_EQ(app.world.resource<Console>()->error_count(), 1u);
    // The failure is logged once, by Console::push, which maps the source "debug" to the target
    // "zuv_core".
    EXPECT_EQ(errors, (Names{"zuv_core: [debug] " + line.text}));
    // The next frame starts paused: only non-pausable systems run.
    EXPECT_EQ(run_frame(), (Names{"propagate"}));
    // Still one line, since the pausable `boom` did not run again in the paused frame.
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(Schedule, FailingStartupSkipsTheFrameAndIsNotRetried) {
    add(Stage::Startup, "init", false, [](App&) { throw std::runtime_error("no level"); });
    add(Stage::First, "first", false);
    EXPECT_EQ(run_frame(), (Names{"init"}));
    EXPECT_TRUE(app.started);
    EXPECT_EQ(first_line(lines().at(0).text), "system `init` panicked in Startup: no level");
    // `first` is not pausable, so it runs here whether or not the failure paused the world.
    EXPECT_EQ(run_frame(), (Names{"first"}));
}

// What a failure's message becomes, by what was thrown.
struct PayloadCase {
    const char* name;
    // Becomes the body of the system; each case throws something else from it.
    std::function<void(App&)> fail;
    const char* message;
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const PayloadCase& c, std::ostream* os) {
    *os << c.name;
}

class Payloads : public Schedule, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(Payloads, MessageOfTheFailure) {
    add(Stage::PostUpdate, "sys", false, GetParam().fail);
    run_frame();
    ASSERT_EQ(lines().size(), 1u);
    const std::string head =
        std::string("system `sys` panicked in PostUpdate: ") + GetParam().message + "\n";
    EXPECT_EQ(lines()[0].text.substr(0, head.size()), head);
}

// An exception gives its what(), a thrown string gives itself, and a value of another type such as
// 42 gives a fixed text. The Fatal case relies on the fixture not inserting a Score.
INSTANTIATE_TEST_SUITE_P(
    App, Payloads,
    ::testing::Values(
        PayloadCase{"exception", [](App&) { throw std::logic_error("broken"); }, "broken"},
        PayloadCase{"fatal_from_world", [](App& a) { a.world.resource<Score>(); },
                    "missing resource app_test::Score"},
        PayloadCase{"text", [](App&) { throw std::string("plain text"); }, "plain text"},
        PayloadCase{"int", [](App&) { throw 42; }, "non-string panic payload"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Schedule, FailingSystemReleasesItsBorrows) {
    app.world.insert_resource(Score{});
    Entity e = app.world.spawn();
    app.world.insert(e, Score{1});
    // The last line throws while four borrows are held, and stack unwinding has to release them.
    // Time and Console are among them because the App itself uses both around a failure.
    add(Stage::Update, "holder", false, [e](App& a) {
        auto score = a.world.resource_mut<Score>();
        auto component = a.world.get_mut<Score>(e);
        auto time = a.world.resource<Time>();
        auto console = a.world.resource<Console>();
        a.world.resource_mut<Score>();  // already borrowed
    });
    add(Stage::PostUpdate, "reader", false, [e](App& a) {
        a.world.resource_mut<Score>()->points += 1;
        a.world.get_mut<Score>(e)->points += 1;
    });
    EXPECT_EQ(run_frame(), (Names{"holder"}));
    EXPECT_EQ(first_line(lines().at(0).text),
              "system `holder` panicked in Update: already borrowed");
    // `holder` is not pausable, so it runs and fails again in the paused world, and `reader` is
    // not reached until Update is emptied.
    EXPECT_EQ(run_frame(), (Names{"holder"}));
    app.stage_systems(Stage::Update).clear();
    EXPECT_EQ(run_frame(), (Names{"reader"}));
    // The score went from 0 to 1, so `reader` got its mutable borrow after both failures.
    EXPECT_EQ(app.world.resource<Score>()->points, 1);
}

TEST_F(Schedule, NeedsTimeAndConsole) {
    App bare;
    EXPECT_EQ(fatal_text([&] { bare.update(0.1f); }), "missing resource zuv_core::Time");
    bare.world.insert_resource(Time{});
    // With Time in place the update gets as far as the system. Its failure has to be reported to
    // the Console, and the lack of one is fatal to the caller.
    bare.stage_systems(Stage::Update).push_back({"boom", [](App&) { throw 1; }, false});
    EXPECT_EQ(fatal_text([&] { bare.update(0.1f); }), "missing resource zuv_core::Console");
}

// Shared by the whole program because install is static; the test that reads it sets it to zero
// first.
int installs = 0;

struct BaseModule {
    static constexpr std::string_view name = "base";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(App& app) {
        ++installs;
        app.world.insert_resource(Score{});
        app.stage_systems(Stage::Update).push_back({"base_system", [](App&) {}, true});
    }
};

// Needs "base", which makes it the failing case when added to an empty App and the passing one
// after BaseModule.
struct GameModule {
    static constexpr std::string_view name = "game";
    static constexpr std::array<std::string_view, 1> prerequisites{"base"};
    static void install(App& app) {
        // Already listed while its installer runs.
        EXPECT_TRUE(app.has_module("game"));
    }
};

// Has one prerequisite met and one missing in its test, so the message must name "game" and not
// simply the first entry. Its installer is never reached.
struct LateModule {
    static constexpr std::string_view name = "late";
    static constexpr std::array<std::string_view, 2> prerequisites{"base", "game"};
    static void install(App&) {}
};

static_assert(Module<BaseModule>);
// Score has no name, prerequisites or install, so the concept must reject it.
static_assert(!Module<Score>);

TEST(Modules, InstalledOnceInOrder) {
    installs = 0;
    App app;
    app.add_module<BaseModule>();
    app.add_module<GameModule>();
    // Adding a listed module again does nothing: the counter stays at 1, Update keeps one system
    // and the list gets no second "base".
    app.add_module<BaseModule>();
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(app.stage_systems(Stage::Update).size(), 1u);
    EXPECT_EQ(app.modules(), (std::vector<std::string_view>{"base", "game"}));
}

TEST(Modules, MissingPrerequisiteIsFatalAndInstallsNothing) {
    App app;
    EXPECT_EQ(fatal_text([&] { app.add_module<GameModule>(); }),
              "module `game` requires module `base` to be added first");
    app.add_module<BaseModule>();
    EXPECT_EQ(fatal_text([&] { app.add_module<LateModule>(); }),
              "module `late` requires module `game` to be added first");
    // The refused modules leave no trace in the list; a later add sees only "base".
    EXPECT_EQ(app.modules(), (std::vector<std::string_view>{"base"}));
}

}  // namespace
}  // namespace zuv_core
