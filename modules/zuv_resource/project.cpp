#include "zuv_resource/project.hpp"

#include <system_error>

namespace zuv_resource {

namespace fs = std::filesystem;

zuv_base::Result<Project> Project::load(const fs::path& path) {
    std::error_code ec;
    fs::path file = fs::is_directory(fs::status(path, ec)) ? path / kProjectFileName : path;
    // A path without a parent: the empty path, or a root alone. The parent of
    // a bare file name is the current folder, which is accepted.
    if (file.empty() || !file.has_relative_path())
        return zuv_base::fail("project path has no folder");
    auto config = ProjectConfig::read(file);
    if (!config) return std::unexpected(std::move(config.error()));
    return Project{ProjectResources(file.parent_path()), std::move(*config)};
}

zuv_base::Result<Project> Project::from_pack(std::shared_ptr<const PackedFiles> files) {
    ProjectResources resources = ProjectResources::from_pack(std::move(files));
    auto text = resources.read_text(kProjectFileName);
    if (!text) return std::unexpected(std::move(text.error()));
    auto config = ProjectConfig::parse(*text);
    if (!config) {
        return std::unexpected(
            std::move(config.error()).with_context("parsing {}", kProjectFileName));
    }
    return Project{std::move(resources), std::move(*config)};
}

}  // namespace zuv_resource
