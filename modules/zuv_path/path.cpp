/*
 * Moves followers along their sampled polylines, one step per frame. follow_paths reads a
 * follower's pose and samples, picks how it moves, loads or rebuilds its PathState and settles
 * which sample is the target; it then places the entity or sets its body's velocity, and stores
 * the state again. The target changes on arrival and on giving up, both through next_target. Order
 * matters: transforms are propagated before poses are read, and arrival is judged on the pose at
 * the start of the frame, so a sample reached by this frame's move is noticed on the next one.
 */
#include "zuv_path/path.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_path {

namespace {

using zuv_gamesys::physics::BodyKind;
using zuv_gamesys::physics::Collider;
using zuv_gamesys::physics::ColliderShape;
using zuv_gamesys::physics::PathFollow;
using zuv_gamesys::physics::PathLoop;
using zuv_gamesys::physics::RigidBody;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

// Subtracting kProgressStep from this rounds back to the same float, so the first finite distance
// measured to a new target counts as progress.
constexpr float kNoDistance = std::numeric_limits<float>::max();
// A follower starting this close to the first sample heads for the second.
constexpr float kStartNear = 0.25f;
constexpr float kProgressStep = 0.02f;
constexpr float kGiveUpAfter = 1.2f;
constexpr float kPlacedReach = 0.001f;
constexpr float kSkin = 0.01f;
constexpr float kMinMove = 1e-6f;
// Above this |dot| slerp's sine gets too small; blend linearly instead.
constexpr float kSlerpLimit = 0.99999988f;

// Waiting: a follower that cannot be moved this frame stays where it is.
enum class MoveKind { Plain, Swept, Driven, Waiting };

float distance(Vec3 a, Vec3 b) {
    return zuv_base::length(a - b);
}

PathState fresh_state(std::span<const Vec3> samples, std::uint64_t hash, Vec3 position) {
    PathState s;
    // With a single sample there is no second one to head for, so the index stays 0 however close
    // the follower is.
    s.target_index = samples.size() >= 2 && distance(position, samples[0]) < kStartNear ? 1 : 0;
    s.points_hash = hash;
    return s;
}

// Moves the target one sample on along the stride. At the end of the
// samples a Loop starts over and a PingPong turns back; a Once path has no
// next sample, which is reported by returning false with nothing changed.
bool next_target(PathState& s, PathLoop mode, std::size_t n) {
    // Signed on purpose: the index is unsigned, and stepping back from 0 must give -1 to be seen
    // as out of range.
    const std::int64_t next = static_cast<std::int64_t>(s.target_index) + s.stride;
    if (next >= 0 && next < static_cast<std::int64_t>(n)) {
        s.target_index = static_cast<std::uint64_t>(next);
        return true;
    }
    switch (mode) {
        case PathLoop::Loop:
            s.target_index = 0;
            return true;
        case PathLoop::PingPong: {
            s.stride = -s.stride;
            // With three samples, target 2 and stride +1 the next index would be 3; the stride
            // becomes -1 and the target 1, so the end sample is not visited twice. With one sample
            // the result is -1 or 1, and the clamp brings it back to 0.
            const std::int64_t turned = static_cast<std::int64_t>(s.target_index) + s.stride;
            s.target_index = static_cast<std::uint64_t>(
                std::clamp<std::int64_t>(turned, 0, static_cast<std::int64_t>(n) - 1));
            return true;
        }
        case PathLoop::Once:
            break;
    }
    return false;
}

// Radius of the ball that stands in for the collider in sweep. A box of size (2, 1, 1) scaled by
// (1, 3, 1) gives max(2, 3, 1) / 2 = 1.5. Capsules and cylinders count only their horizontal
// radius, not their height. The absolute values keep a mirrored (negative) scale from producing a
// negative radius.
float bounding_radius(const ColliderShape& shape, Vec3 scale) {
    const Vec3 s{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    if (const auto* box = std::get_if<ColliderShape::Box>(&shape.value))
        return std::max({s.x * box->size.x, s.y * box->size.y, s.z * box->size.z}) / 2.0f;
    if (const auto* sphere = std::get_if<ColliderShape::Sphere>(&shape.value))
        return std::max({s.x, s.y, s.z}) * sphere->radius;
    if (const auto* capsule = std::get_if<ColliderShape::Capsule>(&shape.value))
        return std::max(s.x, s.z) * capsule->radius;
    // Cylinder is taken as the one alternative left; std::get throws if the variant holds anything
    // else, so a new shape needs its own branch above.
    return std::max(s.x, s.z) * std::get<ColliderShape::Cylinder>(shape.value).radius;
}

float quat_dot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat slerp(Quat from, Quat to, float t) {
    float d = quat_dot(from, to);
    // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
    if (d < 0.0f) {
        to = {-to.x, -to.y, -to.z, -to.w};
        d = -d;
    }
    // This branch also catches a dot product that rounding pushed above 1, for which acos would
    // return NaN. The blend is normalised again because a linear mix of unit quaternions is
    // slightly too short.
    if (d > kSlerpLimit) {
        Quat r{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
               from.z + (to.z - from.z) * t, from.w + (to.w - from.w) * t};
        const float len = std::sqrt(quat_dot(r, r));
        return {r.x / len, r.y / len, r.z / len, r.w / len};
    }
    const float theta = std::acos(d);
    const float sin_theta = std::sin(theta);
    const float a = std::sin((1.0f - t) * theta) / sin_theta;
    const float b = std::sin(t * theta) / sin_theta;
    return {from.x * a + to.x * b, from.y * a + to.y * b, from.z * a + to.z * b,
            from.w * a + to.w * b};
}

// The follower turned by fraction t towards facing along u's horizontal
// direction (its -Z axis), or none when u is too steep to say.
std::optional<Quat> facing(Quat current, Vec3 u, float t) {
    // Written as a negated comparison so that NaN is turned away too, along with the zero
    // direction of a follower standing on its target.
    if (!(std::sqrt(u.x * u.x + u.z * u.z) > 0.3f)) return std::nullopt;
    // Half the yaw about Y, as a quaternion needs. For u = (1, 0, 0) the yaw is -90 degrees, which
    // turns -Z onto +X.
    const float half = std::atan2(-u.x, -u.z) / 2.0f;
    return slerp(current, Quat{0.0f, std::sin(half), 0.0f, std::cos(half)}, t);
}

// The move m from p shortened before the first obstacle, or slid along it.
Vec3 sweep(const PathPhysics& physics, const World& world, Entity e, Vec3 p, Vec3 m, float r) {
    // The first cast tests the wanted move, the second the move left after sliding, which may run
    // into another surface, as in a corner.
    for (int cast = 0; cast < 2; ++cast) {
        const float len = zuv_base::length(m);
        // A head-on slide leaves a zero move, and this return keeps it from being divided by its
        // own length below.
        if (!(len >= kMinMove)) return m;
        const Vec3 dir = m / len;
        const std::optional<PathRayHit> hit = physics.raycast(world, p, dir, e, r + len);
        if (!hit) return m;
        // The ray starts at the follower's centre, so the radius and a small gap come off the hit
        // distance. A hit at 1.0 with radius 0.5 leaves 0.49 of room: a move of 0.3 passes whole,
        // a move of 0.8 is cut to 0.49.
        const float room = std::max(hit->distance - r - kSkin, 0.0f);
        if (room > 0.001f) return dir * std::min(room, len);
        // Touching already: keep only the part of the move along the surface.
        m = m - hit->normal * std::min(zuv_base::dot(m, hit->normal), 0.0f);
    }
    return m;
}

}  // namespace

std::uint64_t samples_hash(std::span<const Vec3> samples) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const Vec3& s : samples) {
        for (float v : {s.x, s.y, s.z}) {
            // Bit patterns are hashed, not values, so 0.0 and -0.0 differ although they compare
            // equal.
            hash ^= static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v));
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

