/*
 * Turns the JSON that scene entities carry into typed records, and those into the lists a
 * cinematic is started from. extra_value drops entities that are inactive or switch the feature
 * off, and read_record fills the structs. find_directors and find_director_by_name settle which
 * cinematic is meant; shot_cameras then gathers its cameras and build_shots captures their
 * settings, Transform and field of view. The world is only read here, and Shots already built keep
 * their copies when the scene changes later.
 */
#include "zuv_cinematics/records.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "zuv_base/utf8.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_json/loose.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_cinematics {

namespace {

using zuv_json::Value;

// A record type's keys in field order, each with its member.
template <typename R, typename... Members>
std::optional<R> read_record(const Value& value,
                             const std::array<std::string_view, sizeof...(Members)>& keys,
                             Members R::*... members) {
    // Starts from the struct's defaults, so a key absent from an object, or the tail of a short
    // array, keeps them.
    R record;
    std::size_t field = 0;
    bool ok = true;
    // Picks a member by its run-time position: the fold visits the pack in order while index
    // counts up, and just the matching step reads. For a Director with wanted = 2, steps 0 and 1
    // only count and step 2 reads letterbox.
    auto read_nth = [&](std::size_t wanted, const Value& v) {
        std::size_t index = 0;
        bool done = false;
        (
            [&] {
                if (!done && index == wanted) {
                    // Once one read fails, ok stays false and later values are not read.
                    ok = ok && zuv_json::read_loose(v, record.*members);
                    done = true;
                }
                ++index;
            }(),
            ...);
    };
    if (const zuv_json::Object* object = value.if_object()) {
        for (field = 0; field < keys.size(); ++field) {
            if (const Value* member = object->find(keys[field])) read_nth(field, *member);
        }
        return ok ? std::optional<R>(std::move(record)) : std::nullopt;
    }
    if (const Value::Array* array = value.if_array()) {
        // Extra values would have no field to go to, so a longer array is refused. A shorter one
        // is fine: ["Intro", true] sets name and play_on_start and leaves the other five at their
        // defaults.
        if (array->size() > keys.size()) return std::nullopt;
        for (field = 0; field < array->size(); ++field) read_nth(field, (*array)[field]);
        return ok ? std::optional<R>(std::move(record)) : std::nullopt;
    }
    return std::nullopt;
}

// The JSON value under `key` of an active entity that keeps the feature of
// that name switched on.
std::optional<Value> extra_value(const World& world, Entity entity, std::string_view key) {
    if (!zuv_scene::is_active(world, entity)) return std::nullopt;
    if (zuv_gamesys::feature_disabled(world, entity, key)) return std::nullopt;
    auto extra = world.get<zuv_gamesys::scene_file::ExtraData>(entity);
    if (!extra) return std::nullopt;
    const Value* value = extra->values.find(key);
    if (!value) return std::nullopt;
    // Returns a copy, so the caller does not depend on the ExtraData borrowed here.
    return *value;
}

}  // namespace

std::optional<Director> read_director(const Value& value) {
    // The members must stand in the order of kDirectorKeys. A differing count does not compile,
    // but two swapped members of the same type would silently trade values.
    return read_record<Director>(value, kDirectorKeys, &Director::name, &Director::play_on_start,
                                 &Director::letterbox, &Director::skippable, &Director::fade_in,
                                 &Director::fade_out, &Director::loop);
}

std::optional<ShotSettings> read_shot_settings_value(const Value& value) {
    return read_record<ShotSettings>(value, kShotKeys, &ShotSettings::duration,
                                     &ShotSettings::transition, &ShotSettings::blend,
                                     &ShotSettings::look_at, &ShotSettings::zoom_to,
                                     &ShotSettings::caption, &ShotSettings::shake);
}

std::optional<ShotSettings> read_shot_settings(const World& world, Entity entity) {
    const std::optional<Value> value = extra_value(world, entity, "cinematic_shot");
    return value ? read_shot_settings_value(*value) : std::nullopt;
}

std::optional<Director> read_entity_director(const World& world, Entity entity) {
    const std::optional<Value> value = extra_value(world, entity, "cinematic");
    return value ? read_director(*value) : std::nullopt;
}

std::vector<DirectorEntry> find_directors(const World& world) {
    std::vector<DirectorEntry> entries;
    for (Entity entity : world.query<zuv_gamesys::scene_file::ExtraData>()) {
        const std::optional<Director> director = read_entity_director(world, entity);
        if (!director) continue;
        DirectorEntry entry;
        entry.entity = entity;
        // Trimming serves the blank test alone: a name of spaces falls back to the entity's Name,
        // while " Intro " is stored with its spaces.
        if (!zuv_base::trim(director->name).empty()) {
            entry.name = director->name;
        } else if (auto name = world.get<zuv_scene::Name>(entity)) {
            entry.name = name->value;
        }
        entry.play_on_start = director->play_on_start;
        entry.letterbox = director->letterbox;
        entry.skippable = director->skippable;
        entry.fade_in = director->fade_in;
        entry.fade_out = director->fade_out;
        entry.loop = director->loop;
        entries.push_back(std::move(entry));
    }
    return entries;
}

const DirectorEntry* find_director_by_name(const std::vector<DirectorEntry>& entries,
                                           std::string_view name) {
    // Among duplicate names the first entry wins. The result points into entries and is valid only
    // as long as that vector is unchanged.
    for (const DirectorEntry& entry : entries) {
        if (zuv_gamesys::equals_ascii_case_insensitive(entry.name, name)) return &entry;
    }
    return nullptr;
}

std::vector<Entity> shot_cameras(const World& world, Entity director) {
    std::vector<Entity> cameras;
    // The walk does not stop at a nested cinematic, so the shot cameras inside one count for the
    // outer one too.
    for (Entity entity : zuv_scene::collect_subtree(world, director)) {
        if (entity == director) continue;
        if (world.has<zuv_gamesys::Camera>(entity) && read_shot_settings(world, entity))
            cameras.push_back(entity);
    }
    return cameras;
}

std::vector<Shot> build_shots(const World& world, const std::vector<Entity>& cameras) {
    std::vector<Shot> shots;
    for (Entity camera : cameras) {
        Shot shot;
        shot.camera = camera;
        shot.settings = read_shot_settings(world, camera).value_or(ShotSettings{});
        // enter_shot and finish_cinematic write base back, so it has to be taken before the
        // cinematic moves the camera.
        if (auto transform = world.get<zuv_scene::Transform>(camera)) shot.base = *transform;
        if (auto component = world.get<zuv_gamesys::Camera>(camera)) {
            if (const auto* perspective =
                    std::get_if<zuv_gamesys::PerspectiveProjection>(&component->projection.value)) {
                // Stays false for other projections, which finish_cinematic then leaves alone.
                shot.has_perspective = true;
                shot.base_fov = perspective->fov_y;
            }
        }
        if (auto path = world.get<zuv_gamesys::physics::PathFollow>(camera))
            shot.follows_path = path->points.size() > 1;
        shots.push_back(std::move(shot));
    }
    return shots;
}

}  // namespace zuv_cinematics
