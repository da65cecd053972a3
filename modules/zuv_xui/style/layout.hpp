#pragma once
// Interface layout: a parsed document becomes a flat list of boxes for one
// viewport. The design size on the root scales the whole interface
// uniformly; positioned elements (the root's children, anchored and
// absolute elements, embedded interfaces) follow anchors and offsets, and
// the other children of a container flow in a row or a column.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_xui/doc/element.hpp"
#include "zuv_xui/paint/painter.hpp"
#include "zuv_xui/style/style.hpp"

namespace zuv_xui {

struct Size2 {
    float width = 0.0f, height = 0.0f;
    bool operator==(const Size2&) const = default;
};

// (width, height) in pixels of `text` at `font_size` pixels, wrapped at
// `wrap_width`; the drawing lays text out the same way.
using TextMeasurer = std::function<Size2(std::string_view text, float font_size, float wrap_width)>;

// Element id -> shown, set by scripts at run time.
using VisibilityOverrides = std::unordered_map<std::string, bool>;

// What the runtime lends the layout.
struct LayoutHost {
    // The parsed root of the named interface, or null. Unset: none.
    std::function<SharedElement(std::string_view name)> load_interface;
    VisibilityOverrides visibility;
};

enum class FlowDirection { Row, Column, None };

// One placed element. `element` shares ownership of the document it lies
// in, so a box stays valid however long the layout is kept.
struct LayoutBox {
    // Child indices from the root (hidden children counted); boxes of an
    // embedded interface start from the path of their xui element.
    std::vector<std::size_t> path;
    SharedElement element;  // never null
    Rect rect{};
    Rect clip{};            // inherited, before this element's own overflow
    Rect parent_rect{};     // what the element was placed in
    Rect content_rect{};    // `rect` minus padding
    std::size_t depth = 0;  // 0 for the root's children
    float scale = 1.0f;
    Align anchor_h = Align::Start;
    Align anchor_v = Align::Start;
    bool embedded = false;    // from an embedded interface
    bool positioned = false;  // placed by its anchor, not by a flow
    FlowDirection flow = FlowDirection::None;
};

struct InterfaceLayout {
    std::vector<LayoutBox> boxes;  // drawing order: later boxes on top
    Rect viewport{};
    float scale = 1.0f;
};

// Embedding stops at this many nested xui elements.
inline constexpr int max_embedded_interfaces = 8;
// And after this many embedded interfaces in one layout, however they nest:
// an interface that embeds itself a few times over would otherwise be
// loaded and laid out (a few)^8 times every frame.
inline constexpr int max_embedded_interfaces_per_layout = 1024;

// A null root lays out nothing.
InterfaceLayout layout_interface(const SharedElement& root, const Rect& viewport,
                                 const TextMeasurer& measure_text, const LayoutHost& host);

// The root's "scale", else the design "width" and "height" fitted into the
// viewport (at least 0.05), else 1.
float interface_scale(const InterfaceElement& root, float viewport_width, float viewport_height);

// Logic and add-class elements, elements hidden by an override of their id,
// and elements with "visible: false" or "display: none".
bool is_hidden(const InterfaceElement& element, const VisibilityOverrides& visibility);

FlowDirection flow_direction(const InterfaceElement& element);

// The natural (width, height) of an element given an available width,
// padding included.
Size2 measure_content(const InterfaceElement& element, float available_width, float scale,
                      const TextMeasurer& measure_text, const VisibilityOverrides& visibility);

// The text a label or button shows: its "text" attribute, else "_text".
std::optional<std::string_view> element_text(const InterfaceElement& element);
// "font-size" in pixels (default 18 design pixels), within 1..512.
float element_font_size(const InterfaceElement& element, float scale);
// "padding", or the element's default: "1em" for a panel, "0.5em 1em" for
// a button, "0" otherwise.
std::string_view element_padding(const InterfaceElement& element);

}  // namespace zuv_xui
