/*
 * Draws the editor's main view each frame and turns pointer input over it into selection, camera
 * movement, tool strokes and object placement. A call to show publishes the view's size, draws the
 * picture and badge, and has track_buttons boil the frame's button events down to held, pressed,
 * released and travelled flags. Click-to-place reads those flags first, then pointer_input offers
 * them in turn to the move gizmo, the terrain brush, the canvas tool, navigation and selection,
 * and a step that uses the pointer blocks later ones. Shapes drawn over the picture collect in
 * overlays_, which is cleared at the start of show and painted once, after input. The camera inset
 * and the floating bars come last, and results for other parts of the editor go out through
 * UiState.
 */
#include "zuv_editor_viewport/view_panel.hpp"

#include "zuv_editor_viewport/terrain_tools.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "zuv_base/matrix.hpp"
#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/panel_pieces.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/viewport_menu.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_viewport/view_toolbar.hpp"
#include "zuv_gamesys/camera.hpp"
#include "zuv_gamesys/events.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_scene/transform.hpp"
#include "zuv_ui/fit_text.hpp"
#include "zuv_ui/input.hpp"

namespace zuv_editor {

using zuv_base::Vec3;
using zuv_ui::Color32;
using zuv_ui::Rect;
using zuv_ui::Vec2;

namespace {

// The asset browser's drag of a project file; the payload is its path.
constexpr zuv_ui::PayloadType<std::string> kAssetPayload{"asset"};
// A press and release this close together is a click, not a drag.
constexpr float kClickTravel = 4.0f;
// The most an object's name takes of the canvas tool's hint.
constexpr float kHintNameMost = 160.0f;

Color32 pick(Color32 light, Color32 dark) {
    return theme::is_light() ? light : dark;
}

Color32 view_background() {
    return pick({0xfa, 0xfa, 0xfc, 0xff}, {0x1b, 0x1a, 0x20, 0xff});
}
Color32 view_border() {
    return pick({0xdd, 0xd9, 0xe7, 0xff}, {0x37, 0x34, 0x3f, 0xff});
}
Color32 accent() {
    return pick({0x76, 0x51, 0xd5, 0xff}, {0x98, 0x75, 0xf5, 0xff});
}
// Follows the viewport's own background rather than the theme, since this text stands on the
// picture with no fill behind it. The two can differ, for instance a light picture inside a dark
// theme.
Color32 header_text() {
    return widgets::viewport_light_background() ? Color32{0x68, 0x64, 0x73, 0xff}
                                                : Color32{0xb5, 0xb1, 0xc0, 0xff};
}
// The view's name on its badge, whose fill follows the theme.
Color32 badge_text() {
    return pick({0x24, 0x21, 0x2d, 0xff}, {0xd4, 0xd0, 0xde, 0xff});
}
Color32 float_fill() {
    return pick({0xfc, 0xfc, 0xfd, 0xfa}, {0x27, 0x25, 0x2d, 0xf2});
}
Color32 placing_color() {
    return pick(zuv_ui::rgb(104, 66, 196), zuv_ui::rgb(170, 139, 255));
}
// Each channel is scaled by the same 0.24 that the alpha stands for (0x3d is 61, about 0.24 of
// 255), so the colour is premultiplied. The dark accent's red of 152 becomes 36. Change the factor
// and the alpha together, or the ghost turns too bright or too dull.
Color32 ghost_fill() {
    const Color32 a = accent();
    const auto s = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.24f)); };
    return {s(a.r), s(a.g), s(a.b), 0x3d};
}

// The button arrays held_, pressed_, released_, travelled_ and pressed_at_ are indexed by this
// value, that is by zuv_ui::PointerButton. A GestureButton has to go through gesture_index first,
// because its own numeric value is another numbering.
std::size_t button_index(zuv_ui::PointerButton b) {
    return static_cast<std::size_t>(b);
}

std::size_t gesture_index(GestureButton b) {
    switch (b) {
        case GestureButton::left:
            return button_index(zuv_ui::PointerButton::primary);
        case GestureButton::middle:
            return button_index(zuv_ui::PointerButton::middle);
        case GestureButton::right:
            return button_index(zuv_ui::PointerButton::secondary);
    }
    // Reached only by a value outside the enumerators; it keeps the result a usable index.
    return 0;
}

// A gesture whose modifier is set to none counts as not held whatever keys are down, so choosing
// none turns the modified variant off instead of making it permanent.
bool modifier_held(const zuv_ui::Modifiers& m, GestureModifier modifier) {
    switch (modifier) {
        case GestureModifier::none:
            return false;
        case GestureModifier::shift:
            return m.shift;
        case GestureModifier::command:
            return m.command;
        case GestureModifier::alt:
            return m.alt;
    }
    return false;
}

}  // namespace

// The place callback is given the area's size and returns its top left corner, which lets callers
// centre an area or hang it from the right or bottom edge without knowing how wide its contents
// turn out.
void ViewPanel::floating(zuv_ui::Ui& ui, std::string_view id, Vec2 margin, Color32 fill,
                         Color32 stroke, float rounding, const std::function<Vec2(Vec2)>& place,
                         const std::function<void(zuv_ui::Ui&)>& body) {
    zuv_editor::ui::floating_area(ui, id, margin, fill, stroke, rounding, place, body);
}

namespace {

// The least room the display toggles' row keeps from the view's sides.
constexpr float kToolbarInset = 12.0f;

// Centres a row of known width at x.
float centred(float x, float width) {
    // Rounding down keeps the row on a whole point: a row 201 wide centred at 500 starts at 399,
    // not 399.5.
    return std::floor(x - width * 0.5f);
}

}  // namespace

