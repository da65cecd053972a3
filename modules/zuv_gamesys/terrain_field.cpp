#include "zuv_gamesys/terrain_field.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zuv_gamesys::terrain {

namespace {

using zuv_base::Vec3;

struct Grid {
    std::uint32_t n;
    float spacing;
    float half;
};

Grid grid_of(const Terrain& t) {
    return {t.resolution, t.size / static_cast<float>(t.resolution - 1), t.size / 2.0f};
}

float point_height(const Terrain& t, std::uint32_t row, std::uint32_t column) {
    return t.heights[std::size_t{row} * t.resolution + column];
}

// Bilinear interpolation at grid coordinates already known to lie in
// [0, n - 1] on both axes.
float sample_grid(const Terrain& t, float gx, float gz) {
    const std::uint32_t last = t.resolution - 1;
    const float fc0 = std::floor(gx);
    const float fr0 = std::floor(gz);
    const auto c0 = static_cast<std::uint32_t>(fc0);
    const auto r0 = static_cast<std::uint32_t>(fr0);
    const std::uint32_t c = std::min(c0, last);
    const std::uint32_t c1 = std::min(c0 + 1, last);
    const std::uint32_t r = std::min(r0, last);
    const std::uint32_t r1 = std::min(r0 + 1, last);
    const float fx = gx - fc0;
    const float fz = gz - fr0;
    const float h00 = point_height(t, r, c);
    const float h01 = point_height(t, r, c1);
    const float h10 = point_height(t, r1, c);
    const float h11 = point_height(t, r1, c1);
    const float a = h00 + fx * (h01 - h00);
    const float b = h10 + fx * (h11 - h10);
    return a + fz * (b - a);
}

// Clamps a grid coordinate into [0, last]; a NaN becomes 0.
float clamp_grid(float g, float last) {
    if (!(g >= 0.0f)) return 0.0f;
    return g > last ? last : g;
}

// How far (in grid cells) a ray sample may stray past an edge and still be
// read as lying on it. Points between the clipped entry and exit are inside
// the bounds exactly; computed in f32 they can land a few rounding steps
// outside, which must not turn a ray entering through a side into a miss.
constexpr float kEdgeTolerance = 1e-3f;

// The height under (x, z) for the ray march: as height_at, but a point
// within the tolerance outside an edge reads the edge.
std::optional<float> ray_height(const Terrain& terrain, float x, float z) {
    const Grid g = grid_of(terrain);
    const float gx = (x + g.half) / g.spacing;
    const float gz = (z + g.half) / g.spacing;
    const auto last = static_cast<float>(g.n - 1);
    const float lo = -kEdgeTolerance;
    const float hi = last + kEdgeTolerance;
    if (!(gx >= lo && gx <= hi && gz >= lo && gz <= hi)) return std::nullopt;
    return sample_grid(terrain, clamp_grid(gx, last), clamp_grid(gz, last));
}

struct Ray {
    Vec3 o;
    Vec3 d;
    Vec3 at(float t) const { return {o.x + d.x * t, o.y + d.y * t, o.z + d.z * t}; }
};

}  // namespace

void normalize_terrain(Terrain& terrain) {
    terrain.resolution =
        std::clamp(terrain.resolution, kMinTerrainResolution, kMaxTerrainResolution);
    terrain.heights.resize(std::size_t{terrain.resolution} * terrain.resolution, 0.0f);
    if (!(terrain.size >= kMinTerrainSize)) terrain.size = kMinTerrainSize;
}

std::optional<float> height_at(const Terrain& terrain, float x, float z) {
    const Grid g = grid_of(terrain);
    const float gx = (x + g.half) / g.spacing;
    const float gz = (z + g.half) / g.spacing;
    const auto last = static_cast<float>(g.n - 1);
    // Written so that NaN falls outside.
    if (!(gx >= 0.0f && gx <= last && gz >= 0.0f && gz <= last)) return std::nullopt;
    return sample_grid(terrain, gx, gz);
}

