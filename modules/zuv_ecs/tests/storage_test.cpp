/*
 * Tests component storage from the bare SparseSet up to the World that owns one storage per
 * component type. A sparse set keeps values densely packed and finds them by entity index and
 * generation; the World adds entity lifetime, runtime borrow checks, queries and write counts on
 * top. Borrows are counted per storage, not per entity, so a guard on one entity's Position
 * affects every request for Position. Guards release on destruction, which is why many tests open
 * an inner block before checking counters or borrowing again.
 */
#include "zuv_ecs/world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "test_types.hpp"

namespace zuv_ecs {
namespace {

using ecs_test::Light;
using ecs_test::Position;
using ecs_test::Tag;
using ecs_test::Tracked;
using ecs_test::Velocity;

// Deliberately has no ZUV_TYPE_NAME, to serve as the type that the component constraint must
// reject.
struct Unnamed {
    int v = 0;
};

// Turns "does this insert call compile?" into a compile-time bool. It gives false, and not a build
// error, only while World::insert states its requirement in its signature; a check placed inside
// the function body would not be seen here.
template <typename T>
concept Insertable = requires(World& w, Entity e, T v) {
    w.insert(e, v);
};
static_assert(Insertable<Position>);
static_assert(!Insertable<Unnamed>, "a type without ZUV_TYPE_NAME must not be a component");
static_assert(!Component<Unnamed>);

// Gives the fatal's message or the marker "<no fatal>", so expected outcomes can be plain strings
// in a table. Exceptions of other types are not caught.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const zuv_base::Fatal& f) {
        return f.what();
    }
    return "<no fatal>";
}

// Copies the entities out in storage order, so the shared borrow ends on return and the caller may
// change the world afterwards.
std::vector<Entity> dense_order(const World& world) {
    auto set = world.storage<Position>();
    return {set->entities().begin(), set->entities().end()};
}

TEST(SparseSet, SwapRemoveKeepsLookupsAndLeavesRemovedSlotsAbsent) {
    SparseSet<int> set;
    const Entity a{0, 0}, b{1, 0}, c{2, 0};
    set.insert(a, 10);
    set.insert(b, 20);
    set.insert(c, 30);
    // Removal fills the hole with the last value: [a, b, c] becomes [c, b]. The lookup for c must
    // then be redirected from position 2 to position 0, which the get calls below check.
    EXPECT_EQ(set.remove(a), 10);
    EXPECT_EQ(std::vector<Entity>(set.entities().begin(), set.entities().end()),
              (std::vector<Entity>{c, b}));
    EXPECT_EQ(*set.get(b), 20);
    EXPECT_EQ(*set.get(c), 30);
    EXPECT_FALSE(set.contains(a));

    // Here the removed value is itself the last one, so nothing has to move. Its own lookup must
    // still be cleared, or b would point past the end of the dense list.
    EXPECT_EQ(set.remove(b), 20);  // last in dense order
    EXPECT_FALSE(set.dense_index(b));
    EXPECT_EQ(set.remove(c), 30);  // the only value
    EXPECT_FALSE(set.dense_index(c));
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.remove(c));
    // Index 99 was never inserted, so the lookup has to check its bounds before reading the sparse
    // list.
    EXPECT_FALSE(set.dense_index(Entity{99, 0}));  // beyond the sparse list
}

TEST(SparseSet, MatchesOnlyTheExactGeneration) {
    SparseSet<int> set;
    set.insert(Entity{3, 1}, 7);
    // Both an older and a newer generation must miss, and the failed remove must leave the value
    // of generation 1 alone.
    EXPECT_FALSE(set.get(Entity{3, 0}));
    EXPECT_FALSE(set.remove(Entity{3, 2}));
    // A later generation of the slot takes the position over, dropping the old value.
    EXPECT_FALSE(set.insert(Entity{3, 2}, 8));
    // Both handles share index 3, so the set must not hold two entries for it. The insert reports
    // no previous value, because the one it dropped belonged to another entity.
    EXPECT_EQ(set.size(), 1u);
    EXPECT_FALSE(set.contains(Entity{3, 1}));
    EXPECT_EQ(*set.get(Entity{3, 2}), 8);
}

