/*
 * Fills a terrain's square height grid from hashed noise and reshapes it with a round brush.
 * generate_heights sums six octaves of value_noise, each a blend of four lattice hashes, and
 * stores the shaped result; sculpt changes the heights under the brush in place. Both address row
 * r and column c as r * resolution + c. No state is kept between calls, so equal arguments on an
 * equal terrain give equal heights.
 */
#include "zuv_gamesys/editor/terrain_edit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace zuv_gamesys::terrain {

namespace {

// floor(v) as a signed 32-bit lattice coordinate, saturating (NaN gives 0)
// so that far-off offsets stay defined.
std::int32_t lattice_floor(float v) {
    const float f = std::floor(v);
    if (!(f == f)) return 0;
    // 2^31 is exact as a float but one above the int32 maximum, hence >= here; -2^31 itself fits,
    // hence the strict test below. Casting a float outside the range would be undefined behaviour.
    if (f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (f < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

float lattice(std::uint32_t c, std::uint32_t r, std::uint32_t key) {
    std::uint32_t v = (c * 0x8DA6B343u) ^ (r * 0xD8163841u) ^ key;
    v = v ^ (v >> 13);
    v = v * 0x5BD1E995u;
    // The mask leaves 24 bits and v >> 15 has at most 17, so the xor never exceeds 16777215 and
    // the quotient stays within 0..1.
    v = (v & 0x00FFFFFFu) ^ (v >> 15);
    return static_cast<float>(v) / 16777215.0f;
}

}  // namespace

float value_noise(float a, float b, std::uint32_t key) {
    const std::int32_t ca = lattice_floor(a);
    const std::int32_t cb = lattice_floor(b);
    const float fa = a - std::floor(a);
    const float fb = b - std::floor(b);
    // Lattice neighbours wrap like the hash does.
    const auto c0 = static_cast<std::uint32_t>(ca);
    const auto r0 = static_cast<std::uint32_t>(cb);
    const std::uint32_t c1 = c0 + 1u;
    const std::uint32_t r1 = r0 + 1u;
    // Easing the fraction makes the slope zero at lattice lines, so adjoining cells join without a
    // crease: a = 2.25 gives fa = 0.25 and sa = 0.0625 * 2.5 = 0.15625.
    const float sa = fa * fa * (3.0f - 2.0f * fa);
    const float sb = fb * fb * (3.0f - 2.0f * fb);
    const float l00 = lattice(c0, r0, key);
    const float l10 = lattice(c1, r0, key);
    const float l01 = lattice(c0, r1, key);
    const float l11 = lattice(c1, r1, key);
    const float near = l00 + (l10 - l00) * sa;
    const float far = l01 + (l11 - l01) * sa;
    return near + (far - near) * sb;
}

void generate_heights(Terrain& terrain, std::uint32_t seed, float height, float roughness,
                      float offset_x, float offset_z) {
    const std::uint32_t n = terrain.resolution;
    if (n == 0) return;
    const float size = terrain.size;
    const float spacing = size / static_cast<float>(n - 1);
    // The first octave spans 3 lattice cells at size 64 and 6 at size 256, growing with the square
    // root of the size. Terrains of different size therefore sample different noise along a shared
    // edge.
    const float base_frequency = (3.0f / std::max(size, 1.0f)) * std::sqrt(size * 0.015625f);
    const float persistence = 0.3f * std::clamp(roughness, 0.0f, 1.0f) + 0.35f;
    const std::uint32_t first_key = seed * 0xCB1AB31Fu;

    terrain.heights.resize(std::size_t{n} * n, 0.0f);
    for (std::uint32_t r = 0; r < n; ++r) {
        for (std::uint32_t c = 0; c < n; ++c) {
            const float u = offset_x + static_cast<float>(c) * spacing;
            const float v = offset_z + static_cast<float>(r) * spacing;
            float amplitude = 1.0f;
            float frequency = base_frequency;
            std::uint32_t key = first_key;
            float total = 0.0f;
            float weight = 0.0f;
            for (int octave = 0; octave < 6; ++octave) {
                total = total + amplitude * value_noise(u * frequency, v * frequency, key);
                weight = weight + amplitude;
                amplitude = amplitude * persistence;
                frequency = frequency * 2.0f;
                // A new key gives the next octave its own lattice values instead of a finer copy
                // of the same pattern.
                key = key + 0xBEEADBF1u;
            }
            // Dividing by the summed amplitudes keeps m within 0..1 whatever the persistence.
            const float m = total / weight;
            // m = 0.25 gives -0.05 and becomes flat ground, m = 0.5 gives 0.25 and m = 1 gives
            // 1.45, so peaks can rise above `height`.
            float e = 1.6f * m * m - 0.15f;
            if (e < 0.0f) e = 0.0f;
            terrain.heights[std::size_t{r} * n + c] = height * e;
        }
    }
}

void sculpt(Terrain& terrain, SculptMode mode, float center_x, float center_z, float radius,
            float strength, float target) {
    const std::uint32_t n = terrain.resolution;
    if (n < 2) return;
    const float s = terrain.size / static_cast<float>(n - 1);
    const float half = terrain.size / 2.0f;
    // Written so that a NaN radius falls back to one spacing.
    const float R = radius > s ? radius : s;
    const auto last = static_cast<float>(n - 1);

    // Node box around the brush, rounded outwards and cut to the grid. With resolution 5 and size
    // 8 the spacing is 2, so center_x = 1 and R = 2 give columns floor(1.5) = 1 to ceil(3.5) = 4.
    const float c_lo = std::max(std::floor((half + center_x - R) / s), 0.0f);
    const float c_hi = std::min(std::ceil((half + center_x + R) / s), last);
    const float r_lo = std::max(std::floor((half + center_z - R) / s), 0.0f);
    const float r_hi = std::min(std::ceil((half + center_z + R) / s), last);
    // A brush wholly off the grid gives an empty range. A NaN centre passes through max and min,
    // being their first argument, and also stops here, before the casts to unsigned.
    if (!(c_lo <= c_hi && r_lo <= r_hi)) return;
    const auto c_min = static_cast<std::uint32_t>(c_lo);
    const auto c_max = static_cast<std::uint32_t>(c_hi);
    const auto r_min = static_cast<std::uint32_t>(r_lo);
    const auto r_max = static_cast<std::uint32_t>(r_hi);

    // Smooth reads the neighbours as they were before this dab.
    std::vector<float> before;
    // The other modes read just the height they change, so they skip this copy and leave `before`
    // empty; old_height is valid in Smooth alone.
    if (mode == SculptMode::Smooth) before = terrain.heights;
    const auto old_height = [&](std::uint32_t r, std::uint32_t c) {
        return before[std::size_t{r} * n + c];
    };

    for (std::uint32_t r = r_min; r <= r_max; ++r) {
        for (std::uint32_t c = c_min; c <= c_max; ++c) {
            const float dx = static_cast<float>(c) * s - half - center_x;
            const float dz = static_cast<float>(r) * s - half - center_z;
            const float d = std::sqrt(dx * dx + dz * dz) / R;
            // Skips the corners of the box, which lie outside the circle.
            if (!(d < 1.0f)) continue;
            const float t = 1.0f - d;
            const float w = t * t * (3.0f - 2.0f * t);
            float& h = terrain.heights[std::size_t{r} * n + c];
            switch (mode) {
                case SculptMode::Raise:
                    h = h + strength * w;
                    break;
                case SculptMode::Lower:
                    h = h - strength * w;
                    break;
                case SculptMode::Flatten: {
                    // The clamp prevents overshooting the target and makes a negative strength do
                    // nothing, whereas in Raise it would dig. With h = 2, target = 10 and q = 0.25
                    // the new height is 4.
                    const float q = std::clamp(strength * w, 0.0f, 1.0f);
                    h = h + q * (target - h);
                    break;
                }
                case SculptMode::Smooth: {
                    // At the border a missing neighbour is replaced by the node itself, so a
                    // corner's own old height makes up half of its average. Testing for 0 first
                    // keeps c - 1 from wrapping.
                    const std::uint32_t left = c == 0 ? 0 : c - 1;
                    const std::uint32_t right = std::min(c + 1, n - 1);
                    const std::uint32_t up = r == 0 ? 0 : r - 1;
                    const std::uint32_t down = std::min(r + 1, n - 1);
                    float sum = old_height(r, left);
                    sum = sum + old_height(r, right);
                    sum = sum + old_height(up, c);
                    sum = sum + old_height(down, c);
                    const float avg = 0.25f * sum;
                    const float q = std::clamp(strength * w, 0.0f, 1.0f);
                    h = h + q * (avg - h);
                    break;
                }
            }
        }
    }
}

}  // namespace zuv_gamesys::terrain
