/*
 * Turns a project file into something the editor can show, choosing the reader by the file's
 * extension and running it on a detached worker thread. The worker sends one answer through a
 * channel; poll_asset_preview, called repeatedly, takes it and moves the record from loading to
 * its final state. Until then the two sides share just the channel, a done flag and a stop token,
 * so a preview can be dropped while its load still runs. The rest is script editing inside the
 * preview: an edit is kept beside the saved text until it is closed, handed to a script tab or
 * reverted.
 */
#include "zuv_editor_assets/preview.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include <unistd.h>

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "zuv_audio/sound.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"
#include "zuv_base/matrix.hpp"
#include "zuv_base/thread_name.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_editor_assets/model_import.hpp"
#include "zuv_editor_assets/picture_renderer.hpp"
#include "zuv_editor_assets/video_preview.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_editor::preview {

namespace {

using zuv_base::Result;
using zuv_resource::Image;

// The extension lists are lower case and have no dot, because load_asset_preview compares them
// with the result of file_extension_lower.
constexpr std::string_view kPictures[] = {"png", "jpg", "gif", "bmp",  "ico",  "tif",
                                          "tga", "dds", "hdr", "pnm",  "pbm",  "pgm",
                                          "ppm", "qoi", "svg", "jpeg", "webp", "tiff"};
constexpr std::string_view kDirectModels[] = {"obj", "glb", "gltf", "zmodel"};
// These formats go through Blender first; the ones in kDirectModels are handed to model_preview as
// they are.
constexpr std::string_view kConvertedModels[] = {"fbx", "stl", "usdz"};
constexpr std::string_view kVideos[] = {"mp4", "m4v", "mov", "avi",  "mkv",
                                        "mpg", "ogv", "wmv", "webm", "mpeg"};

// N is deduced from the array, so lists of different lengths share this one lookup.
template <std::size_t N>
bool one_of(std::string_view ext, const std::string_view (&list)[N]) {
    return std::find(std::begin(list), std::end(list), ext) != std::end(list);
}

std::string as_text(zuv_resource::Bytes bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The thumbnail is reduced again by fit_preview_image, so no side of the result is longer than
// kImageSide.
Result<AssetPreviewContent> picture(const zuv_resource::ProjectResources& resources,
                                    std::string_view path, std::stop_token stop) {
    auto image = picture_thumbnail(resources, path, std::move(stop));
    if (!image) return std::unexpected(std::move(image.error()));
    return fit_preview_image(std::move(*image));
}

Result<AssetPreviewContent> font(const zuv_resource::ProjectResources& resources,
                                 std::string_view path) {
    // The read stops at the limit, and a truncated result means the file is larger. A font cut
    // short is no use to FreeType, so it is refused instead of shown in part.
    auto read = zuv_preview::read_resource_limited(resources, path, kFontLimit);
    if (!read) return std::unexpected(std::move(read.error()));
    if (read->truncated) return zuv_base::fail("This font exceeds the 32 MiB preview limit");
    auto sample = font_sample(read->bytes);
    if (!sample) return std::unexpected(std::move(sample.error()));
    return std::move(*sample);
}

// Named for the system's temporary folder; each conversion's folder
// beside it carries the editor's process id, so that one an editor left as
// it died is known at the next start.
std::filesystem::path conversion_folders() {
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec) / "zuv-model-preview";
}

// Converts into a temporary folder, then reads the result back as an ordinary model. The triangles
// are in memory by the time the function returns, so the folder can go with it.
Result<AssetPreviewContent> converted_model(const zuv_resource::ProjectResources& resources,
                                            std::string_view path, std::stop_token stop) {
    // Only a regular file, as for every other preview.
    if (auto regular = zuv_preview::read_resource_limited(resources, path, 0); !regular)
        return std::unexpected(std::move(regular.error()));
    // Blender opens the file itself from another process, so it needs the native path and not the
    // project-relative one.
    auto source = resources.resolve_path(path);
    if (!source) return std::unexpected(std::move(source.error()));
    auto made = zuv_resource::make_temporary_folder(conversion_folders());
    if (!made) return std::unexpected(std::move(made.error()));
    const std::filesystem::path work = *made;
    // The folder goes whatever the load gave.
    struct Remove {
        std::filesystem::path folder;
        // The error code overload keeps a failed removal from throwing out of a destructor, which
        // would end the program.
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remove{work};
    // The token is copied here, not moved, because the model_preview call below needs it too.
    auto manifest = convert_with_blender(*source, work, stop, kBlenderPreviewLimit);
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    const std::string name = manifest->filename().string();
    if (name.empty() || !zuv_base::is_valid_utf8(name))
        return zuv_base::fail("Missing converted model name");
    // The work folder acts as a small project of its own, so the manifest's name resolves inside
    // it. This must finish before `remove` deletes the folder.
    auto mesh = model_preview(zuv_resource::ProjectResources(work), name, stop);
    if (!mesh) return std::unexpected(std::move(mesh.error()));
    return std::move(*mesh);
}

zuv_base::Vec3 place(const zuv_base::Mat4& m, const std::array<float, 3>& p) {
    return zuv_base::transform_point(m, {p[0], p[1], p[2]});
}

std::array<float, 3> arr(zuv_base::Vec3 v) {
    return {v.x, v.y, v.z};
}

// Gathers the triangles of every visible model in the scene file into one preview in world space.
// Records are taken in file order, and each one's world matrix is kept by id for the children that
// follow it. A model that cannot be read fails the whole preview.
Result<AssetPreviewContent> fab(const zuv_resource::ProjectResources& resources,
                                std::string_view path, std::stop_token stop) {
    auto text = resources.read_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    auto document = zuv_gamesys::scene_file::SceneFile::parse(*text);
    if (!document) return std::unexpected(std::move(document.error()));
    zuv_preview::ModelPreview out;
    std::unordered_map<std::uint32_t, zuv_base::Mat4> worlds;
    // A model placed many times is read once.
    std::unordered_map<std::string, zuv_preview::ModelPreview> models;
    for (const auto& record : document->entities) {
        // Starts as the local transform. The parent's matrix is multiplied from the left and
        // already holds its own ancestors: a child at (1, 0, 0) under an unrotated, unscaled
        // parent at (10, 0, 0) ends at (11, 0, 0).
        zuv_base::Mat4 world = record.transform.to_matrix();
        if (record.parent) {
            // A parent listed later is not known yet: the record is a root.
            if (auto it = worlds.find(*record.parent); it != worlds.end())
                world = it->second * world;
        }
        // Stored before the visibility test, so children of a hidden record, or of one without a
        // model, still find their parent. Hiding a record does not hide its children here.
        worlds[record.id] = world;
        if (!record.model || !record.model->visible) continue;
        const auto& model = *record.model;
        const std::array<float, 4> tint{model.color.x, model.color.y, model.color.z, model.color.w};
        if (!model.mesh_asset.empty()) {
            auto known = models.find(model.mesh_asset);
            if (known == models.end()) {
                auto read = model_preview(resources, model.mesh_asset, stop);
                if (!read) return std::unexpected(std::move(read.error()));
                known = models.emplace(model.mesh_asset, std::move(*read)).first;
            }
            const zuv_preview::ModelPreview* mesh = &known->second;
            for (const auto& t : mesh->triangles) {
                zuv_preview::PreviewTriangle w;
                // The tint multiplies alpha as well as the colours: a triangle with alpha 0.5
                // under a tint with alpha 0.5 gets 0.25.
                for (int c = 0; c < 4; ++c) w.colour[c] = t.colour[c] * tint[c];
                w.corner_a = arr(place(world, t.corner_a));
                w.corner_b = arr(place(world, t.corner_b));
                w.corner_c = arr(place(world, t.corner_c));
                out.triangles.push_back(w);
            }
            // Adds the model's own source count, not the number of triangles pushed, which is
            // smaller when the model was thinned.
            out.source_triangles += mesh->source_triangles;
        } else {
            const zuv_render::ShapeMesh shape = zuv_render::build_shape_mesh(model.mesh);
            // Comparing i + 2 with the size skips an incomplete last triple and also holds for an
            // empty index list, where size() - 2 would wrap around.
            for (std::size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
                zuv_preview::PreviewTriangle w;
                w.colour = tint;
                w.corner_a = arr(place(world, shape.vertices[shape.indices[i]].position));
                w.corner_b = arr(place(world, shape.vertices[shape.indices[i + 1]].position));
                w.corner_c = arr(place(world, shape.vertices[shape.indices[i + 2]].position));
                out.triangles.push_back(w);
                out.source_triangles += 1;
            }
        }
    }
    // Reached when no record has a model, when all models are hidden, or when the visible ones
    // hold no triangles.
    if (out.source_triangles == 0)
        return zuv_base::fail("The Fab has no 3D model geometry to preview");
    // Each model was thinned alone: many of them together are thinned again.
    zuv_preview::thin_gathered_preview(out);
    return out;
}

Result<AssetPreviewContent> video(const zuv_resource::ProjectResources& resources,
                                  std::string_view path) {
    auto native = resources.resolve_path(path);
    if (!native) return std::unexpected(std::move(native.error()));
    std::error_code ec;
    // Resolves symbolic links and fails if the file does not exist, so a missing video is reported
    // here. The video's contents are not read in this step.
    std::filesystem::path canonical = std::filesystem::canonical(*native, ec);
    if (ec) return zuv_base::fail("{}", ec.message());
    return VideoFile{std::move(canonical)};
}

Result<AssetPreviewContent> sound(const zuv_resource::ProjectResources& resources,
                                  std::string_view path, std::string_view ext) {
    auto read = zuv_preview::read_resource_limited(resources, path, kSoundLimit);
    if (!read) return std::unexpected(std::move(read.error()));
    if (read->truncated) return zuv_base::fail("This audio file exceeds the 64 MiB preview limit");
    auto decoded = zuv_audio::decode_sound_file(std::move(read->bytes), ext);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    const std::size_t n = decoded->frames.size();
    // Division rounded up, so at most kWaveformPeaks peaks come out. With a limit of P, 2P + 1
    // frames give chunks of 3, where rounding down would give chunks of 2 and one peak too many.
    // The minimum of 1 keeps the loop step from being zero for an empty sound.
    const std::size_t chunk = std::max<std::size_t>(1, (n + kWaveformPeaks - 1) / kWaveformPeaks);
    SoundWave wave;
    for (std::size_t start = 0; start < n; start += chunk) {
        // One peak covers both channels and both signs: samples of -0.8 on the left and 0.3 on the
        // right give 0.8.
        float peak = 0;
        for (std::size_t i = start; i < std::min(n, start + chunk); ++i)
            peak = std::max(
                {peak, std::fabs(decoded->frames[i][0]), std::fabs(decoded->frames[i][1])});
        wave.peaks.push_back(peak);
    }
    // 96000 frames at 48000 per second give 2 seconds. A sample rate of 0 counts as 1, so the
    // division stays defined.
    wave.duration = static_cast<float>(static_cast<double>(n) /
                                       std::max<std::uint32_t>(decoded->sample_rate, 1));
    return wave;
}

Result<AssetPreviewContent> text_or_binary(const zuv_resource::ProjectResources& resources,
                                           std::string_view path, std::string_view ext) {
    // Too long a file is not an error here, unlike fonts and sounds: its first part is shown and
    // marked as truncated.
    auto read = zuv_preview::read_resource_limited(resources, path, kTextLimit);
    if (!read) return std::unexpected(std::move(read.error()));
    auto classified = classify_text(as_text(std::move(read->bytes)), read->truncated, ext);
    if (auto* t = std::get_if<TextFile>(&classified)) return std::move(*t);
    return std::move(std::get<BinaryFile>(classified));
}

}  // namespace

std::size_t remove_stale_conversion_folders() {
    return zuv_resource::remove_stale_temporaries_of(conversion_folders());
}

// Runs on the preview's worker thread. The name alone picks the reader, so a picture saved under a
// wrong extension fails in that reader and does not fall through to the next. Names that match
// nothing are shown as text or as a hex dump.
Result<AssetPreviewContent> load_asset_preview(const zuv_resource::ProjectResources& resources,
                                               std::string_view path, std::stop_token stop) {
    const std::string ext = zuv_preview::file_extension_lower(path);
    if (one_of(ext, kPictures)) return picture(resources, path, std::move(stop));
    if (ext == "ttf" || ext == "otf") return font(resources, path);
    if (one_of(ext, kDirectModels)) {
        auto mesh = model_preview(resources, path, std::move(stop));
        if (!mesh) return std::unexpected(std::move(mesh.error()));
        return std::move(*mesh);
    }
    if (one_of(ext, kConvertedModels)) return converted_model(resources, path, std::move(stop));
    if (ext == "zfab") return fab(resources, path, std::move(stop));
    if (one_of(ext, kVideos)) return video(resources, path);
    if (zuv_gamesys::is_sound_file(path)) return sound(resources, path, ext);
    return text_or_binary(resources, path, ext);
}

Image fit_preview_image(Image image) {
    const std::uint32_t w = image.width, h = image.height;
    // Small images pass through untouched and are never enlarged. The tests for zero also keep the
    // divisions below defined.
    if (std::max(w, h) <= kImageSide || w == 0 || h == 0) return image;
    // The smaller factor fits both sides and keeps the proportions: with a limit of S, an image of
    // 4S by 2S is scaled by 1/4 to S by S/2.
    const double scale =
        std::min(static_cast<double>(kImageSide) / w, static_cast<double>(kImageSide) / h);
    // At least one pixel is kept, since a long thin strip could otherwise round to a side of 0.
    const auto side = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(std::round(v), 1.0, 4294967295.0));
    };
    const std::uint32_t nw = side(w * scale), nh = side(h * scale);
    // A triangle filter as wide as the reduction, separable: rows, then
    // columns.
    const auto weights = [](std::uint32_t from, std::uint32_t to) {
        struct Tap {
            std::uint32_t first = 0;
            std::vector<float> w;
        };
        // For each output pixel, the first source pixel it reads and the weights from there on.
        // Reducing 4 pixels to 2 gives a ratio and support of 2; output 0 has its centre at 1.0
        // and reads pixels 0 to 2 with weights 0.75, 0.75 and 0.25, which become about 0.43, 0.43
        // and 0.14 once divided by their sum.
        std::vector<Tap> taps(to);
        const double ratio = static_cast<double>(from) / to;
        const double support = std::max(1.0, ratio);
        for (std::uint32_t o = 0; o < to; ++o) {
            const double centre = (o + 0.5) * ratio;
            const auto lo = static_cast<std::int64_t>(std::floor(centre - support));
            const auto hi = static_cast<std::int64_t>(std::ceil(centre + support));
            Tap& tap = taps[o];
            // The window can start before the image: for output 0 in that example it starts at -1.
            // It is cut here, and by the loop's bound at the other end, so no tap points outside
            // the source.
            tap.first = static_cast<std::uint32_t>(std::max<std::int64_t>(0, lo));
            double sum = 0;
            for (std::int64_t i = tap.first; i < std::min<std::int64_t>(hi, from); ++i) {
                const double d = std::fabs((i + 0.5) - centre) / support;
                const double wgt = std::max(0.0, 1.0 - d);
                tap.w.push_back(static_cast<float>(wgt));
                sum += wgt;
            }
            // Without this, pixels near the border, whose window is cut, would come out darker
            // than the rest.
            if (sum > 0)
                for (float& x : tap.w) x = static_cast<float>(x / sum);
        }
        return taps;
    };
    const auto across = weights(w, nw);
    const auto down = weights(h, nh);
    // The halfway image has the new width and the old height. It stays in floats so that values
    // are rounded just once, at the end.
    std::vector<float> rows(static_cast<std::size_t>(nw) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < nw; ++x)
            for (std::size_t k = 0; k < across[x].w.size(); ++k) {
                // The widening to size_t comes before the multiplication, because y * w * 4 can
                // exceed 32 bits for a large image.
                const std::size_t src = (static_cast<std::size_t>(y) * w + across[x].first + k) * 4;
                const std::size_t dst = (static_cast<std::size_t>(y) * nw + x) * 4;
                for (int c = 0; c < 4; ++c) rows[dst + c] += across[x].w[k] * image.pixels[src + c];
            }
    Image out{nw, nh, zuv_resource::Bytes(static_cast<std::size_t>(nw) * nh * 4)};
    for (std::uint32_t y = 0; y < nh; ++y)
        for (std::uint32_t x = 0; x < nw; ++x) {
            float acc[4] = {};
            for (std::size_t k = 0; k < down[y].w.size(); ++k) {
                const std::size_t src = ((down[y].first + k) * nw + x) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += down[y].w[k] * rows[src + c];
            }
            const std::size_t dst = (static_cast<std::size_t>(y) * nw + x) * 4;
            for (int c = 0; c < 4; ++c)
                out.pixels[dst + c] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(acc[c]), 0l, 255l));
        }
    return out;
}

