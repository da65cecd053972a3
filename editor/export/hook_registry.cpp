/*
 * Builds the list of export Hooks the editor offers and hands it out as a shared, read-only
 * snapshot. The list starts from the built-in table; manifests read from the search folders are
 * then laid over it by id, so an installed Hook replaces the built-in entry of the same id and
 * others are appended. The first HookRegistry::hooks() call builds the list, and reload() swaps in
 * a new one under the same lock. Callers holding an earlier snapshot keep it unchanged.
 */
#include "zuv_editor_export/hook_registry.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

#include "zuv_base/log.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"

namespace zuv_editor {
namespace {

// Matches are exact and case-sensitive, and any other word falls through to Console: "web" gives
// Web, but "Web" or an empty string gives Console.
HookGroup group_of(std::string_view word) {
    if (word == "desktop") return HookGroup::Desktop;
    if (word == "web") return HookGroup::Web;
    if (word == "mobile") return HookGroup::Mobile;
    return HookGroup::Console;
}

// An unknown or empty word counts as Planned, so a mistyped manifest never presents its Hook as
// open.
HookAccess access_of(std::string_view word) {
    if (word == "open") return HookAccess::Open;
    if (word == "request") return HookAccess::Request;
    return HookAccess::Planned;
}

// A row of the built-in table. The rows are written positionally, so the order of these fields
// must match them; the string views point at literals, which live as long as the program.
// builtin_hooks() turns each row into an owning HookEntry.
struct Builtin {
    std::string_view id, name, icon, group, access, summary;
    std::string_view request_label, request_url;
    // Has no default, unlike the fields below, so each row spells it out, with {} when nothing is
    // required.
    std::vector<std::string> requirements;
    // Only the Steam platform, a complete Hook without its exporter, has
    // the fields below.
    std::string_view version{}, compatibility{};
    std::vector<std::string> platforms{}, permissions{}, targets{}, formats{};
    std::vector<zuv_hook::PublishingAction> actions{};
    // One flag for three HookEntry fields: builtin_hooks() copies it to mabo_sign_in,
    // platform_identity and publishing.
    bool signs_in = false;
};

// The platforms this editor exports itself, and those that need a Hook
// installed (none of them carries an exporter).
const std::vector<Builtin>& builtins() {
    // Built once, on the first call. Row order is the order of the finished list, and ids must
    // stay unique because build() and find_hook() act on the first match only.
    static const std::vector<Builtin> list = {
        {"linux",
         "Linux",
         "\U0001F427",
         "desktop",
         "open",
         "A folder with the game and its executable. Runs on most 64-bit Linux desktops with "
         "Vulkan.",
         "",
         "",
         {}},
        {"windows",
         "Windows",
         "\u229E",
         "desktop",
         "open",
         "A folder with Game.exe and the game files. Runs on Windows 10 and 11 with Vulkan.",
         "",
         "",
         {}},
        {"mac",
         "Mac",
         "\u2318",
         "desktop",
         "open",
         "A .app bundle (Vulkan through MoltenVK, included). Runs on macOS 12 or newer.",
         "",
         "",
         {}},
        {"steam",
         "Steam",
         "\u2668",
         "desktop",
         "request",
         "Steam games are Zuv's Windows, Mac and Linux builds, uploaded with Steamworks "
         "(SteamPipe).",
         "Join Steamworks",
         "https://partner.steamgames.com/",
         {"A Steamworks partner account (one-time app fee per game)",
          "Your Windows, Mac or Linux export from Zuv",
          "SteamPipe (Steamworks SDK) to upload builds"},
         "0.1.4",
         ">=0.1.4, <0.2.0",
         {"windows", "linux", "macos"},
         {"project.read", "process.spawn", "network.client", "credentials.platform"},
         {"steam"},
         {"steampipe"},
         {{"prepare-store", zuv_hook::PublishingMode::LocalPreparation,
           "Check your store text and artwork against Steam's published requirements."},
          {"validate-build", zuv_hook::PublishingMode::OfficialCommand,
           "Preview a SteamPipe build with your SteamCMD (nothing is uploaded)."},
          {"upload-build", zuv_hook::PublishingMode::OfficialCommand,
           "Upload an authorized build with your SteamCMD."},
          {"release", zuv_hook::PublishingMode::GuidedAction,
           "Store submission, review and release in Steamworks."}},
         true},
        {"web",
         "Web",
         "\U0001F310",
         "web",
         "open",
         "A web page (WebGPU) for any web host, such as itch.io.",
         "",
         "",
         {}},
        {"android",
         "Android",
         "\u25C8",
         "mobile",
         "planned",
         "Coming later: needs touch input and an Android app package step.",
         "Google Play Console",
         "https://play.google.com/console/signup",
         {"Touch input in Zuv (planned)", "Android NDK and an APK/AAB packaging step (planned)",
          "A Google Play developer account to publish"}},
        {"ios",
         "iOS",
         "\U0001F4F1",
         "mobile",
         "planned",
         "Coming later: needs touch input and an Xcode app package step.",
         "Apple Developer Program",
         "https://developer.apple.com/programs/enroll/",
         {"Touch input in Zuv (planned)", "A Mac with Xcode to sign and package the app",
          "Apple Developer Program membership to publish"}},
        {"xbox",
         "Xbox",
         "\U0001F3AE",
         "console",
         "request",
         "Xbox builds need Microsoft's licensed GDK and an approved developer account.",
         "Apply to ID@Xbox",
         "https://www.xbox.com/en-US/developers/id",
         {"Approval from Microsoft (ID@Xbox or a publisher)",
          "The Microsoft GDK and Xbox development hardware",
          "The Zuv Xbox hook, installed into hook/xbox"}},
        {"ps5",
         "PlayStation 5",
         "\U0001F3AE",
         "console",
         "request",
         "PlayStation builds need Sony's licensed SDK and an approved PlayStation Partners "
         "account.",
         "Apply to PlayStation Partners",
         "https://partners.playstation.net/",
         {"Approval from Sony Interactive Entertainment", "The PS5 SDK and development kit",
          "The Zuv PS5 hook, installed into hook/ps5"}},
        {"ps4",
         "PlayStation 4",
         "\U0001F3AE",
         "console",
         "request",
         "PlayStation builds need Sony's licensed SDK and an approved PlayStation Partners "
         "account.",
         "Apply to PlayStation Partners",
         "https://partners.playstation.net/",
         {"Approval from Sony Interactive Entertainment", "The PS4 SDK and development kit",
          "The Zuv PS4 hook, installed into hook/ps4"}},
        {"switch",
         "Nintendo Switch",
         "\U0001F3AE",
         "console",
         "request",
         "Switch builds need Nintendo's licensed SDK and an approved Nintendo Developer Portal "
         "account.",
         "Apply on the Nintendo Developer Portal",
         "https://developer.nintendo.com/register",
         {"Approval from Nintendo", "The Nintendo SDK and development hardware",
          "The Zuv Switch hook, installed into hook/switch"}},
    };
    return list;
}

// A function-local static, so the mutex exists by the time anything first asks for it, whatever
// order the program's globals are initialised in.
std::mutex& registry_lock() {
    static std::mutex lock;
    return lock;
}

// Null until the first hooks() or reload(). Read or assign it only while holding registry_lock().
HookList& current_list() {
    static HookList list;
    return list;
}

}  // namespace

// Turns a manifest into a list entry. Only a call with a folder looks for an exporter; without one
// the entry merely describes the Hook.
HookEntry HookEntry::from_manifest(const zuv_hook::HookManifest& manifest,
                                   const std::optional<std::filesystem::path>& folder) {
    // Empty version and compatibility texts become nullopt, so "not stated" is distinct from a
    // value, and an empty icon gets a placeholder glyph. Unknown group or access words are settled
    // by group_of() and access_of() rather than rejected. Designated initialisers must keep the
    // order in which HookEntry declares its members.
    HookEntry entry{
        .id = manifest.id,
        .name = manifest.name,
        .icon = manifest.icon.empty() ? std::string("\u25C7") : manifest.icon,
        .group = group_of(manifest.group),
        .access = access_of(manifest.access),
        .summary = manifest.summary,
        .request_url = manifest.request_url,
        .request_label = manifest.request_label,
        .requirements = manifest.requirements,
        .version = manifest.version.empty() ? std::nullopt : std::optional(manifest.version),
        .compatibility = manifest.zuv.empty() ? std::nullopt : std::optional(manifest.zuv),
        .platforms = manifest.platforms,
        .permissions = {},
        .targets = manifest.capabilities.export_.targets,
        .formats = manifest.capabilities.export_.formats,
        .services = manifest.capabilities.runtime.services,
        .actions = manifest.capabilities.publishing.actions,
        .mabo_sign_in = manifest.capabilities.authentication.mabo,
        .platform_identity = manifest.capabilities.authentication.platform_identity,
        .publishing = manifest.capabilities.authentication.publishing,
        .exporter = std::nullopt,
    };
    // The entry keeps permissions as their names, the same plain strings the built-in table uses.
    for (const zuv_hook::Permission& permission : manifest.permissions) {
        entry.permissions.push_back(permission.name());
    }
    if (folder) {
        // hook_exporter() takes an InstalledHook, so one is assembled just for this call, with an
        // empty receipt.
        entry.exporter = zuv_circuit::hook_exporter(
            zuv_circuit::InstalledHook{.folder = *folder, .manifest = manifest, .receipt = {}});
    }
    return entry;
}

// Returns fresh copies on each call, which build() is free to overwrite. Empty texts become
// nullopt: the "linux" row has no version and yields none, while "steam" yields "0.1.4". Services
// and exporter are not set here, so they keep their defaults.
std::vector<HookEntry> builtin_hooks() {
    std::vector<HookEntry> list;
    for (const Builtin& b : builtins()) {
        list.push_back(HookEntry{
            .id = std::string(b.id),
            .name = std::string(b.name),
            .icon = std::string(b.icon),
            .group = group_of(b.group),
            .access = access_of(b.access),
            .summary = std::string(b.summary),
            .request_url =
                b.request_url.empty() ? std::nullopt : std::optional(std::string(b.request_url)),
            .request_label = b.request_label.empty() ? std::nullopt
                                                     : std::optional(std::string(b.request_label)),
            .requirements = b.requirements,
            .version = b.version.empty() ? std::nullopt : std::optional(std::string(b.version)),
            .compatibility = b.compatibility.empty() ? std::nullopt
                                                     : std::optional(std::string(b.compatibility)),
            .platforms = b.platforms,
            .permissions = b.permissions,
            .targets = b.targets,
            .formats = b.formats,
            .actions = b.actions,
            .mabo_sign_in = b.signs_in,
            .platform_identity = b.signs_in,
            .publishing = b.signs_in,
        });
    }
    return list;
}

// Returns the first entry with this id, or nullptr. The pointer refers into `hooks`, so it lasts
// only while that vector lives and is not changed; with the shared list, hold on to the HookList
// for as long as the pointer is used.
const HookEntry* find_hook(const std::vector<HookEntry>& hooks, std::string_view id) {
    const auto found =
        std::ranges::find_if(hooks, [id](const HookEntry& entry) { return entry.id == id; });
    return found == hooks.end() ? nullptr : &*found;
}

// The folder holding the running executable, found through Linux's /proc: a link to
// /opt/zuv/editor gives /opt/zuv. If the link can't be read the result is an empty path, not an
// exception.
std::filesystem::path editor_folder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

// Order is precedence, since build() lets later folders win: the per-user folder comes last and so
// overrides Hooks found beside the editor. For /opt/zuv/bin the first three are /opt/zuv/bin/hook,
// /opt/zuv/bin/../Resources/hook and /opt/zuv/bin/../share/zuv/hook; the ".." parts are left for
// the filesystem to resolve.
std::vector<std::filesystem::path> HookRegistry::search_folders(
    const std::filesystem::path& editor_folder,
    const std::optional<std::filesystem::path>& settings) {
    std::vector<std::filesystem::path> folders = {
        editor_folder / "hook",
        editor_folder / "../Resources/hook",
        editor_folder / "../share/zuv/hook",
    };
    if (settings) folders.push_back(zuv_circuit::hooks_folder(*settings));
    return folders;
}

// Lays the Hooks of each folder over the built-in list, in folder order. When an id turns up in
// several folders, the last usable one stands.
std::vector<HookEntry> HookRegistry::build(const std::vector<std::filesystem::path>& folders) {
    std::vector<HookEntry> list = builtin_hooks();
    for (const std::filesystem::path& folder : folders) {
        // A missing folder lists nothing; each Hook folder that can't be
        // listed says why here, once per build (the Hook panel lists the
        // folders every frame and stays quiet).
        for (const zuv_circuit::HookFolderRead& read : zuv_circuit::read_hook_folders(folder)) {
            // Folds both kinds of failure, a manifest that could not be read and one that fails
            // its basic checks, into one result, so a single log line covers either.
            const zuv_base::Result<void> checked =
                read.hook ? read.hook->manifest.check_basics()
                          : zuv_base::Result<void>(std::unexpected(read.hook.error()));
            if (!checked) {
                zuv_base::log_warn("zuv_editor::hooks", "hook {}: {}", read.folder.string(),
                                   checked.error().text());
                // Skipping leaves any entry already listed under that id in place, so a broken
                // "xbox" folder still shows the built-in Xbox entry.
                continue;
            }
            // Dereferencing is valid here: `checked` can only succeed when read.hook holds a
            // value.
            const zuv_circuit::InstalledHook& hook = *read.hook;
            HookEntry entry = HookEntry::from_manifest(hook.manifest, hook.folder);
            auto same = std::ranges::find(list, entry.id, &HookEntry::id);
            // Replacement is whole, with no fields merged from the old entry, and keeps its
            // position: an installed "xbox" stays eighth, where the built-in row was. A new id
            // goes to the end.
            if (same != list.end()) {
                *same = std::move(entry);
            } else {
                list.push_back(std::move(entry));
            }
        }
    }
    return list;
}

// The lock is held through the first build, so threads arriving together wait for one list instead
// of each building their own. Nothing called from build() may call hooks() or reload(), as the
// mutex is not recursive. The returned pointer is a copy that keeps its list alive across a later
// reload().
HookList HookRegistry::hooks() {
    std::lock_guard guard(registry_lock());
    if (!current_list()) {
        current_list() = std::make_shared<const std::vector<HookEntry>>(
            build(search_folders(editor_folder(), settings_folder())));
    }
    return current_list();
}

// Reads the folders again, for instance after a Hook was added or removed on disk. The slow part
// runs before the lock is taken, so hooks() goes on returning the old list meanwhile and waits
// only for the pointer swap.
void HookRegistry::reload() {
    auto fresh = std::make_shared<const std::vector<HookEntry>>(
        build(search_folders(editor_folder(), settings_folder())));
    std::lock_guard guard(registry_lock());
    current_list() = std::move(fresh);
}

// Reads the project's circuits on each call and keeps no result. A project whose circuits can't be
// read counts as not having the Hook Manager.
bool hook_manager_enabled(const std::filesystem::path& project) {
    auto circuits = zuv_circuit::installed_circuits(project);
    if (!circuits) return false;
    // Being listed is not enough: the circuit must also be switched on and have a manifest, so an
    // enabled entry without one gives false.
    return std::ranges::any_of(*circuits, [](const zuv_circuit::InstalledCircuit& circuit) {
        return circuit.entry.id == "zuv.hook-manager" && circuit.entry.enabled &&
               circuit.manifest.has_value();
    });
}

}  // namespace zuv_editor