void place_on_path(World& world, Entity entity, Vec3 position, std::optional<Quat> rotation) {
    const std::optional<GlobalTransform> global = world.get_cloned<GlobalTransform>(entity);
    if (!global) return;
    const Transform pose = Transform::from_matrix(global->matrix);
    const Transform placed{position, rotation.value_or(pose.rotation), pose.scale};
    const zuv_base::Mat4 matrix = placed.to_matrix();
    zuv_scene::set_world_transform(world, entity, matrix);
    if (auto g = world.get_mut<GlobalTransform>(entity)) g->matrix = matrix;
}

void reset_paths(World& world) {
    // Goes by PathState alone, so a state left on an entity without a PathFollow is removed as
    // well.
    for (Entity e : world.query<PathState>()) world.remove<PathState>(e);
}

void follow_paths(zuv_core::App& app) {
    World& world = app.world;
    const float dt = world.resource<zuv_core::Time>()->delta;
    // Returns before propagation, so such a frame leaves poses and states untouched. It also
    // guards the division by dt in the driven case.
    if (!(dt > 0.0f)) return;
    zuv_scene::propagate_transforms(world);
    const float turn = std::min(10.0f * dt, 1.0f);

    // A shared_ptr of our own keeps the physics object alive through the loop, whatever happens to
    // the link resource meanwhile.
    std::shared_ptr<PathPhysics> link;
    if (auto held = world.get_resource<PathPhysicsLink>()) link = held->physics;
    PathPhysics* physics = link && link->present(world) ? link.get() : nullptr;

    for (Entity e : world.query<PathFollow>()) {
        if (!zuv_scene::is_active(world, e) || zuv_gamesys::feature_disabled(world, e, "Path"))
            continue;
        const std::optional<PathFollow> follow = world.get_cloned<PathFollow>(e);
        if (!follow || follow->points.empty()) continue;
        const std::vector<Vec3> samples = follow->sampled_points();
        const std::optional<GlobalTransform> global = world.get_cloned<GlobalTransform>(e);
        if (!global || samples.empty()) continue;
        const Transform pose = Transform::from_matrix(global->matrix);
        const Vec3 p = pose.translation;
        const std::size_t n = samples.size();

        MoveKind kind = MoveKind::Plain;
        float radius = 0.0f;
        // A body alone is not enough: unless it is Dynamic the follower falls through to the
        // collider check and is swept or plain.
        if (physics && physics->linear_velocity(world, e)) {
            const std::optional<RigidBody> body = world.get_cloned<RigidBody>(e);
            if (body && body->kind == BodyKind::Dynamic) kind = MoveKind::Driven;
        }
        if (kind != MoveKind::Driven && physics) {
            const std::optional<Collider> collider = world.get_cloned<Collider>(e);
            if (collider && !collider->trigger) {
                kind = MoveKind::Swept;
                radius = bounding_radius(collider->shape, pose.scale);
            }
        }
        const bool driven = kind == MoveKind::Driven;

        const std::uint64_t hash = samples_hash(samples);
        PathState state;
        if (std::optional<PathState> loaded = world.get_cloned<PathState>(e);
            loaded && loaded->points_hash == hash)
            state = *loaded;
        else
            state = fresh_state(samples, hash, p);

        if (state.finished || !follow->playing) {
            // halted makes the stop a one-time command, so a body that is pushed after it is not
            // braked again each frame.
            if (physics && driven && !state.halted) {
                // Stop along the path but let a fall go on.
                physics->set_gravity_suspended(world, e, false);
                const std::optional<Vec3> v = physics->linear_velocity(world, e);
                physics->set_linear_velocity(world, e,
                                             {0.0f, v ? std::min(v->y, 0.0f) : 0.0f, 0.0f});
            }
            state.halted = true;
            world.insert(e, state);
            continue;
        }
        if (physics && driven) physics->set_gravity_suspended(world, e, true);

        // A driven body is moved by the physics step and seldom lands exactly on a sample, so it
        // arrives within one and a half frames of travel, at least 0.08: dt 0.1 at speed 2 gives
        // 0.3. Placed followers land on the sample itself and need only a rounding margin.
        const float reach = driven ? std::max(1.5f * dt * follow->speed, 0.08f) : kPlacedReach;
        std::uint64_t target = std::min<std::uint64_t>(state.target_index, n - 1);
        float d = distance(samples[target], p);
        float candidate_stuck = 0.0f;
        if (d <= reach) {
            bool ended = false;
            // Passes over samples that already lie within reach. The bound of n + 1 steps ends the
            // search when they all do, as on a Loop whose points coincide.
            for (std::size_t step = 0; step < n + 1; ++step) {
                if (!next_target(state, follow->mode, n)) {
                    ended = true;
                    break;
                }
                target = state.target_index;
                d = distance(samples[target], p);
                if (!(d <= reach) || (follow->mode == PathLoop::PingPong && n == 1)) break;
            }
            if (ended) {
                // Only marks the end. With halted cleared, the next processed frame enters the
                // stop branch above and brakes a driven body there.
                state.finished = true;
                state.best_distance = kNoDistance;
                state.stuck_time = 0.0f;
                state.halted = false;
                world.insert(e, state);
                continue;
            }
            state.best_distance = kNoDistance;
            candidate_stuck = dt;
        } else {
            candidate_stuck = state.stuck_time + dt;
        }

        // Heads for the target measured above, even when it is given up now.
        const Vec3 u = d > 0.0f ? (samples[target] - p) / d : Vec3{};
        // Compared with the best distance, not the last one, so small gains add up: two frames of
        // 0.015 count as progress. Gaining less than 0.02 in 1.2 s counts as stuck, even while
        // moving.
        if (d < state.best_distance - kProgressStep) {
            state.best_distance = d;
            state.stuck_time = 0.0f;
        } else if (candidate_stuck <= kGiveUpAfter) {
            state.stuck_time = candidate_stuck;
        } else {
            if (!next_target(state, follow->mode, n)) state.finished = true;
            state.best_distance = kNoDistance;
            state.stuck_time = 0.0f;
        }

        // Capped at the remaining distance, so a placed follower lands on the sample and does not
        // overshoot; the rest of the frame's travel is dropped.
        const float step = std::min(dt * follow->speed, d);
        // A leg longer than a float holds has no measurable direction (its
        // length is an infinity), and a step along it would place the
        // follower at NaN, where it vanishes: it waits on such a leg instead.
        const Vec3 move = u * step;
        const bool placeable =
            std::isfinite(move.x) && std::isfinite(move.y) && std::isfinite(move.z);
        if (!placeable && kind != MoveKind::Driven) kind = MoveKind::Waiting;
        switch (kind) {
            case MoveKind::Waiting:
                break;
            case MoveKind::Plain:
                place_on_path(
                    world, e, p + move,
                    follow->face_direction ? facing(pose.rotation, u, turn) : std::nullopt);
                break;
            case MoveKind::Swept: {
                const Vec3 m = physics ? sweep(*physics, world, e, p, move, radius) : move;
                place_on_path(
                    world, e, p + m,
                    follow->face_direction ? facing(pose.rotation, u, turn) : std::nullopt);
                break;
            }
            case MoveKind::Driven:
                // Never faster than reaching the target within this frame.
                if (physics)
                    physics->set_linear_velocity(world, e, u * std::min(follow->speed, d / dt));
                break;
        }

        // Moving again re-arms the stop, so the next pause or finish brakes a driven body anew.
        state.halted = false;
        world.insert(e, state);
    }
}

void install(zuv_core::App& app) {
    app.stage_systems(zuv_core::Stage::Update).push_back({"follow_paths", follow_paths, true});
}

}  // namespace zuv_path
