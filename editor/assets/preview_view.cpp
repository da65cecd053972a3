/*
 * Draws the main view's asset preview and the editor of an open script tab, anew each frame.
 * preview_body takes a finished load from the worker, then show_preview picks one drawing function
 * by the record's state. Those functions put Save, Cancel and keyboard focus into a Requests
 * value, and the bodies act on it once drawing is done, so text is not swapped while widgets are
 * using it. Sound clips and video sound share the world's one Audio resource, so starting a video
 * first stops whatever is previewing. Textures and the running decoder live in PreviewData, while
 * orbit and zoom live in UiState.
 */
#include "zuv_editor_assets/preview_view.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "zuv_audio/audio.hpp"
#include "zuv_editor_assets/code.hpp"
#include "zuv_editor_assets/video_preview.hpp"
#include "zuv_editor_ui/font_registry.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/markdown.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

namespace {
using look::muted;

using zuv_ui::Color32;
using zuv_ui::Rect;
using zuv_ui::Vec2;
using State = AssetPreview::State;

Color32 pick(Color32 light, Color32 dark) {
    return theme::is_light() ? light : dark;
}
Color32 alert() {
    return pick(zuv_ui::rgb(0xc4, 0x2b, 0x4b), zuv_ui::rgb(0xff, 0x8f, 0xa3));
}
Color32 view_fill() {
    return pick(zuv_ui::rgb(0xfa, 0xfa, 0xfc), zuv_ui::rgb(0x1b, 0x1a, 0x20));
}
Color32 wave_colour() {
    return pick(zuv_ui::rgb(0x76, 0x51, 0xd5), zuv_ui::rgb(0x98, 0x75, 0xf5));
}

zuv_ui::TextStyle mono() {
    zuv_ui::TextStyle s;
    s.family = kMonospace;
    s.size = 13;
    return s;
}

// Falls back to 24 points when the style gives a height of zero or less, so the loading spinner
// keeps a visible size.
float interaction_height(zuv_ui::Ui& ui) {
    const float h = ui.context().style().interact_height;
    return h > 0 ? h : 24.0f;
}

// What the view hands back to the body after drawing.
struct Requests {
    bool save = false;
    bool cancel = false;
    bool focused = false;  // the code editor's field holds the keyboard
};

void model_bar(zuv_ui::Ui& ui, const PreviewData& data, UiState& ui_state) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        ui.label(fmt::format("{} triangles", data.mesh.source_triangles));
        // The count above is the model's own; the mesh may hold fewer triangles. A model of 100000
        // of which 20000 were kept reads "100000 triangles" and then "Sampled geometry".
        if (data.mesh.triangles.size() < data.mesh.source_triangles) {
            ui.same_line();
            ui.label("Sampled geometry");
        }
        ui.same_line();
        ui.label("Drag to orbit \u00b7 Scroll to zoom");
        ui.same_line();
        // The bar is drawn before model_view, so a reset already shows in the same frame.
        if (ui.button("Reset view").clicked) {
            ui_state.preview_orbit = kPreviewOrbit;
            ui_state.preview_zoom = kPreviewZoom;
        }
        widgets::mark(ui, "preview_reset_view");
    });
}

// Takes the input before projecting, so a drag or scroll moves the model in the frame it arrives.
// The projector's buffers are refilled on each call and handed straight to the mesh.
void model_view(zuv_ui::Ui& ui, const PreviewData& data, UiState& ui_state,
                ModelProjector& projector) {
    const Vec2 room = ui.available();
    if (room.x <= 0 || room.y <= 0) return;
    const zuv_ui::Response r = ui.interact("preview_model", room);
    widgets::mark(ui, "preview_model");
    if (r.dragged) orbit_model(ui_state.preview_orbit, r.drag_delta);
    if (r.hovered) zoom_model(ui_state.preview_zoom, ui.context().wheel().y);
    ui.fill_rect(r.rect, view_fill(), 8);
    projector.project(data.mesh.triangles, ui_state.preview_orbit, ui_state.preview_zoom, r.rect);
    // With no triangle facing the viewer there is nothing to draw, and the plain background stays.
    if (!projector.indices().empty())
        ui.mesh(projector.vertices(), projector.indices(), zuv_ui::TextureRef::font_atlas());
}

