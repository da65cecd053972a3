/*
 * Checks the tools that write terrain heights: the noise function, the generator built on it and
 * the sculpting brush. Noise is pinned to fixed numbers, while generated terrains are checked by
 * properties such as repeatability, bounds and matching edges. The brush tests share a small flat
 * grid and a snapshot of its heights, so each dab can be judged by the points it changed.
 */
#include "zuv_gamesys/editor/terrain_edit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using zuv_gamesys::terrain::SculptMode;
using zuv_gamesys::terrain::Terrain;
namespace terrain = zuv_gamesys::terrain;

Terrain flat(float size, std::uint32_t resolution, float height = 0.0f) {
    Terrain t;
    t.size = size;
    t.resolution = resolution;
    // Widening one factor first makes the product a size_t, so it cannot wrap in 32 bits.
    t.heights.assign(std::size_t{resolution} * resolution, height);
    return t;
}

TEST(TerrainNoise, MatchesTheLatticeHash) {
    // Values worked out independently from the hash and the blend.
    EXPECT_EQ(terrain::value_noise(0.0f, 0.0f, 0), 0.0f);
    EXPECT_FLOAT_EQ(terrain::value_noise(1.0f, 0.0f, 0), 0.6039063930511475f);
    // Halfway between two lattice points the blend weight is 0.5, and the value at the origin is
    // 0, so half of the neighbour's value remains.
    EXPECT_FLOAT_EQ(terrain::value_noise(0.5f, 0.0f, 0), 0.6039063930511475f * 0.5f);
    EXPECT_FLOAT_EQ(terrain::value_noise(0.0f, 1.0f, 7), 0.125740185379982f);
    // The unsigned product wraps modulo 2^32, which is well defined and gives the same seed on
    // each run.
    EXPECT_FLOAT_EQ(terrain::value_noise(3.0f, 2.0f, 5u * 0xCB1AB31Fu), 0.8371462821960449f);
    // Negative coordinates wrap into the unsigned hash.
    EXPECT_FLOAT_EQ(terrain::value_noise(-0.5f, -0.25f, 0), 0.3026381731033325f);
}

TEST(TerrainGeneration, DeterministicNonNegativeAndFlatWhereNoiseIsLow) {
    Terrain a = flat(64.0f, 129);
    Terrain b = flat(64.0f, 129);
    terrain::generate_heights(a, 7, 6.0f, 0.5f, 0.0f, 0.0f);
    terrain::generate_heights(b, 7, 6.0f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(a.heights, b.heights);
    EXPECT_TRUE(std::all_of(a.heights.begin(), a.heights.end(), [](float h) { return h >= 0.0f; }));
    // Some points must be exactly zero and others above 0.5, so neither a raised floor nor an
    // entirely flat result passes.
    EXPECT_TRUE(std::any_of(a.heights.begin(), a.heights.end(), [](float h) { return h == 0.0f; }));
    EXPECT_TRUE(std::any_of(a.heights.begin(), a.heights.end(), [](float h) { return h > 0.5f; }));
    // Every height is height x shaped noise, at most 1.45 x height.
    EXPECT_LE(*std::max_element(a.heights.begin(), a.heights.end()), 6.0f * 1.45f);

    Terrain other_seed = flat(64.0f, 129);
    terrain::generate_heights(other_seed, 8, 6.0f, 0.5f, 0.0f, 0.0f);
    EXPECT_NE(other_seed.heights, a.heights);
}

// Roughness is held to the range 0 to 1. The final check makes sure it has an effect at all, as
// otherwise the two equalities would hold trivially.
TEST(TerrainGeneration, RoughnessIsClamped) {
    const auto heights = [](float roughness) {
        Terrain t = flat(32.0f, 33);
        terrain::generate_heights(t, 3, 5.0f, roughness, 0.0f, 0.0f);
        return t.heights;
    };
    EXPECT_EQ(heights(-2.0f), heights(0.0f));
    EXPECT_EQ(heights(3.0f), heights(1.0f));
    EXPECT_NE(heights(0.0f), heights(1.0f));
}

TEST(TerrainGeneration, NeighboursWithContinuingOffsetsShareTheirEdge) {
    Terrain left = flat(64.0f, 129);
    Terrain right = flat(64.0f, 129);
    terrain::generate_heights(left, 11, 6.0f, 0.5f, 0.0f, 0.0f);
    // The offset equals the terrain size, so column 0 here samples the same noise position as
    // column 128 of the left terrain. The comparison is exact, because the slightest difference
    // would open a crack between the tiles.
    terrain::generate_heights(right, 11, 6.0f, 0.5f, 64.0f, 0.0f);
    for (std::uint32_t r = 0; r < 129; ++r) {
        ASSERT_EQ(left.heights[r * 129 + 128], right.heights[r * 129]) << "row " << r;
    }
}

// On a 5 x 5 grid of size 4 (spacing 1, points at -2..2).
struct Brush : ::testing::Test {
    // The snapshot below is initialised from this terrain and must therefore be declared after it.
    Terrain t = flat(4.0f, 5);
    float at(std::uint32_t r, std::uint32_t c) const { return t.heights[r * 5 + c]; }
    std::vector<float> before = t.heights;
    // Counts the points that differ from the snapshot. A test that wants to measure a later dab
    // alone has to refresh the snapshot first.
    std::size_t changed() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < t.heights.size(); ++i) n += t.heights[i] != before[i];
        return n;
    }
};

