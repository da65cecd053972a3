// Model import (glTF, GLB, OBJ with its MTL libraries and buffers). The input
// is a game pack: its file "model.gltf", "model.glb" or "model.obj" is the
// model, every other file a side file the model may name. Every part of an
// accepted model holds whole triangles whose indices name its positions, and
// one normal and one texture coordinate per position.

#include "check.hpp"
#include "zuv_resource/editor/model.hpp"
#include "zuv_resource/game_pack.hpp"
#include "zuv_resource/resources.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto table = zuv_resource::read_game_pack(zuv_fuzz::as_bytes(data, size));
    if (!table) return 0;
    const char* model = nullptr;
    for (const char* name : {"model.gltf", "model.glb", "model.obj"}) {
        if ((*table)->files.contains(name)) {
            model = name;
            break;
        }
    }
    if (!model) return 0;
    auto resources = zuv_resource::ProjectResources::from_pack(*table);
    auto parts = resources.import_model(model);
    if (!parts) {
        ZUV_FUZZ_CHECK(!parts.error().text().empty());
        return 0;
    }
    ZUV_FUZZ_CHECK(!parts->empty());
    for (const auto& part : *parts) {
        const std::size_t n = part.positions.size();
        ZUV_FUZZ_CHECK(!part.indices.empty() && part.indices.size() % 3 == 0, "{}: {} indices",
                       part.name, part.indices.size());
        for (std::uint32_t index : part.indices) {
            ZUV_FUZZ_CHECK(index < n, "{}: index {} of {} positions", part.name, index, n);
        }
        ZUV_FUZZ_CHECK(part.normals.size() == n, "{}: {} normals, {} positions", part.name,
                       part.normals.size(), n);
        ZUV_FUZZ_CHECK(part.uvs.size() == n, "{}: {} uvs, {} positions", part.name, part.uvs.size(),
                       n);
    }
    return 0;
}
