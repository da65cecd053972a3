#pragma once
// The interface editor's canvas: the open document drawn with the UI
// painter in a box model of its own (top-level elements placed by their x,
// y, width and height, containers stacking their children in one column or
// one row), where elements are selected, moved and resized with the
// pointer, and where Live Preview shows hover, focus and press looks and
// the game's play runs button scripts.
//
// The sprites' textures belong to the UI library, so their cache lives in
// the context's memory; a sprite is read again when its file's
// modification time changes. Embedded interfaces are read every frame.
// Main thread only.

#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_editor_core/interface_document.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The canvas inside `area` (screen points): the backdrop and grid, the
// document inset by 24 points, the pointer's gestures; a finished move or
// resize is one undo step.
void interface_canvas(zuv_ui::Ui& ui, EditorState& state, InterfaceEditor& editor,
                      zuv_ui::Rect area);

// While the game plays: the document over the view's picture in `view`
// (screen points), inset 24 points at the left, right and bottom, never
// editable, its hover, focus and press looks and its buttons' "OnPress"
// working; `hovered` tells that the pointer is over the view. The canvas's
// error line keeps what it had and no gesture becomes an undo step.
void interface_play_overlay(zuv_ui::Ui& ui, EditorState& state, InterfaceEditor& editor,
                            zuv_ui::Rect view, bool hovered);

// The sprite at `path` read through the project and handed to the context
// as the texture "xui:{path}".
zuv_base::Result<zuv_ui::TextureRef> load_image_texture(
    zuv_ui::Context& context, std::string_view path,
    const zuv_resource::ProjectResources& resources);

// The script a button's "script" attribute names: ".x" appended unless
// there, under "scripts/" when it names no folder.
std::string button_script_path(std::string_view value);

}  // namespace zuv_editor
