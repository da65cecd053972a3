#pragma once
// Rig mode over the scene view: the floating toolbar (the Fit and Pose
// steps, the weights view, new volumes, mirroring, the pose reset, the
// timeline tab and "Done", or the offer to rig a model without a rig), the
// volume dots and links, and the card that shows the status line for a
// few seconds. The toolbar only sets the rig mode's flags; the frame's
// bookkeeping (editor/ui rig_mode) hands them to the rig runtime.

#include <string_view>

#include "zuv_ecs/entity.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/types.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The "+ Volume" menu's entries: "Sphere (joint)", "Capsule (limb)" and
// "Box (torso)", each adding one volume to the rig and closing the menu.
struct RigVolumeMenu {
    static void show(EditorState& state, Entity rig, zuv_ui::Ui& ui);
};

// The toolbar's row for the selection's rig (or its offer), drawn into the
// current horizontal layout.
void rig_toolbar_row(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

// Everything rig mode lays over the scene view inside `view` (screen
// points): what AreaLinks::rig_view_overlay runs. Nothing while playing or
// outside rig mode.
void rig_view_overlay(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, zuv_ui::Rect view);

}  // namespace zuv_editor
