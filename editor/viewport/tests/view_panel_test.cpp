// The view panel in the whole main window under the headless harness: the
// toolbar and its keys, the game's keyboard focus, dropped sounds,
// click-to-place, the pointer's zoom and selection, and the gizmo marks.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_editor_shell/main_window.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_viewport/view_panel.hpp"
#include "zuv_editor_viewport/view_toolbar.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/events.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {
namespace {

using zuv_base::Vec3;

// Runs the view panel inside the real main window. A test drives the pointer and keys through the
// harness, lets frames pass, then reads state, ui_state or the marks the last frame left. Handlers
// set on links during a test reach the panel, since it was given the address of links and not a
// copy.
class ViewPanelTest : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Without a project the welcome window lies over everything.
        open_project();
        // Goes in first, because panel() takes the front panel to be a ViewPanel without checking
        // it.
        panels.push_back(std::make_unique<ViewPanel>(&links));
        assign_panels(window, panels);
        // Lets the window lay itself out, since centre() and the clicks rely on main_view_rect and
        // on marks from a drawn frame.
        harness.frames(2);
    }
    void draw_frame(zuv_ui::Ui& ui) override { draw_main_window(ui, state, ui_state, window); }

    zuv_ui::Vec2 centre() const { return ui_state.main_view_rect.center(); }
    Vec3 position_of(Entity e) const {
        return state.app.world.get<zuv_scene::Transform>(e)->translation;
    }
    // The cast is unchecked: it holds as long as SetUp puts the ViewPanel at the front.
    const ViewPanel& panel() const { return static_cast<const ViewPanel&>(*panels.front()); }

    // Declared before window, which is constructed from it; members are initialised in the order
    // they are declared.
    AreaLinks links;
    MainWindow window{links};
    std::vector<std::unique_ptr<Panel>> panels;
};

TEST_F(ViewPanelTest, TheRigToggleShowsForAModelOrARigOnly) {
    zuv_ecs::World& world = state.app.world;
    const Entity plain = zuv_scene::spawn_named(world, "Plain", {});
    const Entity model = zuv_scene::spawn_named(world, "Model", {});
    world.insert(model, zuv_gamesys::Model{});
    const Entity rigged = zuv_scene::spawn_named(world, "Rigged", {});
    world.insert(rigged, zuv_gamesys::Model{});
    world.insert(rigged, zuv_gamesys::rig::Rig{});
    // A rig volume is an entity of its own beneath the rigged model. It carries neither a Model
    // nor a Rig, yet selecting it must show the toggle as well.
    const Entity volume = zuv_scene::spawn_named(world, "Hips", {});
    zuv_scene::set_parent(world, volume, rigged);
    world.insert(volume, zuv_gamesys::rig::RigVolume{});
    struct Case {
        std::optional<Entity> selection;
        bool shown;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{plain, false}, Case{model, true},
                          Case{rigged, true}, Case{volume, true}}) {
        state.selection = c.selection;
        harness.frames(2);
        EXPECT_EQ(harness.has_mark("toggle_rig"), c.shown);
    }
    // The volume from the last case is still selected and showed the toggle a moment ago, so
    // playing alone accounts for its absence.
    state.playing = true;
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("toggle_rig")) << "not while playing";
}

