// Scene queries through the interface, and the reset on Stop.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include "physics_fixture.hpp"

namespace zuv_collider::testing {
namespace {

constexpr Vec3 kDown{0.0f, -1.0f, 0.0f};

// Spawn order matters here: overlap results come back sorted by entity, and the tests expect the
// boxes, then the terrain, then whatever a test adds later.
class QueryTest : public PhysicsTest {
  protected:
    // Three 1 x 1 x 1 boxes on layers 0, 3 and 5 at x = -4, 0 and 4 (tops
    // at y = 0.5) and a flat terrain at y = -2 under all of them.
    QueryTest() {
        for (std::uint8_t i = 0; i < 3; ++i) {
            const std::uint8_t layer = std::array<std::uint8_t, 3>{0, 3, 5}[i];
            boxes[i] = spawn({-4.0f + 4.0f * i, 0.0f, 0.0f}, box_collider({1, 1, 1}, layer));
        }
        land = spawn_terrain(flat_terrain(20.0f, 5, 0.0f), {0.0f, -2.0f, 0.0f});
        // Hands the components to the physics world; before this frame the queries would find none
        // of them.
        frame();
    }
    std::array<Entity, 3> boxes;
    Entity land;
};

TEST_F(QueryTest, RaycastLayersSelectColliders) {
    const Physics& p = *world().resource<Physics>();
    const auto hit = [&](float x, std::uint32_t mask) {
        return p.raycast_layers({x, 10.0f, 0.0f}, kDown, std::nullopt, mask, 100.0f);
    };
    // Layer 3 alone finds the layer-3 box, and the terrain elsewhere.
    EXPECT_EQ(hit(0.0f, 1u << 3)->entity, boxes[1]);
    // From y = 10 to the box top at 0.5 is 9.5, while the terrain at -2 is 12 away, so the
    // distance also tells which surface was hit.
    EXPECT_NEAR(hit(0.0f, 1u << 3)->distance, 9.5f, 1e-4f);
    // The layer-0 box at x = -4 is passed through, yet the terrain below answers to a mask that
    // holds only layer 3.
    EXPECT_EQ(hit(-4.0f, 1u << 3)->entity, land);
    EXPECT_NEAR(hit(-4.0f, 1u << 3)->distance, 12.0f, 1e-4f);
    EXPECT_EQ(hit(4.0f, (1u << 5) | 1u)->entity, boxes[2]);
    EXPECT_EQ(hit(-4.0f, 1u)->entity, boxes[0]);
    // An empty mask rules out everything, the terrain included.
    EXPECT_FALSE(hit(0.0f, 0u));
    // Beyond reach.
    EXPECT_FALSE(p.raycast({0.0f, 10.0f, 0.0f}, kDown, std::nullopt, 9.0f));

    // The direction has length 3 and must be brought to unit length inside the query. Stepping 9.5
    // along the raw vector would put the point at 10 - 28.5 = -18.5 instead of 0.5.
    const RayHit full = *p.raycast({0.0f, 10.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, std::nullopt, 100.0f);
    EXPECT_EQ(full.entity, boxes[1]);
    EXPECT_NEAR(full.point.y, 0.5f, 1e-4f);
    EXPECT_NEAR(full.normal.y, 1.0f, 1e-5f);
}

TEST_F(QueryTest, RaycastSkipsTheExcludedEntityAndDegenerateRays) {
    const Physics& p = *world().resource<Physics>();
    // Excluding an entity must not end the ray at it: the search goes on to the terrain
    // underneath.
    EXPECT_EQ(p.raycast({0, 10, 0}, kDown, boxes[1], 100.0f)->entity, land);
    // An excluded entity that the physics world does not hold changes nothing.
    EXPECT_EQ(p.raycast({0, 10, 0}, kDown, Entity{999, 0}, 100.0f)->entity, boxes[1]);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // None of these can be made a unit vector: zero length leaves nothing to divide by, a NaN part
    // spreads to the others, and infinity divided by an infinite length is NaN. The answer has to
    // be no hit.
    for (Vec3 direction : {Vec3{}, Vec3{nan, -1, 0}, Vec3{0, -inf, 0}}) {
        EXPECT_FALSE(p.raycast({0, 10, 0}, direction, std::nullopt, 100.0f));
        EXPECT_FALSE(p.sphere_cast({0, 10, 0}, direction, std::nullopt, kAllLayers, 0.5f, 100.0f));
    }
    EXPECT_FALSE(p.raycast({nan, 10, 0}, kDown, std::nullopt, 100.0f));
    EXPECT_FALSE(p.raycast({0, 10, 0}, kDown, std::nullopt, nan));
    // Unlike a NaN reach, an infinite one is accepted and still gives the nearest hit.
    EXPECT_EQ(p.raycast({0, 10, 0}, kDown, std::nullopt, inf)->entity, boxes[1]);
}

TEST_F(QueryTest, RayStartingInsideAColliderHitsItAtOnce) {
    // Spans y = 1 to 5, clear of the box tops at 0.5, so a ray from its centre starts inside the
    // trigger alone.
    const Entity trigger = spawn({0.0f, 3.0f, 0.0f}, sphere_collider(2.0f, true));
    frame();
    const Physics& p = *world().resource<Physics>();
    // From inside the box: distance 0 at the origin.
    const RayHit inside = *p.raycast({0.1f, 0.2f, 0.0f}, {1, 0, 0}, std::nullopt, 100.0f);
    EXPECT_EQ(inside.entity, boxes[1]);
    // Compared exactly, as is the point below: a start inside a collider gives back the origin
    // itself, with no rounding from a surface calculation.
    EXPECT_EQ(inside.distance, 0.0f);
    EXPECT_EQ(inside.point, (Vec3{0.1f, 0.2f, 0.0f}));
    // Excluded, the box lets the ray out; inside a trigger, the trigger is ignored.
    EXPECT_FALSE(p.raycast({0.1f, 0.2f, 0.0f}, {0, 1, 0}, boxes[1], 100.0f));
    EXPECT_EQ(p.raycast({0.0f, 3.0f, 0.0f}, kDown, std::nullopt, 100.0f)->entity, boxes[1]);
    EXPECT_NEAR(p.raycast({0.0f, 3.0f, 0.0f}, kDown, std::nullopt, 100.0f)->distance, 2.5f, 1e-4f);
    // Zero reach still finds what the ray starts in.
    EXPECT_EQ(p.raycast({0.0f, 0.0f, 0.0f}, kDown, std::nullopt, 0.0f)->entity, boxes[1]);
    // Overlaps list triggers, although rays ignore them, and a radius of 0 works as a point test.
    EXPECT_EQ(p.overlap_sphere({0.0f, 3.0f, 0.0f}, std::nullopt, kAllLayers, 0.0f),
              std::vector<Entity>{trigger});
}

TEST_F(QueryTest, OverlapSphereListsEachEntityOnceInOrder) {
    const Entity trigger = spawn({0.0f, 1.0f, 0.0f}, sphere_collider(0.5f, true));
    frame();
    const Physics& p = *world().resource<Physics>();
    EXPECT_EQ(p.overlap_sphere({0.0f, 0.0f, 0.0f}, std::nullopt, kAllLayers, 5.0f),
              (std::vector<Entity>{boxes[0], boxes[1], boxes[2], land, trigger}));
    // The trigger is on layer 0, so this mask drops it together with the boxes on layers 0 and 5;
    // the terrain stays in.
    EXPECT_EQ(p.overlap_sphere({0.0f, 0.0f, 0.0f}, boxes[0], 1u << 3, 5.0f),
              (std::vector<Entity>{boxes[1], land}));
    // Only shapes that really meet the sphere: the box corner is 0.52 away.
    EXPECT_TRUE(p.overlap_sphere({4.8f, 0.8f, 0.8f}, std::nullopt, kAllLayers, 0.4f).empty());
    // The corner (4.5, 0.5, 0.5) is 0.3 away on each axis, and sqrt(0.27) = 0.52 lies between the
    // two radii. Even at 0.4 the bounding boxes overlap, since 4.8 - 0.4 = 4.4 is under 4.5, so
    // comparing bounds alone would report the box.
    EXPECT_EQ(p.overlap_sphere({4.8f, 0.8f, 0.8f}, std::nullopt, kAllLayers, 0.6f),
              std::vector<Entity>{boxes[2]});
    EXPECT_TRUE(p.overlap_sphere({0.0f, 0.0f, 0.0f}, std::nullopt, 0u, 5.0f).empty());
}

TEST_F(QueryTest, SphereCastStopsOnTheFirstSurface) {
    const Physics& p = *world().resource<Physics>();
    const RayHit onto =
        *p.sphere_cast({0.0f, 10.0f, 0.0f}, kDown, std::nullopt, kAllLayers, 0.5f, 100.0f);
    EXPECT_EQ(onto.entity, boxes[1]);
    // Distance is the travel of the sphere's centre, which stops at y = 0.5 + 0.5 = 1, whereas the
    // point lies on the surface that was hit.
    EXPECT_NEAR(onto.distance, 9.0f, 2e-3f);
    EXPECT_NEAR(onto.point.y, 0.5f, 2e-3f);
    EXPECT_NEAR(onto.normal.y, 1.0f, 1e-3f);

    // Sideways into the layer-5 box: the normal faces back along the sweep.
    const RayHit side =
        *p.sphere_cast({0.0f, 0.0f, 0.0f}, {1, 0, 0}, boxes[1], 1u << 5, 0.5f, 100.0f);
    // The sweep begins inside boxes[1], which is why that box is excluded. The face at x = 3.5
    // less the radius 0.5 leaves 3 to travel.
    EXPECT_EQ(side.entity, boxes[2]);
    EXPECT_NEAR(side.distance, 3.0f, 2e-3f);
    EXPECT_NEAR(side.point.x, 3.5f, 2e-3f);
    EXPECT_NEAR(side.normal.x, -1.0f, 1e-3f);
    // With a reach of 2.5 the front of the sphere gets to x = 3, short of the face at 3.5.
    EXPECT_FALSE(p.sphere_cast({0.0f, 0.0f, 0.0f}, {1, 0, 0}, boxes[1], 1u << 5, 0.5f, 2.5f));

    // Starting against the box's side: distance 0, contact on the box.
    const RayHit start =
        *p.sphere_cast({3.0f, 0.0f, 0.0f}, {1, 0, 0}, std::nullopt, kAllLayers, 0.55f, 100.0f);
    // The sphere reaches x = 3.55, which is 0.05 past the face at 3.5. The normal still points
    // from the box towards the probe, as it does for a hit along the way.
    EXPECT_EQ(start.entity, boxes[2]);
    EXPECT_EQ(start.distance, 0.0f);
    EXPECT_NEAR(start.point.x, 3.5f, 2e-3f);
    EXPECT_NEAR(start.normal.x, -1.0f, 1e-3f);
}

// What a plain Bullet contact test of a probe sphere finds, kept as the
// world's queries keep it: everything met at or inside the surface, and the
// deepest contact seen from the probe.
struct BareContacts final : btCollisionWorld::ContactResultCallback {
    // Set before contactTest, because the callback needs it to tell which side of each pair is the
    // other object.
    const btCollisionObject* probe = nullptr;
    // Gets one entry for each contact point, so an object can appear several times and the caller
    // removes the repeats.
    std::vector<const btCollisionObject*> met;
    const btCollisionObject* deepest = nullptr;
    // Zero or negative, with lower values deeper; it means something only once deepest is set.
    btScalar depth = 0;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // The probe can be passed as either A or B, so the point and the normal below are chosen
        // by its side.
        const bool probe_first = a->getCollisionObject() == probe;
        const btCollisionObject* other =
            probe_first ? b->getCollisionObject() : a->getCollisionObject();
        const btScalar d = cp.getDistance();
        // Written as a negation so that a NaN distance is turned away along with the positive
        // ones, which belong to shapes that are near but apart.
        if (!(d <= 0)) return 0;
        met.push_back(other);
        // Only a strictly deeper contact replaces the kept one, so among equals the first reported
        // stays.
        if (deepest && !(d < depth)) return 0;
        deepest = other;
        depth = d;
        point = probe_first ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
        // Bullet's normal points from B towards A. Turning it round when the probe is B makes it
        // point from the other object to the probe in both cases.
        normal = probe_first ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        if (normal.length2() > 0) normal.normalize();
        return 0;
    }
};

// Sphere probes over a bumpy height field, beside a ball, give exactly what
// Bullet's contact test gives when it weighs every triangle under the probe:
// the world leaves out the triangles a probe cannot reach, and never one
// that would change the answer.
TEST_F(PhysicsTest, SphereProbesOverAHeightFieldAnswerAsBulletDoes) {
    constexpr std::uint32_t n = 17;
    constexpr float size = 8.0f;
    Terrain terrain = flat_terrain(size, n, 0.0f);
    // Sample i is column i % n of row i / n, both taken as integers before the cast. The waves
    // keep each height within 0.4 of zero.
    for (std::size_t i = 0; i < terrain.heights.size(); ++i)
        terrain.heights[i] = 0.4f * std::sin(0.9f * static_cast<float>(i % n)) *
                             std::cos(0.7f * static_cast<float>(i / n));
    const Vec3 at{0.5f, -1.0f, -0.25f};
    // The ball spans y = -1.2 to -0.2 and the field lies between -1.4 and -0.6, so the two are
    // close enough for one probe to meet both.
    const Vec3 ball_at{1.0f, -0.7f, 0.5f};
    const Entity land = spawn_terrain(terrain, at);
    const Entity ball = spawn(ball_at, sphere_collider(0.5f));
    frame();

    // The same field and ball as a plain Bullet world holds them.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld bare(&dispatcher, &broadphase, &configuration);
    const auto [lo, hi] = std::minmax_element(terrain.heights.begin(), terrain.heights.end());
    // Bullet reads the heights through this pointer without copying them, so terrain.heights must
    // not be resized or freed while the field is in use.
    btHeightfieldTerrainShape field(n, n, terrain.heights.data(), *lo, *hi, 1, false);
    const float cell = size / static_cast<float>(n - 1);
    // Bullet places samples one unit apart; 8 / 16 = 0.5 brings them to the terrain's spacing.
    field.setLocalScaling(btVector3(cell, 1.0f, cell));
    field.setMargin(0.0f);
    btCollisionObject field_object;
    field_object.setCollisionShape(&field);
    // A Bullet height field is centred on the middle of its lowest and highest sample. Raising the
    // object by half their sum puts a sample of height 0 back at at.y.
    field_object.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y + 0.5f * (*lo + *hi), at.z)));
    bare.addCollisionObject(&field_object);
    btSphereShape ball_shape(0.5f);
    btCollisionObject ball_object;
    ball_object.setCollisionShape(&ball_shape);
    ball_object.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(ball_at.x, ball_at.y, ball_at.z)));
    bare.addCollisionObject(&ball_object);

    const Physics& p = *world().resource<Physics>();
    int on_land = 0, on_both = 0;
    // The field covers x from -3.5 to 4.5 and z from -4.25 to 3.75, so probes at x = -4.2 or z =
    // 4.2 have their centres past its edge. The radii run from less than one 0.5 cell to more than
    // two.
    for (float r : {0.2f, 0.6f, 1.3f})
        for (float y : {-1.5f, -1.1f, -0.7f, -0.2f})
            for (float x = -4.2f; x < 4.5f; x += 0.7f)
                for (float z = -4.2f; z < 4.5f; z += 0.7f) {
                    btSphereShape sphere(r);
                    btCollisionObject probe;
                    probe.setCollisionShape(&sphere);
                    probe.setWorldTransform(
                        btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)));
                    BareContacts found;
                    found.probe = &probe;
                    bare.contactTest(&probe, found);
                    std::vector<Entity> expected;
                    for (const btCollisionObject* o : found.met)
                        expected.push_back(o == &field_object ? land : ball);
                    std::sort(expected.begin(), expected.end());
                    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
                    const Vec3 c{x, y, z};
                    const std::string where = ::testing::PrintToString(std::vector{x, y, z, r});
                    EXPECT_EQ(p.overlap_sphere(c, std::nullopt, kAllLayers, r), expected) << where;
                    std::erase(expected, land);
                    const Entity except[] = {land};
                    // Naming the terrain must remove it from the answer and leave the ball as it
                    // was.
                    EXPECT_EQ(p.overlap_sphere_except(c, except, kAllLayers, r), expected) << where;

                    // A cast of no length answers whether the probe starts in
                    // contact, and with what.
                    const auto start = p.sphere_cast(c, kDown, std::nullopt, kAllLayers, r, 0.0f);
                    // An assertion that stops the test, because the lines below read through
                    // start.
                    ASSERT_EQ(start.has_value(), found.deepest != nullptr) << where;
                    if (!start) continue;
                    EXPECT_EQ(start->entity, found.deepest == &field_object ? land : ball) << where;
                    EXPECT_EQ(start->distance, 0.0f);
                    // Exact equality means the same contact was picked: if a deeper triangle had
                    // been left out, another point or normal would show up here.
                    EXPECT_EQ(start->point,
                              (Vec3{found.point.x(), found.point.y(), found.point.z()}))
                        << where;
                    EXPECT_EQ(start->normal,
                              (Vec3{found.normal.x(), found.normal.y(), found.normal.z()}))
                        << where;
                    on_land += found.deepest == &field_object;
                    // More than one contact is not enough, since two triangles of the field give
                    // two entries; both objects have to be found.
                    on_both += found.met.size() > 1 &&
                               std::find(found.met.begin(), found.met.end(), &ball_object) !=
                                   found.met.end() &&
                               std::find(found.met.begin(), found.met.end(), &field_object) !=
                                   found.met.end();
                }
    // The grid reaches every case: probes on the field, and on both at once.
    EXPECT_GT(on_land, 0);
    EXPECT_GT(on_both, 0);
}

