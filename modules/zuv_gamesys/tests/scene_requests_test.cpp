/*
 * Runs queued scene requests against a real project folder and checks the events, the world and
 * the list of loaded scenes that result. Requests go into the SceneRequests resource through
 * push_scene_event; scene_requests then handles them in order, reads the files through the project
 * resources, spawns or removes entities, updates LoadedScenes and fills SceneEvents. The fixture's
 * frame() performs one such round and takes the events out again. Error log lines are captured
 * alongside, since a failed request has to appear both as an event and in the log.
 */
#include "zuv_gamesys/scene_requests.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "scene_world.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/module.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_resource/resources.hpp"

namespace {

using zuv_core::App;
using zuv_ecs::Entity;
using zuv_gamesys::SceneFile;
using namespace zuv_gamesys::testing;
namespace scenes = zuv_gamesys::scenes;
using scenes::SceneEvent;
using scenes::SceneRequestKind;

TEST(SceneRequestPath, Normalisation) {
    // The steps show in the first case: blanks at the ends are trimmed, the leading "./" is
    // removed, backslashes become slashes and the ending is added. The ending is compared
    // case-sensitively, so "a.ZSCENE" receives a second one, and text of nothing but blanks
    // becomes the bare ending.
    const std::pair<const char*, const char*> cases[] = {
        {" ./scenes\\boss ", "scenes/boss.zscene"},
        {"././a", "a.zscene"},
        {"scenes/level2", "scenes/level2.zscene"},
        {"x.zscene", "x.zscene"},
        {"a.ZSCENE", "a.ZSCENE.zscene"},
        {"\t", ".zscene"},
        // Leading "./" goes before backslashes turn into slashes.
        {".\\a", "./a.zscene"},
        {"a/./b", "a/./b.zscene"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(scenes::scene_request_path(text), expected) << text;
}

TEST(PushSceneEvent, AppendsOrDropsWithoutTheQueue) {
    zuv_ecs::World world;
    // Without the queue resource the request is lost, and pushing does not create the queue. Once
    // it exists, requests are stored in push order with their path still as given.
    zuv_gamesys::push_scene_event(world, {SceneRequestKind::Load, "a"});
    EXPECT_EQ(world.resource_cell<scenes::SceneRequests>(), nullptr);
    world.insert_resource(scenes::SceneRequests{});
    zuv_gamesys::push_scene_event(world, {SceneRequestKind::Load, "a"});
    zuv_gamesys::push_scene_event(world, {SceneRequestKind::Unload, "b"});
    EXPECT_EQ(world.resource<scenes::SceneRequests>()->requests,
              (std::vector<scenes::SceneRequest>{{SceneRequestKind::Load, "a"},
                                                 {SceneRequestKind::Unload, "b"}}));
}

// Installs nothing and needs no other module; it only puts a module named "scene" into the app
// before GameSysModule is added.
struct SceneModule {
    static constexpr std::string_view name = "scene";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(App&) {}
};

// A running game over a project folder holding a few scenes, with one
// entity the editor built before any request.
class SceneSwitching : public ::testing::Test {
  protected:
    SceneSwitching() {
        static std::atomic<int> counter{0};
        // The process id separates test processes that run at the same time and the counter
        // separates fixtures within one process. An earlier run may have had the same id, so
        // leftovers are removed before the folder is filled.
        root_ = std::filesystem::temp_directory_path() /
                fmt::format("zuv_gamesys_scenes_{}_{}", ::getpid(), counter.fetch_add(1));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "scenes");
        write_scene("a.zscene", document({record(0, "a root"), record(1, "a child", 0)}));
        write_scene("b.zscene", document({record(0, "b root")}));
        write_scene("scenes/level2.zscene",
                    document({record(3, "level root"), record(4, "level child", 3)}));
        // This file is valid as a document and fails only when its records are spawned, because
        // two share id 0. The broken file below already fails at parsing, so the two exercise
        // different stages.
        write_scene("dup.zscene", document({record(0, "dup a"), record(0, "dup b")}));
        write_file("broken.zscene", "{ nope");

        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        app.add_module<SceneModule>();
        app.add_module<zuv_gamesys::GameSysModule>();
        app.world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(root_)});
        editor_entity = zuv_scene::spawn_named(app.world, "editor root", {});
        app.world.insert(editor_entity, zuv_scene::RootOrder{0});

        // Only errors are kept, as "target|text", so lines of other levels cannot upset the tests
        // that expect an empty log.
        zuv_base::set_log_sink(
            [this](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
                if (level == zuv_base::LogLevel::Error)
                    logged.push_back(fmt::format("{}|{}", target, text));
            });
    }
    ~SceneSwitching() override {
        // The sink holds a pointer to this fixture, so it has to go before the members it writes
        // to. Passing an error code to remove_all keeps a failed cleanup from throwing out of the
        // destructor.
        zuv_base::reset_log_sink();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void write_file(const std::string& name, const std::string& text) {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before anything reads it.
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    void write_scene(const std::string& name, const SceneFile& scene) {
        // The result is used unchecked, so the scene must be one that can be written, with finite
        // numbers only.
        write_file(name, *scene.to_text());
    }

    // Runs the system once on the queued requests and returns this frame's
    // events (emptied afterwards, as the next frame's First stage would).
    std::vector<SceneEvent> frame(std::vector<scenes::SceneRequest> requests) {
        for (auto& r : requests) zuv_gamesys::push_scene_event(app.world, std::move(r));
        // All requests of the call are queued before the system runs once, so they count as one
        // frame. Separate calls stand for separate frames.
        zuv_gamesys::scene_requests(app);
        return std::exchange(app.world.resource_mut<scenes::SceneEvents>()->events, {});
    }

    // Needs at least one handled request beforehand, since LoadedScenes does not exist until then.
    // The world from before the first request appears under an empty name.
    std::vector<std::string> loaded_names() {
        std::vector<std::string> out;
        for (const auto& scene : app.world.resource<scenes::LoadedScenes>()->scenes)
            out.push_back(scene.name);
        return out;
    }

    std::vector<std::string> world_names() { return names_of(app.world, app.world.entities()); }

    std::filesystem::path root_;
    App app;
    Entity editor_entity;
    std::vector<std::string> logged;
};

TEST_F(SceneSwitching, NothingQueuedTouchesNothing) {
    EXPECT_TRUE(frame({}).empty());
    EXPECT_EQ(app.world.resource_cell<scenes::LoadedScenes>(), nullptr);
}

TEST_F(SceneSwitching, AddTwiceThenUnloadInOneFrame) {
    // Three requests give two events: adding a scene that is already loaded is skipped without an
    // event or a log line, and the unload then removes the single copy.
    const auto events = frame({{SceneRequestKind::LoadAdditive, "a"},
                               {SceneRequestKind::LoadAdditive, "a"},
                               {SceneRequestKind::Unload, "a"}});
    EXPECT_EQ(events, (std::vector<SceneEvent>{SceneEvent::Loaded{"a.zscene", true},
                                               SceneEvent::Unloaded{"a.zscene"}}));
    EXPECT_EQ(world_names(), std::vector<std::string>{"editor root"});
    EXPECT_EQ(loaded_names(), std::vector<std::string>{""});
    EXPECT_TRUE(logged.empty());
}

TEST_F(SceneSwitching, LoadReplacesTheEditorsWorldSilently) {
    const auto events = frame({{SceneRequestKind::Load, "scenes/level2"}});
    // The editor's world has no scene name, so its removal sends no Unloaded event. The flag in
    // Loaded is false for a Load and true for an additive one.
    EXPECT_EQ(events, (std::vector<SceneEvent>{SceneEvent::Loaded{"scenes/level2.zscene", false}}));
    EXPECT_FALSE(app.world.is_alive(editor_entity));
    EXPECT_EQ(root_names(app.world), std::vector<std::string>{"level root"});
    const auto loaded = app.world.resource<scenes::LoadedScenes>()->scenes;
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].name, "scenes/level2.zscene");
    // The entry lists every entity of the scene in record order, children included, not just its
    // roots.
    EXPECT_EQ(names_of(app.world, loaded[0].entities),
              (std::vector<std::string>{"level root", "level child"}));
}

