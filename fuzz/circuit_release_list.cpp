// Fuzz target: a Circuit release list read from a byte buffer, which
// reaches every Circuit manifest record, the flattened release summary and
// the TOML-typed setting defaults.
#include <cstddef>
#include <cstdint>
#include <span>

#include "zuv_circuit/json_read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto list = zuv_circuit::read_json_bytes<zuv_circuit::ReleaseList>(
        std::as_bytes(std::span(data, size)));
    if (!list) (void)list.error().text();
    return 0;
}
