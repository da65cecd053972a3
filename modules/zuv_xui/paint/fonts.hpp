#pragma once
// The interface font system: one proportional font (built in), text laid out
// at a size and wrapped at a width, and a glyph atlas of f32 coverage that
// grows up to a fixed side and reports what changed. The layout measures
// with it, the drawing lays text out with it, and the frame copies its
// atlas, so all three agree.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zuv_xui/paint/painter.hpp"

namespace zuv_xui {

// One glyph of a laid-out text: where it sits (points, relative to the
// text's top left) and where its coverage lies in the atlas, in texels. The
// tessellator divides by the atlas size, so a galley stays valid while the
// atlas grows during a pass.
struct PlacedGlyph {
    Rect rect{};
    Rect uv{};
};

// A text laid out at one size, colour and wrap width.
struct Galley {
    std::vector<PlacedGlyph> glyphs;
    Color32 color{};
    float width = 0.0f;   // points: the widest line
    float height = 0.0f;  // points: line height times the number of lines (an empty text has one)
};

// What changed in the atlas since the last call to `take_atlas_delta`.
struct AtlasDelta {
    bool whole = false;          // a new atlas: x and y are 0, the size is the atlas's
    std::uint64_t x = 0, y = 0;  // texels
    std::uint64_t width = 0, height = 0;
    std::vector<float> coverage;  // width × height, row by row
};

class Fonts {
  public:
    explicit Fonts(std::uint32_t max_atlas_side = 2048);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Called once a frame before any text is laid out; glyphs are rasterised
    // at sizes in pixels, so a change of scale starts new glyphs.
    void begin_pass(float pixels_per_point);

    // Lays `text` out in the proportional font at `size` points, wrapping at
    // `wrap_width` points (words that do not fit alone are broken). Never
    // fails: characters the font lacks draw as its replacement glyph.
    std::shared_ptr<const Galley> layout(std::string_view text, float size, Color32 color,
                                         float wrap_width);

    // Where the atlas keeps full coverage, for solid fills.
    Pos2 white_uv() const;

    std::uint64_t atlas_width() const;
    std::uint64_t atlas_height() const;

    // The change since the last call (the first call gives the whole atlas),
    // or none when nothing changed.
    std::optional<AtlasDelta> take_atlas_delta();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zuv_xui
