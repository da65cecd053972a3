/*
 * Checks path following frame by frame on small paths whose positions can be worked out by hand.
 * Most tests spawn a follower through the PathWorld fixture, run a few frames and compare its pose
 * with its PathState, since a wrong target index can hide behind a right position. Speeds and
 * deltas are chosen so that one frame covers a round distance. The last test builds an App of its
 * own to check module prerequisites and pausing.
 */
#include "zuv_path/path.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "path_fixture.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_core/console.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_path::testing {
namespace {

using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

TEST(SamplesHash, FnvOverFloatWords) {
    // Without samples the loop never runs, and the starting value of the hash comes back
    // unchanged.
    EXPECT_EQ(samples_hash({}), 14695981039346656037ull);
    const std::vector<Vec3> one{{1.0f, 2.0f, 3.0f}};
    EXPECT_EQ(samples_hash(one), 1899574111589314487ull);
    const std::vector<Vec3> plus{{0.0f, 0.0f, 0.0f}};
    const std::vector<Vec3> minus{{-0.0f, 0.0f, 0.0f}};
    // The two vectors compare equal as floats; only their bit patterns differ, and that is enough
    // to restart a path.
    EXPECT_NE(samples_hash(plus), samples_hash(minus));
}

// Three samples one unit apart on x; each frame moves exactly one unit, so
// the follower stands on a sample after every frame.
TEST_F(PathWorld, LoopModesTable) {
    struct Case {
        PathLoop mode;
        std::vector<float> xs;               // position after each frame
        std::vector<std::uint64_t> targets;  // target_index after each frame
        std::vector<int> stride;
        bool finished;
    };
    // On the Loop row, frame 3 arrives at sample 2 and wraps to target 0, two units away. The
    // follower walks back through x = 1 in frame 3 and reaches 0 in frame 4, so target 0 appears
    // twice. The Once row finishes in frame 3, when the follower is found standing on the last
    // sample.
    const std::vector<Case> cases = {
        {PathLoop::Once, {1, 2, 2, 2, 2}, {1, 2, 2, 2, 2}, {1, 1, 1, 1, 1}, true},
        {PathLoop::Loop,
         {1, 2, 1, 0, 1, 2, 1},
         {1, 2, 0, 0, 1, 2, 0},
         {1, 1, 1, 1, 1, 1, 1},
         false},
        // Reverses at each end without standing on the end sample twice.
        {PathLoop::PingPong,
         {1, 2, 1, 0, 1, 2, 1},
         {1, 2, 1, 0, 1, 2, 1},
         {1, 1, -1, -1, 1, 1, -1},
         false},
    };
    for (const Case& c : cases) {
        const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, c.mode, 2.0f);
        std::vector<float> xs;
        std::vector<std::uint64_t> targets;
        std::vector<int> strides;
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            frame(0.5f);
            xs.push_back(position(e).x);
            targets.push_back(state(e).target_index);
            strides.push_back(state(e).stride);
        }
        // Exact comparison works because each step is 2 * 0.5 = 1, with no rounding.
        EXPECT_EQ(xs, c.xs) << static_cast<int>(c.mode);
        EXPECT_EQ(targets, c.targets) << static_cast<int>(c.mode);
        EXPECT_EQ(strides, c.stride) << static_cast<int>(c.mode);
        EXPECT_EQ(state(e).finished, c.finished) << static_cast<int>(c.mode);
        zuv_scene::despawn_recursive(world(), e);
    }
}

// The first frame covers the one unit to the point. From then on the follower stands on its only
// sample: Once finishes, while Loop and PingPong keep choosing index 0 and never count as stuck,
// because each arrival starts the progress measure again.
TEST_F(PathWorld, SinglePointPaths) {
    for (PathLoop mode : {PathLoop::Once, PathLoop::Loop, PathLoop::PingPong}) {
        const Entity e = follower({1, 0, 0}, {{0, 0, 0}}, mode, 2.0f);
        frames(4, 0.5f);
        expect_near(position(e), {0, 0, 0});
        EXPECT_EQ(state(e).target_index, 0u);
        EXPECT_EQ(state(e).finished, mode == PathLoop::Once) << static_cast<int>(mode);
        zuv_scene::despawn_recursive(world(), e);
    }
}

