/*
 * Checks clip sampling, clip editing and the lookups over a rig's volumes, mostly on values built
 * by hand. Sampling reads keys in time order, which editing has to maintain: a new key either
 * replaces one close to it in time or is sorted in. The lookup test needs a scene world instead,
 * since it walks the hierarchy below a root and maps names to the entities found there.
 */
#include "zuv_rigg/clip.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "zuv_scene/hierarchy.hpp"

namespace zuv_rigg {
namespace {

using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigKey;
using zuv_gamesys::rig::RigVolume;

// Fixes y and z at 0 and scale at 1, so a case varies only in time, x and rotation.
RigKey key_at(float time, float x, zuv_base::Quat q = {}) {
    return {time, {x, 0, 0}, q, {1, 1, 1}};
}

TEST(TrackSample, EasedBetweenKeysHeldOutside) {
    const RigTrack track{"arm", {key_at(0, 0), key_at(1, 10)}};
    // Between keys the fraction u is eased as u * u * (3 - 2u): at 0.25 that is 0.0625 * 2.5 =
    // 0.15625, so x is 1.5625 of 10. Times outside the keys hold the nearest one.
    const std::pair<float, float> cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f},  {0.25f, 1.5625f},
                                             {0.5f, 5.0f},  {1.0f, 10.0f}, {7.0f, 10.0f}};
    for (auto [t, x] : cases) EXPECT_FLOAT_EQ(sample(track, t)->translation.x, x) << t;
    EXPECT_FALSE(sample(RigTrack{"arm", {}}, 0.5f));
    EXPECT_FLOAT_EQ(sample(RigTrack{"arm", {key_at(3, 4)}}, 0.0f)->translation.x, 4.0f);
}

TEST(TrackSample, OppositeQuaternionsAreOneRotation) {
    const float h = std::sqrt(0.5f);
    // The second key is the first negated. A plain componentwise blend would cancel to zero at
    // 0.5.
    const RigTrack track{"arm", {key_at(0, 0, {0, h, 0, h}), key_at(1, 0, {0, -h, 0, -h})}};
    for (float t : {0.25f, 0.5f, 0.75f}) {
        const zuv_base::Quat q = sample(track, t)->rotation;
        EXPECT_NEAR(std::fabs(q.y), h, 1e-6f) << t;
        EXPECT_NEAR(std::fabs(q.w), h, 1e-6f) << t;
    }
}

TEST(ClipKeys, SetKeyMergesNearTimesAndSorts) {
    RigClip clip;
    const Transform first{{1, 0, 0}, {}, {1, 1, 1}};
    const Transform second{{2, 0, 0}, {}, {1, 1, 1}};
    set_key(clip, "arm", 1.0f, first);
    set_key(clip, "arm", 1.0005f, second);
    ASSERT_EQ(clip.tracks.size(), 1u);
    ASSERT_EQ(clip.tracks[0].keys.size(), 1u);
    // The later key replaces the earlier one whole, its time included.
    EXPECT_FLOAT_EQ(clip.tracks[0].keys[0].time, 1.0005f);
    EXPECT_FLOAT_EQ(clip.tracks[0].keys[0].translation.x, 2.0f);

    set_key(clip, "arm", 0.5f, first);
    set_key(clip, "leg", 0.0f, first);
    EXPECT_FLOAT_EQ(clip.tracks[0].keys[0].time, 0.5f);
    EXPECT_EQ(clip.tracks[1].volume, "leg");

    clip.tracks[1].keys.clear();
    drop_empty_tracks(clip);
    EXPECT_EQ(clip.tracks.size(), 1u);
}

TEST(ClipKeys, KeyTimesCompareWithTheLastKept) {
    RigClip clip;
    // 1.0008 is dropped for being near 1.0. 1.0016 is just as near to 1.0008 but is kept, because
    // the dropped time does not count.
    clip.tracks = {{"a", {key_at(1.0016f, 0), key_at(1.0f, 0)}}, {"b", {key_at(1.0008f, 0)}}};
    EXPECT_EQ(key_times(clip), (std::vector<float>{1.0f, 1.0016f}));
    EXPECT_TRUE(key_times(RigClip{"x", 1, true, {{"a", {}}}}).empty());
}

TEST(RigLookups, VolumeListNamesAndAutoplay) {
    World world;
    const Entity root = zuv_scene::spawn_named(world, "root", {});
    world.insert(root, RigVolume{});  // the root is never its own joint
    const Entity a = zuv_scene::spawn_named(world, "same", {});
    const Entity plain = zuv_scene::spawn_named(world, "plain", {});
    const Entity b = zuv_scene::spawn_named(world, "same", {});
    zuv_scene::set_parent(world, a, root);
    zuv_scene::set_parent(world, plain, root);
    zuv_scene::set_parent(world, b, plain);
    world.insert(a, RigVolume{});
    world.insert(b, RigVolume{});
    const std::vector<Entity> volumes = rig_volumes(world, root);
    EXPECT_EQ(volumes, (std::vector<Entity>{a, b}));
    // With a repeated name, the volume later in the list wins.
    EXPECT_EQ(volume_name_map(world, volumes).at("same"), b);

    Rig on;
    on.autoplay = "Walk";
    Rig off = on;
    off.enabled = false;
    Rig silent;
    world.insert(root, on);
    world.insert(a, off);
    world.insert(plain, silent);
    EXPECT_EQ(autoplay_rigs(world), (std::vector<std::pair<Entity, std::string>>{{root, "Walk"}}));

    std::vector<RigPose> poses{{"A", {}}, {"B", {}}, {"A", {}}};
    remove_named_poses(poses, "A");
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_EQ(poses[0].name, "B");
}

}  // namespace
}  // namespace zuv_rigg
