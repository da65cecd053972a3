#pragma once
// The inspector's rig block: the "Rig volume" section for a selected
// volume, the "Rig" section above a rigged model and "Create rig" for a
// model without one. The rows edit a working copy and hand requests back;
// the block writes the copy back only when it differs and then carries
// the requests out (poses, mirroring, following, the humanoid preset,
// entering rig mode). Nothing is drawn while the game plays.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zuv_ecs/entity.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// ---- choices ----

// Sphere, Capsule or Box by their order in RigShape.
inline constexpr std::size_t kSphere = 0, kCapsule = 1, kBox = 2;
// The shape turned into another kind at about the same size: r is the
// radius, or half the smallest box edge, at least 0.001; a sphere of r, a
// capsule of r and 3r, or a box of 2r each way. False (unchanged) for the
// kind it already has.
bool replace_shape_kind(zuv_gamesys::rig::RigShape& shape, std::size_t kind);
// The volumes `volume` may follow: the rig's volumes in subtree order
// without `volume` and its own descendants, so following never loops.
std::vector<Entity> follow_candidates(const zuv_ecs::World& world, Entity root, Entity volume);

// ---- the two section bodies ----

struct RigVolumeRequests {
    bool changed = false;
    std::optional<Entity> follow;  // hang the volume under it (the root for "None")
    bool mirror = false;
    bool enter_rig_mode = false;  // "Rig mode (9)"
};
// The "Rig volume" rows over `copy`: shape, sizes, influence, falloff, the
// connections ("Follow" in rig mode's Fit step) and "Mirror L↔R".
void rig_volume_body(zuv_ui::Ui& ui, const EditorState& state, Entity volume,
                     std::optional<Entity> owner, bool pose, zuv_gamesys::rig::RigVolume& copy,
                     RigVolumeRequests& requests);

struct PoseRequest {
    enum class Kind { apply, save };
    Kind kind = Kind::apply;
    std::string name;
};
struct RigRequests {
    bool changed = false;
    bool enter_rig_mode = false;  // "Edit in Rig mode (9)"
    bool humanoid = false;
    std::optional<PoseRequest> pose;  // the later row wins
};
// The "Rig" rows over `copy`: the volume count with its buttons, the
// deform switches, "Play on start", the poses and the save row.
void rig_body(zuv_ui::Ui& ui, std::size_t volume_count, bool rig_mode, zuv_gamesys::rig::Rig& copy,
              std::string& pose_name, RigRequests& requests);

// ---- the block ----

// What AreaLinks::inspector_rig_block runs: true when it drew the whole
// body (a selected volume), so nothing follows.
bool inspector_rig_block(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, Entity entity,
                         const std::function<void(zuv_ui::Ui&)>& object_sections);

}  // namespace zuv_editor
