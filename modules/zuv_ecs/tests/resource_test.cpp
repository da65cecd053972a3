/*
 * Checks how a World keeps at most one value per resource type and how guards protect it. Each
 * value sits in a cell whose borrow counter reads 0 when free and rises by one for each reader; a
 * request that conflicts with a live guard ends in a zuv_base::Fatal. The tests turn that
 * exception into text and compare it, so the message wording is part of what is checked. A hold
 * goes further than a guard: it takes the value out of the world and gives it back when the hold
 * is destroyed. The last test covers the hash behind the type tables.
 */
#include "zuv_ecs/type_table.hpp"
#include "zuv_ecs/world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>

#include "test_types.hpp"

namespace zuv_ecs {
namespace {

using ecs_test::Clock;
using ecs_test::Settings;
using ecs_test::Tracked;

// Returns the message of a zuv_base::Fatal, or a marker text when the action finishes, so one
// string comparison covers both outcomes. Any other exception type passes through and fails the
// test.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const zuv_base::Fatal& f) {
        return f.what();
    }
    return "<no fatal>";
}

TEST(Resources, AbsentUntilInserted) {
    World world;
    EXPECT_FALSE(world.get_resource<Clock>());
    EXPECT_FALSE(world.get_resource_mut<Clock>());
    EXPECT_EQ(world.resource_cell<Clock>(), nullptr);
    EXPECT_EQ(fatal_text([&] { world.resource<Clock>(); }), "missing resource ecs_test::Clock");
    EXPECT_EQ(fatal_text([&] { world.resource_mut<Clock>(); }), "missing resource ecs_test::Clock");
    world.insert_resource(Clock{2.5});
    EXPECT_EQ(world.resource<Clock>()->seconds, 2.5);
}

TEST(Resources, SecondInsertReplacesTheValueAndDestroysTheFirst) {
    World world;
    auto destroyed = std::make_shared<int>(0);
    world.insert_resource(Tracked(destroyed, 1));
    world.insert_resource(Tracked(destroyed, 2));
    // Moving a Tracked sets the source's id to -1 and its destructor skips negative ids, so the
    // temporaries passed in add nothing. Only the replaced value with id 1 is counted.
    EXPECT_EQ(*destroyed, 1);
    EXPECT_EQ(world.resource<Tracked>()->id, 2);
    EXPECT_EQ(world.resource_cell<Tracked>()->counter.value(), 0);
}

TEST(Resources, RemoveHandsTheValueOverAndLeavesTheTypeAbsent) {
    World world;
    world.insert_resource(Settings{"first"});
    std::optional<Settings> taken = world.remove_resource<Settings>();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->label, "first");
    // A second removal is not fatal: it yields an empty optional, unlike resource(), which demands
    // that the value exists.
    EXPECT_FALSE(world.remove_resource<Settings>());
    EXPECT_EQ(fatal_text([&] { world.resource<Settings>(); }),
              "missing resource ecs_test::Settings");
    // Given back, it lives in a fresh, free cell.
    taken->label = "changed";
    world.insert_resource(std::move(*taken));
    EXPECT_EQ(world.resource_cell<Settings>()->counter.value(), 0);
    EXPECT_EQ(world.resource_mut<Settings>()->label, "changed");
}

TEST(Resources, HoldLendsTheValueOutAndAlwaysPutsItBack) {
    World world;
    world.insert_resource(Settings{"kept"});
    {
        // The inner scope matters: the value returns to the world when held is destroyed at the
        // closing brace, and the check after it relies on that.
        ResourceHold<Settings> held = world.hold<Settings>();
        ASSERT_TRUE(held);
        EXPECT_FALSE(world.get_resource<Settings>());  // out of the world meanwhile
        held->label = "changed";
        world.insert_resource(Clock{1});  // the rest of the world changes freely
    }
    EXPECT_EQ(world.resource<Settings>()->label, "changed");

    // A system that throws half-way leaves the resource where it was.
    const auto failing_system = [](World& w) {
        ResourceHold<Settings> held = w.hold<Settings>();
        // The change is made before the throw, and there is no rollback: unwinding destroys the
        // hold, which puts back the value as it stands, "half-done".
        held->label = "half-done";
        throw std::runtime_error("system failed");
    };
    EXPECT_THROW(failing_system(world), std::runtime_error);
    EXPECT_EQ(world.resource<Settings>()->label, "half-done");
    EXPECT_EQ(world.resource_cell<Settings>()->counter.value(), 0);

    // A value inserted during the hold gives way to the held one, unless it
    // is borrowed when the hold ends.
    {
        ResourceHold<Settings> held = world.hold<Settings>();
        world.insert_resource(Settings{"newcomer"});
    }
    EXPECT_EQ(world.resource<Settings>()->label, "half-done");
    {
        // Declared outside the inner scope so that it outlives the hold. When held is destroyed,
        // the newcomer is still being read, so replacing it would pull the value from under this
        // guard; the newcomer stays and the held value is not put back.
        ReadGuard<Settings> reading;
        {
            ResourceHold<Settings> held = world.hold<Settings>();
            world.insert_resource(Settings{"newcomer"});
            reading = world.resource<Settings>();
        }
        EXPECT_EQ(reading->label, "newcomer");
    }

    // Holding an absent type is allowed and gives an empty hold instead of a fatal.
    ResourceHold<Tracked> none = world.hold<Tracked>();
    EXPECT_FALSE(none);
    EXPECT_FALSE(world.get_resource<Tracked>());
}

