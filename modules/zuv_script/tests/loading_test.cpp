// Loading a script into its record, saved field values and clicks.

#include <gtest/gtest.h>

#include "common/script_world.hpp"
#include "zuv_script/dispatch.hpp"
#include "zuv_script/loading.hpp"
#include "zuv_x/parser.hpp"
#include "zuv_x/records.hpp"

namespace zuv_script {
namespace {

using testing::ScriptWorld;
using zuv_gamesys::FieldValue;

std::string class_of(const ScriptRecord& r) {
    return r.instance ? std::string(r.instance->as_instance()->cls->name().text()) : "<none>";
}

// All three sources are stored as Enemy.x, so the stem is `Enemy`. In the first, `enemy` wins over
// the earlier `Bullet`, which shows that the match ignores case. In the second nothing matches the
// stem and `Alpha` is picked, although `Bullet` stands first in the source. The third has no
// class: the record has no instance but isn't stopped, and display_name falls back to the stem.
TEST(LoadScript, ChoosesTheMainClassByFileStem) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"CREATE Bullet[ ]\nCREATE enemy[ ]", "enemy"},
        {"CREATE Bullet[ ]\nCREATE Alpha[ ]", "Alpha"},
        {"CREATE Update(FLOAT Dt)[ ]", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ScriptWorld w;
        w.write("scripts/Enemy.x", c.source);
        auto e = w.object("E");
        ScriptRecord r = load_script(w.world, e, "scripts/Enemy.x", w.resources());
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(class_of(r), c.expected);
        EXPECT_EQ(r.display_name(), std::string(c.expected) == "<none>" ? "Enemy" : c.expected);
    }
}

// The failures share one world and one object, so the order of the calls fixes the order of the
// errors. A failed load still returns a record, marked stopped and without an instance.
TEST(LoadScript, FailuresAreReportedAndLeaveAStoppedRecord) {
    ScriptWorld w;
    // The quote opened on the script's second line is not closed. It stands in column 14, counted
    // from 1, which is where the 2:14 expected below comes from.
    w.write("scripts/Parse.x", "CREATE A[\n  INTEGER X: 'a\n]");
    w.write("scripts/Ctor.x",
            "TAKE Entity, Time\nDISPLAY['top']\nTime.After(1, 'X')\nEntity.Destroy()\n"
            "CREATE Ctor[ CREATE New()[ DISPLAY[1 / 0] ] ]");
    auto e = w.object("E");
    ScriptRecord none = load_script(w.world, e, "scripts/Parse.x", std::nullopt);
    ScriptRecord missing = load_script(w.world, e, "scripts/Missing.x", w.resources());
    ScriptRecord parse = load_script(w.world, e, "scripts/Parse.x", w.resources());
    for (const ScriptRecord* r : {&none, &missing, &parse}) {
        EXPECT_TRUE(r->stopped);
        EXPECT_FALSE(r->instance);
    }
    const auto errors = w.errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "scripts/Parse.x: no project resources available");
    // rfind with position 0 tests for a prefix, so whatever follows the path in this message is
    // left open.
    EXPECT_EQ(errors[1].rfind("scripts/Missing.x: reading scripts/Missing.x", 0), 0u) << errors[1];
    // Every error reads file:line:column: the text.
    EXPECT_EQ(errors[2].rfind("scripts/Parse.x:2:14: ", 0), 0u) << errors[2];

    // The top level ran and its Destroy took effect before the constructor failed.
    ScriptRecord ctor = load_script(w.world, e, "scripts/Ctor.x", w.resources());
    EXPECT_TRUE(ctor.stopped);
    EXPECT_FALSE(ctor.instance);
    EXPECT_TRUE(ctor.timers.empty());
    EXPECT_EQ(w.shown("E"), std::vector<std::string>{"top"});
    EXPECT_FALSE(w.world.is_alive(e));
    EXPECT_EQ(w.errors().back(), "scripts/Ctor.x:5:38: division by zero");
}

