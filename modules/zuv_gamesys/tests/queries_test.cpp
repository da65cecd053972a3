/*
 * Checks lookups over a World and a few helpers that need none. The World tests build entities,
 * query, change one thing and query again, so the order of their statements matters. The name list
 * kept by set_feature_disabled links several of them: listing "Camera" or "Shadows" on an entity
 * changes what the camera and shadow lookups return for it. The helpers for shape distances, sound
 * file names and technique names run from tables of input and expected result.
 */
#include "zuv_gamesys/queries.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::DisabledFeatures;
using zuv_gamesys::ShadowTechnique;
using zuv_gamesys::rig::RigShape;

std::vector<std::string> features_of(const World& world, Entity e) {
    auto f = world.get<DisabledFeatures>(e);
    if (!f) return {"<none>"};
    return f->names;
}

TEST(FeatureSwitches, NamesCompareCaseBlindWithEqualLength) {
    World world;
    const Entity e = world.spawn();
    // An entity without the component has nothing disabled.
    EXPECT_FALSE(zuv_gamesys::feature_disabled(world, e, "Physics"));
    // The last two bytes are the UTF-8 form of a capital A with umlaut, used below to show that
    // folding stops at ASCII.
    world.insert(e, DisabledFeatures{{"Physics", "Kamera\xc3\x84"}});
    EXPECT_TRUE(zuv_gamesys::feature_disabled(world, e, "PHYSICS"));
    // A prefix of a listed name is no match.
    EXPECT_FALSE(zuv_gamesys::feature_disabled(world, e, "Physic"));
    // Only A-Z fold; other bytes must match exactly.
    EXPECT_TRUE(zuv_gamesys::feature_disabled(world, e, "kamera\xc3\x84"));
    // The lower-case umlaut differs in its second byte, a4 against 84, and that byte is not
    // folded.
    EXPECT_FALSE(zuv_gamesys::feature_disabled(world, e, "kamera\xc3\xa4"));
}

TEST(FeatureSwitches, SetMovesToTheEndAndRemovesAnEmptiedList) {
    World world;
    const Entity e = world.spawn();
    // Enabling a feature that was never disabled must not create the component.
    zuv_gamesys::set_feature_disabled(world, e, "Light", false);
    EXPECT_EQ(features_of(world, e), std::vector<std::string>{"<none>"});

    // The third call finds "script" despite its capital, drops it and appends the new spelling.
    // The list therefore ends as Light, Script, with neither a duplicate nor the old position.
    zuv_gamesys::set_feature_disabled(world, e, "script", true);
    zuv_gamesys::set_feature_disabled(world, e, "Light", true);
    zuv_gamesys::set_feature_disabled(world, e, "Script", true);
    EXPECT_EQ(features_of(world, e), (std::vector<std::string>{"Light", "Script"}));

    zuv_gamesys::set_feature_disabled(world, e, "LIGHT", false);
    EXPECT_EQ(features_of(world, e), std::vector<std::string>{"Script"});
    zuv_gamesys::set_feature_disabled(world, e, "script", false);
    EXPECT_FALSE(world.has<DisabledFeatures>(e));
}

// Each test gets a fresh World. spawn_camera makes a root entity whose place among the roots is
// given by `order`; `active` sets the camera's own flag, which is separate from the Inactive
// component and from the feature list.
struct CameraWorld : ::testing::Test {
    World world;
    Entity spawn_camera(const char* name, std::uint32_t order, bool active = true) {
        const Entity e = zuv_scene::spawn_named(world, name, {});
        world.insert(e, zuv_scene::RootOrder{order});
        zuv_gamesys::Camera camera;
        camera.active = active;
        world.insert(e, camera);
        return e;
    }
};

TEST_F(CameraWorld, NoneWithoutCameras) {
    zuv_scene::spawn_named(world, "plain", {});
    EXPECT_EQ(zuv_gamesys::find_active_camera(world), std::nullopt);
}

TEST_F(CameraWorld, FirstQualifyingCameraInHierarchyOrder) {
    // The later root is spawned first, so the expected result can come from RootOrder but not from
    // spawn order.
    const Entity late = spawn_camera("late", 5);
    const Entity early = spawn_camera("early", 1);
    EXPECT_EQ(zuv_gamesys::find_active_camera(world), early);

    // An inactive parent switches the child camera off; the next one wins.
    world.insert(early, zuv_scene::Inactive{});
    EXPECT_EQ(zuv_gamesys::find_active_camera(world), late);
    // Brings `early` back, so that the next step tests the feature switch alone.
    world.remove<zuv_scene::Inactive>(early);

    zuv_gamesys::set_feature_disabled(world, early, "Camera", true);
    EXPECT_EQ(zuv_gamesys::find_active_camera(world), late);

    // `early` is still disabled by its feature list, so clearing this flag leaves no camera that
    // qualifies.
    world.get_mut<zuv_gamesys::Camera>(late)->active = false;
    EXPECT_EQ(zuv_gamesys::find_active_camera(world), std::nullopt);
}