// True only when the clip last started is the one previewed here and the audio is still going.
// Checking the audio alone would show "Stop" for sound that belongs to something else, such as a
// video.
bool sound_playing(EditorState& state, const UiState& ui_state) {
    if (!ui_state.preview_path || state.previewed_clip != ui_state.preview_path) return false;
    auto audio = state.app.world.get_resource_mut<zuv_audio::Audio>();
    return audio && audio->is_previewing();
}

void sound_view(zuv_ui::Ui& ui, const PreviewData& data, EditorState& state, UiState& ui_state) {
    // Read once before the button, so a click changes the label and the repaint timer from the
    // next frame on.
    const bool playing = sound_playing(state, ui_state);
    ui.horizontal([&](zuv_ui::Ui& ui) {
        if (ui.button(playing ? "Stop" : "Play").clicked && ui_state.preview_path)
            state.preview_audio(*ui_state.preview_path);
        widgets::mark(ui, "preview_sound_play");
        ui.same_line();
        ui.label(fmt::format("{:.1f} s", data.sound.duration));
    });
    // Without input no new frame would be due, and the button would go on reading "Stop" after the
    // clip ends; the timer redraws it within about a tenth of a second.
    if (playing) ui.request_repaint_after(0.1);
    const Vec2 at = ui.cursor();
    const Rect area = Rect::from_min_size(at, {ui.available().x, 136});
    ui.interact("preview_wave", {area.width(), area.height()});
    ui.fill_rect(area, view_fill(), 8);
    const std::size_t n = data.sound.peaks.size();
    const float mid = area.center().y;
    for (std::size_t i = 0; i < n; ++i) {
        // Each peak stands in the middle of its own slot: four peaks in 200 points fall at 25, 75,
        // 125 and 175. With no peaks the loop does not run, so n is not zero in this division.
        const float x = area.min.x + area.width() * (static_cast<float>(i) + 0.5f) / n;
        // A peak of 1 reaches 0.43 × 136, about 58 points, above and below the middle, which
        // leaves some 10 points free at each edge.
        const float h = 0.43f * data.sound.peaks[i] * area.height();
        ui.line({x, mid - h}, {x, mid + h}, wave_colour(), 1);
    }
}

// Forgets the clip even when there is no audio resource. From then on sound_playing answers false,
// so a video stream played afterwards is not taken for the clip.
void stop_sound_preview(EditorState& state) {
    if (auto audio = state.app.world.get_resource_mut<zuv_audio::Audio>()) audio->stop_preview();
    state.previewed_clip.reset();
}

void video_bar(zuv_ui::Ui& ui, PreviewData& data, EditorState& state) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        // The state before the click decides what the click does, so the action matches the label
        // that was shown.
        const bool running = static_cast<bool>(data.video);
        const bool clicked = ui.button(running ? "Stop" : "Play").clicked;
        widgets::mark(ui, "preview_video_play");
        ui.same_line();
        ui.label(data.video_status);
        if (!clicked) return;
        if (running) {
            // Only the decoder goes. The record keeps its texture, so video_view goes on showing
            // the last frame.
            data.video.reset();
            stop_sound_preview(state);
            data.video_status.clear();
            return;
        }
        stop_sound_preview(state);
        // Stays empty when the world has no audio, and the video is then started without an output
        // rate.
        std::optional<std::uint32_t> rate;
        if (auto audio = state.app.world.get_resource_mut<zuv_audio::Audio>())
            rate = audio->output_sample_rate();
        auto started = VideoPreview::start(data.video_file, rate);
        // data.video is still empty here, so after a failed start the button reads "Play" again
        // with the reason beside it.
        if (!started) {
            data.video_status = started.error().text();
            return;
        }
        if (auto sound = (*started)->take_sound()) {
            if (auto audio = state.app.world.get_resource_mut<zuv_audio::Audio>())
                audio->play_stream(std::move(*sound));
        }
        data.video_status.clear();
        // Set last, once the sound has been handed to the audio; from here on video_view takes the
        // frames and watches the processes.
        data.video = std::move(*started);
    });
}

