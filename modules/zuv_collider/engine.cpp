#include "zuv_collider/engine.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

namespace zuv_collider {

namespace {

// Bodies slower than this for two seconds fall asleep. Lower than Bullet's
// defaults so that a slow slide or a gentle push is not frozen mid-way.
constexpr btScalar kLinearSleepThreshold = 0.4f;
constexpr btScalar kAngularSleepThreshold = 0.5f;

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat quat(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

// Damping as a rate per second: the velocity shrinks by exp(-rate * t).
// Bullet scales it by (1 - d)^t instead, so d = 1 - exp(-rate).
btScalar damping_factor(float rate) {
    return 1.0f - std::exp(-rate);
}

// Where a kinematic body is to be after its next step; Bullet reads it at
// the start of each step and derives the body's velocity from the move.
class KinematicTarget final : public btMotionState {
  public:
    explicit KinematicTarget(const btTransform& t) : target(t) {}
    void getWorldTransform(btTransform& out) const override { out = target; }
    void setWorldTransform(const btTransform&) override {}
    btTransform target;
};

// The handle an object of ours was made with.
EngineHandle stamp_of(const btCollisionObject* object) {
    return {static_cast<std::uint32_t>(object->getUserIndex()),
            static_cast<std::uint32_t>(object->getUserIndex2())};
}

bool is_sensor(const btCollisionObject* object) {
    return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Whether a world point lies inside (or on) the object's convex shape; a
// height field has no inside.
bool contains_point(const btCollisionObject* object, const btVector3& world_point) {
    const btVector3 p = object->getWorldTransform().invXform(world_point);
    const btCollisionShape* shape = object->getCollisionShape();
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            return std::abs(p.x()) <= h.x() && std::abs(p.y()) <= h.y() && std::abs(p.z()) <= h.z();
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
            return p.length2() <= r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            const btScalar h = capsule->getHalfHeight();
            const btScalar r = capsule->getRadius();
            const btVector3 nearest(0.0f, std::clamp(p.y(), -h, h), 0.0f);
            return (p - nearest).length2() <= r * r;
        }
        case CYLINDER_SHAPE_PROXYTYPE: {
            const btVector3 h =
                static_cast<const btCylinderShape*>(shape)->getHalfExtentsWithMargin();
            return std::abs(p.y()) <= h.y() && p.x() * p.x() + p.z() * p.z() <= h.x() * h.x();
        }
        default:
            return false;
    }
}

// Radius of a sphere that fits inside the shape: the scale of motion per
// step beyond which continuous collision detection sweeps the body.
btScalar inner_radius(const ShapeSpec& shape) {
    struct Visit {
        btScalar operator()(const BoxShape& s) const {
            return std::min({s.half_extents.x, s.half_extents.y, s.half_extents.z});
        }
        btScalar operator()(const SphereShape& s) const { return s.radius; }
        btScalar operator()(const CapsuleShape& s) const { return s.radius; }
        btScalar operator()(const CylinderShape& s) const {
            return std::min(s.half_height, s.radius);
        }
        btScalar operator()(const HeightFieldShape&) const { return 0.1f; }
    };
    return std::visit(Visit{}, shape);
}

// The reach of the probe sphere whose contacts this thread is asking for
// (squared; 0 when none is). Only contacts at or inside a probe's surface
// count, and Bullet hands a height field the probe's bounds centred on the
// sphere, so a triangle farther from that centre than the reach can add
// nothing: the field leaves it out before Bullet makes a contact algorithm
// for it. A probe that keeps only its deepest contact narrows the reach to
// that contact's distance as it goes.
thread_local btScalar t_probe_reach2 = 0;

// The reach for a distance from the probe's centre, with a margin so wide
// that rounding in Bullet's contact test never finds what it leaves out.
btScalar reach2_of(btScalar distance) {
    const btScalar reach = distance * 1.01f + 0.01f;
    return reach * reach;
}

// Sets the probe reach for one contact test of a sphere of `radius`.
class SphereProbe {
  public:
    explicit SphereProbe(btScalar radius) { t_probe_reach2 = reach2_of(radius); }
    ~SphereProbe() { t_probe_reach2 = 0; }
    SphereProbe(const SphereProbe&) = delete;
    SphereProbe& operator=(const SphereProbe&) = delete;
};

// Hands on the triangles within the probe reach of `centre`.
class NearTriangles final : public btTriangleCallback {
  public:
    NearTriangles(btTriangleCallback& inner, const btVector3& centre)
        : inner_(inner), centre_(centre) {}
    void processTriangle(btVector3* t, int part, int index) override {
        btVector3 lo = t[0], hi = t[0];
        lo.setMin(t[1]);
        lo.setMin(t[2]);
        hi.setMax(t[1]);
        hi.setMax(t[2]);
        btVector3 gap(0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            if (centre_[i] < lo[i]) gap[i] = lo[i] - centre_[i];
            if (centre_[i] > hi[i]) gap[i] = centre_[i] - hi[i];
        }
        if (gap.length2() > t_probe_reach2) return;
        inner_.processTriangle(t, part, index);
    }

