// The loop over real windows. Needs a display: the CTest entry
// "zuv_shell.window_under_xvfb" runs these under xvfb-run; without a DISPLAY
// they skip.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "allocation_counter.hpp"
#include "test_program.hpp"
#include "x_window_names.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/gpu_session.hpp"
#include "zuv_shell/window.hpp"

namespace zuv_shell::testing {
namespace {

struct Size {
    std::uint32_t width, height;
};

class ShellWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no DISPLAY set: these window tests run on a virtual display as the "
                            "CTest entry zuv_shell.window_under_xvfb";
        auto system = WindowSystem::start();
        ASSERT_TRUE(system) << system.error().text();
        system_.emplace(*system);
        errors_before_ = zuv_graphics::validation_error_count();
    }
    void TearDown() override {
        if (!system_) return;
        loop_.reset();
        gpu_.reset();
        windows_.clear();
        system_.reset();
        EXPECT_EQ(WindowSystem::holders(), 0) << "the window system outlived its windows";
        EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before_)
            << "the validation layer reported errors";
    }

    // Windows of these sizes, a session presenting to all of them and a
    // loop over them; the program names them A, B, ...
    void open(std::initializer_list<Size> sizes) {
        for (Size size : sizes) {
            auto window = Window::open(
                *system_,
                {.title = "zuv shell window test", .width = size.width, .height = size.height});
            ASSERT_TRUE(window) << window.error().text();
            windows_.push_back(std::move(*window));
            program_.windows.push_back(windows_.back().get());
        }
        auto display = windows_.front()->display();
        ASSERT_TRUE(display) << display.error().text();
        auto gpu = GpuSession::create(*display, "zuv shell window test");
        ASSERT_TRUE(gpu) << gpu.error().text();
        gpu_ = std::move(*gpu);
        for (auto& window : windows_) {
            auto attached = gpu_->attach(*window, true);
            ASSERT_TRUE(attached) << attached.error().text();
        }
        loop_.emplace(*gpu_, program_.windows);
    }

    void run_turns(int turns) {
        for (int i = 0; i < turns; ++i) {
            auto ran = loop_->run_frame(program_, 0.01f);
            ASSERT_TRUE(ran) << ran.error().text();
            ASSERT_TRUE(*ran) << "the loop was asked to quit";
        }
    }

    std::optional<WindowSystem> system_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::unique_ptr<GpuSession> gpu_;
    std::optional<FrameLoop> loop_;
    TestProgram program_;
    std::uint64_t errors_before_ = 0;
};

// Each turn updates once, then records and submits one window after the
// other under the turn's number; a release queued in A's frame waits for
// that frame's fence, not for B's recording.
TEST_F(ShellWindow, TwoWindowsAreDrawnOneAfterTheOtherInEachTurn) {
    open({{160, 96}, {128, 80}});
    bool released = false;
    std::optional<bool> released_while_b_recorded;
    program_.after_clear = [&](const Screen& screen, ViewFrame& frame) -> zuv_base::Result<void> {
        if (frame.number() != 1) return {};
        if (screen.window == windows_[0].get()) {
            gpu_->gfx().release_after_use([&released] { released = true; });
        } else {
            released_while_b_recorded = released;
        }
        return {};
    };
    run_turns(3);

    std::vector<std::string> expected;
    for (int n = 1; n <= 3; ++n) {
        for (const std::string& step :
             {std::string("update"), fmt::format("views A {}", n), std::string("interface A"),
              fmt::format("views B {}", n), std::string("interface B")}) {
            expected.push_back(step);
        }
    }
    EXPECT_EQ(program_.steps, expected);
    EXPECT_EQ(released_while_b_recorded, std::optional<bool>(false));
    EXPECT_TRUE(released) << "three turns on, A's first frame has finished";

    ASSERT_EQ(program_.last_screens.size(), 2u);
    ASSERT_EQ(program_.last_targets.size(), 2u);
    const Size sizes[] = {{160, 96}, {128, 80}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Screen& screen = program_.last_screens[i];
        EXPECT_EQ(screen.window, windows_[i].get());
        EXPECT_EQ(screen.cursor, &windows_[i]->cursor());
        EXPECT_EQ(screen.inner_pixels, (zuv_base::Vec2{static_cast<float>(sizes[i].width),
                                                       static_cast<float>(sizes[i].height)}));
        EXPECT_EQ(screen.pixels_per_point, 1.0f);
        EXPECT_EQ(program_.last_targets[i].width, sizes[i].width);
        EXPECT_EQ(program_.last_targets[i].height, sizes[i].height);
    }
}

