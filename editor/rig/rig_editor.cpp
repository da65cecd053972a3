/*
 * Changes a rig in the world and shows its volumes in the scene view. Adding volumes goes through
 * the rig library's spawn calls, then refreshes global transforms and moves the selection to what
 * was made. The overlay reads global transforms back and turns shapes into scaled built-in meshes.
 * Both ways of adding ask for the model's mesh bounds: the preset gives up without them, while a
 * single volume under the root falls back to the origin.
 */
#include "zuv_editor_rig/rig_editor.hpp"

#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/matrix.hpp"
#include "zuv_base/siphash.hpp"
#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_rigg/clip.hpp"
#include "zuv_rigg/editor/humanoid.hpp"
#include "zuv_rigg/editor/rig_edit.hpp"
#include "zuv_rigg/module.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;

constexpr Vec4 kVolumeColour{0.25f, 0.92f, 0.8f, 0.3f};
constexpr Vec4 kSelectedColour{1.0f, 0.62f, 0.18f, 0.55f};

// Empty when the entity has no Model, when the rig runtime is not in the world or when it has no
// bounds for the mesh; callers can't tell these apart.
std::optional<std::pair<Vec3, Vec3>> model_bounds(const zuv_ecs::World& world, Entity model) {
    const auto found = world.get_cloned<zuv_gamesys::Model>(model);
    if (!found) return std::nullopt;
    const auto runtime = world.get_resource<zuv_rigg::RigRuntime>();
    if (!runtime) return std::nullopt;
    return zuv_rigg::mesh_bounds(*runtime, zuv_rigg::mesh_key(*found));
}

// The offset goes into column 3; the rest stays a default Mat4, which this relies on being the
// identity.
Mat4 translate(float x, float y, float z) {
    Mat4 m;
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    m.at(3, 2) = z;
    return m;
}

}  // namespace

void RigEditor::add_humanoid_rig(EditorState& state, Entity model) {
    zuv_ecs::World& world = state.app.world;
    const auto bounds = model_bounds(world, model);
    if (!bounds) {
        state.set_status("The model is still loading; try again in a moment");
        return;
    }
    const Entity group = zuv_rigg::spawn_humanoid_rig(world, model, bounds->first, bounds->second);
    // Global transforms are refreshed before the rest transforms are captured; keep the two in
    // this order, after the spawn.
    zuv_scene::propagate_transforms(world);
    zuv_rigg::capture_rest_transforms(world, model);
    const std::vector<Entity> children = zuv_scene::children_of(world, group);
    // The group node itself is not selected; with no children under it the selection is cleared.
    state.selection = children.empty() ? std::nullopt : std::optional<Entity>(children.front());
    state.set_status("Humanoid rig added: adjust volumes in Fit, then switch to Pose");
}

Entity RigEditor::add_volume(EditorState& state, Entity root, const RigShape& shape,
                             std::string_view kind) {
    zuv_ecs::World& world = state.app.world;
    const std::vector<Entity> volumes = zuv_rigg::rig_volumes(world, root);
    std::unordered_set<std::string> taken;
    for (Entity v : volumes) {
        if (auto name = world.get<zuv_scene::Name>(v)) taken.insert(name->value);
    }
    std::string name(kind);
    // With Sphere and Sphere_2 taken, n runs from 2 to 3 and the name becomes Sphere_3. Links
    // refer to volumes by name, so a repeated name would make them ambiguous.
    for (int n = 2; taken.contains(name); ++n) name = fmt::format("{}_{}", kind, n);

    Entity parent = root;
    if (state.selection && world.is_alive(*state.selection) &&
        world.has<RigVolume>(*state.selection)) {
        // Being a volume is not enough: the selection may belong to another rig, so it has to be
        // found among this one's volumes.
        for (Entity v : volumes) {
            if (v == *state.selection) parent = v;
        }
    }
    zuv_scene::Transform place;
    if (parent == root) {
        // Bounds from (-1, 0, -1) to (1, 2, 1) put the volume at (0, 1, 0), local to the root.
        if (const auto bounds = model_bounds(world, root))
            place.translation = (bounds->first + bounds->second) * 0.5f;
    } else {
        place.translation = {0.0f, 0.15f, 0.0f};
    }
    const Entity e = zuv_rigg::spawn_volume(world, parent, name, shape, place);
    zuv_scene::propagate_transforms_of(world, e);
    state.selection = e;
    return e;
}

