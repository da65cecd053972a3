#pragma once
// The Inspector: the one selected object's header (enabled switch, name,
// tags) and one collapsing section per component in a fixed order, then
// the "+  Add component" menu. Sections edit the editor's world directly
// or through a copy written back only on a real change; the editor
// state's once-a-frame comparison makes the edits undo steps, so nothing
// here records undo.
//
// Main thread, inside the UI pass.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// What a section body is handed besides its UI area.
struct SectionInputs {
    EditorState& state;
    UiState& ui_state;
    Entity entity;
    std::span<const std::string> image_list;
    std::span<const std::string> model_list;
    // Set by an emitter's body to start it again: the frame drops its
    // running state after the section.
    bool restart = false;
};
using SectionBody = std::function<void(zuv_ui::Ui&, SectionInputs&)>;

// The bodies of the feature sections; an empty one draws its section's
// frame (switch, removal) with nothing inside.
struct FeatureBodies {
    SectionBody particles;
    SectionBody fog;
    SectionBody terrain;
    SectionBody collider;
    SectionBody rigid_body;
    SectionBody path;
    SectionBody audio;
    SectionBody post_volume;
    SectionBody diagram;
    SectionBody script;
};

// The bodies of this library's feature sections; the Diagram section
// reaches the Diagram view through `links`, which must outlive them.
FeatureBodies feature_bodies(const AreaLinks& links);

// The project's assets of a kind, in the asset list's order: images
// ("png", "jpg", "jpeg"), models ("obj", "zmodel") and interface documents
// ("xui"), the extension compared without regard to case.
std::vector<std::string> image_assets(std::span<const std::string> assets);
std::vector<std::string> model_assets(std::span<const std::string> assets);
std::vector<std::string> interface_assets(std::span<const std::string> assets);

// The tags a typed text stores: split at ",", trimmed, empty pieces left
// out.
std::vector<std::string> parse_tags(std::string_view text);

namespace inspector {

// The object's header and sections 1 to 10 (Transform to Shadow Settings).
void show_object(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, Entity entity,
                 std::span<const std::string> image_list, std::span<const std::string> model_list,
                 const FeatureBodies& bodies);
// The whole body for a live selected object: the rig block, the object,
// sections 11 to 18 with "⚛ Add Physics" under the Collider, the Circuit
// components and the "+  Add component" menu.
void inspector_body(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, Entity entity,
                    const AreaLinks& links, const FeatureBodies& bodies);
// "⚛ Add Physics": a click gives the object a dynamic RigidBody.
void add_physics_row(zuv_ui::Ui& ui, zuv_ecs::World& world, Entity entity);

}  // namespace inspector

class InspectorPanel final : public Panel {
  public:
    explicit InspectorPanel(const AreaLinks& links)
        : bodies(feature_bodies(links)), links_(&links) {}
    std::string_view title() const override { return "Inspector"; }
    std::string_view id() const override { return "inspector"; }
    // "INSPECTOR", then the empty state without a live selection, else the
    // body in a scroll area whose bars show as the editor's panels' do.
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;

    // Filled by the feature sections.
    FeatureBodies bodies;

  private:
    const AreaLinks* links_;
};

}  // namespace zuv_editor
