#pragma once
// The chunk mesher: one chunk's voxels, with a one-voxel border from its 26
// neighbours, become a plain triangle list with per-vertex colours. Each
// visible voxel face is one square (six vertices); faces between two solid
// voxels are left out, across chunk borders too. Colours carry the block's
// linear colour, a small per-voxel brightness variation, the glow of the
// emissive kinds and ambient occlusion at each corner.

#include <array>
#include <cstdint>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_render_frame/gpu_records.hpp"
#include "zuv_voxel/worldgen.hpp"

namespace zuv_voxel {

using zuv_render::MeshVertex;

inline constexpr int kPadded = 18;
inline constexpr std::size_t kPaddedVoxels = 5832;
// Chunk-local (x, y, z), each -1 to 16.
using PaddedBlock = std::array<std::uint8_t, kPaddedVoxels>;

inline constexpr std::size_t padded_index(int x, int y, int z) {
    return static_cast<std::size_t>((y + 1) * 324 + (z + 1) * 18 + (x + 1));
}

// Brightness by occlusion level 0 to 3.
inline constexpr std::array<float, 4> kAoLight = {0.42f, 0.62f, 0.82f, 1.0f};

struct ChunkMesh {
    std::vector<MeshVertex> vertices;  // chunk-local positions, 0 to 16; no index list
    std::vector<Vec3> colors;          // linear rgb, one per vertex
};

// The sRGB to linear conversion of one channel.
float srgb_to_linear(float c);

// The padded block holds kinds 0 to 16 only; `origin` (16 x the chunk
// coordinate) only seeds the brightness variation.
ChunkMesh mesh_chunk(const PaddedBlock& padded, std::array<std::int32_t, 3> origin);

}  // namespace zuv_voxel
