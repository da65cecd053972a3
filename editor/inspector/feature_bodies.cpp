// The feature sections as the panel's frame calls them, with what each
// hands back to the editor state after its body.

#include "zuv_editor_inspector/body_section.hpp"
#include "zuv_editor_inspector/collider_section.hpp"
#include "zuv_editor_inspector/diagram_section.hpp"
#include "zuv_editor_inspector/fog_section.hpp"
#include "zuv_editor_inspector/inspector_panel.hpp"
#include "zuv_editor_inspector/particle_section.hpp"
#include "zuv_editor_inspector/path_section.hpp"
#include "zuv_editor_inspector/post_section.hpp"
#include "zuv_editor_inspector/script_section.hpp"
#include "zuv_editor_inspector/sound_section.hpp"
#include "zuv_editor_inspector/terrain_section.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_gamesys/bridge.hpp"

namespace zuv_editor {

// Builds the table of callbacks that the panel runs inside its section frames. The panel calls
// each one only while the entity has that section's component. The bodies report wishes through
// flags or `in`, and the wrappers here turn them into editor state.
FeatureBodies feature_bodies(const AreaLinks& links) {
    FeatureBodies bodies;
    // The restart wish is only passed on through `in`; the panel drops the running particle state
    // once the section is done.
    bodies.particles = [](zuv_ui::Ui& ui, SectionInputs& in) {
        inspector::particle_emitter_body(ui, in.state.app.world, in.entity, in.image_list,
                                         in.restart);
    };
    bodies.fog = [](zuv_ui::Ui& ui, SectionInputs& in) {
        inspector::fog_emitter_body(ui, in.state.app.world, in.entity, in.image_list, in.restart);
    };
    bodies.collider = [](zuv_ui::Ui& ui, SectionInputs& in) {
        inspector::collider_body(ui, in.state.app.world, in.entity);
    };
    bodies.rigid_body = [](zuv_ui::Ui& ui, SectionInputs& in) {
        bool settings = false;
        inspector::rigid_body_body(ui, in.state.app.world, in.entity, in.state.playing, settings);
        // The request is raised and never lowered here, so a frame without a click leaves an
        // earlier request standing.
        if (settings) in.state.settings_request = true;
    };
    bodies.path = [](zuv_ui::Ui& ui, SectionInputs& in) {
        bool sketch = false;
        inspector::path_body(ui, in.state.app.world, in.entity, sketch);
        // Sketching a path needs the canvas, so the wish switches the editor to canvas mode; no
        // wish leaves the mode as it was.
        if (sketch) in.state.canvas_mode = true;
    };
    bodies.post_volume = [](zuv_ui::Ui& ui, SectionInputs& in) {
        inspector::post_volume_body(ui, in.state.app.world, in.entity);
    };
    // `links` is held by reference, so it must outlive the returned bodies.
    bodies.diagram = [&links](zuv_ui::Ui& ui, SectionInputs& in) {
        zuv_ecs::World& world = in.state.app.world;
        // The dereference relies on the panel having found a Diagram just before this call. The
        // body then edits this copy, not the component.
        std::string graph = world.get_cloned<zuv_gamesys::bridge::Diagram>(in.entity)->graph;
        inspector::diagram_body(ui, in.state, in.ui_state, graph,
                                inspector::diagram_assets(in.state.assets), links);
        // The view's link may have taken the component away meanwhile.
        if (!world.is_alive(in.entity) || !world.has<zuv_gamesys::bridge::Diagram>(in.entity)) {
            return;
        }
        // Writing without the check above could give a Diagram back to an entity that had just
        // lost it. An unchanged path is not written.
        write_if_changed<zuv_gamesys::bridge::Diagram>(
            world, in.entity, zuv_gamesys::bridge::Diagram{graph},
            [](const zuv_gamesys::bridge::Diagram& a, const zuv_gamesys::bridge::Diagram& b) {
                return a.graph == b.graph;
            });
    };
    bodies.audio = [](zuv_ui::Ui& ui, SectionInputs& in) {
        inspector::sound_body(ui, in.state, in.entity);
    };
    bodies.script = [](zuv_ui::Ui& ui, SectionInputs& in) {
        inspector::script_body(ui, in.state, in.entity);
    };
    bodies.terrain = [](zuv_ui::Ui& ui, SectionInputs& in) {
        inspector::terrain_body(ui, in.state, in.entity);
    };
    return bodies;
}

}  // namespace zuv_editor