// Draws three fixed lines of text with the given font on an opaque dark canvas. FreeType supplies
// coverage bitmaps glyph by glyph, and the loop blends them into the pixels itself.
Result<Image> font_sample(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t kWidth = 960, kHeight = 288;
    struct Line {
        std::string_view text;
        float size;
        int baseline;
    };
    constexpr Line kLines[] = {{"The quick brown fox", 62, 82},
                               {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 38, 160},
                               {"abcdefghijklmnopqrstuvwxyz 0123456789", 35, 232}};
    constexpr std::uint8_t kText[3] = {244, 238, 248};
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return zuv_base::fail("reading font preview");
    // Frees the face before the library on every return path, including the failures below. The
    // face stays null until FT_New_Memory_Face succeeds.
    struct Done {
        FT_Library library;
        FT_Face face = nullptr;
        ~Done() {
            if (face) FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
    } done{library};
    // FreeType reads from these bytes for as long as the face lives and makes no copy. The
    // caller's span outlasts `done`, so that holds here.
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0,
                           &done.face) != 0)
        return zuv_base::fail("reading font preview");
    FT_Face face = done.face;
    // The descender is normally negative, so subtracting it adds the part below the baseline. Zero
    // or less would break the divisions by height below.
    const int height = face->ascender - face->descender;
    if (height <= 0 || face->units_per_EM == 0) return zuv_base::fail("reading font preview");
    Image image{kWidth, kHeight, zuv_resource::Bytes(kWidth * kHeight * 4)};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 26;
        image.pixels[i + 1] = 25;
        image.pixels[i + 2] = 35;
        image.pixels[i + 3] = 255;
    }
    for (const Line& line : kLines) {
        // The line's size is the font's whole height (ascent − descent),
        // so the em is that part of it.
        const double em = line.size * face->units_per_EM / height;
        // The size is in 1/64 points, and at 72 dpi one point is one pixel. For a line size of 62,
        // 1000 units per em and a height of 1240 units, the em is 50 pixels and 3200 is passed.
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
        // Pixels per font unit, needed because the kerning is asked for unscaled. In the example
        // above it is 0.05, so a kern of -40 units moves the pen back by 2 pixels.
        const double scale = line.size / height;
        double pen = 35;
        // Glyph 0 is the font's missing glyph, so 0 also serves as "nothing before", and no
        // kerning is looked up at the start of a line.
        FT_UInt previous = 0;
        std::size_t at = 0;
        while (at < line.text.size()) {
            const zuv_base::Utf8Char ch = zuv_base::decode_utf8(line.text, at);
            // Moves on by at least one byte, so the loop ends even if the decoder reports a length
            // of 0.
            at += std::max<std::size_t>(1, ch.length);
            const FT_UInt glyph = FT_Get_Char_Index(face, ch.code);
            if (previous != 0 && FT_HAS_KERNING(face)) {
                FT_Vector kern{};
                if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0)
                    pen += kern.x * scale;
            }
            previous = glyph;
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
            const double advance = face->glyph->metrics.horiAdvance / 64.0;
            if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = face->glyph->bitmap;
                // The pen stays fractional and is rounded only for placing the bitmap, so rounding
                // errors do not add up along the line.
                const int left = static_cast<int>(std::lround(pen)) + face->glyph->bitmap_left;
                // bitmap_top counts upwards from the baseline while image rows count downwards,
                // hence the subtraction.
                const int top = line.baseline - face->glyph->bitmap_top;
                for (unsigned row = 0; row < bm.rows; ++row)
                    for (unsigned col = 0; col < bm.width; ++col) {
                        const int x = left + static_cast<int>(col);
                        const int y = top + static_cast<int>(row);
                        // Glyphs that reach past the canvas are clipped pixel by pixel, so a wide
                        // font loses the end of its line and writes nothing out of bounds.
                        if (x < 0 || y < 0 || x >= static_cast<int>(kWidth) ||
                            y >= static_cast<int>(kHeight))
                            continue;
                        const float cover =
                            bm.buffer[static_cast<std::ptrdiff_t>(row) * bm.pitch + col] / 255.0f;
                        std::uint8_t* px = &image.pixels[(static_cast<std::size_t>(y) * kWidth +
                                                          static_cast<std::size_t>(x)) *
                                                         4];
                        // Mixes text and background by coverage: at 0.5, red becomes 244 * 0.5 +
                        // 26 * 0.5 = 135. Alpha is left at the 255 set above.
                        for (int c = 0; c < 3; ++c)
                            px[c] = static_cast<std::uint8_t>(
                                std::min(255.0f, kText[c] * cover + px[c] * (1.0f - cover)));
                    }
            }
            pen += advance;
        }
    }
    return image;
}

