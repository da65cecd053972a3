/*
 * Checks the multiplayer sync rules with literal inputs and explicit times, so no test waits on a
 * clock. The first tests turn realtime JSON into settings and settings into create flags. The
 * tracker test passes such settings to poll, which yields an update only when an enabled value has
 * changed and the rate allows it. The track tests cover the receiving side, where push stores
 * updates as samples and sample reads back a position and rotation for a given time. Trackers and
 * tracks keep state between calls, so the order of statements inside a test matters.
 */
#include "zuv_realtime/sync.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zuv_realtime {
namespace {

// from_json takes the object that holds the `realtime` key, so the fragment is wrapped in one
// first. The doubled braces are fmt's escape for literal ones: "[false]" becomes {"realtime":
// [false]}.
std::optional<RealtimeSync> read(std::string_view realtime_json) {
    auto value = zuv_json::Value::parse(fmt::format("{{\"realtime\": {}}}", realtime_json));
    EXPECT_TRUE(value) << realtime_json;
    return RealtimeSync::from_json(*value->if_object());
}

TEST(RealtimeSync, ReadsBothShapesAndFailsSilently) {
    const RealtimeSync defaults;
    EXPECT_EQ(read("{}"), defaults);
    EXPECT_EQ(read("[]"), defaults);
    EXPECT_TRUE(defaults.position && defaults.rotation && defaults.animation &&
                defaults.interpolate);
    EXPECT_FALSE(defaults.scale || defaults.velocity || defaults.extrapolate ||
                 defaults.transferable || defaults.sculpt || defaults.per_player);

    RealtimeSync no_position;
    no_position.position = false;
    // Array items fill the fields in order, and those left out keep their defaults.
    EXPECT_EQ(read("[false]"), no_position);
    RealtimeSync rate30;
    rate30.scale = rate30.velocity = true;
    rate30.rate = 30;
    EXPECT_EQ(read("[true, true, true, true, true, 30]"), rate30);

    RealtimeSync world;
    world.scope = SyncScope::World;
    EXPECT_EQ(read(R"({"scope": "world"})"), world);
    EXPECT_EQ(read(R"({"scope": {"world": null}})"), world);
    // The largest 32-bit value is accepted; one more is among the refused inputs below.
    EXPECT_EQ(read(R"({"rate": 4294967295})")->rate, 4294967295u);
    EXPECT_EQ(read(R"({"lifetime": "persistent"})")->lifetime, Lifetime::Persistent);
    // An unknown key such as "colour" is passed over and does not spoil the keys beside it.
    const auto per_player = read(R"({"per_player": true, "colour": 3})");
    ASSERT_TRUE(per_player);
    EXPECT_TRUE(per_player->per_player);

    // One bad field refuses the whole value instead of falling back to its default. A rate must be
    // written as an integer, so 5.0 fails, and a scope map needs exactly one key, with null as its
    // value.
    const char* none[] = {
        "[1,2,3,4,5,6,7,8,9,10,11,12,13,14]",
        R"({"position": 1})",
        R"({"rate": 5.0})",
        R"({"rate": -1})",
        R"({"rate": 4294967296})",
        R"({"scope": {"world": null, "sector": null}})",
        R"({"scope": {}})",
        R"({"scope": {"world": 1}})",
        R"({"scope": "World"})",
        R"({"scope": 3})",
        "true",
        "null",
        R"("sector")",
    };
    for (const char* c : none) EXPECT_EQ(read(c), std::nullopt) << c;
    // A missing `realtime` key gives no settings at all, while an empty {} under that key gives
    // the defaults.
    EXPECT_EQ(RealtimeSync::from_json(zuv_json::Object{}), std::nullopt);

    // Here the reason for a refusal is visible; from_json reduces it to nullopt.
    EXPECT_EQ(scope_from_json(zuv_json::Value(3)).error(),
              "invalid type: integer `3`, expected string or map");
    EXPECT_EQ(scope_from_json(*zuv_json::Value::parse("{}")).error(),
              "invalid value: map, expected map with a single key");
}

TEST(RealtimeSync, CreateFlagsMarkSceneObjects) {
    RealtimeSync s;
    EXPECT_EQ(s.create_flags(), 4);
    s.per_player = s.transferable = true;
    s.lifetime = Lifetime::Persistent;
    EXPECT_EQ(s.create_flags(), 3);
}

const Quat ID{0, 0, 0, 1};
const Vec3f ZERO{0, 0, 0};
const Vec3f ONE{1, 1, 1};

TEST(SyncTracker, SendsChangesAtTheRate) {
    RealtimeSync s;
    SyncTracker t;
    // Nothing has been sent yet, so the enabled fields go out even though they hold resting
    // values.
    auto first = t.poll(s, 20, ZERO, ID, ONE, ZERO, 0.0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->position && first->rotation);
    EXPECT_FALSE(first->scale || first->velocity);

    // Rate 10: 0.05 s is too soon, 0.1 s passes.
    s.rate = 10;
    EXPECT_FALSE(t.poll(s, 20, Vec3f{1, 0, 0}, ID, ONE, ZERO, 0.05));
    // The refused poll did not record its position as sent, so the same value still counts as a
    // change.
    auto moved = t.poll(s, 20, Vec3f{1, 0, 0}, ID, ONE, ZERO, 0.1);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->position);
    EXPECT_FALSE(moved->rotation);

    // The negated quaternion is the same rotation.
    EXPECT_FALSE(t.poll(s, 20, Vec3f{1, 0, 0}, Quat{0, 0, 0, -1}, ONE, ZERO, 1.0));

