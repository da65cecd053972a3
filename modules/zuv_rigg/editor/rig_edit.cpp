/*
 * Edits a rig's volumes in the scene: records and restores their rest placement, drags one with
 * its ancestors trailing behind, mirrors one to the other side, and stores or applies named poses.
 * Rest matrices are relative to the rig root, so they survive moving the whole model, while poses
 * hold each volume's transform relative to its parent, keyed by volume name. Work on world
 * matrices starts by propagating transforms, because local edits do not show in them before that.
 * Dragging depends on captured rests: they supply the distances it keeps between a volume and its
 * parent.
 */
#include "zuv_rigg/editor/rig_edit.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/matrix.hpp"
#include "zuv_rigg/clip.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_rigg {
namespace {

using zuv_base::column3;
using zuv_base::inverse;
using zuv_base::transform_direction;
using zuv_base::transform_point;
using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigPoseEntry;
using zuv_gamesys::rig::RigVolume;
using zuv_scene::GlobalTransform;
using zuv_scene::Name;
using zuv_scene::Parent;

// Falls back to the identity, so a caller that must tell a missing matrix from a real one has to
// check for the component itself.
Mat4 global_of(const World& world, Entity e) {
    auto g = world.get<GlobalTransform>(e);
    return g ? g->matrix : Mat4::identity();
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::optional<Mat4> rest_of(const World& world, Entity e) {
    auto volume = world.get<RigVolume>(e);
    if (!volume) return std::nullopt;
    return volume->rest;
}

std::optional<Entity> parent_of(const World& world, Entity e) {
    auto parent = world.get<Parent>(e);
    if (!parent) return std::nullopt;
    return parent->entity;
}

}  // namespace

// Stores inverse(root) * global, which reset_pose undoes with root * rest. A volume at x = 12
// under an unturned, unscaled root at x = 10 gets rest x = 2; with the root moved to 20, a reset
// puts it at 22.
void capture_rest_transforms(World& world, Entity root) {
    zuv_scene::propagate_transforms(world);
    const Mat4 inv_root = inverse(global_of(world, root));
    for (Entity v : rig_volumes(world, root)) {
        const Mat4 global = global_of(world, v);
        auto volume = world.get_mut<RigVolume>(v);
        if (volume) volume->rest = inv_root * global;
    }
}

// Works in two passes: up the tree to find where each ancestor must go, in root space, then back
// down to write local translations. Rotations and scales are left alone.
void drag_volume_point(World& world, Entity root, Entity volume, Vec3 point) {
    zuv_scene::propagate_transforms(world);
    // global_of would pass off a missing matrix as the identity and the drag would run in the
    // wrong space.
    if (!world.has<GlobalTransform>(root)) return;
    const Mat4 root_global = global_of(world, root);
    const Mat4 inv_root = inverse(root_global);
    const Vec3 p = transform_point(inv_root, point);
    if (!finite(p)) return;

    struct Link {
        Entity entity;
        Vec3 target;  // root space
    };
    std::vector<Link> chain{{volume, p}};
    // A broken tree could hold a cycle; no chain is longer than the world.
    const std::uint64_t longest = world.entity_count();
    while (chain.size() <= longest) {
        const Link& last = chain.back();
        const std::optional<Entity> up = parent_of(world, last.entity);
        if (!up) break;
        const std::optional<Mat4> own_rest = rest_of(world, last.entity);
        const std::optional<Mat4> up_rest = rest_of(world, *up);
        // The chain ends below the first ancestor that is no volume or has no rest, such as the
        // template's group, which therefore stays put. If the dragged volume itself has no rest,
        // it moves alone.
        if (!own_rest || !up_rest) break;
        const Vec3 d = column3(*own_rest, 3) - column3(*up_rest, 3);
        if (!finite(d)) break;
        const Vec3 q = transform_point(inv_root, column3(global_of(world, *up), 3));
        Vec3 v = last.target - q;
        const float rest_length = zuv_base::length(d);
        const float now = zuv_base::length(v);
        // A link already at its rest length, within rounding, keeps v as it is, so its parent's
        // target is the place it already has.
        if (std::fabs(now - rest_length) > 1.1920929e-7f * rest_length) {
            const float r = 1.0f / now;
            // The parent is pulled along the line to its child until the rest distance holds: with
            // the parent at x = 0, a rest length of 2 and the child dragged to x = 5, v becomes 2
            // and the parent goes to x = 3. When both points coincide there is no line to follow,
            // and the rest offset gives the direction.
            v = (std::isfinite(r) && r > 0.0f) ? v * (rest_length * r) : d;
        }
        chain.push_back({*up, last.target - v});
    }

    // The parents' matrices of before the drag place every entry.
    std::vector<Mat4> parent_globals;
    parent_globals.reserve(chain.size());
    for (const Link& link : chain) {
        const std::optional<Entity> up = parent_of(world, link.entity);
        parent_globals.push_back(up ? global_of(world, *up) : Mat4::identity());
    }
    // The parent of the topmost link does not move, so its present position starts the way down.
    Vec3 parent_position = column3(parent_globals.back(), 3);
    // Runs from the topmost ancestor to the dragged volume, since each offset is measured from the
    // parent's new position.
    for (std::size_t i = chain.size(); i-- > 0;) {
        const Vec3 w = transform_point(root_global, chain[i].target);
        // Only the turn and scale of the old parent matrix matter for an offset, and the drag
        // changes neither; the parent's new position enters through the subtraction.
        const Vec3 local = transform_direction(inverse(parent_globals[i]), w - parent_position);
        if (finite(local)) {
            auto transform = world.get_mut<Transform>(chain[i].entity);
            if (transform) transform->translation = local;
        }
        parent_position = w;
    }
    zuv_scene::propagate_transforms(world);
}

std::optional<Entity> mirror_volume(World& world, Entity root, Entity volume) {
    std::string other;
    {
        auto name = world.get<Name>(volume);
        // The size check also keeps substr(2) from throwing on a shorter name.
        if (!name || name->value.size() < 2) return std::nullopt;
        const std::string_view rest = std::string_view(name->value).substr(2);
        if (name->value.starts_with("L_")) {
            other = fmt::format("R_{}", rest);
        } else if (name->value.starts_with("R_")) {
            other = fmt::format("L_{}", rest);
        } else {
            return std::nullopt;
        }
    }
    std::optional<Entity> counterpart;
    for (Entity v : rig_volumes(world, root)) {
        auto name = world.get<Name>(v);
        if (name && name->value == other) {
            counterpart = v;
            break;
        }
    }
    if (!counterpart) return std::nullopt;

    zuv_scene::propagate_transforms(world);
    const Mat4 r = global_of(world, root);
    const Mat4 x = zuv_base::scale_matrix(-1.0f, 1.0f, 1.0f);
    // The left part reflects across the root's x = 0 plane. The x on the right flips the volume's
    // own axis as well, which cancels the change of handedness; otherwise the result would need a
    // negative scale. With the root at the origin, a volume at (-2, 3, 0) turned 30 degrees about
    // z gives (2, 3, 0) turned -30 degrees.
    const Mat4 mirrored = r * x * inverse(r) * global_of(world, volume) * x;
    zuv_scene::set_world_transform(world, *counterpart, mirrored);

    const std::optional<RigVolume> source = world.get_cloned<RigVolume>(volume);
    if (!source) return std::nullopt;
    if (auto target = world.get_mut<RigVolume>(*counterpart)) {
        // The counterpart's rest matrix is not touched, so reset_pose still returns it to its own
        // rest place.
        target->shape = source->shape;
        target->influence = source->influence;
        target->falloff = source->falloff;
    }
    return counterpart;
}

void save_pose(World& world, Entity root, std::string_view name) {
    std::vector<RigPoseEntry> entries;
    for (Entity v : rig_volumes(world, root)) {
        auto volume_name = world.get<Name>(v);
        auto t = world.get<Transform>(v);
        if (!volume_name || !t) continue;
        // Ten numbers in fixed order: translation 0 to 2, rotation 3 to 6, scale 7 to 9.
        // apply_pose reads them back by these indices.
        entries.push_back(
            {volume_name->value,
             {t->translation.x, t->translation.y, t->translation.z, t->rotation.x, t->rotation.y,
              t->rotation.z, t->rotation.w, t->scale.x, t->scale.y, t->scale.z}});
    }
    auto rig = world.get_mut<Rig>(root);
    if (!rig) return;
    // apply_pose takes the first pose with a matching name, so an older one left in the list would
    // hide the new one.
    remove_named_poses(rig->poses, name);
    rig->poses.push_back({std::string(name), std::move(entries)});
}

bool apply_pose(World& world, Entity root, std::string_view name) {
    std::optional<zuv_gamesys::rig::RigPose> pose;
    {
        auto rig = world.get<Rig>(root);
        if (!rig) return false;
        for (const auto& p : rig->poses) {
            if (p.name == name) {
                pose = p;
                break;
            }
        }
    }
    if (!pose) return false;
    const auto by_name = volume_name_map(world, rig_volumes(world, root));
    for (const RigPoseEntry& entry : pose->volumes) {
        const auto found = by_name.find(entry.volume);
        // Entries naming no present volume are passed over, and volumes the pose does not name
        // keep their transforms. The result is still true, as it only tells whether the pose was
        // found.
        if (found == by_name.end()) continue;
        auto t = world.get_mut<Transform>(found->second);
        if (!t) continue;
        const auto& v = entry.transform;
        t->translation = {v[0], v[1], v[2]};
        t->scale = {v[7], v[8], v[9]};
        // A hand-edited file may hold a zero or broken rotation; dividing by
        // its length would write non-numbers the scene cannot save.
        const float len = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6]);
        const std::array<float, 4> q{v[3] / len, v[4] / len, v[5] / len, v[6] / len};
        // A zero rotation gives len = 0 and falls back to no rotation; (0, 0, 0, 2) is scaled to
        // (0, 0, 0, 1).
        if (len > 0.0f && zuv_base::all_finite(q)) {
            t->rotation = {q[0], q[1], q[2], q[3]};
        } else {
            t->rotation = {};
        }
    }
    return true;
}