void video_view(zuv_ui::Ui& ui, PreviewData& data) {
    if (data.video) {
        // The frame is taken before the process is polled, so a picture that arrived just before
        // the decoder ended is still shown.
        if (auto frame = data.video->latest_frame()) data.upload(ui.context(), std::move(*frame));
        bool stopped = false;
        bool failed = false;
        if (auto exit = data.video->video_process().poll()) {
            bool sound_running = false;
            // The picture's process may finish before the sound's. After a success the preview
            // lasts until the sound process has ended too; after a failure it ends at once.
            if (exit->success()) {
                if (Process* sound = data.video->sound_process())
                    sound_running = !sound->poll().has_value();
            }
            if (sound_running) {
                ui.request_repaint_after(0.025);
            } else {
                stopped = true;
                failed = !exit->success();
            }
        } else {
            // Asks for a frame every 25 ms, at most about 40 a second, since new pictures do not
            // themselves cause a redraw here.
            ui.request_repaint_after(0.025);
        }
        if (stopped) {
            data.video.reset();
            data.video_status =
                failed ? "The local decoder could not play this video." : "Playback ended";
        }
    }
    // Painted whether or not a video is running: the last frame stays after the end or a stop, and
    // before the first frame there is no picture at all.
    if (data.texture)
        paint_image_preview(
            ui, *data.texture,
            {static_cast<float>(data.texture_size[0]), static_cast<float>(data.texture_size[1])});
}

// A script's text read-only, highlighted, a line a row. Only the rows in
// view are highlighted and drawn: a cut file shows up to 256 KiB.
void script_label(zuv_ui::Ui& ui, std::string_view text) {
    // Holds the offset at which each line begins. "a\nb\n" gives 0 and 2, so a final newline adds
    // no empty row, and an empty text has no rows.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    const bool light = theme::is_light();
    ui.clipped_rows(starts.size(), [&](zuv_ui::Ui& ui, std::size_t i) {
        // A line ends just before the newline that precedes the next start; the last one runs to
        // the end of the text and may still hold its newline, dropped below. In "ab\ncd\n", row 0
        // is bytes 0 to 2 and row 1 is "cd\n", cut to "cd".
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
        std::string_view source = text.substr(starts[i], end - starts[i]);
        if (source.ends_with('\n')) source.remove_suffix(1);
        std::vector<zuv_ui::TextRun> line;
        // Each row is highlighted on its own, with nothing carried over from the row above, which
        // is what lets rows out of view be skipped.
        for (const auto& run : code_editor::highlight_script(source, light)) {
            zuv_ui::TextStyle style = mono();
            style.color = run.colour;
            line.push_back({source.substr(run.begin, run.end - run.begin), style});
        }
        // A blank line yields no runs; the single space gives its row the height of a line of
        // text.
        if (line.empty()) {
            ui.label(" ", mono());
        } else {
            ui.text(line, -1);
        }
    });
}

