#pragma once
// Unpacking a package archive (gzip-compressed tar) into a new folder under
// fixed limits: the archive's size, the number of entries and the unpacked
// size are bounded, only plain files and folders are written, and every
// name is a package path, so a hostile package can neither leave its folder
// nor fill the disk.

#include <cstdint>
#include <filesystem>
#include <span>

#include "zuv_base/error.hpp"
#include "zuv_circuit/manifest.hpp"

namespace zuv_circuit {

namespace package_limits {
inline constexpr std::uint64_t archive_bytes = 268'435'456;  // 256 MiB
inline constexpr std::uint64_t entries = 20'000;
inline constexpr std::uint64_t unpacked_bytes = 1'073'741'824;  // 1 GiB of file content
// What the tar stream may inflate to: the content limit plus headers,
// block padding and long-name records for every entry.
inline constexpr std::uint64_t inflated_bytes = unpacked_bytes + 64 * 1024 * 1024;
}  // namespace package_limits

// Writes the archive's folders and files under `destination`, which must
// not exist yet (not even as a link). On failure what was written stays:
// the caller owns the folder and removes it.
zuv_base::Result<void> unpack_package(std::span<const std::uint8_t> archive,
                                      const std::filesystem::path& destination);

// unpack_package, then the package's root circuit.toml: "the package has no
// valid circuit.toml at its root" with the manifest's error as cause.
zuv_base::Result<Manifest> unpack_circuit_package(std::span<const std::uint8_t> archive,
                                                  const std::filesystem::path& destination);

}  // namespace zuv_circuit
