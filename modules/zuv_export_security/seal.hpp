#pragma once
// The sealed game file "game.zuvseal" and its reader. Little-endian:
//
//   0   8  "ZUVSEAL1"
//   8   2  u16 version, 1
//   10  1  u8 mode: 1 Signed, 2 Encrypted
//   11  1  reserved, 0
//   12  8  publisher key id (keys.hpp)
//   20  24 nonce: random in mode 2, zeros in mode 1
//   44  4  u32 M, then M bytes of metadata (UTF-8, not interpreted)
//   48+M 8 u64 L, then L bytes of payload: the game pack (mode 1), or its
//          XChaCha20-Poly1305 ciphertext and 16-byte tag with bytes
//          [0, 56 + M) as associated data (mode 2)
//   56+M+L 64  Ed25519 signature over every byte before it
//
// The file is exactly 120 + M + L bytes long.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zuv_export_security/keys.hpp"
#include "zuv_export_security/protection.hpp"

namespace zuv_export_security {

inline constexpr std::string_view kSealMagic = "ZUVSEAL1";
inline constexpr std::uint16_t kSealVersion = 1;
inline constexpr std::size_t kSealFixedSize = 120;  // every byte but metadata and payload
inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kTagSize = 16;

// The payload of a sealed file opened with the trust slot's public key, mode
// byte and (in mode 2) content key, after every check in the order that
// decides which error a bad file gets: the magic, the size, the version, the
// mode, the lengths, the slot's mode, the publisher, the signature, and in
// mode 2 the decryption.
std::expected<Bytes, SealError> open_seal(std::span<const std::uint8_t> file,
                                          const PublicKey& public_key, std::uint8_t slot_mode,
                                          const std::optional<ContentKey>& content_key);

}  // namespace zuv_export_security
