/*
 * Checks the parts of the caster cache that need no graphics device: the 64-bit fingerprints that
 * serve as cache keys, and the helpers that turn vertex and index arrays into caster meshes. The
 * fingerprints have to separate keys by kind and by field, because the cache looks geometry up by
 * that number. The two mesh helpers differ in how they treat a range that is too long: index
 * ranges are refused, vertex runs are cut short.
 */
#include "zuv_shadow/caster_cache.hpp"

#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace zuv_shadow {
namespace {

TEST(CasterKeyFingerprint, EqualKeysGiveEqualFingerprints) {
    EXPECT_EQ(fingerprint(BuiltinCasterKey{2, 6, 12}), fingerprint(BuiltinCasterKey{2, 6, 12}));
    EXPECT_EQ(fingerprint(ImportedCasterKey{"models/a.glb", 0, std::nullopt, 77}),
              fingerprint(ImportedCasterKey{"models/a.glb", 0, std::nullopt, 77}));
    EXPECT_EQ(fingerprint(EntityCasterKey{{3, 1}, 36, 0, std::nullopt}),
              fingerprint(EntityCasterKey{{3, 1}, 36, 0, std::nullopt}));
    EXPECT_EQ(fingerprint(TerrainCasterKey{{4, 0}, 99, 2}),
              fingerprint(TerrainCasterKey{{4, 0}, 99, 2}));
}

// Every field takes part, an absent count differs from every present one,
// and keys of different kinds never meet.
TEST(CasterKeyFingerprint, EveryFieldAndKindCounts) {
    // The first entry of each kind is its base, and the ones after it change a single field of
    // that base. The builtin and entity bases are both zero with no count, so they can differ only
    // through their kind.
    const std::vector<std::uint64_t> keys{
        fingerprint(BuiltinCasterKey{0, 0, std::nullopt}),
        fingerprint(BuiltinCasterKey{1, 0, std::nullopt}),
        fingerprint(BuiltinCasterKey{0, 3, std::nullopt}),
        fingerprint(BuiltinCasterKey{0, 0, 0}),
        fingerprint(BuiltinCasterKey{0, 0, 36}),
        fingerprint(ImportedCasterKey{"a", 0, std::nullopt, 0}),
        fingerprint(ImportedCasterKey{"b", 0, std::nullopt, 0}),
        fingerprint(ImportedCasterKey{"a", 1, std::nullopt, 0}),
        fingerprint(ImportedCasterKey{"a", 0, 0, 0}),
        fingerprint(ImportedCasterKey{"a", 0, std::nullopt, 1}),  // a reloaded model's new buffer
        fingerprint(ImportedCasterKey{"", 0, std::nullopt, 0}),
        fingerprint(EntityCasterKey{{0, 0}, 0, 0, std::nullopt}),
        fingerprint(EntityCasterKey{{1, 0}, 0, 0, std::nullopt}),
        fingerprint(EntityCasterKey{{0, 1}, 0, 0, std::nullopt}),
        fingerprint(EntityCasterKey{{0, 0}, 36, 0, std::nullopt}),  // the deformed mesh grew
        fingerprint(EntityCasterKey{{0, 0}, 0, 3, std::nullopt}),
        fingerprint(EntityCasterKey{{0, 0}, 0, 0, 0}),
        fingerprint(TerrainCasterKey{{0, 0}, 0, 1}),
        fingerprint(TerrainCasterKey{{1, 0}, 0, 1}),
        fingerprint(TerrainCasterKey{{0, 0}, 5, 1}),
        fingerprint(TerrainCasterKey{{0, 0}, 0, 2}),
    };
    const std::set<std::uint64_t> distinct(keys.begin(), keys.end());
    EXPECT_EQ(distinct.size(), keys.size());
}

// 'b' is 0x62, so as a little-endian integer its first byte equals the second byte of "ab". Joined
// without a length or separator, both keys would start with the same bytes, and the path would run
// into the index.
TEST(CasterKeyFingerprint, PathBytesCannotSlideIntoLaterFields) {
    // "ab" + first index vs "a" + bytes that begin with 'b'.
    EXPECT_NE(fingerprint(ImportedCasterKey{"ab", 0, std::nullopt, 0}),
              fingerprint(ImportedCasterKey{"a", 'b', std::nullopt, 0}));
}

// ---- gatherers' helpers -----------------------------------------------------

TEST(CasterMeshHelpers, IndexRangesOfAList) {
    const std::vector<float> vertices{0, 0, 0, 9, 1, 0, 0, 9, 0, 1, 0, 9};  // stride 4
    const std::vector<std::uint32_t> indices{0, 1, 2, 2, 1, 0};
    struct Case {
        std::uint32_t first;
        std::optional<std::uint32_t> count;
        std::optional<std::vector<std::uint32_t>> want;
    };
    // The range ends at first + count, or at the end of the list when there is no count. Starting
    // exactly at the end, 6, is a valid empty range, distinct from a refusal. In the last row, 1 +
    // 0xFFFFFFFF would wrap to 0 in 32 bits and look like an end inside the list.
    const Case cases[] = {
        {0, std::nullopt, std::vector<std::uint32_t>{0, 1, 2, 2, 1, 0}},
        {3, std::nullopt, std::vector<std::uint32_t>{2, 1, 0}},
        {3, 3, std::vector<std::uint32_t>{2, 1, 0}},
        {6, std::nullopt, std::vector<std::uint32_t>{}},
        {6, 0, std::vector<std::uint32_t>{}},
        {7, std::nullopt, std::nullopt},  // first beyond the list: end < first
        {4, 3, std::nullopt},             // end beyond the list
        {1, 0xFFFFFFFFu, std::nullopt},   // no wrap-around
    };
    for (const Case& c : cases) {
        auto mesh = mesh_from_vertices(vertices, 4, indices, c.first, c.count);
        ASSERT_EQ(mesh.has_value(), c.want.has_value()) << c.first;
        if (!mesh) continue;
        EXPECT_EQ(mesh->indices, *c.want) << c.first;
        // The range narrows only the indices; the three positions remain, without the fourth float
        // of each vertex.
        ASSERT_EQ(mesh->positions.size(), 3u);
        EXPECT_EQ(mesh->positions[1], (Vec3{1, 0, 0}));
        EXPECT_EQ(mesh->positions[2], (Vec3{0, 1, 0}));
    }
}

// Indices are absolute vertex numbers, not counted from first: a run of 3 from vertex 1 gives 1,
// 2, 3. The positions of vertices outside the run are kept as well, so these numbers stay valid.
TEST(CasterMeshHelpers, VertexRunsNumberTheirVertices) {
    std::vector<float> vertices(8 * 5, 0.0f);  // five 32-byte vertices
    vertices[8 * 4 + 2] = 7.0f;
    struct Case {
        std::uint32_t first;
        std::optional<std::uint32_t> count;
        std::vector<std::uint32_t> want;
    };
    const Case cases[] = {
        {0, std::nullopt, {0, 1, 2, 3, 4}}, {1, 3, {1, 2, 3}}, {4, 0, {}}, {5, std::nullopt, {}},
        {3, 0xFFFFFFFFu, {3, 4}},  // never past the last vertex
    };
    for (const Case& c : cases) {
        const CasterMeshData mesh = mesh_from_vertex_run(vertices, 8, c.first, c.count);
        EXPECT_EQ(mesh.indices, c.want) << c.first;
        ASSERT_EQ(mesh.positions.size(), 5u);
        EXPECT_EQ(mesh.positions[4], (Vec3{0, 0, 7}));
    }
}

}  // namespace
}  // namespace zuv_shadow
