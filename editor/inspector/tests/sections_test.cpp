// The bodies of the Transform, Model, Sprite, Camera, Light and shadow
// sections, driven through the Inspector as the user drives them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "inspector_fixture.hpp"
#include "zuv_base/matrix.hpp"
#include "zuv_editor_inspector/light_section.hpp"
#include "zuv_editor_inspector/model_section.hpp"
#include "zuv_editor_inspector/shadow_sections.hpp"
#include "zuv_editor_inspector/transform_section.hpp"
#include "zuv_editor_ui/inspector_rows.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/light.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_rigg/editor/rig_edit.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {
namespace {

namespace gs = zuv_gamesys;
using testing::InspectorTest;
using zuv_scene::Transform;

// Returns a copy, so a later edit can't change what a check compares. The entity must have a
// Transform, since the result is dereferenced without a test.
zuv_scene::Transform transform_of(zuv_ecs::World& world, Entity e) {
    return *world.get_cloned<Transform>(e);
}

TEST(EulerAngles, IdentityIsZeroAndYFoldsAtNinetyDegrees) {
    EXPECT_EQ(inspector::euler_from_quat({0, 0, 0, 1}), (zuv_base::Vec3{0, 0, 0}));
    // 90° about Y, then 30° about X: at the fold the combined turn is X.
    const float d = 0.017453292f;
    // The angles go in as radians, hence the factor d. With Y at 90 degrees, X and Z turn about
    // the same axis, so only their combination can be recovered: it comes back whole in x, with z
    // exactly zero.
    const zuv_base::Quat q = inspector::quat_from_euler(30 * d, 90 * d, 0);
    const zuv_base::Vec3 e = inspector::euler_from_quat(q);
    EXPECT_NEAR(e.y * 57.29578f, 90.0f, 1e-3f);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_NEAR(e.x * 57.29578f, 30.0f, 1e-2f);
}

TEST_F(InspectorTest, APosedRigVolumesPositionPullsItsChainAlong) {
    // A rigged model with an arm of two bound volumes one unit apart.
    const Entity body = select_new("Body");
    world().insert(body, zuv_gamesys::Model{});
    world().insert(body, zuv_gamesys::rig::Rig{});
    // Each volume is placed one unit along X from its parent, so the link from arm to hand has
    // length 1, the value checked after the pull.
    const Entity arm = zuv_rigg::spawn_volume(world(), body, "Arm", {}, {{1, 0, 0}, {}, {1, 1, 1}});
    const Entity hand =
        zuv_rigg::spawn_volume(world(), arm, "Hand", {}, {{1, 0, 0}, {}, {1, 1, 1}});
    // Runs once both volumes exist, so that the rest pose covers the whole chain before anything
    // is posed.
    zuv_rigg::capture_rest_transforms(world(), body);
    state.selection = hand;
    // Pulling the chain takes both switches: rig mode here and pose below. The second half of the
    // test turns off pose alone.
    state.rig_mode = true;
    ui_state.rig.pose = true;
    harness.frame();
    harness.type_into_number("vec3 Position Y", "1");
    // The checks below read GlobalTransform, which is derived from the local transforms, so it has
    // to be brought up to date after the edit.
    zuv_scene::propagate_transforms(world());
    const auto at = [&](Entity e) {
        // The fourth column of an entity's world matrix is its position in the world, which lets
        // hand and arm be compared although one is the other's child.
        return zuv_base::column3(world().get<zuv_scene::GlobalTransform>(e)->matrix, 3);
    };
    // The field holds a position under the arm, which moves with the
    // drag: each frame that reports the edit pulls again, so the hand ends
    // up at or above the typed height.
    EXPECT_GE(at(hand).y, 1.0f - 1e-4f);
    EXPECT_NEAR(zuv_base::length(at(hand) - at(arm)), 1.0f, 1e-4f) << "the link keeps its length";
    // The arm's own translation has left its spawn value, which shows that the edit reached the
    // parent and did not just move the hand.
    EXPECT_NE(world().get<Transform>(arm)->translation, (zuv_base::Vec3{1, 0, 0}));

    // In Fit the volume is placed on its own.
    ui_state.rig.pose = false;
    // Copied at this point because the posed edit has already moved the arm; the spawn value would
    // be the wrong baseline for Fit.
    const zuv_base::Vec3 arm_before = world().get<Transform>(arm)->translation;
    harness.frame();
    harness.type_into_number("vec3 Position Y", "3");
    // Without the pull the parent stays put, so the typed number is stored exactly and can be
    // compared without a tolerance.
    EXPECT_EQ(world().get<Transform>(hand)->translation.y, 3.0f);
    EXPECT_EQ(world().get<Transform>(arm)->translation, arm_before);
}

TEST_F(InspectorTest, RotationIsTypedInDegreesAndOtherRowsLeaveItAlone) {
    const Entity e = select_new();
    harness.frame();
    harness.type_into_number("vec3 Rotation Y", "90");
    const zuv_base::Quat q = transform_of(world(), e).rotation;
    EXPECT_EQ(q.x, 0.0f);
    // A quaternion holds half the angle: 90 degrees typed gives the sine and cosine of 45 degrees,
    // which is 0.7853982 radians.
    EXPECT_FLOAT_EQ(q.y, std::sin(0.7853982f));
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_FLOAT_EQ(q.w, std::cos(0.7853982f));

    // A rotation no angles hold exactly survives a visit to its fields and
    // an edit of Scale, bit for bit.
    const zuv_base::Quat odd{0.1f, 0.2f, 0.3f, 0.927362f};
    // The squares of the parts add up to about 1, so this is a valid rotation. Turning it into
    // angles and back could change its last bits, which the exact comparisons below would catch.
    world().get_mut<Transform>(e)->rotation = odd;
    world().get_mut<Transform>(e)->translation = {1.5f, -2.25f, 3.0f};
    harness.frame();
    harness.click("vec3 Rotation X");
    harness.click("vec3 Rotation Z");
    // Extra frames with no typing give a focused field the chance to write back its rounded
    // angles, if it did so.
    harness.frames(2);
    EXPECT_EQ(transform_of(world(), e).rotation, odd);
    // Scale shares one component with rotation and translation, so the edit must carry the other
    // two through untouched.
    harness.type_into_number("vec3 Scale X", "2");
    const Transform t = transform_of(world(), e);
    EXPECT_EQ(t.scale, (zuv_base::Vec3{2, 1, 1}));
    EXPECT_EQ(t.rotation, odd);
    EXPECT_EQ(t.translation, (zuv_base::Vec3{1.5f, -2.25f, 3.0f}));
}

TEST_F(InspectorTest, TheCameraTypeSwitchWritesTheNewKindsDefaults) {
    const Entity e = select_new();
    close_section("transform");
    gs::Camera camera;
    // Set apart from the 50 that a switch to perspective writes, so the later check can tell fresh
    // defaults from a remembered value. std::get throws if a default camera is not perspective.
    std::get<gs::PerspectiveProjection>(camera.projection.value).fov_y = 70;
    world().insert(e, camera);
    harness.frame();
    harness.click("choice camera_type 2D / Ortho");
    EXPECT_EQ(world().get<gs::Camera>(e)->projection.value,
              (gs::Projection{gs::OrthographicProjection{10, -100, 100}}.value));
    // The rows are chosen while drawing, so the new kind's fields and marks appear only with the
    // frame after the switch.
    harness.frame();
    EXPECT_TRUE(harness.has_mark("camera_height"));
    EXPECT_FALSE(harness.has_mark("camera_fov"));
    // Comparing the value would not reveal a rewrite of equal data, so the write counter is used
    // to show that choosing the current kind leaves the component alone.
    const std::uint64_t writes = world().writes<gs::Camera>();
    harness.click("choice camera_type 2D / Ortho");
    EXPECT_EQ(world().writes<gs::Camera>(), writes) << "the current kind changes nothing";
    harness.click("choice camera_type Perspective");
    // Going to orthographic and back does not restore the earlier 70 degrees: each switch starts
    // from the new kind's defaults, here a field of view of 50.
    EXPECT_EQ(world().get<gs::Camera>(e)->projection.value,
              (gs::Projection{gs::PerspectiveProjection{50, 0.05f, 500}}.value));
    harness.frame();
    // Typed numbers are held to the field's range: 200 is cut to 120, and a near plane of 0 is
    // raised to 0.001.
    harness.type_into_number("camera_fov", "200");
    EXPECT_EQ(
        std::get<gs::PerspectiveProjection>(world().get<gs::Camera>(e)->projection.value).fov_y,
        120.0f);
    harness.type_into_number("camera_near", "0");
    EXPECT_EQ(
        std::get<gs::PerspectiveProjection>(world().get<gs::Camera>(e)->projection.value).near,
        0.001f);
}

TEST_F(InspectorTest, TheInterfaceAssetAttachesAndDetaches) {
    const Entity e = select_new();
    close_section("transform");
    close_section("camera");
    // Two interface files and one image: the list has to filter the assets by kind, so sky.png
    // must not be offered.
    state.assets = {"hud.xui", "menu.xui", "sky.png"};
    world().insert(e, gs::Camera{});
    // The first frame draws the closed box so that it can be clicked, and the second draws the
    // opened list, whose entries have no marks before that.
    const auto choose = [&](std::string_view label) {
        harness.frame();
        harness.click("combo camera_interface_asset");
        harness.frame();
        EXPECT_FALSE(harness.has_mark("choice camera_interface_asset sky.png"));
        harness.click("choice camera_interface_asset " + std::string(label));
    };
    choose("menu.xui");
    ASSERT_TRUE(world().has<gs::InterfaceAttachment>(e));
    EXPECT_EQ(world().get<gs::InterfaceAttachment>(e)->asset, "menu.xui");
    // None removes the attachment component itself instead of storing an empty asset name, and
    // leaves the camera in place.
    choose("None");
    EXPECT_FALSE(world().has<gs::InterfaceAttachment>(e));
    EXPECT_TRUE(world().has<gs::Camera>(e));
}

// However narrow the Inspector, the interface's Asset box and the hint
// under it end inside the panel: the hint wraps rather than running on.
TEST_F(InspectorTest, TheInterfaceRowsEndInsideANarrowPanel) {
    const Entity e = select_new();
    close_section("transform");
    close_section("camera");
    state.assets = {"interfaces/hud.xui"};
    world().insert(e, gs::Camera{});
    world().insert(e, gs::InterfaceAttachment{"interfaces/hud.xui"});
    // The narrowest width forces wrapping most strongly; the wider ones check that the same limit
    // holds when there is room to spare.
    for (const float width : {200.0f, 260.0f, 320.0f, 480.0f}) {
        SCOPED_TRACE(width);
        // The closure refers to this pass's width, so it is set again in each pass and its frames
        // are run before the pass ends.
        draw = [&](zuv_ui::Ui& ui) {
            ui.child("narrow", {width, 700}, false,
                     [&](zuv_ui::Ui& ui) { panel.draw(state, ui_state, ui); });
            // Marked right after the child area is drawn, so that the name stands for the child's
            // rectangle, whose right edge is the limit for the rows.
            ui.mark("narrow");
        };
        harness.frames(2);
        const float right = harness.rect_of("narrow").max.x;
        EXPECT_LE(harness.rect_of("combo camera_interface_asset").max.x, right);
        const zuv_ui::Rect hint = harness.rect_of("camera_interface_hint");
        EXPECT_LE(hint.max.x, right);
        // A hint that was drawn empty would also end inside the panel, so its width must be above
        // zero.
        EXPECT_GT(hint.width(), 0.0f);
    }
}

TEST_F(InspectorTest, LightRowsFollowTheKind) {
    // For each kind, whether the range, cone and "Cast shadows" rows are expected. In this table
    // only a spot light has all three.
    struct Case {
        gs::LightKind kind;
        bool range, cone, cast;
    };
    const Entity e = select_new();
    close_section("transform");
    world().insert(e, gs::Light{});
    for (const Case c : {Case{gs::LightKind::Directional, false, false, true},
                         Case{gs::LightKind::Point, true, false, false},
                         Case{gs::LightKind::Spot, true, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The kind is changed on the same light, not on a new one, so a row left over from the
        // previous kind would show up as a failure.
        world().get_mut<gs::Light>(e)->kind = c.kind;
        harness.frame();
        EXPECT_EQ(harness.has_mark("light_range"), c.range);
        EXPECT_EQ(harness.has_mark("light_cone"), c.cone);
        EXPECT_EQ(harness.has_mark("light_cast_shadows"), c.cast);
    }
    // The loop ends on the spot light, whose bias row is used here. Zero is below the field's
    // range and is stored as 0.001.
    harness.type_into_number("light_shadow_bias", "0");
    EXPECT_EQ(world().get<gs::Light>(e)->shadow_bias, 0.001f);

    // Switching spot to point hides the cone, keeping its value.
    harness.click("combo light_kind");
    harness.frame();
    harness.click("choice light_kind Point (Orb)");
    EXPECT_EQ(world().get<gs::Light>(e)->kind, gs::LightKind::Point);
    // 45 is the default cone, never edited in this test. Hiding the row must not reset it, so a
    // switch back to spot would find it unchanged.
    EXPECT_EQ(world().get<gs::Light>(e)->cone_angle, 45.0f);
}

// The light's rows share two columns, whether captioned (Color,
// Intensity) or plainly labelled beside a field: each label starts at the
// body's left edge, where the kind choice does, and each field where
// Color's button does.
TEST_F(InspectorTest, TheLightsLabelsAndFieldsShareTheirColumns) {
    const Entity e = select_new();
    close_section("transform");
    gs::Light spot;
    // Spot is the kind that shows both Range and Cone, so every field in the table below has a
    // rectangle to measure.
    spot.kind = gs::LightKind::Spot;
    world().insert(e, spot);
    harness.frames(2);
    // Two rows serve as rulers: the kind choice gives the left edge of the labels and Color's
    // button the left edge of the fields. The rest are measured against them.
    const float left = harness.rect_of("combo light_kind").min.x;
    const float fields = harness.rect_of("color_row Color").min.x;
    EXPECT_GT(fields, left + 62.0f) << "the column holds the longest label";
    // Each pair is a label's mark and its field's mark. Intensity has an empty label, so only its
    // field's column is checked.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"", "light_intensity"},
        {"light_label Range", "light_range"},
        {"light_label Cone", "light_cone"},
        {"light_label Shadow bias", "light_shadow_bias"},
        {"light_label Shadow strength", "light_shadow_strength"},
    };
    for (const auto& [label, field] : rows) {
        SCOPED_TRACE(field);
        if (!label.empty()) {
            EXPECT_NEAR(harness.rect_of(label).min.x, left, 0.5f);
            EXPECT_LT(harness.rect_of(label).max.x, fields) << "the label ends before its field";
        }
        EXPECT_NEAR(harness.rect_of(field).min.x, fields, 0.5f);
    }
}

// Which rows the light's shadow block shows, by its technique, the scene's
// and the light's own "Cast shadows".
TEST_F(InspectorTest, TheShadowBlockShowsTheRowsItsTechniqueAllows) {
    using gs::ShadowTechnique;
    using gs::shadow::SceneShadowTechnique;
    // The first three members are the input and the last three the rows expected for it. The scene
    // note appears exactly for lights that inherit. Volume rows need the Volume technique, the
    // light's own or the scene's, together with cast_shadows.
    struct Case {
        ShadowTechnique light;
        SceneShadowTechnique scene;
        bool cast_shadows;
        bool scene_note, cast_row, volume_rows;
    };
    // In this table the cast row appears when cast_shadows is off, with one exception: a light
    // that inherits from a PerLight scene. It also appears with cast_shadows on when the inherited
    // technique is Disabled.
    const Case cases[] = {
        {ShadowTechnique::Disabled, SceneShadowTechnique::Volume, true, false, false, false},
        {ShadowTechnique::ShadowMap, SceneShadowTechnique::PerLight, true, false, false, false},
        {ShadowTechnique::ShadowMap, SceneShadowTechnique::PerLight, false, false, true, false},
        {ShadowTechnique::Volume, SceneShadowTechnique::PerLight, true, false, false, true},
        {ShadowTechnique::Volume, SceneShadowTechnique::PerLight, false, false, true, false},
        {ShadowTechnique::Inherit, SceneShadowTechnique::PerLight, false, true, false, false},
        {ShadowTechnique::Inherit, SceneShadowTechnique::Disabled, true, true, true, false},
        {ShadowTechnique::Inherit, SceneShadowTechnique::ShadowMap, true, true, false, false},
        {ShadowTechnique::Inherit, SceneShadowTechnique::Volume, true, true, false, true},
        {ShadowTechnique::Inherit, SceneShadowTechnique::Volume, false, true, true, false},
        {ShadowTechnique::Inherit, SceneShadowTechnique::RayTraced, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(inspector::light_technique_name(c.light)) + " / " +
                     std::string(inspector::scene_technique_name(c.scene)));
        gs::Light light;
        light.kind = gs::LightKind::Point;
        light.cast_shadows = c.cast_shadows;
        light.shadow.technique = c.light;
        gs::shadow::ShadowSettings scene;
        scene.technique = c.scene;
        // Each case gets its own harness, light and scene, so nothing from an earlier case, such
        // as an open control or a mark, can affect the next.
        zuv_ui::testing::UiHarness h([&](zuv_ui::Ui& ui) {
            ui.window("w", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{600, 700}},
                      [&](zuv_ui::Ui& ui) { inspector::light_shadow_block(ui, light, scene); });
        });
        h.frame();
        EXPECT_EQ(h.has_mark("shadow_scene_default"), c.scene_note);
        EXPECT_EQ(h.has_mark("shadow_block_cast"), c.cast_row);
        EXPECT_EQ(h.has_mark("shadow_volume_bias"), c.volume_rows);
    }
}

TEST_F(InspectorTest, TheSoftShadowSizeAndSamplesShowWhenSoft) {
    gs::Light light;
    // Makes the volume rows appear, since the bias field typed into below is among them. It also
    // relies on a default light casting shadows.
    light.shadow.technique = gs::ShadowTechnique::Volume;
    gs::shadow::ShadowSettings scene;
    zuv_ui::testing::UiHarness h([&](zuv_ui::Ui& ui) {
        // The block is drawn on a plain local light, without a world or an Inspector, and edits
        // that light in place. That is why the checks read the struct directly.
        ui.window("w", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{1200, 700}},
                  [&](zuv_ui::Ui& ui) { inspector::light_shadow_block(ui, light, scene); });
    });
    h.frame();
    EXPECT_FALSE(h.has_mark("shadow_soft_size"));
    h.click("shadow_soft");
    EXPECT_TRUE(light.shadow.soft.enabled);
    // The click has already set the flag, but the size row exists only once a frame has been drawn
    // with it on.
    h.frame();
    EXPECT_TRUE(h.has_mark("shadow_soft_size"));
    // Twelve samples are cut to the maximum of 8, and a bias of 1.5 below to 1.
    h.type_into_number("shadow_soft_samples", "12");
    EXPECT_EQ(light.shadow.soft.samples, 8u);
    h.type_into_number("shadow_volume_bias", "1.5");
    EXPECT_EQ(light.shadow.volume_bias, 1.0f);
    // Layer numbers start at 1, so layer 2 is bit 1: clearing it takes 0xFFFF to 0xFFFD. The
    // caster mask must not change, as the two rows edit separate masks.
    h.click("layer light_receiver_layers 2");
    EXPECT_EQ(light.shadow.receiver_layers, 0xFFFDu);
    EXPECT_EQ(light.shadow.caster_layers, 0xFFFFu);
}