// One row of the borrow table. The guard on Clock is taken first, exclusive or shared by
// hold_exclusive, then the action runs against it. An exclusive request fails with "already
// borrowed" whichever guard is out, while a shared request fails only against a writer, with
// "already mutably borrowed".
struct ResourceBorrowCase {
    const char* name;
    bool hold_exclusive;
    std::function<void(World&)> action;
    const char* expected;
};
// Test names and failure reports show the case's name, not its bytes.
void PrintTo(const ResourceBorrowCase& c, std::ostream* os) {
    *os << c.name;
}

class ResourceBorrows : public ::testing::TestWithParam<ResourceBorrowCase> {};

TEST_P(ResourceBorrows, HeldGuardDecidesTheOutcome) {
    const ResourceBorrowCase& c = GetParam();
    World world;
    world.insert_resource(Clock{1});
    world.insert_resource(Settings{"s"});
    {
        // Both guards start empty and only one is filled. They live in this block so that the
        // borrow is over before the counter is read below.
        ReadGuard<Clock> shared;
        WriteGuard<Clock> exclusive;
        if (c.hold_exclusive) {
            exclusive = world.resource_mut<Clock>();
        } else {
            shared = world.get_resource<Clock>();
        }
        EXPECT_EQ(fatal_text([&] { c.action(world); }), c.expected);
    }
    EXPECT_EQ(world.resource_cell<Clock>()->counter.value(), 0);
    // Clock still reads 1, which shows that a refused replace (Clock{9}), hold or remove left the
    // old value in place.
    EXPECT_EQ(world.resource<Clock>()->seconds, 1);
}

INSTANTIATE_TEST_SUITE_P(
    World, ResourceBorrows,
    ::testing::Values(
        ResourceBorrowCase{"two_readers", false,
                           [](World& w) {
                               auto second = w.resource<Clock>();
                               // One borrow comes from the test body's guard and one from second.
                               EXPECT_EQ(w.resource_cell<Clock>()->counter.value(), 2);
                           },
                           "<no fatal>"},
        ResourceBorrowCase{"resource_mut_while_read", false,
                           [](World& w) { w.resource_mut<Clock>(); }, "already borrowed"},
        ResourceBorrowCase{"get_resource_mut_while_read", false,
                           [](World& w) { w.get_resource_mut<Clock>(); }, "already borrowed"},
        ResourceBorrowCase{"get_resource_while_written", true,
                           [](World& w) { w.get_resource<Clock>(); }, "already mutably borrowed"},
        ResourceBorrowCase{"resource_while_written", true, [](World& w) { w.resource<Clock>(); },
                           "already mutably borrowed"},
        // Replacing or removing a borrowed cell would leave the guard pointing
        // at freed memory.
        ResourceBorrowCase{"replace_while_read", false,
                           [](World& w) { w.insert_resource(Clock{9}); }, "already borrowed"},
        ResourceBorrowCase{"hold_while_read", false, [](World& w) { w.hold<Clock>(); },
                           "already borrowed"},
        ResourceBorrowCase{"remove_while_written", true,
                           [](World& w) { w.remove_resource<Clock>(); }, "already borrowed"},
        ResourceBorrowCase{"other_resource_unaffected", true,
                           [](World& w) {
                               // The exclusive guard is on Clock, so borrowing Settings and adding
                               // a resource of a new type are both allowed.
                               auto s = w.resource_mut<Settings>();
                               w.insert_resource(ecs_test::Tag{});
                           },
                           "<no fatal>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypeTable, SipHashRoundsMatchTheReferenceVector) {
    // Reference SipHash-2-4 of the bytes 00..07 under the key 00..0f; the
    // tables use the same construction with 1 and 3 rounds.
    SipKeys keys{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    // The words hold their bytes lowest first, so the bytes 00 to 07 become 0x0706050403020100.
    // Checking the template with the published round counts also covers the code shared with the 1
    // and 3 round variant.
    EXPECT_EQ((siphash<2, 4>(keys, 0x0706050403020100ULL)), 0x93f5f5799a932462ULL);
    // The result must depend on the message as well as on both key words taken together.
    EXPECT_NE(siphash13(keys, 1), siphash13(keys, 2));
    EXPECT_NE(siphash13(keys, 1), siphash13(SipKeys{1, 2}, 1));
}

}  // namespace
}  // namespace zuv_ecs
