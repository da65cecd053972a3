/*
 * Runs one frame of the App: advances the clock, then walks the stages in order and calls each
 * system in turn. update passes every stage to run_stage, which turns a throw into a
 * SystemFailure; update hands that to report_system_panic and ends the frame. The pause flag ties
 * them together: a failure sets it, and the next update reads it to stop the clock and skip
 * pausable systems.
 */
#include "zuv_core/app.hpp"

#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <fmt/format.h>

#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"

namespace zuv_core {

std::string_view stage_name(Stage stage) {
    switch (stage) {
        case Stage::Startup:
            return "Startup";
        case Stage::First:
            return "First";
        case Stage::PreUpdate:
            return "PreUpdate";
        case Stage::Update:
            return "Update";
        case Stage::PostUpdate:
            return "PostUpdate";
        case Stage::Last:
            return "Last";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "Unknown";
}

namespace {

// The call stack at the catch, one numbered frame per line, as far as the
// binary's symbols allow.
std::string render_call_stack() {
    // Stacks deeper than 64 frames lose their outermost ones.
    void* frames[64];
    int count = backtrace(frames, 64);
    std::string out = "stack backtrace:";
    char** symbols = backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i) {
        if (symbols) {
            out += fmt::format("\n  {}: {}", i, symbols[i]);
        } else {
            out += fmt::format("\n  {}: {}", i, frames[i]);
        }
    }
    // backtrace_symbols returns the array and its texts as one allocation, so a single free
    // releases both; it returns null on failure, which free accepts.
    std::free(symbols);
    return out;
}

}  // namespace

// Use the returned reference at once: a later call that adds another stage can move the lists.
std::vector<SystemEntry>& App::stage_systems(Stage stage) {
    for (auto& [s, list] : stages_) {
        if (s == stage) return list;
    }
    stages_.emplace_back(stage, std::vector<SystemEntry>{});
    std::stable_sort(stages_.begin(), stages_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The sort may have moved the new entry away from the end, so it is looked up again.
    for (auto& [s, list] : stages_) {
        if (s == stage) return list;
    }
    zuv_base::fatal("stage list lost");
}

bool App::has_module(std::string_view name) const {
    return std::find(modules_.begin(), modules_.end(), name) != modules_.end();
}

void App::update(float dt) {
    const bool paused_at_start = paused;
    {
        // The inner block releases this borrow before any system runs and asks for Time itself.
        zuv_ecs::WriteGuard<Time> time = world.resource_mut<Time>();
        time->frame += 1;
        // A non-number counts as no time passed rather than poisoning the
        // clock for the rest of the run.
        float raw = dt;
        // Written as a negation because NaN fails every comparison; `raw <= 0.0f` would let it
        // through.
        if (!(raw > 0.0f)) raw = 0.0f;
        if (raw > 0.25f) raw = 0.25f;
        time->raw_delta = raw;
        // The cap comes before the scale: a 2 s hitch counts as 0.25, and at scale 2 delta is 0.5.
        // raw_delta and the frame count go on while paused.
        time->delta = paused_at_start ? 0.0f : raw * time->scale;
        time->elapsed += static_cast<double>(time->delta);
    }
    const bool run_pausable = !paused_at_start;
    if (!started) {
        // Set before the stage runs, so a Startup that fails is not repeated in the next frame.
        started = true;
        if (auto failure = run_stage(Stage::Startup, run_pausable)) {
            report_system_panic(std::move(*failure));
            return;
        }
    }
    for (Stage stage :
         {Stage::First, Stage::PreUpdate, Stage::Update, Stage::PostUpdate, Stage::Last}) {
        if (auto failure = run_stage(stage, run_pausable)) {
            report_system_panic(std::move(*failure));
            return;
        }
    }
}

std::optional<SystemFailure> App::run_stage(Stage stage, bool run_pausable) {
    auto find_list = [this, stage]() -> std::vector<SystemEntry>* {
        for (auto& [s, entries] : stages_) {
            if (s == stage) return &entries;
        }
        return nullptr;
    };
    // Walked by index and looked up again after each call, so no iterator
    // or reference is kept across a system's run.
    for (std::size_t i = 0;; ++i) {
        std::vector<SystemEntry>* list = find_list();
        if (!list || i >= list->size()) return std::nullopt;
        if (!run_pausable && (*list)[i].pausable) continue;
        std::string message;
        try {
            (*list)[i].run(*this);
            continue;
        } catch (const std::exception& e) {
            message = e.what();
        } catch (const std::string& text) {
            message = text;
        } catch (const char* text) {
            // Building a std::string from a null pointer is undefined, so a thrown null gets the
            // fallback text.
            message = text ? text : "non-string panic payload";
        } catch (...) {
            message = "non-string panic payload";
        }
        // The stack is already unwound here, so the trace shows the way to this call and not the
        // throwing function.
        std::string detail = render_call_stack();
        list = find_list();
        // The name is read only after the failed run, so the entry is checked again; if it is
        // gone, \"?\" stands in.
        std::string name = list && i < list->size() ? (*list)[i].name : std::string("?");
        return SystemFailure{std::move(message), std::move(detail), std::move(name), stage};
    }
}

void App::report_system_panic(SystemFailure failure) {
    // Takes effect in the next frame; the current one ends because update returns after this call.
    paused = true;
    std::string text = fmt::format("system `{}` panicked in {}: {}\n{}", failure.system,
                                   stage_name(failure.stage), failure.message, failure.detail);
    world.resource_mut<Console>()->push(ConsoleLevel::Error, "debug", text);
}

}  // namespace zuv_core