// Finds the world point under a screen position by casting a ray from the near to the far plane
// and meeting it with the ground (y = 0), or with the z = 0 plane in 2D. When the ray gives no
// usable hit, the point lies 6 units along it, so callers get a position in any case.
Vec3 ViewPanel::placement_point(const EditorCamera& camera, const Rect& view, Vec2 screen) {
    const float w = view.width();
    const float h = view.height();
    // The divisors here and below are held to at least 1, so a view collapsed to no size still
    // gives finite coordinates.
    const zuv_render::CameraView cam = camera.camera(w / std::max(h, 1.0f));
    const zuv_base::Mat4 inv = zuv_base::inverse(zuv_render::mat4_mul(cam));
    // Maps the view to -1..1 on both axes, with y growing downwards as on the screen. In a view
    // 800 wide, a pointer 200 from the left edge gives 200 / 800 * 2 - 1 = -0.5.
    const float nx = (screen.x - view.min.x) / std::max(w, 1.0f) * 2.0f - 1.0f;
    const float ny = (screen.y - view.min.y) / std::max(h, 1.0f) * 2.0f - 1.0f;
    const auto unproject = [&](float z) {
        const zuv_base::Vec4 p = zuv_base::mul(inv, {nx, ny, z, 1.0f});
        return Vec3{p.x / p.w, p.y / p.w, p.z / p.w};
    };
    // Depth 0 is the near plane and depth 1 the far plane in this projection, so the ray runs from
    // o towards f.
    const Vec3 o = unproject(0.0f);
    const Vec3 f = unproject(1.0f);
    const float length = zuv_base::length(f - o);
    // A projection that can't be inverted cleanly gives a zero or non-finite length; looking down
    // -z then stands in for the direction, so the division never spreads NaN into a placed object.
    const Vec3 d = std::isfinite(length) && length > 0.0f ? (f - o) / length : Vec3{0, 0, -1};
    const Vec3 n = camera.mode_2d ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const float dn = zuv_base::dot(d, n);
    // A ray almost parallel to the plane would meet it extremely far away or divide by nearly
    // zero, so it goes to the fallback below.
    if (std::fabs(dn) > 0.0001f) {
        const float t = -zuv_base::dot(o, n) / dn;
        // A negative t is a plane behind the viewer, as when pointing above the horizon, and 500
        // units caps hits close to the horizon.
        if (t > 0.0f && t < 500.0f) {
            Vec3 hit = o + d * t;
            // Half a unit up rests a shape one unit high, centred on its origin, on the ground.
            // click_to_place takes this off again for planes and terrains, so the two values have
            // to change together.
            if (!camera.mode_2d) hit.y += 0.5f;
            return hit;
        }
    }
    return o + d * 6.0f;
}

// Three tenths of the view's width, held between 180 and 420 points, at 16:9. A view 1000 wide
// gives 300 x 168.75, one 400 wide gives 180 x 101.25, and one 2000 wide gives 420 x 236.25.
Vec2 ViewPanel::camera_preview_size(float view_width) {
    const float w = std::clamp(view_width * 0.3f, 180.0f, 420.0f);
    return {w, w * 9.0f / 16.0f};
}

std::string ViewPanel::placing_hint(ObjectKind kind) {
    return fmt::format("Click to place {} \u00b7 Esc cancels", object_kind_name(kind));
}

// Decides what a drag does from the buttons held and one modifier, without touching any state. The
// held array is in GestureButton's order, not that of held_. Orbit wins when both apply, and in 2D
// an orbit becomes a pan, so the flat view is never turned.
ViewDrag ViewPanel::drag_navigation(const Gestures& gestures, std::array<bool, 3> held,
                                    bool alternate_orbit, bool canvas_rules, bool two_d) {
    const auto down = [&](GestureButton b) { return held.at(static_cast<std::size_t>(b)); };
    bool pan = down(gestures.pan) || down(gestures.alternate_pan);
    bool orbit = false;
    if (canvas_rules) {
        // Under the canvas rules the modifier turns the orbit button into a pan. Without them it
        // works the other way round, and turns the pan button into an orbit.
        orbit = down(gestures.orbit) && !alternate_orbit;
        pan = pan || (down(gestures.orbit) && alternate_orbit);
    } else {
        orbit = down(gestures.orbit) || (alternate_orbit && down(gestures.pan));
    }
    if (orbit) return two_d ? ViewDrag::pan : ViewDrag::orbit;
    return pan ? ViewDrag::pan : ViewDrag::none;
}

// Rebuilds the per-frame flags from this frame's events, while held_, travelled_ and pressed_at_
// carry over between frames. Call it once a frame, before anything reads the flags; a second call
// would see the same events again and undo a release that click_to_place had spent.
void ViewPanel::track_buttons(zuv_ui::Ui& ui, bool hovered) {
    released_ = {};
    pressed_ = {};
    pressed_outside_ = false;
    const auto pointer = ui.context().pointer();
    for (const zuv_ui::InputEvent& event : ui.context().input().events) {
        const auto* press = std::get_if<zuv_ui::PointerPressed>(&event);
        if (!press) continue;
        const std::size_t i = button_index(press->button);
        if (press->pressed) {
            if (hovered) {
                held_[i] = true;
                pressed_[i] = true;
                // A new press starts as a click. The flag is set only once the pointer has moved
                // far enough, and then stays set until the next press, so dragging away and back
                // again is still a drag.
                travelled_[i] = false;
                pressed_at_[i] = pointer.value_or(Vec2{});
            } else {
                pressed_outside_ = true;
            }
        } else if (held_[i]) {
            // Only a press that began on the view yields a release here. Letting go over the view
            // after pressing on some other panel therefore selects and places nothing, while a
            // drag begun here still ends properly outside the view.
            held_[i] = false;
            released_[i] = true;
        }
    }
    for (std::size_t i = 0; i < held_.size(); ++i) {
        // Distance is measured in a straight line from the press. Moving 3 across and 2 down is
        // about 3.6 and still a click; 3 and 3 is about 4.24 and becomes a drag.
        if (held_[i] && pointer &&
            std::hypot(pointer->x - pressed_at_[i].x, pointer->y - pressed_at_[i].y) > kClickTravel)
            travelled_[i] = true;
    }
}

