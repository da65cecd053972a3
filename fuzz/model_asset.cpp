// The imported model's manifest (".zmodel"). An accepted one names at least
// one frame mesh, gives every frame one slot per material, has finite,
// ordered bounds, clips within its frames and only plain file names; a
// refusal is a sentence.

#include <cmath>
#include <string_view>

#include "check.hpp"
#include "zuv_resource/model_asset.hpp"

namespace {

bool plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos &&
           !(name.size() >= 2 && name[1] == ':');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto asset = zuv_resource::ModelAsset::parse(zuv_fuzz::as_text(data, size));
    if (!asset) {
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(asset.error().text()), "{}", asset.error().text());
        return 0;
    }
    ZUV_FUZZ_CHECK(!asset->materials.empty());
    bool any_mesh = false;
    for (const auto& frame : asset->frames) {
        ZUV_FUZZ_CHECK(frame.size() == asset->materials.size(), "{} slots, {} materials",
                       frame.size(), asset->materials.size());
        for (const auto& slot : frame) {
            if (!slot) continue;
            any_mesh = true;
            ZUV_FUZZ_CHECK(plain_name(*slot), "{}", *slot);
        }
    }
    ZUV_FUZZ_CHECK(any_mesh);
    for (const auto& material : asset->materials) {
        if (material.texture)
            ZUV_FUZZ_CHECK(plain_name(*material.texture), "{}", *material.texture);
    }
    for (int axis = 0; axis < 3; ++axis) {
        const float low = asset->bounds[0][axis];
        const float high = asset->bounds[1][axis];
        ZUV_FUZZ_CHECK(std::isfinite(low) && std::isfinite(high) && low <= high, "{} .. {}", low,
                       high);
    }
    for (const auto& clip : asset->clips) {
        ZUV_FUZZ_CHECK(clip.count >= 1 && clip.fps > 0.0 && std::isfinite(clip.fps));
        ZUV_FUZZ_CHECK(
            clip.first < asset->frames.size() && clip.count <= asset->frames.size() - clip.first,
            "frames {} + {} of {}", clip.first, clip.count, asset->frames.size());
    }
    return 0;
}
