/*
 * Draws a rig's animation timeline and previews its clips on the UI's frame clock. Each frame, the
 * panel first runs the step that binds the rig, settles on a clip, advances playback and
 * auto-keys; the clip chips, the transport row and the track follow. Drawing works on cloned rigs,
 * while edits go back to the live component by clip name. The timeline state ties these together:
 * it holds the playhead, the chosen clip's name and the last seen rig fingerprint. Code that poses
 * the rig for playback or scrubbing refreshes that fingerprint, so that auto-key does not take the
 * timeline's own posing for a user's edit.
 */
#include "zuv_editor_rig/rigg_timeline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_editor_core/rig_selection.hpp"
#include "zuv_editor_rig/rig_editor.hpp"
#include "zuv_editor_ui/font_registry.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_rigg/clip.hpp"
#include "zuv_rigg/module.hpp"

namespace zuv_editor {
namespace {

using zuv_gamesys::rig::Rig;
using zuv_gamesys::rig::RigClip;
using zuv_ui::Color32;
using zuv_ui::Rect;
using zuv_ui::Ui;
using zuv_ui::Vec2;

constexpr float kMaxStep = 0.1f;  // a stalled frame moves the playhead no further

Color32 heading() {
    return look::muted();
}
Color32 accent() {
    return look::pick(zuv_ui::rgb(118, 81, 213), zuv_ui::rgb(152, 117, 245));
}
constexpr Color32 kKeyFill = zuv_ui::rgb(120, 70, 10);
constexpr Color32 kKeyBorder = zuv_ui::rgb(255, 196, 80);

// Returns a pointer into `rig`, so it is valid just as long as that rig and its clip list stay
// unchanged. With duplicate names the first clip wins, as in edit_clip; the "+" button refuses a
// name that is already taken.
const RigClip* find_clip(const Rig& rig, std::string_view name) {
    for (const RigClip& clip : rig.clips) {
        if (clip.name == name) return &clip;
    }
    return nullptr;
}

// Writes into the rig's clip of the copy's name; nothing when it is gone.
template <typename Edit>
void edit_clip(zuv_ecs::World& world, Entity root, std::string_view name, Edit&& edit) {
    // Looks the rig up anew for each edit, because callers hold clips from a cloned snapshot and
    // writing to those would change nothing in the world.
    auto rig = world.get_mut<Rig>(root);
    if (!rig) return;
    for (RigClip& clip : rig->clips) {
        if (clip.name == name) {
            edit(clip);
            return;
        }
    }
}

// Switching clips goes through move_playhead, so it also stops playback, poses the rig at the new
// clip's start and updates the fingerprint.
void select_clip(EditorState& state, RigTimelineState& timeline, Entity root, const RigClip& clip) {
    timeline.selected_clip = clip.name;
    RigTimeline::move_playhead(state, timeline, root, clip, 0.0f);
}

// Draws one chip per clip and the new-clip field. `rig` is the caller's copy, so adding a clip to
// the stored rig does not disturb the loop over the chips.
void top_row(Ui& ui, EditorState& state, RigTimelineState& timeline, Entity root, const Rig& rig) {
    ui.label("ANIMATION", {.size = 11.0f, .color = heading()});
    ui.same_line(8.0f);
    for (std::size_t i = 0; i < rig.clips.size(); ++i) {
        const RigClip& clip = rig.clips[i];
        const bool selected = timeline.selected_clip == clip.name;
        const Color32 a = accent();
        zuv_ui::Ui::ButtonLook chip;
        chip.fill = selected ? zuv_ui::premultiplied(a.r, a.g, a.b, 71) : Color32{0, 0, 0, 0};
        chip.text = selected ? look::strong() : widgets::caption_color();
        chip.rounding = 8.0f;
        ui.with_id(i, [&](Ui& ui) {
            const zuv_ui::Response r =
                ui.button(fmt::format("\u25b6 {}", clip.name), {.size = 12.5f}, chip);
            ui.stroke_rect(
                r.rect,
                selected ? a : look::pick(zuv_ui::rgb(221, 217, 231), zuv_ui::rgb(55, 52, 63)),
                8.0f, 1.0f);
            widgets::mark(ui, fmt::format("rig_clip {}", clip.name));
            if (r.clicked && !selected) select_clip(state, timeline, root, clip);
        });
        ui.same_line();
    }
    ui.text_edit("rig_new_clip", timeline.new_clip_name, 90.0f, "New clip");
    widgets::mark(ui, "rig_new_clip");
    ui.same_line();
    // Blanks are trimmed before the check, so "  Walk " collides with an existing "Walk" and a
    // field of spaces counts as empty.
    const std::string name(zuv_base::trim(timeline.new_clip_name));
    const bool allowed = !name.empty() && !find_clip(rig, name);
    ui.disabled(!allowed, [&](Ui& ui) {
        const zuv_ui::Response r = ui.button("+");
        ui.hover_text(r, "Add a clip (e.g. Idle, Walk, Jump)");
        widgets::mark(ui, "rig_add_clip");
        if (!r.clicked || !allowed) return;
        zuv_ecs::World& world = state.app.world;
        if (auto stored = world.get_mut<Rig>(root)) {
            RigClip clip;
            clip.name = name;
            clip.tracks.clear();
            clip.length = 2.0f;
            clip.looping = true;
            stored->clips.push_back(std::move(clip));
        }
        // The new clip becomes the selection at once; show() clones the rig again after this row,
        // so the clip is found and drawn in the same frame.
        timeline.selected_clip = name;
        timeline.time = 0.0f;
        timeline.new_clip_name.clear();
        zuv_rigg::apply_clip(world, root, name, 0.0f);
    });
}

// Draws the playback, key and length controls for one clip. `clip` is a snapshot: changes are
// written through edit_clip or the rig runtime and show up here on the next frame.
void transport(Ui& ui, EditorState& state, RigTimelineState& timeline, Entity root,
               const RigClip& clip) {
    zuv_ecs::World& world = state.app.world;
    const float length = RigTimeline::usable_length(clip);
    const std::vector<float> keys = zuv_rigg::key_times(clip);
    const auto button = [&](std::string_view caption, std::string_view hover,
                            std::string_view mark) {
        const zuv_ui::Response r = ui.button(caption);
        ui.hover_text(r, hover);
        widgets::mark(ui, mark);
        ui.same_line();
        return r.clicked;
    };
    if (button("\u23ee", "Start", "rig_start"))
        RigTimeline::move_playhead(state, timeline, root, clip, 0.0f);
    if (button("\u25c0", "Previous key", "rig_previous_key")) {
        // Keeps the last key before the playhead, which relies on the key times being in ascending
        // order. The 0.001 s margin skips the key the playhead stands on: with keys at 0, 0.5 and
        // 1 and the playhead at 0.5, this goes to 0. Without an earlier key it goes to the start.
        float to = 0.0f;
        for (float k : keys) {
            if (k < timeline.time - 0.001f) to = k;
        }
        RigTimeline::move_playhead(state, timeline, root, clip, to);
    }
    if (button(timeline.playing ? "\u23f8" : "\u25b6", "Play / pause (preview)", "rig_play")) {
        timeline.playing = !timeline.playing;
        // A clip that does not loop stops exactly at its end, so Play has to rewind from there;
        // otherwise the next step would pass the end and stop again at once.
        if (timeline.playing && timeline.time >= length) timeline.time = 0.0f;
    }
    if (button("\u25b6|", "Next key", "rig_next_key")) {
        // Takes the first key beyond the same margin, or the clip's end when no later key exists.
        float to = length;
        for (float k : keys) {
            if (k > timeline.time + 0.001f) {
                to = k;
                break;
            }
        }
        RigTimeline::move_playhead(state, timeline, root, clip, to);
    }
    // The checkbox toggles this local copy; the stored clip is written just when the value
    // changed.
    bool looping = clip.looping;
    if (ui.checkbox("Loop", looping).changed)
        edit_clip(world, root, clip.name, [&](RigClip& c) { c.looping = looping; });
    widgets::mark(ui, "rig_loop");
    ui.same_line();
    ui.label(RigTimeline::readout(timeline.time, clip.length),
             {.family = kMonospace, .color = look::strong()});
    widgets::mark(ui, "rig_readout");
    ui.same_line();
    ui.label("Length", {.size = 11.0f, .color = heading()});
    ui.same_line();
    // Edits the stored length rather than the usable one, so an odd stored value is shown as it
    // is. The field's limits keep typed lengths between 0.1 and 600 seconds.
    float edited = clip.length;
    zuv_ui::NumberField field;
    field.speed = 0.05;
    field.min = 0.1;
    field.max = 600.0;
    field.suffix = " s";
    field.width = 80.0f;
    if (ui.number("rig_clip_length", edited, field).changed)
        edit_clip(world, root, clip.name, [&](RigClip& c) { c.length = edited; });
    widgets::mark(ui, "rig_clip_length");
    ui.same_line();
    ui.separator();
    ui.same_line();
    {
        const zuv_ui::Response r = ui.button("\u25c6 Key", {.color = kKeyBorder});
        ui.hover_text(r, "Key every volume's pose at the current time");
        widgets::mark(ui, "rig_key");
        if (r.clicked) zuv_rigg::key_volumes(world, root, clip.name, timeline.time);
    }
    ui.same_line();
    {
        const zuv_ui::Response r = ui.selectable("Auto-key", timeline.auto_key);
        ui.hover_text(r, "Key automatically whenever you move a volume");
        widgets::mark(ui, "rig_auto_key");
        if (r.clicked) timeline.auto_key = !timeline.auto_key;
    }
    ui.same_line();
    if (button("Delete key", "Remove the keys at the current time", "rig_delete_key")) {
        // Removes the keys within 0.001 s of the playhead from each track, so at 0.5 a key at
        // 0.5004 goes and one at 0.502 stays. Tracks left without keys are dropped afterwards.
        edit_clip(world, root, clip.name, [&](RigClip& c) {
            for (auto& track : c.tracks) {
                std::erase_if(track.keys, [&](const zuv_gamesys::rig::RigKey& k) {
                    return std::fabs(k.time - timeline.time) < 0.001f;
                });
            }
            zuv_rigg::drop_empty_tracks(c);
        });
    }
    ui.space(0.0f);
}

// Draws the ruler, the keys and the playhead, and turns clicks and drags into playhead moves.
void track(Ui& ui, EditorState& state, RigTimelineState& timeline, Entity root,
           const RigClip& clip) {
    const float length = RigTimeline::usable_length(clip);
    const std::vector<float> keys = zuv_rigg::key_times(clip);
    const Vec2 room = ui.available();
    const float height = std::clamp(room.y - 4.0f, 54.0f, 120.0f);
    const zuv_ui::Response r = ui.interact("rig_track", {std::max(room.x, 24.0f), height});
    widgets::mark(ui, "rig_track");
    const Rect rect = r.rect;
    const float left = rect.min.x, top = rect.min.y, width = rect.width(), bottom = rect.max.y;
    // Maps a time to a screen x with a 12-point inset at both ends. For a 2 s clip on a track 424
    // points wide, 0.5 s lands at left + 12 + 400 * 0.5 / 2 = left + 112. The floor on the length
    // avoids dividing by zero for an empty clip.
    const auto x_of = [&](float t) {
        return left + 12.0f + (width - 24.0f) * t / std::max(length, 0.001f);
    };
    const float baseline = bottom - 18.0f;

    ui.fill_rect(rect, look::pick(zuv_ui::rgb(247, 246, 250), zuv_ui::rgb(37, 36, 43)), 8.0f);
    // Clips up to 8 s get a tick each quarter second, longer ones each second. Every second tick
    // is taller and labelled, so a 2 s clip has 9 ticks and 5 labels.
    const float tick = length > 8.0f ? 1.0f : 0.25f;
    for (int n = 0;; ++n) {
        // Multiplying the index, instead of adding up ticks, keeps rounding errors from piling up;
        // the small tolerance below keeps the tick at the clip's end.
        const float t = static_cast<float>(n) * tick;
        if (!(t <= length + 0.0001f)) break;
        const float x = x_of(t);
        const bool even = n % 2 == 0;
        ui.line({x, top + 4.0f}, {x, top + (even ? 14.0f : 9.0f)}, heading(), 1.0f);
        if (even)
            ui.draw_text({x + 3.0f, top + 14.0f}, fmt::format("{:.2f}", t),
                         {.size = 10.0f, .color = heading()});
    }
    ui.line({x_of(0.0f), baseline}, {x_of(length), baseline},
            zuv_ui::premultiplied(64, 235, 204, 153), 2.0f);
    for (float k : keys) {
        const float x = x_of(k);
        const std::array<Vec2, 4> diamond{Vec2{x, baseline - 6.0f}, Vec2{x + 6.0f, baseline},
                                          Vec2{x, baseline + 6.0f}, Vec2{x - 6.0f, baseline}};
        ui.fill_polygon(diamond, kKeyFill);
        ui.polyline(diamond, kKeyBorder, 1.0f, true);
    }

    const std::optional<Vec2> pointer = ui.context().pointer();
    if (pointer && (r.clicked || r.drag_started || r.dragged)) {
        // The inverse of x_of: left + 112 in the example above gives 2 * 100 / 400 = 0.5 s. At the
        // minimum width of 24 the divisor is zero, and the finite check then turns the result into
        // 0.
        float t = length * (pointer->x - left - 12.0f) / (width - 24.0f);
        t = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, length);
        for (float k : keys) {
            // Snaps to a key less than 6 points away, measured on screen so that the reach feels
            // the same at any clip length. At 200 points per second that is 0.03 s: pressing at
            // 0.52 picks a key at 0.5.
            if (std::fabs(x_of(k) - pointer->x) < 6.0f) {
                t = k;
                break;
            }
        }
        RigTimeline::move_playhead(state, timeline, root, clip, t);
    }