// Inactive sits on the holder while the nested camera's own flag stays on. The holder comes first
// in root order, 0 against 3, so a search that ignored ancestors would return `nested`.
TEST_F(CameraWorld, CameraUnderInactiveAncestorIsSkipped) {
    const Entity holder = zuv_scene::spawn_named(world, "holder", {});
    world.insert(holder, zuv_scene::RootOrder{0});
    world.insert(holder, zuv_scene::Inactive{});
    const Entity nested = spawn_camera("nested", 0);
    // spawn_camera gives its entity a RootOrder, which is taken off before the entity becomes a
    // child.
    world.remove<zuv_scene::RootOrder>(nested);
    ASSERT_TRUE(zuv_scene::set_parent(world, nested, holder));
    const Entity other = spawn_camera("other", 3);
    EXPECT_EQ(zuv_gamesys::find_active_camera(world), other);
}

// The entity comes from a plain spawn instead of spawn_named, so holding a Camera is not enough to
// be found.
TEST_F(CameraWorld, CameraNoRootReachesIsNeverFound) {
    const Entity bare = world.spawn();
    world.insert(bare, zuv_gamesys::Camera{});
    EXPECT_EQ(zuv_gamesys::find_active_camera(world), std::nullopt);
}

TEST(ShadowQueries, DisabledShadowsGiveTheFallbackCaster) {
    World world;
    const Entity e = zuv_scene::spawn_named(world, "e", {});
    // All three values differ from the fallback expected below, so a result that mixed the two
    // would show.
    world.insert(e, zuv_gamesys::shadow::ShadowCaster{false, false, 8});
    EXPECT_EQ(zuv_gamesys::effective_shadow_caster(world, e),
              (zuv_gamesys::shadow::ShadowCaster{false, false, 8}));
    zuv_gamesys::set_feature_disabled(world, e, "Shadows", true);
    EXPECT_EQ(zuv_gamesys::effective_shadow_caster(world, e),
              (zuv_gamesys::shadow::ShadowCaster{true, true, 1}));
}

TEST(RigShapeDistance, SphereCapsuleBox) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        RigShape shape;
        zuv_base::Vec3 point;
        float expected;
    };
    // Distances are negative inside. The capsule's segment runs along y for its full length, so a
    // point at y 3 gives 3 - 1 - 0.5 = 1.5. Boxes take full sizes: size 2 reaches 1 from the
    // centre, and (4, 5, 0) is 3 and 4 past the faces, hence 5. Inside, the nearest face counts,
    // so 0.5 on z gives -0.5.
    const Case cases[] = {
        {"sphere above", RigShape::Sphere{1.0f}, {0, 2, 0}, 1.0f},
        {"sphere centre", RigShape::Sphere{1.0f}, {0, 0, 0}, -1.0f},
        {"capsule above its end", RigShape::Capsule{0.5f, 2.0f}, {0, 3, 0}, 1.5f},
        {"capsule beside its segment", RigShape::Capsule{0.5f, 2.0f}, {2, 0.5f, 0}, 1.5f},
        // No segment to clamp to: the capsule acts as a sphere of its radius.
        {"capsule of negative length", RigShape::Capsule{0.5f, -2.0f}, {0, 3, 0}, 2.5f},
        {"capsule of nan length", RigShape::Capsule{0.5f, nan}, {0, -3, 0}, 2.5f},
        {"box centre", RigShape::Box{{2, 2, 2}}, {0, 0, 0}, -1.0f},
        {"box beside a face", RigShape::Box{{2, 2, 2}}, {2, 0, 0}, 1.0f},
        {"box past an edge", RigShape::Box{{2, 2, 2}}, {4, 5, 0}, 5.0f},
        // A NaN coordinate gives way to the other axes inside the box.
        {"box with a nan axis", RigShape::Box{{2, 2, 2}}, {nan, 0, 0.5f}, -0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(zuv_gamesys::rig::signed_distance(c.shape, c.point), c.expected) << c.label;
    }
}

TEST(SoundFiles, ExtensionOfTheLastComponent) {
    // Case is ignored and just the last extension counts, so track.flac.bak is refused. A name
    // that begins with its one dot has no extension, and a directory called sounds.wav lends
    // nothing to the component after it.
    const std::pair<const char*, bool> cases[] = {
        {"music/Theme.OGG", true},
        {"a.b.flac", true},
        {"sfx/hit.wav", true},
        {"x.M4a", true},
        {"sfx/.wav", false},
        {"wav", false},
        {"track.mp4", false},
        {"track.flac.bak", false},
        {"..", false},
        {"", false},
        {"sounds.wav/..", false},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(zuv_gamesys::is_sound_file(path), expected) << path;
    }
}

TEST(ShadowTechniqueNames, LooseSpellings) {
    // Case, spaces, punctuation and non-ASCII bytes drop out before the comparison, so the last
    // row becomes "shadowmap". What remains must match as a whole: an added word in brackets keeps
    // its letters and matches nothing, as does a text with no letters left.
    const std::pair<const char*, std::optional<ShadowTechnique>> cases[] = {
        {"Shadow Map", ShadowTechnique::ShadowMap},
        {"shadow_map", ShadowTechnique::ShadowMap},
        {"Scene default", ShadowTechnique::Inherit},
        {"OFF", ShadowTechnique::Disabled},
        {"[stencil]", ShadowTechnique::Volume},
        {"Ray-Traced", ShadowTechnique::RayTraced},
        {"Ray-Traced (Reridav)", std::nullopt},
        {"", std::nullopt},
        {"--", std::nullopt},
        {"shadow\xc3\xa4map", ShadowTechnique::ShadowMap},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(zuv_gamesys::normalize_alnum_lower(text), expected) << text;
    }
}

}  // namespace
