#pragma once
// Writing a game pack from a project folder (the export's side of the
// format in zuv_resource/game_pack.hpp).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_resource {

struct GamePack {
    // The pack of every file of the project folder, less hidden names,
    // "build", "target" and "export" at any depth, and the given paths
    // (each with everything below it). Fails rather than write a pack the
    // reader would refuse.
    static zuv_base::Result<Bytes> write(const std::filesystem::path& project,
                                         const std::vector<std::filesystem::path>& leave_out);

    // One (pack name, native path) pair per file below `folder`, appended to
    // `files`. `leave_out` holds canonical paths. Links are followed when
    // they lead to a place inside the project, and a link back into a folder
    // already being walked is not entered again.
    static zuv_base::Result<void> collect_files(
        const std::filesystem::path& project, const std::filesystem::path& folder,
        const std::vector<std::filesystem::path>& leave_out,
        std::vector<std::pair<std::string, std::filesystem::path>>& files);
};

}  // namespace zuv_resource
