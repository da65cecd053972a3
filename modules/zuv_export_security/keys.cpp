#include "zuv_export_security/keys.hpp"

#include <sodium.h>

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