// Text must be valid UTF-8 without a NUL; everything else becomes a byte sample for the hex view.
// The extension only selects the syntax and cannot make bad bytes count as text.
std::variant<TextFile, BinaryFile> classify_text(std::string bytes, bool truncated,
                                                 std::string_view extension) {
    if (truncated) {
        // Only a character cut by the cap is dropped; a bad byte earlier
        // still makes the file binary.
        const std::optional<std::size_t> bad = zuv_base::find_invalid_utf8(bytes);
        if (bad) {
            const auto lead = static_cast<unsigned char>(bytes[*bad]);
            // The length the lead byte promises, or 0 if the byte cannot start a longer character.
            // If 0xE2 is the second to last byte, it needs 3 bytes and 2 are there, so the text is
            // cut before it.
            const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
            if (need > 0 && *bad + need > bytes.size()) bytes.resize(*bad);
        }
    }
    // NUL is valid UTF-8, so it needs its own test.
    if (zuv_base::is_valid_utf8(bytes) && bytes.find('\0') == std::string::npos) {
        TextFile text{std::move(bytes), truncated, AssetPreview::Syntax::plain};
        if (extension == "md") text.syntax = AssetPreview::Syntax::markdown;
        if (extension == "x") text.syntax = AssetPreview::Syntax::script;
        return text;
    }
    BinaryFile binary;
    const std::size_t n = std::min(bytes.size(), kBinaryBytes);
    binary.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    // Says that the file goes on past the sample, whether the read was capped or the sample was
    // cut here.
    binary.more = truncated || bytes.size() > kBinaryBytes;
    return binary;
}