TEST(LayerButtons, FlipOneBitEachAndNeverTheHighOnes) {
    std::uint32_t mask = 1;
    zuv_ui::testing::UiHarness h([&](zuv_ui::Ui& ui) {
        ui.window("w", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{140, 200}},
                  [&](zuv_ui::Ui& ui) { widgets::layer_row(ui, "object_layers", mask); });
    });
    h.frame();
    // Layer 3 is bit 2, so 1 becomes 1 + 4 = 5. Clicking layer 1 then clears bit 0 and leaves 4.
    h.click("layer object_layers 3");
    EXPECT_EQ(mask, 5u);
    h.click("layer object_layers 1");
    EXPECT_EQ(mask, 4u);
    // Bit 20 lies within the upper half, so the mask starts as 0xFFFF0000. Layer 16 is flipped
    // twice and cancels out, layer 2 once, which leaves 0xFFFF0002: the sixteen high bits have no
    // button and must survive.
    mask = 1u << 20 | 0xFFFF0000u;
    for (int n : {16, 2, 16}) h.click("layer object_layers " + std::to_string(n));
    EXPECT_EQ(mask, 0xFFFF0002u);
    EXPECT_GT(h.rect_of("layer object_layers 16").min.y, h.rect_of("layer object_layers 1").min.y)
        << "a narrow row wraps";
}

