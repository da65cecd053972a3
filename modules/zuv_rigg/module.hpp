#pragma once
// The "rigg" module: clips played on rig volumes during play
// ("animate_rigs", Update, pausable) and every enabled rigged model deformed
// on the CPU into the renderer's Deformed resource ("deform_rigs",
// PostUpdate, every frame, also while paused so the editor shows bends in
// edit mode).
//
// A rigged model is an entity with a Model and a Rig; its joints are the
// descendants carrying a RigVolume, in subtree order.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_rigg/clip.hpp"
#include "zuv_rigg/deform.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_core {
class App;
}

namespace zuv_rigg {

using MeshPart = zuv_render::draw::DeformedPart;

struct EntityHash {
    std::size_t operator()(Entity e) const {
        const std::uint64_t v = (std::uint64_t{e.generation} << 32) | e.index;
        return std::hash<std::uint64_t>{}(v * 0x9E3779B97F4A7C15ULL);
    }
};

// A source mesh expanded to a plain triangle list (no index list).
struct CachedMesh {
    std::vector<MeshVertex> vertices;
    std::vector<MeshPart> parts;
    Vec3 min{};  // bounds of all positions
    Vec3 max{};
};

// What the link-length rule, the weights and the skinning read of one
// volume: the volume, its transform and matrix, and its parent's.
struct JointInputs {
    Entity entity;
    zuv_gamesys::rig::RigVolume volume;
    std::optional<Transform> transform;
    std::optional<Entity> parent;
    Mat4 global;
    Mat4 parent_global;
    bool parent_is_volume = false;
    std::optional<Mat4> parent_rest;
    bool operator==(const JointInputs&) const = default;
};

// Everything one rig's evaluation reads from the world, as it stood when the
// evaluation began. The evaluation is a function of these alone.
struct RigInputs {
    bool preserve_volume = false;
    std::string mesh_key;
    bool previewed = false;
    bool fitting = false;
    bool show_weights = false;
    std::optional<Entity> selected;
    Mat4 root_global;
    std::vector<JointInputs> joints;
    bool operator==(const RigInputs&) const = default;
};

// Per rigged model: the weights and the fingerprints that decide when the
// weights and the skinning must be done again, and the inputs of its last
// evaluation. A rig that is `settled` (its last evaluation moved no volume)
// and finds the same inputs again would come out the same: it is skipped.
struct RigBinding {
    std::string mesh_key;
    std::vector<Entity> volumes;  // joint order
    std::vector<SkinInfluences> weights;
    std::uint64_t bind_fingerprint = 0;
    std::uint64_t pose_fingerprint = 0;  // 0 while new
    RigInputs inputs;
    bool settled = false;
};

struct PlayingClip {
    std::string clip;
    double start = 0.0;  // Time::elapsed when the clip started
};

// The module's working state; nothing of it is saved.
struct RigRuntime {
    // Mesh key to source mesh; none records a failed load, never retried.
    std::unordered_map<std::string, std::optional<CachedMesh>> mesh_cache;
    std::unordered_map<Entity, RigBinding, EntityHash> bindings;
    std::unordered_map<Entity, PlayingClip, EntityHash> playing;
    // Raised for every Deformed entry written; the entry takes the new value.
    std::uint64_t generation = 0;
    bool autoplay_started = false;
};
ZUV_TYPE_NAME(RigRuntime, "zuv_rigg::RigRuntime")

// What the editor's rig mode tells the runtime; the runtime only reads it.
struct RigPreview {
    std::optional<Entity> rig;       // the rigged model being edited
    std::optional<Entity> selected;  // the selected volume
    bool show_weights = false;       // weight colours on that model's mesh
    bool fitting = false;            // volumes placed freely: no link-length rule
};
ZUV_TYPE_NAME(RigPreview, "zuv_rigg::RigPreview")

// The mesh asset path, or "builtin:" and the built-in mesh's name.
std::string mesh_key(const zuv_gamesys::Model& model);

// A text that changes whenever the shape's kind or a parameter changes.
std::string shape_text(const zuv_gamesys::rig::RigShape& shape);

// Inserts RigRuntime, an empty Deformed and RigPreview, then appends
// "animate_rigs" (Update, pausable) and "deform_rigs" (PostUpdate).
void install(zuv_core::App& app);

// The end of play: every playing clip stops where it stands and autoplay
// starts again with the next play. Bindings and meshes stay, since edit mode
// deforms with them too. Nothing without RigRuntime.
void stop_rig_clips(World& world);

// Before another scene: a fresh RigRuntime (its mesh cache too, so a mesh
// that failed to load is tried again) and no Deformed meshes. The
// generation keeps counting, so no new mesh takes an old mesh's number.
void reset_rigs(World& world);

struct RigModule {
    static constexpr std::string_view name = "rigg";
    static constexpr std::array<std::string_view, 2> prerequisites{"scene", "gamesys"};
    static void install(zuv_core::App& app) { zuv_rigg::install(app); }
};

// Deforms every enabled rigged model whose mesh or pose changed.
void deform_rigs(World& world);
void deform_rigs_system(zuv_core::App& app);

// Starts the autoplay clips once, then poses every playing clip at the
// clip time the world clock gives.
void animate_rigs(World& world);
void animate_rigs_system(zuv_core::App& app);

// Poses the rig's volumes from the named clip at time t; false, with
// nothing changed, when the rig has no such clip.
bool apply_clip(World& world, Entity rig, std::string_view clip, float t);

// Keys the current transforms of all the rig's named volumes into the
// named clip at time t; nothing when the rig has no such clip.
void key_volumes(World& world, Entity rig, std::string_view clip, float t);

}  // namespace zuv_rigg
