// Calls that Diagrams queue for scripts, answered by the frame step.

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "common/script_world.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_script/conversions.hpp"
#include "zuv_script/dispatch.hpp"

namespace zuv_script {
namespace {

using testing::ScriptWorld;
using zuv_gamesys::ScriptCall;
using zuv_gamesys::ScriptCalls;
using zuv_gamesys::ScriptReply;
using zuv_gamesys::ScriptValue;

constexpr std::string_view kCalc = R"(TAKE Entity
CREATE Calc[
  INTEGER Calls: 0
  INTEGER CREATE Add(INTEGER A, INTEGER B)[ Calls: Calls + 1 GIVE A + B ]
  STRING CREATE Echo(STRING S)[ GIVE S ]
  CREATE Nothing()[ Calls: Calls + 1 ]
  CREATE Fail()[ Calls: Calls + 1 Entity.Nope() ]
]
)";

// Init fails, so the script is already stopped when Ping is called. Ping itself exists and is
// harmless, so its refusal can only come from the stop.
constexpr std::string_view kBroken = R"(TAKE Entity
CREATE Broken[
  CREATE Init()[ Entity.Nope() ]
  CREATE Ping()[ ]
]
)";

ScriptValue int_value(std::int64_t i) {
    return ScriptValue{i};
}

// An outcome holds either an optional value or an error text. No value here means the call
// succeeded and gave nothing back, which is not a failure.
ScriptReply value_reply(std::uint64_t id, std::optional<ScriptValue> v) {
    return {id, std::move(v)};
}
ScriptReply error_reply(std::uint64_t id, std::string text) {
    return {id, std::unexpected(std::move(text))};
}

TEST(ScriptCalls, EachRequestIsAnsweredInOrder) {
    ScriptWorld w;
    w.world.insert_resource(ScriptCalls{});
    const auto calc = w.script("Calc", kCalc);
    w.write("scripts/plain.x", "INTEGER CREATE Twice(INTEGER N)[ GIVE N * 2 ]");
    const auto plain = w.scripted("Plain", "scripts/plain.x");
    const auto broken = w.script("Broken", kBroken);
    const auto sleepy = w.script("Sleepy", kCalc);
    w.world.insert(sleepy, zuv_gamesys::DisabledFeatures{{"script"}});
    const auto lamp = w.object("Lamp");
    const auto gone = w.script("Gone", kCalc);
    // Scripts start in this frame, and the Init of broken fails in it. Only afterwards is gone
    // despawned, so the call queued for it names an entity that did exist and had a script.
    w.frame();
    w.world.despawn(gone);

    struct Case {
        const char* label;
        ScriptCall call;
        ScriptReply reply;
    };
    // Each call lists the function, its arguments, the request id and the target object. The ids
    // differ from row to row, so swapped replies are noticed. The refused calls to Add pass no
    // arguments although Add takes two, yet the errors expected are about the object, its script
    // or the missing function. The message for gone starts with a space, since no object name
    // stands before it as Lamp does.
    const Case cases[] = {
        {"a returned value comes back converted",
         {"Add", {int_value(2), int_value(3)}, 11, calc},
         value_reply(11, int_value(5))},
        {"a classless script answers with its global function",
         {"Twice", {int_value(21)}, 12, plain},
         value_reply(12, int_value(42))},
        {"text goes in and out",
         {"Echo", {ScriptValue{std::string("hi")}}, 13, calc},
         value_reply(13, ScriptValue{std::string("hi")})},
        {"a function that gives nothing answers without a value",
         {"Nothing", {}, 14, calc},
         value_reply(14, std::nullopt)},
        {"an object without a script",
         {"Add", {}, 15, lamp},
         error_reply(15, "Lamp has no script running")},
        {"an object that is gone",
         {"Add", {}, 16, gone},
         error_reply(16, " has no script running")},
        {"a switched-off script",
         {"Add", {}, 17, sleepy},
         error_reply(17, "that object or its script is switched off")},
        {"a stopped script",
         {"Ping", {}, 18, broken},
         error_reply(18, "scripts/Broken.x stopped after an error")},
        {"a missing function",
         {"Nope", {}, 19, calc},
         error_reply(19, "scripts/Calc.x has no function `Nope`")},
        {"a missing global of a classless script",
         {"Add", {}, 20, plain},
         error_reply(20, "scripts/plain.x has no function `Add`")},
        {"a failed call",
         {"Fail", {}, 21, calc},
         error_reply(21, "scripts/Calc.x:7:46: Entity.Nope: unknown member `Nope`")},
    };
    // Begins with the reply that is already waiting in the queue, so that expected lines up with
    // the replies position by position.
    std::vector<ScriptReply> expected{value_reply(1, std::nullopt)};
    {
        // The block ends this mutable borrow of the queue before the frame below runs and answers
        // the calls.
        auto queue = w.world.resource_mut<ScriptCalls>();
        // An earlier reply nobody collected yet stays first.
        queue->replies.push_back(value_reply(1, std::nullopt));
        for (const Case& c : cases) {
            queue->push(c.call);
            expected.push_back(c.reply);
        }
    }
    // This single frame has to answer the whole queue: afterwards no request may be left.
    w.frame();

    const auto queue = w.world.resource<ScriptCalls>();
    EXPECT_TRUE(queue->requests.empty());
    // Stops the test on a wrong count, because the loop indexes replies by the size of expected.
    ASSERT_EQ(queue->replies.size(), expected.size());
    // Entry 0 is the uncollected reply and has no case, so the loop starts at 1 and expected[i]
    // belongs to cases[i - 1].
    for (std::size_t i = 1; i < expected.size(); ++i) {
        SCOPED_TRACE(cases[i - 1].label);
        EXPECT_EQ(queue->replies[i].request_id, expected[i].request_id);
        // This asks whether the call succeeded, so it is also true for a success without a value;
        // the comparison below then matches the two optionals.
        if (expected[i].outcome) {
            // The text after << is evaluated only if the check fails, and just then there is an
            // error to read.
            ASSERT_TRUE(queue->replies[i].outcome.has_value()) << queue->replies[i].outcome.error();
            EXPECT_EQ(*queue->replies[i].outcome, *expected[i].outcome);
        } else {
            ASSERT_FALSE(queue->replies[i].outcome.has_value());
            EXPECT_EQ(queue->replies[i].outcome.error(), expected[i].outcome.error());
        }
    }
}

