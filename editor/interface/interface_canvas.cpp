/*
 * Paints an interface document into a rectangle and lets the pointer select, move, resize and
 * press its elements. draw_document walks a copy of the document with draw_element, which paints
 * an element, records a Hit for it and goes on to its children. After the walk handle_pointer
 * matches the frame's input against those hits and writes drags into the document itself, so
 * hover, focus and drags show one frame later. Pointer state and sprites are kept in the UI
 * context between frames; selection, drag and extra classes are kept in the InterfaceEditor, which
 * the canvas and the play overlay share.
 */
#include "zuv_editor_interface/interface_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "zuv_editor_interface/interface_editor.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_script/runtime.hpp"
#include "zuv_ui/input.hpp"
#include "zuv_xui/doc/parse.hpp"

namespace zuv_editor {
namespace {

using zuv_ui::Color32;
using zuv_ui::Rect;
using zuv_ui::Vec2;

// The margin between the given area and the document; the play overlay leaves it out at the top.
constexpr float kInset = 24.0f;
// The least width or height a resize can write. Sizes written in the document's attributes may be
// smaller.
constexpr float kMinSize = 12.0f;
// The pointer moves this far before a press becomes a drag.
constexpr float kDragThreshold = 6.0f;

// Keeps the outcome of a load, good or bad, so a broken file is not tried again on each frame but
// only once its modification time changes.
struct SpriteCacheEntry {
    std::optional<std::filesystem::file_time_type> modified_time;
    // Tells a fresh entry from a loaded one; until it is set, result is a default TextureRef that
    // stands for no picture.
    bool loaded = false;
    std::variant<zuv_ui::TextureRef, std::string> result;  // a texture or an error text
};
// Shared by every canvas of the context, as the texture names are; the
// document they were loaded for, whose switch lets them go.
struct SpriteCache {
    std::string document;
    std::map<std::string, SpriteCacheEntry, std::less<>> entries;
};

// The names must match those load_image_texture registers. Entries that hold an error text have no
// texture to give back.
void release_sprites(zuv_ui::Context& context, SpriteCache& cache) {
    for (const auto& [path, entry] : cache.entries) {
        if (std::holds_alternative<zuv_ui::TextureRef>(entry.result))
            context.release_texture(fmt::format("xui:{}", path));
    }
    cache.entries.clear();
}

// What the pointer can act on, in painting order (the topmost last).
struct Hit {
    // Child indices joined by dots under the root's name, such as root.0.2. An embedded document
    // adds an include segment.
    std::string path;
    Rect visible;
    bool editable = false;
    bool senses_click = false;                  // editable, or a live button
    CanvasDrag start;                           // the element's place before clamping
    std::optional<Rect> handle;                 // the resize handle, while selected
    const InterfaceElement* element = nullptr;  // in this frame's copy
};

// One gesture's state, held under a key of its own for the canvas and for the overlay. Elements
// are remembered by path because the hits are rebuilt on each frame.
struct PointerState {
    std::string document;  // the path it was kept for
    std::optional<std::string> hovered;
    // Set by a press on an element that senses clicks while live; a press inside the area on
    // anything else clears it.
    std::optional<std::string> focused;
    bool held = false;
    // Drags are measured from here, not from the previous frame, so repeated updates add up no
    // error.
    Vec2 press_at{};
    std::optional<std::string> target;
    // Fixed at the press: it decides between resizing and moving for the whole gesture, wherever
    // the pointer goes later.
    bool target_handle = false;
};

// What one walk carries down the tree. It holds references to draw_document's locals and to
// context memory, so it must not outlive that call.
struct Canvas {
    zuv_ui::Ui& ui;
    EditorState& state;
    InterfaceEditor& editor;
    SpriteCache& sprites;
    const PointerState& pointer;
    std::vector<Hit>& hits;
    Rect clip;
    // Hover, focus and clicks work: the game is playing or the live preview is on. Only playing
    // also runs button scripts.
    bool live = false;
    bool playing = false;
};

// Takes 0xRRGGBB: 0x5a182a becomes 90, 24, 42.
Color32 hex(std::uint32_t rgb) {
    return zuv_ui::rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb));
}

