/*
 * Exercises the Entity, Scene and Log script objects, checking printed answers and the components,
 * queued requests or console lines behind them. Setups give the calling object, w.self, a name or
 * tags, or fill the world with further objects and loaded scenes. Changes to names and tags take
 * effect within the call, whereas destroying objects and loading scenes only adds to the context's
 * request list, which apply_requests later works through. The separate tests cover what a single
 * table row cannot: reused slots, an object's life between request and removal, and calls made
 * through another object.
 */
#include "zuv_script/host_entity.hpp"

#include <gtest/gtest.h>

#include "host_test_support.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/scene_requests.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_script {
namespace {

using namespace testing;
using zuv_gamesys::Tags;
using zuv_scene::Name;

void named(HostWorld& w) {
    w.world.insert(w.self, Name{"Hero"});
}
// One tag has a capital and one does not, so the rows can show that matching ignores case while
// the stored spelling is kept.
void tagged(HostWorld& w) {
    w.world.insert(w.self, Tags{{"Enemy", "boss"}});
}

std::vector<std::string> tags_of(HostWorld& w) {
    auto tags = w.world.get_cloned<Tags>(w.self);
    return tags ? tags->tags : std::vector<std::string>{"<none>"};
}

TEST(HostEntity, CallsAndTheirAnswers) {
    run_cases(
        "Entity",
        {
            {"id of index 0", nullptr, "Id", {}, "0"},
            {"name", named, "Name", {}, "\"Hero\""},
            {"name without a Name", nullptr, "Name", {}, "\"0v0\""},
            {"parent of a root", nullptr, "Parent", {}, "NULL"},
            {"children of a leaf", nullptr, "Children", {}, "[]"},
            {"set name from an integer",
             named,
             "SetName",
             {integer(5)},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(w.world.get_cloned<Name>(w.self)->value, "5"); }},
            {"set name without a Name leaves it so",
             nullptr,
             "SetName",
             {str("x")},
             "NULL",
             [](HostWorld& w) { EXPECT_FALSE(w.world.has<Name>(w.self)); }},
            {"set name without an argument", named, "SetName", {}, "error: SetName(\"Name\")"},
            {"has tag ignores case", tagged, "HasTag", {str("ENEMY")}, "TRUE"},
            {"has tag without Tags", nullptr, "HasTag", {str("a")}, "FALSE"},
            {"has tag of a number", tagged, "HasTag", {integer(1)}, "error: HasTag(\"Tag\")"},
            {"add tag replaces a case variant at the end",
             tagged,
             "AddTag",
             {str("enemy")},
             "NULL",
             [](HostWorld& w) {
                 // The old spelling is removed and the new one appended, so {Enemy, boss} becomes
                 // {boss, enemy} and no tag is held twice in different case.
                 EXPECT_EQ(tags_of(w), (std::vector<std::string>{"boss", "enemy"}));
             }},
            {"add tag without Tags",
             nullptr,
             "AddTag",
             {str("a")},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(tags_of(w), (std::vector<std::string>{"a"})); }},
            {"remove tag leaves an empty Tags behind",
             nullptr,
             "RemoveTag",
             {str("a")},
             "NULL",
             [](HostWorld& w) { EXPECT_EQ(tags_of(w), (std::vector<std::string>{})); }},
            {"remove tag of a number", tagged, "RemoveTag", {}, "error: RemoveTag(\"Tag\")"},
            {"add tag of a number", tagged, "AddTag", {num(1)}, "error: AddTag(\"Tag\")"},
            {"tags", tagged, "Tags", {}, "[\"Enemy\", \"boss\"]"},
            {"tags without Tags", nullptr, "Tags", {}, "[]"},
            {"unknown", nullptr, "id", {}, "error: unknown member `id`"},
            {"destroy is queued",
             nullptr,
             "Destroy",
             {},
             "NULL",
             [](HostWorld& w) {
                 // Destroy must not remove the object during the call; it stays alive until the
                 // requests are applied.
                 EXPECT_TRUE(w.world.is_alive(w.self));
                 // Stops the test if nothing was queued, since the first element is read next.
                 ASSERT_EQ(w.ctx().requests.size(), 1u);
                 // Yields null when the queued request is of another kind, which the following
                 // assertion turns into a clean failure.
                 auto* d = std::get_if<HostRequest::Destroy>(&w.ctx().requests[0].value);
                 ASSERT_NE(d, nullptr);
                 EXPECT_EQ(d->entity, w.self);
             }},
        });
}

