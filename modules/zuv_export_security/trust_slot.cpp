#include "zuv_export_security/trust_slot.hpp"

#include <cstring>

extern "C" {
// Constant data, so that its bytes stand unchanged in the executable file
// and an export can find and rewrite them there; kept even though only a
// volatile read touches it.
__attribute__((used)) const unsigned char zuv_trust_slot[128] = "ZUV-TRUST-SLOT:1";
}

namespace zuv_export_security {

TrustSlot::~TrustSlot() {
    if (content_key) wipe(*content_key);
}

TrustSlot TrustSlot::read(std::span<const std::uint8_t, kTrustSlotSize> bytes) {
    for (std::size_t i = 0; i < kTrustMarkerSize; ++i) {
        if ((bytes[i] ^ detail::kMarkerMask) != detail::kMaskedMarker[i]) return {};
    }
    TrustSlot slot;
    const std::uint8_t mode = bytes[16];
    if (mode != Protection::Signed && mode != Protection::Encrypted) return slot;
    slot.mode = mode;
    std::memcpy(slot.public_key.data(), bytes.data() + 17, slot.public_key.size());
    if (mode == Protection::Encrypted) {
        slot.content_key.emplace();
        std::memcpy(slot.content_key->data(), bytes.data() + 49, slot.content_key->size());
    }
    return slot;
}

TrustSlot TrustSlot::own() {
    // The compiler knows the array's initial bytes; a volatile read keeps it
    // from answering with them instead of the bytes the file holds.
    const volatile unsigned char* source = zuv_trust_slot;
    std::array<std::uint8_t, kTrustSlotSize> copy{};
    for (std::size_t i = 0; i < kTrustSlotSize; ++i) copy[i] = source[i];
    TrustSlot slot = read(copy);
    wipe(copy);
    return slot;
}

}  // namespace zuv_export_security