// The code editor of a previewed script and of a script tab: Save and
// Cancel, then the numbered, highlighted text in a scroll area leaving
// `below` points under it. Its pieces are marked "{marks}_save",
// "{marks}_cancel" and "{marks}_text". The field takes `step` of its own
// undo history.
void code_editor_view(zuv_ui::Ui& ui, std::string& text, Requests& requests, std::string_view marks,
                      zuv_ui::CodeStep step, float below = 0) {
    ui.horizontal([&](zuv_ui::Ui& ui) {
        if (ui.button("Save").clicked) requests.save = true;
        widgets::mark(ui, fmt::format("{}_save", marks));
        ui.same_line();
        if (ui.button("Cancel").clicked) requests.cancel = true;
        widgets::mark(ui, fmt::format("{}_cancel", marks));
    });
    // Counted before the field handles input, so a line typed in this frame gets its number in the
    // next one.
    const std::size_t lines = script_line_count(text);
    // The space kept below can be larger than the room left in a low window, so the height is held
    // at zero or more.
    const float height = std::max(0.0f, ui.available().y - below);
    ui.scroll_area("script_editor", height, true, [&](zuv_ui::Ui& ui) {
        ui.horizontal([&](zuv_ui::Ui& ui) {
            ui.group([&](zuv_ui::Ui& ui) {
                zuv_ui::TextStyle numbers = mono();
                numbers.color = muted();
                // Only the numbers in view are drawn; the list keeps the
                // height of all of them.
                ui.with_spacing({0, 0}, [&](zuv_ui::Ui& ui) {
                    // Level with the field's lines, which stand inside its frame.
                    ui.space(ui.frame_padding().y);
                    ui.clipped_rows(lines, [&](zuv_ui::Ui& ui, std::size_t i) {
                        ui.label(fmt::format("{:>4}", i + 1), numbers);
                    });
                });
            });
            ui.same_line();
            const float line_height = ui.measure("0", mono()).y;
            // Only the rule's position is kept here, with one point of width set aside. It is
            // drawn after the field, because its height comes from the field's rectangle.
            const float rule = ui.cursor().x + 0.5f;
            ui.skip(1);
            ui.same_line();
            const float width = std::max(ui.available().x, 520.0f);
            const bool light = theme::is_light();
            // At least as tall as the area, so a click anywhere below a
            // short script's last line still lands in its field.
            const float field_height =
                std::max(line_height * static_cast<float>(lines + 1) + 8, ui.available().y);
            const zuv_ui::Response field = ui.code_edit(
                "preview_script_text", text, {width, field_height},
                [light](std::string_view source) {
                    std::vector<zuv_ui::CodeColour> colours;
                    for (const auto& run : code_editor::highlight_script(source, light))
                        colours.push_back({run.begin, run.end, run.colour});
                    return colours;
                },
                // An editor that opens takes the keyboard at once, so what
                // is typed next goes into the code, never to the scene.
                true, step);
            // Reported upwards rather than stored here, since this editor serves both the preview
            // and the tabs and does not know which one it is.
            requests.focused = field.active;
            // A rule between the numbers and the code, as tall as the field.
            ui.line({rule, field.rect.min.y}, {rule, field.rect.max.y}, look::card_stroke(), 1);
            widgets::mark(ui, fmt::format("{}_text", marks));
        });
    });
}

// The undo or redo step the shortcuts asked of an editor's field, taken
// once.
zuv_ui::CodeStep take_code_step(UiState& ui_state, UiState::ScriptFocus field) {
    // A step meant for the other editor is left in place for that one to take.
    if (ui_state.code_field_step.field != field) return zuv_ui::CodeStep::none;
    // Clearing it as it is taken keeps one shortcut from undoing again on every following frame.
    return std::exchange(ui_state.code_field_step, {}).step;
}

void text_view(zuv_ui::Ui& ui, AssetPreview& preview, Requests& requests, UiState& ui_state) {
    if (preview.truncated) ui.label("Showing the first 256 KiB");
    // Edit mode counts only for scripts; plain text and Markdown take the read-only path below
    // whatever the flag says.
    if (preview.syntax == AssetPreview::Syntax::script && preview.editing) {
        code_editor_view(ui, preview.text, requests, "preview_script",
                         take_code_step(ui_state, UiState::ScriptFocus::preview));
        return;
    }
    ui.scroll_area("preview_text", ui.available().y, true, [&](zuv_ui::Ui& ui) {
        switch (preview.syntax) {
            case AssetPreview::Syntax::plain:
                ui.text_view("preview_plain", preview.text, {ui.available().x, 0}, true);
                break;
            case AssetPreview::Syntax::markdown:
                ui.with_max_width(840, [&](zuv_ui::Ui& ui) { markdown::show(ui, preview.text); });
                break;
            case AssetPreview::Syntax::script:
                script_label(ui, preview.text);
                break;
        }
    });
}

void binary_view(zuv_ui::Ui& ui, const PreviewData& data) {
    ui.label(data.binary.more ? "Binary file \u00b7 first 256 bytes" : "Binary file");
    for (const std::string& row : preview::hex_dump_rows(data.binary.bytes)) ui.label(row, mono());
}

