#pragma once
// The editor's UI contexts on the system clipboard: what a text field
// copies (or a "Copy" button's copy_text) reaches other programs, and a
// paste reads what they copied. Through SDL, on the main thread; before
// the video subsystem starts, reads give "" and writes are lost.

#include "zuv_ui/context.hpp"

namespace zuv_editor {

void join_system_clipboard(zuv_ui::Context& context);

}  // namespace zuv_editor
