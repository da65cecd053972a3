#pragma once
// The per-view shadow-volume plan: which lights get stencil shadow volumes
// (at most four, one shadow-mask channel each), which casters each of them
// extrudes, the soft-shadow samples of each light, and which caster jobs
// go into a sample's cached set (settled casters whose GPU output can be
// replayed) or its dynamic set.
//
// A pure computation over plain records: the GPU recording calls `plan` for
// every view it records and turns each job into one compute dispatch.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/type_table.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_shadow/vulkan.hpp"

namespace zuv_shadow {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_ecs::Entity;
using zuv_gamesys::LightShadow;

// The mask has four channels, so no view plans more volume lights.
inline constexpr std::uint32_t kMaxVolumeLights = 4;
inline constexpr std::uint32_t kMaxSoftSamples = 8;
// Frames a caster must stay still before its volumes count as cacheable.
inline constexpr std::uint64_t kSettleFrames = 30;

// Light kinds as in the light records: directional 0, point 1, spot 2.
inline constexpr std::uint8_t kKindDirectional = 0;
inline constexpr std::uint8_t kKindPoint = 1;
inline constexpr std::uint8_t kKindSpot = 2;

struct VolumeView {
    Mat4 view_proj{};  // clip depth 0..1
    Vec3 camera_position{};
    // Orthographic views: the depth the view spans, 2 / |m[2][2]| of the
    // projection; 0 for perspective views.
    float depth_extent = 0.0f;
    std::uint32_t viewport_width = 0;
    std::uint32_t viewport_height = 0;
    // Only a perspective view may extrude volumes to infinity.
    bool perspective = false;
    bool reversed_depth = false;  // near plane at clip depth 1
};

// One light whose shadows are volumes and that gives some light.
struct VolumeLight {
    Entity entity;
    float brightness = 0.0f;  // largest component of colour x intensity
    Vec3 position{};
    Vec3 direction{};  // unit, the way the light travels
    float range = 0.1f;
    float cone_angle = 45.0f;  // full cone angle, degrees
    std::uint8_t kind = kKindDirectional;
    LightShadow shadow;
    bool sun = false;  // the frame's sun (always ranked first)
};

// What the plan reads of a shadow-volume caster.
struct PlanCaster {
    Mat4 model{};
    Entity entity;
    std::uint64_t geometry_key = 0;  // caster geometry cache key
    std::uint64_t content_key = 0;   // identifies the vertex data extruded
    Vec3 bounds_min{};               // local box
    Vec3 bounds_max{};
    std::uint32_t triangles = 0;
    std::uint32_t edges = 0;
    std::uint32_t layers = 0;
    bool closed = false;     // no open, non-manifold or flipped edge
    bool two_sided = false;  // double-sided material: always extrude both faces
    bool dynamic = false;    // animated geometry: never cached
};

// How a caster's model matrix has moved, kept by the shadow-volume state.
struct CasterMotion {
    Mat4 model{};
    std::uint64_t changed_frame = 0;  // 0: never changed since first seen
    std::uint64_t last_seen = 0;
};

// Keyed hash of an entity handle; each table draws its own keys.
struct MotionHash {
    zuv_ecs::SipKeys keys = zuv_ecs::SipKeys::random();
    std::size_t operator()(Entity e) const {
        const std::uint64_t word = (std::uint64_t{e.generation} << 32) | e.index;
        return static_cast<std::size_t>(zuv_ecs::siphash13(keys, word));
    }
};
using MotionTable = std::unordered_map<Entity, CasterMotion, MotionHash>;

// Shadow-volume statistics of one recorded view; the plan writes the light
// and caster counts and the culling counters, the recording the rest.
struct VolumeStats {
    std::uint64_t triangles = 0;
    std::uint64_t gpu_memory = 0;
    std::uint32_t lights = 0;
    std::uint32_t casters = 0;
    std::uint32_t volumes = 0;
    std::uint32_t regenerated = 0;
    std::uint32_t cached = 0;
    std::uint32_t dispatches = 0;
    std::uint32_t draws = 0;
    float gpu_ms = 0.0f;
    std::uint32_t layer = 0;
    std::uint32_t range = 0;
    std::uint32_t distance = 0;
    std::uint32_t frustum = 0;
    std::uint32_t small = 0;
    std::uint32_t dynamic_skipped = 0;
    std::uint32_t transparent = 0;
    std::uint32_t alpha_tested = 0;
    std::uint32_t budget = 0;
    std::uint32_t invalid = 0;
    std::uint32_t over_light_budget = 0;
    bool operator==(const VolumeStats&) const = default;
};

// Where a sample's light comes from: a point, or a travel direction.
struct LightVector {
    std::uint32_t positional = 0;  // 1 position, 0 direction
    Vec3 value{};
    bool operator==(const LightVector&) const = default;
};

// One caster of a light's job set: the same record the job writer reads.
using CasterJob = JobRequest;

struct VolumeSet {
    std::vector<CasterJob> jobs;
    // Equal from frame to frame exactly when the sample, the jobs in order,
    // their geometry and their transforms are unchanged.
    std::uint64_t fingerprint = 0;
    std::uint64_t uncapped_vertices = 0;  // upper bounds of the vertices emitted
    std::uint64_t capped_vertices = 0;
    bool cached = false;
};

struct LightSample {
    LightVector light;
    float weight = 0.0f;  // clamp(intensity, 0, 1) / samples
    VolumeSet cached;
    VolumeSet dynamic;
};

struct ScissorRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScissorRect&) const = default;
};

