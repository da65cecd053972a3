#pragma once
// PhysicsWorld: the rigid-body simulation mirrored from the ECS world.
//
// Every active entity with a Collider, or with a Terrain whose `collide` is
// set, owns exactly one engine body carrying exactly one collider. Each
// frame the collider module runs sync (create, rebuild, move and remove
// bodies to match the components and world poses), step (the fixed-step
// clock, at most five steps a frame, and the began/ended events) and
// write_back (the poses of dynamic bodies into their Transforms).
//
// Bodies are rebuilt only when what they were built from changes: the
// Collider values, the RigidBody values that apply (none while the world
// is disabled or the entity's "Physics" feature is off), the terrain's
// grid (size, resolution and heights; not its colours) or the world scale.
// A rebuilt body starts at rest. A change of gravity scale alone is applied
// to the live body instead, so a falling body keeps its motion.
//
// Without a RigidBody (or with physics disabled) a collider is a
// position-driven kinematic body: it follows its entity and pushes dynamic
// bodies without being pushed. Collider layers never filter contacts; they
// only select colliders for layer-masked queries.
//
// An entity whose body would be built from a number the engine cannot
// compute with (finite_for_physics: a gravity scale, mass, damping or
// friction, the collider's offset, or its size at the world scale) waits as
// an entity without a usable pose does, keeping any body it has, and the
// first such sync logs a warning naming the part.
//
// A terrain that cannot make a height field (fewer than 2 samples per side,
// fewer heights than resolution squared, or a non-finite height) gets no
// body until it is mended.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_collider/collision_events.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/terrain.hpp"

namespace zuv_collider {

using zuv_base::Quat;
using zuv_ecs::World;
using zuv_gamesys::physics::Collider;
using zuv_gamesys::physics::CollisionEvent;
using zuv_gamesys::physics::RigidBody;

// An engine object: a slot index and the generation the slot had when the
// object was made, so a handle of a removed object never resolves again.
struct EngineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend constexpr auto operator<=>(const EngineHandle&, const EngineHandle&) = default;
};

// What an entity's engine objects were built from and the last pose
// exchanged with them.
struct TrackedBody {
    // A terrain's size and resolution as built; its heights are the
    // engine's copy. None for a collider.
    struct TerrainGrid {
        float size = 0.0f;
        std::uint32_t resolution = 0;
    };
    std::optional<TerrainGrid> terrain;
    Vec3 translation{};
    Quat rotation{};
    Collider collider;  // defaults for a terrain without Collider
    EngineHandle body;
    EngineHandle collider_handle;
    std::optional<RigidBody> rigid_body;  // as applied; none for a kinematic follower
    Vec3 scale{1.0f, 1.0f, 1.0f};         // world scale, x signed by the determinant
    // The GlobalTransform matrix the pose was last taken from or written as;
    // while the entity's matrix still equals it, sync skips the pose work.
    zuv_base::Mat4 synced_matrix;
    bool dynamic = false;    // simulated, and so written back
    std::uint64_t seen = 0;  // last sync that wanted the entity
};

struct EntityHash {
    std::size_t operator()(Entity e) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{e.generation} << 32) | e.index);
    }
};

class Engine;

// The tracked entities: stored densely, so the per-frame passes walk one
// array, and found through the entity's index without hashing. Erasing
// moves the last entry into the hole, so it invalidates pointers to that
// entry and changes the order of iteration.
class TrackedBodies {
  public:
    using Entry = std::pair<Entity, TrackedBody>;

    Entry* find(Entity e) {
        if (e.index >= position_.size() || position_[e.index] == 0) return end();
        Entry* entry = &entries_[position_[e.index] - 1];
        return entry->first == e ? entry : end();
    }
    const Entry* find(Entity e) const { return const_cast<TrackedBodies*>(this)->find(e); }
    bool contains(Entity e) const { return find(e) != end(); }
    // The entity's entry, made with default values when missing.
    TrackedBody& operator[](Entity e) {
        if (Entry* entry = find(e); entry != end()) return entry->second;
        if (e.index >= position_.size()) position_.resize(std::size_t{e.index} + 1, 0);
        entries_.emplace_back(e, TrackedBody{});
        position_[e.index] = static_cast<std::uint32_t>(entries_.size());
        ++layout_;
        return entries_.back().second;
    }
    void erase(Entry* entry) {
        const std::size_t at = static_cast<std::size_t>(entry - entries_.data());
        position_[entry->first.index] = 0;
        if (at + 1 != entries_.size()) {
            *entry = std::move(entries_.back());
            position_[entry->first.index] = static_cast<std::uint32_t>(at + 1);
        }
        entries_.pop_back();
        ++layout_;
    }
    std::size_t size() const { return entries_.size(); }
    // Changes whenever an entry is added or erased, the only operations that
    // move entries: pointers taken at one value stay valid while it holds.
    std::uint64_t layout() const { return layout_; }
    Entry* begin() { return entries_.data(); }
    Entry* end() { return entries_.data() + entries_.size(); }
    const Entry* begin() const { return entries_.data(); }
    const Entry* end() const { return entries_.data() + entries_.size(); }

  private:
    std::vector<std::uint32_t> position_;  // by entity index: place in entries_ + 1, 0 for none
    std::vector<Entry> entries_;
    std::uint64_t layout_ = 0;
};

// The pairs in contact or overlap, each as (smaller, larger): an open-
// addressing table with linear probing, since a settling pile begins and
// ends many contacts every step. Iteration order is the table's, which no
// caller may rely on.
class TouchingPairs {
  public:
    using Pair = std::pair<Entity, Entity>;

