#pragma once
// The interface runtime: the module "xui" that shows a camera's `.xui`
// interface while a game runs. Two systems, both skipped while paused:
// `xui_instances` (PreUpdate) keeps one InterfaceInstance per camera that
// carries an interface, and `xui_update` (PostUpdate, update.hpp) shows the
// active camera's interface.
//
// The runtime draws only where the world holds a UiScreen: the player
// inserts one every frame; the editor inserts none and draws interfaces
// over its game view itself.
//
// Interface files that cannot be read or parsed are logged as warnings
// with the target "zuv_xui::runtime", once per distinct message and path.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_core/app.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_xui/doc/element.hpp"
#include "zuv_xui/paint/fonts.hpp"
#include "zuv_xui/style/layout.hpp"

namespace zuv_xui {

using zuv_ecs::Entity;
using zuv_ecs::World;

inline constexpr std::string_view runtime_log_target = "zuv_xui::runtime";

// A box's path as the layout gives it: child indices from the root.
using BoxPath = std::vector<std::size_t>;

// One camera's interface state that outlives a frame.
struct InterfaceInstance {
    // Element id -> class names added by button logic, in insertion order
    // and without duplicates. They reach the style lookups as the element's
    // extra classes.
    std::unordered_map<std::string, std::vector<std::string>> classes;
};

struct InterfaceRuntime {
    std::map<Entity, InterfaceInstance> instances;

    // Adds `class_name` to the id's classes of the entity's instance (made
    // when missing) unless already there. Fatal "missing resource
    // zuv_xui::InterfaceRuntime" without the resource.
    static void add_class(World& world, Entity entity, std::string_view id,
                          std::string_view class_name);
};
ZUV_TYPE_NAME(InterfaceRuntime, "zuv_xui::InterfaceRuntime")

// Keeps one instance for every entity with both a Camera and an
// InterfaceAttachment, active or not, and drops the others' instances.
void xui_instances(zuv_core::App& app);

// The camera whose interface is shown, and the interface's path when it is
// shown: the active camera owns the interface whenever it exists; its
// interface shows only while it is active, its feature "Interface" is on and
// its attachment names a file.
struct InterfaceOwner {
    std::optional<Entity> camera;
    std::optional<std::string> path;
};
InterfaceOwner interface_owner(const World& world);

// The folder embedded interfaces are resolved against: the path up to its
// last "/", none when it has no "/".
std::optional<std::string> base_folder(std::optional<std::string_view> interface_path);

// The layout's loader of embedded interfaces ("xui" elements). A name with a
// "/" is taken as written, any other is looked up beside the shown
// interface. Every call reads and parses the file again.
struct InterfaceLoader {
    zuv_resource::ProjectResources resources;
    std::optional<std::string> base;

    zuv_base::Result<InterfaceElement> load_interface(std::string_view name) const;
};

// Drops every camera's instance (the classes button logic added), the
// interface changes scripts asked for (InterfaceRequests) and the screen's
// hover, press and owner; the fonts and the file caches stay, since they
// follow the files rather than the play. The end of play and the reset
// before another scene.
void reset_interfaces(World& world);

// Inserts an empty InterfaceRuntime and registers `xui_instances`
// (PreUpdate) and `xui_update` (PostUpdate), both pausable. The UiHost is
// made by the first update that has something to draw on.
void install(zuv_core::App& app);

struct XuiModule {
    static constexpr std::string_view name = "xui";
    static constexpr std::array<std::string_view, 4> prerequisites{"resource", "scene", "gamesys",
                                                                   "script"};
    static void install(zuv_core::App& app) { zuv_xui::install(app); }
};

}  // namespace zuv_xui

namespace zuv_xui::runtime {

// One entry of the document cache.
struct CachedInterface {
    // The file's modification time when it was read; none when unknown.
    std::optional<std::filesystem::file_time_type> modified;
    // The parsed root, or none when reading or parsing failed.
    SharedElement document;
};

// The state of the interface on screen, made by the first `xui_update` that
// finds a UiScreen and the project's Resources, and kept for the world's
// life.
struct UiHost {
    // The one font system the layout measures with, the drawing lays text
    // out with and the atlas copy follows.
    std::unique_ptr<Fonts> fonts = std::make_unique<Fonts>(2048);
    // Every box under the pointer at the last update.
    std::vector<BoxPath> hovered;
    // Paths compared by the last drawn frame's hover test: about one per
    // box however many are hovered (kept for the tests of that cost).
    std::uint64_t hover_comparisons = 0;
    // The button the left mouse button went down on, while the press lasts.
    std::optional<BoxPath> pressed;
    // The copy of the glyph atlas: one f32 coverage per texel, row by row.
    std::vector<float> atlas_pixels;
    std::uint64_t atlas_width = 0;
    std::uint64_t atlas_height = 0;
    // Raised by one whenever the copy changes.
    std::uint64_t atlas_version = 0;
    std::unordered_map<std::string, CachedInterface> documents;
    // Image path -> width and height in pixels, measured once per path
    // (0 x 0 for an image that cannot be read).
    std::unordered_map<std::string, zuv_base::Vec2> image_sizes;
    // Interface path -> the text of the last load error logged for it.
    std::unordered_map<std::string, std::string> reported_errors;
    // "path|id" of the element ids scripts changed that the shown document
    // does not hold, each logged once.
    std::set<std::string> reported_ids;
    // The camera the hover and press state belong to.
    std::optional<Entity> owner;

    // The atlas as last published, shared by every frame until the copy
    // changes again.
    std::shared_ptr<const UiAtlas> published_atlas;

    // The parsed document at `path`, read again only when the file's
    // modification time differs from the cached one (hot reload). A failure
    // is logged once per distinct message and cached as none.
    SharedElement document(const zuv_resource::ProjectResources& resources, std::string_view path);
};
ZUV_TYPE_NAME(UiHost, "zuv_xui::runtime::UiHost")

}  // namespace zuv_xui::runtime
