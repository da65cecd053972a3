/*
 * Turns the pose of the volume entities below a rigged model into skinned vertices on the CPU, and
 * plays named clips on those volumes. animate_rigs writes clip poses into the volumes' local
 * transforms; deform_rigs later reads their global matrices and hands each rig to deform_rig. That
 * function fills missing rests, restores link lengths, computes weights when the binding changed
 * and skins into the Deformed resource. Both halves share RigRuntime, which holds the mesh cache,
 * the bindings, the playing clips and the generation counter. Work is avoided in two layers: an
 * exact comparison of a rig's inputs skips the whole evaluation, and two quantised fingerprints
 * skip the weights or the skinning alone.
 */
#include "zuv_rigg/module.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_base/matrix.hpp"
#include "zuv_base/siphash.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_resource/loaded_model.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_rigg {

namespace {

using zuv_base::column3;
using zuv_gamesys::Model;
using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;
using zuv_render::Deformed;
using zuv_render::DeformedMesh;
using zuv_scene::GlobalTransform;
using Hasher = zuv_base::SipHasher<1, 3>;

constexpr std::string_view kLogTarget = "zuv_rigg";

Mat4 global_of(const World& world, Entity e) {
    if (auto g = world.get<GlobalTransform>(e)) return g->matrix;
    return Mat4::identity();
}

bool all_finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// x * 100000 in double, rounded half away from zero into an i64
// (saturating; NaN is 0): quantised so float noise below the step does not
// count as a change.
std::int64_t quantise(float x) {
    // For example, 0.000004 becomes 0.4 and rounds to 0, while 0.000006 becomes 0.6 and rounds to
    // 1.
    const double r = std::round(static_cast<double>(x) * 100000.0);
    if (std::isnan(r)) return 0;
    // As a double this limit rounds up to 2^63, which no longer fits an i64, so the test needs >=
    // to keep the cast below within range. Infinities end at the two limits too.
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// The closing byte never occurs in valid UTF-8, so "ab" followed by "c" feeds the hasher
// differently from "a" followed by "bc".
void hash_text(Hasher& h, std::string_view text) {
    h.text(text);
    h.u8(0xFF);
}

// The generation fills the upper half, so an entity with the same index but another generation
// changes the fingerprint.
void hash_entity(Hasher& h, Entity e) {
    h.u64((std::uint64_t{e.generation} << 32) | e.index);
}

// Elements are quantised one by one, so a matrix that only trembles below the step keeps its hash.
// The cast of a negative value wraps, which is well defined and keeps different values different.
void hash_matrix(Hasher& h, const Mat4& m) {
    for (float v : m.m) h.u64(static_cast<std::uint64_t>(quantise(v)));
}

// What deform_rig needs to know of a rig, copied out so that no access to the Rig or Model
// component is open while the evaluation changes the world.
struct RigRecord {
    Entity entity;
    bool enabled = false;
    bool preserve_volume = false;
    std::string mesh_key;
};

// Works in two passes: the flags are copied while the Rig storage is open, and the world is asked
// about each entity only after that. A rig without a Model gets no record, so deform_rigs treats
// it like a disabled one and drops its binding.
std::vector<RigRecord> rig_records(const World& world) {
    std::vector<RigRecord> records;
    struct Flags {
        Entity entity;
        bool enabled;
        bool preserve_volume;
    };
    std::vector<Flags> rigs;
    {
        const auto storage = world.storage<Rig>();
        if (!storage) return records;
        for (const auto& [entity, rig] : *storage)
            rigs.push_back({entity, rig.enabled, rig.preserve_volume});
    }
    for (const Flags& rig : rigs) {
        std::string key;
        {
            auto model = world.get<Model>(rig.entity);
            if (!model) continue;
            key = mesh_key(*model);
        }
        // A rig that is switched off still gets its record, because deform_rig captures rests and
        // keeps link lengths for it before it stops.
        const bool enabled = rig.enabled && zuv_scene::is_active(world, rig.entity) &&
                             !zuv_gamesys::feature_disabled(world, rig.entity, "Rig");
        records.push_back({rig.entity, enabled, rig.preserve_volume, std::move(key)});
    }
    return records;
}

// `held` takes `now`; true when it already held it. Matrices compare as
// bits: equal bits make the same arithmetic, not-a-numbers included.
template <typename T>
bool keep(T& held, const T& now) {
    if (held == now) return true;
    held = now;
    return false;
}
// Chosen over the template for matrices, and declared before the optional version so that the call
// in there can find it. 0.0 and -0.0 count as different here, which costs no more than another
// evaluation.
bool keep(Mat4& held, const Mat4& now) {
    if (std::memcmp(&held, &now, sizeof(Mat4)) == 0) return true;
    held = now;
    return false;
}
// A null `now` stands for an absent value: it empties `held`, and that counts as unchanged only
// when `held` was empty already.
template <typename T>
bool keep(std::optional<T>& held, const T* now) {
    if (!now) {
        const bool had = held.has_value();
        held.reset();
        return !had;
    }
    if (held) return keep(*held, *now);
    held = *now;
    return false;
}

// Brings `held` to the inputs of one rig's evaluation now; true when it held
// them already. The storages are read directly, as the world's own reads
// would: a missing matrix is the identity, as global_of gives it.
bool refresh_inputs(const World& world, const RigRecord& record, const RigPreview& preview,
                    const std::vector<Entity>& volumes, RigInputs& held) {
    const auto rig_volumes = world.storage<RigVolume>();
    const auto transforms = world.storage<zuv_scene::Transform>();
    const auto globals = world.storage<GlobalTransform>();
    const auto parents = world.storage<zuv_scene::Parent>();
    const auto matrix_of = [&](Entity e) -> const Mat4& {
        // Static, because the lambda returns a reference that has to outlive the call.
        static const Mat4 identity = Mat4::identity();
        const GlobalTransform* g = globals ? globals->get(e) : nullptr;
        return g ? g->matrix : identity;
    };
    const bool previewed = preview.rig && *preview.rig == record.entity;
    bool same = keep(held.preserve_volume, record.preserve_volume);
    // &= evaluates its right side even when `same` is already false. A short-circuiting && would
    // leave the later fields at their old values, and the next frame would compare against a
    // mixture of two states.
    same &= keep(held.mesh_key, record.mesh_key);
    same &= keep(held.previewed, previewed);
    // For a rig that is not previewed these fields hold neutral values, so selecting volumes or
    // showing weights on another model does not wake this one.
    same &= keep(held.fitting, previewed && preview.fitting);
    same &= keep(held.show_weights, previewed && preview.show_weights);
    same &= keep(held.selected, previewed ? preview.selected : std::nullopt);
    same &= keep(held.root_global, matrix_of(record.entity));
    // The loop below visits only the volumes present now, so a volume removed from the end would
    // go unnoticed without this test.
    if (held.joints.size() != volumes.size()) {
        held.joints.resize(volumes.size());
        same = false;
    }
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        JointInputs& j = held.joints[i];
        const Entity v = volumes[i];
        same &= keep(j.entity, v);
        const RigVolume* volume = rig_volumes ? rig_volumes->get(v) : nullptr;
        if (volume) {
            // The fields are compared one at a time so that the rest goes through the bitwise
            // matrix comparison; with the plain == of the whole volume, a not-a-number in it would
            // never match itself and the rig would never settle.
            same &= keep(j.volume.shape, volume->shape);
            same &= keep(j.volume.influence, volume->influence);
            same &= keep(j.volume.falloff, volume->falloff);
            same &= keep(j.volume.rest, volume->rest ? &*volume->rest : nullptr);
            same &= keep(j.volume.links, volume->links);
        } else {
            same &= keep(j.volume, RigVolume{});
        }
        same &= keep(j.transform, transforms ? transforms->get(v) : nullptr);
        same &= keep(j.global, matrix_of(v));
        const zuv_scene::Parent* parent = parents ? parents->get(v) : nullptr;
        const std::optional<Entity> up_entity =
            parent ? std::optional(parent->entity) : std::nullopt;
        same &= keep(j.parent, up_entity);
        const RigVolume* up = parent && rig_volumes ? rig_volumes->get(parent->entity) : nullptr;
        same &= keep(j.parent_is_volume, up != nullptr);
        // A parent that is the rig or the joint before is compared there:
        // its matrix either way, its rest as that joint's.
        const bool previous = parent && i > 0 && parent->entity == volumes[i - 1];
        // With the volumes A, B, C, where A hangs under the rig and both B and C under A, A's
        // parent is covered by root_global and B's by the joint before. C's parent is not
        // volumes[1], so C holds A's matrix itself.
        const bool compared = previous || (parent && parent->entity == record.entity);
        same &= keep(j.parent_global,
                     parent && !compared ? matrix_of(parent->entity) : Mat4::identity());
        same &= keep(j.parent_rest, up && up->rest && !previous ? &*up->rest : nullptr);
    }
    return same;
}

void capture_rests(World& world, Entity root, const std::vector<Entity>& volumes) {
    // Entities that already have a rest are left alone, so this binds only newly added volumes.
    // The read-only check lets a fully bound rig leave without inverting a matrix or opening a
    // volume for writing.
    const bool all_taken = std::all_of(volumes.begin(), volumes.end(), [&](Entity v) {
        auto volume = world.get<RigVolume>(v);
        return !volume || volume->rest;
    });
    if (all_taken) return;
    const Mat4 inv_root = zuv_base::inverse(global_of(world, root));
    for (Entity v : volumes) {
        const Mat4 global = global_of(world, v);
        auto volume = world.get_mut<RigVolume>(v);
        // The rest is the volume's place in root space: with an unrotated, unscaled root at x = 2
        // and the volume at x = 5, its translation becomes x = 3.
        if (volume && !volume->rest) volume->rest = inv_root * global;
    }
}

// Keeps each volume at its rest distance from its parent volume, in the
// direction it has now. True when a volume moved.
bool keep_link_lengths(World& world, Entity root, const std::vector<Entity>& volumes) {
    // Each link is measured in root space, so moving, turning or scaling the root itself does not
    // count as stretching a link.
    const Mat4 inv_root = zuv_base::inverse(global_of(world, root));
    bool moved = false;
    for (Entity v : volumes) {
        auto transform = world.get_cloned<zuv_scene::Transform>(v);
        if (!transform) continue;
        auto parent = world.get_cloned<zuv_scene::Parent>(v);
        if (!parent) continue;
        auto own = world.get_cloned<RigVolume>(v);
        auto up = world.get_cloned<RigVolume>(parent->entity);
        if (!own || !own->rest || !up || !up->rest) continue;
        // Column 3 holds the translation, so d is the offset from the parent volume to this one at
        // binding time. It also serves as the fallback direction further down.
        const Vec3 d = column3(*own->rest, 3) - column3(*up->rest, 3);
        if (!all_finite(d)) continue;
        const Mat4 m = inv_root * global_of(world, parent->entity);
        const Vec3 t = transform->translation;
        // Turns the local translation into a root space offset. Only columns 0 to 2 take part,
        // since an offset does not depend on where the parent stands.
        const Vec3 cur = column3(m, 0) * t.x + column3(m, 1) * t.y + column3(m, 2) * t.z;
        const float rest_length = zuv_base::length(d);
        const float cur_length = zuv_base::length(cur);
        Vec3 wanted;
        // Within one float epsilon the length counts as kept. Otherwise rounding could shift the
        // volume again on every frame, and a rig whose volumes keep moving never becomes settled.
        if (std::fabs(cur_length - rest_length) <= 1.1920929e-7f * rest_length) {
            wanted = cur;
        } else {
            // With a rest length of 2 and a current offset of (0, 3, 0), r is 1/3 and the wanted
            // offset (0, 2, 0). A current length of zero, infinity or not-a-number has no usable
            // direction, so the volume returns to its rest offset.
            const float r = 1.0f / cur_length;
            wanted = (std::isfinite(r) && r > 0.0f) ? cur * r * rest_length : d;
        }
        if (wanted == cur) continue;
        const Mat4 n = zuv_base::inverse(m);
        const Vec3 local =
            column3(n, 0) * wanted.x + column3(n, 1) * wanted.y + column3(n, 2) * wanted.z;
        // A parent matrix that cannot be inverted, for example one with zero scale, can give a
        // non-finite result; the volume then stays where it is.
        if (!all_finite(local) || local == t) continue;
        // Only the translation changes, so columns 0 to 2 of the global matrices stay right for
        // the volumes still to come, even though nothing is propagated inside the loop. The caller
        // propagates once at the end.
        world.insert(v, zuv_scene::Transform{local, transform->rotation, transform->scale});
        moved = true;
    }
    return moved;
}

// Appends the vertex each index names; false when an index range or an
// index lies outside the model's lists.
bool expand_part(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
                 std::uint64_t first, std::uint64_t count, std::vector<MeshVertex>& out) {
    // The subtraction avoids the overflow that first + count could have, and the first test keeps
    // it from wrapping. With 10 indices and first = 8, a count of 3 fails because only 2 are left.
    // On failure `out` may hold some vertices already, so both callers discard the mesh.
    if (first > indices.size() || count > indices.size() - first) return false;
    for (std::uint64_t i = first; i < first + count; ++i) {
        const std::uint32_t index = indices[i];
        if (index >= vertices.size()) return false;
        out.push_back(vertices[index]);
    }
    return true;
}

std::optional<CachedMesh> load_imported(const std::optional<zuv_resource::ProjectResources>& files,
                                        const std::string& path) {
    if (!files) return std::nullopt;
    auto model = zuv_resource::load_model_asset(*files, path);
    if (!model) {
        zuv_base::log_warn(kLogTarget, "rig: {}", model.error().text());
        return std::nullopt;
    }
    if (model->frames.empty()) return std::nullopt;
    // Takes the asset's rest frame, or frame 0 without one, clamped to the last: rest 12 in a
    // model of 5 frames gives frame 4. The check for empty frames above keeps size() - 1 from
    // wrapping.
    std::size_t frame = 0;
    if (model->asset && model->asset->rest) frame = *model->asset->rest;
    if (frame >= model->frames.size()) frame = model->frames.size() - 1;
    CachedMesh mesh;
    for (const zuv_resource::MeshPart& part : model->frames[frame]) {
        // A part's range now refers to the expanded vertex list, not to the model's indices: parts
        // of 30 and 12 indices become first 0 with count 30, and first 30 with count 12.
        const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
        if (!expand_part(model->vertices, model->indices, part.first, part.count, mesh.vertices)) {
            // The loader is not expected to produce these; such a model is
            // treated as one that failed to load rather than read past its
            // lists every frame.
            zuv_base::log_warn(kLogTarget, "rig: {}: a part of the model lies outside its vertices",
                               path);
            return std::nullopt;
        }
        mesh.parts.push_back({static_cast<std::uint64_t>(part.slot), first,
                              static_cast<std::uint32_t>(mesh.vertices.size()) - first});
    }
    return mesh;
}

std::optional<CachedMesh> build_builtin(zuv_gamesys::BuiltinMesh kind) {
    const zuv_render::ShapeMesh shape = zuv_render::build_shape_mesh(kind);
    CachedMesh mesh;
    if (!expand_part(shape.vertices, shape.indices, 0, shape.indices.size(), mesh.vertices))
        return std::nullopt;
    mesh.parts.push_back({0, 0, static_cast<std::uint32_t>(mesh.vertices.size())});
    return mesh;
}

std::optional<CachedMesh> build_mesh(const std::string& key, const Model& model,
                                     const std::optional<zuv_resource::ProjectResources>& files) {
    // For a model with an asset, mesh_key returned the asset path itself, so the key can be used
    // as the path here. An empty mesh counts as a failure, since it would leave the bounds below
    // inverted.
    std::optional<CachedMesh> mesh =
        model.mesh_asset.empty() ? build_builtin(model.mesh) : load_imported(files, key);
    if (!mesh || mesh->vertices.empty()) return std::nullopt;
    const float big = std::numeric_limits<float>::max();
    // The bounds start inverted so that the first vertex replaces both ends. fmin and fmax pass
    // over a not-a-number coordinate instead of spreading it.
    mesh->min = {big, big, big};
    mesh->max = {-big, -big, -big};
    for (const MeshVertex& v : mesh->vertices) {
        mesh->min = {std::fmin(mesh->min.x, v.position[0]), std::fmin(mesh->min.y, v.position[1]),
                     std::fmin(mesh->min.z, v.position[2])};
        mesh->max = {std::fmax(mesh->max.x, v.position[0]), std::fmax(mesh->max.y, v.position[1]),
                     std::fmax(mesh->max.z, v.position[2])};
    }
    return mesh;
}

constexpr std::array<Vec3, 8> kJointColours{{{0.36f, 0.86f, 0.78f},
                                             {0.98f, 0.66f, 0.25f},
                                             {0.62f, 0.52f, 0.98f},
                                             {0.98f, 0.42f, 0.55f},
                                             {0.45f, 0.72f, 0.98f},
                                             {0.72f, 0.92f, 0.38f},
                                             {0.98f, 0.85f, 0.35f},
                                             {0.85f, 0.55f, 0.95f}}};

std::vector<Vec3> weight_colours(const std::vector<SkinInfluences>& weights,
                                 const std::vector<Entity>& volumes,
                                 std::optional<Entity> selected) {
    // The weights name joints by their place in `volumes`, so the selected entity is first turned
    // into that index. Without a selection, or with one outside this rig, each vertex gets a blend
    // of the joint colours instead.
    std::optional<std::size_t> joint;
    if (selected)
        for (std::size_t i = 0; i < volumes.size(); ++i)
            if (volumes[i] == *selected) {
                joint = i;
                break;
            }
    std::vector<Vec3> colours;
    colours.reserve(weights.size());
    for (const SkinInfluences& w : weights) {
        if (joint) {
            float f = 0.0f;
            for (const auto& slot : w.slots)
                if (slot.joint == *joint) f = f + slot.weight;
            // The exponent lifts the middle range so that partial influence is easier to see: a
            // weight of 0.5 gives u of about 0.57, while 0 and 1 stay as they are.
            const float u = std::pow(f, 0.8f);
            colours.push_back(Vec3{1.0f, 0.55f, 0.18f} * u +
                              Vec3{0.16f, 0.18f, 0.32f} * (1.0f - u));
        } else {
            Vec3 c{};
            // The eight colours repeat, so joint 9 has the same colour as joint 1.
            for (const auto& slot : w.slots) c = c + kJointColours[slot.joint % 8] * slot.weight;
            colours.push_back(c);
        }
    }
    return colours;
}

// Holds references to what deform_rigs has taken out of the world for the run, so it must not
// outlive that call.
struct RunContext {
    World& world;
    RigRuntime& runtime;
    Deformed& deformed;
    const RigPreview& preview;
    const std::optional<zuv_resource::ProjectResources>& files;
    // Room for the rig being evaluated: its volumes and the walk finding them.
    std::vector<Entity> volumes;
    std::vector<Entity> walk;
};

void deform_rig(RunContext& run, const RigRecord& record) {
    World& world = run.world;
    const Entity root = record.entity;
    const bool previewed = run.preview.rig && *run.preview.rig == root;

    std::vector<Entity>& volumes = run.volumes;
    rig_volumes(world, root, volumes, run.walk);
    // Rests have to be in place before the inputs are compared, because the link lengths, the
    // weights and the palette below all start from them.
    capture_rests(world, root, volumes);
    // A settled rig that finds the inputs of its last evaluation would move
    // nothing and skin the same mesh again.
    RigInputs inputs;
    bool settled = false;
    if (auto last = run.runtime.bindings.find(root); last != run.runtime.bindings.end()) {
        // The inputs are moved out and the flag is cleared before anything can return early. A
        // path that stops halfway thus leaves the binding unsettled, and the next frame evaluates
        // it in full; only the skip below and remember() restore both.
        inputs = std::move(last->second.inputs);
        settled = last->second.settled;
        last->second.settled = false;
        const bool same = refresh_inputs(world, record, run.preview, volumes, inputs);
        // Equal inputs alone are not enough: the finished mesh and the cached source must still be
        // there, or there would be nothing to show for the skipped work.
        if (same && settled && record.enabled && run.deformed.meshes.contains(root) &&
            run.runtime.mesh_cache.contains(record.mesh_key)) {
            last->second.inputs = std::move(inputs);
            last->second.settled = true;
            return;
        }
    } else {
        // The result is not needed: without a binding the rig is evaluated in any case. Disabled
        // rigs come this way too, as deform_rigs has removed their bindings.
        refresh_inputs(world, record, run.preview, volumes, inputs);
    }
    const bool moved =
        !(previewed && run.preview.fitting) && keep_link_lengths(world, root, volumes);
    // The palette below reads global matrices, which still show the volumes' old places until this
    // has run.
    if (moved) zuv_scene::propagate_transforms(world);
    if (!record.enabled) return;
    // What this evaluation began from, for the next frame; the volumes it
    // moved make it run once more.
    const auto remember = [&](RigBinding& binding) {
        binding.inputs = std::move(inputs);
        binding.settled = !moved;
    };

    auto cached = run.runtime.mesh_cache.find(record.mesh_key);
    if (cached == run.runtime.mesh_cache.end()) {
        // Dereferenced without a test because rig_records lists only entities with a Model. Rigs
        // with the same key share one cache entry, and a failed build is stored as well.
        auto model = world.get_cloned<Model>(root);
        cached = run.runtime.mesh_cache
                     .emplace(record.mesh_key, build_mesh(record.mesh_key, *model, run.files))
                     .first;
    }
    if (!cached->second) return;
    const CachedMesh& mesh = *cached->second;

    std::vector<SkinVolume> skin_volumes;
    skin_volumes.reserve(volumes.size());
    for (Entity v : volumes) {
        auto volume = world.get_cloned<RigVolume>(v);
        // The rest is copied out before the next line moves the volume away.
        const Mat4 rest = volume->rest.value_or(Mat4::identity());
        skin_volumes.push_back({std::move(*volume), rest});
    }

    // Covers the mesh and, per volume, shape, influence, falloff and rest, but not the current
    // pose, so bending a rig keeps its weights. Order counts as well: weights refer to joints by
    // index, so two swapped volumes must give another fingerprint.
    Hasher bind;
    hash_text(bind, record.mesh_key);
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const SkinVolume& sv = skin_volumes[i];
        hash_entity(bind, volumes[i]);
        hash_text(bind, shape_text(sv.volume.shape));
        bind.u64(static_cast<std::uint64_t>(quantise(sv.volume.influence)));
        bind.u64(static_cast<std::uint64_t>(quantise(sv.volume.falloff)));
        hash_matrix(bind, sv.rest);
    }
    const std::uint64_t bind_fingerprint = bind.finish();