// Save, Cancel and focus can come only from the text state; in the others the returned requests
// stay all false.
Requests show_preview(zuv_ui::Ui& ui, AssetPreview& preview, EditorState& state, UiState& ui_state,
                      ModelProjector& projector, bool is_script) {
    Requests requests;
    // A script's path is already shown by script_tab, beside its Edit toggle.
    if (!is_script) {
        zuv_ui::TextStyle caption;
        caption.size = 12;
        caption.color = muted();
        ui.label(preview.path, caption);
    }
    ui.space(8);
    PreviewData& data = preview_data(preview);
    switch (preview.state) {
        case State::loading: {
            const float side = interaction_height(ui);
            ui.spinner(side);
            break;
        }
        case State::image:
            // The picture waits here because the upload needs the UI context, which the worker
            // does not have. Moving from the optional's value leaves it engaged, so without the
            // reset the next frame would upload a moved-from image.
            if (data.waiting_image) {
                data.upload(ui.context(), std::move(*data.waiting_image));
                data.waiting_image.reset();
            }
            // Without a texture there is no size to tell either, so the view stays empty.
            if (!data.texture) break;
            ui.label(fmt::format("{} \u00d7 {}", data.texture_size[0], data.texture_size[1]));
            paint_image_preview(ui, *data.texture,
                                {static_cast<float>(data.texture_size[0]),
                                 static_cast<float>(data.texture_size[1])});
            break;
        case State::mesh:
            model_bar(ui, data, ui_state);
            model_view(ui, data, ui_state, projector);
            break;
        case State::sound:
            sound_view(ui, data, state, ui_state);
            break;
        case State::video:
            video_bar(ui, data, state);
            video_view(ui, data);
            break;
        case State::text:
            text_view(ui, preview, requests, ui_state);
            break;
        case State::binary:
            binary_view(ui, data);
            break;
        case State::error: {
            zuv_ui::TextStyle style;
            style.color = alert();
            ui.label(preview.text, style);
            break;
        }
    }
    return requests;
}

}  // namespace

// A drag of 100 points turns the model by 1.2 radians. Yaw runs on without limit, while pitch
// stops just short of a quarter turn (about 1.571), so the model cannot tip over and appear upside
// down.
void orbit_model(Vec2& orbit, Vec2 drag) {
    orbit.x += drag.x * 0.012f;
    orbit.y = std::clamp(orbit.y + drag.y * 0.012f, -1.56f, 1.56f);
}

// The exponential makes equal scrolls up and down cancel out, unless a limit was hit between them.
// A scroll of 100 multiplies the zoom by about 1.49, and a scroll of 0 leaves it alone, so it can
// be called on every hovered frame.
void zoom_model(float& zoom, float scroll) {
    zoom = std::clamp(zoom * std::exp(0.004f * scroll), 0.3f, 5.0f);
}

