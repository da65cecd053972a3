// Calls, reads and writes through feature values: into other objects'
// scripts and into engine features.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/script_world.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_script/dispatch.hpp"

namespace zuv_script {
namespace {

using ::testing::HasSubstr;
using testing::ScriptWorld;

constexpr std::string_view kDoor = R"(TAKE Entity
CREATE Door[
  INTEGER Opened: 0
  INTEGER CREATE Open(INTEGER N)[ Opened: Opened + 1 GIVE N * 2 ]
  CREATE Jump()[ ]
  CREATE Boom()[ Entity.Destroy() ]
  CREATE CallBack()[ GetFeature('Me', 'script').Ping() ]
]
)";

TEST(CrossObject, ScriptFeatureCallsAndFields) {
    struct Case {
        const char* body;
        const char* shown;  // DISPLAY output, or null
        const char* error;  // part of the script error, or null
    } cases[] = {
        {"ANY D: GetFeature('Door', 'Door')\nDISPLAY[D.Open(3), D.Opened]", "6 1", nullptr},
        {"ANY D: GetFeature('Door', 'door')\nD.Opened: 5\nDISPLAY[D.Opened]", "5", nullptr},
        {"DISPLAY[HasFeature('Door', 'script'), HasFeature('Door', 'scripts/door.X'), "
         "HasFeature('Door', 'Window')]",
         "TRUE TRUE FALSE", nullptr},
        {"DISPLAY[GetFeature('Door', 'Door').Jump]", nullptr,
         "`Jump` is a method; call it with Jump(...)"},
        {"DISPLAY[GetFeature('Door', 'Door').Nope]", nullptr, "`Door` has no field `Nope`"},
        {"GetFeature('Door', 'Door').Opened: 'x'", nullptr, "Opened"},
        {"GetFeature('Me', 'script').Ping()", nullptr,
         "this is the script that's running; use its fields and methods directly instead of "
         "through "
         "GetFeature"},
        {"GetFeature('Door', 'Door').CallBack()", nullptr,
         "Me's script script is busy (it's the one calling you) or hasn't started yet"},
        // World requests of the call wait for the end of the caller's run.
        {"GetFeature('Door', 'Door').Boom()\nDISPLAY[IsActive('Door')]", "TRUE", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptWorld w;
        auto door = w.script("Door", kDoor);
        w.frame();
        w.run_init("Me", std::string(c.body) + "\n]\nCREATE Ping()[");
        if (c.shown) {
            EXPECT_EQ(w.shown("Me"), std::vector<std::string>{c.shown});
            EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
        } else {
            ASSERT_EQ(w.errors().size(), 1u);
            EXPECT_THAT(w.errors()[0], HasSubstr(c.error));
        }
        // A failing call into the door does not stop the door.
        if (w.world.is_alive(door)) {
            EXPECT_FALSE(w.record(door)->stopped);
        }
    }
}

TEST(CrossObject, EngineFeatureSwitchesAndFields) {
    ScriptWorld w;
    auto lamp = w.object("Lamp");
    w.world.insert(lamp, zuv_gamesys::Light{});
    w.world.insert(lamp, zuv_gamesys::DisabledFeatures{{"LIGHT", "light", "Shadows"}});
    w.run_init("Me",
               "ANY L: GetFeature('Lamp', 'Light')\nDISPLAY[L.Enabled]\nL.Enabled: "
               "TRUE\nDISPLAY[L.Enabled]\n"
               "L.Enabled: FALSE\nDISPLAY[L.Enabled, HasFeature('Lamp', 'Light')]\n"
               "GetFeature('Lamp', 'Transform').Enabled: TRUE");
    EXPECT_EQ(w.shown("Me"), (std::vector<std::string>{"FALSE", "TRUE", "FALSE TRUE"}));
    EXPECT_EQ(w.world.get<zuv_gamesys::DisabledFeatures>(lamp)->names,
              (std::vector<std::string>{"Shadows", "Light"}));
    ASSERT_EQ(w.errors().size(), 1u);
    EXPECT_THAT(
        w.errors()[0],
        HasSubstr("Transform can't be switched off; use BeActive(FALSE) for the whole object"));

    // Another field of an engine feature is the module function of that name.
    ScriptWorld p;
    p.object("Ghost");
    p.run_init("Me", "DISPLAY[GetFeature('Ghost', 'Transform').Position]");
    EXPECT_EQ(p.shown("Me"), std::vector<std::string>{"(0.0, 0.0, 0.0)"});
}

TEST(CrossObject, DeadTargetsAndMissingTable) {
    ScriptWorld w;
    auto me = w.object("Me");
    auto gone = w.object("Gone");
    zuv_scene::despawn_recursive(w.world, gone);
    HostContext ctx(w.world, me, std::nullopt, nullptr);
    const zuv_x::FeatureRef dead{"Light", entity_id(gone)};
    EXPECT_EQ(ctx.call_other_object(dead, "Brightness", {}).error(),
              "that object no longer exists");
    EXPECT_EQ(ctx.get_field(dead, "Enabled").error(), "that object no longer exists");
    EXPECT_EQ(ctx.set_field(dead, "Enabled", XValue::boolean(true)).error(),
              "that object no longer exists");
    auto other = w.object("Other");
    const zuv_x::FeatureRef script{"Enemy", entity_id(other)};
    EXPECT_EQ(ctx.call_other_object(script, "Hit", {}).error(), "scripts aren't reachable here");
    EXPECT_EQ(ctx.get_field(script, "Hp").error(), "scripts aren't reachable here");
    // Switching a script off writes "Script", whatever the name used.
    EXPECT_TRUE(ctx.set_field(script, "Enabled", XValue::boolean(false)).has_value());
    EXPECT_EQ(w.world.get<zuv_gamesys::DisabledFeatures>(other)->names,
              std::vector<std::string>{"Script"});
    EXPECT_TRUE(ctx.set_field(script, "Enabled", XValue::boolean(true)).has_value());
    EXPECT_TRUE(w.world.get<zuv_gamesys::DisabledFeatures>(other)->names.empty());
}

TEST(CrossObject, ARecordStoredDuringTheCallIsKept) {
    // Me calls B; B asks C to give B a new script. When B's call returns, the
    // record that was running must not push out the one made for B's new
    // Script component.
    ScriptWorld w;
    w.write("scripts/New.x", "CREATE Fresh[ ]");
    w.script("C", "CREATE C[ CREATE Rebind()[ AddFeature('B', 'scripts/New.x') ] ]");
    auto b = w.script("B", "CREATE B[ CREATE Work()[ GetFeature('C', 'C').Rebind() ] ]");
    w.frame();
    w.run_init("Me", "GetFeature('B', 'B').Work()");
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
    ASSERT_NE(w.record(b), nullptr);
    EXPECT_EQ(w.record(b)->path, "scripts/New.x");
    EXPECT_EQ(w.record(b)->display_name(), "Fresh");
}

}  // namespace
}  // namespace zuv_script