    // Read after the pointer handling, so the playhead is drawn where this frame's drag put it.
    const float x = x_of(timeline.time);
    ui.line({x, top}, {x, bottom}, accent(), 2.0f);
    const std::array<Vec2, 3> head{Vec2{x - 6.0f, top}, Vec2{x + 6.0f, top}, Vec2{x, top + 8.0f}};
    ui.fill_polygon(head, accent());
}

}  // namespace

std::string RigTimeline::readout(float time, float length) {
    // The precision counts significant digits and the width is zero-padded to six characters: 1.5
    // reads "0001.5".
    return fmt::format("{:06.3} / {:06.3}", time, length);
}

float RigTimeline::usable_length(const RigClip& clip) {
    return clip.length > 0.0f ? clip.length : 0.0f;  // NaN compares false
}

void RigTimeline::move_playhead(EditorState& state, RigTimelineState& timeline, Entity root,
                                const RigClip& clip, float t) {
    timeline.playing = false;
    timeline.time = std::clamp(t, 0.0f, usable_length(clip));
    zuv_rigg::apply_clip(state.app.world, root, clip.name, timeline.time);
    // Must come after apply_clip. With the old fingerprint kept, the next step would see the new
    // pose as a user's edit and auto-key it.
    timeline.last_fingerprint = RigEditor::rig_fingerprint(state.app.world, root);
}

