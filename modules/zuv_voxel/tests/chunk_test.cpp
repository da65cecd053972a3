/*
 * Feeds mesh_chunk hand-made blocks holding one to three voxels and checks the vertices and
 * colours that come back. Each PaddedBlock starts zeroed, which means empty, and a visible face
 * contributes two triangles, or 6 vertices, so the expected sizes can be counted by hand.
 */
#include "zuv_voxel/chunk.hpp"

#include <optional>

#include <gtest/gtest.h>

namespace zuv_voxel {
namespace {

constexpr std::uint8_t kBasalt = static_cast<std::uint8_t>(BlockKind::Basalt);
constexpr std::uint8_t kLamp = static_cast<std::uint8_t>(BlockKind::Lamp);

// The block table holds sRGB colours while the mesh carries linear ones, so expected values are
// converted first.
Vec3 linear(std::uint8_t kind) {
    const Vec3 c = BLOCKS[kind].color;
    return {srgb_to_linear(c.x), srgb_to_linear(c.y), srgb_to_linear(c.z)};
}

TEST(VoxelMesh, OneVoxelIsACubeOfFullLight) {
    PaddedBlock padded{};
    padded[padded_index(3, 4, 5)] = kLamp;
    const ChunkMesh lamp = mesh_chunk(padded, {0, 0, 0});
    ASSERT_EQ(lamp.vertices.size(), 36U);
    ASSERT_EQ(lamp.colors.size(), 36U);
    const Vec3 expected = linear(kLamp) * 4.0f;  // no jitter, glow 4
    for (const Vec3& c : lamp.colors) EXPECT_EQ(c, expected);
    // A voxel at (3, 4, 5) reaches one unit further on each axis, so a coordinate can take just
    // two values.
    for (const MeshVertex& v : lamp.vertices) {
        EXPECT_TRUE(v.position[0] == 3.0f || v.position[0] == 4.0f);
        EXPECT_TRUE(v.position[1] == 4.0f || v.position[1] == 5.0f);
        EXPECT_TRUE(v.position[2] == 5.0f || v.position[2] == 6.0f);
    }

    padded[padded_index(3, 4, 5)] = kBasalt;
    const ChunkMesh basalt = mesh_chunk(padded, {0, 0, 0});
    ASSERT_EQ(basalt.vertices.size(), 36U);
    // Every corner at level 3: one colour, the jittered base times 1.0.
    for (const Vec3& c : basalt.colors) EXPECT_EQ(c, basalt.colors[0]);
    // Another origin: same positions, other brightness.
    const ChunkMesh moved = mesh_chunk(padded, {16, 0, 0});
    EXPECT_EQ(moved.vertices, basalt.vertices);
    EXPECT_NE(moved.colors[0], basalt.colors[0]);
}

TEST(VoxelMesh, HiddenFacesAndBorders) {
    PaddedBlock padded{};
    EXPECT_TRUE(mesh_chunk(padded, {0, 0, 0}).vertices.empty());

    // Two touching cubes have 12 faces; the two that meet are dropped, leaving 10 * 6 = 60
    // vertices.
    padded[padded_index(2, 2, 2)] = kBasalt;
    padded[padded_index(3, 2, 2)] = kBasalt;
    EXPECT_EQ(mesh_chunk(padded, {0, 0, 0}).vertices.size(), 60U);  // 10 faces

    PaddedBlock edge{};
    // Index 15 is the chunk's last cell and 16 lies in the padding. The neighbour hides the +x
    // face but gets no faces here: 5 * 6 = 30.
    edge[padded_index(15, 0, 0)] = kBasalt;
    edge[padded_index(16, 0, 0)] = kBasalt;  // the next chunk's voxel
    const ChunkMesh m = mesh_chunk(edge, {0, 0, 0});
    EXPECT_EQ(m.vertices.size(), 30U);
    for (const MeshVertex& v : m.vertices) EXPECT_NE(v.normal[0], 1.0f);
}

TEST(VoxelMesh, InsideCornerIsDark) {
    // A floor voxel with walls on its +x and +z sides one layer up: the top
    // face's corner between the walls is at level 0, its open corner at 3.
    PaddedBlock padded{};
    padded[padded_index(5, 5, 5)] = kBasalt;
    padded[padded_index(6, 6, 5)] = kBasalt;
    padded[padded_index(5, 6, 6)] = kBasalt;
    const ChunkMesh m = mesh_chunk(padded, {0, 0, 0});
    // Height 6 with an upward normal singles out the floor voxel's top, since the walls' tops lie
    // at 7.
    auto top_corner = [&](float x, float z) -> std::optional<Vec3> {
        for (std::size_t i = 0; i < m.vertices.size(); ++i) {
            const MeshVertex& v = m.vertices[i];
            if (v.normal[1] == 1.0f && v.position[1] == 6.0f && v.position[0] == x &&
                v.position[2] == z)
                return m.colors[i];
        }
        return std::nullopt;
    };
    const auto dark = top_corner(6.0f, 6.0f), open = top_corner(5.0f, 5.0f);
    ASSERT_TRUE(dark && open);
    // Both corners belong to one voxel and share its jitter, so their ratio is the corner light
    // alone.
    EXPECT_FLOAT_EQ(dark->x, open->x * kAoLight[0]);
}

}  // namespace
}  // namespace zuv_voxel
