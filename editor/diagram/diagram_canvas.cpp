/*
 * Draws a node graph and turns what the pointer does on it into events. show_canvas works out the
 * visible part of the graph and its transform, then paint_graph draws grid, wires and cards,
 * returns what lies under the pointer and collects clicks, moves and typed values in CanvasEvents.
 * Painting leaves the graph as it is: show_canvas adds the button clicks and passes everything to
 * DiagramView::apply_canvas at the end. Two things last between frames: the view's scene_rect and
 * a PointerTrack in the interface's memory. Positions are in graph units until to_screen turns
 * them into screen points.
 */
#include "zuv_editor_diagram/diagram_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "zuv_core/time.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/panel_pieces.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor::diagram_view {
namespace {

using zuv_base::Vec2;
using zuv_diagram::Link;
using zuv_diagram::Node;
using zuv_diagram::PinInfo;
using zuv_gamedata::Value;
using zuv_gamedata::ValueKind;
using zuv_ui::Color32;
using zuv_ui::Rect;
using zuv_ui::rgb;
using Tag = zuv_diagram::NodeKind::Tag;

// How long a node or wire stays lit after it fired.
constexpr double kGlowSeconds = 0.35;
// In graph units, since it is compared with distances in the graph: at scale 2 the pointer catches
// a wire from 14 screen points away.
constexpr float kWireCatch = 7.0f;
// The number of straight pieces that stand in for a wire's curve when its distance is measured.
constexpr int kWireSamples = 32;

bool light() {
    return theme::is_light();
}
// The dark theme's colour comes first; swapped arguments would still compile.
Color32 pick(Color32 dark, Color32 light_colour) {
    return light() ? light_colour : dark;
}
// A colour at `percent` opacity, every premultiplied channel scaled.
Color32 faded(Color32 c, int percent) {
    // Adding 50 before the division rounds to nearest: 255 at 35 percent is 8975 / 100 = 89.
    // percent must stay within 0 to 100 for the result to fit a byte.
    const auto s = [percent](std::uint8_t v) {
        return static_cast<std::uint8_t>((static_cast<int>(v) * percent + 50) / 100);
    };
    return {s(c.r), s(c.g), s(c.b), s(c.a)};
}
Color32 grid_dot() {
    return look::muted();
}
Color32 card_body() {
    return pick(rgb(32, 31, 37), rgb(255, 255, 255));
}
Color32 card_border() {
    return pick(rgb(55, 52, 63), rgb(221, 217, 231));
}
Color32 error_border() {
    return pick(rgb(255, 143, 163), rgb(196, 43, 75));
}
// paint_graph compares a wire's colour with the black used here to decide whether it needs a
// lighter outline on the dark background. Change this black and that comparison has to change with
// it.
Color32 exec_wire() {
    return pick(rgb(0, 0, 0), rgb(40, 40, 52));
}
Color32 exec_outline() {
    return pick(rgb(120, 120, 140), rgb(40, 40, 52));
}
Color32 pin_label() {
    return pick(rgb(181, 177, 192), rgb(104, 100, 115));
}
Color32 target_name() {
    return look::muted();
}
Color32 background() {
    return pick(rgb(27, 26, 32), rgb(250, 250, 252));
}

// At scale 2 and translation (100, 50), the graph point (10, 20) lands on (120, 90). paint_graph
// applies the inverse to the pointer and to the canvas corners.
Vec2 to_screen(const CanvasTransform& t, Vec2 p) {
    return {t.translation.x + t.scale * p.x, t.translation.y + t.scale * p.y};
}

// The four weights add up to 1 for any t, so t = 0 gives a, t = 1 gives b, and c1 and c2 just pull
// the curve between them.
Vec2 bezier(Vec2 a, Vec2 c1, Vec2 c2, Vec2 b, float t) {
    const float u = 1.0f - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * a.x + w1 * c1.x + w2 * c2.x + w3 * b.x,
            w0 * a.y + w1 * c1.y + w2 * c2.y + w3 * b.y};
}

// Projects p onto the line through a and b and clamps the foot to the segment. For a = (0, 0) and
// b = (10, 0), p = (5, 3) is 3 away, while p = (13, 4) is measured from b and is 5 away.
float segment_distance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d{b.x - a.x, b.y - a.y};
    const float len2 = d.x * d.x + d.y * d.y;
    float t = 0.0f;
    // A segment without length keeps t at 0, which avoids dividing by zero and measures from a.
    if (len2 > 0.0f) t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * d.x), p.y - (a.y + t * d.y));
}

// Takes the nearest of the 32 chords along the curve. The control points come from wire_controls,
// as in draw_wire, so the measured curve is the drawn one.
float wire_distance(Vec2 p, Vec2 a, Vec2 b) {
    const auto [c1, c2] = wire_controls(a, b);
    float best = std::numeric_limits<float>::infinity();
    Vec2 previous = a;
    // Starts at 1 because previous already holds the curve's point for 0.
    for (int j = 1; j <= kWireSamples; ++j) {
        const Vec2 next = bezier(a, c1, c2, b, static_cast<float>(j) / kWireSamples);
        best = std::min(best, segment_distance(p, previous, next));
        previous = next;
    }
    return best;
}

