/*
 * Opens a sealed game file in steps that lean on each other: the size check makes the fixed header
 * readable, the length checks make the later slices valid, and the payload is copied or decrypted
 * only once the signature holds. The first failing step decides the error.
 */
#include <sodium.h>

#include <cstring>
#include <limits>

#include "zuv_export_security/seal.hpp"

namespace zuv_export_security {
namespace {

// The caller must keep at + size within the bytes and size at 8 or less. The bytes 01 02 give
// 0x0201, which is 513. Each byte is widened before the shift, as shifting an int that far would
// be undefined.
std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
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
    // From here on the fixed header fields can be read without further checks.
    if (file.size() < kSealFixedSize) return fail(Kind::Damaged);
    auto version = static_cast<std::uint16_t>(read_le(file, 8, 2));
    if (version != kSealVersion) return std::unexpected(SealError::unsupported_version(version));
    const std::uint8_t mode = file[10];
    if (mode != Protection::Signed && mode != Protection::Encrypted) return fail(Kind::Damaged);

    const std::size_t size = file.size();
    const std::uint64_t metadata_length = read_le(file, 44, 4);
    // The metadata length has 32 bits, so this sum can't wrap in 64. Passing also puts the eight
    // bytes of the payload length inside the file.
    if (56 + metadata_length > size) return fail(Kind::Damaged);
    const std::size_t payload_at = 56 + metadata_length;
    const std::uint64_t payload_length = read_le(file, 48 + metadata_length, 8);
    // A huge payload length could wrap the sum below round to the real size, so it is compared by
    // subtraction first.
    if (payload_length > std::numeric_limits<std::uint64_t>::max() - payload_at - 64)
        return fail(Kind::Damaged);
    // With 10 bytes of metadata and 100 of payload, the payload starts at 66, the signature at
    // 166, and the file must be exactly 230 bytes; extra bytes at the end are refused too.
    if (size != payload_at + payload_length + 64) return fail(Kind::Damaged);
    const std::size_t signed_length = payload_at + payload_length;

    if (mode != slot_mode) {
        return std::unexpected(
            SealError::wrong_mode(Protection::from_byte(slot_mode), Protection::from_byte(mode)));
    }
    // Comparing the id first lets another publisher's file be told apart from a changed one.
    KeyId id = key_id(public_key);
    if (std::memcmp(file.data() + 12, id.data(), id.size()) != 0) return fail(Kind::WrongPublisher);
    switch (verify_ed25519_strict(file.subspan(signed_length).first<64>(),
                                  file.first(signed_length), public_key)) {
        case SignatureCheck::NotAPoint:
            return fail(Kind::WrongPublisher);
        case SignatureCheck::Refused:
            return fail(Kind::BadSignature);
        case SignatureCheck::Valid:
            break;
    }

    auto payload = file.subspan(payload_at, payload_length);
    if (mode == Protection::Signed) return Bytes(payload.begin(), payload.end());

    // A payload shorter than the tag would make the unsigned subtraction below wrap.
    if (!content_key || payload.size() < kTagSize) return fail(Kind::CannotDecrypt);
    ContentKey key = *content_key;
    Bytes plain(payload.size() - kTagSize);
    unsigned long long plain_length = 0;
    // Everything before the payload is passed as associated data, so decryption also fails if a
    // header or metadata byte differs from what was encrypted.
    int refused = crypto_aead_xchacha20poly1305_ietf_decrypt(
        plain.data(), &plain_length, nullptr, payload.data(), payload.size(), file.data(),
        payload_at, file.data() + 20, key.data());
    // Comes before the result is looked at, so the local key copy is cleared on failure as well.
    wipe(key);
    if (refused != 0) return fail(Kind::CannotDecrypt);
    plain.resize(plain_length);
    return plain;
}

}  // namespace zuv_export_security
