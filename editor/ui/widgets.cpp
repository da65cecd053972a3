/*
 * Draws the controls that the editor's panels share, on an immediate-mode Ui, and holds a few
 * helpers for text, colours and switching entities on and off. A widget is drawn anew by each call
 * and reports back through its Response, a return value or a reference. What has to last between
 * frames, such as a section's fold, a button's hover or a scroll bar's delay, lies in the
 * context's memory under an id made from the caller's key or title, so equal keys share it.
 * Drawing functions and their width functions use the same styles and must be changed together.
 */
#include "zuv_editor_ui/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include <fmt/format.h>
#include <stb_image.h>

#include "zuv_base/fatal.hpp"

#include "zuv_editor_ui/font_registry.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace image_data {
extern const std::uint8_t zuv_logo_png[];
// The array is declared without a bound, so sizeof cannot give its length and the size needs its
// own symbol.
extern const std::size_t zuv_logo_png_size;
}  // namespace image_data

// Returns a view into the caller's text, which must outlive it. Trimming '-' from "--a-b--" gives
// "a-b", and a text made only of `c` gives an empty view.
std::string_view trim_char(std::string_view text, char c) {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
    return text;
}

std::string_view trim_end_repeats(std::string_view text, std::string_view suffix) {
    // Each text ends with the empty suffix, and removing nothing would keep the loop below running
    // for ever.
    if (suffix.empty()) return text;
    while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    return text;
}