  private:
    btTriangleCallback& inner_;
    btVector3 centre_;
};

// A height field that, while a probe sphere is being answered, offers only
// the triangles within its reach; everything else sees the whole field.
class ProbedHeightField final : public btHeightfieldTerrainShape {
  public:
    using btHeightfieldTerrainShape::btHeightfieldTerrainShape;
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabb_min,
                             const btVector3& aabb_max) const override {
        if (!(t_probe_reach2 > 0)) {
            btHeightfieldTerrainShape::processAllTriangles(callback, aabb_min, aabb_max);
            return;
        }
        NearTriangles near(*callback, (aabb_min + aabb_max) * 0.5f);
        btHeightfieldTerrainShape::processAllTriangles(&near, aabb_min, aabb_max);
    }
};

}  // namespace

// Ends a body made in its slot's room; the memory stays with the block.
struct Engine::BodyEnd {
    void operator()(btRigidBody* body) const { body->~btRigidBody(); }
};

// Room for one body; slot i's body is made in room i % kBodiesPerBlock of
// block i / kBodiesPerBlock.
struct Engine::BodyRoom {
    alignas(btRigidBody) unsigned char bytes[sizeof(btRigidBody)];
};

struct Engine::Slot {
    BodyType type = BodyType::Fixed;
    std::vector<float> heights;  // a height field's samples, read by its shape
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<KinematicTarget> target;
    std::unique_ptr<btRigidBody, BodyEnd> body;
    btVector3 offset{0, 0, 0};  // shape centre (Bullet's body origin) in body axes
    float gravity_scale = 1.0f;
    btVector3 user_force{0, 0, 0};
    bool forced = false;
};

// What the per-frame passes read of a slot, kept densely by slot index so
// that resolving a handle touches no Slot: whether the slot is live and in
// which generation, and its body and shape centre. `type` and `offset`
// copy the Slot's, which never change while it is live.
struct Engine::Key {
    std::uint32_t generation = 0;
    bool live = false;
    BodyType type = BodyType::Fixed;
    const btRigidBody* body = nullptr;
    btVector3 offset{0, 0, 0};
};

// One contact pair: `lo` and `hi` order the pair for comparison, and
// `flipped` says whether the engine's order puts `hi` first. The keys pack
// a handle as index then generation, the order of EngineHandle's
// comparison, so that sorting compares two integers; the record stays at
// 24 bytes, which the sort of every step moves about.
struct Engine::PairRecord {
    std::uint64_t lo = 0, hi = 0;
    bool flipped = false;
    bool sensor = false;

    static std::uint64_t key(EngineHandle h) {
        return (std::uint64_t{h.index} << 32) | h.generation;
    }
    static EngineHandle handle(std::uint64_t key) {
        return {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key)};
    }
    EngineHandle first() const { return handle(flipped ? hi : lo); }
    EngineHandle second() const { return handle(flipped ? lo : hi); }
    bool same_pair(const PairRecord& o) const { return lo == o.lo && hi == o.hi; }
    bool before(const PairRecord& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
};

Engine::Engine()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), configuration_.get())) {
    // Gravity is set per body (scaled), never by the world.
    world_->setGravity(btVector3(0, 0, 0));
}

Engine::~Engine() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (keys_[i].live) world_->removeRigidBody(slots_[i]->body.get());
    }
    slots_.clear();
}