TEST_F(ViewPanelTest, ToolbarTogglesAndTheirKeysSwitchTheViewFlags) {
    harness.click("toggle_volumes");
    EXPECT_FALSE(state.preview_volumes);
    struct Case {
        std::string key;
        // Points at the live flag in state, so that the loop can read the same flag before and
        // after the key.
        bool* flag;
    };
    for (const Case& c : {Case{"1", &state.show_wireframe}, Case{"2", &state.show_lighting},
                          Case{"3", &state.show_grid}, Case{"4", &state.show_colliders},
                          Case{"6", &state.preview_volumes}}) {
        // The flags start with different values, so the test asks for a change and not for a given
        // value. preview_volumes, for one, was just switched off by the click and comes back on
        // here.
        const bool before = *c.flag;
        // The view's keys are tried with the pointer over the view, and it stays there for the
        // keys tapped after the loop.
        harness.move_to(centre());
        harness.tap_key(c.key);
        EXPECT_NE(*c.flag, before) << c.key;
    }
    // Canvas and rig modes exclude each other.
    harness.tap_key("5");
    EXPECT_TRUE(state.canvas_mode);
    // Set by hand so that entering rig mode below has a 2D camera to turn back to 3D.
    state.camera.mode_2d = true;
    harness.tap_key("9");
    EXPECT_FALSE(state.rig_mode) << "only with a model or a rig selected";
    const Entity model = zuv_scene::spawn_named(state.app.world, "Model", {});
    state.app.world.insert(model, zuv_gamesys::Model{});
    state.selection = model;
    harness.tap_key("9");
    EXPECT_TRUE(state.rig_mode);
    EXPECT_FALSE(state.canvas_mode);
    EXPECT_FALSE(state.camera.mode_2d) << "rig mode works in 3D";
    harness.tap_key("5");
    EXPECT_TRUE(state.canvas_mode);
    EXPECT_FALSE(state.rig_mode);
    // Called directly, the function must leave canvas mode just as the key 9 does; the tap on 5
    // above has put canvas mode on again.
    toggle_rig_mode(state);
    EXPECT_TRUE(state.rig_mode);
    EXPECT_FALSE(state.canvas_mode);
}

