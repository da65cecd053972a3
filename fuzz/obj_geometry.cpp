// The engine's own OBJ reader. An accepted mesh is three unshared vertices
// a kept triangle with the identity index list; its numbers are finite and
// every normal has unit length. A refusal is a sentence.

#include <cmath>

#include "check.hpp"
#include "zuv_resource/model_asset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto mesh = zuv_resource::parse_obj_geometry(zuv_fuzz::as_text(data, size));
    if (!mesh) {
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(mesh.error().text()), "{}", mesh.error().text());
        return 0;
    }
    ZUV_FUZZ_CHECK(!mesh->vertices.empty() && mesh->vertices.size() % 3 == 0);
    ZUV_FUZZ_CHECK(mesh->indices.size() == mesh->vertices.size());
    for (std::size_t i = 0; i < mesh->indices.size(); ++i) ZUV_FUZZ_CHECK(mesh->indices[i] == i);
    for (const auto& v : mesh->vertices) {
        for (float f : v.position) ZUV_FUZZ_CHECK(std::isfinite(f));
        for (float f : v.uv) ZUV_FUZZ_CHECK(std::isfinite(f));
        const double length =
            std::hypot(double{v.normal[0]}, double{v.normal[1]}, double{v.normal[2]});
        ZUV_FUZZ_CHECK(std::abs(length - 1.0) < 1e-3, "normal ({}, {}, {}) of length {}",
                       v.normal[0], v.normal[1], v.normal[2], length);
    }
    return 0;
}
