/*
 * Decides for one view which lights get shadow volumes, which casters matter to each of them, and
 * which extrusion jobs each light sample needs. plan ranks the lights and cuts them to the budget,
 * works out light-independent caster facts once, and then for each kept light filters, sorts and
 * cuts the casters before it makes samples and jobs. Casters are passed along as indices into the
 * caller's span, which also index the spheres and settled flags. Each sample splits its jobs
 * between a cached and a dynamic set, each with its own vertex bounds and fingerprint.
 */
#include "zuv_shadow/plan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "zuv_shadow/fingerprint.hpp"

namespace zuv_shadow {

namespace {

constexpr float kPi = 3.14159265358979f;
// pi (3 - sqrt 5): consecutive samples never line up on the disc.
constexpr float kGoldenAngle = 2.3999631f;
// Culling length of volumes extruded to infinity.
constexpr float kInfiniteCullLength = 100000.0f;

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Scaled by the length of the plane's normal, so it is a true distance only for planes normalised
// beforehand. Positive means the inner side.
float plane_distance(const Vec4& plane, Vec3 p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// at() takes the column first, so this is the matrix times a column vector, with the translation
// in column 3. The result is not divided by w; callers that project do that themselves.
Vec4 transform(const Mat4& m, Vec4 p) {
    Vec4 r;
    r.x = m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0) * p.w;
    r.y = m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1) * p.w;
    r.z = m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2) * p.w;
    r.w = m.at(0, 3) * p.x + m.at(1, 3) * p.y + m.at(2, 3) * p.z + m.at(3, 3) * p.w;
    return r;
}

float column_length(const Mat4& m, int column) {
    return zuv_base::length(Vec3{m.at(column, 0), m.at(column, 1), m.at(column, 2)});
}

