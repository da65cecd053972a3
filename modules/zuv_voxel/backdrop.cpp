/*
 * Builds a sky of spawned entities around one root, then keeps it centred on the viewer. The spawn
 * step places stars and bodies relative to the root and returns handles to the root, sun and halo.
 * The update step needs those handles: moving the root carries the whole sky along, while the sun
 * and halo are also turned towards the light. Both start at the root's centre and reach their
 * distance with the first update, so that has to follow the spawn.
 */
#include "zuv_voxel/backdrop.hpp"

#include <cmath>
#include <numbers>
#include <string_view>

#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_voxel/worldgen.hpp"

namespace zuv_voxel {

namespace {

using zuv_base::Quat;
using zuv_base::Vec4;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::BuiltinMesh;

// Parenting to the root makes the given transform relative to it, which is what lets one move of
// the root shift the body.
Entity spawn_body(World& world, Entity root, std::string_view name, BuiltinMesh mesh,
                  const zuv_scene::Transform& transform, Vec4 color, bool unlit) {
    const Entity e = zuv_scene::spawn_named(world, name, transform);
    zuv_gamesys::Model model;
    model.mesh = mesh;
    model.color = color;
    model.unlit = unlit;
    world.insert(e, std::move(model));
    world.insert(e, zuv_gamesys::shadow::ShadowCaster{false, false, 1});
    zuv_scene::set_parent(world, e, root);
    return e;
}

zuv_scene::Transform placed(Vec3 translation, Vec3 scale, Quat rotation = {}) {
    zuv_scene::Transform t;
    t.translation = translation;
    t.rotation = rotation;
    t.scale = scale;
    return t;
}

Vec3 uniform(float s) {
    return {s, s, s};
}

}  // namespace

BackdropHandles spawn_space_backdrop(World& world, std::uint32_t seed, std::uint32_t stars) {
    const Entity root = zuv_scene::spawn_named(world, "Space backdrop", zuv_scene::Transform{});

    // Mixing the seed with a constant starts this sequence apart from the per-star hashes below,
    // which mix the same seed with the star's index.
    ChainRng rng{hash32(seed ^ 0x9e372e1bU)};
    static constexpr Vec3 kTints[3] = {
        {0.72f, 0.8f, 1.0f}, {1.0f, 0.86f, 0.7f}, {0.86f, 0.78f, 1.0f}};
    for (std::uint32_t i = 0; i < stars; ++i) {
        // An evenly drawn height with an evenly drawn angle spreads stars evenly over the sphere,
        // without crowding at the poles. A draw of 0.8 gives y = 0.6 and a ring radius of 0.8, so
        // the direction has length 1.
        const float y = 2.0f * rng.draw() - 1.0f;
        const float theta = rng.draw() * 2.0f * std::numbers::pi_v<float>;
        const float u = rng.draw();
        // Cubing favours small stars: u = 0.5 gives 3.125, while the largest size, near 11, needs
        // u close to 1.
        const float size = 2.0f + 9.0f * u * u * u;
        const float ring = std::sqrt(1.0f - y * y);
        const Vec3 direction{ring * std::cos(theta), y, ring * std::sin(theta)};
        // Rows 0 to 2 pick a tint and rows 3 to 5 give white, so about half of the stars are
        // white.
        const std::uint32_t row = hash32(seed ^ i) % 6;
        const Vec3 tint = row < 3 ? kTints[row] : Vec3{1.0f, 1.0f, 1.0f};
        const float b = 0.45f + 0.55f * unit(hash32(seed ^ (7919U * i)));
        spawn_body(world, root, "Star", BuiltinMesh::Sphere, placed(direction, uniform(size)),
                   {b * tint.x, b * tint.y, b * tint.z, 1.0f}, true);
    }
    // The root's children are exactly the stars at this point.
    std::vector<Entity> children;
    if (auto c = world.get<zuv_scene::Children>(root)) children = c->entities;
    // The stars were spawned on the unit sphere and are pushed out to 2600 here, behind the sun's
    // 2300. This has to happen before the other bodies are spawned, or their positions would be
    // multiplied too.
    for (Entity star : children) {
        if (auto t = world.get_mut<zuv_scene::Transform>(star))
            t->translation = t->translation * 2600.0f;
    }

    const Vec3 giant{-1539.3843f, 483.80652f, -1495.402f};
    const Entity sun = spawn_body(world, root, "Sun", BuiltinMesh::Sphere, placed({}, uniform(150)),
                                  {1.0f, 0.93f, 0.78f, 1.0f}, true);
    const Entity halo = spawn_body(world, root, "Sun halo", BuiltinMesh::Sphere,
                                   placed({}, uniform(330)), {1.0f, 0.75f, 0.45f, 0.16f}, true);
    spawn_body(world, root, "Gas giant", BuiltinMesh::Sphere, placed(giant, uniform(560)),
               {0.86f, 0.62f, 0.52f, 1.0f}, false);
    // Shares the giant's x and z but sits 30 higher, flattened to 80 and slightly wider (564
    // against 560), so its rim shows through the giant's surface as a stripe.
    spawn_body(world, root, "Gas giant band", BuiltinMesh::Sphere,
               placed({giant.x, 513.8065f, giant.z}, {564.0f, 80.0f, 564.0f}),
               {0.62f, 0.42f, 0.5f, 1.0f}, false);
    spawn_body(world, root, "Gas giant rings", BuiltinMesh::Torus,
               placed(giant, {1450.0f, 12.0f, 1450.0f},
                      Quat{0.107802756f, 0.020732608f, 0.18771745f, 0.9760691f}),
               {0.88f, 0.8f, 0.7f, 0.5f}, false);
    spawn_body(world, root, "Moon", BuiltinMesh::Sphere,
               placed({1607.7507f, 964.6504f, -1332.1362f}, uniform(110)),
               {0.7f, 0.72f, 0.78f, 1.0f}, false);
    return {root, sun, halo};
}

void update_space_backdrop(const BackdropHandles& handles, World& world, Vec3 viewer) {
    // Used when there is no directional light, or when the light has no global transform yet.
    Vec3 sun_direction{0.4f, 0.6f, 0.3f};
    std::optional<Entity> light;
    if (auto lights = world.storage<zuv_gamesys::Light>()) {
        const auto entities = lights->entities();
        const auto values = lights->values();
        for (std::size_t i = 0; i < entities.size(); ++i) {
            if (values[i].kind == zuv_gamesys::LightKind::Directional) {
                light = entities[i];
                break;
            }
        }
    }
    if (light) {
        if (auto g = world.get<zuv_scene::GlobalTransform>(*light)) {
            // The light shines along its rotation's -Z; the sun is where the
            // light comes from, along +Z of the unscaled rotation.
            const Vec3 z{g->matrix.at(2, 0), g->matrix.at(2, 1), g->matrix.at(2, 2)};
            sun_direction = z / zuv_base::length(z);
        }
    }
    // The fallback direction is not of unit length (about 0.78), so without this step the sun
    // would stand nearer than 2300.
    sun_direction = sun_direction / zuv_base::length(sun_direction);
    if (auto t = world.get_mut<zuv_scene::Transform>(handles.root)) t->translation = viewer;
    // These positions are relative to the root, which already stands at the viewer, so the viewer
    // is not added again.
    for (Entity e : {handles.sun, handles.halo}) {
        if (auto t = world.get_mut<zuv_scene::Transform>(e))
            t->translation = sun_direction * 2300.0f;
    }
}

}  // namespace zuv_voxel
