#include "zuv_editor_core/asset_catalogue.hpp"

#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {

std::span<const AssetCategory> asset_categories() {
    return {};
}
const AssetCategory* asset_category(std::string_view) {
    return nullptr;
}

std::vector<zuv_ecs::Entity> entities_in_hierarchy_order(const zuv_ecs::World& world) {
    std::vector<zuv_ecs::Entity> order;
    for (zuv_ecs::Entity root : zuv_scene::roots(world)) {
        for (zuv_ecs::Entity e : zuv_scene::collect_subtree(world, root)) order.push_back(e);
    }
    return order;
}

std::size_t replace_path_in_json(zuv_json::Value&, std::string_view, std::string_view) {
    return 0;
}
zuv_base::Result<std::string> copy_into_project_unique(const std::filesystem::path&,
                                                       std::string_view, std::string_view,
                                                       const std::filesystem::path&) {
    return zuv_base::fail("copy_into_project_unique is not built yet");
}
std::optional<std::filesystem::path> settings_folder() {
    return std::nullopt;
}
std::optional<std::filesystem::path> circuit_cache_folder() {
    return std::nullopt;
}

}  // namespace zuv_editor
