#pragma once
// The "gamedata" module: keeps the tables of "game.zdata" in the World as
// the GameData resource. Installing it loads them; the editor's Play and the
// player's set-up call reload() so a run starts with the file as it is then.
// A failed load is logged (error level, target "zuv_gamedata") and never
// stops anything. The module registers no systems.

#include <array>
#include <string_view>

#include "zuv_core/app.hpp"
#include "zuv_gamedata/tables.hpp"

namespace zuv_gamedata {

// Loads the tables through the World's Resources and inserts them as
// GameData, replacing any held before. Without Resources, or when the load
// fails, the empty tables (version 0) are inserted.
void install(zuv_core::App& app);

// Loads the tables again and replaces GameData when that succeeds. A failed
// load keeps the current tables; without Resources nothing happens. A
// caller's GameData borrow must have ended (the World's borrow rules).
void reload(zuv_core::App& app);
void reload(zuv_ecs::World& world);

struct GameDataModule {
    static constexpr std::string_view name = "gamedata";
    static constexpr std::array<std::string_view, 1> prerequisites{"resource"};
    static void install(zuv_core::App& app) { zuv_gamedata::install(app); }
};

}  // namespace zuv_gamedata