// True while a press that began on the view lasts, even after the pointer has left it.
bool ViewPanel::button_held(GestureButton button) const {
    return held_[gesture_index(button)];
}

// Runs the whole panel for one frame. It has two early exits, one when the scene isn't on show and
// one for the Game View in edit mode, and both clear the camera preview request and the pointer's
// placement so that no old values stay behind in UiState.
void ViewPanel::show(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    overlays_.clear();
    const Rect rect = ui_state.main_view_rect;
    const float ppp = ui.context().input().pixels_per_point;
    // The region and the picture's size, every frame, however small: the
    // frame renders the world at this size.
    const auto side = [](float points) {
        // A rectangle that isn't laid out yet can have a negative or non-finite side; it becomes
        // 0, so the sizes passed on can be relied on to be finite.
        return std::isfinite(points) ? std::max(points, 0.0f) : 0.0f;
    };
    const Vec2 size{side(rect.width()), side(rect.height())};
    ui_state.main_view_size = size;
    const auto pixels = [ppp](float points) {
        // Never below one pixel, so a collapsed view doesn't ask for a picture of no size. At 2
        // pixels per point, 300.4 points give 601 pixels.
        return static_cast<std::uint32_t>(std::max(1L, std::lround(points * ppp)));
    };
    ui_state.view_pixels = {pixels(size.x), pixels(size.y)};
    // An interface document takes the view only while editing: the game
    // plays in the view with the document drawn over it.
    const bool scene_mode = !ui_state.show_preview &&
                            !(ui_state.interface_editor && !state.playing) &&
                            ui_state.diagram_open_before_preview == 2;
    if (!scene_mode || !(size.x >= 1.0f) || !(size.y >= 1.0f)) {
        ui_state.camera_preview_on = false;
        ui_state.camera_preview_pixels = {};
        ui_state.pointer_placement.reset();
        return;
    }
    const zuv_ecs::World& world = state.app.world;
    ui.set_cursor(rect.min);
    if (ui_state.main_view_texture) {
        ui.image(zuv_ui::TextureRef::registered(*ui_state.main_view_texture), size);
    } else {
        ui.fill_rect(rect, view_background(), 10.0f);
    }
    // Drawing the image moves the layout on, so the cursor goes back to the corner to lay the
    // interactive area exactly over the picture.
    ui.set_cursor(rect.min);
    const zuv_ui::Response view = ui.interact("scene_view", size);
    const zuv_ui::Drop<std::string> drop = ui.drop_target(kAssetPayload);
    track_buttons(ui, view.hovered);

    // Play, the Game View and an interface document end click-to-place.
    if (state.playing || state.game_view_active) ui_state.placing.reset();

    // The frame and the header.
    const bool focused = state.playing && ui_state.game_keyboard_focus;
    // Uses the focus as the last frame left it, because clicks are handled further down; the
    // border changes one frame after the click.
    ui.stroke_rect(rect, focused ? accent() : view_border(), 10.0f, 1.0f);
    const Vec2 dot{rect.min.x + 22.0f, rect.min.y + 24.0f};
    const std::string_view label =
        state.playing ? (state.game_view_active ? "PLAYING" : "PLAYING \u00b7 SCENE VIEW")
        : state.game_view_active ? "GAME VIEW"
        : state.camera.mode_2d   ? "2D"
                                 : "3D";
    // The dot and the name stand on a floating fill of the theme, as the
    // view's buttons do: drawn straight over the picture they vanish into
    // a bright sky or a white backdrop.
    const zuv_ui::TextStyle header{.size = 10.0f, .color = badge_text()};
    const Vec2 label_size = ui.measure(label, header);
    // Relative to the view's corner the badge starts 10 in and 13 down, is 22 high, and ends 10
    // past the label, which itself starts 34 in. The dot and label positions rest on the same
    // numbers.
    const Rect badge{{dot.x - 12.0f, dot.y - 11.0f},
                     {rect.min.x + 34.0f + label_size.x + 10.0f, dot.y + 11.0f}};
    ui.fill_rect(badge, float_fill(), 9.0f);
    ui.stroke_rect(badge, view_border(), 9.0f, 1.0f);
    ui.context().mark("view_badge", badge);
    ui.fill_circle(dot, 3.0f, accent());
    ui.draw_text({rect.min.x + 34.0f, rect.min.y + 24.0f - label_size.y * 0.5f}, label, header);

    // The game's keyboard: a click on the view while playing gives it, a
    // press anywhere else takes it back.
    if (state.playing && view.hovered && released_[gesture_index(state.controls.gestures.select)] &&
        !travelled_[gesture_index(state.controls.gestures.select)])
        ui_state.game_keyboard_focus = true;
    // Tested after the click above, so a frame that holds both a click on the view and a press
    // elsewhere ends without the focus.
    if (pressed_outside_) ui_state.game_keyboard_focus = false;

    // The Game View in edit mode only shows.
    if (state.game_view_active && !state.playing) {
        // This branch returns before any pointer handling, so the code further down can take it
        // that an active Game View means the game is playing.
        const std::string_view hint = zuv_gamesys::find_active_camera(world)
                                          ? "What the game camera sees. Edit in Scene View."
                                          : "This scene has no active camera, so this is the "
                                            "editor camera. Edit in Scene View.";
        const zuv_ui::TextStyle style{.size = 12.0f, .color = header_text()};
        const Vec2 s = ui.measure(hint, style);
        ui.draw_text({rect.center().x - s.x * 0.5f, rect.max.y - 22.0f - s.y * 0.5f}, hint, style);
        ui_state.camera_preview_on = false;
        ui_state.camera_preview_pixels = {};
        ui_state.pointer_placement.reset();
        return;
    }

    // This frame's editor camera.
    const zuv_render::CameraView camera = state.camera.camera(size.x / std::max(size.y, 1.0f));
    const auto pointer = ui.context().pointer();
    if (pointer && rect.contains(*pointer)) {
        // Published whether or not a placement is under way, and emptied as soon as the pointer
        // leaves the view.
        ui_state.pointer_placement = placement_point(state.camera, rect, *pointer);
    } else {
        ui_state.pointer_placement.reset();
    }

    // Click-to-place takes a click first; the rest goes to the tools and
    // navigation.
    if (ui_state.placing && !state.playing) click_to_place(ui, state, ui_state, view, camera);
    // Gets the camera value taken above, although it may move state.camera itself. The gizmo,
    // picking and overlays of one frame thus agree on a single camera, and the movement shows from
    // the next frame.
    pointer_input(ui, state, ui_state, view, camera);

    // Sounds dragged from the asset browser.
    if (drop.hovered && pointer && rect.contains(*pointer)) {
        const Rect inner{{rect.min.x + 2.0f, rect.min.y + 2.0f},
                         {rect.max.x - 2.0f, rect.max.y - 2.0f}};
        ui.stroke_rect(inner, accent(), 10.0f, 2.0f);
    }
    // A drop that isn't a sound file is ignored, as is one made while the game plays. The object
    // goes where the pointer meets the ground, just as a placed one does.
    if (drop.dropped && zuv_gamesys::is_sound_file(*drop.dropped) && !state.playing && pointer)
        state.add_sound_object(*drop.dropped, placement_point(state.camera, rect, *pointer));

    // The Scene View's overlays.
    if (!state.game_view_active) {
        const ViewRect vr = view_rect_of(rect);
        const bool light = widgets::viewport_light_background();
        const zuv_base::Mat4 vp = zuv_render::mat4_mul(camera);
        gizmos::draw_scene_gizmos(overlays_, state, vr, camera.view, camera.proj, light);
        {
            std::optional<ScreenPoint> at;
            if (pointer) at = ScreenPoint{pointer->x, pointer->y};
            draw_path_overlays(overlays_, state, canvas_tool_, vr, camera, at, light);
        }
        if (!state.playing) draw_collider_outlines(overlays_, state, vr, vp, light);
        draw_move_gizmo(overlays_, ui_state.move_gizmo, state, vr, camera, light);
        std::optional<ScreenPoint> at;
        if (pointer) at = ScreenPoint{pointer->x, pointer->y};
        draw_terrain_brush(overlays_, state, vr, vp, at, theme::is_light());
    }
    // The game's debug lines while it plays.
    if (state.playing) debug_lines(state, rect, camera);
    // Paints what click_to_place, the gizmo and terrain drawing and debug_lines have collected,
    // clipped so nothing spills over neighbouring panels. Shapes added to overlays_ after this
    // point would be cleared by the next show without being seen.
    ui.with_clip(rect, [&](zuv_ui::Ui& ui) { overlays_.paint(ui); });
    if (!state.game_view_active) {
        const ViewRect vr = view_rect_of(rect);
        // The handles' hit areas, for tools outside that drive the view.
        if (auto handles = MoveGizmo::handle_points(state, camera, vr)) {
            static constexpr std::array<std::string_view, 3> kBase{"gizmo_x_base", "gizmo_y_base",
                                                                   "gizmo_z_base"};
            static constexpr std::array<std::string_view, 3> kTip{"gizmo_x_tip", "gizmo_y_tip",
                                                                  "gizmo_z_tip"};
            // The name tables are indexed by axis, so 0, 1 and 2 must stay x, y and z; another
            // value would throw. Each mark is a 4 x 4 square centred on the point, so a base at
            // (100, 50) covers 98..102 by 48..52.
            for (const ArrowPoints& arrow : *handles) {
                ui.context().mark(
                    kBase.at(arrow.axis),
                    Rect::from_min_size({arrow.base.x - 2.0f, arrow.base.y - 2.0f}, {4, 4}));
                ui.context().mark(
                    kTip.at(arrow.axis),
                    Rect::from_min_size({arrow.tip.x - 2.0f, arrow.tip.y - 2.0f}, {4, 4}));
            }
        }
        if (ui_state.placing) {
            ui.context().mark("viewport_placement_ghost", rect);
            const std::string hint = placing_hint(*ui_state.placing);
            const zuv_ui::TextStyle style{.size = 13.0f, .color = placing_color()};
            const Vec2 s = ui.measure(hint, style);
            ui.draw_text({rect.center().x - s.x * 0.5f, rect.min.y + 20.0f}, hint, style);
        }
    }

    // The open interface document over the running game.
    if (state.playing && ui_state.interface_editor && links_ && links_->interface_play_overlay)
        links_->interface_play_overlay(ui, state, ui_state, rect, view.hovered);

    // The rig editor's overlay and toolbar, once it is there.
    if (state.rig_mode && !state.playing && links_ && links_->rig_view_overlay)
        links_->rig_view_overlay(ui, state, ui_state, rect);

    // The selected camera's inset, then the floating areas.
    draw_inset(ui, state, ui_state);
    floating_areas(ui, state, ui_state);
}

