/*
 * Turns a padded block of voxel kinds into coloured triangles. The mesher visits the chunk's own
 * voxels and, for each solid one, tests its six neighbours; an empty neighbour means a visible
 * face. The border lets those tests, and the corner tests for shading, look one voxel past the
 * chunk without special cases. Positions and colours are appended together, so a vertex and its
 * colour share one index.
 */
#include "zuv_voxel/chunk.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_base/fatal.hpp"

namespace zuv_voxel {

float srgb_to_linear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

ChunkMesh mesh_chunk(const PaddedBlock& padded, std::array<std::int32_t, 3> origin) {
    // Converted once per kind rather than once per voxel, since the conversion uses a power
    // function.
    std::array<Vec3, kBlockKinds> linear{};
    for (std::size_t k = 0; k < kBlockKinds; ++k) {
        const Vec3 c = BLOCKS[k].color;
        linear[k] = {srgb_to_linear(c.x), srgb_to_linear(c.y), srgb_to_linear(c.z)};
    }
    auto solid = [&](const std::array<int, 3>& p) {
        return padded[padded_index(p[0], p[1], p[2])] != 0;
    };

    ChunkMesh mesh;
    for (int y = 0; y < kChunk; ++y) {
        for (int z = 0; z < kChunk; ++z) {
            for (int x = 0; x < kChunk; ++x) {
                const std::uint8_t m = padded[padded_index(x, y, z)];
                if (m == 0) continue;
                // The kind indexes both the colour table and the block table, so an unknown one
                // has to stop here.
                if (m >= kBlockKinds) zuv_base::fatal("voxel kind {} has no block", m);
                const BlockInfo& info = BLOCKS[m];
                // Hashing the voxel's position in the whole world, not in the chunk, gives the
                // same brightness at each remeshing and keeps neighbouring chunks from repeating
                // one pattern.
                const float u = unit(hash3(0x51abU, origin[0] + x, origin[1] + y, origin[2] + z));
                // Spreads the brightness over 1 plus or minus the jitter: a jitter of 0.1 with u =
                // 0.75 gives 1.05.
                const float L = 1.0f + info.jitter * (u - 0.5f) * 2.0f;
                // A glow below 1 does not darken the block, yet any glow other than 0 still
                // switches off corner shading below.
                const float g = std::max(info.glow, 1.0f);
                const Vec3 base{linear[m].x * L * g, linear[m].y * L * g, linear[m].z * L * g};
                const bool glowing = info.glow != 0.0f;
                const std::array<int, 3> v{x, y, z};

                for (int n = 0; n < 3; ++n) {
                    for (int s : {1, -1}) {
                        std::array<int, 3> w = v;
                        w[n] += s;
                        if (solid(w)) continue;
                        // The two axes of the face follow n in cyclic order, so a cross b points
                        // along +n. The corner lists rely on this: kPlus runs counter-clockwise
                        // seen from the +n side, and kMinus reverses it for the opposite face.
                        const int a = (n + 1) % 3;
                        const int b = (n + 2) % 3;
                        static constexpr int kPlus[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                        static constexpr int kMinus[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                        const auto& corners = s > 0 ? kPlus : kMinus;
                        std::array<std::array<float, 3>, 4> pos{};
                        std::array<int, 4> level{};
                        for (int i = 0; i < 4; ++i) {
                            const int ca = corners[i][0], cb = corners[i][1];
                            std::array<int, 3> p = v;
                            // The voxel fills the space from v to v + 1, so its plus face lies one
                            // unit further along n.
                            if (s > 0) p[n] += 1;
                            p[a] += ca;
                            p[b] += cb;
                            pos[i] = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                                      static_cast<float>(p[2])};
                            if (glowing) {
                                level[i] = 3;
                                continue;
                            }
                            // The three voxels that can shade this corner lie in the layer in
                            // front of the face. The term 2 * ca - 1 turns a corner offset of 0 or
                            // 1 into a step of -1 or +1.
                            std::array<int, 3> side1 = w, side2 = w, diag = w;
                            side1[a] += 2 * ca - 1;
                            side2[b] += 2 * cb - 1;
                            diag[a] += 2 * ca - 1;
                            diag[b] += 2 * cb - 1;
                            const bool s1 = solid(side1), s2 = solid(side2), c = solid(diag);
                            // Two solid sides close the corner off, so the diagonal no longer
                            // matters and the level is 0. With one side and the diagonal solid it
                            // is 3 - 2 = 1, a brightness of 0.62.
                            level[i] = (s1 && s2) ? 0 : 3 - (int{s1} + int{s2} + int{c});
                        }
                        static constexpr int kFlipped[6] = {1, 2, 3, 1, 3, 0};
                        static constexpr int kNormal[6] = {0, 1, 2, 0, 2, 3};
                        // Chooses the diagonal that splits the square. Levels 0, 3, 3, 3 compare 3
                        // < 6, so the cut runs from corner 1 to 3 and the dark corner touches one
                        // triangle instead of two. Both orders keep the same winding.
                        const int* order =
                            level[0] + level[2] < level[1] + level[3] ? kFlipped : kNormal;
                        std::array<float, 3> normal{0.0f, 0.0f, 0.0f};
                        normal[n] = static_cast<float>(s);
                        for (int k = 0; k < 6; ++k) {
                            const int i = order[k];
                            mesh.vertices.push_back({pos[i], normal, {0.0f, 0.0f}});
                            const float light = kAoLight[level[i]];
                            mesh.colors.push_back({base.x * light, base.y * light, base.z * light});
                        }
                    }
                }
            }
        }
    }
    return mesh;
}

}  // namespace zuv_voxel