// Turns the triangles, drops those facing away, shades the rest and writes them far to near as
// flat screen triangles. There is no perspective: depth sets only the drawing order, not the size.
void ModelProjector::project(std::span<const zuv_preview::PreviewTriangle> triangles, Vec2 orbit,
                             float zoom, Rect area) {
    kept_.clear();
    vertices_.clear();
    indices_.clear();
    const float yaw = orbit.x, pitch = orbit.y;
    // Half angles, as a quaternion needs. The product turns the model about its vertical axis
    // first and then about the screen's horizontal one, so dragging up or down tilts it the same
    // way at any yaw. An orbit of {0, 0} gives the identity.
    const float cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
    const float cp = std::cos(pitch * 0.5f), sp = std::sin(pitch * 0.5f);
    const float qx = cy * sp, qy = sy * cp, qz = sy * sp, qw = cy * cp;
    const float q2 = qx * qx + qy * qy + qz * qz;
    // Rotates by the unit quaternion as v(w² − |q|²) + 2q(q·v) + 2w(q×v); cx, cyy and cz are the
    // cross product. A yaw of a quarter turn takes (1, 0, 0) to (0, 0, -1), away from the viewer.
    const auto rotate = [&](const std::array<float, 3>& v) {
        const float dot = qx * v[0] + qy * v[1] + qz * v[2];
        const float cx = qy * v[2] - qz * v[1];
        const float cyy = qz * v[0] - qx * v[2];
        const float cz = qx * v[1] - qy * v[0];
        const float k = qw * qw - q2;
        return std::array<float, 3>{v[0] * k + 2 * qx * dot + 2 * qw * cx,
                                    v[1] * k + 2 * qy * dot + 2 * qw * cyy,
                                    v[2] * k + 2 * qz * dot + 2 * qw * cz};
    };
    // At zoom 1 a model unit is 0.3 of the shorter side: 180 points in an area of 800 × 600.
    const float scale = std::min(area.width(), area.height()) * 0.3f * zoom;
    const Vec2 centre = area.center();
    const auto channel = [](float c, float shade) {
        // NaN passes through clamp, and turning it into an integer would be undefined, so it
        // becomes 0 first. A full channel at the darkest shade gives 255 × 0.42, cut to 107.
        const float v = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
        return static_cast<std::uint8_t>(std::min(255.0f, std::trunc(v * shade * 255.0f)));
    };
    for (const auto& t : triangles) {
        const auto a = rotate(t.corner_a), b = rotate(t.corner_b), c = rotate(t.corner_c);
        const std::array<float, 3> e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const std::array<float, 3> e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const std::array<float, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
        // The normal's z is positive when the face looks at the viewer. Written as a negated test,
        // it also drops edge-on triangles, those without area and those whose normal is NaN.
        if (!(n[2] > 0)) continue;
        const float f = 1.0f / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        float shade = 0.42f;
        // For very small or very large triangles the squared length can underflow to 0 or
        // overflow, making f infinite or 0; the face then keeps the base shade of 0.42.
        if (std::isfinite(f) && f > 0)
            shade = 0.42f + 0.58f * std::max(0.0f, f * (n[0] * -0.39801487f + n[1] * 0.696526f +
                                                        n[2] * 0.5970223f));
        const auto screen = [&](const std::array<float, 3>& p) {
            // Model y points up and screen y points down, hence the minus.
            return Vec2{centre.x + p[0] * scale, centre.y - p[1] * scale};
        };
        // The sum of the three z values orders triangles just as their mean would, without the
        // division.
        kept_.push_back({{screen(a), screen(b), screen(c)},
                         a[2] + b[2] + c[2],
                         {channel(t.colour[0], shade), channel(t.colour[1], shade),
                          channel(t.colour[2], shade), 255}});
    }
    // Far to near, stable, in the total order of floats (NaNs at the ends).
    const auto key = [](float d) {
        // Read as integers, positive floats already sort correctly but negative ones sort
        // backwards, so those are mirrored: -0.0 maps to -1, just below +0.0 at 0, and -1.0 falls
        // below both. Comparing with < instead would break the strict ordering the sort requires
        // as soon as a NaN appears.
        const auto bits = std::bit_cast<std::int32_t>(d);
        return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits - 1 : bits;
    };
    // The vertices carry no depth, so nearer triangles hide farther ones only by being drawn
    // later.
    std::stable_sort(kept_.begin(), kept_.end(),
                     [&](const Kept& l, const Kept& r) { return key(l.depth) < key(r.depth); });
    vertices_.reserve(kept_.size() * 3);
    indices_.reserve(kept_.size() * 3);
    for (const Kept& k : kept_) {
        for (const Vec2& p : k.points) {
            // Taken before the vertex is added, so it is that vertex's own index: the second
            // triangle gets 3, 4 and 5. Corners are not shared, because each triangle has one flat
            // colour of its own.
            indices_.push_back(static_cast<std::uint32_t>(vertices_.size()));
            vertices_.push_back({{p.x, p.y}, {0, 0}, k.colour});
        }
    }
}

