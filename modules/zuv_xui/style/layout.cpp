/*
 * Turns a parsed element tree into a flat list of boxes, parents ahead of their children, for one
 * viewport. layout_interface fixes the scale first, because nearly every length is resolved
 * through it, then runs one Layout pass over the root's children. Positioned elements get their
 * rectangle from an anchor and offsets, while flow children get theirs from arrange_flow after
 * their container's box is known. Both paths meet in place_box, which appends the box and then
 * recurses. Natural sizes come from measure_content, a separate recursion that adds no boxes and
 * relies on the same visibility, padding and direction helpers as placement.
 */
#include "zuv_xui/style/layout.hpp"

#include <algorithm>
#include <utility>

#include "zuv_xui/doc/text.hpp"

namespace zuv_xui {

namespace {

bool named(const InterfaceElement& element, std::string_view name) {
    return element.name == name;
}

// A `Px`, `Percent` or `Em` property in pixels; none for anything else.
std::optional<float> resolved_property(const InterfaceElement& element, std::string_view name,
                                       float base, float scale) {
    const auto text = style_property(element, name);
    if (!text) return std::nullopt;
    const auto length = parse_length(*text);
    if (!length) return std::nullopt;
    return resolve_length(*length, base, scale);
}

// Leaves the length unresolved so that callers can tell `Fr` and `Auto` from a length in pixels.
// None covers both a missing property and one that does not parse.
std::optional<Length> length_property(const InterfaceElement& element, std::string_view name) {
    const auto text = style_property(element, name);
    if (!text) return std::nullopt;
    return parse_length(*text);
}

// The second name is read only when the first is absent; a first value that later fails to parse
// still hides the second.
std::optional<std::string_view> either_property(const InterfaceElement& element,
                                                std::string_view first, std::string_view second) {
    if (auto value = style_property(element, first)) return value;
    return style_property(element, second);
}

// The presence of "anchor" is enough, whatever its text. Both measuring and placing ask this, so
// such a child neither enlarges its container nor uses up a gap in the flow.
[[gnu::noinline]] bool takes_no_flow_space(const InterfaceElement& element) {
    if (style_property(element, "anchor")) return true;
    const auto position = style_property(element, "position");
    return position && equals_ignore_ascii_case(*position, "absolute");
}

// Rectangles that do not overlap give an inverted result: x ranges 0..10 and 20..30 become x0 =
// 20, x1 = 10. Further intersections can only raise x0 and lower x1, so it stays inverted down the
// tree.
Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Holds the state of one pass and is meant for a single run: run() moves boxes_ out, and embedded_
// is not reset. The measurer and the host are kept by reference, so they must outlive the object.
class Layout {
  public:
    Layout(const TextMeasurer& measure_text, const LayoutHost& host, float scale)
        : measure_text_(measure_text), host_(host), scale_(scale) {}

    std::vector<LayoutBox> run(const SharedElement& root, const Rect& viewport) {
        document_ = root;
        // The root gets no box of its own. Its children are placed as positioned elements against
        // the viewport, which also serves as the first clip. The root must not be null here;
        // layout_interface checks that beforehand.
        for (std::size_t i = 0; i < root->children.size(); ++i) {
            layout_element(root->children[i], {i}, viewport, viewport, 0, false);
        }
        return std::move(boxes_);
    }

  private:
    // Everything append_box records about a box's surroundings, as opposed to what it reads from
    // the element itself.
    struct Place {
        std::vector<std::size_t> path;
        Rect parent;
        Rect clip;
        std::size_t depth = 0;
        bool embedded = false;
        bool positioned = false;
        Anchor anchor{};
    };

    Size2 measure(const InterfaceElement& element, float available) const {
        return measure_content(element, available, scale_, measure_text_, host_.visibility);
    }

    // The recursive steps keep their own frames small: everything that
    // needs many locals lives in helpers that do not recurse back, so a
    // document nested to the limit, embedded to the limit, fits the stack.
    void layout_element(const InterfaceElement& element, std::vector<std::size_t> path,
                        const Rect& parent, const Rect& clip, std::size_t depth, bool embedded) {
        // Returning here drops the whole subtree, since descendants are reached only through their
        // parent's placement.
        if (is_hidden(element, host_.visibility)) return;
        // An xui element adds no box; the children of the interface it names are placed straight
        // into the same parent and clip.
        if (named(element, "xui")) {
            layout_embedded_interface(element, path, parent, clip, depth);
            return;
        }
        Anchor anchor;
        // This call also fills `anchor`, so it has to come before the Place that copies it.
        const Rect box = positioned_rect(element, parent, anchor);
        place_box(element, box,
                  Place{std::move(path), parent, clip, depth, embedded, true, anchor});
    }

