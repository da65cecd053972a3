#pragma once
// The widgets panels draw with. A Ui is a cheap handle on the context's
// current frame; every widget returns a Response read right after it was
// laid out. Scopes (fonts, colours, disabled, groups, windows, popups) are
// RAII objects or closures, so every push of the library has its pop.
//
// Colours are premultiplied (zuv_xui::Color32) and converted to the
// library's straight alpha here. Texts pass through the fonts' display
// mapping (colour emoji, U+FFFD for what no face has).

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zuv_ui/context.hpp"
#include "zuv_ui/draw_data.hpp"
#include "zuv_ui/types.hpp"

namespace zuv_ui {

struct Response {
    bool clicked = false;            // primary press and release on the item
    bool secondary_clicked = false;  // the same with the secondary button
    bool double_clicked = false;
    bool changed = false;     // the widget's value changed this frame
    bool hovered = false;     // also while the item is disabled
    bool focus_lost = false;  // it was being edited and stopped this frame
    bool active = false;      // held, or being edited (a field holding the keyboard)
    bool drag_started = false;
    bool dragged = false;  // held and moved past the drag threshold
    bool drag_stopped = false;
    Vec2 drag_delta{};  // this frame's pointer movement while dragged
    Rect rect{};
    std::uint32_t item = 0;  // the library's id of the item
};

// A run of styled text.
struct TextStyle {
    std::string_view family{};       // empty: the default family
    float size = 0;                  // points; 0 keeps the current size
    std::optional<Color32> color{};  // none: the text colour
    bool italic = false;             // drawn oblique
    bool code = false;               // on the code background
    bool underline = false;
    std::optional<Color32> code_background{};  // none: the style's code colour
};
struct TextRun {
    std::string_view text{};
    TextStyle style{};
};
// Bytes [begin, end) of an edited code text painted in one colour.
struct CodeColour {
    std::size_t begin = 0;
    std::size_t end = 0;
    Color32 colour{};
};
// Colours whole lines of a code text as it stands after this frame's
// edits; bytes no run covers keep the text colour. The field passes only
// the lines in view, their bytes counted from the first of them, so a
// colouring carries nothing across a line break.
using CodeColouring = std::function<std::vector<CodeColour>(std::string_view text)>;

// How an integer field turns a typed fraction into a whole number.
enum class Rounding : std::uint8_t {
    nearest,      // halves away from zero: 2.5 -> 3, -2.5 -> -3
    toward_zero,  // 2.7 -> 2, -2.7 -> -2
};

// The integer a number field stores for a value: whole by `rounding`,
// saturated at T's limits, 0 for a value that is not a number.
template <std::integral T>
T integer_from(double v, Rounding rounding) {
    if (std::isnan(v)) return T{0};
    v = rounding == Rounding::toward_zero ? std::trunc(v) : std::round(v);
    // The f64 of T's maximum may round up past it (u64, i64).
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (v <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return static_cast<T>(v);
}

// Number fields: a drag field that also takes typed text. The value
// travels through f64; a non-finite result is never stored, and the result
// is clamped to [min, max] and to T's range before it is converted back.
struct NumberField {
    double speed = 1.0;  // units per point dragged
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    int decimals = -1;  // -1: automatic
    std::string_view prefix{};
    std::string_view suffix{};
    float width = 0;  // points; 0: the library's default
    // Also clamp a stored value outside [min, max] when it is drawn.
    bool clamp_stored = false;
    Rounding rounding = Rounding::nearest;  // integer types only
};

// A column of Ui::table. A fixed column's content is `width` points wide;
// columns of width 0 share what is left in proportion to `stretch`.
struct TableColumn {
    std::string_view header{};  // a header row is drawn when any column has one
    float width = 0;            // points; 0: stretches
    float stretch = 1;
};
struct TableLook {
    bool borders = false;  // lines between columns and around the table
    bool row_backgrounds = false;
    bool resizable = false;  // the user drags the borders between columns
};

// The typed payload of a drag: its name says what it carries ("asset",
// "object", "palette entry"; at most 32 bytes) and T how it travels: a
// std::string (paths, names) or a trivially copyable value (entity ids).
// Only targets of the same name take it.
template <typename T>
requires std::same_as<T, std::string> || std::is_trivially_copyable_v<T>
struct PayloadType {
    std::string_view name;
};

// What a drop target sees of a payload of its type this frame.
template <typename T>
struct Drop {
    bool hovered = false;      // a payload of the type is over the target
    std::optional<T> dropped;  // released over it this frame
};

class Ui {
  public:
    explicit Ui(Context& context) : context_(&context) {}
    Context& context() const { return *context_; }

    // ---- text ----
    Response label(std::string_view text, const TextStyle& style = {});
    // Styled runs laid out in a row, wrapping at `wrap_width` points (0: the
    // available width, negative: no wrapping).
    Response text(std::span<const TextRun> runs, float wrap_width = 0);
    // A label centred in a box of `box` points (the box is the item).
    Response label_in(Vec2 box, std::string_view text, const TextStyle& style = {});
    // Text drawn at a screen position, taking no place in the layout.
    void draw_text(Vec2 position, std::string_view text, const TextStyle& style = {});
    // A clickable text in the hyperlink colour; opening it is the caller's.
    Response hyperlink(std::string_view text, const TextStyle& style = {});

    // ---- buttons and choices ----
    Response button(std::string_view caption, const TextStyle& style = {});
    struct ButtonLook {
        std::optional<Color32> fill{};
        std::optional<Color32> hovered_fill{};
        std::optional<Color32> active_fill{};
        std::optional<Color32> text{};
        std::optional<float> rounding{};
        Vec2 min_size{};
        bool frame = true;
        std::optional<Vec2> padding{};
    };
    Response button(std::string_view caption, const TextStyle& style, const ButtonLook& look);
    // The size `button` gives this caption, style and look, known before it
    // is drawn, so a row can stand where it belongs in its first frame.
    Vec2 button_size(std::string_view caption, const TextStyle& style, const ButtonLook& look);
    Response checkbox(std::string_view caption, bool& value, const TextStyle& style = {});
    Response selectable(std::string_view caption, bool selected, const TextStyle& style = {});
    // An area that only reacts (clicks, drags, hover), of `size` points.
    Response interact(std::string_view id, Vec2 size);
    Response image(TextureRef texture, Vec2 size, Vec2 uv0 = {0, 0}, Vec2 uv1 = {1, 1});
    // A separator bar at `bar` (screen points) that moves the border between
    // two neighbouring regions: dragging it across its thin side grows one
    // of `before` (above or left) and `after` (below or right) and shrinks
    // the other, neither below its minimum. `vertical` bars move along x.
    // Drawn in the separator colours; the response reports its double-click.
    Response splitter(std::string_view id, Rect bar, bool vertical, float& before, float& after,
                      float min_before, float min_after);

    // ---- values ----
    template <typename T>
    requires std::integral<T> || std::floating_point<T> Response
    number(std::string_view id, T& value, const NumberField& field = {});
    // `width` 0: the style's slider width. Either narrows to the room left.
    Response slider(std::string_view id, float& value, float min, float max, float width = 0);
    Response text_edit(std::string_view id, std::string& text, float width = 0,
                       std::string_view hint = {});
    // A one-line field that shows each character as a dot (secrets): the
    // text is edited and stored as typed, never drawn, and never copied
    // out of the field.
    Response masked_edit(std::string_view id, std::string& text, float width = 0);
    Response multiline_edit(std::string_view id, std::string& text, Vec2 size);
    // Multi-line text that can be selected and copied but not changed
    // (logs, hex dumps), in the code face when `code`; `size` as for
    // multiline_edit.
    Response text_view(std::string_view id, std::string_view text, Vec2 size, bool code = false);
    // Editable multi-line text in the code face (the style's monospace
    // text); Tab types a tab. With `colouring`, the field's own text is
    // transparent and the runs are painted over it at the same metrics,
    // with the caret; the field then grows to its text so it never
    // scrolls inside, and the enclosing scroll area follows the caret.
    // With `keyboard_on_appearing`, a field that was not drawn in the frame
    // before takes the keyboard as it appears, with nothing selected.
    // With a `step`, the field steps its own undo history as its undo or
    // redo key would; one without the keyboard takes it in this frame, its
    // history kept from when it last held it, and steps in the next.
    Response code_edit(std::string_view id, std::string& text, Vec2 size,
                       const CodeColouring& colouring = {}, bool keyboard_on_appearing = false,
                       CodeStep step = CodeStep::none);
    // A slider over whole numbers, its value shown with `suffix` (" Hz").
    Response slider_int(std::string_view id, int& value, int min, int max,
                        std::string_view suffix = {});
    // A bar filled to `fraction` (clamped to 0..1; not a number: empty),
    // `size` points (0: the available width, a field's height), with an
    // optional text over it.
    Response progress_bar(float fraction, Vec2 size = {}, std::string_view overlay = {},
                          std::optional<Color32> fill = {});
    // RGBA bytes, straight alpha (sRGB); the library's colour button with
    // its picker.
    Response color_button(std::string_view id, std::array<std::uint8_t, 4>& rgba);
    // Gives the last item the keyboard focus and selects its whole text.
    void focus_last_item();

    // ---- layout ----
    void same_line(float spacing = -1);
    // An empty gap of `points` on the current line, the next item after it.
    void skip(float points);
    void space(float points);
    void separator();
    void indent(float points);
    Vec2 available() const;
    Vec2 cursor() const;
    void set_cursor(Vec2 screen_position);
    // A group whose items the body places in a row (same_line between
    // them); the response covers the whole group.
    Response horizontal(const std::function<void(Ui&)>& body);
    Response group(const std::function<void(Ui&)>& body);
    // A group inside the theme's frame of non-interactive widgets (its
    // outline, stroke and corner radius, no fill), 6 points of margin
    // between the frame and the body on every side.
    Response group_frame(const std::function<void(Ui&)>& body);
    // The last item's rectangle, whether it was drawn and is visible.
    Rect last_rect() const;
    // Whether any of the last item is in view of its area (a scrolled
    // away one is not, and cannot take the keyboard).
    bool last_item_visible() const;
    // A thin dashed line from a to b.
    void dashed_line(Vec2 a, Vec2 b, Color32 color, float dash = 4, float gap = 3, float width = 1);
    void fill_rect(Rect rect, Color32 color, float rounding = 0);
    void stroke_rect(Rect rect, Color32 color, float rounding = 0, float width = 1);
    void line(Vec2 a, Vec2 b, Color32 color, float width = 1);
    // Shapes in screen points, taking no place in the layout. Filled
    // polygons and cubic shapes must be convex.
    void circle(Vec2 centre, float radius, Color32 color, float width = 1);
    void fill_circle(Vec2 centre, float radius, Color32 color);
    void polyline(std::span<const Vec2> points, Color32 color, float width = 1,
                  bool closed = false);
    void fill_polygon(std::span<const Vec2> points, Color32 color);
    // The cubic curve from `a` to `b` pulled towards the two controls.
    void cubic(Vec2 a, Vec2 a_control, Vec2 b_control, Vec2 b, Color32 color, float width = 1);
    // The shape between the cubic curve and its chord from `b` back to `a`.
    void fill_cubic(Vec2 a, Vec2 a_control, Vec2 b_control, Vec2 b, Color32 color);
    // Drawing inside is clipped to `rect` (within the current clip).
    void with_clip(Rect rect, const std::function<void(Ui&)>& body);
    // A turning arc of `size` points; asks for the frames that animate it.
    Response spinner(float size, std::optional<Color32> color = {});
    // Triangles over a texture, pushed in chunks the library's 16-bit
    // indices can address. Colours premultiplied. Without a texture (the
    // font atlas) the mesh is solid colour and its texture coordinates are
    // not used.
    void mesh(std::span<const zuv_xui::UiVertex> vertices, std::span<const std::uint32_t> indices,
              TextureRef texture = TextureRef::font_atlas());

    // ---- windows and areas ----
    struct WindowOptions {
        std::optional<Vec2> position{};
        std::optional<Vec2> size{};
        bool title_bar = false;
        bool background = true;
        bool scroll_bars = true;
        bool resizable = false;
        bool movable = false;
        // Never raised above other windows when clicked: the layout's fixed
        // panels, so that floating windows stay in front of them.
        bool stay_behind = false;
        // Whether appearing makes it the focused window. That takes the
        // keyboard from a text field of another window and ends a press held
        // on another window's button (its release is then no click): false
        // for a results list that opens beside a field as it is typed into,
        // and for a hint that shows up while the user holds a button.
        bool focus_on_appearing = true;
        // The inner margin on every side, which the window also keeps its
        // contents from drawing into (by half); none keeps the style's. A
        // window that places its contents itself takes 0.
        std::optional<float> padding{};
        // Sized to its contents every frame (`size` is then ignored).
        bool auto_size = false;
        // The window's own frame; unset values keep the style's.
        std::optional<Color32> fill{};
        std::optional<float> rounding{};
        std::optional<float> stroke{};
        std::optional<Color32> stroke_color{};
    };
    void window(std::string_view title, const WindowOptions& options,
                const std::function<void(Ui&)>& body);
    // A scroll area at most `max_height` high, and only as high as its
    // content was last frame when that is less.
    Response scroll_area(std::string_view id, float max_height, bool show_bars,
                         const std::function<void(Ui&)>& body);
    // A child area of fixed size.
    Response child(std::string_view id, Vec2 size, bool border,
                   const std::function<void(Ui&)>& body);
    // `count` rows of one height, drawn by `row` with each index, of which
    // only those in view of the enclosing scroll area are drawn: a long
    // list costs what its visible part does. The cursor ends below the last
    // row as if every row had been drawn; the first row drawn sets the
    // height of all. A `revealed` row is drawn wherever it stands (a field
    // in it learns whether it is in view) and, unless it is in view, the
    // area scrolls it to its middle from the next frame on.
    void clipped_rows(std::size_t count, const std::function<void(Ui&, std::size_t)>& row,
                      std::optional<std::size_t> revealed = std::nullopt);
    bool collapsing(std::string_view id, std::string_view title, bool default_open,
                    const std::function<void(Ui&)>& body);
    // A scroll area of `size` points (0: the available extent) that keeps
    // its end in view as its content grows (a log), until the user scrolls
    // away from the end; scrolled back to the end it follows again.
    Response sticky_scroll_area(std::string_view id, Vec2 size,
                                const std::function<void(Ui&)>& body);
    // A table whose body goes row by row: table_row starts a row,
    // table_cell moves to a column of it. False (and `body` not run) while
    // the table is scrolled out of view.
    bool table(std::string_view id, std::span<const TableColumn> columns, const TableLook& look,
               const std::function<void(Ui&)>& body);
    void table_row(float min_height = 0);
    void table_cell(int column);
    // A grid of `columns` columns as wide as their widest cell (no limit),
    // `spacing` points between neighbouring cells across and down, filled
    // row by row with table_row and table_cell.
    void grid(std::string_view id, int columns, Vec2 spacing, const std::function<void(Ui&)>& body);

    // ---- drag and drop ----
    // Makes the last item a drag source: while the user drags it, `value`
    // travels as a payload of `type` and `preview` (if any) is drawn beside
    // the pointer. True while it is dragged.
    template <typename T>
    bool drag_source(PayloadType<T> type, const T& value,
                     const std::function<void(Ui&)>& preview = {});
    // Makes the last item a drop target of `type`. While a payload of the
    // type is over it the library outlines it, unless `outline` is false
    // (a target that draws where the drop lands itself).
    template <typename T>
    Drop<T> drop_target(PayloadType<T> type, bool outline = true);

    // ---- popups ----
    // The text shown while `response` is hovered, disabled items included,
    // as tooltip_text shows it.
    void hover_text(const Response& response, std::string_view text);
    // A hover box's text: wrapped at 30 of its font's sizes and at most 16
    // lines long, the last ending in "…" where the text goes on, so a name
    // or a pasted page of any length makes a small box at a small cost.
    void tooltip_text(std::string_view text);
    // The text in the current font as lines wrapped at `wrap` points and at
    // most `lines` long, the last ending in "…" where the text goes on; only
    // about what those lines can hold is looked at.
    std::string wrapped_lines(std::string_view text, float wrap, int lines);
    void hover_ui(const Response& response, const std::function<void(Ui&)>& body);
    // A modal window while `open`; Escape or a click outside it closes it
    // (sets `open` false). True while it is shown.
    bool modal(std::string_view title, bool& open, const std::function<void(Ui&)>& body);
    // The frame of a modal window; unset values keep the style's.
    struct ModalLook {
        std::optional<float> padding{};   // inner margin on every side
        std::optional<float> rounding{};  // corner radius
        std::optional<float> stroke{};    // border width
        std::optional<Color32> stroke_color{};
        std::optional<Color32> fill{};
    };
    bool modal(std::string_view title, bool& open, const ModalLook& look,
               const std::function<void(Ui&)>& body);
    // Opens the popup `id` for the item drawn last (the button that opens
    // it): the popup hangs below that item, above it only where the screen
    // has no room below. Escape, a press outside it or on that item again
    // closes it; a press elsewhere also reaches what it lands on.
    void open_popup(std::string_view id);
    // The same at a point, as a context menu opens at the pointer: the
    // popup's corner stands there, moved in where the screen has no room.
    void open_popup_at(std::string_view id, Vec2 point);
    bool popup(std::string_view id, const std::function<void(Ui&)>& body);
    void close_popup();
    bool menu(std::string_view caption, const std::function<void(Ui&)>& body);
    bool menu_item(std::string_view caption, std::string_view shortcut = {}, bool enabled = true);
    bool combo(std::string_view id, std::string_view preview, const std::function<void(Ui&)>& body);
    // The same, its closed box `width` points wide (0: the library's width).
    bool combo(std::string_view id, std::string_view preview, float width,
               const std::function<void(Ui&)>& body);

    // ---- scopes ----
    // Items drawn inside are disabled: drawn faded, take no input, still
    // show hover texts.
    void disabled(bool when, const std::function<void(Ui&)>& body);
    // Draws `body` with the library's id stack extended by `id`.
    void with_id(std::string_view id, const std::function<void(Ui&)>& body);
    void with_id(std::uint64_t id, const std::function<void(Ui&)>& body);
    void with_style(const TextStyle& style, const std::function<void(Ui&)>& body);
    // The spacing between items for the body.
    void with_spacing(Vec2 spacing, const std::function<void(Ui&)>& body);
    // The body laid out as if the area ended `width` points after the
    // cursor (when that is nearer than its own end): text wraps there and
    // full-width items stop there.
    void with_max_width(float width, const std::function<void(Ui&)>& body);
    // Zoomed content (views drawn at a zoom): text at `scale` of its size,
    // from the nearest larger bake, and the padding, spacing, indents and
    // corner rounding of what is drawn inside scaled with it.
    void with_window_zoom(float scale, const std::function<void(Ui&)>& body);

    // ---- bookkeeping ----
    void mark(std::string_view id);
    void request_repaint_after(double seconds) { context_->request_repaint_after(seconds); }
    // The pointer's look for this frame (the last call wins), as over a
    // link or a draggable wire.
    void show_pointer(PointerShape shape);
    bool key_pressed(std::string_view key, bool repeat = true) const;
    // A text field holds the keyboard (as of the last frame's end).
    bool text_input_focused() const;
    // The last item was clicked with this button: pressed over it and
    // released over it this frame.
    bool clicked_with(PointerButton button) const;
    bool key_down(std::string_view key) const;
    // Puts a text on the clipboard ("Copy" buttons).
    void copy_text(std::string_view text) { context_->copy_text(text); }
    Modifiers modifiers() const;
    std::string_view display_text(std::string_view text);
    float current_font_size() const;
    // The size of a text in the given style, points.
    Vec2 measure(std::string_view text, const TextStyle& style = {});
    // How far a field's text stands inside its frame, as fields draw now.
    Vec2 frame_padding() const;
    // The room left between one item and the next, as items stand now.
    Vec2 item_spacing() const;
    // How far below the top of a text in the given style its baseline
    // lies, points: texts of different sizes in one row line up on it.
    float ascent(const TextStyle& style = {});

  private:
    Response respond(bool clicked, bool changed);
    void open_popup_under(std::string_view id, const Rect& anchor);
    Response number_f64(std::string_view id, double& value, const NumberField& field);
    bool drag_bytes(std::string_view type, std::string_view bytes,
                    const std::function<void(Ui&)>& preview);
    struct DropBytes {
        bool hovered = false;
        std::optional<std::string> dropped;
    };
    DropBytes drop_bytes(std::string_view type, bool outline);

    Context* context_;
    std::string scratch_;
};

template <typename T>
requires std::integral<T> || std::floating_point<T> Response Ui::number(std::string_view id,
                                                                        T& value,
                                                                        const NumberField& field) {
    NumberField f = field;
    if constexpr (std::integral<T>) {
        f.min = std::max(f.min, static_cast<double>(std::numeric_limits<T>::min()));
        f.max = std::min(f.max, static_cast<double>(std::numeric_limits<T>::max()));
        if (f.decimals < 0) f.decimals = 0;
    } else {
        f.min = std::max(f.min, static_cast<double>(std::numeric_limits<T>::lowest()));
        f.max = std::min(f.max, static_cast<double>(std::numeric_limits<T>::max()));
    }
    double v = static_cast<double>(value);
    Response r = number_f64(id, v, f);
    if (r.changed) {
        if constexpr (std::integral<T>) {
            value = integer_from<T>(v, f.rounding);
        } else {
            value = static_cast<T>(v);
        }
    }
    return r;
}

template <typename T>
bool Ui::drag_source(PayloadType<T> type, const T& value, const std::function<void(Ui&)>& preview) {
    if constexpr (std::same_as<T, std::string>) {
        return drag_bytes(type.name, value, preview);
    } else {
        return drag_bytes(
            type.name, std::string_view(reinterpret_cast<const char*>(&value), sizeof(T)), preview);
    }
}

template <typename T>
Drop<T> Ui::drop_target(PayloadType<T> type, bool outline) {
    DropBytes d = drop_bytes(type.name, outline);
    Drop<T> out;
    out.hovered = d.hovered;
    if (!d.dropped) return out;
    if constexpr (std::same_as<T, std::string>) {
        out.dropped = std::move(*d.dropped);
    } else if (d.dropped->size() == sizeof(T)) {
        T v{};
        std::memcpy(&v, d.dropped->data(), sizeof(T));
        out.dropped = v;
    }
    return out;
}

}  // namespace zuv_ui
