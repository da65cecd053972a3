#include "zuv_shadow/adjacency.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace zuv_shadow {

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

bool finite(Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A position snapped to the weld grid. Integers, so that lookups never
// compare floats.
using WeldKey = std::array<std::int64_t, 3>;

struct WeldKeyHash {
    std::size_t operator()(const WeldKey& key) const {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::int64_t part : key) {
            h ^= static_cast<std::uint64_t>(part);
            h *= 0x100000001b3ull;
            h ^= h >> 29;
        }
        return static_cast<std::size_t>(h);
    }
};

// Rounds half away from zero and saturates at the ends of the 64-bit range:
// a vertex far from the origin of a small mesh can give a quotient no
// integer holds, and a plain conversion of that would be undefined.
std::int64_t grid_coordinate(float quotient) {
    const float rounded = std::round(quotient);
    if (std::isnan(rounded)) return 0;
    constexpr float kLimit = 9223372036854775808.0f;  // 2^63
    if (rounded >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (rounded < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

class Welder {
  public:
    explicit Welder(float tolerance, std::size_t expected) : tolerance_(tolerance) {
        map_.reserve(expected);
    }

    // The welded index of the position, numbering new grid points in the
    // order they are first met.
    std::uint32_t weld(Vec3 p) {
        const WeldKey key{grid_coordinate(p.x / tolerance_), grid_coordinate(p.y / tolerance_),
                          grid_coordinate(p.z / tolerance_)};
        const auto next = static_cast<std::uint32_t>(map_.size());
        return map_.try_emplace(key, next).first->second;
    }

    std::uint32_t size() const { return static_cast<std::uint32_t>(map_.size()); }

  private:
    float tolerance_;
    std::unordered_map<WeldKey, std::uint32_t, WeldKeyHash> map_;
};

// One face's use of an edge.
struct EdgeUse {
    std::uint32_t face = 0;
    std::uint32_t vertex_a = 0;
    bool forward = false;  // welded index of vertex_a < that of vertex_b
    std::uint32_t vertex_b = 0;
};

struct KeyedUse {
    std::uint64_t key = 0;  // (smaller welded index << 32) | larger
    EdgeUse use;
};

EdgeRecord open_record(const EdgeUse& use) {
    return {use.vertex_a, use.vertex_b, use.face, kNoFace};
}

}  // namespace

std::string to_string(const AdjacencyReport& r) {
    return fmt::format(
        "AdjacencyReport {{ input_triangles: {}, degenerate_triangles: {}, open_edges: {}, "
        "nonmanifold_edges: {}, flipped_pairs: {}, welded_vertices: {} }}",
        r.input_triangles, r.degenerate_triangles, r.open_edges, r.nonmanifold_edges,
        r.flipped_pairs, r.welded_vertices);
}

std::optional<std::array<Vec3, 3>> corner_positions(const Triangle& corners,
                                                    std::span<const Vec3> positions) {
    std::array<Vec3, 3> out;
    for (std::size_t c = 0; c < 3; ++c) {
        if (corners[c] >= positions.size()) return std::nullopt;
        out[c] = positions[corners[c]];
        if (!finite(out[c])) return std::nullopt;
    }
    return out;
}

Adjacency build_adjacency(std::span<const Vec3> positions, std::span<const std::uint32_t> indices) {
    const std::size_t triangle_count = indices.size() / 3;
    Adjacency out;
    out.report.input_triangles = static_cast<std::uint32_t>(triangle_count);
    out.triangles.reserve(triangle_count);
    out.edges.reserve(triangle_count);

    // Bounds over every referenced usable position, the remainder included.
    Vec3 lo{kFloatMax, kFloatMax, kFloatMax};
    Vec3 hi{-kFloatMax, -kFloatMax, -kFloatMax};
    for (std::uint32_t index : indices) {
        if (index >= positions.size()) continue;
        const Vec3 p = positions[index];
        if (!finite(p)) continue;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    if (lo.x > hi.x) {
        out.report.degenerate_triangles = out.report.input_triangles;
        return out;
    }
    out.bounds_min = lo;
    out.bounds_max = hi;

    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    // fmax takes the floor for a NaN extent too.
    const float size = std::fmax(extent, 1e-6f);
    const float tolerance = size * 1e-6f;
    const float area_floor = (size * 1e-7f) * (size * 1e-7f);

    // Triangles, welded beside the input indices they keep.
    Welder welder(tolerance, std::min(positions.size(), triangle_count * 3));
    std::vector<Triangle> welded;
    welded.reserve(triangle_count);
    for (std::size_t t = 0; t < triangle_count; ++t) {
        const Triangle corners{indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
        const auto p = corner_positions(corners, positions);
        if (!p) {
            ++out.report.degenerate_triangles;
            continue;
        }
        // Welded before the tests below, so a dropped triangle's corners
        // still count among the welded vertices.
        const Triangle w{welder.weld((*p)[0]), welder.weld((*p)[1]), welder.weld((*p)[2])};
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) {
            ++out.report.degenerate_triangles;
            continue;
        }
        const Vec3 n = zuv_base::cross((*p)[1] - (*p)[0], (*p)[2] - (*p)[0]);
        if (zuv_base::dot(n, n) <= area_floor) {
            ++out.report.degenerate_triangles;
            continue;
        }
        out.triangles.push_back(corners);
        welded.push_back(w);
    }
    out.report.welded_vertices = welder.size();

    // Edge uses, grouped by welded vertex pair. A stable sort keeps each
    // pair's uses in ascending face order and makes the output independent
    // of any hashing.
    std::vector<KeyedUse> uses;
    uses.reserve(out.triangles.size() * 3);
    for (std::size_t j = 0; j < out.triangles.size(); ++j) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t next = (c + 1) % 3;
            const std::uint32_t i = welded[j][c];
            const std::uint32_t k = welded[j][next];
            const std::uint64_t key = (std::uint64_t{std::min(i, k)} << 32) | std::max(i, k);
            uses.push_back({key,
                            {static_cast<std::uint32_t>(j), out.triangles[j][c], i < k,
                             out.triangles[j][next]}});
        }
    }
    std::stable_sort(uses.begin(), uses.end(),
                     [](const KeyedUse& a, const KeyedUse& b) { return a.key < b.key; });

    for (std::size_t first = 0; first < uses.size();) {
        std::size_t end = first + 1;
        while (end < uses.size() && uses[end].key == uses[first].key) ++end;
        const std::size_t count = end - first;
        const EdgeUse& u0 = uses[first].use;
        if (count == 2 && u0.forward != uses[first + 1].use.forward) {
            out.edges.push_back({u0.vertex_a, u0.vertex_b, u0.face, uses[first + 1].use.face});
        } else {
            for (std::size_t u = first; u < end; ++u) out.edges.push_back(open_record(uses[u].use));
            out.report.open_edges += static_cast<std::uint32_t>(count);
            if (count == 2) ++out.report.flipped_pairs;
            if (count > 2) out.report.nonmanifold_edges += static_cast<std::uint32_t>(count - 2);
        }
        first = end;
    }
    return out;
}

std::vector<std::uint32_t> grid_triangles(std::uint32_t resolution, std::uint32_t step) {
    std::vector<std::uint32_t> out;
    if (resolution <= 1) return out;
    const std::uint64_t d = step < 2 ? 1 : step;

    // 64-bit steps: a step near the top of the u32 range must not wrap.
    std::vector<std::uint32_t> lines;
    for (std::uint64_t v = 0; v < resolution; v += d)
        lines.push_back(static_cast<std::uint32_t>(v));
    if (lines.back() != resolution - 1) lines.push_back(resolution - 1);

    const std::size_t cells = lines.size() - 1;
    out.reserve(cells * cells * 6);
    const std::uint32_t r = resolution;
    for (std::size_t row = 0; row + 1 < lines.size(); ++row) {
        const std::uint32_t r0 = lines[row] * r;
        const std::uint32_t r1 = lines[row + 1] * r;
        for (std::size_t col = 0; col + 1 < lines.size(); ++col) {
            const std::uint32_t c0 = lines[col];
            const std::uint32_t c1 = lines[col + 1];
            out.insert(out.end(), {r0 + c0, r1 + c0, r0 + c1, r0 + c1, r1 + c0, r1 + c1});
        }
    }
    return out;
}

}  // namespace zuv_shadow