// Every layer number is a cell a pointer can hit: at least 14 points each
// way, apart from its neighbours, and a click anywhere near its middle
// flips its own bit only.
TEST(LayerButtons, EachNumberIsACellAPointerCanHit) {
    std::uint32_t mask = 0;
    zuv_ui::testing::UiHarness h([&](zuv_ui::Ui& ui) {
        ui.window("w", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{220, 200}},
                  [&](zuv_ui::Ui& ui) { widgets::layer_row(ui, "object_layers", mask); });
    });
    h.frame();
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        const zuv_ui::Rect cell = h.rect_of("layer object_layers " + std::to_string(n));
        EXPECT_GE(cell.width(), 14.0f);
        EXPECT_GE(cell.height(), 14.0f);
        if (n > 1) {
            const zuv_ui::Rect before = h.rect_of("layer object_layers " + std::to_string(n - 1));
            // The gap is measured only between cells on the same line; after a wrap the next cell
            // starts again at the left, and comparing x would mean nothing.
            if (before.min.y == cell.min.y) {
                EXPECT_GE(cell.min.x, before.max.x + 1.0f);
            }
        }
        // Cleared before each click so that the comparison shows exactly which bits this one click
        // set.
        mask = 0;
        // Aims off centre, at 80 percent of the width, so a cell whose clickable part is only its
        // middle would fail.
        h.click_at({cell.min.x + cell.width() * 0.8f, cell.center().y});
        EXPECT_EQ(mask, 1u << (n - 1));
    }
}

