/*
 * Holds the state behind the shown interface: which camera owns it, which file that means, and the
 * parsed documents. xui_instances runs ahead of the update and matches the stored instances to the
 * cameras; xui_update, which install registers for after it, asks interface_owner for the path and
 * UiHost::document for the parsed root. Embedded interfaces go through InterfaceLoader instead,
 * which gets its folder from base_folder and reads past the document cache. install has to come
 * before add_class and xui_instances, since both demand the InterfaceRuntime resource.
 */
#include "zuv_xui/runtime/runtime.hpp"

#include <algorithm>
#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_xui/doc/parse.hpp"
#include "zuv_xui/runtime/update.hpp"
#include "zuv_xui/style/check.hpp"

namespace zuv_xui {

using zuv_gamesys::Camera;
using zuv_gamesys::InterfaceAttachment;

void InterfaceRuntime::add_class(World& world, Entity entity, std::string_view id,
                                 std::string_view class_name) {
    auto runtime = world.resource_mut<InterfaceRuntime>();
    // Both subscripts create what is missing, so a class can be added before xui_instances has met
    // the camera. An entry for an entity without Camera and InterfaceAttachment is dropped again
    // at the next pass.
    std::vector<std::string>& list = runtime->instances[entity].classes[std::string(id)];
    if (std::find(list.begin(), list.end(), class_name) == list.end()) {
        list.emplace_back(class_name);
    }
}

void xui_instances(zuv_core::App& app) {
    const std::vector<Entity> cameras = app.world.query<Camera, InterfaceAttachment>();
    auto runtime = app.world.resource_mut<InterfaceRuntime>();
    std::erase_if(runtime->instances, [&](const auto& entry) {
        // The search needs the query's entities in ascending order; out of order, a live camera
        // could be missed and lose its classes.
        return !std::binary_search(cameras.begin(), cameras.end(), entry.first);
    });
    // try_emplace leaves an existing instance alone, so classes added earlier survive.
    for (Entity camera : cameras) runtime->instances.try_emplace(camera);
}

InterfaceOwner interface_owner(const World& world) {
    InterfaceOwner owner;
    owner.camera = zuv_gamesys::find_active_camera(world);
    if (!owner.camera) return owner;
    const Entity camera = *owner.camera;
    // From here on an early return keeps the camera and leaves only the path unset, so hover and
    // press state can still be tied to that camera.
    if (!zuv_scene::is_active(world, camera)) return owner;
    if (zuv_gamesys::feature_disabled(world, camera, "Interface")) return owner;
    auto attachment = world.get<InterfaceAttachment>(camera);
    if (!attachment || attachment->asset.empty()) return owner;
    owner.path = attachment->asset;
    return owner;
}

std::optional<std::string> base_folder(std::optional<std::string_view> interface_path) {
    if (!interface_path) return std::nullopt;
    const std::size_t slash = interface_path->rfind('/');
    // "ui/hud/main.xui" gives "ui/hud" and "main.xui" gives none, while "/main.xui" gives an empty
    // folder, which is not the same as none.
    if (slash == std::string_view::npos) return std::nullopt;
    return std::string(interface_path->substr(0, slash));
}

zuv_base::Result<InterfaceElement> InterfaceLoader::load_interface(std::string_view name) const {
    // The name goes to the project's resources as a resource path, which
    // keeps it inside the project whatever it holds.
    std::string path(name);
    // With the base "ui/hud", "badge.xui" becomes "ui/hud/badge.xui"; "shared/badge.xui" stays as
    // it is.
    if (name.find('/') == std::string_view::npos && base) path = *base + "/" + path;
    auto text = resources.read_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    auto root = parse_document(*text);
    if (!root) return std::unexpected(zuv_base::Error(root.error().text()));
    return std::move(*root);
}

void reset_interfaces(World& world) {
    if (auto runtime = world.get_resource_mut<InterfaceRuntime>()) runtime->instances.clear();
    if (auto requests = world.get_resource_mut<zuv_gamesys::InterfaceRequests>())
        *requests = zuv_gamesys::InterfaceRequests{};
    if (auto host = world.get_resource_mut<runtime::UiHost>()) {
        host->hovered.clear();
        host->pressed.reset();
        host->owner.reset();
    }
}

void install(zuv_core::App& app) {
    app.world.insert_resource(InterfaceRuntime{});
    app.stage_systems(zuv_core::Stage::PreUpdate).push_back({"xui_instances", xui_instances, true});
    app.stage_systems(zuv_core::Stage::PostUpdate).push_back({"xui_update", xui_update, true});
}

}  // namespace zuv_xui

namespace zuv_xui::runtime {

SharedElement UiHost::document(const zuv_resource::ProjectResources& resources,
                               std::string_view path) {
    // Taken before the text is read: if the file is saved in between, the older time is cached and
    // the next call sees a difference and reads again.
    const std::optional<std::filesystem::file_time_type> modified = resources.modified_time(path);
    const std::string key(path);
    // Two unknown times compare equal, so a file without a modification time is read once and then
    // served from here. A cached failure comes back as a null document.
    if (auto cached = documents.find(key);
        cached != documents.end() && cached->second.modified == modified) {
        return cached->second.document;
    }

    SharedElement result;
    std::optional<std::string> failure;
    if (auto text = resources.read_text(path); !text) {
        failure = text.error().text();
    } else if (auto root = parse_document(*text); !root) {
        failure = root.error().text();
    } else {
        // Once per version of the file: a document read again after a save
        // warns again about what is still there.
        for (const DocumentWarning& warning : check_document(*root, *text))
            zuv_base::log_warn(runtime_log_target, "interface {}: {}", path, warning.text());
        result = std::make_shared<const InterfaceElement>(std::move(*root));
    }
    if (failure) {
        std::string message = fmt::format("{}: {}", path, *failure);
        std::string& reported = reported_errors[key];
        // Only the latest message is kept per path: the same failure after another save stays
        // quiet, a different one is logged.
        if (reported != message) {
            zuv_base::log_warn(runtime_log_target, "interface {}", message);
            reported = std::move(message);
        }
    }
    documents[key] = CachedInterface{modified, result};
    return result;
}

}  // namespace zuv_xui::runtime