// Adds the game's debug lines to overlays_, so it has to run before they are painted.
void ViewPanel::debug_lines(const EditorState& state, const Rect& rect,
                            const zuv_render::CameraView& editor_camera) {
    const zuv_ecs::World& world = state.app.world;
    const auto debug = world.get_resource<zuv_gamesys::DebugDraw>();
    if (!debug || debug->lines.empty()) return;
    // The Game View draws them through the game's camera when it has one.
    std::optional<zuv_render::CameraView> game;
    // Without an active game camera the optional stays empty and the editor camera is used, so the
    // lines still show.
    if (state.game_view_active)
        game = zuv_render::active_camera_view(world, rect.width() / std::max(rect.height(), 1.0f));
    const zuv_base::Mat4 vp = zuv_render::mat4_mul(game ? *game : editor_camera);
    const ViewRect vr = view_rect_of(rect);
    const auto byte = [](float c) {
        // Clamped first, since converting an out-of-range float to a byte would give a meaningless
        // colour; 0.5 becomes 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
    };
    for (const zuv_gamesys::DebugLine& line : debug->lines) {
        const auto a = project_point(vp, vr, line.from);
        const auto b = project_point(vp, vr, line.to);
        // A line with either end unprojectable is dropped whole rather than cut at the edge.
        if (!a || !b) continue;
        overlays_.line(*a, *b, 1.5f,
                       {byte(line.color.x), byte(line.color.y), byte(line.color.z), 255});
    }
}

