#pragma once
// The small controls every editor panel draws with, so that one kind of
// control looks and behaves the same everywhere: themed buttons, number
// fields with the editor's defaults, widget ids, inspector sections and
// property rows, captions, toggles, delayed scroll bars and a few text
// utilities. They hold no state of their own beyond the UI context's
// memory (section open states, scroll timers) and the interned texts.
//
// Colours follow theme::is_light() (and the scene view's background flag
// for viewport buttons), read on every call, so a switch shows in the next
// frame.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_ecs/entity.hpp"
#include "zuv_ecs/world.hpp"
#include "zuv_editor_core/controls.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// ---- text utilities (slices of the input) ----

// `c` removed from both ends, every repetition.
std::string_view trim_char(std::string_view text, char c);
// Every trailing repetition of `suffix` removed; an empty suffix removes
// nothing.
std::string_view trim_end_repeats(std::string_view text, std::string_view suffix);
// Every '_' and '/' removed from both ends.
std::string_view trim_name_separators(std::string_view text);

// A lasting copy of `text`: equal texts share one copy, valid until the
// program ends. Any thread.
std::string_view intern_text(std::string text);

// Switches an object on or off through its Inactive marker; a dead entity
// or an unchanged state does nothing.
void set_enabled(zuv_ecs::World& world, zuv_ecs::Entity entity, bool enabled);

namespace widgets {

using zuv_ui::Color32;
using zuv_ui::Response;
using zuv_ui::Ui;

using zuv_ui::child_id;
using zuv_ui::id_from_text;

// The content of a button, checkbox, selectable or hint: styled runs of
// text the label owns, with no size limit (the library's own grow and
// shrink rules). Font family names are kept as lasting copies.
struct Label {
    struct Run {
        std::string text;
        zuv_ui::TextStyle style;
    };
    std::vector<Run> parts;

    // The runs for Ui::text; valid while the label lives unchanged.
    std::vector<zuv_ui::TextRun> runs() const;
    // Every run's text in order.
    std::string plain() const;
};

// One run of plain text (copied) in the current style.
Label label_from_text(std::string_view text);
// One run of text in a style (size, colour, font, emphasis).
Label label_from_rich_text(std::string_view text, const zuv_ui::TextStyle& style);
// A copy of a multi-run formatted text.
Label label_from_layout(std::span<const zuv_ui::TextRun> runs);

// The combo box of the interface editor's sprite picker.
inline constexpr std::string_view kInterfaceSpriteId = "interface_sprite";
inline constexpr std::string_view kInterfaceSpriteHint = "Choose project sprite";

// The scene view's light-background flag (set by the viewport).
void set_viewport_light_background(bool light);
bool viewport_light_background();

// The muted grey of hints: (145, 141, 158) dark, (111, 107, 122) light.
Color32 muted_color();
// The caption colour of property rows: (181, 177, 192) dark, (104, 100, 115) light.
Color32 caption_color();
// The accent: (152, 117, 245) dark, (118, 81, 213) light.
Color32 accent_color();

// Stores the last widget's rectangle under `id` for this frame.
void mark(Ui& ui, std::string_view id);

// Keeps the next item, `width` points wide, on the last item's line,
// `spacing` points after it, while it fits before the region's right edge;
// otherwise the item starts the next line. Rows of toggles wrap this way
// rather than widen their panel.
void same_line_if_fits(Ui& ui, float width, float spacing);

// The editor's drag payloads: an object of the scene, and an asset by its
// project-relative path.
inline constexpr zuv_ui::PayloadType<zuv_ecs::Entity> kObjectPayload{"object"};
inline constexpr zuv_ui::PayloadType<std::string> kAssetPayload{"asset"};

// The pointer button a gesture setting names.
zuv_ui::PointerButton pointer_button(GestureButton button);

// ---- buttons ----

// A framed button, corner radius 6, its caption in the button-text colour
// of the theme.
Response tinted_button(Ui& ui, std::string_view caption);
// Its width, known before it is drawn.
float tinted_button_width(Ui& ui, std::string_view caption);
// The same, coloured by the scene view's background, corner radius 9.
Response viewport_button(Ui& ui, std::string_view caption);
// A toolbar toggle: "{icon}  {label}" in Inter Medium 13, filled while on,
// corner radius 6, at least 32 high.
Response view_toggle(Ui& ui, std::string_view icon, std::string_view label, bool on);
// The width view_toggle takes, points.
float view_toggle_width(Ui& ui, std::string_view icon, std::string_view label);
// The accent button: the title in Inter Medium 13 and an optional note
// beside it at 11 in the title's colour at 75 %; at least 36 high.
Response title_with_note(Ui& ui, std::string_view title, std::optional<std::string_view> note);
// The accent button's height, for layouts that keep room for one below.
float title_with_note_height(Ui& ui);
// Its width, known before it is drawn.
float title_with_note_width(Ui& ui, std::string_view title, std::optional<std::string_view> note);

// The editor's logo, `size` points square. Decoded once per UI context and
// registered with it as "Zuv logo"; every logo of a frame draws that one
// texture. A picture that does not decode is fatal.
Response logo(Ui& ui, float size);
// The logo's PNG bytes as the program carries them.
std::span<const std::uint8_t> logo_png();

// ---- number fields ----

// A drag-or-type number field bound to a value, with the editor's
// defaults for its type; the caller adjusts and then shows it.
template <typename T>
requires std::integral<T> || std::floating_point<T>
struct NumberDrag {
    T* value;
    zuv_ui::NumberField field;

