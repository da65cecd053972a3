#pragma once
// The Project Check: before anything of a project is loaded, the
// requirements its zuv.project states are held against this editor and
// the Circuits installed in the project. Unmet requirements of the open
// and editor phases refuse the open with one sentence naming them all.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_resource/project_config.hpp"

namespace zuv_project_check {

enum class ProjectCheckStatus : std::uint8_t {
    Ready,
    NotInstalled,
    Disabled,
    VersionMismatch,
    Invalid
};

struct ProjectCheckItem {
    std::string id;  // "engine", or the Circuit's id
    std::string message;
    ProjectCheckStatus status = ProjectCheckStatus::Ready;
    zuv_resource::RequirementPhase phase = zuv_resource::RequirementPhase::Open;
    bool operator==(const ProjectCheckItem&) const = default;
};

struct ProjectCheckReport {
    std::filesystem::path folder;
    std::vector<ProjectCheckItem> items;  // in the order the checks ran
};

// Reads the project (a folder, or its zuv.project file) and reports every
// requirement it checked. It fails only when the project cannot be read;
// unmet or unreadable requirements are items, never errors.
zuv_base::Result<ProjectCheckReport> check_project(const std::filesystem::path& path);

// check_project, then the decision: the report when nothing blocks, else
// "Project Check blocked opening this project: {}" with the blocking
// items' messages joined by one space.
zuv_base::Result<ProjectCheckReport> run(const std::filesystem::path& path);

}  // namespace zuv_project_check