// Null when the node has no rows or no output by that id. The pointer leads into rows, so it is
// good while rows stays unchanged.
const PinInfo* output_of(const NodeRows& rows, const zuv_diagram::PinRef& pin) {
    const auto found = rows.find(pin.node);
    if (found == rows.end()) return nullptr;
    for (const PinRow& row : found->second) {
        if (row.output && row.output->id == pin.pin) return &*row.output;
    }
    return nullptr;
}

// With none configured the answer is false, so a click never adds to the selection.
bool modifier_held(zuv_ui::Ui& ui, GestureModifier m) {
    const zuv_ui::Modifiers held = ui.modifiers();
    switch (m) {
        case GestureModifier::none:
            return false;
        case GestureModifier::shift:
            return held.shift;
        case GestureModifier::command:
            return held.command;
        case GestureModifier::alt:
            return held.alt;
    }
    return false;
}

// The typed-in value of the input when it has the pin's type, else the
// pin's default or the type's zero value.
Value current_value(const Node& node, const PinInfo& pin) {
    // A typed value of another type is passed over, not converted. The pin must carry a value
    // type, as it is read here without a check.
    const auto typed = node.inputs.find(pin.id);
    if (typed != node.inputs.end() && typed->second.has_type(*pin.value_type)) return typed->second;
    if (pin.default_value) return *pin.default_value;
    return pin.value_type->default_value();
}

// These kinds have a field in value_editor. A kind added here needs a branch there too, or its row
// stays empty.
bool inline_editable(ValueKind k) {
    return k == ValueKind::Bool || k == ValueKind::Int || k == ValueKind::Float ||
           k == ValueKind::Text || k == ValueKind::Color || k == ValueKind::Vector2 ||
           k == ValueKind::Vector3;
}

// "Ship/Turret/Gun" gives "Gun"; a name without a slash comes back whole.
std::string last_segment(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void draw_wire(zuv_ui::Ui& ui, const CanvasTransform& t, Vec2 a, Vec2 b, Color32 colour,
               float width) {
    // The control points are worked out in graph units and transformed afterwards, so a wire keeps
    // its shape at every zoom.
    const auto [c1, c2] = wire_controls(a, b);
    ui.cubic(to_screen(t, a), to_screen(t, c1), to_screen(t, c2), to_screen(t, b), colour,
             width * t.scale);
}

// What the canvas remembers of a pointer button between frames.
struct ButtonTrack {
    // A release clears just this flag; at and moved stay until the next press replaces the record.
    bool held = false;
    Vec2 at{};                       // where it went down, screen points
    // Stays set even if the pointer returns to where it went down, so such a drag never ends as a
    // click.
    bool moved = false;              // more than 4 points since
    bool pans = false;               // went down on the empty canvas
    std::optional<PendingWire> pin;  // the pin it went down on (secondary)
};
struct PointerTrack {
    // show_canvas relies on the order: index 0 is the primary button and index 1 the secondary
    // one.
    std::array<ButtonTrack, 3> buttons{};  // by zuv_ui::PointerButton
    // The pointer's position after the last frame's events, from which the next movement is
    // measured.
    std::optional<Vec2> last;
};

}  // namespace

// A node that fired at 10.0 is lit at 10.3 and dark again at 10.4. Without an instance, nothing is
// lit.
bool DiagramTrace::node_fired(std::uint32_t node) const {
    return instance && instance->node_times.contains(node) &&
           now - instance->node_times.at(node) < kGlowSeconds;
}

// Times are kept by the whole link, both ends included, so two wires out of one pin light up
// separately.
bool DiagramTrace::wire_fired(const Link& link) const {
    return instance && instance->wire_times.contains(link) &&
           now - instance->wire_times.at(link) < kGlowSeconds;
}

// The node counts just while an error is recorded; without one, last_error_node is not looked at.
std::optional<std::uint32_t> DiagramTrace::stop_node() const {
    if (!instance || !instance->last_error) return std::nullopt;
    return instance->last_error_node;
}

// Handles are horizontal: the wire leaves a to the right and enters b from the left, even when b
// lies to the left. Pins 320 apart get handles of 160, while pins 20 apart get the minimum of 40,
// which keeps the bend visible.
std::pair<Vec2, Vec2> wire_controls(Vec2 a, Vec2 b) {
    const float g = std::max(std::abs(b.x - a.x) / 2.0f, 40.0f);
    return {{a.x + g, a.y}, {b.x - g, b.y}};
}

Color32 accent() {
    return pick(rgb(152, 117, 245), rgb(118, 81, 213));
}

