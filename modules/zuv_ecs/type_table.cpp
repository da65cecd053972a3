/*
 * Draws fresh SipHash keys for a type table from std::random_device.
 */
#include "zuv_ecs/type_table.hpp"

#include <random>

namespace zuv_ecs {

SipKeys SipKeys::random() {
    std::random_device device;
    // One call yields 32 bits, so each key joins two.
    auto word = [&device] { return (std::uint64_t{device()} << 32) | std::uint64_t{device()}; };
    SipKeys keys;
    keys.k0 = word();
    keys.k1 = word();
    return keys;
}

}  // namespace zuv_ecs