// Orders floats by IEEE total order when compared as signed integers.
std::int32_t total_key(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    // For a negative float the mask is 0x7FFFFFFF, which reverses the order of magnitudes: -1
    // (0xBF800000) becomes 0xC07FFFFF and -2 (0xC0000000) becomes 0xBFFFFFFF, which is smaller.
    // Positive values stay as they are. Unlike a plain float comparison, this gives the sorts a
    // valid order even when a NaN is among the values.
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// A caster's world bounding sphere.
struct Sphere {
    Vec3 centre{};
    float radius = 0.0f;
};

Sphere world_sphere(const PlanCaster& c) {
    const Vec3 local = (c.bounds_min + c.bounds_max) * 0.5f;
    const Vec4 centre = transform(c.model, {local.x, local.y, local.z, 1.0f});
    // The longest axis column sets the scale, so a caster stretched along one axis still fits its
    // sphere. Bounds of -1 to 1 on each axis have a half diagonal of 1.73; a scale of (2, 1, 1)
    // makes the radius 3.46.
    const float scale =
        std::max({column_length(c.model, 0), column_length(c.model, 1), column_length(c.model, 2)});
    return {{centre.x, centre.y, centre.z},
            zuv_base::length((c.bounds_max - c.bounds_min) * 0.5f) * scale};
}

// A caster that passed the tests of one light. The index points into the plan's casters, and the
// distance, measured to the sphere's centre, decides who stays within the budget.
struct Candidate {
    std::uint64_t index = 0;
    Sphere sphere;
    float camera_distance = 0.0f;
};

// The per-light numbers every caster test and job of the light uses.
struct LightValues {
    // Used for culling only. It stays positive when job_length is 0, since a sweep needs a
    // definite end.
    float cull_length = 0.0f;
    float job_length = 0.0f;  // 0: infinite
    float bias = 0.0f;
    bool soft = false;
    std::uint32_t samples = 1;
    float pad = 0.0f;  // soft-shadow light size added to every caster radius
    // Smallest sphere radius worth keeping, per unit of camera distance; none turns the test off.
    std::optional<float> small_factor;
    bool directional_infinite = false;
};

LightValues light_values(const VolumeView& view, const VolumeLight& light) {
    const LightShadow& s = light.shadow;
    LightValues v;
    // An explicit distance wins over both view-dependent defaults.
    if (s.extrusion_distance > 0.0f) {
        v.cull_length = v.job_length = s.extrusion_distance;
    } else if (view.perspective) {
        v.job_length = 0.0f;
        v.cull_length = kInfiniteCullLength;
    } else {
        // NaN is tested first because std::max(NaN, 1) returns its first argument and would let
        // the NaN through.
        const float extent =
            std::isnan(view.depth_extent) ? 1.0f : std::max(view.depth_extent, 1.0f);
        v.cull_length = v.job_length = extent;
    }
    v.bias = std::clamp(s.volume_bias, 0.0f, 1.0f);
    v.soft = s.soft.enabled && s.soft.light_size > 0.0f;
    if (v.soft) {
        // A soft light needs at least two samples, so a setting of 0 or 1 becomes 2. Hard lights
        // keep the default of 1.
        v.samples = std::clamp(s.soft.samples, 2u, kMaxSoftSamples);
        v.pad = s.soft.light_size;
    }
    switch (s.quality) {
        case zuv_gamesys::ShadowQuality::Low:
            v.small_factor = 0.012f;
            break;
        case zuv_gamesys::ShadowQuality::Medium:
            v.small_factor = 0.004f;
            break;
        case zuv_gamesys::ShadowQuality::High:
            break;
    }
    v.directional_infinite = light.kind == kKindDirectional && v.job_length == 0.0f;
    return v;
}

// Whether the caster's shadow, swept away from the light over the culling
// length, can reach the view.
bool shadow_reaches_view(const std::array<Vec4, 6>& planes, const VolumeLight& light,
                         const LightValues& values, const Sphere& s) {
    const float near_radius = s.radius + values.pad;
    // Parallel light does not widen the shadow, so both ends of the sweep have the same radius.
    if (light.kind == kKindDirectional) {
        const Vec3 dir = zuv_base::normalize(light.direction);
        // When the direction cannot be normalised, the sweep shrinks to the caster's own sphere.
        const Vec3 far = finite(dir) ? s.centre + dir * values.cull_length : s.centre;
        return swept_sphere_visible(planes, s.centre, far, near_radius, near_radius);
    }
    const Vec3 away = s.centre - light.position;
    const float d = zuv_base::length(away);
    // With the light inside the padded sphere the shadow can go in any direction. Returning here
    // also keeps the radius formula below to lights outside the sphere.
    if (d <= near_radius) return true;
    const Vec3 far = s.centre + away / d * values.cull_length;
    // The shadow widens in proportion to its distance from the light. Dividing by the distance to
    // the sphere's near side, not its centre, errs on the large side: radius 1, d 5 and length 10
    // give 1 * 15 / 4 = 3.75 where the centre would give 3.
    const float far_radius =
        near_radius * (values.cull_length + d) / std::max(d - near_radius, 1e-4f);
    if (!std::isfinite(far_radius)) return true;
    return swept_sphere_visible(planes, s.centre, far, near_radius, far_radius);
}

// The light's samples: the light itself, or points (directions) spread over
// a golden-angle disc across the light's size.
std::vector<LightSample> light_samples(const VolumeLight& light, const LightValues& values) {
    std::vector<LightSample> samples(values.samples);
    // The clamped intensity is shared evenly, so the weights add up to it again: 0.8 over 4
    // samples is 0.2 each.
    const float weight =
        std::clamp(light.shadow.intensity, 0.0f, 1.0f) / static_cast<float>(values.samples);
    const bool directional = light.kind == kKindDirectional;
    // Without softness values.samples is 1, so the single element is the whole result.
    if (!values.soft) {
        samples[0].light =
            directional ? LightVector{0, light.direction} : LightVector{1, light.position};
        samples[0].weight = weight;
        return samples;
    }

    // A point light has no axis, so its disc lies flat around the vertical. Other kinds face their
    // disc along the light direction, or straight down when that cannot be normalised.
    Vec3 normal{0.0f, 1.0f, 0.0f};
    if (light.kind != kKindPoint) {
        normal = zuv_base::normalize(light.direction);
        if (!finite(normal)) normal = {0.0f, -1.0f, 0.0f};
    }
    // An orthonormal basis around the normal without a branch on its axis.
    const float x = normal.x, y = normal.y, z = normal.z;
    // s takes the sign of z, which keeps s + z at least 1 away from zero for a unit normal. The
    // normal (0, 1, 0) gives s = 1, a = -1, b = 0 and the axes (1, 0, 0) and (0, 0, -1); z = -1
    // gives s = -1 and a = 0.5.
    const float s = std::isnan(z) ? z : std::copysign(1.0f, z);
    const float a = -1.0f / (s + z);
    const float b = x * y * a;
    const Vec3 t1{1.0f + s * x * x * a, s * b, -s * x};
    const Vec3 t2{b, s + y * y * a, -y};
    const float size = light.shadow.soft.light_size;
    // For a directional light the size is a full angle in degrees, so half of it tilts the
    // outermost directions: size 2 gives tan(1 degree), about 0.0175. For the other kinds the size
    // is the disc's diameter, hence the 0.5 where the position is offset.
    const float tilt = std::tan(size * kPi / 180.0f * 0.5f);

    for (std::uint32_t i = 0; i < values.samples; ++i) {
        // The square root gives each sample an equal share of the disc's area; without it they
        // would crowd at the centre. Four samples get radii of about 0.35, 0.61, 0.79 and 0.94, so
        // none sits on the centre or the rim.
        const float rho =
            std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(values.samples));
        const float theta = static_cast<float>(i) * kGoldenAngle;
        const Vec3 offset = (t1 * std::cos(theta) + t2 * std::sin(theta)) * rho;
        LightSample& sample = samples[i];
        if (directional) {
            sample.light = {0, zuv_base::normalize(normal + offset * tilt)};
        } else {
            sample.light = {1, light.position + offset * size * 0.5f};
        }
        sample.weight = weight;
    }
    return samples;
}

}  // namespace

