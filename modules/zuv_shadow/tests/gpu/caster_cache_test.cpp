// The caster geometry cache on the machine's device: what it builds, shares,
// logs and uploads.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu_fixture.hpp"
#include "zuv_base/log.hpp"
#include "zuv_shadow/caster_cache.hpp"

namespace zuv_shadow {
namespace {

// Owns copies of the strings, since the sink receives only views of them.
struct LogLine {
    zuv_base::LogLevel level;
    std::string target;
    std::string text;
};

// Runs ShadowCasterCache::build against a plain ShadowVolumes on a real device and records what
// the cache logs. Tests look directly into state_.geometry to see what was stored, and set
// state_.frame_count by hand where the frame matters.
class CasterCacheTest : public zuv_graphics::testing::GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        zuv_base::set_log_filter("debug");
        zuv_base::set_log_sink(
            [this](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
                // Lines of other targets are left out, so the tests can require an empty log or
                // exactly one line.
                if (target == "zuv_shadow::vulkan")
                    logs_.push_back({level, std::string(target), std::string(text)});
            });
    }
    // The sink goes first because its lambda holds this fixture's pointer. The base TearDown goes
    // last because destroying the buffers still needs gfx().
    void TearDown() override {
        zuv_base::reset_log_sink();
        zuv_base::init_logging_from_env();
        // The state is not made by its creation here: release the cache's
        // buffers directly so that the fixture's allocation check holds.
        for (auto& [key, entry] : state_.geometry) {
            // Entries without usable geometry hold no buffers, so both are tested before release.
            if (entry.triangles_buffer) gfx().destroy_buffer(*entry.triangles_buffer);
            if (entry.edges_buffer) gfx().destroy_buffer(*entry.edges_buffer);
        }
        state_.geometry.clear();
        GpuTest::TearDown();
    }

    // Calls gather only when key has no entry yet; a repeated build answers from the stored
    // summary.
    CasterGeometry build(std::uint64_t key, CasterGatherer gather) {
        return ShadowCasterCache::build(state_, gfx(), key, gather);
    }

    ShadowVolumes state_;
    std::vector<LogLine> logs_;
};

CasterMeshData quad() {
    return {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}};
}

