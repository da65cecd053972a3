/*
 * Checks the warnings a project gives about its Circuits, and that the documented Circuit table
 * matches the one in code. The lock's ids are tested straight on their text; the other warnings
 * need a whole load, so warnings_of_loading assembles a runtime on a project, loads its scene with
 * a log sink in place and returns the captured lines. The expected lists are compared whole and in
 * order, so an extra warning fails a test as a missing one does.
 */
#include "zuv_engine/builtin_circuits.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "shader_project.hpp"
#include "zuv_base/log.hpp"
#include "zuv_base/text.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_engine/assembly.hpp"
#include "zuv_gamesys/scene_requests.hpp"

namespace zuv_engine {
namespace {

// The warnings logged while the project's runtime is assembled and its
// "main.zscene" loaded.
std::vector<std::string> warnings_of_loading(const testing::ShaderProject& project) {
    std::vector<std::string> warnings;
    // The sink writes to the local `warnings` by reference, so it must be taken out before this
    // function returns. It is set before the assembly so that warnings from either step are
    // caught; other levels are left out.
    zuv_base::set_log_sink([&](zuv_base::LogLevel level, std::string_view, std::string_view text) {
        if (level == zuv_base::LogLevel::Warn) warnings.emplace_back(text);
    });
    zuv_core::App app;
    app.world.insert_resource(zuv_core::Time{});
    app.world.insert_resource(zuv_core::Console{});
    assemble_runtime(app, project.path(), zuv_resource::ProjectConfig::defaults());
    const bool loaded = zuv_gamesys::scenes::load_scene(app.world, "main.zscene").has_value();
    zuv_base::reset_log_sink();
    // A scene that fails to load becomes an entry of its own, or a test that expects no warnings
    // would pass on it.
    if (!loaded) warnings.emplace_back("main.zscene did not load");
    return warnings;
}

TEST(BuiltinCircuits, ALockedIdNearABuiltInOneIsNamed) {
    struct Case {
        const char* lock;
        std::vector<std::string> warnings;
    };
    // An id close to a built-in one gets that one as a suggestion, as `zuv.sky` gets `zuv_sky`;
    // `zuv.weather` is near none, so the known ids are listed instead.
    const Case cases[] = {
        {"[[circuit]]\nid = \"zuv.cinematic\"\n",
         {"circuits.lock: `zuv.cinematic` is not a Circuit id; did you mean `zuv.cinematics`?"}},
        {"[[circuit]]\nid = \"zuv.sky\"\n",
         {"circuits.lock: `zuv.sky` is not a Circuit id; did you mean `zuv_sky`?"}},
        {"[[circuit]]\nid = \"zuv.weather\"\n",
         {"circuits.lock: `zuv.weather` is not a Circuit id; the built-in ones are `zuv_sky`, "
          "`zuv.cinematics`, `zuv.multiplayer`, `zuv.shader`"}},
        // The built-in ids, a Circuit of another publisher, and no lock.
        {"[[circuit]]\nid = \"zuv_sky\"\n[[circuit]]\nid = \"zuv.cinematics\"\n[[circuit]]\nid = "
         "\"zuv.multiplayer\"\n[[circuit]]\nid = \"zuv.shader\"\n",
         {}},
        {"[[circuit]]\nid = \"acme.weather\"\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lock_id_warnings(c.lock), c.warnings) << c.lock;
}

// A scene using a component of a Circuit left off: the load warns once per
// key, naming the first entity that holds it.
TEST(BuiltinCircuits, ASceneKeyOfACircuitLeftOffWarnsOnLoad) {
    testing::ShaderProject project;
    // The lock enables the sky alone, so the `sky` key of the last entity is silent while the two
    // cinematic keys warn. Outro repeats `cinematic` and adds no line, since Intro was named for
    // it.
    project.write("circuits.lock", "[[circuit]]\nid = \"zuv_sky\"\n");
    project.write("main.zscene", R"({"version": 1, "entities": [
        {"id": 0, "name": "Intro", "cinematic": {"play_on_start": true}},
        {"id": 1, "name": "Shot", "parent": 0, "camera": {}, "cinematic_shot": {}},
        {"id": 2, "name": "Outro", "cinematic": {}},
        {"id": 3, "name": "Sky", "sky": {"mode": "space"}}]})");
    const std::vector<std::string> warnings = warnings_of_loading(project);
    const std::vector<std::string> expected = {
        "main.zscene: entity `Intro` has `cinematic`, which does nothing while the Circuit "
        "`zuv.cinematics` is off (circuits.lock does not enable it)",
        "main.zscene: entity `Shot` has `cinematic_shot`, which does nothing while the Circuit "
        "`zuv.cinematics` is off (circuits.lock does not enable it)",
    };
    EXPECT_EQ(warnings, expected);
}

// A lock that is there but does not read runs the game as no lock would,
// and says so; a project without one says nothing.
TEST(BuiltinCircuits, ALockThatCannotBeReadIsWarnedAbout) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string cause;  // none: no warning
    };
    const Case cases[] = {
        {"a FIFO", [](const auto& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         "{} is not a regular file"},
        {"a link to a device",
         [](const auto& lock) { std::filesystem::create_symlink("/dev/zero", lock); },
         "resource path `circuits.lock` must stay inside the project"},
        {"a folder", [](const auto& lock) { std::filesystem::create_directory(lock); },
         "{} is not a regular file"},
        {"no lock", [](const auto&) {}, ""},
    };
    for (const Case& c : cases) {
        // A new project each time, since a FIFO or folder left at the lock's path would stand in
        // the way of the next case.
        testing::ShaderProject project;
        // Without a scene to load, warnings_of_loading would add its own line to each case.
        project.write("main.zscene", R"({"version": 1, "entities": []})");
        const std::filesystem::path lock = project.path() / "circuits.lock";
        c.make(lock);
        std::vector<std::string> expected;
        if (!c.cause.empty()) {
            // The inner format fills the lock's path into causes that have a `{}`; for a cause
            // without one the spare argument is ignored.
            expected.push_back(fmt::format(
                "circuits.lock could not be read ({}); the game runs without the Circuits it "
                "lists",
                fmt::format(fmt::runtime(c.cause), lock.string())));
        }
        EXPECT_EQ(warnings_of_loading(project), expected) << c.name;
    }
}

// The keys of a Director and of a Shot are checked as a component's are.
TEST(BuiltinCircuits, AMisspeltDirectorKeyWarnsOnLoad) {
    testing::ShaderProject project;
    // With the Circuit enabled, the warning about a Circuit left off stays away and the key check
    // speaks alone. `loop` and `duration` are known keys and pass.
    project.write("circuits.lock", "[[circuit]]\nid = \"zuv.cinematics\"\n");
    project.write("main.zscene", R"({"version": 1, "entities": [
        {"id": 0, "name": "Intro", "cinematic": {"play_onstart": true, "loop": false}},
        {"id": 1, "name": "Shot", "parent": 0, "camera": {}, "cinematic_shot": {"duration": 2}}]})");
    const std::vector<std::string> warnings = warnings_of_loading(project);
    const std::vector<std::string> expected = {
        "main.zscene: entity `Intro`, component `cinematic`: unknown key `play_onstart` is "
        "ignored; did you mean `play_on_start`?",
    };
    EXPECT_EQ(warnings, expected);
}

TEST(BuiltinCircuits, TheCircuitsPageListsTheTable) {
    std::ifstream page(ZUV_DOCS_DIR "/circuits.md");
    std::stringstream text;
    // A page that did not open leaves the text empty, with no marker in it, and the assertion
    // below stops the test.
    text << page.rdbuf();
    const std::string page_text = text.str();
    const auto documented = zuv_base::marked_section(page_text, "built-in circuits");
    ASSERT_TRUE(documented) << "docs/circuits.md has no <!-- begin built-in circuits --> part";
    EXPECT_EQ(*documented, builtin_circuit_table())
        << "docs/circuits.md: the built-in Circuit table differs; replace it with the text above";
}

}  // namespace
}  // namespace zuv_engine