TEST_F(PathWorld, StartNearTheFirstSampleHeadsForTheSecond) {
    struct Case {
        Vec3 at;
        std::vector<Vec3> points;
        std::uint64_t target;
    };
    // The limit is 0.25 and applies only if there is a second sample: 0.2 skips ahead, 0.3 does
    // not, and 0.1 on a one-point path stays at 0. The frame moves just 0.01, too little to arrive
    // anywhere and change the target.
    const std::vector<Case> cases = {
        {{0.2f, 0, 0}, {{0, 0, 0}, {5, 0, 0}}, 1},
        {{0.3f, 0, 0}, {{0, 0, 0}, {5, 0, 0}}, 0},
        {{0.1f, 0, 0}, {{0, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        const Entity e = follower(c.at, c.points);
        frame(0.01f);
        EXPECT_EQ(state(e).target_index, c.target) << c.at.x;
        EXPECT_EQ(state(e).points_hash, samples_hash(c.points));
        zuv_scene::despawn_recursive(world(), e);
    }
}

TEST_F(PathWorld, SmoothPathsFollowTheSampledCurve) {
    // One frame at speed 0.01 moves 0.005, so the follower is still on its first leg when its
    // direction is measured.
    const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {2, 0, 2}, {4, 0, 0}}, PathLoop::Once, 0.01f);
    world().get_mut<PathFollow>(e)->smooth = true;
    frame(0.5f);
    const std::vector<Vec3> samples = world().get_cloned<PathFollow>(e)->sampled_points();
    ASSERT_GT(samples.size(), 3u);
    EXPECT_EQ(state(e).points_hash, samples_hash(samples));
    // Heading for the first curve sample, not for the second point.
    const Vec3 moved = position(e);
    const Vec3 towards = samples[1] - samples[0];
    // Dividing by the lengths compares directions only, since the two vectors differ greatly in
    // size.
    EXPECT_NEAR(moved.x / zuv_base::length(moved), towards.x / zuv_base::length(towards), 1e-4f);

    world().get_mut<PathFollow>(e)->smooth = false;  // other samples: a restart
    frame(0.5f);
    EXPECT_EQ(state(e).points_hash,
              samples_hash(std::vector<Vec3>{{0, 0, 0}, {2, 0, 2}, {4, 0, 0}}));
}

TEST_F(PathWorld, ZeroDeltaDoesNothingAtAll) {
    const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {5, 0, 0}});
    // Changes only the local Transform; the world pose still says 0 until something propagates it.
    world().get_mut<Transform>(e)->translation = {3, 0, 0};
    frame(0.0f);
    EXPECT_EQ(position(e).x, 0.0f);  // not even propagated
    EXPECT_FALSE(world().has<PathState>(e));

    // Propagates first: it starts from x = 3, too far from the first
    // sample to skip it, and heads back for it.
    frame(0.5f);
    expect_near(position(e), {2.5f, 0, 0});
    EXPECT_EQ(state(e).target_index, 0u);
}

// A leg whose length a float cannot hold has no direction: a follower
// stepping along it would be placed at NaN and vanish. It waits instead,
// with or without a physics world to sweep through.
TEST_F(PathWorld, AFollowerWaitsOnALegTooLongToMeasure) {
    struct Case {
        Vec3 at, to;
        bool physics;
    };
    // Each coordinate fits in a float, whose largest value is about 3.4e38, but the difference of
    // 6e38 does not and becomes infinity. Infinity divided by the infinite length is NaN, which is
    // what the finite check on the move catches.
    const Case cases[] = {
        {.at = {-3e38f, 0, 0}, .to = {3e38f, 0, 0}, .physics = false},
        {.at = {0, 3e38f, 0}, .to = {0, -3e38f, 0}, .physics = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x + c.at.y);
        // The physics world stays installed once made, so the case without it has to come first.
        if (c.physics && !physics) install_physics();
        const Entity e = follower(c.at, {{c.at}, {c.to}}, PathLoop::Once, 1e30f);
        if (c.physics) world().insert(e, zuv_gamesys::physics::Collider{});
        // An infinite distance is never progress, so the stuck time runs 0.5, 1.0, 1.5 and the leg
        // is given up in the third frame, still without a move.
        frames(3, 0.5f);
        EXPECT_EQ(position(e), c.at);
    }
}

