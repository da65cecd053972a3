#pragma once
// One value of a Diagram instance's trace, as PinValues keeps it.

#include <cstdint>

namespace zuv_diagram::exec {

// One value of the trace (PinValues): its bytes and the variant index of
// that value; 0xFF for none, 0xFE for a value kept beside the array.
// Sixteen bytes in all, so a thousand instances' slots take two thirds of
// the cache 16 bytes of value beside the index would: what fits in 12
// (numbers, vectors, objects) is kept inline, colours and larger beside.
struct alignas(8) TraceSlot {
    unsigned char bytes[12] = {};
    std::uint8_t index = 0xFF;
};

}  // namespace zuv_diagram::exec
