#pragma once
// The CPU side of the shadow-volume compute pass: the 128-byte job records
// the extrusion shader reads (one dispatch per job, binding 0 of group 0),
// how a light's caster jobs turn into them, and the texts of the shadow
// pipelines' creation failures.
//
// The records here are byte images of the shader's structs; the
// static_asserts below pin every offset the shader relies on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"

namespace zuv_shadow {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;

// Bits of Job::counts.w.
inline constexpr std::uint32_t kFlagTwoSided = 1;
inline constexpr std::uint32_t kFlagCaps = 2;
inline constexpr std::uint32_t kFlagDebugSilhouette = 4;
inline constexpr std::uint32_t kFlagDebugFront = 8;
inline constexpr std::uint32_t kFlagDebugBack = 16;
inline constexpr std::uint32_t kFlagDebugExtrusion = 32;

struct UVec4 {
    std::uint32_t x = 0, y = 0, z = 0, w = 0;
    bool operator==(const UVec4&) const = default;
};

// The shader's struct "Job" (std430, no gaps).
struct Job {
    Mat4 model;    // column-major, columns 0 to 3
    Vec4 light;    // xyz position (w 1) or travel direction (w 0)
    Vec4 params;   // extrusion length (<= 0: infinite), bias, debug ray length, 0
    UVec4 counts;  // vertex stride in floats, triangles, edges, flags
    UVec4 output;  // 0, 0, indirect draw command, caster index (only z is read)
    bool operator==(const Job&) const = default;
};
static_assert(std::is_standard_layout_v<Job> && std::is_trivially_copyable_v<Job>);
static_assert(sizeof(Job) == 128 && alignof(Job) == 4);
static_assert(offsetof(Job, model) == 0);
static_assert(offsetof(Job, light) == 64);
static_assert(offsetof(Job, params) == 80);
static_assert(offsetof(Job, counts) == 96);
static_assert(offsetof(Job, output) == 112);

// One caster of a light's job set, as the volume plan decides it. The plan's
// CasterJob {caster, caps, two_sided} is this same record.
struct JobRequest {
    std::uint64_t caster = 0;  // index into the ShadowCasterMesh list
    bool caps = false;         // the volume must be closed with caps
    bool two_sided = false;    // kFlagTwoSided: extrude both faces of open geometry
    bool operator==(const JobRequest&) const = default;
};

// What a job needs of a caster in the shadow caster cache.
struct ShadowCasterMesh {
    Mat4 model;
    Vec3 bounds_min{};  // local space
    Vec3 bounds_max{};
    std::uint32_t triangle_count = 0;
    std::uint32_t edge_count = 0;
    std::uint32_t vertex_stride = 0;  // in floats
    bool operator==(const ShadowCasterMesh&) const = default;
};

// What every job of one light's set shares.
struct JobContext {
    Vec4 light;
    float extrusion = 0.0f;
    float bias = 0.0f;
    std::uint32_t debug_flags = 0;       // FLAG_DEBUG_* of the view
    std::uint32_t capped_command = 0;    // indirect draw command of volumes with caps
    std::uint32_t uncapped_command = 0;  // the one of volumes without caps
    bool operator==(const JobContext&) const = default;
};

// Length of the debug rays drawn from a caster: the diagonal of its local
// bounds scaled by the largest axis scale of its model matrix, at least 1
// (also for non-numbers).
float debug_ray_length(const ShadowCasterMesh& caster);

// Appends one Job per request, in order. A request whose caster index is not
// below casters.size() is a fatal stop.
void write_jobs(std::span<const JobRequest> requests, std::span<const ShadowCasterMesh> casters,
                const JobContext& context, std::vector<Job>& jobs);

// The errors of a failed pipeline creation; `description` is the text of
// the failing call's result code.
zuv_base::Error compute_pipeline_error(std::string_view description);  // cs_extrude, cs_allocate
zuv_base::Error graphics_pipeline_error(
    std::string_view description);  // volume, mask, debug passes

}  // namespace zuv_shadow
