/*
 * Checks how a scene document becomes entities in a world: root numbering, parent links, optional
 * components and error handling. Most tests build records, spawn them through spawn_ok and look up
 * the results by index, since the returned list follows the order of the records. Ids in a
 * document serve to link its own records, so the same document can be spawned repeatedly. The last
 * test calls spawn directly because it expects errors.
 */
#include "zuv_gamesys/spawn.hpp"

#include <gtest/gtest.h>

#include "scene_world.hpp"
#include "zuv_gamesys/features.hpp"

namespace {

using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::SceneFile;
using namespace zuv_gamesys::testing;
namespace scene_file = zuv_gamesys::scene_file;

// Records a failed spawn as a test failure and returns an empty list. EXPECT is used because an
// ASSERT cannot stand in a function that returns a value, so a caller that indexes the result
// should assert its size first.
std::vector<Entity> spawn_ok(World& world, const SceneFile& scene) {
    auto spawned = scene_file::spawn(world, scene);
    EXPECT_TRUE(spawned) << (spawned ? "" : spawned.error().text());
    return spawned ? *spawned : std::vector<Entity>{};
}

TEST(Spawn, EmptyDocumentSpawnsNothing) {
    World world;
    EXPECT_TRUE(spawn_ok(world, document({})).empty());
    EXPECT_EQ(world.entity_count(), 0u);
}

// The document has three roots and one child. The child takes no number, so "c" gets 2 although it
// is the fourth record, and the second spawn goes on from 3.
TEST(Spawn, RootsAreNumberedAfterTheRootsAlreadyThere) {
    World world;
    const SceneFile scene =
        document({record(0, "a"), record(1, "b"), record(2, "a child", 0), record(3, "c")});
    const auto first = spawn_ok(world, scene);
    const auto second = spawn_ok(world, scene);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(names_of(world, first), (std::vector<std::string>{"a", "b", "a child", "c"}));
    const std::optional<std::uint32_t> expected_first[] = {0u, 1u, std::nullopt, 2u};
    const std::optional<std::uint32_t> expected_second[] = {3u, 4u, std::nullopt, 5u};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(root_order(world, first[i]), expected_first[i]) << i;
        EXPECT_EQ(root_order(world, second[i]), expected_second[i]) << i;
        EXPECT_NE(first[i], second[i]);
    }
    EXPECT_EQ(child_names(world, first[0]), std::vector<std::string>{"a child"});
    // Both spawns use the same ids, yet the second child hangs under the second "a": a parent id
    // is looked up within its own document.
    EXPECT_EQ(zuv_scene::children_of(world, second[0]), std::vector<Entity>{second[2]});
}

