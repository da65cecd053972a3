#pragma once
// A context's fonts: faces (font files carried in the program), families
// (a face followed by the faces that supply the glyphs it lacks, merged in
// that order) and bakes, one per (family, size) actually drawn. A size is
// baked on first use, between frames; until then the nearest bake of the
// family stands in, scaled. Bakes keep their identity across rebuilds, and
// every rebuild raises the atlas version the painter uploads on.
//
// The fonts own the library's atlas, so several contexts (one per window)
// may draw with one set of fonts and one atlas image: Context's sharing
// constructor. Only the owner context bakes between its frames; see there.
//
// Colour emoji: the library's characters are 16-bit, so every supported
// pictograph above U+FFFF (or any pictograph the colour face has that a
// text passes through `for_display`) is given a Private Use Area code
// point; its glyph is rasterised from the colour face's bitmap strike into
// an atlas rectangle reserved in every bake. Code points above U+FFFF
// without a colour glyph become U+FFFD.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_ui/draw_data.hpp"

struct ImFont;
struct ImFontAtlas;

namespace zuv_ui {

// The first Private Use Area code point given to a colour glyph.
inline constexpr char32_t kFirstColorGlyph = 0xE000;
inline constexpr char32_t kLastColorGlyph = 0xF8FF;

class Fonts {
  public:
    Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    ~Fonts();

    // `data` must outlive the context (fonts embedded in the program).
    void add_face(std::string name, std::span<const std::uint8_t> data);
    // A family: faces by name, tried in order for each glyph. Repeats are
    // kept where the caller made them. Unknown names are skipped when baked.
    void set_family(std::string family, std::vector<std::string> faces);
    // The family and size of text outside every style (the body text).
    void set_default(std::string family, float size);
    const std::string& default_family() const { return default_family_; }
    float default_size() const { return default_size_; }
    // Its bake; null before the first rebuild.
    ImFont* default_font();
    // The colour emoji face (one bitmap strike).
    void set_color_face(std::span<const std::uint8_t> data);

    // Sizes to bake at once (the theme's), without waiting for first use.
    void preload(std::string_view family, float size);

    // The font for (family, size) and the scale to draw it at; records a
    // bake request when that exact size has no bake yet. An empty family is
    // the default one.
    struct Choice {
        ImFont* font = nullptr;
        float scale = 1.0f;
    };
    Choice choose(std::string_view family, float size);
    // The same without asking for a bake: the nearest larger bake of the
    // family, scaled (zoomed views, whose sizes change continuously).
    Choice choose_existing(std::string_view family, float size) const;

    // A text ready for the library: code points above U+FFFF mapped as the
    // header says; returns `text` itself when nothing needed mapping.
    std::string_view for_display(std::string_view text, std::string& scratch);
    // The Private Use Area code point of a colour glyph, asking for it to
    // be baked; none when the colour face lacks it (or is not set).
    std::optional<char32_t> color_glyph(char32_t code_point);

    // Whether text of (family, size) draws `code_point` with a glyph of its
    // own rather than the fallback box; bakes that size first if needed.
    // Code points above U+FFFF ask the colour face.
    bool has_glyph(std::string_view family, float size, char32_t code_point);

    // Bakes what was asked for since the last rebuild. True when the atlas
    // changed. Called between frames by the context.
    bool rebuild_if_needed();
    const FontAtlasImage& atlas() const { return image_; }
    std::size_t bake_count() const { return bakes_.size(); }
    // Whether requests wait for the next rebuild.
    bool rebuild_wanted() const { return !wanted_.empty() || !color_glyphs_baked_; }

    // The library's atlas, for the facade's contexts.
    ImFontAtlas& library_atlas() { return *atlas_; }

  private:
    struct Bake;
    struct ColorFace;
    struct BakeKey {
        std::string family;
        float size = 0;
        auto operator<=>(const BakeKey&) const = default;
    };

    void build();

    struct AtlasDeleter {
        void operator()(ImFontAtlas* atlas) const;
    };
    std::unique_ptr<ImFontAtlas, AtlasDeleter> atlas_;
    std::map<std::string, std::span<const std::uint8_t>, std::less<>> faces_;
    std::map<std::string, std::vector<std::string>, std::less<>> families_;
    std::string default_family_;
    float default_size_ = 13.0f;
    std::map<BakeKey, ImFont*> bakes_;
    std::vector<BakeKey> wanted_;
    std::unique_ptr<ColorFace> color_;
    std::map<char32_t, char32_t> color_glyphs_;  // code point -> Private Use Area
    bool color_glyphs_baked_ = true;
    FontAtlasImage image_;
};

}  // namespace zuv_ui