// Through many doublings of the sparse list and over many pages of values,
// values and lookups hold, for trivially copyable values (int) and for
// others (std::string) alike, and a value never moves while others come.
template <typename T>
void grow_remove_and_clear(T (*value_of)(std::uint32_t)) {
    SparseSet<T> set;
    constexpr std::uint32_t count = 20000;
    set.insert(Entity{0, 1}, value_of(0));
    // Remembers the address of the first value. Comparing it after 19999 more inserts shows that
    // growth adds room without relocating what is already stored.
    const T* first = set.get(Entity{0, 1});
    // Using every third index leaves gaps: with i = 2 the value sits at index 6, and index 7 must
    // be reported absent. The largest index used is 59997.
    for (std::uint32_t i = 1; i < count; ++i) set.insert(Entity{3 * i, 1}, value_of(i));
    ASSERT_EQ(set.size(), count);
    EXPECT_EQ(set.get(Entity{0, 1}), first);
    for (std::uint32_t i = 0; i < count; ++i) {
        ASSERT_TRUE(set.get(Entity{3 * i, 1}));
        EXPECT_EQ(*set.get(Entity{3 * i, 1}), value_of(i));
        EXPECT_FALSE(set.contains(Entity{3 * i + 1, 1}));
    }
    EXPECT_FALSE(set.contains(Entity{3 * count + 100000, 1}));  // past the sparse list
    // Removing every even i swaps later values into the holes 10000 times, so the survivors'
    // lookups are rewritten again and again before they are checked below.
    for (std::uint32_t i = 0; i < count; i += 2)
        EXPECT_EQ(set.remove(Entity{3 * i, 1}), value_of(i));
    EXPECT_EQ(set.size(), count / 2);
    for (std::uint32_t i = 1; i < count; i += 2) EXPECT_EQ(*set.get(Entity{3 * i, 1}), value_of(i));
    std::size_t walked = 0;
    for (auto [e, value] : set) {
        // Dense order is scrambled by now, so the expected value is worked out from the entity:
        // index 3 * i divided by 3 gives i back.
        EXPECT_EQ(value, value_of(e.index / 3));
        ++walked;
    }
    EXPECT_EQ(walked, set.values().size());
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(Entity{3, 1}));
    // Index 3 held value_of(1) before the clear. Inserting value_of(7) shows that the cleared slot
    // is usable again and that no old value comes back.
    set.insert(Entity{3, 1}, value_of(7));
    EXPECT_EQ(*set.get(Entity{3, 1}), value_of(7));
}

TEST(SparseSet, GrowingPastPagesKeepsEveryValueAndLookup) {
    // An int is trivially copyable and a std::string is not, so the two runs cover both ways of
    // handling values. The largest int is 19999 * 7 = 139993, well within range.
    grow_remove_and_clear<int>([](std::uint32_t i) { return static_cast<int>(i) * 7; });
    grow_remove_and_clear<std::string>(
        [](std::uint32_t i) { return "value " + std::to_string(i); });
}

TEST(Components, StorageAppearsOnFirstInsertAndStaysWhenEmptied) {
    World world;
    Entity e = world.spawn();
    EXPECT_FALSE(world.storage<Position>());
    EXPECT_FALSE(world.has<Position>(e));
    // Asking or removing before any storage exists is an ordinary miss, not a fatal.
    EXPECT_FALSE(world.remove<Position>(e));
    world.insert(e, Position{1, 1});
    EXPECT_EQ(world.remove<Position>(e), (Position{1, 1}));
    auto set = world.storage<Position>();
    // The guard is true because the storage exists, even though it holds no values. Callers must
    // not read a true guard as "some entity has this type".
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->empty());
}

