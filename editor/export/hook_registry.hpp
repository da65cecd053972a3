#pragma once
// The export platforms this editor knows: its built-in platforms, then the
// Hooks found next to the editor and per user, a Hook replacing the
// built-in entry of its id in place. One process-wide list, built on first
// use and swapped whole on reload, so a list handed out stays valid.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_circuit/hook_install.hpp"
#include "zuv_hook/schema.hpp"

namespace zuv_editor {

enum class HookGroup : std::uint8_t { Desktop, Web, Mobile, Console };
// Open: this editor exports it; Request: the platform holder's approval is
// needed; Planned: not available yet.
enum class HookAccess : std::uint8_t { Open, Request, Planned };

struct HookEntry {
    std::string id{};
    std::string name{};
    std::string icon{};
    HookGroup group = HookGroup::Console;
    HookAccess access = HookAccess::Planned;
    std::string summary{};
    std::optional<std::string> request_url{};
    std::optional<std::string> request_label{};
    std::vector<std::string> requirements{};
    std::optional<std::string> version{};
    std::optional<std::string> compatibility{};
    std::vector<std::string> platforms{};
    // The id of each permission the Hook asks for.
    std::vector<std::string> permissions{};
    std::vector<std::string> targets{};
    std::vector<std::string> formats{};
    std::vector<std::string> services{};
    std::vector<zuv_hook::PublishingAction> actions{};
    // The Hook works with the account the editor signs in to, with the
    // user's own platform identity, and signs in for publishing.
    bool mabo_sign_in = false;
    bool platform_identity = false;
    bool publishing = false;
    // Only for a Hook read from a folder with an [export] table.
    std::optional<zuv_circuit::HookExporter> exporter{};

    // `folder` is the Hook's folder; none for a built-in platform.
    static HookEntry from_manifest(const zuv_hook::HookManifest& manifest,
                                   const std::optional<std::filesystem::path>& folder);
};

using HookList = std::shared_ptr<const std::vector<HookEntry>>;

class HookRegistry {
  public:
    // The current list; built on first use.
    static HookList hooks();
    // Builds a fresh list from the built-ins and the disk and puts it in
    // place; lists handed out before stay as they were.
    static void reload();
    // The folders searched for Hooks, in order: beside the editor, inside an
    // application layout, in a shared data folder, then the per-user one.
    static std::vector<std::filesystem::path> search_folders(
        const std::filesystem::path& editor_folder,
        const std::optional<std::filesystem::path>& settings);
    // The list from the built-ins and these folders. A Hook folder that
    // doesn't read, fails the basic checks or names another id is left
    // out with a warning in the log.
    static std::vector<HookEntry> build(const std::vector<std::filesystem::path>& folders);
};

// The built-in platforms in their fixed order: linux, windows, mac, steam,
// web, android, ios, xbox, ps5, ps4, switch.
std::vector<HookEntry> builtin_hooks();

// The entry of this id, compared byte for byte.
const HookEntry* find_hook(const std::vector<HookEntry>& hooks, std::string_view id);

// The folder holding the running editor; empty when it can't be found.
std::filesystem::path editor_folder();

// Whether the project has the "zuv.hook-manager" Circuit installed and
// enabled; an unreadable lock or manifest counts as not.
bool hook_manager_enabled(const std::filesystem::path& project);

}  // namespace zuv_editor