// The toggles that stand in a row: all that fit, else those that fit
// beside the menu button taking the rest.
TEST(ToggleRow, ShowsWhatFitsAndFoldsTheRest) {
    // With gaps of 4 the whole row takes 100 + 4 + 80 + 4 + 120 = 308. Beside the menu button of
    // 50, two toggles need 100 + 4 + 80 + 4 + 50 = 238 and one needs 100 + 4 + 50 = 154. Hence 307
    // shows two, 230 shows one and 120 shows none.
    const std::vector<float> widths{100, 80, 120};
    const struct {
        const char* rule;
        float room;
        std::size_t shown;
    } cases[] = {
        {"all fit exactly", 308, 3},
        {"the last does not: two beside the menu", 307, 2},
        {"the menu needs its room too", 230, 1},
        {"only the menu", 120, 0},
        {"not even the menu", 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(toggles_shown(widths, 4.0f, c.room, 50.0f), c.shown);
    }
    // An empty row shows nothing even without any room, and must not count the menu as a toggle.
    EXPECT_EQ(toggles_shown({}, 4.0f, 0.0f, 50.0f), 0u);
}

// In a narrow main view the toolbar stays inside it: what does not fit is
// in the "More" menu, whose toggles switch their flags as the row's do.
TEST_F(ViewPanelTest, ANarrowViewFoldsTheToolbarIntoAMenu) {
    // Narrow enough that the row no longer fits; the later width of 1920 has room for the whole
    // row again.
    harness.resize({900, 720});
    harness.frames(3);
    const zuv_ui::Rect view = ui_state.main_view_rect;
    ASSERT_TRUE(harness.has_mark("view_toggles_more"));
    const zuv_ui::Rect more = harness.rect_of("view_toggles_more");
    EXPECT_GE(more.min.x, view.min.x);
    EXPECT_LE(more.max.x, view.max.x) << "the row ends inside the view";
    // A mark exists for what was drawn, so a folded toggle has none until the menu is open. That
    // is why the same name can be looked up again below.
    EXPECT_FALSE(harness.has_mark("toggle_volumes")) << "folded away";
    const bool volumes = state.preview_volumes;
    harness.click("view_toggles_more");
    harness.frames(2);  // the menu sized to its toggles
    ASSERT_TRUE(harness.has_mark("toggle_volumes")) << "in the menu";
    harness.click("toggle_volumes");
    EXPECT_NE(state.preview_volumes, volumes);
    harness.resize({1920, 720});
    harness.frames(3);
    EXPECT_FALSE(harness.has_mark("view_toggles_more")) << "a wide view shows the whole row";
    EXPECT_TRUE(harness.has_mark("toggle_volumes"));
}

TEST_F(ViewPanelTest, AClickWhilePlayingGivesTheGameTheKeyboardAndAPressElsewhereTakesIt) {
    // Spawning also selects the cube, which gives the click during play a selection it could
    // wrongly clear or change.
    const Entity cube = state.spawn_object(ObjectKind::Cube);
    state.start_play();
    // Cleared by hand, so that the click on the view is what sets it, whatever starting play did
    // to it.
    ui_state.game_keyboard_focus = false;
    harness.frame();
    harness.click_at(centre());
    EXPECT_TRUE(ui_state.game_keyboard_focus);
    EXPECT_EQ(state.selection, std::optional<Entity>(cube)) << "playing clicks never select";
    // A point close to the window's left edge, outside the main view.
    harness.click_at({5.0f, 300.0f});
    EXPECT_FALSE(ui_state.game_keyboard_focus);
    state.stop_play();
}

// The press that takes the game's keyboard away shortens the status bar's
// hint; the Console button beside it stays put, so that one click opens
// the Console.
TEST_F(ViewPanelTest, DuringPlayOneClickOnConsoleOpensIt) {
    state.start_play();
    ui_state.game_keyboard_focus = true;
    harness.frames(2);
    ASSERT_FALSE(state.console_view);
    // Measured while the game still has the keyboard, that is with the longer hint. If the button
    // moved between press and release, the release would miss it and the click would be lost.
    const zuv_ui::Rect button = harness.rect_of("console_toggle");
    harness.click("console_toggle");
    EXPECT_FALSE(ui_state.game_keyboard_focus) << "the press took the game's keyboard";
    EXPECT_TRUE(state.console_view) << "the first click opened the Console";
    EXPECT_EQ(harness.rect_of("console_toggle").min.x, button.min.x);
    state.stop_play();
}

// A secondary click in the Scene View opens the Add menu where it was
// made, the whole menu inside the window, also near its bottom edge.
TEST_F(ViewPanelTest, ASecondaryClickOpensTheAddMenuAtThePointer) {
    const zuv_ui::Rect view = ui_state.main_view_rect;
    // The second point lies 10 above the view's bottom edge, where a menu opening downwards would
    // run out of the window.
    for (const zuv_ui::Vec2 at : {centre(), zuv_ui::Vec2{view.center().x, view.max.y - 10.0f}}) {
        SCOPED_TRACE(fmt::format("at {} {}", at.x, at.y));
        harness.click_at(at, zuv_ui::PointerButton::secondary);
        harness.frames(2);
        ASSERT_TRUE(harness.has_mark("viewport_add_menu"));
        const zuv_ui::Rect menu = harness.rect_of("viewport_add_menu");
        // The left edge may lie up to 16 to either side of the pointer. Vertically the menu need
        // only reach to within 16 of it, which allows for a menu that opens upwards or is shifted.
        EXPECT_NEAR(menu.min.x, at.x, 16.0f) << "the menu's left edge is not at the pointer";
        // Below the pointer, above it, or moved up just enough to fit.
        EXPECT_LE(menu.min.y, at.y + 16.0f) << "the menu stands below the pointer";
        EXPECT_GE(menu.max.y, at.y - 16.0f) << "the menu stands above the pointer";
        EXPECT_GE(menu.min.y, 0.0f);
        EXPECT_LE(menu.max.y, 720.0f) << "the menu runs past the window's bottom";
        EXPECT_LE(menu.max.x, 1280.0f);
        // The key goes down and up in separate frames, and the menu must be gone before the next
        // point is tried, or its mark would still be the old menu's.
        harness.key("Escape", true);
        harness.frame();
        harness.key("Escape", false);
        harness.frames(2);
        ASSERT_FALSE(harness.has_mark("viewport_add_menu"));
    }
}

TEST_F(ViewPanelTest, ADroppedSoundLandsAtThePlacementPointUnderThePointer) {
    // Stands in for the import: it touches no file and only answers with the path inside the
    // project, here sounds/beat.wav. So the dropped path need not exist.
    links.import_dropped_file =
        [](EditorState&, const std::filesystem::path& file) -> zuv_base::Result<std::string> {
        return "sounds/" + file.filename().string();
    };
    const zuv_ui::Vec2 at{centre().x + 60.0f, centre().y + 40.0f};
    harness.move_to(at);
    harness.frame();
    // Worked out before the drop, from the camera and view rectangle of the moment, because the
    // drop itself creates and selects an object.
    const Vec3 expected = ViewPanel::placement_point(state.camera, ui_state.main_view_rect, at);
    harness.drop_file("/somewhere/beat.wav");
    harness.frame();
    ASSERT_TRUE(state.selection);
    ASSERT_TRUE(state.app.world.has<zuv_gamesys::audio::AudioSource>(*state.selection));
    const Vec3 p = position_of(*state.selection);
    EXPECT_NEAR(p.x, expected.x, 1e-4f);
    EXPECT_NEAR(p.y, expected.y, 1e-4f);
    EXPECT_NEAR(p.z, expected.z, 1e-4f);
}

TEST_F(ViewPanelTest, ClickToPlaceSpawnsEachKindUnderThePointerAsOneStep) {
    const zuv_ui::Vec2 at{centre().x - 30.0f, centre().y + 50.0f};
    // Goes through the kinds of the Add menu's order, so a kind added there is tested here too.
    // The view's rectangle and the camera are read anew each time round.
    for (ObjectKind kind : kAddObjectOrder) {
        ui_state.placing = kind;
        harness.move_to(at);
        harness.frame();
        EXPECT_TRUE(harness.has_mark("viewport_placement_ghost"));
        Vec3 expected = ViewPanel::placement_point(state.camera, ui_state.main_view_rect, at);
        // These two flat kinds stand half a unit lower than the point: with a placement point at y
        // = 0.5 they belong at y = 0.
        if (kind == ObjectKind::Plane || kind == ObjectKind::Terrain) expected.y -= 0.5f;
        const std::size_t steps = state.undo_stack.size();
        harness.click_at(at);
        // Closes the undo step by hand before the stack is counted; the spawn and its placement
        // must together make one entry.
        state.record_undo(true);
        EXPECT_FALSE(ui_state.placing) << object_kind_name(kind);
        ASSERT_TRUE(state.selection);
        const Vec3 p = position_of(*state.selection);
        EXPECT_NEAR(p.x, expected.x, 1e-3f) << object_kind_name(kind);
        EXPECT_NEAR(p.y, expected.y, 1e-3f) << object_kind_name(kind);
        EXPECT_NEAR(p.z, expected.z, 1e-3f) << object_kind_name(kind);
        EXPECT_EQ(state.undo_stack.size(), steps + 1) << object_kind_name(kind);
    }
    EXPECT_EQ(ViewPanel::placing_hint(ObjectKind::Camera2D),
              "Click to place Camera (2D) \u00b7 Esc cancels");
    // Escape leaves the mode, also with the pointer outside the view; a
    // secondary click places nothing.
    ui_state.placing = ObjectKind::Cube;
    // Counting entities catches an object placed by the secondary click even if it were not
    // selected. The mode itself must outlast that click.
    const std::uint64_t count = state.app.world.entity_count();
    harness.click_at(centre(), zuv_ui::PointerButton::secondary);
    EXPECT_EQ(state.app.world.entity_count(), count);
    EXPECT_TRUE(ui_state.placing);
    harness.move_to({5.0f, 300.0f});
    harness.tap_key("Escape");
    EXPECT_FALSE(ui_state.placing);
    // Play ends it too.
    ui_state.placing = ObjectKind::Cube;
    state.start_play();
    harness.frame();
    EXPECT_FALSE(ui_state.placing);
    state.stop_play();
}

TEST_F(ViewPanelTest, WheelZoomsAndClicksSelectOrClear) {
    const float before = state.camera.distance;
    harness.move_to(centre());
    harness.wheel({0.0f, 50.0f});
    harness.frame();
    // The wheel scales the distance instead of subtracting from it: this turn leaves about 0.887
    // of what it was, so a zoom near the target moves less than one far away.
    EXPECT_FLOAT_EQ(state.camera.distance, before * std::exp(-0.12f));

    // A cube far from the starter's objects, at the focus under the
    // view's centre.
    state.camera.jump_to({80.0f, 0.5f, 80.0f}, 6.0f, 10.0f);
    const Entity cube = state.spawn_object(ObjectKind::Cube);
    // Spawning selected the cube, so the selection is emptied to make the click do the selecting.
    state.selection.reset();
    harness.frame();
    harness.click_at(centre());
    EXPECT_EQ(state.selection, std::optional<Entity>(cube));
    // 40 in from the left and 90 up from the bottom of the view, clear of the cube at its centre,
    // so the click hits nothing and empties the selection.
    harness.click_at(
        {ui_state.main_view_rect.min.x + 40.0f, ui_state.main_view_rect.max.y - 90.0f});
    EXPECT_FALSE(state.selection);
}

TEST_F(ViewPanelTest, TheSelectedObjectsGizmoMarksItsHandlesAndDragsThem) {
    const Entity cube = state.spawn_object(ObjectKind::Cube);
    harness.frame();
    for (std::string_view mark : {"gizmo_x_base", "gizmo_y_base", "gizmo_z_base", "gizmo_x_tip",
                                  "gizmo_y_tip", "gizmo_z_tip"})
        EXPECT_TRUE(harness.has_mark(mark)) << mark;
    EXPECT_GT(panel().overlays().shapes().size(), 0u);
    // Dragging the X tip moves the cube along x only.
    const Vec3 before = position_of(cube);
    const zuv_ui::Vec2 tip = harness.rect_of("gizmo_x_tip").center();
    const zuv_ui::Vec2 base = harness.rect_of("gizmo_x_base").center();
    // Half the arm's length beyond the tip, measured on the screen. With the base at 100 and the
    // tip at 200, the drag starts at 160, on the arm, and ends at 250. Following the arm's own
    // direction keeps the test independent of how the camera looks at it.
    const zuv_ui::Vec2 along{tip.x + (tip.x - base.x) * 0.5f, tip.y + (tip.y - base.y) * 0.5f};
    harness.drag({base.x + (tip.x - base.x) * 0.6f, base.y + (tip.y - base.y) * 0.6f}, along);
    const Vec3 after = position_of(cube);
    // The arm's direction on the screen is not fixed here, so the test asks for a clear move along
    // x and leaves its sign open; y and z must stay put.
    EXPECT_GT(std::fabs(after.x - before.x), 0.1f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    EXPECT_NEAR(after.z, before.z, 1e-4f);
    EXPECT_EQ(state.selection, std::optional<Entity>(cube)) << "the release is no click";
}

}  // namespace
}  // namespace zuv_editor