TEST_F(Brush, RaiseAndLowerFadeFromTheCentre) {
    terrain::sculpt(t, SculptMode::Raise, 0.0f, 0.0f, 2.0f, 3.0f, 0.0f);
    EXPECT_EQ(at(2, 2), 3.0f);
    // d = 0.5: t = 0.5, w = 0.5.
    EXPECT_FLOAT_EQ(at(2, 3), 1.5f);
    EXPECT_EQ(at(2, 4), 0.0f);  // on the rim
    // The diagonals lie 1.41 from the centre, inside the radius of 2, while points at distance 2
    // have no weight left.
    EXPECT_EQ(changed(), 9u);   // the centre, 4 neighbours and 4 diagonals
    terrain::sculpt(t, SculptMode::Lower, 0.0f, 0.0f, 2.0f, 5.0f, 0.0f);
    // 3 - 5 = -2: lowering may take a height below zero.
    EXPECT_EQ(at(2, 2), -2.0f);
}

// The radius is widened to the spacing of 1. From x = 0.25, columns 2 and 3 are 0.25 and 0.75 away
// and get raised, while column 1 at 1.25 and the rows above and below at about 1.03 are out of
// reach.
TEST_F(Brush, RadiusZeroStillCoversOneSpacing) {
    terrain::sculpt(t, SculptMode::Raise, 0.25f, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_GT(at(2, 2), 0.0f);
    EXPECT_GT(at(2, 3), 0.0f);
    EXPECT_EQ(changed(), 2u);
}

TEST_F(Brush, OutsideTheTerrain) {
    // Centre beyond the edge, but within reach of the edge points.
    terrain::sculpt(t, SculptMode::Raise, 2.5f, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_GT(at(2, 4), 0.0f);
    EXPECT_EQ(changed(), 1u);
    before = t.heights;
    terrain::sculpt(t, SculptMode::Raise, 9.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(changed(), 0u);
}

TEST_F(Brush, FlattenReachesTheTargetWithoutOvershoot) {
    terrain::sculpt(t, SculptMode::Flatten, 0.0f, 0.0f, 2.0f, 40.0f, 2.0f);
    EXPECT_EQ(at(2, 2), 2.0f);
    EXPECT_EQ(at(2, 3), 2.0f);  // strength x w = 20, clamped to 1
    // The centre has full weight, so a strength of 0.5 moves it half the way from 2 to 0.
    terrain::sculpt(t, SculptMode::Flatten, 0.0f, 0.0f, 2.0f, 0.5f, 0.0f);
    EXPECT_EQ(at(2, 2), 1.0f);
}

TEST_F(Brush, SmoothAveragesFromTheHeightsBeforeTheDab) {
    // At equal heights each average equals the height itself, so even full strength changes
    // nothing.
    terrain::sculpt(t, SculptMode::Smooth, 0.0f, 0.0f, 2.0f, 1.0f, 0.0f);
    EXPECT_EQ(changed(), 0u);  // flat stays flat

    t.heights[0] = 4.0f;  // corner (0, 0)
    t.heights[1] = 2.0f;  // (0, 1)
    // Refreshed after the two heights are set by hand, so that they do not count as changes made
    // by the brush.
    before = t.heights;
    terrain::sculpt(t, SculptMode::Smooth, -2.0f, -2.0f, 1.0f, 1.0f, 0.0f);
    // The corner counts itself for both missing neighbours: (4 + 2 + 4 + 0) / 4.
    EXPECT_EQ(at(0, 0), 2.5f);
    // Its neighbours lie on the rim of a radius-1 brush and are not touched.
    EXPECT_EQ(at(0, 1), 2.0f);
    EXPECT_EQ(changed(), 1u);
}

}  // namespace