// Trims a mixed run of both separators at the ends and keeps those inside: "_/Wheel_L/" becomes
// "Wheel_L".
std::string_view trim_name_separators(std::string_view text) {
    auto sep = [](char c) { return c == '_' || c == '/'; };
    while (!text.empty() && sep(text.front())) text.remove_prefix(1);
    while (!text.empty() && sep(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view intern_text(std::string text) {
    // Node-based: a stored text never moves, so its view stays valid.
    static std::mutex lock;
    // Nothing is ever erased, so the views last as long as the table, and its memory grows with
    // each new text. This suits small sets of repeated names, not text typed by the user.
    static std::unordered_set<std::string> table;
    const std::lock_guard guard(lock);
    // For a text already stored, insert leaves the table alone and returns the stored one, so
    // equal texts share one view.
    return *table.insert(std::move(text)).first;
}

// Being enabled is the absence of the Inactive component. The world is changed only when the
// wanted state differs from the present one, and a dead entity is ignored.
void set_enabled(zuv_ecs::World& world, zuv_ecs::Entity entity, bool enabled) {
    if (!world.is_alive(entity)) return;
    const bool inactive = world.has<zuv_scene::Inactive>(entity);
    if (inactive && enabled) {
        world.remove<zuv_scene::Inactive>(entity);
    } else if (!inactive && !enabled) {
        world.insert(entity, zuv_scene::Inactive{});
    }
}

namespace widgets {
namespace {

// One value for all windows, separate from the theme. viewport_button reads it while drawing, so
// it has to be set before the buttons are drawn.
bool g_viewport_light = false;

// Reads the theme on each call, so a colour kept across a theme change would be out of date.
Color32 themed(Color32 light, Color32 dark) {
    return theme::is_light() ? light : dark;
}

constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
}

// The style holds the family as a view, so the name passed in must outlive the style.
zuv_ui::TextStyle sized(float size, std::optional<Color32> color = {},
                        std::string_view family = {}) {
    zuv_ui::TextStyle s;
    s.size = size;
    s.color = color;
    s.family = family;
    return s;
}

std::uint8_t to_byte(float v) {
    // Not a number ends as 0, like a value below the range.
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    // Clamping comes first, so lround only sees values from 0 to 255. Halves round up: 0.5 gives
    // 127.5 and so 128.
    return static_cast<std::uint8_t>(std::min(255L, std::lround(v * 255.0f)));
}

}  // namespace

void set_viewport_light_background(bool light) {
    g_viewport_light = light;
}
bool viewport_light_background() {
    return g_viewport_light;
}

Color32 muted_color() {
    return look::muted();
}
Color32 caption_color() {
    return themed(rgb(104, 100, 115), rgb(181, 177, 192));
}
Color32 accent_color() {
    return themed(rgb(118, 81, 213), rgb(152, 117, 245));
}

void mark(Ui& ui, std::string_view id) {
    ui.mark(id);
}

void same_line_if_fits(Ui& ui, float width, float spacing) {
    // After an item the cursor stands at the start of the next line, so
    // cursor plus room is the region's right edge.
    const float right = ui.cursor().x + ui.available().x;
    // Needs an item drawn before it. With the last item ending at 200, a spacing of 8 and a width
    // of 90, the next one ends at 298 and stays on the line if the edge is at 300. Otherwise the
    // cursor is left at the next line.
    if (ui.last_rect().max.x + spacing + width <= right) ui.same_line(spacing);
}

// ---- buttons ----

namespace {

// Takes its three fills from the style's widget states, so framed buttons follow the theme and
// only the text colour and rounding are the caller's.
Ui::ButtonLook framed_look(const zuv_ui::Style& st, Color32 text, float rounding) {
    Ui::ButtonLook look;
    look.text = text;
    look.rounding = rounding;
    look.frame = true;
    look.fill = st.inactive.weak_fill;
    look.hovered_fill = st.hovered.weak_fill;
    look.active_fill = st.active.weak_fill;
    return look;
}

Response framed_button(Ui& ui, std::string_view caption, Color32 text, float rounding) {
    const zuv_ui::Style& st = ui.context().style();
    return ui.button(caption, sized(st.fonts.body.size), framed_look(st, text, rounding));
}

Color32 tinted_text() {
    return themed(rgb(36, 33, 45), rgb(240, 238, 245));
}

}  // namespace

zuv_ui::PointerButton pointer_button(GestureButton button) {
    switch (button) {
        case GestureButton::left:
            return zuv_ui::PointerButton::primary;
        case GestureButton::middle:
            return zuv_ui::PointerButton::middle;
        case GestureButton::right:
            return zuv_ui::PointerButton::secondary;
    }
    // A value outside the enumerators falls back to the secondary button.
    return zuv_ui::PointerButton::secondary;
}

Response tinted_button(Ui& ui, std::string_view caption) {
    return framed_button(ui, caption, tinted_text(), 6);
}

// Measures with the same size, look and rounding as tinted_button, so that a caller can reserve
// the room before it draws.
float tinted_button_width(Ui& ui, std::string_view caption) {
    const zuv_ui::Style& st = ui.context().style();
    return ui.button_size(caption, sized(st.fonts.body.size), framed_look(st, tinted_text(), 6)).x;
}

Response viewport_button(Ui& ui, std::string_view caption) {
    // The text has to stand out against the viewport's background, which can be light under a dark
    // theme, so themed is not used here.
    const Color32 text = g_viewport_light ? rgb(36, 33, 45) : rgb(240, 238, 245);
    return framed_button(ui, caption, text, 9);
}

// Only shows the state it is given: the caller flips `on` when the Response says clicked.
Response view_toggle(Ui& ui, std::string_view icon, std::string_view label, bool on) {
    Ui::ButtonLook look;
    look.rounding = 6;
    look.min_size = {0, 32};
    if (on) {
        look.text = themed(rgb(89, 52, 174), rgb(217, 204, 255));
        look.fill = themed(rgb(234, 228, 250), rgb(57, 48, 78));
    } else {
        look.text = caption_color();
        // Without a frame an inactive toggle is plain text, but it keeps the minimum height of 32,
        // so the row does not change height.
        look.frame = false;
    }
    return ui.button(fmt::format("{}  {}", icon, label), sized(13, {}, kInterMedium), look);
}

float view_toggle_width(Ui& ui, std::string_view icon, std::string_view label) {
    // The text, with its two spaces, and the style must match those in view_toggle. A text 60 wide
    // with a padding of 8 gives 76.
    const float text =
        ui.measure(fmt::format("{}  {}", icon, label), sized(13, {}, kInterMedium)).x;
    return text + ui.frame_padding().x * 2;
}

float title_with_note_height(Ui& ui) {
    // One line of the title's face: any text measures its height.
    const float line = ui.measure("Save", sized(13, {}, kInterMedium)).y;
    return std::max(36.0f, line + ui.context().style().button_padding.y * 2);
}

float title_with_note_width(Ui& ui, std::string_view title, std::optional<std::string_view> note) {
    const float title_width = ui.measure(title, sized(13, {}, kInterMedium)).x;
    // The 10 is the gap between title and note, which title_with_note uses again when it places
    // the note. A title of 60, a note of 40 and a padding of 8 make 126, or 76 without the note.
    const float note_width = note ? 10 + ui.measure(*note, sized(11, {})).x : 0.0f;
    return title_width + note_width + ui.context().style().button_padding.x * 2;
}

Response title_with_note(Ui& ui, std::string_view title, std::optional<std::string_view> note) {
    const bool light = theme::is_light();
    const Color32 text = light ? rgb(255, 255, 255) : rgb(24, 23, 28);
    // The colour channels are scaled together with the alpha, as premultiplied colour needs: white
    // becomes 191 in all four channels.
    const Color32 faded{static_cast<std::uint8_t>(std::lround(text.r * 0.75)),
                        static_cast<std::uint8_t>(std::lround(text.g * 0.75)),
                        static_cast<std::uint8_t>(std::lround(text.b * 0.75)), 191};
    const zuv_ui::TextStyle title_style = sized(13, text, kInterMedium);
    const zuv_ui::TextStyle note_style = sized(11, faded);
    const zuv_ui::Vec2 title_size = ui.measure(title, title_style);
    const zuv_ui::Vec2 note_size = note ? ui.measure(*note, note_style) : zuv_ui::Vec2{};
    const zuv_ui::Vec2 padding = ui.context().style().button_padding;
    const float width = title_with_note_width(ui, title, note);
    const float height = title_with_note_height(ui);
    // The fill follows the hover of the previous frame, as the button's id
    // remembers it.
    bool& was_hovered = ui.context().memory<bool>(child_id("title_with_note", title));
    // Taken before interact, which reserves the area and moves the cursor on. The fill and both
    // texts are placed from this corner.
    const zuv_ui::Vec2 at = ui.cursor();
    const Color32 fill = light ? (was_hovered ? rgb(104, 66, 196) : rgb(118, 81, 213))
                               : (was_hovered ? rgb(170, 139, 255) : rgb(152, 117, 245));
    ui.fill_rect(zuv_ui::Rect::from_min_size(at, {width, height}), fill, 6);
    Response r = ui.interact(fmt::format("title_with_note {}", title), {width, height});
    // Kept for the next frame's fill. The memory is found by the title alone, so two buttons with
    // one title share their hover.
    was_hovered = r.hovered;
    const float y_title = at.y + (height - title_size.y) * 0.5f;
    ui.draw_text({at.x + padding.x, y_title}, title, title_style);
    if (note) {
        ui.draw_text({at.x + padding.x + title_size.x + 10, at.y + (height - note_size.y) * 0.5f},
                     *note, note_style);
    }
    return r;
}

// ---- label contents ----

std::vector<zuv_ui::TextRun> Label::runs() const {
    std::vector<zuv_ui::TextRun> out;
    out.reserve(parts.size());
    for (const Run& run : parts) out.push_back({run.text, run.style});
    return out;
}

// Joins the runs without a separator, so spaces between them must be part of their texts.
std::string Label::plain() const {
    std::string out;
    for (const Run& run : parts) out += run.text;
    return out;
}

Label label_from_text(std::string_view text) {
    return label_from_rich_text(text, {});
}

Label label_from_rich_text(std::string_view text, const zuv_ui::TextStyle& style) {
    zuv_ui::TextStyle kept = style;
    // The style names its family by a view; the label may outlive that text.
    if (!kept.family.empty()) kept.family = intern_text(std::string(kept.family));
    // Makes exactly one part even for an empty text. label_from_layout relies on that when it
    // takes the front.
    return Label{.parts = {Label::Run{std::string(text), kept}}};
}

// Copies each run through label_from_rich_text, so the label owns its texts and has its family
// names interned, independent of the layout they came from.
Label label_from_layout(std::span<const zuv_ui::TextRun> runs) {
    Label label;
    label.parts.reserve(runs.size());
    for (const zuv_ui::TextRun& run : runs) {
        label.parts.push_back(std::move(label_from_rich_text(run.text, run.style).parts.front()));
    }
    return label;
}

// ---- the logo ----

std::span<const std::uint8_t> logo_png() {
    return {image_data::zuv_logo_png, image_data::zuv_logo_png_size};
}

Response logo(Ui& ui, float size) {
    // The handle lives in the context's memory: each window's context
    // registers the picture once, and its painter uploads it once.
    zuv_ui::Context& context = ui.context();
    std::optional<zuv_ui::TextureRef>& texture =
        context.memory<std::optional<zuv_ui::TextureRef>>(id_from_text("zuv_logo"));
    if (!texture) {
        const std::span<const std::uint8_t> png = logo_png();
        int width = 0;
        int height = 0;
        int channels = 0;
        // Asks for 4 channels whatever the file holds, which is why the copy below multiplies by 4
        // and does not use `channels`. A picture of 64 by 64 takes 16384 bytes.
        stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                                &height, &channels, 4);
        // The picture is built into the program, so a failed decode is a broken build and not
        // something a user could put right.
        if (pixels == nullptr) zuv_base::fatal("valid bundled Zuv logo");
        // Copied before stbi frees its buffer. The product starts from a size_t, so it is not
        // computed in int.
        std::vector<std::uint8_t> rgba(pixels, pixels + std::size_t(width) * height * 4);
        stbi_image_free(pixels);
        texture = context.register_texture("Zuv logo", static_cast<std::uint32_t>(width),
                                           static_cast<std::uint32_t>(height), std::move(rgba));
    }
    return ui.image(*texture, {size, size});
}

// ---- sections and rows ----

bool component_section(Ui& ui, std::string_view key, std::string_view title,
                       const SectionLook& section, bool* disabled,
                       const std::function<void(Ui&)>& body) {
    // The fold belongs to the key and not to the title, so a section can be retitled and stay
    // closed.
    const zuv_ui::Id id = child_id("section", key);
    // The optional tells a section never drawn before, which starts open, from one that the user
    // closed.
    std::optional<bool>& stored = ui.context().memory<std::optional<bool>>(id);
    bool open = stored.value_or(true);
    // Fades only the icon and the title. It is computed before the switches below are drawn, so a
    // change shows from the next frame on.
    const float alpha = (disabled != nullptr && *disabled) ? 0.45f : 1.0f;
    const Color32 marker = zuv_ui::scaled(accent_color(), alpha);
    const Color32 title_colour = zuv_ui::scaled(themed(rgb(26, 24, 34), rgb(250, 249, 252)), alpha);
    bool keep = true;
    ui.with_id(id, [&](Ui& ui) {
        const zuv_ui::Vec2 start = ui.cursor();
        const float full = ui.available().x;
        // The controls at the header's right end are as wide as they were
        // drawn last frame, so that the last one ends at the region's edge.
        float& controls = ui.context().memory<float>(child_id(id, "controls"));
        // Without a remembered width, the remove button is taken as 30 and the checkbox as 80.
        // With both, a region 300 wide gets a header of 190 in the first frame.
        if (controls <= 0)
            controls = (section.removable ? 30.0f : 0.0f) + (disabled != nullptr ? 80.0f : 0.0f);
        const Response header = ui.interact("header", {std::max(1.0f, full - controls), 22});
        mark(ui, fmt::format("section_header {}", key));
        if (header.clicked) open = !open;
        const bool has_menu = section.removable || disabled != nullptr;
        // The menu opens only when it would have an entry; a section with neither switch nor
        // removal ignores the secondary click.
        if (header.secondary_clicked && has_menu) ui.open_popup("section_menu");
        ui.draw_text({start.x, start.y + 3}, section.icon, sized(0, marker));
        ui.draw_text({start.x + 18, start.y + 3}, title, sized(0, title_colour));
        if (has_menu) {
            ui.popup("section_menu", [&](Ui& ui) {
                Ui::ButtonLook entry;
                entry.frame = false;
                // This entry and the checkbox in the header write the same bool, so the two cannot
                // disagree.
                if (disabled != nullptr) {
                    const Response r =
                        ui.button(*disabled ? "Enable component" : "Disable component", {}, entry);
                    mark(ui, fmt::format("section_menu_switch {}", key));
                    if (r.clicked) {
                        *disabled = !*disabled;
                        ui.close_popup();
                    }
                }
                if (section.removable) {
                    const Response r = ui.button("Remove component", {}, entry);
                    mark(ui, fmt::format("section_menu_remove {}", key));
                    if (r.clicked) {
                        // Only records the wish. The rest of the section, its body included, is
                        // still drawn with the component in place, and the caller removes it after
                        // the return.
                        keep = false;
                        ui.close_popup();
                    }
                }
            });
        }
        if (disabled != nullptr) {
            ui.same_line();
            const Response box = ui.checkbox("Disabled", *disabled, sized(10.5f, muted_color()));
            mark(ui, fmt::format("disable_component {}", key));
            ui.hover_text(box, "Switch this component off without removing it");
        }
        if (section.removable) {
            ui.same_line();
            Ui::ButtonLook look;
            look.frame = false;
            look.text = muted_color();
            const Response remove = ui.button("✖", sized(10), look);
            ui.mark(fmt::format("remove_component {}", key));
            ui.hover_text(remove, "Remove component");
            if (remove.clicked) keep = false;
        }
        // Runs from the header's right end to the last control's, spacing included. In a region
        // 300 wide, a header ending at 190 and controls ending at 296 give 106, so the next header
        // is 194 wide and the controls end at 300.
        if (has_menu) controls = std::max(0.0f, ui.last_rect().max.x - header.rect.max.x);
        if (open) {
            ui.indent(14);
            ui.space(2);
            body(ui);
            ui.space(4);
            // Undoes the indent above; the two must stay equal, or what follows the section would
            // be shifted.
            ui.indent(-14);
        }
    });
    // Written back even when nothing was clicked, so after its first drawing a section has a
    // stored state.
    stored = open;
    ui.space(2);
    ui.separator();
    return keep;
}

bool component_section(Ui& ui, std::string_view key, std::string_view title, bool* disabled,
                       const std::function<void(Ui&)>& body) {
    return component_section(ui, key, title, SectionLook{}, disabled, body);
}

void field_label(Ui& ui, std::string_view text, float width) {
    ui.label_in({width, 20}, text, sized(12, caption_color()));
}

Response number_row(Ui& ui, std::string_view caption, std::string_view help, float& value,
                    double speed, std::string_view suffix, std::pair<float, float> range) {
    const Response label = ui.label_in({62, 20}, caption, sized(12, caption_color()));
    ui.hover_text(label, help);
    ui.same_line();
    zuv_ui::NumberField field;
    field.speed = speed;
    field.min = static_cast<double>(range.first);
    field.max = static_cast<double>(range.second);
    field.suffix = suffix;
    // The field takes what the caption leaves of the row, and at least 1 in a panel too narrow for
    // it.
    field.width = std::max(1.0f, ui.available().x);
    // The caption is part of the id, so rows drawn in the same id scope need different captions.
    const Response r = ui.number<float>(fmt::format("number_row {}", caption), value, field);
    mark(ui, fmt::format("number_row {}", caption));
    return r;
}

// Pads each channel to two lower-case digits: 255, 128, 0 gives "#ff8000". Alpha is not shown.
std::string hex_color(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return fmt::format("#{:02x}{:02x}{:02x}", r, g, b);
}

std::array<std::uint8_t, 4> color_row_bytes(const std::array<float, 4>& rgba) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = to_byte(rgba[i]);
    return bytes;
}

bool color_row(Ui& ui, std::string_view label, std::array<float, 4>& rgba, float caption_width) {
    bool changed = false;
    ui.group([&](Ui& ui) {
        field_label(ui, label, caption_width);
        ui.same_line();
        std::array<std::uint8_t, 4> bytes = color_row_bytes(rgba);
        const Response button = ui.color_button(fmt::format("color {}", label), bytes);
        mark(ui, fmt::format("color_row {}", label));
        if (button.changed) {
            // Written back only after a change. Doing it each frame would round the caller's
            // values to bytes: 0.25 becomes 64 and would return as about 0.251.
            for (std::size_t i = 0; i < 4; ++i) rgba[i] = bytes[i] / 255.0f;
            changed = true;
        }
        ui.same_line();
        // Reads the bytes after the button has run, so the text shows a newly picked colour in the
        // same frame.
        ui.label(hex_color(bytes[0], bytes[1], bytes[2]), sized(11, muted_color()));
    });
    return changed;
}

void slider_row(Ui& ui, std::string_view label, float& value, float min, float max) {
    ui.group([&](Ui& ui) {
        ui.skip(14);
        ui.label_in({62, 20}, label, sized(11.5f, caption_color()));
        ui.same_line();
        // The value is changed in place and the Response is dropped, so a caller that must know of
        // a change compares the value itself.
        ui.slider(fmt::format("slider {}", label), value, min, max);
    });
}

void vector3_row(Ui& ui, std::string_view caption, std::array<float, 3>& value, float speed,
                 bool& changed) {
    const bool light = theme::is_light();
    const std::array<Color32, 3> axis = {
        light ? rgb(208, 47, 88) : rgb(255, 155, 176),
        light ? rgb(29, 147, 85) : rgb(168, 240, 198),
        light ? rgb(44, 105, 210) : rgb(159, 195, 255),
    };
    constexpr std::array<std::string_view, 3> letters = {"X", "Y", "Z"};
    ui.group([&](Ui& ui) {
        ui.label_in({62, 20}, caption, sized(12, caption_color()));
        // The three fields share what is left of the row beside the
        // caption, so that the row never runs past the panel's edge.
        ui.same_line();
        // With 196 left beside the caption, each axis gets (196 - 16) / 3 = 60, of which 12 go to
        // the letter and its gap and 48 to the field.
        const float width = std::max((ui.available().x - 16) / 3, 30.0f);
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0) ui.same_line();
            ui.label(letters[i], sized(0, axis[i]));
            ui.same_line(2);
            zuv_ui::NumberField field;
            field.speed = speed;
            field.decimals = 3;
            field.width = std::max(1.0f, width - 12);
            if (ui.number<float>(fmt::format("{} {}", caption, letters[i]), value[i], field)
                    .changed) {
                // Set but never cleared here, so one flag can gather the changes of several rows.
                // The caller starts it as false.
                changed = true;
            }
            mark(ui, fmt::format("vec3 {} {}", caption, letters[i]));
        }
    });
}

