#pragma once
// The Objects view's deferred actions and the menus that queue them: the
// object context menu (Frame, Enable/Disable, and the edit items), the
// "+" button and "Add child" kinds, the header's immediate "Object"
// submenu, and the undo and redo buttons. Menus never change the world
// while a list is drawn: they append ObjectActions, which the Objects view
// hands to apply_object_actions once its list is drawn.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The alternatives' order is their tag, fixed: the Objects view and the
// menus agree on it.
namespace object_action {
// None clears the selection.
struct Select {
    std::optional<Entity> entity;
};
struct AddObject {
    ObjectKind kind;
    std::optional<Entity> parent;
};
struct Delete {
    Entity entity;
};
struct Duplicate {
    Entity entity;
};
// kMoveToEnd appends after the last child (or root).
struct Move {
    Entity entity;
    std::optional<Entity> new_parent;
    std::size_t index = 0;
};
inline constexpr std::size_t kMoveToEnd = SIZE_MAX;
struct BeginRename {
    Entity entity;
};
struct Frame {
    Entity entity;
};
struct ToggleExpanded {
    Entity entity;
};
struct AssignSound {
    Entity entity;
    std::string path;
};
struct SaveAsFab {
    Entity entity;
};
// Carries whether the object was inactive when the menu was drawn, so a
// change made in between is not undone.
struct SetEnabled {
    Entity entity;
    bool was_inactive = false;
};
// A committed in-place rename: the typed name, not yet trimmed.
struct Rename {
    Entity entity;
    std::string name;
};
}  // namespace object_action

using ObjectAction =
    std::variant<object_action::Select, object_action::AddObject, object_action::Delete,
                 object_action::Duplicate, object_action::Move, object_action::BeginRename,
                 object_action::Frame, object_action::ToggleExpanded, object_action::AssignSound,
                 object_action::SaveAsFab, object_action::SetEnabled, object_action::Rename>;

// Carries the actions out in list order and empties the list. Spawns,
// deletes, duplicates, moves, sounds and Fabs go through the editor
// state's actions (a Fab's failure to report_error); Select sets the
// selection and frames an object unless the game plays in the Game View;
// AddObject expands a collapsed parent; Frame selects and frames;
// SetEnabled enables what was inactive and disables what was active, doing
// nothing when the object already got there; ToggleExpanded flips the row
// in collapsed_objects; Rename writes the trimmed name into the object's
// Name, keeping the old one for a blank name or an object without Name.
// The entity of the last BeginRename, whose inline rename the Objects view
// starts.
std::optional<Entity> apply_object_actions(EditorState& state, UiState& ui_state,
                                           std::vector<ObjectAction>& actions);

// The context menu of an Objects row: "Frame", "Enable object" or "Disable
// object" by the Inactive marker at draw time, then the edit items.
void object_context_menu(zuv_ui::Ui& ui, EditorState& state, Entity entity,
                         std::vector<ObjectAction>& actions);
// "Add child" (the kinds with `entity` as parent), "Rename", "Duplicate",
// "Save as Fab" and "Delete" with their shortcut texts; disabled unless
// `enabled` (while not playing).
void object_edit_items(zuv_ui::Ui& ui, bool enabled, Entity entity, const Controls& controls,
                       std::vector<ObjectAction>& actions);

// The fourteen kinds, each marked "object_kind {name}"; a click spawns at
// once (the header's New menu).
void object_menu(zuv_ui::Ui& ui, EditorState& state);
// The same kinds, queued as AddObject without parent (the "+" menu).
void object_menu_queued(zuv_ui::Ui& ui, std::vector<ObjectAction>& actions);
// The same kinds, queued as AddObject under `parent`.
void object_menu_add_child(zuv_ui::Ui& ui, Entity parent, std::vector<ObjectAction>& actions);

// "↶" and "↷", hover texts "Undo (…)" and "Redo (…)": the scene's history,
// or the interface document's while one is open. Disabled unless `enabled`.
void undo_button(zuv_ui::Ui& ui, bool enabled, EditorState& state, UiState& ui_state);
void redo_button(zuv_ui::Ui& ui, bool enabled, EditorState& state, UiState& ui_state);
// The accent "+" menu button "Add an object to this scene" over
// object_menu_queued; disabled unless `enabled`.
void add_object_button(zuv_ui::Ui& ui, bool enabled, std::vector<ObjectAction>& actions);
// The "Object" menu button over object_menu; disabled unless `enabled`.
void object_submenu_button(zuv_ui::Ui& ui, bool enabled, EditorState& state);

}  // namespace zuv_editor
