/*
 * Answers ray, bounds and grass grid queries on the CPU. pick_entity turns each candidate into a
 * box, a sphere or a terrain surface, tests the ray against it and keeps the smallest distance.
 * Box and terrain tests carry the ray into local space with the inverse matrix and bring the hit
 * point back to world space, so that distances from different shapes can be compared. Rays need a
 * unit direction for this, because ray_sphere returns its ray parameter as the distance. Entities
 * without a GlobalTransform drop out of picking.
 */
#include "zuv_render_frame/picking.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/terrain_field.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_resource/loaded_model.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_render {

namespace {

using zuv_base::Vec4;
using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::Model;
using zuv_gamesys::Sprite;

// An index other than 0 or 1 reads z, so callers keep i within 0 to 2.
float component(Vec3 v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

std::optional<Mat4> global_matrix(const World& world, Entity e) {
    auto g = world.get<zuv_scene::GlobalTransform>(e);
    if (!g) return std::nullopt;
    return g->matrix;
}

// Half extents in the mesh's local space, before the entity's scale. Plane and Quad get a
// thickness of 0.01 so that the box test has a volume to hit. Spheres are handled in pick_model
// before this is asked.
Vec3 pick_extents(BuiltinMesh kind) {
    switch (kind) {
        case BuiltinMesh::Plane:
            return {0.5f, 0.01f, 0.5f};
        case BuiltinMesh::Quad:
            return {0.5f, 0.5f, 0.01f};
        case BuiltinMesh::Torus:
            return {0.5f, 0.15f, 0.5f};
        default:
            return {0.5f, 0.5f, 0.5f};
    }
}

// The closest hit so far; distance has a meaning once entity is set. The strict comparison is what
// lets an earlier candidate keep a tie, so the order of offers matters.
struct Best {
    std::optional<Entity> entity;
    float distance = 0.0f;
    void offer(Entity e, std::optional<float> d) {
        if (!d) return;
        if (!entity || *d < distance) {
            entity = e;
            distance = *d;
        }
    }
};

std::optional<float> pick_model(const World& world, const Ray& ray, const Model& model,
                                const Mat4& g) {
    if (!model.mesh_asset.empty()) {
        const std::optional<Aabb> b = model_bounds(world, model.mesh_asset);
        if (!b) return std::nullopt;
        // The floor of 0.001 keeps a flat model pickable: bounds with equal min.y and max.y would
        // otherwise give a box without thickness.
        const Vec3 half{std::max((b->max.x - b->min.x) / 2.0f, 0.001f),
                        std::max((b->max.y - b->min.y) / 2.0f, 0.001f),
                        std::max((b->max.z - b->min.z) / 2.0f, 0.001f)};
        const Vec3 centre = (b->min + b->max) / 2.0f;
        // ray_box expects a box centred on its own origin, but model bounds may lie off centre.
        // The axes of g stay and the translation moves to the transformed centre. Bounds of x 0 to
        // 2 under a translation of 5 give half 1 and centre 6, so the box spans 5 to 7.
        Mat4 box = g;
        const Vec3 c = transform_point(g, centre);
        box.at(3, 0) = c.x;
        box.at(3, 1) = c.y;
        box.at(3, 2) = c.z;
        box.at(3, 3) = 1.0f;
        return ray_box(ray, box, half);
    }
    if (model.mesh == BuiltinMesh::Sphere) {
        const float sign = std::isnan(determinant3(g)) ? std::numeric_limits<float>::quiet_NaN()
                                                       : (determinant3(g) < 0.0f ? -1.0f : 1.0f);
        const float sx = zuv_base::length(column3(g, 0)) * sign;
        // The largest axis scale sets the radius of the unit-diameter sphere: scales of 1, 3 and 2
        // give 1.5. A NaN sx must stay the first argument, since std::max then returns it, and
        // ray_sphere turns a NaN radius into a miss.
        const float radius = 0.5f * std::max(std::max(sx, zuv_base::length(column3(g, 1))),
                                             zuv_base::length(column3(g, 2)));
        return ray_sphere(ray, column3(g, 3), radius);
    }
    return ray_box(ray, g, pick_extents(model.mesh));
}

// Offers a fixed-size sphere for each entity holding a T. One that also has a Model or Sprite is
// skipped, since its own shape stands for it. Only the translation of the matrix is read, so
// scaling an entity leaves its icon radius alone.
template <typename T>
void offer_icons(const World& world, const Ray& ray, Best& best) {
    // The list is copied so that the borrow of T's storage ends before other components are looked
    // up.
    std::vector<Entity> entities;
    if (auto storage = world.storage<T>())
        entities.assign(storage->entities().begin(), storage->entities().end());
    for (const Entity e : entities) {
        if (world.has<Model>(e) || world.has<Sprite>(e)) continue;
        const std::optional<Mat4> g = global_matrix(world, e);
        if (!g) continue;
        best.offer(e, ray_sphere(ray, column3(*g, 3), kIconRadius));
    }
}

}  // namespace

Ray screen_point_to_ray(const Mat4& view_proj, float x, float y) {
    const Mat4 inv = zuv_base::inverse(view_proj);
    // Depth 0 is the near plane and depth 1 the far plane; dividing by w undoes the perspective.
    const Vec4 near = mul(inv, {x, y, 0.0f, 1.0f});
    const Vec4 far = mul(inv, {x, y, 1.0f, 1.0f});
    Ray ray;
    ray.origin = Vec3{near.x, near.y, near.z} / near.w;
    const Vec3 f = Vec3{far.x, far.y, far.z} / far.w;
    const Vec3 d = f - ray.origin;
    // A zero-length d makes r infinite, an infinite one makes it 0, and a NaN fails the finite
    // test, so all three take the fallback direction.
    const float r = 1.0f / zuv_base::length(d);
    ray.direction = (std::isfinite(r) && r > 0.0f) ? d * r : Vec3{0.0f, 0.0f, -1.0f};
    return ray;
}

// Slab test: each axis narrows the interval of t in which the ray is inside the box. The local
// direction is not normalised, so t means the same in local and world space even under scale, and
// the hit is measured again in world space.
std::optional<float> ray_box(const Ray& ray, const Mat4& box, Vec3 half) {
    const Mat4 inv = zuv_base::inverse(box);
    const Vec3 o = transform_point(inv, ray.origin);
    const Vec3 d = transform_direction(inv, ray.direction);
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        const float oi = component(o, i), di = component(d, i), hi = component(half, i);
        // A ray parallel to the slab would divide by almost zero. It misses when it starts outside
        // the slab; otherwise this axis sets no limit.
        if (std::fabs(di) < 1e-8f) {
            if (oi < -hi || oi > hi) return std::nullopt;
            continue;
        }
        // With oi -3, di 1 and hi 0.5 the faces are crossed at 2.5 and 3.5. A negative di swaps
        // the two, hence the min and max below.
        const float t1 = (-hi - oi) / di;
        const float t2 = (hi - oi) / di;
        tmin = std::max(tmin, std::min(t1, t2));
        tmax = std::min(tmax, std::max(t1, t2));
    }
    // Covers both a ray that leaves one slab before entering another and a box wholly behind the
    // origin. A negative tmin past this point means the ray starts inside.
    if (tmax < std::max(tmin, 0.0f)) return std::nullopt;
    const float t = tmin < 0.0f ? tmax : tmin;
    const Vec3 hit = transform_point(box, o + d * t);
    return zuv_base::length(hit - ray.origin);
}

