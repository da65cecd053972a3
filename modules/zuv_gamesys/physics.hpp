#pragma once
// Collision shape, simulated body and followed path of an entity, as held in
// memory and as they stand under "collider", "rigid_body" and "path" in a
// scene document.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_json {
class Reader;
class Writer;
}  // namespace zuv_json

namespace zuv_gamesys::physics {

using zuv_base::Vec3;

// The collision shape, tagged under "kind" in a scene document. Dimensions are
// in the entity's local units; the collider module scales them. The field
// values below are only starting points for code that builds a shape: a
// document must give every field of its variant.
struct ColliderShape {
    // Full edge lengths; the box spans +-size/2 about its centre.
    struct Box {
        Vec3 size{1.0f, 1.0f, 1.0f};
        bool operator==(const Box&) const = default;
    };
    struct Sphere {
        float radius = 0.5f;
        bool operator==(const Sphere&) const = default;
    };
    // Upright along local y; height is the full height, both caps included.
    struct Capsule {
        float height = 2.0f;
        float radius = 0.5f;
        bool operator==(const Capsule&) const = default;
    };
    // Upright along local y; full height, radius.
    struct Cylinder {
        float height = 2.0f;
        float radius = 0.5f;
        bool operator==(const Cylinder&) const = default;
    };

    // Alternatives in declared order: Box, Sphere, Capsule, Cylinder.
    std::variant<Box, Sphere, Capsule, Cylinder> value{Box{}};

    ColliderShape() = default;
    ColliderShape(Box v) : value(v) {}
    ColliderShape(Sphere v) : value(v) {}
    ColliderShape(Capsule v) : value(v) {}
    ColliderShape(Cylinder v) : value(v) {}

    bool operator==(const ColliderShape&) const = default;
};
zuv_base::Result<void> read_json(zuv_json::Reader& in, ColliderShape& out);
void write_json(zuv_json::Writer& out, const ColliderShape& value);

struct Collider {
    ColliderShape shape;            // a 1 x 1 x 1 box
    Vec3 offset{0.0f, 0.0f, 0.0f};  // shape centre relative to the entity's origin
    bool trigger = false;           // reports overlaps, never blocks or pushes
    float friction = 0.6f;
    float restitution = 0.1f;
    std::uint8_t layer = 0;  // collision layer; group bit 1 << min(layer, 31)

    bool operator==(const Collider&) const = default;
};
ZUV_TYPE_NAME(Collider, "zuv_gamesys::physics::Collider")
zuv_base::Result<void> read_json(zuv_json::Reader& in, Collider& out);
void write_json(zuv_json::Writer& out, const Collider& value);

enum class BodyKind : std::uint8_t { Dynamic, Kinematic, Static };
inline constexpr std::array<std::string_view, 3> kBodyKindNames{"Dynamic", "Kinematic", "Static"};
constexpr std::span<const std::string_view> enum_value_names(BodyKind) {
    return kBodyKindNames;
}

struct RigidBody {
    BodyKind kind = BodyKind::Dynamic;
    float mass = 1.0f;  // kilograms
    float gravity_scale = 1.0f;
    float linear_damping = 0.0f;
    float angular_damping = 0.05f;
    bool lock_rotation = false;
    bool lock_2d = false;  // stays in the XY plane
    bool ccd = false;

    bool operator==(const RigidBody&) const = default;
};
ZUV_TYPE_NAME(RigidBody, "zuv_gamesys::physics::RigidBody")
zuv_base::Result<void> read_json(zuv_json::Reader& in, RigidBody& out);
void write_json(zuv_json::Writer& out, const RigidBody& value);

// What the follower does at the end of the path.
enum class PathLoop : std::uint8_t { Once, Loop, PingPong };
inline constexpr std::array<std::string_view, 3> kPathLoopNames{"Once", "Loop", "PingPong"};
constexpr std::span<const std::string_view> enum_value_names(PathLoop) {
    return kPathLoopNames;
}

struct PathFollow {
    std::vector<Vec3> points;  // world coordinates, in travel order
    float speed = 3.0f;        // world units per second
    PathLoop mode = PathLoop::Once;
    bool playing = true;
    bool face_direction = true;
    bool smooth = true;  // travel a Catmull-Rom curve through the points

    // The polyline actually travelled (and drawn by the editor): the points
    // themselves, or the sampled curve through them when smooth.
    std::vector<Vec3> sampled_points() const;

    bool operator==(const PathFollow&) const = default;
};
ZUV_TYPE_NAME(PathFollow, "zuv_gamesys::physics::PathFollow")
zuv_base::Result<void> read_json(zuv_json::Reader& in, PathFollow& out);
void write_json(zuv_json::Writer& out, const PathFollow& value);

}  // namespace zuv_gamesys::physics
