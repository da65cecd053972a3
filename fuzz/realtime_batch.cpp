// Frames from the realtime multiplayer service, as a peer or a hostile
// server could send them. Any bytes decode to events or stop at one error
// with a message, never reading past the frame; every rotation a frame can
// carry unpacks to a finite unit quaternion.

#include <cmath>
#include <cstring>
#include <variant>

#include "check.hpp"
#include "zuv_realtime/protocol.hpp"

namespace {

namespace protocol = zuv_realtime::RealtimeProtocol;

void check_rotation(const zuv_realtime::Quat& q) {
    float norm = 0.0f;
    for (float v : q) {
        ZUV_FUZZ_CHECK(std::isfinite(v));
        norm += v * v;
    }
    ZUV_FUZZ_CHECK(std::fabs(norm - 1.0f) < 1e-3f, "{}", norm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<zuv_realtime::RealtimeEvent> events;
    auto decoded = protocol::decode_batch(zuv_fuzz::as_bytes(data, size), events);
    if (!decoded) ZUV_FUZZ_CHECK(!decoded.error().empty());
    // Every message takes its kind byte at least.
    ZUV_FUZZ_CHECK(events.size() <= size, "{} events from {} bytes", events.size(), size);
    for (const auto& event : events) {
        if (const auto* moved = std::get_if<zuv_realtime::event::ObjectMoved>(&event)) {
            if (moved->transform.rotation) check_rotation(*moved->transform.rotation);
        }
    }
    if (size >= 4) {
        std::uint32_t packed = 0;
        std::memcpy(&packed, data, 4);
        check_rotation(protocol::unpack_rotation(packed));
    }
    return 0;
}