TEST(ScriptCalls, AFailedCallLeavesTheScriptRunningAndTheConsoleQuiet) {
    ScriptWorld w;
    w.world.insert_resource(ScriptCalls{});
    const auto calc = w.script("Calc", kCalc);
    w.frame();
    // The failing call gets a frame of its own, so Add is asked only after the failure has had its
    // chance to stop the script.
    w.world.resource_mut<ScriptCalls>()->push({"Fail", {}, 1, calc});
    w.frame();
    w.world.resource_mut<ScriptCalls>()->push({"Add", {int_value(1), int_value(1)}, 2, calc});
    w.frame();
    // Here too errors()[0] is read only when the check fails, that is, when the list has an entry.
    EXPECT_TRUE(w.errors().empty()) << w.errors()[0];
    EXPECT_FALSE(w.record(calc)->stopped);
    // Fail raises Calls to 1 before it reaches Entity.Nope, and that change is not undone by the
    // error; Add then raises it to 2.
    EXPECT_EQ(w.record(calc)->instance->as_instance()->get_field("Calls")->as_int(), 2);
    const auto queue = w.world.resource<ScriptCalls>();
    // Replies pile up across frames until someone takes them, so both are still here, in the order
    // of the calls.
    ASSERT_EQ(queue->replies.size(), 2u);
    EXPECT_FALSE(queue->replies[0].outcome.has_value());
    EXPECT_EQ(queue->replies[1], value_reply(2, int_value(2)));
}

TEST(ScriptCalls, ValuesCrossIntoScriptsAndBack) {
    using Object = ScriptValue::Object;
    const zuv_ecs::Entity e{7, 3};
    struct Case {
        ScriptValue in;
        // No value where the result on the script side has no ScriptValue form, as for an Object
        // that holds no entity.
        std::optional<ScriptValue> back;
    };
    const Case cases[] = {
        {ScriptValue{true}, ScriptValue{true}},
        {int_value(-9), int_value(-9)},
        {ScriptValue{2.5}, ScriptValue{2.5}},
        {ScriptValue{std::string("text")}, ScriptValue{std::string("text")}},
        {ScriptValue{zuv_base::Vec3{1.0f, -2.0f, 3.5f}},
         ScriptValue{zuv_base::Vec3{1.0f, -2.0f, 3.5f}}},
        {ScriptValue{zuv_base::Vec4{0.25f, 0.5f, 0.75f, 1.0f}},
         ScriptValue{zuv_base::Vec4{0.25f, 0.5f, 0.75f, 1.0f}}},
        // An object reaches the script as its id, and comes back as a number.
        {ScriptValue{Object{e}}, int_value(entity_id(e))},
        {ScriptValue{Object{std::nullopt}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the failing row by the type its input holds; the two Object rows therefore show
        // the same number.
        SCOPED_TRACE(c.in.value.index());
        EXPECT_EQ(script_value_from_x_value(x_value_from_script_value(c.in)), c.back);
    }
    // A feature value still knows its entity and so comes back as an Object, whereas the bare id
    // in the table above comes back as a plain integer.
    EXPECT_EQ(script_value_from_x_value(make_feature_value("script", e)), (ScriptValue{Object{e}}));
    // A list that is not four numbers is no colour.
    EXPECT_EQ(
        script_value_from_x_value(XValue::from_list({XValue::number(1.0), XValue::number(2.0)})),
        std::nullopt);
}

}  // namespace
}  // namespace zuv_script
