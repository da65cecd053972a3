// ProjectResources::list_files: the project's own files, for the editor's
// asset list and its rename bookkeeping.

#include <algorithm>
#include <system_error>
#include <utility>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_resource/text.hpp"

namespace zuv_resource {

namespace fs = std::filesystem;

namespace {

// With no wanted extension every name passes. Otherwise a name that has no extension fails, and
// case is ignored for ASCII letters only.
bool extension_matches(std::string_view name, std::optional<std::string_view> wanted) {
    if (!wanted) return true;
    auto extension = file_extension(name);
    return extension && ascii_iequal(*extension, *wanted);
}

// Applies to files and folders alike, at every depth of the walk. The comparison is exact, so a
// folder named "Build" is still read.
bool skipped_name(std::string_view name) {
    return (!name.empty() && name.front() == '.') || name == "build" || name == "target";
}

// A subfolder holding its own project file is another project.
bool is_other_project(const fs::path& folder) {
    // The error code is only there to keep the call from throwing: a missing or unreadable project
    // file counts as none. A symbolic link of that name does not count either.
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(folder / "zuv.project", ec));
}

}  // namespace

// A packed project answers from its file table, any other from a walk over the disk. Both return
// sorted names.
std::vector<std::string> ProjectResources::list_files(
    std::optional<std::string_view> extension) const {
    std::vector<std::string> names;
    if (packed_) {
        for (const auto& [name, bytes] : packed_->files) {
            if (extension_matches(name, extension)) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Folders still to read, each with its resource-name prefix.
    std::vector<std::pair<fs::path, std::string>> stack;
    // An empty root means the current directory. The root is never put through is_other_project,
    // so its own project file does not end the walk.
    stack.emplace_back(root_.empty() ? fs::path(".") : root_, std::string());
    while (!stack.empty()) {
        // Moved out before the pop, because the pushes below may reallocate the stack.
        auto [folder, prefix] = std::move(stack.back());
        stack.pop_back();
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // A folder that cannot be opened is left out, and the rest is still listed.
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::directory_entry& entry = *it;
            std::string name = zuv_base::utf8_lossy(entry.path().filename().string());
            if (skipped_name(name)) continue;
            std::error_code status_ec;
            auto status = entry.symlink_status(status_ec);
            // Links are neither listed nor followed, so a link back to a parent folder cannot make
            // the walk endless.
            if (status_ec || fs::is_symlink(status)) continue;
            // Joined with '/' on every platform: prefix "art" and name "a.png" give "art/a.png".
            std::string relative = prefix.empty() ? name : prefix + "/" + name;
            if (fs::is_directory(status)) {
                if (!is_other_project(entry.path())) stack.emplace_back(entry.path(), relative);
                continue;
            }
            if (extension_matches(name, extension)) names.push_back(std::move(relative));
        }
    }
    // Directory order is unspecified and the stack visits the last folder found first, so only the
    // sort makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zuv_resource
