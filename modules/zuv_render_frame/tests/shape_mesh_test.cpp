/*
 * Builds the built-in shapes and terrain grids and checks their geometry from outside, with no
 * renderer running. One group runs over shape numbers: it checks counts, normals and winding, then
 * whether edges pair up, then that welding keeps the triangles. Another pins single vertices to
 * values worked out by hand, so a change in vertex order fails even when the shape still looks
 * right. The terrain group feeds small height grids to the builder and compares positions, colours
 * and the empty result for bad input. Small helpers turn arrays and colours into Vec3 so that one
 * tolerance check serves both groups.
 */
#include "zuv_render_frame/shape_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "zuv_render_frame/matrix_ops.hpp"

namespace {

using zuv_base::Vec3;
using zuv_render::build_shape_mesh;
using zuv_render::build_terrain_mesh;
using zuv_render::MeshVertex;
using zuv_render::Terrain;

// Mesh vertices store plain arrays, while the vector operators, dot and cross work on Vec3.
Vec3 v3(const std::array<float, 3>& a) {
    return {a[0], a[1], a[2]};
}

// Compares each component separately, so a failure names the axis. The default tolerance suits
// values that are nearly exact; a caller whose expected value goes through more arithmetic passes
// a wider one.
void expect_vec(Vec3 actual, Vec3 expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Expected sizes for one shape number. The kind is a raw byte, not the enum, so that numbers
// without a named shape can be tested too.
struct ShapeCase {
    std::uint8_t kind;
    std::size_t vertices;
    std::size_t indices;
};
// Test names and failure reports show the shape's number, not the case's
// bytes (its padding is not initialised).
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << "kind " << static_cast<int>(c.kind);
}

class ShapeCounts : public ::testing::TestWithParam<ShapeCase> {};

// Counts, and the properties every shape shares: unit normals, in-range
// indices, and counter-clockwise triangles seen from the normal's side.
TEST_P(ShapeCounts, CountsNormalsAndWinding) {
    const ShapeCase c = GetParam();
    const auto mesh = build_shape_mesh(c.kind);
    EXPECT_EQ(mesh.vertices.size(), c.vertices);
    EXPECT_EQ(mesh.indices.size(), c.indices);
    // Shading treats the normals as unit vectors, so each must have length 1 within 1e-5.
    for (const MeshVertex& v : mesh.vertices)
        EXPECT_NEAR(zuv_base::length(v3(v.normal)), 1.0f, 1e-5f);
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        // ASSERT leaves the test here on a bad index, before the lines below use it to read the
        // vertex list.
        for (int k = 0; k < 3; ++k) ASSERT_LT(mesh.indices[t + k], mesh.vertices.size());
        const MeshVertex& a = mesh.vertices[mesh.indices[t]];
        const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
        const MeshVertex& d = mesh.vertices[mesh.indices[t + 2]];
        // The cross product of two edges points to the side from which a, b, d run
        // counter-clockwise, and its length is twice the triangle's area.
        const Vec3 face =
            zuv_base::cross(v3(b.position) - v3(a.position), v3(d.position) - v3(a.position));
        if (zuv_base::length(face) < 1e-7f) continue;  // pole triangles collapse
        // The three normals are summed because on a curved shape no single one matches the flat
        // face. The sum needs no scaling, since just the sign of the dot product matters.
        const Vec3 normal = v3(a.normal) + v3(b.normal) + v3(d.normal);
        EXPECT_GT(zuv_base::dot(face, normal), 0.0f) << "triangle " << t / 3;
    }
}

// The counts follow from the grids. The sphere has 21 rings of 33 vertices, 693, and 20 x 32 cells
// of 6 indices, 3840. The torus has 49 x 21 = 1029 and 48 x 20 x 6 = 5760. The cylinder has 66
// side vertices and two caps of 34, giving 134. Numbers 7 and 255 expect the same counts as 6, so
// an unknown number must still give a mesh.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, ShapeCounts,
    ::testing::Values(ShapeCase{0, 24, 36}, ShapeCase{1, 693, 3840}, ShapeCase{2, 4, 6},
                      ShapeCase{3, 4, 6}, ShapeCase{4, 134, 384}, ShapeCase{5, 1029, 5760},
                      ShapeCase{6, 16, 18}, ShapeCase{7, 16, 18}, ShapeCase{255, 16, 18}),
    [](const auto& info) { return "kind_" + std::to_string(static_cast<int>(info.param.kind)); });

