#pragma once
// The protected player: one whose trust slot names the Signed or Encrypted
// mode runs only the sealed game file beside it, never a folder. Every
// failure to open it ends the player before any window or GPU work.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "player/cli.hpp"
#include "zuv_base/error.hpp"
#include "zuv_export_security/trust_slot.hpp"
#include "zuv_resource/project.hpp"

namespace zuv_player {

// Exit code of a protected player whose game cannot start.
inline constexpr int kExitCannotStart = 3;

// The largest sealed game read: the whole game is held in memory, opened,
// then unpacked, so more than this would not run anyway.
inline constexpr std::uint64_t sealed_game_limit = std::uint64_t{4} << 30;

// Where a protected player looks for "game.zuvseal", in order: beside the
// executable, then in "../Resources" relative to it (a macOS layout).
std::vector<std::filesystem::path> sealed_game_candidates(const std::filesystem::path& executable);

// Finds, reads and opens the sealed game with the slot's keys, and opens the
// project its pack holds. The error is the sentence shown after "This game
// can't start: ".
zuv_base::Result<zuv_resource::Project> open_sealed_game(const zuv_export_security::TrustSlot& slot,
                                                         const std::filesystem::path& executable);

// For a protected player: the sealed game run as the options ask, and its
// exit code. Nothing for a standard player, which runs a folder instead.
std::optional<int> run_protected_game(const Options& options,
                                      const std::filesystem::path& executable);

}  // namespace zuv_player
