/*
 * Draws rig mode over the scene view: dots and lines for the volumes, and a floating toolbar that
 * depends on whether the selected model has a rig. The overlay finds the rig's root from the
 * selection in each frame, sets which volume the gizmo may pull, then draws. Toolbar buttons act
 * on the world and the editor state at once, in the middle of the row, so a later item already
 * sees what an earlier one did. The step, weights and timeline switches live in the shared
 * UiState, whose step the inspector's volume rows read too.
 */
#include "zuv_editor_rig/rigg_mode.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/matrix.hpp"
#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_rig/rig_editor.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/panel_pieces.hpp"
#include "zuv_editor_ui/rig_mode.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_render_frame/frame_uniforms.hpp"
#include "zuv_rigg/clip.hpp"
#include "zuv_rigg/editor/rig_edit.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigShape;
using zuv_gamesys::rig::RigVolume;
using zuv_ui::Color32;
using zuv_ui::Rect;
using zuv_ui::Ui;
using zuv_ui::Vec2;

// Picked by position, so the order of kRigModeTabs must stay Fit, Pose, Weights, Animation.
constexpr std::string_view kFitHover = kRigModeTabs[0].hover;
constexpr std::string_view kPoseHover = kRigModeTabs[1].hover;
constexpr std::string_view kWeightsHover = kRigModeTabs[2].hover;
constexpr std::string_view kAnimationHover = kRigModeTabs[3].hover;

bool selected_volume(const EditorState& state) {
    const zuv_ecs::World& world = state.app.world;
    return state.selection && world.is_alive(*state.selection) &&
           world.has<RigVolume>(*state.selection);
}

void mirror_selected(EditorState& state, Entity root) {
    if (!selected_volume(state)) return;
    if (!zuv_rigg::mirror_volume(state.app.world, root, *state.selection))
        state.set_status("Mirroring needs a matching L_/R_ name on the other side");
}

// The tag's teal; on the light toolbar a darker shade of it, which the
// bright one is too pale to read against.
Color32 rigg_tag_color() {
    return theme::is_light() ? zuv_ui::rgb(0, 84, 72) : zuv_ui::rgb(64, 235, 204);
}

bool tab(Ui& ui, bool selected, std::string_view label, std::string_view hover) {
    const bool clicked = rig_mode_tab(ui, selected, label, hover);
    widgets::mark(ui, fmt::format("rig_tab {}", label));
    return clicked;
}

// The toolbar's items stand in one line: each after the one before.
struct Row {
    Ui& ui;
    bool first = true;
    // To be called before each item: without it the item would start a new line. The first call
    // adds no gap.
    void next() {
        if (!first) ui.same_line(6.0f);
        first = false;
    }
    // A thin upright line between groups of items.
    void separator() {
        // Takes its own place in the row, so callers go straight to separator() and call next()
        // for the item after it.
        next();
        // The running count gives each separator its own id within the frame; rigged_row builds a
        // new Row per call, so the ids repeat from frame to frame.
        const zuv_ui::Rect r =
            ui.interact(fmt::format("rig_separator {}", count++), {1.0f, 26.0f}).rect;
        ui.line({r.min.x, r.min.y + 4.0f}, {r.min.x, r.max.y - 4.0f}, look::card_stroke());
    }
    int count = 0;
};

