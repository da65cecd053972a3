// The game pack reader: every name an accepted pack holds can be read
// through the project resources it serves, and gives that file's bytes.

#include "zuv_resource/game_pack.hpp"
#include "check.hpp"
#include "zuv_resource/resources.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto table = zuv_resource::read_game_pack(zuv_fuzz::as_bytes(data, size));
    if (!table) {
        ZUV_FUZZ_CHECK(!table.error().text().empty());
        return 0;
    }
    auto resources = zuv_resource::ProjectResources::from_pack(*table);
    for (const auto& [name, bytes] : (*table)->files) {
        auto read = resources.read_bytes(name);
        ZUV_FUZZ_CHECK(read.has_value(), "`{}`: {}", name, read ? "" : read.error().text());
        ZUV_FUZZ_CHECK(*read == bytes, "`{}` gave another file's bytes", name);
    }
    return 0;
}
