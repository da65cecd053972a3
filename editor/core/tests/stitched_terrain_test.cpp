/*
 * Exercises terrain stitching from picking a free slot beside a tile to sculpting the finished
 * group. A pointer ray or a source tile yields a placement holding a transform, a terrain and the
 * neighbours it touches; creating it spawns the tile and puts it in one stitch group with those
 * neighbours. Group membership then decides which tiles are sculpted and welded together. The
 * tests build flat tiles in a shared world, so expected heights can be worked out by hand and
 * compared exactly.
 */
#include "zuv_editor_core/stitched_terrain.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

using namespace zuv_editor;
using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

constexpr float kSize = 100.0f;
// Nine samples a side make 8 steps of 12.5 units across a tile of 100. Index 0 and index 8 lie on
// the borders and index 4 is the centre line.
constexpr std::uint32_t kResolution = 9;

// GoogleTest builds a new fixture for each test, so each starts with a fresh state. A test that
// runs several scenes has to clear the world itself.
class Stitching : public ::testing::Test {
  protected:
    World& world() { return state.app.world; }

    // A flat tile of size 100 and resolution 9 centred at (x, 0, z).
    Entity tile(float x, float z, float height = 0.0f, std::optional<std::string> group = {}) {
        // Without a group argument the tile belongs to no stitch group. Propagation comes last,
        // after the Transform is inserted, so the tile's world matrix is up to date as soon as the
        // entity is returned.
        const Entity e = world().spawn();
        Terrain terrain;
        terrain.size = kSize;
        terrain.resolution = kResolution;
        terrain.heights.assign(kResolution * kResolution, height);
        world().insert(e, terrain);
        world().insert(e, Transform{.translation = {x, 0.0f, z}});
        if (group) set_stitch_group(world(), e, *group);
        zuv_scene::propagate_transforms(world());
        return e;
    }
    // Straight down onto the ground plane at (x, 0, z).
    static zuv_render::Ray down_at(float x, float z) {
        return {{x, 50.0f, z}, {0.0f, -1.0f, 0.0f}};
    }

    // The entity must hold a Terrain, since the lookup result is dereferenced unchecked.
    const Terrain& terrain_of(Entity e) { return *world().get<Terrain>(e); }
    float height(Entity e, std::uint32_t column, std::uint32_t row) {
        // Heights are stored row by row, with columns running along +x and rows along +z. Column 8
        // of row 4 is therefore index 4 * 9 + 8 = 44.
        return terrain_of(e).heights[row * kResolution + column];
    }

    EditorState state;
};

TEST_F(Stitching, PointerSnapsToTheSlotWithinEightTenthsOfATile) {
    tile(0.0f, 0.0f);
    struct Case {
        float x;
        bool slot;
    };
    // Key |x - 100| / 100: just past the edge (0.4) and inside the tile
    // (0.7) snap; at 0.81 the pointer is too far in.
    for (const Case c : {Case{60.0f, true}, Case{30.0f, true}, Case{19.0f, false}}) {
        SCOPED_TRACE(c.x);
        const auto placement = find_stitch_slot(world(), down_at(c.x, 0.0f));
        // Stops the test on a mismatch, so the placement below is dereferenced only when it has a
        // value.
        ASSERT_EQ(placement.has_value(), c.slot);
        if (c.slot) {
            EXPECT_EQ(placement->transform.translation, (Vec3{kSize, 0.0f, 0.0f}));
        }
    }
}

TEST_F(Stitching, NearestSideWinsAndTakenSlotsFallThrough) {
    const Entity source = tile(0.0f, 0.0f);
    // Near the +x +z corner: +x (key 0.58) beats +z (key 0.86 > 0.8, none).
    auto placement = find_stitch_slot(world(), down_at(60.0f, 40.0f));
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->transform.translation, (Vec3{kSize, 0.0f, 0.0f}));
    EXPECT_EQ(placement->neighbours, std::vector<Entity>{source});
    // Taken: the plan of the only slot in reach is refused.
    tile(kSize, 0.0f);
    EXPECT_FALSE(find_stitch_slot(world(), down_at(60.0f, 0.0f)));
}

