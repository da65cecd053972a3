/*
 * Samples and edits keyframe clips and picks the rig entities they apply to. Sampling finds the
 * two neighbouring keys by binary search, so it relies on a track's keys being in ascending time,
 * which set_key restores after adding one. Sorting here goes through one total order of floats,
 * while sameness of times is a tolerance test. The entity lookups treat a world without the needed
 * component storage as having no matches.
 */
#include "zuv_rigg/clip.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_rigg/deform.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_rigg {

namespace {

using zuv_base::Quat;
using zuv_base::Vec3;
using zuv_gamesys::rig::RigKey;

Transform key_pose(const RigKey& key) {
    return {key.translation, key.rotation, key.scale};
}

// Weighting both ends, rather than adding a scaled difference to a, gives exactly b at e = 1 for
// finite values.
Vec3 mix(Vec3 a, Vec3 b, float e) {
    return a * (1.0f - e) + b * e;
}

// Needs a nonzero q, since the length is divided by unchecked.
Quat normalized(Quat q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat blend_rotation(Quat a, Quat b, float e) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so negating b when the dot product is negative takes the
    // shorter arc.
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    Quat q;
    // Rounding can also lift d slightly above 1, where acos would give NaN; such values take this
    // branch too.
    if (d > 0.99999988f) {
        // Nearly the same rotation: a straight blend, as slerp divides by
        // a vanishing sine.
        q = normalized({a.x * (1.0f - e) + b.x * e, a.y * (1.0f - e) + b.y * e,
                        a.z * (1.0f - e) + b.z * e, a.w * (1.0f - e) + b.w * e});
    } else {
        const float theta = std::acos(d);
        const float sa = std::sin((1.0f - e) * theta);
        const float sb = std::sin(e * theta);
        const float s = std::sin(theta);
        q = {(a.x * sa + b.x * sb) / s, (a.y * sa + b.y * sb) / s, (a.z * sa + b.z * sb) / s,
             (a.w * sa + b.w * sb) / s};
    }
    return normalized(q);
}

// A plain < on floats is no valid sort order once a NaN appears; the integer keys always are. They
// also put -0 before +0.
bool time_before(float a, float b) {
    return total_order_key(a) < total_order_key(b);
}

}  // namespace

std::optional<Transform> sample(const RigTrack& track, float t) {
    const auto& keys = track.keys;
    if (keys.empty()) return std::nullopt;
    if (keys.size() == 1 || t <= keys.front().time) return key_pose(keys.front());
    if (t >= keys.back().time) return key_pose(keys.back());
    // The number of keys at or before t; the one after them is b.
    const auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                        [](float time, const RigKey& k) { return time < k.time; });
    // The returns above leave t strictly between the first and last times, so both neighbours
    // exist. Among keys of equal time at or before t, a is the last.
    const RigKey& b = *after;
    const RigKey& a = *(after - 1);
    float u = (t - a.time) / std::max(b.time - a.time, 0.000001f);
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    // With keys at 1 and 3 and t = 1.5, u is 0.25 and e is 0.0625 * 2.5 = 0.15625.
    const float e = u * u * (3.0f - 2.0f * u);
    return Transform{mix(a.translation, b.translation, e),
                     blend_rotation(a.rotation, b.rotation, e), mix(a.scale, b.scale, e)};
}

void set_key(RigClip& clip, std::string_view volume, float t, const Transform& pose) {
    auto track = std::find_if(clip.tracks.begin(), clip.tracks.end(),
                              [&](const RigTrack& tr) { return tr.volume == volume; });
    if (track == clip.tracks.end()) {
        clip.tracks.push_back({std::string(volume), {}});
        // push_back may have moved the tracks, so the iterator is taken afresh.
        track = clip.tracks.end() - 1;
    }
    const RigKey key{t, pose.translation, pose.rotation, pose.scale};
    for (RigKey& k : track->keys) {
        if (std::fabs(k.time - t) < kSameKeyTime) {
            k = key;
            return;
        }
    }
    track->keys.push_back(key);
    if (track->keys.size() >= 2)
        std::stable_sort(
            track->keys.begin(), track->keys.end(),
            [](const RigKey& a, const RigKey& b) { return time_before(a.time, b.time); });
}

std::vector<float> key_times(const RigClip& clip) {
    std::vector<float> all;
    for (const RigTrack& track : clip.tracks)
        for (const RigKey& k : track.keys) all.push_back(k.time);
    std::stable_sort(all.begin(), all.end(), time_before);
    std::vector<float> kept;
    // Measured from the last time kept, not the last one seen: 0, 0.0006 and 0.0012 give 0 and
    // 0.0012. The negated test keeps a NaN time.
    for (float t : all)
        if (kept.empty() || !(std::fabs(t - kept.back()) < kSameKeyTime)) kept.push_back(t);
    return kept;
}

void drop_empty_tracks(RigClip& clip) {
    std::erase_if(clip.tracks, [](const RigTrack& t) { return t.keys.empty(); });
}

void remove_named_poses(std::vector<RigPose>& poses, std::string_view name) {
    std::erase_if(poses, [&](const RigPose& p) { return p.name == name; });
}

void retain_rig_volumes(const World& world, std::vector<Entity>& entities, Entity root) {
    const auto volumes = world.storage<zuv_gamesys::rig::RigVolume>();
    std::erase_if(entities,
                  [&](Entity e) { return e == root || !volumes || !volumes->contains(e); });
}

std::vector<Entity> rig_volumes(const World& world, Entity root) {
    std::vector<Entity> list, stack;
    rig_volumes(world, root, list, stack);
    return list;
}

void rig_volumes(const World& world, Entity root, std::vector<Entity>& out,
                 std::vector<Entity>& stack) {
    zuv_scene::collect_subtree(world, root, out, stack);
    // Filtering keeps the subtree order, on which the joint numbers rest.
    retain_rig_volumes(world, out, root);
}

std::unordered_map<std::string, Entity> volume_name_map(const World& world,
                                                        const std::vector<Entity>& entities) {
    std::unordered_map<std::string, Entity> map;
    // Entities without a Name are skipped.
    for (Entity e : entities)
        if (auto name = world.get<zuv_scene::Name>(e)) map[name->value] = e;
    return map;
}

std::vector<std::pair<Entity, std::string>> autoplay_rigs(const World& world) {
    std::vector<std::pair<Entity, std::string>> out;
    const auto rigs = world.storage<zuv_gamesys::rig::Rig>();
    if (!rigs) return out;
    for (const auto& [entity, rig] : *rigs)
        if (rig.enabled && !rig.autoplay.empty()) out.emplace_back(entity, rig.autoplay);
    return out;
}

}  // namespace zuv_rigg
