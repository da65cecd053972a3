#pragma once
// An opened project: its files and its configuration.

#include <filesystem>
#include <memory>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_resource/project_config.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {

struct Project {
    ProjectResources resources;
    ProjectConfig config;

    // Opens a project from its folder or from the path of its project file.
    static zuv_base::Result<Project> load(const std::filesystem::path& path);
    // Opens the project a game pack holds, its configuration read from the
    // pack's "zuv.project".
    static zuv_base::Result<Project> from_pack(std::shared_ptr<const PackedFiles> files);

    // Editor only (zuv_resource_editor). Makes the folder (and its parents)
    // and writes a default configuration with the title, replacing any
    // project file already there.
    static zuv_base::Result<Project> create(const std::filesystem::path& folder,
                                            std::string_view title);
    // Stores the configuration as the folder's zuv.project.
    zuv_base::Result<void> save_config() const;
};

}  // namespace zuv_resource