void rigged_row(Ui& ui, EditorState& state, UiState& ui_state, Entity root) {
    zuv_ecs::World& world = state.app.world;
    RigModeState& rig = ui_state.rig;
    Row row{ui};
    row.next();
    ui.label("RIGG", {.size = 11.0f, .color = rigg_tag_color()});
    widgets::mark(ui, "rig_tag");
    row.next();
    ui.label(state.entity_name(root), {.size = 12.5f, .color = look::strong()});
    if (state.selection != root) {
        row.next();
        if (ui.button("Select mesh").clicked) state.selection = root;
        widgets::mark(ui, "rig_select_mesh");
    }
    row.separator();
    row.next();
    // Fit and Pose are the two values of one flag, so clicking the tab already selected changes
    // nothing. Weights and Animation are toggles of their own.
    if (tab(ui, !rig.pose, "Fit", kFitHover)) rig.pose = false;
    row.next();
    if (tab(ui, rig.pose, "Pose", kPoseHover)) rig.pose = true;
    row.separator();
    row.next();
    if (tab(ui, rig.weights, "Weights", kWeightsHover)) rig.weights = !rig.weights;
    row.separator();
    // Asked from the world in each frame, so the button is gone in the frame after the preset has
    // added its volumes.
    if (zuv_rigg::rig_volumes(world, root).empty()) {
        row.next();
        const zuv_ui::Response r = ui.button("Humanoid preset");
        ui.hover_text(r, "Add ~30 volumes fitted to this model");
        widgets::mark(ui, "rig_toolbar_humanoid");
        if (r.clicked) RigEditor::add_humanoid_rig(state, root);
    }
    row.next();
    look::menu_button(
        ui, "rig_add_volume", "rig_add_volume", [](Ui& ui) { return ui.button("+ Volume"); },
        [&](Ui& ui) { RigVolumeMenu::show(state, root, ui); });
    row.next();
    ui.disabled(!selected_volume(state), [&](Ui& ui) {
        const zuv_ui::Response r = ui.button("Mirror L\u2194R");
        ui.hover_text(r, "Copy this L_/R_ volume's shape and pose to the other side");
        widgets::mark(ui, "rig_toolbar_mirror");
        if (r.clicked) mirror_selected(state, root);
    });
    // Read after the tabs, so the button appears in the same frame in which Pose is picked.
    if (rig.pose) {
        row.next();
        const zuv_ui::Response r = ui.button("Reset pose");
        ui.hover_text(r, "Put every volume back at rest");
        widgets::mark(ui, "rig_reset_pose");
        if (r.clicked) zuv_rigg::reset_pose(world, root);
    }
    row.next();
    if (tab(ui, rig.timeline.shown, "Animation", kAnimationHover)) {
        rig.timeline.shown = !rig.timeline.shown;
        // The timeline works in the Pose step.
        if (rig.timeline.shown) rig.pose = true;
    }
    row.next();
    const zuv_ui::Response done = ui.button("Done");
    ui.hover_text(done, "Leave Rig mode (9)");
    widgets::mark(ui, "rig_done");
    if (done.clicked) state.rig_mode = false;
}

std::optional<Vec2> project(const zuv_base::Mat4& vp, const Rect& view, zuv_base::Vec3 p) {
    const zuv_base::Vec4 clip = zuv_base::mul(vp, {p.x, p.y, p.z, 1.0f});
    // Points at or behind the camera have no place on screen. The test is a negation so that a NaN
    // is refused too.
    if (!(clip.w > 0.0001f)) return std::nullopt;
    // Clip x / w of 0.5 in a view from 0 to 800 gives (0.5 + 1) * 0.5 = 0.75, so 600. A clip y / w
    // of -1 lands on the top edge. Points outside the view are returned as well; volume_dots clips
    // them.
    return Vec2{view.min.x + (view.max.x - view.min.x) * ((clip.x / clip.w + 1.0f) * 0.5f),
                view.min.y + (view.max.y - view.min.y) * ((clip.y / clip.w + 1.0f) * 0.5f)};
}

// Each volume's dot, joined to its parent volume and to the volumes its
// links name.
void volume_dots(Ui& ui, const EditorState& state, Entity root, const Rect& view) {
    const zuv_ecs::World& world = state.app.world;
    const zuv_render::CameraView camera =
        state.camera.camera(view.width() / std::max(view.height(), 1.0f));
    const zuv_base::Mat4 vp = zuv_render::mat4_mul(camera);
    const std::vector<Entity> volumes = zuv_rigg::rig_volumes(world, root);
    // Runs parallel to volumes: entry i is the dot of volumes[i], empty when it has no global
    // transform or lies behind the camera. Skipping a push would shift the later dots onto the
    // wrong volumes.
    std::vector<std::optional<Vec2>> at;
    at.reserve(volumes.size());
    for (Entity v : volumes) {
        const auto g = world.get<zuv_scene::GlobalTransform>(v);
        at.push_back(g ? project(vp, view, zuv_base::column3(g->matrix, 3)) : std::nullopt);
    }
    // Empty for an entity outside the list, such as the model itself, so a top volume gets no line
    // to its root.
    const auto index_of = [&](Entity e) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            if (volumes[i] == e) return i;
        }
        return std::nullopt;
    };
    const Color32 link = zuv_ui::premultiplied(0x93, 0x9d, 0xa3, 0xaa);
    ui.with_clip(view, [&](Ui& ui) {
        // Lines come first, in a loop of their own, so that no line crosses a dot already drawn.
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            if (!at[i]) continue;
            if (const auto parent = world.get<zuv_scene::Parent>(volumes[i])) {
                if (const auto j = index_of(parent->entity); j && at[*j])
                    ui.line(*at[i], *at[*j], link, 1.5f);
            }
            const auto volume = world.get_cloned<RigVolume>(volumes[i]);
            for (const std::string& name : volume ? volume->links : std::vector<std::string>{}) {
                // A link is a name, so the whole rig is searched, and a name that matches nothing
                // draws nothing. An end without a dot drops the line.
                for (std::size_t j = 0; j < volumes.size(); ++j) {
                    const auto other = world.get<zuv_scene::Name>(volumes[j]);
                    if (other && other->value == name && at[j]) ui.line(*at[i], *at[j], link, 1.5f);
                }
            }
        }
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            if (!at[i]) continue;
            const float radius = state.selection == volumes[i] ? 5.5f : 4.0f;
            ui.fill_circle(*at[i], radius, zuv_ui::rgb(0xff, 0xaa, 0x3c));
            ui.circle(*at[i], radius, zuv_ui::rgb(0x78, 0x3c, 0x0a), 1.2f);
        }
    });
}

}  // namespace

