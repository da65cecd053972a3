/*
 * Draws the inspector for the selected entity: the header rows, a framed section for each
 * component it has, and the button that adds more. Control runs from the panel's draw through
 * inspector_body to show_object, and both hand section bodies to component_section or
 * section_frame. The frame keeps the feature switch in step and reports removal; the component
 * itself is taken away only after its body has returned. Several sections edit a copy and write it
 * back when it differs. Bodies and links can despawn the entity, so is_alive is asked again
 * between steps.
 */
#include "zuv_editor_inspector/inspector_panel.hpp"

#include <optional>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_inspector/add_component_menu.hpp"
#include "zuv_editor_inspector/camera_section.hpp"
#include "zuv_editor_inspector/light_section.hpp"
#include "zuv_editor_inspector/model_section.hpp"
#include "zuv_editor_inspector/shadow_sections.hpp"
#include "zuv_editor_inspector/sprite_section.hpp"
#include "zuv_editor_inspector/transform_section.hpp"
#include "zuv_editor_ui/cards.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"
#include "zuv_fog/fog.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_particles/particles.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {
namespace {

// The rig owner a posed rig volume's Position is handed to: in rig mode's
// Pose step only; in Fit a volume is placed freely.
std::optional<Entity> posed_rig_owner(const EditorState& state, const UiState& ui_state,
                                      Entity entity) {
    // If any condition fails, transform_body gets no owner and treats the Position as the entity's
    // own.
    if (!state.rig_mode || state.playing || !ui_state.rig.pose) return std::nullopt;
    if (!state.app.world.has<zuv_gamesys::rig::RigVolume>(entity)) return std::nullopt;
    return selected_rig_owner(state);
}

namespace gs = zuv_gamesys;
using zuv_ecs::World;
using zuv_ui::Ui;

// Keeps the asset list's order and skips paths without an extension. The wanted extensions are
// given without their dot and match in either case, so "a.PNG" is found by "png".
std::vector<std::string> assets_with(std::span<const std::string> assets,
                                     std::initializer_list<std::string_view> extensions) {
    std::vector<std::string> out;
    for (const std::string& path : assets) {
        const std::optional<std::string_view> ext = zuv_resource::file_extension(path);
        if (!ext) continue;
        for (std::string_view wanted : extensions) {
            if (gs::equals_ascii_case_insensitive(*ext, wanted)) {
                out.push_back(path);
                // One match is enough; going on could list the same path twice.
                break;
            }
        }
    }
    return out;
}

// One row of the section table.
struct Section {
    std::string_view key;
    std::string_view title;
    std::string_view icon;
    std::string_view feature;  // empty: the section has no switch of its own
    // False for Transform and Interface, and for Shadows while it only shows default values.
    bool removable = true;
    // Separate from `feature`, because a section can have a feature name and still show no switch:
    // Shadows does so until the entity has its own ShadowCaster.
    bool has_switch = true;
};

// Draws the section frame around `body` and keeps the entity's switched-off
// features in step with its "Disabled" box and removal; keep.
bool section_frame(Ui& ui, World& world, Entity entity, const Section& section,
                   const std::function<void(Ui&)>& body) {
    // An empty feature name is never looked up; such a section starts as not disabled.
    bool disabled =
        !section.feature.empty() && gs::feature_disabled(world, entity, section.feature);
    // The box changes `disabled` through the pointer. A section without a switch passes null, so
    // the value read above stands.
    const bool keep = widgets::component_section(
        ui, section.key, section.title, {.icon = section.icon, .removable = section.removable},
        section.has_switch ? &disabled : nullptr, body);
    // The body has just run and may have despawned the entity.
    if (!section.feature.empty() && world.is_alive(entity)) {
        // A removed component takes its switched-off name with it.
        const bool wanted = disabled && keep;
        // Comparing first leaves the world alone on frames where nothing was toggled. Removing a
        // switched-off Light gives disabled true and keep false, so wanted is false and the stored
        // name is cleared.
        if (wanted != gs::feature_disabled(world, entity, section.feature)) {
            gs::set_feature_disabled(world, entity, section.feature, wanted);
        }
    }
    return keep;
}

// A section over component T: drawn while the entity has one, which its
// removal takes away. False when it was removed.
template <zuv_ecs::Component T>
bool component_section(Ui& ui, World& world, Entity entity, const Section& section,
                       const std::function<void(Ui&)>& body) {
    // True also covers an entity without the component, so a caller that must know whether a
    // section was really drawn has to ask the world first.
    if (!world.is_alive(entity) || !world.has<T>(entity)) return true;
    const bool keep = section_frame(ui, world, entity, section, body);
    // Removal waits until the frame is finished, because the body works on the component while it
    // is being drawn.
    if (!keep && world.is_alive(entity)) world.remove<T>(entity);
    return keep;
}

// This comparison and the two below decide whether an edited copy is written back, so a new
// editable field has to be added to them or its edits are dropped.
bool same_caster(const gs::shadow::ShadowCaster& a, const gs::shadow::ShadowCaster& b) {
    return a.cast == b.cast && a.receive == b.receive && a.layers == b.layers;
}
bool same_settings(const gs::shadow::ShadowSettings& a, const gs::shadow::ShadowSettings& b) {
    return a.technique == b.technique && a.max_volume_lights == b.max_volume_lights &&
           a.vertex_budget == b.vertex_budget && a.caster_budget == b.caster_budget;
}
bool same_attachment(const gs::InterfaceAttachment& a, const gs::InterfaceAttachment& b) {
    return a.asset == b.asset;
}

// The separator has to be one that parse_tags splits at, since this text is edited and parsed
// again: the tags Enemy and Pickup give "Enemy, Pickup". No tags give an empty text.
std::string joined_tags(const World& world, Entity entity) {
    std::string out;
    if (const auto tags = world.get<gs::Tags>(entity)) {
        for (const std::string& tag : tags->tags) {
            if (!out.empty()) out += ", ";
            out += tag;
        }
    }
    return out;
}

void name_row(Ui& ui, World& world, Entity entity) {
    ui.horizontal([&](Ui& ui) {
        // There is no stored enabled flag; the box shows the absence of the Inactive component.
        bool enabled = !world.has<zuv_scene::Inactive>(entity);
        const zuv_ui::Response box = ui.checkbox("##inspector_enabled", enabled);
        ui.mark("inspector_enabled");
        ui.hover_text(box,
                      "Enabled: switch the whole object, its components and its children on or "
                      "off");
        if (box.changed) set_enabled(world, entity, enabled);
        std::optional<std::string> name;
        // The name is copied so the text field can edit its own string. An entity without a Name
        // shows the box alone.
        if (const auto stored = world.get<zuv_scene::Name>(entity)) name = stored->value;
        if (!name) return;
        ui.same_line();
        ui.with_style({.size = 15.0f}, [&](Ui& ui) {
            const zuv_ui::Response r = ui.text_edit("inspector_name", *name, ui.available().x);
            ui.mark("inspector_name");
            if (r.changed) {
                // Write access is taken only after an edit, and the assignment is skipped when the
                // text is already the same.
                if (auto stored = world.get_mut<zuv_scene::Name>(entity)) {
                    if (stored->value != *name) stored->value = *name;
                }
            }
        });
    });
}

void switched_off_note(Ui& ui, const World& world, Entity entity) {
    const bool own = world.has<zuv_scene::Inactive>(entity);
    bool inherited = false;
    std::optional<Entity> at = entity;
    // A broken hierarchy with a cycle must not hang the panel: a chain
    // longer than the world's entity count has looped.
    for (std::uint64_t steps = 0; at && steps <= world.entity_count(); ++steps) {
        if (world.has<zuv_scene::Inactive>(*at)) inherited = true;
        const auto parent = world.get<zuv_scene::Parent>(*at);
        at = parent ? std::optional<Entity>(parent->entity) : std::nullopt;
    }
    if (!own && !inherited) return;
    ui.label(
        own ? "Disabled: this object, its components and its children are off."
            : "Off because a parent object is disabled.",
        {.size = 11.0f, .color = look::pick(zuv_ui::rgb(160, 98, 0), zuv_ui::rgb(255, 208, 138))});
    ui.mark("inspector_off_note");
}

void tags_row(Ui& ui, World& world, Entity entity) {
    // The generation is part of the id, so a new entity that reuses an index does not pick up the
    // half-typed tags of the old one.
    const zuv_ui::Id buffer_id =
        zuv_ui::id_from_text(fmt::format("inspector_tags {} {}", entity.index, entity.generation));
    // Holds the raw text between frames while it is being typed. Parsing at each keystroke would
    // turn "Enemy," into "Enemy" on the next frame and swallow the comma.
    std::optional<std::string>& buffer = ui.context().memory<std::optional<std::string>>(buffer_id);
    const std::string stored = joined_tags(world, entity);
    ui.horizontal([&](Ui& ui) {
        ui.label("Tags", {.size = 11.0f, .color = widgets::muted_color()});
        ui.same_line();
        std::string text = buffer.value_or(stored);
        const zuv_ui::Response r =
            ui.text_edit("inspector_tags", text, ui.available().x, "Enemy, Pickup");
        ui.mark("inspector_tags");
        if (r.changed) buffer = text;
        // Leaving the field commits. The second case picks up text left in the buffer when the
        // loss of focus was not seen, for example after another object was selected in mid-edit;
        // it waits until no text field has the focus.
        const bool commit =
            r.focus_lost || (!ui.text_input_focused() && text != stored && !r.changed);
        if (!commit) return;
        // Dropping the buffer makes the next frame show the stored tags again, in their tidied
        // form.
        buffer.reset();
        std::vector<std::string> tags = parse_tags(text);
        // An emptied field removes the component instead of leaving an empty tag list behind.
        if (tags.empty()) {
            if (world.has<gs::Tags>(entity)) world.remove<gs::Tags>(entity);
        } else {
            write_if_changed<gs::Tags>(
                world, entity, gs::Tags{std::move(tags)},
                [](const gs::Tags& a, const gs::Tags& b) { return same_field(a.tags, b.tags); });
        }
    });
}

}  // namespace

