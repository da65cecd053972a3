/*
 * Checks how an indexed triangle list turns into edge records, a report of counts and a bounding
 * box. Hand-worked meshes go through build_adjacency and the results are compared with known
 * values; corner_positions and grid_triangles are tested alone, and one test feeds a grid straight
 * into the builder. Vertices are matched by position rather than by index, so a mesh with copied
 * vertices has to give the same counts as one that shares them.
 */
#include "zuv_shadow/adjacency.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuv_shadow {

// gtest finds this printer by argument-dependent lookup, so it has to stay in zuv_shadow itself:
// that lookup does not enter the unnamed namespace below. Printing the sentinel as a word makes
// open records stand out in a failed comparison.
void PrintTo(const EdgeRecord& e, std::ostream* os) {
    *os << "{" << e.vertex_a << ", " << e.vertex_b << ", " << e.face_a << ", "
        << (e.face_b == kNoFace ? std::string("NO_FACE") : std::to_string(e.face_b)) << "}";
}

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A unit cube, 8 corners, outward-facing counter-clockwise triangles.
std::vector<Vec3> cube_corners() {
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}
// Quads (a, b, c, d) in counter-clockwise order seen from outside.
const std::vector<std::array<std::uint32_t, 4>> CUBE_FACES{
    {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};

std::vector<std::uint32_t> cube_shared_indices() {
    std::vector<std::uint32_t> out;
    // Both halves keep the quad's winding. The first crosses the diagonal from c to a and the
    // second from a to c, so it pairs up like a real cube edge.
    for (const auto& f : CUBE_FACES) out.insert(out.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return out;
}

// The same cube with four vertices of its own per face, as a mesh with
// per-face normals stores it: nothing is shared by index.
void cube_split(std::vector<Vec3>& positions, std::vector<std::uint32_t>& indices) {
    const std::vector<Vec3> corners = cube_corners();
    for (const auto& f : CUBE_FACES) {
        // Read before the four pushes, because it numbers the first of them: the second face gets
        // base 4 and indices 4, 5, 6, 4, 6, 7.
        const auto base = static_cast<std::uint32_t>(positions.size());
        for (std::uint32_t corner : f) positions.push_back(corners[corner]);
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

// A closed mesh: every edge record is paired, and each record's vertices
// run one way in face_a and the other way in face_b (compared by position,
// since indices need not be shared).
void expect_closed(const Adjacency& adj, std::span<const Vec3> positions) {
    for (const EdgeRecord& e : adj.edges) {
        // Fatal, because the sentinel must not reach the face lookup below. It leaves only this
        // helper, so the calling test goes on with its next mesh.
        ASSERT_NE(e.face_b, kNoFace);
        auto runs = [&](std::uint32_t face, Vec3 from, Vec3 to) {
            const Triangle& t = adj.triangles.at(face);
            for (int c = 0; c < 3; ++c) {
                if (positions[t[c]] == from && positions[t[(c + 1) % 3]] == to) return true;
            }
            return false;
        };
        EXPECT_TRUE(runs(e.face_a, positions[e.vertex_a], positions[e.vertex_b]));
        EXPECT_TRUE(runs(e.face_b, positions[e.vertex_b], positions[e.vertex_a]));
    }
}

TEST(BuildAdjacency, CubeEveryEdgeHasTwoFaces) {
    struct Case {
        std::string name;
        std::vector<Vec3> positions;
        std::vector<std::uint32_t> indices;
    };
    std::vector<Case> cases{{"shared corners", cube_corners(), cube_shared_indices()},
                            {"split faces", {}, {}}};
    cube_split(cases[1].positions, cases[1].indices);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Adjacency adj = build_adjacency(c.positions, c.indices);
        // 12 cube edges and 6 face diagonals.
        EXPECT_EQ(adj.edges.size(), 18u);
        EXPECT_EQ(adj.triangles.size(), 12u);
        // The last number is 8 for both meshes: the split cube's 24 positions weld down to the 8
        // corners. Without welding, the four sides of each split face would stay open.
        EXPECT_EQ(adj.report, (AdjacencyReport{12, 0, 0, 0, 0, 8}));
        EXPECT_EQ(adj.bounds_min, (Vec3{0, 0, 0}));
        EXPECT_EQ(adj.bounds_max, (Vec3{1, 1, 1}));
        expect_closed(adj, c.positions);
    }
}

TEST(BuildAdjacency, ReportsAndRecordsOfSmallMeshes) {
    // Lies away from the other corners, so the welded count tells whether a dropped triangle's
    // corners were still counted: 4 if they were, 3 if not.
    const Vec3 far_corner{0.5f, 0.5f, 1.0f};
    struct Case {
        std::string name;
        std::vector<Vec3> positions;
        std::vector<std::uint32_t> indices;
        AdjacencyReport report;
        std::vector<EdgeRecord> edges;  // checked when not empty
    };
    const std::vector<Vec3> quad{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Records are sorted by welded vertex pair, yet each keeps its first face's direction and
    // original indices: in the lone triangle, side 2 to 0 is pair (0, 2) and comes before 1 to 2,
    // but is stored as {2, 0}. Open edges count uses, not places: two triangles that both run 0 to
    // 1 give one flipped pair and six open edges. The sliver has base 1000 and height 5e-8, an
    // area of 2.5e-5, and is dropped although its corners weld to separate keys.
    const std::vector<Case> cases{
        {"one triangle: three open records in welded pair order",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {0, 1, 2},
         {1, 0, 3, 0, 0, 3},
         {{0, 1, 0, kNoFace}, {2, 0, 0, kNoFace}, {1, 2, 0, kNoFace}}},
        {"open quad: a paired diagonal and four boundary edges",
         quad,
         {0, 1, 2, 0, 2, 3},
         {2, 0, 4, 0, 0, 4},
         {{0, 1, 0, kNoFace},
          {2, 0, 0, 1},
          {3, 0, 1, kNoFace},
          {1, 2, 0, kNoFace},
          {2, 3, 1, kNoFace}}},
        {"shared edge through copied positions, records in the first face's winding",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 0}},
         {0, 1, 2, 4, 5, 3},
         {2, 0, 4, 0, 0, 4},
         {{0, 1, 0, kNoFace},
          {2, 0, 0, 1},
          {3, 4, 1, kNoFace},
          {1, 2, 0, kNoFace},
          {5, 3, 1, kNoFace}}},
        {"same winding on both sides of an edge: two open records",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}},
         {0, 1, 2, 0, 1, 3},
         {2, 0, 6, 0, 1, 4},
         {{0, 1, 0, kNoFace},
          {0, 1, 1, kNoFace},
          {2, 0, 0, kNoFace},
          {3, 0, 1, kNoFace},
          {1, 2, 0, kNoFace},
          {1, 3, 1, kNoFace}}},
        {"edge of three faces: one open record per use",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}},
         {0, 1, 2, 1, 0, 3, 0, 1, 4},
         {3, 0, 9, 1, 0, 5},
         {{0, 1, 0, kNoFace},
          {1, 0, 1, kNoFace},
          {0, 1, 2, kNoFace},
          {2, 0, 0, kNoFace},
          {0, 3, 1, kNoFace},
          {4, 0, 2, kNoFace},
          {1, 2, 0, kNoFace},
          {3, 1, 1, kNoFace},
          {1, 4, 2, kNoFace}}},
        {"two corners on one weld key: dropped, its keys still welded",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, far_corner, {0.5f, 0.5f, 1.0f + 1e-8f}},
         {0, 1, 2, 3, 4, 1},
         {2, 1, 3, 0, 0, 4},
         {}},
        {"index equal to the position count: dropped, no corner welded",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, far_corner, {0.5f, 0.5f, 2.0f}},
         {0, 1, 2, 3, 4, 5},
         {2, 1, 3, 0, 0, 3},
         {}},
        {"non-finite corner: dropped, no corner welded",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, far_corner, {kInf, 0, 0}},
         {0, 1, 2, 3, 1, 4},
         {2, 1, 3, 0, 0, 3},
         {}},
        {"collinear corners: no area, dropped",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         {0, 1, 2},
         {1, 1, 0, 0, 0, 3},
         {}},
        {"sliver below the area floor of a large mesh",
         {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {500, 5e-8f, 0}},
         {0, 1, 2, 0, 1, 3},
         {2, 1, 3, 0, 0, 4},
         {}},
        {"no index at all", quad, {}, {0, 0, 0, 0, 0, 0}, {}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Adjacency adj = build_adjacency(c.positions, c.indices);
        EXPECT_EQ(adj.report, c.report);
        EXPECT_EQ(adj.triangles.size(), c.report.input_triangles - c.report.degenerate_triangles);
        // An empty list means "not compared", so the rows with dropped triangles rest on the
        // counts alone.
        if (!c.edges.empty()) {
            EXPECT_EQ(adj.edges, c.edges);
        }
    }
}

