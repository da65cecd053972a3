/*
 * Proposes a free folder name for a project name and checks the final target without creating
 * anything. Both suggest_name and set_parent_folder end in follow_name, which asks
 * unique_project_folder for a name not yet taken in the parent. check_new_project does not rely on
 * that proposal: it trims the record's texts again and reads the file system afresh, since the
 * texts or the disk may have changed in between.
 */
#include "zuv_editor_core/new_project.hpp"

#include <span>
#include <system_error>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_core/text.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;

namespace {

// Raising only ASCII letters is enough, since the names compared are ASCII. "com7" is a device
// name, while "COM0" and "COM10" are not.
bool is_device_name(std::string_view stem) {
    std::string upper(stem);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

// Anything there, a dangling link too; unreadable metadata counts as nothing.
bool something_at(const fs::path& path) {
    std::error_code code;
    return fs::exists(fs::symlink_status(path, code));
}

fs::path path_of(std::string_view text) {
    return fs::path(std::string(text));
}

constexpr std::array<std::string_view, 6> kNames3d = {"Violet Run",   "Starlight Drift",
                                                      "Cube Odyssey", "Moonlit Arena",
                                                      "Ember Trail",  "Orbit Garden"};
constexpr std::array<std::string_view, 5> kNamesExplorer = {
    "Skyward Isles", "Valley of Echoes", "Lost Meadow", "Far Horizon", "Mossy Peaks"};
constexpr std::array<std::string_view, 5> kNamesDiagram = {
    "Clockwork Lab", "Signal Garden", "Gear Works", "Logic Lane", "Switchyard"};
constexpr std::array<std::string_view, 5> kNames2d = {"Pixel Dash", "Tiny Knight", "Neon Hopper",
                                                      "Paper Quest", "Box Runner"};

// The spans point at constants that live as long as the program, so views of the names stay valid.
std::span<const std::string_view> suggestions_of(ProjectTemplate kind) {
    switch (kind) {
        case ProjectTemplate::Starter3d:
        case ProjectTemplate::Empty3d:
            return kNames3d;
        case ProjectTemplate::Explorer3d:
            return kNamesExplorer;
        case ProjectTemplate::DiagramStarter:
            return kNamesDiagram;
        case ProjectTemplate::Starter2d:
        case ProjectTemplate::Empty2d:
            return kNames2d;
    }
    return kNames3d;  // a byte read from elsewhere that names no template
}

}  // namespace

std::string project_folder_name(std::string_view project_name) {
    std::string name = zuv_core::folder_safe_name(zuv_base::trim(project_name));
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) return std::string(kDefaultProjectName);
    // Without a dot, find gives npos and the whole name is tested; "nul.tar.gz" is tested as
    // "nul".
    if (is_device_name(std::string_view(name).substr(0, name.find('.'))))
        return std::string(kDefaultProjectName);
    return name;
}

std::string unique_project_folder(const fs::path& parent, std::string_view project_name) {
    const std::string base = project_folder_name(project_name);
    if (!something_at(parent / base)) return base;
    // Numbering starts at 2 because the plain name counts as the first: with "Gear Works" and
    // "Gear Works 2" taken, the result is "Gear Works 3".
    for (std::uint64_t i = 2;; ++i) {
        std::string candidate = fmt::format("{} {}", base, i);
        if (!something_at(parent / candidate)) return candidate;
    }
}

NewProjectWizard NewProjectWizard::for_parent(const fs::path& parent) {
    NewProjectWizard wizard;
    wizard.parent_folder = zuv_base::utf8_lossy(parent.string());
    wizard.folder_name = unique_project_folder(parent, wizard.choices.name);
    return wizard;
}

void NewProjectWizard::set_parent_folder(const fs::path& parent) {
    parent_folder = zuv_base::utf8_lossy(parent.string());
    follow_name();
}

void NewProjectWizard::follow_name() {
    // With the flag cleared, the folder name stays as it is, whatever the name or parent becomes.
    if (!folder_follows_name) return;
    folder_name = unique_project_folder(path_of(zuv_base::trim(parent_folder)), choices.name);
}

void NewProjectWizard::suggest_name() {
    // The count is read before it grows, so the first suggestion after choose_template is the
    // first name of the list.
    choices.name = std::string(suggested_project_name(choices.template_kind, suggestion_count));
    ++suggestion_count;
    follow_name();
}

// The project name and folder name keep their values until suggest_name is called.
void NewProjectWizard::choose_template(ProjectTemplate kind) {
    choices.template_kind = kind;
    suggestion_count = 0;
}

std::string_view suggested_project_name(ProjectTemplate kind, std::uint64_t count) {
    const std::span<const std::string_view> names = suggestions_of(kind);
    // Wraps round at the end of the list: with five names, count 7 gives index 2, the third name.
    // No list is empty, so the modulo is defined.
    return names[count % names.size()];
}

zuv_base::Result<fs::path> check_new_project(const NewProjectWizard& wizard) {
    const std::string_view folder = zuv_base::trim(wizard.folder_name);
    const std::string_view name = zuv_base::trim(wizard.choices.name);
    const std::string_view parent = zuv_base::trim(wizard.parent_folder);
    if (name.empty()) return zuv_base::fail("{}", kEnterProjectName);
    if (parent.empty()) return zuv_base::fail("{}", kChooseParentFolder);
    // The name must come back from project_folder_name unchanged: "Game." fails because it would
    // become "Game", and "aux" because it would become the default name.
    if (folder.empty() || folder == "." || folder == ".." || project_folder_name(folder) != folder)
        return zuv_base::fail("{}", kSingleFolderName);

    std::error_code code;
    const fs::path absolute = fs::absolute(path_of(parent), code);
    if (code) return zuv_base::fail("{}", code.message());
    const fs::file_status parent_status = fs::symlink_status(absolute, code);
    if (!code && fs::exists(parent_status) && !fs::is_directory(parent_status))
        return zuv_base::fail("{}", kParentIsFile);

    fs::path target = absolute / path_of(folder);
    const fs::file_status target_status = fs::symlink_status(target, code);
    // A target that is missing, or whose status cannot be read, is accepted without a listing.
    if (code || !fs::exists(target_status)) return target;
    if (!fs::is_directory(target_status)) return zuv_base::fail("{}", kFolderNotEmpty);
    const fs::directory_iterator listing(target, code);
    if (code) return zuv_base::fail("{}", code.message());
    // A default-constructed iterator marks the end, so a listing that differs from it has at least
    // one entry.
    if (listing != fs::directory_iterator()) return zuv_base::fail("{}", kFolderNotEmpty);
    return target;
}

}  // namespace zuv_editor
