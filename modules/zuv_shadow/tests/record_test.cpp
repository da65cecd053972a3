/*
 * Checks the CPU side of shadow volumes without a GPU: the vertex pool's free list, the projection
 * with an infinite far plane, the job records, the choice of how each set of a view is served, and
 * the debug lines. Most tests are tables of cases run in a loop, with the case name in the failure
 * trace. The set tests share one small world: walk_sets takes commands and vertex ranges out of
 * the state and returns what to draw, and release_view_sets must follow it to give back what the
 * view only borrowed. They then compare the returned sets, the changed state and the statistics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "test_matrices.hpp"
#include "zuv_shadow/volumes.hpp"

namespace {

using namespace zuv_shadow;
using zuv_gamesys::ShadowDebug;
using zuv_shadow::testing::kPi;
using zuv_shadow::testing::mul;
using zuv_shadow::testing::orthographic;
using zuv_shadow::testing::perspective;
using zuv_shadow::testing::translation;

// ---- pool ranges ------------------------------------------------------------

TEST(TakeRange, FirstFitInAddressOrder) {
    // The expected first is empty when nothing fits. Taking 0 vertices is a success instead and
    // yields 0, even from an empty list, so callers must not treat 0 as a failure.
    struct Case {
        std::string name;
        std::vector<FreeRange> ranges;
        std::uint64_t count;
        std::optional<std::uint64_t> first;
        std::vector<FreeRange> after;
    };
    // In the first case 20 vertices do not fit into {0, 10}, so they come from the front of {20,
    // 50}: vertices 20 to 39 are taken and {40, 30} remains.
    const std::vector<Case> cases{
        {"first range large enough", {{0, 10}, {20, 50}}, 20, 20, {{0, 10}, {40, 30}}},
        {"equal range is removed", {{0, 4}, {20, 5}, {40, 9}}, 5, 20, {{0, 4}, {40, 9}}},
        {"larger range shrinks from its front", {{100, 10}}, 3, 100, {{103, 7}}},
        {"count 0 takes nothing", {{100, 10}}, 0, 0, {{100, 10}}},
        {"count 0 with no free range", {}, 0, 0, {}},
        {"nothing fits", {{0, 4}, {8, 4}}, 5, std::nullopt, {{0, 4}, {8, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FreeRange> ranges = c.ranges;
        EXPECT_EQ(take_range(ranges, c.count), c.first);
        EXPECT_EQ(ranges, c.after);
    }
}

TEST(ReleaseRange, SortedInsertMergingNeighbours) {
    struct Case {
        std::string name;
        std::vector<FreeRange> ranges;
        FreeRange released;
        std::vector<FreeRange> after;
    };
    // Two ranges touch when the first vertex plus the count of one equals the first vertex of the
    // next. Releasing {5, 5} between {0, 5} and {10, 5} touches on both sides, so three ranges
    // become the single range {0, 15}.
    const std::vector<Case> cases{
        {"into an empty list", {}, {5, 3}, {{5, 3}}},
        {"merges both sides", {{0, 5}, {10, 5}}, {5, 5}, {{0, 15}}},
        {"merges the following range", {{0, 2}, {10, 5}}, {7, 3}, {{0, 2}, {7, 8}}},
        {"merges the preceding range", {{0, 5}, {20, 5}}, {5, 3}, {{0, 8}, {20, 5}}},
        {"touching nothing keeps the order",
         {{0, 2}, {20, 2}},
         {10, 2},
         {{0, 2}, {10, 2}, {20, 2}}},
        {"before every range", {{10, 2}}, {0, 3}, {{0, 3}, {10, 2}}},
        {"count 0 does nothing", {{0, 2}}, {2, 0}, {{0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FreeRange> ranges = c.ranges;
        release_range(ranges, c.released.first, c.released.count);
        EXPECT_EQ(ranges, c.after);
    }
}

TEST(ReleaseRange, GivingBackEveryTakenRangeRestoresTheFreeList) {
    std::vector<FreeRange> ranges{{0, 1000}};
    std::vector<FreeRange> taken;
    // The takes start at 0, 100, 107, 407 and 408 and leave {458, 542}. Giving back 1 and 3 makes
    // two islands, 0 joins the range after it, 4 joins both neighbours into {407, 593}, and 2
    // closes the last gap from 107 to 406.
    for (const std::uint64_t size : {100, 7, 300, 1, 50})
        taken.push_back({*take_range(ranges, size), size});
    // Out of order, so every kind of merge happens.
    for (const std::size_t i : {1, 3, 0, 4, 2})
        release_range(ranges, taken[i].first, taken[i].count);
    EXPECT_EQ(ranges, (std::vector<FreeRange>{{0, 1000}}));
}

// ---- projection -------------------------------------------------------------

TEST(InfiniteFarViewProj, PerspectivePutsInfinityInsideTheDepthRange) {
    // With the far plane kept at 50, a direction with z = -1 would get depth 50 / 49.9, about
    // 1.002, and be clipped. The changed matrix has to bring it just below 1.
    const Mat4 projection = perspective(60, 1.5f, 0.1f, 50);
    const Mat4 view = translation({1, -2, 3});
    const Mat4 view_proj = infinite_far_view_proj(projection, view);
    const Mat4 inv_view = zuv_base::inverse(view);

    // Directions in front of the camera, as world points at infinity.
    for (const Vec4 dir : {Vec4{0, 0, -1, 0}, Vec4{0.3f, 0.2f, -1, 0}, Vec4{-0.5f, 0.4f, -1, 0}}) {
        const Vec4 world = mul(inv_view, dir);
        // A w of exactly 0 makes this a point at infinity: the translation column is multiplied by
        // 0 and has no effect.
        ASSERT_EQ(world.w, 0.0f);
        const Vec4 clip = mul(view_proj, world);
        EXPECT_NEAR(clip.z / clip.w, 0.999999f, 1e-6f);
    }
    // The near plane stays at depth 0; x and y stay those of the camera.
    const Vec4 near_point = mul(inv_view, Vec4{0.01f, 0.02f, -0.1f, 1});
    const Vec4 clip = mul(view_proj, near_point);
    EXPECT_NEAR(clip.z / clip.w, 0.0f, 1e-5f);
    const Vec4 ordinary = mul(projection * view, near_point);
    // The values are compared before the divide by w, so the replaced depth terms must not leak
    // into the x and y rows.
    EXPECT_FLOAT_EQ(clip.x, ordinary.x);
    EXPECT_FLOAT_EQ(clip.y, ordinary.y);
}

// For a perspective matrix of this form, at(3, 2) / at(2, 2) is the near distance, here 0.1. A
// zero in at(2, 2) leaves no such quotient, a flipped at(3, 2) gives -0.1, and an orthographic
// matrix has no perspective divide. In these cases the result must equal the plain product
// exactly.
TEST(InfiniteFarViewProj, OtherProjectionsUnchanged) {
    const Mat4 view = translation({1, -2, 3});
    Mat4 zero_depth = perspective(60, 1, 0.1f, 50);
    zero_depth.at(2, 2) = 0.0f;
    Mat4 negative_near = perspective(60, 1, 0.1f, 50);
    negative_near.at(3, 2) = -negative_near.at(3, 2);
    for (const Mat4& projection : {orthographic(10, 0.1f, 100), zero_depth, negative_near}) {
        EXPECT_EQ(infinite_far_view_proj(projection, view), projection * view);
    }
}

// ---- jobs -------------------------------------------------------------------

VolumeCaster make_caster(Mat4 model, std::uint32_t index, bool dynamic = false) {
    // The index gives each caster its own entity and geometry key, for example key 107 for index
    // 7. The bounds are a unit box around the origin, so its half diagonal is sqrt(0.75) and the
    // model matrix alone decides place and size.
    VolumeCaster c;
    c.plan.model = model;
    c.plan.entity = {index, 1};
    c.plan.geometry_key = 100 + index;
    c.plan.bounds_min = {-0.5f, -0.5f, -0.5f};
    c.plan.bounds_max = {0.5f, 0.5f, 0.5f};
    c.plan.triangles = 12;
    c.plan.edges = 18;
    c.plan.layers = 1;
    c.plan.closed = true;
    c.plan.dynamic = dynamic;
    c.vertex_stride = 11;
    return c;
}

TEST(MakeJob, RecordFromCasterLightAndSample) {
    Mat4 scaled = translation({4, 5, 6});
    scaled.at(0, 0) = 2.0f;
    scaled.at(1, 1) = 3.0f;
    const VolumeCaster caster = make_caster(scaled, 7);
    // Extrusion and bias belong to the light and are shared by its samples, while the position or
    // direction comes from the sample. Both end up in the same job record.
    LightPlan light;
    light.extrusion = 25.0f;
    light.bias = 0.05f;
    LightSample positional;
    positional.light = {1, {1, 2, 3}};
    LightSample directional;
    directional.light = {0, {0, -1, 0}};

    // The w of the expected light tells the two kinds apart: 1 marks a position, 0 a direction.
    // Only the caps flag may change the command, 20 for A and 21 for B; the two-sided and debug
    // bits must leave it alone.
    struct Case {
        std::string name;
        CasterJob job;
        const LightSample* sample;
        std::uint32_t debug_flags;
        Vec4 light;
        std::uint32_t flags;
        std::uint32_t command;
    };
    const std::vector<Case> cases{
        {"plain job appends to A", {3, false, false}, &positional, 0, {1, 2, 3, 1}, 0, 20},
        {"caps append to B", {3, true, false}, &directional, 0, {0, -1, 0, 0}, kFlagCaps, 21},
        {"two-sided with debug flags",
         {3, false, true},
         &positional,
         kFlagDebugSilhouette,
         {1, 2, 3, 1},
         kFlagDebugSilhouette | kFlagTwoSided,
         20},
        {"everything",
         {3, true, true},
         &directional,
         kFlagDebugBack,
         {0, -1, 0, 0},
         kFlagDebugBack | kFlagTwoSided | kFlagCaps,
         21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Job job = make_job(caster, 3, c.job, light, *c.sample, c.debug_flags, 20, 21);
        EXPECT_EQ(job.model, scaled);
        EXPECT_EQ(job.light, c.light);
        // Ray length: 2 x largest axis scale x half diagonal of the unit box.
        EXPECT_EQ(job.params.x, 25.0f);
        EXPECT_EQ(job.params.y, 0.05f);
        // The scales are 2, 3 and 1, so the largest is 3 and the length is 2 x 3 x 0.866, about
        // 5.196. The translation by {4, 5, 6} must not count.
        EXPECT_NEAR(job.params.z, 2.0f * 3.0f * std::sqrt(0.75f), 1e-5f);
        EXPECT_EQ(job.params.w, 0.0f);
        // The order is vertex stride, triangles, edges, flags. The output below carries the
        // command in z and the caster index in w.
        EXPECT_EQ(job.counts, (UVec4{11, 12, 18, c.flags}));
        EXPECT_EQ(job.output, (UVec4{0, 0, c.command, 3}));
    }
}

// Bounds and Influence are drawn as lines on the CPU, so they need no flag in the jobs. A stray
// flag would matter beyond the picture, because flagged sets bypass the cache.
TEST(DebugJobFlags, OnlyGpuDebugViewsSetFlags) {
    EXPECT_EQ(debug_job_flags(ShadowDebug::Silhouettes), kFlagDebugSilhouette);
    EXPECT_EQ(debug_job_flags(ShadowDebug::FrontFaces), kFlagDebugFront);
    EXPECT_EQ(debug_job_flags(ShadowDebug::BackFaces), kFlagDebugBack);
    EXPECT_EQ(debug_job_flags(ShadowDebug::Extrusion), kFlagDebugExtrusion);
    for (const ShadowDebug d :
         {ShadowDebug::Off, ShadowDebug::Volumes, ShadowDebug::Wireframe, ShadowDebug::Stencil,
          ShadowDebug::Bounds, ShadowDebug::Influence}) {
        EXPECT_EQ(debug_job_flags(d), 0u);
    }
}

// ---- serving the sets of a view -----------------------------------------------

constexpr std::uint64_t kCachedPrint = 0xC0FFEE;
// The plan adds the sample index to both prints, so every sample gets sets of its own and no
// cached set shares a key with a dynamic one.
constexpr std::uint64_t kDynamicPrint = 0xD00D;

// A CPU-only state: the tables and the free lists of a fresh pool of 2000
// vertices (managed half 1000), commands 2 .. 9.
struct SetsWorld {
    ShadowVolumes state;
    std::vector<VolumeCaster> casters{make_caster(translation({0, 1, 0}), 1),
                                      make_caster(translation({3, 1, 0}), 2),
                                      make_caster(translation({6, 1, 0}), 3, true)};
    VolumeStats stats;

    SetsWorld() {
        // Just the managed half is listed as free here; exact-size ranges come from it.
        state.free_ranges = {{0, 1000}};
        // Commands are taken from the back, so pushing 9 down to 2 makes the first set receive 2
        // and 3. The expected command numbers in the tests depend on this order.
        for (std::uint32_t c = 9; c >= 2; --c) state.free_commands.push_back(c);
        // Frame 50 is the present for every test: an entry stamped 50 was used this frame, one
        // stamped 49 or less was not.
        state.frame_count = 50;
    }

    // One light with `samples` samples; each sample's cached set holds casters
    // 0 (no caps) and 1 (caps), its dynamic set caster 2.
    static ShadowPlan plan(std::size_t samples = 1, ShadowDebug debug = ShadowDebug::Off) {
        LightPlan light;
        light.entity = {9, 2};
        light.index = 0;
        light.shadow.debug = debug;
        light.casters = {0, 1, 2};
        for (std::size_t i = 0; i < samples; ++i) {
            LightSample sample;
            sample.light = {0, {0, -1, 0}};
            sample.weight = 1.0f / static_cast<float>(samples);
            // Only this set is marked as cacheable. The dynamic set below keeps the default, which
            // is why it is counted again for each view and never asks for its sizes.
            sample.cached.cached = true;
            sample.cached.fingerprint = kCachedPrint + i;
            // A job lists the caster index, then whether it needs caps, then whether it is
            // two-sided.
            sample.cached.jobs = {{0, false, false}, {1, true, false}};
            sample.dynamic.fingerprint = kDynamicPrint + i;
            sample.dynamic.jobs = {{2, false, true}};
            light.samples.push_back(sample);
        }
        ShadowPlan p;
        p.lights.push_back(light);
        return p;
    }

    void cache(std::uint64_t fingerprint, std::uint64_t frame, DrawRecord record) {
        // The stamp overrides whatever frame the record held, so a test chooses the age of an
        // entry through the argument alone.
        record.frame = frame;
        state.set_cache.insert_or_assign(fingerprint, CachedSet{fingerprint, record});
    }
};

// GoogleTest builds a new fixture for each test, so cache entries and taken commands do not carry
// over from one test to the next.
struct SetsFixture : ::testing::Test, SetsWorld {};

TEST_F(SetsFixture, UnknownSetsAreCountedOnTheGpu) {
    const ViewSets sets = walk_sets(state, plan(), casters, 1, stats);

    // Every counted set takes a pair of commands, one for A and one for B: 2 and 3 for the cached
    // set, 4 and 5 for the dynamic one. Command 5 is reserved even though no job there has caps.
    EXPECT_EQ(sets.allocation_commands, (std::vector<std::uint32_t>{2, 3, 4, 5}));
    ASSERT_EQ(sets.counted_jobs.size(), 3u);
    EXPECT_TRUE(sets.write_jobs.empty());
    // Jobs without caps append to A, with caps to B.
    EXPECT_EQ(sets.counted_jobs[0].output.z, 2u);
    EXPECT_EQ(sets.counted_jobs[1].output.z, 3u);
    EXPECT_EQ(sets.counted_jobs[2].output.z, 4u);
    EXPECT_EQ(sets.counted_jobs[2].output.w, 2u);
    // Only the cached set asks for its exact sizes.
    ASSERT_EQ(sets.size_requests.size(), 1u);
    EXPECT_EQ(sets.size_requests[0].view, 1u);
    EXPECT_EQ(sets.size_requests[0].fingerprint, kCachedPrint);
    EXPECT_EQ(sets.size_requests[0].command_a, 2u);
    EXPECT_EQ(sets.size_requests[0].command_b, 3u);

    ASSERT_EQ(sets.draws.size(), 1u);
    ASSERT_EQ(sets.draws[0].size(), 1u);
    const std::vector<DrawRecord>& draws = sets.draws[0][0];
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(draws[0].has_a && draws[0].has_b);
    EXPECT_TRUE(draws[1].has_a);
    EXPECT_FALSE(draws[1].has_b);  // no job with caps: command B is never drawn
    // The vertex ranges of a counted set are not known on the CPU, so the record holds zeros and
    // identifies the set by its commands.
    EXPECT_EQ(draws[0].count_a + draws[0].count_b + draws[0].first_a + draws[0].first_b, 0u);
    EXPECT_EQ(sets.channels, (std::vector<ShadowSlot>{{{9, 2}, 0}}));
    // This counts sets, not jobs: two sets were generated from three jobs.
    EXPECT_EQ(stats.regenerated, 2u);
    EXPECT_EQ(stats.cached, 0u);
    // The set may be cached, but it has no exact range of its own yet, so no entry is made until
    // its sizes are known.
    EXPECT_TRUE(state.set_cache.empty());

    // The counted sets' commands go back in the order they were taken.
    release_view_sets(state, sets, true);
    EXPECT_EQ(state.free_commands, (std::vector<std::uint32_t>{9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST_F(SetsFixture, KnownSizesAreWrittenOnceIntoRangesOfTheirOwn) {
    // The sizes are 30 vertices for A and 12 for B. Knowing them beforehand lets the CPU reserve
    // exact ranges instead of having the GPU count.
    state.set_sizes[kCachedPrint] = SetSizes{kCachedPrint, 30, 12, 48};
    const ViewSets sets = walk_sets(state, plan(), casters, 0, stats);

    // Each entry is command, first vertex, count. B starts at 30, right behind A, and together
    // they use 42 vertices, which leaves {42, 958} free.
    EXPECT_EQ(sets.written_commands, (std::vector<WrittenCommand>{{2, 0, 30}, {3, 30, 12}}));
    ASSERT_EQ(sets.write_jobs.size(), 2u);
    EXPECT_EQ(sets.write_jobs[0].output.z, 2u);
    EXPECT_EQ(sets.write_jobs[1].output.z, 3u);
    // The dynamic set is still counted on the GPU.
    EXPECT_EQ(sets.allocation_commands, (std::vector<std::uint32_t>{4, 5}));
    EXPECT_TRUE(sets.size_requests.empty());
    EXPECT_EQ(state.free_ranges, (std::vector<FreeRange>{{42, 958}}));
    EXPECT_EQ(sets.new_cache_entries, (std::vector<std::uint64_t>{kCachedPrint}));

    ASSERT_EQ(state.set_cache.count(kCachedPrint), 1u);
    const DrawRecord& cached = state.set_cache.at(kCachedPrint).record;
    EXPECT_EQ(cached.first_a, 0u);
    EXPECT_EQ(cached.count_a, 30u);
    EXPECT_EQ(cached.first_b, 30u);
    EXPECT_EQ(cached.count_b, 12u);
    // The new entry carries the current frame, which protects it from being evicted by another set
    // while this frame still draws it.
    EXPECT_EQ(cached.frame, 50u);
    EXPECT_EQ(cached.command_a, 2u);
    EXPECT_EQ(cached.command_b, 3u);
    EXPECT_EQ(stats.regenerated, 2u);

    // The next view of the frame draws it from the cache without a job.
    release_view_sets(state, sets, true);
    // Releasing the first view returns the commands of the counted set only. The cache entry still
    // owns 2 and 3 together with its vertices, and the second view must find them unchanged.
    VolumeStats second;
    const ViewSets again = walk_sets(state, plan(), casters, 1, second);
    EXPECT_TRUE(again.write_jobs.empty());
    EXPECT_EQ(again.counted_jobs.size(), 1u);
    EXPECT_EQ(second.cached, 1u);
    EXPECT_EQ(second.regenerated, 1u);
    ASSERT_EQ(again.draws[0][0].size(), 2u);
    EXPECT_EQ(again.draws[0][0][0].command_a, 2u);
    EXPECT_EQ(again.draws[0][0][0].count_a, 30u);
}

TEST_F(SetsFixture, CacheHitRefreshesItsLastUse) {
    DrawRecord record;
    // Commands 20 and 21 lie outside the free list, so seeing 20 in a draw shows that it came from
    // the cache.
    record.command_a = 20;
    record.command_b = 21;
    record.has_a = true;
    cache(kCachedPrint, 40, record);
    const ViewSets sets = walk_sets(state, plan(), casters, 0, stats);
    // The stamp moves from 40 to 50 on a hit. Without that, a later set in the same frame could
    // evict vertices that this view is about to draw.
    EXPECT_EQ(state.set_cache.at(kCachedPrint).record.frame, 50u);
    EXPECT_EQ(stats.cached, 1u);
    EXPECT_EQ(sets.draws[0][0][0].command_a, 20u);
    EXPECT_EQ(sets.counted_jobs.size(), 1u);  // the dynamic set only
}

TEST_F(SetsFixture, NoRoomEvictsOnlySetsUnusedThisFrame) {
    struct Case {
        std::string name;
        std::uint64_t last_use;  // of the cache entry holding the whole managed half
        bool exact;              // the set still takes the exact-size path
    };
    const std::vector<Case> cases{
        {"entry of an older frame is evicted", 49, true},
        {"entry used this frame stays; the set is counted instead", 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetsWorld f;
        // The free list is empty because entry 77 holds all 1000 vertices. The set needs 42, so
        // the exact path succeeds only if that entry may go.
        f.state.free_ranges.clear();
        DrawRecord full;
        full.first_a = 0;
        full.count_a = 1000;
        full.command_a = 30;
        full.command_b = 31;
        full.has_a = true;
        f.cache(77, c.last_use, full);
        f.state.set_sizes[kCachedPrint] = SetSizes{kCachedPrint, 30, 12, 48};

        const ViewSets sets = walk_sets(f.state, f.plan(), f.casters, 0, f.stats);
        EXPECT_EQ(f.state.set_cache.count(77), c.exact ? 0u : 1u);
        EXPECT_EQ(f.state.set_cache.count(kCachedPrint), c.exact ? 1u : 0u);
        // Eviction leaves 30 and then 31 at the back of the free commands, so A now gets 31 and B
        // gets 30. The 1000 vertices come back as one range before 42 are taken from its front.
        if (c.exact) {
            // The evicted commands were pushed back (A, then B) and taken again.
            EXPECT_EQ(sets.written_commands,
                      (std::vector<WrittenCommand>{{31, 0, 30}, {30, 30, 12}}));
            EXPECT_EQ(f.state.free_ranges, (std::vector<FreeRange>{{42, 958}}));
        } else {
            // Finding no room is not an error: the set falls back to being counted and asks for
            // its sizes again, so a later view can retry the exact path.
            EXPECT_TRUE(sets.written_commands.empty());
            EXPECT_EQ(sets.size_requests.size(), 1u);
            EXPECT_TRUE(f.state.free_ranges.empty());
        }
    }
}

TEST_F(SetsFixture, SetsWithoutTwoFreeCommandsAreDroppedIntoTheBudget) {
    // Taking from the back yields 2 and then 3, just enough for one set. A set needs both
    // commands, so the second one cannot be served in part.
    state.free_commands = {3, 2};
    const ViewSets sets = walk_sets(state, plan(), casters, 0, stats);
    // The cached set (two jobs) gets the last two commands; the dynamic one is dropped.
    EXPECT_EQ(sets.allocation_commands, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(sets.draws[0][0].size(), 1u);
    EXPECT_EQ(stats.budget, 1u);
    // The number is the same as when both sets were served, so it must not be read as the number
    // of sets drawn; the budget counter tells how many were dropped.
    EXPECT_EQ(stats.regenerated, 2u);
}

TEST_F(SetsFixture, DebugFlagsMarkTheFirstSampleOnlyAndMakeItUncacheable) {
    DrawRecord record;
    record.command_a = 20;
    record.command_b = 21;
    cache(kCachedPrint, 49, record);      // sample 0's set: not used while debugging
    cache(kCachedPrint + 1, 49, record);  // sample 1's set: still a hit
    // Two samples give four sets. The debug view applies to sample 0 alone, so its cached entry
    // must be passed over although the fingerprint matches.
    const ViewSets sets = walk_sets(state, plan(2, ShadowDebug::Silhouettes), casters, 0, stats);

    EXPECT_TRUE(sets.gpu_debug);
    EXPECT_EQ(stats.cached, 1u);
    // Neither cacheable set asks for sizes: sample 0 runs with a debug flag and sample 1 is
    // already cached.
    EXPECT_TRUE(sets.size_requests.empty());
    // Sample 0: both sets counted with the flag; sample 1: dynamic set without.
    ASSERT_EQ(sets.counted_jobs.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sets.counted_jobs[i].counts.w & kFlagDebugSilhouette, kFlagDebugSilhouette);
    EXPECT_EQ(sets.counted_jobs[3].counts.w & kFlagDebugSilhouette, 0u);
    EXPECT_EQ(sets.draws[0][1].size(), 2u);
    EXPECT_EQ(sets.draws[0][1][0].command_a, 20u);
}

TEST_F(SetsFixture, AViewNeverRecordedLeavesNoCacheEntryBehind) {
    state.set_sizes[kCachedPrint] = SetSizes{kCachedPrint, 30, 12, 48};
    // The copy is taken before the walk, which removes commands from the list.
    const std::vector<std::uint32_t> commands = state.free_commands;
    const ViewSets sets = walk_sets(state, plan(), casters, 0, stats);
    ASSERT_EQ(state.set_cache.count(kCachedPrint), 1u);

    // Passing false says the view's commands were never recorded, so the reserved vertices were
    // never written. A surviving entry would let the next view draw from a range without valid
    // contents.
    release_view_sets(state, sets, false);
    EXPECT_TRUE(state.set_cache.empty());
    // The 42 reserved vertices join {42, 958} again, giving one full range.
    EXPECT_EQ(state.free_ranges, (std::vector<FreeRange>{{0, 1000}}));
    // The order in which commands return does not matter here, so both lists are sorted and only
    // their contents are compared.
    std::vector<std::uint32_t> now = state.free_commands;
    std::vector<std::uint32_t> before = commands;
    std::sort(now.begin(), now.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(now, before);
    // The sizes stay known, so the next view writes the set after all.
    EXPECT_EQ(state.set_sizes.count(kCachedPrint), 1u);
}

// ---- CPU debug lines ----------------------------------------------------------

TEST(AppendDebugLines, BoundsAndInfluenceByLightKind) {
    const std::vector<VolumeCaster> casters{make_caster(translation({0, 2, 0}), 1),
                                            make_caster(translation({5, 0, 0}), 2, true)};
    auto light = [](std::uint8_t kind, ShadowDebug debug) {
        LightPlan l;
        l.kind = kind;
        l.position = {1, 2, 3};
        l.direction = {0, -1, 0};
        l.range = 4.0f;
        l.cone_angle = 60.0f;
        l.shadow.debug = debug;
        l.casters = {0, 1};
        return l;
    };
    struct Case {
        std::string name;
        LightPlan light;
        std::size_t vertices;
    };
    // Each line takes two vertices. Bounds give 2 casters x 12 edges x 2 = 48, three circles give
    // 3 x 48 x 2 = 288, the cone adds 8 x 2 = 16 for 304, and five lines give 10.
    const std::vector<Case> cases{
        {"bounds: 12 edges per caster", light(kKindPoint, ShadowDebug::Bounds), 48},
        {"point influence: three circles of 48", light(kKindPoint, ShadowDebug::Influence), 288},
        {"spot influence adds 8 cone lines", light(kKindSpot, ShadowDebug::Influence), 304},
        {"directional influence: five lines", light(kKindDirectional, ShadowDebug::Influence), 10},
        {"other debug views draw no lines", light(kKindPoint, ShadowDebug::Stencil), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DebugVertex> out;
        append_debug_lines(c.light, casters, out);
        EXPECT_EQ(out.size(), c.vertices);
        for (const DebugVertex& v : out) EXPECT_EQ(v.position.w, 1.0f);
    }

    std::vector<DebugVertex> bounds;
    append_debug_lines(light(kKindPoint, ShadowDebug::Bounds), casters, bounds);
    // Static caster green, dynamic orange; corners are the moved unit box.
    EXPECT_EQ(bounds.front().color, (Vec4{0.3f, 1.0f, 0.6f, 0.9f}));
    EXPECT_EQ(bounds.back().color, (Vec4{1.0f, 0.5f, 0.2f, 0.9f}));
    // The first 24 vertices are the 12 edges of caster 0. Its box is centred at y = 2, so the
    // corners lie at 1.5 and 2.5, values that floats hold exactly.
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(std::abs(bounds[i].position.x), 0.5f);
        EXPECT_TRUE(bounds[i].position.y == 1.5f || bounds[i].position.y == 2.5f);
    }

    std::vector<DebugVertex> circles;
    append_debug_lines(light(kKindPoint, ShadowDebug::Influence), casters, circles);
    // Subtracting the light position {1, 2, 3} must leave a vector as long as the range of 4,
    // whichever circle the vertex belongs to.
    for (const DebugVertex& v : circles) {
        const Vec3 d{v.position.x - 1, v.position.y - 2, v.position.z - 3};
        EXPECT_NEAR(zuv_base::length(d), 4.0f, 1e-4f);
        EXPECT_EQ(v.color, (Vec4{1.0f, 0.9f, 0.35f, 0.8f}));
    }
}

}  // namespace
