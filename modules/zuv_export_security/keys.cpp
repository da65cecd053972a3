#include "zuv_export_security/keys.hpp"

#include <sodium.h>

#include <array>
#include <cstring>

#include <fmt/format.h>

#include "zuv_base/fatal.hpp"

namespace zuv_export_security {

void ensure_sodium() {
    if (sodium_init() < 0) throw zuv_base::Fatal("the cryptography library failed to start");
}

void wipe(std::span<std::uint8_t> secret) {
    sodium_memzero(secret.data(), secret.size());
}

namespace {

// Whether the 32 bytes are a point encoding as Ed25519 decodes it: y below
// the field prime and an x for it on the curve. Small-order points decode;
// the signature check refuses those.
bool decodes_as_point(const PublicKey& key) {
    // y ≥ 2^255 - 19 is the only non-canonical form: 0x7f..ff with a low byte of 0xed or more.
    bool top_all_ones = (key[31] & 0x7f) == 0x7f;
    for (std::size_t i = 1; i < 31 && top_all_ones; ++i) top_all_ones = key[i] == 0xff;
    if (top_all_ones && key[0] >= 0xed) return false;
    // Adding the base point succeeds exactly when both operands decode onto the curve.
    std::array<std::uint8_t, 32> base{};
    base.fill(0x66);
    base[0] = 0x58;
    std::array<std::uint8_t, 32> sum{};
    return crypto_core_ed25519_add(sum.data(), key.data(), base.data()) == 0;
}

}  // namespace

SignatureCheck verify_ed25519_strict(std::span<const std::uint8_t, 64> signature,
                                     std::span<const std::uint8_t> message,
                                     const PublicKey& public_key) {
    ensure_sodium();
    if (!decodes_as_point(public_key)) return SignatureCheck::NotAPoint;
    // libsodium's verification is the strict one: a non-canonical S, or R or
    // the key of small order, fails.
    if (crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                    public_key.data()) != 0) {
        return SignatureCheck::Refused;
    }
    return SignatureCheck::Valid;
}

KeyId key_id(const PublicKey& public_key) {
    ensure_sodium();
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), public_key.data(), public_key.size());
    KeyId id{};
    std::memcpy(id.data(), digest.data(), id.size());
    return id;
}

std::string key_fingerprint(const PublicKey& public_key) {
    KeyId id = key_id(public_key);
    std::string text;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i > 0) text += '-';
        text += fmt::format("{:02x}", id[i]);
    }
    return text;
}

}  // namespace zuv_export_security
