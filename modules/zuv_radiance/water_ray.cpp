/*
 * Gathers what ray-traced water reflections need from one frame of the world: placed surfaces with
 * a flat radiance, and lights with their position, direction and scaled colour worked out.
 * collect_water_ray walks the Model, Terrain and Light storages in that order. Surfaces go through
 * placed, which drops inactive, disabled or unusably transformed entities, while lights need just
 * to be active and enabled. No state is kept between calls, so each result stands for the world as
 * it was passed in.
 */
#include "zuv_radiance/water_ray.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_radiance {

using zuv_gamesys::Light;
using zuv_gamesys::Model;
using zuv_gamesys::terrain::Terrain;
using zuv_scene::GlobalTransform;

float determinant(const Mat4& a) {
    // Laplace expansion along the first column over 2 x 2 minors of the
    // last two columns.
    auto e = [&](int row, int column) { return a.at(column, row); };
    // Each s is a 2 x 2 minor of rows 0 and 1, each c one of rows 2 and 3. A product pairs minors
    // whose columns complete each other, such as s0 (columns 0, 1) with c5 (columns 2, 3). A
    // diagonal of 2, 3, 4, 1 leaves s0 * c5 = 6 * 4 = 24.
    const float s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    const float s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    const float s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    const float s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    const float s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    const float s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    const float c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    const float c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    const float c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    const float c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    const float c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    const float c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

bool usable_transform(const Mat4& m) {
    // An infinite element can make the determinant infinite, which would pass the size test below.
    if (!std::all_of(m.m.begin(), m.m.end(), [](float v) { return std::isfinite(v); }))
        return false;
    // The absolute value lets mirrored transforms through. A uniform scale of 0.001 gives 1e-9 and
    // passes; 0.0001 gives 1e-12 and fails, as does an axis flattened to 0.
    return std::fabs(determinant(m)) > 1e-10f;
}

bool lights_rays(const WaterRayLight& light) {
    // collect_water_ray has already multiplied the colour by the intensity, so a light of
    // intensity 0 fails here.
    return light.casts_rays &&
           (light.color.x > 0.0f || light.color.y > 0.0f || light.color.z > 0.0f);
}

namespace {

Mat4 world_matrix(const zuv_ecs::World& world, Entity e) {
    // An entity without a GlobalTransform counts as placed at the origin, unrotated and unscaled.
    auto g = world.get<GlobalTransform>(e);
    return g ? g->matrix : Mat4::identity();
}

// The placement of an entity whose geometry may enter the scene: active
// through its ancestors, its feature on, a usable world matrix.
std::optional<Mat4> placed(const zuv_ecs::World& world, Entity e, std::string_view feature) {
    if (!zuv_scene::is_active(world, e)) return std::nullopt;
    if (zuv_gamesys::feature_disabled(world, e, feature)) return std::nullopt;
    const Mat4 m = world_matrix(world, e);
    if (!usable_transform(m)) return std::nullopt;
    return m;
}

}  // namespace

WaterRay collect_water_ray(const zuv_ecs::World& world, Vec4 environment) {
    WaterRay ray;
    ray.environment = environment;

    if (auto models = world.storage<Model>()) {
        const auto entities = models->entities();
        const auto values = models->values();
        for (std::size_t i = 0; i < entities.size(); ++i) {
            const Model& model = values[i];
            // Negated so that an alpha that is not a number skips the model too.
            if (!model.visible || !(model.color.w > 0.0f)) continue;
            const auto m = placed(world, entities[i], "Model");
            if (!m) continue;
            ray.materials.push_back(
                {*m, model.color, entities[i],
                 model.mesh_asset.empty() ? kSourceBuiltinModel : kSourceImportedModel});
        }
    }

    if (auto terrains = world.storage<Terrain>()) {
        const auto entities = terrains->entities();
        const auto values = terrains->values();
        for (std::size_t i = 0; i < entities.size(); ++i) {
            if (values[i].resolution < 2) continue;
            const auto m = placed(world, entities[i], "Terrain");
            if (!m) continue;
            ray.materials.push_back({*m, {1, 1, 1, 1}, entities[i], kSourceTerrain});
        }
    }

    if (auto lights = world.storage<Light>()) {
        const auto entities = lights->entities();
        const auto values = lights->values();
        for (std::size_t i = 0; i < entities.size(); ++i) {
            const Entity e = entities[i];
            const Light& light = values[i];
            // Lights do not go through placed: just the translation and the Z axis are read, so a
            // zero scale on X or Y does not drop one.
            if (!zuv_scene::is_active(world, e) || zuv_gamesys::feature_disabled(world, e, "Light"))
                continue;
            WaterRayLight out;
            out.entity = e;
            out.direction = {0, 0, -1};
            if (auto g = world.get<GlobalTransform>(e)) {
                const Mat4& m = g->matrix;
                // The first index of at is the column, so column 3 holds the translation.
                out.position = {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
                const Vec3 axis{-m.at(2, 0), -m.at(2, 1), -m.at(2, 2)};
                const float len = zuv_base::length(axis);
                // An axis of zero or non-finite length cannot be normalised, so the default
                // direction stays.
                if (std::isfinite(len) && len > 0.0f) out.direction = axis / len;
            }
            // Written so that a non-number intensity or range falls to the floor.
            const float intensity = light.intensity > 0.0f ? light.intensity : 0.0f;
            out.color = light.color * intensity;
            out.range = light.range > 0.1f ? light.range : 0.1f;
            out.kind = static_cast<std::uint8_t>(light.kind);
            out.casts_rays = light.cast_rays;
            // Lights that cast no rays are listed too; lights_rays tells them apart.
            ray.lights.push_back(out);
        }
    }
    return ray;
}

}  // namespace zuv_radiance