TEST(HostEntity, IdsHoldTheGenerationAndChildrenComeInOrder) {
    HostWorld w;
    const Entity gone = w.world.spawn();
    // Freeing the slot just before the next spawn is what makes that spawn reuse it. The ASSERT on
    // the indices confirms this, as the checks after it mean nothing otherwise.
    w.world.despawn(gone);
    const Entity reused = w.world.spawn();  // the same slot, generation 1
    ASSERT_EQ(reused.index, gone.index);
    // The id must carry the generation too; with the index alone, the old and new object in this
    // slot would share one id.
    EXPECT_EQ(shown(w.call("Entity", "Id", {}, reused)), std::to_string(entity_id(reused)));
    EXPECT_EQ(shown(w.call("Entity", "Name", {}, reused)), fmt::format("\"{}v1\"", reused.index));
    // The stale handle has the same index as a living object but an older generation, so the call
    // is refused instead of reaching the new one.
    EXPECT_EQ(shown(w.call("Entity", "Id", {}, gone)), "error: that object no longer exists");

    const Entity a = w.world.spawn();
    const Entity b = w.world.spawn();
    // b is attached before a although a was spawned first. Children must therefore list b and then
    // a, which tells attachment order from index order.
    ASSERT_TRUE(zuv_scene::set_parent(w.world, b, w.self));
    ASSERT_TRUE(zuv_scene::set_parent(w.world, a, w.self));
    EXPECT_EQ(shown(w.call("Entity", "Children")),
              fmt::format("[{}, {}]", entity_id(b), entity_id(a)));
    EXPECT_EQ(shown(w.call("Entity", "Parent", {}, a)), std::to_string(entity_id(w.self)));
}

// Three named objects: Door (tagged Door), door, Door again (no tags).
void doors(HostWorld& w) {
    const Entity first = zuv_scene::spawn_named(w.world, "Door", {});
    // Only the first object gets a tag. FindTagged("door") then answers [1] alone, which shows
    // that it looks at tags and not at the names of the other two.
    w.world.insert(first, Tags{{"Door"}});
    zuv_scene::spawn_named(w.world, "door", {});
    zuv_scene::spawn_named(w.world, "Door", {});
}

// Find compares names exactly, so "door" skips object 1 and answers 2. An id may be a float when
// it is whole: 2.0 is accepted, 0.5 is not. Exists answers FALSE for a missing or unusable
// argument where the other members give an error. The id 4294967298 is 2^32 + 2, so ids wider than
// 32 bits must come through intact.
TEST(HostScene, CallsAndTheirAnswers) {
    // self is index 0; doors() spawns indices 1, 2 and 3.
    run_cases(
        "Scene",
        {
            {"find", doors, "Find", {str("door")}, "2"},
            {"find none", doors, "Find", {str("Window")}, "NULL"},
            {"find a number", doors, "Find", {integer(1)}, "error: Find(\"Name\")"},
            {"find all is exact", doors, "FindAll", {str("Door")}, "[1, 3]"},
            {"find all without a name", doors, "FindAll", {}, "error: FindAll(\"Name\")"},
            {"find tagged ignores case", doors, "FindTagged", {str("door")}, "[1]"},
            {"find tagged of a number",
             doors,
             "FindTagged",
             {num(2)},
             "error: FindTagged(\"Tag\")"},
            {"name of an id", doors, "Name", {integer(2)}, "\"door\""},
            {"name of an unnamed object is empty", nullptr, "Name", {integer(0)}, "\"\""},
            {"name without an id", nullptr, "Name", {}, "error: Name(id)"},
            {"name of a fractional id",
             nullptr,
             "Name",
             {num(0.5)},
             "error: expected an entity id (INTEGER)"},
            {"name of a dead id",
             nullptr,
             "Name",
             {integer(4294967298)},
             "error: entity 4294967298 does not exist"},
            {"exists of a float id", doors, "Exists", {num(2.0)}, "TRUE"},
            {"exists without an argument", nullptr, "Exists", {}, "FALSE"},
            {"exists of a text", nullptr, "Exists", {str("1")}, "FALSE"},
            {"destroy without an id", nullptr, "Destroy", {}, "error: Destroy(id)"},
            {"destroy a dead id",
             nullptr,
             "Destroy",
             {integer(9)},
             "error: entity 9 does not exist"},
            {"load needs a path",
             nullptr,
             "Load",
             {integer(1)},
             "error: Scene.Load(\"scenes/name\")"},
            {"unload needs a path", nullptr, "Unload", {}, "error: Scene.Unload(\"scenes/name\")"},
            {"current with nothing loaded", nullptr, "Current", {}, "\"\""},
            {"current strips every .zscene",
             [](HostWorld& w) {
                 zuv_gamesys::scenes::LoadedScenes loaded;
                 // With the suffix doubled, removing it just once would leave
                 // "scenes/level1.zscene". The second scene shows that Current answers with the
                 // first one in the list.
                 loaded.scenes.push_back({"scenes/level1.zscene.zscene", {}});
                 loaded.scenes.push_back({"scenes/other.zscene", {}});
                 w.world.insert_resource(std::move(loaded));
             },
             "Current",
             {},
             "\"scenes/level1\""},
            // The scene the game starts with is loaded under no name.
            {"current of the scene the game starts with",
             [](HostWorld& w) {
                 zuv_gamesys::scenes::LoadedScenes loaded;
                 // An empty path is a valid answer here: Current must not skip it and report the
                 // additional scene instead.
                 loaded.scenes.push_back({"", {}});
                 loaded.scenes.push_back({"scenes/extra.zscene", {}});
                 w.world.insert_resource(std::move(loaded));
             },
             "Current",
             {},
             "\"\""},
            {"load queues the path unchanged",
             nullptr,
             "LoadAdditive",
             {str(" ./a.zscene")},
             "NULL",
             [](HostWorld& w) {
                 ASSERT_EQ(w.ctx().requests.size(), 1u);
                 auto* s = std::get_if<HostRequest::Scene>(&w.ctx().requests[0].value);
                 ASSERT_NE(s, nullptr);
                 // The request's kind comes from the member that was called, so an additive load
                 // must not be queued as a plain one.
                 EXPECT_EQ(s->request.kind, zuv_gamesys::scenes::SceneRequestKind::LoadAdditive);
                 // The leading space and the "./" survive, so whoever handles the request receives
                 // the path exactly as the script wrote it.
                 EXPECT_EQ(s->request.scene, " ./a.zscene");
             }},
        });
}

