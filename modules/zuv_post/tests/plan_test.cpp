/*
 * Builds small scenes of post volumes, runs plan() on them and checks the result, from no plan at
 * all to the camera settings, the pass list and the uniform record. Tests fill the fixture's
 * world, view and light, then call run(), which hands all three to plan() with a picture size.
 * Volumes come from add() and global(), which take a callback that edits the component before it
 * is inserted. Tests that build a new scene per case empty the world first, because their cases
 * share one fixture object.
 */
#include "zuv_post/plan.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zuv_gamesys/features.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_post;
using zuv_gamesys::post::AoQuality;
using zuv_gamesys::post::Override;
using zuv_gamesys::post::Tonemap;
using zuv_gamesys::post::VolumeAffect;

class PostPlanTest : public ::testing::Test {
  public:
    // The callback edits a local PostVolume that is inserted afterwards, so it can override
    // whatever was set before it, including the blend distance. The entity is returned so that a
    // case can attach further components or a parent.
    Entity add(Vec3 position, Vec3 scale, std::function<void(PostVolume&)> change) {
        zuv_scene::Transform t;
        t.translation = position;
        t.scale = scale;
        const Entity e = zuv_scene::spawn_named(world, "volume", t);
        PostVolume v;
        // With no blend distance a box acts fully or not at all, so the expected values need no
        // falloff arithmetic.
        v.blend_distance = 0;
        change(v);
        world.insert(e, v);
        return e;
    }
    Entity global(std::function<void(PostVolume&)> change) {
        return add({}, {1, 1, 1}, [&](PostVolume& v) {
            v.shape = VolumeShape::Global;
            change(v);
        });
    }
    std::optional<PostPlan> run(std::uint32_t width = 1280, std::uint32_t height = 720) {
        return plan(world, view, light, width, height);
    }

    zuv_ecs::World world;
    PostView view{};
    PostLight light{};
};

// The mode has to be On for the value to count; a group left at inherit is ignored even when its
// values differ from the defaults.
void saturation(PostVolume& v, float value) {
    v.effects.color.mode = Override::On;
    v.effects.color.saturation = value;
}

std::vector<std::string_view> entries(const PostPlan& p) {
    std::vector<std::string_view> out;
    for (const PostPass& pass : p.passes) out.push_back(pass.entry);
    return out;
}

TEST_F(PostPlanTest, NothingToDoGivesNoPlan) {
    struct Case {
        const char* name;
        std::function<void(PostPlanTest&)> build;
    };
    const std::vector<Case> cases = {
        {"no volumes", [](PostPlanTest&) {}},
        {"camera volume with every group inherited",
         [](PostPlanTest& t) { t.global([](PostVolume&) {}); }},
        {"objects volume with every group inherited",
         [](PostPlanTest& t) {
             t.add({}, {2, 2, 2}, [](PostVolume& v) { v.affect = VolumeAffect::Objects; });
         }},
        {"objects volume with glow on at zero intensity",
         [](PostPlanTest& t) {
             t.add({}, {2, 2, 2}, [](PostVolume& v) {
                 v.affect = VolumeAffect::Objects;
                 v.effects.glow.mode = Override::On;
                 v.effects.glow.intensity = 0;
             });
         }},
        {"exposure on below half weight keeps no tonemap",
         [](PostPlanTest& t) {
             t.global([](PostVolume& v) {
                 // Just under the 0.5 at which the tonemap switches, and no other exposure value
                 // is set, so the resolved settings stay at their defaults.
                 v.weight = 0.49f;
                 v.effects.exposure.mode = Override::On;
                 v.effects.exposure.tonemap = Tonemap::Filmic;
             });
         }},
        {"camera just outside a box without blend distance",
         [](PostPlanTest& t) {
             // Scale 2 means a half extent of 1, so the near face lies at x = 0.001 and the camera
             // at the origin misses it by that much.
             t.add({1.001f, 0, 0}, {2, 2, 2}, [](PostVolume& v) { saturation(v, 0); });
         }},
        {"switched off in any letter case",
         [](PostPlanTest& t) {
             const Entity e = t.global([](PostVolume& v) { saturation(v, 0); });
             t.world.insert(e, zuv_gamesys::DisabledFeatures{{"pOSTvOLUME"}});
         }},
        {"under an inactive parent",
         [](PostPlanTest& t) {
             const Entity parent = zuv_scene::spawn_named(t.world, "parent", {});
             // Just the parent is marked inactive, so the volume must drop out through its place
             // in the hierarchy.
             t.world.insert(parent, zuv_scene::Inactive{});
             const Entity e = t.global([](PostVolume& v) { saturation(v, 0); });
             zuv_scene::set_parent(t.world, e, parent);
         }},
    };
    for (const Case& c : cases) {
        // Volumes left from the previous case would otherwise still be in the world and could
        // produce a plan.
        world.despawn_all();
        c.build(*this);
        EXPECT_FALSE(run().has_value()) << c.name;
    }
}

