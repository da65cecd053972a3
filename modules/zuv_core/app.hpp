#pragma once
// The App: the world plus a fixed six-stage frame schedule of named systems,
// the installed modules and the started/paused flags. Every system receives
// the App; the editor's frame and the player's loop call App::update once
// per frame.
//
// Registering a system:
//
//     app.stage_systems(Stage::PostUpdate).push_back(
//         {"propagate_transforms", zuv_scene::propagate_transforms_system, false});
//
// Modules. A module is a type with three static members:
//
//     struct SceneModule {
//         static constexpr std::string_view name = "scene";
//         static constexpr std::array<std::string_view, 1> prerequisites{"resource"};
//         static void install(zuv_core::App& app);  // resources and systems
//     };
//     app.add_module<SceneModule>();
//
// `prerequisites` may be any range of texts (an empty std::array when there
// are none). Installing a module twice is a no-op; installing it before one
// of its prerequisites is the fatal stop "module `{}` requires module `{}`
// to be added first", which nothing catches.
//
// What may change during App::update:
// - Systems may change the world freely, and `paused` and `started`; a change
//   of `paused` takes effect from the next frame, since the flag is read once
//   at the start of each frame.
// - Systems must not register systems or install modules: the stage lists
//   are walked in place.
//
// A system fails by throwing. The throw is caught around that one system:
// the rest of its stage and every later stage of the frame are skipped, the
// world is paused and the failure goes to the Console (source "debug") and
// the log. Borrow guards are RAII, so the failing system's borrows are all
// released while unwinding.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_core {

using zuv_ecs::Entity;
using zuv_ecs::World;

// The number is also the run order.
enum class Stage : std::uint8_t {
    Startup = 0,
    First = 1,
    PreUpdate = 2,
    Update = 3,
    PostUpdate = 4,
    Last = 5
};

// "Startup", "First", "PreUpdate", "Update", "PostUpdate", "Last".
std::string_view stage_name(Stage stage);

class App;

using SystemFn = std::function<void(App&)>;

struct SystemEntry {
    std::string name;
    SystemFn run;
    // Skipped in every frame that starts with the world paused.
    bool pausable = false;
};

// One caught system failure.
struct SystemFailure {
    std::string message;  // the failure's text, or "non-string panic payload"
    std::string detail;   // call-stack rendering taken at the catch
    std::string system;
    Stage stage = Stage::Startup;
};

template <typename M>
concept Module = requires(App& app) {
    { M::name } -> std::convertible_to<std::string_view>;
    requires std::ranges::range<decltype(M::prerequisites)>;
    requires std::convertible_to<std::ranges::range_value_t<decltype(M::prerequisites)>,
                                 std::string_view>;
    M::install(app);
};

class App {
  public:
    App() = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    // Movable between frames only; systems receive it by reference.
    App(App&&) = default;
    App& operator=(App&&) = default;

    World world;
    // Set when Startup is about to run; clear it to run Startup again.
    bool started = false;
    // Pausable systems are skipped and Time's delta is 0 while set.
    bool paused = false;

    // The stage's system list, created when missing; append to register.
    std::vector<SystemEntry>& stage_systems(Stage stage);

    template <Module M>
    void add_module() {
        const std::string_view name = M::name;
        if (has_module(name)) return;
        for (const auto& required : M::prerequisites) {
            const std::string_view needed = required;
            if (!has_module(needed)) {
                zuv_base::fatal("module `{}` requires module `{}` to be added first", name, needed);
            }
        }
        zuv_base::log(zuv_base::LogLevel::Debug, "zuv_core", "module + {}", name);
        modules_.push_back(name);
        M::install(*this);
    }

    // Installed module names, in installation order.
    const std::vector<std::string_view>& modules() const { return modules_; }
    bool has_module(std::string_view name) const;

    // Runs one frame; `dt` is the wall-clock time since the previous frame.
    // Needs the Time and Console resources ("missing resource {}" otherwise).
    void update(float dt);

    // Runs one stage's systems in registration order, skipping pausable ones
    // unless `run_pausable`; stops at the first failure and returns it.
    std::optional<SystemFailure> run_stage(Stage stage, bool run_pausable);

    // Pauses the world and pushes the failure on the Console.
    void report_system_panic(SystemFailure failure);

  private:
    std::vector<std::pair<Stage, std::vector<SystemEntry>>> stages_;
    std::vector<std::string_view> modules_;
};

}  // namespace zuv_core