// Rectangles that do not meet give an inverted result: 0..10 and 20..30 become min 20, max 10.
// Nothing here turns that into an empty one.
Rect intersect(Rect a, Rect b) {
    return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
            {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

// A value that cannot be read counts as a missing one, so both end in the fallback. The reference
// is the length that length_value measures the text against.
float length_or(const InterfaceElement& e, std::string_view name, float reference, float fallback) {
    const std::optional<std::string_view> text = element_property(e.attributes, name);
    if (!text) return fallback;
    return length_value(*text, reference).value_or(fallback);
}

// Only text is folded, so lower must already be in lower case.
bool equals_ascii_lower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

std::variant<zuv_ui::TextureRef, std::string> sprite(Canvas& canvas, const std::string& path) {
    const zuv_resource::ProjectResources& resources = canvas.state.project->resources;
    const auto time = resources.modified_time(path);
    // Creates an empty entry on the first request for a path; the checks below fill it.
    SpriteCacheEntry& entry = canvas.sprites.entries[path];
    if (entry.loaded && entry.modified_time == time) return entry.result;
    // Taken before the file is read, so a write that lands during the load still shows as a newer
    // time on the next frame.
    entry.modified_time = time;
    entry.loaded = true;
    auto texture = load_image_texture(canvas.ui.context(), path, resources);
    if (texture) {
        entry.result = *texture;
    } else {
        // The entry still holds the texture of the last good load; it is given up before the error
        // text replaces it.
        if (std::holds_alternative<zuv_ui::TextureRef>(entry.result))
            canvas.ui.context().release_texture(fmt::format("xui:{}", path));
        entry.result = error_text(path, texture.error());
    }
    return entry.result;
}

// `text` wrapped at `wrap` points (words longer than a line stand alone),
// its block centred on the box's centre and clipped to the visible box.
void centred_text(Canvas& canvas, Rect box, Rect visible, std::string_view text, float size,
                  Color32 colour, float wrap = INFINITY) {
    zuv_ui::Ui& ui = canvas.ui;
    const zuv_ui::TextStyle style{.size = size, .color = colour};
    std::vector<std::string> lines;
    std::string_view rest = text;
    // One pass for each paragraph. Empty text still yields one empty line, and a newline at the
    // end yields an empty last line.
    while (true) {
        const std::size_t newline = rest.find('\n');
        const std::string_view paragraph = rest.substr(0, newline);
        std::string line;
        std::size_t at = 0;
        // The <= lets an empty paragraph run once. For "ab cd", at goes 0, 3, 6 and the loop ends,
        // since 6 is past the size of 5.
        while (at <= paragraph.size()) {
            std::size_t end = paragraph.find(' ', at);
            if (end == std::string_view::npos) end = paragraph.size();
            const std::string_view word = paragraph.substr(at, end - at);
            std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
            // An empty line takes any word, however wide; without that test a word wider than wrap
            // would push an empty line ahead of itself.
            if (!line.empty() && ui.measure(longer, style).x > wrap) {
                lines.push_back(std::move(line));
                line = std::string(word);
            } else {
                line = std::move(longer);
            }
            at = end + 1;
        }
        lines.push_back(std::move(line));
        if (newline == std::string_view::npos) break;
        rest.remove_prefix(newline + 1);
    }
    // One height for all lines, measured on a tall and a hanging letter, so the spacing does not
    // depend on the text.
    const float line_height = ui.measure("Ag", style).y;
    const Vec2 centre = box.center();
    // The top of the block: three lines of 20 around a centre of 100 start at 70.
    float y = centre.y - line_height * static_cast<float>(lines.size()) * 0.5f;
    ui.with_clip(visible, [&](zuv_ui::Ui& ui) {
        for (const std::string& line : lines) {
            const float width = ui.measure(line, style).x;
            ui.draw_text({centre.x - width * 0.5f, y}, line, style);
            y += line_height;
        }
    });
}

// Declared ahead because it and the functions below call each other. With fill the element takes
// the whole of parent as its size; without it, its own width and height are read.
void draw_element(Canvas& canvas, const InterfaceElement& element, Rect parent,
                  const std::string& path, bool fill);

// Gives each child the same parent rectangle with no flow between them, so they overlap unless
// their own x and y set them apart.
void draw_children_at(Canvas& canvas, const InterfaceElement& element, Rect parent,
                      const std::string& prefix) {
    for (std::size_t i = 0; i < element.children.size(); ++i)
        draw_element(canvas, element.children[i], parent, fmt::format("{}.{}", prefix, i), false);
}

void draw_embedded(Canvas& canvas, const InterfaceElement& element, Rect parent,
                   const std::string& path) {
    const std::optional<std::string_view> name = element.attribute("interface");
    if (!name) return;
    const std::string& own = canvas.editor.path;
    // A bare name is looked up beside the edited document: from ui/menu, hud becomes ui/hud. A
    // name with a slash is used as it stands. The folder is that of the outermost document, also
    // for nested includes.
    std::string resolved(*name);
    if (name->find('/') == std::string_view::npos && own.find('/') != std::string::npos)
        resolved = fmt::format("{}/{}", own.substr(0, own.rfind('/')), *name);
    // Counts how many embedded documents enclose this element: root.0.include.1.include.0 gives 2.
    std::size_t depth = 0;
    for (std::size_t at = path.find(".include."); at != std::string::npos;
         at = path.find(".include.", at + 1))
        ++depth;
    // The name test catches only an include of the edited document itself. A cycle among other
    // documents is stopped by the depth, at an element that already lies inside eight of them.
    if (resolved == own || depth >= 8) {
        canvas.editor.canvas_error = fmt::format("Recursive interface include: {}", resolved);
        return;
    }
    if (!canvas.state.project) return;
    auto text = canvas.state.project->resources.read_text(resolved);
    // A failed read is carried on as a failed parse, so one branch below reports either.
    auto tree = text ? parse_text(std::move(*text))
                     : zuv_base::Result<InterfaceElement>(std::unexpected(std::move(text.error())));
    if (!tree) {
        canvas.editor.canvas_error = error_text(resolved, tree.error());
        return;
    }
    // The include segment is what the depth count above reads and what draw_element looks for to
    // keep embedded elements from being edited.
    draw_children_at(canvas, *tree, parent, fmt::format("{}.include", path));
}

// The next word of `rest` separated by white space, taken off its front;
// none once only white space is left.
std::optional<std::string_view> next_word(std::string_view& rest) {
    // From "  a b" this returns "a" and leaves " b"; the space in front is skipped by the next
    // call.
    const std::size_t start = rest.find_first_not_of(" \t\n\r");
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    // The last word has no white space after it, so the search returns npos and the size takes its
    // place.
    const std::size_t end = std::min(rest.find_first_of(" \t\n\r"), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// Imitates a blur with a stack of translucent rounded rectangles, each smaller than the one below
// it.
void draw_shadow(Canvas& canvas, const InterfaceElement& element, Rect box, float radius) {
    const std::optional<std::string_view> shadow =
        element_property(element.attributes, "box-shadow");
    if (!shadow) return;
    std::vector<float> lengths;
    std::optional<Color32> colour;
    std::string_view rest = *shadow;
    while (const std::optional<std::string_view> next = next_word(rest)) {
        const std::string_view word = *next;
        // The first three lengths are the x offset, the y offset and the blur, in that order. A
        // colour may stand anywhere among them, as it is told apart by failing to read as a
        // length.
        if (auto v = length_value(word, box.width()); v && lengths.size() < 3) {
            lengths.push_back(*v);
        } else if (!colour) {
            colour = parse_hex_color(word);
        }
    }
    // Both offsets are required; blur and colour have defaults.
    if (lengths.size() < 2) return;
    const float blur = lengths.size() > 2 ? lengths[2] : 0.0f;
    const Color32 c = colour.value_or(Color32{0, 0, 0, 120});
    // One layer for every 4 points of blur, from 1 to 16: a blur of 20 gives 5.
    const int layers = std::clamp(static_cast<int>(std::ceil(blur / 4.0f)), 1, 16);
    // The alpha is shared out among the layers because they add up where they overlap: 120 over 5
    // layers is 24, times 0.65 is 15.6, cut to 15.
    const auto a =
        static_cast<std::uint8_t>(std::min(255.0f, std::trunc(c.a / float(layers) * 0.65f)));
    Color32 layer{0, 0, 0, 0};
    if (a == 255) {
        layer = Color32{c.r, c.g, c.b, 255};
    } else if (a > 0) {
        // Scales a channel by the alpha, as the layer's colour is premultiplied: 200 at alpha 15
        // becomes 12.
        const auto s = [a](std::uint8_t v) {
            return static_cast<std::uint8_t>(std::lround(v * (a / 255.0f)));
        };
        layer = Color32{s(c.r), s(c.g), s(c.b), a};
    }
    // From the widest to the narrowest, so the overlap is deepest near the box and thins outwards.
    // A blur of 20 in 5 layers grows by 20, 16, 12, 8 and 4.
    for (int i = layers; i >= 1; --i) {
        const float grow = blur * static_cast<float>(i) / static_cast<float>(layers);
        const Rect r{{box.min.x + lengths[0] - grow, box.min.y + lengths[1] - grow},
                     {box.max.x + lengths[0] + grow, box.max.y + lengths[1] + grow}};
        // The corner radius grows with the layer, which keeps the outline at an even distance from
        // the box's corners.
        canvas.ui.fill_rect(r, layer, std::min(radius + grow, 255.0f));
    }
}

// Takes the first length into width, if that is still empty, and returns the first word that reads
// as a colour. Other words are skipped. The result points into text, which must outlive it.
std::optional<std::string_view> first_hex_word(std::string_view text, std::optional<float>& width,
                                               float reference) {
    std::optional<std::string_view> colour;
    std::string_view rest = text;
    while (const std::optional<std::string_view> next = next_word(rest)) {
        const std::string_view word = *next;
        if (!width) {
            if (auto v = length_value(word, reference)) {
                width = *v;
                continue;
            }
        }
        if (!colour && parse_hex_color(word)) colour = word;
    }
    return colour;
}

// Lays children out one after another in a row or a column. The sizes settled here become the
// child's parent rectangle, which draw_element then fills.
void draw_children(Canvas& canvas, const InterfaceElement& element, Rect box,
                   const std::string& path) {
    // At most half the shorter side, so the inner rectangle cannot turn inside out: a box 30 wide
    // and 100 high cuts the default 18 to 15, leaving a width of 0.
    const float pad = std::clamp(length_or(element, "padding", box.width(), 18.0f), 0.0f,
                                 std::min(box.width(), box.height()) * 0.5f);
    const Rect inner{{box.min.x + pad, box.min.y + pad}, {box.max.x - pad, box.max.y - pad}};
    const float avail_w = std::max(0.0f, inner.width());
    const float avail_h = std::max(0.0f, inner.height());
    const std::string_view tag = element.name;
    // A grid is laid out as a single row. Other tags need both display flex and flex-direction
    // row; flex alone stays a column.
    bool row = tag == "row" || tag == "grid";
    if (!row) {
        const auto display = element_property(element.attributes, "display");
        const std::string_view direction =
            element_property(element.attributes, "flex-direction").value_or("column");
        row =
            display && equals_ascii_lower(*display, "flex") && equals_ascii_lower(direction, "row");
    }
    const float gap = length_or(element, "gap", box.width(), 8.0f);
    // Only children in the flow share the width, so hidden or absolutely placed ones must not
    // count where in_flow leaves them out.
    std::size_t n = 0;
    for (const InterfaceElement& child : element.children) n += in_flow(child) ? 1 : 0;
    // An equal share after the gaps: three children in 300 with a gap of 8 get (300 - 16) / 3,
    // about 94.7. Testing n < 2 first also keeps n = 0 from wrapping in n - 1 and dividing by
    // zero.
    const float default_w =
        row ? (n < 2 ? avail_w
                     : (avail_w - gap * static_cast<float>(n - 1)) / static_cast<float>(n))
            : avail_w;
    const float default_h = row ? avail_h : 40.0f;
    float cursor = row ? inner.min.x : inner.min.y;
    for (std::size_t i = 0; i < element.children.size(); ++i) {
        const InterfaceElement& child = element.children[i];
        // The index counts all children, also the ones skipped below, because find_element_by_path
        // uses the same path to find the element in the document.
        const std::string child_path = fmt::format("{}.{}", path, i);
        if (element_property(child.attributes, "position") == "absolute") {
            // Placed against the box itself, padding included, with its own width and height, and
            // without moving the cursor.
            draw_element(canvas, child, box, child_path, false);
            continue;
        }
        if (!in_flow(child)) continue;
        // A width of its own replaces the child's share, but the shares of the others are not
        // worked out again.
        const float w = std::clamp(length_or(child, "width", avail_w, default_w), 0.0f, avail_w);
        const float h = std::clamp(length_or(child, "height", avail_h, default_h), 0.0f, avail_h);
        const Vec2 at = row ? Vec2{cursor, inner.min.y} : Vec2{inner.min.x, cursor};
        draw_element(canvas, child, Rect::from_min_size(at, {w, h}), child_path, true);
        // Follows the slot, not the child's x and y, so shifting one child leaves its neighbours
        // in place.
        cursor += (row ? w : h) + gap;
    }
}

void draw_element(Canvas& canvas, const InterfaceElement& element, Rect parent,
                  const std::string& path, bool fill) {
    InterfaceEditor& editor = canvas.editor;
    // Each embedded document may nest as deep as the parser allows, and
    // eight of them may nest in turn: the walk stops at one document's
    // depth in all, so such a chain cannot exhaust the stack.
    if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '.')) >
        zuv_xui::max_element_depth)
        return;
    const std::string_view tag = element.name;
    // An xui element paints nothing of its own: the embedded document takes its parent's whole
    // rectangle.
    if (tag == "xui") return draw_embedded(canvas, element, parent, path);
    if (tag == "add-class" || tag == "logic") return;
    // Transparent to layout: the children are placed as if they stood directly in parent.
    if (tag == "interface") return draw_children_at(canvas, element, parent, path);
    if (element_property(element.attributes, "visible") == "false") return;

    // Size and place.
    if (parent.min.x >= parent.max.x || parent.min.y >= parent.max.y) return;
    const float pw = parent.width();
    const float ph = parent.height();
    // A child in the flow already has its size in parent, as draw_children read the same
    // attributes. Its x and y are still applied below, as a shift from its slot.
    float w = pw;
    float h = ph;
    if (!fill) {
        w = length_or(element, "width", pw, pw);
        // Buttons and labels have a height of their own; other elements take the parent's.
        const float default_h = tag == "button" ? 52.0f : tag == "label" ? 34.0f : ph;
        h = length_or(element, "height", ph, default_h);
    }
    const float x = length_or(element, "x", pw, 0.0f);
    const float y = length_or(element, "y", ph, 0.0f);
    const Vec2 top_left{parent.min.x + x, parent.min.y + y};
    // The size is held to the parent's but the position is not, so an element may stick out of its
    // parent or lie wholly outside it.
    const Rect box{top_left,
                   {top_left.x + std::clamp(w, 0.0f, pw), top_left.y + std::clamp(h, 0.0f, ph)}};
    // An empty box ends the branch: no hit is recorded and no child is drawn.
    if (box.max.x <= box.min.x || box.max.y <= box.min.y) return;
    const Rect& clip = canvas.clip;
    // A box outside the clip takes its whole subtree with it, even children whose own offsets
    // would bring them back into view.
    if (clip.min.x > box.max.x || clip.min.y > box.max.y || box.min.x > clip.max.x ||
        box.min.y > clip.max.y)
        return;
    const Rect visible = intersect(box, clip);

    // Interaction: the pointer's gestures are resolved after the walk, on
    // the topmost element under it.
    const bool editable = !editor.parse_error && !canvas.playing && !editor.live_preview &&
                          path.find(".include.") == std::string::npos;
    const bool live = canvas.live;
    const bool hovered = live && canvas.pointer.hovered == path;
    const bool focused = live && canvas.pointer.focused == path;
    // Must come before extra_classes is read below, so that the hover classes count in this
    // frame's colours.
    if (hovered) collect_event_classes(element.children, "hover", editor.extra_classes, path);
    const bool selected = editable && editor.selection == path;
    // The x, y, w and h stored as the drag's start are the unclamped ones. For a child in the flow
    // w and h are its slot's size, so a resize starts from what is on screen.
    Hit hit{path,
            visible,
            editable,
            editable || (tag == "button" && live),
            CanvasDrag{path, x, y, w, h},
            std::nullopt,
            &element};

    // Opacity and colours.
    float opacity = 1.0f;
    // The text is copied because strtof needs a terminated string. It must be read to its end:
    // "0.5x", an empty value or an infinity leaves the opacity at 1.
    if (auto text = element_property(element.attributes, "opacity")) {
        const std::string value(*text);
        char* end = nullptr;
        const float parsed = std::strtof(value.c_str(), &end);
        if (!value.empty() && end == value.c_str() + value.size() && std::isfinite(parsed))
            opacity = parsed;
    }
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    static const std::vector<std::string> kNoClasses;
    // Looked up with find, so elements without extra classes add no entry to the map. The span
    // views the map's own list, so the map must not change while property is in use.
    const auto extra = editor.extra_classes.find(path);
    const std::span<const std::string> classes = extra == editor.extra_classes.end()
                                                     ? std::span<const std::string>(kNoClasses)
                                                     : std::span<const std::string>(extra->second);
    // Lets hover, focus and extra classes alter a property. Here it serves the colours only;
    // sizes, border and shadow are read from the plain attributes and do not react to state.
    const auto property = [&](std::string_view name) {
        return state_property(element, name, hovered, focused, classes);
    };
    const Color32 text_colour =
        property("color").and_then(parse_hex_color).value_or(interface_body_color());
    // The first name that is present wins, even if its value is no colour: an unreadable
    // background leads to the tag's tint, not to background-color. With neither background given,
    // the text colour fills the box.
    std::optional<std::string_view> background_text = property("background");
    if (!background_text) background_text = property("background-color");
    if (!background_text) background_text = property("color");
    const Color32 background =
        background_text.and_then(parse_hex_color).value_or(element_tint(tag));

    const float half_side = std::min(box.width(), box.height()) * 0.5f;
    // Half the shorter side is the most a corner can round; beyond it the corners would overlap.
    const float radius =
        std::clamp(length_or(element, "border-radius", box.width(), 8.0f), 0.0f, half_side);
    const float painted_radius = std::min(std::trunc(radius), 255.0f);

    zuv_ui::Ui& ui = canvas.ui;
    if (tag != "label") {
        draw_shadow(canvas, element, box, painted_radius);
        ui.fill_rect(box, zuv_ui::scaled(background, opacity), painted_radius);
    }

    if (tag == "image") {
        std::optional<std::string_view> src = element.attribute("src");
        if (!src) src = element.attribute("sprite");
        // The hint is for editing only; while live, an image without a source shows just its
        // background.
        if (!src || src->empty() || !canvas.state.project) {
            if (editable) {
                const Rect inside{{box.min.x + 0.5f, box.min.y + 0.5f},
                                  {box.max.x - 0.5f, box.max.y - 0.5f}};
                ui.stroke_rect(inside, widgets::muted_color(), 4.0f, 1.0f);
                centred_text(canvas, box, visible, "Choose a sprite", 12.0f,
                             widgets::muted_color());
            }
        } else {
            const auto picture = sprite(canvas, std::string(*src));
            if (const auto* texture = std::get_if<zuv_ui::TextureRef>(&picture)) {
                // The same value in all four channels fades a premultiplied picture evenly: an
                // opacity of 0.5 gives 128.
                const auto v = static_cast<std::uint8_t>(std::lround(opacity * 255.0f));
                const std::array<std::uint8_t, 4> tint{v, v, v, v};
                // The whole picture is stretched over the box, whatever its proportions.
                const std::array<zuv_xui::UiVertex, 4> quad{{
                    {{box.min.x, box.min.y}, {0, 0}, tint},
                    {{box.max.x, box.min.y}, {1, 0}, tint},
                    {{box.max.x, box.max.y}, {1, 1}, tint},
                    {{box.min.x, box.max.y}, {0, 1}, tint},
                }};
                // Two triangles that share the diagonal from the top left to the bottom right
                // corner.
                const std::array<std::uint32_t, 6> indices{0, 1, 2, 0, 2, 3};
                ui.mesh(quad, indices, *texture);
            } else {
                ui.fill_rect(box, hex(0x5a182a), painted_radius);
                centred_text(canvas, box, visible, "Missing sprite", 12.0f, hex(0xffbec8));
                // A later error in the same walk replaces this one, as there is room for a single
                // message.
                editor.canvas_error = std::get<std::string>(picture);
            }
        }
    }

    if (auto border = element_property(element.attributes, "border")) {
        std::optional<float> width;
        const std::optional<std::string_view> colour_word =
            first_hex_word(*border, width, box.width());
        // A border that names no width is 1 point wide; zero or less draws none.
        const float stroke = std::max(0.0f, width.value_or(1.0f));
        const Color32 colour =
            colour_word.and_then(parse_hex_color).value_or(Color32{0, 0, 0, 180});
        if (stroke > 0.0f) {
            // Moved in by half the stroke, so that a line centred on the rectangle's edge ends at
            // the box: a stroke of 4 moves it in by 2.
            const float half = stroke * 0.5f;
            ui.stroke_rect(
                {{box.min.x + half, box.min.y + half}, {box.max.x - half, box.max.y - half}},
                zuv_ui::scaled(colour, opacity), painted_radius, stroke);
        }
    }

    if (selected) {
        const Color32 accent = widgets::accent_color();
        ui.stroke_rect({{box.min.x + 1, box.min.y + 1}, {box.max.x - 1, box.max.y - 1}}, accent,
                       painted_radius, 2.0f);
        // A square of 14 points at the bottom right corner, 10 inside the box and 4 beyond it,
        // which is why the handle is tested apart from the visible box.
        const Rect handle{{box.max.x - 10, box.max.y - 10}, {box.max.x + 4, box.max.y + 4}};
        ui.fill_rect(handle, accent, 2.0f);
        hit.handle = intersect(handle, clip);
    }

    if (tag == "label" || tag == "button") {
        // Falls back from text to _text and then to the tag's name, so an element without text can
        // still be seen and picked.
        std::optional<std::string_view> text = element.attribute("text");
        if (!text) text = element.attribute("_text");
        const float size = std::clamp(length_or(element, "font-size", 16.0f, 18.0f), 1.0f, 256.0f);
        centred_text(canvas, box, visible, text.value_or(tag), size,
                     zuv_ui::scaled(text_colour, opacity), std::max(box.width() - 8.0f, 1.0f));
    }

    // Recorded before the children, which puts them later in the list and so on top of their
    // parent in hit_at.
    canvas.hits.push_back(std::move(hit));
    draw_children(canvas, element, box, path);
}

// The topmost place under the pointer: the selected element's resize
// handle first, then the last painted element that senses the pointer.
const Hit* hit_at(const std::vector<Hit>& hits, Vec2 p, bool& on_handle) {
    on_handle = false;
    // Tested before the boxes, so that the selected element can be resized even where another one
    // covers its corner.
    for (const Hit& hit : hits) {
        if (hit.handle && hit.handle->contains(p)) {
            on_handle = true;
            return &hit;
        }
    }
    // Backwards through the painting order: the first match is the one painted last.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        if (it->visible.contains(p)) return &*it;
    }
    return nullptr;
}

