/*
 * Mirrors colliders, rigid bodies and terrains as bodies in a rigid-body engine and answers
 * queries about them. A frame runs sync, step and write_back in that order: sync builds, updates
 * or removes one tracked entry per wanted entity and applies queued commands, step advances the
 * engine in fixed slices and turns its pair events into CollisionEvents, and write_back copies the
 * poses of moved dynamic bodies to the transforms. The map entities_ leads from an entity to its
 * engine handle and collider_owners_ leads back, so both change together when a body is made or
 * removed. Queries use the second table to report entities instead of handles.
 */
#include "zuv_collider/physics_world.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_collider/engine.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_collider {

namespace {

using zuv_gamesys::physics::BodyKind;
using zuv_gamesys::physics::ColliderShape;
using zuv_gamesys::terrain::Terrain;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

// In world units along each axis: a pose that differs by no more counts as unmoved, so rounding in
// matrix round trips does not disturb a body.
constexpr float kPoseTolerance = 0.0001f;
constexpr float kRotationDot = 0.999999f;
constexpr float kMinScale = 0.0001f;
constexpr float kMinExtent = 0.001f;
constexpr float kMinMass = 0.001f;
// Caps the catch-up after a slow frame: with steps of 1/60 s, at most about 0.083 s is simulated
// per frame and the rest is dropped.
constexpr int kMaxStepsPerFrame = 5;

// The body every collidable terrain gets: fixed in place.
constexpr RigidBody kTerrainBody{BodyKind::Static, 1.0f, 1.0f, 0.0f, 0.05f, false, false, false};

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Compares axis by axis, not by distance. A NaN on either side makes the result false, so it
// counts as a move.
bool near(Vec3 a, Vec3 b) {
    return std::abs(a.x - b.x) <= kPoseTolerance && std::abs(a.y - b.y) <= kPoseTolerance &&
           std::abs(a.z - b.z) <= kPoseTolerance;
}

// The absolute value is needed because q and -q are the same rotation. The dot product is the
// cosine of half the angle between the two, so 0.999999 accepts a difference of about 0.0028 rad,
// or 0.16 degrees.
bool same_turn(Quat a, Quat b) {
    return std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > kRotationDot;
}

// Values not greater than `floor`, NaN included, become `floor`.
float at_least(float v, float floor) {
    return v > floor ? v : floor;
}

// Turns a NaN into 0 as well, since no comparison with NaN is true.
float non_negative(float v) {
    return v > 0.0f ? v : 0.0f;
}

// Makes a scale usable for sizes: a mirrored axis counts by its magnitude and a flat one keeps a
// sliver, so (-2, 0, 1) becomes (2, 0.0001, 1).
Vec3 shape_scale(Vec3 s) {
    return {at_least(std::abs(s.x), kMinScale), at_least(std::abs(s.y), kMinScale),
            at_least(std::abs(s.z), kMinScale)};
}

// Whether the tracked body settings are `b`'s except for the gravity scale;
// `b` is null for a body without settings (a kinematic follower).
bool same_rigid_body_except_gravity(const std::optional<RigidBody>& a, const RigidBody* b) {
    if (a.has_value() != (b != nullptr)) return false;
    if (!b) return true;
    RigidBody x = *a;
    // Copying the other side's gravity scale into the local copy lets the full comparison below
    // ignore that one field while still covering the rest.
    x.gravity_scale = b->gravity_scale;
    return x == *b;
}

// Mat4's ==, element by element (so -0 equals 0 and a non-number equals
// nothing), a column of four at a time: sync makes one for every body every
// frame.
bool same_matrix(const zuv_base::Mat4& a, const zuv_base::Mat4& b) {
    using Lanes = float __attribute__((vector_size(16)));
    using Mask = std::int32_t __attribute__((vector_size(16)));
    // Every lane starts with all bits set. Each comparison yields -1 or 0 per lane, so a single
    // unequal element leaves a zero lane that later columns cannot restore.
    Mask same{-1, -1, -1, -1};
    for (std::size_t c = 0; c < a.m.size(); c += 4) {
        Lanes x;
        Lanes y;
        // Copied with memcpy because the matrix's floats need not have the 16-byte alignment a
        // vector load through a pointer would assume.
        std::memcpy(&x, &a.m[c], sizeof(x));
        std::memcpy(&y, &b.m[c], sizeof(y));
        same &= x == y;
    }
    return (same[0] & same[1] & same[2] & same[3]) != 0;
}

// What an entity without a Collider of its own (a terrain) is built with.
const Collider kDefaultCollider{};

// A height field needs at least 2 x 2 samples, a full grid of finite
// heights and a positive finite size; anything else would read past the
// list or hand the engine a broken shape.
bool makes_height_field(const Terrain& t) {
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (t.resolution < 2 || !(t.size > 0.0f) || !std::isfinite(t.size)) return false;
    // Widened to 64 bits before squaring: 65536 * 65536 would wrap to 0 in 32 bits and let an
    // empty list pass the size check.
    const std::uint64_t n = t.resolution;
    if (t.heights.size() < n * n) return false;
    return std::all_of(t.heights.begin(), t.heights.begin() + static_cast<std::ptrdiff_t>(n * n),
                       [](float h) { return std::isfinite(h); });
}

// Gives none for a zero, NaN or infinite length, which the ray and sphere casts turn into no hit.
// Distances measured along the result are therefore in world units.
std::optional<Vec3> unit(Vec3 v) {
    const float len = zuv_base::length(v);
    if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
    return v / len;
}

// A world matrix split into parts that are all finite, with the rotation at unit length.
struct Decomposed {
    Vec3 translation;
    Quat rotation;
    Vec3 scale;
};

// Splits a world matrix for the engine, or gives none when a part is not finite or the rotation
// has no length to normalise by. sync_entity then leaves the entity as it is until a later frame
// brings a usable matrix.
std::optional<Decomposed> decompose(const zuv_base::Mat4& m) {
    const Transform t = Transform::from_matrix(m);
    const Quat q = t.rotation;
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(len > 0.0f) || !std::isfinite(len) || !finite(t.translation) || !finite(t.scale))
        return std::nullopt;
    return Decomposed{t.translation, Quat{q.x / len, q.y / len, q.z / len, q.w / len}, t.scale};
}

