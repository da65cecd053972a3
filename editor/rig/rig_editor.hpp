#pragma once
// The rig editor's actions on the world: the humanoid preset, new volumes,
// the volume overlay of the scene view's frame, the 0-to-1 slider of the
// volume rows and the rig fingerprint the timeline watches for edits. None
// keeps state of its own. Main thread only.

#include <cstdint>
#include <optional>
#include <string_view>

#include "zuv_ecs/entity.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

struct RigEditor {
    // The "Humanoid preset": fits the 27-volume template to the model's
    // mesh, binds the rig and selects its first volume. Before the rig
    // runtime has loaded the mesh (a disabled rig never loads it), only the
    // status line says "The model is still loading; try again in a moment".
    static void add_humanoid_rig(EditorState& state, Entity model);

    // A volume of `shape` named after `kind` (made unique among the rig's
    // volumes as "{kind}_2", "{kind}_3", ...), under the selected volume when
    // the selection is a volume of this rig, else under the root: at the
    // centre of the model's mesh bounds under the root (its origin while
    // they are unknown), 0.15 up from a parent volume. It becomes the
    // selection; the new entity.
    static Entity add_volume(EditorState& state, Entity root,
                             const zuv_gamesys::rig::RigShape& shape, std::string_view kind);

    // The rig's volumes into the scene view's frame: in rig mode the
    // owner drawn see-through without its selection rim and every volume
    // as translucent shapes; outside it only a selected volume. Nothing
    // while playing.
    static void draw_volume_overlay(const EditorState& state, zuv_render::CameraView& view);

    // A 0-to-1 slider with `suffix` after it; the value is replaced (and
    // true returned) only when the user moved the slider to another value,
    // so a stored value outside 0..1 is never rewritten by being shown.
    static bool unit_slider(zuv_ui::Ui& ui, std::string_view id, float& value,
                            std::string_view suffix, std::optional<std::string_view> hover);

    // Changes whenever a local transform of one of the rig's volumes
    // changes: SipHash-1-3 with zero keys over the ten floats of each
    // volume's Transform, in subtree order.
    static std::uint64_t rig_fingerprint(const zuv_ecs::World& world, Entity root);
};

}  // namespace zuv_editor