void RigEditor::draw_volume_overlay(const EditorState& state, zuv_render::CameraView& view) {
    if (state.playing) return;
    const zuv_ecs::World& world = state.app.world;
    const std::optional<Entity> owner = selected_rig_owner(state);
    if (!owner) return;
    std::vector<Entity> volumes;
    if (state.rig_mode) {
        view.ghosted.push_back(*owner);
        view.selected.clear();
        volumes = zuv_rigg::rig_volumes(world, *owner);
    } else if (world.has<RigVolume>(*state.selection)) {
        volumes.push_back(*state.selection);
    }
    for (Entity v : volumes) {
        const auto volume = world.get_cloned<RigVolume>(v);
        const auto global = world.get_cloned<zuv_scene::GlobalTransform>(v);
        // A volume without a global transform has no place to be drawn at and is left out.
        if (!volume || !global) continue;
        const Vec4 colour = state.selection == v ? kSelectedColour : kVolumeColour;
        const Mat4& g = global->matrix;
        const auto add = [&](const Mat4& m, BuiltinMesh kind) {
            view.overlays.push_back({m, colour, kind});
        };
        if (const auto* s = std::get_if<RigShape::Sphere>(&volume->shape.value)) {
            const float d = 2.0f * s->radius;
            add(g * zuv_base::scale_matrix(d, d, d), BuiltinMesh::Sphere);
        } else if (const auto* c = std::get_if<RigShape::Capsule>(&volume->shape.value)) {
            const float d = 2.0f * c->radius;
            // The length counts the cylinder alone. Radius 0.06 and length 0.3 give a cylinder
            // 0.12 wide with sphere centres at 0.15 and -0.15, so 0.42 from end to end.
            add(g * zuv_base::scale_matrix(d, c->length, d), BuiltinMesh::Cylinder);
            add(g * translate(0.0f, c->length / 2.0f, 0.0f) * zuv_base::scale_matrix(d, d, d),
                BuiltinMesh::Sphere);
            add(g * translate(0.0f, -c->length / 2.0f, 0.0f) * zuv_base::scale_matrix(d, d, d),
                BuiltinMesh::Sphere);
        } else {
            const Vec3 size = std::get<RigShape::Box>(volume->shape.value).size;
            add(g * zuv_base::scale_matrix(size.x, size.y, size.z), BuiltinMesh::Cube);
        }
    }
}

bool RigEditor::unit_slider(zuv_ui::Ui& ui, std::string_view id, float& value,
                            std::string_view suffix, std::optional<std::string_view> hover) {
    float copy = value;
    const zuv_ui::Response r = ui.slider(id, copy, 0.0f, 1.0f);
    if (hover) ui.hover_text(r, *hover);
    if (!suffix.empty()) {
        ui.same_line(4.0f);
        ui.label(suffix);
    }
    if (!r.changed || copy == value) return false;
    value = copy;
    return true;
}

std::uint64_t RigEditor::rig_fingerprint(const zuv_ecs::World& world, Entity root) {
    zuv_base::SipHasher<1, 3> hasher(0, 0);
    for (Entity v : zuv_rigg::rig_volumes(world, root)) {
        const auto t = world.get<zuv_scene::Transform>(v);
        // Volumes without a Transform add nothing to the hash. Shape and name are not hashed
        // either, so editing those alone leaves the fingerprint as it was.
        if (!t) continue;
        for (float f :
             {t->translation.x, t->translation.y, t->translation.z, t->rotation.x, t->rotation.y,
              t->rotation.z, t->rotation.w, t->scale.x, t->scale.y, t->scale.z})
            hasher.f32(f);
    }
    return hasher.finish();
}

}  // namespace zuv_editor
