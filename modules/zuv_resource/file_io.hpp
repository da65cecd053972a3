#pragma once
// Whole-file reads and crash-safe whole-file writes on native paths. Errors
// carry the operating system's sentence only; callers add "reading {}" or
// "writing {}" with the path as they were given it. The read's own
// refusals name the file, as they say what stood in its place.

#include <cstdint>
#include <filesystem>
#include <span>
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

// Removes, under `folder` and its subfolders, the temporary files that
// write_file_replacing left when a process died between writing and
// renaming (a crash, a kill, SIGXFSZ), whatever file they were for: those
// last written before this process started whose writer, named by the
// process id in the name, no longer runs. Returns how many went; a file
// that cannot be looked at or removed is left.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder);

// The sentence of a std::error_code, as the operating system words it.
zuv_base::Error system_error(const std::error_code& code);

}  // namespace zuv_resource
