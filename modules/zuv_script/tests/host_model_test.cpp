/*
 * Covers the script objects for sprites, models, sketched paths and terrain height. Setups attach
 * the component to the calling object, a call changes it at once, and the checks read a fresh copy
 * or ask again through a second call. Terrain differs in that HeightAt searches the world for
 * entities that carry both a terrain and a world matrix, so its setups spawn separate entities.
 * Many rows pin down what happens to missing, negative or oddly typed arguments, as the rules
 * differ from one member to the next.
 */
#include "zuv_script/host_model.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "host_test_support.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_script/host_terrain.hpp"

namespace zuv_script {
namespace {

using namespace testing;
using zuv_gamesys::Model;
using zuv_gamesys::Sprite;
using zuv_gamesys::physics::PathFollow;

void with_sprite(HostWorld& w) {
    w.world.insert(w.self, Sprite{});
}
// Copies the component at the time of the call, so a check has to call this again to see later
// changes. It dereferences the result and thus needs with_sprite to have run.
Sprite sprite_of(HostWorld& w) {
    return *w.world.get_cloned<Sprite>(w.self);
}

// The missing component is reported before an unknown member name, so `Tint` is only called
// unknown once a sprite exists.
TEST(HostSprite, CallsAndTheirAnswers) {
    run_cases("Sprite",
              {
                  {"no sprite", nullptr, "Color", {}, "error: entity has no sprite"},
                  {"no sprite, unknown name", nullptr, "Tint", {}, "error: entity has no sprite"},
                  {"unknown name", with_sprite, "Tint", {}, "error: unknown member `Tint`"},
                  {"colour", with_sprite, "Color", {}, "[1.0, 1.0, 1.0, 1.0]"},
                  {"colour is not clamped",
                   with_sprite,
                   "SetColor",
                   {vec(2, 0.5, 0), integer(-1)},
                   "NULL",
                   [](HostWorld& w) {
                       // The vector gives red, green and blue and the number after it the alpha.
                       // Values outside 0..1 are stored as they are, unlike interface colours,
                       // which are clamped when turned into bytes.
                       EXPECT_EQ(sprite_of(w).color, (Vec4{2, 0.5f, 0, -1}));
                   }},
                  {"size ignores z",
                   with_sprite,
                   "SetSize",
                   {vec(3, 4, 5)},
                   "NULL",
                   [](HostWorld& w) {
                       // A vector is accepted for a two-part size and its third component, 5, is
                       // dropped.
                       EXPECT_EQ(sprite_of(w).size, (Vec2{3, 4}));
                   }},
                  {"size of one number",
                   with_sprite,
                   "SetSize",
                   {integer(3)},
                   "error: expected a VECTOR or (x, y, z)"},
                  {"flip with a non-empty text",
                   with_sprite,
                   "SetFlipX",
                   {str("no")},
                   "NULL",
                   [](HostWorld& w) { EXPECT_TRUE(sprite_of(w).flip_x); }},
                  {"flip y with 1",
                   with_sprite,
                   "SetFlipY",
                   {integer(1)},
                   "NULL",
                   [](HostWorld& w) {
                       // Flags go by truthiness: 1 counts as true, and so does any non-empty text,
                       // even "no". A missing argument counts as false, which is why SetVisible
                       // without one hides the sprite.
                       EXPECT_TRUE(sprite_of(w).flip_y);
                       // Guards against the two flip members writing to the same field.
                       EXPECT_FALSE(sprite_of(w).flip_x);
                   }},
                  {"visible without an argument",
                   with_sprite,
                   "SetVisible",
                   {},
                   "NULL",
                   [](HostWorld& w) { EXPECT_FALSE(sprite_of(w).visible); }},
              });
}

void with_model(HostWorld& w) {
    w.world.insert(w.self, Model{});
}
Model model_of(HostWorld& w) {
    return *w.world.get_cloned<Model>(w.self);
}
// Puts a stopped animation at time t, so that the rows can tell a call that keeps the time from
// one that starts again at 0.
void paused_at(HostWorld& w, double t) {
    Model m;
    m.animation_clock = t;
    m.animation_enabled = false;
    w.world.insert(w.self, m);
}

// Play starts a clip from the beginning, while Pause and Resume only switch the animation off and
// on. The animation setters also make sure that a clock exists.
TEST(HostModel, CallsAndTheirAnswers) {
    run_cases(
        "Model",
        {
            // The two groups name a missing model differently.
            {"reading without a model", nullptr, "Color", {}, "error: this object has no Model"},
            {"animation without a model", nullptr, "Play", {}, "error: this object has no Model"},
            {"setter without a model",
             nullptr,
             "SetColor",
             {vec(1, 0, 0)},
             "error: entity has no model"},
            {"unknown without a model", nullptr, "Wobble", {}, "error: entity has no model"},
            {"unknown name", with_model, "Wobble", {}, "error: unknown member `Wobble`"},
            {"animation time while absent", with_model, "AnimationTime", {}, "0.0"},
            {"play without a clip",
             [](HostWorld& w) {
                 Model m;
                 // Starts from a named, stopped clip so that the check can see all three changes
                 // Play makes.
                 m.animation = "Walk";
                 m.animation_enabled = false;
                 w.world.insert(w.self, m);
             },
             "Play",
             {},
             "NULL",
             [](HostWorld& w) {
                 const Model m = model_of(w);
                 // Play without an argument does not keep the earlier clip: it clears the name,
                 // then enables the animation and sets the clock to 0.
                 EXPECT_EQ(m.animation, "");
                 EXPECT_TRUE(m.animation_enabled);
                 EXPECT_EQ(m.animation_clock, 0.0);
             }},
            {"play restarts the clock",
             [](HostWorld& w) { paused_at(w, 2.5); },
             "Play",
             {str("Run")},
             "NULL",
             [](HostWorld& w) {
                 EXPECT_EQ(model_of(w).animation, "Run");
                 EXPECT_EQ(model_of(w).animation_clock, 0.0);
             }},
            {"pause starts an absent clock",
             with_model,
             "Pause",
             {},
             "NULL",
             [](HostWorld& w) {
                 // The field is read directly because AnimationTime answers 0.0 for an absent
                 // clock as well, so asking through the script would not show that Pause had set
                 // one.
                 EXPECT_EQ(model_of(w).animation_clock, 0.0);
                 EXPECT_FALSE(model_of(w).animation_enabled);
             }},
            {"resume keeps the time",
             [](HostWorld& w) { paused_at(w, 2.5); },
             "Resume",
             {},
             "NULL",
             [](HostWorld& w) {
                 // Resume carries on from 2.5, where Play would have gone back to 0.
                 EXPECT_EQ(shown(w.call("Model", "AnimationTime")), "2.5");
                 EXPECT_EQ(shown(w.call("Model", "Playing")), "TRUE");
             }},
            {"animation time below 0",
             with_model,
             "SetAnimationTime",
             {integer(-3)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(model_of(w).animation_clock, 0.0); }},
            {"animation time of a text",
             with_model,
             "SetAnimationTime",
             {str("1")},
             "error: the time must be a number"},
            {"speed below 0 starts the clock",
             with_model,
             "SetAnimationSpeed",
             {integer(-2)},
             "NULL",
             [](HostWorld& w) {
                 // A negative speed is raised to 0, so -2 stops the animation rather than running
                 // it backwards.
                 EXPECT_EQ(model_of(w).animation_speed, 0.0f);
                 EXPECT_EQ(shown(w.call("Model", "AnimationSpeed")), "0.0");
                 // Setting the speed starts the clock as a side effect. This happens before the
                 // argument is examined, so even the refused call in the next row leaves the clock
                 // at 0.
                 EXPECT_EQ(model_of(w).animation_clock, 0.0);
             }},
            {"a refused speed still starts the clock",
             with_model,
             "SetAnimationSpeed",
             {},
             "error: the speed must be a number",
             [](HostWorld& w) { EXPECT_EQ(model_of(w).animation_clock, 0.0); }},
            {"loop without an argument",
             with_model,
             "SetLoop",
             {},
             "NULL",
             [](HostWorld& w) {
                 // With no argument the flag becomes false, so a bare SetLoop() turns looping off.
                 EXPECT_FALSE(model_of(w).animation_loop);
                 EXPECT_EQ(shown(w.call("Model", "Loop")), "FALSE");
             }},
            {"the animation's name",
             [](HostWorld& w) {
                 Model m;
                 m.animation = "walk";
                 w.world.insert(w.self, m);
             },
             "Animation",
             {},
             "\"walk\""},
            {"colour",
             with_model,
             "SetColor",
             {integer(1), integer(0), integer(0)},
             "NULL",
             [](HostWorld& w) {
                 // Three numbers form a colour too, and the missing alpha becomes 1.
                 EXPECT_EQ(model_of(w).color, (Vec4{1, 0, 0, 1}));
             }},
            {"visible of 0",
             with_model,
             "SetVisible",
             {integer(0)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Model", "Visible")), "FALSE"); }},
        });
}

void with_path(HostWorld& w) {
    PathFollow p;
    p.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    w.world.insert(w.self, p);
}
// Returns a copy and needs a path on the object, since the result is dereferenced unchecked.
PathFollow path_of(HostWorld& w) {
    return *w.world.get_cloned<PathFollow>(w.self);
}

// As with sprites, the missing component is reported ahead of an unknown name. Speeds are stored
// without a lower limit, so -4 stays -4, in contrast to a model's animation speed.
TEST(HostPath, CallsAndTheirAnswers) {
    run_cases(
        "Path",
        {
            {"no path", nullptr, "Play", {}, "error: entity has no sketched path"},
            {"no path, unknown name", nullptr, "Rewind", {}, "error: entity has no sketched path"},
            {"unknown name", with_path, "Rewind", {}, "error: unknown member `Rewind`"},
            {"points", with_path, "Points", {}, "3"},
            {"pause clears playing",
             with_path,
             "Pause",
             {},
             "NULL",
             [](HostWorld& w) {
                 EXPECT_EQ(shown(w.call("Path", "Playing")), "FALSE");
                 // Play after Pause sets the flag again, so one row covers both directions.
                 ASSERT_TRUE(w.call("Path", "Play"));
                 EXPECT_TRUE(path_of(w).playing);
             }},
            {"speed is not clamped",
             with_path,
             "SetSpeed",
             {integer(-4)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(shown(w.call("Path", "Speed")), "-4.0"); }},
            {"speed missing", with_path, "SetSpeed", {}, "error: SetSpeed(speed)"},
            {"speed of a text",
             with_path,
             "SetSpeed",
             {str("fast")},
             "error: speed must be a number, got STRING"},
        });
}

// A flat terrain 20 units wide at local height `height`, lifted by `lift`.
Entity flat_terrain(HostWorld& w, float height, float lift) {
    zuv_gamesys::terrain::Terrain t;
    // Wide enough to contain the points asked about, up to 5 units from the origin, and small
    // enough to leave x = 50 outside.
    t.size = 20.0f;
    t.resolution = 2;
    // A resolution of 2 means a grid of 2 by 2 samples, so there must be four heights. With all
    // four equal, the answer is the same wherever inside the terrain the point falls.
    t.heights = {height, height, height, height};
    const Entity e = w.world.spawn();
    w.world.insert(e, std::move(t));
    zuv_scene::GlobalTransform g;
    // This matrix element is the vertical part of the translation. The answer is the local height
    // plus this lift: 2 + 1 = 3 in the first rows.
    g.matrix.at(3, 1) = lift;
    // The matrix is set by hand instead of being computed from a local transform; HeightAt passes
    // over a terrain that has none.
    w.world.insert(e, g);
    return e;
}

// A lone vector stands for a position whose y is ignored, so the 99 has no effect. Separate
// numbers must be exactly two. A point outside the terrains is not an error but gives NULL, which
// scripts have to expect.
TEST(HostTerrain, CallsAndTheirAnswers) {
    auto one = [](HostWorld& w) { flat_terrain(w, 2.0f, 1.0f); };
    run_cases("Terrain",
              {
                  {"two numbers", one, "HeightAt", {integer(0), num(1.5)}, "3.0"},
                  {"a vector's x and z", one, "HeightAt", {vec(5, 99, -3)}, "3.0"},
                  {"outside every terrain", one, "HeightAt", {integer(50), integer(0)}, "NULL"},
                  {"no terrain at all", nullptr, "HeightAt", {integer(0), integer(0)}, "NULL"},
                  {"one number", one, "HeightAt", {integer(0)}, "error: HeightAt(x, z)"},
                  {"three numbers",
                   one,
                   "HeightAt",
                   {integer(0), integer(0), integer(0)},
                   "error: HeightAt(x, z)"},
                  {"a text",
                   one,
                   "HeightAt",
                   {integer(0), str("z")},
                   "error: z must be a number, got STRING"},
                  {"unknown", one, "Height", {}, "error: unknown member `Height`"},
                  // The first terrain in storage order answers, even when a later one lies higher.
                  {"overlapping terrains",
                   [](HostWorld& w) {
                       // Both terrains cover the point, at heights 0 and 5. The answer 0.0 shows
                       // that the search stops at the first hit and does not look for the highest.
                       flat_terrain(w, 0.0f, 0.0f);
                       flat_terrain(w, 5.0f, 0.0f);
                   },
                   "HeightAt",
                   {integer(1), integer(1)},
                   "0.0"},
                  {"terrain without a world matrix is skipped",
                   [](HostWorld& w) {
                       // The incomplete terrain is spawned first: if it were not passed over, it
                       // would answer 0.0 before the complete one could give 4.0.
                       const Entity bare = flat_terrain(w, 0.0f, 0.0f);
                       w.world.remove<zuv_scene::GlobalTransform>(bare);
                       flat_terrain(w, 4.0f, 0.0f);
                   },
                   "HeightAt",
                   {integer(1), integer(1)},
                   "4.0"},
              });
}

}  // namespace
}  // namespace zuv_script
