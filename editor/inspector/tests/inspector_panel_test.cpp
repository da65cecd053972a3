// The Inspector's frame: what it shows for a selection, its header rows,
// the section frame's switch and removal, and that showing writes nothing.

#include "zuv_editor_inspector/inspector_panel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inspector_fixture.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_particles/particles.hpp"

namespace zuv_editor {
namespace {

namespace gs = zuv_gamesys;
using testing::InspectorTest;

// The extension is compared without regard to case, so a.PNG and h/i.Zmodel count. It is what
// follows the last dot: f.jpg.x is no image, and png, having no dot, has no extension. Results
// keep the input's order.
TEST(InspectorLists, AssetsByExtensionInTheirOrderAndTagsSplitAtCommas) {
    const std::vector<std::string> assets{"a.PNG",   "b.obj", "c.jpeg", "d.zmodel",  "e.xui",
                                          "f.jpg.x", "g.jpg", "png",    "h/i.Zmodel"};
    EXPECT_EQ(image_assets(assets), (std::vector<std::string>{"a.PNG", "c.jpeg", "g.jpg"}));
    EXPECT_EQ(model_assets(assets), (std::vector<std::string>{"b.obj", "d.zmodel", "h/i.Zmodel"}));
    EXPECT_EQ(interface_assets(assets), (std::vector<std::string>{"e.xui"}));

    // The text splits into " Enemy ", "", " Pickup" and "". Trimming the pieces and dropping the
    // blank ones leaves two tags, so stray commas never make an empty tag.
    EXPECT_EQ(parse_tags(" Enemy ,, Pickup,"), (std::vector<std::string>{"Enemy", "Pickup"}));
    EXPECT_TRUE(parse_tags(" , ,").empty());
    EXPECT_TRUE(parse_tags("").empty());
}

// Nothing here resets state.selection after the despawn, so the panel itself has to notice that
// the selected entity is no longer alive.
TEST_F(InspectorTest, NothingSelectedOrADeadSelectionShowsTheEmptyState) {
    harness.frame();
    EXPECT_FALSE(harness.has_mark("inspector_name"));
    const Entity e = select_new();
    harness.frame();
    EXPECT_TRUE(harness.has_mark("inspector_name"));
    world().despawn(e);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("inspector_name"));
    EXPECT_FALSE(harness.has_mark("add_component_menu"));
}

// The Transform section has neither a switch nor a removal button, unlike those of optional
// components. The shadows section stays away because the object has no Model and no ShadowCaster.
TEST_F(InspectorTest, ATransformOnlyObjectShowsItsHeaderTransformAndTheMenu) {
    select_new();
    harness.frame();
    EXPECT_TRUE(harness.has_mark("inspector_enabled"));
    EXPECT_TRUE(harness.has_mark("inspector_tags"));
    EXPECT_TRUE(harness.has_mark("section_header transform"));
    EXPECT_FALSE(harness.has_mark("remove_component transform"));
    EXPECT_FALSE(harness.has_mark("disable_component transform"));
    EXPECT_TRUE(harness.has_mark("add_component_menu"));
    EXPECT_FALSE(harness.has_mark("section_header shadow_caster"));
}

// Showing any section without input writes nothing, so the undo history's
// comparison never runs for an idle Inspector, and values that the widgets
// could not show exactly (a rotation, a budget between whole megabytes)
// survive being looked at.
TEST_F(InspectorTest, DrawingEverySectionWithoutInputWritesNothing) {
    // add runs on a freshly selected object that already has a Name and a Transform; name only
    // labels a failure.
    struct Case {
        std::string_view name;
        std::function<void(zuv_ecs::World&, Entity)> add;
    };
    const std::vector<Case> cases{
        {"transform",
         [](zuv_ecs::World& w, Entity e) {
             // Not representable as three f32 angles.
             w.get_mut<zuv_scene::Transform>(e)->rotation = {0.1f, 0.2f, 0.3f, 0.927362f};
         }},
        {"model", [](zuv_ecs::World& w, Entity e) { w.insert(e, gs::Model{}); }},
        {"sprite", [](zuv_ecs::World& w, Entity e) { w.insert(e, gs::Sprite{}); }},
        {"camera",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, gs::Camera{});
             w.insert(e, gs::InterfaceAttachment{"ui/hud.xui"});
         }},
        {"camera with an empty attachment",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, gs::Camera{});
             // An attachment that is present but default is a different state from having none,
             // and drawing it must not write to it either.
             w.insert(e, gs::InterfaceAttachment{});
         }},
        {"orthographic camera",
         [](zuv_ecs::World& w, Entity e) {
             gs::Camera camera;
             camera.projection.value = gs::OrthographicProjection{10, -100, 100};
             w.insert(e, camera);
         }},
        {"spot light with volume shadows",
         [](zuv_ecs::World& w, Entity e) {
             gs::Light light;
             light.kind = gs::LightKind::Spot;
             light.cast_volumetric_shadows = true;
             light.shadow.technique = gs::ShadowTechnique::Volume;
             light.shadow.soft.enabled = true;
             w.insert(e, light);
         }},
        {"shadow caster",
         [](zuv_ecs::World& w, Entity e) {
             // 0x100005 is 1048581, five more than 1024 * 1024, so a value rounded to whole
             // megabytes and stored again would differ.
             w.insert(e, gs::shadow::ShadowCaster{false, true, 0x100005});
         }},
        {"shadow settings",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, gs::shadow::ShadowSettings{gs::shadow::SceneShadowTechnique::Volume, 2,
                                                    4200000, 99});
         }},
        {"feature sections",
         [](zuv_ecs::World& w, Entity e) {
             w.insert(e, gs::physics::Collider{});
             w.insert(e, gs::Script{});
             // The Script section is thus drawn in its switched-off state, while the Collider
             // beside it stays on.
             w.insert(e, gs::DisabledFeatures{{"script"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world, so the previous case's objects go first.
        world().despawn_all();
        const Entity e = select_new();
        c.add(world(), e);
        // Read after add, because creating the object and inserting its components are writes too.
        const std::uint64_t before = world().component_writes();
        // More than one frame, so that a write which depends on something kept from an earlier
        // frame would also be caught.
        harness.frames(3);
        EXPECT_EQ(world().component_writes(), before);
    }
}

TEST_F(InspectorTest, TheDisabledBoxAndRemovalKeepDisabledFeaturesInStep) {
    const Entity e = select_new();
    world().insert(e, gs::Model{});
    harness.frame();
    // A click draws the frames it needs, so its effect can be checked at once. An explicit frame
    // is needed beforehand, to mark the widgets for the object's current components.
    harness.click("disable_component model");
    EXPECT_TRUE(gs::feature_disabled(world(), e, "Model"));
    harness.click("disable_component model");
    EXPECT_FALSE(world().has<gs::DisabledFeatures>(e)) << "the last name clears the list";

    // Another spelling of the name counts as the same feature; removing the
    // component takes its name away too.
    world().insert(e, gs::DisabledFeatures{{"MODEL", "Light"}});
    harness.frame();
    harness.click("remove_component model");
    EXPECT_FALSE(world().has<gs::Model>(e));
    ASSERT_TRUE(world().has<gs::DisabledFeatures>(e));
    // Light stays listed although the object has no Light component: removal takes out only the
    // removed component's own name.
    EXPECT_EQ(world().get<gs::DisabledFeatures>(e)->names, (std::vector<std::string>{"Light"}));
    harness.frame();
    EXPECT_FALSE(harness.has_mark("section_header model"));
}

TEST_F(InspectorTest, TheTitleMenuSwitchesAndRemoves) {
    const Entity e = select_new();
    world().insert(e, gs::Light{});
    harness.frame();
    // A secondary click on the section's title opens its menu. The frame after it draws the popup,
    // and only then can its items be clicked.
    harness.click_at(harness.rect_of("section_header light").center(),
                     zuv_ui::PointerButton::secondary);
    harness.frame();
    harness.click("section_menu_switch light");
    EXPECT_TRUE(gs::feature_disabled(world(), e, "light"));
    EXPECT_TRUE(world().has<gs::Light>(e));
    harness.frame();
    harness.click_at(harness.rect_of("section_header light").center(),
                     zuv_ui::PointerButton::secondary);
    harness.frame();
    harness.click("section_menu_remove light");
    EXPECT_FALSE(world().has<gs::Light>(e));
    // light was the only name listed, so removing the component empties the list and the list
    // component goes as well.
    EXPECT_FALSE(world().has<gs::DisabledFeatures>(e));
}

// A Model alone is enough to bring up this section. Until a ShadowCaster exists there is nothing
// to remove or disable, so both controls wait for it.
TEST_F(InspectorTest, TheShadowsSectionOffersRemovalOnlyForItsOwnComponent) {
    const Entity e = select_new();
    world().insert(e, gs::Model{});
    harness.frame();
    EXPECT_TRUE(harness.has_mark("section_header shadow_caster"));
    EXPECT_FALSE(harness.has_mark("remove_component shadow_caster"));
    EXPECT_FALSE(harness.has_mark("disable_component shadow_caster"));
    world().insert(e, gs::shadow::ShadowCaster{});
    harness.frame();
    EXPECT_TRUE(harness.has_mark("remove_component shadow_caster"));
    EXPECT_TRUE(harness.has_mark("disable_component shadow_caster"));
}

TEST_F(InspectorTest, AddPhysicsShowsUnderAColliderWithoutABody) {
    const Entity e = select_new();
    world().insert(e, gs::physics::Collider{});
    harness.frame();
    harness.click("add_physics");
    ASSERT_TRUE(world().has<gs::physics::RigidBody>(e));
    EXPECT_EQ(*world().get<gs::physics::RigidBody>(e), gs::physics::RigidBody{});
    // The comparison above holds for whatever the defaults are; this line pins the actual value.
    EXPECT_EQ(world().get<gs::physics::RigidBody>(e)->angular_damping, 0.05f);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("add_physics"));
    EXPECT_TRUE(harness.has_mark("section_header rigid_body"));
}

TEST_F(InspectorTest, ARestartedEmitterLosesItsRunningState) {
    const Entity e = select_new();
    world().insert(e, gs::particles::ParticleEmitter{});
    // Inserted by hand, so the test has running state to lose without simulating any particles.
    world().insert(e, zuv_particles::ParticleState::fresh(e));
    bool restart = false;
    // Replaces the section's body with one that only reports the flag. It captures restart by
    // reference, so changing the variable below alters what the next frame asks for.
    panel.bodies.particles = [&](zuv_ui::Ui&, SectionInputs& inputs) { inputs.restart = restart; };
    harness.frame();
    EXPECT_TRUE(world().has<zuv_particles::ParticleState>(e));
    restart = true;
    harness.frame();
    EXPECT_FALSE(world().has<zuv_particles::ParticleState>(e));
    // A restart drops only the running state; the emitter's settings stay on the object.
    EXPECT_TRUE(world().has<gs::particles::ParticleEmitter>(e));
}

TEST_F(InspectorTest, TheSwitchedOffNoteTellsWhoIsOff) {
    const Entity parent = zuv_scene::spawn_named(world(), "Parent", zuv_scene::Transform{});
    const Entity e = select_new("Child");
    zuv_scene::set_parent(world(), e, parent);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("inspector_off_note"));
    // Only the parent is switched off. The note must appear although the child has no Inactive of
    // its own.
    world().insert(parent, zuv_scene::Inactive{});
    harness.frame();
    EXPECT_TRUE(harness.has_mark("inspector_off_note"));
    // The box edits the selected object's own Inactive, so it still toggles the child while the
    // parent is off.
    harness.click("inspector_enabled");
    EXPECT_TRUE(world().has<zuv_scene::Inactive>(e));
    harness.click("inspector_enabled");
    EXPECT_FALSE(world().has<zuv_scene::Inactive>(e));
}

TEST_F(InspectorTest, TypingANameIsOneUndoStep) {
    const Entity e = select_new("Cube");
    // Records the new object first, so that its creation is not counted among the steps measured
    // below.
    state.record_undo(true);
    const std::size_t steps = state.undo_stack.size();
    draw = [this](zuv_ui::Ui& ui) {
        panel.draw(state, ui_state, ui);
        // Runs after the panel so that it sees this frame's edits. It gets false while a text
        // field has focus, which holds the step back until typing ends.
        state.record_undo(!ui.text_input_focused());
    };
    harness.frame();
    harness.click("inspector_name");
    harness.tap_key("End");
    // A frame per character gives the history three chances to record a separate step, which it
    // must not take.
    for (const char* c : {"s", "!", "?"}) {
        harness.type(c);
        harness.frame();
    }
    // The name is stored as it is typed, before Enter, unlike the tags.
    EXPECT_EQ(world().get<zuv_scene::Name>(e)->value, "Cubes!?");
    harness.tap_key("Enter");
    harness.frames(2);
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
}

TEST_F(InspectorTest, TagsAreStoredWhenTheFieldIsLeft) {
    const Entity e = select_new();
    harness.frame();
    harness.click("inspector_tags");
    harness.type(" Enemy ,, Pickup,");
    harness.frame();
    EXPECT_FALSE(world().has<gs::Tags>(e)) << "kept as typed while the field has focus";
    harness.tap_key("Enter");
    harness.frames(2);
    ASSERT_TRUE(world().has<gs::Tags>(e));
    EXPECT_EQ(world().get<gs::Tags>(e)->tags, (std::vector<std::string>{"Enemy", "Pickup"}));

    harness.click("inspector_tags");
    // Selects the tags already in the field, so that the typed text replaces them instead of being
    // added.
    harness.tap_key("A", {.ctrl = true});
    harness.type(" , ");
    harness.frame();
    harness.tap_key("Enter");
    harness.frames(2);
    // " , " holds no tags, so the component is removed rather than kept with an empty list.
    EXPECT_FALSE(world().has<gs::Tags>(e));
}

}  // namespace
}  // namespace zuv_editor