TEST(BuildAdjacency, BoundsCountEveryIndexAndSkipUnusable) {
    // A wrongly counted position would show: the 9s beside the NaN and the 7s of the unused
    // position exceed the expected maximum of (1, 5, 3).
    const std::vector<Vec3> positions{{0, 0, 0},   {1, 0, 0},  {0, 1, 0},
                                      {NaN, 9, 9}, {-2, 5, 3}, {7, 7, 7}};
    // Seven indices: two triangles, the seventh still counts for the bounds.
    // Position 5 is never referenced; 3 is not finite; 40 is out of range.
    const std::vector<std::uint32_t> indices{0, 1, 2, 3, 40, 0, 4};
    const Adjacency adj = build_adjacency(positions, indices);
    // 7 / 3 rounds down to 2. The second triangle, (3, 40, 0), is the degenerate one; index 4
    // belongs to neither and still supplies -2, 5 and 3.
    EXPECT_EQ(adj.report.input_triangles, 2u);
    EXPECT_EQ(adj.report.degenerate_triangles, 1u);
    EXPECT_EQ(adj.bounds_min, (Vec3{-2, 0, 0}));
    EXPECT_EQ(adj.bounds_max, (Vec3{1, 5, 3}));
}

TEST(BuildAdjacency, NoUsablePositionGivesAnEmptyResult) {
    const std::vector<Vec3> positions{{NaN, NaN, NaN}, {NaN, 0, 0}, {0, 0, NaN}};
    const std::vector<std::uint32_t> indices{0, 1, 2, 2, 1, 0, 1};
    const Adjacency adj = build_adjacency(positions, indices);
    // With no position to grow from, the bounds equal value-initialised ones, not the infinities a
    // running minimum and maximum could start from.
    EXPECT_EQ(adj, (Adjacency{{}, {}, {2, 2, 0, 0, 0, 0}, {}, {}}));
}