    const Mat4 inv_root = zuv_base::inverse(global_of(world, root));
    std::vector<SkinJoint> palette;
    palette.reserve(volumes.size());
    for (std::size_t i = 0; i < volumes.size(); ++i)
        palette.push_back(SkinJoint::from_matrix(inv_root * global_of(world, volumes[i]) *
                                                 zuv_base::inverse(skin_volumes[i].rest)));

    Hasher pose;
    // Starting from the bind fingerprint makes new weights lead to new skinning even when the
    // palette is the same.
    pose.u64(bind_fingerprint);
    pose.u8(record.preserve_volume ? 1 : 0);
    for (const SkinJoint& j : palette) hash_matrix(pose, j.matrix);
    if (previewed) {
        pose.u8(run.preview.show_weights ? 1 : 0);
        pose.u64(run.preview.selected ? 1 : 0);
        if (run.preview.selected) hash_entity(pose, *run.preview.selected);
    } else {
        // Writes what a previewed rig without weight colours and selection writes, so merely
        // opening or leaving the preview does not skin the mesh again.
        pose.u8(0);
        pose.u64(0);
    }
    const std::uint64_t pose_fingerprint = pose.finish();

    auto found = run.runtime.bindings.find(root);
    // The weights are computed only here. The new binding starts with pose fingerprint 0, so the
    // skinning below follows in practice.
    if (found == run.runtime.bindings.end() || found->second.bind_fingerprint != bind_fingerprint ||
        found->second.mesh_key != record.mesh_key) {
        RigBinding binding{record.mesh_key,
                           volumes,
                           compute_skin_weights(mesh.vertices, skin_volumes),
                           bind_fingerprint,
                           0,
                           {},
                           false};
        found = run.runtime.bindings.insert_or_assign(root, std::move(binding)).first;
    }
    RigBinding& binding = found->second;
    // Comes after a possible replacement of the binding, which would discard the inputs, and
    // before the early return, so that a rig with an unchanged pose can settle as well.
    remember(binding);
    // Reached when the inputs differ in their bits but round to the same pose: the mesh already in
    // Deformed then stays, with its generation.
    if (binding.pose_fingerprint == pose_fingerprint && run.deformed.meshes.contains(root)) return;
    binding.pose_fingerprint = pose_fingerprint;

