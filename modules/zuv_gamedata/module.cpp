/*
 * Loads the game tables into the World, at installation and again on reload. Both paths first take
 * a copy of the resources and then load from it through one logging helper; they differ in what
 * follows a failure, where install inserts default tables and reload leaves the World as it was.
 */
#include "zuv_gamedata/module.hpp"

#include <optional>
#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_gamedata {

namespace {

constexpr std::string_view log_target = "zuv_gamedata";

// A copy of the project's resources, the borrow released before any file is
// touched; none when the World holds no Resources.
std::optional<zuv_resource::ProjectResources> project_files(const zuv_ecs::World& world) {
    auto held = world.get_resource<zuv_resource::Resources>();
    if (!held) return std::nullopt;
    return held->resources;
}

std::optional<GameData> load_logged(const zuv_resource::ProjectResources& files) {
    auto data = GameData::load(files);
    if (!data) {
        zuv_base::log_error(log_target, "{}", data.error().text());
        return std::nullopt;
    }
    // Moving out of the Result hands the parsed vectors over; returning *data would copy them.
    return std::move(*data);
}

}  // namespace

void install(zuv_core::App& app) {
    GameData tables;
    if (auto files = project_files(app.world)) {
        if (auto loaded = load_logged(*files)) tables = std::move(*loaded);
    }
    app.world.insert_resource(std::move(tables));
}

void reload(zuv_ecs::World& world) {
    auto files = project_files(world);
    if (!files) return;
    if (auto loaded = load_logged(*files)) world.insert_resource(std::move(*loaded));
}

void reload(zuv_core::App& app) {
    reload(app.world);
}

}  // namespace zuv_gamedata
