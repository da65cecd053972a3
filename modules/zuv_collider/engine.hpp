#pragma once
// The rigid-body engine behind PhysicsWorld: a Bullet dynamics world whose
// objects are addressed by EngineHandle and described in the engine-neutral
// terms of the physics world (poses of the body origin, shapes by size,
// collision groups as 32-bit masks). Nothing outside the collider module
// includes this header.
//
// A body's origin is its entity's origin. A shape offset from that origin
// is carried by placing Bullet's body, whose origin is its centre of mass,
// at the shape's centre; poses are converted on the way in and out, so the
// body turns about the shape's centre like a body whose mass sits there.
//
// Contacts: after every step the contact pairs (manifolds with at least one
// point) are compared with those after the previous step; a pair that
// appeared began, one that vanished ended. Pairs of objects removed in the
// meantime vanish without an event.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_collider/physics_world.hpp"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;

namespace zuv_collider {

enum class BodyType : std::uint8_t { Dynamic, Kinematic, Fixed };

struct BoxShape {
    Vec3 half_extents;
};
struct SphereShape {
    float radius = 0.5f;
};
// Along local Y; the segment between the cap centres is 2 * half_segment.
struct CapsuleShape {
    float half_segment = 0.0f;
    float radius = 0.5f;
};
struct CylinderShape {
    float half_height = 0.5f;
    float radius = 0.5f;
};
// `samples` x `samples` heights, row-major with rows along Z and columns
// along X; spans scale.x by scale.z centred on the body origin, heights
// multiplied by scale.y.
struct HeightFieldShape {
    std::uint32_t samples = 2;
    std::vector<float> heights;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};
using ShapeSpec =
    std::variant<BoxShape, SphereShape, CapsuleShape, CylinderShape, HeightFieldShape>;

struct BodyDesc {
    BodyType type = BodyType::Kinematic;
    Vec3 translation{};
    Quat rotation{};
    float gravity_scale = 1.0f;
    float linear_damping = 0.0f;   // per second, >= 0
    float angular_damping = 0.0f;  // per second, >= 0
    bool lock_rotation = false;
    bool lock_2d = false;
    bool ccd = false;

    ShapeSpec shape = BoxShape{{0.5f, 0.5f, 0.5f}};
    Vec3 shape_offset{};  // shape centre in the body's axes
    float friction = 0.5f;
    float restitution = 0.0f;
    bool sensor = false;
    std::uint32_t memberships = 0xFFFFFFFFu;
    float mass = 1.0f;  // dynamic bodies only
};

// One contact pair that began or ended during a step, in the engine's
// order of the two colliders.
struct PairEvent {
    EngineHandle first;
    EngineHandle second;
    bool started = false;
    bool sensor = false;
};

// The state of a pair's contact after the last step, as asked for by
// (first, second).
struct ContactDetail {
    EngineHandle first;
    EngineHandle second;
    bool found = false;  // the pair has a manifold
    bool has_point = false;
    float separation = 0.0f;  // of the deepest point, negative in penetration
    Vec3 point{};
    Vec3 normal{};  // from first towards second
    float impulse = 0.0f;
};

struct QueryFilter {
    std::uint32_t mask = 0xFFFFFFFFu;
    std::optional<EngineHandle> exclude;
    bool sensors = false;
    std::span<const EngineHandle> also_exclude;  // further colliders left out
};

struct EngineHit {
    EngineHandle collider;
    float distance = 0.0f;
    Vec3 point{};
    Vec3 normal{};
};

struct Pose {
    Vec3 translation{};
    Quat rotation{};
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    EngineHandle add_body(const BodyDesc& desc);
    void remove_body(EngineHandle handle);
    bool contains(EngineHandle handle) const;
    std::size_t body_count() const;

    BodyType type(EngineHandle handle) const;
    // The type, or none when the handle does not resolve.
    std::optional<BodyType> live_type(EngineHandle handle) const;
    // A height field's samples as the engine holds them; empty for other
    // shapes and for handles that do not resolve.
    std::span<const float> heights(EngineHandle handle) const;
    Pose pose(EngineHandle handle) const;
    // The pose, or none when the handle does not resolve.
    std::optional<Pose> live_pose(EngineHandle handle) const;
    // Places the body at once and wakes it.
    void set_pose(EngineHandle handle, const Pose& pose);
    // Where a kinematic body moves to during the next step.
    void set_kinematic_target(EngineHandle handle, const Pose& pose);

    Vec3 linear_velocity(EngineHandle handle) const;
    Vec3 angular_velocity(EngineHandle handle) const;
    // Dynamic bodies only; wake the body.
    void set_linear_velocity(EngineHandle handle, Vec3 velocity);
    void set_angular_velocity(EngineHandle handle, Vec3 velocity);
    void apply_impulse(EngineHandle handle, Vec3 impulse);
    // The force acts on every step until cleared.
    void add_user_force(EngineHandle handle, Vec3 force);
    void clear_user_force(EngineHandle handle);
    float gravity_scale(EngineHandle handle) const;
    void set_gravity_scale(EngineHandle handle, float scale);

    // One step of `dt` seconds under `gravity`; appends the pairs that began
    // or ended during it.
    void step(float dt, Vec3 gravity, std::vector<PairEvent>& events);
    // Fills in each request's contact from the current manifolds.
    void contact_details(std::vector<ContactDetail>& requests) const;

    std::optional<EngineHit> cast_ray(Vec3 origin, Vec3 direction, float max_distance,
                                      const QueryFilter& filter) const;
    std::optional<EngineHit> cast_sphere(Vec3 origin, Vec3 direction, float radius,
                                         float max_distance, const QueryFilter& filter) const;
    std::vector<EngineHandle> overlap_sphere(Vec3 centre, float radius,
                                             const QueryFilter& filter) const;

  private:
    struct Slot;
    struct BodyEnd;
    struct BodyRoom;
    struct Key;
    struct PairRecord;
    const Key* key(EngineHandle handle) const;
    Slot* slot(EngineHandle handle);
    const Slot* slot(EngineHandle handle) const;
    std::optional<EngineHandle> handle_of(const btCollisionObject* object) const;
    bool passes(const btCollisionObject* object, const QueryFilter& filter) const;
    void apply_gravity(Vec3 gravity);
    // The pairs in contact after a step, sorted by key, each once.
    void collect_pairs(std::vector<PairRecord>& out);

    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    // Bodies are made in blocks by slot index, apart from their slots and
    // shapes, so that Bullet's passes over the bodies read dense memory as
    // they do over bodies allocated one after another. Declared before
    // slots_, so the blocks outlive the bodies made in them.
    static constexpr std::size_t kBodiesPerBlock = 256;
    std::vector<std::unique_ptr<BodyRoom[]>> body_blocks_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Key> keys_;  // parallel to slots_
    std::vector<std::uint32_t> free_;
    std::vector<PairRecord> pairs_;  // after the last step, sorted by key
    std::vector<PairRecord> scratch_;
    std::vector<PairRecord> raw_pairs_;       // collect_pairs' records in the dispatcher's order
    std::vector<PairRecord> pair_sorting_;    // collect_pairs' records halfway sorted
    std::vector<std::uint32_t> pair_starts_;  // collect_pairs' run of each slot index
    Vec3 gravity_{};
    std::size_t live_ = 0;
    std::size_t sensors_ = 0;  // live sensor bodies; with none, pairs need no sensor test
    bool any_forced_ = false;  // some live slot may be forced: step looks for user forces
};

}  // namespace zuv_collider