    DeformedMesh out;
    if (volumes.empty())
        out.vertices = mesh.vertices;
    else
        skin_vertices(mesh.vertices, binding.weights, palette, record.preserve_volume,
                      out.vertices);
    out.parts = mesh.parts;
    if (previewed && run.preview.show_weights)
        out.colors = weight_colours(binding.weights, volumes, run.preview.selected);
    out.generation = ++run.runtime.generation;
    run.deformed.meshes.insert_or_assign(root, std::move(out));
}

// The first clip of that name wins. `*clip` points into the rig's own list, so it is valid only
// while the caller keeps its access to the rig; without a match it is left untouched.
const Rig* find_rig_clip(const Rig* rig, std::string_view name, const RigClip** clip) {
    if (!rig) return nullptr;
    for (const RigClip& c : rig->clips)
        if (c.name == name) {
            *clip = &c;
            return rig;
        }
    return nullptr;
}

}  // namespace

std::string mesh_key(const Model& model) {
    if (!model.mesh_asset.empty()) return model.mesh_asset;
    const auto kind = static_cast<std::size_t>(model.mesh);
    // A value outside the name table, a negative one included since the cast makes it huge, falls
    // back to a fixed name instead of reading past the table.
    const std::string_view name = kind < zuv_gamesys::builtin_mesh_names.size()
                                      ? zuv_gamesys::builtin_mesh_names[kind]
                                      : std::string_view("Pyramid");
    return fmt::format("builtin:{}", name);
}

