/*
 * Turns a light's caster requests into the records a compute shader reads, and words the errors of
 * failed pipeline creation. write_jobs looks up each request's caster, merges its mesh figures
 * with the values the light's jobs share, and gets the ray length from debug_ray_length. No state
 * is kept between calls.
 */
#include "zuv_shadow/vulkan.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_base/fatal.hpp"

namespace zuv_shadow {

namespace {

// Length of one transformed axis; rotation alone leaves it unchanged, and the column's fourth
// component is left out.
float column_length(const Mat4& m, int column) {
    return zuv_base::length(Vec3{m.at(column, 0), m.at(column, 1), m.at(column, 2)});
}

}  // namespace

float debug_ray_length(const ShadowCasterMesh& caster) {
    // Half extents of (3, 4, 0) have length 5; with a largest axis scale of 2 the result is 20.
    const Vec3 half = (caster.bounds_max - caster.bounds_min) * 0.5f;
    const float scale = std::max({column_length(caster.model, 0), column_length(caster.model, 1),
                                  column_length(caster.model, 2)});
    // fmax gives the floor for a NaN length as well.
    return std::fmax(2.0f * zuv_base::length(half) * scale, 1.0f);
}

void write_jobs(std::span<const JobRequest> requests, std::span<const ShadowCasterMesh> casters,
                const JobContext& context, std::vector<Job>& jobs) {
    jobs.reserve(jobs.size() + requests.size());
    for (const JobRequest& request : requests) {
        // Checked before the lookup, because indexing a span has no guaranteed bounds check.
        if (request.caster >= casters.size()) {
            zuv_base::fatal("shadow caster index {} out of range ({} casters)", request.caster,
                            casters.size());
        }
        const ShadowCasterMesh& caster = casters[request.caster];
        // Shared debug bits are the base and the request adds its own: debug bit 4 with caps gives
        // 6, and two-sided as well gives 7.
        std::uint32_t flags = context.debug_flags;
        if (request.two_sided) flags |= kFlagTwoSided;
        if (request.caps) flags |= kFlagCaps;
        const std::uint32_t command =
            request.caps ? context.capped_command : context.uncapped_command;

        Job job;
        job.model = caster.model;
        job.light = context.light;
        job.params = {context.extrusion, context.bias, debug_ray_length(caster), 0.0f};
        job.counts = {caster.vertex_stride, caster.triangle_count, caster.edge_count, flags};
        // The shader reads only z; w keeps the caster for read-backs and debugging.
        job.output = {0, 0, command, static_cast<std::uint32_t>(request.caster)};
        jobs.push_back(job);
    }
}

zuv_base::Error compute_pipeline_error(std::string_view description) {
    return zuv_base::Error(std::string(description)).with_context("shadow compute pipeline");
}

zuv_base::Error graphics_pipeline_error(std::string_view description) {
    return zuv_base::Error(std::string(description)).with_context("shadow pipeline");
}

}  // namespace zuv_shadow