// Both vector kinds share a colour, so the colour alone doesn't tell them apart.
Color32 type_color(const zuv_gamedata::ValueType& type) {
    switch (type.kind()) {
        case ValueKind::Bool:
            return rgb(230, 90, 90);
        case ValueKind::Int:
            return rgb(90, 210, 170);
        case ValueKind::Float:
            return rgb(140, 220, 90);
        case ValueKind::Text:
            return rgb(240, 120, 220);
        case ValueKind::Color:
            return rgb(250, 190, 80);
        case ValueKind::Vector2:
        case ValueKind::Vector3:
            return rgb(250, 210, 60);
        case ValueKind::Transform:
            return rgb(240, 140, 60);
        case ValueKind::Entity:
            return rgb(90, 160, 250);
        case ValueKind::Row:
            return rgb(170, 140, 250);
    }
    // Reached just for a value outside the enumerators listed above.
    return rgb(170, 140, 250);
}

// The match is on the exact group text from palette_group. A renamed or new group falls through to
// the last colour without any error.
Color32 header_color(const zuv_diagram::NodeKind& kind) {
    const std::string_view group = palette_group(kind);
    if (group == "EVENTS") return rgb(170, 50, 60);
    if (group == "OBJECTS") return rgb(50, 100, 170);
    if (group == "APPEARANCE & PHYSICS") return rgb(40, 130, 120);
    if (group == "DATASETS") return rgb(120, 80, 190);
    if (group == "VARIABLES") return rgb(70, 130, 60);
    if (group == "DECISIONS & MATH") return rgb(80, 80, 100);
    if (group == "SCRIPT FIELDS") return rgb(150, 110, 40);
    return rgb(140, 70, 130);
}

// Edits value in place, draws the field that fits the type it holds and tells whether it changed
// in this frame. The ids "##value", "##x" and so on are the same for each value, so the caller has
// to give every editor an id scope of its own.
bool value_editor(zuv_ui::Ui& ui, Value& value, float width) {
    bool changed = false;
    // The fields share the width, 3 points apart.
    const auto share = [width](int n) {
        // Three fields in a width of 100 get (100 - 6) / 3, about 31.3 each. In a width of 40 they
        // would get 11.3 and are held at 18, so together they then run past the width.
        return width > 0.0f ? std::max(18.0f, (width - 3.0f * static_cast<float>(n - 1)) / n)
                            : 0.0f;
    };
    auto& data = value.data();
    if (auto* b = std::get_if<bool>(&data)) {
        changed = ui.checkbox("##value", *b).changed;
    } else if (auto* i = std::get_if<std::int64_t>(&data)) {
        changed =
            ui.number("##value", *i,
                      {.speed = 0.1, .width = share(1), .rounding = zuv_ui::Rounding::toward_zero})
                .changed;
    } else if (auto* f = std::get_if<double>(&data)) {
        changed = ui.number("##value", *f, {.speed = 0.05, .width = share(1)}).changed;
    } else if (auto* text = std::get_if<std::string>(&data)) {
        // Text never gets wider than 90, however much room there is.
        changed =
            ui.text_edit("##value", *text, width > 0.0f ? std::min(90.0f, width) : 90.0f).changed;
    } else if (auto* c = std::get_if<zuv_gamedata::Color>(&data)) {
        // The button works on premultiplied bytes.
        const auto byte = [](float v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        };
        // The stored colour isn't premultiplied, so each channel is multiplied by alpha first. Red
        // 0.5 at alpha 0.5 becomes byte 64 with alpha byte 128.
        std::array<std::uint8_t, 4> rgba{byte(c->r * c->a), byte(c->g * c->a), byte(c->b * c->a),
                                         byte(c->a)};
        // The value is written back just on a change, so the rounding to bytes doesn't alter a
        // colour that is merely shown.
        if (ui.color_button("##value", rgba).changed) {
            const float a = rgba[3] / 255.0f;
            // Takes the alpha out again: 64 / 255 divided by 128 / 255 gives back 0.5. At zero
            // alpha the divisor is 1, which keeps the channels finite.
            const float divide = a != 0.0f ? a : 1.0f;
            *c = {rgba[0] / 255.0f / divide, rgba[1] / 255.0f / divide, rgba[2] / 255.0f / divide,
                  a};
            changed = true;
        }
    } else if (auto* v2 = std::get_if<Vec2>(&data)) {
        // The |= evaluates its right side each time, so the remaining fields are drawn even after
        // one has changed. The gap of 3 between fields is the one that share subtracts.
        changed |= ui.number("##x", v2->x, {.speed = 0.05, .width = share(2)}).changed;
        ui.same_line(3.0f);
        changed |= ui.number("##y", v2->y, {.speed = 0.05, .width = share(2)}).changed;
    } else if (auto* v3 = std::get_if<zuv_base::Vec3>(&data)) {
        changed |= ui.number("##x", v3->x, {.speed = 0.05, .width = share(3)}).changed;
        ui.same_line(3.0f);
        changed |= ui.number("##y", v3->y, {.speed = 0.05, .width = share(3)}).changed;
        ui.same_line(3.0f);
        changed |= ui.number("##z", v3->z, {.speed = 0.05, .width = share(3)}).changed;
    }
    return changed;
}