// A sphere of radius 0.5 gives "Sphere { radius: 0.5 }". fmt prints the shortest text that reads
// back as the same float, so even a change too small for quantise alters the text and leads to new
// weights.
std::string shape_text(const RigShape& shape) {
    if (const auto* s = std::get_if<RigShape::Sphere>(&shape.value))
        return fmt::format("Sphere {{ radius: {} }}", s->radius);
    if (const auto* c = std::get_if<RigShape::Capsule>(&shape.value))
        return fmt::format("Capsule {{ radius: {}, length: {} }}", c->radius, c->length);
    const auto& b = std::get<RigShape::Box>(shape.value);
    return fmt::format("Box {{ size: Vec3({}, {}, {}) }}", b.size.x, b.size.y, b.size.z);
}

void install(zuv_core::App& app) {
    // Both systems return at once without RigRuntime, so it has to be in the world before they can
    // do anything.
    app.world.insert_resource(RigRuntime{});
    app.world.insert_resource(Deformed{});
    app.world.insert_resource(RigPreview{});
    app.stage_systems(zuv_core::Stage::Update)
        .push_back({"animate_rigs", animate_rigs_system, true});
    app.stage_systems(zuv_core::Stage::PostUpdate)
        .push_back({"deform_rigs", deform_rigs_system, false});
}

