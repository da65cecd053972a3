#pragma once
// The views the user opens and closes, the one rule that keeps at least
// one of them open, and the way back from a preview or an interface
// document to the scene: the main window's menus, shortcuts and tabs and
// the panels of several areas change the views through these.

#include <array>
#include <cstdint>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"

namespace zuv_editor {

// The toggleable views, in the View menu's order; the number is stable.
enum class ViewKind : std::uint8_t {
    objects = 0,
    assets = 1,
    inspector = 2,
    diagram = 3,
    game_view = 4,
    console = 5,
    assistant = 6,
};
inline constexpr std::array<ViewKind, 7> kViewKinds{
    ViewKind::objects,   ViewKind::assets,  ViewKind::inspector, ViewKind::diagram,
    ViewKind::game_view, ViewKind::console, ViewKind::assistant};

inline constexpr std::string_view kKeepOneView = "Keep at least one view open.";

// Without a project, or with the project's assistant enabled.
bool assistant_available(const EditorState& state);
// "Mabo" without a project or with the friendly assistant, else "Editor
// Assistant"; the other views' labels as the View menu shows them.
std::string_view view_label(const EditorState& state, ViewKind kind);
// Whether the view counts as open: Objects and Assets only while the left
// dock is, the assistant only while available.
bool view_is_open(const UiState& ui_state, const EditorState& state, ViewKind kind);
int open_view_count(const UiState& ui_state, const EditorState& state);

// Toggles a view. Closing the last open view is refused with kKeepOneView
// on the status line; opening Objects or Assets opens the left dock on its
// tab; the assistant of a project that disables it is left alone. When the
// main view ends up closed, its bookkeeping is reset.
void open_view(UiState& ui_state, EditorState& state, ViewKind kind);

// Brings the Objects list to the front, as the rename shortcut does to
// show the row it renames: the left panel open, the Objects view open and
// on its tab. No other view changes.
void bring_objects_to_front(UiState& ui_state);

// After a view's own control changed its flag from `was_open` to closed:
// reopens it with kKeepOneView when no view would remain.
void keep_last_view(bool& flag, bool was_open, const UiState& ui_state, EditorState& state);

// Back to the scene looking through the game's camera (true) or the
// editor's: a shown script tab steps back (it stays open), the interface
// document and the preview are closed, a Diagram
// shown by a preview goes back to where the Diagram view was. Refused, on
// the status line, while the interface document has unsaved edits, and
// while the Preview's edited script cannot be saved.
void return_to_scene(UiState& ui_state, EditorState& state, bool game_camera);

inline constexpr std::string_view kInterfaceDirtyOpening =
    "Save or revert the current interface before opening another one.";
inline constexpr std::string_view kInterfaceDirtyReturning =
    "Save or revert the current interface before returning to the scene.";
inline constexpr std::string_view kInterfaceDirtySwitching =
    "Save or revert the current interface before switching projects.";

// Opens the project file at `path` in the interface editor, which takes
// the main view from the preview or a shown script tab, and turns the left
// panel to the Objects tab, where the document's elements are listed. The
// open document itself is only shown
// again, its edits kept; another one with unsaved edits refuses on the
// status line; a file that cannot be read is reported and changes nothing.
void open_interface_document(EditorState& state, UiState& ui_state, std::string_view path);

// Writes the previewed script's text to the project ("Saved {}" on the
// status line) and says whether it did; a failure is reported and changes
// nothing. A text cut at 256 KiB is never written.
bool save_script(AssetPreview& preview, EditorState& state);

// Every way out of the Preview's edit mode but Cancel comes here first, so
// a typed line is never dropped: the edited script is written when its
// text differs from the text last saved. Nothing to write is success; a
// failed write leaves the Preview editing with its text, and its error
// (naming the file) is for the caller to report.
zuv_base::Result<void> save_preview_edit(UiState& ui_state, EditorState& state);

// Closes the asset preview: the Preview tab left, its sound stopped, the
// Diagram view's remembered state restored, the main view opened. The
// edited script is saved first; when that fails, the error is reported
// and nothing closes (false).
bool close_preview(UiState& ui_state, EditorState& state);
// The same without saving, for a preview whose file is gone (deleted by
// the user) or whose project is.
void drop_preview(UiState& ui_state, EditorState& state);

}  // namespace zuv_editor
