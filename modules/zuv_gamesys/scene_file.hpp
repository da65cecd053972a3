#pragma once
// The scene file document (`.zscene`, and prefab files `.zfab`): a version
// number and the list of entity records, each with its name, place in the
// hierarchy, local transform and the components it carries. parse() and
// to_text() are the only ways in and out of the format.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/record_io.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_json/value.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_gamesys::scene_file {

// The version this build writes, and the newest it reads.
inline constexpr std::uint32_t kSceneFileVersion = 1;
// The largest scene or prefab file read from disk: a scene of a hundred
// thousand entities is well below it, and the parsed document is several
// times the text.
inline constexpr std::uint64_t scene_file_limit = std::uint64_t{256} << 20;

// The keys of an entity record that the format does not define, kept with
// their values exactly as read so that they survive a load and a save.
// Ordered by key (ascending bytes); written back after the defined keys.
struct ExtraData {
    zuv_json::Object values;
    bool operator==(const ExtraData&) const = default;
};
ZUV_TYPE_NAME(ExtraData, "zuv_gamesys::scene_file::ExtraData")

// One entity of the document. Every field is optional in the file.
struct EntityData {
    // Number of this record within its file, used only by `parent` links.
    std::uint32_t id = 0;
    std::string name;
    // The `id` of the parent's record; none for a root.
    std::optional<std::uint32_t> parent;
    // false: switched off. true and none both mean active.
    std::optional<bool> enabled;
    // Features switched off without removing their components.
    std::vector<std::string> disabled;
    zuv_scene::Transform transform;

    std::optional<Camera> camera;
    std::optional<InterfaceAttachment> interface;
    std::optional<Model> model;
    std::optional<Sprite> sprite;
    std::optional<particles::ParticleEmitter> particle_emitter;
    std::optional<fog::FogEmitter> fog_emitter;
    std::optional<Light> light;
    std::optional<Script> script;
    std::optional<physics::Collider> collider;
    std::optional<physics::RigidBody> rigid_body;
    std::optional<physics::PathFollow> path;
    std::optional<terrain::Terrain> terrain;
    std::optional<audio::AudioSource> audio;
    std::optional<post::PostVolume> post_volume;
    std::optional<bridge::Diagram> diagram;
    std::optional<rig::Rig> rig;
    std::optional<rig::RigVolume> rig_volume;
    std::optional<shadow::ShadowCaster> shadow_caster;
    std::optional<shadow::ShadowSettings> shadow_settings;

    std::vector<std::string> tags;
    ExtraData extra;

    // One entity record: an object (no array form), keys in any order; keys
    // outside the format go to `extra`.
    static zuv_base::Result<EntityData> read_json(zuv_json::Reader& in);
    void write_json(zuv_json::Writer& out) const;

    bool operator==(const EntityData&) const = default;
};

// A float that has no JSON form (NaN or an infinity), found in a document
// about to be written.
struct NonFiniteField {
    // Position of the record in `SceneFile::entities`, and its id and name.
    std::size_t entity_index = 0;
    std::uint32_t id = 0;
    std::string name;
    // Path inside the entity record: "light.range", "transform.scale[1]".
    std::string field;
    bool operator==(const NonFiniteField&) const = default;
};

// A key inside a component that the component's record does not read:
// skipped on reading, so that a misspelt key would otherwise do nothing
// without a word.
struct SkippedKey {
    std::size_t entity_index = 0;  // in `SceneFile::entities`
    std::string component;         // the entity key: "light"
    // Where it stood below the component and the key itself: "colour",
    // "shadow.sampels", "clips[0].lenght".
    std::string key;
    // The key of that record it most likely misspells, or none; otherwise
    // the record's keys, in declared order.
    std::optional<std::string> meant;
    std::vector<std::string> known;
    bool operator==(const SkippedKey&) const = default;
};

struct SceneFile {
    // Format version of the document; kept as read, written back as held.
    std::uint32_t version = kSceneFileVersion;
    std::vector<EntityData> entities;

