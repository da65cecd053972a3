/*
 * Checks the Time and Diagram modules by making script calls in a HostWorld and looking at what
 * they changed. The clock functions read and write the Time resource directly, whereas timers and
 * coroutines are put as requests in the host context, which the tests read back without running
 * them. Diagram.Emit appends to the EventQueue resource, which has to be inserted first. Schedule
 * ids come from a counter outside the world, so the tests compare ids with one another and not
 * with fixed numbers.
 */
#include "zuv_script/host_time.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "host_test_support.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_script/host_diagram.hpp"

namespace zuv_script {
namespace {

using namespace testing;

// Passed as a script number to reach the paths that ordinary comparisons miss, since a NaN
// compares false with everything.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The game clock at 10 seconds, frame 7, scale 1.
void clock_at_10(HostWorld& w) {
    // Changes the Time resource that HostWorld has already inserted, so the scale keeps its
    // starting value of 1.
    auto time = w.world.resource_mut<zuv_core::Time>();
    time->elapsed = 10.0;
    time->frame = 7;
    // 0.25 is exact in a float, so Delta prints as "0.25" with no rounding digits.
    time->delta = 0.25f;
}

// Returns the single queued request as a T, or null when the count is wrong or the request is of
// another type. The pointer leads into the context's own list, so it is good only until that list
// changes.
template <typename T>
const T* only_request(HostWorld& w) {
    // EXPECT and a separate return are used because ASSERT returns without a value, which does not
    // compile in a function that returns a pointer.
    EXPECT_EQ(w.ctx().requests.size(), 1u);
    if (w.ctx().requests.size() != 1) return nullptr;
    return std::get_if<T>(&w.ctx().requests[0].value);
}

// Has the signature of a verify step, so rows name it directly. It shows that a refused After
// leaves no half-built timer behind.
void expect_nothing_queued(HostWorld& w) {
    EXPECT_TRUE(w.ctx().requests.empty());
}

// A scale must be finite as a 32-bit float, so 1e300 is refused although it is a finite double,
// while 0 and -1 are accepted. Ids may arrive as a FLOAT if they are whole: Cancel takes 3.0 and
// refuses 3.5.
TEST(HostTime, CallsAndTheirAnswers) {
    run_cases(
        "Time",
        {
            {"delta", clock_at_10, "Delta", {}, "0.25"},
            {"elapsed is a FLOAT", clock_at_10, "Elapsed", {}, "10.0"},
            {"frame is an INTEGER", clock_at_10, "Frame", {}, "7"},
            {"unknown", nullptr, "Now", {}, "error: unknown member `Now`"},
            {"scale 0",
             nullptr,
             "SetScale",
             {integer(0)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Time", "Scale")), "0.0"); }},
            {"scale -1 is accepted",
             nullptr,
             "SetScale",
             {integer(-1)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(w.world.resource<zuv_core::Time>()->scale, -1.0f); }},
            {"scale missing", nullptr, "SetScale", {}, "error: SetScale(scale) expects a number"},
            {"scale of a text",
             nullptr,
             "SetScale",
             {str("2")},
             "error: SetScale(scale) expects a number"},
            // A non-finite scale would corrupt the clock for the rest of the game.
            {"scale NaN",
             nullptr,
             "SetScale",
             {num(NaN)},
             "error: SetScale(scale) expects a finite number",
             [](HostWorld& w) { EXPECT_EQ(w.world.resource<zuv_core::Time>()->scale, 1.0f); }},
            {"scale infinite",
             nullptr,
             "SetScale",
             {num(-std::numeric_limits<double>::infinity())},
             "error: SetScale(scale) expects a finite number"},
            {"scale beyond 32 bits",
             nullptr,
             "SetScale",
             {num(1e300)},
             "error: SetScale(scale) expects a finite number"},
            {"after with a text delay",
             nullptr,
             "After",
             {str("1"), str("Tick")},
             "error: the delay in seconds must be a number",
             expect_nothing_queued},
            {"after with a function as the method",
             nullptr,
             "After",
             {integer(1), XValue::builtin(0)},
             "error: the method name must be a STRING",
             expect_nothing_queued},
            {"every without a method",
             nullptr,
             "Every",
             {integer(1)},
             "error: the method name must be a STRING"},
            {"start of a number", nullptr, "Start", {integer(1)}, "error: Start(\"Method\", ...)"},
            {"cancel of 3.0",
             nullptr,
             "Cancel",
             {num(3.0)},
             "NULL",
             [](HostWorld& w) {
                 auto* r = only_request<HostRequest::CancelTimer>(w);
                 // ASSERT leaves the lambda here, so a missing or different request is reported
                 // without the null pointer being read below.
                 ASSERT_NE(r, nullptr);
                 // The FLOAT 3.0 arrives as the integer id 3.
                 EXPECT_EQ(r->id, 3u);
             }},
            {"cancel of 3.5",
             nullptr,
             "Cancel",
             {num(3.5)},
             "error: Cancel(timer) takes what After or Every gave back"},
            {"cancel of nothing",
             nullptr,
             "Cancel",
             {},
             "error: Cancel(timer) takes what After or Every gave back"},
            {"stop",
             nullptr,
             "Stop",
             {integer(9)},
             "NULL",
             [](HostWorld& w) {
                 // No coroutine was started in this world, yet the request is queued: Stop does
                 // not check at the call whether the id exists.
                 auto* r = only_request<HostRequest::StopCoroutine>(w);
                 ASSERT_NE(r, nullptr);
                 EXPECT_EQ(r->id, 9u);
             }},
            {"stop of a text",
             nullptr,
             "Stop",
             {str("9")},
             "error: Stop(coroutine) takes what Start gave back"},
        });
}

// Makes five calls in one world, then reads the requests in the order of the calls, so both the
// numbering and the queue order are checked.
TEST(HostTime, TimersAndCoroutinesTakeConsecutiveIdsAndAreQueued) {
    HostWorld w;
    // The clock has to be set before the calls, because the due times checked below are counted
    // from an elapsed time of 10.
    clock_at_10(w);
    // Arguments after the method name are kept for the method itself, here 1 and "a".
    const std::int64_t first =
        w.call("Time", "After", {num(0.5), str("Tick"), integer(1), str("a")})->as_int();
    const std::int64_t second = w.call("Time", "Start", {str("Walk"), vec(1, 2, 3)})->as_int();
    const std::int64_t third = w.call("Time", "Every", {integer(0), str("Beat")})->as_int();
    // A delay below zero is no error; request 3 below shows that it counts as 0.
    const std::int64_t fourth = w.call("Time", "After", {integer(-2), str("Now")})->as_int();
    const std::int64_t fifth = w.call("Time", "Every", {num(NaN), str("Odd")})->as_int();
    // Other tests in the same process may have used up ids already, so the first one is known only
    // to be at least 1, and the rest are measured from it.
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    // The fifth id being first + 4 means the After with the negative delay took exactly one id as
    // well.
    EXPECT_EQ(fifth, first + 4);
    (void)fourth;

    auto& requests = w.ctx().requests;
    // Stops the test on a wrong count, as the lines below index up to requests[4].
    ASSERT_EQ(requests.size(), 5u);
    // std::get throws if the request holds another type, so this line also checks that After
    // queued a Timer.
    const ScriptTimer& after = std::get<HostRequest::Timer>(requests[0].value).timer;
    EXPECT_FALSE(after.repeating);
    EXPECT_EQ(after.method, "Tick");
    EXPECT_EQ(after.id, static_cast<std::uint64_t>(first));
    // The clock's 10 plus the delay of 0.5. Both are exact in binary, so plain equality holds.
    EXPECT_EQ(after.due, 10.5);
    EXPECT_EQ(collect_value_texts(after.args), (std::vector<std::string>{"1", "a"}));

    // Coroutines take their ids from the same sequence as timers but travel in a request type of
    // their own.
    const CoroutineStart& start = std::get<HostRequest::StartCoroutine>(requests[1].value).start;
    EXPECT_EQ(start.method, "Walk");
    EXPECT_EQ(start.id, static_cast<std::uint64_t>(second));
    EXPECT_EQ(collect_value_texts(start.args), (std::vector<std::string>{"(1.0, 2.0, 3.0)"}));

    const ScriptTimer& every = std::get<HostRequest::Timer>(requests[2].value).timer;
    EXPECT_TRUE(every.repeating);
    // The interval of 0 that the script asked for is raised to 0.001 seconds.
    EXPECT_EQ(every.interval, 0.001);
    // The raised interval does not move the first run: it is due at 10.0, not at 10.001.
    EXPECT_EQ(every.due, 10.0);
    EXPECT_EQ(std::get<HostRequest::Timer>(requests[3].value).timer.due, 10.0);  // due at once
    // A NaN interval ends up exactly like 0: due now, then repeating with 0.001. A NaN kept as the
    // due time would compare false with any clock value.
    const ScriptTimer& odd = std::get<HostRequest::Timer>(requests[4].value).timer;
    EXPECT_EQ(odd.due, 10.0);
    EXPECT_EQ(odd.interval, 0.001);
}

// The context belongs to self, and passing other as the current object stands for a call made
// through another object's feature value. After and Start refuse that, while Cancel accepts it.
TEST(HostTime, OnlyTheRunningScriptSchedulesItsOwnMethods) {
    HostWorld w;
    const Entity other = w.world.spawn();
    // Reading the counter takes an id itself. If the two failed calls below took none, the next
    // reading is exactly one higher.
    const std::uint64_t before = next_schedule_id();
    EXPECT_EQ(shown(w.call("Time", "After", {integer(1), str("Tick")}, other)),
              "error: timers call this script's own methods");
    EXPECT_EQ(shown(w.call("Time", "Start", {str("Walk")}, other)),
              "error: coroutines run this script's own methods");
    // Both refusals must also leave the queue empty, so nothing is scheduled for either object.
    EXPECT_TRUE(w.ctx().requests.empty());
    // Failed calls use up no id.
    EXPECT_EQ(next_schedule_id(), before + 1);
    // Cancel and Stop may name any id.
    EXPECT_EQ(shown(w.call("Time", "Cancel", {integer(12345)}, other)), "NULL");
}

// Emit needs this resource; rows without it get "diagrams are off" once their arguments are
// accepted.
void event_queue(HostWorld& w) {
    w.world.insert_resource(zuv_gamesys::EventQueue{});
}
// Returns a copy of the queued events. The resource must exist, so rows that ran without
// event_queue can't use this.
std::vector<zuv_gamesys::GameEvent> events(HostWorld& w) {
    return w.world.get_resource<zuv_gamesys::EventQueue>()->events;
}
// Gives the payload of the one queued event. An empty result can mean no event or an event without
// a value, and the count check is what tells the two apart.
std::optional<zuv_gamesys::ScriptValue> payload(HostWorld& w) {
    const auto queued = events(w);
    EXPECT_EQ(queued.size(), 1u);
    return queued.empty() ? std::nullopt : queued[0].payload;
}

// Emit checks the name, then the value, and the queue last, so a bad argument is reported even
// while diagrams are off. A list is accepted as a colour when it holds four numbers; three numbers
// are refused, and so is NULL.
TEST(HostDiagram, CallsAndTheirAnswers) {
    run_cases(
        "Diagram",
        {
            {"no value",
             event_queue,
             "Emit",
             {str("Opened")},
             "NULL",
             [](HostWorld& w) {
                 const auto queued = events(w);
                 // Guards the indexing below and shows that one Emit adds exactly one event.
                 ASSERT_EQ(queued.size(), 1u);
                 EXPECT_EQ(queued[0].name, "Opened");
                 // With no second argument the payload stays absent. Passing NULL explicitly is
                 // different: that is an error, as a later row shows.
                 EXPECT_FALSE(queued[0].payload);
                 EXPECT_EQ(queued[0].sender, w.self);
             }},
            {"an integer",
             event_queue,
             "Emit",
             {str("Score"), integer(3)},
             "NULL",
             [](HostWorld& w) {
                 // An INTEGER stays a 64-bit integer on its way to the diagram. The next row sends
                 // 3.0 and expects a double, so the two kinds are not merged.
                 EXPECT_EQ(payload(w), zuv_gamesys::ScriptValue{std::int64_t{3}});
             }},
            {"a float",
             event_queue,
             "Emit",
             {str("Score"), num(3.0)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(payload(w), zuv_gamesys::ScriptValue{3.0}); }},
            {"four numbers are a colour",
             event_queue,
             "Emit",
             {str("Tint"), list({integer(1), num(0.5), integer(0), integer(1)})},
             "NULL",
             [](HostWorld& w) {
                 // INTEGER and FLOAT items may be mixed in the list. They become the four float
                 // parts in list order, so (1, 0.5, 0, 1) keeps its positions.
                 const zuv_gamesys::ScriptValue color{zuv_base::Vec4{1.0f, 0.5f, 0.0f, 1.0f}};
                 EXPECT_EQ(payload(w), color);
             }},
            {"NULL can't be sent",
             event_queue,
             "Emit",
             {str("X"), XValue()},
             "error: this value can't be sent to a diagram",
             [](HostWorld& w) { EXPECT_TRUE(events(w).empty()); }},
            {"three numbers can't be sent",
             event_queue,
             "Emit",
             {str("X"), list({integer(1), integer(2), integer(3)})},
             "error: this value can't be sent to a diagram"},
            {"a number as the name",
             event_queue,
             "Emit",
             {integer(1)},
             "error: Emit(\"EventName\"[, value])"},
            {"diagrams off", nullptr, "Emit", {str("Opened")}, "error: diagrams are off"},
            {"diagrams off, no name", nullptr, "Emit", {}, "error: Emit(\"EventName\"[, value])"},
            {"diagrams off, a bad value",
             nullptr,
             "Emit",
             {str("X"), XValue()},
             "error: this value can't be sent to a diagram"},
            {"other names", event_queue, "Send", {str("X")}, "error: unknown member `Send`"},
        });
}

}  // namespace
}  // namespace zuv_script
