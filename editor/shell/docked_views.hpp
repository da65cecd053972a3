#pragma once
// The views the user opens and closes, the one rule that keeps at least
// one of them open, and the docked stack of the central area: the
// assistant, Console and Diagram panels along its bottom edge (each new one
// above the ones before, resizable on its separator) and the main view
// taking the rest at the top.
//
// The library has no docking, so the stack is laid out here: every panel's
// height is remembered in the UI context's memory under its id (forgotten
// by forget_panel_sizes), panels slide open and closed over a short time,
// and a double-click on a panel's separator closes its view.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/ui.hpp"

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

// The panel ids whose sizes the layout remembers.
inline constexpr std::array<std::string_view, 6> kRememberedPanels{
    "hierarchy", "inspector", "diagram", "console", "game_view", "mabo"};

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

// After a view's own control changed its flag from `was_open` to closed:
// reopens it with kKeepOneView when no view would remain.
void keep_last_view(bool& flag, bool was_open, const UiState& ui_state, EditorState& state);

// The remembered sizes of kRememberedPanels dropped: their next frame
// starts from the default sizes.
void forget_panel_sizes(zuv_ui::Context& context);

// A panel's body; empty draws nothing.
using PanelBody = std::function<void(zuv_ui::Ui&)>;
struct DockedBodies {
    PanelBody assistant;
    PanelBody console;
    PanelBody diagram;
    PanelBody main_view;
};

// The docked stack inside `area` (screen points) for this frame.
void docked_views(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state, zuv_ui::Rect area,
                  const DockedBodies& bodies);

// A card's header row: the caps caption, then `button` in a child area of
// its own id (the Objects view's "+", the Assets "+", the Console "Clear").
void card_header(zuv_ui::Ui& ui, std::string_view caption, const PanelBody& button);

}  // namespace zuv_editor