std::optional<float> raycast(const Terrain& terrain, Vec3 origin, Vec3 direction,
                             float max_distance) {
    const float inv_length = 1.0f / zuv_base::length(direction);
    if (!(std::isfinite(inv_length) && inv_length > 0.0f)) return std::nullopt;
    if (terrain.heights.empty()) return std::nullopt;
    const Ray ray{origin, direction * inv_length};
    const Grid g = grid_of(terrain);

    const auto [lowest, highest] =
        std::minmax_element(terrain.heights.begin(), terrain.heights.end());
    const float low[3] = {-g.half, *lowest - 0.01f, -g.half};
    const float high[3] = {g.half, *highest + 0.01f, g.half};
    const float o[3] = {ray.o.x, ray.o.y, ray.o.z};
    const float d[3] = {ray.d.x, ray.d.y, ray.d.z};

    float t_min = 0.0f;
    float t_max = max_distance;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-8f) {
            if (!(o[axis] >= low[axis] && o[axis] <= high[axis])) return std::nullopt;
            continue;
        }
        const float t1 = (low[axis] - o[axis]) / d[axis];
        const float t2 = (high[axis] - o[axis]) / d[axis];
        t_min = std::max(t_min, std::min(t1, t2));
        t_max = std::min(t_max, std::max(t1, t2));
    }
    if (t_max < t_min) return std::nullopt;

    // Entering below the surface (from underneath, or through a side of the
    // bounds) is a hit right there.
    const Vec3 entry = ray.at(t_min);
    const auto entry_height = ray_height(terrain, entry.x, entry.z);
    if (!entry_height) return std::nullopt;
    if (entry.y < *entry_height) return t_min;

    const float step = std::max(g.spacing / 2.0f, 0.001f);
    while (t_min < t_max) {
        float t = std::min(t_min + step, t_max);
        // Far along a long ray the step can vanish in rounding; move on by at
        // least one representable value so the march always ends.
        if (!(t > t_min)) t = std::nextafter(t_min, t_max);
        const Vec3 p = ray.at(t);
        const auto h = ray_height(terrain, p.x, p.z);
        if (!h) return std::nullopt;
        if (p.y - *h <= 0.0f) {
            float lo = t_min;
            float hi = t;
            for (int i = 0; i < 16; ++i) {
                const float mid = (lo + hi) / 2.0f;
                const Vec3 q = ray.at(mid);
                const auto hm = ray_height(terrain, q.x, q.z);
                if (hm && q.y > *hm) {
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
            return (lo + hi) / 2.0f;
        }
        t_min = t;
    }
    return std::nullopt;
}

void set_resolution(Terrain& terrain, std::uint32_t resolution) {
    const std::uint32_t m = std::clamp(resolution, kMinTerrainResolution, kMaxTerrainResolution);
    if (m == terrain.resolution) return;
    const Grid old = grid_of(terrain);
    const float spacing = terrain.size / static_cast<float>(m - 1);
    const auto last = static_cast<float>(old.n - 1);
    std::vector<float> heights(std::size_t{m} * m, 0.0f);
    for (std::uint32_t r = 0; r < m; ++r) {
        for (std::uint32_t c = 0; c < m; ++c) {
            const float x = static_cast<float>(c) * spacing - old.half;
            const float z = static_cast<float>(r) * spacing - old.half;
            // Every new point lies within the old extent; only rounding can
            // put the far edge a hair outside, which must not zero that edge.
            const float gx = clamp_grid((x + old.half) / old.spacing, last);
            const float gz = clamp_grid((z + old.half) / old.spacing, last);
            heights[std::size_t{r} * m + c] = sample_grid(terrain, gx, gz);
        }
    }
    terrain.heights = std::move(heights);
    terrain.resolution = m;
}

}  // namespace zuv_gamesys::terrain
