/*
 * Turns a model path into one vertex list, one index list and the ranges each frame draws.
 * load_model_asset picks the route by extension: a manifest goes through ModelAsset, which checks
 * it and decodes its mesh files, while an OBJ is parsed from text into a single frame. Both routes
 * fill the same LoadedModel, so a caller draws either kind alike, and only a manifest model
 * carries an asset. Any failure returns an error and no partial model.
 */
#include "zuv_resource/loaded_model.hpp"

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "zuv_resource/text.hpp"

namespace zuv_resource {

using zuv_base::Result;

namespace {

// Indices and ranges are 32-bit, so sizes are compared with this before they are narrowed.
constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

Result<LoadedModel> load_manifest_model(const ProjectResources& resources, std::string_view path) {
    auto asset = ModelAsset::read(resources, path);
    if (!asset) return std::unexpected(std::move(asset.error()));
    LoadedModel model;
    // Mesh file name to its first index and index count. A name met again reuses its range instead
    // of being loaded a second time.
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>, std::less<>> ranges;
    for (const auto& frame : asset->frames) {
        std::vector<MeshPart> parts;
        for (std::size_t slot = 0; slot < frame.size(); ++slot) {
            // An empty slot adds no part, so a part's place in the list is not its slot. That is
            // why the slot number is stored in the part.
            if (!frame[slot]) continue;
            const std::string& name = *frame[slot];
            auto found = ranges.find(name);
            if (found == ranges.end()) {
                auto vertices = ModelAsset::load_geometry(resources, path, name);
                if (!vertices) return std::unexpected(std::move(vertices.error()));
                std::uint64_t base = model.vertices.size();
                std::uint64_t n = vertices->size();
                // Each size is bounded first, so the 64-bit sum below cannot wrap.
                if (base > kU32Max || n > kU32Max)
                    return zuv_base::fail("number too large to fit in target type");
                if (base + n > kU32Max) return zuv_base::fail("imported mesh exceeds index limits");
                model.vertices.insert(model.vertices.end(), vertices->begin(), vertices->end());
                // Every vertex gets one index equal to its own position. With 6 vertices present,
                // a file of 3 adds indices 6, 7 and 8, so `base` is also the file's first entry in
                // the index list.
                for (std::uint64_t i = 0; i < n; ++i)
                    model.indices.push_back(static_cast<std::uint32_t>(base + i));
                found = ranges
                            .emplace(name, std::pair{static_cast<std::uint32_t>(base),
                                                     static_cast<std::uint32_t>(n)})
                            .first;
            }
            parts.push_back(MeshPart{slot, found->second.first, found->second.second});
        }
        // Pushed even when the frame has no parts, so that frame numbers still agree with the
        // manifest's frames and clips.
        model.frames.push_back(std::move(parts));
    }
    if (model.vertices.empty()) return zuv_base::fail("imported model has no geometry");
    // Moved only after the loop, which reads the frames and holds references to names inside the
    // asset.
    model.asset = std::move(*asset);
    return model;
}

Result<LoadedModel> load_obj_model(const ProjectResources& resources, std::string_view path) {
    auto text = resources.read_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    auto mesh = parse_obj_geometry(*text);
    if (!mesh) return std::unexpected(std::move(mesh.error()).with_context("loading {}", path));
    if (mesh->indices.size() > kU32Max)
        return zuv_base::fail("number too large to fit in target type");
    auto count = static_cast<std::uint32_t>(mesh->indices.size());
    if (count == 0) return zuv_base::fail("imported model has no geometry");
    LoadedModel model;
    model.vertices = std::move(mesh->vertices);
    model.indices = std::move(mesh->indices);
    // One frame with one part in slot 0 that draws everything. The asset stays empty, as there is
    // no manifest.
    model.frames.push_back({MeshPart{0, 0, count}});
    return model;
}

// The extension of the path's last part without its dot; none for a part
// without one or a dot file ("a/.zmodel").
std::optional<std::string_view> model_extension(std::string_view path) {
    // Only the last part is searched, so the dot in "v1.2/rock" does not count as an extension.
    std::size_t cut = path.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (last == "..") return std::nullopt;
    std::size_t dot = last.rfind('.');
    // A trailing dot gives an empty extension, not none: "rock." is refused by load_model_asset,
    // while "rock" is read as OBJ.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return last.substr(dot + 1);
}

}  // namespace

bool is_model_manifest_path(std::string_view path) {
    const auto extension = model_extension(path);
    return extension && ascii_iequal(*extension, "zmodel");
}

// A path without an extension is tried as OBJ. The extension alone decides; the content is not
// examined first.
Result<LoadedModel> load_model_asset(const ProjectResources& resources, std::string_view path) {
    if (is_model_manifest_path(path)) return load_manifest_model(resources, path);
    // Any other model file (a glTF one, say) would be misread as OBJ and
    // fail with a message about OBJ faces.
    if (const auto extension = model_extension(path); extension && !ascii_iequal(*extension, "obj"))
        return zuv_base::fail(
            "loading {}: the player reads only .zmodel and .obj models; glTF files are imported "
            "by the editor",
            path);
    return load_obj_model(resources, path);
}

}  // namespace zuv_resource
