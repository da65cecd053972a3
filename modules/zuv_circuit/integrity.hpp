#pragma once
// The checks a downloaded package passes before any byte of it is
// unpacked: its size and SHA-256 digest are the release's, and its
// publisher signed the Circuit's id, version and digest.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_circuit/registry_records.hpp"

namespace zuv_circuit {

// The SHA-256 digest as 64 lowercase hexadecimal digits: the one digest
// form of packages, lock entries, the download cache and the secrets file
// names.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

// The text a publisher signs for a Circuit release.
std::string circuit_signed_text(std::string_view id, std::string_view version,
                                std::string_view digest);

// Standard-alphabet base64 with its "=" padding, canonical (spare low
// bits zero) and without white space; anything else is refused.
zuv_base::Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// The size, then the digest (the release's letters lowered) of a package
// against its release: the computed digest, or the first mismatch.
zuv_base::Result<std::string> check_package_bytes(std::span<const std::uint8_t> bytes,
                                                  const PackageInfo& package);

// Size, then digest (the release's letters lowered), then: a native
// release must be signed; then the signature over the computed digest.
// The first failure is the error; nothing is written.
zuv_base::Result<void> verify_download(std::span<const std::uint8_t> bytes,
                                       const ReleaseManifest& release,
                                       const std::vector<PublisherKey>& keys);

// The publisher's signature of `signed_text`: the key named by `key_id`
// (the first key when none is named), strict Ed25519. An unsigned release
// passes only for a publisher without keys.
zuv_base::Result<void> verify_signature(std::string_view signed_text, const PackageInfo& package,
                                        const std::vector<PublisherKey>& keys);

}  // namespace zuv_circuit