    // Width is settled before height, because a measured height depends on the width at which text
    // wraps. The parsed anchor is handed back through `anchor` for the box record.
    [[gnu::noinline]] Rect positioned_rect(const InterfaceElement& element, const Rect& parent,
                                           Anchor& anchor) const {
        const auto anchor_text = style_property(element, "anchor");
        anchor = anchor_text ? parse_anchor(*anchor_text) : Anchor{};
        const float pw = parent.width();
        const float ph = parent.height();
        const auto edge = [&](std::string_view name, float base) {
            return resolved_property(element, name, base, scale_);
        };

        float w = 0.0f;
        // A stretched axis ignores any written size and takes what the two edges leave: a parent
        // 400 wide with left 10 and right 30 gives 360. Edges that together exceed the parent give
        // 0.
        if (anchor.horizontal == Align::Stretch) {
            w = std::max(pw - edge("left", pw).value_or(0.0f) - edge("right", pw).value_or(0.0f),
                         0.0f);
        } else if (const auto width = length_property(element, "width")) {
            w = size_of(*width, pw);
        } else {
            // Without a written width, a container fills its parent, while a leaf shrinks to its
            // measured content.
            w = flow_direction(element) == FlowDirection::None ? measure(element, pw).width : pw;
        }
        float h = 0.0f;
        if (anchor.vertical == Align::Stretch) {
            h = std::max(ph - edge("top", ph).value_or(0.0f) - edge("bottom", ph).value_or(0.0f),
                         0.0f);
        } else if (const auto height = length_property(element, "height")) {
            h = size_of(*height, ph);
        } else {
            h = measure(element, w).height;
        }

        // "x" and "y" are offsets from the anchor point and take precedence over the edge
        // properties in the Start and End cases of anchored().
        const auto x = edge("x", pw);
        const auto y = edge("y", ph);
        const float left = anchored(anchor.horizontal, parent.x0, parent.x1, x, edge("left", pw),
                                    edge("right", pw), w);
        const float top = anchored(anchor.vertical, parent.y0, parent.y1, y, edge("top", ph),
                                   edge("bottom", ph), h);
        // Negative sizes are raised to zero only here, after the leading edge was computed from
        // the unclamped size.
        return Rect{left, top, left + std::max(w, 0.0f), top + std::max(h, 0.0f)};
    }

    // An explicit size: `Fr` takes the whole parent side and `Auto` none.
    float size_of(const Length& length, float base) const {
        if (length.kind == LengthKind::Fr) return base;
        return resolve_length(length, base, scale_).value_or(0.0f);
    }

    // The leading edge along one axis of a positioned box of size `size`.
    static float anchored(Align align, float p0, float p1, std::optional<float> offset,
                          std::optional<float> near, std::optional<float> far, float size) {
        // With p0 = 100, p1 = 500 and size 80, Center with offset 20 gives 300 + 20 - 40 = 280,
        // and End with `far` 10 gives 500 - 10 - 80 = 410. At End an offset is added but `far` is
        // subtracted, so an offset of -10 lands on the same 410. Center ignores both edges.
        switch (align) {
            case Align::Start:
                return offset ? p0 + *offset : p0 + near.value_or(0.0f);
            case Align::Center:
                return (p0 + p1) / 2.0f + offset.value_or(0.0f) - size / 2.0f;
            case Align::End:
                return offset ? p1 + *offset - size : p1 - far.value_or(0.0f) - size;
            case Align::Stretch:
                return p0 + near.value_or(0.0f);
        }
        return p0;
    }

    // What place_box needs after the box itself has been moved into the list: the area for flow
    // children, the clip for all children, and the direction already worked out.
    struct Contents {
        Rect content;
        Rect child_clip;
        FlowDirection flow;
    };