// A point is in view when its clip coordinates satisfy -w <= x <= w, -w <= y <= w and 0 <= z <= w.
// Each inequality is a sum or difference of matrix rows, which gives a world-space plane that is
// non-negative inside. Reversed depth only swaps which of the last two planes is near and which is
// far.
std::array<Vec4, 6> frustum_planes(const Mat4& m) {
    auto row = [&m](int r) { return Vec4{m.at(0, r), m.at(1, r), m.at(2, r), m.at(3, r)}; };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Vec4 a, Vec4 b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; };
    auto sub = [](Vec4 a, Vec4 b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; };
    std::array<Vec4, 6> planes{add(r3, r0), sub(r3, r0), add(r3, r1), sub(r3, r1), r2, sub(r3, r2)};
    for (Vec4& p : planes) {
        // The floor avoids a division by zero for a row without a direction, as a projection with
        // no far limit has. With a positive w such a plane ends up so far away that it culls
        // nothing.
        const float len = std::max(zuv_base::length(Vec3{p.x, p.y, p.z}), 1e-20f);
        p = {p.x / len, p.y / len, p.z / len, p.w / len};
    }
    return planes;
}

// Takes the near rectangle's corners from clip space back to the world. They run around the
// rectangle, and needs_caps relies on that when it treats neighbours in the array as edges.
std::array<Vec3, 4> near_plane_corners(const Mat4& view_proj, bool reversed_depth) {
    const Mat4 inv = zuv_base::inverse(view_proj);
    const float z = reversed_depth ? 1.0f : 0.0f;
    const float xy[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::array<Vec3, 4> corners;
    for (int i = 0; i < 4; ++i) {
        const Vec4 p = transform(inv, {xy[i][0], xy[i][1], z, 1.0f});
        corners[i] = Vec3{p.x, p.y, p.z} / p.w;
    }
    return corners;
}

// The space swept between two spheres lies behind a plane exactly when both spheres do, so one
// plane has to reject both ends. A sweep that is outside but crosses several planes may still
// pass, which costs work and loses no shadow.
bool swept_sphere_visible(const std::array<Vec4, 6>& planes, Vec3 near_centre, Vec3 far_centre,
                          float near_radius, float far_radius) {
    for (const Vec4& plane : planes) {
        // An unordered comparison is false, so a NaN never culls.
        if (plane_distance(plane, near_centre) < -near_radius &&
            plane_distance(plane, far_centre) < -far_radius) {
            return false;
        }
    }
    return true;
}

// Tests whether the caster's sphere may touch the space between the near-plane rectangle and the
// light. A caster there can put the near plane inside its shadow volume, and the volume then has
// to be closed with caps. The space is described by planes facing inwards, and the sphere is clear
// of it once it lies wholly behind one of them.
bool needs_caps(const std::array<Vec3, 4>& p, const LightVector& light, Vec3 centre, float radius,
                float bias) {
    // The bias and a small margin enlarge the sphere, so a caster that just touches the space
    // still gets caps.
    const float reach = radius + std::fabs(bias) + 0.001f;
    const Vec3 c = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    // Six is the most that can be filled: four sides, the near plane and, for a positional light,
    // the plane through the light.
    std::array<Vec4, 6> planes;
    std::size_t count = 0;
    // A plane through `on` with normal n, turned so that `inside` is on its
    // inner (non-negative) side.
    auto push = [&](Vec3 n, Vec3 on, Vec3 inside) {
        float d = -zuv_base::dot(n, on);
        // Turning the plane here makes the winding of the corners irrelevant, so a mirrored view
        // works too.
        if (zuv_base::dot(n, inside) + d < 0.0f) {
            n = -n;
            d = -d;
        }
        planes[count++] = {n.x, n.y, n.z, d};
    };
    // Rejects normals too short to divide by, which come from parallel or coinciding edges.
    auto usable = [](Vec3 n, float len) { return len >= 1e-8f && finite(n); };

    const Vec3 near_normal_raw = zuv_base::cross(p[1] - p[0], p[2] - p[0]);
    const float near_len = zuv_base::length(near_normal_raw);

    if (light.positional == 0) {
        const float len = zuv_base::length(light.value);
        // Without a direction there is no space to test, so the answer is the one that keeps the
        // volume closed.
        if (len == 0.0f) return true;
        const Vec3 l = light.value / len;
        // One unit from the rectangle's centre against the light's travel, which is inside the
        // side planes and on the near plane's light side.
        const Vec3 inside = c - l;
        for (int i = 0; i < 4; ++i) {
            const Vec3 n = zuv_base::cross(-l, p[(i + 1) % 4] - p[i]);
            const float n_len = zuv_base::length(n);
            // An edge parallel to the light bounds nothing. Leaving its plane out makes the tested
            // space larger, so it can only lead to more caps.
            if (!usable(n, n_len)) continue;
            push(n / n_len, p[i], inside);
        }
        const Vec3 n = near_normal_raw / near_len;
        // When the light runs along the near plane, neither side of that plane faces the light, so
        // the plane is left out. A NaN normal fails the comparison and is left out too.
        if (std::fabs(zuv_base::dot(n, l)) > 1e-4f) push(n, p[0], inside);
    } else {
        const Vec3 at = light.value;
        // c is the mean of the four corners, so this is the mean of all five points of the pyramid
        // and lies inside it.
        const Vec3 inside = (c * 4.0f + at) / 5.0f;
        for (int i = 0; i < 4; ++i) {
            const Vec3 n = zuv_base::cross(p[i] - at, p[(i + 1) % 4] - at);
            const float n_len = zuv_base::length(n);
            // The light is in line with this edge, so the pyramid has no proper side here and caps
            // are assumed.
            if (!usable(n, n_len)) return true;
            push(n / n_len, at, inside);
        }
        if (!usable(near_normal_raw, near_len)) return true;
        // The light itself is the inner reference, so the pyramid lies on the light's side of the
        // near plane.
        push(near_normal_raw / near_len, p[0], at);
        const Vec3 towards = c - at;
        const float towards_len = zuv_base::length(towards);
        if (towards_len > 0.0f && std::isfinite(towards_len)) {
            const Vec3 u = towards / towards_len;
            // The extra plane cuts off spheres that sit just behind the light yet are within reach
            // of all the sides. It holds only if the whole rectangle is ahead of the light;
            // otherwise it would cut into the pyramid.
            const bool all_ahead = std::all_of(
                p.begin(), p.end(), [&](Vec3 q) { return zuv_base::dot(q - at, u) > 0.0f; });
            if (all_ahead) planes[count++] = {u.x, u.y, u.z, -zuv_base::dot(u, at)};
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        if (!(plane_distance(planes[i], centre) >= -reach)) return false;
    }
    return true;
}

// Bounds the light's range on screen by projecting the cube around it. None stands for the whole
// view.
std::optional<ScissorRect> light_scissor(const Mat4& view_proj, const VolumeLight& light,
                                         std::uint32_t width, std::uint32_t height) {
    if (light.kind == kKindDirectional) return std::nullopt;
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    float max_x = -min_x, max_y = -min_x;
    for (int i = 0; i < 8; ++i) {
        // Three bits of i choose the signs: i = 5 is +x, -y, +z.
        const Vec3 corner{light.position.x + ((i & 1) ? light.range : -light.range),
                          light.position.y + ((i & 2) ? light.range : -light.range),
                          light.position.z + ((i & 4) ? light.range : -light.range)};
        const Vec4 clip = transform(view_proj, {corner.x, corner.y, corner.z, 1.0f});
        // A corner level with or behind the camera has no meaningful projection, so no rectangle
        // is made. Written as a negation, the test also catches a NaN w.
        if (!(clip.w > 1e-4f)) return std::nullopt;
        const float x = clip.x / clip.w;
        const float y = clip.y / clip.w;
        // No rectangle can be made from a non-number; the light then draws
        // over the whole view.
        if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    // Clamped to the screen first, so both ends lie in [0, size].
    auto span = [](float lo, float hi, std::uint32_t size, std::int32_t& start,
                   std::int32_t& extent) {
        const float n = static_cast<float>(size);
        // Rounding down here and up on the next line keeps partly covered pixels. On 800 pixels,
        // -0.5 to 0.25 becomes 200 to 500, so start 200 and extent 300. A range wholly off screen
        // clamps to one edge and gets extent 0.
        const float a = std::max(std::floor((std::clamp(lo, -1.0f, 1.0f) * 0.5f + 0.5f) * n), 0.0f);
        const float b = std::min(std::ceil((std::clamp(hi, -1.0f, 1.0f) * 0.5f + 0.5f) * n), n);
        const auto first = static_cast<std::int64_t>(a);
        const auto last = static_cast<std::int64_t>(b);
        start = static_cast<std::int32_t>(std::min<std::int64_t>(first, INT32_MAX));
        extent = static_cast<std::int32_t>(std::clamp<std::int64_t>(last - first, 0, INT32_MAX));
    };
    ScissorRect rect;
    span(min_x, max_x, width, rect.x, rect.width);
    span(min_y, max_y, height, rect.y, rect.height);
    return rect;
}

namespace {

// What every light of one plan reads: the view, its culling planes and near
// plane, and the light-independent caster facts (empty when no light is
// planned).
struct PlanInputs {
    const VolumeView& view;
    std::span<const PlanCaster> casters;
    std::array<Vec4, 6> planes;
    std::array<Vec3, 4> corners;
    // Both lists run parallel to casters and are filled by work_out_caster_facts, which has to run
    // before any caster is selected or planned.
    std::vector<Sphere> spheres{};
    std::vector<std::uint8_t> settled{};
};

struct Ranked {
    std::size_t light;
    float score;
};

// The sun first, then brightness falling off with distance beyond the
// light's reach. Lights whose range misses the view drop out.
std::vector<Ranked> rank_lights(const VolumeView& view, const std::array<Vec4, 6>& planes,
                                std::span<const VolumeLight> lights) {
    std::vector<Ranked> ranked;
    ranked.reserve(lights.size());
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const VolumeLight& l = lights[i];
        float score = l.brightness;
        if (l.kind != kKindDirectional) {
            // A range sphere wholly behind one plane lights nothing in view, so its shadows would
            // not show either.
            const bool outside = std::any_of(planes.begin(), planes.end(), [&](const Vec4& plane) {
                return plane_distance(plane, l.position) < -l.range;
            });
            if (outside) continue;
            // Zero while the camera is within range, so brightness alone counts there. Brightness
            // 10, range 5 and a camera 25 away give beyond = 20 and a score of 10 / 3, about 3.3.
            const float beyond =
                std::max(0.0f, zuv_base::length(view.camera_position - l.position) - l.range);
            score = l.brightness / (1.0f + 0.1f * beyond);
        }
        if (l.sun) score = std::numeric_limits<float>::max();
        ranked.push_back({i, score});
    }
    // Stable, so lights with equal scores keep their input order and the budget cut stays
    // predictable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return total_key(a.score) > total_key(b.score);
    });
    return ranked;
}

// Drops the lights past the budget, naming them in `over_budget`.
void keep_light_budget(std::vector<Ranked>& ranked, std::span<const VolumeLight> lights,
                       const zuv_gamesys::shadow::ShadowSettings& settings,
                       std::vector<Entity>& over_budget) {
    // The lower limit keeps one light even when the setting is 0.
    const std::size_t light_budget = std::clamp(settings.max_volume_lights, 1u, kMaxVolumeLights);
    // The names are taken before the resize discards them. Lights that missed the view are not
    // among them.
    for (std::size_t r = light_budget; r < ranked.size(); ++r)
        over_budget.push_back(lights[ranked[r].light].entity);
    if (ranked.size() > light_budget) ranked.resize(light_budget);
}

// Each caster's world sphere and whether it has settled, worked out once for
// all lights.
void work_out_caster_facts(PlanInputs& in, const MotionTable& motion, std::uint64_t frame_count) {
    in.spheres.reserve(in.casters.size());
    in.settled.reserve(in.casters.size());
    for (const PlanCaster& c : in.casters) {
        in.spheres.push_back(world_sphere(c));
        bool still = !c.dynamic;
        // Dynamic casters never count as settled. Others do if the table has no entry for them or
        // a changed_frame of 0, or once kSettleFrames frames have passed since the change.
        if (still) {
            auto it = motion.find(c.entity);
            still = it == motion.end() || it->second.changed_frame == 0 ||
                    frame_count >= it->second.changed_frame + kSettleFrames;
        }
        in.settled.push_back(still ? 1 : 0);
    }
}

// Whether a positional light's range, or a spot light's cone, misses the
// caster's sphere taken with the radius `padded`.
bool beyond_light_reach(const VolumeLight& light, const Sphere& s, float padded) {
    const Vec3 to = s.centre - light.position;
    const float d = zuv_base::length(to);
    if (d > padded + light.range) return true;
    // Inside the padded sphere the caster surrounds the light and no angle can exclude it.
    if (light.kind == kKindSpot && d > padded) {
        const float off_axis =
            std::acos(std::clamp(zuv_base::dot(to / d, light.direction), -1.0f, 1.0f));
        const float angular_radius = std::asin(std::clamp(padded / d, -1.0f, 1.0f));
        // With a cone of 60 degrees the half angle is 30. A padded radius of 1 at distance 10
        // spans about 5.7 degrees, so the caster drops out once its centre is more than 35.7
        // degrees off the axis.
        const float half_cone = std::min(light.cone_angle * kPi / 180.0f * 0.5f, kPi / 2.0f);
        if (off_axis - angular_radius > half_cone) return true;
    }
    return false;
}

// The casters whose shadow of the light may be seen, in caster order; each
// caster that drops out is counted under its reason.
void select_casters(const PlanInputs& in, const VolumeLight& light, const LightValues& values,
                    std::vector<Candidate>& candidates, VolumeStats& stats) {
    const LightShadow& shadow = light.shadow;
    const bool positional = light.kind != kKindDirectional;
    // The vector is shared by all lights of the plan, so what the previous light left has to go
    // first.
    candidates.clear();
    // A caster is counted under the first test it fails, so reordering the tests changes the
    // statistics. The counters add up over the lights, and one caster can appear once for each
    // light.
    for (std::size_t i = 0; i < in.casters.size(); ++i) {
        const PlanCaster& c = in.casters[i];
        if ((c.layers & shadow.caster_layers) == 0 || c.triangles == 0) {
            ++stats.layer;
            continue;
        }
        if (c.dynamic && !shadow.dynamic_updates) {
            ++stats.dynamic_skipped;
            continue;
        }
        const Sphere& s = in.spheres[i];
        // Checked before the distance tests, whose comparisons would let a NaN through.
        if (!finite(s.centre) || !std::isfinite(s.radius)) {
            ++stats.invalid;
            continue;
        }
        if (positional && beyond_light_reach(light, s, s.radius + values.pad)) {
            ++stats.range;
            continue;
        }
        const float camera_distance = zuv_base::length(in.view.camera_position - s.centre);
        // Measured to the near side of the sphere, so a large caster stays while part of it is
        // within the limit. A max_distance of 0 means no limit.
        if (shadow.max_distance > 0.0f && camera_distance - s.radius > shadow.max_distance) {
            ++stats.distance;
            continue;
        }
        // Radius 0.5 at distance 50: the low quality limit is 0.6 and drops it, the medium limit
        // is 0.2 and keeps it.
        if (values.small_factor && s.radius < *values.small_factor * camera_distance) {
            ++stats.small;
            continue;
        }
        // Settled casters of caching lights stay in the plan off screen
        // too, so their cached set does not change as the camera turns.
        const bool keep_cached = in.settled[i] && shadow.static_caching;
        if (!keep_cached && !shadow_reaches_view(in.planes, light, values, s)) {
            ++stats.frustum;
            continue;
        }
        candidates.push_back({i, s, camera_distance});
    }
}

// Nearest casters first; those past the budget drop out.
void keep_caster_budget(std::vector<Candidate>& candidates,
                        const zuv_gamesys::shadow::ShadowSettings& settings, VolumeStats& stats) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return total_key(a.camera_distance) < total_key(b.camera_distance);
                     });
    const std::size_t caster_budget = std::max(settings.caster_budget, 1u);
    // The excess is counted before the resize, while the full size is still known.
    if (candidates.size() > caster_budget) {
        stats.budget += static_cast<std::uint32_t>(candidates.size() - caster_budget);
        candidates.resize(caster_budget);
    }
    stats.casters += static_cast<std::uint32_t>(candidates.size());
}

