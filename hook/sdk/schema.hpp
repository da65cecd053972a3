#pragma once
// The Hook manifest `hook.toml`: its records, the two readers, the rules a
// manifest must meet before a Hook is listed or installed, and the target
// name with which an export command is expanded for this computer.
//
// Reading checks form only: TOML syntax and the kind of each value. Keys a
// record does not declare are passed over whatever they hold; a record may
// also be written as an array of its values by position (not a detailed
// Permission). The rules on the values are check_basics() and validate().

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_toml/read.hpp"

namespace zuv_hook {

// One outside tool that a Hook needs or can use.
struct Dependency {
    std::string id;                  // required
    std::string version;             // empty
    std::string description;         // empty
    std::optional<std::string> url;  // none; an empty text is present
};

// One permission a Hook asks for: a plain permission name, or a detailed
// entry with the Hook's reason and a sensitivity mark.
struct Permission {
    struct Detailed {
        std::string id;          // required
        std::string reason;      // empty
        bool sensitive = false;  // false
        bool operator==(const Detailed&) const = default;
    };
    std::variant<std::string, Detailed> form;

    // The plain text, or the detailed entry's id.
    const std::string& name() const;
    bool operator==(const Permission&) const = default;
};

// The one message of a permission that neither form accepts.
inline constexpr std::string_view permission_mismatch =
    "data did not match any variant of untagged enum Permission";

// A TOML value read as a Permission: any string is the plain form; a table
// with a string `id`, a string `reason` and a boolean `sensitive` (the last
// two optional) the detailed form. Anything else fails with
// permission_mismatch, whatever made the detailed form refuse it.
zuv_toml::TomlResult<Permission> read_permission(const zuv_toml::Value& value);

// How a publishing step is carried out.
enum class PublishingMode : std::uint8_t {
    OfficialApi,
    OfficialCommand,
    LocalPreparation,
    GuidedAction,
    Unsupported,
};
inline constexpr std::array<std::string_view, 5> publishing_mode_names{
    "official-api", "official-command", "local-preparation", "guided-action", "unsupported"};

// The mode whose wire name is `text`, byte for byte; otherwise an error that
// quotes the text and lists the five wire names.
zuv_base::Result<PublishingMode> publishing_mode_from_name(std::string_view text);
constexpr std::string_view wire_name(PublishingMode mode) {
    return publishing_mode_names[static_cast<std::size_t>(mode)];
}

// One publishing step a Hook offers. Every key is required.
struct PublishingAction {
    std::string id;
    PublishingMode mode = PublishingMode::OfficialApi;
    std::string description;
};

// Names of what a Hook adds to the editor.
struct EditorContributions {
    std::vector<std::string> workspaces;
    std::vector<std::string> panels;
    std::vector<std::string> asset_templates;
};

// How the Hook's exporter program is started.
struct ExportCommand {
    // Program path relative to the Hook's folder; "{target}" stands for the
    // target name of the computer that runs it.
    std::string command;
    std::vector<std::string> args;
    std::uint32_t protocol = 0;       // 0 passes like 1
    std::vector<std::string> builds;  // "windows", "linux", "mac"
    std::string builds_setting;       // setting key choosing a run's builds
};

struct ExportCapabilities {
    std::vector<std::string> targets;
    std::vector<std::string> formats;
};

struct AuthenticationCapabilities {
    bool mabo = false;               // works with the account the editor signs in to
    bool platform_identity = false;  // works with the user's own platform identity
    bool publishing = false;         // authenticates for publishing
};

struct RuntimeCapabilities {
    std::vector<std::string> services;
};

struct PublishingCapabilities {
    std::vector<PublishingAction> actions;
};

struct Capabilities {
    ExportCapabilities export_;  // key "export"
    AuthenticationCapabilities authentication;
    RuntimeCapabilities runtime;
    PublishingCapabilities publishing;
    EditorContributions editor;
};

// The root record of `hook.toml`. Every key may be absent.
struct HookManifest {
    std::uint32_t schema = 0;  // format number; validate() accepts only 1
    std::string id;
    std::string name;
    std::string icon;
    std::string group;   // "desktop", "web", "mobile", "console"
    std::string access;  // "open", "request", "planned"
    std::string summary;
    std::optional<std::string> request_url;
    std::optional<std::string> request_label;
    std::vector<std::string> requirements;
    std::string version;
    std::string zuv;           // engine versions, a semantic-version requirement
    std::string hook_manager;  // Hook Manager versions, the same
    std::string category;
    std::vector<std::string> platforms;
    std::vector<std::string> architectures;
    std::vector<Dependency> dependencies;
    std::vector<Dependency> optional_dependencies;
    std::vector<Permission> permissions;
    Capabilities capabilities;
    std::optional<std::string> config_schema;  // path inside the Hook's folder
    std::optional<ExportCommand> export_;      // key "export"; none: no exporter

    // Reads manifest text. The error carries the key path down to the
    // fault, its span and the text (so it shows line and column); callers
    // wrap it as "hook.toml: {}".
    static zuv_toml::TomlResult<HookManifest> parse_toml(std::string_view text);

    // The rules every manifest meets, built-in texts included; the first
    // rule that fails gives its message.
    zuv_base::Result<void> check_basics() const;
    // check_basics() and then the rules of an installable Hook.
    zuv_base::Result<void> validate() const;
};

// The largest hook.toml read.
inline constexpr std::uint64_t manifest_file_limit = std::uint64_t{1} << 20;

// Reads `hook.toml` in a Hook's folder: "reading {}: {}" when the file
// cannot be read, is refused (not a regular file, larger than
// `manifest_file_limit`) or is not UTF-8, "hook.toml: {}" when it does not
// read.
zuv_base::Result<HookManifest> read_manifest(const std::filesystem::path& folder);

// A relative path inside a folder, by its text alone: not empty, "/" the
// only separator, no "\" or ":", every part non-empty and neither "." nor "..".
bool is_inside_folder(std::string_view path);

// The target name of the running build: "{os}-{processor}", such as
// "linux-x86_64".
std::string this_computer_target();

// Every "{target}" of `text` replaced by `target`; for a target beginning
// with "windows", ".exe" appended unless the result ends with it. A text
// without the placeholder comes back unchanged.
std::string expand_target(std::string_view text, std::string_view target);

}  // namespace zuv_hook

template <>
struct zuv_toml::Read<zuv_hook::Permission> {
    static TomlResult<zuv_hook::Permission> read(const Value& value) {
        return zuv_hook::read_permission(value);
    }
    static std::string expecting() { return "untagged enum Permission"; }
};

template <>
struct zuv_toml::Read<zuv_hook::PublishingMode> {
    static TomlResult<zuv_hook::PublishingMode> read(const Value& value);
    static std::string expecting() { return "enum PublishingMode"; }
};