TEST_F(SceneSwitching, SecondLoadUnloadsEveryNamedScene) {
    frame({{SceneRequestKind::Load, "a"}});
    frame({{SceneRequestKind::LoadAdditive, "b"}});
    EXPECT_EQ(loaded_names(), (std::vector<std::string>{"a.zscene", "b.zscene"}));
    // Unloaded events come first, in the order of the loaded list, followed by Loaded for the
    // replacement.
    const auto events = frame({{SceneRequestKind::Load, "scenes/level2"}});
    EXPECT_EQ(events, (std::vector<SceneEvent>{SceneEvent::Unloaded{"a.zscene"},
                                               SceneEvent::Unloaded{"b.zscene"},
                                               SceneEvent::Loaded{"scenes/level2.zscene", false}}));
    EXPECT_EQ(loaded_names(), std::vector<std::string>{"scenes/level2.zscene"});
    EXPECT_EQ(root_names(app.world), std::vector<std::string>{"level root"});
}

TEST_F(SceneSwitching, MainScenePathIsNeitherAddedNorUnloaded) {
    frame({{SceneRequestKind::Load, "a"}});
    // "./a" is brought to the same path as "a" before the comparison, so it counts as already
    // loaded. The scene brought in by Load stays until another Load replaces it.
    EXPECT_TRUE(
        frame({{SceneRequestKind::Unload, "a"}, {SceneRequestKind::LoadAdditive, "./a"}}).empty());
    EXPECT_EQ(loaded_names(), std::vector<std::string>{"a.zscene"});
    EXPECT_EQ(root_names(app.world), std::vector<std::string>{"a root"});
}