const Engine::Key* Engine::key(EngineHandle h) const {
    if (h.index >= keys_.size()) return nullptr;
    const Key& k = keys_[h.index];
    return k.live && k.generation == h.generation ? &k : nullptr;
}

Engine::Slot* Engine::slot(EngineHandle h) {
    return key(h) ? slots_[h.index].get() : nullptr;
}

const Engine::Slot* Engine::slot(EngineHandle h) const {
    return key(h) ? slots_[h.index].get() : nullptr;
}

std::optional<EngineHandle> Engine::handle_of(const btCollisionObject* object) const {
    const int index = object->getUserIndex();
    if (index < 0) return std::nullopt;
    const EngineHandle h{static_cast<std::uint32_t>(index),
                         static_cast<std::uint32_t>(object->getUserIndex2())};
    const Slot* s = slot(h);
    if (!s || s->body.get() != object) return std::nullopt;
    return h;
}

bool Engine::contains(EngineHandle h) const {
    return key(h) != nullptr;
}
std::size_t Engine::body_count() const {
    return live_;
}

EngineHandle Engine::add_body(const BodyDesc& desc) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(std::make_unique<Slot>());
        keys_.emplace_back();
    }
    Slot& s = *slots_[index];
    Key& entry = keys_[index];
    s.type = desc.type;
    s.gravity_scale = desc.gravity_scale;
    s.user_force = btVector3(0, 0, 0);
    s.forced = false;
    s.offset = bt(desc.shape_offset);

    struct MakeShape {
        Slot& slot;
        btCollisionShape* operator()(const BoxShape& b) const {
            return new btBoxShape(bt(b.half_extents));
        }
        btCollisionShape* operator()(const SphereShape& b) const {
            return new btSphereShape(b.radius);
        }
        btCollisionShape* operator()(const CapsuleShape& b) const {
            return new btCapsuleShape(b.radius, 2.0f * b.half_segment);
        }
        btCollisionShape* operator()(const CylinderShape& b) const {
            return new btCylinderShape(btVector3(b.radius, b.half_height, b.radius));
        }
        btCollisionShape* operator()(const HeightFieldShape& h) const {
            slot.heights = h.heights;
            const auto [lo, hi] = std::minmax_element(slot.heights.begin(), slot.heights.end());
            const float min_height = *lo, max_height = *hi;
            const int n = static_cast<int>(h.samples);
            auto* field =
                new ProbedHeightField(n, n, slot.heights.data(), min_height, max_height, 1, false);
            const float cells = static_cast<float>(h.samples - 1);
            field->setLocalScaling(btVector3(h.scale.x / cells, h.scale.y, h.scale.z / cells));
            // No skin: bodies rest on the surface itself, as rays see it.
            field->setMargin(0.0f);
            field->buildAccelerator();
            // Bullet centres the field's height range on its origin.
            slot.offset += btVector3(0, 0.5f * (min_height + max_height) * h.scale.y, 0);
            return field;
        }
    };
    s.shape.reset(std::visit(MakeShape{s}, desc.shape));

    const btQuaternion rotation = bt(desc.rotation);
    const btTransform origin(rotation, bt(desc.translation));
    const btTransform centre(rotation, origin * s.offset);

    const bool dynamic = desc.type == BodyType::Dynamic;
    const btScalar mass = dynamic ? desc.mass : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (dynamic) s.shape->calculateLocalInertia(mass, inertia);
    if (desc.type == BodyType::Kinematic)
        s.target = std::make_unique<KinematicTarget>(centre);
    else
        s.target.reset();

    btRigidBody::btRigidBodyConstructionInfo info(mass, s.target.get(), s.shape.get(), inertia);
    info.m_startWorldTransform = centre;
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_linearDamping = damping_factor(desc.linear_damping);
    info.m_angularDamping = damping_factor(desc.angular_damping);
    info.m_linearSleepingThreshold = kLinearSleepThreshold;
    info.m_angularSleepingThreshold = kAngularSleepThreshold;
    if (index / kBodiesPerBlock >= body_blocks_.size())
        body_blocks_.push_back(std::make_unique<BodyRoom[]>(kBodiesPerBlock));
    BodyRoom& room = body_blocks_[index / kBodiesPerBlock][index % kBodiesPerBlock];
    s.body.reset(new (room.bytes) btRigidBody(info));
    btRigidBody& body = *s.body;
    body.setUserIndex(static_cast<int>(index));
    body.setUserIndex2(static_cast<int>(entry.generation));
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);

    int flags = body.getCollisionFlags();
    if (desc.type == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (desc.sensor) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    if (desc.type == BodyType::Kinematic) body.setActivationState(DISABLE_DEACTIVATION);

    btVector3 linear_factor(1, 1, 1);
    btVector3 angular_factor(1, 1, 1);
    if (desc.lock_rotation) angular_factor = btVector3(0, 0, 0);
    if (desc.lock_2d) {
        linear_factor.setZ(0);
        angular_factor.setX(0);
        angular_factor.setY(0);
    }
    body.setLinearFactor(linear_factor);
    body.setAngularFactor(angular_factor);
    if (desc.ccd && dynamic) {
        const btScalar r = inner_radius(desc.shape);
        body.setCcdMotionThreshold(r);
        body.setCcdSweptSphereRadius(0.9f * r);
    }

    world_->addRigidBody(&body, static_cast<int>(desc.memberships), -1);
    if (dynamic) body.setGravity(bt(gravity_) * s.gravity_scale);
    entry.live = true;
    entry.type = s.type;
    entry.body = s.body.get();
    entry.offset = s.offset;
    ++live_;
    if (desc.sensor) ++sensors_;
    return EngineHandle{index, entry.generation};
}

