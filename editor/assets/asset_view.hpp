#pragma once
// The Assets view: its header with the "+" menu, the filter, and the
// project's files grouped by category, each group a header row (icon,
// name, count and, for scripts, scenes and interfaces, a "+" that starts a
// new one) over the group's tiles. A tile previews its asset on a click and
// opens, places or switches to it by category; F2 renames it, the context
// menu renames, deletes or uses a sprite as the selected object's texture,
// and sounds can be dragged onto objects. Dialogs and file dialogs are
// only asked for (UiState); they act after the view is drawn. Main thread
// only.

#include <string>
#include <string_view>
#include <vector>

#include "zuv_editor_assets/import_files.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// What the view's pieces reach beyond the two states.
struct AssetBrowser {
    const AreaLinks& links;  // preview_asset, open_interface
    ModelImports& imports;
};

// The new-asset kind a category's "+" starts: Scripts 0, Scenes 1,
// Interface 2, none (255) for the others.
std::uint8_t new_asset_kind_of(std::string_view category);

// Whether every white-space-separated word of `filter` (already trimmed
// and lower-cased) stands in the lower-cased path or category name.
bool asset_matches_filter(std::string_view path, std::string_view category,
                          std::string_view filter);

// The hover text of a tile.
std::string tile_hover_text(std::string_view category, std::string_view path);

// Whether a model tile can be placed as it is: an OBJ file or an imported
// model folder.
bool is_placeable_model(std::string_view path);

// Whether the main view shows the file: in the Preview (a Diagram in the
// Diagram View), or as the open interface document while no preview
// stands over it. Its tile is highlighted.
bool asset_shown_in_main_view(const UiState& ui_state, std::string_view path);

// ---- the view's pieces ------------------------------------------------------

// The whole view (Assets panel).
void assets_view(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, AssetBrowser browser);
// The groups inside the view's scroll area.
void asset_category_list(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                         AssetBrowser browser, bool filtering, std::string_view filter);
// One group's tiles.
void asset_tiles(zuv_ui::Ui& ui, const AssetCategory& category, std::vector<std::string> paths,
                 EditorState& state, UiState& ui_state, AssetBrowser browser);
// The context menu of one tile.
void asset_context_menu(zuv_ui::Ui& ui, std::string_view category, std::string_view path,
                        EditorState& state, UiState& ui_state);
// The "+" of a group header.
void group_new_button(zuv_ui::Ui& ui, std::uint8_t kind, EditorState& state, UiState& ui_state);
// The items of the view's "+" menu and the header's New menu.
void assets_add_menu(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

// Double-clicking a Fab: its objects join the scene, the first at the
// editor camera's target and selected. Failures are reported.
void place_fab(EditorState& state, std::string_view path);

// The Assets view as the main window's "assets" panel.
class AssetsPanel final : public Panel {
  public:
    AssetsPanel(const AreaLinks& links, ModelImports& imports) : links_(links), imports_(imports) {}
    std::string_view title() const override { return "Assets"; }
    std::string_view id() const override { return "assets"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;

  private:
    const AreaLinks& links_;
    ModelImports& imports_;
};

}  // namespace zuv_editor
