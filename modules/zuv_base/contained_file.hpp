#pragma once
// Reading a file that must lie inside a given folder, as a package's
// manifest inside its package folder. Links are followed only while they
// stay inside: a manifest that is a link to a file elsewhere would let a
// package speak for files it does not hold.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"

namespace zuv_base {

// The bytes of `folder / name`, a regular file of at most `max_bytes`.
// Errors: the system's text when the file cannot be opened or read ("No
// such file or directory", ...), "<name> links to <target>, outside
// <folder>" when resolving the links along the way leaves the folder
// (itself resolved first), and the refusals of `read_regular_file`.
Result<std::string> read_contained_file(const std::filesystem::path& folder, std::string_view name,
                                        std::uint64_t max_bytes);

}  // namespace zuv_base
