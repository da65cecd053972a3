/*
 * Checks how cinematics and their shots are listed, created and filled with defaults in an editor
 * state. The tests share a fixture whose helpers put records straight into the App's world, under
 * the keys "cinematic" and "cinematic_shot" of an entity's ExtraData. No project is open until
 * install_cinematics writes one to disk and opens it, so a test chooses whether component
 * definitions exist. Results are read back from the world's components after each call.
 */
#include "zuv_editor_core/cinematics.hpp"

#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/temp_project.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_editor;
using zuv_base::Vec3;
using zuv_gamesys::CinematicRequest;
using zuv_gamesys::CinematicRequests;
using zuv_gamesys::ExtraData;
using zuv_json::Value;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

class CinematicsTest : public zuv_editor::testing::TempProjectTest {
  protected:
    World& world() { return state.app.world; }

    // Spawns a bare entity instead of going through spawn_object, so the test decides whether it
    // has a Name at all: nullopt leaves the component out, which is not the same as an empty name.
    Entity with_extra(std::optional<std::string> name, std::string_view key, Value value) {
        const Entity e = world().spawn();
        if (name) world().insert(e, zuv_scene::Name{*name});
        ExtraData extra;
        extra.values.insert(std::string(key), std::move(value));
        world().insert(e, std::move(extra));
        return e;
    }
    static Value named(std::string_view name) {
        zuv_json::Object record;
        record.insert("name", Value(name));
        return Value(std::move(record));
    }
    // A cinematic Empty at `at`, as the menu makes one.
    Entity cinematic_at(Vec3 at) {
        const Entity e = state.spawn_object(ObjectKind::Empty);
        world().insert(e, Transform{.translation = at});
        world().insert(e,
                       ExtraData{zuv_json::Object::from_members({{"cinematic", named("Intro")}})});
        // GlobalTransform is derived from Transform, so it has to be worked out again after `at`
        // is inserted, before a test places shots beneath this entity.
        zuv_scene::propagate_transforms(world());
        return e;
    }
    // The first index picks the matrix column, so column 3 holds the translation. The entity must
    // already have a GlobalTransform, as the lookup is dereferenced unchecked.
    Vec3 world_position(Entity e) {
        const auto& m = world().get<GlobalTransform>(e)->matrix;
        return {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
    }
    // Each step is dereferenced unchecked, so the shot must carry an object under
    // "cinematic_shot". The reference points into the world's component: use it before changing
    // the world again.
    const zuv_json::Object& shot_record(Entity shot) {
        return *world().get<ExtraData>(shot)->values.find("cinematic_shot")->if_object();
    }

    // A project whose cinematics Circuit defines "cinematic_shot".
    void install_cinematics(bool enabled) {
        // The order matters: the project has to exist before the Circuit's files go into it, and
        // both files must be on disk before open_project runs.
        make_project();
        write("circuits/zuv.cinematics/circuit.toml", R"(schema = 1
[circuit]
id = "zuv.cinematics"
name = "Cinematics"
publisher = "zuv"
description = "D"
version = "1.0.0"
license = "MIT"
zuv = ">=0.1.0"
platforms = ["linux"]

[[component]]
id = "cinematic_shot"
name = "Shot"
fields = [{ key = "duration", type = "number", default = 3.0 }, { key = "transition", type = "choice", options = ["cut", "blend"] }]
)");
        write("circuits.lock", std::string("version = 1\n[[circuit]]\nid = \"zuv.cinematics\"\n"
                                           "version = \"1.0.0\"\nsha256 = \"0\"\nsource = \"s\"\n"
                                           "enabled = ") +
                                   (enabled ? "true" : "false") + "\n");
        // A failed ASSERT returns from this helper only, so the calling test would still run on.
        auto opened = state.open_project(project_folder());
        ASSERT_TRUE(opened) << opened.error().text();
    }

    EditorState state;
};

TEST_F(CinematicsTest, DirectorEntriesNameByRecordThenByEntity) {
    // `listed` tells two outcomes apart: nullopt means the entity is no cinematic and gives no
    // entry, while "" means an entry whose name is empty.
    struct Case {
        const char* what;
        std::optional<std::string> entity_name;
        std::string_view key;
        Value value;
        std::optional<std::string> listed;
    };
    // A record name is used as written, so " Intro " keeps its spaces, but one of spaces only
    // counts as missing and falls back to the entity's Name. A record that is no object still
    // makes the entity a cinematic.
    const Case cases[] = {
        {"record name", "Obj", "cinematic", named("Intro"), "Intro"},
        {"untrimmed", "Obj", "cinematic", named(" Intro "), " Intro "},
        {"blank name", "Obj", "cinematic", named("   "), "Obj"},
        {"number", "Obj", "cinematic", Value(3), "Obj"},
        {"text", "Obj", "cinematic", Value("x"), "Obj"},
        {"no Name", std::nullopt, "cinematic", Value(zuv_json::Object{}), ""},
        {"other key", "Obj", "cinematic_shot", named("Intro"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Entity e = with_extra(c.entity_name, c.key, c.value);
        const auto entry = cinematic::director_entry(world(), e);
        ASSERT_EQ(entry.has_value(), c.listed.has_value());
        if (entry) {
            EXPECT_EQ(entry->name, *c.listed);
            EXPECT_EQ(entry->index, e.index);
            EXPECT_EQ(entry->generation, e.generation);
        }
    }
}

TEST_F(CinematicsTest, ListSortsByLowerCasedNameKeepingEntityOrderOnTies) {
    // Spawned first but expected after the "a" names. Comparing without lower-casing would put "Z"
    // ahead of "a".
    const Entity zebra = with_extra("Zebra", "cinematic", Value(1));
    // In UTF-8 this name starts with a byte above any ASCII letter, so it sorts after "Zebra"
    // rather than beside "a".
    const Entity second_a = with_extra("Ä", "cinematic", Value(1));
    const Entity a = with_extra("a", "cinematic", Value(1));
    const Entity alpha = with_extra("x", "cinematic", named("alpha"));
    // Equal to "alpha" once lower-cased, so the two must stay in entity order. The listed name
    // keeps its capitals.
    const Entity alpha_again = with_extra("y", "cinematic", named("ALPHA"));
    with_extra("Shot", "cinematic_shot", Value(1));
    const std::vector<CinematicEntry> expected = {
        {a, "a"}, {alpha, "alpha"}, {alpha_again, "ALPHA"}, {zebra, "Zebra"}, {second_a, "Ä"}};
    EXPECT_EQ(Cinematics::list(world()), expected);
}

TEST_F(CinematicsTest, ShotsAreFramedLikeTheViewAndNumberedThroughTheSubtree) {
    // The parent sits at x = 10 so that a shot storing the view's world position as its local one
    // would end up at x = 11 instead of 1.
    const Entity intro = cinematic_at({10.0f, 0.0f, 0.0f});
    state.camera.target = {1.0f, 2.0f, 3.0f};
    state.camera.yaw = 0.0f;
    state.camera.pitch = 0.0f;
    state.camera.distance = 5.0f;

    const Entity first = Cinematics::add_shot_from_view(state, intro);
    EXPECT_EQ(state.selection, first);
    EXPECT_EQ(world().get<zuv_scene::Name>(first)->value, "Shot 1");
    EXPECT_FALSE(world().get<zuv_gamesys::Camera>(first)->active);
    EXPECT_EQ(world().get<zuv_scene::Parent>(first)->entity, intro);
    // With yaw and pitch at zero the eye lies straight along +z from the target: z = 3 + 5 = 8. No
    // propagation runs in between, so add_shot_from_view has to leave GlobalTransform current.
    const Vec3 eye = world_position(first);
    EXPECT_NEAR(eye.x, 1.0f, 1e-4f);
    EXPECT_NEAR(eye.y, 2.0f, 1e-4f);
    EXPECT_NEAR(eye.z, 8.0f, 1e-4f);
    EXPECT_EQ(shot_record(first), zuv_json::Object{});  // no project: no definition

    // A shot deeper down counts too.
    const Entity holder = state.spawn_object(ObjectKind::Empty, intro);
    Cinematics::add_shot_from_view(state, holder);
    state.camera.mode_2d = true;
    // Two shots already lie under intro, one directly and one below holder, so this is number 3.
    // As a later shot it gets "blend" even with no definition to supply the field.
    const Entity third = Cinematics::add_shot_from_view(state, intro);
    EXPECT_EQ(world().get<zuv_scene::Name>(third)->value, "Shot 3");
    EXPECT_EQ(*shot_record(third).find("transition"), Value("blend"));
    const Vec3 eye_2d = world_position(third);
    EXPECT_NEAR(eye_2d.x, 1.0f, 1e-4f);
    EXPECT_NEAR(eye_2d.y, 2.0f, 1e-4f);
    EXPECT_NEAR(eye_2d.z, 50.0f, 1e-4f);
    // Looking along -z at the target.
    const auto& m = world().get<GlobalTransform>(third)->matrix;
    // Column 2 is the shot's own z axis in world space. A z part of 1 means it is not turned, and
    // a camera looks down its negative z axis.
    EXPECT_NEAR(m.at(2, 2), 1.0f, 1e-4f);
}

TEST_F(CinematicsTest, NewRecordTakesTheCircuitDefaults) {
    install_cinematics(true);
    const zuv_json::Object record = Cinematics::new_record(state, "cinematic_shot");
    // The duration comes from the manifest's default of 3.0. "transition" declares no default, so
    // it takes its first option, "cut".
    EXPECT_EQ(*record.find("duration"), Value(3.0));
    EXPECT_EQ(*record.find("transition"), Value("cut"));
    // The manifest defines no component with this id, so the record has no fields.
    EXPECT_TRUE(Cinematics::new_record(state, "cinematic").empty());

    const Entity intro = cinematic_at({});
    const Entity first = Cinematics::add_shot_from_view(state, intro);
    const Entity second = Cinematics::add_shot_from_view(state, intro);
    EXPECT_EQ(*shot_record(first).find("transition"), Value("cut"));
    // Only the first shot keeps the default "cut"; for the second, "blend" replaces the value the
    // definition gave.
    EXPECT_EQ(*shot_record(second).find("transition"), Value("blend"));
}

TEST_F(CinematicsTest, DisabledCircuitGivesEmptyRecords) {
    // The manifest on disk is the same as in the enabled case, so only the lock's `enabled` flag
    // can empty the record.
    install_cinematics(false);
    EXPECT_TRUE(Cinematics::new_record(state, "cinematic_shot").empty());
}

TEST_F(CinematicsTest, RequestsQueueOnlyWithTheResource) {
    state.queue_cinematic_command({CinematicRequest::Stop{}});  // dropped, no crash
    world().insert_resource(CinematicRequests{});
    state.queue_cinematic_command({CinematicRequest::Play{"Intro"}});
    state.queue_cinematic_command({CinematicRequest::Skip{}});
    state.queue_cinematic_command({CinematicRequest::Stop{}});
    const std::vector<CinematicRequest> expected = {
        {CinematicRequest::Play{"Intro"}}, {CinematicRequest::Skip{}}, {CinematicRequest::Stop{}}};
    // The Stop sent before the resource existed is absent: it was neither kept for later nor did
    // it create the queue. The rest stay in the order sent.
    EXPECT_EQ(world().get_resource<CinematicRequests>()->requests, expected);
}

}  // namespace