TEST(BuildAdjacency, GridTrianglesWindConsistently) {
    // A flat 4 x 4 height-field: every interior edge pairs up, only the 12
    // border edges stay open.
    std::vector<Vec3> positions;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            positions.push_back({static_cast<float>(col), 0.0f, static_cast<float>(row)});
    const Adjacency adj = build_adjacency(positions, grid_triangles(4, 1));
    EXPECT_EQ(adj.report, (AdjacencyReport{18, 0, 12, 0, 0, 16}));
    // The 3 x 3 cells make 18 triangles with 54 sides. Without the 12 on the border, 42 remain and
    // pair into 21 records.
    EXPECT_EQ(adj.edges.size(), 12u + 21u);
}

TEST(AdjacencyReport, DebugText) {
    const AdjacencyReport report{2, 2, 0, 0, 0, 5};
    const std::string expected =
        "AdjacencyReport { input_triangles: 2, degenerate_triangles: 2, open_edges: 0, "
        "nonmanifold_edges: 0, flipped_pairs: 0, welded_vertices: 5 }";
    EXPECT_EQ(to_string(report), expected);
    EXPECT_EQ(fmt::format("{}", report), expected);
}

// A repeated index such as (1, 0, 1) is accepted here. What empties the result is an index at or
// past the position count, here 3, or a single non-finite component.
TEST(CornerPositions, RefusesOutOfRangeAndNonFinite) {
    const std::vector<Vec3> positions{{0, 0, 0}, {1, 2, 3}, {0, NaN, 0}};
    EXPECT_EQ(corner_positions({1, 0, 1}, positions),
              (std::array<Vec3, 3>{Vec3{1, 2, 3}, Vec3{0, 0, 0}, Vec3{1, 2, 3}}));
    EXPECT_FALSE(corner_positions({0, 1, 3}, positions));
    EXPECT_FALSE(corner_positions({0, 2, 1}, positions));
}

TEST(GridTriangles, SamplesAndCells) {
    struct Case {
        std::uint32_t resolution;
        std::uint32_t step;
        std::size_t count;
        std::vector<std::uint32_t> first_triangles;  // prefix of the result
        std::vector<std::uint32_t> last_triangle;
    };
    // Samples are taken every step along a side, and the last row and column are added when the
    // step misses them, so the grid still reaches its border. With n samples per side there are 6
    // * (n - 1)^2 indices: resolution 6 at step 2 takes 0, 2, 4 and 5, hence 54. Vertex numbers
    // remain row * resolution + column of the full grid, so row 2 starts at 12.
    const std::vector<Case> cases{
        {0, 1, 0, {}, {}},
        {1, 1, 0, {}, {}},
        {2, 1, 6, {0, 2, 1, 1, 2, 3}, {1, 2, 3}},
        {2, 0, 6, {0, 2, 1, 1, 2, 3}, {1, 2, 3}},  // step 0 acts as 1
        {3, 1, 24, {0, 3, 1, 1, 3, 4, 1, 4, 2}, {5, 7, 8}},
        {5, 2, 24, {0, 10, 2, 2, 10, 12, 2, 12, 4}, {14, 22, 24}},  // samples 0, 2, 4
        {6, 2, 54, {0, 12, 2}, {29, 34, 35}},                       // samples 0, 2, 4, 5
        {4, 10, 6, {0, 12, 3, 3, 12, 15}, {3, 12, 15}},             // samples 0, 3
        {5, 0xFFFFFFFFu, 6, {0, 20, 4, 4, 20, 24}, {4, 20, 24}},    // no wrap-around
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "resolution " << c.resolution << " step " << c.step);
        const std::vector<std::uint32_t> indices = grid_triangles(c.resolution, c.step);
        ASSERT_EQ(indices.size(), c.count);
        // An empty result has no last triangle, and end() - 3 below would be out of range.
        if (c.count == 0) continue;
        EXPECT_EQ(
            std::vector<std::uint32_t>(indices.begin(), indices.begin() + c.first_triangles.size()),
            c.first_triangles);
        EXPECT_EQ(std::vector<std::uint32_t>(indices.end() - 3, indices.end()), c.last_triangle);
    }
}

}  // namespace
}  // namespace zuv_shadow