    // A creep of 0.0006 a poll passes on the second poll.
    EXPECT_FALSE(t.poll(s, 20, Vec3f{1.0006f, 0, 0}, ID, ONE, ZERO, 2.0));
    // Changes are measured from the last sent value, not the last polled one: 1.0012 is 0.0012
    // from the sent 1.0, though only 0.0006 from the previous poll. Otherwise a slow drift would
    // never be sent.
    EXPECT_TRUE(t.poll(s, 20, Vec3f{1.0012f, 0, 0}, ID, ONE, ZERO, 3.0));

    // Default rates: 0 takes the default, a default of 0 counts as 1.
    RealtimeSync d;
    SyncTracker a;
    ASSERT_TRUE(a.poll(d, 0, ZERO, ID, ONE, ZERO, 0.0));
    EXPECT_FALSE(a.poll(d, 0, ONE, ID, ONE, ZERO, 0.9));
    EXPECT_TRUE(a.poll(d, 0, ONE, ID, ONE, ZERO, 1.0));
    SyncTracker b;
    ASSERT_TRUE(b.poll(d, 20, ZERO, ID, ONE, ZERO, 0.0));
    EXPECT_TRUE(b.poll(d, 20, ONE, ID, ONE, ZERO, 0.05));

    RealtimeSync off;
    off.position = off.rotation = false;
    SyncTracker o;
    // With no enabled field to send, even the first poll yields nothing and last_sent stays empty.
    EXPECT_FALSE(o.poll(off, 20, ZERO, ID, ONE, ZERO, 0.0));
    EXPECT_FALSE(o.poll(off, 20, ONE, ID, ONE, ZERO, 5.0));
    EXPECT_FALSE(o.last_sent());
}

TEST(RemoteTrack, InterpolatesInThePastAndExtrapolatesALittle) {
    RemoteTrack track;
    EXPECT_FALSE(track.sample(true, 1.0));
    TransformUpdate u;
    u.position = Vec3f{0, 0, 0};
    u.velocity = Vec3f{1, 0, 0};
    track.push(u, 1.0);
    // Sampling runs 0.1 s behind the given time, so 1.1 reads exactly the sample stored at 1.0.
    EXPECT_EQ(track.sample(true, 1.1)->first, ZERO);
    EXPECT_NEAR(track.sample(true, 1.2)->first[0], 0.1f, 1e-5f);
    // The read time 4.9 is 3.9 s past the newest sample, but extrapolation stops at 0.25 s, which
    // at velocity 1 gives 0.25.
    EXPECT_NEAR(track.sample(true, 5.0)->first[0], 0.25f, 1e-5f);
    EXPECT_EQ(track.sample(false, 5.0)->first, ZERO);

    // A rotation-only update keeps the last position.
    TransformUpdate r;
    r.position = Vec3f{2, 0, 0};
    r.velocity = Vec3f{0, 0, 0};
    track.push(r, 2.0);
    TransformUpdate rot;
    rot.rotation = Quat{0, 0.70710677f, 0, 0.70710677f};
    track.push(rot, 3.0);
    EXPECT_EQ(track.samples().back().position, (Vec3f{2, 0, 0}));

    const auto mid = track.sample(false, 1.6);  // t = 1.5, halfway
    EXPECT_NEAR(mid->first[0], 1.0f, 1e-5f);
    const auto half = track.sample(false, 2.6);  // halfway between the rotations
    // The pushed rotation is 90 degrees about Y; halfway is 45, whose quaternion has y = sin(22.5
    // degrees), or sin(0.3927).
    EXPECT_NEAR(half->second[1], std::sin(0.3926991f), 1e-4f);

    // The pushes run from 10.0 to 49.0 and the oldest samples drop out first, so 18.0 to 49.0
    // remain.
    for (int i = 0; i < 40; ++i) track.push(u, 10.0 + i);
    EXPECT_EQ(track.samples().size(), RemoteTrack::kCapacity);
    EXPECT_EQ(track.samples().front().time, 18.0);
}

TEST(RemoteTrack, PassesOverFieldsThatAreNotFinite) {
    RemoteTrack track;
    TransformUpdate good;
    good.position = Vec3f{1, 2, 3};
    good.scale = Vec3f{2, 2, 2};
    track.push(good, 1.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TransformUpdate bad;
    bad.position = Vec3f{nan, 0, 0};
    bad.rotation = Quat{0, 0, 0, inf};
    bad.scale = Vec3f{1, -inf, 1};
    bad.velocity = Vec3f{0, nan, 0};
    track.push(bad, 2.0);
    EXPECT_EQ(track.samples().back().position, (Vec3f{1, 2, 3}));
    EXPECT_EQ(track.samples().back().rotation, (Quat{0, 0, 0, 1}));
    EXPECT_EQ(track.samples().back().velocity, ZERO);
    EXPECT_EQ(track.last_known().scale, (Vec3f{2, 2, 2}));
    // No finite rotation ever arrived, so last_known has none, while the sample above shows the
    // identity.
    EXPECT_FALSE(track.last_known().rotation);
    EXPECT_EQ(track.sample(true, 5.0)->first, (Vec3f{1, 2, 3}));
}

TEST(RemoteTrack, TakesSamplesInCallOrder) {
    RemoteTrack track;
    auto at = [](float x) {
        TransformUpdate u;
        u.position = Vec3f{x, 0, 0};
        return u;
    };
    track.push(at(0), 1.0);
    track.push(at(10), 3.0);
    track.push(at(20), 2.0);
    track.push(at(30), 4.0);
    // t = 2.5: the first later sample is the one at 3.0, after the one at 1.0.
    EXPECT_NEAR(track.sample(false, 2.6)->first[0], 7.5f, 1e-4f);
}

}  // namespace
}  // namespace zuv_realtime
