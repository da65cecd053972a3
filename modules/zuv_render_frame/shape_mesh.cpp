/*
 * Turns a shape number or a terrain record into vertex and index lists, with no state beyond the
 * mesh being built. The shape number picks one of seven local builders, which push vertices first
 * and then triangles that name them by list position. Flat faces get corners of their own so that
 * each keeps its normal and hard edge; curved surfaces are grids whose last column goes round to
 * the start again, so that a texture can run its full width. weld_positions takes a finished shape
 * and merges vertices with equal positions, while a terrain is checked against its height list
 * before a single height is read.
 */
#include "zuv_render_frame/shape_mesh.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_render_frame/matrix_ops.hpp"

namespace zuv_render {

namespace {

using zuv_base::Vec3;

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

std::array<float, 3> arr(Vec3 v) {
    return {v.x, v.y, v.z};
}

void push_vertex(ShapeMesh& mesh, Vec3 position, Vec3 normal, float u, float v) {
    mesh.vertices.push_back(MeshVertex{arr(position), arr(normal), {u, v}});
}

// The index the next pushed vertex will get. Builders that append to a mesh with vertices in it
// must read it before pushing, or their triangles point past the corners they mean.
std::uint32_t next_index(const ShapeMesh& mesh) {
    return static_cast<std::uint32_t>(mesh.vertices.size());
}

void push_triangle(ShapeMesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

ShapeMesh cube() {
    struct Face {
        Vec3 n, u, v;
    };
    // Normal and two edge directions per face, chosen so that u x v = n, as in (1,0,0) x (0,1,0) =
    // (0,0,1). A row that broke this would wind its face inwards.
    const Face faces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    ShapeMesh mesh;
    for (const Face& f : faces) {
        const Vec3 n = f.n * 0.5f, u = f.u * 0.5f, v = f.v * 0.5f;
        // For the +z face the corners are (-0.5,-0.5,0.5), (0.5,-0.5,0.5), (0.5,0.5,0.5) and
        // (-0.5,0.5,0.5). Six faces of four corners make 24 vertices.
        add_quad(mesh, n - u - v, n + u - v, n + u + v, n - u + v, f.n);
    }
    return mesh;
}

ShapeMesh plane() {
    ShapeMesh mesh;
    add_quad(mesh, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f},
             {0, 1, 0});
    return mesh;
}

ShapeMesh quad() {
    ShapeMesh mesh;
    add_quad(mesh, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0},
             {0, 0, 1});
    return mesh;
}

ShapeMesh sphere() {
    constexpr std::uint32_t rings = 20, segments = 32;
    ShapeMesh mesh;
    // Both loops include their end value: 21 rows of 33 vertices, 693 in all. The extra column has
    // the direction of the first but u = 1, without which the last strip would squeeze the whole
    // texture backwards into one segment.
    for (std::uint32_t i = 0; i <= rings; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(rings);
        const float theta = v * kPi;
        for (std::uint32_t j = 0; j <= segments; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(segments);
            const float phi = u * kTwoPi;
            const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                         -std::sin(theta) * std::sin(phi)};
            push_vertex(mesh, n * 0.5f, n, u, v);
        }
    }
    for (std::uint32_t i = 0; i < rings; ++i) {
        for (std::uint32_t j = 0; j < segments; ++j) {
            // Rows are segments + 1 = 33 vertices long, so a + 33 lies straight below a. The first
            // cell gives (0, 33, 1) and (1, 33, 34). In the rows at the poles one triangle of each
            // cell has next to no area.
            const std::uint32_t a = i * (segments + 1) + j;
            push_triangle(mesh, a, a + segments + 1, a + 1);
            push_triangle(mesh, a + 1, a + segments + 1, a + segments + 2);
        }
    }
    return mesh;
}

ShapeMesh cylinder() {
    constexpr std::uint32_t segments = 32;
    ShapeMesh mesh;
    for (std::uint32_t j = 0; j <= segments; ++j) {
        const float u = static_cast<float>(j) / static_cast<float>(segments);
        const float phi = u * kTwoPi;
        const float c = std::cos(phi), s = std::sin(phi);
        const Vec3 n{c, 0, -s};
        push_vertex(mesh, {0.5f * c, -0.5f, -0.5f * s}, n, u, 1.0f);
        push_vertex(mesh, {0.5f * c, 0.5f, -0.5f * s}, n, u, 0.0f);
    }
    // The side's vertices lie in pairs, bottom at 2j and top at 2j + 1, so segment 0 uses 0, 2, 1
    // and 1, 2, 3. This counts from index 0 and therefore needs the side to be the first thing in
    // the mesh.
    for (std::uint32_t j = 0; j < segments; ++j) {
        push_triangle(mesh, 2 * j, 2 * j + 2, 2 * j + 1);
        push_triangle(mesh, 2 * j + 1, 2 * j + 2, 2 * j + 3);
    }
    for (const float y : {0.5f, -0.5f}) {
        const bool top = y > 0.0f;
        const Vec3 n{0, top ? 1.0f : -1.0f, 0};
        // The caps repeat the rim positions, since their normals point up or down where those of
        // the side point outwards. Each cap adds its centre and then 33 rim vertices.
        const std::uint32_t centre = next_index(mesh);
        push_vertex(mesh, {0, y, 0}, n, 0.5f, 0.5f);
        for (std::uint32_t q = 0; q <= segments; ++q) {
            const float phi = static_cast<float>(q) / static_cast<float>(segments) * kTwoPi;
            const float c = std::cos(phi), s = std::sin(phi);
            push_vertex(mesh, {0.5f * c, y, -0.5f * s}, n, 0.5f + 0.5f * c, 0.5f + 0.5f * s);
        }
        const std::uint32_t rim = centre + 1;
        for (std::uint32_t q = 0; q < segments; ++q) {
            // The angle runs counter-clockwise seen from above. From below the same order looks
            // clockwise, so the bottom cap swaps its last two indices to face down.
            if (top) {
                push_triangle(mesh, centre, rim + q, rim + q + 1);
            } else {
                push_triangle(mesh, centre, rim + q + 1, rim + q);
            }
        }
    }
    return mesh;
}

