#pragma once
// The account token the Circuit Manager sends for downloads that need the
// signed-in account.

#include <filesystem>
#include <optional>
#include <string>

namespace zuv_editor {

// "mabo_token" in the settings folder through zuv_mabo::read_saved_token;
// none without a settings folder or a token of the right form.
std::optional<std::string> load_account_token(
    const std::optional<std::filesystem::path>& settings_folder);
// The same in the editor's own settings folder.
std::optional<std::string> load_account_token();

}  // namespace zuv_editor
