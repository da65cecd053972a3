/*
 * Checks which gizmo handle a cursor picks. pick_gizmo_axis asks a callback for each axis polyline
 * and takes the first in list order that is within reach, while MoveGizmo::pick_nearest_handle
 * starts from a pick already made and lets straight handles and rings replace it by distance. The
 * handles are plain screen points built by line() and the lambdas, so no camera or scene is
 * needed. Reach is 9 units in both, with the limit itself included.
 */
#include "zuv_editor_core/move_gizmo.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace zuv_editor;

// A horizontal handle from (0, 0) to (100, 0) for every axis listed.
std::vector<HandlePoint> line(float y, float length = 100.0f) {
    return {{0.0f, y, true}, {length, y, true}};
}

TEST(PickGizmoAxis, ReachAndListOrder) {
    // Axis 0 lies at y = 0, axis 1 at y = 3.
    const AxisPolyline two = [](std::size_t axis) { return line(axis == 0 ? 0.0f : 3.0f); };
    // The count of 1 leaves axis 1 out. At y = 3 it would be 6.01 units from the second cursor and
    // turn the expected miss into a hit.
    auto at_reach = pick_gizmo_axis(1, {50.0f, 9.0f}, two);
    ASSERT_TRUE(at_reach);
    EXPECT_EQ(at_reach->axis, 0u);
    EXPECT_EQ(at_reach->distance, 9.0f);
    EXPECT_FALSE(pick_gizmo_axis(1, {50.0f, 9.01f}, two));
    // Both within reach: the earlier wins although the later is nearer.
    auto first = pick_gizmo_axis(2, {50.0f, 5.0f}, two);
    ASSERT_TRUE(first);
    // Axis 0 is 5 units away and axis 1 only 2.
    EXPECT_EQ(first->axis, 0u);
    // Beyond the end of the handle the end point counts.
    auto beyond = pick_gizmo_axis(1, {106.0f, 0.0f}, two);
    ASSERT_TRUE(beyond);
    // The nearest point is held to the segment's end: 106 - 100 = 6. Measured to the endless line
    // the distance would be 0.
    EXPECT_FLOAT_EQ(beyond->distance, 6.0f);
}

TEST(PickGizmoAxis, ShortPolylinesAreNeverPicked) {
    // One point makes no segment, so there is no distance to compare, even with the cursor exactly
    // on the point.
    const AxisPolyline single = [](std::size_t) {
        return std::vector<HandlePoint>{{0.0f, 0.0f, true}};
    };
    EXPECT_FALSE(pick_gizmo_axis(3, {0.0f, 0.0f}, single));
    const AxisPolyline none = [](std::size_t) { return std::vector<HandlePoint>{}; };
    EXPECT_FALSE(pick_gizmo_axis(3, {0.0f, 0.0f}, none));
    // A zero-length segment measures to its point.
    const AxisPolyline dot = [](std::size_t) {
        return std::vector<HandlePoint>{{4.0f, 0.0f, true}, {4.0f, 0.0f, true}};
    };
    auto picked = pick_gizmo_axis(1, {4.0f, 3.0f}, dot);
    ASSERT_TRUE(picked);
    EXPECT_FLOAT_EQ(picked->distance, 3.0f);
}

// A ring has to be nearer than a straight handle by more than 2 units. 6.5 + 2 = 8.5 loses to 8, 5
// + 2 = 7 only ties with 7, and 4.9 + 2 = 6.9 wins. It holds the other way round too: a straight
// handle at 9 replaces a ring at 8, since 9 is below 8 + 2 = 10.
TEST(PickNearestHandle, StraightHandlesWinUpToTwoUnits) {
    const ScreenPoint cursor{50.0f, 0.0f};
    // Rings as horizontal lines at the given distance below the cursor.
    const auto rings_at = [](std::vector<float> distances) {
        // The second number of a RingHandle is the axis handed to this callback, the first is the
        // one reported in the pick. With one distance per case the axis must be 0, or at() throws.
        return MoveGizmo::RingPolyline(
            [distances](std::uint8_t axis) { return line(distances.at(axis)); });
    };
    struct Case {
        const char* what;
        HandlePick best;
        std::vector<StraightHandle> straight;
        std::vector<RingHandle> rings;
        std::vector<float> ring_distances;
        HandlePick expected;
    };
    using K = HandlePick::Kind;
    const std::vector<Case> cases = {
        {"straight at 8 beats ring at 6.5",
         {K::Straight, 1, 8.0f},
         {},
         {{2, 0}},
         {6.5f},
         {K::Straight, 1, 8.0f}},
        {"ring at 5 ties straight at 7: the earlier stays",
         {K::Straight, 1, 7.0f},
         {},
         {{2, 0}},
         {5.0f},
         {K::Straight, 1, 7.0f}},
        {"ring at 4.9 beats straight at 7",
         {K::Straight, 1, 7.0f},
         {},
         {{2, 0}},
         {4.9f},
         {K::Ring, 2, 4.9f}},
        {"nearer straight handle replaces",
         {K::Straight, 1, 7.0f},
         {{3, {0.0f, 4.0f}, {100.0f, 4.0f}}},
         {},
         {},
         {K::Straight, 3, 4.0f}},
        {"ring beyond reach is no candidate",
         {K::Ring, 1, 9.0f},
         {},
         {{2, 0}},
         {9.01f},
         {K::Ring, 1, 9.0f}},
        {"straight handle at exactly 9 counts",
         {K::Ring, 1, 8.0f},
         {{3, {0.0f, 9.0f}, {100.0f, 9.0f}}},
         {},
         {},
         {K::Straight, 3, 9.0f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoveGizmo::pick_nearest_handle(c.best, c.straight, c.rings, cursor,
                                                 rings_at(c.ring_distances)),
                  c.expected)
            << c.what;
    }
    // A ring projected to a single point is never picked.
    const MoveGizmo::RingPolyline dot = [](std::uint8_t) {
        // The point lies right under the cursor, so if it counted, its distance of 0 would beat
        // the straight handle at 8.
        return std::vector<HandlePoint>{{50.0f, 0.0f, true}};
    };
    const std::vector<RingHandle> ring{{2, 1}};
    EXPECT_EQ(MoveGizmo::pick_nearest_handle({K::Straight, 1, 8.0f}, {}, ring, cursor, dot),
              (HandlePick{K::Straight, 1, 8.0f}));
}

}  // namespace