ShapeMesh torus() {
    constexpr std::uint32_t rings = 48, steps = 20;
    // The two radii add up to 0.5, which keeps the outer edge within the unit extent. The hole has
    // a radius of 0.35 - 0.15 = 0.2.
    constexpr float ring_radius = 0.35f, tube_radius = 0.15f;
    ShapeMesh mesh;
    for (std::uint32_t i = 0; i <= rings; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(rings);
        const float alpha = u * kTwoPi;
        for (std::uint32_t j = 0; j <= steps; ++j) {
            const float v = static_cast<float>(j) / static_cast<float>(steps);
            const float beta = v * kTwoPi;
            const float ca = std::cos(alpha), sa = std::sin(alpha);
            const float cb = std::cos(beta), sb = std::sin(beta);
            const Vec3 n{ca * cb, sb, -sa * cb};
            const float r = ring_radius + tube_radius * cb;
            push_vertex(mesh, {r * ca, tube_radius * sb, -(r * sa)}, n, u, v);
        }
    }
    for (std::uint32_t i = 0; i < rings; ++i) {
        for (std::uint32_t j = 0; j < steps; ++j) {
            const std::uint32_t a = i * (steps + 1) + j;
            push_triangle(mesh, a, a + steps + 1, a + 1);
            push_triangle(mesh, a + 1, a + steps + 1, a + steps + 2);
        }
    }
    return mesh;
}

ShapeMesh pyramid() {
    ShapeMesh mesh;
    add_quad(mesh, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},
             {-0.5f, -0.5f, 0.5f}, {0, -1, 0});
    const Vec3 apex{0, 0.5f, 0};
    const Vec3 sides[4][2] = {
        {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}},
        {{0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}},
        {{0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}},
        {{-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}},
    };
    for (const auto& side : sides) {
        const Vec3 a = side[0], b = side[1];
        // The base edge runs a to b with the outside on its right, so this cross product points
        // outwards. For the first side it is (1,0,0) x (0.5,1,-0.5) = (0,0.5,1) before
        // normalizing.
        const Vec3 n = zuv_base::normalize(zuv_base::cross(b - a, apex - a));
        const std::uint32_t t = next_index(mesh);
        push_vertex(mesh, a, n, 0.0f, 1.0f);
        push_vertex(mesh, b, n, 1.0f, 1.0f);
        push_vertex(mesh, apex, n, 0.5f, 0.0f);
        push_triangle(mesh, t, t + 1, t + 2);
    }
    return mesh;
}

// Also works with falling edges: for e0 = 0.82 and e1 = 0.62 the result is 0 from 0.82 upwards,
// 0.5 at 0.72 and 1 from 0.62 downwards. The edges must differ, as their difference is the
// divisor.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Vec3 rgb(const zuv_base::Vec4& c) {
    return {c.x, c.y, c.z};
}

}  // namespace

void add_quad(ShapeMesh& mesh, Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3, Vec3 normal) {
    // Taken before the four pushes, so the quad can be added to a mesh that already holds others.
    const std::uint32_t b = next_index(mesh);
    push_vertex(mesh, c0, normal, 0.0f, 1.0f);
    push_vertex(mesh, c1, normal, 1.0f, 1.0f);
    push_vertex(mesh, c2, normal, 1.0f, 0.0f);
    push_vertex(mesh, c3, normal, 0.0f, 0.0f);
    mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

ShapeMesh build_shape_mesh(std::uint8_t kind) {
    switch (kind) {
        // The header's overload casts BuiltinMesh to this number, so the cases must stay in step
        // with the enumerator values.
        case 0:
            return cube();
        case 1:
            return sphere();
        case 2:
            return plane();
        case 3:
            return quad();
        case 4:
            return cylinder();
        case 5:
            return torus();
        default:
            return pyramid();
    }
}

ShapeMesh weld_positions(const ShapeMesh& mesh) {
    ShapeMesh out;
    // Positions compare by value; the shapes' few hundred vertices make a
    // linear search per vertex cheap enough for a mesh built once.
    std::vector<std::uint32_t> welded(mesh.vertices.size());
    // welded maps each old index to its new one. A cube's 24 vertices come down to 8, while its 36
    // indices keep their number and order.
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const auto& p = mesh.vertices[i].position;
        std::size_t j = 0;
        while (j < out.vertices.size() && !(out.vertices[j].position == p)) ++j;
        if (j == out.vertices.size()) out.vertices.push_back(mesh.vertices[i]);
        welded[i] = static_cast<std::uint32_t>(j);
    }
    out.indices.reserve(mesh.indices.size());
    // at() throws on an index beyond the vertex list instead of reading past it.
    for (const std::uint32_t index : mesh.indices) out.indices.push_back(welded.at(index));
    return out;
}