    // Reads a whole document. Reading errors have the message "invalid scene
    // file" with the reader's positioned message as cause; a document newer
    // than this build fails with "scene file version {} is newer than this
    // Zuv ({})".
    static zuv_base::Result<SceneFile> parse(std::string_view text);
    // The same, listing in file order the keys inside components that were
    // skipped (nothing is listed when the reading fails).
    static zuv_base::Result<SceneFile> parse(std::string_view text,
                                             std::vector<SkippedKey>& skipped);

    // The document's text, laid out exactly (two-space indent, no final line
    // break). A NaN or an infinity anywhere in the document would be written
    // as null and refused on reading, so the document is refused instead:
    // "cannot write scene file: entity {id} `{name}`: {field} is not a finite
    // number". Nothing else fails.
    zuv_base::Result<std::string> to_text() const;

    // The first non-finite float in file order, if any (what to_text refuses).
    std::optional<NonFiniteField> find_non_finite() const;

    bool operator==(const SceneFile&) const = default;
};

// The keys of entity records that installed modules read out of ExtraData
// ("sky", "water", "grass"); each module adds its own when installed.
struct ExtraKeys {
    std::vector<std::string> keys;
    // Of the keys whose value is an object of fixed keys, those keys.
    std::vector<std::pair<std::string, std::vector<std::string_view>>> inner;
};
ZUV_TYPE_NAME(ExtraKeys, "zuv_gamesys::scene_file::ExtraKeys")

// The keys of entity records that belong to a Circuit the project leaves
// off, each with the Circuit's id: such a key does nothing, and loading a
// scene that holds one warns once per key. Set by whoever reads the
// project's Circuit lock; none means nothing is known to be off.
struct OffCircuitKeys {
    struct Key {
        std::string key;
        std::string circuit;
    };
    std::vector<Key> keys;
};
ZUV_TYPE_NAME(OffCircuitKeys, "zuv_gamesys::scene_file::OffCircuitKeys")

// Records that an installed module reads `key` out of entity records.
void reads_extra_key(zuv_ecs::World& world, std::string_view key);
// ... whose value is an object of the keys `inner` (views of text that lives
// as long as the program): loading a scene warns about any other key in it
// as it does inside components.
void reads_extra_key(zuv_ecs::World& world, std::string_view key,
                     std::span<const std::string_view> inner);

// The skipped-key reports for the registered objects of `entity`'s extra
// data, in key order.
std::vector<SkippedKey> skipped_extra_keys(const zuv_ecs::World& world, std::size_t entity_index,
                                           const EntityData& entity);

// For a key kept as extra data that neither the format nor an installed
// module reads: the key it most likely misspells, within two edits of it
// ("modle" -> "model"), or none.
std::optional<std::string> likely_entity_key(const zuv_ecs::World& world, std::string_view key);

// One warning line for a skipped key of an entity named `entity_name`, read
// from `file`: "{file}: entity `{name}`, component `{component}`: unknown key
// `{key}` is ignored; did you mean `{meant}`?" (without a likely key, the
// record's keys are listed instead).
std::string skipped_key_warning(std::string_view file, std::string_view entity_name,
                                const SkippedKey& skipped);

// The keys of every component, nested records and tagged unions included,
// as the Markdown table docs/scene-format.md shows; drawn from the records'
// field tables by reading a sample entity that holds every component.
std::string component_key_reference();

// The same two, in the form every record of the format provides
// (record_io.hpp).
zuv_base::Result<void> read_json(zuv_json::Reader& in, EntityData& out);
void write_json(zuv_json::Writer& out, const EntityData& value);

// The `transform` record: an object of translation, rotation (x, y, z, w) and
// scale, every key optional; or an array of those three in order.
zuv_base::Result<void> read_transform(zuv_json::Reader& in, zuv_scene::Transform& out);
void write_transform(zuv_json::Writer& out, const zuv_scene::Transform& value);

}  // namespace zuv_gamesys::scene_file

namespace zuv_gamesys {
using scene_file::EntityData;
using scene_file::ExtraData;
using scene_file::kSceneFileVersion;
using scene_file::scene_file_limit;
using scene_file::SceneFile;
}  // namespace zuv_gamesys