// The shadow pass culls the back faces of the shapes called closed, which
// leaves the same depth only if every edge is shared by two triangles that
// run along it in opposite directions and the faces point outwards.
TEST(ShapeMesh, ClosedShapesAreWatertightAndFaceOutwards) {
    using Point = std::array<long, 3>;
    // Vertices on a seam or at a pole can differ in the last float bits though they mean the same
    // place. Rounding to steps of 0.0001 makes them equal, so their edges meet in the map.
    auto key = [](const std::array<float, 3>& p) {
        return Point{std::lround(p[0] * 1e4f), std::lround(p[1] * 1e4f), std::lround(p[2] * 1e4f)};
    };
    // The kind also indexes builtin_mesh_names, so this loop stays with 0 to 6 and leaves out the
    // unknown numbers used above.
    for (std::uint8_t kind = 0; kind <= 6; ++kind) {
        const auto shape = static_cast<zuv_gamesys::BuiltinMesh>(kind);
        SCOPED_TRACE(std::string(zuv_gamesys::builtin_mesh_names[kind]));
        const auto mesh = build_shape_mesh(kind);
        std::map<std::pair<Point, Point>, int> edges;  // directed: +1 one way, -1 back
        float volume = 0.0f;
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const Point p[3] = {key(mesh.vertices[mesh.indices[t]].position),
                                key(mesh.vertices[mesh.indices[t + 1]].position),
                                key(mesh.vertices[mesh.indices[t + 2]].position)};
            if (p[0] == p[1] || p[1] == p[2] || p[2] == p[0]) continue;  // collapsed at a pole
            for (int k = 0; k < 3; ++k) {
                const Point& a = p[k];
                const Point& b = p[(k + 1) % 3];
                // The smaller point comes first in the key, so both directions of an edge land on
                // one entry. Two triangles that run along it in opposite directions add up to 0; a
                // border edge stays at 1 or -1.
                if (a < b)
                    ++edges[{a, b}];
                else
                    --edges[{b, a}];
            }
            const Vec3 a = v3(mesh.vertices[mesh.indices[t]].position);
            const Vec3 b = v3(mesh.vertices[mesh.indices[t + 1]].position);
            const Vec3 c = v3(mesh.vertices[mesh.indices[t + 2]].position);
            // Signed volume of the tetrahedron from the origin to the triangle. Over a closed mesh
            // the sum is the enclosed volume, positive when the faces point outwards. For the unit
            // cube each of the 12 triangles adds 1/12, giving 1.
            volume += zuv_base::dot(a, zuv_base::cross(b, c)) / 6.0f;
        }
        const auto open =
            std::count_if(edges.begin(), edges.end(), [](const auto& e) { return e.second != 0; });
        if (zuv_render::is_closed_shape(shape)) {
            EXPECT_EQ(open, 0);
            EXPECT_GT(volume, 0.0f);
        } else {
            // A shape not called closed must really have a border edge, so the classification is
            // checked both ways.
            EXPECT_GT(open, 0);
        }
    }
}

// The welded mesh draws the same triangles in the same order through one
// vertex per distinct position; the cube's 24 vertices become its 8 corners.
TEST(ShapeMesh, WeldedShapesKeepTheirTrianglesOnDistinctPositions) {
    for (std::uint8_t kind = 0; kind <= 6; ++kind) {
        SCOPED_TRACE(static_cast<int>(kind));
        const zuv_render::ShapeMesh shape = build_shape_mesh(kind);
        const zuv_render::ShapeMesh welded = zuv_render::weld_positions(shape);
        // The loop below reads both index lists with one counter, so unequal lengths must stop the
        // test first.
        ASSERT_EQ(welded.indices.size(), shape.indices.size());
        for (std::size_t i = 0; i < shape.indices.size(); ++i) {
            ASSERT_LT(welded.indices[i], welded.vertices.size());
            EXPECT_EQ(welded.vertices[welded.indices[i]].position,
                      shape.vertices[shape.indices[i]].position);
        }
        // Compares every pair exactly, without a tolerance: welding may leave no position twice,
        // but it need not merge positions that are merely close.
        for (std::size_t a = 0; a < welded.vertices.size(); ++a) {
            for (std::size_t b = a + 1; b < welded.vertices.size(); ++b)
                EXPECT_NE(welded.vertices[a].position, welded.vertices[b].position);
        }
        EXPECT_LE(welded.vertices.size(), shape.vertices.size());
    }
    EXPECT_EQ(zuv_render::weld_positions(build_shape_mesh(zuv_gamesys::BuiltinMesh::Cube))
                  .vertices.size(),
              8u);
}

