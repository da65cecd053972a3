/*
 * Installs the gamesys module in a real App and checks what that leaves behind: empty resources,
 * four pausable systems in a fixed order, and no component storage. Further tests call
 * animation_clocks directly with a chosen time step, or run whole frames to follow a scene request
 * from its queue to the resulting event. The fixture sets up the clock, the console and a small
 * scene module first, because the module under test refuses to install without the last of these.
 */
#include "zuv_gamesys/module.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/events.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

using zuv_core::App;
using zuv_core::Stage;
using zuv_gamesys::Model;
namespace scenes = zuv_gamesys::scenes;

// Stands in for the scene module, the one prerequisite.
struct SceneModule {
    static constexpr std::string_view name = "scene";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(App&) {}
};

// Returning a marker when nothing is thrown turns a missing fatal stop into an ordinary text
// mismatch. Exceptions of other types pass through.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const zuv_base::Fatal& f) {
        return f.what();
    }
    return "<no fatal>";
}

// Holds the comparable part of a system entry, without its callable. Comparing whole vectors of
// these checks names, flags, order and count at once.
struct Registered {
    std::string name;
    bool pausable;
    bool operator==(const Registered&) const = default;
};

std::vector<Registered> registered(App& app, Stage stage) {
    std::vector<Registered> out;
    for (const auto& entry : app.stage_systems(stage)) out.push_back({entry.name, entry.pausable});
    return out;
}

struct GameSys : ::testing::Test {
    App app;
    GameSys() {
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        // The order matters: adding GameSysModule before a module named "scene" is a fatal stop.
        app.add_module<SceneModule>();
        app.add_module<zuv_gamesys::GameSysModule>();
    }
};

TEST_F(GameSys, InstallsEmptyResourcesAndFourPausableSystems) {
    zuv_ecs::World& w = app.world;
    EXPECT_TRUE(w.resource<zuv_gamesys::SoundCommands>()->commands.empty());
    EXPECT_TRUE(w.resource<zuv_gamesys::PlayingSounds>()->entities.empty());
    EXPECT_TRUE(w.resource<zuv_gamesys::EventQueue>()->events.empty());
    EXPECT_TRUE(w.resource<zuv_gamesys::ScriptCalls>()->requests.empty());
    EXPECT_TRUE(w.resource<scenes::SceneRequests>()->requests.empty());
    EXPECT_TRUE(w.resource<scenes::SceneEvents>()->events.empty());
    EXPECT_TRUE(w.resource<zuv_gamesys::DebugDraw>()->lines.empty());
    EXPECT_TRUE(w.resource<zuv_gamesys::InterfaceRequests>()->visibility.empty());
    EXPECT_TRUE(w.resource<zuv_gamesys::CinematicRequests>()->requests.empty());
    EXPECT_EQ(*w.resource<zuv_gamesys::CinematicOverlay>(),
              (zuv_gamesys::CinematicOverlay{"", 0.0f, 0.0f}));
    // The cell is probed rather than the resource, since the point is that installing does not
    // create LoadedScenes.
    EXPECT_EQ(w.resource_cell<scenes::LoadedScenes>(), nullptr);

    EXPECT_EQ(registered(app, Stage::First),
              (std::vector<Registered>{{"clear_scene_events", true}, {"debug_draw_expire", true}}));
    EXPECT_EQ(registered(app, Stage::Update),
              (std::vector<Registered>{{"animation_clocks", true}}));
    EXPECT_EQ(registered(app, Stage::Last), (std::vector<Registered>{{"scene_requests", true}}));
    // No component storage is registered up front.
    EXPECT_EQ(w.storage_cell<Model>(), nullptr);
}

TEST_F(GameSys, SecondInstallChangesNothing) {
    // The queued command is a marker. Were the resources inserted again, it would be lost; were
    // the systems registered again, First would hold 4 entries and Last 2.
    app.world.resource_mut<zuv_gamesys::SoundCommands>()->commands.push_back(
        {zuv_gamesys::SoundCommand::StopAll{}});
    app.add_module<zuv_gamesys::GameSysModule>();
    EXPECT_EQ(app.world.resource<zuv_gamesys::SoundCommands>()->commands.size(), 1u);
    EXPECT_EQ(app.stage_systems(Stage::First).size(), 2u);
    EXPECT_EQ(app.stage_systems(Stage::Last).size(), 1u);
}

