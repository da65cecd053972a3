#pragma once
// A Hook's settings for a project: the values by dotted key
// ("section.field"), the fingerprint that tells whether two jobs ran with
// the same settings, the project's version text, and the project file
// "hooks.settings.toml" that holds every Hook's table.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_json/value.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_editor {

// The value under "section.field", none for a key without a ".", a missing
// section or field, or a section that is no table.
const zuv_toml::Value* lookup_setting(const zuv_toml::Table& settings, std::string_view key);

// Sets (or, given none, removes) the value under "section.field", adding a
// missing section; nothing changes for a key without a "." or a section
// that is no table.
void store_setting(zuv_toml::Table& settings, std::string_view key,
                   std::optional<zuv_toml::Value> value);

// The first 16 lowercase hex digits of the SHA-256 of the settings' TOML
// text, as "hooks.settings.toml" writes it.
std::string settings_hash(const zuv_toml::Table& settings);

// The `version` text of the `project` table of the project's zuv.project;
// empty when it cannot be read or is no text.
std::string project_version(const std::optional<std::filesystem::path>& project_folder);

// The settings as a JSON object for the request file; empty when a value
// has no JSON form.
zuv_json::Object settings_json(const zuv_toml::Table& settings);

// The file's first line.
inline constexpr std::string_view hook_settings_header =
    "# Platform Hook settings for this project (Export → <platform>). No credentials belong "
    "here.\n";
inline constexpr std::string_view hook_settings_file = "hooks.settings.toml";

// The Hook's saved table in the project's "hooks.settings.toml"; none when
// the file is missing, unreadable or no TOML, or holds no table for it.
std::optional<zuv_toml::Table> read_hook_settings(const std::filesystem::path& project_folder,
                                                  std::string_view hook_id);

// Puts the Hook's table into the project's "hooks.settings.toml" in place
// of its old one, keeping every other entry. A file that is not TOML (or
// cannot be read as text) is never replaced: "{} is not valid TOML".
zuv_base::Result<void> write_hook_settings(const std::filesystem::path& project_folder,
                                           std::string_view hook_id,
                                           const zuv_toml::Table& settings);

}  // namespace zuv_editor
