/*
 * Converts terrains to and from their scene file form and computes the fingerprint that tells
 * users when to rebuild. One field table drives reading and writing, with heights rounded only on
 * the way out. The reader for optional terrains wraps the plain one to handle null and to avoid
 * building a default grid that the file would replace.
 */
#include "zuv_gamesys/terrain.hpp"

#include <bit>
#include <cmath>

#include "zuv_json/record.hpp"

namespace zuv_gamesys::terrain {

namespace {

// Returned as 64 bits so that callers can shift the pattern left by 20 or 32 without losing any of
// it.
std::uint64_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

void write_rounded_heights(zuv_json::Writer& out, const std::vector<float>& heights) {
    out.begin_array();
    for (const float h : heights) {
        out.f32(rounded_height(h));
    }
    out.end_array();
}

const zuv_json::Record<Terrain>& terrain_record() {
    static const auto record =
        zuv_json::Record<Terrain>("the `terrain` component")
            .field("size", &Terrain::size)
            .field("resolution", &Terrain::resolution)
            .field(
                "heights", &Terrain::heights,
                [](zuv_json::Reader& in, std::vector<float>& v) { return zuv_json::read(in, v); },
                write_rounded_heights)
            .field("sand", &Terrain::sand)
            .field("grass", &Terrain::grass)
            .field("rock", &Terrain::rock)
            .field("snow", &Terrain::snow)
            .field("sand_height", &Terrain::sand_height)
            .field("snow_height", &Terrain::snow_height)
            .field("collide", &Terrain::collide);
    return record;
}

}  // namespace

float rounded_height(float h) {
    const float scaled = h * 1000.0f;
    // A height so large that h * 1000 overflows has no fraction left to
    // round; it is written as it stands, since the overflowed form would be
    // written null and the file would no longer load.
    if (!std::isfinite(scaled)) {
        return h;
    }
    // For example 1.23456 scales to about 1234.56, rounds to 1235 and gives 1.235.
    return std::round(scaled) / 1000.0f;
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, Terrain& out) {
    return terrain_record().read(in, out);
}
zuv_base::Result<void> read_json(zuv_json::Reader& in, std::optional<Terrain>& out) {
    auto t = in.peek();
    if (!t) return std::unexpected(std::move(t.error()));
    if (*t == zuv_json::Token::Null) {
        out.reset();
        return in.read_null();
    }
    if (out) return read_json(in, *out);
    static const std::uint64_t heights_bit = std::uint64_t{1}
                                             << terrain_record().index_of("heights");
    // Starting with empty heights skips filling the default 129 x 129 grid, 16641 floats; the
    // other members keep their defaults.
    out.emplace(Terrain{.heights = {}});
    std::uint64_t given = 0;
    if (auto r = terrain_record().read(in, *out, given); !r) return r;
    // Tests whether the key was given, not whether the vector is empty, so an explicit empty
    // "heights" array stays empty and only a missing key gets the default grid.
    if (!(given & heights_bit)) out->heights = Terrain{}.heights;
    return {};
}

void write_json(zuv_json::Writer& out, const Terrain& value) {
    terrain_record().write(out, value);
}

std::uint64_t Terrain::content_hash() const {
    // FNV-1a over 32-bit words, u64 wrapping arithmetic.
    constexpr std::uint64_t prime = 0x100000001b3ull;
    // The size pattern fills the upper 32 bits and the resolution the lower 32, so neither
    // overlaps the other.
    std::uint64_t h = 0xcbf29ce484222325ull ^ ((bits(size) << 32) | resolution);
    for (const float height : heights) {
        // Hashes the full height in memory, so an edit too small to survive rounding in the file
        // still changes the fingerprint.
        h = (h ^ bits(height)) * prime;
    }
    for (const Vec4& colour : {sand, grass, rock, snow}) {
        for (const float word : {colour.x, colour.y, colour.z, colour.w}) {
            h = (h ^ bits(word)) * prime;
        }
    }
    // The shift keeps the two limits from cancelling when they are equal, and makes swapping them
    // count as a change.
    h = h ^ bits(sand_height) ^ (bits(snow_height) << 20);
    return h * 31;
}

}  // namespace zuv_gamesys::terrain
