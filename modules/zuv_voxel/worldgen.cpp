/*
 * Generates an island around the origin and a field of asteroids, as a function of the seed and
 * the sizes given. The constructor draws the craters and asteroids from one random chain; after
 * that the const methods only read them, so several threads can share a generator. generate_chunk
 * asks may_contain, then runs the island, plant, outpost and asteroid stages in that order on one
 * block, where a later stage overwrites an earlier one. Chunks never look at each other: their
 * borders fit because each value comes from world coordinates.
 */
#include "zuv_voxel/worldgen.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zuv_voxel {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

std::uint8_t id(BlockKind kind) {
    return static_cast<std::uint8_t>(kind);
}

float length3(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

float clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The curve 6t^5 - 15t^4 + 10t^3 takes 0 to 0, 0.5 to 0.5 and 1 to 1. Its slope is 0 at both ends,
// so neighbouring noise cells join without a crease.
float fade(float t) {
    return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
}

// The dot product of the offset with one of twelve gradients, which point to the middles of a
// cube's edges. A hash of 24 gives case 0, the gradient (1, 1, 0).
float corner(std::uint32_t h, float dx, float dy, float dz) {
    switch (h % 12) {
        case 0:
            return dx + dy;
        case 1:
            return -dx + dy;
        case 2:
            return dx - dy;
        case 3:
            return -dx - dy;
        case 4:
            return dx + dz;
        case 5:
            return -dx + dz;
        case 6:
            return dx - dz;
        case 7:
            return -dx - dz;
        case 8:
            return dy + dz;
        case 9:
            return -dy + dz;
        case 10:
            return dy - dz;
        default:
            return -dy - dz;
    }
}

Vec3 scaled(Vec3 p, float f) {
    return {p.x * f, p.y * f, p.z * f};
}

// Chunk box helpers: the chunk's first voxel coordinate on each axis.
struct Box {
    std::int32_t x0, y0, z0;
};
// The products must fit in 32 bits, so a chunk coordinate has to lie between -134217728 and
// 134217727.
Box box_of(ChunkCoord c) {
    return {c.x * kChunk, c.y * kChunk, c.z * kChunk};
}

// Slightly more than the 1.35 radii at which asteroid_fill stops, so no chunk with a voxel to
// write is passed over. A radius of 22 gives 30.7.
float influence_radius(const Asteroid& a) {
    return 1.35f * a.radius + 1.0f;
}

// Squared distance from the asteroid's centre to the closest point of the
// chunk box, against the squared influence radius.
bool influence_reaches(const Asteroid& a, ChunkCoord chunk) {
    const Box b = box_of(chunk);
    // Clamps the centre to the box, which yields the nearest point on that axis: a centre at 20
    // against a box from 0 to 16 gives 16, a distance of 4. A centre inside the box gives 0.
    auto closest = [](float c, std::int32_t lo) {
        return std::min(std::max(c, static_cast<float>(lo)), static_cast<float>(lo + kChunk));
    };
    const float dx = closest(a.center.x, b.x0) - a.center.x;
    const float dy = closest(a.center.y, b.y0) - a.center.y;
    const float dz = closest(a.center.z, b.z0) - a.center.z;
    const float r = influence_radius(a);
    return dx * dx + dy * dy + dz * dz <= r * r;
}

// The local index of a world voxel when it lies in the chunk.
std::optional<std::size_t> local_index(ChunkCoord chunk, std::int32_t x, std::int32_t y,
                                       std::int32_t z) {
    const Box b = box_of(chunk);
    const std::int32_t lx = x - b.x0, ly = y - b.y0, lz = z - b.z0;
    if (lx < 0 || ly < 0 || lz < 0 || lx >= kChunk || ly >= kChunk || lz >= kChunk)
        return std::nullopt;
    return voxel_index(lx, ly, lz);
}

// The outpost's kind at a voxel; none leaves the voxel as it is.
std::optional<BlockKind> outpost_voxel(int x, int y, int z) {
    // The first matching area decides, from the deck through the walkway to the hut, so later
    // branches rely on earlier ones having returned. Vacuum and no kind differ: Vacuum clears
    // whatever terrain or plant is there.
    const int ax = std::abs(x), az = std::abs(z);
    if (ax <= 6 && az <= 6) {  // the deck
        // outpost_stage starts at y = 2, so this footing is two layers thick, 2 and 3.
        if (y <= 3) return BlockKind::Basalt;
        if (y == 4) {
            const bool dark = ax == 6 || az == 6 || x == 0 || z == 0;
            return dark ? BlockKind::DarkHull : BlockKind::HullPlate;
        }
        // Comes before the clearing below, which would otherwise erase the post from y = 5 up. It
        // also takes this corner out of the deck lamps, which leaves three at y = 5.
        if (x == -6 && z == -6) {  // the lamp post
            if (y <= 11) return BlockKind::DarkHull;
            if (y == 12) return BlockKind::Lamp;
            return std::nullopt;
        }
        if (y == 5) return (ax == 6 && az == 6) ? BlockKind::Lamp : BlockKind::Vacuum;
        if (y <= 14) return BlockKind::Vacuum;
        return std::nullopt;
    }
    if (x >= 7 && x <= 8 && az <= 1) {  // the walkway
        if (y <= 3) return BlockKind::Basalt;
        if (y == 4) return BlockKind::DarkHull;
        if (y <= 8) return BlockKind::Vacuum;
        return std::nullopt;
    }
    // What remains is x from 9 to 17 with z from -4 to 4, the ground plan of the hut.
    if (x <= 8) return std::nullopt;
    if (x > 17 || az > 4) return std::nullopt;
    // The hut.
    if (y <= 3) return BlockKind::Basalt;
    if (y == 4) return BlockKind::DarkHull;
    if (y <= 8) {
        const bool end_wall = x == 9 || x == 17;
        const bool side_wall = az == 4;
        if (end_wall && side_wall) return BlockKind::DarkHull;
        // The opening is 3 wide and 2 high, at y = 5 and 6, and meets the walkway at x = 8. It has
        // to be tested before the walls, which would fill it in.
        if (x == 9 && az <= 1 && y <= 6) return BlockKind::Vacuum;  // the door
        if (end_wall || side_wall) {
            // A lamp on every third column: on the wall x = 9, z = 3 gives 12 and z = -3 gives 6,
            // both multiples of 3. x + z is at least 5 here, so the remainder is never negative.
            if (y == 6 && (x + z) % 3 == 0) return BlockKind::Lamp;
            return BlockKind::HullPlate;
        }
        if (x == 13 && y == 8 && z == 0) return BlockKind::Lamp;
        return BlockKind::Vacuum;
    }
    if (y == 9) return (x + z) % 2 != 0 ? BlockKind::DarkHull : BlockKind::HullPlate;
    // The space above the roof is cleared except for a post at (16, 3), with its lamp one layer
    // higher.
    if (y == 10) return (x == 16 && z == 3) ? BlockKind::DarkHull : BlockKind::Vacuum;
    if (y == 11) return (x == 16 && z == 3) ? BlockKind::Lamp : BlockKind::Vacuum;
    if (y == 12) return BlockKind::Vacuum;
    return std::nullopt;
}

}  // namespace