// Counts newlines, plus one for text after the last: "a\nb" and "a\nb\n" both give 2. Empty text
// counts as 1, so the editor always has a line number to show.
std::size_t script_line_count(std::string_view text) {
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    const std::size_t last = text.rfind('\n');
    const std::string_view tail = last == std::string_view::npos ? text : text.substr(last + 1);
    if (!tail.empty()) lines += 1;
    return std::max<std::size_t>(lines, 1);
}

void paint_image_preview(zuv_ui::Ui& ui, zuv_ui::TextureRef texture, Vec2 size) {
    const Vec2 room = ui.available();
    if (size.x <= 0 || size.y <= 0) return;
    // Fits the picture into the room but enlarges it at most twice. In 800 × 600 a 100 × 50
    // picture is shown at 200 × 100, and one of 2048 × 1024 at 800 × 400.
    const float s = std::min({room.x / size.x, room.y / size.y, 2.0f});
    // Also catches a room with no width or height left, and NaN.
    if (!(s > 0)) return;
    const Rect whole = Rect::from_min_size(ui.cursor(), room);
    ui.interact("preview_picture", room);
    widgets::mark(ui, "preview_picture");
    const Vec2 shown{size.x * s, size.y * s};
    const Rect picture = Rect::from_min_size(
        {whole.center().x - shown.x * 0.5f, whole.center().y - shown.y * 0.5f}, shown);
    // This fill is one colour of the chequerboard, so the loop draws only every second cell. The
    // pattern shows through where the picture is transparent.
    ui.fill_rect(picture, zuv_ui::rgb(45, 45, 45));
    constexpr float kCell = 12;
    int row = 0;
    for (float y = picture.min.y; y < picture.max.y; y += kCell, ++row) {
        int column = 0;
        for (float x = picture.min.x; x < picture.max.x; x += kCell, ++column) {
            if ((row + column) % 2 != 0) continue;
            // Cells at the right and bottom edges are cut to the picture: at a width of 30 points
            // the third column is 6 wide.
            ui.fill_rect(
                {{x, y}, {std::min(x + kCell, picture.max.x), std::min(y + kCell, picture.max.y)}},
                zuv_ui::rgb(53, 53, 53));
        }
    }
    const zuv_xui::UiVertex corners[4] = {
        {{picture.min.x, picture.min.y}, {0, 0}, {255, 255, 255, 255}},
        {{picture.max.x, picture.min.y}, {1, 0}, {255, 255, 255, 255}},
        {{picture.max.x, picture.max.y}, {1, 1}, {255, 255, 255, 255}},
        {{picture.min.x, picture.max.y}, {0, 1}, {255, 255, 255, 255}}};
    const std::uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
    ui.mesh(corners, quad, texture);
}

void preview_body(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state,
                  ModelProjector& projector) {
    ui.space(5);
    if (!ui_state.preview) {
        ui_state.reset_main_view();
        ui.label("Select an asset to preview it here.");
        return;
    }
    AssetPreview& preview = *ui_state.preview;
    // An answer taken here is drawn in this same frame. Otherwise the view asks to be redrawn
    // shortly, as polling is the only way it learns that the worker has finished.
    if (preview.state == State::loading && !poll_asset_preview(preview))
        ui.request_repaint_after(0.03);
    const bool is_script =
        zuv_preview::file_extension_lower(ui_state.preview_path.value_or(std::string())) == "x";
    Requests requests;
    ui.child("asset_preview", ui.available(), false, [&](zuv_ui::Ui& ui) {
        requests = show_preview(ui, preview, state, ui_state, projector, is_script);
    });
    // Written only while the field holds the keyboard; a frame without focus leaves the earlier
    // value as it is.
    if (requests.focused) ui_state.script_editor_focused = UiState::ScriptFocus::preview;
    if (requests.cancel) set_script_editing(preview, false);
    // A failed save keeps edit mode and the typed text: only a written
    // text may end editing.
    if (requests.save && save_script(preview, state)) set_script_editing(preview, false);
    ui_state.reset_main_view();
}

