#pragma once
// The main view's body in the "game_view" slot: the picture the frame drew
// of the scene (the game's camera in the Game View, the editor camera in
// the Scene View), filling the room under the tab strip. It asks the frame
// for a picture of that size each pass (UiState::main_view_size) and shows
// the texture the frame drew it into (UiState::main_view_texture); while
// the tab strip shows a Preview, a Diagram or an interface it asks for
// none. Pointer navigation, picking and gizmos are not drawn here.
//
// Main thread only.

#include <string_view>

#include "zuv_editor_ui/panel.hpp"

namespace zuv_editor {

class MainViewPicture final : public Panel {
  public:
    std::string_view title() const override { return "Game View"; }
    std::string_view id() const override { return "game_view"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;
};

}  // namespace zuv_editor