TEST(ShapeMesh, CubeFrontFace) {
    const auto mesh = build_shape_mesh(zuv_gamesys::BuiltinMesh::Cube);
    const Vec3 positions[4] = {
        {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}};
    // The v coordinate runs downwards: the bottom corners have v = 1 and the top corners v = 0.
    const std::array<float, 2> uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        expect_vec(v3(mesh.vertices[i].position), positions[i]);
        EXPECT_EQ(mesh.vertices[i].uv, uvs[i]);
        expect_vec(v3(mesh.vertices[i].normal), {0, 0, 1});
    }
    // The quad is split along the diagonal from corner 0 to corner 2, and both triangles are
    // counter-clockwise seen from +z.
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(ShapeMesh, NamedVerticesOfRoundShapes) {
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::size_t vertex;
        Vec3 position;
        Vec3 normal;
        std::array<float, 2> uv;
    };
    // Vertex numbers depend on the builder's layout. A sphere ring has 33 vertices, so ring 10
    // starts at 330, and the pole ring repeats one point with a different u per segment, 7/32 for
    // vertex 7. The torus tube has radius 0.15 around a circle of radius 0.35, so step 5 of 20 is
    // its top. The pyramid normal is (0, 1, 2) divided by the square root of 5, as the side rises
    // 1 while it recedes 0.5.
    const Case cases[] = {
        {"sphere ring 10 segment 0", 1, 10 * 33, {0.5f, 0, 0}, {1, 0, 0}, {0, 0.5f}},
        {"sphere north pole", 1, 7, {0, 0.5f, 0}, {0, 1, 0}, {7.0f / 32.0f, 0}},
        {"cylinder first bottom", 4, 0, {0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1}},
        {"cylinder first top", 4, 1, {0.5f, 0.5f, 0}, {1, 0, 0}, {0, 0}},
        {"cylinder top cap centre", 4, 66, {0, 0.5f, 0}, {0, 1, 0}, {0.5f, 0.5f}},
        {"torus ring 0 step 0", 5, 0, {0.5f, 0, 0}, {1, 0, 0}, {0, 0}},
        {"torus ring 0 step 5", 5, 5, {0.35f, 0.15f, 0}, {0, 1, 0}, {0, 0.25f}},
        {"pyramid front side", 6, 4, {-0.5f, -0.5f, 0.5f}, {0, 0.4472136f, 0.8944272f}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto mesh = build_shape_mesh(c.kind);
        // The checked at() makes a vertex number beyond the mesh fail the test with an exception
        // instead of reading past the list.
        const MeshVertex& v = mesh.vertices.at(c.vertex);
        expect_vec(v3(v.position), c.position);
        expect_vec(v3(v.normal), c.normal);
        EXPECT_NEAR(v.uv[0], c.uv[0], 1e-6f);
        EXPECT_NEAR(v.uv[1], c.uv[1], 1e-6f);
    }
}

// The height list gets resolution x resolution zeros, the size the builder needs. The product is
// formed as size_t so it cannot wrap at 32 bits.
Terrain flat_terrain(float size, std::uint32_t resolution) {
    Terrain t;
    t.size = size;
    t.resolution = resolution;
    t.heights.assign(std::size_t{resolution} * resolution, 0.0f);
    return t;
}

Vec3 linear(Vec3 c) {
    return zuv_render::srgb_to_linear(c);
}
Vec3 rgb(const zuv_base::Vec4& c) {
    return {c.x, c.y, c.z};
}