// The caller fills `bytes` from its colour beforehand. A pick updates both arrays, while `floats`
// keeps its exact values as long as nothing is picked. `changed` is only ever set to true.
void color_row_body(Ui& ui, std::string_view caption, std::array<std::uint8_t, 4>& bytes,
                    std::array<float, 4>& floats, bool& changed) {
    ui.label_in({62, 20}, caption, sized(12, caption_color()));
    ui.same_line();
    if (ui.color_button(fmt::format("color {}", caption), bytes).changed) {
        for (std::size_t i = 0; i < 4; ++i) floats[i] = bytes[i] / 255.0f;
        changed = true;
    }
    ui.same_line();
    ui.label(hex_color(bytes[0], bytes[1], bytes[2]), sized(11, muted_color()));
}

// Draws the caption alone, so a caller that wants a field beside it continues with same_line.
void indented_caption(Ui& ui, std::string_view caption) {
    ui.skip(14);
    ui.label_in({62, 20}, caption, sized(11.5f, caption_color()));
}

void accent_caption(Ui& ui, std::string_view text) {
    ui.label(text, sized(10.5f, themed(rgb(89, 52, 174), rgb(194, 173, 255)), kInterSemiBold));
}

void caps_label(Ui& ui, std::string_view text) {
    ui.label(text, sized(11.5f, caption_color(), kInterSemiBold));
}