// Sixteen bytes a row, each row led by its offset in hex: 20 bytes give a full row at 0000 and one
// of four bytes at 0010. Four digits are the minimum, so offsets from 10000 on are wider.
std::vector<std::string> hex_dump_rows(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        std::string row = fmt::format("{:04x}  ", at);
        for (std::size_t i = at; i < std::min(bytes.size(), at + 16); ++i)
            row += fmt::format(" {:02x}", bytes[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace zuv_editor::preview

namespace zuv_editor {

namespace {

constexpr std::string_view kLogTarget = "zuv_editor::assets";
constexpr std::string_view kPreviewGone = "The preview could not be loaded.";

// The error's message followed by each cause's, ": " between.
std::string error_text(const zuv_base::Error& error) {
    return error.text();
}

}  // namespace

PreviewData::PreviewData() {
    // Every preview gets its own texture name, so releasing an old preview's texture cannot hit
    // that of the preview that replaced it.
    static std::atomic<std::uint64_t> counter{0};
    texture_name = fmt::format("asset_preview_{}", counter.fetch_add(1));
}

PreviewData::~PreviewData() {
    // A conversion still running for this preview stops its Blender.
    stop.request_stop();
    // The decoder goes first: its readers may still send a frame.
    video.reset();
    // The context remembered by upload is used here, so it must still exist when a preview with a
    // texture is destroyed.
    if (ui && texture) ui->release_texture(texture_name);
}

void PreviewData::upload(zuv_ui::Context& context, zuv_resource::Image image) {
    ui = &context;
    texture_size = {image.width, image.height};
    texture =
        context.replace_texture(texture_name, image.width, image.height, std::move(image.pixels));
}

// Null contents fail the cast as well, so a record that did not come from the start functions ends
// in the fatal error.
PreviewData& preview_data(AssetPreview& preview) {
    auto* data = dynamic_cast<PreviewData*>(preview.contents.get());
    if (!data) zuv_base::fatal("the asset preview of {} holds no data", preview.path);
    return *data;
}

AssetPreview start_asset_preview(const zuv_resource::ProjectResources& resources,
                                 std::string_view path) {
    // The worker can outlive the caller's arguments, so the lambda holds its own copy of the
    // resources and turns the path view into a string.
    return start_asset_preview_with(
        path, [resources, path = std::string(path)](std::stop_token stop) {
            return preview::load_asset_preview(resources, path, std::move(stop));
        });
}

AssetPreview start_asset_preview_with(
    std::string_view path, std::function<zuv_base::Result<preview::AssetPreviewContent>()> load) {
    // A loader without a token parameter cannot see a stop request and runs to its end even after
    // the preview is gone.
    return start_asset_preview_with(path,
                                    [load = std::move(load)](std::stop_token) { return load(); });
}

AssetPreview start_asset_preview_with(
    std::string_view path,
    std::function<zuv_base::Result<preview::AssetPreviewContent>(std::stop_token)> load) {
    AssetPreview record;
    record.path = std::string(path);
    auto data = std::make_unique<PreviewData>();
    // Room for one message is enough, because the worker sends one answer at most.
    auto [sender, receiver] = zuv_base::Channel<PreviewData::Answer>::make(1);
    // Shared ownership, because either side may go first: the preview can be destroyed while the
    // detached worker has yet to set the flag.
    data->worker_done = std::make_shared<std::atomic<bool>>(false);
    try {
        // The captures hold no pointer to the preview's data. The thread is detached and nobody
        // joins it, so it may touch only what it owns or shares.
        std::thread([sender = std::move(sender), load = std::move(load), done = data->worker_done,
                     stop = data->stop.get_token()] {
            zuv_base::set_thread_name("zuv-asset-preview");
            try {
                sender.send(load(stop));
            } catch (const std::exception& e) {
                // A broken invariant in a reader ends this preview only.
                zuv_base::log_error(kLogTarget, "asset preview: {}", e.what());
            }
            // Set after the send and also after a caught exception. The release pairs with the
            // acquire in poll_asset_preview, so whoever reads true also sees the answer if there
            // was one.
            done->store(true, std::memory_order_release);
        }).detach();
        data->loading.emplace(std::move(receiver));
        record.state = AssetPreview::State::loading;
    } catch (const std::system_error& e) {
        // The thread could not be started. The record still receives its data below, so
        // preview_data works on it as on any other.
        record.state = AssetPreview::State::error;
        record.text = e.what();
    }
    record.contents = std::move(data);
    return record;
}

// Returns true just once per preview, in the call that leaves the loading state, whether with
// content or with an error. It does not block while the worker is busy.
bool poll_asset_preview(AssetPreview& preview) {
    if (preview.state != AssetPreview::State::loading) return false;
    PreviewData& data = preview_data(preview);
    if (!data.loading) zuv_base::fatal("a loading preview without its channel");
    std::optional<PreviewData::Answer> answer = data.loading->try_recv();
    if (!answer) {
        // Nothing yet, or the worker ended without an answer; its send
        // comes before its end, so a second look settles which.
        if (!data.worker_done->load(std::memory_order_acquire)) return false;
        answer = data.loading->try_recv();
        if (!answer) {
            data.loading.reset();
            preview.state = AssetPreview::State::error;
            preview.text = std::string(kPreviewGone);
            return true;
        }
    }
    data.loading.reset();
    if (!*answer) {
        preview.state = AssetPreview::State::error;
        preview.text = error_text(answer->error());
        return true;
    }
    std::visit(
        [&](auto&& content) {
            using T = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<T, preview::VideoFile>) {
                preview.state = AssetPreview::State::video;
                data.video_file = std::move(content.file);
            } else if constexpr (std::is_same_v<T, zuv_resource::Image>) {
                preview.state = AssetPreview::State::image;
                // Kept aside because turning it into a texture takes a UI context, which this
                // function does not have; PreviewData::upload does that step.
                data.waiting_image = std::move(content);
            } else if constexpr (std::is_same_v<T, zuv_preview::ModelPreview>) {
                preview.state = AssetPreview::State::mesh;
                data.mesh = std::move(content);
            } else if constexpr (std::is_same_v<T, preview::SoundWave>) {
                preview.state = AssetPreview::State::sound;
                data.sound = std::move(content);
            } else if constexpr (std::is_same_v<T, preview::TextFile>) {
                preview.state = AssetPreview::State::text;
                // Text goes into the record itself, not into PreviewData, since the editing
                // functions below compare and replace it there.
                preview.text = std::move(content.text);
                preview.truncated = content.truncated;
                preview.syntax = content.syntax;
            } else {
                preview.state = AssetPreview::State::binary;
                data.binary = std::move(content);
            }
        },
        std::move(**answer));
    return true;
}

bool can_edit_script(const AssetPreview& preview) {
    // A truncated text holds just the start of the file, and saving it would cut off the rest.
    return preview.state == AssetPreview::State::text && !preview.truncated &&
           zuv_preview::file_extension_lower(preview.path) == "x";
}

void set_script_editing(AssetPreview& preview, bool editing) {
    // Asking for the current state does nothing. A second start would otherwise overwrite
    // saved_text with the edited text and lose the way back.
    if (zuv_preview::file_extension_lower(preview.path) != "x" || editing == preview.editing)
        return;
    if (editing) {
        if (!can_edit_script(preview)) return;
        preview.saved_text = preview.text;
        preview.editing = true;
        return;
    }
    // Ending the edit puts the saved text back, so a caller that wants to keep the changes must
    // save them or hand them over first.
    if (preview.state == AssetPreview::State::text && preview.saved_text)
        preview.text = *preview.saved_text;
    preview.saved_text.reset();
    preview.editing = false;
}

void hand_preview_edit_to_tab(UiState& ui_state, EditorState& state) {
    if (!ui_state.preview || !ui_state.preview->editing) return;
    AssetPreview& preview = *ui_state.preview;
    const auto tab = std::ranges::find(state.script_tabs, preview.path, &ScriptTab::path);
    if (tab == state.script_tabs.end()) return;
    // The edit moves only if there is one and the tab has no unsaved changes of its own. If both
    // start from "a" and the preview says "b", the tab's text becomes "b" while its saved_text
    // stays "a", so it counts as unsaved.
    if (preview.saved_text != preview.text && tab->text == tab->saved_text)
        tab->text = preview.text;
    // Must follow the copy above, because it resets the preview's text to the saved one.
    set_script_editing(preview, false);
}

void preview_asset(UiState& ui_state, EditorState& state, std::string_view spelled) {
    // Named as a tab names its file, so the Preview and a tab of one file
    // find each other whichever spelling led here.
    auto name = zuv_resource::normal_path(spelled);
    if (!name) {
        state.report_error(name.error());
        return;
    }
    // A view into `name`, which therefore has to live until the end of the function.
    const std::string_view path = *name;
    // The preview takes the main view from a shown script tab.
    state.active_tab.reset();
    // The script being edited is written before another file takes its
    // place; one that cannot be stays in view, with its text and the error.
    const bool closed = close_preview(ui_state, state);
    // Set even if closing failed, so the script that stayed open is visible together with its
    // error.
    ui_state.main_view_open = true;
    ui_state.show_preview = true;
    if (!closed) return;
    ui_state.preview_path = std::string(path);
    if (zuv_preview::file_extension_lower(path) == "zdiagram") {
        // Read before diagram_view is switched on below, or the earlier state would be lost.
        ui_state.diagram_open_before_preview = state.diagram_view ? 1 : 0;
        ui_state.diagram_preview_path = std::string(path);
        ui_state.diagram_preview_selection = state.selection;
        state.diagram_view = true;
    } else if (state.project) {
        ui_state.preview = start_asset_preview(state.project->resources, path);
        // Each newly started preview begins from the same angle and zoom and does not inherit
        // those of the last one.
        ui_state.preview_orbit = {-0.6f, 0.3f};
        ui_state.preview_zoom = 1.0f;
    }
    ui_state.game_keyboard_focus = false;
}

}  // namespace zuv_editor
