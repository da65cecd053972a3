/*
 * Checks the reading side of terrains: repairing invalid data, looking up heights, casting rays
 * and resampling to another resolution. Most terrains are sampled from a formula, so the expected
 * heights and hit distances can be worked out by hand. The ray tests move from exact cases on a
 * slope to many shallow rays that probe rounding at the edges, and one of them checks rays against
 * the height lookup. The resolution tests look for heights that drift or vanish at the grid's rim.
 */
#include "zuv_gamesys/terrain_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using zuv_base::Vec3;
using zuv_gamesys::terrain::Terrain;
namespace terrain = zuv_gamesys::terrain;

const float nan = std::numeric_limits<float>::quiet_NaN();

// A terrain whose heights follow f(x, z) at the grid points.
template <typename F>
Terrain terrain_of(float size, std::uint32_t resolution, F f) {
    Terrain t;
    t.size = size;
    t.resolution = resolution;
    t.heights.assign(std::size_t{resolution} * resolution, 0.0f);
    // Needs a resolution of at least 2, since it divides by the number of gaps. Size 8 with
    // resolution 9 gives a spacing of 1 and points from -4 to 4; columns run along x and rows
    // along z.
    const float s = size / static_cast<float>(resolution - 1);
    for (std::uint32_t r = 0; r < resolution; ++r) {
        for (std::uint32_t c = 0; c < resolution; ++c) {
            t.heights[r * resolution + c] = f(c * s - size / 2, r * s - size / 2);
        }
    }
    return t;
}

TEST(TerrainNormalize, ClampsResolutionFitsHeightsAndSize) {
    // Sizes and resolutions are what goes in and what must come out. The resolution is held
    // between 2 and 1025. A size that is zero, negative or NaN becomes 0.1, while a small valid
    // one such as 0.5 is kept.
    struct Case {
        const char* label;
        float size;
        std::uint32_t resolution;
        std::size_t heights;
        float expected_size;
        std::uint32_t expected_resolution;
    };
    const Case cases[] = {
        {"resolution 0", 1.0f, 0, 0, 1.0f, 2},
        {"resolution 1", 1.0f, 1, 1, 1.0f, 2},
        {"resolution 5000", 1.0f, 5000, 0, 1.0f, 1025},
        {"short list", 1.0f, 4, 3, 1.0f, 4},
        {"long list", 1.0f, 4, 20, 1.0f, 4},
        {"zero size", 0.0f, 4, 16, 0.1f, 4},
        {"negative size", -3.0f, 4, 16, 0.1f, 4},
        {"nan size", nan, 4, 16, 0.1f, 4},
        {"small size kept", 0.5f, 4, 16, 0.5f, 4},
    };
    for (const Case& c : cases) {
        Terrain t;
        t.size = c.size;
        t.resolution = c.resolution;
        // Emptied first, so the list holds exactly the values pushed below whatever a new Terrain
        // starts with.
        t.heights.clear();
        for (std::size_t i = 0; i < c.heights; ++i) t.heights.push_back(static_cast<float>(i + 1));
        // Stands in for settings that normalising has no reason to touch.
        t.collide = false;
        terrain::normalize_terrain(t);
        EXPECT_EQ(t.size, c.expected_size) << c.label;
        EXPECT_EQ(t.resolution, c.expected_resolution) << c.label;
        ASSERT_EQ(t.heights.size(), std::size_t{c.expected_resolution} * c.expected_resolution)
            << c.label;
        for (std::size_t i = 0; i < t.heights.size(); ++i) {
            // Heights are cut or padded by position, not resampled: resolution 1 with the list {1}
            // becomes resolution 2 with {1, 0, 0, 0}.
            const float kept = i < c.heights ? static_cast<float>(i + 1) : 0.0f;
            ASSERT_EQ(t.heights[i], kept) << c.label << " at " << i;
        }
        EXPECT_FALSE(t.collide) << c.label;
    }
}