void press_button(Canvas& canvas, const Hit& hit) {
    InterfaceEditor& editor = canvas.editor;
    const InterfaceElement& element = *hit.element;
    collect_event_classes(element.children, "press", editor.extra_classes, hit.path);
    std::vector<std::string>& classes = editor.extra_classes[hit.path];
    // Added once, however often the button is pressed; nothing here takes it off again.
    if (std::find(classes.begin(), classes.end(), "pressed") == classes.end())
        classes.emplace_back("pressed");
    const std::optional<std::string_view> script = element.attribute("script");
    // In the live preview a press only changes the looks; the script runs only while the game is
    // playing.
    if (!canvas.playing || !script) return;
    zuv_ecs::World& world = canvas.state.app.world;
    // OnPress is called on the active camera's entity. Without an active camera the press runs no
    // script.
    if (const auto camera = zuv_gamesys::find_active_camera(world))
        zuv_script::ScriptRuntime::call_entity_function(world, *camera, button_script_path(*script),
                                                        "OnPress");
}

// Moves or resizes the dragged element in the document itself; the frame's
// copy shows it from the next frame.
void drag_to(InterfaceEditor& editor, Vec2 offset, bool resize) {
    if (!editor.drag || !editor.document) return;
    InterfaceElement* element = find_element_by_path(*editor.document, editor.drag->path);
    if (!element) return;
    // The start values plus the whole offset make the new place, so calling this again with the
    // same offset changes nothing.
    const CanvasDrag& d = *editor.drag;
    if (resize) {
        // A start width of 100 dragged by -95 would be 5 and is written as 12.
        set_element_numbers(*element, "width", "height",
                            std::max(d.start_width + offset.x, kMinSize),
                            std::max(d.start_height + offset.y, kMinSize));
    } else {
        // Not limited: an element can be dragged to negative coordinates or past its parent's
        // edge.
        set_element_numbers(*element, "x", "y", d.start_x + offset.x, d.start_y + offset.y);
    }
}

