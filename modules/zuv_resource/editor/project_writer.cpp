// Writing zuv.project in its fixed layout, and creating projects.

#include <cmath>
#include <system_error>

#include "zuv_resource/file_io.hpp"
#include "zuv_resource/project.hpp"
#include "zuv_toml/number.hpp"
#include "zuv_toml/writer.hpp"

namespace zuv_resource {

namespace fs = std::filesystem;

namespace {

using zuv_toml::format_string;

// Shortest text that reads back as the same f32, ".0" on integral values,
// NaN without its sign.
std::string number(float value) {
    if (std::isnan(value)) return "nan";
    return zuv_toml::format_float32(value);
}

const char* boolean(bool value) {
    return value ? "true" : "false";
}

// Writes one TOML array-of-tables entry per requirement, in list order, each led by a blank line.
// An empty list adds nothing, and to_text covers that case with a `modules = []` line.
void requirement_entries(std::string& out, std::string_view list,
                         const std::vector<ProjectRequirement>& entries) {
    for (const auto& entry : entries) {
        out += fmt::format("\n[[requirements.{}]]\n", list);
        out += fmt::format("id = {}\n", format_string(entry.id));
        // An unset version leaves its key out, which keeps it distinct from an empty string.
        if (entry.version) out += fmt::format("version = {}\n", format_string(*entry.version));
        out += fmt::format("required = {}\n", boolean(entry.required));
        out += fmt::format("phase = {}\n", format_string(to_string(entry.phase)));
    }
}

}  // namespace

// Builds the whole text from the fields in a fixed order and takes nothing from a file already on
// disk, so comments or unknown keys there do not survive a save.
std::string ProjectConfig::to_text() const {
    std::string out;
    out += "[project]\n";
    out += fmt::format("title = {}\n", format_string(project.title));
    out += fmt::format("version = {}\n", format_string(project.version));
    out += fmt::format("main_scene = {}\n", format_string(project.main_scene));
    out += "\n[display]\n";
    out += fmt::format("width = {}\nheight = {}\n", display.width, display.height);
    out += fmt::format("vsync = {}\nfullscreen = {}\n", boolean(display.vsync),
                       boolean(display.fullscreen));
    out += "\n[physics]\n";
    out += fmt::format("enabled = {}\n", boolean(physics.enabled));
    out += fmt::format("gravity = [\n    {},\n    {},\n    {},\n]\n", number(physics.gravity[0]),
                       number(physics.gravity[1]), number(physics.gravity[2]));
    out += fmt::format("rate = {}\n", physics.rate);
    out += "\n[mabo]\n";
    out +=
        fmt::format("enabled = {}\nfriendly = {}\n", boolean(mabo.enabled), boolean(mabo.friendly));
    out += "\n[mcp]\n";
    out += fmt::format("enabled = {}\nauto_start = {}\n", boolean(mcp.enabled),
                       boolean(mcp.auto_start));
    // In TOML a bare key belongs to the last header above it, so these lines must come before
    // [requirements.engine]. A list may not be both `hooks = []` and [[requirements.hooks]], hence
    // only empty ones are named here.
    std::string empty_lists;
    if (requirements.modules.empty()) empty_lists += "modules = []\n";
    if (requirements.circuits.empty()) empty_lists += "circuits = []\n";
    if (requirements.hooks.empty()) empty_lists += "hooks = []\n";
    if (!empty_lists.empty()) out += "\n[requirements]\n" + empty_lists;
    // Written even without a version, which leaves an empty table.
    out += "\n[requirements.engine]\n";
    if (requirements.engine.version)
        out += fmt::format("version = {}\n", format_string(*requirements.engine.version));
    requirement_entries(out, "modules", requirements.modules);
    requirement_entries(out, "circuits", requirements.circuits);
    requirement_entries(out, "hooks", requirements.hooks);
    return out;
}

// The folder of `path` must exist already, since the temporary file is opened beside it.
zuv_base::Result<void> ProjectConfig::write(const fs::path& path) const {
    std::string text = to_text();
    auto written = write_file_replacing(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written)
        return std::unexpected(
            std::move(written.error()).with_context("writing {}", path.string()));
    return {};
}

// Makes the missing folders, then writes a default config that carries the title. A project file
// already there is replaced. If the write fails, the folders stay.
zuv_base::Result<Project> Project::create(const fs::path& folder, std::string_view title) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A folder that already exists is no error here.
    if (ec) return std::unexpected(system_error(ec));
    ProjectConfig config;
    config.project.title = std::string(title);
    if (auto written = config.write(folder / kProjectFileName); !written)
        return std::unexpected(std::move(written.error()));
    return Project{ProjectResources(folder), std::move(config)};
}

// Replaces the whole file with the config in memory, so changes made on disk since it was loaded
// are lost.
zuv_base::Result<void> Project::save_config() const {
    return config.write(resources.root() / kProjectFileName);
}

}  // namespace zuv_resource
