#pragma once
// A rigged cube under the headless UI harness: "Body" (a built-in cube
// with a Rig) holding two bound volumes "L_Arm" and "L_Hand" (the hand a
// child of the arm), with helpers to run the rig runtime's deformation and
// to add another rigless model.

#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_rigg/editor/rig_edit.hpp"
#include "zuv_rigg/module.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor::testing {

class RigTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        body = zuv_scene::spawn_named(world(), "Body", {});
        world().insert(body, zuv_gamesys::Model{});
        world().insert(body, zuv_gamesys::rig::Rig{});
        arm = zuv_rigg::spawn_volume(world(), body, "L_Arm",
                                     zuv_gamesys::rig::RigShape::Capsule{0.1f, 0.4f},
                                     {{0.3f, 0.2f, 0.0f}, {}, {1, 1, 1}});
        hand = zuv_rigg::spawn_volume(world(), arm, "L_Hand",
                                      zuv_gamesys::rig::RigShape::Sphere{0.05f},
                                      {{0.2f, 0.0f, 0.0f}, {}, {1, 1, 1}});
        zuv_rigg::capture_rest_transforms(world(), body);
    }

    zuv_ecs::World& world() { return state.app.world; }
    // One pass of the rig runtime, as the editor's frame runs it.
    void deform() {
        zuv_scene::propagate_transforms(world());
        zuv_rigg::deform_rigs(world());
    }
    Entity model_without_rig(const char* name = "Rock") {
        const Entity e = zuv_scene::spawn_named(world(), name, {});
        world().insert(e, zuv_gamesys::Model{});
        return e;
    }
    std::vector<Entity> volumes() { return zuv_rigg::rig_volumes(world(), body); }
    std::string name_of(Entity e) { return state.entity_name(e); }

    Entity body, arm, hand;
};

}  // namespace zuv_editor::testing
