#pragma once
// The export pipeline: one blocking operation that turns a project into a
// finished game folder for one platform, standard or protected, or has an
// installed Hook's exporter make it. The folder is built under a hidden
// name beside its final place and swapped in only when complete, so a
// failed export never leaves half a game where the last good one was. It
// never writes into, over or around the project, and it replaces only a
// game folder that an earlier export made (and marked as its own).
// The small services the export windows share live here too.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_export/hook_registry.hpp"
#include "zuv_editor_export/platform_status.hpp"
#include "zuv_export_security/keys.hpp"
#include "zuv_export_security/protection.hpp"
#include "zuv_export_security/writer/publisher_key.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_editor::export_ {

// Everything one export needs, copied before it starts.
struct ExportJob {
    PlatformStatus status{};
    std::filesystem::path editor_folder{};
    std::filesystem::path project{};
    std::string title{};
    std::filesystem::path output{};
    std::optional<std::filesystem::path> key_path{};  // none: the usual place
    HookEntry platform{};
    zuv_export_security::Protection protection{};
};

// The finished game folder, or why there is none. An output folder that
// is the project or lies inside it (but in a part the copy leaves out), a
// game folder that would be the project or hold it, and anything at the
// game folder's name that no export made are refused before anything is
// written.
zuv_base::Result<std::filesystem::path> run_export_job(const ExportJob& job);

// The job for the open project, standard and with the usual key place:
// the platform's status for the editor's folder (this editor's unless
// given), the project's folder and title and the output folder.
zuv_base::Result<ExportJob> prepare_export(const EditorState& state, const HookEntry& platform,
                                           const std::filesystem::path& output,
                                           const std::filesystem::path& editor = editor_folder());

// The engine's licence text, the same file in every layout (CRLF).
std::string_view licence_text();

// <settings>/keys/publisher.key; none without a settings folder (the
// editor's own when not given).
std::optional<std::filesystem::path> publisher_key_path(
    const std::optional<std::filesystem::path>& settings);
std::optional<std::filesystem::path> publisher_key_path();
// The key in `file`, else at publisher_key_path(); a missing key is the
// sentence that says how to make one.
zuv_base::Result<zuv_export_security::PublisherSigningKey> load_publisher_key(
    const std::optional<std::filesystem::path>& file);

// HOME/ZuvBuilds/<the title made safe as a folder name>.
std::filesystem::path default_output_folder(std::string_view title);
// Letters, digits and "-" kept, others "_", "_" trimmed; "Game" when
// nothing is left.
std::string game_file_stem(std::string_view title);
// The player program's name in a desktop game folder: <stem>.exe for
// Windows; elsewhere <stem>, or "<stem>-player" when that would be the
// name of the "game" folder beside it.
std::string player_name(std::string_view platform, std::string_view stem);

// The library files a player needs beside it: in its folder, then in
// "../Frameworks", by the platform's suffixes.
std::vector<std::filesystem::path> library_files(std::string_view platform,
                                                 const std::filesystem::path& player);
// True when the name is one of a platform's library files.
bool is_library_file(std::string_view platform, std::string_view name);

// What an export leaves out of the game: the finished folder, the folder
// being built and every installed Circuit's editor-only files.
zuv_base::Result<std::vector<std::filesystem::path>> skip_list(const ExportJob& job);

// Copies the project's files, as the game pack would hold them, into
// `destination`: hidden names, "build", "target" and "export" at any depth
// and the skip list's paths stay out; links leading out of the project and
// link cycles are not followed.
zuv_base::Result<void> copy_project(const std::filesystem::path& project,
                                    const std::filesystem::path& destination,
                                    const std::vector<std::filesystem::path>& skip);

// The sealed game and, encrypted, the content key its player is given.
struct SealedProject {
    zuv_resource::Bytes bytes{};
    std::optional<zuv_export_security::ContentKey> content_key{};
};
zuv_base::Result<SealedProject> seal_project(const ExportJob& job,
                                             const std::vector<std::filesystem::path>& skip,
                                             const zuv_export_security::PublisherSigningKey& key);

// The player's bytes: unchanged for a standard export, else with its trust
// slot patched to trust the key (and carry the content key).
zuv_base::Result<zuv_resource::Bytes> protected_player(
    zuv_export_security::Protection protection, const std::filesystem::path& player,
    const zuv_export_security::PublisherSigningKey* key,
    const std::optional<zuv_export_security::ContentKey>& content_key);

// Writes the bytes crash-safely with this file mode.
zuv_base::Result<void> write_file_with_mode(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes,
                                            std::filesystem::perms mode);

// Shows a folder in the system's file browser; failures are ignored.
void open_in_explorer(const std::filesystem::path& folder);

// The application layout for "mac" in `build`.
zuv_base::Result<void> mac_bundle(const ExportJob& job, const std::filesystem::path& player,
                                  const std::filesystem::path& build,
                                  const std::vector<std::filesystem::path>& skip,
                                  const zuv_export_security::PublisherSigningKey* key);
// The application's Info.plist.
std::string info_plist(std::string_view title, std::string_view name);
// Warns that a patched player has to be signed again on a Mac.
void log_resign_warning(const std::filesystem::path& app);

}  // namespace zuv_editor::export_
