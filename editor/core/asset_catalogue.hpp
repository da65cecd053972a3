#pragma once
// What the asset browser and the editor state share about project files:
// the category of a file, the Objects tree's order of a world's entities,
// rewriting a moved asset's path inside a JSON document, copying an
// outside file into the project without overwriting anything, and the
// display text of a path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_json/value.hpp"

namespace zuv_editor {

// One row of the category table: the Assets view's groups, in table order.
struct AssetCategory {
    std::string_view name;                         // "Scenes", "Fabs", ...
    std::string_view icon;                         // "◈", ...
    std::span<const std::string_view> extensions;  // lower case, no dot
    bool tile = true;                              // tile text in the stronger colour
};

// The eleven categories in the Assets view's order.
std::span<const AssetCategory> asset_categories();

// The category of a project-relative path by its lower-cased (ASCII)
// extension; none without a known extension and for the built-in grass
// shader's two scripts, which the Assets view hides.
const AssetCategory* asset_category(std::string_view path);

// Each root in root order followed by its subtree depth-first: the order of
// the Objects tree, by which the editor keeps its selection across Play,
// Stop, undo and redo.
std::vector<zuv_ecs::Entity> entities_in_hierarchy_order(const zuv_ecs::World& world);

// Replaces every string value (never a key) byte-equal to `from` by `to`, at
// any depth; the number replaced.
std::size_t replace_path_in_json(zuv_json::Value& value, std::string_view from,
                                 std::string_view to);

// Copies `source` into `project / folder` as `file_name`, or as
// "{stem}-{n}.{extension}" for n = 2, 3, ... when that name is taken by
// another file; a file that already is the source is returned uncopied.
// The project-relative result uses "/".
zuv_base::Result<std::string> copy_into_project_unique(const std::filesystem::path& project,
                                                       std::string_view folder,
                                                       std::string_view file_name,
                                                       const std::filesystem::path& source);

// The last component of `path` when it is a plain name ("Orchard" for
// "/games/Orchard/"), its bytes read as UTF-8 with invalid ones replaced;
// otherwise (a root, "..", an empty path) the whole path as displayed.
std::string file_name_text(const std::filesystem::path& path);

// The editor's per-user settings folder: $XDG_CONFIG_HOME/Zuv, else
// $HOME/.config/Zuv; none when neither is set.
std::optional<std::filesystem::path> settings_folder();

// settings_folder() / "circuits" / "cache".
std::optional<std::filesystem::path> circuit_cache_folder();

// The account token the Circuit Manager sends for downloads that need the
// signed-in account: "mabo_token" in the settings folder through
// zuv_mabo::read_saved_token; none without a settings folder or a token of
// the right form.
std::optional<std::string> load_account_token(
    const std::optional<std::filesystem::path>& settings_folder);
// The same in the editor's own settings folder.
std::optional<std::string> load_account_token();

// Whether the user is signed in, for a panel that asks every frame: the
// token file is read again only when the settings folder, or the file's
// presence, modification time, size or identity, changed since the last
// answer, so a sign-in or sign-out shows in the next frame while a frame
// with nothing changed costs one look at the file's attributes.
class AccountTokenWatch {
  public:
    bool signed_in(const std::optional<std::filesystem::path>& settings_folder);
    // In the editor's own settings folder.
    bool signed_in();

  private:
    struct Stamp {
        std::filesystem::path file;
        bool present = false;
        std::int64_t modified_ns = 0;
        std::uintmax_t size = 0;
        std::uintmax_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> seen_;  // none before the first answer
    bool signed_in_ = false;
};

}  // namespace zuv_editor
