/*
 * Turns the four kinds of caster key into 64-bit fingerprints, and finds or builds the geometry
 * entry stored under one. A miss runs in a fixed order: gather, analyse, classify as open or
 * closed, upload two buffers, store. A stop at any of the early stages still stores an entry,
 * tagged None, so the next call with that key returns without gathering again. The two mesh
 * helpers make the positions and indices that such a gatherer can hand over. Lasting state is held
 * in the ShadowVolumes the caller passes in.
 */
#include "zuv_shadow/caster_cache.hpp"

#include "zuv_base/log.hpp"
#include "zuv_shadow/fingerprint.hpp"

namespace zuv_shadow {

namespace {

constexpr std::string_view kLogTarget = "zuv_shadow::vulkan";

// The kind text and its terminator come first, so keys of different kinds
// never feed the same bytes.
Fingerprint start(std::string_view kind) {
    Fingerprint h;
    h.text(kind);
    h.u8(0xFF);
    return h;
}

// A presence byte before the value keeps "absent" apart from every count.
void optional_u32(Fingerprint& h, std::optional<std::uint32_t> value) {
    // With no value one byte 0 is fed; a value of 0 feeds the byte 1 and then the number, so the
    // two differ.
    h.u8(value ? 1 : 0);
    if (value) h.u32(*value);
}

// The generation goes in too, so two entities that use the same index at different times get
// different keys.
void entity(Fingerprint& h, Entity e) {
    h.u32(e.index);
    h.u32(e.generation);
}

}  // namespace

// The order of the calls is part of the result: swapping two fields changes the fingerprint, and
// entries stored under the old one are no longer found.
std::uint64_t fingerprint(const BuiltinCasterKey& key) {
    Fingerprint h = start("builtin");
    h.u8(key.shape);
    h.u32(key.first_index);
    optional_u32(h, key.index_count);
    return h.finish();
}

std::uint64_t fingerprint(const ImportedCasterKey& key) {
    Fingerprint h = start("imported");
    // The length first: a path can never run into the fields after it.
    h.u64(key.path.size());
    h.text(key.path);
    h.u32(key.first_index);
    optional_u32(h, key.index_count);
    // The same path and range with another buffer handle gives a new key, so the model is analysed
    // afresh.
    h.u64(key.vertex_buffer);
    return h.finish();
}

std::uint64_t fingerprint(const EntityCasterKey& key) {
    Fingerprint h = start("deformed");
    entity(h, key.entity);
    h.u32(key.mesh_vertex_count);
    h.u32(key.first_vertex);
    optional_u32(h, key.vertex_count);
    return h.finish();
}

std::uint64_t fingerprint(const TerrainCasterKey& key) {
    Fingerprint h = start("terrain");
    entity(h, key.entity);
    // Changed terrain content or another grid step leads to a new entry; the old one is not
    // overwritten.
    h.u64(key.content);
    h.u32(key.grid_step);
    return h.finish();
}

CasterGeometry ShadowCasterCache::build(ShadowVolumes& state, const Gfx& gfx, std::uint64_t key,
                                        const CasterGatherer& gather) {
    // A known geometry is never analysed again.
    if (auto found = state.geometry.find(key); found != state.geometry.end()) {
        CasterCacheEntry& entry = found->second;
        // A failed entry keeps its old last_used, and the caller gets a default summary, not the
        // counts stored with it.
        if (entry.summary.closed == CasterClosure::None) return CasterGeometry{};
        entry.last_used = state.frame_count;
        return entry.summary;
    }

    // Every miss ends here. The summary is copied first because the entry is moved into the table
    // on the next line but one.
    auto store = [&](CasterCacheEntry entry) {
        entry.key = key;
        entry.last_used = state.frame_count;
        CasterGeometry summary = entry.summary;
        state.geometry.insert_or_assign(key, std::move(entry));
        return summary;
    };
    // Keeps the counts and bounds found so far but sets the None tag, which the lookup above
    // tests.
    auto none = [&](CasterGeometry summary) {
        summary.closed = CasterClosure::None;
        CasterCacheEntry entry;
        entry.summary = summary;
        return store(std::move(entry));
    };

    // Positions and indices; a failed check is cached silently.
    std::optional<CasterMeshData> mesh = gather ? gather() : std::nullopt;
    // An empty gatherer ends here as well; calling it would throw.
    if (!mesh) return none(CasterGeometry{});

    // Adjacency.
    const Adjacency adjacency = build_adjacency(mesh->positions, mesh->indices);
    CasterGeometry summary;
    summary.triangles = static_cast<std::uint32_t>(adjacency.triangles.size());
    summary.edges = static_cast<std::uint32_t>(adjacency.edges.size());
    summary.bounds_min = adjacency.bounds_min;
    summary.bounds_max = adjacency.bounds_max;
    summary.report = adjacency.report;

    // Nothing to extrude.
    if (adjacency.triangles.empty()) {
        zuv_base::log_warn(kLogTarget, "shadow caster has no usable triangles: {}",
                           adjacency.report);
        return none(summary);
    }

    // Open geometry is extruded from both faces.
    const AdjacencyReport& report = adjacency.report;
    // One lone triangle has three open edges and is Open; a tetrahedron with consistent winding
    // has six paired edges and is Closed.
    if (report.open_edges != 0 || report.nonmanifold_edges != 0 || report.flipped_pairs != 0) {
        zuv_base::log(zuv_base::LogLevel::Debug, kLogTarget,
                      "open shadow caster, two-sided extrusion: {}", report);
        summary.closed = CasterClosure::Open;
    } else {
        summary.closed = CasterClosure::Closed;
    }

    // Upload. Triangle f sits at words 3f .. 3f + 2; the kept triangles
    // are already that flat list of u32 in memory.
    static_assert(sizeof(Triangle) == 12);
    auto triangles = gfx.upload_buffer(VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                       std::span(adjacency.triangles), "shadow triangles");
    if (!triangles) {
        zuv_base::log_error(kLogTarget, "shadow adjacency upload: {}", triangles.error().text());
        // A failed upload is stored like other failures, so it is not retried while the entry
        // stays in the table.
        return none(summary);
    }
    auto edges = gfx.upload_buffer(VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, std::span(adjacency.edges),
                                   "shadow edges");
    if (!edges) {
        // No entry holds the triangle buffer yet, so it has to be given back before leaving.
        gfx.destroy_buffer(*triangles);
        zuv_base::log_error(kLogTarget, "shadow adjacency upload: {}", edges.error().text());
        return none(summary);
    }

    // Store.
    CasterCacheEntry entry;
    entry.triangles_buffer = std::move(*triangles);
    entry.edges_buffer = std::move(*edges);
    entry.summary = summary;
    return store(std::move(entry));
}

std::optional<CasterMeshData> mesh_from_vertices(std::span<const float> vertex_floats,
                                                 std::uint32_t stride_floats,
                                                 std::span<const std::uint32_t> indices,
                                                 std::uint32_t first,
                                                 std::optional<std::uint32_t> count) {
    const std::uint64_t length = indices.size();
    // Added in 64 bits: in 32 bits, first 4294967295 with count 2 would wrap to 1 and pass the
    // range check.
    const std::uint64_t end = count ? std::uint64_t{first} + *count : length;
    // The first test catches a start past the end when no count is given: length 6 and first 9
    // give none, while first 6 gives an empty list.
    if (end < first || end > length) return std::nullopt;
    CasterMeshData mesh;
    // A shorter stride leaves no positions, so every index is out of range and build_adjacency
    // drops all triangles.
    if (stride_floats >= 3) {
        // Rounds down, so a trailing partial vertex is ignored: 20 floats with stride 8 make 2
        // vertices.
        const std::size_t vertices = vertex_floats.size() / stride_floats;
        mesh.positions.reserve(vertices);
        for (std::size_t v = 0; v < vertices; ++v) {
            const float* p = vertex_floats.data() + v * stride_floats;
            mesh.positions.push_back({p[0], p[1], p[2]});
        }
    }
    mesh.indices.assign(indices.begin() + first,
                        indices.begin() + static_cast<std::ptrdiff_t>(end));
    return mesh;
}

CasterMeshData mesh_from_vertex_run(std::span<const float> vertex_floats,
                                    std::uint32_t stride_floats, std::uint32_t first,
                                    std::optional<std::uint32_t> count) {
    CasterMeshData mesh;
    // Also keeps a stride of 0 out of the division below.
    if (stride_floats < 3) return mesh;
    const std::size_t vertices = vertex_floats.size() / stride_floats;
    mesh.positions.reserve(vertices);
    for (std::size_t v = 0; v < vertices; ++v) {
        const float* p = vertex_floats.data() + v * stride_floats;
        mesh.positions.push_back({p[0], p[1], p[2]});
    }
    // Past the last vertex every triangle would be dropped as out of range;
    // stopping there keeps a bogus count from generating billions of indices.
    std::uint64_t end = count ? std::uint64_t{first} + *count : vertices;
    // With 9 vertices, first 3 and count 100, end becomes 9 and the indices are 3 to 8, two
    // triangles.
    if (end > vertices) end = vertices;
    for (std::uint64_t i = first; i < end; ++i)
        mesh.indices.push_back(static_cast<std::uint32_t>(i));
    return mesh;
}

}  // namespace zuv_shadow
