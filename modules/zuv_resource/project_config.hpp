#pragma once
// zuv.project: the project's title, version and first scene, the player's
// window, physics, the assistant and MCP switches, and what the project
// requires of the engine, its modules, Circuits and Hooks. Every key has a
// default; the file is TOML in a fixed layout.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_resource {

inline constexpr std::string_view kProjectFileName = "zuv.project";
// The largest zuv.project read from disk: a hand-written file is a few KB,
// and one with thousands of requirements still fits many times over.
inline constexpr std::uint64_t project_file_limit = std::uint64_t{1} << 20;

struct ProjectSection {
    std::string title = "Untitled";
    std::string version = "0.0.1";
    std::string main_scene = "main.zscene";
    bool operator==(const ProjectSection&) const = default;
};

struct DisplaySection {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool vsync = true;
    bool fullscreen = false;
    bool operator==(const DisplaySection&) const = default;
};

struct PhysicsSection {
    bool enabled = true;
    std::array<float, 3> gravity{0.0f, -9.81f, 0.0f};
    std::uint32_t rate = 60;
    bool operator==(const PhysicsSection&) const = default;
};

struct MaboSection {
    bool enabled = true;
    bool friendly = true;
    bool operator==(const MaboSection&) const = default;
};

struct McpSection {
    bool enabled = true;
    bool auto_start = true;
    bool operator==(const McpSection&) const = default;
};

enum class RequirementPhase : std::uint8_t { Open, Editor, Run, Multiplayer, Export, Optional };

std::string_view to_string(RequirementPhase phase);
// Exactly one of the six lowercase texts.
std::optional<RequirementPhase> requirement_phase_from(std::string_view text);

struct EngineRequirement {
    std::optional<std::string> version;
    bool operator==(const EngineRequirement&) const = default;
};

struct ProjectRequirement {
    std::string id;
    std::optional<std::string> version;
    bool required = false;
    RequirementPhase phase = RequirementPhase::Open;
    bool operator==(const ProjectRequirement&) const = default;
};

struct ProjectRequirements {
    EngineRequirement engine;
    std::vector<ProjectRequirement> modules;
    std::vector<ProjectRequirement> circuits;
    std::vector<ProjectRequirement> hooks;
    bool operator==(const ProjectRequirements&) const = default;
};

struct ProjectConfig {
    ProjectSection project;
    DisplaySection display;
    PhysicsSection physics;
    MaboSection mabo;
    McpSection mcp;
    ProjectRequirements requirements;

    bool operator==(const ProjectConfig&) const = default;

    // Every default.
    static ProjectConfig defaults() { return {}; }

    // The record of a project file's text; the TOML reader's error when the
    // text is not TOML or a value has the wrong type or range.
    static zuv_base::Result<ProjectConfig> parse(std::string_view text);
    // Reads and parses a file: "reading {}" or "parsing {}" with the path.
    // The sections and keys it does not know are logged as warnings, each
    // with the name it most likely meant.
    static zuv_base::Result<ProjectConfig> read(const std::filesystem::path& path);
    // Those warnings for a project file's text (none when it is no TOML):
    // "unknown key `main_scen` in [project] (did you mean `main_scene`?)".
    static std::vector<std::string> unknown_keys(std::string_view text);

    // Editor only (zuv_resource_editor): the file's text in its fixed
    // layout, and storing it ("writing {}"), replacing the file whole.
    std::string to_text() const;
    zuv_base::Result<void> write(const std::filesystem::path& path) const;
};

}  // namespace zuv_resource
