#include "zuv_scene/transform.hpp"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "zuv_core/app.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_scene {

namespace {

// Quaternion of an orthonormal basis given as the components of its three
// axes X = (m00, m01, m02), Y = (m10, m11, m12), Z = (m20, m21, m22).
// Four branches, each dividing by the largest of the diagonal sums, so no
// branch loses precision near a half turn.
Quat quat_from_axes(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                    float m21, float m22) {
    if (m22 <= 0.0f) {
        const float dif10 = m11 - m00;
        if (dif10 <= 0.0f) {
            const float t = 1.0f - m22 - dif10;
            const float n = 0.5f / std::sqrt(t);
            return {t * n, (m01 + m10) * n, (m02 + m20) * n, (m12 - m21) * n};
        }
        const float t = 1.0f - m22 + dif10;
        const float n = 0.5f / std::sqrt(t);
        return {(m01 + m10) * n, t * n, (m12 + m21) * n, (m20 - m02) * n};
    }
    const float sum10 = m11 + m00;
    if (sum10 <= 0.0f) {
        const float t = 1.0f + m22 - sum10;
        const float n = 0.5f / std::sqrt(t);
        return {(m02 + m20) * n, (m12 + m21) * n, t * n, (m01 - m10) * n};
    }
    const float t = 1.0f + m22 + sum10;
    const float n = 0.5f / std::sqrt(t);
    return {(m12 - m21) * n, (m20 - m02) * n, (m01 - m10) * n, t * n};
}

}  // namespace

