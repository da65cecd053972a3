/*
 * Edits an entity's AudioSource and lets the user hear it, either as an editor preview or as the
 * object's own sound in the running game. sound_body() first reads what is playing now, then has
 * sound_rows() draw over a working copy of the component. The rows change that copy directly, but
 * anything with an effect outside it is noted in a SoundRequests, which sound_body() carries out
 * once the working copy is finished. The falloff graph takes its curve from
 * falloff_graph_points(), and its distance markers must use the same horizontal scale.
 */
#include "zuv_editor_inspector/sound_section.hpp"

#include <algorithm>
#include <cctype>

#include "zuv_audio/audio.hpp"
#include "zuv_audio/game_sounds.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/choice_rows.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_editor_ui/working_copy.hpp"

namespace zuv_editor::inspector {
namespace {

using zuv_gamesys::SoundCommand;
using zuv_gamesys::audio::AudioSource;
using zuv_gamesys::audio::Rolloff;
using zuv_ui::Ui;

// Decides whether the working copy differs from the stored component. A new AudioSource field
// needs a term here, or an edit to that field alone compares as no change.
bool same_source(const AudioSource& a, const AudioSource& b) {
    return same_field(a.volume, b.volume) && same_field(a.pitch, b.pitch) &&
           a.looping == b.looping && a.play_on_start == b.play_on_start && a.spatial == b.spatial &&
           same_field(a.min_distance, b.min_distance) &&
           same_field(a.max_distance, b.max_distance) && a.clip == b.clip && a.rolloff == b.rolloff;
}

// The part after the last "/": "sounds/laser.wav" gives "laser.wav", and a path without a slash
// comes back whole. The result views the argument's own characters, so it must not outlive them.
std::string_view file_name(std::string_view path) {
    if (path.empty()) return "None";
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Inverse is shown as "Natural", and a value outside the three enumerators falls through to the
// same name.
std::string_view rolloff_name(Rolloff r) {
    switch (r) {
        case Rolloff::Linear:
            return "Linear";
        case Rolloff::Inverse:
            return "Natural";
        case Rolloff::Smooth:
            return "Smooth";
    }
    return "Natural";
}

// Draws gain against distance for the current settings. sound_rows() calls it after it has put max
// above min, so the "min" marker stands left of the "max" marker.
void falloff_graph(Ui& ui, const AudioSource& source) {
    const float width = std::min(ui.available().x, 220.0f);
    ui.interact("audio_falloff_graph", {width, 46.0f});
    ui.mark("audio_falloff_graph");
    const zuv_ui::Rect box = ui.last_rect();
    const zuv_ui::Color32 hint = widgets::muted_color();
    // The clip is one pixel larger than the box on each side, so strokes along the edge stay
    // whole, while marker text that runs past a narrow box is cut off.
    ui.with_clip({{box.min.x - 1, box.min.y - 1}, {box.max.x + 1, box.max.y + 1}}, [&](Ui& ui) {
        ui.fill_rect(box, look::pick(zuv_ui::rgb(247, 246, 250), zuv_ui::rgb(37, 36, 43)), 6.0f);
        const std::array<zuv_ui::Vec2, 49> points = falloff_graph_points(source, box);
        ui.polyline(points, widgets::accent_color(), 1.8f);
        // Must equal the reach in falloff_graph_points(), or the markers slide off the curve. With
        // a max of 20 the graph spans 23, so the "max" line stands at 20 / 23, about 87% of the
        // width.
        const float reach = source.max_distance * 1.15f;
        for (const auto& [value, text] :
             {std::pair<float, std::string_view>{source.min_distance, "min"},
              {source.max_distance, "max"}}) {
            const float x = box.min.x + (box.max.x - box.min.x) * value / reach;
            ui.line({x, box.min.y + 3}, {x, box.max.y - 3}, hint, 1.0f);
            ui.draw_text({x + 3, box.min.y + 3}, text, {.size = 9.5f, .color = hint});
        }
    });
}

}  // namespace

std::vector<std::string> sound_assets(std::span<const std::string> assets) {
    constexpr std::array<std::string_view, 7> kinds{"wav",  "mp3", "ogg", "oga",
                                                    "flac", "aac", "m4a"};
    std::vector<std::string> out;
    for (const std::string& path : assets) {
        const std::size_t dot = path.rfind('.');
        // A path without a dot has no extension. A dot in a folder name does no harm:
        // "pack.v2/readme" yields "v2/readme", which matches no kind.
        if (dot == std::string::npos) continue;
        std::string ext = path.substr(dot + 1);
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which bytes of non-ASCII names can have where char is signed.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::find(kinds.begin(), kinds.end(), ext) != kinds.end()) out.push_back(path);
    }
    return out;
}

std::array<zuv_ui::Vec2, 49> falloff_graph_points(const AudioSource& source, zuv_ui::Rect box) {
    const float reach = source.max_distance * 1.15f;
    const float width = box.max.x - box.min.x;
    const float height = box.max.y - box.min.y;
    std::array<zuv_ui::Vec2, 49> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        // 49 points make 48 equal steps, so f runs from exactly 0 to exactly 1 and the last point
        // lies at the full reach.
        const float f = static_cast<float>(i) / 48.0f;
        const float gain = zuv_audio::falloff_gain(source.rolloff, source.min_distance,
                                                   source.max_distance, reach * f);
        // Four pixels stay free above and below. In a box 46 high, gain 0 lies 4 above the bottom
        // and gain 1 lies 38 higher, 4 below the top; y grows downwards, hence the subtraction.
        points[i] = {box.min.x + width * f, (box.max.y - 4.0f) - gain * (height - 8.0f)};
    }
    return points;
}