void stop_rig_clips(World& world) {
    auto runtime = world.get_resource_mut<RigRuntime>();
    if (!runtime) return;
    runtime->playing.clear();
    runtime->autoplay_started = false;
}

void reset_rigs(World& world) {
    if (auto runtime = world.get_resource_mut<RigRuntime>()) {
        const std::uint64_t generation = runtime->generation;
        *runtime = RigRuntime{};
        runtime->generation = generation;
    }
    if (auto deformed = world.get_resource_mut<Deformed>()) deformed->meshes.clear();
}

void deform_rigs(World& world) {
    // Both resources are lent out for the run and put back however it ends,
    // so a failing rig never loses the rig state.
    auto runtime = world.hold<RigRuntime>();
    if (!runtime) return;

    RigPreview preview;
    // Copied, like the resources below, so that no access to either stays open while rigs change
    // the world.
    if (auto p = world.get_resource<RigPreview>()) preview = *p;
    std::optional<zuv_resource::ProjectResources> files;
    if (auto r = world.get_resource<zuv_resource::Resources>()) files = r->resources;

    const std::vector<RigRecord> records = rig_records(world);
    // Makes sure that the hold on the next line finds a resource, since its result is used without
    // a test.
    if (!world.get_resource<Deformed>()) world.insert_resource(Deformed{});
    auto deformed = world.hold<Deformed>();

    std::vector<Entity> enabled;
    for (const RigRecord& r : records)
        if (r.enabled) enabled.push_back(r.entity);
    // Sorted for the binary search in is_enabled.
    std::sort(enabled.begin(), enabled.end());
    const auto is_enabled = [&](Entity e) {
        return std::binary_search(enabled.begin(), enabled.end(), e);
    };
    // The bindings tell which entities may own a mesh, so the meshes must go before the bindings
    // do; the other way round they would stay behind. Despawned entities are caught too, as they
    // no longer have a record.
    for (const auto& [entity, binding] : runtime->bindings)
        if (!is_enabled(entity)) deformed->meshes.erase(entity);
    std::erase_if(runtime->bindings, [&](const auto& entry) { return !is_enabled(entry.first); });

    RunContext run{world, *runtime, *deformed, preview, files, {}, {}};
    for (const RigRecord& record : records) deform_rig(run, record);
}

