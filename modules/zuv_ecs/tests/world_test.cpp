#include "zuv_ecs/world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>

#include "test_types.hpp"

namespace zuv_ecs {
namespace {

using ecs_test::Position;
using ecs_test::Velocity;

Entity E(std::uint32_t index, std::uint32_t generation) {
    return Entity{index, generation};
}

TEST(Entity, OrdersByIndexThenGenerationAndPrints) {
    EXPECT_LT(E(1, 9), E(2, 0));
    EXPECT_LT(E(2, 0), E(2, 1));
    EXPECT_EQ(to_string(E(12, 3)), "12v3");
    EXPECT_EQ(fmt::format("{}", E(0, 4294967295u)), "0v4294967295");
}

// Each case runs spawns ('s') and despawns of the listed indices ('d', the
// handle currently alive at that index) and checks the handles the spawns
// return, in order.
struct SlotCase {
    const char* name;
    std::string ops;  // 's' spawn, '0'..'9' despawn that index, 'A' despawn_all
    std::vector<Entity> spawned;
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.name;
}

class SlotReuse : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotReuse, HandsOutHandlesInOrder) {
    World world;
    std::vector<Entity> live_at(16);
    std::vector<Entity> spawned;
    for (char op : GetParam().ops) {
        if (op == 's') {
            Entity e = world.spawn();
            live_at[e.index] = e;
            spawned.push_back(e);
        } else if (op == 'A') {
            world.despawn_all();
        } else {
            EXPECT_TRUE(world.despawn(live_at[op - '0']));
        }
    }
    EXPECT_EQ(spawned, GetParam().spawned);
}

INSTANTIATE_TEST_SUITE_P(
    World, SlotReuse,
    ::testing::Values(
        SlotCase{"fresh", "ss", {E(0, 0), E(1, 0)}},
        SlotCase{"reuse_raises_generation", "s0s", {E(0, 0), E(0, 1)}},
        SlotCase{"most_recently_freed_first",
                 "sss02sss",
                 {E(0, 0), E(1, 0), E(2, 0), E(2, 1), E(0, 1), E(3, 0)}},
        SlotCase{"despawn_all_frees_ascending", "sssAs", {E(0, 0), E(1, 0), E(2, 0), E(2, 1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(World, StaleAndUnknownHandlesAreDeadAndChangeNothing) {
    World world;
    Entity old = world.spawn();
    ASSERT_TRUE(world.despawn(old));
    EXPECT_FALSE(world.is_alive(old));
    EXPECT_FALSE(world.despawn(old));      // must not raise the generation again
    EXPECT_FALSE(world.despawn(E(5, 0)));  // never issued
    EXPECT_FALSE(world.is_alive(E(5, 0)));
    EXPECT_EQ(world.entity_count(), 0u);
    EXPECT_EQ(world.spawn(), E(0, 1));
}

// Random spawns and despawns checked against a plain model of the slots.
TEST(World, EntitiesAndCountFollowAModel) {
    World world;
    std::mt19937 rng(1234);
    std::set<Entity> model;
    for (int step = 0; step < 2000; ++step) {
        if (model.empty() || rng() % 3 != 0) {
            Entity e = world.spawn();
            EXPECT_TRUE(model.insert(e).second) << to_string(e) << " handed out twice";
        } else {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            EXPECT_TRUE(world.despawn(*it));
            EXPECT_FALSE(world.is_alive(*it));
            model.erase(it);
        }
        if (step % 97 == 0) {
            std::vector<Entity> listed = world.entities();
            EXPECT_EQ(listed, std::vector<Entity>(model.begin(), model.end()));
            EXPECT_EQ(world.entity_count(), listed.size());
        }
    }
    for (Entity e : model) EXPECT_TRUE(world.is_alive(e));

    // Despawning them all at once frees the live slots as despawning each
    // in ascending order would: the highest comes back first.
    world.despawn_all();
    for (Entity e : model) EXPECT_FALSE(world.is_alive(e));
    EXPECT_TRUE(world.entities().empty());
    for (auto it = model.rbegin(); it != model.rend(); ++it)
        EXPECT_EQ(world.spawn(), E(it->index, it->generation + 1));
}

TEST(World, DespawnRemovesEveryComponentAndReusedSlotStartsEmpty) {
    World world;
    Entity a = world.spawn();
    Entity b = world.spawn();
    world.insert(a, Position{1, 2});
    world.insert(a, Velocity{3, 4});
    world.insert(b, Position{5, 6});
    ASSERT_TRUE(world.despawn(a));
    EXPECT_FALSE(world.has<Position>(a));
    EXPECT_FALSE(world.has<Velocity>(a));
    EXPECT_EQ(world.storage<Velocity>()->size(), 0u);
    Entity again = world.spawn();
    ASSERT_EQ(again.index, a.index);
    EXPECT_FALSE(world.get<Position>(again));
    EXPECT_FALSE(world.get<Position>(a));
    EXPECT_FALSE(world.has<Velocity>(again));
    EXPECT_EQ(*world.get_cloned<Position>(b), (Position{5, 6}));
}

TEST(World, DespawnAllEmptiesEveryStorageAndKeepsGenerations) {
    World world;
    std::vector<Entity> made;
    for (int i = 0; i < 6; ++i) made.push_back(world.spawn());
    world.despawn(made[4]);  // already free: keeps its place on the stack
    for (int i : {0, 2, 3, 5}) world.insert(made[i], Position{float(i), 0});
    world.insert(made[1], Velocity{});
    world.despawn_all();

    EXPECT_EQ(world.entity_count(), 0u);
    EXPECT_TRUE(world.entities().empty());
    EXPECT_EQ(world.storage<Position>()->size(), 0u);
    EXPECT_EQ(world.storage<Velocity>()->size(), 0u);
    // The free stack reads as if each live entity had been despawned in
    // ascending order after the earlier despawn.
    std::vector<Entity> next;
    for (int i = 0; i < 7; ++i) next.push_back(world.spawn());
    EXPECT_EQ(next,
              (std::vector<Entity>{E(5, 1), E(3, 1), E(2, 1), E(1, 1), E(0, 1), E(4, 1), E(6, 0)}));
    for (Entity e : next) {
        EXPECT_FALSE(world.has<Position>(e));
        EXPECT_FALSE(world.has<Velocity>(e));
    }
    world.insert(next[0], Position{9, 9});
    EXPECT_EQ(world.query<Position>(), (std::vector<Entity>{E(5, 1)}));
}

}  // namespace
}  // namespace zuv_ecs
