#pragma once
// Export Hooks installed per user: the hooks folder, installing a verified
// release into it, listing what is there and removing what this editor put
// there. Each Hook is the folder <hooks>/<id> with its hook.toml at the root
// and the receipt .zuv-hook.json that marks it as installed by the editor.
// Work in progress goes under dot names (".<id>.partial", ".<id>.old",
// ".<id>.removing") in the same folder, which the list never shows, and a
// failed install leaves the previous version in place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_circuit/registry_records.hpp"
#include "zuv_circuit/semver.hpp"
#include "zuv_hook/schema.hpp"

namespace zuv_circuit {

// The per-user hooks folder: the editor's settings folder joined with "hook".
std::filesystem::path hooks_folder(const std::filesystem::path& settings_folder);

struct InstalledHook {
    std::filesystem::path folder;
    zuv_hook::HookManifest manifest;
    std::optional<Receipt> receipt;  // none: put there by hand
};

// Whether a Hook runs with this engine, Hook Manager and computer: none
// when it does, else the sentence saying why not. Without a Hook Manager
// version its requirement is only parsed.
std::optional<std::string> check_hook_requirements(const zuv_hook::HookManifest& manifest,
                                                   const Version& engine,
                                                   const std::optional<Version>& hook_manager);

// Size, digest, the signing rule of Hooks with an exporter, then the
// publisher's signature over "zuv-hook/v1\n{id}\n{version}\n{digest}\n".
zuv_base::Result<void> verify_hook_download(std::span<const std::uint8_t> bytes,
                                            const HookReleaseManifest& release,
                                            const std::vector<PublisherKey>& keys);

// Verifies, validates and checks the release, unpacks it beside the Hook,
// holds the package's hook.toml to the release and its exporter to this
// computer, writes the receipt (recording `source`) and swaps the new
// version in.
zuv_base::Result<void> install_hook(const std::filesystem::path& hooks,
                                    const HookReleaseManifest& release,
                                    std::span<const std::uint8_t> package,
                                    const std::vector<PublisherKey>& keys, std::string_view source,
                                    const Version& engine,
                                    const std::optional<Version>& hook_manager);

// One Hook folder of a hooks folder: its Hook, or why it can't be listed
// (a manifest that doesn't read, or an id naming another folder).
struct HookFolderRead {
    std::filesystem::path folder;
    zuv_base::Result<InstalledHook> hook;
};

// Every folder of `hooks` that holds a hook.toml file, sorted by path; a
// folder that is a link or whose name begins with "." (the installer's work
// in progress) is passed over, and so is an unreadable `hooks`.
std::vector<HookFolderRead> read_hook_folders(const std::filesystem::path& hooks);

// The Hooks whose folder's hook.toml reads and names the folder, by id in
// byte order; never fails (an unreadable folder lists nothing).
std::vector<InstalledHook> installed_hooks(const std::filesystem::path& hooks);

// What a Hook job needs to start an installed Hook's exporter program.
struct HookExporter {
    std::filesystem::path folder;
    // The export command with "{target}" filled in for this computer; a
    // path relative to `folder`.
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> builds;
    std::string builds_setting;
    std::uint32_t protocol = 0;
    std::optional<std::filesystem::path> config_schema;  // inside `folder`
    zuv_hook::HookManifest manifest;
};

// The exporter of an installed Hook; none when its manifest has no
// [export] table.
std::optional<HookExporter> hook_exporter(const InstalledHook& hook);

// Removes a Hook this editor installed; one without a receipt is refused.
zuv_base::Result<void> uninstall_hook(const std::filesystem::path& hooks, std::string_view id);

// The largest receipt read: five short fields.
inline constexpr std::uint64_t hook_receipt_limit = 65536;

// The receipt of the Hook in `folder`, or none when it cannot be read or
// decoded, is not a regular file or is larger than `hook_receipt_limit`.
std::optional<Receipt> read_hook_receipt(const std::filesystem::path& folder);

// The receipt's text: pretty-printed JSON with its keys in their fixed order.
std::string write_hook_receipt(const Receipt& receipt);

}  // namespace zuv_circuit