void deform_rigs_system(zuv_core::App& app) {
    deform_rigs(app.world);
}

void animate_rigs(World& world) {
    double now = 0.0;
    if (auto time = world.get_resource<zuv_core::Time>()) now = time->elapsed;

    // A copy, so that RigRuntime is released before apply_clip starts writing to the world.
    std::vector<std::pair<Entity, PlayingClip>> playing;
    {
        auto runtime = world.get_resource_mut<RigRuntime>();
        if (!runtime) return;
        if (!runtime->autoplay_started) {
            const auto list = autoplay_rigs(world);
            runtime->autoplay_started = true;
            // An autoplay clip replaces whatever was already playing on the same entity and starts
            // at the present time.
            for (const auto& [entity, clip] : list)
                runtime->playing.insert_or_assign(entity, PlayingClip{clip, now});
        }
        playing.assign(runtime->playing.begin(), runtime->playing.end());
    }

    for (const auto& [entity, entry] : playing) {
        float length;
        bool looping;
        {
            auto rig = world.get<Rig>(entity);
            const RigClip* clip = nullptr;
            // An entry whose rig or clip is gone is passed over but stays in the list.
            if (!find_rig_clip(rig ? &*rig : nullptr, entry.clip, &clip)) continue;
            length = clip->length;
            looping = clip->looping;
        }
        // Subtracted in double and only then narrowed, so a long running clock does not make the
        // clip time coarse.
        float t = static_cast<float>(now - entry.start);
        // The lower bound keeps fmod from dividing by zero, which would give a not-a-number.
        const float l = std::fmax(length, 0.001f);
        if (looping) {
            // With a length of 2, an elapsed 5.5 gives 1.5. fmod keeps the sign, so a clock that
            // stands before the start, say at -0.5, is lifted to 1.5 by the next line.
            t = std::fmod(t, l);
            if (t < 0.0f) t = t + l;
        } else {
            // A clip that does not loop stays at its end: it remains in the list, and its last
            // pose is written again on each run until it is stopped or replaced.
            t = std::fmin(t, l);
        }
        apply_clip(world, entity, entry.clip, t);
    }
}

