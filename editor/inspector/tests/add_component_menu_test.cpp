// The "+  Add component" menu: every built-in item with the values a new
// component starts from, items disabled for components already there, and
// the two items that ask the Inspector to act.

#include "zuv_editor_inspector/add_component_menu.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inspector_fixture.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/post.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_gamesys/terrain.hpp"

namespace zuv_editor {
namespace {

namespace gs = zuv_gamesys;
using gs::physics::Collider;
using gs::physics::ColliderShape;
using testing::InspectorTest;

// Drives the menu as a user does: a test makes and selects an object, choose opens the menu and
// clicks an item by its label, and the outcome is read from the world or from the editor's state.
// The sections are closed by key, so a section that a new component brings into the Inspector
// needs its key in the list in SetUp.
class AddComponentMenuTest : public InspectorTest {
  protected:
    void SetUp() override {
        InspectorTest::SetUp();
        // Sections closed, so that the menu's button stays in the window.
        for (std::string_view key :
             {"transform", "model", "sprite", "particles", "fog", "camera", "camera_interface",
              "light", "shadow_caster", "shadow_settings", "terrain", "collider", "rigid_body",
              "path", "audio", "post_volume", "diagram", "script"}) {
            close_section(key);
        }
    }
    // Builds the item's mark from its visible label, icon included, so the labels in the tests
    // must match the menu's text exactly. An enabled item closes the menu when clicked. After a
    // click on a disabled one the tests press Escape before they call this again.
    void choose(std::string_view label) {
        open_add_menu();
        harness.click("add_component " + std::string(label));
    }
};

TEST_F(AddComponentMenuTest, EachItemAddsItsComponentWithItsStartingValues) {
    struct Case {
        std::string_view label;
        // Reads the component back from the object and tells whether it holds the starting values.
        std::function<bool(zuv_ecs::World&, Entity)> added;
    };
    // The lambdas take the world as auto&, which makes w a dependent type; that is why member
    // templates are called as w.template get and w.template has.
    const std::vector<Case> cases{
        {"Model", [](auto& w, Entity e) { return *w.template get<gs::Model>(e) == gs::Model{}; }},
        {"Sprite",
         [](auto& w, Entity e) { return *w.template get<gs::Sprite>(e) == gs::Sprite{}; }},
        {"Camera",
         [](auto& w, Entity e) {
             const auto c = w.template get<gs::Camera>(e);
             return c->projection.value ==
                        gs::Projection{gs::PerspectiveProjection{50, 0.05f, 500}}.value &&
                    c->active;
         }},
        {"Particle Emitter",
         [](auto& w, Entity e) {
             return w.template get<gs::particles::ParticleEmitter>(e)->rate == 24.0f;
         }},
        {"Fog Emitter",
         [](auto& w, Entity e) { return w.template get<gs::fog::FogEmitter>(e)->burst == 8u; }},
        {"Light",
         [](auto& w, Entity e) {
             const auto l = w.template get<gs::Light>(e);
             return l->kind == gs::LightKind::Directional && l->shadow.caster_layers == 65535u &&
                    l->shadow_bias == 0.02f;
         }},
        {"Script", [](auto& w, Entity e) { return w.template get<gs::Script>(e)->path.empty(); }},
        {"⬚ Collider only (touch / trigger)",
         [](auto& w, Entity e) {
             // This item must not bring a rigid body along, while the physics item below has to
             // add both components.
             const auto c = w.template get<Collider>(e);
             return c->friction == 0.6f && c->restitution == 0.1f && !c->trigger &&
                    !w.template has<gs::physics::RigidBody>(e);
         }},
        {"⚛ Physics (rigid body + collider)",
         [](auto& w, Entity e) {
             return w.template get<gs::physics::RigidBody>(e)->angular_damping == 0.05f &&
                    w.template has<Collider>(e);
         }},
        {"⛰ Terrain",
         [](auto& w, Entity e) {
             const auto t = w.template get<gs::terrain::Terrain>(e);
             bool hills = false;
             // One height other than 0 is enough to tell generated hills from a flat grid of the
             // same 129 * 129 = 16641 values.
             for (float h : t->heights) hills = hills || h != 0.0f;
             return t->resolution == 129u && t->heights.size() == 129u * 129u && hills;
         }},
        {"✨ Post-Processing Volume",
         [](auto& w, Entity e) {
             return *w.template get<gs::post::PostVolume>(e) == gs::post::PostVolume{};
         }},
        {"🌓 Shadow Settings (scene)",
         [](auto& w, Entity e) {
             return *w.template get<gs::shadow::ShadowSettings>(e) ==
                    gs::shadow::ShadowSettings{gs::shadow::SceneShadowTechnique::PerLight, 4,
                                               4194304, 2048};
         }},
        {"♪ Audio Source",
         [](auto& w, Entity e) { return w.template get<gs::audio::AudioSource>(e)->spatial; }},
        {"✏ Path (sketch in Canvas)",
         [](auto& w, Entity e) {
             // The new path has no points yet, because the item also switches the editor to
             // sketching them; the check after the loop reads that switch.
             const auto p = w.template get<gs::physics::PathFollow>(e);
             return p->speed == 3.0f && p->mode == gs::physics::PathLoop::Loop && !p->smooth &&
                    p->points.empty();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starting from an empty world and a newly selected object keeps the components of one
        // case from disabling the items of the next.
        world().despawn_all();
        const Entity e = select_new();
        choose(c.label);
        EXPECT_TRUE(c.added(world(), e));
        // The component is checked straight after the click, but one more frame is drawn before
        // the test looks for the menu's marks.
        harness.frame();
        EXPECT_FALSE(harness.has_mark("add_component Model")) << "the click closed the menu";
    }
    // The path item is the last case, so canvas mode is read just after it ran.
    EXPECT_TRUE(state.canvas_mode) << "the path item starts the sketch";
}

TEST_F(AddComponentMenuTest, ItemsOfPresentComponentsAreDisabled) {
    const Entity e = select_new();
    // Red differs from the colour of a default Model, so if the disabled item still inserted a new
    // Model the colour check would fail.
    gs::Model model;
    model.mesh = gs::BuiltinMesh::Sphere;
    model.color = {1, 0, 0, 1};
    world().insert(e, model);
    choose("Model");
    EXPECT_EQ(world().get<gs::Model>(e)->color, (zuv_base::Vec4{1, 0, 0, 1}));
    // The disabled item did not close the menu, so Escape does, and the next choose starts from a
    // closed one.
    harness.tap_key("Escape");

    // The collider is fitted to the Model's shape; "⚛ Physics" keeps a
    // collider already there, and the collider's item is off from then on.
    choose("⬚ Collider only (touch / trigger)");
    ASSERT_TRUE(world().has<Collider>(e));
    // The sphere of radius 0.5 comes from the Model's mesh.
    EXPECT_EQ(world().get<Collider>(e)->shape, ColliderShape(ColliderShape::Sphere{0.5f}));
    // A new collider starts with friction 0.6, so 0.9 surviving the physics item proves that the
    // old collider was kept and not replaced.
    world().get_mut<Collider>(e)->friction = 0.9f;
    choose("⚛ Physics (rigid body + collider)");
    EXPECT_TRUE(world().has<gs::physics::RigidBody>(e));
    EXPECT_EQ(world().get<Collider>(e)->friction, 0.9f);
    // Leaves the object with a body and no collider, to show that the collider item depends on the
    // Collider alone and not on the body the physics item added.
    world().remove<gs::physics::RigidBody>(e);
    world().remove<Collider>(e);
    world().insert(e, gs::physics::RigidBody{});
    choose("⬚ Collider only (touch / trigger)");
    EXPECT_TRUE(world().has<Collider>(e)) << "a body without a collider may get one";
}

TEST_F(AddComponentMenuTest, ASoundOnACameraIsNotSpatial) {
    const Entity e = select_new();
    world().insert(e, gs::Camera{});
    // On an object without a camera the same item starts with spatial on, as the first test
    // checks.
    choose("♪ Audio Source");
    EXPECT_FALSE(world().get<gs::audio::AudioSource>(e)->spatial);
}

TEST_F(AddComponentMenuTest, TheDiagramItemAsksTheDiagramAreaAndOpensTheViewOnSuccess) {
    const Entity e = select_new();
    choose("Diagram (visual logic)");
    EXPECT_FALSE(world().has<gs::bridge::Diagram>(e)) << "off while no area makes Diagrams";
    EXPECT_FALSE(state.diagram_view);
    harness.tap_key("Escape");

    // The link below reads this flag by reference, so the test can switch from a failed creation
    // to a successful one without setting the link again.
    bool fail = true;
    // The link returns nothing, so a failure can be told only by the target still having no
    // Diagram after the call. The view must stay closed in that case.
    links.create_diagram_for_object = [&](EditorState& s, UiState&, Entity target) {
        if (!fail) s.app.world.insert(target, gs::bridge::Diagram{"diagrams/thing.zdiagram"});
    };
    choose("Diagram (visual logic)");
    EXPECT_FALSE(state.diagram_view) << "nothing was made";
    fail = false;
    // No Escape is needed before this second try, since the item is enabled now and its click
    // closed the menu.
    choose("Diagram (visual logic)");
    EXPECT_TRUE(world().has<gs::bridge::Diagram>(e));
    EXPECT_TRUE(state.diagram_view);
}

TEST_F(AddComponentMenuTest, TheCircuitsItemsFollowTheBuiltInOnes) {
    const Entity e = select_new();
    int drawn = 0;
    // Stands in for the circuits area: it draws its own row into the open menu and is handed the
    // object the menu acts on.
    links.circuit_component_items = [&](zuv_ui::Ui& ui, EditorState&, UiState&, Entity target) {
        EXPECT_EQ(target, e);
        ui.label("Circuit thing");
        ui.mark("circuit_item");
        ++drawn;
    };
    open_add_menu();
    // An assertion that ends the test, because the position check below needs the mark to exist.
    ASSERT_TRUE(harness.has_mark("circuit_item"));
    // Screen y grows downwards, so a larger min.y means that the circuit row lies below the path
    // item.
    EXPECT_GT(harness.rect_of("circuit_item").min.y,
              harness.rect_of("add_component ✏ Path (sketch in Canvas)").min.y);
    // The link runs whenever the open menu is drawn, so the test asks for at least one call and
    // not for an exact number.
    EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace zuv_editor
