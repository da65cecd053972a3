#pragma once
// What the rig editor gives the rest of the editor: its entries of the
// area links (the inspector's rig block, rig mode over the scene view)
// and the volume overlay of the scene view's frame.

#include "zuv_editor_ui/area_links.hpp"

namespace zuv_editor {

// Fills inspector_rig_block and rig_view_overlay.
void fill_rig_links(AreaLinks& links);

}  // namespace zuv_editor
