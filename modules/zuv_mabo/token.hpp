#pragma once
// The sign-in token the assistant's account service handed out, as the
// editor keeps it in its per-user settings folder ("mabo_token").

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"

namespace zuv_mabo {

// Every token the account service issues begins with these four characters
// and is 44 characters long.
inline constexpr std::string_view token_prefix = "zmt_";
inline constexpr std::size_t token_length = 44;
// The largest token file read: the token with room for white space around.
inline constexpr std::uint64_t token_file_limit = 4096;

// The whole file, trimmed, when it has the token's form; none when the
// file is missing, unreadable or holds anything else.
std::optional<std::string> read_saved_token(const std::filesystem::path& path);

// Whether `token` has the form of a token the service issues.
bool is_token(std::string_view token);

// Saves the token to `path` (its folder made 0700 where missing); the file
// is created with mode 0600 before any byte of the token is written, and
// written through the safe writer. A token of the wrong form is refused.
zuv_base::Result<void> save_token(const std::filesystem::path& path, std::string_view token);

// Deletes the saved token; a missing file is no failure.
zuv_base::Result<void> forget_token(const std::filesystem::path& path);

}  // namespace zuv_mabo