TEST_F(SceneSwitching, FailuresAreReportedLoggedAndChangeNothing) {
    frame({{SceneRequestKind::LoadAdditive, "b"}});
    const std::vector<std::string> before = world_names();
    const std::vector<Entity> entities_before = app.world.entities();

    // The requests fail at three stages: reading the file, parsing it and spawning its records.
    // One failure does not stop the requests after it, and the duplicate id gives the same message
    // for both kinds of load.
    const auto events = frame({{SceneRequestKind::Load, "missing"},
                               {SceneRequestKind::LoadAdditive, "broken"},
                               {SceneRequestKind::Load, "dup"},
                               {SceneRequestKind::LoadAdditive, "dup"}});
    ASSERT_EQ(events.size(), 4u);
    std::vector<std::pair<std::string, std::string>> failures;
    for (const SceneEvent& event : events) {
        const auto* failed = std::get_if<SceneEvent::Failed>(&event.value);
        ASSERT_TRUE(failed);
        failures.emplace_back(failed->scene, failed->message);
    }
    EXPECT_EQ(failures[0].first, "missing.zscene");
    EXPECT_TRUE(failures[0].second.starts_with("loading scene `missing.zscene`: "))
        << failures[0].second;
    EXPECT_EQ(failures[1].first, "broken.zscene");
    EXPECT_TRUE(failures[1].second.starts_with("in broken.zscene: invalid scene file: "))
        << failures[1].second;
    EXPECT_EQ(failures[2], (std::pair<std::string, std::string>{"dup.zscene",
                                                                "duplicate entity id 0 in scene"}));
    EXPECT_EQ(failures[3], failures[2]);

    std::vector<std::string> expected_log;
    for (const auto& [scene, message] : failures) {
        expected_log.push_back(fmt::format("zuv_gamesys::scenes|scene {}: {}", scene, message));
    }
    EXPECT_EQ(logged, expected_log);
    // A failed Load keeps the scenes it would have replaced.
    EXPECT_EQ(app.world.entities(), entities_before);
    // Together with the comparison of entities above, this shows that a spawn that fails partway
    // leaves nothing behind.
    EXPECT_EQ(world_names(), before);
    EXPECT_EQ(loaded_names(), (std::vector<std::string>{"", "b.zscene"}));
}

TEST_F(SceneSwitching, WithoutProjectResources) {
    // The event still carries the normalised path, because the request is reported under the name
    // the scene would have had.
    app.world.remove_resource<zuv_resource::Resources>();
    EXPECT_EQ(frame({{SceneRequestKind::LoadAdditive, "a"}}),
              (std::vector<SceneEvent>{SceneEvent::Failed{"a.zscene", "no project resources"}}));
}