// Three samples per side span 10 units, so the step is 5 and the grid is centred on the origin.
// The 2 x 2 cells give 2 triangles each, which makes 24 indices.
TEST(TerrainMesh, FlatGridPositionsNormalsAndIndices) {
    const Terrain t = flat_terrain(10.0f, 3);
    const auto mesh = build_terrain_mesh(t);
    ASSERT_EQ(mesh.vertices.size(), 9u);
    EXPECT_EQ(mesh.indices.size(), 24u);
    const float coords[3] = {-5.0f, 0.0f, 5.0f};
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            const auto& v = mesh.vertices[r * 3 + c];
            expect_vec(v3(v.position), {coords[c], 0, coords[r]});
            expect_vec(v3(v.normal), {0, 1, 0});
            EXPECT_EQ(v.uv, (std::array<float, 2>{c / 2.0f, r / 2.0f}));
        }
    }
    // The first triangle goes from vertex 0 along +z to 3 and then to 1 on +x, which makes its
    // face point up.
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
              (std::vector<std::uint32_t>{0, 3, 1, 1, 3, 4}));
}

TEST(TerrainMesh, HeightAndSlopeColours) {
    Terrain t = flat_terrain(10.0f, 3);
    t.sand_height = 0.0f;
    t.snow_height = 10.0f;
    t.heights[1] = 0.25f;  // row 0, column 1: its own normal stays nearly flat
    const auto mesh = build_terrain_mesh(t);
    const Vec3 sand = rgb(t.sand), grass = rgb(t.grass);
    // Vertex 8 is at height 0 and both its neighbours are too, so it is pure sand. Vertex 1, at
    // 0.25 above sand_height, is half sand and half grass. The mix is made before the conversion
    // to linear; blending linear colours would give another result.
    expect_vec(v3(mesh.vertices[8].color), linear(sand));
    expect_vec(v3(mesh.vertices[1].color), linear(sand * 0.5f + grass * 0.5f));

    // A slope whose normal has y = 0.7 at the middle vertex is 0.648 rock.
    Terrain slope = flat_terrain(2.0f, 3);
    // These limits keep the heights, from 0 down to about -2.04, far from the sand and snow
    // levels, so the slope alone decides the colour.
    slope.sand_height = -100.0f;
    slope.snow_height = 100.0f;
    // A surface falling k per unit has a normal with y = 1 / sqrt(1 + k * k). Solved for y = 0.7
    // this gives k of about 1.02. Size 2 with 3 samples makes the step exactly 1, so -k times the
    // column is that slope.
    const float k = std::sqrt(1.0f / (0.7f * 0.7f) - 1.0f);
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t c = 0; c < 3; ++c) slope.heights[r * 3 + c] = -k * static_cast<float>(c);
    }
    const auto sloped = build_terrain_mesh(slope);
    const auto& middle = sloped.vertices[4];
    EXPECT_NEAR(middle.normal[1], 0.7f, 1e-5f);
    const float m = 0.648f;
    expect_vec(v3(middle.color), linear(rgb(slope.grass) * (1.0f - m) + rgb(slope.rock) * m),
               1e-4f);
}

// A terrain from a damaged scene must not make the builder read outside
// its height list or divide by a zero step.
TEST(TerrainMesh, MalformedTerrainsGiveNoMesh) {
    struct Case {
        const char* what;
        std::uint32_t resolution;
        std::size_t heights;
    };
    // The last case needs 4 x 4 = 16 heights and has 15, one too few.
    const Case cases[] = {
        {"resolution 0", 0, 0}, {"resolution 1", 1, 1}, {"short height list", 4, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terrain t;
        t.resolution = c.resolution;
        t.heights.assign(c.heights, 1.0f);
        EXPECT_FALSE(zuv_render::terrain_mesh_buildable(t));
        const auto mesh = build_terrain_mesh(t);
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_TRUE(mesh.indices.empty());
    }
    Terrain longer = flat_terrain(4.0f, 2);
    longer.heights.push_back(3.0f);  // extra values are ignored
    EXPECT_EQ(build_terrain_mesh(longer).vertices.size(), 4u);
}

}  // namespace