TEST_F(InspectorTest, AShadowLayerClickGivesAModelItsOwnCaster) {
    const Entity e = select_new();
    close_section("transform");
    close_section("model");
    gs::Model model;
    // Any opacity under 1 makes the model transparent, which brings up the note looked for below.
    // It goes away again when w returns to 1.
    model.color.w = 0.5f;
    world().insert(e, model);
    harness.frame();
    EXPECT_TRUE(harness.has_mark("shadow_caster_transparent"));
    // Drawing the section must not create the component. The rows show default values until the
    // first edit stores them.
    EXPECT_FALSE(world().has<gs::shadow::ShadowCaster>(e));
    harness.click("layer object_layers 3");
    ASSERT_TRUE(world().has<gs::shadow::ShadowCaster>(e));
    // The new caster starts from the defaults, both flags on and layer 1 only, and then takes the
    // click: 1 + 4 = 5.
    EXPECT_EQ(*world().get<gs::shadow::ShadowCaster>(e), (gs::shadow::ShadowCaster{true, true, 5}));
    // The second edit has to change the stored caster, not start again from defaults: the layers
    // stay at 5 while the first flag turns off.
    harness.click("shadow_caster_cast");
    EXPECT_EQ(*world().get<gs::shadow::ShadowCaster>(e),
              (gs::shadow::ShadowCaster{false, true, 5}));
    world().get_mut<gs::Model>(e)->color.w = 1.0f;
    harness.frame();
    EXPECT_FALSE(harness.has_mark("shadow_caster_transparent"));
}