// Turns a component's full sizes into the half sizes the engine shapes hold, at a scale already
// made positive by shape_scale. A box 2 wide at scale 3 gets a half extent of 3. The floors keep a
// zero or NaN size from producing an empty shape.
ShapeSpec collider_shape(const ColliderShape& shape, Vec3 s) {
    struct Visit {
        Vec3 s;
        ShapeSpec operator()(const ColliderShape::Box& b) const {
            return BoxShape{{at_least(b.size.x * s.x / 2.0f, kMinExtent),
                             at_least(b.size.y * s.y / 2.0f, kMinExtent),
                             at_least(b.size.z * s.z / 2.0f, kMinExtent)}};
        }
        ShapeSpec operator()(const ColliderShape::Sphere& b) const {
            // A sphere cannot stretch along one axis, so the largest of the three scales sets its
            // radius.
            return SphereShape{at_least(b.radius * std::max({s.x, s.y, s.z}), kMinExtent)};
        }
        ShapeSpec operator()(const ColliderShape::Capsule& b) const {
            const float r = at_least(b.radius * std::max(s.x, s.z), kMinExtent);
            // The height includes both caps, so the radius is taken off each half: height 2 with
            // radius 0.5 leaves a half segment of 0.5. At height 0.8 the difference is negative
            // and becomes 0, which leaves a plain sphere.
            return CapsuleShape{non_negative(b.height * s.y / 2.0f - r), r};
        }
        ShapeSpec operator()(const ColliderShape::Cylinder& b) const {
            return CylinderShape{at_least(b.height * s.y / 2.0f, kMinExtent),
                                 at_least(b.radius * std::max(s.x, s.z), kMinExtent)};
        }
    };
    return std::visit(Visit{s}, shape.value);
}

// The first part of a body's description the physics world cannot compute
// with (see finite_for_physics), by the name a warning gives it; null when
// every part is usable. The clamps above have already turned a NaN size,
// mass or damping into its floor, so what is left are numbers beyond the
// limit: a scene file's 1e39 reads as an infinity, and an Inspector field
// takes any number.
const char* unusable_part(const BodyDesc& d) {
    if (!finite_for_physics(d.gravity_scale)) return "gravity scale";
    if (!finite_for_physics(d.mass)) return "mass";
    if (!finite_for_physics(d.linear_damping)) return "linear damping";
    if (!finite_for_physics(d.angular_damping)) return "angular damping";
    if (!finite_for_physics(d.friction)) return "friction";
    if (!finite_for_physics(d.shape_offset)) return "collider offset";
    struct Visit {
        bool operator()(const BoxShape& b) const { return finite_for_physics(b.half_extents); }
        bool operator()(const SphereShape& b) const { return finite_for_physics(b.radius); }
        bool operator()(const CapsuleShape& b) const {
            return finite_for_physics(b.half_segment) && finite_for_physics(b.radius);
        }
        bool operator()(const CylinderShape& b) const {
            return finite_for_physics(b.half_height) && finite_for_physics(b.radius);
        }
        // The heights need no test here: makes_height_field has already found them finite before
        // the description is filled.
        bool operator()(const HeightFieldShape&) const { return true; }
    };
    if (!std::visit(Visit{}, d.shape)) return "collider size at its world scale";
    return nullptr;
}

}  // namespace

PhysicsWorld::PhysicsWorld() : engine_(std::make_unique<Engine>()) {}
// Defined here, where Engine is a complete type, because destroying the owned engine needs its
// full definition.
PhysicsWorld::~PhysicsWorld() = default;

// Physics::as compares this identity before it casts, so it must name the same type that callers
// ask for.
zuv_base::TypeId PhysicsWorld::type_id() const {
    return zuv_base::type_id<PhysicsWorld>();
}

// The pointer leads into entities_ and is good only until an entry is added or erased there.
const TrackedBody* PhysicsWorld::tracked(Entity e) const {
    auto it = entities_.find(e);
    return it == entities_.end() ? nullptr : &it->second;
}

std::optional<Entity> PhysicsWorld::collider_owner(EngineHandle collider) const {
    if (collider.index >= collider_owners_.size()) return std::nullopt;
    const ColliderOwner& owner = collider_owners_[collider.index];
    // The index alone is not enough, since a slot can be taken over by a later body. Comparing the
    // whole handle makes an outdated one find no owner instead of the newcomer.
    if (!owner.mapped || owner.collider != collider) return std::nullopt;
    return owner.entity;
}

// Asks the engine too, so callers get a handle only while the body behind it still exists.
std::optional<EngineHandle> PhysicsWorld::find_body(Entity e) const {
    auto it = entities_.find(e);
    if (it == entities_.end() || !engine_->contains(it->second.body)) return std::nullopt;
    return it->second.body;
}

// ---- Touching pairs -------------------------------------------------------

std::size_t TouchingPairs::home(const Pair& p) const {
    // Mixes both indices and generations so that similar pairs spread over the table. The final
    // mask works only for a power-of-two size, which grow keeps by starting at 64 and doubling. An
    // empty table has no home cell: find returns before asking for one and insert grows first.
    std::uint64_t h = (std::uint64_t{p.first.index} << 32) | p.second.index;
    h ^= ((std::uint64_t{p.first.generation} << 32) | p.second.generation) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h) & (cells_.size() - 1);
}

