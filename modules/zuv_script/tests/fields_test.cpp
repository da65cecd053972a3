// Source checks, declared and live fields, and one-off function calls.

#include <gtest/gtest.h>

#include "common/script_world.hpp"
#include "zuv_x/records.hpp"

namespace zuv_script {
namespace {

using testing::ScriptWorld;
using zuv_gamesys::FieldValue;

TEST(ScriptFields, CheckSourceNamesThePath) {
    EXPECT_FALSE(check_source("a.x", "CREATE A[ ]"));
    // The quote after S is left open, so the check fails, and the path given as the first argument
    // has to come back in the error. Lines count from 1.
    auto error = check_source("scripts/a.x", "STRING S: 'open");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->file, "scripts/a.x");
    EXPECT_EQ(error->line, 1u);
    EXPECT_GT(error->column, 0u);
}

TEST(ScriptFields, DeclaredFieldsFollowTheFile) {
    ScriptWorld w;
    // The wanted block is written `player` while the file is Player.x, so letter case must not
    // matter when the two are matched. Enemy comes first and has a field too, yet A must not show
    // up.
    w.write("scripts/Player.x",
            "CREATE Enemy[ EDIT INTEGER A: 1 ]\nCREATE player[ EDIT FLOAT Speed: 2.5 ]");
    ScriptRuntime runtime;
    auto first = runtime.declared_fields(w.resources(), "scripts/Player.x");
    ASSERT_EQ(first.fields.size(), 1u);
    EXPECT_EQ(first.fields[0].name, "Speed");
    EXPECT_EQ(first.fields[0].type_text, "FLOAT");
    EXPECT_EQ(first.fields[0].value_text, "2.5");
    EXPECT_EQ(first.fields[0].kind, 2);
    // Now no block shares the file's name. Enemy has no fields and Boss has one, and Title is what
    // comes back.
    w.write("scripts/Player.x", "CREATE Enemy[ ]\nCREATE Boss[ PUBLIC STRING Title: 'x' ]");
    auto second = runtime.declared_fields(w.resources(), "scripts/Player.x");
    ASSERT_EQ(second.fields.size(), 1u);
    EXPECT_EQ(second.fields[0].name, "Title");
    EXPECT_TRUE(runtime.declared_fields(w.resources(), "scripts/None.x").error);
}

TEST(ScriptFields, LiveFieldsOnlyEditOnesCanBeSet) {
    ScriptWorld w;
    auto e = w.script(
        "Tank",
        "CREATE Tank[ EDIT FLOAT Speed: 1.0 EDIT INTEGER Ammo: 3 PUBLIC INTEGER Score: 0 ]");
    auto plain = w.script("Plain", "CREATE Init()[ ]");
    w.frame();
    auto& runtime = *w.world.resource_mut<ScriptRuntime>();
    // Values are converted to the declared type: integer 3 is stored as 3.0 in a FLOAT. An INTEGER
    // refuses 2.5 but takes 2.0 as 2.
    EXPECT_TRUE(runtime.set_entity_field(e, "Speed", FieldValue{std::int64_t{3}}));
    EXPECT_FALSE(runtime.set_entity_field(e, "Ammo", FieldValue{2.5}));
    EXPECT_TRUE(runtime.set_entity_field(e, "Ammo", FieldValue{2.0}));
    // Score is PUBLIC without EDIT: it is listed below, but a write is refused and its 0 stays.
    EXPECT_FALSE(runtime.set_entity_field(e, "Score", FieldValue{std::int64_t{9}}));
    const auto fields = runtime.entity_fields(e);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].value, FieldValue{3.0});
    EXPECT_EQ(fields[1].value, FieldValue{std::int64_t{2}});
    EXPECT_EQ(fields[2].value, FieldValue{std::int64_t{0}});
    EXPECT_TRUE(runtime.entity_fields(plain).empty());
}

TEST(ScriptFields, CallEntityFunctionRunsAThrowAwayLoad) {
    ScriptWorld w;
    auto e = w.object("Button");
    w.write("scripts/Ui.x",
            "CREATE Init()[ DISPLAY['init'] ]\nCREATE Press()[ DISPLAY['pressed'] ]");
    w.write("scripts/Broken.x", "CREATE Press()[");
    ScriptRuntime::call_entity_function(w.world, e, "scripts/Ui.x", "Press");
    ScriptRuntime::call_entity_function(w.world, e, "scripts/Broken.x", "Press");
    // Init must not run, so "init" is absent. The broken file adds the one error.
    EXPECT_EQ(w.shown("Button"), std::vector<std::string>{"pressed"});
    EXPECT_EQ(w.errors().size(), 1u);
    EXPECT_TRUE(w.table().empty());
}

}  // namespace
}  // namespace zuv_script
