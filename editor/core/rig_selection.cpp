/*
 * Finds the rigged model or bare model behind the selection, and the rig volume under a pointer
 * ray. The two selection queries read the world and share their opening test for a live selection;
 * picking instead takes an owner and measures each of its volumes with one signed distance
 * function. Switching into rig mode just sets flags on the editor state.
 */
#include "zuv_editor_core/rig_selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "zuv_base/matrix.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_rigg/clip.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {

using zuv_gamesys::Model;
using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigVolume;

std::optional<Entity> selected_rig_owner(const EditorState& state) {
    const zuv_ecs::World& world = state.app.world;
    if (!state.selection || !world.is_alive(*state.selection)) return std::nullopt;
    Entity at = *state.selection;
    if (!world.has<Model>(at) && !world.has<RigVolume>(at)) return std::nullopt;
    // A selected Model ends the climb before its first step, so a model nested under a rigged one
    // is judged by its own Rig and the outer rig is not looked for.
    for (std::uint64_t steps = 0; !world.has<Model>(at); ++steps) {
        const auto parent = world.get<zuv_scene::Parent>(at);
        if (!parent || steps > world.entity_count()) return std::nullopt;
        at = parent->entity;
    }
    if (!world.has<Rig>(at)) return std::nullopt;
    return at;
}

std::optional<Entity> selected_model_without_rig(const EditorState& state) {
    const zuv_ecs::World& world = state.app.world;
    if (!state.selection || !world.is_alive(*state.selection)) return std::nullopt;
    const Entity e = *state.selection;
    if (!world.has<Model>(e) || world.has<Rig>(e)) return std::nullopt;
    return e;
}

namespace {

using zuv_base::Vec3;
using zuv_gamesys::rig::RigShape;

// The shape's signed distance at p, in the volume's own space.
float shape_distance(const RigShape& shape, Vec3 p) {
    if (const auto* sphere = std::get_if<RigShape::Sphere>(&shape.value))
        return zuv_base::length(p) - sphere->radius;
    if (const auto* capsule = std::get_if<RigShape::Capsule>(&shape.value)) {
        const float half = capsule->length * 0.5f;
        // Subtracting the nearest point of the capsule's axis leaves a sphere test. With length 2
        // and radius 0.5, p (0, 1.75, 0) gives q.y 0.75 and a distance of 0.25.
        const Vec3 q{p.x, p.y - std::clamp(p.y, -half, half), p.z};
        return zuv_base::length(q) - capsule->radius;
    }
    const Vec3 half = std::get<RigShape::Box>(shape.value).size * 0.5f;
    const Vec3 d{std::fabs(p.x) - half.x, std::fabs(p.y) - half.y, std::fabs(p.z) - half.z};
    const Vec3 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f), std::max(d.z, 0.0f)};
    // The first term is zero inside the box and the second zero outside. For size 2 on each axis,
    // p (2, 0, 0) gives 1 and the centre gives -1.
    return zuv_base::length(outside) + std::min(std::max(d.x, std::max(d.y, d.z)), 0.0f);
}

}  // namespace

std::optional<Entity> pick_rig_volume(const zuv_ecs::World& world, Entity owner,
                                      const zuv_render::Ray& ray) {
    std::optional<Entity> best;
    float best_distance = std::numeric_limits<float>::infinity();
    for (Entity v : zuv_rigg::rig_volumes(world, owner)) {
        const auto volume = world.get_cloned<RigVolume>(v);
        const auto global = world.get_cloned<zuv_scene::GlobalTransform>(v);
        if (!volume || !global) continue;
        const zuv_base::Mat4 to_local = zuv_base::inverse(global->matrix);
        const Vec3 origin = zuv_base::transform_point(to_local, ray.origin);
        const Vec3 direction = zuv_base::transform_direction(to_local, ray.direction);
        // A volume scaled by 2 turns a unit ray direction into length 0.5, so a local hit at t 3
        // lies at 6 along the ray. Dividing by this makes hits in differently scaled volumes
        // comparable.
        const float scale = zuv_base::length(direction);
        // Written as a negation so that a NaN length is skipped too.
        if (!(scale > 0.0f) || !std::isfinite(scale)) continue;
        const Vec3 unit = direction / scale;
        float t = 0.0f;
        for (int step = 0; step < 96 && t <= 10000.0f; ++step) {
            const float s = shape_distance(volume->shape, origin + unit * t);
            // Also true at the first step when the ray starts inside the shape, which counts as a
            // hit at distance 0.
            if (s < 0.001f) {
                const float at = t / scale;
                if (at < best_distance) {
                    best_distance = at;
                    best = v;
                }
                break;
            }
            t += std::max(s, 0.001f);
        }
    }
    return best;
}

void enter_rig_mode(EditorState& state) {
    state.camera.mode_2d = false;
    state.canvas_mode = false;
    state.rig_mode = true;
    state.sculpt_tool.reset();
}

}  // namespace zuv_editor
