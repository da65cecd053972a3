/*
 * Checks how the editor gets from the selected entity to the rigged model that owns it, how a ray
 * picks a rig volume, and which tools are put down on entering rig mode. The fixture builds a
 * small entity tree in the world held by EditorState; the tests then change the selection or the
 * components directly and ask free functions for the answer. GoogleTest constructs a new fixture
 * for each test, so a test may despawn or rewire entities without disturbing the next.
 */
#include "zuv_editor_core/rig_selection.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace {

using namespace zuv_editor;
using zuv_gamesys::Model;
using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigVolume;

// A rigged model "Body" holding the group "Rig Volumes" with the volume
// "Hips", and a plain mesh "Hat" (a Model of its own, no Rig) under it;
// beside them a model "Rock" without a rig and an empty object.
class RigSelection : public ::testing::Test {
  protected:
    // Parents are spawned before their children, because spawn needs the parent's handle at once.
    void SetUp() override {
        body = spawn("Body", std::nullopt);
        world().insert(body, Model{});
        world().insert(body, Rig{});
        group = spawn("Rig Volumes", body);
        hips = spawn("Hips", group);
        world().insert(hips, RigVolume{});
        hat = spawn("Hat", body);
        world().insert(hat, Model{});
        rock = spawn("Rock", std::nullopt);
        world().insert(rock, Model{});
    }
    // Refers to the world inside state, so functions taking the state and functions taking the
    // world see the same entities.
    zuv_ecs::World& world() { return state.app.world; }
    // Without a parent the entity stays a root; otherwise set_parent links it once it exists.
    Entity spawn(const char* name, std::optional<Entity> parent) {
        const Entity e = zuv_scene::spawn_named(world(), name, {});
        if (parent) zuv_scene::set_parent(world(), e, *parent);
        return e;
    }

    EditorState state;
    Entity body, group, hips, hat, rock;
};

// Hips reaches Body through the group. Hat has a Model but no Rig, so it is reported as unrigged
// and the rig of its parent Body is not used. The group gives nothing although Body is right above
// it, since the selection itself must be a model or a volume.
TEST_F(RigSelection, FindsTheRiggedModelAboveTheSelection) {
    struct Case {
        const char* what;
        std::optional<Entity> selection;
        std::optional<Entity> owner;
        std::optional<Entity> unrigged;
    };
    const std::vector<Case> cases{
        {"the rigged model", body, body, std::nullopt},
        {"a volume two levels down", hips, body, std::nullopt},
        {"a mesh child without a rig of its own", hat, std::nullopt, hat},
        {"the group (neither model nor volume)", group, std::nullopt, std::nullopt},
        {"a model without a rig", rock, std::nullopt, rock},
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.selection = c.selection;
        EXPECT_EQ(selected_rig_owner(state), c.owner);
        EXPECT_EQ(selected_model_without_rig(state), c.unrigged);
    }
}

TEST_F(RigSelection, ADespawnedSelectionHasNoOwner) {
    state.selection = rock;
    // The selection still holds the handle of the entity just removed, so both lookups must cope
    // with a dead entity.
    zuv_scene::despawn_recursive(world(), rock);
    EXPECT_EQ(selected_rig_owner(state), std::nullopt);
    EXPECT_EQ(selected_model_without_rig(state), std::nullopt);
    state.selection = hips;
    // Hips is never despawned by name; it goes with Body as a descendant, which leaves the
    // selection stale again.
    zuv_scene::despawn_recursive(world(), body);
    EXPECT_EQ(selected_rig_owner(state), std::nullopt);
}

TEST_F(RigSelection, AParentCycleEndsTheWalk) {
    // Direct component edits can break the tree; the walk must still end.
    const Entity a = spawn("A", std::nullopt);
    const Entity b = spawn("B", std::nullopt);
    // The volume gives the walk a reason to start, and as neither entity has a Model, nothing on
    // the loop would stop it.
    world().insert(a, RigVolume{});
    world().insert(a, zuv_scene::Parent{b});
    world().insert(b, zuv_scene::Parent{a});
    state.selection = a;
    EXPECT_EQ(selected_rig_owner(state), std::nullopt);
}

TEST_F(RigSelection, PicksTheNearestVolumeAlongTheRay) {
    // Three volumes on the z axis in front of a camera at z = 10 looking
    // down -z: a sphere at z = 0, a box at z = 3 and a capsule off the ray.
    const auto volume = [&](const char* name, zuv_gamesys::rig::RigShape shape, zuv_base::Vec3 at) {
        // Each new volume hangs under the group, and so below Body, the model the pick is asked
        // about.
        const Entity e = spawn(name, group);
        world().get_mut<zuv_scene::Transform>(e)->translation = at;
        RigVolume v;
        v.shape = shape;
        world().insert(e, v);
        return e;
    };
    world().get_mut<RigVolume>(hips)->shape = zuv_gamesys::rig::RigShape::Sphere{0.5f};
    const Entity box = volume("Box", zuv_gamesys::rig::RigShape::Box{{1, 1, 1}}, {0, 0, 3});
    volume("Aside", zuv_gamesys::rig::RigShape::Capsule{0.2f, 1.0f}, {3, 0, 5});
    // Must follow the last placement, so that the translations set above reach the world
    // transforms before a ray is tested.
    zuv_scene::propagate_transforms(world());

    struct Case {
        const char* what;
        zuv_render::Ray ray;
        std::optional<Entity> hit;
    };
    // The same two volumes lie on the first two rays, and only the side changes: from z = 10 the
    // box at z = 3 comes first, from z = -10 the sphere at z = 0 does. A ray without a direction
    // hits nothing, even though it starts on the axis.
    const std::vector<Case> cases{
        {"straight on: the box is nearer", {{0, 0, 10}, {0, 0, -1}}, box},
        {"from behind: the sphere is nearer", {{0, 0, -10}, {0, 0, 1}}, hips},
        {"past them all", {{0, 5, 10}, {0, 0, -1}}, std::nullopt},
        {"a zero direction", {{0, 0, 10}, {0, 0, 0}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pick_rig_volume(world(), body, c.ray), c.hit);
    }
}

TEST_F(RigSelection, EnteringRigModePutsDownTheOtherTools) {
    // All three are switched on first, so the checks below prove that enter_rig_mode cleared them.
    state.camera.mode_2d = true;
    state.canvas_mode = true;
    state.sculpt_tool = zuv_gamesys::terrain::SculptMode::Raise;
    enter_rig_mode(state);
    EXPECT_TRUE(state.rig_mode);
    EXPECT_FALSE(state.camera.mode_2d);
    EXPECT_FALSE(state.canvas_mode);
    EXPECT_FALSE(state.sculpt_tool);
}

}  // namespace