// A layer field in a narrow Inspector wraps its toggles onto further
// lines rather than widening the panel; a wide one keeps them on one.
TEST_F(InspectorTest, LayerRowsWrapInANarrowPanel) {
    const Entity e = select_new();
    close_section("transform");
    close_section("model");
    world().insert(e, gs::Model{});
    world().insert(e, gs::shadow::ShadowCaster{});
    // Held by reference in the closure below, so assigning a new width later resizes the panel
    // without setting draw again.
    float width = 220.0f;
    // The fixture's window holds the panel in an area `width` wide.
    draw = [&](zuv_ui::Ui& ui) {
        ui.child("narrow", {width, 700}, false,
                 [&](zuv_ui::Ui& ui) { panel.draw(state, ui_state, ui); });
        ui.mark("narrow");
    };
    harness.frames(2);
    EXPECT_GT(harness.rect_of("layer object_layers 16").min.y,
              harness.rect_of("layer object_layers 1").min.y);
    // Wrapping alone is not enough: each of the sixteen cells must also end inside the panel's
    // right edge.
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        EXPECT_LE(harness.rect_of("layer object_layers " + std::to_string(n)).max.x,
                  harness.rect_of("narrow").max.x);
    }
    width = 1280.0f;
    harness.frames(2);
    EXPECT_EQ(harness.rect_of("layer object_layers 16").min.y,
              harness.rect_of("layer object_layers 1").min.y);
}

