// The interface font system: FreeType rasterises the built-in font at the
// pixel size a text is drawn at, into a coverage atlas packed bottom-left on a skyline, and the
// layout breaks lines greedily at white space.
//
// The atlas starts small and doubles (height first, then width) up to its
// maximum side. When a glyph no longer fits at the maximum size it is left
// out of that pass (it draws nothing), and the next pass starts a new atlas
// of the same size holding only the glyphs it lays out; galleys already
// handed out in the full pass stay valid for that pass. A new atlas is only
// started when the full one also holds glyphs the last pass did not use, so
// a pass whose text alone overflows the atlas does not start one every frame.

#include "zuv_xui/paint/fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>

#include "zuv_base/fatal.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_xui/detail/default_font.hpp"

namespace zuv_xui {

namespace {

constexpr std::uint32_t kInitialWidth = 512;
constexpr std::uint32_t kInitialHeight = 256;
constexpr std::uint32_t kMinSide = 16;
// Full-coverage texels at the atlas origin; sampling the middle one with
// bilinear filtering still reads full coverage.
constexpr std::uint32_t kWhiteSide = 3;
// Empty texels right of and below every glyph so filtering never bleeds.
constexpr std::uint32_t kPadding = 1;
// Largest requested text size in pixels; beyond it nothing is readable.
constexpr float kMaxPixels = 16384.0f;
constexpr int kTabSpaces = 4;

// Decodes the UTF-8 sequence at `i` and moves past it. A malformed sequence
// gives U+FFFD and moves one byte.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const zuv_base::Utf8Char c = zuv_base::decode_utf8(s, i);
    i += c.length;
    return c.code;
}

// White space a line may break at: the Unicode White_Space characters other
// than the line breaks and the no-break spaces.
bool is_break_space(char32_t c) {
    switch (c) {
        case U' ':
        case U'\t':
        case U'\v':
        case U'\f':
        case U'\u1680':
        case U'\u205F':
        case U'\u3000':
        case U'\u2028':
        case U'\u2029':
        case U'\u0085':
            return true;
        default:
            return (c >= U'\u2000' && c <= U'\u200A' && c != U'\u2007');
    }
}

struct GlyphKey {
    FT_UInt index = 0;
    FT_F26Dot6 size = 0;  // pixels in 26.6 fixed point
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const {
        return std::hash<std::uint64_t>{}((std::uint64_t{k.index} << 32) ^
                                          static_cast<std::uint64_t>(k.size));
    }
};

// One glyph rasterised at one pixel size.
struct Glyph {
    int advance = 0;          // pixels
    int left = 0, top = 0;    // bitmap corner from the pen on the baseline, y up
    std::uint32_t width = 0;  // bitmap texels; 0 for glyphs without ink
    std::uint32_t height = 0;
    std::uint32_t x = 0, y = 0;  // atlas position of the bitmap when placed
    bool placed = false;         // in the atlas (false: no ink, or no room)
    std::uint64_t last_pass = 0;
};

// A stretch of the atlas's skyline: the texels from x to x + width are
// taken from the top down to y.
struct Segment {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
};

struct GalleyKey {
    std::string text;
    float size = 0.0f;
    float wrap = 0.0f;
    float pixels_per_point = 0.0f;
    Color32 color{};
    bool operator==(const GalleyKey&) const = default;
};

struct GalleyKeyHash {
    std::size_t operator()(const GalleyKey& k) const {
        std::size_t h = std::hash<std::string>{}(k.text);
        auto mix = [&](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::bit_cast<std::uint32_t>(k.size));
        mix(std::bit_cast<std::uint32_t>(k.wrap));
        mix(std::bit_cast<std::uint32_t>(k.pixels_per_point));
        mix(std::bit_cast<std::uint32_t>(k.color));
        return h;
    }
};

struct CachedGalley {
    std::shared_ptr<const Galley> galley;
    std::uint64_t last_pass = 0;
};

enum class ItemKind { glyph, space, line_break };

// One character of a text being laid out.
struct Item {
    ItemKind kind = ItemKind::glyph;
    FT_UInt index = 0;
    const Glyph* glyph = nullptr;  // for glyph items
    int advance = 0;               // pixels
};

}  // namespace

