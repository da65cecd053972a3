#include "zuv_ui/fonts.hpp"

#include <imgui.h>
#include <imgui_freetype.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"
#include "zuv_base/utf8.hpp"

namespace zuv_ui {
namespace {

constexpr std::string_view kLog = "zuv_ui::fonts";

// Every bake covers these blocks; a glyph no face of the family has is
// simply absent. Latin, Greek, Cyrillic, punctuation, currency, arrows,
// mathematics, technical symbols, box drawing, shapes, symbols, dingbats,
// the supplemental arrows (the circled arrows of toggles), the
// replacement character.
constexpr ImWchar kRanges[] = {
    0x0020, 0x024F, 0x0370, 0x052F, 0x1E00, 0x1EFF, 0x2000,
    0x27FF, 0x2900, 0x2BFF, 0xFFFD, 0xFFFD, 0,
};

// Sizes are baked in quarter points: closer requests share a bake.
float bake_size(float size) {
    return std::max(1.0f, std::round(size * 4.0f) / 4.0f);
}

}  // namespace

// The colour face: one FreeType face over the embedded bytes, its single
// bitmap strike selected.
struct Fonts::ColorFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float strike = 0;  // the strike's pixel height

    ~ColorFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    bool has(char32_t cp) const { return FT_Get_Char_Index(face, cp) != 0; }

    // The glyph as straight-alpha RGBA8, `height` pixels high (the strike
    // scaled with a box filter), and its width.
    std::vector<std::uint8_t> rasterise(char32_t cp, int height, int& width) const {
        width = 0;
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), FT_LOAD_COLOR) != 0) return {};
        const FT_Bitmap& bm = face->glyph->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.rows == 0 || bm.width == 0) return {};
        const double scale = static_cast<double>(bm.rows) / height;
        width = std::max(1, static_cast<int>(std::lround(bm.width / scale)));
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int sx0 = static_cast<int>(x * scale), sy0 = static_cast<int>(y * scale);
                const int sx1 = std::max(sx0 + 1, static_cast<int>((x + 1) * scale));
                const int sy1 = std::max(sy0 + 1, static_cast<int>((y + 1) * scale));
                double sum[4] = {0, 0, 0, 0};
                int n = 0;
                for (int sy = sy0; sy < sy1 && sy < static_cast<int>(bm.rows); ++sy) {
                    const std::uint8_t* row =
                        bm.buffer + static_cast<std::ptrdiff_t>(sy) * bm.pitch;
                    for (int sx = sx0; sx < sx1 && sx < static_cast<int>(bm.width); ++sx) {
                        for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c];
                        ++n;
                    }
                }
                std::uint8_t* px = &out[(static_cast<std::size_t>(y) * width + x) * 4];
                const double a = n ? sum[3] / n : 0;
                // FreeType's BGRA is premultiplied; the atlas is straight.
                auto unmul = [&](double c) {
                    return static_cast<std::uint8_t>(
                        a > 0 ? std::clamp(std::lround(c / n * 255.0 / a), 0L, 255L) : 0);
                };
                px[0] = unmul(sum[2]);
                px[1] = unmul(sum[1]);
                px[2] = unmul(sum[0]);
                px[3] = static_cast<std::uint8_t>(std::lround(a));
            }
        }
        return out;
    }
};

void Fonts::AtlasDeleter::operator()(ImFontAtlas* atlas) const {
    IM_DELETE(atlas);
}

Fonts::Fonts() : atlas_(IM_NEW(ImFontAtlas)) {
    atlas_->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas_->TexDesiredWidth = 2048;
}

Fonts::~Fonts() = default;

void Fonts::add_face(std::string name, std::span<const std::uint8_t> data) {
    faces_[std::move(name)] = data;
}

void Fonts::set_family(std::string family, std::vector<std::string> faces) {
    families_[std::move(family)] = std::move(faces);
}

void Fonts::set_default(std::string family, float size) {
    default_family_ = std::move(family);
    default_size_ = size;
}

ImFont* Fonts::default_font() {
    auto it = bakes_.find(BakeKey{default_family_, bake_size(default_size_)});
    return it == bakes_.end() ? choose(default_family_, default_size_).font : it->second;
}