bool RigTimeline::step(EditorState& state, RigModeState& rig, Entity root, float dt) {
    zuv_ecs::World& world = state.app.world;
    RigTimelineState& timeline = rig.timeline;
    // Another rig invalidates the clip name and the fingerprint. Zero marks "nothing seen yet", so
    // the first comparison records the pose without keying it.
    if (timeline.bound_rig != root) {
        timeline.bound_rig = root;
        timeline.selected_clip.reset();
        timeline.playing = false;
        timeline.last_fingerprint = 0;
    }
    const std::optional<Rig> copy = world.get_cloned<Rig>(root);
    if (!copy) return false;

    const RigClip* clip =
        timeline.selected_clip ? find_clip(*copy, *timeline.selected_clip) : nullptr;
    // Reached when nothing is chosen or the chosen clip is gone. Falls back to the first clip, or
    // to no selection for an empty list, and rewinds without posing the rig.
    if (!clip) {
        timeline.selected_clip.reset();
        if (!copy->clips.empty()) {
            clip = &copy->clips.front();
            timeline.selected_clip = clip->name;
        }
        timeline.time = 0.0f;
    }

    if (timeline.playing && clip) {
        const float length = usable_length(*clip);
        timeline.time += std::min(std::max(dt, 0.0f), kMaxStep);
        if (timeline.time > length) {
            if (clip->looping) {
                // Wraps and keeps the overshoot: 1.95 + 0.1 in a 2 s clip continues at about 0.05,
                // while a clip without looping stops at 2 and is still posed there below.
                timeline.time = std::fmod(timeline.time, std::max(length, 0.001f));
            } else {
                timeline.time = length;
                timeline.playing = false;
            }
        }
        zuv_rigg::apply_clip(world, root, clip->name, timeline.time);
        timeline.last_fingerprint = RigEditor::rig_fingerprint(world, root);
    }

    const std::uint64_t now = RigEditor::rig_fingerprint(world, root);
    // Returns before the fingerprint is stored, so the difference lasts until release and the
    // whole drag then gives a single key.
    if (rig.pointer_held()) return true;  // a whole drag is one edit
    if (timeline.auto_key && !timeline.playing && now != timeline.last_fingerprint &&
        timeline.last_fingerprint != 0 && timeline.selected_clip)
        zuv_rigg::key_volumes(world, root, *timeline.selected_clip, timeline.time);
    // Stored even with auto-key off, so switching it on later does not key earlier edits.
    timeline.last_fingerprint = now;
    return true;
}