// The rows are looked up by the number of a block kind, so their order must follow BlockKind, and
// kBlockKinds has to grow with the table.
const std::array<BlockInfo, kBlockKinds> BLOCKS = {{
    {"Vacuum", {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
    {"Regolith", {0.46f, 0.43f, 0.42f}, 0.0f, 0.35f, 0.1f},
    {"Moon Dust", {0.7f, 0.68f, 0.66f}, 0.0f, 0.2f, 0.06f},
    {"Basalt", {0.22f, 0.21f, 0.25f}, 0.0f, 0.7f, 0.08f},
    {"Ice", {0.62f, 0.84f, 0.96f}, 0.0f, 0.3f, 0.05f},
    {"Frost", {0.9f, 0.95f, 1.0f}, 0.0f, 0.15f, 0.03f},
    {"Iron Ore", {0.62f, 0.38f, 0.26f}, 0.0f, 0.9f, 0.22f},
    {"Gold Ore", {0.92f, 0.74f, 0.28f}, 0.0f, 1.0f, 0.22f},
    {"Void Crystal", {0.76f, 0.66f, 1.0f}, 3.2f, 0.5f, 0.1f},
    {"Star Moss", {0.24f, 0.7f, 0.62f}, 0.0f, 0.2f, 0.1f},
    {"Spore Stalk", {0.5f, 0.34f, 0.62f}, 0.0f, 0.3f, 0.06f},
    {"Glowcap", {0.4f, 0.95f, 0.9f}, 3.0f, 0.15f, 0.05f},
    {"Hull Plate", {0.6f, 0.62f, 0.67f}, 0.0f, 0.8f, 0.02f},
    {"Dark Hull", {0.24f, 0.26f, 0.31f}, 0.0f, 0.8f, 0.02f},
    {"Lamp", {1.0f, 0.8f, 0.52f}, 4.0f, 0.25f, 0.0f},
    {"Core Magma", {1.0f, 0.42f, 0.12f}, 3.5f, 1.2f, 0.18f},
    {"Cobalt Ore", {0.26f, 0.42f, 0.9f}, 0.0f, 1.0f, 0.22f},
}};

// Blends the contributions of the eight corners of the unit cell around p, along x, then y, then
// z. At a whole-number point the result is 0, because only the corner with a zero offset has any
// weight.
float gradient_noise(std::uint32_t seed, Vec3 p) {
    // Floor, not truncation, picks the cell: -0.3 belongs to cell -1 with a fraction of 0.7. The
    // floored values must fit in 32 bits for the casts below.
    const float flx = std::floor(p.x), fly = std::floor(p.y), flz = std::floor(p.z);
    const auto X = static_cast<std::int32_t>(flx);
    const auto Y = static_cast<std::int32_t>(fly);
    const auto Z = static_cast<std::int32_t>(flz);
    const float fx = p.x - flx, fy = p.y - fly, fz = p.z - flz;
    float v[2][2][2];
    for (int c = 0; c < 2; ++c) {
        for (int b = 0; b < 2; ++b) {
            for (int a = 0; a < 2; ++a) {
                // The corner is hashed from its own lattice position, so cells that share a corner
                // get the same gradient and the noise is continuous.
                const std::uint32_t h = hash3(seed, X + a, Y + b, Z + c);
                v[c][b][a] = corner(h, fx - static_cast<float>(a), fy - static_cast<float>(b),
                                    fz - static_cast<float>(c));
            }
        }
    }
    const float u = fade(fx), w = fade(fy), t = fade(fz);
    const float x00 = lerp(v[0][0][0], v[0][0][1], u);
    const float x10 = lerp(v[0][1][0], v[0][1][1], u);
    const float x01 = lerp(v[1][0][0], v[1][0][1], u);
    const float x11 = lerp(v[1][1][0], v[1][1][1], u);
    const float y0 = lerp(x00, x10, w);
    const float y1 = lerp(x01, x11, w);
    return lerp(y0, y1, t);
}

// Adds octaves at 2.03 times the frequency and half the weight of the one before, then divides by
// the sum of the weights: 1 + 0.5 + 0.25 + 0.125 = 1.875 for four. This keeps the range of a
// single octave. A count other than 2 or 3 gives four octaves.
float fbm(int octaves, std::uint32_t seed, Vec3 p) {
    const float m2 = 2.03f * 2.03f;
    const float m3 = m2 * 2.03f;
    // The factor is not a whole number, so the zeros of the octaves do not fall on the same
    // lattice points. Each octave has a seed of its own as well.
    float sum = gradient_noise(seed, p) + 0.5f * gradient_noise(seed + 1013U, scaled(p, 2.03f));
    if (octaves == 2) return sum / 1.5f;
    sum = sum + 0.25f * gradient_noise(seed + 2026U, scaled(p, m2));
    if (octaves == 3) return sum / 1.75f;
    sum = sum + 0.125f * gradient_noise(seed + 3039U, scaled(p, m3));
    return sum / 1.875f;
}

WorldGenerator::WorldGenerator(std::uint32_t seed_, float haven_radius_,
                               std::uint32_t asteroid_count_, float field_radius_)
    : seed(seed_),
      haven_radius(haven_radius_),
      asteroid_count(asteroid_count_),
      field_radius(field_radius_),
      depth(0.75f * haven_radius_) {
    const float h = haven_radius;
    // Everything below draws from this one chain, so the number and order of the draws define the
    // world. Adding, removing or moving one changes all that follows it. Each statement holds at
    // most one draw, which leaves no doubt about their order.
    ChainRng rng{hash32(seed ^ 0x9e3779b9U)};

    const float crater_product = h * 0.22f;
    // Converting a negative float to unsigned is undefined, hence the test. A haven_radius of 60
    // gives 13.2 and so 13 craters.
    const auto crater_count =
        crater_product > 0.0f ? static_cast<std::uint32_t>(crater_product) : 0U;
    for (std::uint32_t i = 0; i < crater_count; ++i) {
        const float theta = rng.draw() * kTau;
        // The distance lies between 0.25 and 0.8 radii, so crater centres stay away from both the
        // middle and the rim.
        const float d = 0.25f * h + rng.draw() * (0.8f * h - 0.25f * h);
        const float radius = 4.0f + 6.0f * rng.draw();
        craters.push_back({std::cos(theta) * d, std::sin(theta) * d, radius});
    }

    const float big_theta = rng.draw() * kTau;
    // This large icy asteroid is there even when asteroid_count is 0. Being first in the list, it
    // also takes part in the spacing test for every later one.
    asteroids.push_back({{2.6f * h * std::cos(big_theta), 28.0f, 2.6f * h * std::sin(big_theta)},
                         22.0f,
                         hash3(seed, 9, 9, 9),
                         AsteroidKind::Icy});

    std::uint32_t j = 1;
    std::uint64_t attempts = 0;
    // Bounds the retries, since a crowded field may have no room left; the list can then end up
    // shorter than asteroid_count. The product is made in 64 bits and cannot overflow.
    const std::uint64_t max_attempts = 40ULL * asteroid_count;
    while (j <= asteroid_count && attempts < max_attempts) {
        float near_min, range, height_min, height_range, radius_range;
        // The first nine lie close to the island and are small, with radii from 4 to 8. The others
        // reach out to field_radius, with radii up to 15.
        if (j < 10) {
            near_min = 1.3f * h;
            range = 1.9f * h - near_min;
            height_min = -12.0f;
            height_range = 34.0f;
            radius_range = 4.0f;
        } else {
            near_min = 1.4f * h;
            // The maximum keeps the range positive when field_radius is small: with h = 60 and a
            // field_radius of 50 it is 96 - 84 = 12.
            range = std::max(field_radius, 1.6f * h) - near_min;
            height_min = -60.0f;
            height_range = 130.0f;
            radius_range = 11.0f;
        }
        const float theta = rng.draw() * kTau;
        // Counted before the rejections below, or a field without room would loop for ever. A
        // rejected candidate has used four draws and an accepted one five, so moving a test above
        // a draw also changes the world.
        attempts += 1;
        const float d = near_min + rng.draw() * range;
        const float x = std::cos(theta) * d;
        const float z = std::sin(theta) * d;
        const float y = height_min + rng.draw() * height_range;
        const float r = 4.0f + rng.draw() * radius_range;

        // The clamp is written out so that a negative radius (low above
        // high) cannot make it undefined.
        const float c = std::min(std::max(y, -0.75f * h), 16.0f);
        // c is the height in the island's span, -0.75h to 16, that is nearest to y. The candidate
        // is refused only if it is near the island both in distance and in height: with r = 4 and
        // y = 40, the gap of 24 exceeds 12 and this test lets it pass.
        if (length3(x, y, z) <= 1.25f * h + r && std::fabs(y - c) <= r + 8.0f) continue;
        // Keeps the column above and below the island free at any height.
        if (std::sqrt(x * x + z * z) <= 1.15f * h + r) continue;
        bool crowded = false;
        for (const Asteroid& e : asteroids) {
            const float between = length3(x - e.center.x, y - e.center.y, z - e.center.z);
            // The factor 1.3 allows for the uneven surface of the earlier asteroid, and 6 more
            // voxels are kept clear. A radius of 10 next to one of 22 needs centres more than 44.6
            // apart.
            if (between <= r + 1.3f * e.radius + 6.0f) {
                crowded = true;
                break;
            }
        }
        if (crowded) continue;

        // The shares are 48% rocky, 20% icy and 18% metallic. The last 14% become geodes only from
        // a radius of 7 up and are rocky below it.
        const float u = rng.draw();
        AsteroidKind kind;
        if (u < 0.48f)
            kind = AsteroidKind::Rocky;
        else if (u < 0.68f)
            kind = AsteroidKind::Icy;
        else if (u < 0.86f)
            kind = AsteroidKind::Metallic;
        else
            kind = r < 7.0f ? AsteroidKind::Rocky : AsteroidKind::Geode;
        // The seed comes from the asteroid's number, not from the attempt, and gives it a shape of
        // its own.
        asteroids.push_back({{x, y, z}, r, hash3(seed, static_cast<std::int32_t>(j), 1, 2), kind});
        j += 1;
    }
}

// This box has to enclose all that the island, plant and outpost stages write, because they are
// skipped outside it. Raising anything above y = 32 means changing the limit here and in the
// bounds of VoxelWorld.
bool WorldGenerator::overlaps_haven(ChunkCoord chunk) const {
    const Box b = box_of(chunk);
    const float h = 1.3f * haven_radius;
    const auto x0 = static_cast<float>(b.x0), y0 = static_cast<float>(b.y0),
               z0 = static_cast<float>(b.z0);
    return x0 <= h && x0 + 16.0f >= -h && z0 <= h && z0 + 16.0f >= -h && y0 <= 32.0f &&
           y0 + 16.0f >= -8.0f - depth;
}

// A false answer promises that the chunk is pure air, and VoxelWorld::load relies on it to skip
// the workers. A true answer promises nothing: generate_chunk may still return null.
bool WorldGenerator::may_contain(ChunkCoord chunk) const {
    if (overlaps_haven(chunk)) return true;
    for (const Asteroid& a : asteroids) {
        if (influence_reaches(a, chunk)) return true;
    }
    return false;
}

std::unique_ptr<VoxelBlock> WorldGenerator::generate_chunk(ChunkCoord chunk) const {
    if (!may_contain(chunk)) return nullptr;
    auto block = std::make_unique<VoxelBlock>();
    block->fill(0);
    bool written = false;
    if (overlaps_haven(chunk)) {
        // The stage is called on the left of the or. With written first, the short circuit would
        // skip each stage after one that wrote something. The plants need the island below them,
        // and the outpost comes last to clear both from its site.
        written = island_stage(chunk, *block) || written;
        written = plants_stage(chunk, *block) || written;
        written = outpost_stage(chunk, *block) || written;
    }
    for (const Asteroid& a : asteroids) {
        if (influence_reaches(a, chunk)) written = asteroid_fill(a, chunk, *block) || written;
    }
    // An untouched block is dropped, since null already stands for a chunk of air.
    if (!written) return nullptr;
    return block;
}

// The noise is sampled by direction alone, so the radius is constant along a ray from the origin
// and the outline closes without a seam. With a haven_radius of 60, a noise value of 0.5 gives 60
// * 1.11 = 66.6.
float WorldGenerator::island_radius(float x, float z) const {
    const float dist = std::sqrt(x * x + z * z);
    float dx = 0.0f, dz = 0.0f;
    // The origin has no direction; without this test the division would give NaN.
    if (dist != 0.0f) {
        dx = x / dist;
        dz = z / dist;
    }
    return haven_radius * (fbm(3, seed ^ 0xc33U, {1.7f * dx, 1.7f * dz, 0.0f}) * 0.22f + 1.0f);
}

// The ground height before the rim is lowered, which island_stage does itself. It depends only on
// x and z, so plants_stage can call it for columns of other chunks and get the same ground.
float WorldGenerator::haven_height(float x, float z) const {
    const float base = fbm(4, seed ^ 0xa11U, {0.018f * x, 0.0f, 0.018f * z}) * 9.0f + 2.0f;
    const float hills = fbm(2, seed ^ 0xb22U, {0.07f * x, 0.0f, 0.07f * z}) * 1.6f;
    float H = base + hills;
    for (const Crater& c : craters) {
        const float t = std::sqrt((x - c.x) * (x - c.x) + (z - c.z) * (z - c.z)) / c.radius;
        if (t < 1.0f) {
            // A parabolic bowl: a crater of radius 8 is 3.6 deep at its centre and rises to 0 at t
            // = 1, where the raised ring begins, also from 0.
            H += -0.45f * c.radius * (1.0f - t * t);
        } else if (t < 1.45f) {
            // The ring climbs until v = 0.25 and then falls to 0 at v = 1. For a radius of 8 its
            // peak is 0.12 * 8 * 0.75 = 0.72.
            const float v = (t - 1.0f) / 0.45f;
            H += 0.12f * c.radius * (1.0f - v) * std::min(4.0f * v, 1.0f);
        }
    }
    // Levels the ground at 4 within 11 voxels of the origin, the height of the outpost's deck, and
    // blends smoothly into the natural height by 20. At 15.5 both a and s are 0.5, halfway between
    // the two.
    const float a = clamp01((std::sqrt(x * x + z * z) - 11.0f) / 9.0f);
    const float s = a * a * (3.0f - 2.0f * a);
    return 4.0f * (1.0f - s) + s * H;
}

// Works column by column: the outline, top, bottom and surface kind depend only on x and z, so
// they are computed once before the loop over y. Sampling at + 0.5 takes voxel centres.
bool WorldGenerator::island_stage(ChunkCoord chunk, VoxelBlock& block) const {
    const Box b = box_of(chunk);
    const std::uint32_t W = seed;
    bool written = false;
    for (int lz = 0; lz < kChunk; ++lz) {
        for (int lx = 0; lx < kChunk; ++lx) {
            const float x = static_cast<float>(b.x0 + lx) + 0.5f;
            const float z = static_cast<float>(b.z0 + lz) + 0.5f;
            const float dist = std::sqrt(x * x + z * z);
            const float R = island_radius(x, z);
            if (dist >= R) continue;
            const float top = haven_height(x, z);
            const BlockKind surface = fbm(2, W ^ 0xe55U, {0.025f * x, 0.0f, 0.025f * z}) > 0.18f
                                          ? BlockKind::StarMoss
                                          : BlockKind::MoonDust;
            const float t = dist / R;
            const float rim = clamp01((t - 0.82f) / 0.18f);
            // From 82% of the radius outwards the ground sinks by up to 7. At t = 0.91 rim is 0.5
            // and the drop 1.75.
            const auto top_y = static_cast<std::int32_t>(std::floor(top - 7.0f * rim * rim));
            const float tt = std::min(t, 1.0f);
            // The underside is a bowl, deepest under the origin and rising to about -2 at the
            // outline. The cap on tt keeps the base of the power from going negative, which would
            // give NaN.
            const float bottom = -depth * std::pow(1.0f - tt * tt, 0.6f) -
                                 6.0f * fbm(3, W ^ 0xd44U, {0.06f * x, 0.0f, 0.06f * z}) - 2.0f;
            for (int ly = 0; ly < kChunk; ++ly) {
                const std::int32_t y = b.y0 + ly;
                const float cy = static_cast<float>(y) + 0.5f;
                if (y > top_y || cy < bottom) continue;
                const std::int32_t below = top_y - y;
                const Vec3 c{x, cy, z};
                // Tunnels run where two independent noise fields are both close to 0, that is
                // where two thin sheets cross. The depth tests leave the top four layers and the
                // lowest three voxels solid. A skipped voxel keeps the 0 the block was filled
                // with.
                if (below >= 4 && cy > bottom + 3.0f) {
                    const Vec3 q = scaled(c, 0.045f);
                    if (std::fabs(gradient_noise(W ^ 0x1c1U, q)) < 0.075f &&
                        std::fabs(gradient_noise(W ^ 0x2c2U, q)) < 0.075f)
                        continue;
                }
                BlockKind kind;
                const float core_y = -0.4f * depth;
                const float to_core = length3(c.x, c.y - core_y, c.z);
                // An uneven ball of about 7 voxels around a point at 0.4 of the depth, y = -18 for
                // a depth of 45. It is tested first, so it replaces soil and ore alike.
                if (to_core < 2.0f * gradient_noise(W ^ 0x3c3U, scaled(c, 0.2f)) + 7.0f) {
                    kind = BlockKind::CoreMagma;
                } else if (y == top_y) {
                    kind = surface;
                } else if (below < 4) {
                    kind = BlockKind::Regolith;
                } else {
                    // Ore becomes more common with depth: f goes from 0.4 four voxels down to 1.5
                    // at fifteen, which lowers the iron threshold from 0.504 to 0.46. Where
                    // several ores match, iron wins over cobalt and cobalt over gold.
                    const float f = std::min(static_cast<float>(below) / 10.0f, 1.5f);
                    if (gradient_noise(W ^ 0xe1U, scaled(c, 0.16f)) > 0.52f - 0.04f * f)
                        kind = BlockKind::IronOre;
                    else if (gradient_noise(W ^ 0xe2U, scaled(c, 0.2f)) > 0.62f - 0.06f * f)
                        kind = BlockKind::CobaltOre;
                    else if (gradient_noise(W ^ 0xe3U, scaled(c, 0.22f)) > 0.68f - 0.07f * f)
                        kind = BlockKind::GoldOre;
                    else
                        kind = BlockKind::Basalt;
                }
                block[voxel_index(lx, ly, lz)] = id(kind);
                written = true;
            }
        }
    }
    return written;
}

// A plant can cross chunk borders. Each chunk derives it anew from the same hash and world
// position, and store keeps only the voxels inside this chunk.
bool WorldGenerator::plants_stage(ChunkCoord chunk, VoxelBlock& block) const {
    const Box b = box_of(chunk);
    const std::uint32_t W = seed;
    bool written = false;
    auto store = [&](std::int32_t x, std::int32_t y, std::int32_t z, BlockKind kind) {
        if (auto i = local_index(chunk, x, y, z)) {
            block[*i] = id(kind);
            written = true;
        }
    };
    // The scan starts outside the chunk because a cap reaches one voxel sideways from its stalk,
    // so a plant rooted next door can still write here.
    for (std::int32_t z = b.z0 - 2; z <= b.z0 + 17; ++z) {
        for (std::int32_t x = b.x0 - 2; x <= b.x0 + 17; ++x) {
            const float u = unit(hash3(W ^ 0xf00dU, x, 0, z));
            // The cheap hash test comes first, so the noise below is computed for few columns.
            if (u > 0.03f) continue;
            const float cx = static_cast<float>(x) + 0.5f;
            const float cz = static_cast<float>(z) + 0.5f;
            const float dist = std::sqrt(cx * cx + cz * cz);
            // Staying within 0.8 of the radius matters for the height: the rim starts to sink at
            // 0.82, and haven_height does not include that drop. Beyond it plants would hang in
            // the air.
            if (dist < 14.0f || dist > 0.8f * island_radius(cx, cz)) continue;
            const auto top = static_cast<std::int32_t>(std::floor(haven_height(cx, cz)));
            // The same noise, scale and threshold that island_stage uses for the surface, so
            // stalks grow on moss and crystals on dust. Both places must change together.
            const float soil = fbm(2, W ^ 0xe55U, {0.025f * cx, 0.0f, 0.025f * cz});
            const std::uint32_t g = hash3(W ^ 0xbeefU, x, 1, z);
            if (soil > 0.18f) {
                if (u >= 0.018f) continue;
                // Stalks are 3 to 6 high. With top = 5 and extra = 1 the stalk fills y = 6 to 9,
                // the 3 x 3 cap lies at 10 and a single voxel tops it at 11.
                const auto extra = static_cast<std::int32_t>(g & 3U);
                for (std::int32_t y = top + 1; y <= top + 3 + extra; ++y)
                    store(x, y, z, BlockKind::SporeStalk);
                for (std::int32_t dz = -1; dz <= 1; ++dz)
                    for (std::int32_t dx = -1; dx <= 1; ++dx)
                        store(x + dx, top + 4 + extra, z + dz, BlockKind::Glowcap);
                store(x, top + 5 + extra, z, BlockKind::Glowcap);
            } else {
                if (u >= 0.006f) continue;
                // Crystals are 2 to 4 high, with two side pieces at the foot.
                const auto extra = static_cast<std::int32_t>(g % 3U);
                for (std::int32_t y = top + 1; y <= top + 2 + extra; ++y)
                    store(x, y, z, BlockKind::VoidCrystal);
                store(x + 1, top + 1, z, BlockKind::VoidCrystal);
                store(x, top + 1, z - 1, BlockKind::VoidCrystal);
            }
        }
    }
    return written;
}

bool WorldGenerator::outpost_stage(ChunkCoord chunk, VoxelBlock& block) const {
    const Box b = box_of(chunk);
    if (b.y0 < 0 || b.y0 > 16 || b.x0 > 20 || b.x0 + 15 < -7 || b.z0 > 7 || b.z0 + 15 < -7)
        return false;
    bool written = false;
    // The ranges are cut to the chunk, so the local indices below stay between 0 and 15.
    for (std::int32_t z = std::max(-7, b.z0); z <= std::min(7, b.z0 + 15); ++z) {
        for (std::int32_t y = std::max(2, b.y0); y <= std::min(16, b.y0 + 15); ++y) {
            for (std::int32_t x = std::max(-7, b.x0); x <= std::min(20, b.x0 + 15); ++x) {
                const std::optional<BlockKind> kind = outpost_voxel(x, y, z);
                if (!kind) continue;
                block[voxel_index(x - b.x0, y - b.y0, z - b.z0)] = id(*kind);
                written = true;
            }
        }
    }
    return written;
}

// Fills the voxels inside a bumpy sphere. R is the surface radius in the voxel's direction and e
// the depth below that surface; the layers of each kind are chosen by e.
bool WorldGenerator::asteroid_fill(const Asteroid& a, ChunkCoord chunk, VoxelBlock& block) const {
    const Box b = box_of(chunk);
    const std::uint32_t s = a.seed;
    const std::uint32_t W = seed;
    const float r = a.radius;
    bool written = false;
    for (int lz = 0; lz < kChunk; ++lz) {
        for (int ly = 0; ly < kChunk; ++ly) {
            for (int lx = 0; lx < kChunk; ++lx) {
                const Vec3 q{static_cast<float>(b.x0 + lx) + 0.5f,
                             static_cast<float>(b.y0 + ly) + 0.5f,
                             static_cast<float>(b.z0 + lz) + 0.5f};
                const Vec3 d = q - a.center;
                const float dist = length3(d.x, d.y, d.z);
                // Saves the noise for voxels far out, and caps the asteroid at the size that
                // influence_reaches assumes, whatever the noise adds.
                if (dist > 1.35f * r) continue;
                // The lower limit avoids a division by zero at the very centre.
                const Vec3 n = d / std::max(dist, 0.0001f);
                const float shape = fbm(3, s, scaled(n, 1.8f));
                const float R =
                    r * (shape * 0.3f + 1.0f + 0.06f * gradient_noise(s ^ 7U, scaled(q, 0.2f)));
                if (dist > R) continue;
                const float e = R - dist;
                std::optional<BlockKind> kind;
                switch (a.kind) {
                    case AsteroidKind::Rocky:
                        // The rocky ore thresholds are those of the island at f = 0.6, for
                        // instance 0.52 - 0.04 * 0.6 = 0.496, in the same noise fields seeded from
                        // the world.
                        if (e < 1.0f)
                            kind = BlockKind::MoonDust;
                        else if (e < 3.0f)
                            kind = BlockKind::Regolith;
                        else if (r > 9.0f && dist < 0.22f * r)
                            kind = BlockKind::CoreMagma;
                        else if (gradient_noise(W ^ 0xe1U, scaled(q, 0.16f)) > 0.496f)
                            kind = BlockKind::IronOre;
                        else if (gradient_noise(W ^ 0xe2U, scaled(q, 0.2f)) > 0.584f)
                            kind = BlockKind::CobaltOre;
                        else if (gradient_noise(W ^ 0xe3U, scaled(q, 0.22f)) > 0.638f)
                            kind = BlockKind::GoldOre;
                        else
                            kind = BlockKind::Basalt;
                        break;
                    case AsteroidKind::Icy:
                        // The icy veins are seeded from the asteroid alone, so each one has a
                        // pattern of its own.
                        if (e < 1.0f)
                            kind = BlockKind::Frost;
                        else if (gradient_noise(s ^ 3U, scaled(q, 0.18f)) > 0.58f)
                            kind = BlockKind::VoidCrystal;
                        else if (gradient_noise(s ^ 4U, scaled(q, 0.1f)) > 0.35f)
                            kind = BlockKind::Regolith;
                        else
                            kind = BlockKind::Ice;
                        break;
                    case AsteroidKind::Metallic: {
                        // Serves both as the iron band and as the filler: iron ore, except where
                        // this noise exceeds 0.15 and basalt takes its place. The band is still
                        // tested first, which keeps cobalt and gold out of it.
                        auto iron = [&] {
                            return gradient_noise(s ^ 5U, scaled(q, 0.25f)) > 0.15f
                                       ? BlockKind::Basalt
                                       : BlockKind::IronOre;
                        };
                        // Mixing both seeds gives each metallic asteroid its own ore fields. The
                        // thresholds are the island's at its richest, f = 1.5: 0.46, 0.53 and
                        // 0.575.
                        const std::uint32_t M = s ^ W;
                        if (e < 1.0f)
                            kind = BlockKind::Regolith;
                        else if (gradient_noise(M ^ 0xe1U, scaled(q, 0.16f)) > 0.46f)
                            kind = iron();
                        else if (gradient_noise(M ^ 0xe2U, scaled(q, 0.2f)) > 0.53f)
                            kind = BlockKind::CobaltOre;
                        else if (gradient_noise(M ^ 0xe3U, scaled(q, 0.22f)) > 0.575f)
                            kind = BlockKind::GoldOre;
                        else
                            kind = iron();
                        break;
                    }
                    case AsteroidKind::Geode:
                        // The shells are regolith, basalt and crystal, the last one patchy between
                        // 3.6 and 4.4. Deeper voxels get no kind, which leaves the geode hollow.
                        if (e < 1.0f)
                            kind = BlockKind::Regolith;
                        else if (e < 2.5f)
                            kind = BlockKind::Basalt;
                        else if (e < 3.6f)
                            kind = BlockKind::VoidCrystal;
                        else if (e < 4.4f && gradient_noise(s ^ 6U, scaled(q, 0.5f)) > 0.2f)
                            kind = BlockKind::VoidCrystal;
                        break;
                }
                // Only geodes get here without a kind; the voxel then keeps what an earlier stage
                // put there.
                if (!kind) continue;
                block[voxel_index(lx, ly, lz)] = id(*kind);
                written = true;
            }
        }
    }
    return written;
}

}  // namespace zuv_voxel
