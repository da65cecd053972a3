/*
 * Does the rig mode's bookkeeping around a frame's panels and draws its tab button. The start step
 * follows the pointer buttons, carries out a pending re-bind, updates the preview and copies the
 * volumes' placements. The end step compares those placements with the current ones and leaves a
 * mark that a later start step acts on. Both work on the same RigModeState, so they must run in
 * this order, with the panels between them.
 */
#include "zuv_editor_ui/rig_mode.hpp"

#include <variant>

#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_gamesys/rig.hpp"
#include "zuv_rigg/clip.hpp"
#include "zuv_rigg/editor/rig_edit.hpp"
#include "zuv_rigg/module.hpp"

namespace zuv_editor {
namespace {

using zuv_gamesys::rig::RigVolume;

// Rig editing is active while rig mode is on, the game is not playing and
// the selection belongs to a rig.
std::optional<Entity> active_rig(const EditorState& state) {
    if (!state.rig_mode || state.playing) return std::nullopt;
    return selected_rig_owner(state);
}

// A volume without a Transform counts as one at the default. The order is that of `rig_volumes`,
// and the comparison at the frame's end depends on it.
std::vector<RigVolumePlacement> placements(const zuv_ecs::World& world, Entity root) {
    std::vector<RigVolumePlacement> out;
    for (Entity v : zuv_rigg::rig_volumes(world, root)) {
        auto t = world.get<zuv_scene::Transform>(v);
        out.push_back({v, t ? *t : zuv_scene::Transform{}});
    }
    return out;
}

}  // namespace

void RigModeState::track_pointer(const zuv_ui::FrameInput& input) {
    for (const zuv_ui::InputEvent& event : input.events) {
        if (const auto* p = std::get_if<zuv_ui::PointerPressed>(&event)) {
            // A button of value 1 owns the mask 1 << 1 = 2. Events are applied in order, so a
            // press and release within one frame leave the bit clear.
            const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(p->button));
            buttons_held = p->pressed ? (buttons_held | bit) : (buttons_held & ~bit);
        }
    }
}

void RigModeState::apply_launch_value(std::string_view value) {
    pose = value != "fit";
    weights = value == "weights";
    timeline.shown = value == "animate";
}

bool rig_mode_tab(zuv_ui::Ui& ui, bool selected, std::string_view label, std::string_view hover) {
    const zuv_ui::Color32 accent =
        look::pick(zuv_ui::rgb(118, 81, 213), zuv_ui::rgb(152, 117, 245));
    const zuv_ui::Color32 text =
        selected ? look::pick(zuv_ui::rgb(26, 24, 34), zuv_ui::rgb(250, 249, 252))
                 : look::pick(zuv_ui::rgb(104, 100, 115), zuv_ui::rgb(181, 177, 192));
    // Alpha 71 of 255 is the 28 %.
    const zuv_ui::Color32 fill = selected ? zuv_ui::premultiplied(accent.r, accent.g, accent.b, 71)
                                          : zuv_ui::Color32{0, 0, 0, 0};
    zuv_ui::Ui::ButtonLook button_look;
    button_look.fill = fill;
    button_look.text = text;
    button_look.rounding = 8.0f;
    button_look.min_size = {0.0f, 26.0f};
    const zuv_ui::Response r = ui.button(label, {.size = 12.5f, .color = text}, button_look);
    ui.hover_text(r, hover);
    return r.clicked;
}

void rig_frame_start(EditorState& state, RigModeState& rig, const zuv_ui::FrameInput& input) {
    zuv_ecs::World& world = state.app.world;
    rig.track_pointer(input);
    // The buttons were followed just above, so a release in this frame's events already lets the
    // re-bind through.
    if (rig.rebind && !rig.pointer_held()) {
        const Entity marked = *rig.rebind;
        // Cleared before the checks, so a dead entity or one without a Rig is dropped, not tried
        // again.
        rig.rebind.reset();
        if (world.is_alive(marked) && world.has<zuv_gamesys::rig::Rig>(marked))
            zuv_rigg::capture_rest_transforms(world, marked);
    }

    const std::optional<Entity> root = active_rig(state);
    // Keeps its defaults without an active rig, so leaving rig mode or starting play replaces the
    // previous preview.
    zuv_rigg::RigPreview wanted;
    if (root) {
        wanted.rig = root;
        if (state.selection && world.is_alive(*state.selection) &&
            world.has<RigVolume>(*state.selection))
            wanted.selected = state.selection;
        wanted.show_weights = rig.weights;
        wanted.fitting = !rig.pose;
    }
    bool stale = false;
    if (auto preview = world.get_resource<zuv_rigg::RigPreview>()) {
        stale = preview->rig != wanted.rig || preview->selected != wanted.selected ||
                preview->show_weights != wanted.show_weights || preview->fitting != wanted.fitting;
    }
    // Rewritten only on a change: the runtime compares what it last read.
    if (stale) {
        if (auto writable = world.get_resource_mut<zuv_rigg::RigPreview>()) *writable = wanted;
    }

    // Taken afresh each frame; outside the Fit step nothing is watched and the end step returns at
    // once.
    rig.watched_rig.reset();
    rig.watched.clear();
    if (root && !rig.pose) {
        rig.watched_rig = root;
        rig.watched = placements(world, *root);
    }
}

void rig_frame_end(EditorState& state, RigModeState& rig) {
    if (!rig.watched_rig) return;
    const std::optional<Entity> root = active_rig(state);
    // The panels may have changed the selection, mode or step. An empty `root` differs from the
    // watched rig too, so `*root` below holds a value.
    if (root != rig.watched_rig || rig.pose) return;
    if (placements(state.app.world, *root) != rig.watched) rig.rebind = root;
}

}  // namespace zuv_editor
