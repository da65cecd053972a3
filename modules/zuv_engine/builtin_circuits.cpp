/*
 * Holds the constant table of built-in Circuits and compares a project's lock text with it.
 * locked_circuits turns the text into a merged list of ids and their state; lock_id_warnings
 * searches that list for ids the table lacks, and note_off_circuits searches it for table rows
 * that no entry enables. The lock text is parsed afresh on each call, so nothing is cached between
 * them. The one lasting effect is the resource that note_off_circuits leaves in the world.
 */
#include "zuv_engine/builtin_circuits.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zuv_base/text.hpp"
#include "zuv_cinematics/gate.hpp"
#include "zuv_engine/assembly.hpp"
#include "zuv_engine/shader_check.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_multiplayer/settings.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_engine {

namespace {

// The table's rows hold spans into these arrays, so they must live as long as the table does.
constexpr std::array<std::string_view, 1> kSkyKeys{"sky"};
constexpr std::array<std::string_view, 2> kCinematicKeys{"cinematic", "cinematic_shot"};
constexpr std::array<std::string_view, 2> kShaderKeys{"water", "grass"};

// The size is written out: a new row needs a larger count, and a count above the number of rows
// would add a row with an empty id.
const std::array<BuiltinCircuit, 4> kBuiltin{{
    {kSkyCircuitId, "Sky", "the sky: procedural, gradient or space skies and the day cycle",
     kSkyKeys},
    {zuv_cinematics::kCircuitId, "Cinematics", "cinematics: Directors and their shot cameras",
     kCinematicKeys},
    {zuv_multiplayer::kCircuitId,
     "Multiplayer",
     "realtime multiplayer, through the realtime service",
     {}},
    {kShaderCircuitId, "Shaders", "the shaders of water surfaces and grass", kShaderKeys},
}};

}  // namespace

std::span<const BuiltinCircuit> builtin_circuits() {
    return kBuiltin;
}

// The pointer leads into the constant table, so the caller may keep it and must not free it.
const BuiltinCircuit* find_builtin_circuit(std::string_view id) {
    const auto found = std::find_if(kBuiltin.begin(), kBuiltin.end(),
                                    [&](const BuiltinCircuit& c) { return c.id == id; });
    return found == kBuiltin.end() ? nullptr : &*found;
}

std::vector<LockedCircuit> locked_circuits(std::string_view lock_text) {
    std::vector<LockedCircuit> out;
    const auto document = zuv_toml::parse(lock_text);
    if (!document) return out;
    const zuv_toml::Value* circuits = document->find("circuit");
    if (!circuits || !circuits->is_array()) return out;
    for (const zuv_toml::Value& element : circuits->array_if()->items) {
        if (!element.is_table()) continue;
        const zuv_toml::Value* id = element.find("id");
        if (!id || !id->is_string()) continue;
        const zuv_toml::Value* enabled = element.find("enabled");
        // A missing or non-boolean `enabled` counts as on; `enabled = "false"`, a string, leaves
        // the Circuit enabled.
        const bool on = !enabled || !enabled->is_bool() || *enabled->bool_if();
        // Copied, since the parsed document is gone once the function returns.
        const std::string text(*id->string_if());
        auto known = std::find_if(out.begin(), out.end(),
                                  [&](const LockedCircuit& c) { return c.id == text; });
        if (known == out.end()) {
            out.push_back({text, on});
        } else {
            // The modules take the first entry that enables an id.
            known->enabled = known->enabled || on;
        }
    }
    return out;
}

std::vector<std::string> lock_id_warnings(std::string_view lock_text) {
    std::vector<std::string_view> ids;
    for (const BuiltinCircuit& c : kBuiltin) ids.push_back(c.id);
    std::vector<std::string> out;
    for (const LockedCircuit& locked : locked_circuits(lock_text)) {
        if (find_builtin_circuit(locked.id)) continue;
        // The near miss is tried first, so a misspelt id gets one suggestion and only then the
        // full list. Other unknown ids pass in silence.
        if (auto meant = zuv_base::closest_name(locked.id, ids)) {
            out.push_back(fmt::format("circuits.lock: `{}` is not a Circuit id; did you mean `{}`?",
                                      locked.id, *meant));
        } else if (locked.id.starts_with("zuv.") || locked.id.starts_with("zuv_")) {
            out.push_back(
                fmt::format("circuits.lock: `{}` is not a Circuit id; the built-in ones are `{}`",
                            locked.id, fmt::join(ids, "`, `")));
        }
    }
    return out;
}

void note_off_circuits(zuv_ecs::World& world, std::string_view lock_text) {
    const std::vector<LockedCircuit> locked = locked_circuits(lock_text);
    zuv_gamesys::scene_file::OffCircuitKeys off;
    for (const BuiltinCircuit& c : kBuiltin) {
        const bool on = std::any_of(locked.begin(), locked.end(), [&](const LockedCircuit& l) {
            return l.id == c.id && l.enabled;
        });
        if (on) continue;
        // A lock that lists nothing puts the keys of all rows here; the Multiplayer row has none
        // to add.
        for (std::string_view key : c.scene_keys)
            off.keys.push_back({std::string(key), std::string(c.id)});
    }
    world.insert_resource(std::move(off));
}

std::string builtin_circuit_table() {
    std::string out = "| Id | What it runs | Scene keys it reads |\n|---|---|---|\n";
    for (const BuiltinCircuit& c : kBuiltin) {
        // The separator closes one backtick pair and opens the next, so two keys come out as
        // `water`, `grass`.
        const std::string keys = c.scene_keys.empty()
                                     ? std::string("none")
                                     : fmt::format("`{}`", fmt::join(c.scene_keys, "`, `"));
        out += fmt::format("| `{}` | {} | {} |\n", c.id, c.what, keys);
    }
    return out;
}

}  // namespace zuv_engine
