// The engine's small SPIR-V reader, over any words: it stays inside them,
// keeps the header's version, and the capabilities it collects start with
// the ones the capability scan finds. Bytes that are not whole words with
// the magic give no words; those that are give them in host order.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "check.hpp"
#include "zuv_graphics/spirv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto words = zuv_graphics::spirv_words_from_bytes(std::as_bytes(std::span(data, size)));
    if (!words.empty()) {
        ZUV_FUZZ_CHECK(words.size() * 4 == size && words[0] == zuv_graphics::kSpirvMagic);
    }
    // The words as they lie, whether or not they are a module.
    std::vector<std::uint32_t> words_as_they_lie(size / 4);
    if (!words_as_they_lie.empty())
        std::memcpy(words_as_they_lie.data(), data, words_as_they_lie.size() * 4);
    const std::vector<std::uint32_t>* both[] = {&words, &words_as_they_lie};
    for (const auto* module_words : both) {
        const zuv_graphics::SpirvModule module = zuv_graphics::read_spirv(*module_words);
        if (module_words->size() >= 5) ZUV_FUZZ_CHECK(module.version == (*module_words)[1]);
        const auto capabilities = zuv_graphics::spirv_capabilities(*module_words);
        ZUV_FUZZ_CHECK(
            capabilities.size() <= module.capabilities.size() &&
            std::equal(capabilities.begin(), capabilities.end(), module.capabilities.begin()));
        for (const auto& [id, variable] : module.globals) ZUV_FUZZ_CHECK(id == variable.id);
        for (const auto& entry : module.entry_points)
            ZUV_FUZZ_CHECK(entry.interface.size() < module_words->size());
    }
    return 0;
}