void animate_rigs_system(zuv_core::App& app) {
    animate_rigs(app.world);
}

bool apply_clip(World& world, Entity rig_entity, std::string_view name, float t) {
    RigClip clip;
    {
        auto rig = world.get<Rig>(rig_entity);
        const RigClip* found = nullptr;
        if (!find_rig_clip(rig ? &*rig : nullptr, name, &found)) return false;
        // Copied so that the access to the Rig ends before the transforms are opened for writing.
        clip = *found;
    }
    // Tracks find their volumes by name. One without a matching volume, or without a sample at t,
    // is skipped, and the result is still true because the clip itself exists.
    const auto by_name = volume_name_map(world, rig_volumes(world, rig_entity));
    for (const RigTrack& track : clip.tracks) {
        const auto volume = by_name.find(track.volume);
        if (volume == by_name.end()) continue;
        const auto pose = sample(track, t);
        if (!pose) continue;
        // Replaces translation, rotation and scale together; the global matrices are not touched
        // here.
        if (auto transform = world.get_mut<zuv_scene::Transform>(volume->second))
            *transform = *pose;
    }
    return true;
}

void key_volumes(World& world, Entity rig_entity, std::string_view name, float t) {
    // The poses are collected before the Rig is opened for writing. Volumes lacking a name or a
    // transform are left out.
    std::vector<std::pair<std::string, Transform>> poses;
    for (Entity v : rig_volumes(world, rig_entity)) {
        auto label = world.get_cloned<zuv_scene::Name>(v);
        auto transform = world.get_cloned<zuv_scene::Transform>(v);
        if (label && transform) poses.emplace_back(std::move(label->value), *transform);
    }
    auto rig = world.get_mut<Rig>(rig_entity);
    if (!rig) return;
    for (RigClip& clip : rig->clips) {
        if (clip.name != name) continue;
        for (const auto& [volume, transform] : poses) set_key(clip, volume, t, transform);
        // Stops after the first clip of that name, the same one find_rig_clip would pick for
        // playing.
        return;
    }
}

}  // namespace zuv_rigg
