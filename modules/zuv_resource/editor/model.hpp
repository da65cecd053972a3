#pragma once
// Model import for thumbnails: glTF 2.0 (".gltf", ".glb") and Wavefront OBJ
// with its MTL libraries, flattened into ModelPart lists. The importer never
// opens files: the further files a model names come through `read_file`.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_resource/model_part.hpp"

namespace zuv_resource {

using ReadFile = std::function<zuv_base::Result<Bytes>(std::string_view path)>;

// The most bytes of positions, normals, texture coordinates, indices and
// embedded textures a glTF model's parts may hold together. Its nodes and
// primitives name their meshes' data by index, so a file of a few
// kilobytes can name one buffer ten thousand times over.
inline constexpr std::uint64_t kModelPartsByteLimit = std::uint64_t{256} << 20;  // 256 MiB
// The most nodes the walk of a glTF model's scenes may visit, counting a
// node each time it is reached. A node has one parent, but a scene may name
// it any number of times and its children are walked again each time, so a
// few kilobytes without a mesh can ask for millions of visits. A model
// whose scenes name each root once visits each node once, and the limit
// stands far above the nodes of any real one.
inline constexpr std::uint64_t kModelNodeVisitLimit = 1'000'000;
// The most mesh primitives that walk may look at, counting a mesh's each
// time a node names it: one that makes no part costs no bytes.
inline constexpr std::uint64_t kModelPrimitiveVisitLimit = 1'000'000;
// The most parts that walk may make. Within the visit limits a scene can
// still name a node of a thousand small meshes a thousand times, and each
// part costs its user (the thumbnail, drawn every frame) more than its
// bytes; no real model comes near it.
inline constexpr std::uint64_t kModelPartLimit = 100'000;

// `path` is the model's project resource path: it picks the format by its
// suffix, anchors relative references and is quoted in messages.
zuv_base::Result<std::vector<ModelPart>> import_model(std::string_view path,
                                                      std::span<const std::uint8_t> bytes,
                                                      const ReadFile& read_file);

// Tolerant base64 (both alphabets; '=', spaces and line breaks skipped).
zuv_base::Result<Bytes> decode_base64(std::string_view text);

// %XX escapes decoded; the result read as UTF-8 with bad sequences replaced.
std::string percent_decode(std::string_view text);

// Area-weighted vertex normals; a vertex no triangle lends a direction gets
// (0, 1, 0). Triangles naming a vertex that does not exist are passed over.
std::vector<std::array<float, 3>> compute_smooth_normals(
    std::span<const std::array<float, 3>> positions, std::span<const std::uint32_t> indices);

}  // namespace zuv_resource