// The light's entry of the plan, its casters and samples; the samples' jobs
// come after.
LightPlan light_plan(const VolumeView& view, const VolumeLight& light, const LightValues& values,
                     std::size_t index, const std::vector<Candidate>& candidates) {
    LightPlan lp;
    lp.entity = light.entity;
    lp.kind = light.kind;
    lp.position = light.position;
    lp.direction = light.direction;
    lp.range = light.range;
    lp.cone_angle = light.cone_angle;
    lp.intensity = light.shadow.intensity;
    lp.shadow = light.shadow;
    // The place in the plan's own light list, not in the caller's span.
    lp.index = static_cast<std::uint32_t>(index);
    lp.extrusion = values.job_length;
    lp.bias = values.bias;
    lp.scissor = light_scissor(view.view_proj, light, view.viewport_width, view.viewport_height);
    lp.casters.reserve(candidates.size());
    // Nearest first, because keep_caster_budget has already sorted the candidates.
    for (const Candidate& c : candidates) lp.casters.push_back(c.index);
    lp.samples = light_samples(light, values);
    return lp;
}

// One job per caster for the sample, each in the cached set when the caster
// has settled under a caching light and in the dynamic set otherwise, with
// the vertex bound of every set and the fingerprint of what it holds.
void plan_sample_jobs(const PlanInputs& in, const VolumeLight& light, const LightValues& values,
                      const std::vector<Candidate>& candidates, LightSample& sample) {
    const LightShadow& shadow = light.shadow;
    // Vertices per extruded edge and per capped triangle. Parallel light extruded to infinity
    // brings every edge to a single point, so a side is one triangle and there is no far cap;
    // otherwise a side is two triangles and the caps come in pairs.
    const std::uint64_t side = values.directional_infinite ? 3 : 6;
    sample.cached.cached = true;
    Fingerprint cached_print;
    Fingerprint dynamic_print;
    // Both sets start from the same light values, so a change to the sample's place, the extrusion
    // length or the bias alters both fingerprints. The sample replaces the light's position or its
    // direction, which tells soft samples apart.
    for (Fingerprint* f : {&cached_print, &dynamic_print}) {
        f->vec3(sample.light.positional ? sample.light.value : light.position);
        f->vec3(sample.light.positional ? light.direction : sample.light.value);
        f->f32(values.job_length);
        f->f32(values.bias);
        f->u8(light.kind);
    }
    for (const Candidate& cand : candidates) {
        const PlanCaster& c = in.casters[cand.index];
        CasterJob job;
        job.caster = cand.index;
        // Worked out per sample, since each one sees the near plane from its own place.
        job.caps = needs_caps(in.corners, sample.light, cand.sphere.centre, cand.sphere.radius,
                              values.bias);
        // An open mesh is extruded from both faces whatever the caster itself asks for.
        job.two_sided = c.two_sided || !c.closed;
        const std::uint64_t caps_vertices = job.caps ? std::uint64_t{c.triangles} * side : 0;
        // An upper bound that takes every edge as a silhouette. A closed cube has 12 triangles and
        // 18 edges, diagonals included: 6 * 18 + 12 * 6 = 180 vertices with caps, or 54 + 36 = 90
        // for a directional light at infinity. The 64-bit side keeps the products from wrapping at
        // 32 bits.
        const std::uint64_t bound = side * c.edges * (job.two_sided ? 2 : 1) + caps_vertices;

        const bool to_cache = in.settled[cand.index] && shadow.static_caching;
        VolumeSet& set = to_cache ? sample.cached : sample.dynamic;
        Fingerprint& print = to_cache ? cached_print : dynamic_print;
        (job.caps ? set.capped_vertices : set.uncapped_vertices) += bound;
        set.jobs.push_back(job);
        // A change to the caster's identity, geometry, content, matrix or either flag alters the
        // fingerprint of the set that holds the job and leaves the other set's alone.
        print.u32(c.entity.index);
        print.u32(c.entity.generation);
        print.u64(c.geometry_key);
        print.u64(c.content_key);
        for (float f : c.model.m) print.f32(f);
        print.u8(job.caps ? 1 : 0);
        print.u8(job.two_sided ? 1 : 0);
    }
    sample.cached.fingerprint = cached_print.finish();
    sample.dynamic.fingerprint = dynamic_print.finish();
}

}  // namespace

