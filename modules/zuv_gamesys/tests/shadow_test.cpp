/*
 * Checks which ShadowSettings govern a world and which ShadowCaster applies to an entity. The
 * fixture builds a small hierarchy whose order differs from the spawn order, and the tests then
 * add, move, deactivate or switch off parts of it and ask again after each change. The steps
 * inside a test build on one another, so their order matters. A last test covers the name matching
 * behind the feature switches.
 */
#include "zuv_gamesys/shadow.hpp"

#include <gtest/gtest.h>

#include "zuv_gamesys/features.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::DisabledFeatures;
using zuv_gamesys::shadow::SceneShadowTechnique;
using zuv_gamesys::shadow::ShadowCaster;
using zuv_gamesys::shadow::ShadowSettings;

ShadowSettings settings_with(SceneShadowTechnique technique, std::uint32_t lights) {
    ShadowSettings s;
    s.technique = technique;
    s.max_volume_lights = lights;
    return s;
}

// Two roots whose root order is the reverse of their spawn order, the first
// in root order carrying a child: hierarchy order is late_root, child, early_root.
struct ShadowWorld : ::testing::Test {
    // The world must be declared before the entities, because members are initialised in
    // declaration order and each entity is spawned into it.
    World world;
    Entity early_root = zuv_scene::spawn_named(world, "early", {});
    Entity late_root = zuv_scene::spawn_named(world, "late", {});
    Entity child = zuv_scene::spawn_named(world, "child", {});

    void SetUp() override {
        world.insert(early_root, zuv_scene::RootOrder{1});
        world.insert(late_root, zuv_scene::RootOrder{0});
        ASSERT_TRUE(zuv_scene::set_parent(world, child, late_root));
        // The two settings differ in both technique and light count, so comparing them tells which
        // entity was picked.
        world.insert(early_root, settings_with(SceneShadowTechnique::Volume, 1));
        world.insert(child, settings_with(SceneShadowTechnique::ShadowMap, 2));
    }
};

TEST(ActiveShadowSettings, DefaultsWithoutAnySettings) {
    World world;
    zuv_scene::spawn_named(world, "plain", {});
    const ShadowSettings s = zuv_gamesys::active_shadow_settings(world);
    EXPECT_EQ(s.technique, SceneShadowTechnique::PerLight);
    EXPECT_EQ(s.max_volume_lights, 4u);
    EXPECT_EQ(s.vertex_budget, 4194304u);
    EXPECT_EQ(s.caster_budget, 2048u);
}

// The early root was spawned first and received its settings first, so a search by either of those
// orders would return Volume with 1 light.
TEST_F(ShadowWorld, FirstInHierarchyOrderWins) {
    EXPECT_EQ(zuv_gamesys::active_shadow_settings(world),
              settings_with(SceneShadowTechnique::ShadowMap, 2));
}

TEST_F(ShadowWorld, PreOrderPutsAFirstChildsSubtreeBeforeItsNextSibling) {
    // With its own settings gone, the child matters only as the parent of the grandchild. The
    // order becomes late_root, child, grandchild, second, early_root.
    world.remove<ShadowSettings>(child);
    const Entity second = zuv_scene::spawn_named(world, "second", {});
    const Entity grandchild = zuv_scene::spawn_named(world, "grandchild", {});
    ASSERT_TRUE(zuv_scene::set_parent(world, second, late_root));
    ASSERT_TRUE(zuv_scene::set_parent(world, grandchild, child));
    world.insert(second, settings_with(SceneShadowTechnique::Disabled, 3));
    EXPECT_EQ(zuv_gamesys::active_shadow_settings(world),
              settings_with(SceneShadowTechnique::Disabled, 3));
    // The grandchild wins although it lies deeper and got its settings later than its parent's
    // sibling.
    world.insert(grandchild, settings_with(SceneShadowTechnique::RayTraced, 5));
    EXPECT_EQ(zuv_gamesys::active_shadow_settings(world),
              settings_with(SceneShadowTechnique::RayTraced, 5));
    // Moving `second` to the front of the children puts it first.
    ASSERT_TRUE(zuv_scene::set_parent(world, second, late_root, 0));
    EXPECT_EQ(zuv_gamesys::active_shadow_settings(world),
              settings_with(SceneShadowTechnique::Disabled, 3));
}

TEST_F(ShadowWorld, SkipsInactiveAncestorsAndSwitchedOffSettings) {
    // The marker sits on the root alone, yet it rules out the child's settings too, and the search
    // moves on to the early root.
    world.insert(late_root, zuv_scene::Inactive{});
    EXPECT_EQ(zuv_gamesys::active_shadow_settings(world),
              settings_with(SceneShadowTechnique::Volume, 1));

    world.remove<zuv_scene::Inactive>(late_root);
    // The child keeps its ShadowSettings component; the list of names is enough to have it passed
    // over.
    world.insert(child, DisabledFeatures{{"Shadows", "ShadowSettings"}});
    EXPECT_EQ(zuv_gamesys::active_shadow_settings(world),
              settings_with(SceneShadowTechnique::Volume, 1));

    // Now one candidate is switched off and the other inactive, so the result is the same as in a
    // world without settings.
    world.insert(early_root, zuv_scene::Inactive{});
    EXPECT_EQ(zuv_gamesys::active_shadow_settings(world), ShadowSettings{});
}

TEST_F(ShadowWorld, EffectiveCasterFallsBackToTheDefault) {
    const ShadowCaster own{false, true, 6};
    world.insert(child, own);
    EXPECT_EQ(zuv_gamesys::effective_shadow_caster(world, child), own);
    // The default is spelled out here, which pins its values as well as the fallback.
    EXPECT_EQ(zuv_gamesys::effective_shadow_caster(world, early_root),
              (ShadowCaster{true, true, 1}));

    // The caster component stays on the child but no longer counts. The names are in a different
    // case from those used above.
    world.insert(child, DisabledFeatures{{"shadowsettings", "SHADOWS"}});
    EXPECT_EQ(zuv_gamesys::effective_shadow_caster(world, child), ShadowCaster{});
}

TEST(DisabledFeatures, ComparesAsciiCaseInsensitively) {
    const DisabledFeatures features{{"Model", "caméra"}};
    EXPECT_TRUE(features.contains("model"));
    EXPECT_TRUE(features.contains("MODEL"));
    // A prefix is no match: names are compared over their whole length.
    EXPECT_FALSE(features.contains("mode"));
    EXPECT_TRUE(features.contains("caméra"));
    EXPECT_FALSE(features.contains("CAMÉRA"));  // only ASCII letters fold
}

}  // namespace