// Gives the cell index of the pair, or cells_.size() when it is absent. The probe stops at the
// first unused cell, and one exists because insert keeps at least half of them free.
std::size_t TouchingPairs::find(const Pair& p) const {
    if (count_ == 0) return cells_.size();
    for (std::size_t i = home(p);; i = (i + 1) & (cells_.size() - 1)) {
        if (!cells_[i].used) return cells_.size();
        if (cells_[i].pair == p) return i;
    }
}

void TouchingPairs::grow() {
    std::vector<Cell> old = std::move(cells_);
    // A new size changes the mask and with it each pair's home, so the pairs are inserted afresh
    // instead of copied across. The count restarts at 0 because insert counts them again.
    cells_.assign(old.empty() ? 64 : 2 * old.size(), Cell{});
    count_ = 0;
    for (const Cell& c : old)
        if (c.used) insert(c.pair);
}

void TouchingPairs::insert(const Pair& p) {
    // Keeps the table at most half full so that probes stay short and end: with 64 cells, the 33rd
    // pair gives 66 > 64 and doubles the table first.
    if (2 * (count_ + 1) > cells_.size()) grow();
    std::size_t i = home(p);
    for (; cells_[i].used; i = (i + 1) & (cells_.size() - 1))
        if (cells_[i].pair == p) return;
    cells_[i] = {p, true};
    ++count_;
}

// Leaves no marker in the freed cell. A gap inside a run would end later probes too early, so the
// cells behind it are shifted instead. An absent pair changes nothing.
void TouchingPairs::erase(const Pair& p) {
    std::size_t hole = find(p);
    if (hole == cells_.size()) return;
    cells_[hole].used = false;
    --count_;
    // Later cells of the run move back into the hole unless their home lies
    // cyclically after the hole, so that every probe still reaches its pair.
    const std::size_t mask = cells_.size() - 1;
    for (std::size_t j = (hole + 1) & mask; cells_[j].used; j = (j + 1) & mask) {
        const std::size_t k = home(cells_[j].pair);
        // The second form covers a run that wraps past the end. With 64 cells, hole 62 and j = 1,
        // a pair with home 63 stays, since its probe never crosses the hole; one with home 61
        // fails both tests and moves to 62, where its probe can find it.
        const bool stays = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
        if (stays) continue;
        cells_[hole] = cells_[j];
        cells_[j].used = false;
        // The cell just emptied is the new gap, and the same test now applies to the rest of the
        // run.
        hole = j;
    }
}

void TouchingPairs::erase_entity(Entity e) {
    // Collected first because erase moves cells around, which would make a walk over the table
    // skip pairs or meet them twice.
    std::vector<Pair> gone;
    for_each([&](const Pair& p) {
        if (p.first == e || p.second == e) gone.push_back(p);
    });
    for (const Pair& p : gone) erase(p);
}

// An ordered copy: the table's own order depends on hashes and on its size.
std::set<std::pair<Entity, Entity>> PhysicsWorld::touching_pairs() const {
    std::set<std::pair<Entity, Entity>> pairs;
    touching_.for_each([&](const TouchingPairs::Pair& p) { pairs.insert(p); });
    return pairs;
}

// ---- Synchronisation ----------------------------------------------------

// The storages sync reads, borrowed once for the whole pass.
struct PhysicsWorld::SyncViews {
    // Plain pointers to storages that sync keeps borrowed, so they must not outlive that call.
    // Null means the world has no such storage.
    const zuv_ecs::SparseSet<Collider>* colliders = nullptr;
    const zuv_ecs::SparseSet<RigidBody>* bodies = nullptr;
    const zuv_ecs::SparseSet<GlobalTransform>* globals = nullptr;
    const zuv_ecs::SparseSet<Terrain>* terrains = nullptr;
    bool none_disabled = false;  // no entity has DisabledFeatures
};