std::vector<std::string> image_assets(std::span<const std::string> assets) {
    return assets_with(assets, {"png", "jpg", "jpeg"});
}
std::vector<std::string> model_assets(std::span<const std::string> assets) {
    return assets_with(assets, {"obj", "zmodel"});
}
std::vector<std::string> interface_assets(std::span<const std::string> assets) {
    return assets_with(assets, {"xui"});
}

// Splits at commas, trims each piece and drops empty ones, so "Enemy,,Pickup" gives two tags.
// Order and duplicates are kept, and an empty text gives an empty list.
std::vector<std::string> parse_tags(std::string_view text) {
    std::vector<std::string> tags;
    while (true) {
        const std::size_t comma = text.find(',');
        // On the last piece `comma` is npos, and substr then takes all the text that is left.
        const std::string_view piece = zuv_base::trim(text.substr(0, comma));
        if (!piece.empty()) tags.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return tags;
}

namespace inspector {

// Draws the header rows and the sections from Transform to Shadow Settings. It is kept apart from
// inspector_body so that the rig block can be handed it as a callable and place it within its own
// layout.
void show_object(Ui& ui, EditorState& state, UiState& ui_state, Entity entity,
                 std::span<const std::string> image_list, std::span<const std::string> model_list,
                 const FeatureBodies& bodies) {
    World& world = state.app.world;
    if (!world.is_alive(entity)) return;
    // Each emitter has its own inputs because both report through the same `restart` member. With
    // shared inputs, restarting the particles could also clear the fog of the same entity.
    SectionInputs particle_inputs{state, ui_state, entity, image_list, model_list};
    SectionInputs fog_inputs{state, ui_state, entity, image_list, model_list};
    // A body that was never set leaves its section with an empty frame, so the switch and removal
    // still work.
    const auto feature_body = [&](const SectionBody& body, SectionInputs& inputs) {
        return [&](Ui& ui) {
            if (body) body(ui, inputs);
        };
    };

    name_row(ui, world, entity);
    switched_off_note(ui, world, entity);
    tags_row(ui, world, entity);
    ui.space(6);

    // The empty feature name and the two false values give a section that can be neither switched
    // off nor removed.
    component_section<zuv_scene::Transform>(
        ui, world, entity, {"transform", "Transform", "⛶", "", false, false}, [&](Ui& ui) {
            transform_body(ui, world, entity, posed_rig_owner(state, ui_state, entity));
        });
    component_section<gs::Model>(ui, world, entity, {"model", "Model", "◆", "Model"}, [&](Ui& ui) {
        model_body(ui, world, entity, model_list, image_list);
    });
    component_section<gs::Sprite>(ui, world, entity, {"sprite", "Sprite", "▣", "Sprite"},
                                  [&](Ui& ui) { sprite_body(ui, world, entity, image_list); });
    component_section<gs::particles::ParticleEmitter>(
        ui, world, entity, {"particles", "Particle Emitter", "✨", "Particles"},
        feature_body(bodies.particles, particle_inputs));
    // A restarted emitter begins from nothing on its next step.
    if (particle_inputs.restart && world.is_alive(entity)) {
        world.remove<zuv_particles::ParticleState>(entity);
    }
    component_section<gs::fog::FogEmitter>(ui, world, entity, {"fog", "Fog Emitter", "☁", "Fog"},
                                           feature_body(bodies.fog, fog_inputs));
    if (fog_inputs.restart && world.is_alive(entity)) world.remove<zuv_fog::FogState>(entity);

    // section_frame is used directly because component_section would remove the Camera at once,
    // and the Interface section still has to be drawn after it.
    if (world.is_alive(entity) && world.has<gs::Camera>(entity)) {
        const bool keep_camera =
            section_frame(ui, world, entity, {"camera", "Camera", "🎥", "Camera"},
                          [&](Ui& ui) { camera_body(ui, world, entity); });
        // The Interface belongs to the camera: drawn with it, and the
        // camera goes only once its Interface section is done.
        std::string shown;
        if (const auto attached = world.get<gs::InterfaceAttachment>(entity)) {
            shown = attached->asset;
        }
        // The body edits `path` while `shown` keeps the starting value, so their difference tells
        // whether the user chose something.
        std::string path = shown;
        const std::vector<std::string> interfaces = interface_assets(state.assets);
        // The result is ignored, as this section is not removable; clearing the path is what
        // detaches the interface.
        section_frame(ui, world, entity,
                      {"camera_interface", "Interface", "▤", "Interface", false, true},
                      [&](Ui& ui) { camera_interface_body(ui, path, interfaces); });
        // An empty path removes the attachment, and another path adds or replaces it. With no
        // change, no attachment is created just by looking at the camera.
        if (world.is_alive(entity) && path != shown) {
            if (path.empty()) {
                if (world.has<gs::InterfaceAttachment>(entity)) {
                    world.remove<gs::InterfaceAttachment>(entity);
                }
            } else {
                write_if_changed<gs::InterfaceAttachment>(
                    world, entity, gs::InterfaceAttachment{path}, same_attachment);
            }
        }
        if (!keep_camera && world.is_alive(entity)) world.remove<gs::Camera>(entity);
    }

    component_section<gs::Light>(ui, world, entity, {"light", "Light", "☀", "Light"},
                                 [&](Ui& ui) { light_body(ui, world, entity); });

    // A Model or a Terrain shows this section even without a ShadowCaster, so its default shadow
    // values can be seen and edited.
    if (world.is_alive(entity) &&
        (world.has<gs::Model>(entity) || world.has<gs::terrain::Terrain>(entity) ||
         world.has<gs::shadow::ShadowCaster>(entity))) {
        // Read before the frame is drawn: with only default values on show there is nothing to
        // switch off or remove.
        const bool own = world.has<gs::shadow::ShadowCaster>(entity);
        const gs::shadow::ShadowCaster shown =
            world.get_cloned<gs::shadow::ShadowCaster>(entity).value_or(gs::shadow::ShadowCaster{});
        // `shown` stays untouched for the comparison below. Comparing with it, not with the world,
        // keeps a mere look at the defaults from adding a component.
        gs::shadow::ShadowCaster copy = shown;
        const bool keep =
            section_frame(ui, world, entity, {"shadow_caster", "Shadows", "◐", "Shadows", own, own},
                          [&](Ui& ui) { shadow_caster_body(ui, copy, world, entity); });
        if (world.is_alive(entity)) {
            if (!keep) {
                world.remove<gs::shadow::ShadowCaster>(entity);
            } else if (!same_caster(shown, copy)) {
                // The first edit gives the object its own ShadowCaster.
                write_if_changed<gs::shadow::ShadowCaster>(world, entity, copy, same_caster);
            }
        }
    }

    if (world.is_alive(entity) && world.has<gs::shadow::ShadowSettings>(entity)) {
        // The dereference rests on the has check just above. The body edits this copy, and removal
        // discards it together with the component.
        gs::shadow::ShadowSettings copy = *world.get_cloned<gs::shadow::ShadowSettings>(entity);
        const bool keep = section_frame(
            ui, world, entity, {"shadow_settings", "Shadow Settings", "🌓", "ShadowSettings"},
            [&](Ui& ui) { shadow_settings_body(ui, copy); });
        if (world.is_alive(entity)) {
            if (!keep) {
                world.remove<gs::shadow::ShadowSettings>(entity);
            } else {
                write_if_changed<gs::shadow::ShadowSettings>(world, entity, copy, same_settings);
            }
        }
    }
}

void add_physics_row(Ui& ui, World& world, Entity entity) {
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        const zuv_ui::Response r = ui.button("⚛ Add Physics");
        ui.mark("add_physics");
        ui.hover_text(r, "Make it fall, bounce and get pushed");
        if (r.clicked && world.is_alive(entity)) {
            // Inserts a RigidBody with its default values; the caller offers the button only while
            // the entity has none.
            world.insert(entity, gs::physics::RigidBody{});
        }
    });
}

