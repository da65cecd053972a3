/*
 * Plays whole games frame by frame, most of them against a fake realtime service, and checks the
 * module through its phase, its console lines and the entities in the world. Each Game owns a
 * temporary project folder, from which the module takes its settings, and an App that moves on
 * only when a test calls frame or play. Joining and the exchange of objects take an unknown number
 * of frames, so the tests wait for those with play and use single frames for effects due at once.
 * The service is declared before the games and so outlives them.
 */
#include "zuv_multiplayer/module.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_multiplayer/settings.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_multiplayer {
namespace {

using zuv_ecs::Entity;
using zuv_realtime::testing::FakeService;
using zuv_realtime::testing::wait_until;

// One game: a project folder enabling the Circuit and an App with the
// multiplayer module, playing frame by frame.
struct Game {
    std::filesystem::path root;
    zuv_core::App app;

    // The settings file is written in either case; enabled decides just whether the lock entry
    // exists, so a test can tell a disabled Circuit from one without an environment.
    explicit Game(const std::string& settings, bool enabled = true) {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter keeps
        // the games within one process apart.
        root = std::filesystem::temp_directory_path() /
               ("zuv_multiplayer_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(root);
        if (enabled)
            std::ofstream(root / "circuits.lock") << "[[circuit]]\nid = \"zuv.multiplayer\"\n";
        std::ofstream(root / "circuits.settings.toml") << settings;
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        app.world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(root)});
        install(app);
    }
    // The folder goes while app is still alive, because members are destroyed after the
    // destructor's body.
    ~Game() { std::filesystem::remove_all(root); }

    // The realtime text must be valid JSON, as the parse result is dereferenced unchecked. It
    // lands in ExtraData under "realtime", the key that marks an object as shared.
    Entity spawn(const std::string& name, const std::string& realtime) {
        Entity e = zuv_scene::spawn_named(app.world, name, zuv_scene::Transform{});
        zuv_gamesys::ExtraData extra;
        extra.values.insert("realtime", *zuv_json::Value::parse(realtime));
        app.world.insert(e, std::move(extra));
        return e;
    }
    void frame() { app.update(1.0f / 60.0f); }
    // Compares whole lines and the source, so part of a message does not count as a match.
    bool console_has(std::string_view text) const {
        for (const auto& line : app.world.resource<zuv_core::Console>()->lines()) {
            if (line.text == text && line.source == "multiplayer") return true;
        }
        return false;
    }
    std::optional<Entity> named(std::string_view name) {
        auto names = app.world.storage<zuv_scene::Name>();
        for (std::size_t i = 0; i < names->entities().size(); ++i) {
            if (names->values()[i].value == name) return names->entities()[i];
        }
        return std::nullopt;
    }
    MultiplayerPhase phase() { return app.world.resource<MultiplayerState>()->phase; }
};

// Uses "backend" mode so that the token request goes to the fake's own token address; connect_url
// points the link at the same fake.
std::string settings_for(const FakeService& service) {
    return "[\"zuv.multiplayer\"]\nenvironment = \"env1\"\nworld = \"w\"\ntokens = \"backend\"\n"
           "token_url = \"" +
           service.token_url() + "\"\nconnect_url = \"" + service.ws_url() + "\"\n";
}

// Plays both games until `done` holds, at most about three seconds.
bool play(std::initializer_list<Game*> games, const std::function<bool()>& done) {
    // Each round steps every listed game before asking done, so done sees the newest frame. A game
    // left out of the list stands still and neither sends nor receives. The short sleep gives the
    // connection real time to make progress between frames.
    return wait_until([&] {
        for (Game* g : games) g->frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    });
}

TEST(MultiplayerModule, StaysOffWithoutTheCircuitOrAnEnvironment) {
    Game disabled("", false);
    disabled.frame();
    EXPECT_EQ(disabled.phase(), MultiplayerPhase::Off);
    // A Circuit that is not enabled stays silent; the warning is kept for one that is enabled but
    // lacks an environment.
    EXPECT_TRUE(disabled.app.world.resource<zuv_core::Console>()->lines().empty());

    // The blanks are trimmed away by MultiplayerSettings::parse, which leaves the environment at
    // its empty default.
    Game blank("[\"zuv.multiplayer\"]\nenvironment = \"  \"\n");
    blank.frame();
    EXPECT_EQ(blank.phase(), MultiplayerPhase::Off);
    EXPECT_TRUE(blank.console_has(kNoEnvironmentWarning));

    // Stop while off resets without a message; the next play reads again.
    blank.app.paused = true;
    blank.frame();
    EXPECT_EQ(blank.phase(), MultiplayerPhase::Idle);
    EXPECT_FALSE(blank.console_has("disconnected (play stopped)"));
}

