/*
 * Exercises the entity hierarchy: root order, parent links, subtree walks, recursive despawn,
 * inactivity and lookup by name. Tests build a World of their own, often the four-entity Tree,
 * change it and read the link from both ends, the Parent on the child and the Children list on the
 * parent. Ordinary links go through set_parent; looped or very deep ones are written with direct
 * inserts, and stale ones come from a plain despawn. Refusals show as a false result or as the
 * message of a thrown Fatal.
 */
#include "zuv_scene/hierarchy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zuv_scene {
namespace {

using Entities = std::vector<Entity>;

// Returns the message of the Fatal that the action throws. An action that ends normally yields a
// marker text, so a missing throw shows up as a plain string mismatch; exceptions of other types
// pass through.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const zuv_base::Fatal& f) {
        return f.what();
    }
    return "<no fatal>";
}

Entity spawn(World& world, const char* name) {
    return spawn_named(world, name, Transform{});
}

// p with children [a, b]; a with child d.
struct Tree {
    // Declared before the entities: members are initialised in declaration order, and the entity
    // initialisers already spawn into this world.
    World world;
    Entity p = spawn(world, "p");
    Entity a = spawn(world, "a");
    Entity b = spawn(world, "b");
    Entity d = spawn(world, "d");
    Tree() {
        set_parent(world, a, p);
        set_parent(world, b, p);
        set_parent(world, d, a);
    }
};

TEST(Hierarchy, SpawnNamedGivesNameTransformAndMatchingWorldMatrix) {
    World world;
    Transform t;
    t.translation = {1, 2, 3};
    t.scale = {2, 2, 2};
    Entity e = spawn_named(world, "Cube", t);
    EXPECT_EQ(world.get<Name>(e)->value, "Cube");
    EXPECT_EQ(*world.get<Transform>(e), t);
    EXPECT_EQ(world.get<GlobalTransform>(e)->matrix, t.to_matrix());
    EXPECT_FALSE(world.has<Parent>(e));
}

TEST(Hierarchy, RootsSortByRootOrderThenIndex) {
    World world;
    // Entity i gets orders[i]. Sorted, made[2] (order 0) comes before made[0] (order 2); made[1]
    // and made[3] have no RootOrder and follow by index.
    const std::optional<std::uint32_t> orders[] = {2, std::nullopt, 0, std::nullopt};
    Entities made;
    for (auto order : orders) {
        made.push_back(spawn(world, "r"));
        if (order) world.insert(made.back(), RootOrder{*order});
    }
    // Neither of these is a root: one has a Parent (despite its RootOrder),
    // the other has no Transform.
    Entity child = spawn(world, "child");
    world.insert(child, RootOrder{0});
    set_parent(world, child, made[1]);
    world.spawn();
    EXPECT_EQ(roots(world), (Entities{made[2], made[0], made[1], made[3]}));
    EXPECT_TRUE(roots(World{}).empty());
}

TEST(Hierarchy, SetParentRefusesSelfAndCycles) {
    World world;
    Entity a = spawn(world, "a"), b = spawn(world, "b"), c = spawn(world, "c");
    EXPECT_FALSE(set_parent(world, a, a));
    ASSERT_TRUE(set_parent(world, b, a));
    ASSERT_TRUE(set_parent(world, c, b));
    // c already hangs below a through b, so this link would close a loop. The checks after it make
    // sure the refusal left neither a Parent on a nor an entry under c.
    EXPECT_FALSE(set_parent(world, a, c));
    EXPECT_FALSE(world.has<Parent>(a));
    EXPECT_EQ(children_of(world, c), Entities{});
    EXPECT_EQ(children_of(world, a), Entities{b});
}

struct MoveCase {
    const char* name;
    std::uint64_t position;
    std::vector<int> expected;  // 0 = a, 1 = b, 2 = c
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveWithinParent : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveWithinParent, PositionCountsTheListWithoutTheChild) {
    World world;
    Entity p = spawn(world, "p");
    Entity kids[] = {spawn(world, "a"), spawn(world, "b"), spawn(world, "c")};
    set_parent(world, kids[0], p);
    set_parent(world, kids[2], p);
    set_parent(world, kids[1], p);  // [a, c, b]
    // The position is applied with c taken out, so [a, c, b] counts as [a, b]. Position 1 then
    // gives [a, c, b] again, 0 gives [c, a, b], and 7 lies past the two that are left and means
    // the end.
    ASSERT_TRUE(set_parent(world, kids[2], p, GetParam().position));
    Entities expected;
    for (int k : GetParam().expected) expected.push_back(kids[k]);
    EXPECT_EQ(children_of(world, p), expected);
    EXPECT_EQ(world.get<Parent>(kids[2])->entity, p);
}

