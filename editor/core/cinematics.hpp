#pragma once
// The editor's side of the cinematics Circuit: a cinematic is an entity
// whose kept scene keys hold "cinematic", and its shots are camera entities
// below it holding "cinematic_shot". These list the scene's cinematics, add
// a shot framed like the editor's view, build a new record from the
// Circuit's component definition, and queue play, skip and stop requests
// for the running game. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_ecs/world.hpp"
#include "zuv_json/value.hpp"

namespace zuv_editor {

class EditorState;

using zuv_ecs::Entity;
using zuv_ecs::World;

// The Circuit whose component definitions give cinematic records.
inline constexpr std::string_view kCinematicsCircuit = "zuv.cinematics";

namespace cinematic {

struct CinematicDirectorEntry {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    std::string name;
    bool operator==(const CinematicDirectorEntry&) const = default;
};

// The entity as a list entry: named by a non-blank "name" text of its
// "cinematic" value (kept untrimmed), else by its Name; none when its kept
// keys lack "cinematic".
std::optional<CinematicDirectorEntry> director_entry(const World& world, Entity entity);

}  // namespace cinematic

struct CinematicEntry {
    Entity entity;
    std::string name;
    bool operator==(const CinematicEntry&) const = default;
};

struct Cinematics {
    // Every cinematic of the scene, by lower-cased name (bytes compared),
    // equal names in entity order.
    static std::vector<CinematicEntry> list(const World& world);
    // Adds "Shot N" under the cinematic, framed like the editor's view and
    // inactive as a camera, and selects it.
    static Entity add_shot_from_view(EditorState& state, Entity cinematic);
    // The initial record of a kept key: every field of the cinematics
    // Circuit's component of that id with its default; empty when the
    // Circuit is not installed and enabled or has no such component.
    static zuv_json::Object new_record(const EditorState& state, std::string_view key);
};

}  // namespace zuv_editor
