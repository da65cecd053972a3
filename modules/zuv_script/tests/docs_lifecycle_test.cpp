// The contact hooks of the lifecycle table in docs/x-language.md, written
// exactly as the table gives them, run through the runtime: the page and the
// runtime cannot drift apart.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/script_world.hpp"
#include "zuv_collider/collision_events.hpp"

namespace zuv_script {
namespace {

using testing::ScriptWorld;

// The signatures of the table's contact hooks, optional parameters written
// out: "OnCollision(INTEGER Other, OBJECT Contact)".
std::vector<std::string> documented_contact_hooks() {
    // ZUV_DOCS_DIR is a string literal set by the build and joined to the file name at compile
    // time. If the page can't be opened, no hooks are found and the count check in the test fails.
    std::ifstream page(ZUV_DOCS_DIR "/x-language.md");
    std::stringstream text;
    text << page.rdbuf();
    std::vector<std::string> hooks;
    std::string line;
    while (std::getline(text, line)) {
        if (!line.starts_with("| `On")) continue;
        // Walks the backtick pairs of a row. Setting `at` to the closing backtick makes the loop
        // step search for the next opening one.
        for (std::size_t at = line.find('`'); at != std::string::npos;
             at = line.find('`', at + 1)) {
            const std::size_t end = line.find('`', at + 1);
            if (end == std::string::npos) break;
            std::string signature = line.substr(at + 1, end - at - 1);
            at = end;
            if (!signature.starts_with("OnCollision") && !signature.starts_with("OnTrigger"))
                continue;
            // Turns "OnCollision(INTEGER Other[, OBJECT Contact])" into "OnCollision(INTEGER
            // Other, OBJECT Contact)". The closing bracket must exist, since erase at npos throws.
            for (std::size_t open; (open = signature.find("[, ")) != std::string::npos;) {
                signature.erase(open, 1);
                signature.erase(signature.find(']', open), 1);
            }
            hooks.push_back(signature);
        }
    }
    return hooks;
}

TEST(DocumentedLifecycle, ContactHooksRunAsTheTableWritesThem) {
    const std::vector<std::string> hooks = documented_contact_hooks();
    ASSERT_EQ(hooks.size(), 4u) << "OnCollision, OnCollisionEnd, OnTrigger, OnTriggerEnd";
    std::string source = "TAKE Scene\nCREATE Body[\n  INDEX Seen: []\n";
    // Each hook notes its own name and the other object's, so the list shows which hooks ran and
    // in what order.
    for (const std::string& hook : hooks) {
        const std::string name = hook.substr(0, hook.find('('));
        source += "  CREATE " + hook + "[ Seen.Add('" + name + " ' + Scene.Name(Other)) ]\n";
    }
    source += "]\n";

    ScriptWorld w;
    w.write("scripts/Body.x", source);
    const zuv_ecs::Entity a = w.scripted("Crate", "scripts/Body.x");
    const zuv_ecs::Entity b = w.scripted("Ring", "scripts/Body.x");
    // Starts both scripts before there are any contacts to deliver.
    w.frame();
    using zuv_gamesys::physics::CollisionEvent;
    // The last two flags choose the hook: the first tells a begin from an end, the second a
    // trigger from a collision. The four pairs cover the four hooks in the order expected below.
    w.world.insert_resource(zuv_gamesys::physics::CollisionEvents{{
        CollisionEvent{a, b, {1, 2, 3}, {0, 1, 0}, 4.0f, true, false},
        CollisionEvent{a, b, {}, {}, 0.0f, false, false},
        CollisionEvent{a, b, {}, {}, 0.0f, true, true},
        CollisionEvent{a, b, {}, {}, 0.0f, false, true},
    }});
    w.frame();
    const zuv_script::ScriptRecord* record = w.record(a);
    ASSERT_NE(record, nullptr);
    // Read from the Crate's script, so the other object is the Ring in each entry.
    EXPECT_EQ(
        record->instance->as_instance()->get_field("Seen")->to_text(),
        R"(["OnCollision Ring", "OnCollisionEnd Ring", "OnTrigger Ring", "OnTriggerEnd Ring"])");
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
}

}  // namespace
}  // namespace zuv_script
