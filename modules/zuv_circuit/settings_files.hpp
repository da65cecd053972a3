#pragma once
// The two settings files on disk: `circuits.settings.toml` in the project
// and the project's secrets file in the user's settings folder, behind the
// SettingsTables interface the Circuit settings rules work through.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "zuv_circuit/settings.hpp"

namespace zuv_circuit {

inline constexpr std::string_view project_settings_header =
    "# Circuit settings for this project (Project menu → each Circuit). Commit it with the "
    "project.\n";
inline constexpr std::string_view secrets_header =
    "# Secret Circuit settings for one project on this machine. Never commit or ship this.\n";

// The largest settings file read, of either kind: a Circuit's settings are a
// few short values each.
inline constexpr std::uint64_t settings_file_limit = std::uint64_t{1} << 20;

// `<settings folder>/circuit-secrets/<16 hex digits>.toml`: the first 16
// digits of the SHA-256 of the project folder's path text as the editor
// holds it (invalid Unicode replaced by U+FFFD), so each path text of a
// project has its own file.
std::filesystem::path secrets_file(const std::filesystem::path& settings_folder,
                                   const std::filesystem::path& project);

// The settings files of one project. Without a secrets path the secrets
// file reads as absent and is never written. The secrets file is created
// with mode 0600, inside folders of mode 0700, before any byte of it is
// written.
class SettingsFiles final : public SettingsTables {
  public:
    SettingsFiles(std::filesystem::path project, std::optional<std::filesystem::path> secrets)
        : project_(std::move(project)), secrets_(std::move(secrets)) {}

    zuv_base::Result<std::optional<zuv_toml::Table>> read(SettingsFile file) override;
    zuv_base::Result<void> write(SettingsFile file, const zuv_toml::Table& root) override;

    std::filesystem::path path(SettingsFile file) const;

  private:
    std::filesystem::path project_;
    std::optional<std::filesystem::path> secrets_;
};

}  // namespace zuv_circuit