TEST(TerrainHeight, BilinearInsideNoneOutside) {
    Terrain square;
    square.size = 2.0f;
    square.resolution = 2;
    // The first row, at z = -1, holds 0 and 1, and the second, at z = 1, holds 2 and 3. The centre
    // is the mean of all four, 1.5. At (-0.5, 1) the point lies a quarter of the way from 2 to 3,
    // which gives 2.25.
    square.heights = {0.0f, 1.0f, 2.0f, 3.0f};
    EXPECT_EQ(terrain::height_at(square, 0.0f, 0.0f), 1.5f);
    EXPECT_EQ(terrain::height_at(square, 1.0f, -1.0f), 1.0f);
    EXPECT_EQ(terrain::height_at(square, -0.5f, 1.0f), 2.25f);

    Terrain big = terrain_of(64.0f, 129, [](float x, float z) { return x + 100.0f * z; });
    // The border belongs to the terrain: exactly 32 still has a height, while 32.001 has none.
    EXPECT_EQ(terrain::height_at(big, 32.0f, 32.0f), big.heights.back());
    EXPECT_EQ(terrain::height_at(big, -32.0f, -32.0f), big.heights.front());
    EXPECT_EQ(terrain::height_at(big, 32.001f, 32.0f), std::nullopt);
    EXPECT_EQ(terrain::height_at(big, 0.0f, -32.01f), std::nullopt);
    EXPECT_EQ(terrain::height_at(big, nan, 0.0f), std::nullopt);
    EXPECT_EQ(terrain::height_at(big, 0.0f, nan), std::nullopt);
}

// A slope rising along x (y = x / 2 + 1) on a coarse grid: bilinear
// interpolation reproduces it exactly, so hits can be checked analytically.
struct SlopeRays : ::testing::Test {
    // Heights run from -1 at x = -4 to 3 at x = 4, which fixes the lowest and highest points used
    // in the cases below.
    Terrain slope = terrain_of(8.0f, 9, [](float x, float) { return 0.5f * x + 1.0f; });
};

