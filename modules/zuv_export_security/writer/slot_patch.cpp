/*
 * Finds the empty trust slots in a player image and writes a mode and keys into them in place. The
 * marker to search for is rebuilt at run time from its masked form, which a compile-time check
 * ties to the plain text.
 */
#include <algorithm>
#include <cstring>

#include "zuv_export_security/trust_slot.hpp"

namespace zuv_export_security {

namespace {

// Unmasks each byte and compares it with the text, for example 0xFF ^ 0xA5 = 0x5A, which is 'Z'. A
// change to the mask or the table alone stops the build.
constexpr bool masked_marker_reads_as_the_marker() {
    constexpr std::string_view marker = "ZUV-TRUST-SLOT:1";
    for (std::size_t i = 0; i < kTrustMarkerSize; ++i) {
        if ((detail::kMaskedMarker[i] ^ detail::kMarkerMask) !=
            static_cast<std::uint8_t>(marker[i]))
            return false;
    }
    return marker.size() == kTrustMarkerSize;
}
static_assert(masked_marker_reads_as_the_marker());

}  // namespace

zuv_base::Result<std::size_t> TrustSlot::patch(std::span<std::uint8_t> image,
                                               const TrustSlot& slot) {
    std::array<std::uint8_t, kTrustMarkerSize> marker{};
    for (std::size_t i = 0; i < kTrustMarkerSize; ++i)
        marker[i] = detail::kMaskedMarker[i] ^ detail::kMarkerMask;

    std::size_t count = 0;
    auto p = image.begin();
    while (static_cast<std::size_t>(image.end() - p) >= kTrustMarkerSize) {
        auto q = std::search(p, image.end(), marker.begin(), marker.end());
        if (q == image.end()) break;
        const std::size_t at = static_cast<std::size_t>(q - image.begin());
        // The size test must come first, because it keeps the zero scan inside the image.
        const bool empty = image.size() - at >= kTrustSlotSize &&
                           std::all_of(q + kTrustMarkerSize, q + kTrustSlotSize,
                                       [](std::uint8_t b) { return b == 0; });
        if (!empty) {
            // Skipping the whole marker misses nothing: 'Z' occurs only at its start, so no second
            // match can overlap it.
            p = q + kTrustMarkerSize;
            continue;
        }
        image[at + 16] = slot.mode;
        std::memcpy(image.data() + at + 17, slot.public_key.data(), slot.public_key.size());
        // Without a content key these 32 bytes keep the zeros the emptiness test found.
        if (slot.content_key) {
            std::memcpy(image.data() + at + 49, slot.content_key->data(), slot.content_key->size());
        }
        ++count;
        p = q + kTrustSlotSize;
    }
    if (count == 0) {
        return zuv_base::fail(
            "this game player has no empty trust slot (it's from an older Zuv, or already "
            "protected), so it can't run protected exports");
    }
    return count;
}

}  // namespace zuv_export_security
