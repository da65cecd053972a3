#pragma once
// What the asset browser's tiles and the preview panel draw of image and
// model assets: decoded images within the input limits, SVG files drawn
// into bitmaps, and models thinned to a small list of coloured triangles
// in the cube from -1 to 1. Each call reads what it needs, runs on the
// caller's thread and keeps nothing between calls; callers cache.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_preview {

// The largest image file a thumbnail reads.
inline constexpr std::uint64_t kImageInputLimit = 67'108'864;  // 64 MiB
// The longest side of an SVG's bitmap.
inline constexpr double kSvgSideLimit = 2048.0;
// The most triangles a model preview keeps.
inline constexpr std::uint64_t kPreviewTriangles = 24000;

struct PreviewTriangle {
    std::array<float, 4> colour{};  // the mesh's material colour, RGBA
    std::array<float, 3> corner_a{};
    std::array<float, 3> corner_b{};
    std::array<float, 3> corner_c{};
};

// A model fitted into [-1, 1] on every axis: its bounding box's centre at
// the origin, its largest half-extent 1, its own axes kept.
struct ModelPreview {
    std::vector<PreviewTriangle> triangles;  // never empty
    std::uint64_t source_triangles = 0;      // before thinning
};

// One mesh of a model as the preview reads it, before thinning.
struct PreviewMesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::uint32_t> indices;  // three a triangle
    std::array<float, 4> colour{};       // RGBA
};

// A file's first bytes, at most `limit`, and whether it is longer.
struct LimitedRead {
    zuv_resource::Bytes bytes;
    bool truncated = false;
};

// The path's last component's extension with its ASCII letters lowered;
// empty without one (no dot, a leading dot only, a final dot, "..",
// invalid UTF-8).
std::string file_extension_lower(std::string_view path);

// Reads at most limit + 1 bytes of a project file, so a huge one is
// never read whole.
zuv_base::Result<LimitedRead> read_resource_limited(const zuv_resource::ProjectResources& resources,
                                                    std::string_view path, std::uint64_t limit);

// The bytes of an image file of the project, refused past 64 MiB.
zuv_base::Result<zuv_resource::Bytes> read_image_file(
    const zuv_resource::ProjectResources& resources, std::string_view path);

// An image file of the project, refused past 64 MiB, decoded as
// svg_thumbnail does by its extension.
zuv_base::Result<zuv_resource::Image> image_thumbnail(
    const zuv_resource::ProjectResources& resources, std::string_view path);

// "svg" draws the bytes as SVG (images it references by path are never
// loaded) at most 2048 pixels on its longest side, never enlarged, with
// straight alpha; any other extension decodes them with the image decoder,
// whose guess from the content beats the extension.
zuv_base::Result<zuv_resource::Image> svg_thumbnail(std::span<const std::uint8_t> bytes,
                                                    std::string_view extension);

// An imported model folder's manifest (its rest frame, else its first
// frame with geometry) or a glTF, GLB or OBJ file, made a preview by
// thin_preview_meshes.
zuv_base::Result<ModelPreview> model_thumbnail(const zuv_resource::ProjectResources& resources,
                                               std::string_view path);

// The meshes fitted into the unit cube and thinned to at most 24000
// triangles however many meshes hold them: every n-th triangle of the
// model, n = ceil(total / 24000), counted across the meshes in order. A
// triangle naming a missing vertex or a position that is not finite is
// passed over.
zuv_base::Result<ModelPreview> thin_preview_meshes(std::span<const PreviewMesh> meshes);

// Thins a preview gathered from several previews (a Fab's models) by the
// same rule: every n-th of its triangles, n = ceil(count / 24000), so that
// many models draw as quickly as one.
void thin_gathered_preview(ModelPreview& preview);

}  // namespace zuv_preview