TEST_F(PathWorld, SkippedFollowersKeepPoseAndState) {
    struct Case {
        const char* what;
        std::function<void(World&, Entity)> make_skipped;
    };
    // Each entry changes the follower so that follow_paths passes over it before its state is
    // loaded. The upper-case "PATH" also checks that the feature name matches regardless of case,
    // as the system asks for "Path".
    const std::vector<Case> cases = {
        {"inactive parent",
         [](World& w, Entity e) {
             const Entity parent = zuv_scene::spawn_named(w, "parent", Transform{});
             w.insert(parent, zuv_scene::Inactive{});
             zuv_scene::set_parent(w, e, parent);
         }},
        {"feature disabled",
         [](World& w, Entity e) { w.insert(e, zuv_gamesys::DisabledFeatures{{"PATH"}}); }},
        {"no points", [](World& w, Entity e) { w.get_mut<PathFollow>(e)->points.clear(); }},
        // Propagation gives every entity with a Transform its world pose.
        {"no world pose",
         [](World& w, Entity e) {
             w.remove<Transform>(e);
             w.remove<GlobalTransform>(e);
         }},
    };
    for (const Case& c : cases) {
        const Entity e = follower({1, 0, 0}, {{1, 0, 0}, {5, 0, 0}});
        // One normal frame first, so that there is a PathState whose survival can be compared.
        frame(0.5f);
        const PathState before = state(e);
        c.make_skipped(world(), e);
        // Taken after the change, because the change itself may alter or remove the Transform.
        const std::optional<Transform> local = world().get_cloned<Transform>(e);
        frames(3, 0.5f);
        EXPECT_EQ(state(e), before) << c.what;
        EXPECT_EQ(world().get_cloned<Transform>(e), local) << c.what;
        zuv_scene::despawn_recursive(world(), e);
    }
}

