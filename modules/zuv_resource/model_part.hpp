#pragma once
// The drawable parts a model import yields (editor thumbnails): one triangle
// list per part, in one model space, with one base colour and an optional
// base-colour texture.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zuv_resource/file_io.hpp"

namespace zuv_resource {

struct PartTexture {
    // A project resource path of an image the model refers to (not read).
    struct File {
        std::string path;
        bool operator==(const File&) const = default;
    };
    // An encoded image taken out of the model, not decoded; format "png" or "jpg".
    struct Embedded {
        Bytes bytes;
        std::string format;
        bool operator==(const Embedded&) const = default;
    };
    std::variant<File, Embedded> value;
    bool operator==(const PartTexture&) const = default;
};

struct ModelPart {
    std::string name;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;  // unit, one per position
    std::vector<std::array<float, 2>> uvs;      // (0, 0) top-left, v down
    std::vector<std::uint32_t> indices;         // three per triangle
    std::optional<PartTexture> texture;
    std::array<float, 4> color{};
};

}  // namespace zuv_resource