bool terrain_mesh_buildable(const Terrain& terrain) {
    // In 64 bits the square cannot wrap for a 32-bit resolution; in 32 bits a resolution of 65536
    // would square to 0 and an empty height list would pass.
    const std::uint64_t n = terrain.resolution;
    return n >= 2 && terrain.heights.size() >= n * n;
}

TerrainMesh build_terrain_mesh(const Terrain& terrain) {
    TerrainMesh mesh;
    // Must come before the step below, which divides by n - 1, and before h, which indexes the
    // list unchecked.
    if (!terrain_mesh_buildable(terrain)) return mesh;
    const std::uint32_t n = terrain.resolution;
    const float s = terrain.size;
    const float step = s / static_cast<float>(n - 1);
    const float origin = -s / 2.0f;
    const auto& heights = terrain.heights;
    // Row-major lookup with row and column held to the grid. The arguments are signed because the
    // slope code asks for column -1 and row -1 at the border.
    auto h = [&](std::int64_t r, std::int64_t c) {
        const std::int64_t last = static_cast<std::int64_t>(n) - 1;
        r = std::clamp<std::int64_t>(r, 0, last);
        c = std::clamp<std::int64_t>(c, 0, last);
        return heights[static_cast<std::size_t>(r) * n + static_cast<std::size_t>(c)];
    };
    const Vec3 sand = rgb(terrain.sand), grass = rgb(terrain.grass), rock = rgb(terrain.rock),
               snow = rgb(terrain.snow);
    const float last = static_cast<float>(n - 1);
    mesh.vertices.reserve(static_cast<std::size_t>(n) * n);
    for (std::uint32_t r = 0; r < n; ++r) {
        for (std::uint32_t c = 0; c < n; ++c) {
            const float height = h(r, c);
            // Left minus right gives the negative slope, which is the x part of an upward normal
            // whose y is 1. With step 1 and heights 0 and 2 on either side, dx = -1 and the normal
            // leans to (-0.707, 0.707, 0) when dz is 0.
            const float dx =
                (h(r, std::int64_t{c} - 1) - h(r, std::int64_t{c} + 1)) / (2.0f * step);
            const float dz =
                (h(std::int64_t{r} - 1, c) - h(std::int64_t{r} + 1, c)) / (2.0f * step);
            const float len = std::sqrt(dx * dx + 1.0f + dz * dz);
            const Vec3 normal{dx / len, 1.0f / len, dz / len};
            // Weights for the layers: g takes sand to grass over half a unit of height, m brings
            // in rock as the ground steepens, and w needs ground that is both high and not too
            // steep for snow.
            const float g = smoothstep(terrain.sand_height, terrain.sand_height + 0.5f, height);
            const float m = smoothstep(0.82f, 0.62f, normal.y);
            const float w = smoothstep(0.55f, 0.75f, normal.y) *
                            smoothstep(terrain.snow_height, terrain.snow_height + 1.0f, height);
            const Vec3 ground = sand * (1.0f - g) + grass * g;
            // Later layers cover earlier ones: rock over ground, snow over both. The mix is made
            // on the stored colours and converted once at the end; converting first would shift
            // the blends.
            const Vec3 color =
                srgb_to_linear((ground * (1.0f - m) + rock * m) * (1.0f - w) + snow * w);
            mesh.vertices.push_back(
                TerrainVertex{{origin + step * static_cast<float>(c), height,
                               origin + step * static_cast<float>(r)},
                              {normal.x, normal.y, normal.z},
                              {static_cast<float>(c) / last, static_cast<float>(r) / last},
                              {color.x, color.y, color.z}});
        }
    }
    mesh.indices.reserve(static_cast<std::size_t>(n - 1) * (n - 1) * 6);
    for (std::uint32_t r = 0; r + 1 < n; ++r) {
        for (std::uint32_t c = 0; c + 1 < n; ++c) {
            const std::uint32_t b = r * n + c;
            // b + n is the next row, towards +z, so both triangles face up. With n = 3 the first
            // cell gives 0 3 1 and 1 3 4.
            mesh.indices.insert(mesh.indices.end(), {b, b + n, b + 1, b + 1, b + n, b + n + 1});
        }
    }
    return mesh;
}

}  // namespace zuv_render
