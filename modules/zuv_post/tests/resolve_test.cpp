/*
 * Checks how volumes turn into camera settings, one stage at a time: the influence of a volume at
 * a point, the blending of its effects by that strength, the order in which volumes apply, and
 * resolve_camera(), where these meet. No scene world is needed, because placed() and entry() build
 * volume entries straight from a matrix. The blending tests compare whole Settings objects, with
 * the expected one made by editing a copy of the starting values, so a field that moves without
 * being listed fails too.
 */
#include "zuv_post/resolve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "zuv_post/volumes.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using namespace zuv_post;
using resolve::Settings;
using zuv_gamesys::post::AoQuality;
using zuv_gamesys::post::Override;
using zuv_gamesys::post::PostEffects;
using zuv_gamesys::post::Tonemap;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

Mat4 placed(Vec3 translation, Vec3 scale, Vec3 degrees = {}) {
    zuv_scene::Transform t;
    t.translation = translation;
    t.scale = scale;
    t.rotation = zuv_scene::rotation_from_degrees(degrees);
    return t.to_matrix();
}

// The order doubles as the entity index, so the ordering test can name volumes by it. The cast
// keeps the low 32 bits, which is why the expected list puts kUnreached through the same cast.
VolumeEntry entry(VolumeShape shape, const Mat4& world, float blend, float weight,
                  std::uint64_t order = 0, std::int32_t priority = 0) {
    PostVolume v;
    v.shape = shape;
    v.blend_distance = blend;
    v.weight = weight;
    v.priority = priority;
    return make_entry(Entity{static_cast<std::uint32_t>(order), 0}, world, v, order);
}

TEST(PostInfluence, ByShapeDistanceAndWeight) {
    const Mat4 unit2 = placed({}, {2, 2, 2});  // half extents 1
    struct Case {
        const char* name;
        VolumeEntry volume;
        Vec3 point;
        float expected;
    };
    // Inside the shape the result is the weight, clamped to 0 to 1. Outside, at distance d, it is
    // multiplied by s * s * (3 - 2 * s) with s = 1 - d / blend: d = 0.5 and blend 2 give s = 0.75
    // and 0.84375. The sphere of scale (1, 4, 1) has radius 2, so x = 3 is 1 outside, s is 0.5 and
    // so is the result. A negative blend distance acts like 0.
    const std::vector<Case> cases = {
        {"box centre", entry(VolumeShape::Box, unit2, 1, 1), {0, 0, 0}, 1.0f},
        {"exactly on a box face is inside", entry(VolumeShape::Box, unit2, 0, 1), {1, 0, 0}, 1.0f},
        {"half way through the blend", entry(VolumeShape::Box, unit2, 1, 1), {1.5f, 0, 0}, 0.5f},
        {"a quarter into the blend", entry(VolumeShape::Box, unit2, 2, 1), {1.5f, 0, 0}, 0.84375f},
        {"end of the blend", entry(VolumeShape::Box, unit2, 1, 1), {2, 0, 0}, 0.0f},
        {"no blend distance drops at once",
         entry(VolumeShape::Box, unit2, 0, 1),
         {1.001f, 0, 0},
         0.0f},
        {"negative blend distance too",
         entry(VolumeShape::Box, unit2, -3, 1),
         {1.001f, 0, 0},
         0.0f},
        {"weight scales", entry(VolumeShape::Box, unit2, 1, 0.5f), {0, 0, 0}, 0.5f},
        {"weight above 1 clamps", entry(VolumeShape::Box, unit2, 1, 3), {0, 0, 0}, 1.0f},
        {"negative weight clamps", entry(VolumeShape::Box, unit2, 1, -1), {0, 0, 0}, 0.0f},
        {"sphere radius is the largest half extent",
         entry(VolumeShape::Sphere, placed({}, {1, 4, 1}), 2, 1),
         {3, 0, 0},
         0.5f},
        {"sphere inside",
         entry(VolumeShape::Sphere, placed({}, {4, 4, 4}), 0, 1),
         {0, 1.9f, 0},
         1.0f},
        {"global ignores place", entry(VolumeShape::Global, unit2, 0, 0.25f), {100, 0, 0}, 0.25f},
        {"translated box",
         entry(VolumeShape::Box, placed({10, 0, 0}, {2, 2, 2}), 0, 1),
         {10.9f, 0, 0},
         1.0f},
        // Turned a quarter about y, the long local x axis lies along world z.
        {"rotated box, inside along world z",
         entry(VolumeShape::Box, placed({}, {8, 1, 1}, {0, 90, 0}), 0, 1),
         {0, 0, 3.9f},
         1.0f},
        {"rotated box, outside along world x",
         entry(VolumeShape::Box, placed({}, {8, 1, 1}, {0, 90, 0}), 0, 1),
         {3.9f, 0, 0},
         0.0f},
        {"mirrored box keeps its extent",
         entry(VolumeShape::Box, placed({}, {-2, 2, 2}), 0, 1),
         {0.9f, 0, 0},
         1.0f},
    };
    for (const Case& c : cases) {
        // The tolerance absorbs rounding from the rotation and the falloff; it is far smaller than
        // the gap between neighbouring outcomes.
        EXPECT_NEAR(resolve::influence(c.volume, c.point), c.expected, 1e-5f) << c.name;
    }
}

