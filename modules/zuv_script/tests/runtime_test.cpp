// The per-frame script step, the late update and the reset hook, driven
// through real script files in a temporary project.

#include <gtest/gtest.h>

#include "common/script_world.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_collider/collision_events.hpp"
#include "zuv_script/dispatch.hpp"
#include "zuv_x/records.hpp"

namespace zuv_script {
namespace {

using testing::init_script;
using testing::ScriptWorld;
using zuv_core::ConsoleLevel;

// Reads a field of the object's running instance. A missing record, instance or field comes back
// as a marker text instead of an empty optional, so a failed expectation tells which of them was
// absent.
XValue field(ScriptWorld& w, zuv_ecs::Entity e, std::string_view name) {
    ScriptRecord* r = w.record(e);
    if (!r || !r->instance) return XValue::string("<no instance>");
    return r->instance->as_instance()->get_field(name).value_or(XValue::string("<no field>"));
}

// Each hook counts its calls, and the two timed ones also keep the last time they were given, so a
// test can tell how often a hook ran and with which step.
constexpr std::string_view kCounter = R"(
CREATE Counter[
  INTEGER Inits: 0
  INTEGER Updates: 0
  INTEGER Fixed: 0
  FLOAT LastDt: 0.0
  FLOAT LastFixed: 0.0
  CREATE Init()[ Inits: Inits + 1 ]
  CREATE Update(FLOAT Dt)[ Updates: Updates + 1 LastDt: Dt ]
  CREATE FixedUpdate(FLOAT Dt)[ Fixed: Fixed + 1 LastFixed: Dt ]
]
)";

// A frame of 0.2 s has room for twelve steps of 1/60 s, yet five run. Update still gets the
// frame's full time, while FixedUpdate gets the step length, whatever the frame took.
TEST(ScriptStep, InitOnceUpdateEveryFrameAndFixedSteps) {
    struct Case {
        const char* label;
        float dt;
        int frames;
        int fixed;
    };
    const Case cases[] = {
        {"a long frame is capped at five fixed steps", 0.2f, 1, 5},
        {"a steady 60 Hz gives one step per frame", 1.0f / 60.0f, 10, 10},
        {"a short frame gives none", 0.001f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptWorld w;
        auto e = w.script("Counter", kCounter);
        for (int i = 0; i < c.frames; ++i) w.frame(c.dt);
        EXPECT_EQ(field(w, e, "Inits").as_int(), 1);
        EXPECT_EQ(field(w, e, "Updates").as_int(), c.frames);
        // The script holds a double, so the float is widened before comparing: 0.2f is not the
        // double 0.2, and the exact comparison would fail against that.
        EXPECT_EQ(field(w, e, "LastDt").as_float(), static_cast<double>(c.dt));
        EXPECT_EQ(field(w, e, "Fixed").as_int(), c.fixed);
        // Without a fixed step LastFixed keeps its initial 0.0. The number below is 1/60 as a
        // float, widened to double.
        if (c.fixed > 0) {
            EXPECT_EQ(field(w, e, "LastFixed").as_float(), 0.01666666753590107);
        }
    }
}

TEST(ScriptStep, ScriptWithoutHooksAndInactiveObjects) {
    ScriptWorld w;
    w.script("Quiet", "CREATE Quiet[ INTEGER N: 1 ]");
    // The only class here is `Counter`, which doesn't match the stem `Sleeper` but still becomes
    // the main class, so its fields can be read through the instance.
    auto sleeper =
        w.script("Sleeper", std::string("DISPLAY['top level']\n") + std::string(kCounter));
    // The object is marked before the first frame, so the record is created while it is already
    // inactive. Two frames follow to show that the top level isn't run again.
    w.world.insert(sleeper, zuv_scene::Inactive{});
    w.frame();
    w.frame();
    // The top level ran when the record was made; no hook runs while inactive.
    EXPECT_EQ(w.shown("Sleeper"), std::vector<std::string>{"top level"});
    EXPECT_EQ(field(w, sleeper, "Inits").as_int(), 0);
    // The flag stays false while the object sleeps, which is what lets Init run once it wakes. The
    // first active frame then runs Init and Update together, and the two missed updates aren't
    // made up for.
    EXPECT_FALSE(w.record(sleeper)->initialised);
    w.world.remove<zuv_scene::Inactive>(sleeper);
    w.frame();
    EXPECT_EQ(field(w, sleeper, "Inits").as_int(), 1);
    EXPECT_EQ(field(w, sleeper, "Updates").as_int(), 1);
    EXPECT_TRUE(w.errors().empty());
}

// Bad adds 1 to N before it divides, so N counts the calls to its Update. After three frames N is
// still 1 and there is one error, from the script's fourth line, while Counter has had all three
// updates.
TEST(ScriptStep, ErrorStopsOnlyItsOwnScript) {
    ScriptWorld w;
    auto bad = w.script(
        "Bad", "INTEGER N: 0\nCREATE Update(FLOAT Dt)[\n  N: N + 1\n  DISPLAY[N / 0]\n]\n");
    auto good = w.script("Counter", kCounter);
    w.frame();
    w.frame();
    w.frame();
    EXPECT_EQ(field(w, good, "Updates").as_int(), 3);
    EXPECT_TRUE(w.record(bad)->stopped);
    // N is declared at the top level of a script without a class, so it is a global of the
    // interpreter and `field` can't reach it.
    EXPECT_EQ(w.record(bad)->interp->global("N")->as_int(), 1);
    const auto errors = w.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("scripts/Bad.x:4:", 0), 0u) << errors[0];
}

// The starter's spinner with a remainder of a field by the frame's time: the
// Update function holds no constant of its own.
TEST(ScriptStep, ARemainderOfAFieldInUpdateRuns) {
    ScriptWorld w;
    auto spinner = w.script("Spinner", R"(TAKE Transform

FLOAT DegreesPerSecond: 45.0

VOID CREATE Update(FLOAT Dt)[ DegreesPerSecond: DegreesPerSecond % Dt ]
)");
    // One frame of 4 s gives 45 % 4 = 1. Both numbers are exact in binary, so the result can be
    // compared without a tolerance.
    w.frame(4.0f);
    EXPECT_TRUE(w.errors().empty());
    EXPECT_FALSE(w.record(spinner)->stopped);
    EXPECT_EQ(w.record(spinner)->interp->global("DegreesPerSecond")->as_float(), 1.0);
}

// Mover gets LateUpdate from its parent class, so the hook must be found through RIDE too. The
// check reads the global matrix and not the local transform: the move has to be published after
// the late hooks in the same frame.
TEST(ScriptStep, LateUpdateSeesAndPublishesThisFramesMoves) {
    ScriptWorld w;
    auto mover = w.script("Mover", R"(TAKE Transform
CREATE Base[ CREATE LateUpdate(FLOAT Dt)[ Transform.SetPosition(1, 2, 3) ] ]
CREATE Mover RIDE Base[ ]
)");
    auto sleeper = w.script(
        "Sleeper", "TAKE Transform\nCREATE LateUpdate(FLOAT Dt)[ Transform.SetPosition(5, 5, 5) ]");
    w.world.insert(sleeper, zuv_scene::Inactive{});
    w.frame();
    const auto& m = w.world.get<zuv_scene::GlobalTransform>(mover)->matrix;
    // The translation sits in the elements at(3, 0) to at(3, 2).
    EXPECT_EQ((std::array<float, 3>{m.at(3, 0), m.at(3, 1), m.at(3, 2)}),
              (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(w.world.get<zuv_scene::Transform>(sleeper)->translation, (zuv_base::Vec3{0, 0, 0}));
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
}

TEST(ScriptStep, TimersFireWhenDueAndRepeat) {
    ScriptWorld w;
    auto e = w.script("Timers", R"(TAKE Time
CREATE Timers[
  INTEGER Rings: 0
  INTEGER Ticks: 0
  INTEGER Cancelled: 0
  CREATE Init()[
    Time.After(0.05, 'Ring', 2)
    Time.Every(0, 'Tick')
    Time.Cancel(Time.After(0, 'Nope'))
  ]
  CREATE Ring(INTEGER By)[ Rings: Rings + By ]
  CREATE Tick()[ Ticks: Ticks + 1 ]
  CREATE Nope()[ Cancelled: Cancelled + 1 ]
]
)");
    // Init's timers join the record at once, so the first split already sees them.
    for (int i = 0; i < 3; ++i) w.frame(0.02f);
    EXPECT_EQ(field(w, e, "Rings").as_int(), 0);
    w.frame(0.02f);  // 0.08 >= 0.02 + 0.05
    w.frame(0.02f);
    // One call adds 2. The fifth frame is there to show that After doesn't repeat, which would
    // give 4.
    EXPECT_EQ(field(w, e, "Rings").as_int(), 2);
    // An interval of 0 stays due: it fires once in every frame.
    EXPECT_EQ(field(w, e, "Ticks").as_int(), 5);
    // Nope was due at once, so it would have run in Init's own frame if Cancel hadn't taken it out
    // by the number After returned.
    EXPECT_EQ(field(w, e, "Cancelled").as_int(), 0);
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
}

// Within a frame the coroutines run before Update, which is why the first slice sees Frame as 0.
// The second slice runs at 0.04 s and waits until 0.09 s, so the last one comes in the fifth
// frame, at 0.10 s, when Frame is 4. Forever adds its `f` in frame 2 before that frame's Update
// stops it.
TEST(ScriptStep, CoroutinesResumeAfterTheirWait) {
    ScriptWorld w;
    auto e = w.script("Walker", R"(TAKE Time
CREATE Walker[
  INDEX Steps: []
  INTEGER Frame: 0
  INTEGER Stopper: 0
  CREATE Init()[ Time.Start('Walk', 'w') Stopper: Time.Start('Forever') ]
  CREATE Update(FLOAT Dt)[ Frame: Frame + 1 IF (Frame == 2)[ Time.Stop(Stopper) ] ]
  CREATE Walk(STRING Tag)[
    Steps.Add(Tag + STRING(Frame))
    WAIT 0
    Steps.Add(Tag + STRING(Frame))
    WAIT 0.05
    Steps.Add(Tag + STRING(Frame))
  ]
  CREATE Forever()[ LOOP (TRUE)[ Steps.Add('f') WAIT 0 ] ]
]
)");
    for (int i = 0; i < 6; ++i) w.frame(0.02f);
    // First slice in Init's frame, the WAIT 0 slice in the next frame, the
    // last after 0.05 s more; Forever runs in frames 1 and 2 and is stopped.
    std::string steps;
    for (const auto& v : zuv_x::copy_items(*field(w, e, "Steps").as_list()))
        steps += std::string(v.as_text()) + " ";
    EXPECT_EQ(steps, "w0 f w1 f w4 ");
    // Walk ended by itself and Forever was stopped from outside; neither may leave an entry
    // behind.
    EXPECT_TRUE(w.record(e)->coroutines.empty());
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
}

// On a reload the old program still runs its Final, then the reload is reported, then the new Init
// runs. Reading the whole Console, and not just the object's texts, is what shows the report's
// place between the two.
TEST(ScriptStep, ReloadsAChangedFileAndEndsRemovedScripts) {
    ScriptWorld w;
    const std::string v1 =
        "CREATE Init()[ DISPLAY['init 1'] ]\nCREATE Final()[ DISPLAY['final 1'] ]\n";
    auto e = w.script("Hot", v1);
    w.frame(0.1f);
    w.write("scripts/Hot.x",
            "CREATE Init()[ DISPLAY['init 2'] ]\nCREATE Final()[ DISPLAY['final 2'] ]\n");
    w.frame(0.1f);  // the file check is not due yet
    EXPECT_EQ(w.shown("Hot"), std::vector<std::string>{"init 1"});
    for (int i = 0; i < 5; ++i) w.frame(0.1f);
    std::vector<std::string> log;
    for (const auto& line : w.world.resource<zuv_core::Console>()->lines())
        log.push_back(line.text);
    EXPECT_EQ(log,
              (std::vector<std::string>{"init 1", "final 1", "reloaded scripts/Hot.x", "init 2"}));

    // Losing the component calls Final once; a despawned object gets none.
    auto other = w.script("Other", "CREATE Final()[ DISPLAY['other final'] ]");
    w.frame();
    // Hot has been reloaded, so its Final is the second version. Two frames follow the removal so
    // that a repeated Final would show up.
    w.world.remove<zuv_gamesys::Script>(e);
    zuv_scene::despawn_recursive(w.world, other);
    w.frame();
    w.frame();
    EXPECT_EQ(w.shown("Hot"), (std::vector<std::string>{"init 1", "final 1", "init 2", "final 2"}));
    EXPECT_TRUE(w.shown("Other").empty());
    // Both ways of ending a script, with and without Final, must take the record out of the table.
    EXPECT_TRUE(w.table().empty());
}

// The file's time stamp is read once per check for all its objects; each
// of them still reloads.
TEST(ScriptStep, EveryObjectOfAChangedFileReloads) {
    ScriptWorld w;
    const auto first = w.script("Shared", "CREATE Init()[ DISPLAY['v1'] ]\n");
    // This object uses the file the first one wrote, so two records share one path. Handling the
    // change for the first must not make it look already handled for the second.
    const auto second = w.scripted("Second", "scripts/Shared.x");
    w.frame(0.1f);
    w.write("scripts/Shared.x", "CREATE Init()[ DISPLAY['v2'] ]\n");
    for (int i = 0; i < 6; ++i) w.frame(0.1f);
    for (std::string_view object : {"Shared", "Second"})
        EXPECT_EQ(w.shown(object), (std::vector<std::string>{"v1", "v2"})) << object;
    // Both records must end up with the same stamp; one left with the old stamp would differ from
    // the file again at the next check.
    EXPECT_EQ(w.record(first)->modified, w.record(second)->modified);
}

// Most frames find every record in line with its component and skip the
// comparison; each change below between two such frames is still seen at
// once, long before the next file check.
TEST(ScriptStep, ChangesBetweenFramesAreSeenAtTheNextFrame) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // world and the object as arguments.
        void (*change)(ScriptWorld&, zuv_ecs::Entity);
        std::vector<std::string> shown;
    };
    // What the log shows depends on how the link was cut. A changed path or a removed component
    // ends the old script with Final, while a blank path ends it without. When the record itself
    // is lost, through the table or the runtime, there is nothing left to call Final on, and the
    // script simply starts again with Init.
    const Case cases[] = {
        {"path changed",
         [](ScriptWorld& w, zuv_ecs::Entity e) {
             w.world.get_mut<zuv_gamesys::Script>(e)->path = "scripts/B.x";
         },
         {"init A", "final A", "init B"}},
        {"path blanked",
         [](ScriptWorld& w, zuv_ecs::Entity e) {
             w.world.get_mut<zuv_gamesys::Script>(e)->path = " ";
         },
         {"init A"}},
        {"component removed",
         [](ScriptWorld& w, zuv_ecs::Entity e) { w.world.remove<zuv_gamesys::Script>(e); },
         {"init A", "final A"}},
        {"record dropped from the table",
         [](ScriptWorld& w, zuv_ecs::Entity e) { w.table().erase(e); },
         {"init A", "init A"}},
        {"runtime replaced by a moved one",
         [](ScriptWorld& w, zuv_ecs::Entity) {
             // The runtime is moved out, emptied and put back, so whatever else it carries comes
             // along. Such leftovers must not make the step believe that the empty table is still
             // in line.
             zuv_script::ScriptRuntime moved = std::move(*w.world.resource_mut<ScriptRuntime>());
             moved.instances.clear();
             w.world.insert_resource(std::move(moved));
         },
         {"init A", "init A"}},
    };
    for (const Case& c : cases) {
        ScriptWorld w;
        w.write("scripts/B.x", "CREATE Init()[ DISPLAY['init B'] ]\n");
        const auto e = w.script(
            "A", "CREATE Init()[ DISPLAY['init A'] ]\nCREATE Final()[ DISPLAY['final A'] ]\n");
        // The first frame creates the record and the second has nothing to do, so the change that
        // follows comes after a quiet frame. The short steps keep the file check from coming due.
        w.frame(0.01f);
        w.frame(0.01f);
        c.change(w, e);
        w.frame(0.01f);
        std::vector<std::string> log;
        for (const auto& line : w.world.resource<zuv_core::Console>()->lines())
            log.push_back(line.text);
        EXPECT_EQ(log, c.shown) << c.what;
        // A later object is picked up as well.
        w.script("Later", "CREATE Init()[ DISPLAY['init later'] ]\n");
        w.frame(0.01f);
        EXPECT_EQ(w.shown("Later"), std::vector<std::string>{"init later"}) << c.what;
    }
}

// A script given to an object by another script's timer, in a frame that
// found every record in line, has its FixedUpdate in that same frame.
TEST(ScriptStep, AScriptGivenMidFrameHasItsFixedStep) {
    ScriptWorld w;
    w.write("scripts/Fixed.x", "CREATE Fixed[ CREATE FixedUpdate(FLOAT Dt)[ DISPLAY['fixed'] ] ]");
    w.script("B", "CREATE B[ CREATE Update(FLOAT Dt)[] ]");
    w.script("C", R"(TAKE Time
CREATE C[
  CREATE Init()[ Time.After(0.03, 'Give') ]
  CREATE Give()[ AddFeature('B', 'scripts/Fixed.x') ]
]
)");
    int frames = 0;
    // The limit of ten ends the loop if the text never appears, and the count then fails the check
    // below.
    while (w.shown("B").empty() && frames < 10) {
        w.frame();
        ++frames;
    }
    // A higher count would mean that the new script had to wait for a later frame to get its first
    // fixed step.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(w.shown("B"), std::vector<std::string>{"fixed"});
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
}

TEST(ScriptStep, CollisionHooksReachBothSides) {
    ScriptWorld w;
    const std::string hooks = R"(
CREATE Body[
  INDEX Seen: []
  CREATE OnCollision(ANY Other, OBJECT Contact)[ Seen.Add([Other, Contact.Normal.y, Contact.Strength]) ]
  CREATE OnTriggerEnd(ANY Other)[ Seen.Add(Other) ]
]
)";
    w.write("scripts/Body.x", hooks);
    auto a = w.scripted("A", "scripts/Body.x");
    auto b = w.scripted("B", "scripts/Body.x");
    auto late = w.scripted("Late", "scripts/Body.x");
    // Late has no started script when the events arrive, so its own hook must not run, though A is
    // still told about it.
    w.world.insert(late, zuv_scene::Inactive{});
    // A and B have to be started before the events are put in; a script that hasn't been started
    // gets no collision hooks.
    w.frame();
    using zuv_gamesys::physics::CollisionEvent;
    w.world.insert_resource(zuv_gamesys::physics::CollisionEvents{{
        CollisionEvent{a, b, {1, 2, 3}, {0, 1, 0}, 4.0f, true, false},
        CollisionEvent{a, late, {}, {}, 0.0f, false, true},
    }});
    w.frame();
    auto seen = [&](zuv_ecs::Entity e) { return field(w, e, "Seen").to_text(); };
    const auto id = [](zuv_ecs::Entity e) { return std::to_string(entity_id(e)); };
    // The normal is turned around for the first object of the event: A sees y as -1.0 and B sees
    // 1.0. The second event adds just the other object's number, because OnTriggerEnd stores
    // nothing else.
    EXPECT_EQ(seen(a), "[[" + id(b) + ", -1.0, 4.0], " + id(late) + "]");
    EXPECT_EQ(seen(b), "[[" + id(a) + ", 1.0, 4.0]]");
    EXPECT_EQ(seen(late), "[]");  // not started yet
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
}