TEST_F(SlopeRays, HitsAndMisses) {
    // Distances are in world units along the ray, whatever the length of the direction; an empty
    // expectation means a miss.
    struct Case {
        const char* label;
        Vec3 origin;
        Vec3 direction;
        float max_distance;
        std::optional<float> expected;
    };
    // The ray falls by 1 per unit of x while the slope rises by 0.5. They start 6 apart in height,
    // so they meet after 6 / 1.5 = 4 units along x, which is 4 times the square root of 2 along
    // the ray.
    const float diagonal_hit = 4.0f * std::sqrt(2.0f);
    // The slope is 1.5 high at x = 1, so the first ray travels 8.5 although its direction has
    // length 3, and a limit of 8 falls short. A start under the surface counts as a hit at 0. At
    // the high side the ray is already below the edge height of 3 and hits there, after 6 units.
    // At the low side the edge is at -1, so the ray passes over it and meets the slope at x = -3,
    // after 7.
    const Case cases[] = {
        {"straight down", {1.0f, 10.0f, 0.5f}, {0, -3, 0}, 100.0f, 10.0f - 1.5f},
        {"diagonal onto the slope", {-4.0f, 5.0f, 0.0f}, {1, -1, 0}, 100.0f, diagonal_hit},
        {"too short", {1.0f, 10.0f, 0.5f}, {0, -1, 0}, 8.0f, std::nullopt},
        {"above the highest point", {-10.0f, 3.1f, 0.0f}, {1, 0, 0}, 100.0f, std::nullopt},
        {"below the lowest point", {-10.0f, -1.1f, 0.0f}, {1, 0, 0}, 100.0f, std::nullopt},
        {"starting under the surface", {2.0f, 0.5f, 1.0f}, {0, 1, 0}, 100.0f, 0.0f},
        {"in through the high side", {10.0f, 2.0f, 1.0f}, {-1, 0, 0}, 100.0f, 6.0f},
        {"in through the low side, then up the slope",
         {-10.0f, -0.5f, 1.0f},
         {1, 0, 0},
         100.0f,
         7.0f},
        {"beside the terrain", {10.0f, 10.0f, 0.0f}, {0, -1, 0}, 100.0f, std::nullopt},
        {"zero direction", {1.0f, 10.0f, 0.5f}, {0, 0, 0}, 100.0f, std::nullopt},
        {"nan direction", {1.0f, 10.0f, 0.5f}, {nan, -1, 0}, 100.0f, std::nullopt},
        {"infinite direction",
         {1.0f, 10.0f, 0.5f},
         {0, -std::numeric_limits<float>::infinity(), 0},
         100.0f,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto hit = terrain::raycast(slope, c.origin, c.direction, c.max_distance);
        // Fatal on a mismatch, so the dereferences below happen only when both values are present.
        ASSERT_EQ(hit.has_value(), c.expected.has_value()) << c.label;
        if (hit) {
            EXPECT_NEAR(*hit, *c.expected, 1e-3f) << c.label;
        }
    }
}

// Rays coming in low from every side at all sorts of angles and terrain
// sizes must hit where they cross the terrain's edge: computed in f32 the
// entry point often lands a rounding step outside the grid, which must not
// let the ray slip through.
TEST(TerrainRaycast, RaysEnteringThroughASideBelowTheSurfaceHitAtTheEdge) {
    int checked = 0;
    // Sizes run from 0.47 to 7.5. With 50 points a side, few of the spacings are exact in binary.
    for (int k = 1; k <= 20; ++k) {
        // One unit high with a dip in the middle, so the bounds reach below
        // the rays.
        Terrain land =
            terrain_of(0.37f * static_cast<float>(k) + 0.1f, 50, [](float, float) { return 1.0f; });
        land.heights[25 * 50 + 25] = 0.0f;
        const float half = land.size / 2.0f;
        for (int side = 0; side < 4; ++side) {
            for (int j = 0; j < 25; ++j) {
                // Starts stay within 0.48 of the half size from the middle. The slant is at most
                // 0.2 and the ray covers 2.1 half sizes before the edge, a drift of 0.42 at most,
                // so it arrives within 0.9 of the middle and cannot slip past a corner.
                const float along = half * (0.04f * static_cast<float>(j) - 0.48f);
                const float slant = 0.013f * static_cast<float>((j * 7 + k) % 31) - 0.2f;
                // The rise stays within 0.0035 per unit, so a ray starting at height 0.5 is still
                // well under the edge height of 1 when it arrives.
                const float rise = 0.0007f * static_cast<float>((j * 3 + side) % 11) - 0.0035f;
                const float far = half * 3.1f;
                Vec3 origin;
                Vec3 direction;
                // Sides 0 and 1 come from negative and positive x, sides 2 and 3 from negative and
                // positive z. The main component is 1 towards the terrain.
                switch (side) {
                    case 0:
                        origin = {-far, 0.5f, along};
                        direction = {1.0f, rise, slant};
                        break;
                    case 1:
                        origin = {far, 0.5f, along};
                        direction = {-1.0f, rise, slant};
                        break;
                    case 2:
                        origin = {along, 0.5f, -far};
                        direction = {slant, rise, 1.0f};
                        break;
                    default:
                        origin = {along, 0.5f, far};
                        direction = {slant, rise, -1.0f};
                        break;
                }
                const auto hit = terrain::raycast(land, origin, direction, 1000.0f);
                ASSERT_TRUE(hit.has_value())
                    << "size " << land.size << " side " << side << " ray " << j;
                // The returned distance belongs to the normalised direction, so the hit point has
                // to be rebuilt with that one.
                const Vec3 p = origin + zuv_base::normalize(direction) * *hit;
                // On the border of the square the larger of the two absolute coordinates equals
                // half the size, whichever side was hit.
                const float edge = std::max(std::fabs(p.x), std::fabs(p.z));
                EXPECT_NEAR(edge, half, 1e-4f * half)
                    << "size " << land.size << " side " << side << " ray " << j;
                ++checked;
            }
        }
    }
    // Confirms that all 2000 rays really went through the checks.
    EXPECT_EQ(checked, 20 * 4 * 25);
}

TEST(TerrainRaycast, VerticalRayMeetsTheBilinearHeight) {
    const Terrain bumps =
        terrain_of(16.0f, 17, [](float x, float z) { return std::sin(x) * std::cos(z) * 2.0f; });
    // The grid points lie at whole numbers, so these positions fall inside cells and make both
    // functions interpolate.
    for (float x : {-7.3f, -2.2f, 0.4f, 5.9f}) {
        for (float z : {-6.6f, 1.1f, 7.7f}) {
            const auto expected = terrain::height_at(bumps, x, z);
            ASSERT_TRUE(expected);
            // The ray starts at height 50 and points straight down, so 50 minus the distance is
            // the height it met, which must agree with height_at.
            const auto hit = terrain::raycast(bumps, {x, 50.0f, z}, {0, -1, 0}, 10000.0f);
            ASSERT_TRUE(hit) << x << ", " << z;
            EXPECT_NEAR(50.0f - *hit, *expected, 1e-3f) << x << ", " << z;
        }
    }
}

TEST(TerrainRaycast, LongRayOnAFineSmallTerrainEnds) {
    // Far down a long ray a sub-millimetre step vanishes in rounding; the
    // march must still finish (here: with the hit).
    Terrain fine = terrain_of(0.1f, 1025, [](float, float) { return 0.0f; });
    // The grid spacing is about 0.0001, but floats near 100000 are about 0.008 apart, so adding
    // one spacing to the distance leaves it unchanged. A march that relied on the sum growing
    // would never end.
    const auto hit =
        terrain::raycast(fine, {0.0f, 100000.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 1000000.0f);
    ASSERT_TRUE(hit);
    // The tolerance is wide because the point is that the march ends with a hit, not how exact the
    // distance is.
    EXPECT_NEAR(*hit, 100000.0f, 1.0f);
}

TEST(TerrainResolution, ClampedResampledAndReversible) {
    Terrain base =
        terrain_of(64.0f, 129, [](float x, float z) { return std::sin(x * 0.3f) + 0.1f * z; });
    const std::vector<float> original = base.heights;

    for (std::uint32_t request : {0u, 1u, 2u}) {
        Terrain t = base;
        terrain::set_resolution(t, request);
        EXPECT_EQ(t.resolution, 2u);
        // At the minimum resolution just the four corners remain. With 129 points a side they sit
        // at indices 0, 128, 128 * 129 and the last one.
        EXPECT_EQ(t.heights, (std::vector<float>{original[0], original[128], original[128 * 129],
                                                 original.back()}));
    }
    Terrain huge = base;
    terrain::set_resolution(huge, 5000);
    EXPECT_EQ(huge.resolution, 1025u);
    EXPECT_EQ(huge.heights.size(), 1025u * 1025u);
    // Changing the resolution alters the spacing, not the extent.
    EXPECT_EQ(huge.size, 64.0f);

    Terrain t = base;
    // 257 is 2 * 128 + 1, so each old point coincides with every second new one. Going back to 129
    // picks exactly those points again, which is why the heights can be compared without a
    // tolerance.
    terrain::set_resolution(t, 257);
    ASSERT_EQ(t.heights.size(), 257u * 257u);
    terrain::set_resolution(t, 129);
    EXPECT_EQ(t.heights, original);
}

TEST(TerrainResolution, FarEdgesKeepTheirHeights) {
    // Sizes whose spacing is not exact in binary put the last row and column
    // a rounding step outside the old grid; they must keep their heights.
    for (float size : {0.1f, 10.0f, 7.3f, 33.3f}) {
        for (std::uint32_t from : {7u, 33u, 100u}) {
            // Interpolating between ones gives one, so a point mistaken for lying outside stands
            // out in an exact comparison.
            Terrain t = terrain_of(size, from, [](float, float) { return 1.0f; });
            for (std::uint32_t to : {11u, 50u, 99u, 130u}) {
                // Each target resolution starts from the same source grid, so errors from one
                // resampling cannot carry over into the next.
                Terrain copy = t;
                terrain::set_resolution(copy, to);
                for (float h : copy.heights)
                    ASSERT_EQ(h, 1.0f) << size << " " << from << " -> " << to;
            }
        }
    }
}

}  // namespace
