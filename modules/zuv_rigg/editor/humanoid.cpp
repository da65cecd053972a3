/*
 * Builds a ready-made set of rig volumes for a model from nothing but its bounding box.
 * Proportions are kept as fractions of the height; the width only decides how the arms are held.
 * The fractions become points, and the points a flat list of shapes placed in the model's space. A
 * last pass walks that list in order, spawns each volume and turns its placement into one relative
 * to its parent. That pass relies on parents standing before their children in the list and on
 * names being unique.
 */
#include "zuv_rigg/editor/humanoid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/matrix.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_rigg {
namespace {

using zuv_base::Quat;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;
using zuv_scene::Mat4;
using zuv_scene::Transform;
using zuv_scene::Vec3;

// A template point: `a` across from the centre line (in heights, towards
// the side), `b` up from the bottom.
struct Point {
    float a = 0.0f;
    float b = 0.0f;
};

// One side's points; the other side reuses them with the sign of `a` flipped.
struct Joints {
    Point shoulder, elbow, wrist, hand, hip, knee, ankle;
};

Joints joints_for(float width, float height) {
    Joints j{{0.11f, 0.81f}, {0.16f, 0.64f},  {0.18f, 0.49f}, {0.185f, 0.44f},
             {0.06f, 0.50f}, {0.065f, 0.27f}, {0.07f, 0.05f}};
    // Wide bounds are read as outstretched arms, with half the width, in heights, as the reach r.
    // Width equal to height gives r = 0.5, so the elbow lands at 0.11 + 0.39 * 0.45 = 0.2855 and
    // the hand at 0.485. Shoulder and legs keep their places.
    if (width > 0.55f * height) {
        // Just past the threshold the lower bound takes over: a width of 0.56 heights gives 0.28,
        // raised to 0.3. Beyond 1.2 heights the reach stays at 0.6.
        const float r = std::clamp(width / (2.0f * height), 0.3f, 0.6f);
        j.elbow = {0.11f + (r - 0.11f) * 0.45f, 0.80f};
        j.wrist = {0.11f + (r - 0.11f) * 0.88f, 0.79f};
        j.hand = {0.97f * r, 0.79f};
    }
    return j;
}

// The shortest turn taking +y onto `to` (a unit vector).
Quat turn_from_up(Vec3 to) {
    if (to.y > 0.99999976f) return {};
    // Near straight down both the axis and 1 + cos shrink to zero, leaving nothing to normalise,
    // so a half turn about z is returned instead.
    if (to.y < -0.99999976f) return {0.0f, 0.0f, 1.0f, 0.0f};
    // Axis y x to, half-angle form: (axis, 1 + cos) normalised.
    const float x = to.z, z = -to.x, w = 1.0f + to.y;
    // For `to` = +x this yields (0, 0, -1, 1) / sqrt(2), a quarter turn about z.
    const float len = std::sqrt(x * x + z * z + w * w);
    return {x / len, 0.0f, z / len, w / len};
}

struct Entry {
    std::string name;
    std::optional<std::string> parent;  // none: the group
    RigShape shape;
    float falloff = 0.0f;
    Mat4 placement;  // in the model's space
};

}  // namespace

