#pragma once
// Bringing outside 3D model files into a project. A plain OBJ (one that
// names no material library) is checked and used where it lies inside the
// project, or copied into "models"; every other accepted file is converted
// by Blender, run headless with the editor's own import script, into an
// imported model folder "models/<name>/<name>.zmodel". A conversion works
// in a temporary folder inside "models" that is always removed, so a
// failed one leaves nothing behind.
//
// These calls block for as long as Blender runs: the editor makes them on
// its model-import thread, never on the main thread. They touch only the
// file system and the child process.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_editor_platform/process.hpp"

namespace zuv_editor {

// The editor's import script as it is written beside each conversion.
std::string_view blender_import_script();

// Whether the file needs Blender: anything but an OBJ, and an OBJ one of
// whose lines starts with the word "mtllib".
zuv_base::Result<bool> needs_blender(const std::filesystem::path& source);

// Imports `source` into the project: the project-relative path of the
// model to use, with "/" separators.
// A stop request ends a running Blender and fails the import.
zuv_base::Result<std::string> import_model(const std::filesystem::path& source,
                                           const std::filesystem::path& project,
                                           std::stop_token stop = {});

// How long Blender, and whatever it started, has to end on SIGTERM when a
// conversion is stopped before SIGKILL ends it.
inline constexpr std::chrono::milliseconds kBlenderStopGrace{2000};

// Runs Blender on `source`, a regular file (anything else in its place,
// such as a FIFO that would hold Blender forever, is refused first),
// writing into `work`: the path of the manifest "geometry.zmodel" it wrote.
// Blender is $ZUV_BLENDER when set (nothing else is tried then), else
// "blender" on PATH, else the newest Blender under $ProgramFiles/"Blender
// Foundation". A stop request, or `limit` passing, stops Blender and fails
// the conversion.
zuv_base::Result<std::filesystem::path> convert_with_blender(
    const std::filesystem::path& source, const std::filesystem::path& work,
    std::stop_token stop = {}, std::optional<std::chrono::milliseconds> limit = std::nullopt);

// One run of Blender with the import script's arguments, to its end.
zuv_base::Result<CompletedProcess> run_blender(
    const std::filesystem::path& program, const std::filesystem::path& script,
    const std::filesystem::path& source, const std::filesystem::path& output,
    std::stop_token stop = {}, std::optional<std::chrono::milliseconds> limit = std::nullopt);

// An installed Blender: a "Blender <n>.<n>..." folder holding "blender.exe".
struct BlenderCandidate {
    std::vector<std::uint32_t> version;
    std::filesystem::path program;
    bool operator==(const BlenderCandidate&) const = default;
};
std::optional<BlenderCandidate> blender_candidate(const std::filesystem::path& entry);

// The reason Blender's output gives for a failed conversion: the last
// non-blank line of its errors, else of its output (leaving out "Blender
// quit"), else the advice to install Blender.
std::string blender_failure_reason(std::string_view errors, std::string_view output);

// Renames every entry of `work` but `manifest` into `destination`, then
// the manifest as `manifest_name`. The first failure stops it; what moved
// stays moved.
zuv_base::Result<void> move_folder_into(const std::filesystem::path& work,
                                        const std::filesystem::path& manifest,
                                        const std::filesystem::path& destination,
                                        std::string_view manifest_name);

}  // namespace zuv_editor