// Draws the object's sections, then the feature sections, then the Add button. The order matters
// within a frame: each step looks at the world afresh and so sees what earlier steps removed or
// added.
void inspector_body(Ui& ui, EditorState& state, UiState& ui_state, Entity entity,
                    const AreaLinks& links, const FeatureBodies& bodies) {
    World& world = state.app.world;
    // Both lists are rebuilt for each frame and must live until the end of this function, because
    // the sections only hold spans over them.
    const std::vector<std::string> images = image_assets(state.assets);
    const std::vector<std::string> models = model_assets(state.assets);
    const auto object = [&](Ui& ui) {
        show_object(ui, state, ui_state, entity, images, models, bodies);
    };
    // The block gets `object` to draw where it likes. When it returns true it has taken over the
    // panel, and the feature sections and the Add button are left out. It is not asked while
    // playing.
    if (links.inspector_rig_block && !state.playing &&
        links.inspector_rig_block(ui, state, ui_state, entity, object)) {
        return;
    }
    object(ui);

    SectionInputs inputs{state, ui_state, entity, images, models};
    const auto feature_body = [&](const SectionBody& body) {
        return [&](Ui& ui) {
            if (body) body(ui, inputs);
        };
    };
    {
        // Read before the section is drawn, so that the test below reacts only to the change from
        // on to off. A terrain that was already off does not reset the tool again.
        const bool was_off = gs::feature_disabled(world, entity, "Terrain");
        const bool kept = component_section<gs::terrain::Terrain>(
            ui, world, entity, {"terrain", "Terrain", "⛰", "Terrain"},
            feature_body(bodies.terrain));
        // The brush would go on sculpting a terrain just taken away or
        // switched off.
        if (!kept ||
            (!was_off && world.is_alive(entity) && gs::feature_disabled(world, entity, "Terrain")))
            state.sculpt_tool.reset();
    }
    // Without this check, component_section's true for a missing component would offer "Add
    // Physics" on an entity that has no Collider.
    if (world.is_alive(entity) && world.has<gs::physics::Collider>(entity)) {
        const bool kept = component_section<gs::physics::Collider>(
            ui, world, entity, {"collider", "Collider", "⬚", "Collider"},
            feature_body(bodies.collider));
        // The row comes before the Physics section, which makes its own check for a RigidBody
        // afterwards.
        if (kept && world.is_alive(entity) && !world.has<gs::physics::RigidBody>(entity)) {
            add_physics_row(ui, world, entity);
            ui.space(2);
        }
    }
    component_section<gs::physics::RigidBody>(ui, world, entity,
                                              {"rigid_body", "Physics", "⚛", "Physics"},
                                              feature_body(bodies.rigid_body));
    component_section<gs::physics::PathFollow>(ui, world, entity, {"path", "Path", "✏", "Path"},
                                               feature_body(bodies.path));
    component_section<gs::audio::AudioSource>(
        ui, world, entity, {"audio", "Audio Source", "♪", "Audio"}, feature_body(bodies.audio));
    component_section<gs::post::PostVolume>(
        ui, world, entity, {"post_volume", "Post-Processing Volume", "✨", "PostVolume"},
        feature_body(bodies.post_volume));
    component_section<gs::bridge::Diagram>(
        ui, world, entity, {"diagram", "Diagram", "◫", "Diagram"}, feature_body(bodies.diagram));
    component_section<gs::Script>(ui, world, entity, {"script", "Script", "✏", "Script"},
                                  feature_body(bodies.script));
    // The sections above may have despawned the entity, and so may the link that follows, so the
    // question is asked before each.
    if (!world.is_alive(entity)) return;
    if (links.inspector_circuit_sections) {
        links.inspector_circuit_sections(ui, state, ui_state, entity);
    }
    if (!world.is_alive(entity)) return;

    ui.space(8);
    // The menu only records these two wishes; they are carried out below, once the menu has been
    // drawn.
    AddComponentRequests requests;
    add_component_button(ui, [&](Ui& ui) {
        AddComponentMenu::show(ui, world, entity, bool(links.create_diagram_for_object), requests,
                               [&](Ui& ui) {
                                   if (links.circuit_component_items) {
                                       links.circuit_component_items(ui, state, ui_state, entity);
                                   }
                               });
    });
    if (requests.diagram && links.create_diagram_for_object) {
        // Noted before the link runs, so an entity that already had a Diagram does not make the
        // view open.
        const bool had = world.has<gs::bridge::Diagram>(entity);
        links.create_diagram_for_object(state, ui_state, entity);
        // The view opens only on a Diagram that was really made.
        if (!had && world.is_alive(entity) && world.has<gs::bridge::Diagram>(entity)) {
            state.diagram_view = true;
        }
    }
    if (requests.path_sketch) state.canvas_mode = true;
}

}  // namespace inspector

void InspectorPanel::draw(EditorState& state, UiState& ui_state, Ui& ui) {
    widgets::caps_label(ui, "INSPECTOR");
    ui.space(6);
    const World& world = state.app.world;
    // The selection can still name an entity that has been despawned, and is then treated like no
    // selection.
    if (!state.selection || !world.is_alive(*state.selection)) {
        ui.space(20);
        inspector_empty_state(ui);
        return;
    }
    // Copied, so the whole frame stays with one entity even if a section changes the selection.
    const Entity entity = *state.selection;
    const zuv_ui::Vec2 at = ui.cursor();
    const zuv_ui::Vec2 room = ui.available();
    // Position and room are read before the scroll area is laid out. A cursor at (10, 40) with 300
    // x 500 free gives the corners (10, 40) and (310, 540).
    const bool bars =
        widgets::delayed_scroll_bars(ui, {at, {at.x + room.x, at.y + room.y}}, "inspector");
    ui.scroll_area("inspector", room.y, bars, [&](Ui& ui) {
        // links_ must be set before a live entity is drawn, as it is dereferenced here.
        inspector::inspector_body(ui, state, ui_state, entity, *links_, bodies);
    });
}

}  // namespace zuv_editor
