#pragma once
// The values of a Circuit's settings: composed from the project settings
// file and the per-machine secrets file, and split back into them on save.
// Both files map a Circuit id to a table of setting key → value; a setting
// whose field is `secret` lives only in the secrets file, protected.
//
// The files themselves are read and written whole through SettingsTables,
// so the rules here work the same on disk and in memory.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_circuit/protect.hpp"
#include "zuv_circuit/values.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_circuit {

enum class SettingsFile : std::uint8_t {
    Project,  // circuits.settings.toml in the project folder
    Secrets,  // the project's file under the user's settings folder
};

// The two settings files, read and written whole.
class SettingsTables {
  public:
    virtual ~SettingsTables() = default;
    // The file's root table; none when the file does not exist.
    virtual zuv_base::Result<std::optional<zuv_toml::Table>> read(SettingsFile file) = 0;
    virtual zuv_base::Result<void> write(SettingsFile file, const zuv_toml::Table& root) = 0;
};

// Setting key → current value; one entry per key of a Circuit's `config`.
using SettingValues = std::map<std::string, JsonValue>;

struct CircuitSettings {
    // The current values of the Circuit's settings: each saved value (a
    // secret one unprotected) as JSON, else the setting's initial value.
    // `secrets` is null when there is no user settings folder, and so no
    // secrets file; secret settings then read at their initial values.
    static zuv_base::Result<SettingValues> compose(SettingsTables& files, const Manifest& manifest,
                                                   const SecretProtector* secrets);

    // Rebuilds the Circuit's table in each file from `values`: ordinary
    // settings in the project file, secret ones protected in the secrets
    // file (touched only when it exists or gets values). Values that do not
    // convert to TOML are left out; the other Circuits' tables stay. Secret
    // values with `secrets` null fail the save before anything is written.
    static zuv_base::Result<void> save(SettingsTables& files, const Manifest& manifest,
                                       const SettingValues& values, const SecretProtector* secrets);
};

// The text of a settings file as its root table; a text that is not TOML
// fails with "{path} is damaged" and the reading error as its cause. For
// the secrets file the cause shows only the message, line and column, never
// the file's lines.
zuv_base::Result<zuv_toml::Table> parse_settings_text(std::string_view text, std::string_view path,
                                                      SettingsFile file);

inline constexpr std::string_view secrets_need_folder =
    "secret settings can't be saved without a user settings folder";

}  // namespace zuv_circuit