// Applies edits to `source` at once and leaves `requests` untouched unless a button was clicked.
// The distance, falloff and graph rows are drawn only for a 3D source, and the game button only
// while playing.
void sound_rows(Ui& ui, AudioSource& source, std::span<const std::string> sound_list,
                const std::optional<std::string>& previewing, bool playing, bool game_sound_playing,
                zuv_ecs::Entity entity, SoundRequests& requests) {
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Sound");
        ui.same_line();
        // The 40 pixels are kept for the preview button after the combo: 200 available gives a
        // combo of 160, and anything below 100 gives the minimum of 60.
        ui.combo("audio_clip", file_name(source.clip), std::max(ui.available().x - 40.0f, 60.0f),
                 [&](Ui& ui) { SoundClipChoice::show(ui, source.clip, sound_list); });
        ui.mark("audio_clip");
        ui.same_line();
        // The button reads "Stop" only while the preview is of this very clip; with another clip
        // previewing it still offers "Listen".
        const bool stop = previewing && *previewing == source.clip;
        ui.disabled(source.clip.empty(), [&](Ui& ui) {
            const zuv_ui::Response r =
                ui.button(stop ? "■" : "▶", {}, {.min_size = zuv_ui::Vec2{26, 22}});
            ui.mark("audio_preview");
            ui.hover_text(r, stop ? "Stop" : "Listen");
            // Starting and stopping send the same request, since the receiver toggles the preview
            // of the named clip.
            if (r.clicked && !source.clip.empty()) requests.preview = source.clip;
        });
    });
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Volume");
        ui.same_line();
        ui.slider("audio_volume", source.volume, 0.0f, 2.0f);
        ui.mark("audio_volume");
    });
    ui.horizontal([&](Ui& ui) {
        widgets::field_label(ui, "Pitch");
        ui.same_line();
        ui.slider("audio_pitch", source.pitch, 0.25f, 3.0f);
        ui.mark("audio_pitch");
        ui.same_line();
        ui.label("×", {.size = 12.0f, .color = widgets::caption_color()});
    });
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        ui.checkbox("Loop", source.looping);
        ui.mark("audio_loop");
        ui.same_line();
        ui.checkbox("Play on start", source.play_on_start);
        ui.mark("audio_play_on_start");
    });
    ui.space(2);
    ui.horizontal([&](Ui& ui) {
        ui.skip(66);
        const zuv_ui::Response r = ui.checkbox("3D sound (proximity)", source.spatial);
        ui.mark("audio_spatial");
        ui.hover_text(r, "Louder near the listener (the active camera) and panned left/right");
    });
    if (source.spatial) {
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Min dist");
            ui.same_line();
            const float w = std::max((ui.available().x - 40.0f) * 0.5f, 30.0f);
            const zuv_ui::Response min =
                widgets::drag_number_suffix(
                    widgets::drag_number(source.min_distance).speed(0.05).range(0.0, 1000.0), " m")
                    .width(w)
                    .show(ui, "audio_min_distance");
            ui.mark("audio_min_distance");
            ui.hover_text(min, "Full volume within this distance");
            ui.same_line();
            ui.label("Max", {.size = 12.0f, .color = widgets::caption_color()});
            ui.same_line();
            const zuv_ui::Response max =
                widgets::drag_number_suffix(
                    widgets::drag_number(source.max_distance).speed(0.2).range(0.1, 5000.0), " m")
                    .width(w)
                    .show(ui, "audio_max_distance");
            ui.mark("audio_max_distance");
            ui.hover_text(max, "Silent beyond this distance");
        });
        // Written as a negated comparison so that a max that is not a number is replaced too. A
        // min of 10 with a max of 5 gives 10.1. This runs on each draw of a 3D source, so a bad
        // stored pair is corrected without the user touching a field, and before the graph below
        // uses it.
        if (!(source.max_distance > source.min_distance)) {
            source.max_distance = source.min_distance + 0.1f;
        }
        ui.horizontal([&](Ui& ui) {
            widgets::field_label(ui, "Falloff");
            ui.same_line();
            ui.combo("audio_falloff", rolloff_name(source.rolloff),
                     [&](Ui& ui) { FalloffChoice::show(ui, source.rolloff); });
            ui.mark("combo audio_falloff");
        });
        ui.horizontal([&](Ui& ui) {
            ui.skip(66);
            falloff_graph(ui, source);
        });
    } else {
        ui.horizontal([&](Ui& ui) {
            ui.skip(66);
            ui.label("Same volume everywhere (music, interface sounds).",
                     {.size = 11.0f, .color = widgets::muted_color()});
            ui.mark("audio_flat_note");
        });
    }
    if (playing) {
        ui.horizontal([&](Ui& ui) {
            ui.skip(66);
            // Label, command and status text all follow the state passed in, so a click does what
            // the button said when it was drawn; the new state shows on a later draw.
            const bool clicked = ui.button(game_sound_playing ? "■ Stop" : "▶ Play").clicked;
            ui.mark("audio_game_button");
            if (clicked && game_sound_playing)
                requests.command = SoundCommand{SoundCommand::Stop{entity}};
            if (clicked && !game_sound_playing)
                requests.command = SoundCommand{SoundCommand::Play{entity}};
            ui.same_line();
            ui.label(game_sound_playing ? "playing" : "stopped",
                     {.size = 11.0f, .color = widgets::muted_color()});
            ui.mark(game_sound_playing ? "audio_game_playing" : "audio_game_stopped");
        });
    }
}