// Offers the frame's input to one user after another. gizmo_used and tool_used record that
// somebody took it, so the order of the blocks is the order of priority. Expects track_buttons to
// have run, and click_to_place too when an object is being placed.
void ViewPanel::pointer_input(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                              const zuv_ui::Response& view, const zuv_render::CameraView& camera) {
    const Rect rect = ui_state.main_view_rect;
    const ViewRect vr = view_rect_of(rect);
    const Gestures& g = state.controls.gestures;
    const auto pointer = ui.context().pointer();
    const zuv_ui::Modifiers mods = ui.modifiers();
    const bool scene_view = !state.game_view_active;
    const bool placing = ui_state.placing.has_value();

    // Scroll zoom.
    if (view.hovered && scene_view && g.scroll_zoom) {
        // Zooming isn't held back by placing or by play, so the Scene View can still be zoomed
        // during both.
        float d = ui.context().wheel().y;
        if (d != 0.0f) {
            if (g.invert_scroll) d = -d;
            state.camera.zoom_by_scroll(d);
        }
    }
    Vec2 delta{};
    // With no earlier position the movement is zero, so the camera doesn't jump when the pointer
    // comes back after being away.
    if (pointer && last_pointer_)
        delta = {pointer->x - last_pointer_->x, pointer->y - last_pointer_->y};
    last_pointer_ = pointer;

    // The move gizmo gets the pointer first.
    MoveGizmo& gizmo = ui_state.move_gizmo;
    bool gizmo_used = false;
    if (!placing && !state.playing) {
        const std::size_t gb = gesture_index(g.gizmo);
        if (gizmo.dragging()) {
            // The dragged entity can disappear in mid-drag; ending the drag then keeps drag_to
            // from working on a dead entity.
            const bool alive = state.app.world.is_alive(gizmo.entity);
            if (!held_[gb] || !alive) {
                gizmo.end_drag();
                gizmo_used = true;  // the release is no click
            } else if (pointer) {
                gizmo.drag_to(state, camera, vr, {pointer->x, pointer->y},
                              modifier_held(mods, g.snap_gizmo), ui_state.rig.pick);
                gizmo_used = true;
            }
        } else {
            gizmo.highlight = {};
            if (view.hovered && pointer)
                gizmo.highlight = MoveGizmo::pick(state, camera, vr, {pointer->x, pointer->y});
            // A press on a handle starts its drag at the press point.
            if (pressed_[gb] && gizmo.highlight.kind != GizmoKind::None) {
                const Vec2 at = pressed_at_[gb];
                const GizmoHandle handle = MoveGizmo::pick(state, camera, vr, {at.x, at.y});
                if (gizmo.begin_drag(state, handle, camera, vr, {at.x, at.y})) gizmo_used = true;
            }
        }
        // Remembers that this press belongs to the gizmo beyond the drag itself. If the entity
        // dies while the button is down, the drag ends early, and the later release would
        // otherwise pass for a click and change the selection.
        if (gizmo.dragging()) gizmo_owns_pointer_ = true;
        if (!held_[gb] && !gizmo.dragging() && !released_[gb]) gizmo_owns_pointer_ = false;
        if (released_[gb] && gizmo_owns_pointer_) {
            gizmo_used = true;
            gizmo_owns_pointer_ = false;
        }
        // Asks for another frame at once, so a drag stays smooth even if no new event arrives.
        if (gizmo.dragging()) ui.request_repaint_after(0.0);
    }

    // The terrain brush, while a terrain tool is chosen.
    bool tool_used = false;
    if (!placing && !state.playing && scene_view && !gizmo_used && !gizmo.dragging()) {
        const std::size_t kb = gesture_index(g.sculpt);
        SculptInput input{.pointer = std::nullopt,
                          .held_on_view = held_[kb],
                          .reverse = modifier_held(mods, g.reverse_sculpt),
                          .dt = ui.context().input().delta};
        if (pointer) input.pointer = ScreenPoint{pointer->x, pointer->y};
        tool_used =
            sculpt_terrain_step(state, sculpt_stroke_, vr, zuv_render::mat4_mul(camera), input);
        // The release that ends a stroke is no click either.
        if (state.sculpt_tool && released_[kb]) tool_used = true;
        // Cleared after the step has run, so the step still sees the old stroke in the frame of
        // the release, and the next press begins a new one.
        if (!held_[kb]) sculpt_stroke_ = {};
        if (tool_used) ui.request_repaint_after(0.0);
    }

    // The canvas path tool, while the canvas is on.
    if (state.canvas_mode && !placing && !state.playing && scene_view && !gizmo_used &&
        !tool_used && !gizmo.dragging()) {
        const std::size_t cb = gesture_index(g.canvas_draw);
        CanvasPointer input;
        input.dragging = held_[cb] && travelled_[cb];
        // Start and stop are the changes against the last frame's canvas_dragging_, so that field
        // may only be updated once both are worked out. A press released without travelling gives
        // neither, and leaves the path alone.
        input.drag_started = input.dragging && !canvas_dragging_;
        input.drag_stopped = released_[cb] && canvas_dragging_;
        if (pointer) input.pointer = ScreenPoint{pointer->x, pointer->y};
        input.press_origin = {pressed_at_[cb].x, pressed_at_[cb].y};
        input.restart_held = modifier_held(mods, g.canvas_restart);
        canvas_dragging_ = input.dragging;
        tool_used = canvas_tool_.update(input, state, vr, camera);
        if (tool_used) ui.request_repaint_after(0.0);
    }

    // Navigation.
    const bool dragged =
        (delta.x != 0.0f || delta.y != 0.0f) && (held_[0] || held_[1] || held_[2]) && scene_view;
    // Skipped when a tool has used the input, or painting and moving handles would swing the
    // camera at the same time.
    if (dragged && !gizmo_used && !tool_used && !gizmo.dragging()) {
        // While the canvas draws a path, the modifier turns orbiting into
        // panning.
        const bool canvas_rules =
            state.canvas_mode && state.selection && !placing && !state.playing;
        // Put in GestureButton's order, left, middle, right, which drag_navigation indexes by.
        // Passing held_ directly would follow PointerButton's order instead.
        const std::array<bool, 3> held{button_held(GestureButton::left),
                                       button_held(GestureButton::middle),
                                       button_held(GestureButton::right)};
        switch (drag_navigation(g, held, modifier_held(mods, g.alternate_orbit), canvas_rules,
                                state.camera.mode_2d)) {
            case ViewDrag::orbit:
                state.camera.orbit(delta.x, delta.y);
                break;
            case ViewDrag::pan:
                state.camera.pan(delta.x, delta.y, rect.height());
                break;
            case ViewDrag::none:
                break;
        }
        ui.request_repaint_after(0.0);
    }

    // Click selection.
    const std::size_t sb = gesture_index(g.select);
    const bool click =
        released_[sb] && !travelled_[sb] && view.hovered && !gizmo_used && !tool_used;
    if (click && !placing && !state.playing && scene_view) {
        // Picks where the button went down, not where it came up, so the small movement allowed in
        // a click can't shift the choice to a neighbour.
        const auto at = pressed_at_[sb];
        const zuv_render::Ray ray = view_ray(zuv_render::mat4_mul(camera), vr, {at.x, at.y});
        const bool valid = std::isfinite(ray.direction.x) && zuv_base::length(ray.direction) > 0.0f;
        // In rig mode the rig's volumes are picked before the meshes, and a
        // miss goes back to the rigged model.
        const std::optional<Entity> owner =
            state.rig_mode ? selected_rig_owner(state) : std::nullopt;
        std::optional<Entity> hit =
            valid && owner ? pick_rig_volume(state.app.world, *owner, ray) : std::nullopt;
        if (!hit && valid) hit = zuv_render::pick_entity(state.app.world, ray);
        // A click on nothing clears the selection outside rig mode, where owner is empty. A ray
        // that isn't valid counts as such a miss.
        state.selection = hit ? hit : owner;
    }
    // Double-click framing.
    if (view.double_clicked && g.select == GestureButton::left && !placing && !state.playing &&
        state.selection)
        state.frame_selection();

    // The add-object menu on a secondary click, at the pointer.
    const std::optional<Vec2> clicked_at = ui.context().pointer();
    if (!state.playing && scene_view && !placing && view.secondary_clicked && clicked_at)
        ui.open_popup_at("viewport_add", *clicked_at);
    ui.popup("viewport_add", [&](zuv_ui::Ui& ui) {
        std::optional<ObjectKind> chosen;
        ui.group([&](zuv_ui::Ui& ui) { viewport_add_menu(ui, chosen); });
        widgets::mark(ui, "viewport_add_menu");
        // Placement begins with the next show, since click_to_place has already run in this one.
        // By then the released flags are reset, so the click that chose the kind can't also place
        // it.
        if (chosen) ui_state.placing = chosen;
    });
}