Transform Transform::from_matrix(const Mat4& m) {
    const Vec3 c0{m.at(0, 0), m.at(0, 1), m.at(0, 2)};
    const Vec3 c1{m.at(1, 0), m.at(1, 1), m.at(1, 2)};
    const Vec3 c2{m.at(2, 0), m.at(2, 1), m.at(2, 2)};
    const float det = zuv_base::dot(c0, zuv_base::cross(c1, c2));
    const float sign = std::signbit(det) ? -1.0f : 1.0f;
    const Vec3 s{zuv_base::length(c0) * sign, zuv_base::length(c1), zuv_base::length(c2)};
    const Vec3 ax = c0 / s.x;
    const Vec3 ay = c1 / s.y;
    const Vec3 az = c2 / s.z;
    Transform t;
    t.rotation = quat_from_axes(ax.x, ax.y, ax.z, ay.x, ay.y, ay.z, az.x, az.y, az.z);
    t.translation = {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
    t.scale = s;
    return t;
}

Vec3 Transform::right() const {
    const Vec3 u{rotation.x, rotation.y, rotation.z};
    const float w = rotation.w;
    const Vec3 v{1.0f, 0.0f, 0.0f};
    return v * (w * w - zuv_base::dot(u, u)) + u * (2.0f * zuv_base::dot(u, v)) +
           zuv_base::cross(u, v) * (2.0f * w);
}

Transform Transform::look_at(Vec3 target, Vec3 up) const {
    Vec3 d = target - translation;
    const float r = 1.0f / std::sqrt(zuv_base::dot(d, d));
    if (!(r > 0.0f) || !std::isfinite(r)) return *this;
    d = d * r;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return *this;
    const Vec3 u = up / zuv_base::length(up);
    const Vec3 side = zuv_base::normalize(zuv_base::cross(d, u));
    const Vec3 upright = zuv_base::cross(side, d);
    // The basis as rows (side, upright, -d); its quaternion is the inverse
    // of the wanted rotation, so the vector part is negated.
    Quat q =
        quat_from_axes(side.x, upright.x, -d.x, side.y, upright.y, -d.y, side.z, upright.z, -d.z);
    Transform out = *this;
    out.rotation = {-q.x, -q.y, -q.z, q.w};
    return out;
}

Quat rotation_from_degrees(float x, float y, float z) {
    constexpr float kRadPerDeg = 0.017453292f;
    const float ax = x * kRadPerDeg, ay = y * kRadPerDeg, az = z * kRadPerDeg;
    const float sx = std::sin(ax / 2.0f), cx = std::cos(ax / 2.0f);
    const float sy = std::sin(ay / 2.0f), cy = std::cos(ay / 2.0f);
    const float sz = std::sin(az / 2.0f), cz = std::cos(az / 2.0f);
    return {sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz + sx * sy * cz,
            cx * cy * cz - sx * sy * sz};
}

Vec3 rotation_to_degrees(Quat q) {
    constexpr float kDegPerRad = 57.29578f;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // R(row, column) of the rotation matrix of q.
    const float r00 = 1.0f - 2.0f * (y * y + z * z);
    const float r01 = 2.0f * (x * y - z * w);
    const float r02 = 2.0f * (x * z + y * w);
    const float r11 = 1.0f - 2.0f * (x * x + z * z);
    const float r12 = 2.0f * (y * z - x * w);
    const float r21 = 2.0f * (y * z + x * w);
    const float r22 = 1.0f - 2.0f * (x * x + y * y);
    const float cy = std::sqrt(r00 * r00 + r01 * r01);
    float ex, ey, ez;
    if (cy > 1.9073486e-6f) {
        ex = -std::atan2(r12, r22);
        ey = std::atan2(r02, cy);
        ez = -std::atan2(r01, r00);
    } else {
        ex = -std::atan2(-r21, r11);
        ey = std::atan2(r02, cy);
        ez = -0.0f;
    }
    return {ex * kDegPerRad, ey * kDegPerRad, ez * kDegPerRad};
}

// The roots are walked in place, in the Transform storage's dense order
// (the result does not depend on the order: a matrix depends only on the
// entity's ancestors), with the storages held for the whole pass.
// GlobalTransforms that do not exist yet are inserted after the walk.
namespace {

// The write counts of the storages a whole propagation reads and writes,
// as they stood when the last one ended. Any change to a Transform, to the
// tree or to a GlobalTransform counts as a write, so while the counts stay
// the same every GlobalTransform is already what the walk would write, and
// a frame in which nothing moved skips it. The GlobalTransform count is
// taken with the pass's own exclusive borrow of the storage already made.
struct PropagationMark {
    std::uint64_t transforms = 0;
    std::uint64_t parents = 0;
    std::uint64_t children = 0;
    std::uint64_t globals = 0;
    bool operator==(const PropagationMark&) const = default;
};
ZUV_TYPE_NAME(PropagationMark, "zuv_scene::PropagationMark")

PropagationMark propagation_mark(const World& world) {
    return {world.writes<Transform>(), world.writes<Parent>(), world.writes<Children>(),
            world.writes<GlobalTransform>()};
}

// A root's world matrix as Propagation::tree works it out, identity times
// the local matrix, for a root without children placed on its own. Each
// column is the product's sum over four-lane vectors of the identity's
// columns: the same operations on every element, in the same order, as
// Mat4's product, without the round trip through memory a general product
// of two stored matrices makes.
Mat4 lone_root_matrix(const Transform& t) {
    using Lanes = float __attribute__((vector_size(16)));
    const Mat4 local = t.to_matrix();
    const Lanes e0{1, 0, 0, 0}, e1{0, 1, 0, 0}, e2{0, 0, 1, 0}, e3{0, 0, 0, 1};
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        Lanes sum = e0 * local.at(c, 0);
        sum = sum + e1 * local.at(c, 1);
        sum = sum + e2 * local.at(c, 2);
        sum = sum + e3 * local.at(c, 3);
        for (int row = 0; row < 4; ++row) r.at(c, row) = sum[row];
    }
    return r;
}

// The storages one propagation borrows, and the entities it found without
// a GlobalTransform, which get one once the borrows end.
struct Propagation {
    const zuv_ecs::ReadGuard<zuv_ecs::SparseSet<Transform>>& transforms;
    const zuv_ecs::ReadGuard<zuv_ecs::SparseSet<Children>>& children;
    zuv_ecs::WriteGuard<zuv_ecs::SparseSet<GlobalTransform>>& globals;
    std::vector<std::pair<Entity, Mat4>>& missing;
    std::vector<std::pair<Entity, Mat4>>& stack;

    void write(Entity entity, const Mat4& matrix) {
        if (GlobalTransform* g = globals ? globals->get_mut(entity) : nullptr) {
            g->matrix = matrix;
        } else {
            missing.emplace_back(entity, matrix);
        }
    }

    // Writes the root's tree, the root's own matrix first, then depth-first.
    void tree(Entity root, const Transform& root_transform) {
        // Most roots have no children: their matrix is written here and the
        // walk below starts only for those that have.
        const Mat4 root_matrix = Mat4::identity() * root_transform.to_matrix();
        write(root, root_matrix);
        const Children* root_children = children ? children->get(root) : nullptr;
        if (!root_children) return;
        for (Entity child : root_children->entities) stack.emplace_back(child, root_matrix);
        while (!stack.empty()) {
            const auto [entity, parent_matrix] = stack.back();
            stack.pop_back();
            const Transform* t = transforms->get(entity);
            if (!t) continue;
            const Mat4 world_matrix = parent_matrix * t->to_matrix();
            write(entity, world_matrix);
            const Children* c = children ? children->get(entity) : nullptr;
            if (!c) continue;
            for (Entity child : c->entities) stack.emplace_back(child, world_matrix);
        }
    }
};

}  // namespace

