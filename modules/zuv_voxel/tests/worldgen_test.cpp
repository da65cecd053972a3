/*
 * Checks the world generator by building it from a seed, a haven radius, an asteroid count and a
 * distance, then reading single voxels or counting kinds over a region. All the voxels come from
 * generate_chunk, which returns null for a chunk of pure air. Exact values are asserted only where
 * they do not depend on the seed, such as the outpost; elsewhere the checks are ranges, thresholds
 * and equality between two generators with the same settings.
 */
#include "zuv_voxel/worldgen.hpp"

#include <gtest/gtest.h>

namespace zuv_voxel {
namespace {

std::uint8_t voxel_at(const WorldGenerator& g, int x, int y, int z) {
    // The shift rounds down and the mask keeps the remainder positive, so negative coordinates
    // work: x = -6 is local 10 of chunk -1. Every call generates a whole chunk to read one voxel.
    const ChunkCoord c{x >> 4, y >> 4, z >> 4};
    auto block = g.generate_chunk(c);
    if (!block) return 0;
    return (*block)[voxel_index(x & 15, y & 15, z & 15)];
}

TEST(VoxelHashes, FixedPointsAndRange) {
    EXPECT_EQ(hash32(0), 0U);
    // The largest hash must stay below 1. Converted to float, 0xffffffff rounds up to 2^32, so a
    // plain division by 2^32 would give exactly 1.
    EXPECT_LT(unit(0xffffffffU), 1.0f);
    EXPECT_EQ(unit(0), 0.0f);
    ChainRng a{5}, b{5};
    EXPECT_EQ(a.next(), b.next());
    // This is the second draw, as the comparison above used up the first. Each state is the hash
    // of the one before plus the constant, so the first result feeds into the second.
    EXPECT_EQ(a.next(), hash32(hash32(5 + 0x6d2b79f5U) + 0x6d2b79f5U));
}

TEST(VoxelGenerator, CountsOfCratersAndAsteroids) {
    const WorldGenerator small(1337, 16.0f, 0, 240.0f);
    EXPECT_EQ(small.craters.size(), 3U);  // 16 x 0.22 = 3.52
    ASSERT_EQ(small.asteroids.size(), 1U);
    EXPECT_EQ(small.asteroids[0].kind, AsteroidKind::Icy);
    EXPECT_EQ(small.asteroids[0].radius, 22.0f);
    EXPECT_EQ(small.asteroids[0].center.y, 28.0f);
    EXPECT_EQ(small.depth, 12.0f);

    const WorldGenerator field(1337, 56.0f, 12, 240.0f);
    // 56 x 0.22 = 12.32, cut down to 12.
    EXPECT_EQ(field.craters.size(), 12U);
    EXPECT_GT(field.asteroids.size(), 1U);
    // The big asteroid plus at most the 12 asked for; the list may come out shorter.
    EXPECT_LE(field.asteroids.size(), 13U);
    // Index 0 is the big asteroid, whose radius is outside this range, so the loop starts at 1.
    for (std::size_t i = 1; i < field.asteroids.size() && i < 10; ++i) {
        EXPECT_GE(field.asteroids[i].radius, 4.0f);
        EXPECT_LE(field.asteroids[i].radius, 8.0f);
    }
}

TEST(VoxelGenerator, SameSettingsSameWorld) {
    const WorldGenerator a(99, 24.0f, 8, 120.0f), b(99, 24.0f, 8, 120.0f);
    EXPECT_EQ(a.asteroids, b.asteroids);
    EXPECT_EQ(a.craters, b.craters);
    for (const ChunkCoord c : {ChunkCoord{0, 0, 0}, ChunkCoord{1, -1, 0}, ChunkCoord{-2, 0, 1}}) {
        auto x = a.generate_chunk(c), y = b.generate_chunk(c);
        // ASSERT, not EXPECT: if only one were null, going on would dereference it.
        ASSERT_EQ(x == nullptr, y == nullptr);
        if (x) {
            EXPECT_EQ(*x, *y);
        }
    }
}

// The outpost and the landing pad depend on no noise: the same voxels in
// every world.
TEST(VoxelGenerator, OutpostIsTheSameInEveryWorld) {
    struct Case {
        int x, y, z;
        BlockKind kind;
    };
    const Case cases[] = {
        {0, 4, 0, BlockKind::DarkHull},   {1, 4, 1, BlockKind::HullPlate},
        {-6, 12, -6, BlockKind::Lamp},    {6, 5, 6, BlockKind::Lamp},
        {-6, 5, -6, BlockKind::DarkHull}, {9, 5, 0, BlockKind::Vacuum},
        {9, 6, 0, BlockKind::Vacuum},     {9, 7, 0, BlockKind::HullPlate},
        {13, 8, 0, BlockKind::Lamp},      {11, 6, 4, BlockKind::Lamp},
        {12, 6, 4, BlockKind::HullPlate}, {16, 11, 3, BlockKind::Lamp},
        {7, 4, 0, BlockKind::DarkHull},   {3, 8, 3, BlockKind::Vacuum},
    };
    // Seed and radius both change between the runs, so a voxel that depended on either would show
    // up.
    for (const auto& [seed, radius] : {std::pair{1337U, 16.0f}, std::pair{7U, 56.0f}}) {
        const WorldGenerator g(seed, radius, 3, 120.0f);
        EXPECT_EQ(g.haven_height(0.0f, 0.0f), 4.0f) << seed;
        EXPECT_EQ(g.haven_height(7.0f, 7.0f), 4.0f) << seed;
        for (const Case& c : cases) {
            EXPECT_EQ(voxel_at(g, c.x, c.y, c.z), static_cast<std::uint8_t>(c.kind))
                << "seed " << seed << " at " << c.x << " " << c.y << " " << c.z;
        }
    }
}

TEST(VoxelGenerator, EmptySpaceCostsNothing) {
    const WorldGenerator g(1337, 16.0f, 0, 240.0f);
    const ChunkCoord far{40, 40, 40};
    EXPECT_FALSE(g.may_contain(far));
    EXPECT_EQ(g.generate_chunk(far), nullptr);
    // Below the outpost's chunks the outpost stage never runs: the island
    // alone fills the chunk under the deck.
    EXPECT_TRUE(g.may_contain({0, 0, 0}));
    EXPECT_NE(g.generate_chunk({0, 0, 0}), nullptr);
}

// Asteroids of a hand-made list, far from the haven.
WorldGenerator with_asteroid(AsteroidKind kind, float radius) {
    WorldGenerator g(5, 16.0f, 0, 240.0f);
    // The generator reads this list when it makes a chunk, so replacing it after construction is
    // enough. The centre is the middle of voxel (800, 0, 0).
    g.asteroids = {{{800.5f, 0.5f, 0.5f}, radius, 1234, kind}};
    return g;
}

// The chunks cover x from 768 to 831 and y and z from -32 to 31. The largest asteroid used, of
// radius 14 around x = 800, fits with room to spare.
int count_kind(const WorldGenerator& g, BlockKind kind) {
    int n = 0;
    for (int cz = -2; cz <= 1; ++cz)
        for (int cy = -2; cy <= 1; ++cy)
            for (int cx = 48; cx <= 51; ++cx)
                if (auto b = g.generate_chunk({cx, cy, cz})) {
                    for (std::uint8_t v : *b) n += v == static_cast<std::uint8_t>(kind);
                }
    return n;
}

TEST(VoxelGenerator, AsteroidInteriors) {
    const WorldGenerator geode = with_asteroid(AsteroidKind::Geode, 14.0f);
    EXPECT_EQ(voxel_at(geode, 800, 0, 0), 0) << "a geode is hollow";
    EXPECT_GT(count_kind(geode, BlockKind::VoidCrystal), 0);

    const WorldGenerator big = with_asteroid(AsteroidKind::Rocky, 10.0f);
    EXPECT_EQ(voxel_at(big, 800, 0, 0), static_cast<std::uint8_t>(BlockKind::CoreMagma));
    // The magma is a small core: three voxels from the centre it has already ended.
    EXPECT_EQ(voxel_at(big, 803, 0, 0) == static_cast<std::uint8_t>(BlockKind::CoreMagma), false);
    // Radius 10 has a core and 9 has none, which places the limit between them.
    const WorldGenerator small = with_asteroid(AsteroidKind::Rocky, 9.0f);
    EXPECT_EQ(count_kind(small, BlockKind::CoreMagma), 0);
    EXPECT_GT(count_kind(small, BlockKind::MoonDust), 0);
}

}  // namespace
}  // namespace zuv_voxel