// Solves the quadratic for a unit direction. With w (0, 0, 5), direction (0, 0, -1) and radius 1,
// b is -5, q is 25 + 1 - 25 = 1, and the near root is 5 - 1 = 4.
std::optional<float> ray_sphere(const Ray& ray, Vec3 centre, float radius) {
    const Vec3 w = ray.origin - centre;
    const float b = zuv_base::dot(ray.direction, w);
    const float q = b * b + radius * radius - zuv_base::dot(w, w);
    if (q < 0.0f) return std::nullopt;
    const float root = std::sqrt(q);
    float t = -b - root;
    // From inside the sphere the near root is negative, so the exit point is used.
    if (t < 0.0f) t = root - b;
    // Rejects a sphere behind the origin; written as a negation so that a NaN is a miss too.
    if (!(t >= 0.0f)) return std::nullopt;
    return t;
}

std::optional<Entity> pick_entity(const World& world, const Ray& ray) {
    Best best;
    // Candidates are gathered first so that no storage stays borrowed while
    // bounds are read from files.
    struct ModelCandidate {
        Entity entity;
        Model model;
        Mat4 transform;
    };
    std::vector<ModelCandidate> models;
    if (auto storage = world.storage<Model>()) {
        const auto entities = storage->entities();
        const auto values = storage->values();
        for (std::size_t i = 0; i < entities.size(); ++i) {
            if (!values[i].visible || !zuv_scene::is_active(world, entities[i]) ||
                zuv_gamesys::feature_disabled(world, entities[i], "Model"))
                continue;
            if (auto g = global_matrix(world, entities[i]))
                models.push_back({entities[i], values[i], *g});
        }
    }
    for (const ModelCandidate& c : models)
        best.offer(c.entity, pick_model(world, ray, c.model, c.transform));

    if (auto storage = world.storage<Sprite>()) {
        const auto entities = storage->entities();
        const auto values = storage->values();
        for (std::size_t i = 0; i < entities.size(); ++i) {
            if (!values[i].visible || !zuv_scene::is_active(world, entities[i]) ||
                zuv_gamesys::feature_disabled(world, entities[i], "Sprite"))
                continue;
            const std::optional<Mat4> g = global_matrix(world, entities[i]);
            if (!g) continue;
            // The size is applied first, in the sprite's own space, so a size of 2 by 1 turns the
            // unit box into one 2 wide and 1 tall before the entity's transform.
            const Mat4 box = *g * scale_matrix(values[i].size.x, values[i].size.y, 1.0f);
            best.offer(entities[i], ray_box(ray, box, {0.5f, 0.5f, 0.01f}));
        }
    }

    offer_icons<zuv_gamesys::Camera>(world, ray, best);
    offer_icons<zuv_gamesys::Light>(world, ray, best);
    offer_icons<zuv_gamesys::audio::AudioSource>(world, ray, best);
    offer_icons<zuv_gamesys::post::PostVolume>(world, ray, best);

    // Terrain is offered last, so anything at exactly the same distance keeps the pick.
    if (auto storage = world.storage<Terrain>()) {
        const auto entities = storage->entities();
        const auto values = storage->values();
        for (std::size_t i = 0; i < entities.size(); ++i) {
            if (!zuv_scene::is_active(world, entities[i]) ||
                zuv_gamesys::feature_disabled(world, entities[i], "Terrain"))
                continue;
            const TerrainHit hit = raycast_terrain(world, entities[i], values[i], ray);
            if (hit.hit) best.offer(entities[i], hit.distance);
        }
    }
    return best.entity;
}

