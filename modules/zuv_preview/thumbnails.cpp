/*
 * Turns project files into preview data along two paths. Images are read up to a size limit, then
 * either rendered as SVG through librsvg and cairo or passed to the image decoder. Models, whether
 * an imported folder or a single file, are first reduced to a common list of meshes, which is then
 * fitted to a cube and sampled down to a bounded number of triangles. Failures travel back as
 * error results, and no state is shared between calls.
 */
#include "zuv_preview/thumbnails.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "zuv_base/file_read.hpp"
#include "zuv_base/text.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_resource/editor/model.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_resource/image.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_xui/runtime/image_header.hpp"

namespace zuv_preview {

using zuv_base::Result;
using zuv_resource::Bytes;
using zuv_resource::Image;
using Vec3 = std::array<float, 3>;

namespace {

bool finite(const Vec3& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The C library's free function is a template argument, so the deleter itself stores nothing.
template <typename T, void (*Free)(T*)>
struct Releaser {
    void operator()(T* p) const {
        if (p) Free(p);
    }
};
// g_object_unref takes an untyped pointer, so this wrapper gives it the signature Releaser needs.
void unref_handle(RsvgHandle* handle) {
    g_object_unref(handle);
}
using Handle = std::unique_ptr<RsvgHandle, Releaser<RsvgHandle, unref_handle>>;
using Surface = std::unique_ptr<cairo_surface_t, Releaser<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Releaser<cairo_t, cairo_destroy>>;

// The renderer's message as one line of text: the XML parser's end in a
// line break, and they may quote the document's bytes.
std::string one_line(std::string_view text) {
    // Trimming comes first, so a final line break disappears instead of turning into a trailing
    // space.
    const std::string joined = zuv_base::replace_all(std::string(zuv_base::trim(text)), "\n", " ");
    return zuv_base::escape_control(zuv_base::utf8_lossy(joined));
}

// Takes ownership of `error`. The message is copied into the result before the GError is freed; a
// null error or message gives the fallback text.
zuv_base::Error glib_error(GError* error, std::string_view fallback) {
    zuv_base::Error out(one_line(error && error->message ? error->message : fallback));
    if (error) g_error_free(error);
    return out;
}

// The document's size in pixels: its own width and height, else its view
// box, else the renderer's own default for a document that gives neither.
std::array<double, 2> document_size(RsvgHandle* handle) {
    double w = 0, h = 0;
    // Physical units such as millimetres are converted with the handle's DPI, so that must be set
    // before this function is called.
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0) return {w, h};
    gboolean has_width = FALSE, has_height = FALSE, has_view_box = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle view_box{};
    rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height,
                                         &has_view_box, &view_box);
    if (has_view_box && view_box.width > 0 && view_box.height > 0)
        return {view_box.width, view_box.height};
    RsvgRectangle ink{}, logical{};
    // The null id asks for the whole document. No error object is requested, since a failure here
    // just falls through to the last resort.
    if (rsvg_handle_get_geometry_for_layer(handle, nullptr, &view_box, &ink, &logical, nullptr) &&
        logical.width > 0 && logical.height > 0)
        return {logical.width, logical.height};
    // Both sides stay positive, so the caller can divide by the longer one.
    return {1.0, 1.0};
}

Result<Image> draw_svg(std::span<const std::uint8_t> bytes) {
    GError* error = nullptr;
    // Without a base file the renderer resolves no reference by path, so an
    // SVG can never make the editor read another file; data URLs still load.
    Handle handle(rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error));
    if (!handle)
        return std::unexpected(glib_error(error, "invalid SVG").with_context("reading SVG"));
    // Must come before document_size: at 96 DPI a width of 1in counts as 96 pixels.
    rsvg_handle_set_dpi(handle.get(), 96.0);