Entity spawn_humanoid_rig(World& world, Entity model, Vec3 min, Vec3 max) {
    // All radii and falloffs are multiples of h, so this floor keeps them above zero for a mesh
    // without height.
    const float h = std::max(max.y - min.y, 0.001f);
    const float w = max.x - min.x;
    const float cx = (min.x + max.x) / 2.0f;
    const float cz = (min.z + max.z) / 2.0f;
    const float u = 0.035f * h;
    const float f = 0.06f * h;
    const Joints joints = joints_for(w, h);

    // With h = 2, min.y = 0 and cx = 0, the shoulder (0.11, 0.81) on side 1 lands at x 0.22, y
    // 1.62. Depth is always the middle of the bounds.
    const auto at = [&](Point p, float side) {
        return Vec3{cx + side * p.a * h, min.y + p.b * h, cz};
    };
    std::vector<Entry> entries;
    const auto placed = [](Vec3 position, Quat rotation) {
        return Transform{position, rotation, {1.0f, 1.0f, 1.0f}}.to_matrix();
    };
    const auto sphere = [&](std::string name, std::string parent, float radius, Vec3 p,
                            float falloff) {
        entries.push_back(
            {std::move(name), std::move(parent), RigShape::Sphere{radius}, falloff, placed(p, {})});
    };
    const auto capsule = [&](std::string name, std::string parent, float radius, Vec3 a, Vec3 b,
                             float falloff) {
        const Vec3 span = b - a;
        const float span_length = zuv_base::length(span);
        const float r = 1.0f / span_length;
        // Coinciding ends make r infinite; the capsule then stands upright.
        const Vec3 direction = (std::isfinite(r) && r > 0.0f) ? span * r : Vec3{0.0f, 1.0f, 0.0f};
        // Short, thick parts would come out negative: Spine_01 spans 0.07 h with a radius of 0.07
        // h, so it gets half its radius, 0.035 h.
        const float length = std::max(span_length - 2.0f * radius, radius / 2.0f);
        entries.push_back({std::move(name), std::move(parent), RigShape::Capsule{radius, length},
                           falloff, placed((a + b) * 0.5f, turn_from_up(direction))});
    };

    const auto centre = [&](float b) { return at({0.0f, b}, 0.0f); };
    entries.push_back(
        {"Hips", std::nullopt, RigShape::Sphere{0.07f * h}, f, placed(centre(0.53f), {})});
    capsule("Spine_01", "Hips", 0.07f * h, centre(0.55f), centre(0.62f), f);
    capsule("Spine_02", "Spine_01", 0.075f * h, centre(0.62f), centre(0.69f), f);
    capsule("Spine_03", "Spine_02", 0.08f * h, centre(0.69f), centre(0.76f), f);
    // Chest is a leaf: the neck and both shoulders hang from Spine_03, so moving Chest carries
    // nothing else along.
    entries.push_back({"Chest", "Spine_03", RigShape::Box{{0.2f * h, 0.12f * h, 0.11f * h}}, f,
                       placed(centre(0.74f), {})});
    capsule("Neck", "Spine_03", 0.03f * h, centre(0.82f), centre(0.87f), 0.7f * f);
    sphere("Head", "Neck", 0.075f * h, centre(0.93f), f);
    // mirror_volume swaps these prefixes to find the opposite volume, so they must stay as they
    // are.
    for (const auto& [prefix, s] : std::array{std::pair{"L_", -1.0f}, std::pair{"R_", 1.0f}}) {
        const auto n = [prefix = prefix](std::string_view base) {
            return fmt::format("{}{}", prefix, base);
        };
        const Vec3 shoulder = at(joints.shoulder, s), elbow = at(joints.elbow, s);
        const Vec3 wrist = at(joints.wrist, s), hand = at(joints.hand, s);
        const Vec3 hip = at(joints.hip, s), knee = at(joints.knee, s);
        const Vec3 ankle = at(joints.ankle, s);
        sphere(n("Shoulder"), "Spine_03", 1.4f * u, shoulder, 0.8f * f);
        capsule(n("UpperArm"), n("Shoulder"), u, shoulder, elbow, 0.6f * f);
        sphere(n("Elbow"), n("UpperArm"), 1.1f * u, elbow, 0.6f * f);
        capsule(n("Forearm"), n("Elbow"), 0.85f * u, elbow, wrist, 0.6f * f);
        sphere(n("Wrist"), n("Forearm"), 0.9f * u, wrist, 0.5f * f);
        sphere(n("Hand"), n("Wrist"), 1.2f * u, hand, 0.5f * f);
        capsule(n("Thigh"), "Hips", 1.5f * u, hip, knee, 0.7f * f);
        sphere(n("Knee"), n("Thigh"), 1.3f * u, knee, 0.6f * f);
        capsule(n("Shin"), n("Knee"), 1.2f * u, knee, ankle, 0.6f * f);
        sphere(n("Ankle"), n("Shin"), 1.2f * u, ankle, 0.6f * f);
    }

    // The group has an identity transform under the model, so placements in the model's space hold
    // unchanged in the group's space.
    const Entity group = zuv_scene::spawn_named(world, "Rig Volumes", Transform{});
    zuv_scene::set_parent(world, group, model);
    struct Made {
        Entity entity;
        Mat4 placement;
    };
    std::unordered_map<std::string, Made> made;
    for (Entry& entry : entries) {
        Entity parent = group;
        Mat4 parent_placement = Mat4::identity();
        if (entry.parent) {
            // at() throws if the parent has not been made yet, which is why the order of the list
            // matters.
            const Made& up = made.at(*entry.parent);
            parent = up.entity;
            parent_placement = up.placement;
        }
        // Head sits at 0.93 h and its upright parent Neck is centred at 0.845 h, so the head's
        // local height is 0.085 h.
        const Transform local =
            Transform::from_matrix(zuv_base::inverse(parent_placement) * entry.placement);
        const Entity e = zuv_scene::spawn_named(world, entry.name, local);
        // No rest matrix is set here; capture_rest_transforms stores one.
        RigVolume volume;
        volume.shape = entry.shape;
        volume.influence = 1.0f;
        volume.falloff = entry.falloff;
        world.insert(e, std::move(volume));
        zuv_scene::set_parent(world, e, parent);
        made.emplace(entry.name, Made{e, entry.placement});
    }
    return group;
}

}  // namespace zuv_rigg