// A program that opens and closes windows of its own changes the loop's
// list between turns; the numbering goes on, and a window taken out of the
// list can go while the loop draws the others.
TEST_F(ShellWindow, WindowsSetBetweenTurnsAreDrawnFromTheNextTurn) {
    open({{96, 64}, {80, 48}});
    Window* const b_only[] = {windows_[1].get()};
    loop_->set_windows(b_only);
    run_turns(1);
    Window* const both[] = {windows_[0].get(), windows_[1].get()};
    loop_->set_windows(both);
    run_turns(1);
    EXPECT_EQ(program_.steps,
              (std::vector<std::string>{"update", "views B 1", "interface B", "update", "views A 2",
                                        "interface A", "views B 2", "interface B"}));
    ASSERT_EQ(program_.last_screens.size(), 2u);
    EXPECT_EQ(program_.last_screens[1].inner_pixels, (zuv_base::Vec2{80.0f, 48.0f}));

    Window* const a_only[] = {windows_[0].get()};
    loop_->set_windows(a_only);
    windows_[1].reset();
    run_turns(2);
    EXPECT_EQ(program_.last_screens.size(), 1u);
    EXPECT_EQ(loop_->frame_number(), 4u);
}

// Frames still in flight when either side goes first: the session (which
// releases every window's swapchain and surface) or a window (whose own go
// with it while the other window keeps drawing).
TEST_F(ShellWindow, TeardownWithFramesInFlight) {
    enum class First { Session, Window };
    for (First first : {First::Session, First::Window}) {
        SCOPED_TRACE(first == First::Session ? "the session first" : "a window first");
        open({{96, 64}, {96, 64}});
        run_turns(3);
        if (first == First::Session) {
            loop_.reset();
            gpu_.reset();
            EXPECT_EQ(windows_.size(), 2u);
        } else {
            loop_.reset();
            windows_.pop_back();
            program_.windows.pop_back();
            loop_.emplace(*gpu_, program_.windows);
            run_turns(2);
            loop_.reset();
            gpu_.reset();
        }
        windows_.clear();
        program_.windows.clear();
        EXPECT_EQ(zuv_graphics::validation_error_count(), errors_before_);
    }
}

// A size change reaches the window's swapchain through the loop's event
// step: the turn that hands the event on already draws at the new size.
TEST_F(ShellWindow, AResizedWindowIsDrawnAtItsNewSizeInTheTurnOfTheEvent) {
    open({{96, 64}});
    run_turns(1);
    SDL_SetWindowSize(windows_[0]->sdl(), 200, 120);
    for (int i = 0; i < 100 && program_.resized.empty(); ++i) {
        SDL_Delay(10);
        run_turns(1);
    }
    ASSERT_EQ(program_.resized, std::vector<Window*>{windows_[0].get()});
    ASSERT_EQ(program_.last_targets.size(), 1u);
    EXPECT_EQ(program_.last_targets[0].width, 200u);
    EXPECT_EQ(program_.last_targets[0].height, 120u);
    EXPECT_EQ(program_.last_screens.at(0).inner_pixels, (zuv_base::Vec2{200, 120}));
}

// A failing drawing step ends its window's frame unsubmitted; the swapchain
// gets its image back and the next turn draws.
TEST_F(ShellWindow, AFailingStepEndsTheFrameAndTheNextTurnDraws) {
    open({{96, 64}});
    run_turns(1);
    program_.after_clear = [](const Screen&, ViewFrame&) -> zuv_base::Result<void> {
        return zuv_base::fail("the view failed");
    };
    auto failed = loop_->run_frame(program_, 0.01f);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "the view failed");
    program_.after_clear = nullptr;
    program_.steps.clear();
    run_turns(2);
    EXPECT_EQ(program_.steps, (std::vector<std::string>{"update", "views A 3", "interface A",
                                                        "update", "views A 4", "interface A"}));
}

