/*
 * Spawns the humanoid rig template for given mesh bounds and checks the names, shapes and world
 * positions that result. A helper owns a world for each set of bounds, spawns the template under a
 * model, propagates transforms and then collects the volumes, so the lookups can read finished
 * world matrices. Sizes and heights scale with the height of the bounds, and how far the arms
 * reach depends on their width as well.
 */
#include "zuv_rigg/editor/humanoid.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_base/matrix.hpp"
#include "zuv_rigg/clip.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_rigg {
namespace {

using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;
using zuv_scene::GlobalTransform;
using zuv_scene::Name;
using zuv_scene::Vec3;

// A model at the origin with the template spawned for its bounds.
struct Humanoid {
    World world;
    Entity model;
    Entity group;
    std::vector<Entity> volumes;

    // The order matters: propagation must follow spawning, because position() and up_axis() read
    // GlobalTransform and not the local transforms.
    Humanoid(Vec3 min, Vec3 max) {
        model = zuv_scene::spawn_named(world, "Body", {});
        group = spawn_humanoid_rig(world, model, min, max);
        zuv_scene::propagate_transforms(world);
        volumes = rig_volumes(world, model);
    }

    // An unknown name records a failure and returns the first volume, so that the calling test can
    // go on and report its other checks.
    Entity named(std::string_view name) const {
        for (Entity v : volumes) {
            if (world.get<Name>(v)->value == name) return v;
        }
        ADD_FAILURE() << "no volume " << name;
        return volumes.front();
    }
    // Column 3 of the world matrix holds the translation.
    Vec3 position(std::string_view name) const {
        return zuv_base::column3(world.get<GlobalTransform>(named(name))->matrix, 3);
    }
    // Column 1 is the local y axis in world space; normalising takes out any scale.
    Vec3 up_axis(std::string_view name) const {
        return zuv_base::normalize(
            zuv_base::column3(world.get<GlobalTransform>(named(name))->matrix, 1));
    }
    RigVolume volume(std::string_view name) const {
        return *world.get_cloned<RigVolume>(named(name));
    }
};

void expect_near(Vec3 got, Vec3 want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Returns -1 for a shape that is neither sphere nor capsule, a value no real radius can have.
float radius(const RigVolume& v) {
    if (const auto* s = std::get_if<RigShape::Sphere>(&v.shape.value)) return s->radius;
    if (const auto* c = std::get_if<RigShape::Capsule>(&v.shape.value)) return c->radius;
    return -1.0f;
}

TEST(HumanoidTemplate, ANarrowMeshGetsTwentySevenVolumesWithArmsDown) {
    const Humanoid h({-0.5f, 0.0f, -0.25f}, {0.5f, 2.0f, 0.25f});
    EXPECT_EQ(h.world.get<Name>(h.group)->value, "Rig Volumes");
    // The model has the group as its one direct child. The volumes sit below that group, and
    // rig_volumes() finds them through it.
    EXPECT_EQ(zuv_scene::children_of(h.world, h.model), std::vector<Entity>{h.group});
    // Asserted rather than expected, since the checks below index into the list.
    ASSERT_EQ(h.volumes.size(), 27u);
    EXPECT_EQ(h.world.get<Name>(h.volumes.front())->value, "Hips");
    EXPECT_EQ(h.world.get<Name>(h.volumes[7])->value, "L_Shoulder");

    struct Case {
        const char* name;
        RigShape shape;
        Vec3 at;
        float falloff;
    };
    // These bounds are 2 high, so lengths are twice the template's fractions of height: the hips
    // at 1.06 are at 0.53 of the height, and their radius 0.14 is 0.07 of it.
    const std::vector<Case> cases{
        {"Hips", RigShape::Sphere{0.14f}, {0.0f, 1.06f, 0.0f}, 0.12f},
        {"Spine_01", RigShape::Capsule{0.14f, 0.07f}, {0.0f, 1.17f, 0.0f}, 0.12f},
        {"Chest", RigShape::Box{{0.4f, 0.24f, 0.22f}}, {0.0f, 1.48f, 0.0f}, 0.12f},
        {"L_Shoulder", RigShape::Sphere{0.098f}, {-0.22f, 1.62f, 0.0f}, 0.096f},
        {"L_UpperArm", RigShape::Capsule{0.07f, 0.2144f}, {-0.27f, 1.45f, 0.0f}, 0.072f},
        {"L_Thigh", RigShape::Capsule{0.105f, 0.25011f}, {-0.125f, 0.77f, 0.0f}, 0.084f},
        {"R_Ankle", RigShape::Sphere{0.084f}, {0.14f, 0.1f, 0.0f}, 0.072f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RigVolume v = h.volume(c.name);
        // Must stop here on a mismatch, because std::get below throws when the variant holds
        // another shape.
        ASSERT_EQ(v.shape.value.index(), c.shape.value.index());
        if (const auto* box = std::get_if<RigShape::Box>(&c.shape.value)) {
            expect_near(std::get<RigShape::Box>(v.shape.value).size, box->size);
        } else if (const auto* cap = std::get_if<RigShape::Capsule>(&c.shape.value)) {
            EXPECT_NEAR(radius(v), cap->radius, 1e-4f);
            EXPECT_NEAR(std::get<RigShape::Capsule>(v.shape.value).length, cap->length, 1e-4f);
        } else {
            EXPECT_NEAR(radius(v), std::get<RigShape::Sphere>(c.shape.value).radius, 1e-4f);
        }
        expect_near(h.position(c.name), c.at);
        EXPECT_NEAR(v.falloff, c.falloff, 1e-5f);
        EXPECT_EQ(v.influence, 1.0f);
        // Spawning leaves the rest matrix unset; deform_rigs() captures it later.
        EXPECT_FALSE(v.rest);
    }
    expect_near(h.up_axis("Spine_01"), {0.0f, 1.0f, 0.0f});
    // A unit vector, down and slightly outwards: 0.2822 squared plus 0.9594 squared is 1.
    expect_near(h.up_axis("L_UpperArm"), {-0.2822f, -0.9594f, 0.0f});
    // The right side is the left mirrored.
    expect_near(h.up_axis("R_UpperArm"), {0.2822f, -0.9594f, 0.0f});
}

TEST(HumanoidTemplate, AWideMeshReachesTheArmsOut) {
    struct Case {
        float width;
        const char* name;
        Vec3 at;
    };
    // The height stays 2. The hand's x fits 0.97 * r * height with r as half the width over the
    // height: width 2 gives r = 0.5 and x = 0.97, while width 3 would give 0.75, is held at 0.6
    // and gives 1.164.
    const std::vector<Case> cases{
        {2.0f, "L_Elbow", {-0.571f, 1.6f, 0.0f}},
        {2.0f, "L_Wrist", {-0.9064f, 1.58f, 0.0f}},
        {2.0f, "L_Hand", {-0.97f, 1.58f, 0.0f}},
        {3.0f, "L_Hand", {-1.164f, 1.58f, 0.0f}},  // r clamped to 0.6
        {3.0f, "R_Hand", {1.164f, 1.58f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Humanoid h({-c.width / 2, 0.0f, -0.25f}, {c.width / 2, 2.0f, 0.25f});
        expect_near(h.position(c.name), c.at);
    }
}

TEST(HumanoidTemplate, FollowsTheBoundsOffsetAndHeight) {
    const Humanoid base({-0.5f, 0.0f, -0.25f}, {0.5f, 2.0f, 0.25f});
    // Both corners of the base box shifted by (3, 1, -1), with its size unchanged.
    const Humanoid moved({2.5f, 1.0f, -1.25f}, {3.5f, 3.0f, -0.75f});
    // The base box doubled about the origin. Its proportions are the same, so the arm pose is too,
    // and positions and radii simply double.
    const Humanoid tall({-1.0f, 0.0f, -0.5f}, {1.0f, 4.0f, 0.5f});
    for (std::size_t i = 0; i < base.volumes.size(); ++i) {
        const auto name = base.world.get<Name>(base.volumes[i])->value;
        SCOPED_TRACE(name);
        expect_near(moved.position(name), base.position(name) + Vec3{3.0f, 1.0f, -1.0f});
        expect_near(tall.position(name), base.position(name) * 2.0f);
        // radius() gives -1 for a box, which would fail the doubling check.
        if (name == "Chest") continue;  // a box, checked above
        EXPECT_NEAR(radius(tall.volume(name)), 2.0f * radius(base.volume(name)), 1e-5f);
    }
}

TEST(HumanoidTemplate, AFlatMeshGetsATinyCompleteTemplate) {
    const Humanoid h({-1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f});
    ASSERT_EQ(h.volumes.size(), 27u);
    for (Entity v : h.volumes) {
        EXPECT_TRUE(zuv_base::all_finite(h.world.get<GlobalTransform>(v)->matrix));
    }
    // With zero height the template is still built at a tiny size: 0.07 * 0.001 = 0.00007, as if
    // the mesh were 0.001 high.
    EXPECT_NEAR(radius(h.volume("Hips")), 0.00007f, 1e-8f);
}

}  // namespace
}  // namespace zuv_rigg