TEST(HostScene, DestroyedObjectsExistUntilTheRequestIsApplied) {
    HostWorld w;
    // A second object is needed to ask about the first one afterwards, because calls through a
    // dead object are refused.
    const Entity other = w.world.spawn();
    const XValue id = *w.call("Entity", "Id");
    EXPECT_EQ(shown(w.call("Scene", "Exists", {id})), "TRUE");
    EXPECT_EQ(shown(w.call("Scene", "Destroy", {id})), "NULL");
    // Still TRUE after Destroy: the request is only waiting in the queue.
    EXPECT_EQ(shown(w.call("Scene", "Exists", {id})), "TRUE");
    // Carries out the queued requests; from here on w.self is dead.
    apply_requests(w.world, w.ctx().requests);
    EXPECT_FALSE(w.world.is_alive(w.self));
    // The same question has two answers, depending on the caller. Through the living object the id
    // is simply not found, while through the dead one the call fails before Exists is reached.
    EXPECT_EQ(shown(w.call("Scene", "Exists", {id}, other)), "FALSE");
    EXPECT_EQ(shown(w.call("Scene", "Exists", {id})), "error: that object no longer exists");
}

TEST(HostLog, LinesNameTheWriterAndJoinTheirArguments) {
    HostWorld w;
    w.world.insert(w.self, Name{"Writer"});
    const Entity other = zuv_scene::spawn_named(w.world, "Other", {});
    EXPECT_EQ(shown(w.call("Log", "Info", {str("hp"), integer(3), vec(1, 2, 3)})), "NULL");
    // A call without arguments still writes a line, with empty text.
    EXPECT_EQ(shown(w.call("Log", "Warn")), "NULL");
    // Through another object's feature value the writer is still named.
    EXPECT_EQ(shown(w.call("Log", "Error", {num(0.5), XValue()}, other)), "NULL");
    // A refused call writes nothing, which is why three lines are expected below and not four.
    EXPECT_EQ(shown(w.call("Log", "Debug")), "error: unknown member `Debug`");
    const auto& lines = w.world.resource<zuv_core::Console>()->lines();
    ASSERT_EQ(lines.size(), 3u);
    using L = zuv_core::ConsoleLevel;
    // Arguments are joined by single spaces in their printed form; a text appears without quotes
    // here, unlike in the printed answers.
    EXPECT_EQ(lines[0], (zuv_core::ConsoleLine{"Writer", "hp 3 (1.0, 2.0, 3.0)", L::Info}));
    EXPECT_EQ(lines[1], (zuv_core::ConsoleLine{"Writer", "", L::Warning}));
    // This call went through Other, yet the line carries the name of the object whose script runs.
    // NULL is printed as a word, not left out.
    EXPECT_EQ(lines[2], (zuv_core::ConsoleLine{"Writer", "0.5 NULL", L::Error}));
}

}  // namespace
}  // namespace zuv_script
