/*
 * Decides whether downloaded bytes are the package a release describes. verify_download runs the
 * steps in order: check_package_bytes compares the size and then the digest, a native release
 * without a signature is turned away, and verify_signature tests the signature over the text built
 * from id, version and the digest just computed. The first step to fail returns its error and the
 * later ones do not run. No state is kept between calls; the hexadecimal and base64 helpers feed
 * the same path.
 */
#include "zuv_circuit/integrity.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <array>

#include "zuv_base/fatal.hpp"
#include "zuv_export_security/keys.hpp"

namespace zuv_circuit {

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    // OpenSSL's digest uses the processor's SHA instructions where it has
    // them: packages of hundreds of megabytes are digested several times
    // faster than by libsodium, which stays for the signatures.
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    // EVP_Digest returns 1 on success. The length is tested as well, because a shorter digest
    // would leave zero bytes at the end of the array and still print as 64 digits.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
            1 ||
        length != digest.size()) {
        zuv_base::fatal("the SHA-256 digest could not be computed");
    }
    constexpr char digits[] = "0123456789abcdef";
    std::string hex(2 * digest.size(), '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // High half first: the byte 0x3f gives '3' at 2 * i and 'f' at 2 * i + 1.
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0xf];
    }
    return hex;
}

std::string sha256_hex(std::string_view bytes) {
    return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string circuit_signed_text(std::string_view id, std::string_view version,
                                std::string_view digest) {
    // A line feed ends each of the four lines, the last one included. Changing any byte of this
    // layout makes signatures made over it fail.
    return fmt::format("zuv-circuit/v1\n{}\n{}\n{}\n", id, version, digest);
}

zuv_base::Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    constexpr std::string_view refusal =
        "invalid base64: standard alphabet, canonical \"=\" padding expected";
    if (!zuv_export_security::is_base64_alphabet(text)) return zuv_base::fail("{}", refusal);
    zuv_export_security::ensure_sodium();
    // Room for the largest result: the 44 characters of a 32-byte key give 44 / 4 * 3 + 3 = 36
    // bytes. `length` receives the real count, and the vector is cut to it at the end.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // libsodium's decoder requires the padding of this variant and zero
    // spare bits; `end` catches a valid prefix followed by other bytes.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return zuv_base::fail("{}", refusal);
    }
    out.resize(length);
    return out;
}

zuv_base::Result<std::string> check_package_bytes(std::span<const std::uint8_t> bytes,
                                                  const PackageInfo& package) {
    if (bytes.size() != package.size) {
        return zuv_base::fail("the download is {} bytes but the release says {}", bytes.size(),
                              package.size);
    }
    std::string digest = sha256_hex(bytes);
    // Only this copy is lowered, so the mismatch message still shows the digest as the release
    // spells it.
    std::string expected = package.sha256;
    for (char& c : expected) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (expected != digest) {
        return zuv_base::fail(
            "checksum mismatch: expected {}, got {}. The download is damaged or was changed.",
            package.sha256, digest);
    }
    return digest;
}

zuv_base::Result<void> verify_download(std::span<const std::uint8_t> bytes,
                                       const ReleaseManifest& release,
                                       const std::vector<PublisherKey>& keys) {
    const PackageInfo& package = release.package;
    auto digest = check_package_bytes(bytes, package);
    if (!digest) return std::unexpected(std::move(digest.error()));
    if (!release.manifest.entry.native.empty() && !package.signature) {
        return zuv_base::fail("native Circuit releases must be signed by their publisher");
    }
    const Info& info = release.manifest.circuit;
    // The computed digest is signed, not the release's spelling of it, so a release that writes
    // its digest in capitals gives the same text.
    return verify_signature(circuit_signed_text(info.id, info.version, *digest), package, keys);
}

zuv_base::Result<void> verify_signature(std::string_view signed_text, const PackageInfo& package,
                                        const std::vector<PublisherKey>& keys) {
    if (!package.signature) {
        if (!keys.empty()) {
            return zuv_base::fail(
                "this publisher signs its releases but this one has no signature");
        }
        return {};
    }
    if (keys.empty()) {
        return zuv_base::fail(
            "the release is signed but the registry has no key for this publisher");
    }
    const PublisherKey* key = &keys.front();
    if (package.key_id) {
        // A named key does not fall back to the first one: if the loop finds no match, the null
        // pointer leads to the error below. Of two keys with the same id the earlier one counts.
        key = nullptr;
        for (const PublisherKey& candidate : keys) {
            if (candidate.key_id == *package.key_id) {
                key = &candidate;
                break;
            }
        }
        if (!key) return zuv_base::fail("unknown signing key {}", *package.key_id);
    }
    auto public_key = decode_base64(key->public_key);
    if (!public_key) return std::unexpected(public_key.error());
    // This test and the one for 64 bytes must stay ahead of the fixed-size uses below: neither
    // std::copy into `point` nor first<64>() reports a wrong length by itself.
    if (public_key->size() != 32) return zuv_base::fail("bad public key");
    auto signature = decode_base64(*package.signature);
    if (!signature) return std::unexpected(signature.error());
    if (signature->size() != 64) return zuv_base::fail("bad signature");

    zuv_export_security::PublicKey point{};
    std::copy(public_key->begin(), public_key->end(), point.begin());
    auto message =
        std::span(reinterpret_cast<const std::uint8_t*>(signed_text.data()), signed_text.size());
    switch (zuv_export_security::verify_ed25519_strict(std::span(*signature).first<64>(), message,
                                                       point)) {
        case zuv_export_security::SignatureCheck::NotAPoint:
            return zuv_base::fail("the public key is not a point of the Ed25519 curve");
        case zuv_export_security::SignatureCheck::Refused:
            return std::unexpected(zuv_base::Error("the Ed25519 signature does not verify")
                                       .with_context("signature check failed: this package was "
                                                     "not signed by its publisher"));
        case zuv_export_security::SignatureCheck::Valid:
            break;
    }
    return {};
}

}  // namespace zuv_circuit