void RigTimeline::show(Ui& ui, EditorState& state, RigModeState& rig, Entity root) {
    RigTimelineState& timeline = rig.timeline;
    if (!step(state, rig, root, ui.context().input().delta)) return;
    // Playback keeps running without input.
    if (timeline.playing) ui.request_repaint_after(0.0);
    const std::optional<Rig> copy = state.app.world.get_cloned<Rig>(root);
    if (!copy) return;
    ui.horizontal([&](Ui& ui) { top_row(ui, state, timeline, root, *copy); });
    // Cloned again because the top row may have added or selected a clip since the first copy.
    const std::optional<Rig> now = state.app.world.get_cloned<Rig>(root);
    const RigClip* clip =
        now && timeline.selected_clip ? find_clip(*now, *timeline.selected_clip) : nullptr;
    if (!clip) {
        ui.space(12.0f);
        ui.label(
            "No clips yet. Type a name (Idle, Walk, Jump\u2026) and press + to start one "
            "from the current pose.",
            {.color = heading()});
        return;
    }
    const RigClip shown = *clip;
    transport(ui, state, timeline, root, shown);
    track(ui, state, timeline, root, shown);
}

void RigTimelinePanel::draw(EditorState& state, UiState& ui_state, Ui& ui) {
    // The main window shows the panel only in the Pose step of rig mode
    // with the "Animation" tab on.
    if (!state.rig_mode || state.playing || !ui_state.rig.pose || !ui_state.rig.timeline.shown)
        return;
    if (const auto root = selected_rig_owner(state))
        RigTimeline::show(ui, state, ui_state.rig, *root);
}

}  // namespace zuv_editor
