#pragma once
// Rig animation and rig volume records, as held in memory and as they stand
// under "rig" and "rig_volume" in a scene document. A rig entity carries a
// Model and a Rig; its volumes are descendants carrying a RigVolume, addressed
// by their entity's Name.

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"

namespace zuv_json {
class Reader;
class Writer;
}  // namespace zuv_json

namespace zuv_gamesys::rig {

using zuv_base::Mat4;
using zuv_base::Quat;
using zuv_base::Vec3;

// One key of a track: a time and the volume's local transform at that time.
struct RigKey {
    float time = 0.0f;  // seconds from the clip's start
    Vec3 translation{0.0f, 0.0f, 0.0f};
    Quat rotation{0.0f, 0.0f, 0.0f, 1.0f};  // stored as read, not normalized
    Vec3 scale{1.0f, 1.0f, 1.0f};

    bool operator==(const RigKey&) const = default;
};
zuv_base::Result<void> read_json(zuv_json::Reader& in, RigKey& out);
void write_json(zuv_json::Writer& out, const RigKey& value);

// The keys of one volume within a clip, expected in ascending time (the
// reader keeps file order).
struct RigTrack {
    std::string volume;  // Name of the rig volume moved
    std::vector<RigKey> keys;

    bool operator==(const RigTrack&) const = default;
};
zuv_base::Result<void> read_json(zuv_json::Reader& in, RigTrack& out);
void write_json(zuv_json::Writer& out, const RigTrack& value);

struct RigClip {
    std::string name = "Idle";
    float length = 2.0f;  // seconds
    bool looping = true;
    std::vector<RigTrack> tracks;

    bool operator==(const RigClip&) const = default;
};
zuv_base::Result<void> read_json(zuv_json::Reader& in, RigClip& out);
void write_json(zuv_json::Writer& out, const RigClip& value);

// One saved volume of a pose: the volume's Name and its local transform as
// translation xyz, rotation xyzw, scale xyz.
struct RigPoseEntry {
    std::string volume;
    std::array<float, 10> transform{0, 0, 0, 0, 0, 0, 1, 1, 1, 1};

    bool operator==(const RigPoseEntry&) const = default;
};
zuv_base::Result<void> read_json(zuv_json::Reader& in, RigPoseEntry& out);
void write_json(zuv_json::Writer& out, const RigPoseEntry& value);

struct RigPose {
    std::string name;
    std::vector<RigPoseEntry> volumes;

    bool operator==(const RigPose&) const = default;
};
zuv_base::Result<void> read_json(zuv_json::Reader& in, RigPose& out);
void write_json(zuv_json::Writer& out, const RigPose& value);

struct Rig {
    bool enabled = true;
    bool preserve_volume = true;  // dual-quaternion blending
    std::vector<RigClip> clips;   // found by exact name, first wins
    std::string autoplay;         // clip started on play; empty for none
    std::vector<RigPose> poses;

    bool operator==(const Rig&) const = default;
};
ZUV_TYPE_NAME(Rig, "zuv_gamesys::rig::Rig")
zuv_base::Result<void> read_json(zuv_json::Reader& in, Rig& out);
void write_json(zuv_json::Writer& out, const Rig& value);

// The solid of a rig volume in the volume entity's local space, tagged under
// "shape" in a scene document. As with collider shapes, a document must give
// every field of its variant; the values below are starting points only.
struct RigShape {
    struct Sphere {
        float radius = 0.1f;
        bool operator==(const Sphere&) const = default;
    };
    // Along local y from -length/2 to +length/2, widened by radius.
    struct Capsule {
        float radius = 0.1f;
        float length = 0.2f;
        bool operator==(const Capsule&) const = default;
    };
    // Full edge lengths along local x, y, z.
    struct Box {
        Vec3 size{0.2f, 0.2f, 0.2f};
        bool operator==(const Box&) const = default;
    };

    // Alternatives in declared order: Sphere, Capsule, Box.
    std::variant<Sphere, Capsule, Box> value{Sphere{}};

    RigShape() = default;
    RigShape(Sphere v) : value(v) {}
    RigShape(Capsule v) : value(v) {}
    RigShape(Box v) : value(v) {}

    bool operator==(const RigShape&) const = default;
};
zuv_base::Result<void> read_json(zuv_json::Reader& in, RigShape& out);
void write_json(zuv_json::Writer& out, const RigShape& value);

struct RigVolume {
    RigShape shape;          // a sphere of radius 0.1
    float influence = 1.0f;  // pull strength; clamped to 0..1 by the rig module
    float falloff = 0.15f;   // distance past the surface over which the pull fades
    // inverse(rig entity world) x volume entity world, taken when the rig is
    // bound; none until then.
    std::optional<Mat4> rest;
    std::vector<std::string> links;  // names of linked volumes

    bool operator==(const RigVolume&) const = default;
};
ZUV_TYPE_NAME(RigVolume, "zuv_gamesys::rig::RigVolume")
zuv_base::Result<void> read_json(zuv_json::Reader& in, RigVolume& out);
void write_json(zuv_json::Writer& out, const RigVolume& value);

}  // namespace zuv_gamesys::rig
