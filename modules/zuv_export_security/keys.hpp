#pragma once
// The key material of protected exports and the publisher key's id and
// fingerprint, shared by the reader and the writer.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zuv_export_security {

using Bytes = std::vector<std::uint8_t>;
using PublicKey = std::array<std::uint8_t, 32>;   // an encoded Ed25519 point
using ContentKey = std::array<std::uint8_t, 32>;  // an XChaCha20-Poly1305 key
using KeyId = std::array<std::uint8_t, 8>;

// The first 8 bytes of the SHA-256 digest of the public key.
KeyId key_id(const PublicKey& public_key);

// The key id as eight two-digit lower-case hexadecimal pairs joined by "-"
// (23 characters), as shown to the user.
std::string key_fingerprint(const PublicKey& public_key);

// Overwrites secret bytes with zeros in a way the compiler keeps.
void wipe(std::span<std::uint8_t> secret);

// libsodium must be set up once before any of its functions run.
void ensure_sodium();

}  // namespace zuv_export_security