TEST_F(Stitching, PlanRefusesOverlapsHalfShiftsAndCornerConflicts) {
    {
        const Entity source = tile(0.0f, 0.0f);
        // This tile covers z 0 to 100 while the +x slot covers z -50 to 50, so they overlap in
        // half the slot. The -x slot, x -150 to -50, stays clear and can still be planned.
        tile(kSize, kSize * 0.5f);  // half-shifted beside the +x slot
        EXPECT_FALSE(plan_stitched_tile(world(), source, 1, 0, 1));
        EXPECT_TRUE(plan_stitched_tile(world(), source, -1, 0, 1));
    }
    // The half-shifted tile would refuse the +x slot by itself and hide the reason tested next.
    world().despawn_all();
    {
        // The +x slot's +z neighbour disagrees with the source at the
        // slot's shared corner vertex.
        const Entity source = tile(0.0f, 0.0f, 0.0f);
        // Both tiles own a vertex at (50, 50), the source with height 0 and this one with 5. The
        // new tile could not meet both there, so the plan is refused.
        tile(kSize, kSize, 5.0f);
        EXPECT_FALSE(plan_stitched_tile(world(), source, 1, 0, 1));
    }
    world().despawn_all();
    {
        // Touching only at a corner: ignored, not stitched.
        const Entity source = tile(0.0f, 0.0f);
        // The slot ends at x 150, z 50, exactly where this tile begins. They share no edge, so its
        // height of 9 causes no conflict and it is not listed as a neighbour.
        tile(2.0f * kSize, kSize, 9.0f);
        const auto placement = plan_stitched_tile(world(), source, 1, 0, 1);
        ASSERT_TRUE(placement);
        EXPECT_EQ(placement->neighbours, std::vector<Entity>{source});
    }
}

TEST_F(Stitching, EdgeCorrectionFadesOutHalfwayAcross) {
    Terrain terrain;
    terrain.size = kSize;
    terrain.resolution = kResolution;
    terrain.heights.assign(kResolution * kResolution, 0.0f);
    Terrain neighbour = terrain;
    neighbour.heights.assign(kResolution * kResolution, 1.0f);
    // The neighbour lies on the -x side, so column 0 has to rise by the full difference of 1.
    ASSERT_TRUE(stitch_edges(terrain, {{-1, 0, neighbour}}));
    // The weight is 1 - (3t² - 2t³) with t = column / 4. Column 1 has t = 0.25, giving 1 - 0.15625
    // = 0.84375, and from the middle column on nothing changes. These values are exact in binary,
    // so plain equality works.
    const float expected[] = {1.0f, 0.84375f, 0.5f, 0.15625f, 0.0f, 0.0f};
    for (std::uint32_t row = 0; row < kResolution; ++row) {
        for (std::uint32_t column = 0; column < 6; ++column)
            EXPECT_EQ(terrain.heights[row * kResolution + column], expected[column]) << column;
    }
    // A neighbour at -z meets the terrain with its last row, here index 75. One NaN on that shared
    // edge is enough to make stitching fail.
    neighbour.heights[kResolution * (kResolution - 1) + 3] = std::nanf("");  // its last row
    EXPECT_FALSE(stitch_edges(terrain, {{0, -1, neighbour}}));
}

TEST_F(Stitching, PlannedEdgesMeetTheNeighboursExactly) {
    const Entity source = tile(0.0f, 0.0f, 2.5f);
    const auto placement = plan_stitched_tile(world(), source, 0, 1, 1);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->transform.translation, (Vec3{0.0f, 0.0f, kSize}));
    // The new tile's first row meets the source's last row.
    for (std::uint32_t column = 0; column < kResolution; ++column)
        EXPECT_EQ(placement->terrain.heights[column], 2.5f);
    // Generated hills: the same seed gives the same tile.
    EXPECT_EQ(plan_stitched_tile(world(), source, 0, 1, 1)->terrain, placement->terrain);
}

