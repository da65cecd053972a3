#pragma once
// The asset browser's three dialogs: naming a new script, scene or
// interface; renaming a file (its stem only, folder and extension kept);
// confirming a deletion. Each has one body, drawn both as a modal of the
// main window (its ModalWindow slot) and as the content of its own dialog
// window, and each is open exactly while its UiState fields say so:
// new_asset_open, rename_request, delete_asset_path. The buttons only set
// flags; the dialog acts on them after its body is drawn, so nothing
// changes while the body is being laid out. Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// Said when "New scene…" is asked for while the game plays.
inline constexpr std::string_view kStopBeforeNewScene = "Stop the game before making a new scene.";

// The texts a new-asset kind shows.
struct NewAssetTexts {
    std::string_view title;    // "New script"
    std::string_view hint;     // "e.g. enemy"
    std::string_view pattern;  // "scripts/<name>.x"
};
const NewAssetTexts& new_asset_texts(std::uint8_t kind);

// ---- pieces -------------------------------------------------------------

// "Delete" and "Cancel"; "Rename" (marked "rename_asset_ok") and "Cancel".
// A click sets its flag, never clears one.
void delete_asset_buttons(zuv_ui::Ui& ui, bool& confirm, bool& cancel);
void rename_asset_buttons(zuv_ui::Ui& ui, bool& confirm, bool& cancel);

// The rename dialog's name row: the field with the id "rename_asset_name"
// (never narrower than 120 points) and, for a file with an extension, the
// extension's chip after it. A pending focus request gives the field the
// keyboard focus with its whole text selected, once.
void rename_name_row(zuv_ui::Ui& ui, std::string_view chip, std::string& name, bool& focus_request);

// The folder ("scenes/") and the extension (".zscene") a rename keeps.
std::string rename_folder(std::string_view path);
std::string rename_extension(std::string_view path);

// "Renamed to {name}", with " · 1 reference updated" or " · {n} references
// updated" when references were rewritten.
std::string renamed_notice(std::string_view new_path, std::uint64_t references);

// ---- the dialogs -----------------------------------------------------------

// Each draws its modal while the dialog is open and carries out what its
// buttons, Enter and Escape asked for.
void new_asset_modal(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links);
void rename_asset_modal(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                        const AreaLinks& links);
void delete_asset_modal(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

// The same dialogs as the content of their own windows (Escape cancels).
class NewAssetDialog final : public Panel {
  public:
    explicit NewAssetDialog(const AreaLinks& links) : links_(links) {}
    std::string_view title() const override { return "New asset"; }
    std::string_view id() const override { return "new_asset"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;

  private:
    const AreaLinks& links_;
};
class RenameAssetDialog final : public Panel {
  public:
    explicit RenameAssetDialog(const AreaLinks& links) : links_(links) {}
    std::string_view title() const override { return "Rename"; }
    std::string_view id() const override { return "rename_asset"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;

  private:
    const AreaLinks& links_;
};
class DeleteAssetDialog final : public Panel {
  public:
    std::string_view title() const override { return "Delete"; }
    std::string_view id() const override { return "delete_asset"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;
};

}  // namespace zuv_editor
