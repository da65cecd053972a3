// The game data tables ("game.zdata"). Any text gives tables or one reading
// error with a message; accepted tables answer lookups of every dataset and
// constant they hold.

#include "check.hpp"
#include "zuv_gamedata/tables.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto tables = zuv_gamedata::GameData::parse(zuv_fuzz::as_text(data, size));
    if (!tables) {
        ZUV_FUZZ_CHECK(!tables.error().text().empty());
        return 0;
    }
    ZUV_FUZZ_CHECK(tables->version != 0, "a version of 0 reads as 1");
    for (const auto& dataset : tables->datasets)
        ZUV_FUZZ_CHECK(tables->find_dataset(dataset.id) != nullptr, "{}", dataset.id);
    for (const auto& constant : tables->constants)
        ZUV_FUZZ_CHECK(tables->find_constant(constant.id) != nullptr, "{}", constant.id);
    return 0;
}
