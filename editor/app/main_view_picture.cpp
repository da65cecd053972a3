#include "zuv_editor_app/main_view_picture.hpp"

namespace zuv_editor {

void MainViewPicture::draw(EditorState&, UiState& ui_state, zuv_ui::Ui& ui) {
    const bool scene_mode = !ui_state.show_preview && !ui_state.interface_editor &&
                            ui_state.diagram_open_before_preview == 2;
    const zuv_ui::Rect room = ui_state.main_view_rect;
    if (!scene_mode || !(room.width() >= 1.0f) || !(room.height() >= 1.0f)) return;
    ui_state.main_view_size = {room.width(), room.height()};
    // The first pass has no picture yet: the frame makes the texture after it.
    if (ui_state.main_view_texture)
        ui.image(zuv_ui::TextureRef::registered(*ui_state.main_view_texture),
                 ui_state.main_view_size);
}

}  // namespace zuv_editor
