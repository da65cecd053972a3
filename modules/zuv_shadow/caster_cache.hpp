#pragma once
// The shadow caster geometry cache: each distinct caster geometry is
// analysed once (triangles kept, edges with the faces on either side) and
// its two index structures are uploaded for the extrusion shader. The
// vertex data the GPU reads is the caster's own vertex buffer; this cache
// only adds "shadow triangles" and "shadow edges".
//
// Entries live in the `geometry` table of the ShadowVolumes state, keyed by
// a 64-bit fingerprint of the caster's cache key. The renderer gathers the
// positions and indices of its four kinds of casters (built-in shapes,
// imported models, deformed meshes, terrain) and calls `build` with a
// gatherer, which runs only on a miss.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_shadow/volumes.hpp"

namespace zuv_shadow {

// Cache keys; their fingerprints (SipHash-1-3, zero keys, over the kind text,
// 0xFF, then the fields in order) stay equal from frame to frame.
struct BuiltinCasterKey {
    std::uint8_t shape = 0;
    std::uint32_t first_index = 0;
    std::optional<std::uint32_t> index_count;  // none: to the end of the list
};
struct ImportedCasterKey {
    std::string path;  // resolved project path
    std::uint32_t first_index = 0;
    std::optional<std::uint32_t> index_count;
    std::uint64_t vertex_buffer = 0;  // the loaded model's VkBuffer handle
};
struct EntityCasterKey {
    Entity entity;
    std::uint32_t mesh_vertex_count = 0;  // of the renderer's deformed mesh
    std::uint32_t first_vertex = 0;
    std::optional<std::uint32_t> vertex_count;
};
struct TerrainCasterKey {
    Entity entity;
    std::uint64_t content = 0;  // the terrain's content fingerprint
    std::uint32_t grid_step = 1;
};

std::uint64_t fingerprint(const BuiltinCasterKey& key);
std::uint64_t fingerprint(const ImportedCasterKey& key);
std::uint64_t fingerprint(const EntityCasterKey& key);
std::uint64_t fingerprint(const TerrainCasterKey& key);

// The positions and triangle-list indices of one caster, local space.
struct CasterMeshData {
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> indices;
};

// Gathers a caster's mesh on a cache miss; none means "no usable geometry"
// and is cached without a log line.
using CasterGatherer = std::function<std::optional<CasterMeshData>()>;

struct ShadowCasterCache {
    // Looks the fingerprint up in state.geometry (a hit refreshes last_used
    // and returns the summary; a failed entry returns none at once). On a
    // miss: gathers, analyses, logs (warn "shadow caster has no usable
    // triangles: {}", debug "open shadow caster, two-sided extrusion: {}",
    // error "shadow adjacency upload: {}"), uploads and stores the entry.
    // Never fails: every failure becomes a cached entry tagged none.
    static CasterGeometry build(ShadowVolumes& state, const Gfx& gfx, std::uint64_t key,
                                const CasterGatherer& gather);
};

// ---- gatherers' helpers ------------------------------------------------------

// Positions from interleaved vertices (the first three floats of every
// `stride_floats`) and the index entries first .. end, end = first + count
// or the list's length. None when end < first or end > length.
std::optional<CasterMeshData> mesh_from_vertices(std::span<const float> vertex_floats,
                                                 std::uint32_t stride_floats,
                                                 std::span<const std::uint32_t> indices,
                                                 std::uint32_t first,
                                                 std::optional<std::uint32_t> count);
// Deformed vertices: indices first, first + 1, .., end - 1 (consecutive
// triples form triangles); end = first + count or the vertex count; empty
// indices when end <= first.
CasterMeshData mesh_from_vertex_run(std::span<const float> vertex_floats,
                                    std::uint32_t stride_floats, std::uint32_t first,
                                    std::optional<std::uint32_t> count);

}  // namespace zuv_shadow
