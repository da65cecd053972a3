/*
 * Checks that a world captured into a SceneFile describes the same hierarchy, and that duplicating
 * an entity puts the copy in the right place. Most tests spawn a document into a World, capture it
 * or copy part of it, then compare ids, names and parents. Capture walks down from the roots, so
 * records come out parents first with ids numbered from 0, whatever ids the source document had.
 * The duplication tests share a fixture with six ordered roots and a small subtree under one of
 * them.
 */
#include "zuv_gamesys/capture.hpp"

#include <gtest/gtest.h>

#include "scene_world.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/spawn.hpp"

namespace {

using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::EntityData;
using zuv_gamesys::SceneFile;
using namespace zuv_gamesys::testing;
namespace scene_file = zuv_gamesys::scene_file;

// Spawns a scene and returns its entities, entry i being the entity of record i. A failed spawn is
// recorded as a test failure with its error text and gives an empty vector.
std::vector<Entity> spawn_ok(World& world, const SceneFile& scene) {
    auto spawned = scene_file::spawn(world, scene);
    EXPECT_TRUE(spawned) << (spawned ? "" : spawned.error().text());
    return spawned ? *spawned : std::vector<Entity>{};
}

// The part of a record that shows the tree: comparing only id, name and parent keeps the expected
// lists short and failures readable.
struct Shape {
    std::uint32_t id;
    std::string name;
    std::optional<std::uint32_t> parent;
    bool operator==(const Shape&) const = default;
};
// Lets GoogleTest print a Shape in failure messages, for example "1 lamp <- 0", with a dash in
// place of the parent for a root.
std::ostream& operator<<(std::ostream& out, const Shape& s) {
    return out << s.id << " " << s.name << " <- " << (s.parent ? std::to_string(*s.parent) : "-");
}

std::vector<Shape> shape_of(const SceneFile& scene) {
    std::vector<Shape> out;
    for (const EntityData& e : scene.entities) out.push_back({e.id, e.name, e.parent});
    return out;
}

// Every entity the roots reach, in hierarchy order.
std::vector<Entity> hierarchy(const World& world) {
    std::vector<Entity> out;
    for (Entity root : zuv_scene::roots(world)) {
        for (Entity e : zuv_scene::collect_subtree(world, root)) out.push_back(e);
    }
    return out;
}

// A document as a hand-written file may have it: ids in no order, children
// before their parents, a self-parent and a two-record loop, components and
// switches on some records.
SceneFile messy_document() {
    EntityData level = record(40, "level");
    level.transform.translation = {1, 2, 3};
    level.tags = {"main"};
    level.extra.values.insert("note", zuv_json::Value("kept"));
    EntityData lamp = record(7, "lamp", 40);
    lamp.light = zuv_gamesys::Light{};
    // Switching the lamp off also makes its child, the bulb, inactive, which lets a test tell an
    // entity's own switch from its parent's.
    lamp.enabled = false;
    lamp.disabled = {"Shadows"};
    EntityData hill = record(12, "hill", 40);
    zuv_gamesys::terrain::Terrain terrain;
    // Three points per edge need 3 * 3 = 9 heights, so the terrain already satisfies the grid
    // invariant.
    terrain.resolution = 3;
    terrain.size = 8.0f;
    terrain.heights = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    hill.terrain = terrain;
    EntityData camera = record(3, "camera");
    camera.camera = zuv_gamesys::Camera{};
    // Links are made in record order: loop a goes under loop b first, and then loop b under loop a
    // is refused because it would close a loop. The self-parent is refused as well, so self and
    // loop b end up as roots.
    return document({record(5, "bulb", 7), lamp, level, hill, camera, record(90, "self", 90),
                     record(61, "loop a", 62), record(62, "loop b", 61)});
}

TEST(Capture, EmptyWorldGivesAnEmptyDocument) {
    World world;
    const SceneFile scene = scene_file::capture_world(world);
    EXPECT_EQ(scene.version, 1u);
    EXPECT_TRUE(scene.entities.empty());
}

TEST(Capture, RecordsFollowHierarchyOrderWithFreshIds) {
    World world;
    spawn_ok(world, messy_document());
    const SceneFile scene = scene_file::capture_world(world);
    // Roots by RootOrder (level 0, camera 1), then the unordered roots that
    // refused links left behind; every parent before its children.
    EXPECT_EQ(shape_of(scene), (std::vector<Shape>{{0, "level", {}},
                                                   {1, "lamp", 0},
                                                   {2, "bulb", 1},
                                                   {3, "hill", 0},
                                                   {4, "camera", {}},
                                                   {5, "self", {}},
                                                   {6, "loop b", {}},
                                                   {7, "loop a", 6}}));
    EXPECT_EQ(scene.entities[1].enabled, false);
    EXPECT_EQ(scene.entities[2].enabled, std::nullopt);  // an inactive parent does not count
    EXPECT_EQ(scene.entities[1].disabled, std::vector<std::string>{"Shadows"});
    EXPECT_TRUE(scene.entities[1].light);
    EXPECT_EQ(scene.entities[0].tags, std::vector<std::string>{"main"});
    ASSERT_TRUE(scene.entities[0].extra.values.find("note"));
    EXPECT_EQ(*scene.entities[0].extra.values.find("note")->if_string(), "kept");
    EXPECT_EQ(scene.entities[0].transform.translation, (zuv_base::Vec3{1, 2, 3}));
    ASSERT_TRUE(scene.entities[3].terrain);
    EXPECT_EQ(scene.entities[3].terrain->heights.size(), 9u);
}

TEST(Capture, SpawnedCaptureGivesTheSameTreeAndCapture) {
    World first;
    spawn_ok(first, messy_document());
    const SceneFile captured = scene_file::capture_world(first);
    EXPECT_EQ(scene_file::capture_world(first), captured);  // deterministic

    World second;
    const auto spawned = spawn_ok(second, captured);
    // Entities are indexed up to 6 below, so a short result has to stop the test here.
    ASSERT_EQ(spawned.size(), captured.entities.size());
    EXPECT_EQ(scene_file::capture_world(second), captured);
    // Entity i of the copy stands where record i stood; roots renumbered
    // 0, 1, 2, ... in record order, including the formerly unordered ones.
    EXPECT_EQ(names_of(second, spawned), names_of(first, hierarchy(first)));
    EXPECT_EQ(root_names(second), (std::vector<std::string>{"level", "camera", "self", "loop b"}));
    // Records 1 to 3 are children, so the roots are entities 0, 4, 5 and 6, and these take the
    // orders 0 to 3 without a gap.
    EXPECT_EQ(root_order(second, spawned[0]), 0u);
    EXPECT_EQ(root_order(second, spawned[4]), 1u);
    EXPECT_EQ(root_order(second, spawned[5]), 2u);
    EXPECT_EQ(root_order(second, spawned[6]), 3u);
    EXPECT_EQ(child_names(second, spawned[0]), (std::vector<std::string>{"lamp", "hill"}));
}

TEST(Capture, BareEntityGivesADefaultRecord) {
    World world;
    // This entity has no components, not even a Transform, so it is handed to capture directly; a
    // whole-world capture starts from the roots and would not find such an entity.
    const Entity bare = world.spawn();
    const Entity roots[] = {bare};
    const SceneFile scene = scene_file::capture(world, roots);
    ASSERT_EQ(scene.entities.size(), 1u);
    EntityData expected;
    EXPECT_EQ(scene.entities[0], expected);
}

TEST(Capture, WholeWorldLeavesOutWhatNoRootReaches) {
    World world;
    const Entity root = zuv_scene::spawn_named(world, "root", {});
    const Entity listed = zuv_scene::spawn_named(world, "listed", {});
    ASSERT_TRUE(zuv_scene::set_parent(world, listed, root));
    // A child whose parent does not list it, and an entity without Transform.
    const Entity stray = zuv_scene::spawn_named(world, "stray", {});
    // Inserting Parent directly, instead of calling set_parent, leaves the root's child list
    // without the stray. It has a parent, so it is no root, and no child list leads to it.
    world.insert(stray, zuv_scene::Parent{root});
    const Entity floating = world.spawn();
    world.insert(floating, zuv_scene::Name{"floating"});
    EXPECT_EQ(shape_of(scene_file::capture_world(world)),
              (std::vector<Shape>{{0, "root", {}}, {1, "listed", 0}}));
}

TEST(Capture, ASubtreeAloneBecomesItsOwnRoot) {
    World world;
    const auto spawned = spawn_ok(world, document({record(0, "top"), record(1, "mid", 0),
                                                   record(2, "leaf", 1), record(3, "leaf 2", 1)}));
    // The captured entity loses its parent although it still has one in the world: mid becomes
    // record 0 with no parent, and both leaves point to 0.
    const Entity roots[] = {spawned[1]};
    EXPECT_EQ(shape_of(scene_file::capture(world, roots)),
              (std::vector<Shape>{{0, "mid", {}}, {1, "leaf", 0}, {2, "leaf 2", 0}}));
}

// Holds ten entities, not just roots: indices 0 to 5 are r0 to r5, 6 to 8 are first, middle and
// last under r3, and 9 is leaf under middle. The index is the record's position, not its id, so
// middle is roots[7] although its id is 11. GoogleTest builds a new fixture for each test, so
// changes do not carry over.
struct Duplication : ::testing::Test {
    World world;
    std::vector<Entity> roots;
    void SetUp() override {
        std::vector<EntityData> records;
        for (std::uint32_t i = 0; i < 6; ++i) records.push_back(record(i, "r" + std::to_string(i)));
        records.push_back(record(10, "first", 3));
        records.push_back(record(11, "middle", 3));
        records.push_back(record(12, "last", 3));
        records.push_back(record(13, "leaf", 11));
        roots = spawn_ok(world, document(records));
    }
    // Returns a snapshot, so a list taken earlier does not follow later changes to the hierarchy.
    std::vector<Entity> children(Entity e) { return zuv_scene::children_of(world, e); }
};

TEST_F(Duplication, RootCopyTakesTheNextOrder) {
    auto copy = zuv_gamesys::duplicate_entity(world, roots[3]);
    ASSERT_TRUE(copy) << copy.error().text();
    EXPECT_EQ(root_order(world, *copy), 4u);
    // The copy of r3 takes order 4, so r4 and r5 move up from 4 and 5 to 5 and 6, while the roots
    // up to r3 stay where they were.
    const std::optional<std::uint32_t> orders[] = {0u, 1u, 2u, 3u, 5u, 6u};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(root_order(world, roots[i]), orders[i]) << i;
    EXPECT_EQ(root_names(world),
              (std::vector<std::string>{"r0", "r1", "r2", "r3", "r3", "r4", "r5"}));
    // The whole subtree came along, linked among the copies.
    EXPECT_EQ(child_names(world, *copy), (std::vector<std::string>{"first", "middle", "last"}));
    const Entity copied_middle = children(*copy)[1];
    // The copied subtree must be linked to the copied middle; pointing at the original would leave
    // two parents sharing one child.
    EXPECT_NE(copied_middle, roots[7]);
    EXPECT_EQ(child_names(world, copied_middle), std::vector<std::string>{"leaf"});
    EXPECT_EQ(children(roots[3]), (std::vector<Entity>{roots[6], roots[7], roots[8]}));
}

TEST_F(Duplication, ChildCopyStandsRightAfterItsSource) {
    auto copy = zuv_gamesys::duplicate_entity(world, roots[7]);
    ASSERT_TRUE(copy) << copy.error().text();
    EXPECT_EQ(children(roots[3]), (std::vector<Entity>{roots[6], roots[7], *copy, roots[8]}));
    // Only roots are ordered by RootOrder. The copy stands under r3, so it must carry none, and
    // the number of roots stays six.
    EXPECT_FALSE(world.has<zuv_scene::RootOrder>(*copy));
    EXPECT_EQ(name_of(world, *copy), "middle");
    EXPECT_EQ(child_names(world, *copy), std::vector<std::string>{"leaf"});
    EXPECT_EQ(zuv_scene::roots(world).size(), 6u);
}

TEST_F(Duplication, UnorderedRootKeepsTheSpawnedOrder) {
    // Unlike the spawned roots, this one has no RootOrder, so there is no position right after it
    // that the copy could take.
    const Entity loose = zuv_scene::spawn_named(world, "loose", {});
    auto copy = zuv_gamesys::duplicate_entity(world, loose);
    ASSERT_TRUE(copy);
    EXPECT_EQ(root_order(world, *copy), 7u);  // the world had 7 roots before the spawn
    // No ordered root is moved to make room, in contrast to copying an ordered one.
    EXPECT_EQ(root_order(world, roots[5]), 5u);
}

}  // namespace
