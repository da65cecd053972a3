/*
 * Turns collision shapes, bodies and followed paths into JSON and back, and computes the polyline
 * a path is travelled along. The conversions go through tables built once, which tie keys to
 * members; the shape uses a tagged union instead, because it holds one of several variants. Path
 * sampling works on the points in memory and stores nothing, so it has to be run again after the
 * points, mode or smooth flag change.
 */
#include "zuv_gamesys/physics.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "zuv_json/record.hpp"

namespace zuv_gamesys::physics {

namespace {

using zuv_json::Alternative;
using zuv_json::Record;

// Variant fields have no defaults in a document: each is required.
const zuv_json::Tagged<ColliderShape::Box, ColliderShape::Sphere, ColliderShape::Capsule,
                       ColliderShape::Cylinder>&
collider_shape_union() {
    using S = ColliderShape;
    // The alternatives stand in the order of the variant in ColliderShape. A new shape has to be
    // added to that variant, to this type list and to the arguments, where the string beside it is
    // its value under "kind".
    static const zuv_json::Tagged<S::Box, S::Sphere, S::Capsule, S::Cylinder> shape(
        "kind", zuv_json::UnionPlace{"`collider.shape`"},
        Alternative{"Box", Record<S::Box>().field("size", &S::Box::size).required()},
        Alternative{"Sphere", Record<S::Sphere>().field("radius", &S::Sphere::radius).required()},
        Alternative{"Capsule", Record<S::Capsule>()
                                   .field("height", &S::Capsule::height)
                                   .required()
                                   .field("radius", &S::Capsule::radius)
                                   .required()},
        Alternative{"Cylinder", Record<S::Cylinder>()
                                    .field("height", &S::Cylinder::height)
                                    .required()
                                    .field("radius", &S::Cylinder::radius)
                                    .required()});
    return shape;
}

const Record<Collider>& collider_record() {
    static const auto record = Record<Collider>("the `collider` component")
                                   .field("shape", &Collider::shape)
                                   .field("offset", &Collider::offset)
                                   .field("trigger", &Collider::trigger)
                                   .field("friction", &Collider::friction)
                                   .field("restitution", &Collider::restitution)
                                   .field("layer", &Collider::layer);
    return record;
}

const Record<RigidBody>& rigid_body_record() {
    static const auto record = Record<RigidBody>("the `rigid_body` component")
                                   .field("kind", &RigidBody::kind)
                                   .field("mass", &RigidBody::mass)
                                   .field("gravity_scale", &RigidBody::gravity_scale)
                                   .field("linear_damping", &RigidBody::linear_damping)
                                   .field("angular_damping", &RigidBody::angular_damping)
                                   .field("lock_rotation", &RigidBody::lock_rotation)
                                   .field("lock_2d", &RigidBody::lock_2d)
                                   .field("ccd", &RigidBody::ccd);
    return record;
}

const Record<PathFollow>& path_follow_record() {
    static const auto record = Record<PathFollow>("the `path` component")
                                   .field("points", &PathFollow::points)
                                   .field("speed", &PathFollow::speed)
                                   .field("mode", &PathFollow::mode)
                                   .field("playing", &PathFollow::playing)
                                   .field("face_direction", &PathFollow::face_direction)
                                   .field("smooth", &PathFollow::smooth);
    return record;
}

// Samples per segment: about four per unit of length, at least 2, at most 32.
// Negative or NaN counts give 0 before the lower bound applies.
std::uint32_t segment_samples(Vec3 from, Vec3 to) {
    // Rounding up turns a segment of length 1.3 into 6 samples (5.2 wanted); length 10 asks for 40
    // and is cut to 32 below.
    const float wanted = std::ceil(4.0f * zuv_base::length(to - from));
    std::uint32_t count = 0;
    // Converting a float beyond the range of the target integer is undefined, so huge and infinite
    // values are caught before the cast. A NaN fails both comparisons and leaves the count at 0.
    if (wanted >= 4294967295.0f) {
        count = 4294967295u;
    } else if (wanted > 0.0f) {
        count = static_cast<std::uint32_t>(wanted);
    }
    // Coincident points have length 0 and still get 2 samples, so the caller never divides by a
    // count of 0.
    return std::clamp<std::uint32_t>(count, 2, 32);
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, ColliderShape& out) {
    return collider_shape_union().read(in, out.value);
}
void write_json(zuv_json::Writer& out, const ColliderShape& value) {
    collider_shape_union().write(out, value.value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, Collider& out) {
    return collider_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const Collider& value) {
    collider_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, RigidBody& out) {
    return rigid_body_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const RigidBody& value) {
    rigid_body_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, PathFollow& out) {
    return path_follow_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const PathFollow& value) {
    path_follow_record().write(out, value);
}

std::vector<Vec3> PathFollow::sampled_points() const {
    const std::size_t n = points.size();
    // Two points give a straight line with nothing to bend. The early return also keeps an empty
    // path away from front() and back() below.
    if (!smooth || n < 3) {
        return points;
    }

    // A looping path whose last point returns onto its first is a closed
    // curve: the lookup wraps over the first n - 1 points and the stored last
    // point is never visited.
    const bool closed =
        mode == PathLoop::Loop && zuv_base::length(points.front() - points.back()) < 0.001f;
    const auto at = [&](std::ptrdiff_t s) -> Vec3 {
        const auto count = static_cast<std::ptrdiff_t>(n);
        if (closed) {
            const std::ptrdiff_t m = count - 1;
            // The remainder of a negative number can be negative in C++, hence the added m. With 5
            // stored points m is 4, so at(-1) gives point 3 and at(5) gives point 1. Having at
            // least 3 points keeps m at 2 or more.
            return points[static_cast<std::size_t>(((s % m) + m) % m)];
        }
        // An open path repeats its end points: at(-1) gives the first and at(n) the last, which
        // supplies the missing neighbours of the outer segments.
        return points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(s, 0, count - 1))];
    };

    std::vector<Vec3> out;
    // The start goes in once here. The loop below adds a segment's samples from j = 1, past p1, so
    // joints are not doubled.
    out.push_back(points.front());
    for (std::ptrdiff_t i = 0; i + 1 < static_cast<std::ptrdiff_t>(n); ++i) {
        const Vec3 p0 = at(i - 1);
        const Vec3 p1 = at(i);
        const Vec3 p2 = at(i + 1);
        const Vec3 p3 = at(i + 2);
        // Uniform Catmull-Rom, each product and sum rounded on its own so the
        // follower and the editor's drawing agree to the bit.
        const Vec3 a = ((2.0f * p0 + (-5.0f) * p1) + 4.0f * p2) - p3;
        const Vec3 b = ((3.0f * p1 - p0) - 3.0f * p2) + p3;
        const std::uint32_t c = segment_samples(p1, p2);
        for (std::uint32_t j = 1; j <= c; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(c);
            const float u2 = u * u;
            const float u3 = u * u2;
            // At u = 0 this would be p1, and at u = 1 the terms sum to 2 * p2 before the halving,
            // so a segment ends on its second point, up to rounding.
            out.push_back(((((2.0f * p1) + (p2 - p0) * u) + a * u2) + b * u3) * 0.5f);
        }
    }
    return out;
}

}  // namespace zuv_gamesys::physics