TEST_F(PathWorld, ChangedSamplesRestartButSpeedDoesNot) {
    const Entity e =
        follower({0, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, PathLoop::PingPong, 2.0f);
    // After three frames the follower has turned at x = 2 and stands on x = 1 with stride -1. A
    // rebuilt state would have stride +1, so the sign tells whether a restart took place.
    frames(3, 0.5f);
    ASSERT_EQ(state(e).stride, -1);
    world().get_mut<PathFollow>(e)->speed = 4.0f;
    // 4 * 0.25 moves one unit, to x = 0. Speed is not part of the hash, so progress is kept.
    frame(0.25f);
    EXPECT_EQ(state(e).stride, -1);

    // The follower stands on x = 0 now; new points restart it from there.
    world().get_mut<PathFollow>(e)->points = {{0, 0, 0}, {0, 0, 3}};
    frame(0.25f);
    const PathState s = state(e);
    EXPECT_EQ(s.target_index, 1u);
    EXPECT_EQ(s.stride, 1);
    EXPECT_EQ(s.points_hash, samples_hash(std::vector<Vec3>{{0, 0, 0}, {0, 0, 3}}));
    expect_near(position(e), {0, 0, 1});
}

TEST_F(PathWorld, ZeroSpeedGivesUpAfterTheStuckTime) {
    const Entity once = follower({0, 0, 0}, {{0, 0, 0}, {1, 0, 0}}, PathLoop::Once, 0.0f);
    const Entity loop =
        follower({0, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, PathLoop::Loop, 0.0f);
    // The first frame sets the best distance with a stuck time of 0, and the next four add 0.25
    // each, giving 1.0. The sixth reaches 1.25, above the limit of 1.2, and the target is given
    // up.
    frames(5, 0.25f);
    EXPECT_FALSE(state(once).finished);
    EXPECT_EQ(state(once).stuck_time, 1.0f);
    EXPECT_EQ(state(loop).target_index, 1u);
    frame(0.25f);
    EXPECT_TRUE(state(once).finished);
    EXPECT_EQ(state(loop).target_index, 2u);
    EXPECT_EQ(state(loop).stuck_time, 0.0f);
    EXPECT_EQ(state(loop).best_distance, std::numeric_limits<float>::max());
    // Six more frames repeat the count for target 2: one to measure it, four up to 1.0 and one to
    // give up, which wraps the loop to 0.
    frames(6, 0.25f);
    EXPECT_EQ(state(loop).target_index, 0u);
    EXPECT_EQ(position(once), (Vec3{0, 0, 0}));
    EXPECT_EQ(position(loop), (Vec3{0, 0, 0}));

    frame(0.25f);
    // The frame that finishes a path leaves halted false; it is set by the stop branch on a later
    // frame, for followers without a body too.
    EXPECT_TRUE(state(once).halted);
}

TEST_F(PathWorld, PlayingOffHoldsAndResumesFromTheSameTarget) {
    const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, PathLoop::Once, 2.0f);
    frame(0.5f);
    world().get_mut<PathFollow>(e)->playing = false;
    // The second paused frame shows that holding still neither moves the follower nor counts as
    // being stuck.
    frames(2, 0.5f);
    expect_near(position(e), {1, 0, 0});
    EXPECT_TRUE(state(e).halted);
    EXPECT_EQ(state(e).target_index, 1u);
    world().get_mut<PathFollow>(e)->playing = true;
    // One more unit reaches x = 2, which was already the target before the pause.
    frame(0.5f);
    expect_near(position(e), {2, 0, 0});
    EXPECT_FALSE(state(e).halted);
}

TEST_F(PathWorld, ResetPathsPlaysFinishedPathsAgain) {
    const Entity e = follower({0, 0, 0}, {{0, 0, 0}, {1, 0, 0}}, PathLoop::Once, 2.0f);
    // Carries a state but no PathFollow, to show that the reset does not depend on being a
    // follower.
    const Entity orphan = zuv_scene::spawn_named(world(), "orphan", Transform{});
    world().insert(orphan, PathState{});
    // The first frame reaches x = 1, the second finds the follower there and finishes, the third
    // only halts.
    frames(3, 0.5f);
    ASSERT_TRUE(state(e).finished);

    reset_paths(world());
    EXPECT_FALSE(world().has<PathState>(e));
    EXPECT_FALSE(world().has<PathState>(orphan));

    // Back at the start, it walks the path again.
    place_on_path(world(), e, {0, 0, 0}, std::nullopt);
    frame(0.25f);
    EXPECT_FALSE(state(e).finished);
    expect_near(position(e), {0.5f, 0, 0});
}

TEST_F(PathWorld, FacingTurnsTowardsHorizontalTravel) {
    struct Case {
        const char* what;
        Vec3 target;
        bool face;
        float dt;
        Vec3 forward;
    };
    const float h = std::sqrt(0.5f);
    // The turn fraction is min(10 * dt, 1). At dt 0.05 it is 0.5, so half of the 90 degrees
    // towards +X leaves the follower facing between -Z and +X. In the steep case the horizontal
    // share is 1 / sqrt(101), about 0.1 and below the 0.3 that facing asks for.
    const std::vector<Case> cases = {
        {"whole turn when 10 dt >= 1", {10, 0, 0}, true, 0.1f, {1, 0, 0}},
        {"half way at 10 dt = 0.5", {10, 0, 0}, true, 0.05f, {h, 0, -h}},
        {"backwards", {0, 0, 10}, true, 0.2f, {0, 0, 1}},
        {"steep travel keeps the rotation", {1, 10, 0}, true, 0.2f, {0, 0, -1}},
        {"facing off", {10, 0, 0}, false, 0.2f, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        const Entity e = follower({0, 0, 0}, {{0, 0, 0}, c.target});
        world().get_mut<PathFollow>(e)->face_direction = c.face;
        frame(c.dt);
        expect_near(forward(e), c.forward);
        zuv_scene::despawn_recursive(world(), e);
    }
}

TEST_F(PathWorld, PlaceOnPathUnderAParent) {
    const Entity parent = zuv_scene::spawn_named(
        world(), "parent",
        Transform{{10, 0, 0}, zuv_scene::rotation_from_degrees(0, 90, 0), {2, 2, 2}});
    const Entity child =
        zuv_scene::spawn_named(world(), "child", Transform{{1, 0, 0}, {}, {1, 1, 1}});
    zuv_scene::set_parent(world(), child, parent);
    zuv_scene::propagate_transforms(world());

    place_on_path(world(), child, {0, 0, 5}, std::nullopt);
    expect_near(position(child), {0, 0, 5});  // at once, before any propagation
    // Propagation rebuilds the world pose from the local Transform, so the same position again
    // proves that the local one was converted through the parent's move, turn and scale.
    zuv_scene::propagate_transforms(world());
    expect_near(position(child), {0, 0, 5});
    const Transform world_pose =
        Transform::from_matrix(world().get<GlobalTransform>(child)->matrix);
    // The scale of 2 comes from the parent; it has to survive although the call passes only a
    // position.
    expect_near(world_pose.scale, {2, 2, 2});

    // Spawned bare and never propagated, so it has no GlobalTransform and the call must leave its
    // Transform alone.
    const Entity bare = world().spawn();
    world().insert(bare, Transform{});
    place_on_path(world(), bare, {1, 1, 1}, std::nullopt);
    EXPECT_EQ(*world().get_cloned<Transform>(bare), Transform{});
}

// Stands in for the real module by name alone. It registers no systems, so the Update stage holds
// just what PathModule adds.
struct SceneStub {
    static constexpr std::string_view name = "scene";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(zuv_core::App&) {}
};
// Names "scene" as its own prerequisite, so it has to be added after SceneStub.
struct GameSysStub {
    static constexpr std::string_view name = "gamesys";
    static constexpr std::array<std::string_view, 1> prerequisites{"scene"};
    static void install(zuv_core::App&) {}
};

TEST(PathModule, NeedsSceneAndGameSysAndSkipsPausedFrames) {
    zuv_core::App app;
    std::string fatal;
    try {
        app.add_module<PathModule>();
    } catch (const zuv_base::Fatal& f) {
        fatal = f.what();
    }
    // Both prerequisites are absent here; the message names the first one in PathModule's list.
    EXPECT_EQ(fatal, "module `path` requires module `scene` to be added first");

    app.world.insert_resource(zuv_core::Time{});
    app.world.insert_resource(zuv_core::Console{});
    app.add_module<SceneStub>();
    app.add_module<GameSysStub>();
    app.add_module<PathModule>();
    const auto& update = app.stage_systems(zuv_core::Stage::Update);
    // A single entry also shows that the refused attempt above registered nothing.
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].name, "follow_paths");
    EXPECT_TRUE(update[0].pausable);

    const Entity e = zuv_scene::spawn_named(app.world, "f", Transform{});
    PathFollow follow;
    follow.points = {{0, 0, 0}, {0, 0, 10}};
    follow.smooth = false;
    app.world.insert(e, follow);
    app.paused = true;
    app.update(0.1f);
    // follow_paths stores a PathState on a follower's first processed frame, so its absence shows
    // that the system did not run.
    EXPECT_FALSE(app.world.has<PathState>(e));
    app.paused = false;
    app.update(0.1f);
    EXPECT_TRUE(app.world.has<PathState>(e));
}

}  // namespace
}  // namespace zuv_path::testing