// The volumes act at full weight here, so the one applied last replaces the saturation set before
// it. The expected number therefore tells which volume came last in the order.
TEST_F(PostPlanTest, CameraSettingsComeFromTheVolumesAroundIt) {
    struct Case {
        const char* name;
        std::function<void(PostPlanTest&)> build;
        float saturation;
    };
    const std::vector<Case> cases = {
        {"camera on a box face is inside",
         [](PostPlanTest& t) {
             t.add({1, 0, 0}, {2, 2, 2}, [](PostVolume& v) { saturation(v, 0.25f); });
         },
         0.25f},
        {"higher priority wins",
         [](PostPlanTest& t) {
             t.add({}, {2, 2, 2}, [](PostVolume& v) {
                 saturation(v, 0.3f);
                 v.priority = 2;
             });
             t.add({}, {2, 2, 2}, [](PostVolume& v) {
                 saturation(v, 0.6f);
                 v.priority = 1;
             });
         },
         0.3f},
        {"equal priority: the smaller volume wins",
         [](PostPlanTest& t) {
             t.add({}, {2, 2, 2}, [](PostVolume& v) { saturation(v, 0.3f); });
             t.add({}, {6, 6, 6}, [](PostVolume& v) { saturation(v, 0.6f); });
         },
         0.3f},
        {"equal priority and size: the later root wins",
         [](PostPlanTest& t) {
             const Entity first = t.add({}, {2, 2, 2}, [](PostVolume& v) { saturation(v, 0.3f); });
             const Entity second = t.add({}, {2, 2, 2}, [](PostVolume& v) { saturation(v, 0.6f); });
             // Root order puts `second` before `first` in the hierarchy.
             t.world.insert(first, zuv_scene::RootOrder{5});
             t.world.insert(second, zuv_scene::RootOrder{1});
         },
         0.3f},
        {"a child comes after its parent",
         [](PostPlanTest& t) {
             // The child is spawned before its parent, so spawn order would let the parent win
             // with 0.6. The tie goes by the hierarchy, where the parent comes first.
             const Entity child = t.add({}, {2, 2, 2}, [](PostVolume& v) { saturation(v, 0.3f); });
             const Entity parent = t.add({}, {2, 2, 2}, [](PostVolume& v) { saturation(v, 0.6f); });
             zuv_scene::set_parent(t.world, child, parent);
         },
         0.3f},
        {"a global volume marked for objects acts on the camera",
         [](PostPlanTest& t) {
             t.global([](PostVolume& v) {
                 saturation(v, 0.4f);
                 v.affect = VolumeAffect::Objects;
             });
         },
         0.4f},
        {"a global volume lies under a box whatever its priority",
         [](PostPlanTest& t) {
             t.global([](PostVolume& v) {
                 saturation(v, 0.7f);
                 // The global layer is applied before priorities are compared: it sets 0.7, then
                 // the box replaces that with 0.2.
                 v.priority = 100;
             });
             t.add({}, {2, 2, 2}, [](PostVolume& v) { saturation(v, 0.2f); });
         },
         0.2f},
    };
    for (const Case& c : cases) {
        world.despawn_all();
        c.build(*this);
        const std::optional<PostPlan> p = run();
        ASSERT_TRUE(p.has_value()) << c.name;
        EXPECT_FLOAT_EQ(p->settings.saturation, c.saturation) << c.name;
        EXPECT_EQ(entries(*p), std::vector<std::string_view>{"fs_final"}) << c.name;
        EXPECT_EQ(p->uniforms.info.x, 0.0f) << c.name;
    }
}