void Fonts::set_color_face(std::span<const std::uint8_t> data) {
    auto face = std::make_unique<ColorFace>();
    if (FT_Init_FreeType(&face->library) != 0 ||
        FT_New_Memory_Face(face->library, data.data(), static_cast<FT_Long>(data.size()), 0,
                           &face->face) != 0 ||
        face->face->num_fixed_sizes < 1 || FT_Select_Size(face->face, 0) != 0) {
        zuv_base::log_warn(kLog, "the colour emoji face could not be opened; emoji show as U+FFFD");
        return;
    }
    face->strike = static_cast<float>(face->face->available_sizes[0].height);
    color_ = std::move(face);
}

void Fonts::preload(std::string_view family, float size) {
    choose(family, size);
}

Fonts::Choice Fonts::choose(std::string_view family, float size) {
    BakeKey key{std::string(family.empty() ? default_family_ : family), bake_size(size)};
    if (auto it = bakes_.find(key); it != bakes_.end()) return {it->second, 1.0f};
    if (std::find(wanted_.begin(), wanted_.end(), key) == wanted_.end()) wanted_.push_back(key);
    return choose_existing(key.family, size);
}

Fonts::Choice Fonts::choose_existing(std::string_view family, float size) const {
    const BakeKey key{std::string(family.empty() ? default_family_ : family), bake_size(size)};
    // Stand in with the nearest larger bake of the family, else its largest,
    // else any bake at all.
    ImFont* best = nullptr;
    float best_size = 0;
    for (const auto& [k, font] : bakes_) {
        if (k.family != key.family) continue;
        const bool better = best == nullptr || (best_size < key.size && k.size > best_size) ||
                            (k.size >= key.size && k.size < best_size);
        if (better) {
            best = font;
            best_size = k.size;
        }
    }
    if (best == nullptr && !bakes_.empty()) {
        best = bakes_.begin()->second;
        best_size = bakes_.begin()->first.size;
    }
    if (best == nullptr) return {atlas_->Fonts.empty() ? nullptr : atlas_->Fonts[0], 1.0f};
    return {best, size / best_size};
}

std::optional<char32_t> Fonts::color_glyph(char32_t code_point) {
    if (auto it = color_glyphs_.find(code_point); it != color_glyphs_.end()) return it->second;
    if (!color_ || !color_->has(code_point)) return std::nullopt;
    const char32_t pua = kFirstColorGlyph + static_cast<char32_t>(color_glyphs_.size());
    if (pua > kLastColorGlyph) return std::nullopt;
    color_glyphs_.emplace(code_point, pua);
    color_glyphs_baked_ = false;
    return pua;
}

std::string_view Fonts::for_display(std::string_view text, std::string& scratch) {
    // Fast path: only 4-byte sequences (above U+FFFF) need mapping.
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return (static_cast<unsigned char>(c) & 0xF8) == 0xF0; })) {
        return text;
    }
    scratch.clear();
    scratch.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const zuv_base::Utf8Char c = zuv_base::decode_utf8(text, at);
        char32_t cp = c.code;
        if (cp > 0xFFFF) cp = color_glyph(cp).value_or(zuv_base::kReplacementCharacter);
        zuv_base::append_utf8(scratch, cp);
        at += c.length;
    }
    return scratch;
}

bool Fonts::has_glyph(std::string_view family, float size, char32_t code_point) {
    if (code_point > 0xFFFF) return color_ && color_->has(code_point);
    Choice choice = choose(family, size);
    if (rebuild_if_needed()) choice = choose(family, size);
    return choice.font != nullptr &&
           choice.font->FindGlyphNoFallback(static_cast<ImWchar>(code_point)) != nullptr;
}

bool Fonts::rebuild_if_needed() {
    if (wanted_.empty() && color_glyphs_baked_ && image_.version != 0) return false;
    build();
    return true;
}