// `hovered`: the pointer is over the area the document is drawn in;
// `commits`: a finished gesture becomes an undo step.
void handle_pointer(Canvas& canvas, PointerState& pointer, bool hovered, bool commits) {
    InterfaceEditor& editor = canvas.editor;
    const std::optional<Vec2> at = canvas.ui.context().pointer();
    bool on_handle = false;
    const Hit* under = at && hovered ? hit_at(canvas.hits, *at, on_handle) : nullptr;
    // Only the topmost element under the pointer is hovered; its looks
    // follow from the next frame.
    pointer.hovered = under && canvas.live ? std::optional(under->path) : std::nullopt;

    // Goes through the events in order, so a press and a release that arrive in one frame still
    // make a click.
    for (const zuv_ui::InputEvent& event : canvas.ui.context().input().events) {
        const auto* press = std::get_if<zuv_ui::PointerPressed>(&event);
        if (!press || press->button != zuv_ui::PointerButton::primary) continue;
        if (press->pressed) {
            // A press outside the area starts nothing, and held stays false, so its release is
            // ignored too.
            if (!hovered || !at) continue;
            pointer.held = true;
            pointer.press_at = *at;
            pointer.target = under ? std::optional(under->path) : std::nullopt;
            pointer.target_handle = on_handle;
            // Selects at the press, not at the release, so a drag can follow at once. A press
            // beside the elements keeps the old selection.
            if (under && under->editable) editor.selection = under->path;
            pointer.focused =
                under && canvas.live && under->senses_click ? pointer.target : std::nullopt;
        } else if (pointer.held) {
            // Reached wherever the pointer is, so a release outside the area still ends the
            // gesture.
            pointer.held = false;
            // A click: released over what it pressed, without a drag.
            const bool click = !editor.drag && under && pointer.target == under->path;
            // Has no effect while editing, where the press has already made the selection.
            if (click && canvas.live && under->senses_click) {
                collect_event_classes(under->element->children, "focus", editor.extra_classes,
                                      under->path);
                if (under->element->name == "button") press_button(canvas, *under);
            }
        }
    }

    if (pointer.held && pointer.target && at) {
        const Vec2 offset{at->x - pointer.press_at.x, at->y - pointer.press_at.y};
        // Found again by path, as this frame's hits are new. An element that is no longer drawn
        // cannot start a drag.
        const auto target = std::find_if(canvas.hits.begin(), canvas.hits.end(),
                                         [&](const Hit& h) { return h.path == *pointer.target; });
        // Only the start of a drag waits for the threshold: a move of (3, 4) is 5 and does not
        // start one, (6, 0) does. Once it has begun the full offset counts, also when it shrinks
        // again.
        const bool moved = std::hypot(offset.x, offset.y) >= kDragThreshold;
        if (!editor.drag && moved && target != canvas.hits.end() && target->editable) {
            editor.selection = target->path;
            // Kept from the first moving frame on. Later hits carry the changed place, and taking
            // their start would add the offset twice.
            editor.drag = target->start;
        }
        // The canvas and the overlay share editor.drag, but each has its own target; the test
        // keeps one from moving what the other is dragging.
        if (editor.drag && editor.drag->path == *pointer.target)
            drag_to(editor, offset, pointer.target_handle);
    }
    // The whole gesture is one undo step, taken once the button is up.
    if (commits && !pointer.held && editor.drag) {
        // Ends the drag whether or not the pointer is still over the element. The next gesture
        // needs the empty drag to be able to start.
        editor.drag.reset();
        editor.commit_document();
    }
}