INSTANTIATE_TEST_SUITE_P(Hierarchy, MoveWithinParent,
                         ::testing::Values(MoveCase{"front", 0, {2, 0, 1}},
                                           MoveCase{"same_place", 1, {0, 2, 1}},
                                           MoveCase{"past_the_end", 7, {0, 1, 2}},
                                           MoveCase{"at_end", kAtEnd, {0, 1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Hierarchy, MovingToAnotherParentTidiesTheOldOne) {
    Tree t;
    ASSERT_TRUE(set_parent(t.world, t.d, t.b, 0));
    EXPECT_FALSE(t.world.has<Children>(t.a)) << "an emptied Children list must go";
    EXPECT_EQ(children_of(t.world, t.b), Entities{t.d});
    EXPECT_EQ(t.world.get<Parent>(t.d)->entity, t.b);
    detach_from_parent(t.world, t.d);
    EXPECT_FALSE(t.world.has<Parent>(t.d));
    EXPECT_FALSE(t.world.has<Children>(t.b));
    detach_from_parent(t.world, t.d);  // nothing left to do
}

TEST(Hierarchy, SetParentNeedsBothAlive) {
    Tree t;
    Entity gone = spawn(t.world, "gone");
    t.world.despawn(gone);
    // The message names the component that could not be inserted: Parent when the child is dead,
    // Children when the new parent is.
    EXPECT_EQ(fatal_text([&] { set_parent(t.world, gone, t.p); }),
              fmt::format("insert zuv_scene::Parent on dead entity {}", gone));
    EXPECT_EQ(fatal_text([&] { set_parent(t.world, t.d, gone); }),
              fmt::format("insert zuv_scene::Children on dead entity {}", gone));
    // Refused before anything changed.
    EXPECT_EQ(t.world.get<Parent>(t.d)->entity, t.a);
    EXPECT_EQ(children_of(t.world, t.a), Entities{t.d});
    EXPECT_EQ(children_of(t.world, t.p), (Entities{t.a, t.b}));
}

TEST(Hierarchy, CollectSubtreeIsPreOrder) {
    Tree t;
    EXPECT_EQ(collect_subtree(t.world, t.p), (Entities{t.p, t.a, t.d, t.b}));
    EXPECT_EQ(collect_subtree(t.world, t.a), (Entities{t.a, t.d}));
    // An index this world never handed out: the starting entity is returned even when it is not
    // alive.
    Entity dead{40, 0};
    EXPECT_EQ(collect_subtree(t.world, dead), Entities{dead});
}

TEST(Hierarchy, StaleChildHandlesAreReturnedAsTheyAre) {
    Tree t;
    t.world.despawn(t.a);  // plain despawn leaves p's list alone
    EXPECT_EQ(children_of(t.world, t.p), (Entities{t.a, t.b}));
    // The dead a is still listed, but d is no longer reached: the Children list that led to it
    // went away with a.
    EXPECT_EQ(collect_subtree(t.world, t.p), (Entities{t.p, t.a, t.b}));
}

TEST(Hierarchy, DespawnRecursiveRemovesTheSubtreeAndTheLink) {
    Tree t;
    despawn_recursive(t.world, t.a);
    EXPECT_FALSE(t.world.is_alive(t.a));
    EXPECT_FALSE(t.world.is_alive(t.d));
    EXPECT_EQ(children_of(t.world, t.p), Entities{t.b});
    // The last entity of the pre-order is freed last, so its slot comes back first.
    EXPECT_EQ(t.world.spawn().index, t.d.index);
    const auto count = t.world.entity_count();
    despawn_recursive(t.world, t.a);  // dead handle: nothing
    EXPECT_EQ(t.world.entity_count(), count);
    despawn_recursive(t.world, t.p);
    EXPECT_FALSE(t.world.is_alive(t.b));
}

TEST(Hierarchy, InactiveCoversTheWholeSubtree) {
    Tree t;
    EXPECT_TRUE(is_active(t.world, t.d));
    t.world.insert(t.p, Inactive{});
    EXPECT_FALSE(is_active(t.world, t.d));
    EXPECT_FALSE(is_active(t.world, t.p));
    t.world.remove<Inactive>(t.p);
    EXPECT_TRUE(is_active(t.world, t.d));
    // Inactive works downwards only: marking d leaves its parent a active.
    t.world.insert(t.d, Inactive{});
    EXPECT_TRUE(is_active(t.world, t.a));
}

TEST(Hierarchy, FindByNameIsExactAndFollowsDenseOrder) {
    World world;
    EXPECT_FALSE(find_by_name(world, "Cube"));
    Entity first = spawn(world, "cube");
    Entity second = spawn(world, "Cube");
    Entity third = spawn(world, "Cube");
    EXPECT_EQ(find_by_name(world, "Cube"), second);
    world.remove<Name>(first);  // swap-removal moves `third` to the front
    EXPECT_EQ(find_by_name(world, "Cube"), third);
    EXPECT_FALSE(find_by_name(world, "cub"));
}

TEST(Hierarchy, ParentCycleFromDirectEditsDoesNotHang) {
    World world;
    Entity a = spawn(world, "a"), b = spawn(world, "b"), c = spawn(world, "c");
    // set_parent would refuse the second of these links, so the loop is written directly. Walks up
    // the Parent chain must still end: is_active answers true, and set_parent refuses to hang c
    // below the loop.
    world.insert(a, Parent{b});
    world.insert(b, Parent{a});
    EXPECT_TRUE(is_active(world, a));
    EXPECT_FALSE(set_parent(world, c, a));
}

TEST(Hierarchy, DeepTreesNeedNoRecursion) {
    World world;
    constexpr int kDepth = 200000;
    Entities chain{spawn(world, "root")};
    for (int i = 1; i < kDepth; ++i) {
        Entity e = world.spawn();
        // Both directions are written by hand, as there is no set_parent call here to keep Parent
        // and Children in step.
        world.insert(e, Parent{chain.back()});
        world.insert(chain.back(), Children{{e}});
        chain.push_back(e);
    }
    world.insert(chain[0], Inactive{});
    // With one child per entity, the pre-order is the chain itself, root first.
    EXPECT_EQ(collect_subtree(world, chain[0]), chain);
    EXPECT_FALSE(is_active(world, chain.back()));
    despawn_recursive(world, chain[0]);
    EXPECT_EQ(world.entity_count(), 0u);
}

}  // namespace
}  // namespace zuv_scene
