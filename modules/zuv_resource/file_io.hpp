#pragma once
// Whole-file reads and crash-safe whole-file writes on native paths. Errors
// carry the operating system's sentence only; callers add "reading {}" or
// "writing {}" with the path as they were given it. The read's own
// refusals name the file, as they say what stood in its place.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_resource {

using Bytes = std::vector<std::uint8_t>;

// The whole of a regular file of at most `max_bytes`, which each reader
// states for its kind of file: zuv_base::read_regular_file, whose refusals
// are "{} is not a regular file" and "{} is larger than {}".
zuv_base::Result<Bytes> read_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// Writes the bytes into a hidden temporary sibling, flushes it to disk and
// renames it over `path`, so a crash or a full disk never leaves a partly
// written file behind: the target holds either its old or its new content.
zuv_base::Result<void> write_file_replacing(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes);

// As write_file_replacing, through the temporary file `temporary` beside
// `path`, for formats that name it ("circuits.lock.tmp"): whatever stands
// there is replaced, and a failed rename leaves it behind for the next
// write to replace.
zuv_base::Result<void> write_file_through(const std::filesystem::path& path,
                                          const std::filesystem::path& temporary,
                                          std::span<const std::uint8_t> bytes);

// Creates a new folder beside `path`, private to the user, named as the
// safe writer names its temporaries (`.<name>.<pid>-<n>.tmp`), so that one
// its process leaves behind when it dies is known as stale.
zuv_base::Result<std::filesystem::path> make_temporary_folder(const std::filesystem::path& path);

// Whether `file` is a temporary that the safe writer (or a writer naming
// its temporaries the same way, `.<name>.<pid>-<n>.tmp`, a temporary
// folder's maker too) left when its process died between writing and
// renaming (a crash, a kill, SIGXFSZ): a regular file or a folder (never a
// link) of that name, last written before this process started, by a
// process that no longer runs. A write going on now, in this process or
// another, is never one. The name it was for (`<name>`) when it is one.
std::optional<std::string> stale_temporary(const std::filesystem::path& file);

// Removes the stale temporaries of the one file `path`: those beside it
// that were for its name, a folder with all it holds. Returns how many
// went; a file that cannot be looked at or removed is left.
std::size_t remove_stale_temporaries_of(const std::filesystem::path& path);

// Removes, under `folder`, the stale temporaries of the files `ours` names
// (given the path, relative to `folder`, of the file a temporary was for),
// never looking below a hidden folder or one named "build", "export" or
// "target", where the user's own tools keep files of their own. Links are
// not followed. Returns how many went.
std::size_t remove_stale_temporaries(
    const std::filesystem::path& folder,
    const std::function<bool(const std::filesystem::path& relative)>& ours);

// The sentence of a std::error_code, as the operating system words it.
zuv_base::Error system_error(const std::error_code& code);

}  // namespace zuv_resource