// Draws a copy of the document inside `rect` from the element path `root`
// and resolves the pointer on it, with the gesture kept between frames
// under `pointer_key`.
void draw_document(zuv_ui::Ui& ui, EditorState& state, InterfaceEditor& editor, Rect rect,
                   const std::string& root, std::string_view pointer_key, bool hovered,
                   bool commits) {
    zuv_ui::Context& context = ui.context();
    auto& sprites = context.memory<SpriteCache>(zuv_ui::id_from_text("interface_sprites"));
    // A change of document lets go of the old one's textures before the walk asks for new ones.
    if (sprites.document != editor.path) {
        release_sprites(context, sprites);
        sprites.document = editor.path;
    }
    auto& pointer = context.memory<PointerState>(zuv_ui::id_from_text(pointer_key));
    // Drops a press or hover that belongs to the previous document, whose paths could name other
    // elements in this one.
    if (pointer.document != editor.path) {
        pointer = PointerState{};
        pointer.document = editor.path;
    }
    std::vector<Hit> hits;
    Canvas canvas{ui,           state, editor, sprites,
                  pointer,      hits,  rect,   state.playing || editor.live_preview,
                  state.playing};
    // A copy, so that this frame's drag edits can change the document
    // while it is walked.
    const std::optional<InterfaceElement> frame_copy = editor.document;
    ui.with_clip(rect, [&](zuv_ui::Ui&) {
        if (frame_copy) draw_element(canvas, *frame_copy, rect, root, false);
    });
    // Has to follow the walk, which fills the hits it searches.
    handle_pointer(canvas, pointer, hovered, commits);
    // Asks for the next frame at once while the button is down or a drag is open, so that the
    // change written in this frame gets drawn.
    if (pointer.held || editor.drag) ui.request_repaint_after(0.0);
}

}  // namespace