void Engine::remove_body(EngineHandle h) {
    Slot* s = slot(h);
    if (!s) return;
    if (is_sensor(s->body.get())) --sensors_;
    world_->removeRigidBody(s->body.get());
    s->body.reset();
    s->target.reset();
    s->shape.reset();
    s->heights = {};
    Key& entry = keys_[h.index];
    entry.live = false;
    entry.body = nullptr;
    ++entry.generation;
    free_.push_back(h.index);
    --live_;
}

BodyType Engine::type(EngineHandle h) const {
    const Key* k = key(h);
    return k ? k->type : BodyType::Fixed;
}

std::optional<BodyType> Engine::live_type(EngineHandle h) const {
    const Key* k = key(h);
    if (!k) return std::nullopt;
    return k->type;
}

std::span<const float> Engine::heights(EngineHandle h) const {
    const Slot* s = slot(h);
    return s ? std::span<const float>(s->heights) : std::span<const float>{};
}

Pose Engine::pose(EngineHandle h) const {
    return live_pose(h).value_or(Pose{});
}

std::optional<Pose> Engine::live_pose(EngineHandle h) const {
    const Key* k = key(h);
    if (!k) return std::nullopt;
    const btTransform& t = k->body->getWorldTransform();
    const btVector3 origin = t.getOrigin() - t.getBasis() * k->offset;
    return Pose{vec(origin), quat(t.getRotation())};
}

void Engine::set_pose(EngineHandle h, const Pose& pose) {
    Slot* s = slot(h);
    if (!s) return;
    const btQuaternion rotation = bt(pose.rotation);
    const btTransform origin(rotation, bt(pose.translation));
    const btTransform centre(rotation, origin * s->offset);
    btRigidBody& body = *s->body;
    body.setWorldTransform(centre);
    body.setInterpolationWorldTransform(centre);
    if (s->target) s->target->target = centre;
    if (s->type == BodyType::Dynamic) body.activate(true);
    world_->updateSingleAabb(&body);
}

void Engine::set_kinematic_target(EngineHandle h, const Pose& pose) {
    Slot* s = slot(h);
    if (!s || !s->target) return;
    const btQuaternion rotation = bt(pose.rotation);
    const btTransform origin(rotation, bt(pose.translation));
    s->target->target = btTransform(rotation, origin * s->offset);
}

Vec3 Engine::linear_velocity(EngineHandle h) const {
    const Slot* s = slot(h);
    return s ? vec(s->body->getLinearVelocity()) : Vec3{};
}

