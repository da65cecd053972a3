/*
 * Finds the saved account token by joining a fixed file name to a settings folder, either passed
 * in or looked up by the overload without arguments.
 */
#include "zuv_editor_circuits/account_token.hpp"

#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_mabo/token.hpp"

namespace zuv_editor {

std::optional<std::string> load_account_token(
    const std::optional<std::filesystem::path>& settings_folder) {
    if (!settings_folder) return std::nullopt;
    return zuv_mabo::read_saved_token(*settings_folder / "mabo_token");
}

std::optional<std::string> load_account_token() {
    return load_account_token(settings_folder());
}

}  // namespace zuv_editor
