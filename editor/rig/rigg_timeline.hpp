#pragma once
// The animation timeline: the rig's clips as chips, a new-clip field, the
// transport row and the track with its ruler, keys and playhead. Preview
// playback runs here on the UI's frame clock while the game stays paused
// (the rig runtime bends the mesh from the volumes it poses), and the
// rig's fingerprint tells the user's edits from the timeline's own so that
// auto-key records one key when a drag ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "zuv_ecs/entity.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/rig_mode.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

struct RigTimeline {
    // A clip's length for clamping and scrubbing: a stored negative or
    // not-a-number length counts as 0 (the stored value stays until edited).
    static float usable_length(const zuv_gamesys::rig::RigClip& clip);

    // The transport row's time readout: the time and the clip's stored
    // length, "{:06.3} / {:06.3}".
    static std::string readout(float time, float length);

    // The frame's steps before drawing: binding to `root`, choosing a clip,
    // advancing playback by `dt` (at most 0.1 s) and auto-keying an edit
    // once no pointer button is held. False when the root has no Rig.
    static bool step(EditorState& state, RigModeState& rig, Entity root, float dt);

    // Moves the playhead to t (clamped to the clip): stops playing, poses
    // the rig at t and takes the rig's fingerprint as seen.
    static void move_playhead(EditorState& state, RigTimelineState& timeline, Entity root,
                              const zuv_gamesys::rig::RigClip& clip, float t);

    // The whole panel for `root`, inside the caller's area.
    static void show(zuv_ui::Ui& ui, EditorState& state, RigModeState& rig, Entity root);
};

// The timeline as the main window's docked "rig_timeline" panel, for the
// rig owner of the selection.
class RigTimelinePanel : public Panel {
  public:
    std::string_view title() const override { return "Animation"; }
    std::string_view id() const override { return "rig_timeline"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;
};

}  // namespace zuv_editor