// Works in four passes: list the wanted entities, remove bodies no longer wanted, bring each
// wanted one up to date, then apply commands queued for entities that had no body. Removal goes
// first so that no body outlives its reason to exist into the next step.
void PhysicsWorld::sync(const World& world) {
    const auto colliders = world.storage<Collider>();
    const auto bodies = world.storage<RigidBody>();
    const auto globals = world.storage<GlobalTransform>();
    const auto terrains = world.storage<Terrain>();

    // With no Inactive and no DisabledFeatures anywhere, every entity is
    // active with every feature on: the usual case, answered without a
    // lookup per entity.
    const auto inactive = world.storage<zuv_scene::Inactive>();
    const auto disabled = world.storage<zuv_gamesys::DisabledFeatures>();
    const bool all_active = !inactive || inactive->empty();
    const bool none_disabled = !disabled || disabled->empty();
    const auto active = [&](Entity e) { return all_active || zuv_scene::is_active(world, e); };
    const auto feature_off = [&](Entity e, std::string_view feature) {
        return !none_disabled && zuv_gamesys::feature_disabled(world, e, feature);
    };
    const SyncViews views{colliders.get(), bodies.get(), globals.get(), terrains.get(),
                          none_disabled};

    // The wanted entities, each once: collider owners, then collidable
    // terrains not already listed for their collider. Each is stamped as
    // seen on the way, and its entry kept for the pass below.
    ++sync_stamp_;
    // Counts the wanted entities that already have an entry. As each is wanted only once, a total
    // equal to the number of entries proves that none is left over, and the search for removals
    // can be skipped.
    std::size_t still_tracked = 0;
    std::vector<std::pair<Entity, TrackedBodies::Entry*>> wanted;
    const auto want = [&](Entity e) {
        TrackedBodies::Entry* entry = entities_.find(e);
        if (entry == entities_.end()) {
            entry = nullptr;
        } else {
            entry->second.seen = sync_stamp_;
            ++still_tracked;
        }
        wanted.emplace_back(e, entry);
    };
    const auto wants_collider = [&](Entity e) { return active(e) && !feature_off(e, "Collider"); };
    if (colliders) {
        wanted.reserve(colliders->size());
        for (Entity e : colliders->entities())
            if (wants_collider(e)) want(e);
    }
    if (terrains) {
        for (auto [e, terrain] : *terrains) {
            if (!terrain.collide || !active(e) || feature_off(e, "Terrain")) continue;
            // An entity with both components was listed in the loop above, unless its Collider
            // feature is off; then only the terrain asks for a body and it is listed here.
            if (colliders && colliders->contains(e) && !feature_off(e, "Collider")) continue;
            want(e);
        }
    }

    // Taken before the removals, so that any removal makes the number differ and the entry
    // pointers saved above are looked up again.
    const std::uint64_t layout = entities_.layout();
    if (still_tracked != entities_.size()) {
        // Gathered first because remove_entity erases from the map this loop walks.
        std::vector<Entity> gone;
        for (const auto& [e, body] : entities_) {
            if (body.seen != sync_stamp_) gone.push_back(e);
        }
        for (Entity e : gone) remove_entity(e);
    }

    for (auto [e, entry] : wanted) {
        // A kept entry stays valid until an entry is added or erased.
        if (!entry || entities_.layout() != layout) {
            entry = entities_.find(e);
            if (entry == entities_.end()) entry = nullptr;
        }
        sync_entity(views, e, entry ? &entry->second : nullptr, world);
    }

    // Moved out because apply_command may append to pending_. Commands whose entity still has no
    // body after this pass are dropped here, so a command waits for one sync at most.
    std::vector<PhysicsCommand> pending = std::move(pending_);
    pending_.clear();
    for (const PhysicsCommand& command : pending) {
        if (entities_.contains(command.entity)) apply_command(command);
    }
}

