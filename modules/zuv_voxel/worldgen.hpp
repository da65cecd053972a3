#pragma once
// The voxel world's content: a deterministic function from four settings
// and a chunk coordinate to that chunk's 16 x 16 x 16 block kinds. The world
// is an asteroid field around the haven, a floating island with an outpost
// at the origin, plus one big icy asteroid near it.
//
// Everything here is plain f32 arithmetic as written (the build forbids
// fused multiply-adds), so the same settings give the same world voxel for
// voxel on every run. The generator is immutable after construction and is
// shared read-only by the worker threads and the main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zuv_base/math.hpp"

namespace zuv_voxel {

using zuv_base::Vec3;

// One voxel: 0 is empty space, every other kind is solid.
enum class BlockKind : std::uint8_t {
    Vacuum = 0,
    Regolith = 1,
    MoonDust = 2,
    Basalt = 3,
    Ice = 4,
    Frost = 5,
    IronOre = 6,
    GoldOre = 7,
    VoidCrystal = 8,
    StarMoss = 9,
    SporeStalk = 10,
    Glowcap = 11,
    HullPlate = 12,
    DarkHull = 13,
    Lamp = 14,
    CoreMagma = 15,
    CobaltOre = 16,
};
inline constexpr std::size_t kBlockKinds = 17;

struct BlockInfo {
    std::string_view name;
    Vec3 color;             // sRGB, not linear
    float glow = 0.0f;      // emission factor; non-zero for the glowing kinds
    float hardness = 0.0f;  // seconds of mining
    float jitter = 0.0f;    // amplitude of the per-voxel brightness variation
};

// Indexed by kind.
extern const std::array<BlockInfo, kBlockKinds> BLOCKS;

inline const BlockInfo& block_info(std::uint8_t kind) {
    return BLOCKS[kind < kBlockKinds ? kind : kBlockKinds - 1];
}
// Void Crystal, Glowcap, Lamp and Core Magma: no occlusion, drawn unlit.
inline bool is_glowing(std::uint8_t kind) {
    return block_info(kind).glow != 0.0f;
}

inline constexpr int kChunk = 16;
inline constexpr std::size_t kChunkVoxels = 4096;
// A chunk's voxels, local (x, y, z) at y * 256 + z * 16 + x.
using VoxelBlock = std::array<std::uint8_t, kChunkVoxels>;

inline constexpr std::size_t voxel_index(int x, int y, int z) {
    return static_cast<std::size_t>(y * 256 + z * 16 + x);
}

// A voxel or chunk coordinate.
struct IVec3 {
    std::int32_t x = 0, y = 0, z = 0;
    bool operator==(const IVec3&) const = default;
    friend IVec3 operator+(IVec3 a, IVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
};
using ChunkCoord = IVec3;

// The lowbias32 integer hash.
constexpr std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

constexpr std::uint32_t hash3(std::uint32_t seed, std::int32_t x, std::int32_t y, std::int32_t z) {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    const auto uz = static_cast<std::uint32_t>(z);
    return hash32((uz * 0xcb1ab31fU) ^
                  hash32((uy * 0xd8163841U) ^ hash32(seed ^ (ux * 0x8da6b343U))));
}

// [0, 1) from the top 24 bits.
constexpr float unit(std::uint32_t h) {
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// A chain of hashes: each output is the new state.
struct ChainRng {
    std::uint32_t state = 0;
    std::uint32_t next() {
        state = hash32(state + 0x6d2b79f5U);
        return state;
    }
    float draw() { return unit(next()); }
};

// Gradient noise at p, roughly in [-1, 1], not rescaled.
float gradient_noise(std::uint32_t seed, Vec3 p);
// Sum of 2, 3 or 4 octaves of gradient_noise at an already scaled point.
float fbm(int octaves, std::uint32_t seed, Vec3 p);

enum class AsteroidKind : std::uint8_t { Rocky = 0, Icy = 1, Metallic = 2, Geode = 3 };

struct Asteroid {
    Vec3 center;
    float radius = 0.0f;
    std::uint32_t seed = 0;
    AsteroidKind kind = AsteroidKind::Rocky;
    bool operator==(const Asteroid&) const = default;
};

struct Crater {
    float x = 0.0f, z = 0.0f, radius = 0.0f;
    bool operator==(const Crater&) const = default;
};

class WorldGenerator {
  public:
    WorldGenerator(std::uint32_t seed, float haven_radius, std::uint32_t asteroid_count,
                   float field_radius);

    // False when the chunk overlaps neither the haven box nor any asteroid's
    // influence sphere: it is certainly all empty.
    bool may_contain(ChunkCoord chunk) const;
    // The chunk's voxels; null when every voxel is Vacuum.
    std::unique_ptr<VoxelBlock> generate_chunk(ChunkCoord chunk) const;
    // The haven island's surface height at (x, z): exactly 4 within 11 of
    // the axis (the landing pad).
    float haven_height(float x, float z) const;

    std::vector<Asteroid> asteroids;  // entry 0 is the big icy asteroid
    std::vector<Crater> craters;
    std::uint32_t seed = 0;
    float haven_radius = 0.0f;
    std::uint32_t asteroid_count = 0;
    float field_radius = 0.0f;
    float depth = 0.0f;  // 0.75 * haven_radius: how deep the island reaches

  private:
    bool overlaps_haven(ChunkCoord chunk) const;
    float island_radius(float x, float z) const;
    bool island_stage(ChunkCoord chunk, VoxelBlock& block) const;
    bool plants_stage(ChunkCoord chunk, VoxelBlock& block) const;
    bool outpost_stage(ChunkCoord chunk, VoxelBlock& block) const;
    bool asteroid_fill(const Asteroid& a, ChunkCoord chunk, VoxelBlock& block) const;
};

}  // namespace zuv_voxel
