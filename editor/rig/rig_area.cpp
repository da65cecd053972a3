/*
 * Plugs the rig's inspector block and view overlay into the caller's table of links.
 */
#include "zuv_editor_rig/rig_area.hpp"

#include "zuv_editor_rig/rig_rows.hpp"
#include "zuv_editor_rig/rigg_mode.hpp"

namespace zuv_editor {

void fill_rig_links(AreaLinks& links) {
    links.inspector_rig_block = inspector_rig_block;
    links.rig_view_overlay = rig_view_overlay;
}

}  // namespace zuv_editor