namespace zuv_editor {
namespace {

// Debug lines are recognised among the overlay's shapes by their width of 1.5. The test needs that
// width to be used by no other line, which the count of zero before play confirms.
TEST_F(ViewPanelTest, DebugLinesShowWhilePlayingWithBothEndsInFront) {
    zuv_gamesys::DebugDraw debug;
    const Vec3 focus = state.camera.target;
    // A red of 2 and a blue of -1 lie outside 0 to 1 on purpose: they are clamped to 255 and 0,
    // and a green of 0.5 becomes 127.5, rounded to 128.
    debug.lines.push_back({focus, focus + Vec3{1.0f, 0.0f, 0.0f}, {2.0f, 0.5f, -1.0f}, 1e9});
    // The end is focus + 3 * (eye - focus), which lies behind the camera by twice its distance
    // from the focus. Such a point has no sensible place on the screen, so the line must be
    // dropped.
    debug.lines.push_back({focus, state.camera.eye() * 3.0f - focus * 2.0f, {1, 1, 1}, 1e9});
    // Copied before debug is moved into the world, since the same lines are put in a second time
    // after play starts.
    const std::vector<zuv_gamesys::DebugLine> kept = debug.lines;
    state.app.world.insert_resource(std::move(debug));
    harness.frame();
    const auto lines_of_width = [&](float width) {
        std::size_t n = 0;
        for (const OverlayShape& s : panel().overlays().shapes())
            n += s.kind == OverlayShape::Kind::Line && s.width == width ? 1 : 0;
        return n;
    };
    EXPECT_EQ(lines_of_width(1.5f), 0u) << "only while playing";
    state.start_play();
    // Play starts the game's frame anew: its lines are this run's.
    state.app.world.insert_resource(zuv_gamesys::DebugDraw{kept});
    harness.frame();
    ASSERT_EQ(lines_of_width(1.5f), 1u) << "the line through the eye is left out";
    for (const OverlayShape& s : panel().overlays().shapes()) {
        if (s.kind == OverlayShape::Kind::Line && s.width == 1.5f) {
            EXPECT_EQ(s.color, (zuv_ui::Color32{255, 128, 0, 255}));
        }
    }
    state.stop_play();
}

}  // namespace
}  // namespace zuv_editor