// Draws a ghost of the chosen object under the pointer and creates the object on a click.
// ui_state.placing must hold a value. Escape ends the placement; with the pointer off the view
// nothing is drawn, but the placement stays active.
void ViewPanel::click_to_place(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                               const zuv_ui::Response& view, const zuv_render::CameraView& camera) {
    if (ui.key_pressed("Escape", false)) {
        ui_state.placing.reset();
        return;
    }
    const Rect rect = ui_state.main_view_rect;
    const auto pointer = ui.context().pointer();
    if (!pointer || !rect.contains(*pointer)) return;
    const ObjectKind kind = *ui_state.placing;
    Vec3 p = placement_point(state.camera, rect, *pointer);
    const bool lowered = kind == ObjectKind::Plane || kind == ObjectKind::Terrain;
    // Flat kinds lie on the ground itself, so the half unit that placement_point adds in 3D comes
    // off.
    if (!state.camera.mode_2d && lowered) p.y -= 0.5f;

    const ViewRect vr = view_rect_of(rect);
    const zuv_base::Mat4 vp = zuv_render::mat4_mul(camera);
    // A Terrain pointed beside an existing one snaps into the free slot
    // there; the plan is kept while the scene stays the same.
    std::optional<StitchPlacement> slot;
    if (kind == ObjectKind::Terrain && !state.camera.mode_2d) {
        slot = stitch_slots_.find(state.app.world, view_ray(vp, vr, {pointer->x, pointer->y}));
        // Moving p here carries the ghost and its marker into the slot as well, so the user sees
        // the snap before clicking.
        if (slot) p = slot->transform.translation;
    }
    const Color32 fill = ghost_fill();
    // Empty for kinds without a built-in mesh. A sprite is shown as a quad, a terrain gets its own
    // outline below, and the others show just the marker and the name.
    std::optional<zuv_gamesys::BuiltinMesh> shape = shape_of(kind);
    if (kind == ObjectKind::Sprite) shape = zuv_gamesys::BuiltinMesh::Quad;
    if (shape) {
        auto& mesh = ghost_meshes_.at(static_cast<std::size_t>(*shape));
        // Built the first time a shape is shown and kept by shape index, so moving the pointer
        // doesn't rebuild the mesh each frame.
        if (!mesh) mesh = zuv_render::build_shape_mesh(*shape);
        const Vec3 scale = kind == ObjectKind::Plane ? Vec3{10, 1, 10} : Vec3{1, 1, 1};
        // The bound i + 2 leaves out an incomplete last triangle and copes with an empty index
        // list, where size() - 2 would wrap around.
        for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
            std::array<Vec2, 3> tri{};
            bool shown = true;
            for (std::size_t k = 0; k < 3 && shown; ++k) {
                const auto& v = mesh->vertices.at(mesh->indices[i + k]).position;
                const auto s =
                    project_point(vp, vr, p + Vec3{v[0] * scale.x, v[1] * scale.y, v[2] * scale.z});
                if (s) tri[k] = *s;
                shown = s.has_value();
            }
            // A triangle with a corner that doesn't project is left out whole, so a shape reaching
            // behind the camera shows only in part.
            if (shown) overlays_.fill_polygon(tri, fill);
        }
    } else if (kind == ObjectKind::Terrain) {
        std::array<Vec2, 4> quad{};
        bool shown = true;
        // A flat square of 64 x 64 units centred on p stands for the terrain.
        const std::array<Vec3, 4> corners{Vec3{-32, 0, -32}, Vec3{32, 0, -32}, Vec3{32, 0, 32},
                                          Vec3{-32, 0, 32}};
        for (std::size_t k = 0; k < 4 && shown; ++k) {
            const auto s = project_point(vp, vr, p + corners[k]);
            if (s) quad[k] = *s;
            shown = s.has_value();
        }
        if (shown) overlays_.fill_polygon(quad, fill);
    }
    if (auto at = project_point(vp, vr, p)) {
        overlays_.fill_circle(*at, 7.0f, fill);
        overlays_.circle(*at, 7.0f, 1.0f, accent());
        overlays_.text({at->x, at->y + 13.0f}, object_kind_name(kind), 12.0f, placing_color(),
                       OverlayShape::Anchor::TopCenter);
    }
    // Only the primary button places, whatever the select gesture is.
    const std::size_t primary = button_index(zuv_ui::PointerButton::primary);
    if (view.hovered && released_[primary] && !travelled_[primary] && slot) {
        create_stitched_terrain(state, *slot);
        ui_state.placing.reset();
        // The placement is already over when pointer_input runs next in the same frame. Without
        // clearing the release, the same click would go on to select whatever lies under the
        // pointer.
        released_[primary] = false;
    } else if (view.hovered && released_[primary] && !travelled_[primary]) {
        const Entity entity = state.spawn_object(kind);
        zuv_ecs::World& world = state.app.world;
        if (auto transform = world.get_mut<zuv_scene::Transform>(entity))
            transform->translation = p;
        // Run right away so that world transforms computed from the new translation are up to date
        // for the rest of this frame, rather than still showing the spawn position.
        zuv_scene::propagate_transforms(world);
        ui_state.placing.reset();
        // The placing click is spent.
        released_[primary] = false;
    }
}