// Draw order is layer order: grid, wires, cards, then the dragged wire on top. Areas asked for
// first win the pointer, so each card offers its pins and fields before itself. events should come
// in empty, because a wire started in this frame is read back from it further down.
CanvasHits paint_graph(zuv_ui::Ui& ui, const Rect& canvas, const CanvasTransform& t,
                       const GraphInputs& in, CanvasEvents& events) {
    const zuv_diagram::Graph& graph = in.view.graph;
    const float s = t.scale;
    events.transform = t;
    CanvasHits hits;
    const std::optional<Vec2> screen_pointer = ui.context().pointer();
    // Undoes to_screen. Without a pointer this stays empty, and with it the hovered wire, the
    // dragged wire and over_card.
    if (screen_pointer)
        hits.pointer = Vec2{(screen_pointer->x - t.translation.x) / s,
                            (screen_pointer->y - t.translation.y) / s};
    const Vec2 top_left{(canvas.min.x - t.translation.x) / s, (canvas.min.y - t.translation.y) / s};
    const Vec2 bottom_right{(canvas.max.x - t.translation.x) / s,
                            (canvas.max.y - t.translation.y) / s};
    const std::vector<NodeLayout> layouts = DiagramView::layouts_of(graph);
    // Gives nothing for a pin that can't be placed; the loops below then leave out the wire.
    const auto centre_of = [&](const zuv_diagram::PinRef& pin, bool output) {
        return DiagramView::pin_position(layouts, in.rows, pin, output);
    };

    // Dot grid.
    const Color32 dot = faded(grid_dot(), 35);
    // Starts at a multiple of 32 in graph units, so the dots move with the cards while panning.
    // floor rounds down for negative values too: a left edge at -10 starts at -32, one at 50
    // starts at 32.
    for (float x = std::floor(top_left.x / 32.0f) * 32.0f; x < bottom_right.x; x += 32.0f) {
        for (float y = std::floor(top_left.y / 32.0f) * 32.0f; y < bottom_right.y; y += 32.0f)
            ui.fill_circle(to_screen(t, {x, y}), 1.2f * s, dot);
    }

    // Hovered wire.
    if (hits.pointer) {
        // Starting at the catch distance leaves out wires farther away, and the strict comparison
        // keeps the first of two equally near wires. The search comes before the drawing because
        // the hovered wire is drawn wider.
        float best = kWireCatch;
        for (const Link& link : graph.links) {
            const auto a = centre_of(link.from, true);
            const auto b = centre_of(link.to, false);
            if (!a || !b) continue;
            const float d = wire_distance(*hits.pointer, *a, *b);
            if (d < best) {
                best = d;
                hits.hovered_wire = link;
            }
        }
    }

    // Wires.
    for (const Link& link : graph.links) {
        const auto a = centre_of(link.from, true);
        const auto b = centre_of(link.to, false);
        if (!a || !b) continue;
        const PinInfo* from = output_of(in.rows, link.from);
        // A wire whose output pin isn't found in the rows is drawn as an execution wire, which
        // also keeps the next lines from reading a missing pin.
        const bool value = from && !from->is_exec();
        float width = value ? 2.2f : 3.0f;
        Color32 colour = value ? type_color(*from->value_type) : exec_wire();
        // A fired wire swaps its type colour for the accent while it glows.
        if (in.trace && in.trace->wire_fired(link)) {
            width += 2.0f;
            colour = accent();
        }
        // A selected wire gets a faint halo 6 units wider and skips the hover and outline steps.
        if (in.view.selected_wire == link) {
            draw_wire(ui, t, *a, *b, faded(accent(), 45), width + 6.0f);
            draw_wire(ui, t, *a, *b, accent(), width);
            continue;
        }
        if (hits.hovered_wire == link) width += 1.5f;
        // A black wire would get lost on the dark background, so a lighter one, 2 units wider,
        // goes beneath it. Testing the colour leaves out execution wires that have just fired and
        // turned to the accent. A hovered one is 4.5 wide over 6.5.
        if (!value && colour == rgb(0, 0, 0) && !light())
            draw_wire(ui, t, *a, *b, rgb(120, 120, 140), width + 2.0f);
        draw_wire(ui, t, *a, *b, colour, width);
    }

    // Cards.
    const bool additive = modifier_held(ui, in.multiselect);
    for (const Node& node : graph.nodes) {
        const auto found = in.rows.find(node.id);
        // Gives the reference something that outlives the statement; a node without rows is drawn
        // as a bare card.
        static const PinRows kNoRows;
        const PinRows& rows = found == in.rows.end() ? kNoRows : found->second;
        const float height = DiagramView::card_height(rows.size());
        const Rect card{to_screen(t, node.pos),
                        to_screen(t, {node.pos.x + DiagramView::card_width, node.pos.y + height})};
        // Just errors colour the border. Other diagnostics still appear in the card's hover text.
        const bool has_error = std::any_of(
            in.diagnostics.begin(), in.diagnostics.end(),
            [&](const zuv_diagram::Diagnostic& d) { return d.node == node.id && d.is_error(); });
        const std::optional<std::uint32_t> stop = in.trace ? in.trace->stop_node() : std::nullopt;
        // An empty optional equals no id, so this can be true just when there is a trace with an
        // instance. The hover text below relies on that when it reads the instance.
        const bool stopped_here = stop == node.id;

        // Drawn before the card and 5 units larger on each side, so just a rim of it shows.
        if (in.trace && in.trace->node_fired(node.id)) {
            const Rect glow{{card.min.x - 5 * s, card.min.y - 5 * s},
                            {card.max.x + 5 * s, card.max.y + 5 * s}};
            ui.fill_rect(glow, faded(accent(), 35), 10 * s);
        }
        ui.fill_rect(card, card_body(), 7 * s);
        // An error wins over the selection, so a selected card with an error keeps the error
        // border.
        if (has_error || stopped_here) {
            ui.stroke_rect(card, error_border(), 7 * s, 2 * s);
        } else if (in.view.selection.contains(node.id)) {
            ui.stroke_rect(card, accent(), 7 * s, 2 * s);
        } else {
            ui.stroke_rect(card, card_border(), 7 * s, 1 * s);
        }
        const Rect header{card.min, {card.max.x, card.min.y + DiagramView::header_height * s}};
        ui.with_clip(header, [&](zuv_ui::Ui& ui) {
            // Rounded on top only: the lower half's corners are covered square.
            ui.fill_rect(header, header_color(node.kind), 7 * s);
            ui.fill_rect({{header.min.x, header.min.y + header.height() * 0.5f}, header.max},
                         header_color(node.kind));
        });
        const float title_size = 13.0f * s;
        ui.draw_text({card.min.x + 10 * s, card.min.y + 13 * s - title_size * 0.6f},
                     node.kind.title(in.data), {.size = title_size, .color = rgb(255, 255, 255)});
        // The picked target is named in the header just for nodes that have a target input.
        const bool has_target_row = std::any_of(rows.begin(), rows.end(), [](const PinRow& r) {
            return r.input && r.input->id == "target";
        });
        if (node.target.picked && has_target_row) {
            const std::string arrow = fmt::format("\u2192 {}", last_segment(*node.target.picked));
            // Premultiplied, so this is white at 200 / 255 opacity.
            const zuv_ui::TextStyle style{.size = 10.0f * s, .color = Color32{200, 200, 200, 200}};
            const Vec2 size = ui.measure(arrow, style);
            ui.draw_text({card.min.x + 222 * s - size.x, card.min.y + 13 * s - size.y * 0.5f},
                         arrow, style);
        }

        // Rows: labels, inline editors and pins (their areas before the
        // card's, so a pin wins over its card).
        ui.with_id(fmt::format("node{}", node.id), [&](zuv_ui::Ui& ui) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // Rows are 24 units apart with the pin 12 below the row's top: row 0 has its pin
                // at 40 and row 2 at 88. Wires end where DiagramView::pin_position puts the pin,
                // so a change to these numbers has to match it.
                const float cy = node.pos.y + 40.0f + 24.0f * static_cast<float>(i);
                const float row_top = node.pos.y + 28.0f + 24.0f * static_cast<float>(i);
                for (const bool output : {false, true}) {
                    const std::optional<PinInfo>& pin = output ? rows[i].output : rows[i].input;
                    if (!pin) continue;
                    const Vec2 c{node.pos.x + (output ? DiagramView::card_width : 0.0f), cy};
                    const Vec2 sc = to_screen(t, c);
                    const zuv_diagram::PinRef ref{node.id, pin->id};
                    // An output is looked up at the start of the links and an input at the end, so
                    // pins with the same id on both sides don't get mixed up.
                    const bool connected = std::any_of(
                        graph.links.begin(), graph.links.end(),
                        [&](const Link& l) { return output ? l.from == ref : l.to == ref; });
                    if (pin->is_exec()) {
                        // An arrow pointing right, with a flat side 5 units left of the centre and
                        // its tip 8 units to the right. It is filled just when wired.
                        const std::array<Vec2, 5> shape{
                            Vec2{sc.x - 5 * s, sc.y - 6 * s}, Vec2{sc.x + 3 * s, sc.y - 6 * s},
                            Vec2{sc.x + 8 * s, sc.y}, Vec2{sc.x + 3 * s, sc.y + 6 * s},
                            Vec2{sc.x - 5 * s, sc.y + 6 * s}};
                        if (connected) ui.fill_polygon(shape, exec_wire());
                        ui.polyline(shape, exec_outline(), 1.5f * s, true);
                    } else if (connected) {
                        ui.fill_circle(sc, 5.5f * s, type_color(*pin->value_type));
                    } else {
                        ui.circle(sc, 5.5f * s, type_color(*pin->value_type), 1.6f * s);
                    }
                    // The pin's area.
                    ui.set_cursor({sc.x - 9 * s, sc.y - 9 * s});
                    // The id carries the side as well, since an input and an output may share a
                    // pin id.
                    const zuv_ui::Response r = ui.interact(
                        fmt::format("pin{}:{}", output ? "out" : "in", pin->id), {18 * s, 18 * s});
                    ui.mark(fmt::format("pin {} {} {}", node.id, output ? "out" : "in", pin->id));
                    if (r.hovered) hits.hovered_pin = PendingWire{ref, pin->value_type, output};
                    if (r.drag_started) events.new_wire = PendingWire{ref, pin->value_type, output};
                    if (r.secondary_clicked) events.disconnect = ref;
                    if (r.hovered) {
                        // Pins without a label still need a name here, so they are called Then on
                        // the output side and Run on the input side.
                        std::string first = fmt::format(
                            "{} ({})", pin->label.empty() ? (output ? "Then" : "Run") : pin->label,
                            pin->is_exec() ? "execution" : pin->value_type->display_name());
                        if (in.trace && in.trace->instance &&
                            in.trace->instance->last_values.contains(ref))
                            first += fmt::format(
                                "\nLast value: {}",
                                in.trace->instance->last_values.at(ref).to_display_text());
                        ui.hover_text(
                            r, fmt::format("{}\nDrag to connect \u00b7 right-click to disconnect",
                                           first));
                    }
                    // Label.
                    float label_width = 0.0f;
                    if (!pin->label.empty()) {
                        const zuv_ui::TextStyle style{.size = 11.5f * s, .color = pin_label()};
                        const Vec2 size = ui.measure(pin->label, style);
                        // Back to graph units, because the field's left edge below is worked out
                        // in them.
                        label_width = size.x / s;
                        const float x = output ? sc.x - 12 * s - size.x : sc.x + 12 * s;
                        ui.draw_text({x, sc.y - size.y * 0.5f}, pin->label, style);
                    }
                    // Outputs have no typed value, and a wired input gets its value from the link.
                    if (output || connected) continue;
                    // The value of an unwired input.
                    if (inline_editable(pin->value_type->kind())) {
                        // The editor works on a copy. A change leaves as an entry in events.edits
                        // and the node itself isn't touched here.
                        Value value = current_value(node, *pin);
                        const float left = c.x + 18.0f + label_width;
                        ui.set_cursor(to_screen(t, {left, row_top + 1.0f}));
                        ui.with_window_zoom(s, [&](zuv_ui::Ui& ui) {
                            ui.with_spacing({3, 3}, [&](zuv_ui::Ui& ui) {
                                // Scopes the editor's fixed ids by pin, inside the scope of the
                                // node.
                                ui.with_id(pin->id, [&](zuv_ui::Ui& ui) {
                                    // Widths in the zoom scope's own points.
                                    const float room = node.pos.x + 222.0f - left;
                                    // What is left up to 222 units from the card's left edge, the
                                    // same line where the header's target name ends. It may be
                                    // small or negative after a long label, hence the minimum of
                                    // 18.
                                    ui.group([&](zuv_ui::Ui& ui) {
                                        if (value_editor(ui, value, std::max(18.0f, room) * s))
                                            events.edits.push_back({node.id, pin->id, value});
                                    });
                                    ui.mark(fmt::format("value {} {}", node.id, pin->id));
                                });
                            });
                        });
                    } else if (pin->id == "target") {
                        const std::string text =
                            node.target.picked ? *node.target.picked : std::string("Self");
                        const zuv_ui::TextStyle style{.size = 10.5f * s, .color = target_name()};
                        const Vec2 size = ui.measure(text, style);
                        ui.draw_text({card.min.x + 220 * s - size.x, sc.y - size.y * 0.5f}, text,
                                     style);
                    }
                }
            }
            // The card's own area.
            ui.set_cursor(card.min);
            const zuv_ui::Response r = ui.interact("card", {card.width(), card.height()});
            ui.mark(fmt::format("card {}", node.id));
            // The start of a drag counts as a click too, so a card that isn't selected yet can be
            // picked and moved in one gesture.
            if (r.clicked || r.drag_started)
                events.clicked =
                    std::pair{node.id, additive && in.multiselect != GestureModifier::none};
            if (r.drag_started) events.drag_started = true;
            // The movement comes in screen points and is stored in graph units: 30 points at scale
            // 1.5 move the card by 20.
            if (r.dragged)
                events.moves.push_back({node.id, {r.drag_delta.x / s, r.drag_delta.y / s}});
            if (r.drag_stopped) events.drag_stopped = true;
            std::string lines;
            // Collects the messages for this node, one per line, whatever their severity.
            for (const zuv_diagram::Diagnostic& d : in.diagnostics) {
                if (d.node != node.id) continue;
                if (!lines.empty()) lines += '\n';
                lines += d.message;
            }
            if (stopped_here && in.trace->instance->last_error) {
                if (!lines.empty()) lines += '\n';
                lines += fmt::format("While playing: {}", *in.trace->instance->last_error);
            }
            // The text waits for the hover, so a card without messages shows no empty box.
            if (!lines.empty() && r.hovered) ui.hover_text(r, lines);
        });
    }

    // The dragged wire.
    const std::optional<PendingWire>& held =
        in.view.pending_wire ? in.view.pending_wire : events.new_wire;
    // A wire started in this frame is not in the view yet, so events.new_wire stands in for it and
    // the wire shows at once.
    if (hits.pointer && held) {
        if (const auto c = centre_of(held->pin, held->from_output)) {
            // a is always the output end. When the drag began at an input, the pointer takes the
            // output's place, so the curve still bends the right way.
            const Vec2 a = held->from_output ? *c : *hits.pointer;
            const Vec2 b = held->from_output ? *hits.pointer : *c;
            // No kind means an execution wire, drawn like the finished ones: black over a lighter
            // outline in the dark theme.
            if (held->kind) {
                draw_wire(ui, t, a, b, type_color(*held->kind), 2.5f);
            } else if (!light()) {
                draw_wire(ui, t, a, b, rgb(120, 120, 140), 4.5f);
                draw_wire(ui, t, a, b, rgb(0, 0, 0), 2.5f);
            } else {
                draw_wire(ui, t, a, b, rgb(40, 40, 52), 2.5f);
            }
        }
    }

    // Pointer over a card.
    if (hits.pointer) {
        const Vec2 p = *hits.pointer;
        for (const Node& node : graph.nodes) {
            const auto found = in.rows.find(node.id);
            const float h =
                DiagramView::card_height(found == in.rows.end() ? 0 : found->second.size());
            // The margin of 8 units counts the pins that stick out over the edge as part of the
            // card, so pressing there doesn't begin a pan.
            if (p.x >= node.pos.x - 8 && p.x <= node.pos.x + DiagramView::card_width + 8 &&
                p.y >= node.pos.y - 8 && p.y <= node.pos.y + h + 8) {
                hits.over_card = true;
                break;
            }
        }
    }
    return hits;
}

