/*
 * Checks how shadow volumes are planned for a view: which lights and casters are kept, in what
 * order, and what jobs, vertex bounds, fingerprints and scissor rectangles result. Small builders
 * make a camera, lights and cube casters; tests vary a few properties and pass them through
 * plan_view, which calls plan and returns the result with its counters. Geometry helpers such as
 * needs_caps, light_scissor and swept_sphere_visible are also called directly with hand-picked
 * positions. The tests share no mutable state, and each plan_view call starts with fresh counters.
 */
#include "zuv_shadow/plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "test_matrices.hpp"

namespace {

using namespace zuv_shadow;
using zuv_gamesys::ShadowQuality;
using zuv_gamesys::shadow::ShadowSettings;
using zuv_shadow::testing::kPi;
using zuv_shadow::testing::orthographic;
using zuv_shadow::testing::perspective;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Translation goes into at(3, 0) to at(3, 2) and the uniform scale onto the diagonal, so a test
// that writes at(3, 0) moves the caster along x. The other elements keep what a default Mat4
// holds.
Mat4 placed(Vec3 t, float scale = 1.0f) {
    Mat4 m;
    m.at(0, 0) = m.at(1, 1) = m.at(2, 2) = scale;
    m.at(3, 0) = t.x;
    m.at(3, 1) = t.y;
    m.at(3, 2) = t.z;
    return m;
}

// A camera at the origin looking down -z, 90 degrees, near plane 0.1.
VolumeView camera() {
    VolumeView v;
    // With 90 degrees and aspect 1 the view is as far to each side as it is deep: at z = -5 it
    // spans x from -5 to 5. Many positions in the tables depend on this, so changing the angle or
    // the near plane changes which cases are visible.
    v.view_proj = perspective(90, 1, 0.1f, 100);
    v.viewport_width = 800;
    v.viewport_height = 800;
    // This flag has to agree with the projection matrix. The orthographic cases replace both
    // together.
    v.perspective = true;
    return v;
}

// The direction is the way the light travels, so {0, -1, 0} shines downwards. It is normalized
// because the soft light test uses its dot product with a sample direction as a cosine.
VolumeLight directional(std::uint32_t id, Vec3 travel, float brightness = 1) {
    VolumeLight l;
    l.entity = {id, 0};
    l.kind = kKindDirectional;
    l.direction = zuv_base::normalize(travel);
    l.brightness = brightness;
    return l;
}

VolumeLight point(std::uint32_t id, Vec3 position, float range, float brightness = 1) {
    VolumeLight l;
    l.entity = {id, 0};
    l.kind = kKindPoint;
    l.position = position;
    l.range = range;
    l.brightness = brightness;
    return l;
}

// Builds on point(), so position, range and the default brightness of 1 come from there, and only
// the kind, direction and cone are set here. The cone is in degrees.
VolumeLight spot(std::uint32_t id, Vec3 position, Vec3 travel, float cone, float range) {
    VolumeLight l = point(id, position, range);
    l.kind = kKindSpot;
    l.direction = zuv_base::normalize(travel);
    l.cone_angle = cone;
    return l;
}

// A closed unit cube: 12 triangles, 18 edges, radius sqrt(3)/2 at scale 1.
PlanCaster cube(std::uint32_t id, Vec3 position, float scale = 1.0f) {
    PlanCaster c;
    c.model = placed(position, scale);
    c.entity = {id, 0};
    // Both keys are the same for every cube, so two cubes differ only in entity and model unless a
    // test changes more.
    c.geometry_key = 77;
    c.content_key = 99;
    c.bounds_min = {-0.5f, -0.5f, -0.5f};
    c.bounds_max = {0.5f, 0.5f, 0.5f};
    c.triangles = 12;
    // In a closed mesh two triangles share each edge, so 12 triangles give 12 * 3 / 2 = 18 edges:
    // the cube's 12 plus one diagonal on each of its 6 faces. The expected vertex counts are
    // multiples of this 18.
    c.edges = 18;
    c.layers = 1;
    c.closed = true;
    return c;
}

struct Planned {
    ShadowPlan plan;
    VolumeStats stats;
};

// The defaults describe a quiet scene: default settings, frame 100 and an empty motion table,
// under which a caster that is not animated counts as settled. Tests of the view culling therefore
// have to turn caching off or use animated casters.
Planned plan_view(const VolumeView& view, const std::vector<VolumeLight>& lights,
                  const std::vector<PlanCaster>& casters, ShadowSettings settings = {},
                  const MotionTable& motion = {}, std::uint64_t frame = 100) {
    Planned r;
    r.plan = plan(view, lights, casters, settings, motion, frame, r.stats);
    return r;
}

// Keeps the order of the list, so comparing the result also checks the ranking, not just the
// membership.
std::vector<std::uint32_t> ids(const std::vector<Entity>& entities) {
    std::vector<std::uint32_t> out;
    for (Entity e : entities) out.push_back(e.index);
    return out;
}

std::vector<std::uint32_t> planned(const ShadowPlan& p) {
    std::vector<std::uint32_t> out;
    for (const LightPlan& l : p.lights) out.push_back(l.entity.index);
    return out;
}

// Lights are ranked first and cut to the limit afterwards. With brightness 1, 5, 2, 4, 3 and a
// limit of 2, lights 2 and 4 are planned and the rest are reported in rank order as 5, 3, 1. The
// limit is held between 1 and 4, so 0 still plans one light and 9 plans four. A light that cannot
// reach the view takes no place and is not reported: with a limit of 1, light 3 is planned
// although two brighter lights come before it in the input.
TEST(ShadowPlanLights, RankingAndLightBudget) {
    auto sun = [](VolumeLight l) {
        l.sun = true;
        return l;
    };
    struct Case {
        const char* name;
        std::vector<VolumeLight> lights;
        std::uint32_t max_lights;
        std::vector<std::uint32_t> planned;
        std::vector<std::uint32_t> over_budget;
    };
    const std::vector<Case> cases = {
        {"the sun outranks a brighter point light",
         {point(1, {0, 0, -5}, 2, 50), sun(directional(2, {0, -1, 0}, 0.1f))},
         4,
         {2, 1},
         {}},
        {"a near light beats a brighter one far away",
         {point(1, {0, 0, -25}, 2, 2), point(2, {0, 0, -5}, 2, 1)},
         4,
         {2, 1},
         {}},
        {"lights whose range misses the view are dropped, not over budget",
         {point(1, {0, 0, 10}, 2, 9), point(2, {100, 0, -5}, 1, 9), point(3, {0, 0, -5}, 2)},
         1,
         {3},
         {}},
        {"directional lights are never dropped", {directional(1, {0, 0, 1})}, 4, {1}, {}},
        {"ties keep input order",
         {directional(4, {0, -1, 0}), directional(3, {1, 0, 0})},
         4,
         {4, 3},
         {}},
        {"a limit of 0 plans one",
         {directional(1, {0, -1, 0}, 3), directional(2, {0, -1, 0}, 2)},
         0,
         {1},
         {2}},
        {"five visible lights with the limit 2",
         {directional(1, {0, -1, 0}, 1), directional(2, {0, -1, 0}, 5),
          directional(3, {0, -1, 0}, 2), directional(4, {0, -1, 0}, 4),
          directional(5, {0, -1, 0}, 3)},
         2,
         {2, 4},
         {5, 3, 1}},
        {"a limit above four plans four",
         {directional(1, {0, -1, 0}, 6), directional(2, {0, -1, 0}, 5),
          directional(3, {0, -1, 0}, 4), directional(4, {0, -1, 0}, 3),
          directional(5, {0, -1, 0}, 2), directional(6, {0, -1, 0}, 1)},
         9,
         {1, 2, 3, 4},
         {5, 6}},
    };
    for (const Case& c : cases) {
        ShadowSettings settings;
        settings.max_volume_lights = c.max_lights;
        const Planned r = plan_view(camera(), c.lights, {}, settings);
        EXPECT_EQ(planned(r.plan), c.planned) << c.name;
        EXPECT_EQ(ids(r.plan.over_budget), c.over_budget) << c.name;
        EXPECT_EQ(r.stats.lights, c.planned.size()) << c.name;
        // A light's index is its position after ranking, not its position in the input.
        for (std::size_t i = 0; i < r.plan.lights.size(); ++i)
            EXPECT_EQ(r.plan.lights[i].index, i) << c.name;
    }
}

TEST(ShadowPlanLights, EmptyInputsGiveAnEmptyPlan) {
    // With no light to plan for, the caster is not examined at all, so every counter stays at its
    // default.
    const Planned none = plan_view(camera(), {}, {cube(1, {0, 0, -5})});
    EXPECT_TRUE(none.plan.lights.empty());
    EXPECT_TRUE(none.plan.over_budget.empty());
    EXPECT_EQ(none.stats, VolumeStats{});

    const Planned no_casters = plan_view(camera(), {directional(1, {0, -1, 0})}, {});
    ASSERT_EQ(no_casters.plan.lights.size(), 1u);
    // A light without casters still gets its one hard sample, with both sets empty. Code that
    // reads samples[0] of a planned light relies on this.
    ASSERT_EQ(no_casters.plan.lights[0].samples.size(), 1u);
    EXPECT_TRUE(no_casters.plan.lights[0].samples[0].cached.jobs.empty());
    EXPECT_TRUE(no_casters.plan.lights[0].samples[0].dynamic.jobs.empty());
    EXPECT_EQ(no_casters.stats.lights, 1u);
    EXPECT_EQ(no_casters.stats.casters, 0u);
}

using Counter = std::uint32_t VolumeStats::*;

// Each row has one light and one caster, and the caster must either be kept or raise exactly one
// counter by one. The light itself has to survive in every row, so even the point lights behind
// the camera have a range of 20 that reaches into the view.
TEST(ShadowPlanCasters, EachCullingTestCountsItsReason) {
    struct Case {
        const char* name;
        VolumeLight light;
        PlanCaster caster;
        Counter counter;  // null: the caster is kept
    };
    // Takes its value by copy, so changing a row's light or cube leaves the shared one as it was.
    auto with = [](auto value, auto change) {
        change(value);
        return value;
    };
    // A settled caster of a caching light skips the view test, so rows about the view have to
    // switch caching off or the frustum counter could not rise.
    auto uncached = [](VolumeLight l) {
        l.shadow.static_caching = false;
        return l;
    };
    // Quality is left at its default here, which the high quality row relies on: a cube scaled to
    // 0.01 at distance 99 is kept.
    const VolumeLight down = directional(1, {0, -1, 0});
    // The range rows allow for the cube's bounding radius of 0.866. A point light of range 1
    // reaches centres up to 1.866 away, so distance 1.5 is kept and 3 is culled. For the spot
    // light, the cube at x = 1.2 is 13.5 degrees off the axis and spans about 9.7 degrees, so it
    // touches the 10 degree half cone. At x = 2 it is 21.8 degrees off and spans 9.3, so it
    // misses. The cone angle of 20 is thus the full angle.
    const std::vector<Case> cases = {
        {"no common layer", with(down, [](VolumeLight& l) { l.shadow.caster_layers = 2; }),
         cube(1, {0, 0, -5}), &VolumeStats::layer},
        {"no triangles", down, with(cube(1, {0, 0, -5}), [](PlanCaster& c) { c.triangles = 0; }),
         &VolumeStats::layer},
        {"animated caster under a light without dynamic updates",
         with(down, [](VolumeLight& l) { l.shadow.dynamic_updates = false; }),
         with(cube(1, {0, 0, -5}), [](PlanCaster& c) { c.dynamic = true; }),
         &VolumeStats::dynamic_skipped},
        {"NaN in the model", down,
         with(cube(1, {0, 0, -5}), [](PlanCaster& c) { c.model.at(1, 1) = NaN; }),
         &VolumeStats::invalid},
        {"beyond a point light's range", point(1, {0, 0, -5}, 1), cube(1, {0, 0, -8}),
         &VolumeStats::range},
        {"inside a point light's range", point(1, {0, 0, -5}, 1), cube(1, {0, 0, -6.5f}), nullptr},
        {"on a spot light's axis", spot(1, {0, 0, 0}, {0, 0, -1}, 20, 20), cube(1, {0, 0, -5}),
         nullptr},
        {"near the edge of a spot light's cone", spot(1, {0, 0, 0}, {0, 0, -1}, 20, 20),
         cube(1, {1.2f, 0, -5}), nullptr},
        {"just outside a spot light's cone", spot(1, {0, 0, 0}, {0, 0, -1}, 20, 20),
         cube(1, {2, 0, -5}), &VolumeStats::range},
        {"farther from the camera than max_distance",
         with(down, [](VolumeLight& l) { l.shadow.max_distance = 3; }), cube(1, {0, 0, -5}),
         &VolumeStats::distance},
        {"within max_distance", with(down, [](VolumeLight& l) { l.shadow.max_distance = 5; }),
         cube(1, {0, 0, -5}), nullptr},
        {"too small on screen at low quality",
         with(down, [](VolumeLight& l) { l.shadow.quality = ShadowQuality::Low; }),
         cube(1, {0, 0, -80}), &VolumeStats::small},
        {"large enough at medium quality",
         with(down, [](VolumeLight& l) { l.shadow.quality = ShadowQuality::Medium; }),
         cube(1, {0, 0, -80}), nullptr},
        {"high quality has no size test", down, cube(1, {0, 0, -99}, 0.01f), nullptr},
        {"shadow behind the camera", uncached(down), cube(1, {0, 0, 10}), &VolumeStats::frustum},
        {"settled caster of a caching light skips the view test", down, cube(1, {0, 0, 10}),
         nullptr},
        {"caster above the view casting down into it", uncached(down), cube(1, {0, 30, -5}),
         nullptr},
        {"caster above the view casting away", uncached(directional(1, {0, 1, 0})),
         cube(1, {0, 30, -5}), &VolumeStats::frustum},
        {"point light behind the caster pushes its shadow out of view",
         uncached(point(1, {0, 0, 5}, 20)), cube(1, {0, 0, 10}), &VolumeStats::frustum},
        {"point light beside the caster pushes its shadow into view",
         uncached(point(1, {0, 0, 14}, 20)), cube(1, {0, 0, 10}), nullptr},
        {"caster around a point light stays", uncached(point(1, {0, 0, 10}, 20)),
         cube(1, {0, 0, 10}, 3), nullptr},
    };
    // All eight reasons are read for every row, so a caster counted under two reasons fails the
    // test as surely as one counted under none.
    const Counter all[] = {&VolumeStats::layer,    &VolumeStats::dynamic_skipped,
                           &VolumeStats::invalid,  &VolumeStats::range,
                           &VolumeStats::distance, &VolumeStats::small,
                           &VolumeStats::frustum,  &VolumeStats::budget};
    for (const Case& c : cases) {
        const Planned r = plan_view(camera(), {c.light}, {c.caster});
        ASSERT_EQ(r.plan.lights.size(), 1u) << c.name;
        EXPECT_EQ(r.plan.lights[0].casters.size(), c.counter ? 0u : 1u) << c.name;
        EXPECT_EQ(r.stats.casters, c.counter ? 0u : 1u) << c.name;
        // For a kept caster the expected counter is null, which equals none of these, so all eight
        // must be zero.
        for (Counter counter : all)
            EXPECT_EQ(r.stats.*counter, counter == c.counter ? 1u : 0u) << c.name;
    }
}

// By distance from the camera the casters are 0, 2, 3, 1, 4, which differs from the input order
// and so shows that the list is sorted. A budget of 0 counts as 1 and keeps the nearest caster.
// The budget applies to each light separately: with budget 2, both lights keep 2 and drop 3, so
// the counters read 4 and 6.
TEST(ShadowPlanCasters, NearestCastersWinTheCasterBudget) {
    const std::vector<PlanCaster> casters = {cube(0, {0, 0, -3}), cube(1, {0, 0, -9}),
                                             cube(2, {0, 0, -5}), cube(3, {0, 0, -7}),
                                             cube(4, {0, 0, -11})};
    struct Case {
        std::uint32_t budget;
        std::vector<std::uint64_t> casters;
        std::uint32_t dropped;
    };
    const std::vector<Case> cases = {{2, {0, 2}, 3}, {0, {0}, 4}, {10, {0, 2, 3, 1, 4}, 0}};
    for (const Case& c : cases) {
        ShadowSettings settings;
        settings.caster_budget = c.budget;
        // Two lights: the counters add up over both.
        const Planned r = plan_view(
            camera(), {directional(1, {0, -1, 0}), directional(2, {1, -1, 0})}, casters, settings);
        ASSERT_EQ(r.plan.lights.size(), 2u);
        for (const LightPlan& l : r.plan.lights)
            EXPECT_EQ(l.casters, c.casters) << "budget " << c.budget;
        EXPECT_EQ(r.stats.budget, 2 * c.dropped) << "budget " << c.budget;
        EXPECT_EQ(r.stats.casters, 2 * c.casters.size()) << "budget " << c.budget;
    }
}

// An extrusion of 0 stands for infinity. Under a directional light all edges then run to the same
// point, so a side is one triangle: 3 * 18 = 54 vertices. Under a point light, or at a finite
// distance, a side is a quad of two triangles: 6 * 18 = 108. Open or double-sided casters extrude
// both faces, which doubles that to 216.
TEST(ShadowPlanJobs, ExtrusionAndVertexBounds) {
    VolumeView ortho = camera();
    ortho.view_proj = orthographic(10, 0.1f, 100);
    ortho.perspective = false;
    // The extent sets the finite extrusion when the view is orthographic and the light sets no
    // distance. Values below 1 and NaN both become 1, so the extrusion can never turn into 0,
    // which would mean infinity.
    auto depth = [ortho](float extent) {
        VolumeView v = ortho;
        v.depth_extent = extent;
        return v;
    };
    auto extruded = [](VolumeLight l, float distance) {
        l.shadow.extrusion_distance = distance;
        return l;
    };
    auto open = [](PlanCaster c) {
        c.closed = false;
        return c;
    };
    auto double_sided = [](PlanCaster c) {
        c.two_sided = true;
        return c;
    };
    // This light travels away from the camera and the lamp hangs above the box, so the box is
    // never between a light and the near plane. No job needs caps, and the whole bound falls into
    // uncapped_vertices.
    const VolumeLight sun = directional(1, {0, 0, -1});
    const VolumeLight lamp = point(1, {0, 3, -5}, 10);
    const PlanCaster box = cube(1, {0, 0, -5});
    struct Case {
        const char* name;
        VolumeView view;
        VolumeLight light;
        PlanCaster caster;
        float extrusion;
        bool two_sided;
        std::uint64_t vertices;  // uncapped bound: 3 or 6 per edge side, twice when two-sided
    };
    const std::vector<Case> cases = {
        {"perspective directional extrudes to infinity, one triangle per side", camera(), sun, box,
         0, false, 3 * 18},
        {"perspective point light to infinity, two triangles per side", camera(), lamp, box, 0,
         false, 6 * 18},
        {"a set extrusion distance is finite", camera(), extruded(sun, 7), box, 7, false, 6 * 18},
        {"orthographic uses the depth extent", depth(50), sun, box, 50, false, 6 * 18},
        {"a small depth extent counts as 1", depth(0.25f), sun, box, 1, false, 6 * 18},
        {"a NaN depth extent counts as 1", depth(NaN), sun, box, 1, false, 6 * 18},
        {"open geometry extrudes both faces", camera(), lamp, open(box), 0, true, 2 * 6 * 18},
        {"double-sided material extrudes both faces", camera(), lamp, double_sided(box), 0, true,
         2 * 6 * 18},
    };
    for (const Case& c : cases) {
        const Planned r = plan_view(c.view, {c.light}, {c.caster});
        ASSERT_EQ(r.plan.lights.size(), 1u) << c.name;
        const LightPlan& l = r.plan.lights[0];
        EXPECT_EQ(l.extrusion, c.extrusion) << c.name;
        const VolumeSet& set = l.samples[0].cached;
        ASSERT_EQ(set.jobs.size(), 1u) << c.name;
        // The first field is the caster's position in the input, not its entity id, which is 1
        // here. The middle field says whether caps are needed.
        EXPECT_EQ(set.jobs[0], (CasterJob{0, false, c.two_sided})) << c.name;
        EXPECT_EQ(set.uncapped_vertices, c.vertices) << c.name;
        EXPECT_EQ(set.capped_vertices, 0u) << c.name;
    }
}

// A shadow volume needs caps when its caster may lie between the light and the near plane, since
// the near plane can then cut the volume open. For a directional light that region is the near
// rectangle swept back against the light's travel without end, so a caster at z = -80 still
// counts. For a point light it is a pyramid from the light to the rectangle, so casters beyond the
// light or behind the camera do not.
TEST(ShadowPlanJobs, CapsOnlyBetweenTheLightAndTheNearPlane) {
    const std::array<Vec3, 4> near = near_plane_corners(camera().view_proj, false);
    // At 90 degrees the near rectangle's half-width equals the near distance, so a corner sits at
    // x = 0.1 and z = -0.1.
    EXPECT_NEAR(near[2].x, 0.1f, 1e-5f);
    EXPECT_NEAR(near[2].z, -0.1f, 1e-5f);
    const LightVector toward_camera{0, {0, 0, 1}};  // from a light in front of the camera
    const LightVector from_behind{0, {0, 0, -1}};
    const LightVector ahead{1, {0, 0, -10}};
    struct Case {
        const char* name;
        LightVector light;
        Vec3 centre;
        bool caps;
    };
    // The two rows that count as needing caps have no usable region: a zero direction sweeps
    // nothing, and a light on a near corner flattens the pyramid. The answer is then true even for
    // a caster 50 units behind the camera, because an unneeded cap only costs vertices while a
    // missing one spoils the shadow.
    const std::vector<Case> cases = {
        {"straddling the near plane towards the light", toward_camera, {0, 0, -0.1f}, true},
        {"behind the camera, away from the light", toward_camera, {0, 0, 5}, false},
        {"behind the camera, towards the light", from_behind, {0, 0, 5}, true},
        {"in front of the camera, light from behind", from_behind, {0, 0, -5}, false},
        {"far ahead in the light's path", toward_camera, {0, 0, -80}, true},
        {"beside the light's path", toward_camera, {5, 0, -5}, false},
        {"between a point light and the near plane", ahead, {0, 0, -5}, true},
        {"at the near plane, point light ahead", ahead, {0, 0, -0.1f}, true},
        {"beyond the point light", ahead, {0, 0, -20}, false},
        {"behind the camera, point light ahead", ahead, {0, 0, 5}, false},
        {"beside a point light's pyramid", ahead, {5, 0, -5}, false},
        {"zero direction counts as needing caps", {0, {0, 0, 0}}, {0, 0, 50}, true},
        {"point light on a near corner counts as needing caps", {1, near[0]}, {0, 0, 50}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(needs_caps(near, c.light, c.centre, 0.5f, 0.01f), c.caps) << c.name;
    }

    // Through the plan: the caps add their vertices to the capped bound. The
    // far caster in line with the view is still between the light and the
    // camera; the one beside it is not.
    const Planned r = plan_view(camera(), {directional(1, {0, 0, 1})},
                                {cube(1, {0, 0, -50}), cube(2, {5, 0, -50})});
    const VolumeSet& set = r.plan.lights[0].samples[0].cached;
    ASSERT_EQ(set.jobs.size(), 2u);
    EXPECT_TRUE(set.jobs[0].caps);
    EXPECT_FALSE(set.jobs[1].caps);
    // The first cube has 3 * 18 = 54 side vertices plus 3 for each of its 12 triangles, 90 in all.
    // The second adds its 54 to the uncapped bound only, so each job counts in one of the two
    // bounds.
    EXPECT_EQ(set.capped_vertices, 3u * 18 + 3u * 12);
    EXPECT_EQ(set.uncapped_vertices, 3u * 18);
}

// A soft light gets between 2 and 8 samples, and each weighs the intensity, clamped to 0..1,
// divided by the count. Asking for 20 samples at intensity 3 gives 8 samples of 1 / 8 = 0.125.
// Samples stay within half the light size: degrees for a directional light, distance for a point
// light. A size of 0 falls back to one hard sample.
TEST(ShadowPlanSamples, SoftLightsSpreadOverTheirSize) {
    auto soft = [](VolumeLight l, float size, std::uint32_t samples, float intensity = 1) {
        l.shadow.soft.enabled = true;
        l.shadow.soft.light_size = size;
        l.shadow.soft.samples = samples;
        l.shadow.intensity = intensity;
        return l;
    };
    struct Case {
        const char* name;
        VolumeLight light;
        std::size_t count;
        float weight;
        float spread;  // largest angle (degrees, directional) or distance from the light
    };
    const VolumeLight sun = directional(1, {0, -1, 0});
    const VolumeLight lamp = point(1, {0, 2, -5}, 10);
    // The rows along and almost along -z matter because a sideways axis built from a fixed helper
    // axis collapses when the light is parallel to it. The length, angle and distinctness checks
    // below would catch that.
    const std::vector<Case> cases = {
        {"one sample asked, two given", soft(sun, 2, 1), 2, 0.5f, 1.0f},
        {"at most eight, weight from clamped intensity", soft(sun, 4, 20, 3), 8, 0.125f, 2.0f},
        {"light travelling along -z", soft(directional(1, {0, 0, -1}), 2, 4), 4, 0.25f, 1.0f},
        {"light travelling almost along -z", soft(directional(1, {0.1f, 0.1f, -1}), 2, 4), 4, 0.25f,
         1.0f},
        {"point light positions", soft(lamp, 1, 4, 0.5f), 4, 0.125f, 0.5f},
        {"no size means a hard shadow", soft(lamp, 0, 4), 1, 1.0f, 0.0f},
        {"negative intensity weighs nothing", soft(sun, 1, 2, -1), 2, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        const Planned r = plan_view(camera(), {c.light}, {});
        ASSERT_EQ(r.plan.lights.size(), 1u) << c.name;
        const std::vector<LightSample>& samples = r.plan.lights[0].samples;
        ASSERT_EQ(samples.size(), c.count) << c.name;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const LightSample& s = samples[i];
            EXPECT_FLOAT_EQ(s.weight, c.weight) << c.name;
            // The sets carry their kind even when they hold no jobs, as here where there are no
            // casters.
            EXPECT_TRUE(s.cached.cached) << c.name;
            EXPECT_FALSE(s.dynamic.cached) << c.name;
            if (c.light.kind == kKindDirectional) {
                EXPECT_EQ(s.light.positional, 0u) << c.name;
                EXPECT_NEAR(zuv_base::length(s.light.value), 1.0f, 1e-5f) << c.name;
                // Rounding can push the dot product slightly above 1, for which acos returns NaN,
                // so it is clamped first.
                const float angle =
                    std::acos(
                        std::clamp(zuv_base::dot(s.light.value, c.light.direction), -1.0f, 1.0f)) *
                    180 / kPi;
                EXPECT_LE(angle, c.spread + 1e-3f) << c.name;
                EXPECT_GT(angle, 0.0f) << c.name;
            } else {
                EXPECT_EQ(s.light.positional, 1u) << c.name;
                EXPECT_LE(zuv_base::length(s.light.value - c.light.position), c.spread + 1e-5f)
                    << c.name;
            }
            // Two equal samples would darken the same area twice instead of softening the edge, so
            // every pair must differ.
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(samples[j].light, s.light) << c.name;
        }
    }
}

// A caster is settled once 30 frames have passed since its last change: with a change at frame 90
// it is dynamic at frame 119 and cached at 120. Animated geometry and lights without static
// caching always use the dynamic set.
TEST(ShadowPlanCaching, SettledCastersGoToTheCachedSet) {
    // A visible caster shows the set chosen; one behind the camera shows
    // whether the view test was skipped.
    const std::vector<PlanCaster> still = {cube(1, {0, 0, -5}), cube(2, {0, 0, 10})};
    auto animated = still;
    for (PlanCaster& c : animated) c.dynamic = true;
    VolumeLight caching = directional(9, {0, -1, 0});
    VolumeLight not_caching = caching;
    not_caching.shadow.static_caching = false;
    struct Case {
        const char* name;
        std::vector<PlanCaster> casters;
        VolumeLight light;
        std::optional<std::uint64_t> changed;  // motion entry's change frame
        std::uint64_t frame;
        bool cached;
    };
    const std::vector<Case> cases = {
        {"never seen moving", still, caching, std::nullopt, 100, true},
        {"never changed since first seen", still, caching, 0, 100, true},
        {"moved 10 frames ago", still, caching, 90, 100, false},
        {"29 frames after moving", still, caching, 90, 119, false},
        {"30 frames after moving", still, caching, 90, 120, true},
        {"animated geometry", animated, caching, std::nullopt, 100, false},
        {"light without static caching", still, not_caching, std::nullopt, 100, false},
    };
    for (const Case& c : cases) {
        MotionTable motion;
        if (c.changed) {
            // The stored model equals the caster's current one, so the recorded change frame is
            // the only sign of movement.
            for (const PlanCaster& caster : c.casters)
                motion[caster.entity] = {caster.model, *c.changed, c.frame};
        }
        const Planned r = plan_view(camera(), {c.light}, c.casters, {}, motion, c.frame);
        const LightSample& s = r.plan.lights[0].samples[0];
        const VolumeSet& chosen = c.cached ? s.cached : s.dynamic;
        const VolumeSet& other = c.cached ? s.dynamic : s.cached;
        // The cached set holds both casters because it skips the view test. The dynamic set loses
        // the one at z = 10, which is counted under frustum instead.
        ASSERT_EQ(chosen.jobs.size(), c.cached ? 2u : 1u) << c.name;
        EXPECT_EQ(chosen.jobs[0].caster, 0u) << c.name;
        EXPECT_TRUE(other.jobs.empty()) << c.name;
        EXPECT_EQ(r.stats.frustum, c.cached ? 0u : 1u) << c.name;
    }
}

TEST(ShadowPlanCaching, FingerprintsFollowTheSetContents) {
    PlanCaster still = cube(1, {0, 0, -5});
    PlanCaster moving = cube(2, {2, 0, -6});
    moving.dynamic = true;
    const VolumeLight light = point(7, {0, 3, -5}, 10);
    // The size checks make sure each caster sits alone in its own set. Without them a changed
    // fingerprint could not be traced to one caster.
    auto prints = [&](const VolumeLight& l, const PlanCaster& a, const PlanCaster& b) {
        const Planned r = plan_view(camera(), {l}, {a, b});
        const LightSample& s = r.plan.lights[0].samples[0];
        EXPECT_EQ(s.cached.jobs.size(), 1u);
        EXPECT_EQ(s.dynamic.jobs.size(), 1u);
        return std::pair{s.cached.fingerprint, s.dynamic.fingerprint};
    };
    const auto base = prints(light, still, moving);
    EXPECT_NE(base.first, base.second);
    EXPECT_EQ(prints(light, still, moving), base) << "unchanged inputs";

    // No motion table is passed, so the moved cube still counts as settled and stays in the cached
    // set. Even a shift of 0.01 must change that set's fingerprint, or an outdated volume would be
    // reused.
    PlanCaster moved = still;
    moved.model.at(3, 0) = 0.01f;
    const auto after_move = prints(light, moved, moving);
    EXPECT_NE(after_move.first, base.first) << "moving the cached caster";
    EXPECT_EQ(after_move.second, base.second) << "the dynamic set does not hold it";

    // Only the content key changes, while the geometry key and the model stay the same, so new
    // vertex data alone has to change the fingerprint.
    PlanCaster reuploaded = still;
    reuploaded.content_key = 100;
    EXPECT_NE(prints(light, reuploaded, moving).first, base.first) << "new vertex data";

    // Both sets are extruded from the same sample, so moving the light must change both
    // fingerprints.
    VolumeLight shifted = light;
    shifted.position.y = 3.5f;
    const auto after_light = prints(shifted, still, moving);
    EXPECT_NE(after_light.first, base.first) << "the sample moved";
    EXPECT_NE(after_light.second, base.second) << "the sample moved";
}

// The rectangle encloses the projected box around the light's range, rounded outwards. For range 1
// at z = -10 the near face is at depth 9, so the edges are 400 - 400 / 9 = 355.6 and 444.4, which
// become 355 and 445, a width of 90. Over the left edge, the right side comes from the far face:
// 400 - 400 * 9 / 11 = 72.7, rounded up to 73.
TEST(ShadowPlanScissor, RangeBoxOnScreen) {
    struct Case {
        const char* name;
        VolumeLight light;
        std::optional<ScissorRect> expected;
    };
    // No rectangle and an empty one differ. A box around the camera cannot be projected, and a
    // directional light has no range box, so both give nullopt. A box off the right edge is
    // clamped to x = 800 with width 0.
    const std::vector<Case> cases = {
        {"box in front of the camera", point(1, {0, 0, -10}, 1), ScissorRect{355, 355, 90, 90}},
        {"box around the camera", point(1, {0, 0, 0}, 1), std::nullopt},
        {"directional light", directional(1, {0, -1, 0}), std::nullopt},
        {"box off the right edge", point(1, {30, 0, -10}, 1), ScissorRect{800, 355, 0, 90}},
        {"box over the left edge", point(1, {-10, 0, -10}, 1), ScissorRect{0, 355, 73, 90}},
        {"NaN position", point(1, {NaN, 0, -10}, 1), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(light_scissor(camera().view_proj, c.light, 800, 800), c.expected) << c.name;
    }
    // The plan carries the light's rectangle.
    const Planned r = plan_view(camera(), {point(1, {0, 0, -10}, 1)}, {});
    EXPECT_EQ(r.plan.lights[0].scissor, (ScissorRect{355, 355, 90, 90}));
}

// The shape tested is the caster's sphere swept to the far end of its shadow. It is culled only if
// both end spheres lie fully behind the same plane. Ends at x = -50 and x = 50 are behind
// different planes, yet the sweep between them crosses the view.
TEST(ShadowPlanView, SweptSphereCullsOnlyWhenBothSpheresAreBehindOnePlane) {
    const std::array<Vec4, 6> planes = frustum_planes(camera().view_proj);
    // The plane normals have unit length, so a plane's value is a distance that can be compared
    // with a radius. For z = 5 the near plane gives -5 - 0.1 = -5.1: radius 1 stays behind it,
    // while radius 6 reaches 0.9 across and is visible.
    EXPECT_NEAR(planes[4].z, -1.0f, 1e-5f) << "near plane faces into the view";
    EXPECT_NEAR(planes[4].w, -0.1f, 1e-5f);
    struct Case {
        const char* name;
        Vec3 near_centre, far_centre;
        float near_radius, far_radius;
        bool visible;
    };
    const std::vector<Case> cases = {
        {"inside", {0, 0, -5}, {0, 0, -6}, 1, 1, true},
        {"both behind the camera", {0, 0, 5}, {0, 0, 9}, 1, 1, false},
        {"far sphere reaches into the view", {0, 0, 5}, {0, 0, -9}, 1, 1, true},
        {"behind different planes", {-50, 0, -5}, {50, 0, -5}, 1, 1, true},
        {"radius reaching across the plane", {0, 0, 5}, {0, 0, 9}, 6, 1, true},
        {"NaN never culls", {0, 0, NaN}, {0, 0, 9}, 1, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            swept_sphere_visible(planes, c.near_centre, c.far_centre, c.near_radius, c.far_radius),
            c.visible)
            << c.name;
    }
}

}  // namespace
