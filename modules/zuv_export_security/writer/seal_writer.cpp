/*
 * Builds a sealed game file in one growing buffer: a header, the payload either plain or
 * encrypted, then a signature. The order matters, because encryption authenticates the finished
 * header and the signature covers all bytes written before it.
 */
#include "zuv_export_security/writer/seal_writer.hpp"

#include <sodium.h>

#include <limits>

#include "zuv_export_security/seal.hpp"

namespace zuv_export_security {

namespace {

// Appends the low `size` bytes of the value, lowest first: 0x0102 with size 2 gives 02 01. The
// size must not exceed 8, or the shift would reach the width of the value.
void append_le(Bytes& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

zuv_base::Result<Bytes> seal_game(std::span<const std::uint8_t> payload,
                                  const PublisherSigningKey& key, Protection mode,
                                  const std::optional<ContentKey>& content_key,
                                  std::string_view metadata, const RandomSource& random) {
    if (mode == Protection::Standard) return zuv_base::fail("Standard exports aren't sealed");
    ensure_sodium();
    // In Signed mode the nonce stays zero but is still written, so the header has the same layout
    // in both modes.
    std::array<std::uint8_t, kNonceSize> nonce{};
    if (mode == Protection::Encrypted) {
        auto filled = fill_random(random, nonce);
        if (!filled) return std::unexpected(std::move(filled.error()));
    }

    Bytes out;
    out.reserve(payload.size() + 256);
    out.insert(out.end(), kSealMagic.begin(), kSealMagic.end());
    append_le(out, kSealVersion, 2);
    out.push_back(mode.byte());
    out.push_back(0);
    KeyId id = key_id(key.public_key());
    out.insert(out.end(), id.begin(), id.end());
    out.insert(out.end(), nonce.begin(), nonce.end());
    // The length field has four bytes, so a longer metadata text is refused rather than cut to its
    // low 32 bits.
    if (metadata.size() > std::numeric_limits<std::uint32_t>::max())
        return zuv_base::fail("number too large to fit in target type");
    append_le(out, metadata.size(), 4);
    out.insert(out.end(), metadata.begin(), metadata.end());

    if (mode == Protection::Signed) {
        append_le(out, payload.size(), 8);
        out.insert(out.end(), payload.begin(), payload.end());
    } else {
        if (!content_key) return zuv_base::fail("encrypted exports need a content key");
        ContentKey working = *content_key;
        // The stored length counts the tag too: with a 16-byte tag, a payload of 100 bytes is
        // recorded as 116.
        append_le(out, payload.size() + kTagSize, 8);
        const std::size_t header = out.size();
        // The buffer must reach its full size before the call, since the cipher writes straight
        // into it while reading the header from its front.
        out.resize(header + payload.size() + kTagSize);
        unsigned long long written = 0;
        // The associated data is the header just written: everything from
        // the magic through the payload length.
        int failed = crypto_aead_xchacha20poly1305_ietf_encrypt(
            out.data() + header, &written, payload.data(), payload.size(), out.data(), header,
            nullptr, nonce.data(), working.data());
        wipe(working);
        if (failed != 0 || written != payload.size() + kTagSize)
            return zuv_base::fail("encryption failed");
    }

    auto signature = key.sign(out);
    out.insert(out.end(), signature.begin(), signature.end());
    return out;
}

}  // namespace zuv_export_security