struct LightPlan {
    Entity entity;
    std::uint8_t kind = kKindDirectional;
    Vec3 position{};
    Vec3 direction{};
    float range = 0.0f;
    float cone_angle = 0.0f;
    float intensity = 0.0f;  // the shadow's raw intensity
    LightShadow shadow;
    std::uint32_t index = 0;  // position in the plan: the shadow-mask channel
    float extrusion = 0.0f;   // job extrusion length; 0 is infinite
    float bias = 0.0f;
    std::optional<ScissorRect> scissor;
    std::vector<std::uint64_t> casters;  // nearest to the camera first
    std::vector<LightSample> samples;
};

struct ShadowPlan {
    std::vector<LightPlan> lights;
    // Ranked lights beyond the light budget, in rank order.
    std::vector<Entity> over_budget;
};

// Plans one view. Casters are referred to by their index in `casters`.
// Writes the plan's counters of `stats` (lights, casters, layer, range,
// distance, frustum, small, dynamic_skipped, budget, invalid), adding to the
// counters and setting `lights`; leaves the others alone.
ShadowPlan plan(const VolumeView& view, std::span<const VolumeLight> lights,
                std::span<const PlanCaster> casters,
                const zuv_gamesys::shadow::ShadowSettings& settings, const MotionTable& motion,
                std::uint64_t frame_count, VolumeStats& stats);

// The view's six frustum planes (left, right, bottom, top, near, far), each
// (a, b, c, d) with a unit normal pointing inward.
std::array<Vec4, 6> frustum_planes(const Mat4& view_proj);
// The near-plane corners in world space: (-1,-1), (1,-1), (1,1), (-1,1).
std::array<Vec3, 4> near_plane_corners(const Mat4& view_proj, bool reversed_depth);

// Whether a sphere may lie between the light and the camera's near-plane
// rectangle, in which case its volume needs caps.
bool needs_caps(const std::array<Vec3, 4>& near_corners, const LightVector& light, Vec3 centre,
                float radius, float bias);

// False only when one plane has both spheres entirely behind it; a NaN in
// the test never culls.
bool swept_sphere_visible(const std::array<Vec4, 6>& planes, Vec3 near_centre, Vec3 far_centre,
                          float near_radius, float far_radius);

// The pixel rectangle that holds a point or spot light's range box; none for
// directional lights and for boxes reaching behind the camera.
std::optional<ScissorRect> light_scissor(const Mat4& view_proj, const VolumeLight& light,
                                         std::uint32_t width, std::uint32_t height);

}  // namespace zuv_shadow
