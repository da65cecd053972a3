#pragma once
// When the scene's editing keys act: Delete and Backspace, duplicate,
// rename, frame, the view's digit and letter toggles and the camera keys.
// They change or move what the Scene View shows, so they must never reach
// it from behind a script being typed, a Preview or another document.

#include <optional>

#include "zuv_editor_shell/view_tabs.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/input.hpp"

namespace zuv_editor {

struct SceneKeys {
    bool typing = false;  // a text field or code editor holds the keyboard
    MainViewTab shown = MainViewTab::scene_view;
    UiState::KeyboardPlace place = UiState::KeyboardPlace::main_view;
};

// Only while nothing types, the main view shows the Scene or Game View (no
// script tab, Preview, Diagram or interface over it) and the keyboard
// belongs to that view or to the Objects view.
bool scene_keys_act(const SceneKeys& keys);

// Where the undo and redo shortcuts go while nothing types.
enum class UndoGoes : std::uint8_t {
    interface_document,
    diagram,
    scene,
    code_field,  // the shown code field's own history
    nowhere,     // the status line says where the scene's undo works
};
struct UndoKeys {
    bool interface_open = false;  // an interface document is open in its editor
    bool diagram_canvas = false;  // the Diagram canvas has the pointer
    MainViewTab shown = MainViewTab::scene_view;
    bool code_field = false;  // the shown body holds a code field
};

// The Diagram canvas under the pointer, then the interface document while
// the main view shows it (its tab, or over the game's picture while the
// game plays), keep their own histories. The scene's steps only
// while the main view shows the Scene or Game View, so none changes a scene
// out of sight; over a script the code field steps its own. A document
// hidden behind a script, the Preview or a Diagram keeps its history as it
// stands.
UndoGoes undo_keys_go(const UndoKeys& keys);

// Where the keyboard belongs after the frame's pointer presses: the last
// press inside the main view's area or the Objects view's gives it to that
// part, any other press to none of them. A press stands where the frame's
// last move before it went, else at `pointer`.
UiState::KeyboardPlace keyboard_place_after(const zuv_ui::FrameInput& input,
                                            std::optional<zuv_ui::Vec2> pointer,
                                            UiState::KeyboardPlace place,
                                            const zuv_ui::Rect& main_view_area,
                                            const zuv_ui::Rect& objects_area);

}  // namespace zuv_editor
