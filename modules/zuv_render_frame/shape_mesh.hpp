#pragma once
// The built-in shapes and terrain height fields as triangle meshes. Pure
// functions: every call builds new lists and nothing is kept.
//
// Shapes are centred on the origin with unit extent; triangles wind
// counter-clockwise seen from the side their normals face, and texture
// coordinates have v = 0 at the top of the image.

#include <cstdint>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_render_frame/gpu_records.hpp"

namespace zuv_render {

using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::terrain::Terrain;

struct ShapeMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

struct TerrainMesh {
    std::vector<TerrainVertex> vertices;
    std::vector<std::uint32_t> indices;
};

// Appends the quad c0 c1 c2 c3 with one normal: uv (0,1) (1,1) (1,0) (0,0)
// and the two triangles (0 1 2) (0 2 3) of the new vertices.
void add_quad(ShapeMesh& mesh, zuv_base::Vec3 c0, zuv_base::Vec3 c1, zuv_base::Vec3 c2,
              zuv_base::Vec3 c3, zuv_base::Vec3 normal);

// Kind values 0..6 as BuiltinMesh; anything above 6 gives the pyramid.
ShapeMesh build_shape_mesh(std::uint8_t kind);
inline ShapeMesh build_shape_mesh(BuiltinMesh kind) {
    return build_shape_mesh(static_cast<std::uint8_t>(kind));
}

// The mesh a depth-only pass draws: one vertex per distinct position (the
// first vertex that has it, normal and texture coordinates kept), the
// same triangles in the same order. Faces that meet at an edge share its
// vertices, so each shape is shaded through far fewer vertices and leaves
// the same depth.
ShapeMesh weld_positions(const ShapeMesh& mesh);

// Whether the shape's surface is closed (every edge shared by two
// triangles of opposite winding), so that the nearest surface along any
// ray is a front face: its back faces can be culled wherever only the
// nearest depth counts. Plane and Quad are open.
constexpr bool is_closed_shape(BuiltinMesh kind) {
    return kind != BuiltinMesh::Plane && kind != BuiltinMesh::Quad;
}

// Whether a terrain can be meshed: at least 2 points per side and a height
// list holding all resolution^2 values. A terrain read from a damaged scene
// can fail either; callers skip such a terrain as they skip its grass.
bool terrain_mesh_buildable(const Terrain& terrain);

// The coloured height field of a terrain: resolution^2 vertices and
// (resolution - 1)^2 * 6 indices. A terrain that is not buildable gives an
// empty mesh rather than reading outside its height list.
TerrainMesh build_terrain_mesh(const Terrain& terrain);

}  // namespace zuv_render