// A saved value is converted when nothing is lost: 3.0 becomes the integer 3, while 3.5 leaves Hp
// at its default of 1 and adds a warning. A value for a field that is gone or merely PUBLIC is
// ignored with a different warning. None of these cases keeps the script from getting its
// instance.
TEST(LoadScript, AppliesSavedEditValuesThatFit) {
    const std::string source =
        "CREATE Saved[ EDIT INTEGER Hp: 1 EDIT FLOAT Speed: 1.0 EDIT STRING Tag: 't' PUBLIC "
        "INTEGER Lives: 3 ]";
    struct Case {
        const char* label;
        std::map<std::string, FieldValue> values;
        const char* hp;
        const char* warning;
    } cases[] = {
        {"whole float into INTEGER", {{"Hp", FieldValue{3.0}}}, "3", nullptr},
        {"fractional float",
         {{"Hp", FieldValue{3.5}}},
         "1",
         "scripts/Saved.x: the saved value for `Hp` doesn't fit its type any more; using the "
         "script's default"},
        {"text into INTEGER",
         {{"Hp", FieldValue{std::string("x")}}},
         "1",
         "scripts/Saved.x: the saved value for `Hp` doesn't fit its type any more; using the "
         "script's default"},
        {"gone field",
         {{"Gone", FieldValue{std::int64_t{1}}}},
         "1",
         "scripts/Saved.x: `Gone` has a saved value but isn't an EDIT field (any more); ignoring "
         "it"},
        {"PUBLIC field",
         {{"Lives", FieldValue{std::int64_t{9}}}},
         "1",
         "scripts/Saved.x: `Lives` has a saved value but isn't an EDIT field (any more); ignoring "
         "it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptWorld w;
        w.write("scripts/Saved.x", source);
        // The saved values go in with the object: load_script is handed just the entity and the
        // path, so it has to find them through the entity.
        auto e = w.scripted("S", "scripts/Saved.x", c.values);
        ScriptRecord r = load_script(w.world, e, "scripts/Saved.x", w.resources());
        ASSERT_TRUE(r.instance);
        EXPECT_EQ(r.instance->as_instance()->get_field("Hp")->to_text(), c.hp);
        // The whole list is compared, so a case without a warning fails if one turns up, and a
        // case with one fails on a second.
        EXPECT_EQ(w.warnings(),
                  c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
    // Number conversion in the other direction: the saved integer 2 fits the FLOAT field and reads
    // back as 2.0. Both values are applied in one load.
    ScriptWorld w;
    w.write("scripts/Saved.x", source);
    auto e = w.scripted(
        "S", "scripts/Saved.x",
        {{"Speed", FieldValue{std::int64_t{2}}}, {"Tag", FieldValue{std::string("boss")}}});
    ScriptRecord r = load_script(w.world, e, "scripts/Saved.x", w.resources());
    EXPECT_EQ(r.instance->as_instance()->get_field("Speed")->as_float(), 2.0);
    EXPECT_EQ(r.instance->as_instance()->get_field("Tag")->as_text(), "boss");
}

TEST(DeliverClick, PassesTheEventWhenOnClickTakesIt) {
    ScriptWorld w;
    auto with = w.script("With", "CREATE With[ CREATE OnClick(OBJECT E)[ DISPLAY[E] ] ]");
    auto without = w.script("Without", "CREATE OnClick()[ DISPLAY['clicked'] ]");
    auto dies = w.script("Dies", "TAKE Entity\nCREATE OnClick()[ Entity.Destroy() ]");
    // The step in this frame makes the three records. deliver_click works on that table, so it
    // needs them to be there first.
    w.frame();
    const auto res = w.resources();
    // The braces hold the object, the point, the normal and the distance. 4.5 is exact in a float,
    // so it prints without stray digits.
    deliver_click(w.table(), w.world, {with, {1, 2, 3}, {0, 1, 0}, 4.5f}, res);
    deliver_click(w.table(), w.world, {without, {}, {}, 1.0f}, res);
    deliver_click(w.table(), w.world, {dies, {}, {}, 1.0f}, res);
    EXPECT_EQ(w.shown("With"),
              std::vector<std::string>{
                  R"({"Point": (1.0, 2.0, 3.0), "Normal": (0.0, 1.0, 0.0), "Distance": 4.5})"});
    EXPECT_EQ(w.shown("Without"), std::vector<std::string>{"clicked"});
    // OnClick destroyed its own object, so the record must be gone once the click is done and must
    // not be put back when the hook returns.
    EXPECT_EQ(w.record(dies), nullptr);
    EXPECT_NE(w.record(with), nullptr);
    // The streamed text is evaluated only if the check fails, so the first error is not indexed
    // while the list is empty.
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
}

// Functions that look meant for the engine but would never be called.
TEST(LifecycleWarnings, NameWhatWillNotRunAndTheRightName) {
    struct Case {
        const char* source;
        std::vector<std::string> warnings;
    };
    // An empty list means silence. A class that has lifecycle methods, its own or inherited, makes
    // top-level helpers harmless. The search for names handed to Time must reach nested calls:
    // `Start` is named inside an IF and an addition, and `update` inside its own body, which
    // leaves `Process` as the one name reported there.
    const Case cases[] = {
        {"CREATE Init()[ ]\nCREATE Update(FLOAT Dt)[ ]", {}},
        {"CREATE Mover[ CREATE Update(FLOAT Dt)[ ] ]\nCREATE Helper()[ ]", {}},
        {"CREATE Mover[ ]\nCREATE Init()[ ]\nCREATE Update(FLOAT Dt)[ ]",
         {"scripts/Mover.x: the main class `Mover` defines none of the lifecycle functions, so "
          "the top-level Init, Update will not run: the engine calls the main class's methods "
          "only"}},
        // A parent in the same file lends its methods.
        {"CREATE Base[ CREATE Init()[ ] ]\nCREATE Mover RIDE Base[ ]\nCREATE Update(FLOAT Dt)[ ]",
         {}},
        {"CREATE update(FLOAT Dt)[ ]\nCREATE Start()[ ]",
         {"scripts/Mover.x: the engine never calls `update`; did you mean `Update`?",
          "scripts/Mover.x: the engine never calls `Start`; did you mean `Init`?"}},
        {"CREATE Mover[ CREATE onCollision(OBJECT O)[ ] ]",
         {"scripts/Mover.x: the engine never calls `onCollision`; did you mean `OnCollision`?"}},
        // A function the script's timers or coroutines name is called.
        {"TAKE Time\nCREATE Init()[ Time.Every(0.5, 'Tick') ]\nCREATE Tick()[ ]", {}},
        {"CREATE Mover[\n  CREATE Init()[ IF (TRUE)[ INTEGER T: 1 + Time.After(1, 'Start') ] ]\n"
         "  CREATE Start()[ ]\n  CREATE Process()[ ]\n  CREATE update()[ Time.Start('update') ]\n]",
         {"scripts/Mover.x: the engine never calls `Process`; did you mean `Update`?"}},
        // Only the name the call hands over counts, not any text in it.
        {"TAKE Time\nCREATE Init()[ Time.Every('Tick', 1) ]\nCREATE Tick()[ ]",
         {"scripts/Mover.x: the engine never calls `Tick`; did you mean `Update`?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto program = zuv_x::parse_program(c.source);
        ASSERT_TRUE(program) << program.error().text();
        EXPECT_EQ(lifecycle_warnings(*program, "scripts/Mover.x", "Mover"), c.warnings);
    }

    // The same check through a real load: the warnings reach the Console even though the returned
    // record is dropped.
    ScriptWorld w;
    w.write("scripts/Mover.x", "CREATE update(FLOAT Dt)[ ]");
    load_script(w.world, w.object("M"), "scripts/Mover.x", w.resources());
    EXPECT_EQ(w.warnings(), std::vector<std::string>{"scripts/Mover.x: the engine never calls "
                                                     "`update`; did you mean `Update`?"});
}

}  // namespace
}  // namespace zuv_script
