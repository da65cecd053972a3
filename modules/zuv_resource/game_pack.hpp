#pragma once
// The game pack: one byte image with every file of a game.
//
//   "ZUVPACK1"  u32 N  then N records of  u32 L, L name bytes, u32 D, D bytes
//
// Little-endian, unaligned, no checksum, no index. Names are project-relative,
// '/'-separated UTF-8 and safe (no root, no "." or ".." parts, no '\' or ':').

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {

inline constexpr std::string_view kGamePackMagic = "ZUVPACK1";

// Reads a pack into a new table. Every name and data block is copied, so the
// input may be freed afterwards.
zuv_base::Result<std::shared_ptr<PackedFiles>> read_game_pack(std::span<const std::uint8_t> bytes);

// Whether a name may stand in a pack; the writer and the reader share it.
bool is_safe_pack_name(std::string_view name);

// Why a name may not stand in a pack, or nothing when it may: an unsafe name,
// or one with white space at either end, which no lookup could reach because
// every requested path is trimmed first.
std::optional<zuv_base::Error> pack_name_error(std::string_view name);

}  // namespace zuv_resource