// A weight of exactly 0.5 is enough for the switch, the counterpart of the 0.49 case above. With
// ev at 0 the tonemap is the one setting that calls for a plan, and Filmic is stored as 1 in the
// second exposure component.
TEST_F(PostPlanTest, HalfWeightExposureSwitchesTheTonemap) {
    global([](PostVolume& v) {
        v.weight = 0.5f;
        v.effects.exposure.mode = Override::On;
        v.effects.exposure.ev = 0;
        v.effects.exposure.tonemap = Tonemap::Filmic;
    });
    const std::optional<PostPlan> p = run();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->settings.tonemap, Tonemap::Filmic);
    EXPECT_EQ(p->uniforms.base.exposure, (Vec4{0, 1, 0, 0}));
}

// Nine volumes compete for eight slots. Sorting comes before the cut, so priorities 0 to 7 fill
// slots 0 to 7 and priority 8, although added first, is left out.
TEST_F(PostPlanTest, OnlyTheFirstEightObjectVolumesReachTheGpu) {
    // Added highest priority first, so volume order must reorder them.
    for (int priority = 8; priority >= 0; --priority) {
        // Position and saturation both derive from the priority, so a slot shows which volume it
        // holds: slot 3 must have saturation 3 and a to_local translation of -30.
        add({static_cast<float>(priority) * 10, 0, 0}, {2, 4, 6}, [&](PostVolume& v) {
            v.affect = VolumeAffect::Objects;
            v.priority = priority;
            v.blend_distance = -1;
            v.weight = 3;
            saturation(v, static_cast<float>(priority));
        });
    }
    const std::optional<PostPlan> p = run();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->uniforms.info.x, 8.0f);
    for (std::size_t i = 0; i < 8; ++i) {
        const VolumeParams& o = p->uniforms.objects[i];
        EXPECT_EQ(o.p.color.x, static_cast<float>(i)) << i;
        EXPECT_EQ(o.to_local.at(3, 0), -static_cast<float>(i) * 10) << i;
        // Shape code (0 for a box), blend distance, weight and largest half extent. The -1 and the
        // weight of 3 arrive clamped to 0 and 1; the 3 at the end comes from the z scale of 6.
        EXPECT_EQ(o.shape, (Vec4{0, 0, 1, 3})) << i;
        EXPECT_EQ(o.half, (Vec4{1, 2, 3, 0})) << i;
        EXPECT_EQ(o.modes_a, (Vec4{1, 0, 0, 0})) << i;
        EXPECT_EQ(o.modes_b, (Vec4{0, 0, 0, 0})) << i;
    }
    // Colour alone needs only the final pass, and the camera is untouched.
    EXPECT_EQ(entries(*p), std::vector<std::string_view>{"fs_final"});
    // Object volumes travel in their slots and must not blend into the camera settings, even
    // though the one with priority 0 surrounds the camera.
    EXPECT_EQ(p->settings, resolve::Settings{});
}

// A slot carries a group's values whatever its mode and stores the mode beside them: 0 for
// inherit, 1 for On, 2 for Off. So fxaa appears as 1 under Off, and the Filmic tonemap as 1 under
// inherit.
TEST_F(PostPlanTest, ObjectVolumeSlotsCarryTheirOwnValues) {
    add({}, {2, 2, 2}, [](PostVolume& v) {
        v.shape = VolumeShape::Sphere;
        v.affect = VolumeAffect::Objects;
        v.blend_distance = 1.5f;
        v.weight = 0.75f;
        v.effects.fog.mode = Override::On;
        v.effects.fog.density = 0.2f;
        v.effects.fog.shadow_samples = 7;
        v.effects.image.mode = Override::Off;
        v.effects.image.fxaa = true;
        v.effects.ambient.quality = AoQuality::Low;
        v.effects.exposure.tonemap = Tonemap::Filmic;
    });
    const std::optional<PostPlan> p = run();
    ASSERT_TRUE(p.has_value());
    const VolumeParams& o = p->uniforms.objects[0];
    EXPECT_EQ(o.shape, (Vec4{1, 1.5f, 0.75f, 1}));
    EXPECT_EQ(o.modes_b, (Vec4{0, 2, 1, 0}));
    EXPECT_EQ(o.p.fog.x, 0.2f);
    EXPECT_EQ(o.p.fog_extra.z, 7.0f);
    EXPECT_EQ(o.p.image.x, 1.0f);
    EXPECT_EQ(o.p.ambient.z, 8.0f);
    EXPECT_EQ(o.p.exposure.y, 1.0f);
    // Fog is turned on by the objects volume; image off adds no flag.
    EXPECT_EQ(entries(*p), (std::vector<std::string_view>{"fs_fog", "fs_final"}));
    EXPECT_EQ(p->uniforms.objects[1], VolumeParams{});
}

