/*
 * Calls members of the Debug, Interface and Cinematic script objects by name and compares the
 * printed answer with the expected text. A table row holds a label, a setup function or nullptr,
 * the member, its arguments, the answer and, where state matters, a check run on the same world
 * afterwards. The setup functions insert the resource a feature works on, so a nullptr row shows
 * what a call answers while that feature is off. Successful calls leave their effect in that
 * resource as lines, changes or queued commands, and the checks read it back from there.
 */
#include "zuv_script/host_debug.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "host_test_support.hpp"
#include "zuv_gamesys/events.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_script/host_interface.hpp"

namespace zuv_script {
namespace {

using namespace testing;
using zuv_gamesys::DebugDraw;
using zuv_gamesys::DebugLine;

// Drawing on, at elapsed time 10.
void drawing(HostWorld& w) {
    // The presence of this resource is what turns drawing on; without it a well-formed Line call
    // answers "debug drawing is off".
    w.world.insert_resource(DebugDraw{});
    // A line's expiry is this time plus its duration, so a start other than 0 shows that the two
    // are added. The values used are exact in binary, which lets the tests compare expiries with
    // ==.
    w.world.resource_mut<zuv_core::Time>()->elapsed = 10.0;
}
// Returns a copy, so calls made later do not change a list already taken. The resource is
// dereferenced unchecked: drawing() must have run first.
std::vector<DebugLine> lines(HostWorld& w) {
    return w.world.get_resource<DebugDraw>()->lines;
}

// The colour a line gets when the colour argument is missing, NULL or not a vector.
const Vec3 kDefaultColor{1.0f, 0.9f, 0.2f};

// Bad arguments are reported by role, such as "from" or "the radius", and a numeric text like "2"
// is not taken for a number.
TEST(HostDebug, CallsAndTheirAnswers) {
    run_cases(
        "Debug",
        {
            {"line",
             drawing,
             "Line",
             {vec(0, 0, 0), vec(1, 2, 3), vec(0, 1, 0), num(2.5)},
             "NULL",
             [](HostWorld& w) {
                 // The fourth argument is the duration: 10 + 2.5 = 12.5.
                 EXPECT_EQ(lines(w),
                           (std::vector{DebugLine{{0, 0, 0}, {1, 2, 3}, {0, 1, 0}, 12.5}}));
             }},
            {"a text colour and no duration",
             drawing,
             "Line",
             {vec(0, 0, 0), vec(1, 0, 0), str("red")},
             "NULL",
             [](HostWorld& w) {
                 // A text is not refused as a colour but replaced by the default. With no duration
                 // the line expires at the current time, 10.
                 EXPECT_EQ(lines(w),
                           (std::vector{DebugLine{{0, 0, 0}, {1, 0, 0}, kDefaultColor, 10.0}}));
             }},
            {"line without an end", drawing, "Line", {vec(0, 0, 0)}, "error: to must be a VECTOR"},
            {"line from a number",
             drawing,
             "Line",
             {integer(0), vec(0, 0, 0)},
             "error: from must be a VECTOR"},
            {"ray of a zero direction",
             drawing,
             "Ray",
             {vec(1, 1, 1), vec(0, 0, 0), XValue(), integer(1)},
             "NULL",
             [](HostWorld& w) {
                 // A zero direction is accepted and still stores a line, one whose two ends
                 // coincide. The NULL colour gives the default and the integer duration counts as
                 // a number: 10 + 1 = 11.
                 EXPECT_EQ(lines(w),
                           (std::vector{DebugLine{{1, 1, 1}, {1, 1, 1}, kDefaultColor, 11.0}}));
             }},
            {"ray without a direction",
             drawing,
             "Ray",
             {vec(1, 1, 1)},
             "error: the direction must be a VECTOR"},
            {"sphere without a radius",
             drawing,
             "Sphere",
             {vec(0, 0, 0), str("2")},
             "error: the radius must be a number"},
            {"sphere without a centre",
             drawing,
             "Sphere",
             {},
             "error: the center must be a VECTOR"},
            // The arguments are read before the resource is looked for.
            {"drawing off",
             nullptr,
             "Line",
             {vec(0, 0, 0), vec(1, 0, 0)},
             "error: debug drawing is off"},
            {"drawing off, bad arguments", nullptr, "Line", {}, "error: from must be a VECTOR"},
            {"unknown", drawing, "Box", {}, "error: unknown member `Box`"},
        });
}

TEST(HostDebug, SphereIsThreeClosedCirclesOf24Segments) {
    HostWorld w;
    drawing(w);
    // The NULL holds the colour's place so that 1.5 is read as the duration.
    ASSERT_TRUE(w.call("Debug", "Sphere", {vec(1, 2, 3), integer(2), XValue(), num(1.5)}));
    const std::vector<DebugLine> drawn = lines(w);
    // 3 circles of 24 segments make 72 lines. This must stop the test on failure, because fixed
    // positions up to 48 are indexed below.
    ASSERT_EQ(drawn.size(), 72u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // All segments of one call share a single expiry, 10 + 1.5.
        EXPECT_EQ(drawn[i].expires_at, 11.5);
        // Every start point lies at the radius from the centre; the tolerance absorbs float
        // rounding of the points on the circle.
        EXPECT_NEAR(zuv_base::length(drawn[i].from - Vec3{1, 2, 3}), 2.0f, 1e-5f);
        // Each segment starts where the previous one of its circle ended.
        if (i % 24 != 0) {
            // Multiples of 24 are left out because the line before them belongs to another circle.
            // The comparison is exact, so neighbouring segments must share the very same point.
            EXPECT_EQ(drawn[i].from, drawn[i - 1].to);
        }
    }
    // The circles lie in the XY, YZ and ZX planes, in that order.
    expect_near(drawn[0].from, {3, 2, 3});
    expect_near(drawn[24].from, {1, 4, 3});
    expect_near(drawn[48].from, {1, 2, 5});
    // The last segment returns to the first point. This is compared with a tolerance, since a full
    // turn computed in floating point need not land exactly on the start.
    expect_near(drawn[23].to, drawn[0].from);
}

// Clock must move between two calls in a row. Nothing here advances the world's Time resource, so
// a clock that only read the elapsed time would fail the strict comparison.
TEST(HostDebug, ClockIncreases) {
    HostWorld w;
    const double first = w.call("Debug", "Clock")->as_float();
    const double second = w.call("Debug", "Clock")->as_float();
    EXPECT_GE(first, 0.0);
    EXPECT_GT(second, first);
}

void interfaces(HostWorld& w) {
    w.world.insert_resource(zuv_gamesys::InterfaceRequests{});
}
// Lists the property changes stored for one element id, in their stored order. An id without an
// entry gives an empty list, so a missing change shows up as a failed comparison rather than a
// dereferenced end iterator. interfaces() must have run first.
std::vector<zuv_gamesys::InterfacePropertyChange> changes(HostWorld& w, const std::string& id) {
    auto requests = w.world.get_resource<zuv_gamesys::InterfaceRequests>();
    auto it = requests->changes.find(id);
    return it == requests->changes.end() ? std::vector<zuv_gamesys::InterfacePropertyChange>{}
                                         : it->second;
}
using Change = zuv_gamesys::InterfacePropertyChange;

// The element id is checked before anything else: without one, even an unknown member or a call
// with interfaces off answers with the usage text, which repeats the member name as it was called.
TEST(HostInterface, CallsAndTheirAnswers) {
    run_cases(
        "Interface",
        {
            {"show a number", interfaces, "Show", {integer(3)}, "error: Show(\"element-id\", ...)"},
            {"unknown name without an id",
             interfaces,
             "Flash",
             {},
             "error: Flash(\"element-id\", ...)"},
            {"unknown name", interfaces, "Flash", {str("hud")}, "error: unknown member `Flash`"},
            {"interfaces off", nullptr, "Show", {str("hud")}, "error: interfaces are off"},
            {"interfaces off, no id", nullptr, "Hide", {}, "error: Hide(\"element-id\", ...)"},
            {"show then hide",
             interfaces,
             "Show",
             {str("hud")},
             "NULL",
             [](HostWorld& w) {
                 ASSERT_TRUE(w.call("Interface", "Hide", {str("hud")}));
                 // Visibility is one value per id, so the later Hide overwrites what Show stored.
                 EXPECT_EQ(
                     w.world.get_resource<zuv_gamesys::InterfaceRequests>()->visibility.at("hud"),
                     false);
             }},
            {"text without a value",
             interfaces,
             "SetText",
             {str("score")},
             "NULL",
             [](HostWorld& w) {
                 // A missing value sets the text to empty instead of being an error.
                 EXPECT_EQ(changes(w, "score"), (std::vector{Change{"text", ""}}));
             }},
            {"text of a number",
             interfaces,
             "SetText",
             {str("score"), integer(42)},
             "NULL",
             [](HostWorld& w) {
                 EXPECT_EQ(changes(w, "score"), (std::vector{Change{"text", "42"}}));
             }},
            {"colour is clamped into bytes",
             interfaces,
             "SetColor",
             {str("bar"), integer(2), integer(-1), num(0.5)},
             "NULL",
             [](HostWorld& w) {
                 // Channels are clamped to 0..1, scaled by 255 and cut down, not rounded: 2
                 // becomes ff, -1 becomes 00, and 0.5 gives 127.5, which becomes 127 or 7f. The
                 // missing alpha counts as 1, hence the final ff.
                 EXPECT_EQ(changes(w, "bar"), (std::vector{Change{"color", "#ff007fff"}}));
             }},
            {"background",
             interfaces,
             "SetBackground",
             {str("bar"), vec(1, 0.5, 0), num(0.25)},
             "NULL",
             [](HostWorld& w) {
                 // A vector fills the first three channels and the number after it is the alpha:
                 // 0.25 * 255 = 63.75, cut to 63 or 3f.
                 EXPECT_EQ(changes(w, "bar"), (std::vector{Change{"background", "#ff7f003f"}}));
             }},
            {"colour of two numbers",
             interfaces,
             "SetColor",
             {str("bar"), integer(1), integer(0)},
             "error: expected (r, g, b), (r, g, b, a) or a VECTOR"},
        });
    EXPECT_EQ(interface_color_text({1, 0.5f, 0, 1}), "#ff7f00ff");
    // NaN has to end up as 00 and a huge value as ff, since converting either straight to a byte
    // is undefined in C++. The other two show the cut: 0.999 gives 254.7, so fe, and 0.004 gives
    // 1.02, so 01.
    EXPECT_EQ(interface_color_text({std::nanf(""), 1e9f, 0.999f, 0.004f}), "#00fffe01");
}

// The shot and time are set to values other than 0 so that the Shot and Time rows show they are
// read from this resource.
void cinematics(HostWorld& w, bool available) {
    zuv_gamesys::CinematicRequests r;
    r.available = available;
    r.shot = 2;
    r.elapsed = 1.5f;
    w.world.insert_resource(std::move(r));
}
// Wrapped because a table row's setup receives only the world, with no room for the flag.
void installed(HostWorld& w) {
    cinematics(w, true);
}
void not_installed(HostWorld& w) {
    cinematics(w, false);
}
// Copies the queue in the order the commands were added; the resource must exist.
std::vector<zuv_gamesys::CinematicRequest> commands(HostWorld& w) {
    return w.world.get_resource<zuv_gamesys::CinematicRequests>()->requests;
}
using Command = zuv_gamesys::CinematicRequest;

// The checks run in a different order from those of Interface: the missing resource is reported
// before an unknown name. Play then checks that the runtime is available before it looks at its
// argument, so a bad name goes unmentioned until then. Available itself answers FALSE rather than
// failing.
TEST(HostCinematic, CallsAndTheirAnswers) {
    run_cases(
        "Cinematic",
        {
            {"cinematics off", nullptr, "Playing", {}, "error: cinematics are off"},
            {"cinematics off, unknown name", nullptr, "Rewind", {}, "error: cinematics are off"},
            {"unknown name", installed, "Rewind", {}, "error: unknown member `Rewind`"},
            {"play before the runtime is installed",
             not_installed,
             "Play",
             {integer(1)},
             "error: install the Cinematics Circuit (Project \u2192 Circuit Manager)"},
            {"play without a name",
             installed,
             "Play",
             {integer(1)},
             "error: Play(\"CinematicName\")"},
            {"play answers at once",
             installed,
             "Play",
             {str("Intro")},
             "NULL",
             [](HostWorld& w) {
                 // Nothing in this test carries out the queued command, yet Current and Playing
                 // already reflect it. A script can therefore ask right after Play.
                 EXPECT_EQ(shown(w.call("Cinematic", "Current")), "\"Intro\"");
                 EXPECT_EQ(shown(w.call("Cinematic", "Playing")), "TRUE");
                 EXPECT_EQ(commands(w), (std::vector{Command{Command::Play{"Intro"}}}));
             }},
            {"stop keeps the current name",
             installed,
             "Play",
             {str("Intro")},
             "NULL",
             [](HostWorld& w) {
                 ASSERT_TRUE(w.call("Cinematic", "Stop"));
                 ASSERT_TRUE(w.call("Cinematic", "Skip"));
                 // Stop and Skip leave the name alone, so Current still tells what was played
                 // last.
                 EXPECT_EQ(shown(w.call("Cinematic", "Current")), "\"Intro\"");
                 // Commands are appended, not merged: a Stop does not cancel the Play queued
                 // before it.
                 EXPECT_EQ(commands(w),
                           (std::vector{Command{Command::Play{"Intro"}}, Command{Command::Stop{}},
                                        Command{Command::Skip{}}}));
             }},
            {"current of nothing", installed, "Current", {}, "NULL"},
            {"shot", installed, "Shot", {}, "2"},
            {"time", installed, "Time", {}, "1.5"},
            {"available", not_installed, "Available", {}, "FALSE"},
        });
    // The message holds the arrow character and is 60 bytes long.
    EXPECT_EQ(
        std::string_view("install the Cinematics Circuit (Project \u2192 Circuit Manager)").size(),
        60u);
}

}  // namespace
}  // namespace zuv_script