TEST(Components, SecondInsertReplacesAndReturnsThePreviousValue) {
    World world;
    Entity e = world.spawn();
    // insert returns an optional with the value it replaced, so a false result means the entity
    // had none.
    EXPECT_FALSE(world.insert(e, Position{1, 2}));
    EXPECT_EQ(world.insert(e, Position{3, 4}), (Position{1, 2}));
    EXPECT_EQ(world.storage<Position>()->size(), 1u);
    EXPECT_EQ(world.get<Position>(e)->x, 3);
}

TEST(Components, DenseOrderAfterRemovingTheFirstValue) {
    World world;
    Entity a = world.spawn(), b = world.spawn(), c = world.spawn();
    // Each x is the entity's index, so the checks below notice a value that ended up with the
    // wrong entity after the swap.
    for (Entity e : {a, b, c}) world.insert(e, Position{float(e.index), 0});
    world.remove<Position>(a);
    EXPECT_EQ(dense_order(world), (std::vector<Entity>{c, b}));
    EXPECT_EQ(world.get<Position>(b)->x, 1);
    EXPECT_EQ(world.get<Position>(c)->x, 2);
}

TEST(Components, OldHandleFindsNothingAfterSlotReuse) {
    World world;
    Entity old = world.spawn();
    world.insert(old, Position{1, 1});
    world.despawn(old);
    Entity fresh = world.spawn();
    EXPECT_FALSE(world.get<Position>(old));
    // The new entity must not inherit the Position of the slot's former owner; despawning removes
    // the components along with the entity.
    EXPECT_FALSE(world.get<Position>(fresh));
    world.insert(fresh, Position{2, 2});
    EXPECT_FALSE(world.get<Position>(old));
    EXPECT_EQ(world.get<Position>(fresh)->x, 2);
}

TEST(Components, WorldDestroysValuesItStillHolds) {
    auto destroyed = std::make_shared<int>(0);
    {
        World world;
        Entity a = world.spawn(), b = world.spawn();
        // The counter ends at 3, one for each value: value 1 dies as the discarded result of the
        // replacing insert, value 2 with the despawn of b, and value 3 with the world. Moved-from
        // objects have id -1 and are not counted.
        world.insert(a, Tracked(destroyed, 1));
        world.insert(b, Tracked(destroyed, 2));
        world.insert(a, Tracked(destroyed, 3));  // hands value 1 back; the caller drops it
        EXPECT_EQ(*destroyed, 1);
        world.despawn(b);
        EXPECT_EQ(*destroyed, 2);
    }
    EXPECT_EQ(*destroyed, 3);
}

TEST(Components, StorageMutChangesValuesInPlace) {
    World world;
    for (int i = 0; i < 4; ++i) world.insert(world.spawn(), Position{float(i), 0});
    {
        // The exclusive guard must be gone before the loop below, since each get there takes a
        // shared borrow of the same storage.
        auto set = world.storage_mut<Position>();
        // The pair is taken by value, yet its second part refers to the stored Position, so the
        // assignment reaches the storage.
        for (auto [entity, value] : *set) value.y = value.x * 2;
    }
    for (Entity e : world.entities()) EXPECT_EQ(world.get<Position>(e)->y, e.index * 2.0f);
}

TEST(Components, InsertOnDeadEntityNamesTypeAndHandle) {
    World world;
    Entity e{};
    for (int i = 0; i < 8; ++i) e = world.spawn();  // 7v0
    world.despawn(e);
    world.despawn(world.spawn());  // 7v1 dies too
    // Slot 7 has already gone through generations 0 and 1, so 7v2 is a handle no spawn has
    // returned. The message must give the type name, the index and the generation.
    EXPECT_EQ(fatal_text([&] {
                  world.insert(Entity{7, 2}, Light{});
              }),
              "insert zuv_gamesys::Light on dead entity 7v2");
    // The refused insert left no empty Light storage behind, so the entity has to be checked
    // before the storage is created.
    EXPECT_FALSE(world.storage<Light>());
}

// Borrow rules: a guard of `Position` is held while the action runs.
struct BorrowCase {
    const char* name;
    bool hold_exclusive;
    // Receives an entity other than the one the guard was taken for. A conflict therefore shows
    // that the whole storage is borrowed, not just a single value.
    std::function<void(World&, Entity)> action;
    const char* expected;  // fatal text, or "<no fatal>"
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const BorrowCase& c, std::ostream* os) {
    *os << c.name;
}

