#pragma once
// The records of `circuit.toml`, the manifest of a Circuit package, and the
// id rule of Circuits. Every record of the manifest is closed: a key it does
// not have is refused. Reading checks the shape only; the rules on the
// values are the package manager's.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_circuit/config_field.hpp"
#include "zuv_circuit/semver.hpp"
#include "zuv_circuit/values.hpp"
#include "zuv_toml/read.hpp"

namespace zuv_circuit {

// The `[circuit]` table: what the Circuit is. Field order is the order of
// the positional form.
struct Info {
    std::string id;  // "publisher.name", or "zuv_sky"; names circuits/<id>
    std::string name;
    std::string publisher;
    std::string description;
    std::vector<std::string> tags;
    std::string version;
    std::string channel = "stable";
    std::string license;
    std::string zuv;  // engine versions, a semantic-version requirement
    std::vector<std::string> platforms;
    std::vector<std::string> architectures{"any"};
    std::vector<std::string> permissions;
    std::optional<std::string> documentation;
    std::optional<std::string> repository;
    std::optional<std::string> homepage;
    std::optional<std::string> icon;
    std::optional<std::string> release_notes;
    std::optional<std::string> dashboard;
};

// A component type a Circuit adds to scene objects.
struct ComponentDef {
    std::string id;
    std::string name;
    std::string description;
    std::vector<NamedField> fields;
};

// A named set of values the Circuit ships with.
struct Preset {
    std::string id;
    std::string name;
    std::map<std::string, JsonValue> values;
};

// The entry files of a Circuit: package paths.
struct Entry {
    std::vector<std::string> runtime;
    std::vector<std::string> server;
    std::vector<std::string> editor;
    std::map<std::string, std::string> native;  // target → library path
};

struct Manifest {
    std::uint32_t schema = 0;
    Info circuit;
    std::map<std::string, std::string> dependencies;  // Circuit id → requirement
    Entry entry;
    std::map<std::string, ConfigField> config;  // setting key → field
    std::vector<ComponentDef> component;
    std::vector<Preset> presets;
};

// Reads the text of a `circuit.toml`; the error carries the text. The
// shape only: see parse_manifest for the package rules.
zuv_toml::TomlResult<Manifest> parse_manifest_text(std::string_view text);

// Reads the text and holds it to the package rules: "circuit.toml is not
// valid" with the reading error as its cause when it does not read, else
// the first failure of validate_manifest unchanged.
zuv_base::Result<Manifest> parse_manifest(std::string_view text);

// The largest circuit.toml read: a manifest with many components and
// settings is tens of KB.
inline constexpr std::uint64_t manifest_file_limit = std::uint64_t{1} << 20;

// Reads `<folder>/circuit.toml` through parse_manifest: "reading {}" with
// the system's error as its cause when the file cannot be read, is refused
// (not a regular file, larger than `manifest_file_limit`) or is not UTF-8.
zuv_base::Result<Manifest> read_manifest(const std::filesystem::path& folder);

// The package rules, checked in a fixed order; the first that fails is the
// error. Registry releases pass through here before they are installed.
zuv_base::Result<void> validate_manifest(const Manifest& manifest);

// The engine version requirements are matched against.
const Version& engine_version();

// The platform and architecture words of the running build ("linux",
// "x86_64"), taken from the Hook SDK's target name so that both agree.
std::string this_platform();
std::string this_architecture();

// Whether a Circuit can run on this engine and platform: none when it can,
// else the sentence to show beside the Circuit. Architectures take no part.
// Registry releases reach this unvalidated, so a requirement that does not
// parse is a refusal with the parser's message, never a stop.
std::optional<std::string> requirement_check(const Info& info, const Version& engine,
                                             std::string_view platform);

// A setting's rules; every message begins with `context` ("config volume",
// "component rain field speed").
zuv_base::Result<void> check_config_field(std::string_view context, std::string_view key,
                                          const ConfigField& field);

// Whether `id` is a component id: between 1 and 40 bytes, each a lowercase
// letter, a digit or "_".
bool is_component_id(std::string_view id);

// A path inside a package: relative, "/" separators only, no NUL or other
// control byte, no empty, "." or ".." segment and no colon, so it cannot
// leave the package's folder on any platform.
zuv_base::Result<void> check_relative_path(std::string_view path);

// Free-form values compared as JSON means them: numbers by their value as
// doubles (1 equals 1.0), arrays in order, objects by key.
bool json_values_equal(const JsonValue& a, const JsonValue& b);

// Field-by-field equality of two manifests: what a release promised and
// what its package holds must agree before anything is installed. A
// "number" setting's integer default equals the same float.
bool manifests_equal(const Manifest& a, const Manifest& b);

// The Circuit id rule: "zuv_sky", or at most 64 bytes of two parts around
// one ".", each beginning with a–z and holding only a–z, 0–9 and "-".
zuv_base::Result<void> check_circuit_id(std::string_view id);

}  // namespace zuv_circuit
