#pragma once
// The main view's scene body in the "game_view" slot: the Scene View and
// the Game View. The panel does not render the world: it asks the frame
// for a picture of its size (UiState::view_pixels) and for the selected
// camera's inset, paints the pictures the frame drew, and over them the
// header, hints, overlays and floating toolbars. In the Scene View it
// turns the pointer into editing: zoom, orbit and pan, click selection
// and double-click framing, the move gizmo, click-to-place and dropped
// sounds. While the game plays, a click on the view gives it the keyboard.
//
// It draws only in scene mode (no Preview, no interface document being
// edited, no previewed Diagram); the other bodies of the main view belong
// to their areas. While the game plays, an open interface document is
// drawn over the picture by the interface editor. Main thread only, inside
// the UI pass.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "zuv_base/math.hpp"
#include "zuv_editor_core/camera.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_core/stitched_terrain.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_viewport/canvas_path.hpp"
#include "zuv_editor_viewport/gizmos.hpp"
#include "zuv_editor_viewport/terrain_tools.hpp"
#include "zuv_render_frame/shape_mesh.hpp"

namespace zuv_editor {

// What a drag of the Scene View does.
enum class ViewDrag : std::uint8_t { none, orbit, pan };

class ViewPanel final : public Panel {
  public:
    // `links` (kept, may be null) brings the rig editor's overlay and the
    // interface document over the running game.
    explicit ViewPanel(const AreaLinks* links = nullptr) : links_(links) {}

    std::string_view title() const override { return "Game View"; }
    std::string_view id() const override { return "game_view"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        show(ui, state, ui_state);
    }

    // One frame of the view in UiState::main_view_rect.
    void show(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

    // Where something dropped or placed at a screen point lands: on the
    // ground (y = 0) lifted by 0.5 in 3D, on z = 0 in 2D, when the pointer
    // ray meets it 0 to 500 units ahead; else 6 units along the ray.
    static zuv_base::Vec3 placement_point(const EditorCamera& camera, const zuv_ui::Rect& view,
                                          zuv_ui::Vec2 screen);
    // The camera preview inset's size in points for a view this wide:
    // clamp(0.3 x width, 180, 420) by 9 / 16 of that.
    static zuv_ui::Vec2 camera_preview_size(float view_width);
    // "Click to place {} · Esc cancels".
    static std::string placing_hint(ObjectKind kind);
    // A drag's navigation with the pointer buttons `held` (by gesture
    // button: left, middle, right) and the `alternate_orbit` modifier.
    // The pan and alternate-pan buttons pan. Normally the orbit button
    // orbits, and so does the pan button with the modifier; under the
    // canvas rules (drawing a path) only the orbit button without the
    // modifier orbits, and with it pans. In 2D an orbit pans; an orbit
    // wins over a pan.
    static ViewDrag drag_navigation(const Gestures& gestures, std::array<bool, 3> held,
                                    bool alternate_orbit, bool canvas_rules, bool two_d);

    // What was painted over the picture in the last frame.
    const OverlayPainter& overlays() const { return overlays_; }

  private:
    void pointer_input(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                       const zuv_ui::Response& view, const zuv_render::CameraView& camera);
    void click_to_place(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state,
                        const zuv_ui::Response& view, const zuv_render::CameraView& camera);
    void draw_inset(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);
    void floating_areas(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);
    void track_buttons(zuv_ui::Ui& ui, bool hovered);
    // The game's DebugDraw lines, through the game's camera in the Game
    // View (the editor camera without one, and in the Scene View).
    void debug_lines(const EditorState& state, const zuv_ui::Rect& rect,
                     const zuv_render::CameraView& editor_camera);
    static void floating(zuv_ui::Ui& ui, std::string_view id, zuv_ui::Vec2 margin, Color32 fill,
                         Color32 stroke, float rounding,
                         const std::function<zuv_ui::Vec2(zuv_ui::Vec2)>& place,
                         const std::function<void(zuv_ui::Ui&)>& body);
    bool button_held(GestureButton button) const;

    const AreaLinks* links_ = nullptr;
    OverlayPainter overlays_;
    // The pointer's buttons as the view saw them: held since a press over
    // it, where that press was, and whether the pointer has travelled.
    std::array<bool, 3> held_{};
    std::array<bool, 3> pressed_{};  // this frame
    std::array<bool, 3> released_{};
    std::array<bool, 3> travelled_{};
    std::array<zuv_ui::Vec2, 3> pressed_at_{};
    std::optional<zuv_ui::Vec2> last_pointer_;
    bool pressed_outside_ = false;
    bool gizmo_owns_pointer_ = false;
    SculptStroke sculpt_stroke_;
    CanvasTool canvas_tool_;
    StitchSlotCache stitch_slots_;
    bool canvas_dragging_ = false;
    // The ghosts' meshes, built on first use.
    std::array<std::optional<zuv_render::ShapeMesh>, 7> ghost_meshes_;
};

}  // namespace zuv_editor
