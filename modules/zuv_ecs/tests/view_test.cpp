/*
 * Tests views, which walk all entities having a set of component types and give direct references
 * to the values. Building a view borrows its storages at once, exclusively for plain types and
 * shared for const and excluded ones, and the borrows last until the view is destroyed. The tests
 * compare a view's entities with what query and has report, then try conflicting requests while a
 * view is alive. They also check that the borrows are released when building a view fails and when
 * the walk is left by an exception.
 */
#include "zuv_ecs/view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_types.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_ecs {
namespace {

using ecs_test::Light;
using ecs_test::Position;
using ecs_test::Tag;
using ecs_test::Velocity;

// Runs the action and returns the fatal's message, or "<no fatal>" if none was raised; other
// exceptions pass through.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const zuv_base::Fatal& f) {
        return f.what();
    }
    return "<no fatal>";
}

// 60 entities: every one has Position, every third Velocity, every fifth
// Tag; inserted in an order that leaves no storage's dense order ascending,
// and with a few despawned so the sparse lists have holes.
struct Mixed {
    World world;
    std::vector<Entity> all;
    Mixed() {
        for (int i = 0; i < 60; ++i) all.push_back(world.spawn());
        for (int i = 59; i >= 0; --i) world.insert(all[i], Position{float(i), 0});
        // Since 7 and 60 share no factor, i * 7 % 60 reaches each multiple of 3 exactly once but
        // out of order: 0, 21, 42, 3 and so on.
        for (int i = 0; i < 60; i += 3) world.insert(all[(i * 7) % 60], Velocity{1, 2});
        for (int i = 0; i < 60; i += 5) world.insert(all[i], Tag{});
        // Entities 6 and 21 carry Velocity and 40 carries Tag, so both of those storages lose
        // values too. That leaves 57 entities with Position, 18 with Velocity and 11 with Tag.
        for (int i : {6, 21, 40}) world.despawn(all[i]);
    }
};

TEST(View, VisitsExactlyTheEntitiesAQueryListsAndChangesValuesInPlace) {
    Mixed m;
    std::vector<Entity> seen;
    for (auto [e, p, v] : m.world.view<Position, const Velocity>()) {
        static_assert(std::is_same_v<decltype(p), Position&>);
        static_assert(std::is_same_v<decltype(v), const Velocity&>);
        p.x += v.dx;
        seen.push_back(e);
    }
    // Driven by the smaller Velocity storage, so in its dense order.
    const auto velocity_order = m.world.storage<Velocity>()->entities();
    // This must run before the sort below, which destroys the visiting order. It compares only as
    // many entries as were seen; the comparison with the query then catches a missing or extra
    // entity.
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), velocity_order.begin()));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (m.world.query<Position, Velocity>()));
    for (Entity e : m.world.query<Position>()) {
        // Every Velocity has dx = 1, so entity 3 must end at x = 4 while entity 1, without
        // Velocity, stays at 1. A value visited twice would also show up here.
        const float expected = float(e.index) + (m.world.has<Velocity>(e) ? 1.0f : 0.0f);
        EXPECT_EQ(m.world.get<Position>(e)->x, expected) << to_string(e);
    }
}

TEST(View, ExclusionsDropEntitiesAndMissingStoragesBehave) {
    Mixed m;
    std::vector<Entity> seen;
    for (auto [e, p] : m.world.view<const Position>(exclude<Tag, Light>)) seen.push_back(e);
    std::sort(seen.begin(), seen.end());
    std::vector<Entity> expected;
    for (Entity e : m.world.query<Position>())
        if (!m.world.has<Tag>(e)) expected.push_back(e);
    EXPECT_EQ(seen, expected);  // Light never had a storage: it excludes nothing

    // An included type without a storage gives an empty view, which still
    // holds the borrows of the storages that exist.
    {
        auto none = m.world.view<Position, Light>();
        EXPECT_TRUE(none.empty());
        // A counter of -1 marks an exclusive borrow, here on Position, whose type was asked for
        // without const.
        EXPECT_EQ(m.world.storage_cell<Position>()->counter.value(), -1);
    }

    // Through a const World the view is asked for const types only, Tag included, although Tag has
    // no data.
    const World& reader = m.world;
    std::size_t count = 0;
    for ([[maybe_unused]] auto [e, p, t] : reader.view<const Position, const Tag>()) ++count;
    EXPECT_EQ(count, (m.world.query<Position, Tag>().size()));
}