void keyboard_hint(Ui& ui) {
    ui.label("Click the viewport to give the game keyboard input", sized(12));
}

Response rename_field(Ui& ui, int depth, std::string& text, std::string_view id, zuv_ui::Id given) {
    // Depth 0 starts at 18 and each level adds 14, so depth 2 starts at 46. The result lies on a
    // grid of 1/32.
    const float gap = std::round((static_cast<float>(depth) * 14.0f + 18.0f) * 32.0f) / 32.0f;
    ui.skip(gap);
    Response r = ui.text_edit(id, text);
    bool& focus_given = ui.context().memory<bool>(given);
    // Out of view it cannot take the keyboard: it does once scrolled in.
    if (!focus_given && ui.last_item_visible()) {
        ui.focus_last_item();
        focus_given = true;
    }
    return r;
}

// Tells whether the bars should show: for 1.2 seconds after a scroll over the area, or once the
// pointer has rested on it for 3 seconds.
bool delayed_scroll_bars(Ui& ui, zuv_ui::Rect area, std::string_view name) {
    struct Delay {
        bool hovered = false;
        double hover_start = 0;
        // Minus infinity makes the time since the last scroll infinite, so an area that was never
        // scrolled does not show its bars at the start.
        double last_scroll = -std::numeric_limits<double>::infinity();
    };
    zuv_ui::Context& ctx = ui.context();
    const double now = ctx.time();
    const std::optional<zuv_ui::Vec2> pointer = ctx.pointer();
    const bool over = pointer && area.contains(*pointer);
    const zuv_ui::Vec2 wheel = ctx.wheel();
    const bool scrolling = over && (wheel.x != 0 || wheel.y != 0);
    Delay& d = ctx.memory<Delay>(child_id("scroll_bar_delay", name));
    if (scrolling) d.last_scroll = now;
    // Must run before d.hovered is updated, since it needs the last frame's value. A pointer that
    // enters at second 10 fixes the start there, and the bars appear at second 13.
    if (!d.hovered) d.hover_start = now;
    d.hovered = over;
    const double held = now - d.hover_start;
    const double since = now - d.last_scroll;
    const bool long_hover = over && held >= 3.0;
    // A resting pointer may cause no new frame, so one is asked for at the moment the wait ends:
    // at second 12 of that example, in 1 second.
    if (over && held < 3.0) ctx.request_repaint_after(std::max(0.0, d.hover_start + 3.0 - now));
    if (since < 1.2) {
        // Brings a frame after the time has run out, so that the bars can vanish. During a long
        // hover they stay anyway and no frame is needed.
        if (!long_hover) ctx.request_repaint_after(1.2);
        return true;
    }
    return long_hover;
}