Vec3 Engine::angular_velocity(EngineHandle h) const {
    const Slot* s = slot(h);
    return s ? vec(s->body->getAngularVelocity()) : Vec3{};
}

void Engine::set_linear_velocity(EngineHandle h, Vec3 v) {
    Slot* s = slot(h);
    if (!s || s->type != BodyType::Dynamic) return;
    // Bullet's axis locks filter forces and impulses only: keep a set
    // velocity off the locked axes as well.
    s->body->setLinearVelocity(bt(v) * s->body->getLinearFactor());
    s->body->activate(true);
}

void Engine::set_angular_velocity(EngineHandle h, Vec3 v) {
    Slot* s = slot(h);
    if (!s || s->type != BodyType::Dynamic) return;
    s->body->setAngularVelocity(bt(v) * s->body->getAngularFactor());
    s->body->activate(true);
}

void Engine::apply_impulse(EngineHandle h, Vec3 impulse) {
    Slot* s = slot(h);
    if (!s || s->type != BodyType::Dynamic) return;
    s->body->applyCentralImpulse(bt(impulse));
    s->body->activate(true);
}

void Engine::add_user_force(EngineHandle h, Vec3 force) {
    Slot* s = slot(h);
    if (!s || s->type != BodyType::Dynamic) return;
    s->user_force += bt(force);
    s->forced = !s->user_force.isZero();
    any_forced_ = any_forced_ || s->forced;
    s->body->activate(true);
}

void Engine::clear_user_force(EngineHandle h) {
    Slot* s = slot(h);
    if (!s) return;
    s->user_force = btVector3(0, 0, 0);
    s->forced = false;
}

float Engine::gravity_scale(EngineHandle h) const {
    const Slot* s = slot(h);
    return s ? s->gravity_scale : 0.0f;
}

void Engine::set_gravity_scale(EngineHandle h, float scale) {
    Slot* s = slot(h);
    if (!s) return;
    s->gravity_scale = scale;
    if (s->type != BodyType::Dynamic) return;
    s->body->setGravity(bt(gravity_) * scale);
    s->body->activate(true);
}

void Engine::apply_gravity(Vec3 gravity) {
    if (gravity == gravity_) return;
    gravity_ = gravity;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!keys_[i].live || keys_[i].type != BodyType::Dynamic) continue;
        Slot* s = slots_[i].get();
        s->body->setGravity(bt(gravity) * s->gravity_scale);
        s->body->activate(true);
    }
}

void Engine::collect_pairs(std::vector<PairRecord>& out) {
    std::vector<PairRecord>& raw = raw_pairs_;
    raw.clear();
    const int count = dispatcher_->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        // Every object in the dynamics world is one of ours.
        const std::uint64_t a = PairRecord::key(stamp_of(m->getBody0()));
        const std::uint64_t b = PairRecord::key(stamp_of(m->getBody1()));
        PairRecord r;
        r.flipped = b < a;
        r.lo = r.flipped ? b : a;
        r.hi = r.flipped ? a : b;
        r.sensor = sensors_ != 0 && (is_sensor(m->getBody0()) || is_sensor(m->getBody1()));
        raw.push_back(r);
    }

    // Sorted by key: every handle in the records is live, so its slot index
    // alone orders it, and two stable counting passes (by the higher slot
    // index, then by the lower) sort the records by the pair of indices.
    // Records of the same pair keep the dispatcher's order; the first stays.
    const auto count_out = [this](const std::vector<PairRecord>& from, std::vector<PairRecord>& to,
                                  auto slot_of) {
        std::vector<std::uint32_t>& starts = pair_starts_;
        starts.assign(slots_.size() + 1, 0);
        for (const PairRecord& r : from) ++starts[slot_of(r) + 1];
        for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
        to.resize(from.size());
        for (const PairRecord& r : from) to[starts[slot_of(r)]++] = r;
    };
    count_out(raw, pair_sorting_, [](const PairRecord& r) { return r.hi >> 32; });
    count_out(pair_sorting_, out, [](const PairRecord& r) { return r.lo >> 32; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const PairRecord& x, const PairRecord& y) { return x.same_pair(y); }),
              out.end());
}

