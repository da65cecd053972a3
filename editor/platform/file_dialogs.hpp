#pragma once
// Native file and folder dialogs behind a small interface: the editor shows
// them between frames, where it serves the dialog requests the panels
// queued, and tests answer them with a script (scripted_file_dialogs.hpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_editor {

// A named group of file extensions (lower case, no dot) a dialog offers.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
    bool operator==(const FileFilter&) const = default;
};

enum class FileDialogKind : std::uint8_t { pick_folder, pick_file, pick_files, save_file };

struct FileDialog {
    FileDialogKind kind = FileDialogKind::pick_file;
    std::string title{};
    std::optional<std::filesystem::path> start_folder{};
    std::string file_name{};            // save_file: the name proposed
    std::vector<FileFilter> filters{};  // the first is chosen at first; none shows every file
    bool operator==(const FileDialog&) const = default;
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Shows the dialog and blocks until the user answers: the chosen paths
    // (one at most, except for pick_files), none when cancelled; an error
    // when no dialog could be shown.
    virtual zuv_base::Result<std::vector<std::filesystem::path>> show(const FileDialog& dialog) = 0;
};

// The dialogs of the desktop's `zenity`, searched on PATH and started by
// argument vector.
class ZenityFileDialogs final : public FileDialogs {
  public:
    zuv_base::Result<std::vector<std::filesystem::path>> show(const FileDialog& dialog) override;
};

// The extensions (lower case, no dot) of the kinds of file the import takes
// in, as the import dialog's filters name them: images (svg among them),
// videos, data and text files, and 3D models.
std::span<const std::string> image_extensions();
std::span<const std::string> video_extensions();
std::span<const std::string> data_extensions();
std::span<const std::string> model_extensions();

// The seven filters of the import dialog, in the order it offers them:
// everything the editor can use first, then by kind of file.
std::span<const FileFilter> import_file_filters();
// The multi-file dialog that imports files into the project, starting in
// the project's folder.
FileDialog import_files_dialog(const std::filesystem::path& project_folder);

}  // namespace zuv_editor
