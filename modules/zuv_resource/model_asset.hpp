#pragma once
// Imported model folders: the ".zmodel" JSON manifest, its frame mesh files
// (raw triangle lists of 32-byte vertices) and textures, plus the engine's
// own reader of plain Wavefront OBJ text, which yields the same vertices.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_resource {

// One vertex as it lies in a frame mesh file and in the vertex buffer.
struct ModelVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};

    bool operator==(const ModelVertex&) const = default;
};
static_assert(sizeof(ModelVertex) == 32);

// The OBJ reader's output: three unshared vertices per kept triangle and the
// identity index list, so the same draw code serves OBJ and imported models.
struct ModelMesh {
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices;
};

struct ModelMaterial {
    std::array<float, 4> color{};
    std::optional<std::string> texture;
    bool blended = false;
    bool unlit = false;
    float cutoff = 0.0f;
    float roughness = 0.0f;
    float metallic = 0.0f;
    std::array<float, 3> emission{};
    bool double_sided = false;

    bool operator==(const ModelMaterial&) const = default;
};

struct ModelClip {
    std::string name;
    double fps = 0.0;
    std::size_t first = 0;
    std::size_t count = 0;

    bool operator==(const ModelClip&) const = default;
};

struct ModelAsset {
    std::vector<ModelMaterial> materials;
    // Per frame, per material slot: the frame mesh file, or none when the
    // slot has no triangles in that pose.
    std::vector<std::vector<std::optional<std::string>>> frames;
    std::vector<ModelClip> clips;
    std::array<std::array<float, 3>, 2> bounds{};  // minimum, maximum
    std::vector<std::string> warnings;
    std::optional<std::size_t> rest;

    bool operator==(const ModelAsset&) const = default;

    // Reads and checks the manifest at a project-relative path.
    static zuv_base::Result<ModelAsset> read(const ProjectResources& resources,
                                             std::string_view path);
    // Parses and checks manifest text (the part of `read` after the file).
    static zuv_base::Result<ModelAsset> parse(std::string_view text);
    // Reads one frame mesh file named by the manifest at `manifest_path`.
    static zuv_base::Result<std::vector<ModelVertex>> load_geometry(
        const ProjectResources& resources, std::string_view manifest_path,
        std::string_view file_name);
};

// The name resolved against the folder of `base`: the text of `base` up to
// its last '/', then '/', then the name; the name alone when `base` has no
// '/'. Only '/' separates.
std::string join_model_path(std::string_view base, std::string_view name);

zuv_base::Result<ModelMesh> parse_obj_geometry(std::string_view text);

// Reads an OBJ file by native path ("reading {}") and parses it ("loading {}").
zuv_base::Result<ModelMesh> load_obj_model_file(const std::filesystem::path& path);

}  // namespace zuv_resource
