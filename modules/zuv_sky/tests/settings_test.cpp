/*
 * Checks how sky settings are read at three levels: colour texts through parse_color, JSON values
 * through read_sky and whole entities through entity_sky. The cases sit in tables, and each loop
 * traces its row's text or name so that a failure can be placed. Expected settings are built from
 * a default Sky with single fields changed, so the rows also hold that absent keys keep their
 * defaults.
 */
#include "zuv_sky/settings.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_sky {
namespace {

using zuv_gamesys::scene_file::ExtraData;
using zuv_json::Value;

// A text that does not parse is recorded as a non-fatal failure and a default Value is handed on,
// so the loop still reaches the later rows.
Value json(std::string_view text) {
    auto parsed = Value::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : Value{};
}

// The results are compared with EXPECT_EQ, so parse_color has to arrive at the same floats as this
// division; 0x33, for example, is 51 / 255 = 0.2f.
Vec3 rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

TEST(ParseColor, Texts) {
    struct Case {
        std::string text;
        Vec3 expected;
    };
    // After the marks the digits form one hexadecimal number, so a short text fills from the blue
    // end: "+ff" is 0x0000ff. Three digits after "#" are instead doubled one by one, "#1a3" giving
    // 0x11aa33. The limit is on the value, not the length: twelve digits pass when the leading
    // ones are zero. Refused texts give black, not an error.
    const std::vector<Case> cases{
        {"#14346e", rgb(0x14, 0x34, 0x6e)},
        {"  ##1a2B3c  ", rgb(0x1a, 0x2b, 0x3c)},
        {"\xC2\xA0#9bb9e8\xE3\x80\x80", rgb(0x9b, 0xb9, 0xe8)},  // Unicode white space
        {"#fff", rgb(0xff, 0xff, 0xff)},                         // #rgb shorthand
        {"#1a3", rgb(0x11, 0xaa, 0x33)},
        {"+ff", rgb(0, 0, 0xff)},
        {"#ff00ff00", rgb(0xff, 0x00, 0xff)},  // #rrggbbaa: the alpha byte is dropped
        {"#11223380", rgb(0x11, 0x22, 0x33)},
        {"0000000000ff", rgb(0, 0, 0xff)},  // leading zeros do not count as bits
        {"sky", {}},
        {"", {}},
        {"#", {}},
        {"#+", {}},
        {"++ff", {}},
        {"-ff", {}},
        {"# ff", {}},
        {"#1ffffffff", {}},  // more than 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_color(c.text), c.expected);
    }
}

TEST(ReadSky, ObjectsAndArrays) {
    Sky space;
    space.mode = "space";
    Sky gradient;
    gradient.mode = "gradient";
    Sky numbers;
    numbers.time_of_day = -1.0f;
    numbers.day_speed = 1.5f;
    numbers.intensity = 2.0f;
    // 2^60 + 2^36 + 1 lies just above the midpoint of two floats; rounded
    // through a double first it would land on the midpoint and go down.
    numbers.stars = 0x1p60f + 0x1p37f;
    Sky full{"space", "#000001", "#000002", "#000003", 0.5f, 2.0f, 0.25f, 3.0f};
    // 1e300 is a valid JSON number beyond the range of float; it turns into infinity and does not
    // make the settings unreadable.
    Sky huge;
    huge.stars = std::numeric_limits<float>::infinity();

    struct Case {
        std::string json;
        std::optional<Sky> expected;
    };
    // Array elements follow the member order of Sky, and a short array leaves the rest at their
    // defaults. One known field of the wrong type, null included, makes the whole value
    // unreadable, as does a ninth element.
    const std::vector<Case> cases{
        {R"({})", Sky::defaults()},
        {R"({"mode": "space"})", space},
        {R"({"Mode": "space", "sun": 3})", Sky::defaults()},  // keys exact; unknown ignored
        {R"(["gradient"])", gradient},
        {R"([])", Sky::defaults()},
        {R"({"time_of_day": -1, "day_speed": 1.5, "intensity": 2, "stars": 1152921573326323713})",
         numbers},
        {R"(["space", "#000001", "#000002", "#000003", 0.5, 2, 0.25, 3])", full},
        {R"({"stars": 1e300})", huge},
        {R"(["space", "#000001", "#000002", "#000003", 0.5, 2, 0.25, 3, 4])", std::nullopt},
        {R"({"stars": "bright"})", std::nullopt},
        {R"({"mode": 2})", std::nullopt},
        {R"({"top": null})", std::nullopt},
        {R"(["gradient", null])", std::nullopt},
        {R"({"intensity": true})", std::nullopt},
        {R"({"mode": ["space"]})", std::nullopt},
        {R"("procedural")", std::nullopt},
        {R"(1)", std::nullopt},
        {R"(false)", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read_sky(json(c.json)), c.expected);
    }
}

// The rows above compare with Sky::defaults() itself and would not notice a changed default; the
// literal values here do.
TEST(ReadSky, Defaults) {
    const Sky sky = Sky::defaults();
    EXPECT_EQ(sky.mode, "procedural");
    EXPECT_EQ(sky.top, "#14346e");
    EXPECT_EQ(sky.horizon, "#9bb9e8");
    EXPECT_EQ(sky.bottom, "#080d1b");
    EXPECT_EQ(sky.time_of_day, 0.35f);
    EXPECT_EQ(sky.day_speed, 0.0f);
    EXPECT_EQ(sky.stars, 0.35f);
    EXPECT_EQ(sky.intensity, 1.0f);
}

TEST(EntitySky, OnlyActiveEntitiesWithReadableSettings) {
    enum Setup {
        Plain,
        InactiveSelf,
        InactiveParent,
        SkyOff,
        OtherKey,
        WrongCase,
        Unreadable,
        NoExtra
    };
    struct Case {
        std::string name;
        Setup setup;
        bool found;
    };
    const std::vector<Case> cases{
        {"readable", Plain, true},
        {"inactive itself", InactiveSelf, false},
        {"inactive parent", InactiveParent, false},
        {"\"Sky\" feature switched off", SkyOff, false},
        {"other key", OtherKey, false},
        {"key in another case", WrongCase, false},
        {"unreadable value", Unreadable, false},
        {"no ExtraData", NoExtra, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new World for each row keeps the markers of one setup from reaching the next.
        World world;
        const Entity parent = world.spawn();
        const Entity e = world.spawn();
        zuv_scene::set_parent(world, e, parent);
        ExtraData extra;
        // Case matters here: the settings are stored under "sky", while "Sky" is the name of the
        // feature that can be switched off.
        const std::string key = c.setup == OtherKey    ? "skies"
                                : c.setup == WrongCase ? "Sky"
                                                       : "sky";
        extra.values.insert(
            key, c.setup == Unreadable ? json(R"({"top": 1})") : json(R"({"mode": "space"})"));
        if (c.setup != NoExtra) world.insert(e, extra);
        if (c.setup == InactiveSelf) world.insert(e, zuv_scene::Inactive{});
        // Only the parent carries the marker, so the settings must be refused because of an
        // ancestor.
        if (c.setup == InactiveParent) world.insert(parent, zuv_scene::Inactive{});
        if (c.setup == SkyOff) world.insert(e, zuv_gamesys::DisabledFeatures{{"Sky"}});

        const std::optional<Sky> sky = entity_sky(world, e);
        EXPECT_EQ(sky.has_value(), c.found);
        if (sky) {
            EXPECT_EQ(sky->mode, "space");
        }
    }
}

}  // namespace
}  // namespace zuv_sky