    // Appends the element's box; gives what its children are placed in.
    [[gnu::noinline]] Contents append_box(const InterfaceElement& element, const Rect& box,
                                          const Place& place) {
        // The box width is the base for all four sides, top and bottom included.
        const BoxSides padding = parse_box_sides(element_padding(element), box.width(), scale_);
        // Padding larger than the box collapses the content to zero size instead of inverting it:
        // a box from 0 to 20 with 15 on each side gets x0 = 15 and x1 = max(5, 15) = 15.
        const Rect content{box.x0 + padding.left, box.y0 + padding.top,
                           std::max(box.x1 - padding.right, box.x0 + padding.left),
                           std::max(box.y1 - padding.bottom, box.y0 + padding.top)};
        const auto overflow = style_property(element, "overflow");
        // These comparisons are exact, so other spellings or letter cases do not clip.
        const bool clips = overflow && (*overflow == "hidden" || *overflow == "clip");
        const FlowDirection flow = flow_direction(element);

        LayoutBox laid;
        laid.path = place.path;
        // Shares ownership of the whole document while pointing at one element inside it. This
        // holds only while document_ is the tree that contains `element`, which is why
        // layout_embedded_interface swaps it.
        laid.element = SharedElement(document_, &element);
        laid.rect = box;
        laid.clip = place.clip;
        laid.parent_rect = place.parent;
        laid.content_rect = content;
        laid.depth = place.depth;
        laid.scale = scale_;
        laid.anchor_h = place.anchor.horizontal;
        laid.anchor_v = place.anchor.vertical;
        laid.embedded = place.embedded;
        laid.positioned = place.positioned;
        laid.flow = flow;
        boxes_.push_back(std::move(laid));
        // The element's own overflow narrows the clip for its children only. The limit is the full
        // box, not the content inside the padding.
        return {content, clips ? intersect(place.clip, box) : place.clip, flow};
    }

    // The shown children: positioned ones (anchored, absolute, xui) and
    // flow ones, by index.
    [[gnu::noinline]] std::pair<std::vector<std::size_t>, std::vector<std::size_t>> sort_children(
        const InterfaceElement& element) const {
        std::pair<std::vector<std::size_t>, std::vector<std::size_t>> sorted;
        // The lists keep the original child indices, so hidden siblings still count in the paths
        // built from them.
        for (std::size_t i = 0; i < element.children.size(); ++i) {
            const InterfaceElement& child = element.children[i];
            if (is_hidden(child, host_.visibility)) continue;
            const bool positioned = takes_no_flow_space(child) || named(child, "xui");
            (positioned ? sorted.first : sorted.second).push_back(i);
        }
        return sorted;
    }

    void place_box(const InterfaceElement& element, const Rect& box, const Place& place) {
        // The parent's box must be appended before any child is visited, since list order is
        // drawing order.
        const Contents inside = append_box(element, box, place);
        if (inside.flow == FlowDirection::None) return;
        const auto [positioned, flow_children] = sort_children(element);
        // Positioned children take no flow space and go under the flow.
        for (std::size_t i : positioned) {
            // Positioned children are measured against the full box, so the container's padding
            // does not shift them; flow children below get the content rectangle instead.
            layout_element(element.children[i], child_path(place.path, i), box, inside.child_clip,
                           place.depth + 1, place.embedded);
        }
        // arrange_flow needs at least one child: it computes the child count minus one in an
        // unsigned type, which would wrap around at zero.
        if (flow_children.empty()) return;
        const std::vector<Rect> boxes =
            arrange_flow(element, inside.flow, inside.content, flow_children);
        for (std::size_t k = 0; k < flow_children.size(); ++k) {
            const std::size_t i = flow_children[k];
            // Flow children go directly to place_box: sort_children has already dropped the hidden
            // ones and put xui elements in the other list, and the rectangle is already decided.
            place_box(element.children[i], boxes[k],
                      Place{child_path(place.path, i), inside.content, inside.child_clip,
                            place.depth + 1, place.embedded, false, Anchor{}});
        }
    }

    static std::vector<std::size_t> child_path(const std::vector<std::size_t>& path,
                                               std::size_t index) {
        std::vector<std::size_t> extended = path;
        extended.push_back(index);
        return extended;
    }

