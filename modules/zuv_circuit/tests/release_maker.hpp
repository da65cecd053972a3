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

inline zuv_json::Value json_texts(const std::vector<std::string>& texts) {
    zuv_json::Value::Array out;
    for (const std::string& text : texts) out.emplace_back(text);
    return out;
}

// JSON of the manifest fields the tests' manifests use (no settings,
// components or presets).
inline zuv_json::Value manifest_json(const Manifest& m) {
    const Info& i = m.circuit;
    std::vector<zuv_json::Member> info = {{"id", i.id},
                                          {"name", i.name},
                                          {"publisher", i.publisher},
                                          {"description", i.description},
                                          {"tags", json_texts(i.tags)},
                                          {"version", i.version},
                                          {"channel", i.channel},
                                          {"license", i.license},
                                          {"zuv", i.zuv},
                                          {"platforms", json_texts(i.platforms)},
                                          {"architectures", json_texts(i.architectures)},
                                          {"permissions", json_texts(i.permissions)}};
    for (auto [key, value] :
         {std::pair{"documentation", &i.documentation}, std::pair{"repository", &i.repository},
          std::pair{"homepage", &i.homepage}, std::pair{"icon", &i.icon},
          std::pair{"release_notes", &i.release_notes}, std::pair{"dashboard", &i.dashboard}}) {
        if (*value) info.emplace_back(key, **value);
    }
    std::vector<zuv_json::Member> dependencies, native;
    for (const auto& [id, requirement] : m.dependencies) dependencies.emplace_back(id, requirement);
    for (const auto& [target, path] : m.entry.native) native.emplace_back(target, path);
    return zuv_json::Object::from_members({
        {"schema", m.schema},
        {"circuit", zuv_json::Object::from_members(std::move(info))},
        {"dependencies", zuv_json::Object::from_members(std::move(dependencies))},
        {"entry", zuv_json::Object::from_members(
                      {{"runtime", json_texts(m.entry.runtime)},
                       {"server", json_texts(m.entry.server)},
                       {"editor", json_texts(m.entry.editor)},
                       {"native", zuv_json::Object::from_members(std::move(native))}})},
    });
}

inline ReceiptWriters receipt_writers() {
    ReceiptWriters writers;
    writers.release = [](const ReleaseManifest& r) -> zuv_base::Result<std::string> {
        std::vector<zuv_json::Member> package = {
            {"file", r.package.file}, {"sha256", r.package.sha256}, {"size", r.package.size}};
        if (r.package.signature) package.emplace_back("signature", *r.package.signature);
        if (r.package.key_id) package.emplace_back("key_id", *r.package.key_id);
        zuv_json::Value value = zuv_json::Object::from_members(
            {{"manifest", manifest_json(r.manifest)},
             {"package", zuv_json::Object::from_members(std::move(package))}});
        return value.to_text();
    };
    writers.key = [](const PublisherKey& k) -> zuv_base::Result<std::string> {
        zuv_json::Value value =
            zuv_json::Object::from_members({{"key_id", k.key_id}, {"public_key", k.public_key}});
        return value.to_text();
    };
    return writers;
}

// The bytes of a file on disk (a test library).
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