struct Fonts::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_F26Dot6 face_size = 0;  // the size the face is set to, 26.6 pixels
    FT_UInt replacement = 0;   // glyph drawn for characters the font lacks
    bool has_kerning = false;

    std::uint32_t max_side = 2048;
    float raster_cap = 1024.0f;  // larger texts scale glyphs rasterised at this size
    float pixels_per_point = 1.0f;
    std::uint64_t pass = 0;
    bool overflowed = false;  // a glyph of this pass found no room

    std::vector<float> coverage;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Segment> skyline;  // left to right, covering the atlas's width
    bool whole_changed = true;     // size or contents changed wholesale since the last delta
    std::uint32_t dirty_x0 = 0, dirty_y0 = 0, dirty_x1 = 0, dirty_y1 = 0;

    std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
    std::unordered_map<GalleyKey, CachedGalley, GalleyKeyHash> galleys;

    explicit State(std::uint32_t max_atlas_side) {
        max_side = std::max(max_atlas_side, kMinSide);
        raster_cap = static_cast<float>(max_side / 2);
        if (FT_Init_FreeType(&library) != 0) zuv_base::fatal("the font rasteriser did not start");
        auto font = default_font();
        if (FT_New_Memory_Face(library, font.data(), static_cast<FT_Long>(font.size()), 0, &face) !=
            0) {
            zuv_base::fatal("the built-in interface font cannot be read");
        }
        replacement = FT_Get_Char_Index(face, 0xFFFD);
        has_kerning = FT_HAS_KERNING(face);
        start_atlas(std::min(kInitialWidth, max_side), std::min(kInitialHeight, max_side));
    }

    ~State() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // An empty atlas of that size with its full-coverage texels.
    void start_atlas(std::uint32_t w, std::uint32_t h) {
        width = w;
        height = h;
        coverage.assign(std::size_t{w} * h, 0.0f);
        for (std::uint32_t y = 0; y < kWhiteSide; ++y) {
            std::fill_n(coverage.begin() + std::size_t{y} * w, kWhiteSide, 1.0f);
        }
        skyline = {Segment{0, kWhiteSide + kPadding, kWhiteSide + kPadding},
                   Segment{kWhiteSide + kPadding, 0, w - kWhiteSide - kPadding}};
        glyphs.clear();
        galleys.clear();
        whole_changed = true;
        dirty_x0 = dirty_y0 = dirty_x1 = dirty_y1 = 0;
    }

    void grow(std::uint32_t w, std::uint32_t h) {
        std::vector<float> grown(std::size_t{w} * h, 0.0f);
        for (std::uint32_t y = 0; y < height; ++y) {
            std::copy_n(coverage.begin() + std::size_t{y} * width, width,
                        grown.begin() + std::size_t{y} * w);
        }
        coverage = std::move(grown);
        if (w > width) {
            skyline.push_back(Segment{width, 0, w - width});
            merge_skyline();
        }
        width = w;
        height = h;
        whole_changed = true;
    }

    void mark_dirty(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
        if (dirty_x0 >= dirty_x1) {
            dirty_x0 = x;
            dirty_y0 = y;
            dirty_x1 = x + w;
            dirty_y1 = y + h;
            return;
        }
        dirty_x0 = std::min(dirty_x0, x);
        dirty_y0 = std::min(dirty_y0, y);
        dirty_x1 = std::max(dirty_x1, x + w);
        dirty_y1 = std::max(dirty_y1, y + h);
    }

    // Room for a w × h bitmap (and its padding), growing the atlas when it
    // has to; none when even the largest atlas has no room left.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> allocate(std::uint32_t w,
                                                                    std::uint32_t h) {
        const std::uint32_t pw = w + kPadding;
        const std::uint32_t ph = h + kPadding;
        if (pw > max_side || ph > max_side) return std::nullopt;
        for (;;) {
            if (auto at = place_on_skyline(pw, ph)) return at;
            if (height < max_side) {
                grow(width, std::min(height * 2, max_side));
            } else if (width < max_side) {
                grow(std::min(width * 2, max_side), height);
            } else {
                return std::nullopt;
            }
        }
    }

    // Bottom-left placement on the skyline: the spot whose bottom edge is
    // highest up, leftmost among equals.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> place_on_skyline(std::uint32_t w,
                                                                            std::uint32_t h) {
        std::size_t best = skyline.size();
        std::uint32_t best_y = 0;
        std::uint32_t best_bottom = std::numeric_limits<std::uint32_t>::max();
        for (std::size_t i = 0; i < skyline.size(); ++i) {
            const std::uint32_t x = skyline[i].x;
            if (x + w > width) break;
            std::uint32_t y = 0;
            for (std::size_t j = i; j < skyline.size() && skyline[j].x < x + w; ++j) {
                y = std::max(y, skyline[j].y);
            }
            if (y + h > height || y + h >= best_bottom) continue;
            best = i;
            best_y = y;
            best_bottom = y + h;
        }
        if (best == skyline.size()) return std::nullopt;
        const std::uint32_t x = skyline[best].x;
        skyline.insert(skyline.begin() + static_cast<std::ptrdiff_t>(best),
                       Segment{x, best_bottom, w});
        // Cut the segments the new one covers.
        std::size_t k = best + 1;
        while (k < skyline.size() && skyline[k].x < x + w) {
            const std::uint32_t overlap = x + w - skyline[k].x;
            if (overlap >= skyline[k].width) {
                skyline.erase(skyline.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                skyline[k].x += overlap;
                skyline[k].width -= overlap;
                break;
            }
        }
        merge_skyline();
        return std::pair{x, best_y};
    }

    void merge_skyline() {
        std::size_t out = 0;
        for (std::size_t i = 1; i < skyline.size(); ++i) {
            if (skyline[i].y == skyline[out].y) {
                skyline[out].width += skyline[i].width;
            } else {
                skyline[++out] = skyline[i];
            }
        }
        skyline.resize(out + 1);
    }

    void set_size(FT_F26Dot6 size) {
        if (face_size == size) return;
        if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) {
            zuv_base::fatal("the built-in interface font cannot be sized at {} pixels",
                            static_cast<double>(size) / 64.0);
        }
        face_size = size;
    }

    // The glyph at the face's current size, rasterised into the atlas on
    // first use.
    const Glyph& glyph(FT_UInt index) {
        auto [it, inserted] = glyphs.try_emplace(GlyphKey{index, face_size});
        Glyph& g = it->second;
        g.last_pass = pass;
        if (!inserted) return g;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return g;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays > 1;
        bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        if (bitmap.width == 0 || bitmap.rows == 0 || !(gray || mono)) return g;
        auto room = allocate(bitmap.width, bitmap.rows);
        if (!room) {
            overflowed = true;
            return g;
        }
        g.width = bitmap.width;
        g.height = bitmap.rows;
        g.x = room->first;
        g.y = room->second;
        g.placed = true;
        const float scale = gray ? 1.0f / static_cast<float>(bitmap.num_grays - 1) : 1.0f;
        const auto pitch = static_cast<std::ptrdiff_t>(bitmap.pitch);
        for (std::uint32_t row = 0; row < g.height; ++row) {
            // A negative pitch stores the rows bottom first.
            const unsigned char* src =
                pitch >= 0 ? bitmap.buffer + pitch * row
                           : bitmap.buffer + (-pitch) * (static_cast<std::ptrdiff_t>(g.height) - 1 -
                                                         static_cast<std::ptrdiff_t>(row));
            float* dst = coverage.data() + std::size_t{g.y + row} * width + g.x;
            for (std::uint32_t col = 0; col < g.width; ++col) {
                dst[col] = gray ? static_cast<float>(src[col]) * scale
                                : ((src[col / 8] >> (7 - col % 8)) & 1 ? 1.0f : 0.0f);
            }
        }
        mark_dirty(g.x, g.y, g.width, g.height);
        return g;
    }

    int kerning(FT_UInt left, FT_UInt right) const {
        if (!has_kerning || left == 0 || right == 0) return 0;
        FT_Vector delta{};
        if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
        return static_cast<int>((delta.x + 32) >> 6);
    }

    FT_UInt index_of(char32_t c) const {
        FT_UInt index = FT_Get_Char_Index(face, c);
        return index != 0 ? index : replacement;
    }

    std::vector<Item> items_of(std::string_view text) {
        const int space = glyph(index_of(U' ')).advance;
        std::vector<Item> items;
        items.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            char32_t c = next_code_point(text, i);
            if (c == U'\n') {
                items.push_back(Item{ItemKind::line_break});
            } else if (c == U'\t') {
                items.push_back(Item{ItemKind::space, 0, nullptr, space * kTabSpaces});
            } else if (is_break_space(c)) {
                FT_UInt index = FT_Get_Char_Index(face, c);
                int advance = index != 0 ? glyph(index).advance : space;
                items.push_back(Item{ItemKind::space, 0, nullptr, advance});
            } else if (c < 0x20 || c == 0x7F) {
                // Other control characters (a carriage return before a
                // newline among them) take no room.
            } else {
                FT_UInt index = index_of(c);
                const Glyph& g = glyph(index);
                items.push_back(Item{ItemKind::glyph, index, &g, g.advance});
            }
        }
        return items;
    }

    Galley lay_out(std::string_view text, float size, Color32 color, float wrap_width) {
        float pixels = size * pixels_per_point;
        if (!(pixels >= 1.0f)) pixels = 1.0f;  // NaN too
        pixels = std::min(pixels, kMaxPixels);
        const float raster = std::min(pixels, raster_cap);
        const float k = pixels / raster;  // 1 unless the text is larger than the cap
        set_size(std::max<FT_F26Dot6>(64, std::lround(raster * 64.0f)));
        const FT_Size_Metrics& metrics = face->size->metrics;
        const int ascender = static_cast<int>((metrics.ascender + 32) >> 6);
        const int line_height = std::max(1, static_cast<int>((metrics.height + 32) >> 6));
        // The wrap width in rasterised pixels; NaN wraps nowhere.
        double wrap = static_cast<double>(wrap_width) * pixels_per_point / k;
        if (std::isnan(wrap)) wrap = std::numeric_limits<double>::infinity();
        auto fits = [&](int x) { return x <= wrap + 1e-4; };

        const std::vector<Item> items = items_of(text);
        const float to_points = k / pixels_per_point;

        Galley galley;
        galley.color = color;
        int line = 0;
        int x = 0;
        int ink = 0;  // the line's width up to its last glyph
        int widest = 0;
        bool has_glyph = false;
        FT_UInt previous = 0;
        auto new_line = [&] {
            widest = std::max(widest, ink);
            ++line;
            x = 0;
            ink = 0;
            has_glyph = false;
            previous = 0;
        };
        auto place = [&](const Item& item) {
            int kern = kerning(previous, item.index);
            if (has_glyph && !fits(x + kern + item.advance)) {
                new_line();
                kern = 0;
            } else if (!has_glyph && x > 0 && !fits(x + item.advance)) {
                new_line();  // drops the line's leading white space
            }
            const Glyph& g = *item.glyph;
            if (g.placed) {
                float gx = static_cast<float>(x + kern + g.left);
                float gy = static_cast<float>(line * line_height + ascender - g.top);
                galley.glyphs.push_back(PlacedGlyph{
                    Rect{gx * to_points, gy * to_points,
                         (gx + static_cast<float>(g.width)) * to_points,
                         (gy + static_cast<float>(g.height)) * to_points},
                    Rect{static_cast<float>(g.x), static_cast<float>(g.y),
                         static_cast<float>(g.x + g.width), static_cast<float>(g.y + g.height)}});
            }
            x += kern + item.advance;
            ink = x;
            has_glyph = true;
            previous = item.index;
        };

        std::size_t i = 0;
        while (i <= items.size()) {
            // One paragraph: the items up to the next line break.
            std::size_t end = i;
            while (end < items.size() && items[end].kind != ItemKind::line_break) ++end;
            while (i < end) {
                int spaces = 0;
                while (i < end && items[i].kind == ItemKind::space) spaces += items[i++].advance;
                std::size_t word_end = i;
                int word = 0;
                FT_UInt before = 0;
                while (word_end < end && items[word_end].kind == ItemKind::glyph) {
                    word += kerning(before, items[word_end].index) + items[word_end].advance;
                    before = items[word_end].index;
                    ++word_end;
                }
                if (word_end == i) break;  // white space ending the paragraph
                if (has_glyph && !fits(x + spaces + word)) {
                    new_line();
                } else {
                    x += spaces;
                    previous = 0;
                }
                for (; i < word_end; ++i) place(items[i]);
            }
            if (end >= items.size()) break;
            new_line();
            i = end + 1;
        }
        widest = std::max(widest, ink);
        galley.width = static_cast<float>(widest) * to_points;
        galley.height = static_cast<float>((line + 1) * line_height) * to_points;
        return galley;
    }
};