void script_tab_body(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    // The index is checked against the list because the active tab is stored apart from the tabs
    // it points into.
    if (!state.active_tab || *state.active_tab >= state.script_tabs.size()) return;
    const std::size_t index = *state.active_tab;
    ScriptTab& tab = state.script_tabs[index];
    ui.space(5);
    zuv_ui::TextStyle caption;
    caption.size = 12;
    caption.color = muted();
    ui.label(tab.path, caption);
    ui.space(8);
    Requests requests;
    // Each tab its own editor: the field's undo and cursor stay with it.
    ui.with_id(tab.path, [&](zuv_ui::Ui& ui) {
        // A cut text is shown read-only. Returning here leaves the requests empty, so neither Save
        // nor Cancel can act on a text that is only part of the file.
        if (tab.cut) {
            ui.label(fmt::format("Showing the first {} KiB", state.script_tab_limits.shown / 1024));
            ui.scroll_area("script_tab_view", ui.available().y, true,
                           [&](zuv_ui::Ui& ui) { script_label(ui, tab.text); });
            widgets::mark(ui, "script_tab_view");
            return;
        }
        zuv_ui::TextStyle problem;
        problem.color = alert();
        // The check's message stands under the editor: its space, its
        // line and the spacing before each.
        constexpr float kGap = 4;
        // Measured with the style it is drawn in, so the editor gives up just the space needed. A
        // message 16 points high with a spacing of 4 takes 16 + 4 + 8 = 28; without an error the
        // editor gets all the room.
        const float below =
            tab.error ? ui.measure(*tab.error, problem).y + kGap + 2 * ui.item_spacing().y : 0.0f;
        code_editor_view(ui, tab.text, requests, "script_tab",
                         take_code_step(ui_state, UiState::ScriptFocus::tab), below);
        if (tab.error) {
            ui.space(kGap);
            ui.label(*tab.error, problem);
            widgets::mark(ui, "script_tab_error");
        }
    });
    if (requests.focused) ui_state.script_editor_focused = UiState::ScriptFocus::tab;
    // A tab has no edit mode to leave, so Cancel only puts the saved text back and the tab stays
    // open.
    if (requests.cancel) tab.text = tab.saved_text;
    // Comes last because tab refers into the list of tabs, and nothing reads it after this call.
    if (requests.save) state.save_script_tab(index);
}

// Adds the previewed script's path and Edit toggle to the row it is called in; for any other file
// it draws nothing.
void script_tab(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state) {
    if (!ui_state.preview) return;
    AssetPreview& preview = *ui_state.preview;
    if (zuv_preview::file_extension_lower(preview.path) != "x") return;
    ui.separator();
    ui.same_line();
    zuv_ui::TextStyle caption;
    caption.size = 12;
    caption.color = muted();
    ui.label(preview.path, caption);
    ui.same_line();
    // Saving a text cut at 256 KiB would cut the file: no edit mode then.
    const bool refused = preview.truncated;
    // The click is carried out of the drawing callback, so edit mode changes only once the toggle
    // has been drawn.
    bool clicked = false;
    ui.disabled(refused, [&](zuv_ui::Ui& ui) {
        const zuv_ui::Response r = ui.selectable("Edit", preview.editing);
        widgets::mark(ui, "preview_script_edit");
        clicked = r.clicked;
        if (refused)
            ui.hover_text(r,
                          "This script is too large to edit here: only its first 256 KiB "
                          "are shown");
    });
    ui.same_line();
    if (!clicked || refused) return;
    if (!preview.editing) {
        // A script open in a tab is edited there: two editors of one file
        // would each write their own text over the other's.
        const auto open = std::ranges::find(state.script_tabs, preview.path, &ScriptTab::path);
        if (open != state.script_tabs.end()) {
            state.open_script_tab(preview.path);
            ui_state.game_keyboard_focus = false;
            return;
        }
        set_script_editing(preview, true);
        return;
    }
    // Leaving edit mode by its toggle keeps what was typed: Cancel is the
    // way to put the file's text back.
    if (auto saved = save_preview_edit(ui_state, state); !saved) {
        state.report_error(saved.error());
        return;
    }
    set_script_editing(preview, false);
}

}  // namespace zuv_editor