TEST_F(Stitching, FirstStitchStartsTerrainOne) {
    const Entity source = tile(0.0f, 0.0f);
    const auto placement = plan_stitched_tile(world(), source, 1, 0, 1);
    ASSERT_TRUE(placement);
    // Neither tile had a group before, so creation has to label the source as well as the new
    // tile.
    const Entity made = create_stitched_terrain(state, *placement);
    EXPECT_EQ(stitch_group_of(world(), made), "terrain-1");
    EXPECT_EQ(stitch_group_of(world(), source), "terrain-1");
    EXPECT_EQ(world().get<zuv_scene::Name>(made)->value, "Stitched Terrain");
    EXPECT_EQ(terrain_of(made), placement->terrain);
    // Its world matrix is valid at once.
    EXPECT_EQ(world().get<GlobalTransform>(made)->matrix.at(3, 0), kSize);
    EXPECT_TRUE(stitch_group_shared(world(), made));
    EXPECT_FALSE(stitch_group_shared(world(), tile(500.0f, 0.0f)));
}

TEST_F(Stitching, JoiningTwoGroupsMergesIntoTheBytewiseLeast) {
    // Bytewise order compares characters, not numbers: "terrain-10" sorts before "terrain-2"
    // because '1' is less than '2'.
    const Entity left = tile(0.0f, 0.0f, 0.0f, "terrain-2");
    // Does not touch the new tile, so it checks that a merge relabels the whole group and not just
    // the direct neighbours.
    const Entity far_left = tile(-kSize, 0.0f, 0.0f, "terrain-2");
    const Entity right = tile(2.0f * kSize, 0.0f, 0.0f, "terrain-10");
    const Entity elsewhere = tile(0.0f, 900.0f, 0.0f, "terrain-3");
    const auto placement = plan_stitched_tile(world(), left, 1, 0, 1);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->neighbours.size(), 2u);
    const Entity made = create_stitched_terrain(state, *placement);
    for (const Entity e : {made, left, far_left, right})
        EXPECT_EQ(stitch_group_of(world(), e), "terrain-10");
    EXPECT_EQ(stitch_group_of(world(), elsewhere), "terrain-3");
}

TEST_F(Stitching, SculptAcrossTheSeamWeldsBothTiles) {
    const Entity left = tile(0.0f, 0.0f, 0.0f, "terrain-1");
    const Entity right = tile(kSize, 0.0f, 0.0f, "terrain-1");
    const Entity far = tile(5.0f * kSize, 0.0f, 0.0f, "terrain-1");  // out of the brush's reach
    EXPECT_EQ(stitch_group_tiles(world(), left).size(), 3u);
    // The brush is centred 5 units inside the left tile's border at x 50. The right tile's column
    // 1 lies at x 62.5, which is 17.5 away and within 20, so both tiles must rise.
    ASSERT_TRUE(sculpt_stitch_group(world(), left, {45.0f, 0.0f, 0.0f}, SculptMode::Raise, 20.0f,
                                    1.0f, 0.0f));
    EXPECT_GT(height(left, kResolution - 1, 4), 0.0f);
    EXPECT_GT(height(right, 1, 4), 0.0f);
    for (std::uint32_t row = 0; row < kResolution; ++row)
        EXPECT_EQ(height(left, kResolution - 1, row), height(right, 0, row));
    EXPECT_EQ(terrain_of(far).heights, std::vector<float>(kResolution * kResolution, 0.0f));
    // Without a group the caller sculpts alone.
    EXPECT_FALSE(
        sculpt_stitch_group(world(), tile(0.0f, 2000.0f), {}, SculptMode::Raise, 4.0f, 1.0f, 0.0f));
}

