/*
 * Draws the menus and buttons that add, edit, undo and redo scene objects, and carries out the
 * edits they queue. Menu functions that take an ObjectAction list append what was clicked;
 * apply_object_actions walks that list later, so an entity may be gone by the time its action
 * runs. The menus of object kinds share kind_buttons and differ in the handler they pass. The
 * header's object menu and the undo and redo buttons bypass the list and act at once.
 */
#include "zuv_editor_shell/object_menus.hpp"

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_shell/add_object_menu.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

// Calls `click` with the chosen kind and then closes the popup. The loop goes on after a click, so
// the remaining buttons are still drawn in that frame. The kind's name is both caption and mark,
// so renaming a kind changes its mark too.
template <typename Click>
void kind_buttons(zuv_ui::Ui& ui, Click&& click) {
    for (ObjectKind kind : kAddObjectOrder) {
        const bool clicked = ui.button(object_kind_name(kind)).clicked;
        widgets::mark(ui, fmt::format("object_kind {}", object_kind_name(kind)));
        if (clicked) {
            click(kind);
            ui.close_popup();
        }
    }
}

}  // namespace

std::optional<Entity> apply_object_actions(EditorState& state, UiState& ui_state,
                                           std::vector<ObjectAction>& actions) {
    std::optional<Entity> rename;
    zuv_ecs::World& world = state.app.world;
    // Nothing called from this loop may append to `actions`, since a growing vector would
    // invalidate the iteration.
    for (ObjectAction& action : actions) {
        std::visit(
            [&](auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, object_action::Select>) {
                    // Stored as it comes, even when empty or no longer alive; only the framing
                    // below asks for a live entity.
                    state.selection = a.entity;
                    // While the game plays in the Game View the camera is
                    // the game's: framing would move a camera nobody sees.
                    if (a.entity && world.is_alive(*a.entity) &&
                        (!state.playing || !state.game_view_active))
                        state.frame_selection();
                } else if constexpr (std::is_same_v<A, object_action::AddObject>) {
                    // The new child shows at once.
                    if (a.parent) ui_state.collapsed_objects.erase(*a.parent);
                    state.spawn_object(a.kind, a.parent);
                } else if constexpr (std::is_same_v<A, object_action::Delete>) {
                    state.delete_entity(a.entity);
                } else if constexpr (std::is_same_v<A, object_action::Duplicate>) {
                    state.duplicate_entity(a.entity);
                } else if constexpr (std::is_same_v<A, object_action::Move>) {
                    state.move_entity(a.entity, a.new_parent, a.index);
                } else if constexpr (std::is_same_v<A, object_action::BeginRename>) {
                    // An earlier Delete in the same list may have removed the entity. A dead one
                    // is skipped, and a rename found before it stays in force.
                    if (world.is_alive(a.entity)) rename = a.entity;
                } else if constexpr (std::is_same_v<A, object_action::Frame>) {
                    // Unlike Select, this does not look at the play state: framing was asked for
                    // outright, so it happens even while the game plays in the Game View.
                    if (world.is_alive(a.entity)) {
                        state.selection = a.entity;
                        state.frame_selection();
                    }
                } else if constexpr (std::is_same_v<A, object_action::ToggleExpanded>) {
                    // erase returns how many entries it removed. Zero means the row was expanded,
                    // so it is inserted as collapsed; one means it was collapsed, and the removal
                    // has already expanded it.
                    if (!ui_state.collapsed_objects.erase(a.entity))
                        ui_state.collapsed_objects.insert(a.entity);
                } else if constexpr (std::is_same_v<A, object_action::AssignSound>) {
                    state.assign_sound(a.entity, a.path);
                } else if constexpr (std::is_same_v<A, object_action::SaveAsFab>) {
                    state.report_error(state.save_as_prefab(a.entity));
                } else if constexpr (std::is_same_v<A, object_action::Rename>) {
                    // "  Lamp " becomes "Lamp", while a name of blanks only becomes empty and
                    // changes nothing.
                    const std::string_view name = zuv_base::trim(a.name);
                    if (!name.empty() && world.is_alive(a.entity)) {
                        if (auto current = world.get_mut<zuv_scene::Name>(a.entity))
                            current->value = std::string(name);
                    }
                } else {
                    // The last branch has no test of its own. An alternative added to ObjectAction
                    // without a branch above stops the build here instead of being handled as
                    // SetEnabled.
                    static_assert(std::is_same_v<A, object_action::SetEnabled>);
                    // Enabled = it was inactive; set_enabled leaves an object
                    // already in that state alone.
                    set_enabled(world, a.entity, a.was_inactive);
                }
            },
            action);
    }
    // Emptied only after the whole pass, so that the next call does not repeat these actions.
    actions.clear();
    return rename;
}

void object_context_menu(zuv_ui::Ui& ui, EditorState& state, Entity entity,
                         std::vector<ObjectAction>& actions) {
    const bool frame = ui.button("Frame").clicked;
    widgets::mark(ui, "object_menu_frame");
    if (frame) {
        actions.emplace_back(object_action::Frame{entity});
        ui.close_popup();
    }
    // Liveness is tested first, so the marker is looked up only on a live entity. A dead one
    // counts as active and shows "Disable object".
    const bool inactive =
        state.app.world.is_alive(entity) && state.app.world.has<zuv_scene::Inactive>(entity);
    const bool toggle = ui.button(inactive ? "Enable object" : "Disable object").clicked;
    widgets::mark(ui, "object_menu_enable");
    if (toggle) {
        // Queues the same value that chose the caption: "Enable object" sends true, which
        // apply_object_actions passes to set_enabled as the wanted state.
        actions.emplace_back(object_action::SetEnabled{entity, inactive});
        ui.close_popup();
    }
    // Only these items are tied to the play state; Frame and the enable toggle above stay usable
    // while the game plays.
    object_edit_items(ui, !state.playing, entity, state.controls, actions);
}