// Draws the canvas for one frame and applies what the pointer did. The zoom is settled before
// painting, while panning is worked out from the painted frame and shows in the next one.
void show_canvas(zuv_ui::Ui& ui, const Rect& region, EditorState& state, DiagramView& view,
                 const zuv_gamedata::GameData& data, std::optional<zuv_ecs::Entity> shown,
                 std::span<const zuv_diagram::Diagnostic> diagnostics) {
    ui.fill_rect(region, background(), 8.0f);

    // The run trace, read in place from the shown object's instance.
    std::optional<DiagramTrace> trace;
    // Declared out here so that the guard outlives the search: trace keeps a pointer into the
    // guarded instances, and paint_graph reads through it.
    std::optional<zuv_ecs::ReadGuard<zuv_diagram::exec::DiagramRuntime>> runtime;
    // Outside play, or with no object shown, trace stays empty and nothing glows or reports a
    // stop.
    if (state.playing && shown) {
        const double now = state.app.world.resource<zuv_core::Time>()->elapsed;
        runtime.emplace(state.app.world.resource<zuv_diagram::exec::DiagramRuntime>());
        for (const zuv_diagram::exec::DiagramInstance& instance : (**runtime).instances) {
            if (instance.entity == *shown) {
                trace = DiagramTrace{now, &instance};
                break;
            }
        }
    }

    const NodeRows rows = build_pin_rows(view.graph, data);
    const Vec2 size{region.width(), region.height()};
    const DiagramRect canvas{region.min, region.max};
    DiagramRect rect = view.shown_rect(rows, size);

    // The wheel zooms about the pointer and never scrolls.
    const std::optional<Vec2> pointer = ui.context().pointer();
    const bool inside = pointer && region.contains(*pointer);
    // Zooming changes rect before the transform is made from it, so this frame is already painted
    // at the new scale.
    if (inside && ui.context().wheel().y != 0.0f)
        rect = DiagramView::wheel_zoom(rect, canvas, *pointer, ui.context().wheel().y);
    CanvasTransform transform = DiagramView::transform_for(rect, canvas);

    CanvasEvents events;
    CanvasHits hits;
    // Painting moves the cursor to each pin, field and card, so it is kept here and put back
    // afterwards.
    const Vec2 cursor = ui.cursor();
    ui.with_clip(region, [&](zuv_ui::Ui& ui) {
        hits = paint_graph(ui, region, transform,
                           {.view = view,
                            .rows = rows,
                            .trace = trace ? &*trace : nullptr,
                            .diagnostics = diagnostics,
                            .data = data,
                            .multiselect = state.controls.gestures.diagram_multiselect},
                           events);
        // The background, last so that cards and pins win: dragging it pans.
        ui.set_cursor(region.min);
        const zuv_ui::Response bg = ui.interact("diagram_canvas", size);
        ui.mark("diagram_canvas");
        // No panning while a wire is pending, as the same drag would otherwise move the canvas
        // beneath it.
        if (bg.dragged && state.controls.gestures.diagram_pan_left && !view.pending_wire) {
            // The shown rectangle moves against the pointer: 10 points to the right at scale 2
            // shift it 5 units to the left, so the graph follows the hand.
            const Vec2 d{bg.drag_delta.x / transform.scale, bg.drag_delta.y / transform.scale};
            rect = {{rect.min.x - d.x, rect.min.y - d.y}, {rect.max.x - d.x, rect.max.y - d.y}};
        }
    });
    ui.set_cursor(cursor);

    // The buttons across frames: where each went down and whether it has
    // moved since, so that a release counts as a click only when it didn't,
    // the middle and secondary buttons pan, and a secondary drag out of a
    // pin starts a wire as a primary one does.
    PointerTrack& track =
        ui.context().memory<PointerTrack>(zuv_ui::id_from_text("diagram_pointer"));
    DiagramPointer frame_pointer;
    frame_pointer.screen = pointer;
    frame_pointer.inside = inside;
    const zuv_ui::PointerButton picker_button =
        widgets::pointer_button(state.controls.gestures.diagram_picker);
    const Gestures& gestures = state.controls.gestures;
    // Events carry on from where the pointer was at the end of the last frame. It is empty until
    // the first movement arrives, and that one just sets it.
    std::optional<Vec2> at = track.last;
    // Events are taken in order, because a press is placed at the position of the last movement
    // before it.
    for (const zuv_ui::InputEvent& e : ui.context().input().events) {
        if (const auto* moved = std::get_if<zuv_ui::PointerMoved>(&e)) {
            if (at) {
                for (std::size_t b = 0; b < track.buttons.size(); ++b) {
                    ButtonTrack& held = track.buttons[b];
                    if (!held.held) continue;
                    // Measured from where the button went down, not from the last event, so a slow
                    // drag in tiny steps still counts as moved.
                    if (std::hypot(moved->position.x - held.at.x, moved->position.y - held.at.y) >
                        4.0f)
                        held.moved = true;
                    const bool pans =
                        b == 1 ? gestures.diagram_pan_right : gestures.diagram_pan_middle;
                    // The primary button pans through the background's own area above, so it is
                    // left out here to avoid moving twice. Panning begins with the first movement;
                    // the 4 points decide just about clicks.
                    if (b != 0 && held.pans && pans) {
                        const Vec2 d{(moved->position.x - at->x) / transform.scale,
                                     (moved->position.y - at->y) / transform.scale};
                        rect = {{rect.min.x - d.x, rect.min.y - d.y},
                                {rect.max.x - d.x, rect.max.y - d.y}};
                    }
                }
            }
            // Moved on after each event, so the steps of several movements in one frame add up to
            // the whole way.
            at = moved->position;
            continue;
        }
        const auto* press = std::get_if<zuv_ui::PointerPressed>(&e);
        if (!press) continue;
        ButtonTrack& button = track.buttons[static_cast<std::size_t>(press->button)];
        if (press->pressed) {
            // The whole record is replaced, so nothing from an earlier press remains. What lies
            // under the pointer comes from the painting just done.
            button = ButtonTrack{.held = true,
                                 .at = at.value_or(Vec2{}),
                                 .moved = false,
                                 .pans = inside && !hits.over_card,
                                 .pin = press->button == zuv_ui::PointerButton::secondary
                                            ? hits.hovered_pin
                                            : std::nullopt};
            continue;
        }
        // Set for any button and also after a drag, unlike the two click flags below.
        frame_pointer.any_release = true;
        if (!button.moved && press->button == zuv_ui::PointerButton::primary)
            frame_pointer.primary_click = true;
        // The picker button is configurable. If it is the primary one, a single release sets both
        // click flags.
        if (!button.moved && press->button == picker_button) frame_pointer.picker_click = true;
        button.held = false;
    }
    // Kept for the next frame's first movement.
    track.last = at;
    ButtonTrack& secondary =
        track.buttons[static_cast<std::size_t>(zuv_ui::PointerButton::secondary)];
    if (secondary.held && secondary.moved && secondary.pin && !view.pending_wire) {
        // Taking the pin out means that one press starts at most one wire.
        events.new_wire = std::exchange(secondary.pin, std::nullopt);
        // A pin reaches 9 units past the card but over_card just 8, so a press at its outer edge
        // may have been marked as a pan. Clearing the flag stops the canvas from moving along with
        // the wire.
        secondary.pans = false;
    }
    // Stored after painting and events, so it holds the zoom and each pan of this frame.
    view.scene_rect = rect;

    // A card covers the wires beneath it, so they give no hint there, nor while another wire is
    // being drawn.
    if (hits.hovered_wire && !hits.over_card && !view.pending_wire && inside) {
        ui.show_pointer(zuv_ui::PointerShape::hand);
        // Wires have no area of their own to interact with, so a response marked as hovered is
        // made up for the hint.
        zuv_ui::Response tip;
        tip.hovered = true;
        ui.hover_ui(tip, [](zuv_ui::Ui& ui) { zuv_editor::ui::wire_hover_text(ui); });
    }

    // Comes last, once events, hits and clicks are complete, and hands them over together.
    view.apply_canvas(state, events, hits, rows, frame_pointer);
}

}  // namespace zuv_editor::diagram_view