namespace zuv_editor {
namespace {

// A secondary drag starts on empty ground and ends on the selected cube's gizmo. The drag belongs
// to whatever it began on, so the camera turns while the cube keeps its place and stays selected.
TEST_F(ViewPanelTest, TheOrbitButtonTurnsTheCameraAndPassingOverTheGizmoNeverGrabsIt) {
    const Entity cube = state.spawn_object(ObjectKind::Cube);
    harness.frame();
    const Vec3 before = position_of(cube);
    const float yaw = state.camera.yaw;
    const float pitch = state.camera.pitch;
    // From empty space right across the gizmo's centre.
    const zuv_ui::Vec2 centre_dot = harness.rect_of("gizmo_x_base").center();
    // The five moves add 150 to x and take 20 from y, so the last one ends exactly on the gizmo's
    // centre, where a handle would be easiest to grab by mistake.
    const zuv_ui::Vec2 from{centre_dot.x - 150.0f, centre_dot.y + 20.0f};
    harness.move_to(from);
    harness.frame();
    // Pressed in a frame of its own before any movement, so the whole 150 by 20 counts as
    // dragging.
    harness.press(zuv_ui::PointerButton::secondary);
    harness.frame();
    for (int i = 1; i <= 5; ++i) {
        harness.move_to(
            {from.x + 30.0f * static_cast<float>(i), from.y - 4.0f * static_cast<float>(i)});
        harness.frame();
    }
    harness.release(zuv_ui::PointerButton::secondary);
    harness.frame();
    // The camera turns by 0.008 radians for each unit dragged: 150 to the right takes 1.2 from the
    // yaw. The 20 upwards change the pitch by 0.16, held within 1.54 either way, just short of
    // straight up or down.
    EXPECT_NEAR(state.camera.yaw, yaw - 150.0f * 0.008f, 1e-4f);
    EXPECT_NEAR(state.camera.pitch, std::clamp(pitch - 20.0f * 0.008f, -1.54f, 1.54f), 1e-4f);
    EXPECT_EQ(position_of(cube), before);
    EXPECT_EQ(state.selection, std::optional<Entity>(cube)) << "a drag is no click";
}

TEST(ViewDragNavigation, TheButtonsAndTheModifierChooseOrbitOrPan) {
    // The buttons are bound here by hand, so the table does not hang on the default controls. The
    // left button is a second way to pan.
    Gestures g;
    g.orbit = GestureButton::right;
    g.pan = GestureButton::middle;
    g.alternate_pan = GestureButton::left;
    // Held buttons are listed as left, middle, right, in the order the failure message below reads
    // them.
    constexpr std::array<bool, 3> kLeft{true, false, false}, kMiddle{false, true, false},
        kRight{false, false, true}, kMiddleRight{false, true, true}, kNone{};
    struct Case {
        std::array<bool, 3> held;
        bool modifier;
        bool canvas;
        bool two_d;
        ViewDrag drag;
    };
    constexpr auto orbit = ViewDrag::orbit, pan = ViewDrag::pan, none = ViewDrag::none;
    // The columns are the held buttons, the modifier, canvas rules, 2D, and the expected drag.
    // With the middle and right buttons both down, orbit wins over pan.
    for (const Case& c : {
             // The scene rules: the modifier makes the pan button orbit.
             Case{kRight, false, false, false, orbit},
             Case{kRight, true, false, false, orbit},
             Case{kMiddle, false, false, false, pan},
             Case{kMiddle, true, false, false, orbit},
             Case{kLeft, false, false, false, pan},
             Case{kLeft, true, false, false, pan},
             Case{kNone, true, false, false, none},
             Case{kMiddleRight, false, false, false, orbit},
             // The canvas rules: the modifier makes the orbit button pan.
             Case{kRight, false, true, false, orbit},
             Case{kRight, true, true, false, pan},
             Case{kMiddle, false, true, false, pan},
             Case{kMiddle, true, true, false, pan},
             Case{kLeft, false, true, false, pan},
             Case{kLeft, true, true, false, pan},
             Case{kNone, true, true, false, none},
             Case{kMiddleRight, false, true, false, orbit},
             // In 2D every orbit pans.
             Case{kRight, false, false, true, pan},
             Case{kMiddle, true, false, true, pan},
             Case{kRight, false, true, true, pan},
             Case{kRight, true, true, true, pan},
             Case{kNone, false, true, true, none},
         }) {
        // The 2D rule comes on top of the others: the middle button with the modifier orbits in
        // the scene, and with 2D set that orbit turns into a pan.
        EXPECT_EQ(ViewPanel::drag_navigation(g, c.held, c.modifier, c.canvas, c.two_d), c.drag)
            << "left " << c.held[0] << " middle " << c.held[1] << " right " << c.held[2]
            << " modifier " << c.modifier << " canvas " << c.canvas << " 2D " << c.two_d;
    }
}

TEST_F(ViewPanelTest, WhileDrawingAPathTheOrbitButtonWithTheModifierPans) {
    // Both halves of the gesture are fixed here, as the drag below presses the secondary button
    // with Alt held.
    state.controls.gestures.orbit = GestureButton::right;
    state.controls.gestures.alternate_orbit = GestureModifier::alt;
    state.selection = state.spawn_object(ObjectKind::Empty);
    // Performs the same drag, 80 to the right with Alt, under either set of rules, so that any
    // difference in the camera comes from canvas_mode alone. The modifier is down before the press
    // and let go after the release.
    const auto drag = [&](bool canvas) {
        state.canvas_mode = canvas;
        harness.frame();
        const zuv_ui::Vec2 from{centre().x - 120.0f, centre().y + 80.0f};
        harness.set_modifiers({.alt = true});
        harness.move_to(from);
        harness.frame();
        harness.press(zuv_ui::PointerButton::secondary);
        harness.frame();
        for (int i = 1; i <= 4; ++i) {
            harness.move_to({from.x + 20.0f * static_cast<float>(i), from.y});
            harness.frame();
        }
        harness.release(zuv_ui::PointerButton::secondary);
        harness.frame();
        harness.set_modifiers({});
        // The release over the view opens its add menu.
        harness.tap_key("Escape");
    };
    const float yaw = state.camera.yaw;
    const Vec3 target = state.camera.target;
    // The canvas drag goes first and must leave the yaw untouched; the yaw taken at the start is
    // then still a fair measure for the second drag.
    drag(true);
    EXPECT_EQ(state.camera.yaw, yaw) << "no orbit while drawing a path";
    EXPECT_NE(state.camera.target, target) << "a pan";
    drag(false);
    EXPECT_NE(state.camera.yaw, yaw) << "the scene rules orbit";
}

TEST_F(ViewPanelTest, TheViewAsksForAPictureOfItsSizeEveryFrameEachSideAtLeastOnePixel) {
    ViewPanel view;
    // Draws a lone panel in place of the main window, whose layout would otherwise set
    // main_view_rect itself and overwrite the rectangles of the cases.
    draw = [&](zuv_ui::Ui& ui) { view.show(ui, state, ui_state); };
    ui_state.view_pixels = {640, 480};  // an earlier frame's
    struct Case {
        zuv_ui::Rect rect;
        std::array<std::uint32_t, 2> pixels;
    };
    // A rectangle is given by its two corners. The first is 300 wide and 0.4 high, and that height
    // is lifted to 1; the second does the same for the width, and the third has no size at all. A
    // picture with a side of zero could not be rendered into.
    for (const Case& c :
         {Case{{{10, 10}, {310, 10.4f}}, {300, 1}}, Case{{{10, 10}, {10.2f, 210}}, {1, 200}},
          Case{{{10, 10}, {10, 10}}, {1, 1}}, Case{{{10, 10}, {410, 310}}, {400, 300}}}) {
        ui_state.main_view_rect = c.rect;
        harness.frame();
        EXPECT_EQ(ui_state.view_pixels, c.pixels) << c.rect.width() << " x " << c.rect.height();
    }
}

TEST_F(ViewPanelTest, WhilePlayingTheViewShowsAndDrawsTheOpenInterfaceOverItsPicture) {
    // Collects the rectangle and hover flag of every call to the play overlay, so an empty list
    // means that the view never asked for it.
    std::vector<std::pair<zuv_ui::Rect, bool>> overlays;
    links.interface_play_overlay = [&](zuv_ui::Ui&, EditorState&, UiState&, zuv_ui::Rect view,
                                       bool hovered) { overlays.emplace_back(view, hovered); };
    auto path = state.new_interface("hud");
    ASSERT_TRUE(path) << path.error().text();
    // Opening the document hands it the main view, so the scene's toolbar and its marks go away
    // until play starts.
    open_interface_document(state, ui_state, *path);
    ASSERT_TRUE(ui_state.interface_editor);
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("toggle_volumes")) << "the document has the main view";
    EXPECT_TRUE(overlays.empty());

    state.start_play();
    harness.frame();
    harness.move_to(centre());
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("toggle_volumes")) << "the game's view";
    // Checked before back() is read, which is undefined on an empty vector.
    ASSERT_FALSE(overlays.empty());
    EXPECT_EQ(overlays.back().first, ui_state.main_view_rect);
    EXPECT_TRUE(overlays.back().second) << "the pointer is over the view";
    EXPECT_GT(ui_state.view_pixels[0], 1u);

    // The Scene View keeps the document over it; Stop gives it the view back.
    harness.click("scene_view");
    // Leaving the game's view must not close the document: the two are kept separately, and the
    // document only waits for the view.
    EXPECT_FALSE(state.game_view_active);
    EXPECT_TRUE(ui_state.interface_editor);
    state.stop_play();
    // Drops the calls made during play, so the list stays empty only if the frames after Stop add
    // none.
    overlays.clear();
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("toggle_volumes"));
    EXPECT_TRUE(overlays.empty());
}

}  // namespace
}  // namespace zuv_editor
