/*
 * Takes a sealed game from disk to a running project: find the file, read it whole, open the seal
 * with the trust slot's values, unpack the pack, build the project. Each step takes the output of
 * the one before, so the first failure ends the chain with its own error. The pack reader sees
 * only bytes that open_seal has returned.
 */
#include "player/protected_game.hpp"

#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "player/run.hpp"
#include "zuv_export_security/seal.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_resource/game_pack.hpp"

namespace zuv_player {

namespace fs = std::filesystem;
using zuv_export_security::SealError;

std::vector<fs::path> sealed_game_candidates(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    const fs::path name(zuv_export_security::kSealedGameFileName);
    return {folder / name, folder / ".." / "Resources" / name};
}

zuv_base::Result<zuv_resource::Project> open_sealed_game(const zuv_export_security::TrustSlot& slot,
                                                         const fs::path& executable) {
    std::optional<fs::path> found;
    // The first candidate that exists is the only one tried: if it can't be read or opened, the
    // second is not used instead.
    for (const auto& candidate : sealed_game_candidates(executable)) {
        std::error_code ec;
        if (fs::exists(candidate, ec)) {
            found = candidate;
            break;
        }
    }
    if (!found) return zuv_base::fail("{}", SealError::of(SealError::Kind::Missing).message());

    auto file = zuv_resource::read_file(*found, sealed_game_limit);
    if (!file)
        return std::unexpected(std::move(file.error()).with_context("reading {}", found->string()));
    auto pack = zuv_export_security::open_seal(*file, slot.public_key, slot.mode, slot.content_key);
    if (!pack) return zuv_base::fail("{}", pack.error().message());
    auto files = zuv_resource::read_game_pack(*pack);
    if (!files) return std::unexpected(std::move(files.error()));
    return zuv_resource::Project::from_pack(std::move(*files));
}

namespace {

// Nothing for a standard player. The slot, and with it the copy of the
// content key, is gone once the game is open.
std::optional<zuv_base::Result<zuv_resource::Project>> open_own_sealed_game(
    const fs::path& executable) {
    const auto slot = zuv_export_security::TrustSlot::own();
    if (slot.protection() == zuv_export_security::Protection::Standard) return std::nullopt;
    return open_sealed_game(slot, executable);
}

}  // namespace

// The optional says whether this player is protected, the Result inside it whether the game
// opened. An exit code of 0 is also a filled optional, so the caller must test for presence, not
// for a nonzero number.
std::optional<int> run_protected_game(const Options& options, const fs::path& executable) {
    auto project = open_own_sealed_game(executable);
    if (!project) return std::nullopt;
    if (!*project) {
        fmt::print(stderr, "This game can't start: {}\n", project->error().text());
        return kExitCannotStart;
    }
    return run_game(std::move(**project), options);
}

}  // namespace zuv_player