TerrainHit raycast_terrain(const World& world, Entity entity, const Terrain& terrain,
                           const Ray& ray) {
    if (!terrain_mesh_buildable(terrain)) return {};
    const std::optional<Mat4> g = global_matrix(world, entity);
    if (!g) return {};
    const Mat4 inv = zuv_base::inverse(*g);
    const Vec3 o = transform_point(inv, ray.origin);
    const Vec3 d = transform_direction(inv, ray.direction);
    const std::optional<float> t = zuv_gamesys::terrain::raycast(terrain, o, d, 10000.0f);
    if (!t) return {};
    // Here t is a length along the normalised local direction, while d shrinks or grows with the
    // terrain's scale. At scale 2, d has length 0.5 and a local t of 10 ends 20 world units away,
    // which is why the distance is taken from the world point.
    const Vec3 local = o + zuv_base::normalize(d) * *t;
    TerrainHit hit;
    hit.hit = 1;
    hit.point = transform_point(*g, local);
    hit.distance = zuv_base::length(hit.point - ray.origin);
    return hit;
}

// Nothing is cached here: each call goes back to the project resources, so picking does this once
// per visible candidate with a mesh asset.
std::optional<Aabb> model_bounds(const World& world, std::string_view path) {
    if (path.empty()) return std::nullopt;
    auto resources = zuv_resource::project_resources(world);
    if (!resources) return std::nullopt;
    if (is_model_asset_path(path)) {
        auto asset = zuv_resource::ModelAsset::read(*resources, path);
        if (!asset) return std::nullopt;
        const auto& b = asset->bounds;
        return Aabb{{b[0][0], b[0][1], b[0][2]}, {b[1][0], b[1][1], b[1][2]}};
    }
    // OBJ files are read through the project resources like every other
    // project file, so a path leaving the project is refused.
    auto text = resources->read_text(path);
    if (!text) return std::nullopt;
    auto mesh = zuv_resource::parse_obj_geometry(*text);
    // Without a vertex the box below would be returned inside out, with infinite corners.
    if (!mesh || mesh->vertices.empty()) return std::nullopt;
    // Starts inverted so that the first vertex sets both corners. The running value is the first
    // argument of std::min and std::max, so a NaN coordinate is ignored.
    Aabb box{{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
              std::numeric_limits<float>::infinity()},
             {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity()}};
    for (const auto& v : mesh->vertices) {
        box.min = {std::min(box.min.x, v.position[0]), std::min(box.min.y, v.position[1]),
                   std::min(box.min.z, v.position[2])};
        box.max = {std::max(box.max.x, v.position[0]), std::max(box.max.y, v.position[1]),
                   std::max(box.max.z, v.position[2])};
    }
    return box;
}

