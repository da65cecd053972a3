/*
 * The settings tests feed JSON text to the water settings reader and compare fields of the result.
 * The module tests run whole frames of a small App over a scratch project, then look at an
 * entity's Water component and at the WaterState resource. The first running frame settles whether
 * the project passes the Circuit check, and that answer holds until play stops, so a test that
 * changes the project has to do so before that frame.
 */
#include "zuv_engine/water.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "shader_project.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

using zuv_base::Vec3;
using zuv_core::App;
using zuv_ecs::Entity;
using zuv_engine::Readiness;
using zuv_engine::testing::ShaderProject;
using zuv_engine::water::WaterState;
using zuv_render::Water;

// Text that doesn't parse fails the test but still returns an empty object, so the caller goes on
// without touching a missing value. Valid JSON of another kind also gives an empty object, with no
// failure. The object is returned by value because the parsed document dies with this function.
zuv_json::Object object_of(std::string_view json) {
    auto value = zuv_json::Value::parse(json);
    EXPECT_TRUE(value.has_value()) << json;
    if (!value || !value->is_object()) return {};
    return *value->if_object();
}

// Compares with a few units of rounding tolerance, which colours such as 128/255 need because they
// have no exact float form.
void expect_vec(Vec3 actual, Vec3 expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// An empty object has no keys, so every field here comes from the reader's fallbacks.
TEST(WaterSettings, DefaultsAndClamps) {
    const Water defaults = zuv_engine::water::read_water_settings({});
    EXPECT_FLOAT_EQ(defaults.width, 10.0f);
    EXPECT_FLOAT_EQ(defaults.depth, 10.0f);
    EXPECT_FLOAT_EQ(defaults.wave_height, 0.15f);
    EXPECT_FLOAT_EQ(defaults.wave_speed, 1.0f);
    EXPECT_FLOAT_EQ(defaults.opacity, 0.75f);
    EXPECT_FLOAT_EQ(defaults.shore_width, 1.0f);
    EXPECT_FLOAT_EQ(defaults.shore_strength, 0.8f);
    expect_vec(defaults.shore_color, {0.85f, 1.0f, 0.95f});

    // The member pointer lets one loop check a different field per row. Numbers out of range move
    // to the nearest bound, as 5000 becomes 1000 for width, while values of another type give the
    // default: the string "7" leaves depth at 10, not 7.
    struct Case {
        const char* json;
        float Water::*field;
        float expected;
    } const cases[] = {
        {R"({"width": 0})", &Water::width, 0.1f},
        {R"({"width": 5000})", &Water::width, 1000.0f},
        {R"({"width": 12.5})", &Water::width, 12.5f},
        {R"({"depth": "7"})", &Water::depth, 10.0f},
        {R"({"depth": null})", &Water::depth, 10.0f},
        {R"({"wave_height": -1})", &Water::wave_height, 0.0f},
        {R"({"wave_height": 3})", &Water::wave_height, 2.0f},
        {R"({"wave_speed": 9})", &Water::wave_speed, 5.0f},
        {R"({"opacity": 2})", &Water::opacity, 1.0f},
        {R"({"opacity": true})", &Water::opacity, 0.75f},
        {R"({"shore_width": 21})", &Water::shore_width, 20.0f},
        {R"({"shore_strength": -0.5})", &Water::shore_strength, 0.0f},
        {R"({"shore_strength": 0.25})", &Water::shore_strength, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_FLOAT_EQ(zuv_engine::water::read_water_settings(object_of(c.json)).*c.field,
                        c.expected);
    }
}

// Any text that isn't a full colour gives the whole fallback, never a partly read one. In
// "#+0FF00" the plus is dropped and 0FF00 is read as 0x00FF00, pure green; "#-FF800" has the right
// length but fails on the minus. The number 16744448 equals 0xFF8000 and is still refused, because
// only strings are read.
TEST(WaterSettings, ShoreColour) {
    const Vec3 fallback{0.85f, 1.0f, 0.95f};
    struct Case {
        const char* json;
        Vec3 expected;
    } const cases[] = {
        {R"({"shore_color": "#FF8000"})", {1.0f, 128.0f / 255.0f, 0.0f}},
        {R"({"shore_color": "#ff8000"})", {1.0f, 128.0f / 255.0f, 0.0f}},
        {R"({"shore_color": "#000000"})", {0.0f, 0.0f, 0.0f}},
        {R"({"shore_color": "#+0FF00"})", {0.0f, 1.0f, 0.0f}},
        {R"({"shore_color": "#F80"})", fallback},
        {R"({"shore_color": "FF8000"})", fallback},
        {R"({"shore_color": "#GG0000"})", fallback},
        {R"({"shore_color": "#-FF800"})", fallback},
        {R"({"shore_color": "#FF80000"})", fallback},
        {R"({"shore_color": 16744448})", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        expect_vec(zuv_engine::water::read_water_settings(object_of(c.json)).shore_color,
                   c.expected);
    }
}

// An app with just the water module, in a project whose shader Circuit
// passes the check unless the test takes it away.
struct WaterApp {
    // The module is installed last, over a complete project. Installing doesn't run the Circuit
    // check, so a test can still take away files or resources before its first update.
    WaterApp() {
        project.install_circuit();
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        app.world.insert_resource(
            zuv_resource::Resources{zuv_resource::ProjectResources(project.path())});
        zuv_engine::water::install(app);
    }

    // The entity gets both components the module's query asks for, a Transform and an ExtraData.
    // The width of 3 differs from the default of 10, so seeing 3 in the Water proves that the
    // record was read.
    Entity spawn_water(std::string_view json = R"({"water": {"width": 3}})") {
        const Entity e = zuv_scene::spawn_named(app.world, "lake", zuv_scene::Transform{});
        app.world.insert(e, zuv_gamesys::ExtraData{object_of(json)});
        return e;
    }
    // Replaces the entity's whole ExtraData, not just one key in it.
    void set_extra(Entity e, std::string_view json) {
        app.world.insert(e, zuv_gamesys::ExtraData{object_of(json)});
    }
    // Returns a copy, so the result doesn't point into component storage that a later update may
    // change. It is empty when the entity has no Water.
    std::optional<Water> water_of(Entity e) const { return app.world.get_cloned<Water>(e); }
    // Needs a WaterState in the world; the test that removes it asks get_resource instead.
    Readiness readiness() const { return app.world.resource<WaterState>()->readiness; }

    // Declared before the app, so the folder exists first and is removed only after the app is
    // destroyed.
    ShaderProject project;
    App app;
};

class WaterModuleTest : public ::testing::Test, public WaterApp {};

// The stop system must not be pausable, since it is the one that cleans up in a paused frame. The
// sizes are asserted first because the lines after them index element 0.
TEST_F(WaterModuleTest, RegistersItsSystems) {
    ASSERT_EQ(app.stage_systems(zuv_core::Stage::PreUpdate).size(), 1u);
    EXPECT_EQ(app.stage_systems(zuv_core::Stage::PreUpdate)[0].name, "shader_water");
    EXPECT_TRUE(app.stage_systems(zuv_core::Stage::PreUpdate)[0].pausable);
    ASSERT_EQ(app.stage_systems(zuv_core::Stage::Last).size(), 1u);
    EXPECT_EQ(app.stage_systems(zuv_core::Stage::Last)[0].name, "shader_water_stop");
    EXPECT_FALSE(app.stage_systems(zuv_core::Stage::Last)[0].pausable);
    EXPECT_EQ(readiness(), Readiness::Unchecked);
}

TEST_F(WaterModuleTest, WritesWaterEveryRunningFrame) {
    const Entity lake = spawn_water();
    const Entity no_transform = app.world.spawn();
    // This record asks for water correctly, but the entity has no Transform, so only the missing
    // component can explain the missing Water.
    app.world.insert(no_transform, zuv_gamesys::ExtraData{object_of(R"({"water": {}})")});
    const Entity not_object = spawn_water(R"({"water": true})");

    app.update(0.016f);
    ASSERT_TRUE(water_of(lake));
    EXPECT_FLOAT_EQ(water_of(lake)->width, 3.0f);
    EXPECT_FALSE(water_of(no_transform));
    EXPECT_FALSE(water_of(not_object));
    EXPECT_EQ(readiness(), Readiness::Ready);

    // A settings edit shows in the next frame.
    set_extra(lake, R"({"water": {"width": 4}})");
    app.update(0.016f);
    EXPECT_FLOAT_EQ(water_of(lake)->width, 4.0f);
}

// Each row makes a lake that has Water stop qualifying in one way, and expects the component and
// the tracked entry to be gone after one more frame. The feature row switches off "Water" while
// the module asks about "water", so it relies on both spellings meaning the same feature.
TEST_F(WaterModuleTest, WaterGoesWhenTheSurfaceStopsAsking) {
    struct Case {
        const char* what;
        void (*change)(App&, Entity);
    } const cases[] = {
        {"value no longer an object",
         [](App& app, Entity e) {
             app.world.insert(e, zuv_gamesys::ExtraData{object_of(R"({"water": 1})")});
         }},
        {"key removed", [](App& app, Entity e) { app.world.remove<zuv_gamesys::ExtraData>(e); }},
        {"feature switched off",
         [](App& app, Entity e) { app.world.insert(e, zuv_gamesys::DisabledFeatures{{"Water"}}); }},
        {"inactive", [](App& app, Entity e) { app.world.insert(e, zuv_scene::Inactive{}); }},
        {"inactive parent",
         [](App& app, Entity e) {
             // The lake itself stays unmarked here; only its parent is Inactive, so the module has
             // to take ancestors into account.
             const Entity parent = zuv_scene::spawn_named(app.world, "p", zuv_scene::Transform{});
             app.world.insert(parent, zuv_scene::Inactive{});
             zuv_scene::set_parent(app.world, e, parent);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Entity lake = spawn_water();
        app.update(0.016f);
        // Without this the later checks could pass for a lake that never had Water.
        ASSERT_TRUE(water_of(lake));
        c.change(app, lake);
        app.update(0.016f);
        EXPECT_FALSE(water_of(lake));
        EXPECT_FALSE(app.world.resource<WaterState>()->tracked.contains(lake));
    }
}

TEST_F(WaterModuleTest, PausingRemovesEverythingAndForgetsReadiness) {
    const Entity lake = spawn_water();
    app.update(0.016f);
    ASSERT_TRUE(water_of(lake));

    // The pausable writer is skipped in this frame, and the stop system removes the Water at the
    // end of the same frame.
    app.paused = true;
    app.update(0.016f);
    EXPECT_FALSE(water_of(lake));
    EXPECT_EQ(readiness(), Readiness::Unchecked);
    EXPECT_TRUE(app.world.resource<WaterState>()->tracked.empty());

    // The next start of play checks the Circuit again.
    project.remove("circuits.lock");
    app.paused = false;
    app.update(0.016f);
    // Had the earlier Ready answer been kept, the lake would get its Water back in this frame.
    EXPECT_FALSE(water_of(lake));
    EXPECT_EQ(readiness(), Readiness::NotReady);
}

TEST_F(WaterModuleTest, NothingWithoutTheCircuitOrResources) {
    struct Case {
        const char* what;
        void (*prepare)(WaterApp&);
    } const cases[] = {
        {"circuit check fails",
         [](WaterApp& t) { t.project.remove("circuits/zuv.shader/circuit.toml"); }},
        {"no resources",
         [](WaterApp& t) { t.app.world.remove_resource<zuv_resource::Resources>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs its own app and project, because the previous row has damaged its project
        // or world and its readiness is already settled.
        WaterApp t;
        const Entity lake = t.spawn_water();
        // Must come before the update, which is when the check runs.
        c.prepare(t);
        t.app.update(0.016f);
        EXPECT_FALSE(t.water_of(lake));
        EXPECT_EQ(t.readiness(), Readiness::NotReady);
    }
}

// The second entity has a Water but no record, so it never enters the tracked set, and a reset
// must leave it alone.
TEST_F(WaterModuleTest, ResetRemovesTrackedWaterOnly) {
    const Entity lake = spawn_water();
    const Entity own = app.world.spawn();
    app.world.insert(own, Water{});  // not the module's
    app.update(0.016f);
    ASSERT_TRUE(water_of(lake));

    // drop_state expects a state that is already out of the world, and puts a fresh one in its
    // place; that is why readiness() works again below.
    std::optional<WaterState> state = app.world.remove_resource<WaterState>();
    ASSERT_TRUE(state);
    zuv_engine::water::drop_state(app.world, std::move(*state));
    EXPECT_FALSE(water_of(lake));
    EXPECT_TRUE(water_of(own));
    EXPECT_EQ(readiness(), Readiness::Unchecked);
}

// With no WaterState both systems must do nothing, and neither may create a new one.
TEST_F(WaterModuleTest, AbsentStateIsLeftAlone) {
    app.world.remove_resource<WaterState>();
    const Entity lake = spawn_water();
    app.update(0.016f);
    EXPECT_FALSE(water_of(lake));
    EXPECT_FALSE(app.world.get_resource<WaterState>());
}

}  // namespace