TEST(MultiplayerModule, ConnectsAndResetsWhenPlayStops) {
    FakeService service(true);
    Game game(settings_for(service));
    // One frame is enough to reach Running, which means that connecting has begun; the join is
    // reported some frames later.
    game.frame();
    EXPECT_EQ(game.phase(), MultiplayerPhase::Running);
    EXPECT_TRUE(game.console_has("connecting to world/w (main.zscene)"));
    // Game writes no zuv.project, so the scene is the fallback main.zscene, and the sector bears
    // its name without the ending.
    ASSERT_TRUE(play({&game}, [&] { return game.console_has("joined world/w/sector/main"); }));

    game.app.paused = true;
    // A single paused frame must do the whole reset, since the receiving system did not run in it.
    game.frame();
    EXPECT_EQ(game.phase(), MultiplayerPhase::Idle);
    EXPECT_TRUE(game.console_has("disconnected (play stopped)"));
    service.stop();
}

TEST(MultiplayerModule, TwoGamesSeeEachOthersPlayersAlsoAfterASceneReload) {
    FakeService service(true);
    Game a(settings_for(service));
    Game b(settings_for(service));
    const Entity hero_a = a.spawn("Hero", R"({"per_player": true})");
    b.spawn("Hero", R"({"per_player": true})");
    // Not a template: a peer naming it gets nothing copied.
    b.spawn("Vault", "{}");

    // Looks for another player's copy by its name prefix and x position. The game's own "Hero"
    // lacks the "(player " part and cannot match.
    auto copy_at = [](Game& g, float x) {
        auto names = g.app.world.storage<zuv_scene::Name>();
        for (std::size_t i = 0; i < names->entities().size(); ++i) {
            if (!names->values()[i].value.starts_with("Hero (player ")) continue;
            auto t = g.app.world.get<zuv_scene::Transform>(names->entities()[i]);
            if (t && std::abs(t->translation.x - x) < 0.01f) return true;
        }
        return false;
    };
    // Both directions have to work before anything moves; the heroes start at x = 0.
    ASSERT_TRUE(play({&a, &b}, [&] { return copy_at(a, 0.0f) && copy_at(b, 0.0f); }));

    a.app.world.get_mut<zuv_scene::Transform>(hero_a)->translation.x = 3.0f;
    ASSERT_TRUE(play({&a, &b}, [&] { return copy_at(b, 3.0f); }));

    // Reloading the scene it is on opens a new sector link; sending resumes.
    a.app.world.insert_resource(zuv_gamesys::scenes::SceneEvents{{zuv_gamesys::scenes::SceneEvent{
        zuv_gamesys::scenes::SceneEvent::Loaded{"main.zscene", false}}}});
    a.frame();
    // The empty list replaces the hand-made event, so later frames do not take it for another
    // reload.
    a.app.world.insert_resource(zuv_gamesys::scenes::SceneEvents{});
    EXPECT_TRUE(a.console_has("moving to main.zscene"));
    // No hero has been at -2 before, so a copy there proves a send made after the reload; a stale
    // copy would still stand at 3.
    a.app.world.get_mut<zuv_scene::Transform>(hero_a)->translation.x = -2.0f;
    ASSERT_TRUE(play({&a, &b}, [&] { return copy_at(b, -2.0f); }));
    service.stop();
}

TEST(MultiplayerModule, AFatalStopInsideASystemLeavesTheStateInTheWorld) {
    struct Case {
        const char* label;
        bool connected;
        void (*system)(zuv_core::App&);
    };
    // The test keeps the Console (or the objects' ExtraData) borrowed, so
    // the system stops with "already borrowed" halfway through its work.
    const Case cases[] = {
        {"receive, reporting a missing environment", false, multiplayer_receive},
        {"send, reading the shared objects", true, multiplayer_send},
        {"scenes, reporting the move", true, multiplayer_scenes},
    };
    FakeService service(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Game game(c.connected ? settings_for(service) : "[\"zuv.multiplayer\"]\n");
        game.spawn("Box", "{}");
        if (c.connected) {
            game.frame();
            ASSERT_EQ(game.phase(), MultiplayerPhase::Running);
            // Set by hand instead of waiting for the join, so that multiplayer_send gets as far as
            // reading the objects.
            game.app.world.resource_mut<MultiplayerState>()->sector_ready = true;
            // Gives multiplayer_scenes a move to report; the other systems are called with the
            // same event present.
            game.app.world.insert_resource(zuv_gamesys::scenes::SceneEvents{
                {zuv_gamesys::scenes::SceneEvent::Loaded{"other.zscene", false}}});
        }
        {
            // Both borrows end with this block, before the state is checked. The shared one on the
            // Console blocks writing a line, and the exclusive one on ExtraData blocks even
            // reading.
            auto console = game.app.world.resource<zuv_core::Console>();
            auto objects = game.app.world.storage_mut<zuv_gamesys::ExtraData>();
            EXPECT_THROW(c.system(game.app), zuv_base::Fatal);
        }
        // A system that took the state out of the world and then threw would fail here.
        ASSERT_TRUE(game.app.world.get_resource<MultiplayerState>());
        // The receive stopped before noting "off": the next frame reads the
        // settings again.
        EXPECT_EQ(game.phase(), c.connected ? MultiplayerPhase::Running : MultiplayerPhase::Idle);
    }
    service.stop();
}

}  // namespace
}  // namespace zuv_multiplayer