void object_edit_items(zuv_ui::Ui& ui, bool enabled, Entity entity, const Controls& controls,
                       std::vector<ObjectAction>& actions) {
    // Covers the "Add child" menu as well as the buttons. Each click only queues an action and
    // closes the popup, so the entity is unchanged while the menu is drawn.
    ui.disabled(!enabled, [&](zuv_ui::Ui& ui) {
        ui.menu("Add child", [&](zuv_ui::Ui& ui) { object_menu_add_child(ui, entity, actions); });
        if (ui.button(fmt::format("Rename    {}", controls.shortcut_text(Shortcut::rename)))
                .clicked) {
            actions.emplace_back(object_action::BeginRename{entity});
            ui.close_popup();
        }
        if (ui.button(fmt::format("Duplicate    {}", controls.shortcut_text(Shortcut::duplicate)))
                .clicked) {
            actions.emplace_back(object_action::Duplicate{entity});
            ui.close_popup();
        }
        const zuv_ui::Response fab = ui.button("Save as Fab");
        ui.hover_text(fab, "Save this object as a reusable asset in fabs/");
        if (fab.clicked) {
            actions.emplace_back(object_action::SaveAsFab{entity});
            ui.close_popup();
        }
        if (ui.button(fmt::format("Delete    {}", controls.shortcut_text(Shortcut::delete_)))
                .clicked) {
            actions.emplace_back(object_action::Delete{entity});
            ui.close_popup();
        }
    });
}

void object_menu(zuv_ui::Ui& ui, EditorState& state) {
    // Spawns in the middle of drawing, so this menu does not belong inside a list of objects being
    // drawn; object_menu_queued is the one for that.
    kind_buttons(ui, [&](ObjectKind kind) { state.spawn_object(kind); });
}

void object_menu_queued(zuv_ui::Ui& ui, std::vector<ObjectAction>& actions) {
    kind_buttons(ui, [&](ObjectKind kind) {
        // The empty parent makes apply_object_actions skip the expanding step and spawn without a
        // parent.
        actions.emplace_back(object_action::AddObject{kind, std::nullopt});
    });
}

void object_menu_add_child(zuv_ui::Ui& ui, Entity parent, std::vector<ObjectAction>& actions) {
    kind_buttons(ui, [&](ObjectKind kind) {
        // The parent is only recorded here; its row is expanded when the action is applied.
        actions.emplace_back(object_action::AddObject{kind, parent});
    });
}

void undo_button(zuv_ui::Ui& ui, bool enabled, EditorState& state, UiState& ui_state) {
    ui.disabled(!enabled, [&](zuv_ui::Ui& ui) {
        const zuv_ui::Response r = widgets::tinted_button(ui, "\u21B6");
        widgets::mark(ui, "header_undo");
        ui.hover_text(r, fmt::format("Undo ({})", state.controls.shortcut_text(Shortcut::undo)));
        // An open interface document steps its own history; the scene's
        // is left alone meanwhile.
        if (r.clicked && ui_state.interface_editor) ui_state.interface_editor->undo_redo(false);
        if (r.clicked && !ui_state.interface_editor) state.undo();
    });
}

void redo_button(zuv_ui::Ui& ui, bool enabled, EditorState& state, UiState& ui_state) {
    ui.disabled(!enabled, [&](zuv_ui::Ui& ui) {
        const zuv_ui::Response r = widgets::tinted_button(ui, "\u21B7");
        widgets::mark(ui, "header_redo");
        ui.hover_text(r, fmt::format("Redo ({})", state.controls.shortcut_text(Shortcut::redo)));
        // True steps the open interface document forward, where undo_button passes false to step
        // it back. The scene's own history moves only when no such document is open.
        if (r.clicked && ui_state.interface_editor) ui_state.interface_editor->undo_redo(true);
        if (r.clicked && !ui_state.interface_editor) state.redo();
    });
}

void add_object_button(zuv_ui::Ui& ui, bool enabled, std::vector<ObjectAction>& actions) {
    ui.disabled(!enabled, [&](zuv_ui::Ui& ui) {
        // The first callback draws the button and returns its response to menu_button; the second
        // draws the menu's content.
        look::menu_button(
            ui, "objects_add", "objects_add",
            [&](zuv_ui::Ui& ui) {
                const zuv_ui::Response r = ui.button("+", {.color = look::accent()});
                ui.hover_text(r, "Add an object to this scene");
                return r;
            },
            [&](zuv_ui::Ui& ui) { object_menu_queued(ui, actions); });
    });
}

void object_submenu_button(zuv_ui::Ui& ui, bool enabled, EditorState& state) {
    ui.disabled(!enabled, [&](zuv_ui::Ui& ui) {
        // Takes no action list because object_menu spawns directly through `state`.
        ui.menu("Object", [&](zuv_ui::Ui& ui) { object_menu(ui, state); });
    });
}

}  // namespace zuv_editor
