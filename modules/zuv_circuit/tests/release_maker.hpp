#pragma once
// Test support: a signed release of a package made in memory, as the
// registry would publish it, and the receipt writers an install needs.
// Header-only, for this module's tests and the editor's host tests.

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "package_maker.hpp"
#include "zuv_circuit/integrity.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_circuit/native.hpp"
#include "zuv_json/value.hpp"

namespace zuv_circuit::testing {

inline std::string base64(std::span<const std::uint8_t> bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

// A publisher's Ed25519 key pair from a fixed seed.
struct Signer {
    std::array<std::uint8_t, 32> public_key{};
    std::array<std::uint8_t, 64> secret_key{};

    explicit Signer(std::uint8_t seed_byte) {
        std::array<std::uint8_t, 32> seed{};
        seed.fill(seed_byte);
        if (sodium_init() < 0) throw std::runtime_error("sodium");
        crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
    }
    PublisherKey key(std::string id) const { return {std::move(id), base64(public_key)}; }
    std::string sign(std::string_view text) const {
        std::array<std::uint8_t, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                             secret_key.data());
        return base64(signature);
    }
};

struct MadeRelease {
    Bytes package;
    ReleaseManifest release;
};

// A package holding `circuit.toml` (its text) and the given files, and its
// release signed under "k1". The manifest text must be valid.
inline MadeRelease make_release(
    const std::string& manifest, const Signer& signer,
    const std::vector<std::pair<std::string, std::string>>& files = {}) {
    TarBuilder builder;
    builder.file("circuit.toml", manifest);
    for (const auto& [name, content] : files) builder.file(name, content);
    MadeRelease made;
    made.package = builder.gzip();
    auto parsed = parse_manifest(manifest);
    if (!parsed) throw std::runtime_error(parsed.error().text());
    made.release.manifest = std::move(*parsed);
    made.release.package.file = "package.zuvcircuit";
    made.release.package.size = made.package.size();
    made.release.package.sha256 = sha256_hex(made.package);
    made.release.package.key_id = "k1";
    const Info& info = made.release.manifest.circuit;
    made.release.package.signature =
        signer.sign(circuit_signed_text(info.id, info.version, made.release.package.sha256));
    return made;
}

inline std::string file_bytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path);
    std::string out;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, got);
    std::fclose(file);
    return out;
}

}  // namespace zuv_circuit::testing