    const auto [w, h] = document_size(handle.get());
    // A 4096 x 1000 document gets scale 0.5 and becomes 2048 x 500; one of 100 x 50 is capped at
    // scale 1 and keeps its size.
    const double scale = std::min(kSvgSideLimit / std::max(w, h), 1.0);
    const auto side = [&](double length) {
        // Rounding up keeps a partly covered last row or column. The clamp below stops a
        // floating-point excess over 2048 from becoming 2049, and gives a very thin document at
        // least one pixel.
        const double pixels = std::ceil(length * scale);
        return static_cast<std::uint32_t>(std::clamp(pixels, 1.0, kSvgSideLimit));
    };
    const std::uint32_t width = side(w);
    const std::uint32_t height = side(h);

    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                               static_cast<int>(height)));
    // Cairo reports failure through the surface's status rather than a null pointer, so the status
    // has to be checked as well.
    if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return zuv_base::fail("allocating SVG preview");
    {
        // The drawing context lives in its own block so that it is released before the pixels are
        // read.
        Cairo cr(cairo_create(surface.get()));
        // The viewport uses the unrounded size, so rounding the bitmap's sides up does not stretch
        // the drawing.
        const RsvgRectangle viewport{0.0, 0.0, w * scale, h * scale};
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error))
            return std::unexpected(
                glib_error(error, "cannot draw the SVG").with_context("reading SVG"));
    }
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(surface.get());

    // Cairo keeps premultiplied ARGB in native-endian words.
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    if (!data || stride < static_cast<int>(width) * 4) return zuv_base::fail("reading SVG pixels");
    Image image;
    image.width = width;
    image.height = height;
    // The resize zeroes all bytes, which the loop relies on when it skips transparent pixels.
    image.pixels.resize(std::uint64_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Rows lie `stride` bytes apart, which cairo chooses and which may exceed width * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t argb = row[x];
            const std::uint32_t a = argb >> 24;
            std::uint8_t* out = image.pixels.data() + (std::uint64_t{y} * width + x) * 4;
            if (a == 0) continue;  // fully transparent stays 0 in every channel
            // Undoes the premultiplication, rounding to nearest: with alpha 128 a stored 64 gives
            // (64 * 255 + 64) / 128 = 128. The caller has already skipped alpha 0, which would
            // divide by zero, and the cap holds a channel larger than its alpha to 255.
            const auto straight = [a](std::uint32_t c) {
                return static_cast<std::uint8_t>(
                    std::min<std::uint32_t>((c * 255 + a / 2) / a, 255));
            };
            out[0] = straight(argb >> 16 & 0xff);
            out[1] = straight(argb >> 8 & 0xff);
            out[2] = straight(argb & 0xff);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return image;
}