// Here s is about 0.293 and the result about 0.207. Taking the largest overshoot along one axis,
// 1, as the distance would give 0.5, so the two ways of measuring cannot be confused.
TEST(PostInfluence, CornerBlendUsesTheDistanceToTheBox) {
    // (2, 2, 1) is (1, 1, 0) outside a box of half extent 1: d = sqrt 2.
    const VolumeEntry v = entry(VolumeShape::Box, placed({}, {2, 2, 2}), 2, 1);
    const float s = 1.0f - std::sqrt(2.0f) / 2.0f;
    EXPECT_NEAR(resolve::influence(v, {2, 2, 1}), s * s * (3 - 2 * s), 1e-5f);
}

// Both callbacks edit default-constructed objects, so a case lists just what differs from the
// defaults.
struct ApplyCase {
    const char* name;
    std::function<void(PostEffects&)> effects;
    float t;
    std::function<void(Settings&)> expected;  // changes to the default settings
};

// On moves a number by t of the way from its current value to the target. The tonemap and the
// ambient quality cannot be mixed, so they are taken whole once t reaches 0.5.
TEST(PostSettingsApply, GroupsByMode) {
    const std::vector<ApplyCase> cases = {
        {"inherit changes nothing",
         [](PostEffects& e) {
             e.color.saturation = 0;
             e.fog.density = 3;
         },
         1.0f, [](Settings&) {}},
        {"color on blends",
         [](PostEffects& e) {
             // From the defaults 1, 1 and 0, half way gives 0.5, 1.5 and 0.5.
             e.color.mode = Override::On;
             e.color.saturation = 0;
             e.color.contrast = 2;
             e.color.temperature = 1;
         },
         0.5f,
         [](Settings& s) {
             s.saturation = 0.5f;
             s.contrast = 1.5f;
             s.temperature = 0.5f;
         }},
        {"exposure on takes the tonemap at half",
         [](PostEffects& e) {
             e.exposure.mode = Override::On;
             e.exposure.ev = 2;
             e.exposure.tonemap = Tonemap::Filmic;
         },
         0.5f,
         [](Settings& s) {
             s.ev = 1;
             s.tonemap = Tonemap::Filmic;
         }},
        {"exposure on below half keeps the tonemap",
         [](PostEffects& e) {
             e.exposure.mode = Override::On;
             e.exposure.ev = 2;
             e.exposure.tonemap = Tonemap::Filmic;
         },
         0.25f, [](Settings& s) { s.ev = 0.5f; }},
        {"glow on blends all three",
         [](PostEffects& e) {
             e.glow.mode = Override::On;
             e.glow.threshold = 3;
             e.glow.intensity = 2;
             e.glow.radius = 1.6f;
         },
         1.0f,
         [](Settings& s) {
             s.glow_threshold = 3;
             s.glow_intensity = 2;
             s.glow_radius = 1.6f;
         }},
        {"focus on",
         [](PostEffects& e) {
             // The expected 15 and 6 lie half way between the defaults, 10 and 4, and the targets.
             e.focus.mode = Override::On;
             e.focus.distance = 20;
             e.focus.range = 8;
             e.focus.strength = 1;
         },
         0.5f,
         [](Settings& s) {
             s.focus_distance = 15;
             s.focus_range = 6;
             s.focus_strength = 0.5f;
         }},
        {"ambient on switches quality at half",
         [](PostEffects& e) {
             e.ambient.mode = Override::On;
             e.ambient.radius = 1.6f;
             e.ambient.strength = 2;
             e.ambient.quality = AoQuality::High;
         },
         0.5f,
         [](Settings& s) {
             s.ambient_radius = 1.1f;
             s.ambient_strength = 1;
             s.ambient_quality = AoQuality::High;
         }},
        {"image on blends fxaa as a number",
         [](PostEffects& e) {
             // The target is a bool but the setting is a number, so it can fade: a quarter of the
             // way from 0 to true is 0.25.
             e.image.mode = Override::On;
             e.image.fxaa = true;
             e.image.sharpen = 0.8f;
         },
         0.25f,
         [](Settings& s) {
             s.fxaa = 0.25f;
             s.sharpen = 0.2f;
         }},
        {"fog on raises and clamps its targets",
         [](PostEffects& e) {
             e.fog.mode = Override::On;
             e.fog.density = 0.5f;
             e.fog.tint = {0, 0.5f, 1};
             e.fog.scattering = 2;
             // Out-of-range targets are limited: a distance of -50 counts as 0, a shadow strength
             // of 20 as 8 and a shadow density of -1 as 0.
             e.fog.max_distance = -50;
             e.fog.shadow_samples = 4;
             e.fog.shadow_strength = 20;
             e.fog.shadow_density = -1;
         },
         1.0f,
         [](Settings& s) {
             s.fog_density = 0.5f;
             s.fog_tint = {0, 0.5f, 1};
             s.fog_scattering = 2;
             s.fog_max_distance = 0;
             s.fog_shadow_samples = 4;
             s.fog_shadow_strength = 8;
             s.fog_shadow_density = 0;
         }},
        {"t above 1 counts as 1",
         [](PostEffects& e) {
             // Unclamped, a t of 7 would carry saturation from 1 past 0 to -6.
             e.color.mode = Override::On;
             e.color.saturation = 0;
         },
         7.0f, [](Settings& s) { s.saturation = 0; }},
        {"t of 0 changes nothing",
         [](PostEffects& e) {
             e.exposure.mode = Override::On;
             e.exposure.ev = 2;
         },
         0.0f, [](Settings&) {}},
        {"NaN t changes nothing",
         [](PostEffects& e) {
             // A NaN that got into the blend would turn ev into NaN, and the comparison would then
             // fail, since NaN equals nothing, itself included.
             e.exposure.mode = Override::On;
             e.exposure.ev = 2;
         },
         NaN, [](Settings&) {}},
    };
    for (const ApplyCase& c : cases) {
        PostEffects effects;
        c.effects(effects);
        Settings got;
        got.apply(effects, c.t);
        Settings want;
        c.expected(want);
        EXPECT_EQ(got, want) << c.name;
    }
}