// door becomes scripts/door.x, while ui/door.x is kept as it is.
std::string button_script_path(std::string_view value) {
    std::string path(value);
    if (!path.ends_with(".x")) path += ".x";
    if (path.find('/') == std::string::npos) path = fmt::format("scripts/{}", path);
    return path;
}

zuv_base::Result<zuv_ui::TextureRef> load_image_texture(
    zuv_ui::Context& context, std::string_view path,
    const zuv_resource::ProjectResources& resources) {
    auto image = resources.read_image(path);
    if (!image) return std::unexpected(std::move(image.error()));
    // Registered under a name made from the path, so loading the same path again replaces its
    // texture. release_sprites and sprite build the same name to release it.
    return context.replace_texture(
        fmt::format("xui:{}", path), image->width, image->height,
        std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.end()));
}

// The editing view: it paints a backdrop, then the document inside the margin, and turns finished
// drags into undo steps.
void interface_canvas(zuv_ui::Ui& ui, EditorState& state, InterfaceEditor& editor, Rect area) {
    ui.fill_rect(area, hex(0x1b1d2a), 10.0f);
    const Color32 grid{14, 14, 14, 14};
    // The lines are 24 points apart like kInset, so the second one falls on the document's left
    // edge, and likewise at the top.
    for (float x = area.min.x; x <= area.max.x; x += 24.0f)
        ui.line({x, area.min.y}, {x, area.max.y}, grid, 1.0f);
    for (float y = area.min.y; y <= area.max.y; y += 24.0f)
        ui.line({area.min.x, y}, {area.max.x, y}, grid, 1.0f);
    const Rect rect{{area.min.x + kInset, area.min.y + kInset},
                    {area.max.x - kInset, area.max.y - kInset}};
    // An area of 48 points or less in either direction holds only the backdrop.
    if (rect.min.x >= rect.max.x || rect.min.y >= rect.max.y) return;

    // Cleared before each walk, so the message that remains comes from this frame.
    editor.canvas_error.reset();
    ui.set_cursor(rect.min);
    const zuv_ui::Response r = ui.interact("interface_canvas", {rect.width(), rect.height()});
    widgets::mark(ui, "interface_canvas");
    // Selection and extra classes are stored by path, so this root name must differ from the
    // overlay's to keep the two apart.
    draw_document(ui, state, editor, rect, "root", "interface_canvas_pointer", r.hovered, true);
}

void interface_play_overlay(zuv_ui::Ui& ui, EditorState& state, InterfaceEditor& editor, Rect view,
                            bool hovered) {
    // Draws over the running game only, and from the document that is open in the editor.
    if (!state.playing || !editor.document) return;
    // Open at the top, where the view's header stands over the game.
    const Rect rect{{view.min.x + kInset, view.min.y}, {view.max.x - kInset, view.max.y - kInset}};
    if (rect.min.x >= rect.max.x || rect.min.y >= rect.max.y) return;
    // What the game's drawing runs into is not the document's error: the
    // canvas's line keeps what it showed.
    std::optional<std::string> error = editor.canvas_error;
    // No undo step is taken here: while playing no element is editable, so a press in the overlay
    // starts no drag.
    draw_document(ui, state, editor, rect, "runtime", "interface_overlay_pointer", hovered, false);
    editor.canvas_error = std::move(error);
    ui.context().mark("interface_play_overlay", rect);
}

}  // namespace zuv_editor
