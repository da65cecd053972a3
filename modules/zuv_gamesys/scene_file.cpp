/*
 * Turns scene documents into text and back, and finds keys that nothing reads. Parsing runs the
 * document record over the text; it descends into the entity record and from there into the
 * components' read_json. An unknown key of an entity is kept in its `extra` values, while one
 * inside a component can be collected by a KeyWatch. Modules that read extra keys announce them
 * with reads_extra_key, and skipped_extra_keys and likely_entity_key consult that list in the
 * world, so announcing has to come first. Writing uses the same records and fails when a float is
 * not finite.
 */
#include "zuv_gamesys/scene_file.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zuv_base/fatal.hpp"
#include "zuv_base/text.hpp"

#include "zuv_json/json.hpp"

namespace zuv_gamesys::scene_file {

namespace {

using zuv_json::Reader;
using zuv_json::Record;
using zuv_json::Writer;
using zuv_scene::Transform;

// No field is required: a transform giving only its translation keeps the default rotation and
// scale of Transform.
const Record<Transform>& transform_record() {
    static const auto record = Record<Transform>("`transform`")
                                   .field("translation", &Transform::translation)
                                   .field("rotation", &Transform::rotation)
                                   .field("scale", &Transform::scale);
    return record;
}

// A component key: null and an absent key both mean "no component"; the
// writer emits the key only when the component is present.
template <typename T>
concept SceneRecord = requires(Reader& in, Writer& out, T& value) {
    { read_json(in, value) } -> std::same_as<zuv_base::Result<void>>;
    // std::as_const makes the check demand a write_json that takes a const record; one taking a
    // mutable reference would not satisfy the concept.
    write_json(out, std::as_const(value));
};

template <typename T>
void add_component(Record<EntityData>& record, std::string_view key,
                   std::optional<T> EntityData::*member) {
    // A component lacking the pair, or whose pair is not visible here, stops the build with this
    // sentence instead of an error from deep inside the record templates.
    static_assert(SceneRecord<T>, "every component record provides read_json / write_json");
    record.field(key, member);
}

// Describes the entity's keys, which are written in the order of these calls. The transform passes
// its read and write functions explicitly, because Transform belongs to zuv_scene and
// argument-dependent lookup would not search this namespace for them.
Record<EntityData> make_entity_record() {
    Record<EntityData> record("an entity record");
    record.object_only()
        .field("id", &EntityData::id)
        .field("name", &EntityData::name)
        .field("parent", &EntityData::parent)
        .field("enabled", &EntityData::enabled)
        .field("disabled", &EntityData::disabled)
        .omit_empty()
        .field("transform", &EntityData::transform, read_transform, write_transform);
    // A component added to this list also needs a line in every_component(); otherwise the sample
    // entity lacks it and component_key_reference() prints no row for it.
    add_component(record, "camera", &EntityData::camera);
    add_component(record, "interface", &EntityData::interface);
    add_component(record, "model", &EntityData::model);
    add_component(record, "sprite", &EntityData::sprite);
    add_component(record, "particle_emitter", &EntityData::particle_emitter);
    add_component(record, "fog_emitter", &EntityData::fog_emitter);
    add_component(record, "light", &EntityData::light);
    add_component(record, "script", &EntityData::script);
    add_component(record, "collider", &EntityData::collider);
    add_component(record, "rigid_body", &EntityData::rigid_body);
    add_component(record, "path", &EntityData::path);
    add_component(record, "terrain", &EntityData::terrain);
    add_component(record, "audio", &EntityData::audio);
    add_component(record, "post_volume", &EntityData::post_volume);
    add_component(record, "diagram", &EntityData::diagram);
    add_component(record, "rig", &EntityData::rig);
    add_component(record, "rig_volume", &EntityData::rig_volume);
    add_component(record, "shadow_caster", &EntityData::shadow_caster);
    add_component(record, "shadow_settings", &EntityData::shadow_settings);
    record.field("tags", &EntityData::tags).omit_empty();
    // Keys outside the format are kept with their values; of a key given
    // twice the later value stays. They are written back after `tags`, in
    // ascending key order (the order the Object keeps).
    record.on_unknown(
        [](EntityData& out, std::string_view key, Reader& in) -> zuv_base::Result<void> {
            // The key is copied before the value is read, so nothing depends on the view staying
            // valid while the reader moves on.
            std::string kept(key);
            auto value = in.read_value();
            if (!value) return std::unexpected(std::move(value.error()));
            out.extra.values.insert(std::move(kept), std::move(*value));
            return {};
        },
        [](Writer& out, const EntityData& entity) {
            for (const auto& [key, value] : entity.extra.values) {
                out.key(key);
                out.value(value);
            }
        });
    return record;
}

// The table needs several statements to build, hence the separate maker function; the static keeps
// the one finished copy. Besides reading and writing, likely_entity_key() takes the list of known
// keys from it.
const Record<EntityData>& entity_record() {
    static const Record<EntityData> record = make_entity_record();
    return record;
}

// Both keys are required, so an empty object is an error and not an empty scene.
const Record<SceneFile>& document_record() {
    static const auto record = Record<SceneFile>("a scene document")
                                   .field("version", &SceneFile::version)
                                   .required()
                                   .field("entities", &SceneFile::entities)
                                   .required();
    return record;
}

// Writes the whole document; the writer remembers the first non-finite
// float it had to write as null.
Writer write_document(const SceneFile& document) {
    Writer out;
    document_record().write(out, document);
    return out;
}

// Translates the writer's path into terms a user can find. For entities[3].transform.scale it
// gives index 3, that entity's id and name, and the field text `transform.scale`. None when the
// writer met no such float.
std::optional<NonFiniteField> non_finite_of(const SceneFile& document, const Writer& out) {
    const auto& path = out.non_finite();
    if (!path) return std::nullopt;
    // The path reads entities[i].<field...>: every float of the document
    // lives inside an entity record.
    NonFiniteField found;
    const auto& segments = path->segments;
    // Segment 0 is the list's key and segment 1 the index; get_if yields null when segment 1 is a
    // key instead, and the index then keeps its default.
    if (segments.size() >= 2) {
        if (const auto* index = std::get_if<std::size_t>(&segments[1])) {
            found.entity_index = *index;
        }
    }
    // The bound check covers a path without an index in a document that has no entities: id and
    // name then stay at their defaults.
    if (found.entity_index < document.entities.size()) {
        found.id = document.entities[found.entity_index].id;
        found.name = document.entities[found.entity_index].name;
    }
    zuv_json::Path field;
    if (segments.size() > 2) field.segments.assign(segments.begin() + 2, segments.end());
    found.field = field.text();
    return found;
}

}  // namespace

// Not in the anonymous namespace, as the header declares it; make_entity_record() hands this
// function and write_transform to the record by name.
zuv_base::Result<void> read_transform(Reader& in, Transform& out) {
    return transform_record().read(in, out);
}
void write_transform(Writer& out, const Transform& value) {
    transform_record().write(out, value);
}

zuv_base::Result<void> read_json(Reader& in, EntityData& out) {
    return entity_record().read(in, out);
}
void write_json(Writer& out, const EntityData& value) {
    entity_record().write(out, value);
}

// Returns a fresh entity instead of filling one. It uses the record directly because inside the
// class the name read_json finds this member and hides the free function.
zuv_base::Result<EntityData> EntityData::read_json(Reader& in) {
    EntityData entity;
    if (auto r = entity_record().read(in, entity); !r) return std::unexpected(std::move(r.error()));
    return entity;
}

void EntityData::write_json(Writer& out) const {
    entity_record().write(out, *this);
}

// Announces a top-level entity key that some module reads out of `extra`. The resource is created
// on first use, so no set-up is needed, and announcing the same key again changes nothing.
void reads_extra_key(zuv_ecs::World& world, std::string_view key) {
    if (!world.get_resource<ExtraKeys>()) world.insert_resource(ExtraKeys{});
    auto known = world.get_resource_mut<ExtraKeys>();
    if (std::find(known->keys.begin(), known->keys.end(), key) == known->keys.end())
        known->keys.emplace_back(key);
}

// Also announces which keys are read inside the object under `key`; only keys announced this way
// are checked by skipped_extra_keys().
void reads_extra_key(zuv_ecs::World& world, std::string_view key,
                     std::span<const std::string_view> inner) {
    reads_extra_key(world, key);
    auto known = world.get_resource_mut<ExtraKeys>();
    // The first inner list for a key stands: after {"speed"} has been announced for a key, a later
    // {"range"} for the same key is ignored, not merged.
    for (const auto& [k, keys] : known->inner) {
        if (k == key) return;
    }
    // The key is copied, but the inner names are stored as views. Their characters must outlive
    // the resource, as string literals do.
    known->inner.emplace_back(std::string(key),
                              std::vector<std::string_view>(inner.begin(), inner.end()));
}

// Looks through one entity's extra values for members that nobody announced. Only the direct
// members of an object are compared, not deeper levels. The caller supplies the index, which is
// just copied into the results.
std::vector<SkippedKey> skipped_extra_keys(const zuv_ecs::World& world, std::size_t entity_index,
                                           const EntityData& entity) {
    std::vector<SkippedKey> out;
    auto extra = world.get_resource<ExtraKeys>();
    if (!extra) return out;
    for (const auto& [key, value] : entity.extra.values) {
        const zuv_json::Object* object = value.if_object();
        // A number, string or list under an extra key has no member names to compare, so it is
        // passed over silently.
        if (!object) continue;
        const auto found = std::find_if(extra->inner.begin(), extra->inner.end(),
                                        [&](const auto& entry) { return entry.first == key; });
        // The key has no inner list, so there is nothing to judge its members by and no warning is
        // due.
        if (found == extra->inner.end()) continue;
        const std::vector<std::string_view>& known = found->second;
        for (const zuv_json::Member& member : object->members()) {
            if (std::find(known.begin(), known.end(), member.first) != known.end()) continue;
            SkippedKey skipped;
            skipped.entity_index = entity_index;
            skipped.component = key;
            skipped.key = member.first;
            // Either `meant` gets the nearest name or `known` gets the full list, not both;
            // skipped_key_warning() words its ending by which one is filled.
            if (auto meant = zuv_base::closest_name(member.first, known)) {
                skipped.meant = std::string(*meant);
            } else {
                for (std::string_view k : known) skipped.known.emplace_back(k);
            }
            out.push_back(std::move(skipped));
        }
    }
    return out;
}

// Suggests an entity-level key for a misspelt one, choosing among the format's own keys and those
// announced by modules. None when no name is close enough.
std::optional<std::string> likely_entity_key(const zuv_ecs::World& world, std::string_view key) {
    std::vector<std::string_view> known;
    for (std::string_view k : entity_record().keys()) known.push_back(k);
    auto extra = world.get_resource<ExtraKeys>();
    if (extra) known.insert(known.end(), extra->keys.begin(), extra->keys.end());
    const auto closest = zuv_base::closest_name(key, known);
    if (!closest) return std::nullopt;
    // The candidates are views into the record and the world's resource; the answer is copied so
    // that it can outlive both.
    return std::string(*closest);
}

namespace {

// Shared by both parse overloads and the key reference. A null `watch` means that skipped keys are
// not collected.
zuv_base::Result<SceneFile> parse_watched(std::string_view text, zuv_json::KeyWatch* watch) {
    zuv_json::TextReader in(text);
    in.set_key_watch(watch);
    SceneFile document;
    auto read = document_record().read(in, document);
    // finish() runs only after a successful read and can still fail the document; `read` carries
    // whichever error came up to the common handling below.
    if (read) read = in.finish();
    if (!read) {
        zuv_base::Error error = std::move(read.error());
        // The reader's message alone reads like a syntax error; say plainly
        // that there is nothing in the file.
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
            error = zuv_base::Error(error.message() + " (the file is empty)");
        return std::unexpected(std::move(error).with_context("invalid scene file"));
    }
    // Compared only once the whole document has been read: a newer document
    // that also breaks a reading rule reports the reading error.
    if (document.version > kSceneFileVersion) {
        return zuv_base::fail("scene file version {} is newer than this Zuv ({})", document.version,
                              kSceneFileVersion);
    }
    return document;
}

// Below entities[i].<component>: the rest of the path, with the key.
std::string key_below_component(const zuv_json::Path& path, std::string_view key) {
    zuv_json::Path below;
    // The first three segments are the list's key, the index and the component. For
    // entities[0].rig.clips[2] and the key `lenght`, what remains is `clips[2].lenght`; directly
    // under the component it is the key alone.
    if (path.segments.size() > 3)
        below.segments.assign(path.segments.begin() + 3, path.segments.end());
    below.segments.emplace_back(std::string(key));
    return below.text();
}

}  // namespace

zuv_base::Result<SceneFile> SceneFile::parse(std::string_view text) {
    return parse_watched(text, nullptr);
}

// Appends to `skipped` without clearing it, so a caller may gather several files in one list. When
// parsing fails the list is left untouched, even if the watch had already collected keys.
zuv_base::Result<SceneFile> SceneFile::parse(std::string_view text,
                                             std::vector<SkippedKey>& skipped) {
    zuv_json::KeyWatch watch;
    auto document = parse_watched(text, &watch);
    if (!document) return document;
    for (const auto& one : watch.skipped) {
        // Only keys inside a component: entities[i].<component>...; the
        // entity record itself keeps unknown keys as extra data.
        const auto& segments = one.path.segments;
        if (segments.size() < 3) continue;
        const auto* index = std::get_if<std::size_t>(&segments[1]);
        const auto* component = std::get_if<std::string>(&segments[2]);
        // Ensures that the path has the shape entities[i].<component> before either pointer is
        // followed.
        if (!index || !component) continue;
        SkippedKey found;
        found.entity_index = *index;
        found.component = *component;
        found.key = key_below_component(one.path, one.key);
        // The comparison uses the bare key, not the path stored in found.key. So `key` may read
        // `clips[2].lenght` while `meant` is simply `length`.
        if (auto meant = zuv_base::closest_name(one.key, one.known)) {
            found.meant = std::string(*meant);
        } else {
            for (std::string_view k : one.known) found.known.emplace_back(k);
        }
        skipped.push_back(std::move(found));
    }
    return document;
}

// Builds one line without a line break. With `meant` set to `length` it ends in "; did you mean
// `length`?"; with neither a suggestion nor known keys it stops after "is ignored".
std::string skipped_key_warning(std::string_view file, std::string_view entity_name,
                                const SkippedKey& skipped) {
    std::string line = fmt::format("{}: entity `{}`, component `{}`: unknown key `{}` is ignored",
                                   file, entity_name, skipped.component, skipped.key);
    if (skipped.meant) {
        line += fmt::format("; did you mean `{}`?", *skipped.meant);
    } else if (!skipped.known.empty()) {
        // The separator closes one backtick pair and opens the next, so time and scale come out as
        // `time`, `scale`, each in its own quotes.
        line += fmt::format(" (it reads `{}`)", fmt::join(skipped.known, "`, `"));
    }
    return line;
}

namespace {

// An entity holding every component at its defaults, with one element in
// each list of records so that the records inside lists are read too.
EntityData every_component() {
    EntityData entity;
    entity.camera.emplace();
    entity.interface.emplace();
    entity.model.emplace();
    entity.sprite.emplace();
    entity.particle_emitter.emplace();
    entity.fog_emitter.emplace();
    entity.light.emplace();
    entity.script.emplace();
    entity.collider.emplace();
    entity.rigid_body.emplace();
    entity.path.emplace();
    entity.terrain.emplace();
    entity.audio.emplace();
    entity.post_volume.emplace();
    entity.diagram.emplace();
    rig::RigClip clip;
    // One track with one key. With an empty list here, no track or key record would be read back,
    // and both would be missing from the reference.
    clip.tracks.emplace_back().keys.emplace_back();
    entity.rig.emplace().clips.push_back(clip);
    // Relies on the line above having created the rig: entity.rig is dereferenced without a check.
    entity.rig->poses.emplace_back().volumes.emplace_back();
    entity.rig_volume.emplace();
    entity.shadow_caster.emplace();
    entity.shadow_settings.emplace();
    return entity;
}

// entities[0].rig.clips[0].tracks -> rig.clips[].tracks
std::string reference_path(const zuv_json::Path& path) {
    std::string text;
    // Starts at 2 to drop the list's key and the entity index. An index becomes "[]" with no dot
    // before it, so all elements of a list share one name.
    for (std::size_t i = 2; i < path.segments.size(); ++i) {
        if (const auto* key = std::get_if<std::string>(&path.segments[i])) {
            if (!text.empty()) text += '.';
            text += *key;
        } else {
            text += "[]";
        }
    }
    return text;
}

// An empty list would give a bare pair of backticks, which is why the tagged-union branch of
// component_key_reference() tests for empty fields first.
std::string key_list(std::span<const std::string_view> keys) {
    return fmt::format("`{}`", fmt::join(keys, "`, `"));
}

}  // namespace

// Produces the Markdown table from the readers themselves: a sample entity is written out, read
// back with a watch that notes the records visited, and turned into rows. The table therefore
// follows the records without being kept by hand.
std::string component_key_reference() {
    SceneFile sample;
    sample.entities.push_back(every_component());
    auto text = sample.to_text();
    // The sample is built in this code and not from user input, so a failure to write it or read
    // it back is a programming error and ends the program.
    if (!text) zuv_base::fatal("the sample entity does not write: {}", text.error().message());
    zuv_json::KeyWatch watch;
    // Must be set before parsing, since the watch is filled while the document is read.
    watch.list_records = true;
    if (auto read = parse_watched(*text, &watch); !read)
        zuv_base::fatal("the sample entity does not read back: {}", read.error().message());
    std::string out = "| Key | Keys inside |\n|---|---|\n";
    // Path of the tagged union last listed. It points into watch.seen, which the loop does not
    // modify, so the pointer stays valid.
    const zuv_json::Path* union_path = nullptr;
    for (const auto& seen : watch.seen) {
        if (seen.path.segments.size() < 3) continue;  // the document and the entity
        // A tagged union's row lists its alternatives' keys already.
        if (seen.tag.empty() && union_path && *union_path == seen.path) continue;
        // An ordinary record clears the memory, so a later record is dropped only while it still
        // belongs to the union listed just before. For rig_volume.shape, the chosen Sphere's own
        // entry at the same path is left out.
        union_path = seen.tag.empty() ? nullptr : &seen.path;
        std::string keys;
        if (seen.tag.empty()) {
            keys = key_list(seen.keys);
        } else {
            keys = fmt::format("`{}`: one of", seen.tag);
            // The semicolon goes before every alternative but the first: `shape`: one of
            // `"Sphere"` (`radius`); `"Capsule"` (`radius`, `length`); and so on.
            for (std::size_t i = 0; i < seen.alternatives.size(); ++i) {
                const auto& [name, fields] = seen.alternatives[i];
                keys +=
                    fmt::format("{} `\"{}\"` ({})", i == 0 ? "" : ";", name,
                                fields.empty() ? std::string("no other key") : key_list(fields));
            }
        }
        out += fmt::format("| `{}` | {} |\n", reference_path(seen.path), keys);
    }
    return out;
}

// Writes everything first and checks afterwards, since the writer notes a bad float while writing.
// The text, with null in that float's place, is then discarded in favour of an error naming the
// first one; saving it would have lost the value silently.
zuv_base::Result<std::string> SceneFile::to_text() const {
    Writer out = write_document(*this);
    if (auto bad = non_finite_of(*this, out)) {
        return std::unexpected(zuv_base::Error::msg("entity {} `{}`: {} is not a finite number",
                                                    bad->id, bad->name, bad->field)
                                   .with_context("cannot write scene file"));
    }
    return std::move(out).take();
}

// Serializes the whole document just to look at the writer's note, so it costs about as much as
// to_text(). Both use the same test: none here means to_text() will not refuse the document.
std::optional<NonFiniteField> SceneFile::find_non_finite() const {
    return non_finite_of(*this, write_document(*this));
}

}  // namespace zuv_gamesys::scene_file