// Off pulls saturation and contrast toward 1 and the other switching values toward 0. The glow
// threshold, focus distance, ambient radius, ambient quality and fog distance stay as they were,
// which is why no case lists them.
TEST(PostSettingsApply, OffMovesOnlyTheSwitchingValuesTowardNeutral) {
    Settings start;
    start.saturation = 0;
    start.contrast = 3;
    start.temperature = 1;
    start.ev = 2;
    start.tonemap = Tonemap::Filmic;
    start.glow_threshold = 5;
    start.glow_intensity = 1;
    start.focus_distance = 3;
    start.focus_strength = 1;
    start.ambient_radius = 2;
    start.ambient_strength = 1;
    start.ambient_quality = AoQuality::High;
    start.fxaa = 1;
    start.sharpen = 1;
    start.fog_density = 1;
    start.fog_scattering = 1;
    start.fog_max_distance = 30;

    PostEffects off;
    off.color.mode = off.exposure.mode = off.glow.mode = off.focus.mode = Override::Off;
    off.ambient.mode = off.image.mode = off.fog.mode = Override::Off;

    struct Case {
        float t;
        std::function<void(Settings&)> expected;
    };
    const std::vector<Case> cases = {
        {0.5f,
         [](Settings& s) {
             s.saturation = 0.5f;
             // Contrast goes from 3 toward 1, so half way is 2, and at t = 0.25 it is 3 - 0.5 =
             // 2.5.
             s.contrast = 2;
             s.temperature = 0.5f;
             s.ev = 1;
             s.tonemap = Tonemap::None;
             s.glow_intensity = 0.5f;
             s.focus_strength = 0.5f;
             s.ambient_strength = 0.5f;
             s.fxaa = 0.5f;
             s.sharpen = 0.5f;
             s.fog_density = 0.5f;
             s.fog_scattering = 0.5f;
         }},
        {0.25f,
         [](Settings& s) {
             // The tonemap is not listed: below 0.5 it must still be Filmic.
             s.saturation = 0.25f;
             s.contrast = 2.5f;
             s.temperature = 0.75f;
             s.ev = 1.5f;
             s.glow_intensity = 0.75f;
             s.focus_strength = 0.75f;
             s.ambient_strength = 0.75f;
             s.fxaa = 0.75f;
             s.sharpen = 0.75f;
             s.fog_density = 0.75f;
             s.fog_scattering = 0.75f;
         }},
    };
    for (const Case& c : cases) {
        // A fresh copy, since apply() changes the object and the next case must begin from the
        // same values.
        Settings got = start;
        got.apply(off, c.t);
        Settings want = start;
        c.expected(want);
        EXPECT_EQ(got, want) << "t = " << c.t;
    }
}