// Brings one entity's body up to date in one of three ways: leave it waiting, adjust the live body
// when only its pose or gravity scale changed, or build a new body. A null tracked pointer means
// there is no body yet and leads to a build.
void PhysicsWorld::sync_entity(const SyncViews& views, Entity e, TrackedBody* tracked,
                               const World& world) {
    const GlobalTransform* global = views.globals ? views.globals->get(e) : nullptr;
    if (!global) return;
    // An entity whose world matrix is the one last exchanged with its body
    // (at rest, or moved only by the last write-back) needs no pose work.
    const bool same_place = tracked && same_matrix(tracked->synced_matrix, global->matrix);
    std::optional<Decomposed> pose;
    if (!same_place) {
        pose = decompose(global->matrix);
        // Without a usable world pose the entity waits; its objects stay.
        if (!pose) return;
    }

    // Terrain mode: the height field replaces any Collider of the entity.
    const Terrain* terrain = views.terrains ? views.terrains->get(e) : nullptr;
    // A terrain that does not collide counts as none, so the entity's own Collider describes its
    // body.
    if (terrain && !terrain->collide) terrain = nullptr;
    bool terrain_built = false;
    if (terrain) {
        // Content already built from passed the check; only new content is
        // checked, so a frame costs one comparison of the heights.
        terrain_built = tracked && built_from(*tracked, *terrain);
        if (!terrain_built && !makes_height_field(*terrain)) {
            // Unlike an unusable pose, unusable terrain content takes the old body away: it would
            // stand for ground that is no longer described.
            remove_entity(e);
            return;
        }
    }

    const Collider* own = views.colliders ? views.colliders->get(e) : nullptr;
    const Collider& collider = own ? *own : kDefaultCollider;
    // The body settings that apply, null for none; they point into the
    // world, which sync leaves as it is.
    const RigidBody* rigid = nullptr;
    if (terrain) {
        // Terrain stays fixed whether or not the world is enabled, and any RigidBody on the entity
        // is passed over.
        rigid = &kTerrainBody;
    } else if (enabled_ && views.bodies &&
               (views.none_disabled || !zuv_gamesys::feature_disabled(world, e, "Physics"))) {
        // While the world is disabled or the entity's Physics feature is off, this stays null and
        // the collider becomes a kinematic body that follows its transform.
        rigid = views.bodies->get(e);
    }

    if (tracked) {
        TrackedBody& t = *tracked;
        // Anything that shapes the body must match, or it is rebuilt; the pose and gravity scale
        // can change on the live body. Reading pose is valid here because it was filled whenever
        // same_place is false.
        const bool unchanged =
            t.collider == collider && same_rigid_body_except_gravity(t.rigid_body, rigid) &&
            (terrain ? terrain_built : !t.terrain) && (same_place || near(t.scale, pose->scale));
        if (unchanged) {
            const std::optional<BodyType> type = engine_->live_type(t.body);
            if (!type) return;
            // A new gravity scale goes to the live body: rebuilding would
            // stop a falling body in mid-air.
            if (rigid && rigid->gravity_scale != t.rigid_body->gravity_scale &&
                !finite_for_physics(rigid->gravity_scale)) {
                // The value is not stored, so the tracked scale and the engine keep the last
                // usable one and the difference shows again next frame.
                refuse(world, e, "gravity scale");
            } else if (rigid && rigid->gravity_scale != t.rigid_body->gravity_scale) {
                // The tracked settings are present here, since the comparison above accepts a
                // rigid body only when both sides have one. The stored scale is also what
                // set_gravity_suspended restores.
                t.rigid_body->gravity_scale = rigid->gravity_scale;
                if (!(std::abs(engine_->gravity_scale(t.body) - rigid->gravity_scale) <= 0.000001f))
                    engine_->set_gravity_scale(t.body, rigid->gravity_scale);
            }
            const Pose target = same_place ? Pose{t.translation, t.rotation}
                                           : Pose{pose->translation, pose->rotation};
            // A kinematic body gets its target every frame, even at rest. Other bodies are moved
            // only when the transform differs from the tracked pose beyond the tolerance, so a
            // dynamic body runs undisturbed until something else moves its entity.
            if (*type == BodyType::Kinematic) {
                engine_->set_kinematic_target(t.body, target);
            } else if (!same_place && (!near(pose->translation, t.translation) ||
                                       !same_turn(pose->rotation, t.rotation))) {
                engine_->set_pose(t.body, target);
            }
            // In the same place the tracked pose is the target already, and
            // the matrix equals the one kept, which is only ever compared.
            if (same_place) return;
            // Recording the pose and matrix together lets the next sync take the short path if
            // nothing moves the entity.
            t.translation = target.translation;
            t.rotation = target.rotation;
            t.synced_matrix = global->matrix;
            return;
        }
    }
    if (!pose) pose = decompose(global->matrix);  // usable: it was when last synced

    BodyDesc desc;
    desc.translation = pose->translation;
    desc.rotation = pose->rotation;
    desc.type = BodyType::Kinematic;
    if (rigid) {
        switch (rigid->kind) {
            case BodyKind::Dynamic:
                desc.type = BodyType::Dynamic;
                break;
            case BodyKind::Kinematic:
                desc.type = BodyType::Kinematic;
                break;
            case BodyKind::Static:
                desc.type = BodyType::Fixed;
                break;
        }
        desc.gravity_scale = rigid->gravity_scale;
        desc.linear_damping = non_negative(rigid->linear_damping);
        desc.angular_damping = non_negative(rigid->angular_damping);
        desc.lock_rotation = rigid->lock_rotation;
        desc.lock_2d = rigid->lock_2d;
        desc.ccd = rigid->ccd;
    }
    const bool dynamic = desc.type == BodyType::Dynamic;
    // Only the shape uses this clamped scale; the tracked entry keeps the raw one.
    const Vec3 s = shape_scale(pose->scale);

    if (terrain) {
        const std::uint32_t n = terrain->resolution;
        HeightFieldShape field;
        field.samples = n;
        field.heights.assign(
            terrain->heights.begin(),
            terrain->heights.begin() + static_cast<std::ptrdiff_t>(std::uint64_t{n} * n));
        // The size spreads the grid over x and z while the heights follow the y scale alone: size
        // 100 at scale (2, 3, 2) gives a field 200 wide with heights tripled.
        field.scale = {terrain->size * s.x, s.y, terrain->size * s.z};
        desc.shape = std::move(field);
        desc.friction = 0.8f;
        desc.restitution = 0.0f;
        desc.sensor = false;
        // With every layer bit set, any mask other than 0 reaches the terrain.
        desc.memberships = kAllLayers;
    } else {
        desc.shape = collider_shape(collider.shape, s);
        // The offset is given in the entity's local units, so it grows with the shape: 0.5 at
        // scale 4 becomes 2.
        desc.shape_offset = {collider.offset.x * s.x, collider.offset.y * s.y,
                             collider.offset.z * s.z};
        desc.friction = non_negative(collider.friction);
        // Bounciness is held to 0..1, and a NaN fails the comparison and becomes 0.
        desc.restitution =
            collider.restitution > 0.0f ? std::min(collider.restitution, 1.0f) : 0.0f;
        desc.sensor = collider.trigger;
        // Layer 5 becomes the mask 32. Layers above 31 share the top bit, as shifting a 32-bit
        // value by 32 or more is undefined.
        desc.memberships = 1u << std::min<unsigned>(collider.layer, 31u);
        // Only a dynamic body takes its mass from the component, and dynamic implies that rigid is
        // not null.
        if (dynamic) desc.mass = at_least(rigid->mass, kMinMass);
    }
    // A body built from numbers the engine cannot compute with would turn
    // NaN at its first step and hand NaN on to the bodies it touches: like
    // an entity without a usable pose, it waits, keeping any body it has.
    if (const char* part = unusable_part(desc)) {
        refuse(world, e, part);
        return;
    }
    // Usable again, so a later bad value on this entity gets a warning of its own.
    if (!refused_.empty()) refused_.erase(e);

    // Comes after the checks so that a refused description leaves the old body standing. It erases
    // the entry that tracked points to, so that pointer must not be used from here on.
    remove_entity(e);
    const EngineHandle handle = engine_->add_body(desc);
    // The owner table is indexed by the engine's slot number and grows to fit the highest one
    // seen.
    if (handle.index >= collider_owners_.size())
        collider_owners_.resize(std::size_t{handle.index} + 1);
    collider_owners_[handle.index] = {handle, e, true};
    TrackedBody& t = entities_[e];
    t.terrain.reset();
    // Only size and resolution are kept; built_from reads the heights back from the engine, which
    // saves a second copy.
    if (terrain) t.terrain = TrackedBody::TerrainGrid{terrain->size, terrain->resolution};
    t.translation = pose->translation;
    t.rotation = pose->rotation;
    t.collider = collider;
    t.body = handle;
    // Body and collider share one handle because each body carries a single shape.
    t.collider_handle = handle;
    t.rigid_body.reset();
    if (rigid) t.rigid_body = *rigid;
    // The raw scale is kept because sync compares it with the raw scale of the next pose. A
    // clamped copy would never match a mirrored entity, whose body would then be rebuilt whenever
    // it moved.
    t.scale = pose->scale;
    t.synced_matrix = global->matrix;
    t.dynamic = dynamic;
}