// ---- Markdown blocks ----

void markdown_quote_block(Ui& ui, std::string_view text) {
    const Color32 accent = accent_color();
    // All four channels are scaled by 0.6, the alpha to 153, which is the premultiplied form of
    // the accent at 60 percent.
    const Color32 bar{static_cast<std::uint8_t>(std::lround(accent.r * 0.6)),
                      static_cast<std::uint8_t>(std::lround(accent.g * 0.6)),
                      static_cast<std::uint8_t>(std::lround(accent.b * 0.6)), 153};
    const Response r = ui.label(text, sized(13.5f, caption_color()));
    // Drawn after the text because the bar takes its height from the label's rectangle. It is 3
    // wide and starts 10 to the left of the text, so the caller has to leave that room.
    ui.fill_rect({{r.rect.min.x - 10, r.rect.min.y}, {r.rect.min.x - 7, r.rect.max.y}}, bar);
}

std::optional<std::string> markdown_link_row(
    Ui& ui, std::span<const std::pair<std::string, std::string>> links) {
    std::optional<std::string> clicked;
    bool first = true;
    for (const auto& [label, address] : links) {
        if (!address.starts_with("https://") && !address.starts_with("http://")) continue;
        if (!first) ui.same_line();
        // Cleared only by a link that is drawn, so a skipped first entry does not put the next
        // link on the line of whatever came before.
        first = false;
        const Response r = ui.hyperlink(fmt::format("{} ↗", label), sized(11.5f, accent_color()));
        // The address is copied out for the caller to act on; without a click the result stays
        // empty.
        if (r.clicked) clicked = address;
    }
    return clicked;
}

}  // namespace widgets
}  // namespace zuv_editor