class Borrows : public ::testing::TestWithParam<BorrowCase> {};

TEST_P(Borrows, HeldGuardDecidesTheOutcome) {
    const BorrowCase& c = GetParam();
    World world;
    Entity e = world.spawn();
    Entity other = world.spawn();
    world.insert(e, Position{1, 1});
    world.insert(other, Position{2, 2});
    world.insert(e, Velocity{});
    world.insert(other, Velocity{});
    {
        // Only one of the two guards is filled. The block ends their life before the counter check
        // that follows it.
        ReadGuard<Position> shared;
        WriteGuard<Position> exclusive;
        if (c.hold_exclusive) {
            exclusive = world.get_mut<Position>(e);
        } else {
            shared = world.get<Position>(e);
        }
        EXPECT_EQ(fatal_text([&] { c.action(world, other); }), c.expected);
    }
    // Whatever happened, the guard's release leaves the storage free, and a
    // refused despawn removed nothing.
    EXPECT_EQ(world.storage_cell<Position>()->counter.value(), 0);
    // despawn touches several storages, so it has to find the conflict before it removes from any
    // of them. If it worked storage by storage, Velocity could be gone by the time Position
    // refused.
    EXPECT_TRUE(world.has<Position>(other));
    EXPECT_TRUE(world.has<Velocity>(other));
}