bool is_model_asset_path(std::string_view path) {
    return zuv_resource::is_model_manifest_path(path);
}

// Counts cells from the world lengths of the terrain's sides, then shrinks both counts by one
// factor if they exceed the limit. Size 100 at spacing 0.5 under an identity matrix gives 200 by
// 200; f is sqrt(40000 / 16384) = 1.5625, leaving 128 by 128, exactly 16384.
std::optional<GrassGrid> grass_grid(const Terrain& terrain, const Mat4& m, float spacing) {
    const float s = terrain.size;
    // The negated comparisons also reject NaN, and the determinant test rejects a matrix that
    // flattens the terrain.
    if (terrain.resolution <= 1 || !std::isfinite(s) || !(s > 0.0f) || !std::isfinite(spacing) ||
        !(spacing > 0.0f) || !all_finite(m) || !(std::fabs(determinant4(m)) > 1e-10f))
        return std::nullopt;
    const double x =
        std::max(std::ceil(double(zuv_base::length(column3(m, 0))) * s / spacing), 1.0);
    const double z =
        std::max(std::ceil(double(zuv_base::length(column3(m, 2))) * s / spacing), 1.0);
    // Finite matrix entries can still overflow when a column's length is taken.
    if (std::isinf(x) || std::isinf(z)) return std::nullopt;
    const double f = std::max(std::sqrt(x * z / double(kMaxGrassCells)), 1.0);
    const std::uint32_t columns =
        static_cast<std::uint32_t>(std::clamp(std::floor(x / f), 1.0, double(kMaxGrassCells)));
    // A long strip can need more than the common factor: 1 by 1000000 gives f 7.8125, columns are
    // raised to 1, and 128000 rows are cut to 16384. Columns of at least 1 keep this division
    // valid.
    const std::uint32_t max_rows = kMaxGrassCells / columns;
    const std::uint32_t rows =
        static_cast<std::uint32_t>(std::clamp(std::floor(z / f), 1.0, double(max_rows)));
    return GrassGrid{columns, rows};
}

}  // namespace zuv_render