// The parent is the third record and both its children name it by id, one before it and one right
// next to it, so links cannot depend on the parent having been read first. The ids are unsorted to
// show that siblings follow record order, not id order.
TEST(Spawn, LinksParentsStandingAfterTheirChildrenInFileOrder) {
    World world;
    zuv_gamesys::EntityData parent = record(9, "parent");
    parent.transform.translation = {10, 0, 0};
    zuv_gamesys::EntityData second = record(4, "second", 9);
    second.transform.translation = {0, 1, 0};
    const auto spawned = spawn_ok(
        world, document({record(7, "first", 9), second, parent, record(5, "grandchild", 4)}));
    ASSERT_EQ(spawned.size(), 4u);
    EXPECT_EQ(child_names(world, spawned[2]), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(child_names(world, spawned[1]), std::vector<std::string>{"grandchild"});
    EXPECT_EQ(root_names(world), std::vector<std::string>{"parent"});
    EXPECT_EQ(root_order(world, spawned[2]), 0u);
    // Global transforms include the parent chain once the spawn returns.
    const auto global = world.get<zuv_scene::GlobalTransform>(spawned[3]);
    ASSERT_TRUE(global);
    // The grandchild sets no translation of its own, so the parent's 10 along x and the middle
    // entity's 1 along y add up to (10, 1).
    EXPECT_EQ(global->matrix.at(3, 0), 10.0f);
    EXPECT_EQ(global->matrix.at(3, 1), 1.0f);
}

// A parent that exists but cannot be linked does not fail the spawn, unlike an unknown parent. The
// entity stays a root without a RootOrder, because its record named a parent and it was not
// numbered among the roots.
TEST(Spawn, RefusedLinksLeaveUnorderedRoots) {
    World world;
    const auto spawned =
        spawn_ok(world, document({record(0, "ordered"), record(1, "self", 1),
                                  record(2, "loop a", 3), record(3, "loop b", 2)}));
    ASSERT_EQ(spawned.size(), 4u);
    EXPECT_FALSE(world.has<zuv_scene::Parent>(spawned[1]));
    EXPECT_EQ(root_order(world, spawned[1]), std::nullopt);
    // The first of the pair is linked; the second link would close the loop.
    EXPECT_EQ(world.get<zuv_scene::Parent>(spawned[2])->entity, spawned[3]);
    EXPECT_FALSE(world.has<zuv_scene::Parent>(spawned[3]));
    EXPECT_EQ(root_order(world, spawned[3]), std::nullopt);
    // Roots without an order are listed after the numbered one.
    EXPECT_EQ(root_names(world), (std::vector<std::string>{"ordered", "self", "loop b"}));
}

TEST(Spawn, SwitchesTagsAndExtraKeysOnlyWhenGiven) {
    World world;
    zuv_gamesys::EntityData off = record(0, "off");
    off.enabled = false;
    off.disabled = {"Physics"};
    off.tags = {"enemy", "boss"};
    off.extra.values.insert("custom", zuv_json::Value(3));
    zuv_gamesys::EntityData on = record(1, "on", 0);
    // Saying enabled explicitly must give the same result as leaving it out, as the record "plain"
    // does. This record is also a child of the switched-off one, so the loop below shows that
    // Inactive is not copied down to children.
    on.enabled = true;
    const auto spawned = spawn_ok(world, document({off, on, record(2, "plain")}));
    ASSERT_EQ(spawned.size(), 3u);

    EXPECT_TRUE(world.has<zuv_scene::Inactive>(spawned[0]));
    EXPECT_EQ(world.get<zuv_gamesys::DisabledFeatures>(spawned[0])->names,
              std::vector<std::string>{"Physics"});
    EXPECT_EQ(world.get<zuv_gamesys::Tags>(spawned[0])->tags,
              (std::vector<std::string>{"enemy", "boss"}));
    EXPECT_EQ(*world.get<zuv_gamesys::ExtraData>(spawned[0]), off.extra);
    for (Entity e : {spawned[1], spawned[2]}) {
        EXPECT_FALSE(world.has<zuv_scene::Inactive>(e));
        EXPECT_FALSE(world.has<zuv_gamesys::DisabledFeatures>(e));
        EXPECT_FALSE(world.has<zuv_gamesys::Tags>(e));
        EXPECT_FALSE(world.has<zuv_gamesys::ExtraData>(e));
    }
    // A storage appears only with the first value of its type.
    EXPECT_EQ(world.storage_cell<zuv_gamesys::Camera>(), nullptr);
}

TEST(Spawn, CopiesComponentsAndNormalisesTerrains) {
    World world;
    zuv_gamesys::EntityData data = record(0, "land");
    zuv_gamesys::terrain::Terrain terrain;
    // An invalid size and a list that is too short force the spawn to repair the terrain.
    // Resolution 4 needs 16 heights, so the 3 given are kept and followed by 13 zeros, and the
    // size is raised to 0.1. The snow height has to come through unchanged.
    terrain.size = -2.0f;
    terrain.resolution = 4;
    terrain.heights = {1, 2, 3};
    terrain.snow_height = 42.0f;
    data.terrain = terrain;
    data.camera = zuv_gamesys::Camera{};
    data.camera->active = false;
    data.script = zuv_gamesys::Script{"scripts/a.zx", {{"speed", zuv_gamesys::FieldValue{2.5}}}};
    const auto spawned = spawn_ok(world, document({data}));
    ASSERT_EQ(spawned.size(), 1u);

    const auto spawned_terrain = world.get<zuv_gamesys::terrain::Terrain>(spawned[0]);
    ASSERT_TRUE(spawned_terrain);
    EXPECT_EQ(spawned_terrain->size, 0.1f);
    EXPECT_EQ(spawned_terrain->resolution, 4u);
    EXPECT_EQ(spawned_terrain->heights,
              (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(spawned_terrain->snow_height, 42.0f);
    EXPECT_EQ(*world.get<zuv_gamesys::Camera>(spawned[0]), *data.camera);
    EXPECT_EQ(*world.get<zuv_gamesys::Script>(spawned[0]), *data.script);
}

// A failed spawn must not leave half a scene behind: nothing would ever
// remove those entities again.
TEST(Spawn, FailureLeavesTheWorldAsItWas) {
    // In both cases valid records precede the bad one, so an implementation that spawned while
    // checking would leave entities behind.
    struct Case {
        const char* label;
        SceneFile scene;
        const char* error;
    };
    const Case cases[] = {
        {"duplicate id", document({record(0, "a"), record(1, "b", 0), record(1, "c")}),
         "duplicate entity id 1 in scene"},
        {"unknown parent",
         document({record(0, "a"), record(1, "b", 0), record(2, "c", 9), record(3, "d")}),
         "entity 2 has unknown parent 9"},
    };
    for (const Case& c : cases) {
        World world;
        // An id the other scene uses does not make a parent known.
        const auto existing = spawn_ok(world, document({record(9, "existing")}));
        // Called directly, since spawn_ok would report the expected error as a test failure.
        const auto result = scene_file::spawn(world, c.scene);
        ASSERT_FALSE(result) << c.label;
        EXPECT_EQ(result.error().text(), c.error) << c.label;
        // Comparing the full entity list catches leftovers as well as the loss of the entity that
        // was there before.
        EXPECT_EQ(world.entities(), existing) << c.label;
        EXPECT_EQ(root_order(world, existing[0]), 0u) << c.label;
        // The next spawn numbers its roots as if the failure never happened.
        const auto next = spawn_ok(world, document({record(0, "next")}));
        // The existing root holds 0, so the next one gets 1; a root left over from the failed
        // spawn could push it higher.
        EXPECT_EQ(root_order(world, next[0]), 1u) << c.label;
    }
}

}  // namespace