// Shows what the selected camera sees in a small panel at the lower right. The size, entity and on
// flag it wants go out through UiState, and the picture is read back from camera_preview_texture.
// A selection that is dead or has no camera, or a running game, turns the request off.
void ViewPanel::draw_inset(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    const zuv_ecs::World& world = state.app.world;
    const std::optional<Entity> selection = state.selection;
    const bool camera_selected = !state.playing && selection && world.is_alive(*selection) &&
                                 world.has<zuv_gamesys::Camera>(*selection);
    if (!camera_selected) {
        ui_state.camera_preview_on = false;
        ui_state.camera_preview_pixels = {};
        return;
    }
    const Rect rect = ui_state.main_view_rect;
    const float ppp = ui.context().input().pixels_per_point;
    const Vec2 size = camera_preview_size(rect.width());
    ui_state.camera_preview_on = true;
    ui_state.camera_preview_camera = *selection;
    // In pixels, while the layout below is in points: at 2 pixels per point an inset of 300 x
    // 168.75 asks for 600 x 338.
    ui_state.camera_preview_pixels = {static_cast<std::uint32_t>(std::lround(size.x * ppp)),
                                      static_cast<std::uint32_t>(std::lround(size.y * ppp))};
    const float x0 = rect.max.x - 18.0f - size.x;
    const float x1 = rect.max.x - 18.0f;
    // The title row takes the first 22 of the 100 points, so the image ends 78 above the view's
    // bottom and clears the display toggles there. In a view with its lower right corner at (1000,
    // 600), the inset spans x 682 to 982 and the image y 353.25 to 522.
    const float y0 = rect.max.y - size.y - 100.0f;
    const Rect panel{{x0 - 1.0f, y0 - 1.0f}, {x1 + 1.0f, y0 + 22.0f + size.y + 1.0f}};
    ui.window(
        "##camera_preview",
        {.position = panel.min,
         .size = Vec2{panel.width(), panel.height()},
         .background = false,
         .scroll_bars = false,
         .padding = 0.0f},
        [&](zuv_ui::Ui& ui) {
            ui.fill_rect(panel, float_fill(), 12.0f);
            ui.stroke_rect(panel, view_border(), 12.0f, 1.0f);
            const auto game_camera = world.get<zuv_gamesys::Camera>(*selection);
            const std::string_view note =
                game_camera && game_camera->active ? "game view" : "inactive";
            const zuv_ui::TextStyle note_style{
                .size = 10.5f, .color = pick({0x6f, 0x6b, 0x7a, 0xff}, {0x91, 0x8d, 0x9e, 0xff})};
            // Measured before the title, because the note's width decides how much room the name
            // has.
            const Vec2 ns = ui.measure(note, note_style);
            ui.draw_text({x1 - 10.0f - ns.x, y0 + 11.0f - ns.y * 0.5f}, note, note_style);
            // The name takes what the note leaves of the title row.
            const zuv_ui::TextStyle title_style{
                .size = 11.5f, .color = pick({0x68, 0x64, 0x73, 0xff}, {0xb5, 0xb1, 0xc0, 0xff})};
            const std::string camera = "\U0001f3a5  ";
            // The 30 covers the 10 points at each side and a gap of 10 between title and note. The
            // icon's width is taken off too, as only the name is shortened to fit.
            const float room = (x1 - x0) - 30.0f - ns.x - ui.measure(camera, title_style).x;
            const std::string title =
                camera + zuv_ui::fit_text(ui, state.entity_name(*selection), room, title_style);
            const Vec2 ts = ui.measure(title, title_style);
            ui.draw_text({x0 + 10.0f, y0 + 11.0f - ts.y * 0.5f}, title, title_style);
            const Rect image = Rect::from_min_size({x0, y0 + 22.0f}, size);
            ui.set_cursor(image.min);
            if (ui_state.camera_preview_texture) {
                ui.image(zuv_ui::TextureRef::registered(*ui_state.camera_preview_texture), size);
            } else {
                // Until there is a texture, a plain fill and an area of the same size stand in for
                // the image.
                ui.fill_rect(image, view_background());
                ui.interact("camera_preview_area", size);
            }
            ui.context().mark("camera_preview", image);
        });
}