void sound_body(Ui& ui, EditorState& state, zuv_ecs::Entity entity) {
    zuv_ecs::World& world = state.app.world;
    // Stays empty unless the audio resource reports a preview running, so a clip name left in
    // previewed_clip after the sound ended does not turn the button into "Stop".
    std::optional<std::string> previewing;
    if (auto audio = world.get_resource_mut<zuv_audio::Audio>()) {
        if (audio->is_previewing()) previewing = state.previewed_clip;
    }
    bool game_sound_playing = false;
    if (state.playing) {
        // Without the PlayingSounds resource the sound counts as stopped, and the button offers
        // "Play".
        if (const auto sounds = world.get_resource<zuv_gamesys::PlayingSounds>()) {
            game_sound_playing = sounds->entities.contains(entity);
        }
    }
    const std::vector<std::string> sounds = sound_assets(state.assets);
    SoundRequests requests;
    edit_working_copy<AudioSource>(world, entity, same_source, [&](AudioSource& copy) {
        sound_rows(ui, copy, sounds, previewing, state.playing, game_sound_playing, entity,
                   requests);
    });
    // Requests are handled outside the edit, so the rows never act on the queue or the preview
    // while the working copy is open.
    if (requests.command) {
        if (auto queue = world.get_resource_mut<zuv_gamesys::SoundCommands>()) {
            queue->push(std::move(*requests.command));
        }
    }
    if (requests.preview) state.preview_audio(*requests.preview);
}

}  // namespace zuv_editor::inspector