TEST_F(PostPlanTest, UniformRecordDescribesTheView) {
    // A scale of 2 in x and a shift of 4 in y invert to 0.5 and -4, which floats hold exactly, so
    // the checks can use EXPECT_EQ.
    view.view_proj.at(0, 0) = 2;
    view.view_proj.at(3, 1) = 4;
    view.position = {1, 2, 3};
    view.orthographic = true;
    light.direction = {0, -1, 0};
    light.color = {2, 3, 4};
    light.cast_volumetric_shadows = true;
    light.shadow_strength = 9;
    light.volumetric_shadow_strength = -1;
    global([](PostVolume& v) {
        v.effects.fog.mode = Override::On;
        v.effects.fog.density = 0.1f;
        v.effects.fog.shadow_density = 3;
        v.effects.ambient.mode = Override::On;
        v.effects.ambient.strength = 1;
        v.effects.ambient.quality = AoQuality::High;
    });

    struct Case {
        const char* name;
        Vec3 forward;
        std::uint32_t width, height;
        Vec4 camera_fwd;
        Vec4 screen;
        Vec4 info;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The last component of info follows the height: 1080 gives 14, 540 gives 7 and 100 gives 100
    // * 14 / 1080. A zero or infinite forward cannot be normalised, so the direction becomes (0,
    // 0, -1). A size of 0 by 0 counts as 1 by 1, which keeps the reciprocals in screen finite.
    const std::vector<Case> cases = {
        {"forward normalised",
         {0, 0, -4},
         1920,
         1080,
         {0, 0, -1, 0},
         {1920, 1080, 1 / 1920.0f, 1 / 1080.0f},
         {0, 32, 0, 14}},
        {"zero forward falls back",
         {0, 0, 0},
         640,
         540,
         {0, 0, -1, 0},
         {640, 540, 1 / 640.0f, 1 / 540.0f},
         {0, 32, 0, 7}},
        {"infinite forward falls back",
         {inf, 0, 0},
         100,
         100,
         {0, 0, -1, 0},
         {100, 100, 0.01f, 0.01f},
         {0, 32, 0, 100 * 14 / 1080.0f}},
        {"empty view counts as one pixel",
         {1, 0, 0},
         0,
         0,
         {1, 0, 0, 0},
         {1, 1, 1, 1},
         {0, 32, 0, 14 / 1080.0f}},
    };
    // The scene stays in place for all cases; just the forward vector and the picture size change,
    // so the other expectations must hold each time.
    for (const Case& c : cases) {
        view.forward = c.forward;
        const std::optional<PostPlan> p = run(c.width, c.height);
        ASSERT_TRUE(p.has_value()) << c.name;
        const PostUniforms& u = p->uniforms;
        EXPECT_EQ(u.camera_fwd, c.camera_fwd) << c.name;
        EXPECT_EQ(u.screen, c.screen) << c.name;
        EXPECT_EQ(u.info, c.info) << c.name;
        EXPECT_EQ(u.view_proj, view.view_proj) << c.name;
        EXPECT_EQ(u.inv_view_proj.at(0, 0), 0.5f) << c.name;
        EXPECT_EQ(u.inv_view_proj.at(3, 1), -4.0f) << c.name;
        EXPECT_EQ(u.camera_pos, (Vec4{1, 2, 3, 1})) << c.name;
        EXPECT_EQ(u.light_dir, (Vec4{0, -1, 0, 0})) << c.name;
        EXPECT_EQ(u.light_color, (Vec4{2, 3, 4, 1})) << c.name;
        EXPECT_EQ(u.light_shadow, (Vec4{1, 4, 0, 3})) << c.name;
        EXPECT_EQ(u.shadow_view_proj, Mat4::identity()) << c.name;
        EXPECT_EQ(u.base.ambient, (Vec4{0.6f, 1, 32, 0})) << c.name;
        EXPECT_EQ(u.base.fog, (Vec4{0.1f, 1, 1, 1})) << c.name;
    }
}

}  // namespace