void propagate_transforms(World& world) {
    std::vector<std::pair<Entity, Mat4>> missing;
    {
        const auto roots = world.view<const Transform>(zuv_ecs::exclude<Parent>);
        const auto transforms = world.storage<Transform>();
        if (!transforms) return;
        const auto children = world.storage<Children>();
        auto globals = world.storage_mut<GlobalTransform>();
        // The borrows above are taken either way, so a guard held across
        // the call stops it whether or not anything moved.
        const PropagationMark now = propagation_mark(world);
        if (auto mark = world.get_resource_mut<PropagationMark>(); mark && *mark == now) {
            mark->globals = now.globals + 1;
            return;
        }
        std::vector<std::pair<Entity, Mat4>> stack;
        Propagation propagation{transforms, children, globals, missing, stack};
        for (const auto& [root, root_transform] : roots) propagation.tree(root, root_transform);
    }
    for (const auto& [entity, matrix] : missing) world.insert(entity, GlobalTransform{matrix});
    note_transforms_propagated(world);
}

void note_transforms_propagated(World& world) {
    // The next pass's own borrow of the GlobalTransforms counts one write.
    PropagationMark mark = propagation_mark(world);
    ++mark.globals;
    if (auto held = world.get_resource_mut<PropagationMark>()) {
        *held = mark;
    } else {
        world.insert_resource(mark);
    }
}

bool transforms_propagated(const World& world) {
    const auto mark = world.get_resource<PropagationMark>();
    if (!mark) return false;
    PropagationMark now = propagation_mark(world);
    ++now.globals;
    return *mark == now;
}

void propagate_transforms_of(World& world, Entity entity) {
    // The root: the top of the Parent chain. The hierarchy has no cycles;
    // past the bound a broken world is propagated whole instead.
    Entity root = entity;
    for (std::size_t depth = 0;; ++depth) {
        if (depth > 100000) return propagate_transforms(world);
        const auto parent = world.get<Parent>(root);
        if (!parent) break;
        root = parent->entity;
    }
    std::vector<std::pair<Entity, Mat4>> missing;
    {
        const auto transforms = world.storage<Transform>();
        if (!transforms) return;
        // A root without Transform is skipped with its tree, as by
        // propagate_transforms.
        const Transform* root_transform = transforms->get(root);
        if (!root_transform) return;
        const auto children = world.storage<Children>();
        auto globals = world.storage_mut<GlobalTransform>();
        if (!(children && children->get(root)) && globals) {
            if (GlobalTransform* g = globals->get_mut(root)) {
                g->matrix = lone_root_matrix(*root_transform);
                return;
            }
        }
        std::vector<std::pair<Entity, Mat4>> stack;
        Propagation propagation{transforms, children, globals, missing, stack};
        propagation.tree(root, *root_transform);
    }
    for (const auto& [e, matrix] : missing) world.insert(e, GlobalTransform{matrix});
}

void propagate_transforms_system(zuv_core::App& app) {
    propagate_transforms(app.world);
}

void set_world_transform(World& world, Entity entity, const Mat4& world_matrix) {
    Mat4 parent_matrix = Mat4::identity();
    if (std::optional<Parent> parent = world.get_cloned<Parent>(entity)) {
        if (zuv_ecs::ReadGuard<GlobalTransform> g = world.get<GlobalTransform>(parent->entity)) {
            parent_matrix = g->matrix;
        }
    }
    const Mat4 local = zuv_base::inverse(parent_matrix) * world_matrix;
    if (zuv_ecs::WriteGuard<Transform> t = world.get_mut<Transform>(entity)) {
        *t = Transform::from_matrix(local);
    }
}

}  // namespace zuv_scene