TEST_F(QueryTest, ResetEmptiesTheWorldButKeepsItsSettings) {
    const Entity ground = spawn_ground();
    const Entity box = spawn({0.0f, 0.5f, 8.0f}, box_collider({1, 1, 1}), dynamic_body());
    frames(5);
    ASSERT_FALSE(physics().touching(ground).empty());
    // Differs from both the default -9.81 and the fixture's -10, so finding it after the reset
    // shows that the setting was kept.
    physics().set_gravity({0.0f, -3.0f, 0.0f});
    physics().set_linear_velocity(Entity{500, 0}, {1, 0, 0});  // queued
    world().resource_mut<CollisionEvents>()->events.push_back({});

    // Clears the bodies, the queued commands, the carried time, the touching pairs and the event
    // list. The entities and their components stay, which lets the next frame build everything
    // again.
    reset_physics(world());
    EXPECT_EQ(physics().tracked_count(), 0u);
    EXPECT_EQ(physics().pending_count(), 0u);
    EXPECT_EQ(physics().accumulator(), 0.0f);
    EXPECT_TRUE(physics().touching(ground).empty());
    EXPECT_TRUE(physics().touching_pairs().empty());
    EXPECT_FALSE(physics().raycast({0, 10, 0}, kDown, std::nullopt, 100.0f));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(physics().gravity(), (Vec3{0.0f, -3.0f, 0.0f}));
    EXPECT_TRUE(physics().enabled());

    frame();  // rebuilt from the components
    EXPECT_NE(physics().tracked(box), nullptr);
    EXPECT_EQ(physics().raycast({0, 10, 0}, kDown, std::nullopt, 100.0f)->entity, boxes[1]);
}

}  // namespace
}  // namespace zuv_collider::testing