TEST(BudgetMegabytes, SixteenByteVerticesRoundedToWholeMegabytes) {
    // 4194304 vertices at 16 bytes are 67108864 bytes, exactly 64 MB of 1048576 bytes. The next
    // count comes to about 64.09 MB and still shows as 64.
    EXPECT_EQ(inspector::budget_megabytes(4194304), 64);
    EXPECT_EQ(inspector::budget_megabytes(4200000), 64);
    EXPECT_EQ(inspector::budget_megabytes(100000), 2);
    EXPECT_EQ(inspector::budget_megabytes(98304), 2) << "1.5 MB rounds away from zero";
}

TEST_F(InspectorTest, TheBudgetIsStoredOnlyWhenItsSliderMoves) {
    const Entity e = select_new();
    close_section("transform");
    world().insert(e, gs::shadow::ShadowSettings{});
    harness.frame();
    harness.type_into_number("shadow_budget", "65");
    // One megabyte holds 65536 vertices of 16 bytes, so 65 MB is stored as 65 * 65536 = 4259840.
    EXPECT_EQ(world().get<gs::shadow::ShadowSettings>(e)->vertex_budget, 4259840u);

    // This count shows as 64 MB, which would be 4194304 vertices if written back. Drawing alone
    // must keep the exact number, or opening the Inspector would alter the scene.
    world().get_mut<gs::shadow::ShadowSettings>(e)->vertex_budget = 4200000;
    harness.frames(2);
    EXPECT_EQ(world().get<gs::shadow::ShadowSettings>(e)->vertex_budget, 4200000u);
    // 2 MB is below the slider's range: pulled up to 4 MB when drawn.
    world().get_mut<gs::shadow::ShadowSettings>(e)->vertex_budget = 100000;
    harness.frame();
    // The lower limit of 4 MB is 4 * 65536 = 262144 vertices. Unlike rounding, a value outside the
    // range is corrected by drawing alone.
    EXPECT_EQ(world().get<gs::shadow::ShadowSettings>(e)->vertex_budget, 262144u);

    // The caster budget has a floor of 1 and the number of volume lights a ceiling of 4, so 0 and
    // 5 each move to the nearest limit.
    harness.type_into_number("shadow_casters", "0");
    EXPECT_EQ(world().get<gs::shadow::ShadowSettings>(e)->caster_budget, 1u);
    harness.type_into_number("shadow_lights", "5");
    EXPECT_EQ(world().get<gs::shadow::ShadowSettings>(e)->max_volume_lights, 4u);
}