void Engine::step(float dt, Vec3 gravity, std::vector<PairEvent>& events) {
    apply_gravity(gravity);
    if (any_forced_) {
        any_forced_ = false;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!keys_[i].live) continue;
            Slot* s = slots_[i].get();
            if (!s->forced) continue;
            s->body->applyCentralForce(s->user_force);
            any_forced_ = true;
        }
    }
    // One step of exactly dt; Bullet clears the applied forces after it.
    world_->stepSimulation(dt, 0, dt);

    collect_pairs(scratch_);
    std::size_t i = 0, j = 0;
    const auto ended = [&](const PairRecord& r) {
        // A pair whose object was removed meanwhile leaves silently.
        if (contains(r.first()) && contains(r.second()))
            events.push_back({r.first(), r.second(), false, r.sensor});
    };
    while (i < pairs_.size() || j < scratch_.size()) {
        if (j == scratch_.size() || (i < pairs_.size() && pairs_[i].before(scratch_[j]))) {
            ended(pairs_[i++]);
        } else if (i == pairs_.size() || scratch_[j].before(pairs_[i])) {
            const PairRecord& r = scratch_[j++];
            events.push_back({r.first(), r.second(), true, r.sensor});
        } else {
            ++i;
            ++j;
        }
    }
    std::swap(pairs_, scratch_);
}

void Engine::contact_details(std::vector<ContactDetail>& requests) const {
    btOverlappingPairCache* cache = broadphase_->getOverlappingPairCache();
    btManifoldArray manifolds;
    for (ContactDetail& d : requests) {
        const Slot* first = slot(d.first);
        const Slot* second = slot(d.second);
        if (!first || !second) continue;
        btBroadphasePair* pair = cache->findPair(first->body->getBroadphaseHandle(),
                                                 second->body->getBroadphaseHandle());
        if (!pair || !pair->m_algorithm) continue;
        manifolds.resize(0);
        pair->m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) {
            const btPersistentManifold* m = manifolds[i];
            d.found = true;
            // The manifold's normal on its body 1 points towards its body 0.
            const btScalar flip = m->getBody0() == first->body.get() ? -1.0f : 1.0f;
            for (int p = 0; p < m->getNumContacts(); ++p) {
                const btManifoldPoint& point = m->getContactPoint(p);
                d.impulse += point.getAppliedImpulse();
                if (!d.has_point || point.getDistance() < d.separation) {
                    d.separation = point.getDistance();
                    d.has_point = true;
                    d.point = vec(point.getPositionWorldOnA());
                    d.normal = vec(point.m_normalWorldOnB * flip);
                }
            }
        }
    }
}

bool Engine::passes(const btCollisionObject* object, const QueryFilter& filter) const {
    const std::optional<EngineHandle> h = handle_of(object);
    if (!h) return false;
    if (filter.exclude && *filter.exclude == *h) return false;
    if (std::find(filter.also_exclude.begin(), filter.also_exclude.end(), *h) !=
        filter.also_exclude.end())
        return false;
    if (!filter.sensors && is_sensor(object)) return false;
    const auto group =
        static_cast<std::uint32_t>(object->getBroadphaseHandle()->m_collisionFilterGroup);
    return (group & filter.mask) != 0;
}

namespace {

struct PointInside final : btBroadphaseAabbCallback {
    std::function<bool(const btCollisionObject*)> accept;
    btVector3 point;
    const btCollisionObject* found = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (accept(object) && contains_point(object, point)) {
            if (!found || object->getUserIndex() < found->getUserIndex()) found = object;
        }
        return true;
    }
};

struct ClosestRay final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    std::function<bool(const btCollisionObject*)> accept;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
};

struct ClosestSweep final : btCollisionWorld::ClosestConvexResultCallback {
    using ClosestConvexResultCallback::ClosestConvexResultCallback;
    std::function<bool(const btCollisionObject*)> accept;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
};

// Contacts of a probe object with the world's objects, seen from the probe:
// the point lies on the other object, the normal points from it to the probe.
struct ProbeContacts final : btCollisionWorld::ContactResultCallback {
    std::function<bool(const btCollisionObject*)> accept;
    std::function<void(const btCollisionObject*, btScalar, const btVector3&, const btVector3&)>
        found;
    const btCollisionObject* probe = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (w0->getCollisionObject() == probe) {
            found(w1->getCollisionObject(), cp.getDistance(), cp.getPositionWorldOnB(),
                  cp.m_normalWorldOnB);
        } else {
            found(w0->getCollisionObject(), cp.getDistance(), cp.getPositionWorldOnA(),
                  -cp.m_normalWorldOnB);
        }
        return 0;
    }
};

}  // namespace

