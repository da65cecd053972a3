#pragma once
// Edge adjacency of shadow-casting meshes: the triangles worth extruding and,
// for every edge, the one or two faces that share it. The shadow compute
// shader finds silhouettes from these lists (an edge between a lit and an
// unlit face, or an open edge of a lit face) and extrudes them away from the
// light.
//
// Every index in the results is one of the caller's own vertex indices, so
// the GPU reads positions straight from the caller's vertex buffer. Vertices
// are welded by position only to decide which edges are shared: a mesh whose
// seams duplicate vertices (for normals or texture coordinates) is still
// closed.
//
// The shadow caster cache calls build_adjacency for every shadow-casting
// mesh and grid_triangles to index a terrain's height-field first. Where the
// cache speaks of build_caster_adjacency and terrain_grid_triangles it means
// these two functions; there is no other implementation.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/math.hpp"

namespace zuv_shadow {

using zuv_base::Vec3;

// The second face of an open edge record; the shader tests the same value.
inline constexpr std::uint32_t kNoFace = 0xFFFFFFFFu;

// One edge as the shader reads it: one vec4<u32>.
struct EdgeRecord {
    std::uint32_t vertex_a = 0;      // first vertex, in the winding of face_a
    std::uint32_t vertex_b = 0;      // second vertex, in the winding of face_a
    std::uint32_t face_a = 0;        // index into Adjacency::triangles
    std::uint32_t face_b = kNoFace;  // the other face of a paired edge, or kNoFace
    bool operator==(const EdgeRecord&) const = default;
};
static_assert(sizeof(EdgeRecord) == 16);

struct AdjacencyReport {
    std::uint32_t input_triangles = 0;       // index count / 3, rounded down
    std::uint32_t degenerate_triangles = 0;  // input triangles dropped
    std::uint32_t open_edges = 0;            // records written with kNoFace
    std::uint32_t nonmanifold_edges = 0;     // sum of (uses - 2) over edges with more than two uses
    std::uint32_t flipped_pairs = 0;         // two-use edges whose faces run them the same way
    std::uint32_t welded_vertices = 0;       // distinct vertex positions after welding
    bool operator==(const AdjacencyReport&) const = default;
};

// "AdjacencyReport { input_triangles: 2, degenerate_triangles: 2, open_edges:
// 0, nonmanifold_edges: 0, flipped_pairs: 0, welded_vertices: 0 }", the form
// the caster cache puts in its log lines. fmt's "{}" gives the same text.
std::string to_string(const AdjacencyReport& report);

using Triangle = std::array<std::uint32_t, 3>;

struct Adjacency {
    // The accepted triangles in input order, each with its input indices.
    std::vector<Triangle> triangles;
    // One record per paired edge and one per use of every other edge, in
    // ascending order of the edge's welded vertex pair.
    std::vector<EdgeRecord> edges;
    AdjacencyReport report;
    // Bounds of the finite positions that in-range indices reference;
    // (0, 0, 0) both when there is none.
    Vec3 bounds_min{};
    Vec3 bounds_max{};
    bool operator==(const Adjacency&) const = default;
};

// The three corner positions of a triangle, or none when an index is not
// below the number of positions or a corner has an infinite or NaN component.
std::optional<std::array<Vec3, 3>> corner_positions(const Triangle& corners,
                                                    std::span<const Vec3> positions);

// Builds the adjacency of a triangle list: every three consecutive indices
// form a triangle; a remainder of one or two indices forms none but still
// counts for the bounds. Triangles with an out-of-range index or a
// non-finite corner, with two corners on one welded vertex, or with (almost)
// no area are dropped and counted in degenerate_triangles.
//
// Welding snaps positions to a grid whose spacing is 1e-6 of the largest side
// of the bounds. An edge is paired only when exactly two faces share it and
// run it in opposite directions; every other use of an edge becomes an open
// record in its own face's winding, which the shader treats as a silhouette
// whenever that face is lit.
Adjacency build_adjacency(std::span<const Vec3> positions, std::span<const std::uint32_t> indices);

// The triangle list of a square height-field grid of resolution x resolution
// vertices, numbered row by row (vertex (row, col) is row * resolution +
// col), sampled every `step` rows and columns (a step below 2 counts as 1)
// with the last row and column always included. Two triangles per sampled
// cell, rows outer and columns inner. Empty when resolution <= 1.
std::vector<std::uint32_t> grid_triangles(std::uint32_t resolution, std::uint32_t step);

}  // namespace zuv_shadow

template <>
struct fmt::formatter<zuv_shadow::AdjacencyReport> : fmt::formatter<std::string_view> {
    auto format(const zuv_shadow::AdjacencyReport& report, fmt::format_context& ctx) const {
        return fmt::format_to(ctx.out(), "{}", zuv_shadow::to_string(report));
    }
};