    NumberDrag& speed(double s) {
        field.speed = s;
        return *this;
    }
    NumberDrag& range(double lo, double hi) {
        field.min = lo;
        field.max = hi;
        return *this;
    }
    NumberDrag& decimals(int d) {
        field.decimals = d;
        return *this;
    }
    NumberDrag& prefix(std::string_view p) {
        field.prefix = p;
        return *this;
    }
    NumberDrag& width(float w) {
        field.width = w;
        return *this;
    }
    // How a typed fraction becomes whole (integer types).
    NumberDrag& rounding(zuv_ui::Rounding r) {
        field.rounding = r;
        return *this;
    }
    Response show(Ui& ui, std::string_view id) { return ui.number<T>(id, *value, field); }
};

// f32 and f64: speed 1, unbounded, automatic decimals; i32 and u32: a speed
// of 0.25, the type's range, no decimals.
template <typename T>
requires std::integral<T> || std::floating_point<T> NumberDrag<T> drag_number(T& value) {
    NumberDrag<T> d{&value, {}};
    if constexpr (std::integral<T>) {
        d.field.speed = 0.25;
        d.field.min = static_cast<double>(std::numeric_limits<T>::min());
        d.field.max = static_cast<double>(std::numeric_limits<T>::max());
        d.field.decimals = 0;
    } else {
        d.field.speed = 1.0;
    }
    return d;
}

// The field with its unit suffix replaced (" px").
template <typename T>
NumberDrag<T> drag_number_suffix(NumberDrag<T> field, std::string_view suffix) {
    field.field.suffix = suffix;
    return field;
}

// ---- sections and rows ----

// How a component section's header looks and what it offers.
struct SectionLook {
    std::string_view icon = "◇";
    // Offers "✖" and the menu's "Remove component".
    bool removable = true;
};

// One collapsible inspector section keyed by ("section", key), open until
// closed: the icon, the title, and on the right, when removable, a remove
// button "✖" (marked "remove_component {key}") and, when `disabled` is
// given, a "Disabled" box bound to it (marked "disable_component {key}").
// A secondary click on the title opens its menu: "Enable component" or
// "Disable component" (flips `disabled`) and "Remove component", marked
// "section_menu_switch {key}" and "section_menu_remove {key}". Icon and
// title are dimmed to 45 % while disabled. The body is drawn indented,
// after 2 points of space and followed by 4, then 2 more and a separator
// end the section. False when removal was asked for this frame.
bool component_section(Ui& ui, std::string_view key, std::string_view title,
                       const SectionLook& look, bool* disabled,
                       const std::function<void(Ui&)>& body);
// The same with the "◇" icon, removable.
bool component_section(Ui& ui, std::string_view key, std::string_view title, bool* disabled,
                       const std::function<void(Ui&)>& body);

// A row's caption: 12 points in the caption colour, centred in 62 x 20,
// or `width` x 20 where a section's longer labels widen its caption column.
void field_label(Ui& ui, std::string_view text, float width = 62);
// A property row's number: the caption in field_label's 62 x 20 box with
// `help` as its hover text, then a drag field over the rest of the row at
// `speed`, kept within [min, max], `suffix` after the number. Marked
// "number_row {caption}"; the field's response.
Response number_row(Ui& ui, std::string_view caption, std::string_view help, float& value,
                    double speed, std::string_view suffix, std::pair<float, float> range);
// Caption, colour button and "#rrggbb" read-out for straight-alpha sRGB
// floats. The floats are shown clamped and rounded to bytes and written
// (all four, quantised) only when the button reports a change: true then.
// The caption stands in field_label's box, `caption_width` wide.
bool color_row(Ui& ui, std::string_view label, std::array<float, 4>& rgba,
               float caption_width = 62);
// The bytes color_row shows for stored floats: each clamped to 0..1 (not a
// number as 0), times 255, rounded half away from zero.
std::array<std::uint8_t, 4> color_row_bytes(const std::array<float, 4>& rgba);
// 14 points of space, a caption at 11.5, a slider over [min, max].
void slider_row(Ui& ui, std::string_view label, float& value, float min, float max);
// Caption and three drag fields (X, Y, Z, at most three decimals); sets
// `changed` when any field changed (never clears it).
void vector3_row(Ui& ui, std::string_view caption, std::array<float, 3>& value, float speed,
                 bool& changed);
// Caption, colour button on the bytes (written back as floats on change),
// hexadecimal read-out.
void color_row_body(Ui& ui, std::string_view caption, std::array<std::uint8_t, 4>& bytes,
                    std::array<float, 4>& floats, bool& changed);
// "#" and the red, green and blue bytes as lower-case hexadecimal.
std::string hex_color(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// A caption after a 14-point gap, 11.5 points in the caption colour.
void indented_caption(Ui& ui, std::string_view caption);
// Inter SemiBold 10.5 in the accent text colour.
void accent_caption(Ui& ui, std::string_view text);
// A caps caption: Inter SemiBold 11.5 in the caption colour.
void caps_label(Ui& ui, std::string_view text);
// The viewport's hint while the game has no keyboard focus.
void keyboard_hint(Ui& ui);
// The Objects view's in-place rename field, depth x 14 + 18 points in. It
// takes the keyboard focus (whole text selected) once, in the first frame
// it is in view: then the flag under `given` in the context's memory is set
// and it never takes it again.
Response rename_field(Ui& ui, int depth, std::string& text, std::string_view id, zuv_ui::Id given);

// Whether a panel's scroll bars show this frame: after the pointer rested
// over `area` for 3 s, or within 1.2 s of a scroll over it; asks for the
// repaints that make those moments show. Timers per panel name.
bool delayed_scroll_bars(Ui& ui, zuv_ui::Rect area, std::string_view name);

// ---- Markdown blocks ----

// A block quote: a 3-point accent bar 10 points left of the text, the text
// at 13.5 in the quote colour.
void markdown_quote_block(Ui& ui, std::string_view text);
// The web links of a paragraph ("{label} ↗", 11.5, accent); other
// addresses are left out. The address clicked this frame, if any.
std::optional<std::string> markdown_link_row(
    Ui& ui, std::span<const std::pair<std::string, std::string>> links);

}  // namespace widgets
}  // namespace zuv_editor
