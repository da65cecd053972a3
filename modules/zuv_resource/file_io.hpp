#pragma once
// Whole-file reads and crash-safe whole-file writes on native paths. Errors
// carry the operating system's sentence only; callers add "reading {}" or
// "writing {}" with the path as they were given it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_resource {

using Bytes = std::vector<std::uint8_t>;

zuv_base::Result<Bytes> read_file(const std::filesystem::path& path);

// Writes the bytes into a hidden temporary sibling, flushes it to disk and
// renames it over `path`, so a crash or a full disk never leaves a partly
// written file behind: the target holds either its old or its new content.
zuv_base::Result<void> write_file_replacing(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes);

// The sentence of a std::error_code, as the operating system words it.
zuv_base::Error system_error(const std::error_code& code);

}  // namespace zuv_resource
