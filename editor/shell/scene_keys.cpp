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

UiState::KeyboardPlace keyboard_place_after(const zuv_ui::FrameInput& input,
                                            std::optional<zuv_ui::Vec2> pointer,
                                            UiState::KeyboardPlace place,
                                            const zuv_ui::Rect& main_view_area,
                                            const zuv_ui::Rect& objects_area) {
    using Place = UiState::KeyboardPlace;
    for (const zuv_ui::InputEvent& event : input.events) {
        if (const auto* moved = std::get_if<zuv_ui::PointerMoved>(&event)) {
            pointer = moved->position;
        } else if (std::holds_alternative<zuv_ui::PointerLeft>(event)) {
            pointer.reset();
        } else if (const auto* press = std::get_if<zuv_ui::PointerPressed>(&event);
                   press && press->pressed) {
            place = pointer && main_view_area.contains(*pointer) ? Place::main_view
                    : pointer && objects_area.contains(*pointer) ? Place::objects
                                                                 : Place::elsewhere;
        }
    }
    return place;
}

}  // namespace zuv_editor