void PhysicsWorld::refuse(const World& world, Entity e, const char* part) {
    // The insertion fails for an entity already listed, so a bad value that lasts for many frames
    // is logged once. A successful build or clear takes the entity off the list.
    if (!refused_.insert(e).second) return;
    const auto name = world.get<zuv_scene::Name>(e);
    zuv_base::log_warn("zuv_collider",
                       "\"{}\": the {} of its body is not a number {}; the "
                       "body stays as it was until that is mended",
                       name ? name->value : fmt::format("entity {}", e.index), part, kPhysicsRange);
}

// Whether the tracked body is the height field of exactly this terrain
// content: size and resolution, and the heights bit for bit.
bool PhysicsWorld::built_from(const TrackedBody& t, const Terrain& terrain) const {
    if (!t.terrain || t.terrain->resolution != terrain.resolution ||
        std::bit_cast<std::uint32_t>(t.terrain->size) != std::bit_cast<std::uint32_t>(terrain.size))
        return false;
    const std::span<const float> built = engine_->heights(t.body);
    const std::uint64_t n = std::uint64_t{terrain.resolution} * terrain.resolution;
    // The sizes are tested before the bytes so that memcmp stays within both lists. Heights beyond
    // the n * n grid are ignored, as they are when the field is built.
    return built.size() == n && terrain.heights.size() >= n &&
           std::memcmp(built.data(), terrain.heights.data(), n * sizeof(float)) == 0;
}

// Publishes where the step left the dynamic bodies; kinematic and fixed ones take their pose from
// the transforms and are skipped. The new pose is also recorded as tracked, so the next sync does
// not mistake the simulation's own move for an outside one.
void PhysicsWorld::write_back(World& world) {
    // Entities with a parent wait here until the storages borrowed below are released, because
    // placing them goes through the whole world.
    std::vector<std::pair<Entity, zuv_base::Mat4>> parented;
    bool propagate = false;
    {
        auto locals = world.storage_mut<Transform>();
        auto globals = world.storage_mut<GlobalTransform>();
        const auto parents = world.storage<zuv_scene::Parent>();
        const auto children = world.storage<zuv_scene::Children>();
        const bool any_parents = parents && !parents->empty();
        const bool any_children = children && !children->empty();
        for (auto& [e, t] : entities_) {
            if (!t.dynamic || !world.is_alive(e)) continue;
            const std::optional<Pose> live = engine_->live_pose(t.body);
            if (!live) continue;
            const Pose& p = *live;
            // The tracked pose is left alone when the move is too small, so slow drift adds up
            // against the last published pose and is written once it passes the tolerance.
            if (near(p.translation, t.translation) && same_turn(p.rotation, t.rotation)) continue;
            // The engine's pose has no scale, so the entity's own is put back from the tracked
            // entry.
            const Transform placed{p.translation, p.rotation, t.scale};
            t.translation = p.translation;
            t.rotation = p.rotation;
            if (any_parents && parents->contains(e)) {
                parented.emplace_back(e, placed.to_matrix());
                continue;
            }
            Transform* local = locals ? locals->get_mut(e) : nullptr;
            if (!local) continue;
            // A root's local pose is its world pose: skip the matrix round
            // trip, and write its world matrix the way propagation does.
            *local = placed;
            const zuv_base::Mat4 matrix = zuv_base::Mat4::identity() * placed.to_matrix();
            // Kept so that the next sync finds the GlobalTransform equal to it and skips the pose
            // work.
            t.synced_matrix = matrix;
            GlobalTransform* global = globals ? globals->get_mut(e) : nullptr;
            // An entity with children cannot take this shortcut, since their world matrices depend
            // on it and need a propagation.
            if (global && !(any_children && children->contains(e))) {
                global->matrix = matrix;
            } else {
                propagate = true;
            }
        }
    }
    for (const auto& [e, matrix] : parented) zuv_scene::set_world_transform(world, e, matrix);
    // One pass after all the writes covers every moved parent and child, instead of one pass per
    // body.
    if (propagate || !parented.empty()) zuv_scene::propagate_transforms(world);
}

// Undoes what a build recorded: owner slot, engine body and entry. It accepts an entity without a
// body, which a first build relies on.
void PhysicsWorld::remove_entity(Entity e) {
    if (auto it = entities_.find(e); it != entities_.end()) {
        const EngineHandle collider = it->second.collider_handle;
        // Only a slot that still belongs to this collider is released, so an entry for another
        // handle there is untouched.
        if (collider.index < collider_owners_.size() &&
            collider_owners_[collider.index].collider == collider)
            collider_owners_[collider.index].mapped = false;
        engine_->remove_body(it->second.body);
        entities_.erase(it);
    }
    // step passes over pairs whose collider has no owner, so pairs of a removed body would never
    // be erased there and must go now.
    touching_.erase_entity(e);
}

void PhysicsWorld::clear() {
    std::vector<Entity> all;
    all.reserve(entities_.size());
    // The keys are copied because each removal changes the map.
    for (const auto& [e, body] : entities_) all.push_back(e);
    for (Entity e : all) remove_entity(e);
    pending_.clear();
    forced_.clear();
    refused_.clear();
    // Leftover time would otherwise give the first frame after a reset a head start.
    accumulator_ = 0.0f;
}

// ---- Stepping -------------------------------------------------------------