    void insert(const Pair& pair);
    void erase(const Pair& pair);
    // Erases every pair with `e` on either side.
    void erase_entity(Entity e);
    std::size_t size() const { return count_; }
    template <typename F>
    void for_each(F&& f) const {
        for (const Cell& c : cells_)
            if (c.used) f(c.pair);
    }

  private:
    struct Cell {
        Pair pair;
        bool used = false;
    };
    std::size_t home(const Pair& pair) const;
    // The cell holding `pair`, or cells_.size() when it is absent.
    std::size_t find(const Pair& pair) const;
    void grow();

    std::vector<Cell> cells_;  // a power of two long, at most half used
    std::size_t count_ = 0;
};

class PhysicsWorld final : public PhysicsInterface {
  public:
    // Disabled, gravity (0, -9.81, 0), steps of 1/60 s, nothing tracked.
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Brings the engine objects in line with the world's components and
    // GlobalTransforms, then applies the commands queued for entities that
    // now have bodies (the others are dropped).
    void sync(const World& world);
    // Advances the fixed-step clock by `delta` seconds and returns the
    // frame's began and ended contacts and overlaps.
    std::vector<CollisionEvent> step(float delta);
    // Writes moved dynamic bodies into their Transforms. A root without
    // children gets its GlobalTransform written at once, as propagation
    // would write it; when a moved body has a parent or children, the
    // transforms are propagated once instead. Other GlobalTransforms are
    // taken to be current (collision_step propagates before sync).
    void write_back(World& world);
    void remove_entity(Entity entity);
    // Applies a command now, or queues it when the entity has no body yet.
    void apply_command(const PhysicsCommand& command);
    // The entity's body, when it is tracked and the body still exists.
    std::optional<EngineHandle> find_body(Entity entity) const;
    // Removes every body and queued command and zeroes the clock; keeps
    // gravity, the step length and the enabled switch.
    void clear();

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled) { enabled_ = enabled; }
    float fixed_step() const { return fixed_step_; }
    void set_fixed_step(float seconds) { fixed_step_ = seconds; }
    float accumulator() const { return accumulator_; }
    // True only at the first call: the settings' unusable gravity is reported
    // once per world, however often the settings are applied again.
    bool first_gravity_refusal() { return !std::exchange(gravity_refused_, true); }

    const TrackedBody* tracked(Entity entity) const;
    std::size_t tracked_count() const { return entities_.size(); }
    std::size_t pending_count() const { return pending_.size(); }
    // Pairs in contact or overlap after the last step, (smaller, larger).
    std::set<std::pair<Entity, Entity>> touching_pairs() const;
    // The owner of an engine collider, if it is still mapped.
    std::optional<Entity> collider_owner(EngineHandle collider) const;

    // PhysicsInterface
    zuv_base::TypeId type_id() const override;
    std::optional<Vec3> linear_velocity(Entity entity) const override;
    void set_linear_velocity(Entity entity, Vec3 velocity) override;
    std::optional<Vec3> angular_velocity(Entity entity) const override;
    void set_angular_velocity(Entity entity, Vec3 velocity) override;
    void apply_impulse(Entity entity, Vec3 impulse) override;
    void add_force(Entity entity, Vec3 force) override;
    std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, std::optional<Entity> exclude,
                                  float max_distance) const override;
    std::optional<RayHit> raycast_layers(Vec3 origin, Vec3 direction, std::optional<Entity> exclude,
                                         std::uint32_t mask, float max_distance) const override;
    std::vector<Entity> overlap_sphere(Vec3 centre, std::optional<Entity> exclude,
                                       std::uint32_t mask, float radius) const override;
    std::vector<Entity> overlap_sphere_except(Vec3 centre, std::span<const Entity> except,
                                              std::uint32_t mask, float radius) const override;
    std::optional<RayHit> sphere_cast(Vec3 origin, Vec3 direction, std::optional<Entity> exclude,
                                      std::uint32_t mask, float radius,
                                      float max_distance) const override;
    std::vector<Entity> touching(Entity entity) const override;
    void set_gravity_suspended(Entity entity, bool suspended) override;
    Vec3 gravity() const override { return gravity_; }
    void set_gravity(Vec3 gravity) override { gravity_ = gravity; }
    const void* as_any() const override { return this; }
    void* as_any_mut() override { return this; }

  private:
    struct SyncViews;
    // `tracked` is the entity's entry in entities_, null when untracked.
    void sync_entity(const SyncViews& views, Entity entity, TrackedBody* tracked,
                     const World& world);
    bool built_from(const TrackedBody& tracked, const zuv_gamesys::terrain::Terrain& terrain) const;
    // Warns, once until the entity's body is built again, that the named
    // part of its description is unusable and its body stays as it was.
    void refuse(const World& world, Entity entity, const char* part);
    std::optional<EngineHandle> excluded_body(std::optional<Entity> exclude) const;

    std::unique_ptr<Engine> engine_;
    TrackedBodies entities_;
    // The owner of each engine collider, by the collider's slot index; an
    // entry counts only while its handle matches exactly.
    struct ColliderOwner {
        EngineHandle collider;
        Entity entity;
        bool mapped = false;
    };
    std::vector<ColliderOwner> collider_owners_;
    TouchingPairs touching_;
    std::set<Entity> forced_;
    std::set<Entity> refused_;  // warned of an unusable body description
    std::vector<PhysicsCommand> pending_;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::uint64_t sync_stamp_ = 0;
    float accumulator_ = 0.0f;
    float fixed_step_ = 1.0f / 60.0f;
    bool enabled_ = false;
    bool gravity_refused_ = false;  // a refusal of the settings' gravity was reported
};

}  // namespace zuv_collider
