#pragma once
// Style properties of interface elements: how a property is looked up on
// the element itself (an attribute of that name, else a declaration of its
// inline "style"), the state and class variants ("hover-background",
// "danger-background"), and the grammar of every kind of value. There are
// no style sheets and nothing is inherited.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_xui/doc/element.hpp"
#include "zuv_xui/paint/painter.hpp"

namespace zuv_xui {

enum class LengthKind { Px, Percent, Em, Fr, Auto };

struct Length {
    LengthKind kind = LengthKind::Px;
    float value = 0.0f;
    bool operator==(const Length&) const = default;
};

// Screen pixels of `Px` (n × scale), `Percent` (n × base / 100) and `Em`
// (n × 16 × scale); none for `Fr` and `Auto`, whose meaning each property
// gives.
std::optional<float> resolve_length(const Length& length, float base, float scale);

// Pixel amounts of the four sides.
struct BoxSides {
    float top = 0.0f, right = 0.0f, bottom = 0.0f, left = 0.0f;
    bool operator==(const BoxSides&) const = default;
};

// Placement along one axis, for anchors and cross-axis alignment.
enum class Align { Start, Center, End, Stretch };
// Main-axis justification of a flow.
enum class Justify { Start, Center, End, SpaceBetween };

struct Anchor {
    Align horizontal = Align::Start;
    Align vertical = Align::Start;
    bool operator==(const Anchor&) const = default;
};

struct Border {
    float width = 0.0f;  // pixels
    Color32 color{};
    bool operator==(const Border&) const = default;
};

struct BoxShadow {
    float offset_x = 0.0f, offset_y = 0.0f, blur = 0.0f, spread = 0.0f;  // pixels
    Color32 color{};
    bool operator==(const BoxShadow&) const = default;
};

// What the runtime knows of one element while styling it.
struct ElementState {
    std::vector<std::string> classes;  // added at run time, in order
    bool hover = false;
    bool pressed = false;
    bool focus = false;
};

// The property's value: the first attribute of exactly that name, as
// written; else the trimmed value of the first declaration in a "style"
// attribute whose key matches without regard to ASCII case.
std::optional<std::string_view> style_property(const InterfaceElement& element,
                                               std::string_view name);
// The first present of "pressed-", "hover-" and "focus-" + name (while in
// that state), class + "-" + name for the state's classes and then the
// element's own, and finally the name itself.
std::optional<std::string_view> state_style_property(const InterfaceElement& element,
                                                     std::string_view name,
                                                     const ElementState& state);

// "10", "10px", "50%", "1.5em", "2rem", "2fr", "fill", "auto".
std::optional<Length> parse_length(std::string_view text);
// CSS-style one to four sides; words that are no resolvable length are
// skipped.
BoxSides parse_box_sides(std::string_view text, float base, float scale);
// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb(…)", "rgba(…)" or a named
// colour, premultiplied.
std::optional<Color32> parse_color(std::string_view text);
// Premultiplies straight channels: round(c × a / 255).
Color32 premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// A width and a colour in any order ("2px solid #ff0000"); a colour is
// needed.
std::optional<Border> parse_border(std::string_view text, float base, float scale);
// Offsets, blur and spread, and a "#…" or "rgb…" colour, which is needed.
std::optional<BoxShadow> parse_box_shadow(std::string_view text, float base, float scale);
Anchor parse_anchor(std::string_view text);
Align parse_align(std::string_view text);
Justify parse_justify(std::string_view text);
// Every trailing "px" removed: "10pxpx" gives "10".
std::string_view strip_px_suffixes(std::string_view text);

}  // namespace zuv_xui
