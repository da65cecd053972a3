/*
 * Draws the list of components that can be added to one object and carries out the choice. show()
 * goes down a fixed list: for each entry it looks up whether the entity already has the component,
 * passes that to item() as the disabled state, and acts when item() returns true. Kinds that need
 * more than default values go through an adder of their own. The Diagram entry inserts nothing and
 * only raises a flag in AddComponentRequests; the Path entry does both. The world changes while
 * the menu is being drawn, so entries further down already see the new component.
 */
#include "zuv_editor_inspector/add_component_menu.hpp"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_script/features.hpp"

namespace zuv_editor {
namespace {

using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_ui::Ui;

// A collider shaped to the object's built-in mesh; an object without a
// Model gets the unit box.
zuv_gamesys::physics::Collider fitted_collider(const World& world, Entity entity) {
    // The shape is worked out once, from the mesh the Model has now; nothing here refits the
    // collider when the mesh changes later.
    const auto model = world.get<zuv_gamesys::Model>(entity);
    return zuv_script::fitted_collider(model ? model->mesh : zuv_gamesys::BuiltinMesh::Cube);
}

// One item: a button, disabled while the component is present; a click
// adds it and closes the menu. True when clicked.
bool item(Ui& ui, std::string_view label, bool present, std::string_view mark = {}) {
    bool clicked = false;
    // The button is drawn inside the callback, so the click is carried out through `clicked`,
    // captured by reference.
    ui.disabled(present, [&](Ui& ui) {
        clicked = ui.button(label).clicked;
        ui.mark(fmt::format("add_component {}", label));
        if (!mark.empty()) ui.mark(mark);
    });
    if (clicked) ui.close_popup();
    return clicked;
}

}  // namespace

void AddComponentMenu::add_collider(World& world, Entity entity) {
    world.insert(entity, fitted_collider(world, entity));
}

void AddComponentMenu::add_physics(World& world, Entity entity) {
    // A Collider that is already there stays, so a shape or surface the user has set survives
    // adding the body.
    if (!world.has<zuv_gamesys::physics::Collider>(entity)) add_collider(world, entity);
    world.insert(entity, zuv_gamesys::physics::RigidBody{});
}

void AddComponentMenu::add_terrain(World& world, Entity entity) {
    zuv_gamesys::terrain::Terrain terrain;
    // The heights are filled in before the insert, so the world receives the terrain with them in
    // place.
    zuv_gamesys::terrain::generate_heights(terrain, 1, 6.0f, 0.5f, 0.0f, 0.0f);
    world.insert(entity, std::move(terrain));
}

void AddComponentMenu::add_audio_source(World& world, Entity entity) {
    zuv_gamesys::audio::AudioSource source;
    // A sound on a camera plays without a position: it is heard where the
    // camera is, whichever way it looks.
    source.spatial = !world.has<zuv_gamesys::Camera>(entity);
    world.insert(entity, std::move(source));
}

void AddComponentMenu::add_path(World& world, Entity entity) {
    // Only the loop mode and the smoothing are set here; the other fields keep PathFollow's own
    // defaults.
    zuv_gamesys::physics::PathFollow path;
    path.mode = zuv_gamesys::physics::PathLoop::Loop;
    path.smooth = false;
    world.insert(entity, std::move(path));
}

void AddComponentMenu::show(Ui& ui, World& world, Entity entity, bool diagram_available,
                            AddComponentRequests& requests,
                            const std::function<void(Ui&)>& circuit_items) {
    namespace gs = zuv_gamesys;
    // A dead entity draws nothing at all, not even the Circuits' items.
    if (!world.is_alive(entity)) return;
    if (item(ui, "Model", world.has<gs::Model>(entity))) world.insert(entity, gs::Model{});
    if (item(ui, "Sprite", world.has<gs::Sprite>(entity))) world.insert(entity, gs::Sprite{});
    if (item(ui, "Camera", world.has<gs::Camera>(entity))) world.insert(entity, gs::Camera{});
    if (item(ui, "Particle Emitter", world.has<gs::particles::ParticleEmitter>(entity),
             "add_particle_emitter")) {
        world.insert(entity, gs::particles::ParticleEmitter{});
    }
    if (item(ui, "Fog Emitter", world.has<gs::fog::FogEmitter>(entity))) {
        world.insert(entity, gs::fog::FogEmitter{});
    }
    if (item(ui, "Light", world.has<gs::Light>(entity))) world.insert(entity, gs::Light{});
    if (item(ui, "Diagram (visual logic)",
             !diagram_available || world.has<gs::bridge::Diagram>(entity))) {
        // The request flags are raised here but not lowered, so the caller has to pass them in
        // cleared.
        requests.diagram = true;
    }
    if (item(ui, "Script", world.has<gs::Script>(entity))) world.insert(entity, gs::Script{});
    ui.separator();
    if (item(ui, "⬚ Collider only (touch / trigger)", world.has<gs::physics::Collider>(entity))) {
        add_collider(world, entity);
    }
    // Only a RigidBody disables this entry; an object with just a Collider can still be given
    // physics.
    if (item(ui, "⚛ Physics (rigid body + collider)", world.has<gs::physics::RigidBody>(entity))) {
        add_physics(world, entity);
    }
    if (item(ui, "⛰ Terrain", world.has<gs::terrain::Terrain>(entity))) add_terrain(world, entity);
    if (item(ui, "✨ Post-Processing Volume", world.has<gs::post::PostVolume>(entity))) {
        world.insert(entity, gs::post::PostVolume{});
    }
    if (item(ui, "🌓 Shadow Settings (scene)", world.has<gs::shadow::ShadowSettings>(entity))) {
        world.insert(entity, gs::shadow::ShadowSettings{});
    }
    if (item(ui, "♪ Audio Source", world.has<gs::audio::AudioSource>(entity))) {
        add_audio_source(world, entity);
    }
    if (item(ui, "✏ Path (sketch in Canvas)", world.has<gs::physics::PathFollow>(entity))) {
        add_path(world, entity);
        requests.path_sketch = true;
    }
    // Calling an empty std::function throws std::bad_function_call, so it is tested first.
    if (circuit_items) circuit_items(ui);
}

}  // namespace zuv_editor
