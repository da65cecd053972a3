#pragma once
// The key material of protected exports and the publisher key's id and
// fingerprint, shared by the reader and the writer.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

// Whether every byte of `text` is a digit of the standard base64 alphabet or
// its padding. libsodium's decoder takes any byte past ASCII for some digit,
// so a damaged text would decode to other bytes: every base64 text the engine
// reads passes this before it is decoded.
constexpr bool is_base64_alphabet(std::string_view text) {
    for (const char c : text) {
        const bool digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
        if (!digit) return false;
    }
    return true;
}

enum class SignatureCheck : std::uint8_t {
    Valid,
    NotAPoint,  // the key's bytes are no point encoding on the curve
    Refused,    // the signature does not verify
};

// Ed25519 verification in its strict form, the one every signature of the
// engine goes through: the key must decode to a curve point, the
// signature's scalar must be canonical (below the group order), and a key
// or signature point of small order is refused, so no signature verifies
// for more than one message under a crafted key.
SignatureCheck verify_ed25519_strict(std::span<const std::uint8_t, 64> signature,
                                     std::span<const std::uint8_t> message,
                                     const PublicKey& public_key);

}  // namespace zuv_export_security
