#include <sodium.h>

#include <cstring>
#include <limits>

#include "zuv_export_security/seal.hpp"

namespace zuv_export_security {
namespace {

std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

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

std::expected<Bytes, SealError> open_seal(std::span<const std::uint8_t> file,
                                          const PublicKey& public_key, std::uint8_t slot_mode,
                                          const std::optional<ContentKey>& content_key) {
    using Kind = SealError::Kind;
    auto fail = [](Kind kind) { return std::unexpected(SealError::of(kind)); };
    ensure_sodium();

    if (file.size() < kSealMagic.size() ||
        std::memcmp(file.data(), kSealMagic.data(), kSealMagic.size()) != 0) {
        return fail(Kind::NotSealed);
    }
    if (file.size() < kSealFixedSize) return fail(Kind::Damaged);
    auto version = static_cast<std::uint16_t>(read_le(file, 8, 2));
    if (version != kSealVersion) return std::unexpected(SealError::unsupported_version(version));
    const std::uint8_t mode = file[10];
    if (mode != Protection::Signed && mode != Protection::Encrypted) return fail(Kind::Damaged);

    const std::size_t size = file.size();
    const std::uint64_t metadata_length = read_le(file, 44, 4);
    if (56 + metadata_length > size) return fail(Kind::Damaged);
    const std::size_t payload_at = 56 + metadata_length;
    const std::uint64_t payload_length = read_le(file, 48 + metadata_length, 8);
    if (payload_length > std::numeric_limits<std::uint64_t>::max() - payload_at - 64)
        return fail(Kind::Damaged);
    if (size != payload_at + payload_length + 64) return fail(Kind::Damaged);
    const std::size_t signed_length = payload_at + payload_length;

    if (mode != slot_mode) {
        return std::unexpected(
            SealError::wrong_mode(Protection::from_byte(slot_mode), Protection::from_byte(mode)));
    }
    KeyId id = key_id(public_key);
    if (std::memcmp(file.data() + 12, id.data(), id.size()) != 0) return fail(Kind::WrongPublisher);
    if (!decodes_as_point(public_key)) return fail(Kind::WrongPublisher);
    // libsodium's verification is the strict one: a non-canonical S, or R or
    // the key of small order, fails.
    if (crypto_sign_verify_detached(file.data() + signed_length, file.data(), signed_length,
                                    public_key.data()) != 0) {
        return fail(Kind::BadSignature);
    }

    auto payload = file.subspan(payload_at, payload_length);
    if (mode == Protection::Signed) return Bytes(payload.begin(), payload.end());

    if (!content_key || payload.size() < kTagSize) return fail(Kind::CannotDecrypt);
    ContentKey key = *content_key;
    Bytes plain(payload.size() - kTagSize);
    unsigned long long plain_length = 0;
    int refused = crypto_aead_xchacha20poly1305_ietf_decrypt(
        plain.data(), &plain_length, nullptr, payload.data(), payload.size(), file.data(),
        payload_at, file.data() + 20, key.data());
    wipe(key);
    if (refused != 0) return fail(Kind::CannotDecrypt);
    plain.resize(plain_length);
    return plain;
}

}  // namespace zuv_export_security