Fonts::Fonts(std::uint32_t max_atlas_side) : state_(std::make_unique<State>(max_atlas_side)) {}

Fonts::~Fonts() = default;

void Fonts::begin_pass(float pixels_per_point) {
    State& s = *state_;
    const std::uint64_t finished = s.pass;
    std::erase_if(s.galleys, [&](const auto& entry) { return entry.second.last_pass < finished; });
    if (s.overflowed) {
        bool stale = std::any_of(s.glyphs.begin(), s.glyphs.end(), [&](const auto& entry) {
            return entry.second.placed && entry.second.last_pass < finished;
        });
        if (stale) s.start_atlas(s.width, s.height);
    }
    s.overflowed = false;
    s.pass = finished + 1;
    s.pixels_per_point =
        std::isfinite(pixels_per_point) && pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
}

std::shared_ptr<const Galley> Fonts::layout(std::string_view text, float size, Color32 color,
                                            float wrap_width) {
    State& s = *state_;
    GalleyKey key{std::string(text), size, wrap_width, s.pixels_per_point, color};
    auto found = s.galleys.find(key);
    if (found != s.galleys.end()) {
        found->second.last_pass = s.pass;
        return found->second.galley;
    }
    auto galley = std::make_shared<const Galley>(s.lay_out(text, size, color, wrap_width));
    s.galleys.emplace(std::move(key), CachedGalley{galley, s.pass});
    return galley;
}