TEST(GameSysPrerequisite, MissingSceneModuleIsFatal) {
    App app;
    EXPECT_EQ(fatal_text([&] { app.add_module<zuv_gamesys::GameSysModule>(); }),
              "module `gamesys` requires module `scene` to be added first");
    // The prerequisite is checked before anything is inserted, so a refused install leaves no
    // SoundCommands behind.
    EXPECT_EQ(app.world.resource_cell<zuv_gamesys::SoundCommands>(), nullptr);
}

TEST_F(GameSys, AnimationClocksAdvanceEnabledClocksBySpeed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        std::optional<double> clock;
        bool enabled;
        float speed;
        std::optional<double> expected;
    };
    // Just the first case moves: 1.0 + 0.25 * 2.0 = 1.5. A speed of -3 does not run the clock back
    // to 0.25, a NaN speed does not spoil it, and a model without a clock is not given one.
    const Case cases[] = {
        {"running", 1.0, true, 2.0f, 1.0 + 0.25 * 2.0},
        {"zero speed", 1.0, true, 0.0f, 1.0},
        {"negative speed", 1.0, true, -3.0f, 1.0},
        {"nan speed", 1.0, true, nan, 1.0},
        {"disabled", 1.0, false, 2.0f, 1.0},
        {"no clock", std::nullopt, true, 2.0f, std::nullopt},
    };
    std::vector<zuv_ecs::Entity> entities;
    for (const Case& c : cases) {
        const auto e = app.world.spawn();
        Model model;
        model.animation_clock = c.clock;
        model.animation_enabled = c.enabled;
        model.animation_speed = c.speed;
        app.world.insert(e, model);
        entities.push_back(e);
    }
    // The step is set by hand and the system called directly, so no frame update can change the
    // delta in between.
    app.world.resource_mut<zuv_core::Time>()->delta = 0.25f;
    zuv_gamesys::animation_clocks(app);
    for (std::size_t i = 0; i < entities.size(); ++i) {
        // Entities were pushed in the order of the cases, so one index serves both lists.
        EXPECT_EQ(app.world.get<Model>(entities[i])->animation_clock, cases[i].expected)
            << cases[i].label;
    }
}

TEST_F(GameSys, AnimationClocksWithoutModelsCreateNoStorage) {
    // Looking for models must not create their storage as a side effect.
    zuv_gamesys::animation_clocks(app);
    EXPECT_EQ(app.world.storage_cell<Model>(), nullptr);
}

TEST_F(GameSys, AnimationClocksNeedTime) {
    // The fixture's own app already has a clock, so a second, empty one is needed here.
    App bare;
    EXPECT_EQ(fatal_text([&] { zuv_gamesys::animation_clocks(bare); }),
              "missing resource zuv_core::Time");
}

TEST_F(GameSys, RequestsWaitWhileThePauseLasts) {
    // Despite its name, push_scene_event adds to SceneRequests; SceneEvents stays empty until the
    // request is handled.
    zuv_gamesys::push_scene_event(app.world, {scenes::SceneRequestKind::LoadAdditive, "a"});
    app.paused = true;
    app.update(0.016f);
    app.update(0.016f);
    EXPECT_EQ(app.world.resource<scenes::SceneRequests>()->requests.size(), 1u);
    EXPECT_TRUE(app.world.resource<scenes::SceneEvents>()->events.empty());

    app.paused = false;
    app.update(0.016f);
    EXPECT_TRUE(app.world.resource<scenes::SceneRequests>()->requests.empty());
    // Events are cleared in First and the request is handled in Last, so the failure is still
    // there after the update. The name "a" has gained its .zscene ending, and loading fails
    // because this app has no project resources.
    const auto events = app.world.resource<scenes::SceneEvents>()->events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (scenes::SceneEvent::Failed{"a.zscene", "no project resources"}));
}

}  // namespace
