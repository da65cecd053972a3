#pragma once
// Where the player program is: the main window's "+1 player" and the
// export's player lookup ask the same function.

#include <filesystem>

namespace zuv_editor {

// The player "+1 player" starts: `configured` when given; else
// "players/linux/zuv-player" beside the running editor when that is a file;
// else the player of this build.
std::filesystem::path player_program(const std::filesystem::path& configured);

}  // namespace zuv_editor