// The meshes of an imported model folder: one geometry frame's files, one
// mesh per material slot.
Result<std::vector<PreviewMesh>> model_folder_meshes(
    const zuv_resource::ProjectResources& resources, std::string_view path) {
    auto model = zuv_resource::ModelAsset::read(resources, path);
    if (!model) return std::unexpected(std::move(model.error()));
    // A frame has one optional file per material slot; it counts as visible once one slot has a
    // file.
    const auto has_geometry = [](const std::vector<std::optional<std::string>>& frame) {
        return std::any_of(frame.begin(), frame.end(), [](const auto& f) { return f.has_value(); });
    };
    const std::vector<std::optional<std::string>>* frame = nullptr;
    // The rest index comes from the model's data, so it is checked against the frame count before
    // use. A rest frame without geometry is passed over like a missing one.
    if (model->rest && *model->rest < model->frames.size() &&
        has_geometry(model->frames[*model->rest]))
        frame = &model->frames[*model->rest];
    // Does nothing if the rest frame was taken; otherwise `!frame` ends the search at the first
    // frame with geometry.
    for (std::size_t i = 0; !frame && i < model->frames.size(); ++i) {
        if (has_geometry(model->frames[i])) frame = &model->frames[i];
    }
    if (!frame) return zuv_base::fail("The model has no visible geometry");

    std::vector<PreviewMesh> meshes;
    // A slot needs both a file entry and a material, so the shorter list decides: three entries
    // and two materials give at most two meshes.
    const std::size_t slots = std::min(frame->size(), model->materials.size());
    for (std::size_t slot = 0; slot < slots; ++slot) {
        if (!(*frame)[slot]) continue;
        auto vertices = zuv_resource::ModelAsset::load_geometry(resources, path, *(*frame)[slot]);
        if (!vertices) return std::unexpected(std::move(vertices.error()));
        // Vertex numbers are stored as 32-bit indices below, so a larger count could not be
        // represented.
        if (vertices->size() > std::numeric_limits<std::uint32_t>::max())
            return zuv_base::fail("the model's geometry {} has too many vertices", *(*frame)[slot]);
        PreviewMesh mesh;
        mesh.colour = model->materials[slot].color;
        mesh.positions.reserve(vertices->size());
        mesh.indices.reserve(vertices->size());
        // The loaded geometry has no index list: consecutive vertices form triangles, so the
        // indices are simply 0, 1, 2 and so on.
        for (std::size_t v = 0; v < vertices->size(); ++v) {
            mesh.positions.push_back((*vertices)[v].position);
            mesh.indices.push_back(static_cast<std::uint32_t>(v));
        }
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

Result<std::vector<PreviewMesh>> model_file_meshes(const zuv_resource::ProjectResources& resources,
                                                   std::string_view path) {
    auto bytes = resources.read_bytes(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // The importer may ask for other files by path; the callback reads them through the same
    // project resources.
    auto parts = zuv_resource::import_model(
        path, *bytes, [&](std::string_view other) { return resources.read_bytes(other); });
    if (!parts) return std::unexpected(std::move(parts.error()));
    std::vector<PreviewMesh> meshes;
    meshes.reserve(parts->size());
    // Positions and indices are moved out of the imported parts, which are not used afterwards.
    for (zuv_resource::ModelPart& part : *parts) {
        meshes.push_back(
            PreviewMesh{std::move(part.positions), std::move(part.indices), part.color});
    }
    return meshes;
}

}  // namespace

std::string file_extension_lower(std::string_view path) {
    const std::optional<std::string_view> extension = zuv_resource::file_extension(path);
    if (!extension || !zuv_base::is_valid_utf8(*extension)) return {};
    std::string out(*extension);
    for (char& c : out) {
        // Lowered by hand so that the locale has no influence and bytes outside ASCII stay as they
        // are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

Result<LimitedRead> read_resource_limited(const zuv_resource::ProjectResources& resources,
                                          std::string_view path, std::uint64_t limit) {
    auto native = resources.resolve_path(path);
    if (!native) return std::unexpected(std::move(native.error()));
    // Only a regular file: a FIFO under an asset's name would hold the
    // reading thread until some writer came.
    auto start = zuv_base::read_regular_file_start(*native, limit);
    if (!start) return std::unexpected(start.error().with_context("reading {}", path));
    // Being cut short is not an error at this level; the flag leaves that decision to the caller.
    return LimitedRead{std::move(start->bytes), start->cut};
}

Result<Bytes> read_image_file(const zuv_resource::ProjectResources& resources,
                              std::string_view path) {
    auto read = read_resource_limited(resources, path, kImageInputLimit);
    if (!read) return std::unexpected(std::move(read.error()));
    // A cut file is refused outright instead of handing the decoder a partial image.
    if (read->truncated) return zuv_base::fail("This image exceeds the 64 MiB input limit");
    return std::move(read->bytes);
}

Result<Image> image_thumbnail(const zuv_resource::ProjectResources& resources,
                              std::string_view path) {
    auto bytes = read_image_file(resources, path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // Despite its name, svg_thumbnail takes the other image formats too. The extension is lowered
    // here because it is compared exactly there.
    return svg_thumbnail(*bytes, file_extension_lower(path));
}

Result<Image> svg_thumbnail(std::span<const std::uint8_t> bytes, std::string_view extension) {
    // The comparison is case-sensitive, so callers pass a lower-case extension without its dot;
    // "SVG" would go to the image decoder.
    if (extension == "svg") return draw_svg(bytes);
    // The header tells the size before anything is decoded; the decoder
    // checks it again for the formats the header reader does not know.
    if (const auto size = zuv_xui::read_image_size(bytes)) {
        if (size->width > zuv_resource::kImageSideLimit ||
            size->height > zuv_resource::kImageSideLimit)
            return zuv_base::fail(
                "the image is {} x {} pixels, past the decoder's limit of {} a side", size->width,
                size->height, zuv_resource::kImageSideLimit);
    }
    return zuv_resource::decode_image(bytes, extension);
}

Result<ModelPreview> model_thumbnail(const zuv_resource::ProjectResources& resources,
                                     std::string_view path) {
    // Both branches yield the same mesh list, so fitting and thinning are shared by folders and
    // single files.
    auto meshes = zuv_render::is_model_asset_path(path) ? model_folder_meshes(resources, path)
                                                        : model_file_meshes(resources, path);
    if (!meshes) return std::unexpected(std::move(meshes.error()));
    return thin_preview_meshes(*meshes);
}

namespace {

// Every how many triangles one is kept so that at most kPreviewTriangles
// of `total` are.
std::uint64_t preview_step(std::uint64_t total) {
    // Division rounded up: 24000 triangles give step 1, 24001 give 2 and 48001 give 3. The minimum
    // of 1 covers an empty model, whose step would otherwise be 0 and never advance a loop.
    return std::max<std::uint64_t>(1, (total + kPreviewTriangles - 1) / kPreviewTriangles);
}

}  // namespace

// Leaves source_triangles alone, so it still tells the count before thinning.
void thin_gathered_preview(ModelPreview& preview) {
    std::vector<PreviewTriangle>& all = preview.triangles;
    const std::uint64_t step = preview_step(all.size());
    if (step == 1) return;
    std::size_t kept = 0;
    // Compacts in place. `kept` never passes `t`, so no triangle is overwritten before it is read.
    // With 50000 triangles the step is 3 and 16667 remain.
    for (std::size_t t = 0; t < all.size(); t += step) all[kept++] = all[t];
    all.resize(kept);
}

Result<ModelPreview> thin_preview_meshes(std::span<const PreviewMesh> meshes) {
    ModelPreview preview;
    // The division drops one or two leftover indices at a mesh's end. Triangles that later prove
    // unreadable are still counted.
    for (const PreviewMesh& mesh : meshes) preview.source_triangles += mesh.indices.size() / 3;
    const std::uint64_t step = preview_step(preview.source_triangles);

    Vec3 min{}, max{};
    // Starting from reversed infinities lets the first finite point set both bounds. If there is
    // none, the centre below becomes NaN and the model is refused.
    min.fill(std::numeric_limits<float>::infinity());
    max.fill(-std::numeric_limits<float>::infinity());
    for (const PreviewMesh& mesh : meshes) {
        for (const Vec3& p : mesh.positions) {
            // One bad coordinate excludes the whole point, so a stray NaN or infinity cannot spoil
            // the bounds.
            if (!finite(p)) continue;
            for (int a = 0; a < 3; ++a) {
                min[a] = std::min(min[a], p[a]);
                max[a] = std::max(max[a], p[a]);
            }
        }
    }
    Vec3 centre{};
    float radius = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // Each bound is halved before adding, because the sum of two very large floats could
        // overflow to infinity.
        centre[a] = min[a] * 0.5f + max[a] * 0.5f;
        // One radius serves all axes, which keeps the proportions: a 4 x 2 x 2 box has radius 2
        // and ends up 2 x 1 x 1.
        radius = std::max(radius, max[a] * 0.5f - min[a] * 0.5f);
    }
    // Must precede the division by radius. A model collapsed to one point has radius 0 and fails;
    // a flat one passes as long as some axis has an extent.
    if (!finite(centre) || !std::isfinite(radius) || !(radius > 0.0f))
        return zuv_base::fail("The model has invalid or empty bounds");

    const auto fit = [&](const Vec3& p) {
        return Vec3{(p[0] - centre[0]) / radius, (p[1] - centre[1]) / radius,
                    (p[2] - centre[2]) / radius};
    };
    // The step runs over the model's triangles, not each mesh's: were each
    // mesh's first triangle taken, a model of many one-triangle meshes
    // would keep them all.
    std::uint64_t first = 0;  // the model's number of the mesh's first triangle
    std::uint64_t next = 0;   // the model's number of the next triangle taken
    for (const PreviewMesh& mesh : meshes) {
        const std::size_t count = mesh.positions.size();
        const std::uint64_t triangles = mesh.indices.size() / 3;
        // `next` is not reset between meshes. With step 3 and three meshes of two triangles,
        // numbers 0 and 3 are taken: the first of mesh one and the second of mesh two, none from
        // mesh three.
        for (; next < first + triangles; next += step) {
            // Cannot go below zero: the loop leaves a mesh only once `next` has reached the first
            // number of the following one.
            const std::uint64_t t = next - first;
            const std::uint32_t a = mesh.indices[3 * t];
            const std::uint32_t b = mesh.indices[3 * t + 1];
            const std::uint32_t c = mesh.indices[3 * t + 2];
            // A skipped triangle is not replaced by its neighbour, so the preview may hold fewer
            // than the step alone would give.
            if (a >= count || b >= count || c >= count) continue;
            const Vec3 &pa = mesh.positions[a], &pb = mesh.positions[b], &pc = mesh.positions[c];
            if (!finite(pa) || !finite(pb) || !finite(pc)) continue;
            preview.triangles.push_back(PreviewTriangle{mesh.colour, fit(pa), fit(pb), fit(pc)});
        }
        // Advances by all of the mesh's triangles, taken or not, to keep the numbering continuous.
        first += triangles;
    }
    // Keeps the promise that a returned preview has at least one triangle.
    if (preview.triangles.empty()) return zuv_base::fail("The model has no readable triangles");
    return preview;
}

}  // namespace zuv_preview