TEST_F(Stitching, PrimaryTileWinsTheSharedBorder) {
    for (const bool left_wins : {true, false}) {
        world().despawn_all();
        const Entity left = tile(0.0f, 0.0f, 1.0f, "terrain-1");
        const Entity right = tile(kSize, 0.0f, 2.0f, "terrain-1");
        const Entity primary = left_wins ? left : right;
        const float expected = left_wins ? 1.0f : 2.0f;
        // The tiles are gathered from the left one in both rounds, so only the primary argument
        // decides which height the border takes.
        weld_and_store_tiles(world(), primary, stitch_group_tiles(world(), left));
        EXPECT_EQ(height(left, kResolution - 1, 3), expected);
        EXPECT_EQ(height(right, 0, 3), expected);
        EXPECT_EQ(height(left, 0, 3), 1.0f);  // no neighbour on that side
        EXPECT_EQ(height(right, kResolution - 1, 3), 2.0f);
    }
}

TEST_F(Stitching, GroupLeavesOutMembersOffTheGrid) {
    const Entity own = tile(0.0f, 0.0f, 0.0f, "g");
    // Its offset is 100.5, not a whole multiple of the tile size, so it is left out although its
    // group matches.
    tile(kSize + 0.5f, 0.0f, 0.0f, "g");  // off the grid
    const Entity below = tile(0.0f, -kSize, 0.0f, "g");
    const auto tiles = stitch_group_tiles(world(), own);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].entity, own);
    EXPECT_EQ(tiles[1].entity, below);
    // Cells count whole tiles along x and z from the tile asked about: an offset of -100 in z
    // gives -1.
    EXPECT_EQ(tiles[1].cell, (std::array<std::int64_t, 2>{0, -1}));
}

TEST_F(Stitching, PlainTransformsOnly) {
    Mat4 shear;
    // The column comes first, so this leans the Y axis towards X. The axes are then no longer
    // perpendicular, which rotation and scale alone cannot produce.
    shear.at(1, 0) = 0.5f;
    Mat4 flat;
    flat.at(1, 1) = 0.0f;
    Mat4 broken;
    // The NaN sits in the translation, so checking only the axes would miss it.
    broken.at(3, 2) = std::nanf("");
    const Mat4 turned = Transform{
        .rotation = zuv_scene::rotation_from_degrees(0.0f, 30.0f, 0.0f),
        .scale = {2.0f, 2.0f,
                  2.0f}}.to_matrix();
    EXPECT_TRUE(is_plain_transform(Mat4::identity()));
    EXPECT_TRUE(is_plain_transform(turned));
    EXPECT_FALSE(is_plain_transform(shear));
    EXPECT_FALSE(is_plain_transform(flat));
    EXPECT_FALSE(is_plain_transform(broken));
}

TEST_F(Stitching, CachedPlanIsReusedUntilATerrainChanges) {
    const Entity source = tile(0.0f, 0.0f);
    StitchSlotCache cache;
    // Planned without the cache, as the reference that cached results must equal.
    const auto fresh = find_stitch_slot(world(), down_at(60.0f, 0.0f));
    const auto first = cache.find(world(), down_at(60.0f, 0.0f));
    // The pointer has moved by one unit but still picks the same slot, so the count of computed
    // plans must stay at 1.
    const auto next_frame = cache.find(world(), down_at(61.0f, 0.0f));
    ASSERT_TRUE(fresh && first && next_frame);
    EXPECT_EQ(first->terrain, fresh->terrain);
    EXPECT_EQ(first->transform, fresh->transform);
    EXPECT_EQ(first->neighbours, fresh->neighbours);
    EXPECT_EQ(next_frame->terrain, fresh->terrain);
    EXPECT_EQ(cache.plans_computed(), 1u);

    // Edits a copy and inserts it again, so the change reaches the world as a replaced component.
    Terrain raised = terrain_of(source);
    raised.heights.assign(raised.heights.size(), 3.0f);
    world().insert(source, raised);
    const auto after = cache.find(world(), down_at(60.0f, 0.0f));
    EXPECT_EQ(cache.plans_computed(), 2u);
    ASSERT_TRUE(after);
    // The new tile's column 0 meets the source's raised edge, so a stale plan would still show 0
    // here.
    EXPECT_EQ(after->terrain.heights[0], 3.0f);
}

}  // namespace
