#pragma once
// The trust slot: 128 bytes of constant data inside the player program that
// an export rewrites in the player's copy.
//
//   0   16  marker "ZUV-TRUST-SLOT:1"
//   16  1   mode: 1 Signed, 2 Encrypted; any other byte means Standard
//   17  32  the publisher's Ed25519 public key
//   49  32  the content key in mode 2, else zeros
//   81  47  zeros
//
// An empty slot is the marker and 112 zero bytes. The player is built with
// exactly one, the array `zuv_trust_slot`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "zuv_base/error.hpp"
#include "zuv_export_security/keys.hpp"
#include "zuv_export_security/protection.hpp"

extern "C" {
// The program's own slot. Only its bytes in the executable file count: read
// it through TrustSlot::own(), never directly.
extern const unsigned char zuv_trust_slot[128];
}

namespace zuv_export_security {

inline constexpr std::size_t kTrustSlotSize = 128;
inline constexpr std::size_t kTrustMarkerSize = 16;

// A slot's content. Its copy of the content key is wiped when it goes.
struct TrustSlot {
    std::uint8_t mode = 0;
    PublicKey public_key{};
    std::optional<ContentKey> content_key;

    TrustSlot() = default;
    TrustSlot(std::uint8_t mode, const PublicKey& public_key,
              const std::optional<ContentKey>& content_key)
        : mode(mode), public_key(public_key), content_key(content_key) {}
    TrustSlot(const TrustSlot&) = default;
    TrustSlot& operator=(const TrustSlot&) = default;
    ~TrustSlot();

    Protection protection() const { return Protection::from_byte(mode); }

    // The reading rule: a slot whose marker does not match, or whose mode is
    // neither 1 nor 2, is a standard player's and carries no key; mode 1
    // has a public key only, mode 2 a content key as well.
    static TrustSlot read(std::span<const std::uint8_t, kTrustSlotSize> bytes);

    // This program's slot, copied byte by byte from its image so that a
    // patched file is seen as patched.
    static TrustSlot own();

    // Writes `slot` into every empty slot of a player image and returns how
    // many it wrote; a marker with fewer than 128 bytes left after it, or
    // any non-zero byte among the 112, is not an empty slot. Fails when none
    // was written. Defined in zuv_export_security_writer: a player never
    // links it.
    static zuv_base::Result<std::size_t> patch(std::span<std::uint8_t> image,
                                               const TrustSlot& slot);
};

namespace detail {
// The marker with each byte XOR-ed with kMarkerMask. A player image holds
// the plain marker inside its slot only, so the export's search finds
// exactly that one.
inline constexpr std::uint8_t kMarkerMask = 0xA5;
inline constexpr std::array<std::uint8_t, kTrustMarkerSize> kMaskedMarker = {
    0xFF, 0xF0, 0xF3, 0x88, 0xF1, 0xF7, 0xF0, 0xF6, 0xF1, 0x88, 0xF6, 0xE9, 0xEA, 0xF1, 0x9F, 0x94};
}  // namespace detail

}  // namespace zuv_export_security