TEST(MeshPicker, ShowsTheModelFilesNameElseTheShapes) {
    gs::Model model;
    model.mesh = gs::BuiltinMesh::Torus;
    EXPECT_EQ(inspector::mesh_closed_text(model), "Torus");
    // The shape is still Torus at this point, so a file, when set, takes precedence. Only the part
    // after the last slash is shown, and a name without a slash is shown whole.
    model.mesh_asset = "models/ship.zmodel";
    EXPECT_EQ(inspector::mesh_closed_text(model), "ship.zmodel");
    model.mesh_asset = "ship.obj";
    EXPECT_EQ(inspector::mesh_closed_text(model), "ship.obj");
}

TEST_F(InspectorTest, TheMeshListForgetsTheClipOnlyForAnotherMesh) {
    const Entity e = select_new();
    close_section("transform");
    state.assets = {"models/ship.zmodel", "models/rock.obj"};
    gs::Model model;
    model.mesh_asset = "models/ship.zmodel";
    model.animation = "Walk";
    world().insert(e, model);
    const auto choose = [&](std::string_view label) {
        harness.frame();
        harness.click("combo model_mesh");
        harness.frame();
        harness.click("choice model_mesh " + std::string(label));
    };
    // Picks the file the model already uses. The clip belongs to that file, so it has to survive a
    // choice that changes nothing.
    choose("ship.zmodel");
    EXPECT_EQ(world().get<gs::Model>(e)->animation, "Walk") << "the same file keeps its clip";
    choose("rock.obj");
    // The list shows the bare file name, while the component stores the full asset path.
    EXPECT_EQ(world().get<gs::Model>(e)->mesh_asset, "models/rock.obj");
    EXPECT_EQ(world().get<gs::Model>(e)->animation, "");
    // The previous choice emptied the clip, so a new one is set; otherwise the check after Sphere
    // would pass without anything being cleared.
    world().get_mut<gs::Model>(e)->animation = "Idle";
    choose("Sphere");
    EXPECT_EQ(world().get<gs::Model>(e)->mesh, gs::BuiltinMesh::Sphere);
    // A built-in shape must also clear the file, because a file that stayed set would take
    // precedence over the shape.
    EXPECT_EQ(world().get<gs::Model>(e)->mesh_asset, "");
    EXPECT_EQ(world().get<gs::Model>(e)->animation, "");
}

