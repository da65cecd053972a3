/*
 * Checks how caster meshes and job requests become the job records that the extrusion shader
 * reads. The debug ray length is tested alone first, because write_jobs is then expected to store
 * the same value in every record. The later tests cover the flags and the chosen command, the
 * order of appended jobs and the byte offsets inside a record. The last ones cover a bad caster
 * index and the texts of pipeline errors.
 */
#include "zuv_shadow/vulkan.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/fatal.hpp"

namespace zuv_shadow {
namespace {

Mat4 scaled(float x, float y, float z) {
    Mat4 m;
    m.at(0, 0) = x;
    m.at(1, 1) = y;
    m.at(2, 2) = z;
    m.at(3, 0) = 5.0f;  // translation never counts for the ray length
    return m;
}

ShadowCasterMesh caster(Mat4 model, Vec3 lo, Vec3 hi) {
    // The three numbers are triangles, edges and vertex stride. The job stores them as stride,
    // triangles, edges, so 12, 18, 8 is expected there as 8, 12, 18.
    return {model, lo, hi, 12, 18, 8};
}

TEST(DebugRayLength, FromBoundsAndLargestAxisScale) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        ShadowCasterMesh mesh;
        float expected;
    };
    // The length is the box diagonal times the largest scale, but at least 1. For scales 2, 3 and
    // 0.5 the diagonal is 3.4641, and times 3 that gives 10.3923. The small box reaches just 0.173
    // and is raised to 1, and NaN bounds must also end at 1 rather than pass NaN on to the job.
    const std::vector<Case> cases{
        {"empty box", caster(Mat4{}, {1, 2, 3}, {1, 2, 3}), 1.0f},
        {"unit cube scaled by 10",
         caster(scaled(10, 10, 10), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), 17.320508f},
        {"largest of unequal scales", caster(scaled(2, 3, 0.5f), {-1, -1, -1}, {1, 1, 1}),
         10.392305f},
        {"small caster keeps the floor", caster(Mat4{}, {0, 0, 0}, {0.1f, 0.1f, 0.1f}), 1.0f},
        {"NaN bounds", caster(Mat4{}, {NaN, 0, 0}, {1, 1, 1}), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(debug_ray_length(c.mesh), c.expected, 1e-4f);
    }
}

TEST(WriteJobs, FlagsAndCommandsByRequest) {
    const std::vector<ShadowCasterMesh> casters{
        caster(scaled(1, 1, 1), {0, 0, 0}, {0, 0, 0}),
        caster(scaled(10, 10, 10), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}),
    };
    struct Case {
        JobRequest request;
        std::uint32_t debug_flags;
        std::uint32_t flags;
        std::uint32_t command;
    };
    // The literal flags pin the numeric bit values: adding caps raises 5 to 7, so the caps bit is
    // 2. A test written with the constants alone would not notice if their values moved.
    const std::vector<Case> cases{
        {{1, false, true}, kFlagDebugSilhouette, 5, 20},
        {{1, true, true}, kFlagDebugSilhouette, 7, 21},
        {{0, true, false}, 0, kFlagCaps, 21},
        {{0, false, false}, kFlagDebugFront | kFlagDebugExtrusion, 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "caster " << c.request.caster << " caps "
                                        << c.request.caps << " two-sided " << c.request.two_sided);
        // The command for jobs with caps comes first, 21, and the one without second, 20. Swapping
        // them would still compile, because both are plain integers.
        const JobContext context{{0.1f, -1.0f, 0.2f, 0.0f}, 0.0f, 0.05f, c.debug_flags, 21, 20};
        std::vector<Job> jobs;
        write_jobs(std::span(&c.request, 1), casters, context, jobs);
        ASSERT_EQ(jobs.size(), 1u);
        const Job& job = jobs[0];
        const ShadowCasterMesh& mesh = casters[c.request.caster];
        EXPECT_EQ(job.model, mesh.model);
        EXPECT_EQ(job.light, context.light);
        EXPECT_EQ(job.params, (Vec4{0.0f, 0.05f, debug_ray_length(mesh), 0.0f}));
        EXPECT_EQ(job.counts, (UVec4{8, 12, 18, c.flags}));
        EXPECT_EQ(job.output,
                  (UVec4{0, 0, c.command, static_cast<std::uint32_t>(c.request.caster)}));
    }
}

TEST(WriteJobs, AppendsInRequestOrderAsTheShaderLaysThemOut) {
    const std::vector<ShadowCasterMesh> casters{
        caster(scaled(1, 1, 1), {0, 0, 0}, {1, 1, 1}),
        {scaled(2, 2, 2), {0, 0, 0}, {1, 1, 1}, 7, 9, 11},
    };
    const std::vector<JobRequest> requests{{1, false, false}, {0, true, true}, {1, true, false}};
    // Here 3 is the command with caps and 4 the one without, so the first request, which has no
    // caps, must select 4.
    const JobContext context{{1, 2, 3, 1}, 25.0f, 0.5f, 0, 3, 4};
    std::vector<Job> jobs(1);  // earlier jobs stay in front
    write_jobs(requests, casters, context, jobs);
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0], Job{});
    EXPECT_EQ(jobs[1].output.w, 1u);
    EXPECT_EQ(jobs[2].output.w, 0u);
    EXPECT_EQ(jobs[3].output.w, 1u);

    // The bytes the shader sees of the second job.
    unsigned char bytes[sizeof(Job)];
    // Copying the bytes out avoids reading the record through pointers of another type.
    std::memcpy(bytes, &jobs[1], sizeof(Job));
    auto f32 = [&](std::size_t at) {
        float v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    };
    EXPECT_EQ(f32(0), 2.0f);        // model column 0, x
    EXPECT_EQ(f32(48), 5.0f);       // model column 3, x: translation
    EXPECT_EQ(f32(64 + 12), 1.0f);  // light.w
    EXPECT_EQ(f32(80), 25.0f);      // params.x, extrusion
    EXPECT_EQ(f32(84), 0.5f);       // params.y, bias
    EXPECT_EQ(u32(96), 11u);        // counts.x, vertex stride
    EXPECT_EQ(u32(100), 7u);        // counts.y, triangles
    EXPECT_EQ(u32(104), 9u);        // counts.z, edges
    EXPECT_EQ(u32(108), 0u);        // counts.w, flags
    // The model fills bytes 0 to 63, followed by four vectors of 16 bytes each: light at 64,
    // params at 80, counts at 96 and output at 112. Its z is therefore at 120.
    EXPECT_EQ(u32(120), 4u);        // output.z, the command without caps
}

TEST(WriteJobs, CasterIndexOutOfRangeIsFatal) {
    const std::vector<ShadowCasterMesh> casters{caster(Mat4{}, {}, {})};
    // With a single caster, 1 is the smallest index that is out of range.
    const std::vector<JobRequest> requests{{1, false, false}};
    std::vector<Job> jobs;
    EXPECT_THROW(write_jobs(requests, casters, JobContext{}, jobs), zuv_base::Fatal);
}

TEST(PipelineErrors, PrefixTheResultDescription) {
    EXPECT_EQ(compute_pipeline_error("out of device memory").text(),
              "shadow compute pipeline: out of device memory");
    EXPECT_EQ(graphics_pipeline_error("initialization failed").text(),
              "shadow pipeline: initialization failed");
}

}  // namespace
}  // namespace zuv_shadow
