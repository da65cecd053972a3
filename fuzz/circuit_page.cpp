// Fuzz target: a Circuit listing page read from a byte buffer. Any input
// must give a Page or one reading error, within the nesting budget and
// without touching memory it does not own.
#include <cstddef>
#include <cstdint>
#include <span>

#include "zuv_circuit/json_read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto page =
        zuv_circuit::read_json_bytes<zuv_circuit::Page>(std::as_bytes(std::span(data, size)));
    if (!page) (void)page.error().text();
    return 0;
}
