/*
 * Turns laid-out boxes into a flat list of draw commands. build_draw_list goes through the boxes
 * in layout order and draw_box appends each one's shapes from back to front: shadow, background,
 * image, borders, text. Later commands are meant to cover earlier ones, so the order of the pushes
 * is part of the result. Colours, opacity, shadow and borders are looked up for the element's
 * current state, while corner radius, padding, image fit and text alignment are read without it.
 */
#include "zuv_xui/style/draw.hpp"

#include <algorithm>
#include <cmath>

#include "zuv_xui/doc/text.hpp"

namespace zuv_xui {

namespace {

constexpr Color32 panel_background{43, 38, 72, 255};
constexpr Color32 button_background{114, 85, 190, 255};
constexpr Color32 placeholder_fill{14, 14, 14, 14};
constexpr Color32 placeholder_stroke{60, 60, 60, 60};
constexpr Color32 default_text_color{244, 242, 255, 255};
constexpr Color32 white{255, 255, 255, 255};

// Clamps a channel or radius into a byte, dropping the fraction; a
// not-a-number (an infinite box times a zero percent) gives 0.
std::uint8_t to_byte(float value) {
    if (!(value > 0.0f)) return 0;
    // The upper bound is tested before the cast because converting a float that does not fit the
    // byte is undefined behaviour.
    return value < 255.0f ? static_cast<std::uint8_t>(value) : std::uint8_t{255};
}

// Edges count, so two rectangles that merely share a border touch.
bool touches(const Rect& a, const Rect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Rectangles that lie apart give an inverted result, with x0 above x1 or y0 above y1. draw_box has
// already dropped boxes that do not touch their clip before it calls this.
Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The second name is asked only when the first has no value, so the order of the arguments sets
// which spelling wins: `background` before `background-color`, but `text-color` before `color`.
std::optional<std::string_view> state_either(const InterfaceElement& element,
                                             std::string_view first, std::string_view second,
                                             const ElementState& state) {
    if (auto value = state_style_property(element, first, state)) return value;
    return state_style_property(element, second, state);
}

std::optional<Color32> state_color(const InterfaceElement& element, std::string_view first,
                                   std::string_view second, const ElementState& state) {
    const auto text = state_either(element, first, second, state);
    if (!text) return std::nullopt;
    // A value that does not parse gives no colour, and the second name is not tried in its place;
    // the caller then uses its default.
    return parse_color(*text);
}

float opacity_of(const InterfaceElement& element, const ElementState& state) {
    const auto text = state_style_property(element, "opacity", state);
    if (!text) return 1.0f;
    const auto value = parse_number(trim(*text));
    // Text that is not a number counts as fully opaque, and numbers outside 0 to 1 are clamped.
    return value ? std::clamp(*value, 0.0f, 1.0f) : 1.0f;
}

std::uint8_t corner_radius(const InterfaceElement& element, float w, float h, float scale) {
    const bool rounded = element.name == "panel" || element.name == "button";
    float radius = rounded ? 8.0f * scale : 0.0f;
    const auto text = style_property(element, "border-radius");
    if (const auto length = text ? parse_length(*text) : std::nullopt) {
        // A readable `border-radius` replaces the default even when it resolves to nothing, which
        // gives square corners. Unreadable text keeps the default.
        radius = resolve_length(*length, std::min(w, h), scale).value_or(0.0f);
    }
    // At most half the shorter side: a 100 by 20 button at scale 2 starts with 16 and ends with
    // 10. The upper bound is above zero, as clamp needs, because draw_box returns early for empty
    // boxes.
    radius = std::clamp(radius, 0.0f, std::min(std::min(w, h) / 2.0f, 255.0f));
    return to_byte(std::round(radius));
}

RectShape filled(const Rect& rect, std::uint8_t radius, Color32 fill) {
    return RectShape{rect, radius, fill, Stroke{}, 0.0f};
}

}  // namespace

// Scales all four channels alike, so a colour with premultiplied alpha stays premultiplied. Adding
// 0.5 before the floor rounds to nearest: 85 at opacity 0.5 is 42.5 and becomes 43.
Color32 times_opacity(Color32 color, float opacity) {
    const auto channel = [opacity](std::uint8_t c) {
        return to_byte(std::floor(static_cast<float>(c) * opacity + 0.5f));
    };
    return {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
}

// Returns where to draw the image and which part of it to show. For a 200 by 100 image in a 100 by
// 100 box, `cover` fills the box with u from 0.25 to 0.75, and `contain` shows the whole image 100
// wide and 50 high, centred. Any other word stretches the whole image over the box, as does an
// image without a size.
FittedImage fit_image(float image_width, float image_height, const Rect& box,
                      std::string_view fit) {
    if (image_width <= 0.0f || image_height <= 0.0f) return {box, {0, 0, 1, 1}};
    const float ia = image_width / image_height;
    const float ba = box.width() / std::max(box.height(), 0.001f);
    if (fit == "cover") {
        if (ia > ba) return {box, {(1.0f - ba / ia) / 2.0f, 0.0f, (1.0f + ba / ia) / 2.0f, 1.0f}};
        return {box, {0.0f, (1.0f - ia / ba) / 2.0f, 1.0f, (1.0f + ia / ba) / 2.0f}};
    }
    if (fit == "contain") {
        const float w = ia > ba ? box.width() : ia * box.height();
        const float h = ia > ba ? box.width() / ia : box.height();
        const float cx = (box.x0 + box.x1) / 2.0f;
        const float cy = (box.y0 + box.y1) / 2.0f;
        return {{cx - w / 2.0f, cy - h / 2.0f, cx + w / 2.0f, cy + h / 2.0f}, {0, 0, 1, 1}};
    }
    return {box, {0, 0, 1, 1}};
}

void draw_box(const LayoutBox& box, Fonts& fonts, const ElementState& state,
              const ImageProvider& images, std::vector<DrawCommand>& out) {
    const Rect& r = box.rect;
    if (r.x0 >= r.x1 || r.y0 >= r.y1 || !touches(r, box.clip)) return;
    const InterfaceElement& element = *box.element;
    const float w = r.width();
    const float h = r.height();
    const float s = box.scale;
    const Rect& clip = box.clip;

    const float opacity = opacity_of(element, state);
    const std::uint8_t radius = corner_radius(element, w, h, s);

    const auto shadow_text = state_style_property(element, "box-shadow", state);
    if (const auto shadow = shadow_text ? parse_box_shadow(*shadow_text, w, s) : std::nullopt) {
        // Offsets and sizes are limited and cut to whole numbers toward zero, so 3.7 becomes 3 and
        // -3.7 becomes -3.
        const float dx = std::trunc(std::clamp(shadow->offset_x, -127.0f, 127.0f));
        const float dy = std::trunc(std::clamp(shadow->offset_y, -127.0f, 127.0f));
        const float blur = std::trunc(std::clamp(shadow->blur, 0.0f, 255.0f));
        const float spread = std::trunc(std::clamp(shadow->spread, 0.0f, 255.0f));
        // The offset moves both edges and the spread pushes them apart: x from 10 to 110 with
        // offset 4 and spread 2 becomes 12 to 116.
        const Rect grown{r.x0 + dx - spread, r.y0 + dy - spread, r.x1 + dx + spread,
                         r.y1 + dy + spread};
        const std::uint8_t shadow_radius = to_byte(radius + spread);
        out.push_back({clip, RectShape{grown, shadow_radius, times_opacity(shadow->color, opacity),
                                       Stroke{}, blur}});
    }

    std::optional<Color32> background =
        state_color(element, "background", "background-color", state);
    // Only a missing or unreadable colour brings in the default. A given colour with alpha 0
    // counts as a value, so it removes a button's fill instead of restoring it.
    if (!background) {
        if (element.name == "panel") background = panel_background;
        if (element.name == "button") background = button_background;
    }
    if (background && background->a != 0) {
        out.push_back({clip, filled(r, radius, times_opacity(*background, opacity))});
    }

    if (element.name == "image") {
        // `sprite` is read only when `src` is absent. An empty `src` still hides it and leads to
        // the placeholder, as do a missing provider and an image the provider does not have.
        auto source = element.attribute("src");
        if (!source) source = element.attribute("sprite");
        const auto image = source && !source->empty() && images ? images(*source) : std::nullopt;
        if (!image) {
            out.push_back({clip, RectShape{r, radius, placeholder_fill,
                                           Stroke{1.0f, placeholder_stroke}, 0.0f}});
        } else {
            const auto fit = style_property(element, "fit");
            const FittedImage fitted =
                fit_image(image->width, image->height, r, fit.value_or("stretch"));
            const auto tint_text = state_style_property(element, "tint", state);
            const Color32 tint =
                (tint_text ? parse_color(*tint_text) : std::nullopt).value_or(white);
            out.push_back({clip, ImageShape{image->texture, fitted.rect, fitted.uv,
                                            times_opacity(tint, opacity)}});
        }
    }

    const auto border_text = state_style_property(element, "border", state);
    if (const auto border = border_text ? parse_border(*border_text, w, s) : std::nullopt) {
        out.push_back(
            {clip, RectShape{r, radius, Color32{},
                             Stroke{border->width, times_opacity(border->color, opacity)}, 0.0f}});
    }
    const auto bottom_text = state_style_property(element, "border-bottom", state);
    if (const auto bottom = bottom_text ? parse_border(*bottom_text, w, s) : std::nullopt) {
        // The line is centred on its y, so half its width is taken off to keep it inside the box:
        // with the bottom at 100 and width 2 it lies at 99 and covers 98 to 100.
        const float y = r.y1 - bottom->width / 2.0f;
        out.push_back(
            {clip, LineShape{Pos2{r.x0, y}, Pos2{r.x1, y},
                             Stroke{bottom->width, times_opacity(bottom->color, opacity)}}});
    }

    const bool button = element.name == "button";
    if (!button && element.name != "label") return;
    const auto text = element_text(element);
    if (!text || text->empty()) return;
    const float font_size = element_font_size(element, s);
    const Color32 color = times_opacity(
        state_color(element, "text-color", "color", state).value_or(default_text_color), opacity);
    const auto padding_text = style_property(element, "padding");
    const BoxSides padding =
        parse_box_sides(padding_text.value_or(button ? "0.5em 1em" : "0"), w, s);
    const Rect inner{r.x0 + padding.left, r.y0 + padding.top, r.x1 - padding.right,
                     r.y1 - padding.bottom};
    // The wrap width is kept at 1 or more, since padding can be wider than the box.
    auto galley = fonts.layout(*text, font_size, color, std::max(inner.width(), 1.0f));
    const std::string_view align =
        style_property(element, "text-align").value_or(button ? "center" : "left");
    float x = inner.x0;
    if (align == "end" || align == "right") {
        x = inner.x1 - galley->width;
    } else if (align == "center") {
        x = inner.x0 + (inner.width() - galley->width) / 2.0f;
    }
    // Text taller than the padded area overhangs it equally above and below: 30 high in 20 starts
    // 5 above it.
    const float y = inner.y0 + (inner.height() - galley->height) / 2.0f;
    // Text is cut at the box plus one unit on each side, not at the padding, and still within the
    // inherited clip.
    const Rect text_clip =
        intersect(clip, Rect{r.x0 - 1.0f, r.y0 - 1.0f, r.x1 + 1.0f, r.y1 + 1.0f});
    // The galley is moved away here, so its width and height must have been read before.
    out.push_back({text_clip, TextShape{Pos2{x, y}, std::move(galley)}});
}

std::vector<DrawCommand> build_draw_list(const InterfaceLayout& layout, Fonts& fonts,
                                         const ElementStateProvider& states,
                                         const ImageProvider& images) {
    std::vector<DrawCommand> commands;
    for (const LayoutBox& box : layout.boxes) {
        // Without a state provider the boxes are drawn in the default state.
        const ElementState state = states ? states(box) : ElementState{};
        draw_box(box, fonts, state, images, commands);
    }
    return commands;
}

}  // namespace zuv_xui