Pos2 Fonts::white_uv() const {
    const float middle = static_cast<float>(kWhiteSide) / 2.0f;
    return Pos2{middle / static_cast<float>(state_->width),
                middle / static_cast<float>(state_->height)};
}

std::uint64_t Fonts::atlas_width() const {
    return state_->width;
}

std::uint64_t Fonts::atlas_height() const {
    return state_->height;
}

std::optional<AtlasDelta> Fonts::take_atlas_delta() {
    State& s = *state_;
    AtlasDelta delta;
    if (s.whole_changed) {
        delta.whole = true;
        delta.width = s.width;
        delta.height = s.height;
        delta.coverage = s.coverage;
    } else if (s.dirty_x0 < s.dirty_x1) {
        delta.x = s.dirty_x0;
        delta.y = s.dirty_y0;
        delta.width = s.dirty_x1 - s.dirty_x0;
        delta.height = s.dirty_y1 - s.dirty_y0;
        delta.coverage.resize(delta.width * delta.height);
        for (std::uint64_t row = 0; row < delta.height; ++row) {
            std::copy_n(s.coverage.begin() +
                            static_cast<std::ptrdiff_t>((delta.y + row) * s.width + delta.x),
                        delta.width,
                        delta.coverage.begin() + static_cast<std::ptrdiff_t>(row * delta.width));
        }
    } else {
        return std::nullopt;
    }
    s.whole_changed = false;
    s.dirty_x0 = s.dirty_y0 = s.dirty_x1 = s.dirty_y1 = 0;
    return delta;
}

}  // namespace zuv_xui