TEST_F(SceneSwitching, UnloadTakesWhatScriptsAttachedAndWhatWasMovedAway) {
    frame({{SceneRequestKind::LoadAdditive, "a"}});
    const auto loaded = app.world.resource<scenes::LoadedScenes>()->scenes;
    ASSERT_EQ(loaded.size(), 2u);
    const Entity a_root = loaded[1].entities[0];
    const Entity a_child = loaded[1].entities[1];
    // This entity is not in the scene's own list; it is removed because it hangs below the scene's
    // root when the unload comes.
    const Entity attached = zuv_scene::spawn_named(app.world, "attached", {});
    ASSERT_TRUE(zuv_scene::set_parent(app.world, attached, a_root));
    // The scene's child moved under the editor's entity still goes with it.
    ASSERT_TRUE(zuv_scene::set_parent(app.world, a_child, editor_entity));

    EXPECT_EQ(frame({{SceneRequestKind::Unload, "a"}}),
              (std::vector<SceneEvent>{SceneEvent::Unloaded{"a.zscene"}}));
    EXPECT_EQ(world_names(), std::vector<std::string>{"editor root"});
    // The editor's entity must not keep a link to the child that was removed from under it.
    EXPECT_TRUE(zuv_scene::children_of(app.world, editor_entity).empty());
}

TEST_F(SceneSwitching, FirstRequestKeepsTheEarlierWorldAsEntryZero) {
    frame({{SceneRequestKind::LoadAdditive, "a"}});
    // Entry 0 is the world from before the first request.
    const auto loaded = app.world.resource<scenes::LoadedScenes>()->scenes;
    // The entry holds exactly what was alive before the request, and the queue is empty once the
    // system has run.
    EXPECT_EQ(loaded[0].entities, std::vector<Entity>{editor_entity});
    EXPECT_TRUE(app.world.resource<scenes::SceneRequests>()->requests.empty());
}

// What the SceneReset hook saw of the world: the names alive at each call.
std::vector<std::vector<std::string>> g_resets;

// One list is added per call, so a comparison checks the number of resets as well as the world at
// each. The store is global because the hook is given nothing but the app.
void record_reset(App& app) {
    g_resets.push_back(names_of(app.world, app.world.entities()));
}

TEST_F(SceneSwitching, OnlyALoadThatReadsItsFileResetsAndBeforeSpawning) {
    struct Case {
        const char* label;
        std::vector<scenes::SceneRequest> requests;
        std::vector<std::vector<std::string>> resets;
    };
    const std::vector<std::string> editor = {"editor root"};
    // In the second case the first reset sees the editor's world and the second sees the entities
    // of "a", which shows that each Load is finished before the next one begins.
    const std::vector<Case> cases = {
        {"a Load resets while only the old scene lives", {{SceneRequestKind::Load, "a"}}, {editor}},
        {"each Load of a frame resets once",
         {{SceneRequestKind::Load, "a"}, {SceneRequestKind::Load, "b"}},
         {editor, {"a root", "a child"}}},
        {"adding and unloading never reset",
         {{SceneRequestKind::LoadAdditive, "a"}, {SceneRequestKind::Unload, "a"}},
         {}},
        {"a file that cannot be read or parsed changes nothing",
         {{SceneRequestKind::Load, "missing"}, {SceneRequestKind::Load, "broken"}},
         {}},
        // Its records fail only when spawned: the reset has run by then.
        {"records that fail to spawn", {{SceneRequestKind::Load, "dup"}}, {editor}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A Load replaces the world, so each case needs a new app. It is set up like the
        // fixture's, with the hook added, and moved into the member that frame() works on. The
        // editor_entity member still refers to the former app and is not used here.
        App fresh;
        fresh.world.insert_resource(zuv_core::Time{});
        fresh.world.insert_resource(zuv_core::Console{});
        fresh.add_module<SceneModule>();
        fresh.add_module<zuv_gamesys::GameSysModule>();
        fresh.world.insert_resource(zuv_resource::Resources{zuv_resource::ProjectResources(root_)});
        fresh.world.insert_resource(scenes::SceneReset{record_reset});
        zuv_scene::spawn_named(fresh.world, "editor root", {});
        app = std::move(fresh);
        g_resets.clear();
        frame(c.requests);
        EXPECT_EQ(g_resets, c.resets);
    }
}

}  // namespace
