#pragma once
// The build id: 16 hex digits fixed when the build tree is configured,
// stored in every program behind the marker "zuv-build-id:" so that the
// editor's export can tell whether a player program belongs to its own build
// by looking for the marker followed by its own id in the player's bytes.

#include <optional>
#include <span>
#include <string_view>

namespace zuv_buildid {

inline constexpr std::string_view kBuildIdMarker = "zuv-build-id:";
inline constexpr std::string_view kEngineVersion = "0.1.5";

// This program's id (16 lower-case hex digits).
std::string_view build_id();

// The first id that follows the marker in a program's bytes, if any.
std::optional<std::string_view> find_build_id(std::span<const unsigned char> program);

// True when the marker followed by `id` stands somewhere in the bytes.
bool carries_build_id(std::span<const unsigned char> program, std::string_view id);

}  // namespace zuv_buildid