// Takes the list by value because the sort works in place and the case tables are const.
std::vector<std::uint32_t> order_of(std::vector<VolumeEntry> list) {
    sort_by_volume_order(list);
    std::vector<std::uint32_t> ids;
    for (const VolumeEntry& e : list) ids.push_back(e.entity.index);
    return ids;
}

// The sorted list runs from first applied to last, so whatever comes last wins. Each key matters
// just when the ones before it tie.
TEST(PostVolumeOrder, LayersGlobalThenPriorityThenSizeThenHierarchy) {
    const Mat4 big = placed({}, {4, 4, 4});
    const Mat4 small = placed({}, {2, 2, 2});
    struct Case {
        const char* name;
        std::vector<VolumeEntry> volumes;
        std::vector<std::uint32_t> expected;  // entity indices, first applied first
    };
    // At scale 4 the box has a volume of 64 but the sphere, of radius 2, about 33.5, so the box
    // goes first. The two globals have different scales yet count as equal in size, which leaves
    // order 2 before order 4.
    const std::vector<Case> cases = {
        {"lower priority first",
         {entry(VolumeShape::Box, small, 0, 1, 1, 5), entry(VolumeShape::Box, small, 0, 1, 2, -5)},
         {2, 1}},
        {"global before everything, whatever its priority",
         {entry(VolumeShape::Box, small, 0, 1, 1, -9),
          entry(VolumeShape::Global, small, 0, 1, 2, 9)},
         {2, 1}},
        {"equal priority: larger first, so the smaller wins",
         {entry(VolumeShape::Box, small, 0, 1, 1), entry(VolumeShape::Box, big, 0, 1, 2)},
         {2, 1}},
        {"sphere and box compare by volume",
         {entry(VolumeShape::Sphere, big, 0, 1, 1), entry(VolumeShape::Box, big, 0, 1, 2)},
         {2, 1}},
        {"equal size: hierarchy order, so the later wins",
         {entry(VolumeShape::Box, small, 0, 1, 7), entry(VolumeShape::Box, small, 0, 1, 3)},
         {3, 7}},
        {"globals tie on size and go by hierarchy",
         {entry(VolumeShape::Global, big, 0, 1, 4), entry(VolumeShape::Global, small, 0, 1, 2)},
         {2, 4}},
        {"unreached entities come last among equals",
         {entry(VolumeShape::Box, small, 0, 1, kUnreached),
          entry(VolumeShape::Box, small, 0, 1, 9)},
         {9, static_cast<std::uint32_t>(kUnreached)}},
    };
    for (const Case& c : cases) EXPECT_EQ(order_of(c.volumes), c.expected) << c.name;
}

TEST(PostResolveCamera, LaterVolumesApplyOverEarlierOnes) {
    auto colour = [](VolumeEntry v, float saturation) {
        v.volume.effects.color.mode = Override::On;
        v.volume.effects.color.saturation = saturation;
        return v;
    };
    const Mat4 box = placed({}, {2, 2, 2});
    // A full global sets 0.2, a box around the camera at half weight pulls
    // half way to 0.6, a box far away does nothing.
    std::vector<VolumeEntry> volumes = {
        colour(entry(VolumeShape::Global, box, 0, 1, 0), 0.2f),
        colour(entry(VolumeShape::Box, box, 0, 0.5f, 1), 0.6f),
        colour(entry(VolumeShape::Box, placed({50, 0, 0}, {2, 2, 2}), 0, 1, 2), 0.0f),
    };
    // The order shows in the number: 0.2 + 0.5 * (0.6 - 0.2) = 0.4, whereas a global applied last
    // would leave 0.2 through its full weight.
    EXPECT_NEAR(resolve::resolve_camera(volumes, {0, 0, 0}).saturation, 0.4f, 1e-6f);
    // With no volumes the defaults must come back unchanged.
    EXPECT_EQ(resolve::resolve_camera({}, {0, 0, 0}), Settings{});
}

}  // namespace
