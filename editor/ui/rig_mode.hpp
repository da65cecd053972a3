#pragma once
// The rig mode's panel state and the pieces of it that other areas share:
// the mode tab buttons, the frame's bookkeeping that keeps the rig
// runtime's preview in step and re-binds a rig once a Fit edit ends, and
// the launch option's table. The rig editor (editor/rig) draws the rig
// mode itself; the shell, the viewport and the program read this state.
// Nothing here is saved. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_ecs/entity.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_ui/input.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The animation timeline's state: one per editor, bound to one rig root.
struct RigTimelineState {
    std::string new_clip_name;  // the "New clip" field
    std::optional<std::string> selected_clip;
    std::uint64_t last_fingerprint = 0;  // 0: none seen since binding
    std::optional<zuv_ecs::Entity> bound_rig;
    float time = 0.0f;   // the playhead, seconds
    bool shown = false;  // the toolbar's "Animation" tab
    bool playing = false;
    bool auto_key = false;
};

// A volume's local transform as a Fit edit is watched for.
struct RigVolumePlacement {
    zuv_ecs::Entity entity;
    zuv_scene::Transform transform;
    bool operator==(const RigVolumePlacement&) const = default;
};

struct RigModeState {
    bool pose = false;     // false: the Fit step
    bool weights = false;  // the mesh coloured by influence
    RigTimelineState timeline;
    // The rig volume whose point the move gizmo drags along its chain
    // (the Pose step's selected volume); reset when rig mode starts.
    std::optional<zuv_ecs::Entity> pick;
    // Fit: the rig's volumes as they stood before this frame's panels, and
    // the rig whose rest pose is to be taken again once no button is held.
    std::optional<zuv_ecs::Entity> watched_rig;
    std::vector<RigVolumePlacement> watched;
    std::optional<zuv_ecs::Entity> rebind;
    // The pointer buttons held at the end of the last frame's events
    // (bit per zuv_ui::PointerButton).
    std::uint8_t buttons_held = 0;

    bool pointer_held() const { return buttons_held != 0; }
    // Follows the frame's presses and releases.
    void track_pointer(const zuv_ui::FrameInput& input);
    // The step and views the launch option's value opens with: "fit" is
    // Fit; "weights" Pose with the weights; "animate" Pose with the
    // timeline; anything else Pose.
    void apply_launch_value(std::string_view value);
};

// The rig mode's tabs with their hover texts, in the toolbar's order.
struct RigModeTabText {
    std::string_view label;
    std::string_view hover;
};
inline constexpr std::array<RigModeTabText, 4> kRigModeTabs{{
    {"Fit",
     "Place volumes inside the model. The mesh doesn't bend; where you leave them becomes the "
     "rest pose."},
    {"Pose", "Move volumes to bend the mesh."},
    {"Weights", "Color the mesh by influence (the selected volume, or all volumes)"},
    {"Animation", "Show the Animation timeline"},
}};

// One tab button of the rig mode ("Fit", "Pose", "Weights",
// "Animation"): the label at 12.5, 26 high, strong text on the accent at
// 28 % while selected, muted text on no fill otherwise; `hover` shown on
// hover. True when clicked.
bool rig_mode_tab(zuv_ui::Ui& ui, bool selected, std::string_view label, std::string_view hover);

// Before the panels of a frame: follows the pointer buttons, re-binds a
// rig marked by an earlier Fit edit once no button is held, brings the
// rig runtime's RigPreview up to date (rewritten only when a field
// changes) and takes the Fit watch's first look.
void rig_frame_start(EditorState& state, RigModeState& rig, const zuv_ui::FrameInput& input);
// After the panels: marks the watched rig for re-binding when its volumes
// moved during the frame (another count, another volume or any transform).
void rig_frame_end(EditorState& state, RigModeState& rig);

}  // namespace zuv_editor