    // The boxes of the flow children, in their order.
    [[gnu::noinline]] std::vector<Rect> arrange_flow(
        const InterfaceElement& element, FlowDirection flow, const Rect& content,
        const std::vector<std::size_t>& indices) const {
        // Works in three steps: find each child's basis or grow weight along the main axis, share
        // out the free space, then walk a cursor along the axis to place the boxes. The results
        // match `indices` position by position, which place_box depends on.
        const bool row = flow == FlowDirection::Row;
        const float main = row ? content.width() : content.height();
        const float cross = row ? content.height() : content.width();
        const float gap = resolved_property(element, "gap", main, scale_).value_or(8.0f * scale_);
        const auto align_text = either_property(element, "align", "align-items");
        const Align align = align_text ? parse_align(*align_text) : Align::Stretch;
        const auto justify_text = either_property(element, "justify", "justify-content");
        const Justify justify = justify_text ? parse_justify(*justify_text) : Justify::Start;

        // An empty cross_size means that alignment decides it during placement. A child has either
        // a basis or a grow weight at first; a growing child's basis is filled in once the free
        // space is known.
        struct Child {
            const InterfaceElement* element;
            BoxSides margin;
            std::optional<float> cross_size;
            float basis = 0.0f;
            float grow = 0.0f;
        };
        std::vector<Child> children;
        children.reserve(indices.size());
        float margins = 0.0f, bases = 0.0f, grows = 0.0f;
        for (std::size_t index : indices) {
            const InterfaceElement& child = element.children[index];
            Child c{&child, {}, std::nullopt, 0.0f, 0.0f};
            if (const auto margin = style_property(child, "margin")) {
                c.margin = parse_box_sides(*margin, content.width(), scale_);
            }
            // A cross size in `Fr` or `Auto` resolves to none and is therefore treated as
            // unwritten.
            c.cross_size = resolved_property(child, row ? "height" : "width", cross, scale_);
            // Kept as a parsed length because `Fr` has no pixel value but still has to be
            // recognised as a grow weight. `Auto` matches neither case and falls through to the
            // measured or default size.
            const auto main_length = length_property(child, row ? "width" : "height");
            const auto main_size =
                main_length ? resolve_length(*main_length, main, scale_) : std::optional<float>{};
            if (main_size) {
                c.basis = *main_size;
            } else if (main_length && main_length->kind == LengthKind::Fr) {
                c.grow = main_length->value;
            } else if (!row) {
                // In a column the height follows from the width, so the child is measured at its
                // written width or, failing that, at the content width less its margins.
                const float width = c.cross_size.value_or(
                    std::max(content.width() - c.margin.left - c.margin.right, 0.0f));
                c.basis = measure(child, width).height;
            } else if (flow_direction(child) != FlowDirection::None) {
                // A container in a row without a usable width acts like "1fr", sharing the free
                // space instead of shrinking to its content.
                c.grow = 1.0f;
            } else {
                c.basis = measure(child, content.width()).width;
            }
            margins += row ? c.margin.left + c.margin.right : c.margin.top + c.margin.bottom;
            bases += c.basis;
            grows += c.grow;
            children.push_back(c);
        }
        const float gaps = gap * static_cast<float>(children.size() - 1);

        float leading = 0.0f, spacing = 0.0f;
        // Growing children take all the free space, so justify has no effect beside them. With
        // main 500, one child of basis 100, weights 1 and 3, gap 10 and no margins, free is 500 -
        // 100 - 20 = 380 and the shares are 95 and 285.
        if (grows > 0.0f) {
            const float free = std::max(main - bases - gaps - margins, 0.0f);
            for (Child& c : children) {
                if (c.grow > 0.0f) c.basis = free * c.grow / grows;
            }
        } else {
            // Clamped so that children too large for the container start at its leading edge and
            // run past the end, whatever the justify value.
            const float free = std::max(main - (gaps + bases + margins), 0.0f);
            switch (justify) {
                case Justify::Start:
                    break;
                case Justify::Center:
                    leading = free / 2.0f;
                    break;
                case Justify::End:
                    leading = free;
                    break;
                case Justify::SpaceBetween:
                    // A lone child stays at the start; the check also avoids dividing by zero.
                    if (children.size() >= 2) {
                        spacing = free / static_cast<float>(children.size() - 1);
                    }
                    break;
            }
        }

        std::vector<Rect> boxes;
        boxes.reserve(children.size());
        float cursor = leading;
        for (const Child& c : children) {
            const InterfaceElement& child = *c.element;
            const auto self_text = style_property(child, "align-self");
            // The child's own "align-self" replaces the container's alignment for that child
            // alone.
            const Align self = self_text ? parse_align(*self_text) : align;
            const float cross_start = row ? c.margin.top : c.margin.left;
            const float cross_end = row ? c.margin.bottom : c.margin.right;
            const float available = std::max(cross - cross_start - cross_end, 0.0f);
            // Gives the offset within the cross axis, margins included. For a cross side of 100,
            // margins of 10 and 10 and a size of 40, available is 80, so Center gives 10 + 20 = 30
            // and End gives 10 + 80 - 40 = 50.
            const auto aligned = [&](float size) {
                switch (self) {
                    case Align::Center:
                        return cross_start + (available - size) / 2.0f;
                    case Align::End:
                        return cross_start + available - size;
                    case Align::Start:
                    case Align::Stretch:
                        return cross_start;
                }
                return cross_start;
            };
            float cross_size = 0.0f, cross_offset = 0.0f;
            // A written cross size wins over Stretch and is not limited to the available space;
            // under Stretch such a child sits at the start.
            if (c.cross_size) {
                cross_size = *c.cross_size;
                cross_offset = aligned(cross_size);
            } else if (self == Align::Stretch) {
                cross_size = available;
                cross_offset = cross_start;
            } else {
                // In a row the basis is final by now, growth included, so text is measured at the
                // width it will really have. This is why placement has to follow the sharing of
                // free space.
                const Size2 measured = measure(child, row ? c.basis : available);
                cross_size = std::min(row ? measured.height : measured.width, available);
                cross_offset = aligned(cross_size);
            }
            const float main_start = cursor + (row ? c.margin.left : c.margin.top);
            const float main_end_margin = row ? c.margin.right : c.margin.bottom;
            const float width = std::max(row ? c.basis : cross_size, 0.0f);
            const float height = std::max(row ? cross_size : c.basis, 0.0f);
            const float x0 = content.x0 + (row ? main_start : cross_offset);
            const float y0 = content.y0 + (row ? cross_offset : main_start);
            // The spacing is added on top of the gap. Three children of 50 in a main side of 300
            // with gap 10 and SpaceBetween leave 130 free, so spacing is 65 and they start at 0,
            // 125 and 250, the last ending at 300.
            cursor = main_start + c.basis + main_end_margin + gap + spacing;
            boxes.push_back(Rect{x0, y0, x0 + width, y0 + height});
        }
        return boxes;
    }