TEST_F(InspectorTest, ClipRowsShowOnlyForAModelFolderWithClips) {
    open_project();
    // Builds a manifest around the given clip list. It has two frames, so a clip's first plus
    // count may reach at most 2, as the clips below do.
    const auto manifest = [](std::string_view clips) {
        return std::string(
                   R"({"materials": [{"color": [1, 1, 1, 1], "roughness": 0.5, )"
                   R"("metallic": 0, "emission": [0, 0, 0]}], "frames": [["f0.mesh"], ["f1.mesh"]], )"
                   R"("clips": )") +
               std::string(clips) + R"(, "bounds": [[0, 0, 0], [1, 1, 1]]})";
    };
    write("models/walker.zmodel",
          manifest(R"([{"name": "Walk", "fps": 12, "first": 0, "count": 1},)"
                   R"( {"name": "Run", "fps": 12, "first": 1, "count": 1}])"));
    // The extension is in mixed case on purpose of the check: rows must appear for it too, so the
    // match cannot depend on case.
    write("models/Loud.ZModel",
          manifest(R"([{"name": "Shout", "fps": 1, "first": 0, "count": 2}])"));
    write("models/statue.zmodel", manifest("[]"));
    write("models/crate.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const Entity e = select_new();
    close_section("transform");
    gs::Model model;
    // The clip list is hidden while animation is off, as the end of the test shows, so it has to
    // be on for the table to depend on the file alone.
    model.animation_enabled = true;
    world().insert(e, model);
    struct Case {
        std::string_view mesh_asset;
        bool rows;
    };
    // Three ways to have no clips: an empty list, a format without any, and a file that was not
    // written. The last must simply show no rows.
    for (const Case c : {Case{"models/walker.zmodel", true}, Case{"models/Loud.ZModel", true},
                         Case{"models/statue.zmodel", false}, Case{"models/crate.obj", false},
                         Case{"models/missing.zmodel", false}}) {
        SCOPED_TRACE(c.mesh_asset);
        world().get_mut<gs::Model>(e)->mesh_asset = c.mesh_asset;
        harness.frame();
        EXPECT_EQ(harness.has_mark("model_animate"), c.rows);
        EXPECT_EQ(harness.has_mark("combo model_clip"), c.rows);
    }
    world().get_mut<gs::Model>(e)->mesh_asset = "models/walker.zmodel";
    harness.frame();
    // Taken after the asset was changed and drawn, so that only opening the list lies between the
    // two readings.
    const std::uint64_t writes = world().writes<gs::Model>();
    harness.click("combo model_clip");
    harness.frame();
    EXPECT_EQ(world().writes<gs::Model>(), writes) << "the first clip is shown, not stored";
    harness.click("choice model_clip Run");
    EXPECT_EQ(world().get<gs::Model>(e)->animation, "Run");
    // The speed field stops at 10, so 25 is stored as 10.
    harness.type_into_number("model_speed", "25");
    EXPECT_EQ(world().get<gs::Model>(e)->animation_speed, 10.0f);
    harness.click("model_animate");
    EXPECT_FALSE(world().get<gs::Model>(e)->animation_enabled);
    harness.frame();
    EXPECT_FALSE(harness.has_mark("combo model_clip"));
}

TEST_F(InspectorTest, SpriteFlagsWriteOnceAndSizesTakeAnyValue) {
    const Entity e = select_new();
    close_section("transform");
    world().insert(e, gs::Sprite{});
    harness.frame();
    // The baseline for counting: the click may add one write, and the idle frames after it none,
    // as a row that wrote on each draw would.
    const std::uint64_t writes = world().writes<gs::Sprite>();
    harness.click("sprite_flip_x");
    EXPECT_EQ(world().writes<gs::Sprite>(), writes + 1);
    harness.frames(3);
    EXPECT_EQ(world().writes<gs::Sprite>(), writes + 1);
    // Comparing against a default sprite with only this flag changed also shows that no other
    // member was touched.
    gs::Sprite flipped;
    flipped.flip_x = true;
    EXPECT_EQ(*world().get<gs::Sprite>(e), flipped);
    // Sizes have no lower limit, unlike the ranged fields of the other sections: -2 is stored as
    // typed, and the width keeps its default of 1.
    harness.type_into_number("sprite_h", "-2");
    EXPECT_EQ(world().get<gs::Sprite>(e)->size, (zuv_base::Vec2{1, -2}));
}

}  // namespace
}  // namespace zuv_editor