std::vector<CollisionEvent> PhysicsWorld::step(float delta) {
    // A disabled world still steps, only without gravity, so contacts and overlaps of its
    // following bodies keep being reported.
    const Vec3 effective = enabled_ ? gravity_ : Vec3{};
    // A negative or NaN delta adds no time (NaN would stall the clock).
    const float added = delta > 0.0f ? delta : 0.0f;
    // Time is saved up and spent in whole steps. At 1/60 s, a frame of 0.04 s on an empty clock
    // runs two steps and carries about 0.0067 s over; a frame of 0.5 s is cut to five steps.
    accumulator_ =
        std::min(accumulator_ + added, static_cast<float>(kMaxStepsPerFrame) * fixed_step_);

    std::vector<PairEvent> raw;
    // The first test keeps a step length of 0 from looping forever, since subtracting it would
    // never use up the time.
    while (fixed_step_ > 0.0f && accumulator_ >= fixed_step_) {
        accumulator_ -= fixed_step_;
        engine_->step(fixed_step_, effective, raw);
    }

    // Forces given with add_force last for this frame's steps only.
    for (Entity e : forced_) {
        // The body may have been removed or replaced since the force was given, so its handle is
        // looked up now.
        if (std::optional<EngineHandle> h = find_body(e)) engine_->clear_user_force(*h);
    }
    forced_.clear();

    std::vector<CollisionEvent> events;
    std::vector<ContactDetail> details;
    // Runs parallel to details: entry k is the index in events of the event that details[k]
    // describes.
    std::vector<std::size_t> detailed;
    events.reserve(raw.size());
    details.reserve(raw.size());
    detailed.reserve(raw.size());
    for (const PairEvent& r : raw) {
        const std::optional<Entity> a = collider_owner(r.first);
        const std::optional<Entity> b = collider_owner(r.second);
        if (!a || !b) continue;
        // Sorted so that a pair has one key whichever collider the engine names first; otherwise
        // its end could miss the entry made at its start.
        const std::pair<Entity, Entity> key = std::minmax(*a, *b);
        if (!r.started) {
            touching_.erase(key);
        } else {
            touching_.insert(key);
            // Only the start of a solid contact asks for details; ended pairs and sensor overlaps
            // keep a zero point, normal and impulse.
            if (!r.sensor) {
                ContactDetail d;
                d.first = r.first;
                d.second = r.second;
                details.push_back(d);
                detailed.push_back(events.size());
            }
        }
        // Keeps the engine's order of the two, not the sorted one, because the contact details
        // were asked for in that order too.
        events.push_back({*a, *b, {}, {}, 0.0f, r.started, r.sensor});
    }
    // The contact as the frame's last step left it.
    engine_->contact_details(details);
    for (std::size_t k = 0; k < details.size(); ++k) {
        const ContactDetail& d = details[k];
        CollisionEvent& ev = events[detailed[k]];
        // A pair with no contact left to describe keeps the zeros it was created with.
        if (!d.found) continue;
        ev.impulse = d.impulse;
        if (d.has_point) {
            ev.point = d.point;
            ev.normal = d.normal;
        }
    }
    return events;
}

// ---- Commands ---------------------------------------------------------------

void PhysicsWorld::apply_command(const PhysicsCommand& c) {
    auto it = entities_.find(c.entity);
    if (it == entities_.end()) {
        // The entity may get its body at the next sync, which takes up this list once all bodies
        // are in place.
        pending_.push_back(c);
        return;
    }
    const EngineHandle h = it->second.body;
    if (!engine_->contains(h)) return;
    const bool dynamic = engine_->type(h) == BodyType::Dynamic;
    switch (c.kind) {
        case CommandKind::SetLinearVelocity:
            // Non-dynamic bodies ignore velocities. Setting a velocity the body already has does
            // not touch the engine, so repeating it every frame is harmless.
            if (dynamic && engine_->linear_velocity(h) != c.vector)
                engine_->set_linear_velocity(h, c.vector);
            break;
        case CommandKind::SetAngularVelocity:
            if (dynamic && engine_->angular_velocity(h) != c.vector)
                engine_->set_angular_velocity(h, c.vector);
            break;
        case CommandKind::ApplyImpulse:
            if (dynamic && c.vector != Vec3{}) engine_->apply_impulse(h, c.vector);
            break;
        case CommandKind::AddForce:
            if (dynamic && c.vector != Vec3{}) engine_->add_user_force(h, c.vector);
            // Remembered so that step can clear the force at the end of the frame; the other kinds
            // leave nothing to undo.
            forced_.insert(c.entity);
            break;
    }
}

// Reads the live body, so a velocity still waiting in the queue does not show here.
std::optional<Vec3> PhysicsWorld::linear_velocity(Entity e) const {
    const std::optional<EngineHandle> h = find_body(e);
    if (!h) return std::nullopt;
    return engine_->linear_velocity(*h);
}

std::optional<Vec3> PhysicsWorld::angular_velocity(Entity e) const {
    const std::optional<EngineHandle> h = find_body(e);
    if (!h) return std::nullopt;
    return engine_->angular_velocity(*h);
}

void PhysicsWorld::set_linear_velocity(Entity e, Vec3 v) {
    apply_command({e, CommandKind::SetLinearVelocity, v});
}
void PhysicsWorld::set_angular_velocity(Entity e, Vec3 v) {
    apply_command({e, CommandKind::SetAngularVelocity, v});
}
void PhysicsWorld::apply_impulse(Entity e, Vec3 impulse) {
    apply_command({e, CommandKind::ApplyImpulse, impulse});
}
void PhysicsWorld::add_force(Entity e, Vec3 force) {
    apply_command({e, CommandKind::AddForce, force});
}