    void layout_embedded_interface(const InterfaceElement& element,
                                   const std::vector<std::size_t>& path, const Rect& parent,
                                   const Rect& clip, std::size_t depth) {
        const auto name = element.attribute("interface");
        // The nesting limit is what ends an interface that embeds itself. Every refusal here, like
        // a failed load below, leaves the xui element without boxes and the rest of the layout
        // unaffected.
        if (!name || nesting_ >= max_embedded_interfaces || !host_.load_interface) return;
        if (embedded_ >= max_embedded_interfaces_per_layout) return;
        const SharedElement document = host_.load_interface(*name);
        if (!document) return;
        // Counted only after a successful load, so names that load nothing do not use up the
        // allowance.
        ++embedded_;
        ++nesting_;
        // From here on, boxes must share ownership of the loaded document rather than the outer
        // one, or their element pointers could outlive their tree.
        const SharedElement outer = std::exchange(document_, document);
        for (const InterfaceElement& child : document->children) {
            // The embedded root's children all receive the path of the xui element unchanged, so a
            // path alone does not tell them apart. They also use the outer scale; the embedded
            // root's own design size is not consulted.
            layout_element(child, path, parent, clip, depth + 1, true);
        }
        // Restored before returning because later siblings of the xui element belong to the outer
        // document.
        document_ = outer;
        --nesting_;
    }

