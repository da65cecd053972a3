/*
 * Checks how cinematic data is read from a scene before anything plays: parsing of Director and
 * shot records, the names Directors are found by, the order of their shots, and the lock file that
 * switches the module on. The parsing and lock tests pass text straight in, while the others build
 * entities in a CinematicWorld and call the lookup functions directly. No frame is run, so the
 * results come from the called functions alone.
 */
#include "zuv_cinematics/records.hpp"

#include <gtest/gtest.h>

#include "cinematic_world.hpp"
#include "zuv_cinematics/gate.hpp"
#include "zuv_gamesys/queries.hpp"

namespace zuv_cinematics {
namespace {

using testing::CinematicWorld;
using testing::json;

TEST(CinematicRecords, ReadingDirectors) {
    const Director defaults{};
    EXPECT_EQ(read_director(json("{}")), defaults);
    Director named = defaults;
    named.name = "Intro";
    named.loop = true;
    EXPECT_EQ(read_director(json(R"({"name": "Intro", "loop": true, "other": 1})")), named);
    // The array form fills the fields by position. Seven entries are a full record, a shorter
    // array leaves the rest at their defaults, and the eighth entry tried below makes the record
    // unreadable.
    EXPECT_EQ(read_director(json(R"(["Intro", false, true, true, 0.6, 0.6, true])")), named);
    EXPECT_EQ(read_director(json(R"(["Intro"])"))->name, "Intro");
    // One field of the wrong type rejects the whole record instead of falling back to that field's
    // default, and null does not count as absent.
    for (const char* unreadable :
         {R"({"fade_in": "slow"})", R"({"letterbox": 1})", R"({"name": null})",
          R"(["a", false, true, true, 0.6, 0.6, true, 8])", "3", "\"Intro\""}) {
        SCOPED_TRACE(unreadable);
        EXPECT_EQ(read_director(json(unreadable)), std::nullopt);
    }
    // A negative zoom_to comes back as written, with no clamping, and the transition left out
    // becomes "cut".
    const auto shot = read_shot_settings_value(json(R"({"duration": 2, "zoom_to": -1})"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->duration, 2.0f);
    EXPECT_EQ(shot->zoom_to, -1.0f);
    EXPECT_EQ(shot->transition, "cut");
}

TEST(CinematicRecords, EffectiveNamesAndLookUp) {
    CinematicWorld w;
    const Entity unnamed = w.director("Opening");
    const Entity blank = w.director("Fallback", R"({"name": "   "})");
    w.director("Padded", R"({"name": " Intro "})");
    const Entity upper = w.director("x", R"({"name": "BOSS"})");
    w.director("y", R"({"name": "boss"})");
    w.director("broken", R"({"fade_in": "slow"})");
    const auto entries = find_directors(w.world());
    // Six Directors give five entries, because the one with the unreadable record is left out. A
    // missing or all-blank name falls back to the entity's name.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].entity, unnamed);
    EXPECT_EQ(entries[0].name, "Opening");
    EXPECT_TRUE(entries[0].letterbox);
    EXPECT_FALSE(entries[0].play_on_start);
    EXPECT_EQ(entries[0].fade_out, 0.6f);
    EXPECT_EQ(entries[1].entity, blank);
    EXPECT_EQ(entries[1].name, "Fallback");
    EXPECT_EQ(entries[2].name, " Intro ");
    // Padding is part of the name, so "Intro" does not match " Intro ". Case is ignored, and of
    // "BOSS" and "boss" the earlier entry wins.
    EXPECT_EQ(find_director_by_name(entries, "Intro"), nullptr);
    ASSERT_NE(find_director_by_name(entries, "bOsS"), nullptr);
    EXPECT_EQ(find_director_by_name(entries, "bOsS")->entity, upper);
}

TEST(CinematicRecords, ShotsInPlayOrder) {
    CinematicWorld w;
    const Entity director = w.director("Intro");
    // A camera on the Director itself is never a shot.
    w.world().insert(director, zuv_gamesys::Camera{});
    w.extra(director, "cinematic_shot", "{}");
    const Entity a = w.shot(director, "A");
    const Entity a1 = w.shot(a, "A1", R"({"duration": 2})");
    const Entity b = w.shot(director, "B");
    const Entity hidden_parent = w.spawn("hidden");
    zuv_scene::set_parent(w.world(), hidden_parent, director);
    w.world().insert(hidden_parent, zuv_scene::Inactive{});
    w.shot(hidden_parent, "C");
    const Entity off = w.shot(director, "D");
    zuv_gamesys::set_feature_disabled(w.world(), off, "Cinematic_Shot", true);
    const Entity not_a_camera = w.spawn("E");
    w.extra(not_a_camera, "cinematic_shot", "{}");
    zuv_scene::set_parent(w.world(), not_a_camera, director);

    const auto cameras = shot_cameras(w.world(), director);
    // Depth first, with a parent before its children: A, A1, B. C drops out for its inactive
    // parent, D for its disabled feature, whose name matches despite the different case, and E
    // because it has no Camera.
    EXPECT_EQ(cameras, (std::vector<Entity>{a, a1, b}));
    const auto shots = build_shots(w.world(), cameras);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[1].settings.duration, 2.0f);
    EXPECT_TRUE(shots[1].has_perspective);
    EXPECT_EQ(shots[1].base_fov, 60.0f);
    EXPECT_FALSE(shots[1].follows_path);
}

TEST(CinematicsGate, Lock) {
    // One entry that is not disabled is enough, even after a disabled one. Only a real false
    // disables, so the string "no" leaves the circuit on. A plain [circuit] table, text that does
    // not parse and an empty file count as off.
    struct Case {
        const char* lock;
        bool on;
    } cases[] = {
        {"[[circuit]]\nid = \"zuv.cinematics\"\n", true},
        {"[[circuit]]\nid = \"zuv.cinematics\"\nenabled = false\n", false},
        {"[[circuit]]\nid = \"zuv.cinematics\"\nenabled = false\n"
         "[[circuit]]\nid = \"zuv.cinematics\"\n",
         true},
        {"[[circuit]]\nid = \"zuv.cinematics\"\nenabled = \"no\"\n", true},
        {"[[circuit]]\nid = \"zuv.sky\"\n", false},
        {"[circuit]\nid = \"zuv.cinematics\"\n", false},
        {"[[circuit]\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        EXPECT_EQ(lock_enables_cinematics(c.lock), c.on);
    }
}

TEST(CinematicsGate, SettledOnceFromTheProject) {
    // The cast gives both list elements the same type, which the loop needs to deduce its list.
    // The null entry stands for a project without a lock file.
    for (const char* lock : {static_cast<const char*>(nullptr), "[[circuit]]\nid = \"x\"\n"}) {
        CinematicWorld w(lock);
        // A separate state is passed in, so check_gate is tested by itself and not through the
        // systems of the installed module.
        CinematicsState state;
        check_gate(w.world(), state);
        EXPECT_EQ(state.gate, Gate::Off);
        EXPECT_FALSE(w.status().available);
    }
    CinematicWorld w;
    const Entity director = w.director("Intro");
    const Entity camera = w.shot(director, "A");
    zuv_gamesys::physics::PathFollow path;
    path.points = {{0, 0, 0}, {1, 0, 0}};
    w.world().insert(camera, path);
    CinematicsState state;
    check_gate(w.world(), state);
    EXPECT_EQ(state.gate, Gate::On);
    EXPECT_TRUE(w.status().available);
    // When the gate opens, a PathFollow on a shot camera is stopped, so the camera does not travel
    // its path before its shot plays.
    EXPECT_FALSE(w.world().get<zuv_gamesys::physics::PathFollow>(camera)->playing);
    // Settled: a changed lock is not read again.
    std::filesystem::remove(w.root / "circuits.lock");
    check_gate(w.world(), state);
    EXPECT_EQ(state.gate, Gate::On);
}

}  // namespace
}  // namespace zuv_cinematics
