#include "zuv_editor_platform/settings_files.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

#include "zuv_base/log.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;

namespace {

// The file's text, or none for the defaults: silently when the file is
// absent or not UTF-8, with a warning when it cannot be read or is refused
// (not a regular file, larger than `max_bytes`).
std::optional<std::string> read_text(const fs::path& file, std::uint64_t max_bytes) {
    std::error_code code;
    if (fs::symlink_status(file, code).type() == fs::file_type::not_found) return std::nullopt;
    auto bytes = zuv_resource::read_file(file, max_bytes);
    if (!bytes) {
        zuv_base::log_warn("zuv_editor", "reading {}: {}; using the defaults", file.string(),
                           bytes.error().text());
        return std::nullopt;
    }
    std::string text(bytes->begin(), bytes->end());
    if (!zuv_base::is_valid_utf8(text)) return std::nullopt;
    return text;
}

// Creates the folder and replaces the file; every failure is dropped, as
// these files never stop the editor.
void write_text(const fs::path& folder, std::string_view name, std::string_view text) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    (void)zuv_resource::write_file_replacing(
        folder / name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The text's lines: split at line feeds, a carriage return before one
// dropped, and no empty line after a final line feed.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

}  // namespace

bool read_theme_is_light(const std::optional<fs::path>& settings_folder) {
    if (!settings_folder) return false;
    const std::optional<std::string> text =
        read_text(*settings_folder / theme_file_name, theme_file_limit);
    return text && zuv_base::trim(*text) == "light";
}

void save_theme(const std::optional<fs::path>& settings_folder, bool light) {
    if (settings_folder) write_text(*settings_folder, theme_file_name, light ? "light" : "dark");
}

std::vector<fs::path> read_recent_projects(const std::optional<fs::path>& settings_folder) {
    std::vector<fs::path> recent;
    if (!settings_folder) return recent;
    const std::optional<std::string> text =
        read_text(*settings_folder / recent_file_name, recent_file_limit);
    if (!text) return recent;
    for (std::string_view line : lines_of(*text)) {
        // An empty line names the current folder, and is tested like any other.
        const fs::path folder(line);
        std::error_code code;
        if (fs::is_regular_file(folder / "zuv.project", code)) recent.push_back(folder);
    }
    return recent;
}

void remember_recent(std::vector<fs::path>& recent, const fs::path& project_folder,
                     const std::optional<fs::path>& settings_folder) {
    std::error_code code;
    fs::path folder = fs::canonical(project_folder, code);
    if (code) folder = project_folder;
    std::erase(recent, folder);  // paths compare component by component
    recent.insert(recent.begin(), folder);
    if (recent.size() > recent_projects_limit) recent.resize(recent_projects_limit);
    if (!settings_folder) return;
    std::string text;
    for (const fs::path& entry : recent) {
        if (!text.empty()) text += '\n';
        text += zuv_base::utf8_lossy(entry.string());
    }
    write_text(*settings_folder, recent_file_name, text);
}

fs::path home_folder() {
    const char* home = std::getenv("HOME");
    return home ? fs::path(home) : fs::path();
}

fs::path default_projects_folder(const fs::path& home) {
    std::error_code code;
    if (fs::is_directory(home / "Documents", code)) return home / "Documents" / "Zuv Projects";
    return home / "Zuv Projects";
}

}  // namespace zuv_editor