    const TextMeasurer& measure_text_;
    const LayoutHost& host_;
    float scale_;
    SharedElement document_;  // the document the element being laid out lies in
    int nesting_ = 0;
    int embedded_ = 0;  // interfaces laid out so far
    std::vector<LayoutBox> boxes_;
};

}  // namespace

std::optional<std::string_view> element_text(const InterfaceElement& element) {
    if (auto text = element.attribute("text")) return text;
    return element.attribute("_text");
}

float element_font_size(const InterfaceElement& element, float scale) {
    // The default is 18 design pixels, whereas one em is 16: "2em" at scale 0.5 gives 2 × 16 × 0.5
    // = 16. `Fr` and `Auto` keep the default.
    float size = 18.0f * scale;
    if (const auto length = length_property(element, "font-size")) {
        switch (length->kind) {
            case LengthKind::Px:
                size = length->value * scale;
                break;
            case LengthKind::Em:
                size = length->value * 16.0f * scale;
                break;
            case LengthKind::Percent:
                size = length->value * 16.0f / 100.0f;
                break;
            case LengthKind::Fr:
            case LengthKind::Auto:
                break;
        }
    }
    return std::clamp(size, 1.0f, 512.0f);
}

// Defaults are returned as text so that they pass through the same parsing and scaling as a
// written padding.
std::string_view element_padding(const InterfaceElement& element) {
    if (auto padding = style_property(element, "padding")) return *padding;
    if (named(element, "panel")) return "1em";
    if (named(element, "button")) return "0.5em 1em";
    return "0";
}

float interface_scale(const InterfaceElement& root, float viewport_width, float viewport_height) {
    if (const auto scale = root.attribute("scale")) {
        // A written scale is used as it stands, without the lower bound below. Zero, negative or
        // unreadable values fall through to the design size.
        if (const auto n = parse_number(*scale); n && *n > 0.0f) return *n;
    }
    // A design side that is not positive counts as absent, which also keeps zero out of the
    // divisions below.
    const auto design = [&](std::string_view name) -> std::optional<float> {
        const auto text = root.attribute(name);
        if (!text) return std::nullopt;
        const auto n = parse_number(strip_px_suffixes(*text));
        if (!n || *n <= 0.0f) return std::nullopt;
        return n;
    };
    const auto width = design("width");
    const auto height = design("height");
    float s = 1.0f;
    if (width && height) {
        // The smaller ratio makes the whole design fit: 1920 by 1080 in a viewport of 1280 by 800
        // gives min(0.667, 0.741) = 0.667.
        s = std::min(viewport_width / *width, viewport_height / *height);
    } else if (width) {
        s = viewport_width / *width;
    } else if (height) {
        s = viewport_height / *height;
    }
    return std::max(s, 0.05f);
}

bool is_hidden(const InterfaceElement& element, const VisibilityOverrides& visibility) {
    if (named(element, "logic") || named(element, "add-class")) return true;
    if (const auto id = element.id()) {
        if (const auto found = visibility.find(std::string(*id)); found != visibility.end()) {
            // An override decides both ways: true shows an element even if its style says
            // "display: none". It cannot show logic or add-class elements, which are rejected
            // before the lookup.
            return !found->second;
        }
    }
    const auto visible = style_property(element, "visible");
    if (visible && equals_ignore_ascii_case(*visible, "false")) return true;
    const auto display = style_property(element, "display");
    return display && *display == "none";
}

// None marks a leaf: its children are neither measured nor placed. The named containers keep a
// direction even when empty; other elements become containers only through a child that is not
// logic or add-class. Visibility is not considered, so a container whose children are all hidden
// remains one.
FlowDirection flow_direction(const InterfaceElement& element) {
    const bool container_name = named(element, "row") || named(element, "grid") ||
                                named(element, "panel") || named(element, "column") ||
                                named(element, "interface");
    if (!container_name) {
        const bool has_shown_child = std::any_of(
            element.children.begin(), element.children.end(),
            [](const auto& child) { return !named(child, "add-class") && !named(child, "logic"); });
        if (!has_shown_child) return FlowDirection::None;
    }
    const auto written = either_property(element, "flex-direction", "direction");
    const std::string_view direction = written ? trim(*written) : std::string_view{};
    const bool row_name = named(element, "row") || named(element, "grid");
    // Matching by prefix means "row-reverse" also counts as a row. The direction is honoured only
    // with a flex, empty or missing "display", or on a row element; a panel with "direction: row"
    // and "display: block" ends up as a column.
    if (direction.starts_with("row")) {
        const auto display = style_property(element, "display");
        if (!display || display->empty() || *display == "flex" || named(element, "row")) {
            return FlowDirection::Row;
        }
    }
    if (direction.starts_with("column")) return FlowDirection::Column;
    return row_name ? FlowDirection::Row : FlowDirection::Column;
}

Size2 measure_content(const InterfaceElement& element, float available_width, float scale,
                      const TextMeasurer& measure_text, const VisibilityOverrides& visibility) {
    const BoxSides padding = parse_box_sides(element_padding(element), available_width, scale);
    float available = available_width;
    // A written width only changes the space the content is measured in. The returned width is
    // still the natural one, so callers apply the written width themselves.
    if (const auto width = resolved_property(element, "width", available_width, scale)) {
        available = *width;
    }
    const float inner = std::max(available - padding.left - padding.right, 0.0f);

    Size2 size;
    const FlowDirection flow = flow_direction(element);
    if (named(element, "label") || named(element, "button")) {
        const auto written = element_text(element);
        // Missing or empty text is measured as one space, so the measurer still gets something to
        // size.
        const std::string_view text = written && !written->empty() ? *written : " ";
        const float font_size = element_font_size(element, scale);
        size = measure_text ? measure_text(text, font_size, inner) : Size2{};
        // The minimum applies before padding: at font size 18 the inner height is at least 25.2.
        if (named(element, "button")) size.height = std::max(size.height, 1.4f * font_size);
    } else if (named(element, "image")) {
        // A fixed placeholder size in design pixels; the picture's real dimensions play no part.
        size = {64.0f * scale, 64.0f * scale};
    } else if (flow != FlowDirection::None) {
        const bool row = flow == FlowDirection::Row;
        const float gap = resolved_property(element, "gap", inner, scale).value_or(8.0f * scale);
        float main = 0.0f, cross = 0.0f;
        std::size_t counted = 0;
        for (const InterfaceElement& child : element.children) {
            if (is_hidden(child, visibility) || takes_no_flow_space(child)) continue;
            BoxSides margin;
            if (const auto text = style_property(child, "margin")) {
                margin = parse_box_sides(*text, inner, scale);
            }
            const auto width = resolved_property(child, "width", inner, scale);
            std::optional<float> height;
            if (const auto length = length_property(child, "height")) {
                // A percentage height would depend on the parent's height, which is what is being
                // computed, so it adds nothing beyond the child's margins.
                if (length->kind == LengthKind::Percent) {
                    height = 0.0f;
                } else {
                    // The base of 0 has no influence, as percentages were handled above. `Fr` and
                    // `Auto` give none and lead to a measured height.
                    height = resolve_length(*length, 0.0f, scale);
                }
            }
            Size2 child_size;
            if (height) {
                const float w =
                    width ? *width
                          : measure_content(child, inner, scale, measure_text, visibility).width;
                child_size = {w, *height};
            } else {
                // A written width is passed down as the available width, so wrapped text yields
                // the height it needs at that width.
                const Size2 measured =
                    measure_content(child, width.value_or(inner), scale, measure_text, visibility);
                child_size = {width.value_or(measured.width), measured.height};
            }
            child_size.width += margin.left + margin.right;
            child_size.height += margin.top + margin.bottom;
            main += row ? child_size.width : child_size.height;
            cross = std::max(cross, row ? child_size.height : child_size.width);
            ++counted;
        }
        // Gaps lie only between counted children; the check keeps the unsigned subtraction from
        // wrapping when there are none.
        if (counted > 1) main += gap * static_cast<float>(counted - 1);
        size = row ? Size2{main, cross} : Size2{cross, main};
    }
    size.width += padding.left + padding.right;
    size.height += padding.top + padding.bottom;
    return size;
}

InterfaceLayout layout_interface(const SharedElement& root, const Rect& viewport,
                                 const TextMeasurer& measure_text, const LayoutHost& host) {
    InterfaceLayout layout;
    layout.viewport = viewport;
    if (!root) return layout;  // no document, no boxes
    // The scale is stored before the pass because Layout takes it once, at construction, and
    // applies it to every box.
    layout.scale = interface_scale(*root, viewport.width(), viewport.height());
    layout.boxes = Layout(measure_text, host, layout.scale).run(root, viewport);
    return layout;
}

}  // namespace zuv_xui