ShadowPlan plan(const VolumeView& view, std::span<const VolumeLight> lights,
                std::span<const PlanCaster> casters,
                const zuv_gamesys::shadow::ShadowSettings& settings, const MotionTable& motion,
                std::uint64_t frame_count, VolumeStats& stats) {
    ShadowPlan result;
    PlanInputs in{view, casters, frustum_planes(view.view_proj),
                  near_plane_corners(view.view_proj, view.reversed_depth)};
    std::vector<Ranked> ranked = rank_lights(view, in.planes, lights);
    keep_light_budget(ranked, lights, settings, result.over_budget);
    // Transforming the casters is skipped when no light is left, and nothing reads the two lists
    // then.
    if (!ranked.empty()) work_out_caster_facts(in, motion, frame_count);

    std::vector<Candidate> candidates;
    for (const Ranked& rank : ranked) {
        const VolumeLight& light = lights[rank.light];
        const LightValues values = light_values(view, light);
        select_casters(in, light, values, candidates, stats);
        keep_caster_budget(candidates, settings, stats);
        // The size before the push is the index the new entry will have, so it must be read before
        // the entry is added.
        LightPlan lp = light_plan(view, light, values, result.lights.size(), candidates);
        for (LightSample& sample : lp.samples)
            plan_sample_jobs(in, light, values, candidates, sample);
        result.lights.push_back(std::move(lp));
    }
    // Assigned, whereas the caster counters are added to whatever the caller passed in.
    stats.lights = static_cast<std::uint32_t>(result.lights.size());
    return result;
}

}  // namespace zuv_shadow
