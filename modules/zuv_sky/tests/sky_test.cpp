/*
 * Checks the sky module from its plain functions up to whole frames. The first tests feed tables
 * to day_fraction, time_sun_direction, choose_sun and sky_circuit_enabled. The SkyTest fixture
 * then installs the module in an App, spawns entities with settings or lights, runs App::update
 * and reads the SkyFrame resource back. Each test gets its own App, but inside a test the clock,
 * the circuit state and the last frame carry over, so the order of the steps matters. The last
 * test calls the two systems directly to see their fatal messages.
 */
#include "zuv_sky/sky.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/fatal.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_sky {
namespace {

using zuv_core::App;
using zuv_core::Stage;
using zuv_gamesys::LightKind;
using zuv_gamesys::scene_file::ExtraData;
using zuv_render::SceneLight;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint8_t kDirectional = 0;
constexpr std::uint8_t kPoint = 1;
// This is (0.45, 0.8, 0.4) divided by its length, sqrt(1.0025). It differs from the direction a
// fresh SkyFrame holds, so the tests can tell the default light from a frame that was never
// written.
const Vec3 DEFAULT_SUN{0.449439f, 0.799002f, 0.399501f};

// The tolerance takes up rounding from the trigonometry and normalising. A NaN component fails the
// comparison, which the NaN row of the ChooseSun test relies on.
void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vec3 rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

TEST(DayFraction, KeepsTheFractionalPartInZeroToOne) {
    struct Case {
        double time;
        float expected;
    };
    // Negative times count up from the whole number below: -0.75 lies 0.25 above -1, and -2.5 lies
    // 0.5 above -3. Cutting toward zero would leave them negative.
    const std::vector<Case> cases{
        {0.35f, 0.35f}, {1.25, 0.25f}, {-0.75, 0.25f}, {0.0, 0.0f}, {-1.0, 0.0f},
        {7.0, 0.0f},    {-2.5, 0.5f},  {-1e-20, 0.0f},  // rounds to 1: the day starts over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(day_fraction(c.time), c.expected);
    }
}

TEST(TimeSunDirection, QuarterDays) {
    // (cos a, sin a, 0.25) normalised: the length is sqrt(1.0625).
    const float side = 1.0f / std::sqrt(1.0625f);
    // About 0.9701 for `side` and 0.2425 for `up`. The z part is the same at every hour, so even
    // at noon the sun does not stand straight overhead.
    const float up = 0.25f * side;
    struct Case {
        float t;
        Vec3 expected;
    };
    const std::vector<Case> cases{
        {0.0f, {side, 0, up}},    // sunrise along +x
        {0.25f, {0, side, up}},   // noon
        {0.5f, {-side, 0, up}},   // sunset along -x
        {0.75f, {0, -side, up}},  // below the horizon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        expect_near(time_sun_direction(c.t), c.expected);
    }
}

SceneLight light(std::uint8_t kind, Vec3 direction, Vec3 color, bool shadow) {
    SceneLight l;
    l.kind = kind;
    l.direction = direction;
    l.color = color;
    l.casts_shadow = shadow ? 1 : 0;
    return l;
}

TEST(ChooseSun, FromTheLightList) {
    // Slightly short of unit length (0.9409 + 0.0576 = 0.9985), by more than the tolerance can
    // hide. The rows that expect this vector therefore also hold that choose_sun hands it back as
    // given, without normalising it.
    const Vec3 time_sun{0.0f, 0.97f, 0.24f};
    const Vec3 down{0, -1, 0};
    // The length is 5, so reversed and normalised it becomes (-0.6, 0.8, 0).
    const Vec3 slanted{3, -4, 0};  // not of unit length
    const Vec3 warm{1.0f, 0.9f, 0.8f};
    const Vec3 blue{0.1f, 0.2f, 2.0f};
    const Vec3 black{};
    const Vec3 white{1, 1, 1};
    struct Case {
        std::string name;
        std::vector<SceneLight> lights;
        Sun expected;
    };
    // Choosing a light and judging its colour are separate steps. In the row with the black
    // shadowed light the fallback takes the first directional light, which is that same black one,
    // so the result is the time of day in white although a lit blue light follows. An unusable
    // direction is milder: it replaces only the direction, and the light's colour stays.
    const std::vector<Case> cases{
        {"no lights: the default light", {}, {DEFAULT_SUN, {1.05f, 1.05f, 1.05f}}},
        {"only point lights: the time of day, white",
         {light(kPoint, down, warm, true)},
         {time_sun, white}},
        {"a shadowed lit directional light wins over an earlier one",
         {light(kDirectional, slanted, blue, false), light(kDirectional, down, warm, true)},
         {{0, 1, 0}, warm}},
        {"else the first directional light, direction normalised",
         {light(kPoint, down, warm, true), light(kDirectional, slanted, blue, false)},
         {{-0.6f, 0.8f, 0}, blue}},
        {"a black shadowed light does not qualify; the first directional is black",
         {light(kDirectional, down, black, true), light(kDirectional, slanted, blue, false)},
         {time_sun, white}},
        {"a zero direction keeps the time of day's",
         {light(kDirectional, {}, warm, true)},
         {time_sun, warm}},
        {"a NaN direction keeps the time of day's",
         {light(kDirectional, {NaN, 0, 0}, warm, true)},
         {time_sun, warm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sun sun = choose_sun(c.lights, time_sun);
        expect_near(sun.direction, c.expected.direction);
        // The colour is passed on without arithmetic, so it can be compared exactly, unlike the
        // direction.
        EXPECT_EQ(sun.color, c.expected.color);
    }
}

TEST(SkyCircuitEnabled, LockTexts) {
    struct Case {
        std::string text;
        bool enabled;
    };
    // One enabled entry is enough wherever it stands, so a disabled entry followed by an enabled
    // one gives true. The key, the id and its case must match exactly, and "circuit" must be an
    // array, whether written as [[circuit]] or inline.
    const std::vector<Case> cases{
        {"[[circuit]]\nid = \"zuv_sky\"\n", true},
        {"[[circuit]]\nid = \"zuv_sky\"\nenabled = true\n", true},
        {"[[circuit]]\nid = \"zuv_sky\"\nenabled = false\n", false},
        {"[[circuit]]\nid = \"zuv_sky\"\nenabled = false\n[[circuit]]\nid = \"zuv_sky\"\n", true},
        {"[[circuit]]\nid = \"zuv_sky\"\nenabled = \"no\"\n", true},  // not a boolean
        {"[[circuit]]\nid = \"zuv_fog\"\n", false},
        {"[[circuit]]\nid = \"ZUV_SKY\"\n", false},
        {"[[circuit]]\nid = 7\n[[circuit]]\nname = \"zuv_sky\"\n", false},
        {"circuit = [1, \"zuv_sky\", { id = \"zuv_sky\" }]\n", true},
        {"circuit = \"zuv_sky\"\n", false},
        {"[circuit]\nid = \"zuv_sky\"\n", false},  // a table, not an array
        {"[[circuits]]\nid = \"zuv_sky\"\n", false},
        {"", false},
        {"[[circuit]\nid = \"zuv_sky\"\n", false},  // not TOML
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sky_circuit_enabled(c.text), c.enabled);
    }
}

// Stands in for the game-systems module, which the sky module requires.
struct GameSysStandIn {
    static constexpr std::string_view name = "gamesys";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    // Registers nothing, so the stages hold only the sky module's systems; the count of one in the
    // install test depends on this.
    static void install(App&) {}
};

constexpr std::string_view kEnabledLock = "[[circuit]]\nid = \"zuv_sky\"\n";

class SkyTest : public ::testing::Test {
  protected:
    // The order of the modules matters: SkyModule names "gamesys" as a prerequisite, and adding it
    // first would stop with Fatal. Time and the lock file have to be in place before the first
    // frame, when "sky_update" needs both.
    void SetUp() override {
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        set_lock(kEnabledLock);
        app.add_module<GameSysStandIn>();
        app.add_module<SkyModule>();
    }

    // The project's files: "circuits.lock" with this text, or none.
    void set_lock(std::optional<std::string_view> text) {
        // Replaces the whole Resources resource. No text means a pack without the file, which is a
        // different case from a file with empty text.
        auto files = std::make_shared<zuv_resource::PackedFiles>();
        if (text) files->files["circuits.lock"] = zuv_resource::Bytes(text->begin(), text->end());
        app.world.insert_resource(
            zuv_resource::Resources{zuv_resource::ProjectResources::from_pack(std::move(files))});
    }

    Entity sky_entity(std::string_view json) {
        const Entity e = app.world.spawn();
        set_sky(e, json);
        return e;
    }
    // Replaces the entity's whole ExtraData, so nothing of earlier settings lingers. The text must
    // be valid JSON because the parsed value is taken directly; JSON that read_sky refuses, such
    // as {"mode": 5}, is fine.
    void set_sky(Entity e, std::string_view json) {
        ExtraData extra;
        extra.values.insert("sky", *zuv_json::Value::parse(json));
        app.world.insert(e, extra);
    }

    // `travel` is the way the light shines, the opposite of the direction toward the sun, and need
    // not be of unit length. Travel (0, 0, -2) stores the Z axis (0, 0, 2), and the frame's sun
    // direction becomes (0, 0, 1).
    Entity light_entity(LightKind kind, Vec3 travel, Vec3 color, float intensity) {
        const Entity e = app.world.spawn();
        zuv_gamesys::Light l;
        l.kind = kind;
        l.color = color;
        l.intensity = intensity;
        app.world.insert(e, l);
        zuv_scene::GlobalTransform global;
        // A light travels along its -Z axis.
        global.matrix.at(2, 0) = -travel.x;
        global.matrix.at(2, 1) = -travel.y;
        global.matrix.at(2, 2) = -travel.z;
        app.world.insert(e, global);
        return e;
    }

    // Gives a copy, so a test can keep one frame and compare it with a later one. The resource
    // must exist, which installing the module sees to.
    SkyFrame frame() const { return *app.world.resource<SkyFrame>(); }
    SkyState state() const { return *app.world.resource<SkyState>(); }

    void run_frame(float dt = 1.0f / 60.0f) {
        app.update(dt);
        // Any console line fails the frame, so problems that are only reported there do not pass
        // unseen. The text of the last line is read only on failure, when there is at least one.
        ASSERT_EQ(app.world.resource<zuv_core::Console>()->lines().size(), 0u)
            << app.world.resource<zuv_core::Console>()->lines().back().text;
    }

    App app;
};

TEST(SkyModule, RequiresTheGameSystemsModule) {
    App app;
    try {
        app.add_module<SkyModule>();
        FAIL() << "installed without gamesys";
    } catch (const zuv_base::Fatal& e) {
        EXPECT_STREQ(e.what(), "module `sky` requires module `gamesys` to be added first");
    }
}

TEST_F(SkyTest, InstallsStateFrameAndSystemsLastInTheirStages) {
    EXPECT_EQ(state(), SkyState::Pending);
    EXPECT_EQ(frame(), SkyFrame{});
    // Not of unit length (0.09 + 0.64 + 0.04 = 0.77), so the direction cannot be taken as
    // normalised before an update has written it.
    EXPECT_EQ(frame().sun_direction, (Vec3{0.3f, 0.8f, 0.2f}));
    EXPECT_FALSE(frame().active);

    const auto& update = app.stage_systems(Stage::PostUpdate).back();
    EXPECT_EQ(update.name, "sky_update");
    EXPECT_TRUE(update.pausable);
    const auto& disable = app.stage_systems(Stage::Last).back();
    EXPECT_EQ(disable.name, "sky_disable");
    EXPECT_FALSE(disable.pausable);

    app.add_module<SkyModule>();  // a second add changes nothing
    EXPECT_EQ(app.stage_systems(Stage::PostUpdate).size(), 1u);
}

TEST_F(SkyTest, SettingsDecideTheFrame) {
    struct Case {
        std::string json;
        std::uint32_t mode;
        float stars;
        float intensity;
        Vec3 top, horizon, bottom;
    };
    const Vec3 top = rgb(0x14, 0x34, 0x6e);
    const Vec3 horizon = rgb(0x9b, 0xb9, 0xe8);
    const Vec3 bottom = rgb(0x08, 0x0d, 0x1b);
    // Modes are numbered 0 procedural, 1 gradient and 2 space, and an unknown name, even one that
    // differs only in case, falls back to 0. Gradient forces the stars to 0 whatever the settings
    // say. Intensity is raised to 0 when negative but has no cap at 3.5, while stars pass through
    // unchanged, -1 included. An unreadable colour such as "dusk" gives black.
    const std::vector<Case> cases{
        {R"({"mode": "space"})", 2, 0.35f, 1.0f, top, horizon, bottom},
        {R"(["gradient"])", 1, 0.0f, 1.0f, top, horizon, bottom},
        {R"({"mode": "gradient", "stars": 0.9})", 1, 0.0f, 1.0f, top, horizon, bottom},
        {R"({"mode": "Gradient"})", 0, 0.35f, 1.0f, top, horizon, bottom},
        {R"({"intensity": -2, "stars": -1})", 0, -1.0f, 0.0f, top, horizon, bottom},
        {R"({"intensity": 3.5, "stars": 2})", 0, 2.0f, 3.5f, top, horizon, bottom},
        {R"({"top": "  ##1a2B3c  ", "horizon": "dusk", "bottom": "#fff"})",
         0,
         0.35f,
         1.0f,
         rgb(0x1a, 0x2b, 0x3c),
         {},
         rgb(0xff, 0xff, 0xff)},
    };
    // One entity serves all rows. A new one for each row would never be used, since the lowest
    // index with readable settings wins.
    const Entity e = sky_entity("{}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        set_sky(e, c.json);
        run_frame();
        const SkyFrame f = frame();
        EXPECT_TRUE(f.active);
        EXPECT_EQ(f.mode, c.mode);
        EXPECT_EQ(f.stars, c.stars);
        EXPECT_EQ(f.intensity, c.intensity);
        EXPECT_EQ(f.top, c.top);
        EXPECT_EQ(f.horizon, c.horizon);
        EXPECT_EQ(f.bottom, c.bottom);
    }
    EXPECT_EQ(state(), SkyState::On);
}

TEST_F(SkyTest, CircuitCheckedOnceAndOffLeavesTheFrameAlone) {
    struct Case {
        std::string name;
        std::optional<std::string_view> lock;
        SkyState state;
    };
    const std::vector<Case> cases{
        {"enabled", kEnabledLock, SkyState::On},
        {"no circuits.lock", std::nullopt, SkyState::Off},
        {"not TOML", "[[circuit", SkyState::Off},
        {"disabled", "[[circuit]]\nid = \"zuv_sky\"\nenabled = false\n", SkyState::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to Pending so that the check runs again for this row, and a fresh frame so that the
        // mode of an earlier row cannot be mistaken for this one's. Entities of earlier rows
        // remain, but they hold the same settings.
        app.world.insert_resource(SkyState::Pending);
        app.world.insert_resource(SkyFrame{});
        set_lock(c.lock);
        sky_entity(R"({"mode": "space"})");
        run_frame();
        EXPECT_EQ(state(), c.state);
        EXPECT_EQ(frame().mode, c.state == SkyState::On ? 2u : 0u);

        // The result stands: the file is not read again.
        set_lock(c.state == SkyState::On ? std::optional<std::string_view>{} : kEnabledLock);
        // The lock now says the opposite of the first answer, so a second read would flip the
        // state.
        run_frame();
        EXPECT_EQ(state(), c.state);
    }
}

TEST_F(SkyTest, WithoutSettingsOnlyActiveIsCleared) {
    const Entity e = sky_entity(R"({"mode": "space", "intensity": 2})");
    run_frame();
    ASSERT_TRUE(frame().active);

    set_sky(e, R"({"mode": 5})");  // unreadable
    run_frame();
    // Mode 2 and intensity 2 are left over from the readable frame. Taking the whole frame as the
    // expected value lets the last comparison cover each remaining field once the settings are
    // gone altogether.
    SkyFrame expected = frame();
    EXPECT_FALSE(expected.active);
    EXPECT_EQ(expected.mode, 2u);
    EXPECT_EQ(expected.intensity, 2.0f);

    app.world.remove<ExtraData>(e);
    run_frame();
    EXPECT_EQ(frame(), expected);
}

TEST_F(SkyTest, LowestEntityIndexWithReadableSettingsWins) {
    const Entity first = sky_entity(R"({"mode": "gradient"})");
    const Entity second = sky_entity(R"({"mode": "space"})");
    ASSERT_LT(first.index, second.index);
    // Inserted in reverse, so the storage order differs from the index order.
    app.world.remove<ExtraData>(first);
    set_sky(first, R"({"mode": "gradient"})");
    run_frame();
    EXPECT_EQ(frame().mode, 1u);

    // Unreadable settings do not end the search: the lower index is passed over and the second
    // entity supplies the frame.
    set_sky(first, R"({"top": null})");
    run_frame();
    EXPECT_EQ(frame().mode, 2u);
    EXPECT_TRUE(frame().active);
}

TEST_F(SkyTest, PausingOrTimeScaleZeroClearsActiveInThatFrame) {
    sky_entity("{}");
    run_frame();
    ASSERT_TRUE(frame().active);

    // "sky_update" is pausable and does not run now, so `active` would keep its true from the
    // frame before if "sky_disable" did not run during a pause.
    app.paused = true;
    run_frame();
    EXPECT_FALSE(frame().active);

    app.paused = false;
    run_frame();
    ASSERT_TRUE(frame().active);

    // The app is not paused here; the scaled delta of 0 alone has to clear `active`.
    app.world.resource_mut<zuv_core::Time>()->scale = 0.0f;
    run_frame();
    EXPECT_FALSE(frame().active);
}

TEST_F(SkyTest, SunFromTheSceneLights) {
    // Noon by the clock.
    const Entity sky = sky_entity(R"({"time_of_day": 0.25})");
    const float side = 1.0f / std::sqrt(1.0625f);

    run_frame();  // no lights: the default light, whatever the time
    expect_near(frame().sun_direction, DEFAULT_SUN);
    EXPECT_EQ(frame().sun_color, (Vec3{1.05f, 1.05f, 1.05f}));

    // A point light is never the sun, but it makes the list non-empty. That is enough to turn from
    // the default light to the time of day.
    light_entity(LightKind::Point, {0, -1, 0}, {1, 1, 1}, 1.0f);
    run_frame();
    expect_near(frame().sun_direction, {0, side, 0.25f * side});
    EXPECT_EQ(frame().sun_color, (Vec3{1, 1, 1}));

    set_sky(sky, R"({"time_of_day": -0.75})");  // the same time of day
    run_frame();
    expect_near(frame().sun_direction, {0, side, 0.25f * side}, 1e-4f);

    // The frame's colour is the light's colour times its intensity: (1, 0.5, 0.25) x 2 = (2, 1,
    // 0.5).
    light_entity(LightKind::Directional, {0, 0, -2}, {1.0f, 0.5f, 0.25f}, 2.0f);
    run_frame();
    expect_near(frame().sun_direction, {0, 0, 1});
    EXPECT_EQ(frame().sun_color, (Vec3{2.0f, 1.0f, 0.5f}));
}

TEST_F(SkyTest, DaySpeedAdvancesFromTheStoredTimeOfDay) {
    light_entity(LightKind::Point, {0, -1, 0}, {1, 1, 1}, 1.0f);  // the clock gives the sun
    // A tenth of a day per second of game time.
    const Entity sky = sky_entity(R"({"time_of_day": 0, "day_speed": 8640})");

    // Each frame adds 0.25 s x 8640 / 86,400 = 0.025 of a day, the first one included, so a frame
    // shows the time after its own step: 0.025, then 0.05.
    run_frame(0.25f);
    expect_near(frame().sun_direction, time_sun_direction(0.025f));
    run_frame(0.25f);
    expect_near(frame().sun_direction, time_sun_direction(0.05f));

    // A new stored value restarts the clock from there.
    set_sky(sky, R"({"time_of_day": 0.5, "day_speed": 8640})");
    run_frame(0.25f);
    expect_near(frame().sun_direction, time_sun_direction(0.525f));

    // Paused frames do not advance it.
    app.paused = true;
    run_frame(0.25f);
    app.paused = false;
    // The clock goes on from 0.525 to 0.55; had the paused frame counted, it would stand at 0.575.
    run_frame(0.25f);
    expect_near(frame().sun_direction, time_sun_direction(0.55f));
}

TEST_F(SkyTest, MissingResourcesAreFatal) {
    sky_entity("{}");
    struct Case {
        std::string name;
        void (*remove)(zuv_ecs::World&);
        void (*system)(App&);
        std::string message;
    };
    const std::vector<Case> cases{
        {"state", [](zuv_ecs::World& w) { w.remove_resource<SkyState>(); }, sky_update,
         "missing resource zuv_sky::SkyState"},
        {"resources", [](zuv_ecs::World& w) { w.remove_resource<zuv_resource::Resources>(); },
         sky_update, "missing resource zuv_resource::Resources"},
        {"time", [](zuv_ecs::World& w) { w.remove_resource<zuv_core::Time>(); }, sky_update,
         "missing resource zuv_core::Time"},
        {"frame", [](zuv_ecs::World& w) { w.remove_resource<SkyFrame>(); }, sky_update,
         "missing resource zuv_render::SkyFrame"},
        {"time, disabling", [](zuv_ecs::World& w) { w.remove_resource<zuv_core::Time>(); },
         sky_disable, "missing resource zuv_core::Time"},
        {"frame, disabling", [](zuv_ecs::World& w) { w.remove_resource<SkyFrame>(); }, sky_disable,
         "missing resource zuv_render::SkyFrame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what the row before removed. The state must be Pending, because the lock file,
        // and with it Resources, is needed only while the check is still open.
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(SkyState::Pending);
        app.world.insert_resource(SkyFrame{});
        set_lock(kEnabledLock);
        c.remove(app.world);
        try {
            // Called directly, not through App::update, so that the exception comes from the
            // system named in the row.
            c.system(app);
            FAIL() << "no fatal stop";
        } catch (const zuv_base::Fatal& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace zuv_sky
