// A frame mesh file of an imported model, read through the project's
// resources beside its manifest. An accepted one is whole triangles of
// 32-byte vertices, every number finite; a refusal is a sentence naming
// the file.

#include <cmath>
#include <memory>

#include "check.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_resource/resources.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto files = std::make_shared<zuv_resource::PackedFiles>();
    files->files["models/crate/frame0.mesh"] = zuv_resource::Bytes(data, data + size);
    const auto resources = zuv_resource::ProjectResources::from_pack(files);
    auto vertices = zuv_resource::ModelAsset::load_geometry(resources, "models/crate/crate.zmodel",
                                                            "frame0.mesh");
    if (!vertices) {
        const std::string text = vertices.error().text();
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(text), "{}", text);
        ZUV_FUZZ_CHECK(text.find("frame0.mesh") != std::string::npos, "{}", text);
        return 0;
    }
    ZUV_FUZZ_CHECK(!vertices->empty() && vertices->size() % 3 == 0, "{} vertices",
                   vertices->size());
    ZUV_FUZZ_CHECK(vertices->size() * 32 == size, "{} vertices of {} bytes", vertices->size(),
                   size);
    for (const auto& v : *vertices) {
        for (float f : v.position) ZUV_FUZZ_CHECK(std::isfinite(f));
        for (float f : v.normal) ZUV_FUZZ_CHECK(std::isfinite(f));
        for (float f : v.uv) ZUV_FUZZ_CHECK(std::isfinite(f));
    }
    return 0;
}
