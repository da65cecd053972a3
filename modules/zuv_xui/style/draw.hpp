#pragma once
// Interface drawing: laid-out boxes become painter commands. Each box gives,
// in order, a shadow, a background, an image (image elements), a border, a
// bottom border and text (labels and buttons); later boxes paint over
// earlier ones. Drawing never fails: unreadable values take their defaults.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "zuv_xui/paint/fonts.hpp"
#include "zuv_xui/paint/painter.hpp"
#include "zuv_xui/style/layout.hpp"
#include "zuv_xui/style/style.hpp"

namespace zuv_xui {

// An image the runtime can draw: its texture and its size in pixels.
struct InterfaceImage {
    TextureHandle texture = 0;
    float width = 0.0f;
    float height = 0.0f;
};

// The run-time state of a box's element (classes added by button logic,
// hover, pressed, focus).
using ElementStateProvider = std::function<ElementState(const LayoutBox& box)>;
// The image named by a "src" (or "sprite") text, or none.
using ImageProvider = std::function<std::optional<InterfaceImage>(std::string_view source)>;

// Where an image lands in a box and which part of it shows.
struct FittedImage {
    Rect rect{};
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
    bool operator==(const FittedImage&) const = default;
};

// The commands of every box, in box order; the state of each box is asked
// for once.
std::vector<DrawCommand> build_draw_list(const InterfaceLayout& layout, Fonts& fonts,
                                         const ElementStateProvider& states,
                                         const ImageProvider& images);

// Appends one box's commands to `out`.
void draw_box(const LayoutBox& box, Fonts& fonts, const ElementState& state,
              const ImageProvider& images, std::vector<DrawCommand>& out);

// "cover" fills the box and crops the image, "contain" shows all of it
// centred, anything else stretches it over the box.
FittedImage fit_image(float image_width, float image_height, const Rect& box, std::string_view fit);

// Each channel c becomes min(floor(c × opacity + 0.5), 255).
Color32 times_opacity(Color32 color, float opacity);

}  // namespace zuv_xui