// Adds the bars that float over the view. Each is placed from its measured size, so a longer hint
// or another set of buttons needs no new coordinates.
void ViewPanel::floating_areas(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    const Rect rect = ui_state.main_view_rect;
    const bool edit = !state.playing;
    const Color32 bubble = pick(zuv_ui::rgb(255, 255, 255), {0x29, 0x27, 0x2f, 0xff});
    // The canvas tool's hint and plane choice.
    if (state.canvas_mode && edit) {
        const std::optional<Entity> selection = state.selection;
        // The selection can still name an entity that has been removed, so the name is looked up
        // only for a living one; otherwise the general hint is shown.
        const bool alive = selection && state.app.world.is_alive(*selection);
        // Indexed by GestureModifier's numeric value, so the words must keep the enumerators'
        // order; a modifier added without a word here would make at() throw.
        static constexpr std::array<std::string_view, 4> kModifiers{"Off", "Shift", "Ctrl", "Alt"};
        const std::string hint =
            alive ? fmt::format(
                        "Drag to draw {}'s path \u00b7 rotate the view and drag again to "
                        "continue \u00b7 {} starts over \u00b7 drag a dot to move it",
                        zuv_ui::fit_text(ui, state.entity_name(*selection), kHintNameMost),
                        kModifiers.at(
                            static_cast<std::size_t>(state.controls.gestures.canvas_restart)))
                  : std::string("Select an object, then drag to draw its path");
        floating(
            ui, "##canvas_hint", {14.0f, 8.0f}, bubble, accent(), 9.0f,
            [&](Vec2 s) {
                return Vec2{centred(rect.center().x, s.x), rect.min.y + 16.0f};
            },
            [&](zuv_ui::Ui& ui) {
                ui.label(hint);
                ViewportToolbar::canvas_options(ui, state.canvas_on_ground);
            });
    }
    // The view buttons at the top right.
    floating(
        ui, "##view_buttons", {0.0f, 0.0f}, {}, {}, 0.0f,
        [&](Vec2 s) {
            return Vec2{rect.max.x - 16.0f - s.x, rect.min.y + 14.0f};
        },
        [&](zuv_ui::Ui& ui) { ViewportToolbar::view_buttons(ui, state); });
    // The display toggles at the bottom.
    floating(
        ui, "##view_toggles", {4.0f, 4.0f}, float_fill(), view_border(), 10.0f,
        [&](Vec2 s) {
            return Vec2{centred(rect.center().x, s.x), rect.max.y - 20.0f - s.y};
        },
        [&](zuv_ui::Ui& ui) {
            // Offered for a selection that belongs to a rig and also for a model that has none
            // yet, but not while the game plays.
            const bool rig_button =
                !state.playing && (selected_rig_owner(state).has_value() ||
                                   selected_model_without_rig(state).has_value());
            // The width the row may take: the inset and the area's own margin of 4 come off both
            // sides, so a view 800 wide leaves 768. Changing that margin above means changing the
            // 4 here.
            ViewportToolbar::toggles(ui, state, ui_state, rig_button,
                                     rect.width() - 2.0f * (kToolbarInset + 4.0f));
        });
    // While playing without the keyboard: how to give it.
    if (state.playing && !ui_state.game_keyboard_focus) {
        floating(
            ui, "##play_hint", {14.0f, 8.0f}, bubble,
            pick({0xd7, 0xcd, 0xf5, 0xff}, {0x4a, 0x3f, 0x6b, 0xff}), 9.0f,
            [&](Vec2 s) {
                return Vec2{centred(rect.center().x, s.x), rect.min.y + 18.0f};
            },
            [&](zuv_ui::Ui& ui) {
                ui.label("Click the viewport to give the game keyboard input");
            });
    }
}

}  // namespace zuv_editor