INSTANTIATE_TEST_SUITE_P(
    World, Borrows,
    ::testing::Values(
        BorrowCase{"second_reader_is_fine", false,
                   [](World& w, Entity o) {
                       auto again = w.get<Position>(o);
                       // The test body's guard is on another entity, yet it counts here: two
                       // readers of one storage give 2.
                       EXPECT_EQ(w.storage_cell<Position>()->counter.value(), 2);
                   },
                   "<no fatal>"},
        BorrowCase{"get_mut_while_read", false, [](World& w, Entity o) { w.get_mut<Position>(o); },
                   "already borrowed"},
        BorrowCase{"storage_mut_while_read", false,
                   [](World& w, Entity) { w.storage_mut<Position>(); }, "already borrowed"},
        BorrowCase{"despawn_while_read", false, [](World& w, Entity o) { w.despawn(o); },
                   "already borrowed"},
        BorrowCase{"insert_same_type_while_read", false,
                   [](World& w, Entity o) { w.insert(o, Position{}); }, "already borrowed"},
        BorrowCase{"remove_same_type_while_read", false,
                   [](World& w, Entity o) { w.remove<Position>(o); }, "already borrowed"},
        BorrowCase{"has_while_written", true, [](World& w, Entity o) { w.has<Position>(o); },
                   "already mutably borrowed"},
        BorrowCase{"get_while_written", true, [](World& w, Entity o) { w.get<Position>(o); },
                   "already mutably borrowed"},
        BorrowCase{"get_cloned_while_written", true,
                   [](World& w, Entity o) { w.get_cloned<Position>(o); },
                   "already mutably borrowed"},
        BorrowCase{"storage_while_written", true, [](World& w, Entity) { w.storage<Position>(); },
                   "already mutably borrowed"},
        BorrowCase{"query_while_written", true,
                   [](World& w, Entity) { w.query<Velocity, Position>(); },
                   "already mutably borrowed"},
        BorrowCase{"get_mut_while_written", true,
                   [](World& w, Entity o) { w.get_mut<Position>(o); }, "already borrowed"},
        BorrowCase{"despawn_while_written", true, [](World& w, Entity o) { w.despawn(o); },
                   "already borrowed"},
        BorrowCase{"despawn_all_while_read", false, [](World& w, Entity) { w.despawn_all(); },
                   "already borrowed"},
        BorrowCase{"other_type_unaffected", true,
                   [](World& w, Entity o) {
                       // The exclusive guard is on Position, so Velocity may be both replaced and
                       // borrowed for writing.
                       w.insert(o, Velocity{1, 1});
                       auto v = w.get_mut<Velocity>(o);
                       EXPECT_TRUE(v);
                   },
                   "<no fatal>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Components, GuardsOfOtherTypesAreIndependent) {
    World world;
    Entity e = world.spawn();
    world.insert(e, Position{});
    world.insert(e, Velocity{});
    auto p = world.get_mut<Position>(e);
    auto v = world.get_mut<Velocity>(e);
    EXPECT_TRUE(p && v);
    // Tag gets its first storage here while two exclusive guards are out, so adding a storage must
    // not disturb the ones being borrowed.
    world.insert(e, Tag{});
    EXPECT_TRUE(world.has<Tag>(e));
}

TEST(Components, MovedGuardReleasesOnceAndMoveAssignReleasesTheOld) {
    World world;
    Entity e = world.spawn();
    world.insert(e, Position{});
    // The reference is kept through the whole test, which works because the storage cell stays in
    // place while the world lives.
    const BorrowCounter& counter = world.storage_cell<Position>()->counter;
    {
        auto a = world.get<Position>(e);
        auto b = std::move(a);
        // The moved-from guard is empty and must release nothing when destroyed; otherwise a and b
        // would give back one borrow twice.
        EXPECT_FALSE(a);
        EXPECT_EQ(counter.value(), 1);
        // The right side borrows first, bringing the count to 2, then the assignment releases what
        // b held and the count is back at 1.
        b = world.get<Position>(e);  // the first borrow goes, the new one stays
        EXPECT_EQ(counter.value(), 1);
    }
    EXPECT_EQ(counter.value(), 0);
    auto missing = world.get_mut<Position>(world.spawn());  // no value: no borrow kept
    EXPECT_FALSE(missing);
    EXPECT_EQ(counter.value(), 0);
}

TEST(Components, ThrowingWhileHoldingGuardsReleasesThem) {
    World world;
    Entity e = world.spawn();
    world.insert(e, Position{});
    world.insert(e, Velocity{});
    EXPECT_THROW(
        {
            auto p = world.get_mut<Position>(e);
            auto v = world.storage<Velocity>();
            throw std::runtime_error("boom");
        },
        std::runtime_error);
    // An exclusive borrow succeeds only on a free storage, so these two calls would be fatal if
    // unwinding had left a guard's borrow behind.
    EXPECT_TRUE(world.get_mut<Position>(e));
    EXPECT_TRUE(world.storage_mut<Velocity>());
}

TEST(Query, MissingStorageGivesEmptyList) {
    World world;
    Entity e = world.spawn();
    world.insert(e, Position{});
    EXPECT_TRUE(world.query<Position>().size() == 1);
    // Both orders are tried so that the missing storage is met as the first type and as the last.
    EXPECT_TRUE((world.query<Position, Velocity>().empty()));
    EXPECT_TRUE((world.query<Velocity, Position>().empty()));
}

TEST(Query, ListsEntitiesHavingAllTypesAscendingWhateverTheDenseOrder) {
    World world;
    std::vector<Entity> all;
    for (int i = 0; i < 1000; ++i) all.push_back(world.spawn());
    // Insert backwards so that the dense order is descending.
    for (int i = 999; i >= 0; --i) world.insert(all[i], Position{});
    // Velocity goes to 900, 17 and 450, Tag to 450, 3 and 900. Once 17 is despawned, 450 and 900
    // are the ones left in both lists, and they must come out ascending although they were
    // inserted in other orders.
    for (int i : {900, 17, 450}) world.insert(all[i], Velocity{});
    for (int i : {450, 3, 900}) world.insert(all[i], Tag{});
    world.despawn(all[17]);
    EXPECT_EQ((world.query<Position, Velocity>()), (std::vector<Entity>{all[450], all[900]}));
    EXPECT_EQ((world.query<Velocity, Position, Tag>()), (std::vector<Entity>{all[450], all[900]}));
    EXPECT_EQ(world.query<Position>().size(), 999u);
    std::vector<Entity> ones = world.query<Position>();
    EXPECT_TRUE(std::is_sorted(ones.begin(), ones.end()));
}

TEST(Query, ResultIsASnapshot) {
    World world;
    Entity a = world.spawn(), b = world.spawn();
    world.insert(a, Position{});
    world.insert(b, Position{});
    std::vector<Entity> listed = world.query<Position>();
    // The list is a separate vector and query keeps no borrow after it returns; a borrow still
    // held would make the despawn fatal.
    for (Entity e : listed) world.despawn(e);  // changing the world while walking the list
    EXPECT_EQ(listed, (std::vector<Entity>{a, b}));
    EXPECT_TRUE(world.query<Position>().empty());
}

// A reader skips looking at a storage again while its write count stays:
// every way of changing its values or who has one must move the count (and
// the sum over all storages), and reading must move neither.
TEST(StorageWrites, EveryChangeCountsAndReadingDoesNot) {
    // One operation with its expected effect on the two counts. Taking exclusive access is what
    // counts, not an actual change: storage_mut and a view of non-const Position are expected to
    // move the count although their results are thrown away.
    struct Case {
        const char* what;
        std::function<void(World&, Entity holder, Entity other)> act;
        bool counted;      // in Position's count
        bool any_counted;  // in the sum over every storage
    };
    const Case cases[] = {
        {"get", [](World& w, Entity e, Entity) { (void)w.get<Position>(e); }, false, false},
        {"storage", [](World& w, Entity, Entity) { (void)w.storage<Position>(); }, false, false},
        {"has and query",
         [](World& w, Entity e, Entity) { (void)(w.has<Position>(e), w.query<Position>()); }, false,
         false},
        {"a resource", [](World& w, Entity, Entity) { w.insert_resource(Light{}); }, false, false},
        {"another type", [](World& w, Entity e, Entity) { w.insert(e, Velocity{}); }, false, true},
        {"get_mut", [](World& w, Entity e, Entity) { w.get_mut<Position>(e)->x = 2; }, true, true},
        {"storage_mut", [](World& w, Entity, Entity) { (void)w.storage_mut<Position>(); }, true,
         true},
        {"view", [](World& w, Entity, Entity) { (void)w.view<Position>(); }, true, true},
        {"insert", [](World& w, Entity, Entity o) { w.insert(o, Position{}); }, true, true},
        {"remove", [](World& w, Entity e, Entity) { (void)w.remove<Position>(e); }, true, true},
        {"despawn", [](World& w, Entity e, Entity) { w.despawn(e); }, true, true},
        {"despawn_all", [](World& w, Entity, Entity) { w.despawn_all(); }, true, true},
    };
    for (const Case& c : cases) {
        // A fresh world per case keeps one operation's effect out of the next one's counts.
        World world;
        EXPECT_EQ(world.writes<Position>(), 0u) << "no storage yet";
        const Entity holder = world.spawn();
        const Entity other = world.spawn();
        world.insert(holder, Position{});
        const std::uint64_t before = world.writes<Position>();
        const std::uint64_t all_before = world.component_writes();
        // The holder's insert has already counted, so a zero here would mean that the starting
        // point for the comparison is wrong.
        EXPECT_GT(before, 0u);
        c.act(world, holder, other);
        // Only "moved or not" is compared, so an operation may raise the count by more than one.
        EXPECT_EQ(world.writes<Position>() != before, c.counted) << c.what;
        EXPECT_EQ(world.component_writes() != all_before, c.any_counted) << c.what;
    }
}

TEST(StorageWrites, EachWorldHasItsOwnSerialAndKeepsItWhenMoved) {
    World a;
    World b;
    EXPECT_NE(a.serial(), b.serial());
    const std::uint64_t serial = a.serial();
    World moved(std::move(a));
    // The serial belongs to the world's contents and follows them into the new object, so a reader
    // that remembers serial and count can still match them after a move.
    EXPECT_EQ(moved.serial(), serial);
}

}  // namespace
}  // namespace zuv_ecs