CasterMeshData cube() {
    CasterMeshData mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::uint32_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (const auto& f : faces)
        mesh.indices.insert(mesh.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return mesh;
}

TEST_F(CasterCacheTest, OneGeometryIsBuiltOnceAndShared) {
    const std::uint64_t key = fingerprint(BuiltinCasterKey{0, 0, std::nullopt});
    int gathered = 0;
    auto gather = [&]() -> std::optional<CasterMeshData> {
        ++gathered;
        return cube();
    };
    state_.frame_count = 5;
    const CasterGeometry first = build(key, gather);
    EXPECT_EQ(first.closed, CasterClosure::Closed);
    EXPECT_EQ(first.triangles, 12u);
    EXPECT_EQ(first.edges, 18u);
    EXPECT_EQ(first.bounds_min, (Vec3{0, 0, 0}));
    EXPECT_EQ(first.bounds_max, (Vec3{1, 1, 1}));

    // A second entity with the same shape and range, in a later frame.
    state_.frame_count = 9;
    // The later frame number set above shows that a hit also renews last_used, from 5 to 9.
    const CasterGeometry second = build(key, gather);
    EXPECT_EQ(gathered, 1);
    EXPECT_EQ(second.triangles, first.triangles);
    EXPECT_EQ(second.report, first.report);
    ASSERT_EQ(state_.geometry.size(), 1u);
    const CasterCacheEntry& entry = state_.geometry.at(key);
    EXPECT_EQ(entry.key, key);
    EXPECT_EQ(entry.last_used, 9u);
    ASSERT_TRUE(entry.triangles_buffer && entry.edges_buffer);
    // A triangle takes 12 bytes, three 32-bit indices, and an edge record 16, two vertices and two
    // faces. That makes 144 and 288 bytes for the cube.
    EXPECT_EQ(entry.triangles_buffer->size, 12u * 12u);
    EXPECT_EQ(entry.edges_buffer->size, 18u * 16u);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(logs_.empty()) << logs_.front().text;  // a closed cube logs nothing
}

TEST_F(CasterCacheTest, UnusableGeometryIsNoneAndCached) {
    struct Case {
        const char* name;
        std::optional<CasterMeshData> mesh;
        std::optional<std::string> warning;
    };
    // The triangles (0, 0, 1) and (1, 1, 0) each repeat a corner, so both are degenerate, while
    // their two distinct positions are still welded and counted.
    const std::string two_degenerate =
        "shadow caster has no usable triangles: AdjacencyReport { input_triangles: 2, "
        "degenerate_triangles: 2, "
        "open_edges: 0, nonmanifold_edges: 0, flipped_pairs: 0, welded_vertices: 2 }";
    // Three indices with a range starting at 4 make the helper return no mesh, so this row reaches
    // the cache as the same empty optional as a model that is not loaded.
    const std::vector<float> shape_vertices(8 * 4, 0.0f);
    const std::vector<std::uint32_t> shape_indices{0, 1, 2};
    const Case cases[] = {
        // A range beyond the shape's index list: silent.
        {"out of range", mesh_from_vertices(shape_vertices, 8, shape_indices, 4, std::nullopt),
         std::nullopt},
        {"model not loaded", std::nullopt, std::nullopt},
        {"only degenerate triangles", CasterMeshData{{{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1, 1, 0}},
         two_degenerate},
    };
    // Each case needs a key of its own; with a shared one, the second case would get the first
    // one's cached entry and its gatherer would not run.
    std::uint64_t key = 100;
    for (const Case& c : cases) {
        logs_.clear();
        int gathered = 0;
        auto gather = [&]() -> std::optional<CasterMeshData> {
            ++gathered;
            return c.mesh;
        };
        EXPECT_EQ(build(key, gather).closed, CasterClosure::None) << c.name;
        EXPECT_EQ(build(key, gather).closed, CasterClosure::None) << c.name;
        EXPECT_EQ(gathered, 1) << c.name;  // cached for the frame, warned once
        // A failed build leaves an entry too, and that entry is what keeps the second call from
        // gathering and warning again.
        const CasterCacheEntry& entry = state_.geometry.at(key);
        EXPECT_FALSE(entry.triangles_buffer || entry.edges_buffer) << c.name;
        if (c.warning) {
            ASSERT_EQ(logs_.size(), 1u) << c.name;
            EXPECT_EQ(logs_[0].level, zuv_base::LogLevel::Warn);
            EXPECT_EQ(logs_[0].text, *c.warning);
            EXPECT_EQ(entry.summary.report.degenerate_triangles,
                      entry.summary.report.input_triangles);
        } else {
            EXPECT_TRUE(logs_.empty()) << c.name << ": " << logs_.front().text;
        }
        ++key;
    }
}

// Two triangles have six sides; the two on the diagonal pair up and four stay open. Such a caster
// is still usable, so the message comes at debug level, not as a warning.
TEST_F(CasterCacheTest, OpenQuadLogsItsReportAtDebugLevel) {
    const CasterGeometry g = build(7, [] { return std::optional(quad()); });
    EXPECT_EQ(g.closed, CasterClosure::Open);
    EXPECT_EQ(g.report.open_edges, 4u);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_EQ(logs_[0].level, zuv_base::LogLevel::Debug);
    EXPECT_EQ(logs_[0].text,
              "open shadow caster, two-sided extrusion: AdjacencyReport { input_triangles: 2, "
              "degenerate_triangles: 0, open_edges: 4, nonmanifold_edges: 0, flipped_pairs: 0, "
              "welded_vertices: 4 }");
}

// A mesh that is present but has no triangles warns, whereas a gatherer that returns no mesh stays
// silent. Here even the input count is zero, so the warning does not depend on a triangle having
// been dropped.
TEST_F(CasterCacheTest, SingleVertexTerrainWarns) {
    // A resolution-1 grid has no cells, so no triangles.
    const std::vector<std::uint32_t> indices = grid_triangles(1, 1);
    const CasterGeometry g = build(fingerprint(TerrainCasterKey{{1, 0}, 42, 1}), [&] {
        return std::optional(CasterMeshData{{{0, 0, 0}}, indices});
    });
    EXPECT_EQ(g.closed, CasterClosure::None);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_EQ(logs_[0].level, zuv_base::LogLevel::Warn);
    EXPECT_TRUE(
        logs_[0].text.starts_with("shadow caster has no usable triangles: AdjacencyReport { "))
        << logs_[0].text;
}

}  // namespace
}  // namespace zuv_shadow
