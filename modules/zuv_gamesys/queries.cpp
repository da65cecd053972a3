/*
 * Answers questions about a scene: which features an entity has switched off, which camera is in
 * use, whether a path names a sound, which shadow technique a text means and how far a point lies
 * from a rig shape. Apart from the setter for disabled features, the functions leave the world as
 * it is. The camera search builds on the feature test, and the setter and the sound test share a
 * comparison that ignores ASCII case.
 */
#include "zuv_gamesys/queries.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_gamesys {

bool feature_disabled(const zuv_ecs::World& world, zuv_ecs::Entity entity,
                      std::string_view feature) {
    const auto disabled = world.get<DisabledFeatures>(entity);
    return disabled && disabled->contains(feature);
}

void set_feature_disabled(zuv_ecs::World& world, zuv_ecs::Entity entity, std::string_view feature,
                          bool disabled) {
    std::vector<std::string> names;
    // Works on a copy of the names, which is put back as a whole at the end.
    if (auto current = world.get<DisabledFeatures>(entity)) names = current->names;
    // Runs for both directions, so a name never piles up: disabling "camera" when the list holds
    // "Camera" and "light" leaves "light", "camera".
    std::erase_if(names, [&](const std::string& name) {
        return equals_ascii_case_insensitive(name, feature);
    });
    if (disabled) {
        names.emplace_back(feature);
    } else if (names.empty()) {
        // An empty list is not stored; enabling the last disabled feature takes the component
        // away.
        world.remove<DisabledFeatures>(entity);
        return;
    }
    world.insert(entity, DisabledFeatures{std::move(names)});
}

std::optional<zuv_ecs::Entity> find_active_camera(const zuv_ecs::World& world) {
    const auto cameras = world.storage<Camera>();
    if (!cameras) return std::nullopt;
    // The first camera that passes the tests wins, so with several active ones the order of the
    // roots and of their subtrees decides.
    for (zuv_ecs::Entity root : zuv_scene::roots(world)) {
        for (zuv_ecs::Entity entity : zuv_scene::collect_subtree(world, root)) {
            const Camera* camera = cameras->get(entity);
            if (!camera || !camera->active) continue;
            if (!zuv_scene::is_active(world, entity)) continue;
            if (feature_disabled(world, entity, "camera")) continue;
            return entity;
        }
    }
    return std::nullopt;
}

namespace {

char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_alnum_ascii(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool is_sound_file(std::string_view path) {
    // The last component, ignoring separators at the end as a path's
    // components do.
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    const std::size_t dot = name.rfind('.');
    // A dot at the start marks a hidden file, not an extension, so ".wav" is no sound.
    // "music/Theme.OGG/" gives the name "Theme.OGG" and matches "ogg"; "song." has an empty
    // extension and matches nothing.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    static constexpr std::array<std::string_view, 7> sound_extensions{"mp3", "ogg", "oga", "wav",
                                                                      "m4a", "aac", "flac"};
    return std::any_of(
        sound_extensions.begin(), sound_extensions.end(),
        [&](std::string_view known) { return equals_ascii_case_insensitive(extension, known); });
}

// Drops everything but ASCII letters and digits, lowers the case and looks up the exact result:
// "Shadow-Map" becomes "shadowmap" and gives ShadowMap. Text without a letter or digit leaves an
// empty key and gives nullopt, as an unknown word does.
std::optional<ShadowTechnique> normalize_alnum_lower(std::string_view text) {
    std::string key;
    for (char c : text) {
        if (is_alnum_ascii(c)) key.push_back(lower_ascii(c));
    }
    struct Entry {
        std::string_view name;
        ShadowTechnique technique;
    };
    // Names have to be written in lower case without spaces or signs, since the key they are
    // compared with has that form.
    static constexpr std::array<Entry, 18> table{{
        {"inherit", ShadowTechnique::Inherit},
        {"default", ShadowTechnique::Inherit},
        {"scenedefault", ShadowTechnique::Inherit},
        {"disabled", ShadowTechnique::Disabled},
        {"off", ShadowTechnique::Disabled},
        {"none", ShadowTechnique::Disabled},
        {"shadowmap", ShadowTechnique::ShadowMap},
        {"shadowmapping", ShadowTechnique::ShadowMap},
        {"map", ShadowTechnique::ShadowMap},
        {"volume", ShadowTechnique::Volume},
        {"volumes", ShadowTechnique::Volume},
        {"volumetric", ShadowTechnique::Volume},
        {"stencil", ShadowTechnique::Volume},
        {"shadowvolume", ShadowTechnique::Volume},
        {"raytraced", ShadowTechnique::RayTraced},
        {"ray", ShadowTechnique::RayTraced},
        {"rays", ShadowTechnique::RayTraced},
        {"reridav", ShadowTechnique::RayTraced},
    }};
    for (const Entry& entry : table) {
        if (entry.name == key) return entry.technique;
    }
    return std::nullopt;
}

}  // namespace zuv_gamesys

namespace zuv_gamesys::rig {

namespace {

// The point is taken relative to the shape's centre, in the shape's own axes. Results are negative
// inside, 0 on the surface and positive outside.
struct DistanceTo {
    zuv_base::Vec3 p;

    float operator()(const RigShape::Sphere& s) const {
        return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - s.radius;
    }
    float operator()(const RigShape::Capsule& s) const {
        // A negative or NaN length has no segment to clamp to: it counts as
        // zero, a sphere of the capsule's radius.
        const float h = s.length >= 0.0f ? s.length / 2.0f : 0.0f;
        // Finds the nearest point of the segment on the y axis. The length leaves out the caps:
        // with length 2 and radius 0.5, the point (0, 2, 0) clamps to y = 1 and lies 1 - 0.5 = 0.5
        // away.
        float c = p.y;
        if (c < -h) c = -h;
        if (c > h) c = h;
        const float dy = p.y - c;
        return std::sqrt(p.x * p.x + dy * dy + p.z * p.z) - s.radius;
    }
    float operator()(const RigShape::Box& s) const {
        // fmax / fmin let a NaN give way to the other operand.
        const float qx = std::fabs(p.x) - s.size.x / 2.0f;
        const float qy = std::fabs(p.y) - s.size.y / 2.0f;
        const float qz = std::fabs(p.z) - s.size.z / 2.0f;
        const float ox = std::fmax(qx, 0.0f);
        const float oy = std::fmax(qy, 0.0f);
        const float oz = std::fmax(qz, 0.0f);
        const float outside = std::sqrt(ox * ox + oy * oy + oz * oz);
        // At most one of the two parts is nonzero. For a box of size 2, x = 3 on the axis gives
        // outside 2 and inside 0, while x = 0.5 gives outside 0 and inside -0.5, the depth below
        // the nearest face.
        const float inside = std::fmin(std::fmax(std::fmax(qx, qy), qz), 0.0f);
        return outside + inside;
    }
};

}  // namespace

float signed_distance(const RigShape& shape, zuv_base::Vec3 point) {
    // Picks the overload for the shape held; a new alternative in RigShape without one here fails
    // to compile.
    return std::visit(DistanceTo{point}, shape.value);
}

}  // namespace zuv_gamesys::rig