void Fonts::build() {
    // The default text is always baked: it is what the library draws with
    // outside every style.
    const BakeKey default_key{default_family_, bake_size(default_size_)};
    if (!bakes_.contains(default_key)) wanted_.push_back(default_key);
    // New bakes are added to the atlas; existing fonts are rebuilt in place,
    // so their pointers stay valid.
    for (const BakeKey& key : wanted_) {
        if (bakes_.contains(key)) continue;
        ImFont* font = nullptr;
        auto fam = families_.find(key.family);
        if (fam != families_.end()) {
            std::vector<std::string_view> merged;
            for (const std::string& face_name : fam->second) {
                auto face = faces_.find(face_name);
                if (face == faces_.end()) continue;
                // A face met again later in the chain has nothing left to
                // give: merging keeps the glyphs already there.
                if (std::find(merged.begin(), merged.end(), face_name) != merged.end()) continue;
                merged.push_back(face_name);
                ImFontConfig cfg;
                cfg.FontDataOwnedByAtlas = false;
                cfg.MergeMode = font != nullptr;
                cfg.PixelSnapH = true;
                cfg.GlyphRanges = kRanges;
                // The library takes a non-const pointer; it only reads the
                // bytes when the atlas does not own them.
                void* bytes = const_cast<std::uint8_t*>(face->second.data());
                ImFont* added = atlas_->AddFontFromMemoryTTF(
                    bytes, static_cast<int>(face->second.size()), key.size, &cfg, kRanges);
                if (font == nullptr) font = added;
            }
        }
        if (font == nullptr) {
            // No face for it (the headless harness has none): the library's
            // built-in font, drawn at the wanted size.
            ImFontConfig cfg;
            cfg.SizePixels = key.size;
            font = atlas_->AddFontDefault(&cfg);
        }
        for (const auto& [cp, pua] : color_glyphs_) {
            (void)cp;
            atlas_->AddCustomRectFontGlyph(
                font, static_cast<ImWchar>(pua), static_cast<int>(std::ceil(key.size)),
                static_cast<int>(std::ceil(key.size)), key.size + 1, ImVec2(0, 0));
        }
        bakes_.emplace(key, font);
    }
    wanted_.clear();
    if (!color_glyphs_baked_) {
        // Glyph rectangles for code points new since the last build, in
        // every bake.
        for (const auto& [key, font] : bakes_) {
            for (const auto& [cp, pua] : color_glyphs_) {
                (void)cp;
                if (font->FindGlyphNoFallback(static_cast<ImWchar>(pua)) != nullptr) continue;
                bool reserved = false;
                for (const ImFontAtlasCustomRect& r : atlas_->CustomRects) {
                    reserved = reserved || (r.Font == font && r.GlyphID == pua);
                }
                if (reserved) continue;
                const int side = static_cast<int>(std::ceil(key.size));
                atlas_->AddCustomRectFontGlyph(font, static_cast<ImWchar>(pua), side, side,
                                               key.size + 1, ImVec2(0, 0));
            }
        }
        color_glyphs_baked_ = true;
    }

    atlas_->ClearTexData();
    if (!atlas_->Build()) zuv_base::fatal("the UI font atlas builds");
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas_->GetTexDataAsRGBA32(&pixels, &width, &height);
    // Colour glyphs into their rectangles.
    std::map<char32_t, char32_t> by_pua;
    for (const auto& [cp, pua] : color_glyphs_) by_pua.emplace(pua, cp);
    for (const ImFontAtlasCustomRect& r : atlas_->CustomRects) {
        if (r.Font == nullptr || !color_) continue;
        auto it = by_pua.find(r.GlyphID);
        if (it == by_pua.end()) continue;
        int w = 0;
        std::vector<std::uint8_t> glyph = color_->rasterise(it->second, r.Height, w);
        for (int y = 0; y < r.Height; ++y) {
            for (int x = 0; x < std::min<int>(w, r.Width); ++x) {
                const std::size_t dst = (static_cast<std::size_t>(r.Y + y) * width + r.X + x) * 4;
                const std::size_t src = (static_cast<std::size_t>(y) * w + x) * 4;
                std::copy_n(&glyph[src], 4, pixels + dst);
            }
        }
    }
    image_.width = static_cast<std::uint32_t>(width);
    image_.height = static_cast<std::uint32_t>(height);
    image_.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    // The library keeps its RGBA copy (a built atlas must hold one) but not
    // the coverage bytes it was made from.
    IM_FREE(atlas_->TexPixelsAlpha8);
    atlas_->TexPixelsAlpha8 = nullptr;
    ++image_.version;
    atlas_->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(0)));
}

}  // namespace zuv_ui
