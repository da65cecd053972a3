/*
 * Asks the user for files by running zenity and reading the paths it prints, and holds the lists
 * of extensions that the import accepts. `show` turns a `FileDialog` into an argument vector,
 * waits for the program and sorts its end into chosen paths, a cancel or an error. The extension
 * lists are the single source for both the import filters and the public accessors, so a new
 * extension belongs in them alone. They are filled during static initialisation, so another file's
 * static initialisers must not count on them.
 */
#include "zuv_editor_platform/file_dialogs.hpp"

#include <string_view>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_platform/process.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;

namespace {

using Extensions = std::vector<std::string>;

// The kinds of file the editor takes in, as the import dialog's filters
// and the import's kind test both name them.
const Extensions sounds = {"wav", "mp3", "ogg", "oga", "flac", "aac", "m4a"};
const Extensions images = {"png", "jpg", "jpeg", "webp", "gif", "bmp", "ico", "tif", "tiff",
                           "tga", "dds", "hdr",  "pnm",  "pbm", "pgm", "ppm", "qoi", "svg"};
const Extensions videos = {"mp4", "m4v", "webm", "mov", "avi", "mkv", "mpeg", "mpg", "ogv", "wmv"};
const Extensions data = {"txt", "md",   "json", "toml", "csv", "tsv",
                         "xml", "yaml", "yml",  "ini",  "log"};
const Extensions models = {"obj", "glb", "gltf", "fbx", "usdz", "stl"};
const Extensions documents = {"x", "zscene", "zdiagram"};

Extensions everything() {
    // A copy, so that the additions leave `documents` as it is. `xui` is added here only, so of
    // the import filters just the first one shows interface documents.
    Extensions all = documents;
    all.push_back("xui");
    for (const Extensions* group : {&images, &videos, &data, &sounds, &models}) {
        all.insert(all.end(), group->begin(), group->end());
    }
    return all;
}

// zenity's exit code when the user cancels or closes the dialog; it also
// ends so when it has no display, which its message tells apart.
constexpr int zenity_cancelled = 1;

// Each option is one element of the vector, its value included, so spaces and quotes in a title or
// path need no escaping.
std::vector<std::string> zenity_arguments(const FileDialog& dialog) {
    std::vector<std::string> args = {"zenity", "--file-selection", "--title=" + dialog.title};
    switch (dialog.kind) {
        case FileDialogKind::pick_folder:
            args.emplace_back("--directory");
            break;
        case FileDialogKind::pick_file:
            break;
        case FileDialogKind::pick_files:
            // One path per line: a line feed is rarer in file names than
            // zenity's default "|".
            args.emplace_back("--multiple");
            // `show` splits the output at this same character; the two must change together.
            args.emplace_back("--separator=\n");
            break;
        case FileDialogKind::save_file:
            args.emplace_back("--save");
            args.emplace_back("--confirm-overwrite");
            break;
    }
    // A trailing "/" (what joining an empty name gives) makes zenity open
    // the folder rather than select it.
    if (dialog.start_folder) {
        // `/p` joined with `a.txt` gives `/p/a.txt`, and with an empty name `/p/`. An absolute
        // `file_name` would replace the folder, as `operator/` does for paths.
        args.push_back("--filename=" + (*dialog.start_folder / dialog.file_name).string());
    } else if (!dialog.file_name.empty()) {
        args.push_back("--filename=" + dialog.file_name);
    }
    for (const FileFilter& filter : dialog.filters) {
        std::string patterns;
        for (const std::string& extension : filter.extensions) {
            // Patterns are parted by spaces: a filter `Images` with `png` and `jpg` becomes
            // `--file-filter=Images | *.png *.jpg`.
            if (!patterns.empty()) patterns += ' ';
            patterns += "*." + extension;
        }
        args.push_back(fmt::format("--file-filter={} | {}", filter.name, patterns));
    }
    return args;
}

}  // namespace

zuv_base::Result<std::vector<fs::path>> ZenityFileDialogs::show(const FileDialog& dialog) {
    auto run = run_process(ProcessOptions{.arguments = zenity_arguments(dialog)});
    if (!run) {
        return std::unexpected(
            std::move(run.error()).with_context("showing the dialog `{}`", dialog.title));
    }
    const std::string_view errors = zuv_base::trim(run->errors);
    // Success is tested before the error text is used, so warnings that zenity prints beside a
    // valid answer do no harm.
    if (run->status.success()) {
        std::vector<fs::path> chosen;
        std::string_view rest = run->output;
        while (!rest.empty()) {
            // For `/a\n/b\n` the first round finds 2, takes `/a` and drops three characters; the
            // second takes `/b` and empties `rest`. An empty line gives no path.
            const std::size_t end = rest.find('\n');
            if (const std::string_view line = rest.substr(0, end); !line.empty()) {
                chosen.emplace_back(line);
            }
            // Without a final line feed `end` is `npos`, and `end + 1` would wrap to 0: nothing
            // would be removed and the loop would never finish.
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        return chosen;
    }
    // A zenity ended by a signal has code 0 here, so it is not taken for a cancel and goes on to
    // the error below.
    if (run->status.code == zenity_cancelled && errors.find("cannot open display") == errors.npos) {
        return std::vector<fs::path>{};
    }
    // A non-zero signal picks both the word and the number, as in `signal 9`; otherwise the exit
    // code is shown.
    return zuv_base::fail("showing the dialog `{}`: zenity ended with {} {}{}{}", dialog.title,
                          run->status.signal ? "signal" : "exit code",
                          run->status.signal ? run->status.signal : run->status.code,
                          errors.empty() ? "" : ": ", errors);
}

// These four return views of the lists above, which live as long as the program.
std::span<const std::string> image_extensions() {
    return images;
}
std::span<const std::string> video_extensions() {
    return videos;
}
std::span<const std::string> data_extensions() {
    return data;
}
std::span<const std::string> model_extensions() {
    return models;
}

std::span<const FileFilter> import_file_filters() {
    // Built at the first call and kept, so the returned span stays valid. Each filter holds its
    // own copy of its list.
    static const std::vector<FileFilter> filters = {
        {"Everything Zuv can use", everything()},
        {"Sounds", sounds},
        {"Images", images},
        {"Videos", videos},
        {"Data and Markdown", data},
        {"3D models", models},
        {"Scripts, scenes and diagrams", documents},
    };
    return filters;
}

FileDialog import_files_dialog(const fs::path& project_folder) {
    const std::span<const FileFilter> filters = import_file_filters();
    // `file_name` stays empty, so the start folder is passed with a trailing slash and zenity
    // opens it. The filters are copied into the dialog, which a caller may then change freely.
    return FileDialog{.kind = FileDialogKind::pick_files,
                      .title = "Import files",
                      .start_folder = project_folder,
                      .filters = {filters.begin(), filters.end()}};
}

}  // namespace zuv_editor
