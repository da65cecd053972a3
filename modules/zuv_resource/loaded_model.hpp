#pragma once
// A model file (imported manifest or OBJ) as one block of drawable geometry:
// one vertex list and one index list for the whole model, and per frame the
// index ranges to draw with each material slot. No GPU work happens here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zuv_resource/model_asset.hpp"

namespace zuv_resource {

struct MeshPart {
    std::size_t slot = 0;     // material slot; 0 for OBJ
    std::uint32_t first = 0;  // first entry in `indices`
    std::uint32_t count = 0;  // entries drawn, a multiple of 3

    bool operator==(const MeshPart&) const = default;
};

struct LoadedModel {
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::vector<MeshPart>> frames;
    std::optional<ModelAsset> asset;  // present for a ".zmodel" file
};

// Whether the path names an imported model manifest: its last component
// (split at '/' and '\') has the extension "zmodel" in any ASCII case.
bool is_model_manifest_path(std::string_view path);

// Reads everything afresh on each call; a frame mesh file that several slots
// or frames name is read and stored once.
zuv_base::Result<LoadedModel> load_model_asset(const ProjectResources& resources,
                                               std::string_view path);

}  // namespace zuv_resource
