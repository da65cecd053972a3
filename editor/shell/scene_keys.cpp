#include "zuv_editor_shell/scene_keys.hpp"

#include <variant>

namespace zuv_editor {

bool scene_keys_act(const SceneKeys& keys) {
    using Place = UiState::KeyboardPlace;
    const bool scene_shown =
        keys.shown == MainViewTab::scene_view || keys.shown == MainViewTab::game_view;
    return !keys.typing && scene_shown &&
           (keys.place == Place::main_view || keys.place == Place::objects);
}

UndoGoes undo_keys_go(const UndoKeys& keys) {
    if (keys.diagram_canvas) return UndoGoes::diagram;
    const bool scene_shown =
        keys.shown == MainViewTab::scene_view || keys.shown == MainViewTab::game_view;
    // While the game plays, an open document is drawn over its picture.
    if (keys.interface_open && (keys.shown == MainViewTab::interface || scene_shown))
        return UndoGoes::interface_document;
    if (scene_shown) return UndoGoes::scene;
    return keys.code_field ? UndoGoes::code_field : UndoGoes::nowhere;
}

UiState::KeyboardPlace keyboard_place_after(const zuv_ui::FrameInput& input,
                                            std::optional<zuv_ui::Vec2> pointer,
                                            UiState::KeyboardPlace place,
                                            const zuv_ui::Rect& main_view_area,
                                            const zuv_ui::Rect& objects_area) {
    using Place = UiState::KeyboardPlace;
    // A flag beside a plain position rather than the optional itself: g++
    // at -O2 takes the optional's payload for unset once it is reassigned
    // in the loop, and warns.
    bool known = pointer.has_value();
    zuv_ui::Vec2 at = pointer.value_or(zuv_ui::Vec2{});
    for (const zuv_ui::InputEvent& event : input.events) {
        if (const auto* moved = std::get_if<zuv_ui::PointerMoved>(&event)) {
            at = moved->position;
            known = true;
        } else if (std::holds_alternative<zuv_ui::PointerLeft>(event)) {
            known = false;
        } else if (const auto* press = std::get_if<zuv_ui::PointerPressed>(&event);
                   press && press->pressed) {
            place = known && main_view_area.contains(at) ? Place::main_view
                    : known && objects_area.contains(at) ? Place::objects
                                                         : Place::elsewhere;
        }
    }
    return place;
}

}  // namespace zuv_editor