void RigVolumeMenu::show(EditorState& state, Entity rig, Ui& ui) {
    struct Preset {
        std::string_view label;
        RigShape shape;
        std::string_view kind;
    };
    // The capsule's length excludes its round ends, so this one is 0.3 + 2 * 0.06 = 0.42 long
    // overall.
    const std::array<Preset, 3> presets{
        Preset{"Sphere (joint)", RigShape::Sphere{0.08f}, "Sphere"},
        Preset{"Capsule (limb)", RigShape::Capsule{0.06f, 0.3f}, "Capsule"},
        Preset{"Box (torso)", RigShape::Box{{0.3f, 0.25f, 0.2f}}, "Box"},
    };
    for (const Preset& preset : presets) {
        const bool clicked = ui.button(preset.label).clicked;
        widgets::mark(ui, fmt::format("rig_volume_menu {}", preset.kind));
        if (clicked) {
            // The new volume becomes the selection, so opening the menu again and picking another
            // hangs that one under it.
            RigEditor::add_volume(state, rig, preset.shape, preset.kind);
            ui.close_popup();
        }
    }
}

void rig_toolbar_row(Ui& ui, EditorState& state, UiState& ui_state) {
    // A rig takes precedence; a model without one gets a single button, and with neither the row
    // stays empty.
    if (const auto root = selected_rig_owner(state)) {
        rigged_row(ui, state, ui_state, *root);
        return;
    }
    if (const auto model = selected_model_without_rig(state)) {
        const bool clicked = ui.button(fmt::format("Rig {}", state.entity_name(*model))).clicked;
        widgets::mark(ui, "rig_offer");
        if (clicked) {
            Rig rig;
            rig.enabled = true;
            rig.preserve_volume = true;
            state.app.world.insert(*model, rig);
        }
    }
}

void rig_view_overlay(Ui& ui, EditorState& state, UiState& ui_state, Rect view) {
    if (!state.rig_mode || state.playing) return;
    const std::optional<Entity> root = selected_rig_owner(state);
    // The gizmo pulls a volume's chain in the Pose step only; in Fit each
    // volume is placed freely.
    ui_state.rig.pick =
        root && ui_state.rig.pose && selected_volume(state) ? state.selection : std::nullopt;
    if (root) volume_dots(ui, state, *root, view);
    if (root || selected_model_without_rig(state)) {
        // The placing function gets the toolbar's size: with the view's centre at 500 and a width
        // of 301 the left edge is floor(349.5) = 349, on a whole pixel, and the top is 48 below
        // the view's.
        zuv_editor::ui::floating_area(
            ui, "##rig_toolbar", {10.0f, 6.0f},
            look::pick(zuv_ui::premultiplied(252, 252, 253, 250),
                       zuv_ui::premultiplied(39, 37, 45, 242)),
            look::pick(zuv_ui::rgb(221, 217, 231), zuv_ui::rgb(55, 52, 63)), 10.0f,
            [&](Vec2 s) {
                return Vec2{std::floor(view.center().x - s.x * 0.5f), view.min.y + 48.0f};
            },
            [&](Ui& ui) { ui.horizontal([&](Ui& ui) { rig_toolbar_row(ui, state, ui_state); }); });
    }
    // Its messages are the editor's notices, which the main window draws
    // once at the window's top, clear of this toolbar.
}

}  // namespace zuv_editor
