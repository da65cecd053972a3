#pragma once
// The New Project wizard's record and its headless rules: the folder name
// proposed for a project name, kept unique in the parent folder, the name
// suggestions of each template, and the check of where the project would
// be made. The wizard's window draws and edits the record; nothing here
// writes to disk.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/templates.hpp"

namespace zuv_editor {

inline constexpr std::string_view kDefaultProjectName = "Zuv Game";
inline constexpr std::string_view kEnterProjectName = "Enter a project name.";
inline constexpr std::string_view kChooseParentFolder = "Choose a parent folder.";
inline constexpr std::string_view kSingleFolderName =
    "Use a single folder name without slashes, reserved names, or special characters.";
inline constexpr std::string_view kParentIsFile = "The parent location is a file.";
inline constexpr std::string_view kFolderNotEmpty = "The project folder must be empty.";

// The folder name proposed for a project name: the name trimmed, its
// reserved and control characters as "-", trailing dots and spaces
// dropped; "Zuv Game" when nothing is left or the part before the first dot
// is a device name (CON, PRN, AUX, NUL, COM1..9, LPT1..9, any case). The
// device names are refused on every system, so a project moved to any of
// them still opens.
std::string project_folder_name(std::string_view project_name);

// The folder name of the project name, or that name followed by " 2",
// " 3", ... until nothing of that name exists in `parent`.
std::string unique_project_folder(const std::filesystem::path& parent,
                                  std::string_view project_name);

// What the wizard's controls asked for during a frame.
struct NewProjectOutcome {
    enum class Kind : std::uint8_t { create, cancel, browse_parent, close };
    Kind kind = Kind::cancel;
    // For `create`: the checked target folder and copies of the choices.
    std::filesystem::path folder;
    NewProjectChoices choices;
};

// The wizard's record, kept while the wizard is open. `choices.name` is the
// typed project name.
struct NewProjectWizard {
    NewProjectChoices choices = {.name = std::string(kDefaultProjectName)};
    std::string parent_folder;
    std::string folder_name;
    // While set, the folder name follows the name and the parent folder.
    bool folder_follows_name = true;
    // Names "Suggest name" handed out since a template was last chosen.
    std::uint64_t suggestion_count = 0;
    // Why the last creation failed.
    std::optional<std::string> error;
    // Written by the wizard's controls, taken after the frame; a later
    // click replaces an earlier one.
    std::optional<NewProjectOutcome> outcome;

    // The defaults for a parent folder.
    static NewProjectWizard for_parent(const std::filesystem::path& parent);
    // A folder chosen in the folder dialog; the error stays.
    void set_parent_folder(const std::filesystem::path& parent);
    // The folder name again from the trimmed parent and the name, while it
    // follows the name.
    void follow_name();
    // The next name of the template's list, then the folder follows.
    void suggest_name();
    // Chooses the template and restarts its suggestions.
    void choose_template(ProjectTemplate kind);
};

// The template's suggestion list, and the one at `count`.
std::string_view suggested_project_name(ProjectTemplate kind, std::uint64_t count);

// Where the project would be made, from the record's current texts: the
// absolute target folder, or the first problem as one sentence. Only reads
// the file system.
zuv_base::Result<std::filesystem::path> check_new_project(const NewProjectWizard& wizard);

}  // namespace zuv_editor