void reset_pose(World& world, Entity root) {
    zuv_scene::propagate_transforms(world);
    const Mat4 r = global_of(world, root);
    for (Entity v : rig_volumes(world, root)) {
        const std::optional<Mat4> rest = rest_of(world, v);
        if (!rest) continue;
        zuv_scene::set_world_transform(world, v, r * *rest);
        // The next volume may be a child of this one, whose world matrix has just changed, so
        // matrices are brought up to date inside the loop and not once after it.
        zuv_scene::propagate_transforms(world);
    }
}

Entity spawn_volume(World& world, Entity parent, std::string_view name, const RigShape& shape,
                    const Transform& transform) {
    const Entity e = zuv_scene::spawn_named(world, name, transform);
    RigVolume volume;
    volume.shape = shape;
    volume.influence = 1.0f;
    // A fixed distance whatever the shape's size, unlike the template's falloffs, which grow with
    // the model's height.
    volume.falloff = 0.15f;
    world.insert(e, std::move(volume));
    zuv_scene::set_parent(world, e, parent);
    return e;
}

std::optional<std::pair<Vec3, Vec3>> mesh_bounds(const RigRuntime& runtime, std::string_view key) {
    const auto found = runtime.mesh_cache.find(std::string(key));
    // A key may be present with an empty entry, which counts as no bounds, just like an unknown
    // key.
    if (found == runtime.mesh_cache.end() || !found->second) return std::nullopt;
    return std::pair{found->second->min, found->second->max};
}

}  // namespace zuv_rigg