// A quit request ends the loop once the queued events are handed on;
// nothing of the frame runs after them.
TEST_F(ShellWindow, AQuitRequestEndsTheLoopAfterTheQueuedEvents) {
    open({{96, 64}});
    run_turns(1);
    program_.steps.clear();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.windowID = windows_[0]->id();
    ASSERT_EQ(SDL_PushEvent(&resize), 1) << SDL_GetError();
    auto ran = loop_->run_frame(program_, 0.01f);
    ASSERT_TRUE(ran) << ran.error().text();
    EXPECT_FALSE(*ran);
    EXPECT_EQ(program_.resized, std::vector<Window*>{windows_[0].get()});
    EXPECT_TRUE(program_.steps.empty());
}

TEST_F(ShellWindow, AWindowIsPresentedByOneSessionOnly) {
    open({{96, 64}});
    EXPECT_THROW((void)gpu_->attach(*windows_[0], true), zuv_base::Fatal);
}

// Once the swapchains and pipelines exist, a turn over two windows
// allocates nothing of its own.
TEST_F(ShellWindow, SteadyTurnsAllocateNothing) {
    {
        WithoutValidation no_layer;
        open({{96, 64}, {96, 64}});
    }
    program_.write_steps = false;
    run_turns(10);
    std::uint64_t allocations = 0;
    {
        CountedScope counted;
        for (int i = 0; i < 30; ++i) {
            auto ran = loop_->run_frame(program_, 0.01f);
            if (!ran || !*ran) break;
        }
        allocations = counted.allocations();
    }
    EXPECT_EQ(allocations, 0u);
}

// The window manager reads a window's names from the X server: the UTF-8
// one as given, the legacy one in Latin-1 with stand-ins, whatever the C
// library's locale, from the window's opening and at each change after.
TEST_F(ShellWindow, TheXServerHoldsTheWindowsNamesAtOpeningAndEachChange) {
    struct Row {
        std::string_view title;
        std::string_view utf8{};  // what _NET_WM_NAME holds; the title when empty
        std::string_view legacy;
    };
    const Row rows[] = {
        // The title the window opens with, as a game's opens with its own.
        {.title = "Orchard Run\u2026", .legacy = "Orchard Run..."},
        {.title = "Zuv", .legacy = "Zuv"},
        // Latin-1 letters stay, the dashes and the unsaved mark read as ASCII.
        {.title = "Zuv \u2014 Caf\u00e9 \u2014 main.zscene \u2022",
         .legacy = "Zuv - Caf\xe9 - main.zscene *"},
        {.title = "\u201cRun\u201d \u2013 it\u2019s", .legacy = "\"Run\" - it's"},
        // One "?" per character without a stand-in, however many bytes.
        {.title = "\u2161 \u2605 \U0001F3AE", .legacy = "? ? ?"},
        // A byte that is no UTF-8 (Latin-1 text) is named as U+FFFD, not
        // passed on.
        {.title = "Caf\xe9!", .utf8 = "Caf\uFFFD!", .legacy = "Caf?!"},
    };
    auto window = Window::open(*system_, {.title = std::string(rows[0].title)});
    ASSERT_TRUE(window) << window.error().text();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legacy);
        if (&row != &rows[0]) (*window)->set_title(row.title);
        const std::optional<XWindowNames> names = x_window_names((*window)->sdl());
        ASSERT_TRUE(names) << "not an X11 window";
        EXPECT_EQ(*names,
                  (XWindowNames{.utf8_type = "UTF8_STRING",
                                .utf8 = std::string(row.utf8.empty() ? row.title : row.utf8),
                                .legacy_type = "STRING",
                                .legacy = std::string(row.legacy)}));
    }
}

}  // namespace
}  // namespace zuv_shell::testing