TEST(ScriptStep, AFatalStopInsideAHookLeavesTheRecordInItsTable) {
    struct Case {
        const char* label;
        const char* source;
    };
    // Each hook writes to the Console, which the test keeps borrowed, so the
    // write stops with "already borrowed" in the middle of the hook.
    const Case cases[] = {
        {"Update", "CREATE S[ INTEGER N: 0 CREATE Update(FLOAT Dt)[ N: N + 1 DISPLAY['n'] ] ]"},
        {"a timer",
         "TAKE Time\nCREATE S[ INTEGER N: 0 CREATE Init()[ Time.Every(0, 'Ring') ] "
         "CREATE Ring()[ N: N + 1 DISPLAY['n'] ] ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptWorld w;
        const zuv_ecs::Entity e = w.script("S", c.source);
        // N is 1 after this frame in both cases: an interval of 0 is due at once, so the timer
        // already rings in the frame whose Init created it.
        w.frame();
        ASSERT_NE(w.record(e), nullptr);
        // The step is called directly below and not through frame, so the clock is moved on by
        // hand.
        w.world.resource_mut<zuv_core::Time>()->elapsed += 0.1;
        {
            // The borrow must end with this block, because the later frame has to write to the
            // Console again.
            auto console = w.world.resource<zuv_core::Console>();
            EXPECT_THROW(run_script_step(w.world), zuv_base::Fatal);
        }
        ASSERT_NE(w.record(e), nullptr);
        // The same running instance, with what it did before the stop.
        EXPECT_EQ(field(w, e, "N").as_int(), 2);
        w.frame();
        // The count goes on from 2, so the instance was kept and the record wasn't marked as
        // stopped by the Fatal.
        EXPECT_EQ(field(w, e, "N").as_int(), 3);
    }
}

TEST(ScriptReset, EndsEveryScriptOnceAndStartsAfresh) {
    ScriptWorld w;
    const std::string src =
        "CREATE Init()[ DISPLAY['init'] ]\nCREATE Final()[ DISPLAY['final'] ]\n";
    w.write("scripts/S.x", src);
    auto a = w.scripted("A", "scripts/S.x");
    w.scripted("B", "scripts/S.x");
    auto dead = w.scripted("Dead", "scripts/S.x");
    w.frame();
    // The object goes away between the last frame and the reset, so its record is still in the
    // table when the reset walks it. It must be dropped without Final.
    zuv_scene::despawn_recursive(w.world, dead);
    ScriptRuntime::reset(w.world);
    EXPECT_EQ(w.shown("A"), (std::vector<std::string>{"init", "final"}));
    EXPECT_EQ(w.shown("B"), (std::vector<std::string>{"init", "final"}));
    EXPECT_EQ(w.shown("Dead"), std::vector<std::string>{"init"});
    EXPECT_TRUE(w.table().empty());
    // The reset clears the records but leaves the components, so the next frame loads the scripts
    // anew and runs Init a second time.
    w.frame();
    EXPECT_EQ(w.shown("A").back(), "init");
    EXPECT_NE(w.record(a), nullptr);

    // On a world without a runtime the reset must neither fail nor create one.
    zuv_ecs::World bare;
    ScriptRuntime::reset(bare);
    EXPECT_FALSE(bare.get_resource<ScriptRuntime>());
}

}  // namespace
}  // namespace zuv_script