// What may happen while a view<Position, const Velocity> (excluding Tag)
// is alive.
struct ViewBorrowCase {
    const char* name;
    std::function<void(World&, Entity)> action;
    const char* expected;
};

// Building the view is enough for these cases: none of them walks it, so a conflict shows that the
// borrows are taken on construction.
class ViewBorrows : public ::testing::TestWithParam<ViewBorrowCase> {};

TEST_P(ViewBorrows, HeldForTheViewsLifetime) {
    const ViewBorrowCase& c = GetParam();
    World world;
    Entity e = world.spawn();
    world.insert(e, Position{});
    world.insert(e, Velocity{});
    world.insert(e, Tag{});
    {
        // Position is borrowed exclusively, Velocity and Tag shared. An excluded type is borrowed
        // as well, because adding or removing a Tag would change which entities the view should
        // visit.
        auto view = world.view<Position, const Velocity>(exclude<Tag>);
        EXPECT_EQ(fatal_text([&] { c.action(world, e); }), c.expected);
    }
    EXPECT_EQ(world.storage_cell<Position>()->counter.value(), 0);
    EXPECT_EQ(world.storage_cell<Velocity>()->counter.value(), 0);
    EXPECT_EQ(world.storage_cell<Tag>()->counter.value(), 0);
    // The entity still has its Position, so a refused remove or despawn took nothing away.
    EXPECT_TRUE(world.has<Position>(e));
}

INSTANTIATE_TEST_SUITE_P(
    World, ViewBorrows,
    ::testing::Values(
        ViewBorrowCase{"read_written_type", [](World& w, Entity e) { w.get<Position>(e); },
                       "already mutably borrowed"},
        ViewBorrowCase{"read_shared_type",
                       [](World& w, Entity e) { EXPECT_TRUE(w.get<Velocity>(e)); }, "<no fatal>"},
        ViewBorrowCase{"write_shared_type", [](World& w, Entity e) { w.get_mut<Velocity>(e); },
                       "already borrowed"},
        ViewBorrowCase{"insert_excluded_type", [](World& w, Entity e) { w.insert(e, Tag{}); },
                       "already borrowed"},
        ViewBorrowCase{"remove_written_type", [](World& w, Entity e) { w.remove<Position>(e); },
                       "already borrowed"},
        ViewBorrowCase{"despawn", [](World& w, Entity e) { w.despawn(e); }, "already borrowed"},
        ViewBorrowCase{"despawn_all", [](World& w, Entity) { w.despawn_all(); },
                       "already borrowed"},
        ViewBorrowCase{"second_view_of_written_type",
                       [](World& w, Entity) { w.view<const Position>(); },
                       "already mutably borrowed"},
        ViewBorrowCase{"other_type_changes_freely",
                       [](World& w, Entity e) {
                           // Light is not part of the view, so creating its storage, spawning
                           // another entity and writing a Light are all allowed while the view is
                           // alive.
                           w.insert(e, Light{3});
                           w.insert(w.spawn(), Light{4});
                           EXPECT_EQ(w.get_mut<Light>(e)->lumens, 3);
                       },
                       "<no fatal>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(View, RefusedViewReleasesWhatItHadTaken) {
    World world;
    Entity e = world.spawn();
    world.insert(e, Position{});
    world.insert(e, Velocity{});
    // Asking for Position twice for writing makes the view conflict with itself. Whatever it had
    // borrowed by then must be given back, as the counters at the end confirm.
    EXPECT_EQ(fatal_text([&] { world.view<Velocity, Position, Position>(); }), "already borrowed");
    {
        auto reading = world.get<Position>(e);
        // Here an outside reader causes the conflict, and Tag has no storage, so a missing type in
        // the list must not hide the refusal.
        EXPECT_EQ(fatal_text([&] { world.view<Velocity, const Tag, Position>(); }),
                  "already borrowed");
    }
    EXPECT_EQ(world.storage_cell<Position>()->counter.value(), 0);
    EXPECT_EQ(world.storage_cell<Velocity>()->counter.value(), 0);
}

TEST(View, ThrowingInsideTheWalkReleasesTheBorrows) {
    Mixed m;
    EXPECT_THROW(
        {
            for ([[maybe_unused]] auto [e, p] : m.world.view<Position>())
                throw std::runtime_error("boom");
        },
        std::runtime_error);
    // The view was a temporary of the range-for and died during unwinding. An exclusive borrow
    // would be fatal here if any of its borrows on Position remained.
    EXPECT_TRUE(m.world.storage_mut<Position>());
}

}  // namespace
}  // namespace zuv_ecs