// Acts at once and is not queued: without a body the request is dropped.
void PhysicsWorld::set_gravity_suspended(Entity e, bool suspended) {
    auto it = entities_.find(e);
    if (it == entities_.end() || !engine_->contains(it->second.body)) return;
    const TrackedBody& t = it->second;
    // Resuming restores the tracked component's scale, or 1 for a body without settings.
    const float target = suspended ? 0.0f : t.rigid_body ? t.rigid_body->gravity_scale : 1.0f;
    if (std::abs(engine_->gravity_scale(t.body) - target) > 0.000001f)
        engine_->set_gravity_scale(t.body, target);
}

// ---- Queries ----------------------------------------------------------------

namespace {

// Far enough for any scene, near enough for the engine's float arithmetic.
constexpr float kMaxQueryDistance = 1.0e6f;

// Zero, negative and NaN radii become 0.0001, and an infinite one is cut to 1e6.
float query_radius(float radius) {
    return std::min(at_least(radius, 0.0001f), kMaxQueryDistance);
}

}  // namespace

// An entity without a body excludes nothing, so the query runs as if none had been named.
std::optional<EngineHandle> PhysicsWorld::excluded_body(std::optional<Entity> exclude) const {
    if (!exclude) return std::nullopt;
    auto it = entities_.find(*exclude);
    if (it == entities_.end()) return std::nullopt;
    return it->second.collider_handle;
}

std::optional<RayHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction,
                                            std::optional<Entity> exclude,
                                            float max_distance) const {
    return raycast_layers(origin, direction, exclude, kAllLayers, max_distance);
}

std::optional<RayHit> PhysicsWorld::raycast_layers(Vec3 origin, Vec3 direction,
                                                   std::optional<Entity> exclude,
                                                   std::uint32_t mask, float max_distance) const {
    const std::optional<Vec3> dir = unit(direction);
    // The negated comparison refuses a NaN distance along with negative ones. Infinity passes and
    // is cut to kMaxQueryDistance below; 0 is allowed.
    if (!dir || mask == 0 || !finite(origin) || !(max_distance >= 0.0f)) return std::nullopt;
    // The false keeps triggers from stopping a ray; the overlap queries pass true to include them.
    const QueryFilter filter{mask, excluded_body(exclude), false, {}};
    const std::optional<EngineHit> hit =
        engine_->cast_ray(origin, *dir, std::min(max_distance, kMaxQueryDistance), filter);
    if (!hit) return std::nullopt;
    const std::optional<Entity> owner = collider_owner(hit->collider);
    if (!owner) return std::nullopt;
    // The direction has unit length, so the point follows from the distance: from height 5 along
    // (0, -2, 0), a hit at 3 lies at height 2.
    return RayHit{*owner, hit->distance, origin + *dir * hit->distance, hit->normal};
}

std::optional<RayHit> PhysicsWorld::sphere_cast(Vec3 origin, Vec3 direction,
                                                std::optional<Entity> exclude, std::uint32_t mask,
                                                float radius, float max_distance) const {
    const std::optional<Vec3> dir = unit(direction);
    if (!dir || mask == 0 || !finite(origin) || !(max_distance >= 0.0f)) return std::nullopt;
    const QueryFilter filter{mask, excluded_body(exclude), false, {}};
    const std::optional<EngineHit> hit = engine_->cast_sphere(
        origin, *dir, query_radius(radius), std::min(max_distance, kMaxQueryDistance), filter);
    if (!hit) return std::nullopt;
    const std::optional<Entity> owner = collider_owner(hit->collider);
    if (!owner) return std::nullopt;
    // The point comes from the engine because a sphere may touch a surface away from the line its
    // centre follows.
    return RayHit{*owner, hit->distance, hit->point, hit->normal};
}

std::vector<Entity> PhysicsWorld::overlap_sphere(Vec3 centre, std::optional<Entity> exclude,
                                                 std::uint32_t mask, float radius) const {
    if (mask == 0 || !finite(centre)) return {};
    const QueryFilter filter{mask, excluded_body(exclude), true, {}};
    std::vector<Entity> result;
    for (EngineHandle h : engine_->overlap_sphere(centre, query_radius(radius), filter)) {
        if (std::optional<Entity> owner = collider_owner(h)) result.push_back(*owner);
    }
    // Sorting gives an order that does not depend on the engine, and it brings equal entities
    // together, which unique needs to drop repeats.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::vector<Entity> PhysicsWorld::overlap_sphere_except(Vec3 centre, std::span<const Entity> except,
                                                        std::uint32_t mask, float radius) const {
    if (mask == 0 || !finite(centre)) return {};
    std::vector<EngineHandle> left_out;
    // Entities without a body have no collider to leave out and add no handle.
    for (Entity e : except)
        if (std::optional<EngineHandle> h = excluded_body(e)) left_out.push_back(*h);
    const QueryFilter filter{mask, std::nullopt, true, left_out};
    std::vector<Entity> result;
    for (EngineHandle h : engine_->overlap_sphere(centre, query_radius(radius), filter)) {
        std::optional<Entity> owner = collider_owner(h);
        // Tested again by owner, so a listed entity cannot appear in the result whatever the
        // engine returns.
        if (owner && std::find(except.begin(), except.end(), *owner) == except.end())
            result.push_back(*owner);
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::vector<Entity> PhysicsWorld::touching(Entity e) const {
    std::vector<Entity> result;
    // Each pair is stored once with the lower entity first, so this one may be on either side. The
    // whole table is scanned, and the cost grows with its size, not with this entity's contacts.
    touching_.for_each([&](const TouchingPairs::Pair& p) {
        if (p.first == e)
            result.push_back(p.second);
        else if (p.second == e)
            result.push_back(p.first);
    });
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace zuv_collider
