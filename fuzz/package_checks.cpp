// The checks a downloaded package passes before it is unpacked, by the
// first byte:
// - first byte 0: base64 as the registry writes keys and signatures: a text that
//   decodes is the canonical encoding of what it decodes to.
// - first byte 1: a release and its publisher's keys as the registry sends them (the
//   receipt's JSON, a NUL, the package's bytes): a download that passes
//   has the release's size and digest, a native release passes only
//   signed, and a signature that passes verifies by libsodium's own
//   check too. A refusal is a sentence.
// - first byte 2: a release this target signs (the Circuit's id, a NUL, its version, a
//   NUL, the package), changed as the second byte picks at the place the
//   third names: it passes unchanged or with its digest's letters raised,
//   and fails with any byte of the package or the signature changed,
//   another key named, or another version.

#include <sodium.h>

#include <algorithm>
#include <string>

#include "check.hpp"
#include "zuv_circuit/integrity.hpp"
#include "zuv_circuit/json_read.hpp"
#include "zuv_export_security/keys.hpp"

namespace {

std::string base64(std::span<const std::uint8_t> bytes) {
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();  // the terminating NUL
    return text;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void decode(std::string_view text) {
    auto bytes = zuv_circuit::decode_base64(text);
    if (!bytes) {
        ZUV_FUZZ_CHECK(bytes.error().text() ==
                       "invalid base64: standard alphabet, canonical \"=\" padding expected");
        return;
    }
    ZUV_FUZZ_CHECK(base64(*bytes) == text, "{} decodes to {}", zuv_fuzz::quoted(text),
                   base64(*bytes));
}

void received(std::string_view input) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) return;
    auto receipt = zuv_circuit::read_json_bytes<zuv_circuit::NativeReceipt>(input.substr(0, nul));
    if (!receipt) return;
    const std::string_view package = input.substr(nul + 1);
    const zuv_circuit::ReleaseManifest& release = receipt->release;
    auto checked = zuv_circuit::verify_download(bytes_of(package), release, receipt->keys);
    if (!checked) {
        ZUV_FUZZ_CHECK(!checked.error().text().empty());
        return;
    }
    const zuv_circuit::PackageInfo& info = release.package;
    ZUV_FUZZ_CHECK(package.size() == info.size);
    std::string lowered = info.sha256;
    std::ranges::transform(lowered, lowered.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    ZUV_FUZZ_CHECK(lowered == zuv_circuit::sha256_hex(package), "{}", info.sha256);
    if (!info.signature) {
        ZUV_FUZZ_CHECK(release.manifest.entry.native.empty() && receipt->keys.empty());
        return;
    }
    const auto key = std::ranges::find_if(receipt->keys, [&](const zuv_circuit::PublisherKey& k) {
        return !info.key_id || k.key_id == *info.key_id;
    });
    ZUV_FUZZ_CHECK(key != receipt->keys.end());
    auto public_key = zuv_circuit::decode_base64(key->public_key);
    auto signature = zuv_circuit::decode_base64(*info.signature);
    ZUV_FUZZ_CHECK(public_key && public_key->size() == 32 && signature && signature->size() == 64);
    const std::string text = zuv_circuit::circuit_signed_text(
        release.manifest.circuit.id, release.manifest.circuit.version, lowered);
    ZUV_FUZZ_CHECK(crypto_sign_verify_detached(signature->data(), bytes_of(text).data(),
                                               text.size(), public_key->data()) == 0);
}

enum class Change : std::uint8_t {
    none,
    raised_digest,
    package_byte,
    signature_byte,
    other_key,
    other_version,
    count,
};

void signed_here(std::uint8_t pick, std::uint8_t place, std::string_view input) {
    static const auto keys = [] {
        zuv_export_security::ensure_sodium();
        std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
        seed.fill(7);
        std::pair<std::array<std::uint8_t, 32>, std::array<std::uint8_t, 64>> pair;
        crypto_sign_seed_keypair(pair.first.data(), pair.second.data(), seed.data());
        return pair;
    }();
    const std::size_t first = input.find('\0');
    const std::size_t second =
        first == std::string_view::npos ? first : input.find('\0', first + 1);
    if (second == std::string_view::npos) return;
    const auto change = static_cast<Change>(pick % static_cast<std::uint8_t>(Change::count));
    std::string package(input.substr(second + 1));

    zuv_circuit::ReleaseManifest release;
    release.manifest.circuit.id = std::string(input.substr(0, first));
    release.manifest.circuit.version = std::string(input.substr(first + 1, second - first - 1));
    release.manifest.entry.native["linux-x86_64"] = "lib/circuit.so";
    const std::string digest = zuv_circuit::sha256_hex(package);
    const std::string text = zuv_circuit::circuit_signed_text(
        release.manifest.circuit.id, release.manifest.circuit.version, digest);
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, bytes_of(text).data(), text.size(),
                         keys.second.data());
    release.package = {.file = "circuit.zuvcircuit",
                       .sha256 = digest,
                       .size = package.size(),
                       .signature = std::nullopt,
                       .key_id = "k1"};
    switch (change) {
        case Change::none:
            break;
        case Change::raised_digest:
            std::ranges::transform(release.package.sha256, release.package.sha256.begin(),
                                   [](char c) { return c >= 'a' ? static_cast<char>(c - 32) : c; });
            break;
        case Change::package_byte:
            if (package.empty()) return;
            package[place % package.size()] ^= static_cast<char>(1 + (pick >> 4));
            break;
        case Change::signature_byte:
            signature[place % 64] ^= 1 + (pick >> 4);
            break;
        case Change::other_key:
            release.package.key_id = "k2";
            break;
        case Change::other_version:
            release.manifest.circuit.version += "+1";
            break;
        case Change::count:
            break;
    }
    release.package.signature = base64(signature);
    const std::vector<zuv_circuit::PublisherKey> publisher{
        {.key_id = "k1", .public_key = base64(keys.first)},
        {.key_id = "k2", .public_key = base64(std::array<std::uint8_t, 32>{9})}};
    auto checked = zuv_circuit::verify_download(bytes_of(package), release, publisher);
    const bool passes = change == Change::none || change == Change::raised_digest;
    ZUV_FUZZ_CHECK(checked.has_value() == passes, "change {}: {}", static_cast<int>(change),
                   checked ? "passed" : checked.error().text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    switch (data[0]) {
        case 0:
            decode(text);
            break;
        case 1:
            received(text);
            break;
        default:
            signed_here(data[1], data[2], zuv_fuzz::as_text(data + 3, size - 3));
            break;
    }
    return 0;
}
