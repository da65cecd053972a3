// A project's material shader (SPIR-V). An accepted one comes back as a
// module in host order that the same checks accept again, unchanged: the
// re-emission is a fixed point. A refusal is a sentence.

#include <cstddef>
#include <cstring>
#include <vector>

#include "check.hpp"
#include "zuv_graphics/material.hpp"
#include "zuv_graphics/spirv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    auto words = zuv_graphics::prepare_material_spirv(bytes);
    if (!words) {
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(words.error().text()), "{}", words.error().text());
        return 0;
    }
    ZUV_FUZZ_CHECK(words->size() >= 5 && (*words)[0] == zuv_graphics::kSpirvMagic);
    std::vector<std::byte> file(words->size() * 4);
    std::memcpy(file.data(), words->data(), file.size());
    auto again = zuv_graphics::prepare_material_spirv(file);
    ZUV_FUZZ_CHECK(again.has_value(), "{}", again ? "" : again.error().text());
    ZUV_FUZZ_CHECK(*again == *words);
    return 0;
}