std::optional<EngineHit> Engine::cast_ray(Vec3 origin, Vec3 direction, float max_distance,
                                          const QueryFilter& filter) const {
    const auto accept = [this, &filter](const btCollisionObject* o) { return passes(o, filter); };
    // Bullet's casts do not report a ray that starts inside a shape.
    PointInside inside;
    inside.accept = accept;
    inside.point = bt(origin);
    broadphase_->aabbTest(inside.point, inside.point, inside);
    if (inside.found) {
        return EngineHit{*handle_of(inside.found), 0.0f, origin, Vec3{}};
    }
    if (!(max_distance > 0.0f)) return std::nullopt;

    const btVector3 from = bt(origin);
    const btVector3 to = from + bt(direction) * max_distance;
    ClosestRay ray(from, to);
    ray.accept = accept;
    world_->rayTest(from, to, ray);
    if (!ray.hasHit()) return std::nullopt;
    const float distance = ray.m_closestHitFraction * max_distance;
    btVector3 normal = ray.m_hitNormalWorld;
    if (normal.length2() > 0) normal.normalize();
    return EngineHit{*handle_of(ray.m_collisionObject), distance, origin + direction * distance,
                     vec(normal)};
}

std::optional<EngineHit> Engine::cast_sphere(Vec3 origin, Vec3 direction, float radius,
                                             float max_distance, const QueryFilter& filter) const {
    const auto accept = [this, &filter](const btCollisionObject* o) { return passes(o, filter); };
    btSphereShape sphere(radius);

    // A sphere already overlapping something stops where it starts; Bullet's
    // sweep would pass through it.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(origin)));
    ProbeContacts contacts;
    contacts.accept = accept;
    contacts.probe = &probe;
    std::optional<EngineHit> start;
    btScalar deepest = 0;
    contacts.found = [&](const btCollisionObject* other, btScalar distance, const btVector3& point,
                         const btVector3& normal) {
        if (!(distance <= 0) || (start && !(distance < deepest))) return;
        deepest = distance;
        // Only a deeper contact can take this one's place.
        t_probe_reach2 = reach2_of(radius + distance);
        btVector3 n = normal;
        if (n.length2() > 0) n.normalize();
        start = EngineHit{*handle_of(other), 0.0f, vec(point), vec(n)};
    };
    {
        SphereProbe probing(radius);
        world_->contactTest(&probe, contacts);
    }
    if (start) return start;
    if (!(max_distance > 0.0f)) return std::nullopt;

    const btVector3 from = bt(origin);
    const btVector3 to = from + bt(direction) * max_distance;
    ClosestSweep sweep(from, to);
    sweep.accept = accept;
    world_->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                            btTransform(btQuaternion::getIdentity(), to), sweep);
    if (!sweep.hasHit() || !sweep.m_hitCollisionObject) return std::nullopt;
    btVector3 normal = sweep.m_hitNormalWorld;
    if (normal.length2() > 0) normal.normalize();
    return EngineHit{*handle_of(sweep.m_hitCollisionObject),
                     sweep.m_closestHitFraction * max_distance, vec(sweep.m_hitPointWorld),
                     vec(normal)};
}

std::vector<EngineHandle> Engine::overlap_sphere(Vec3 centre, float radius,
                                                 const QueryFilter& filter) const {
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(centre)));
    ProbeContacts contacts;
    contacts.accept = [this, &filter](const btCollisionObject* o) { return passes(o, filter); };
    contacts.probe = &probe;
    std::vector<EngineHandle> result;
    contacts.found = [&](const btCollisionObject* other, btScalar distance, const btVector3&,
                         const btVector3&) {
        if (distance <= 0) result.push_back(*handle_of(other));
    };
    {
        SphereProbe probing(radius);
        world_->contactTest(&probe, contacts);
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

}  // namespace zuv_collider
