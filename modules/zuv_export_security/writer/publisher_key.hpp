#pragma once
// The publisher's Ed25519 signing key and its file:
//
//   zuv-publisher-key-v1
//   # Zuv publisher signing key. Keep it private and backed up.
//   # public: <fingerprint>
//   <the 32-byte seed in base64, padded: 44 characters>
//
// Copies of the seed are wiped when they go.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_export_security/keys.hpp"
#include "zuv_export_security/writer/random.hpp"

namespace zuv_export_security {

inline constexpr std::string_view kPublisherKeyHeader = "zuv-publisher-key-v1";

class PublisherSigningKey {
  public:
    using Seed = std::array<std::uint8_t, 32>;
    using Signature = std::array<std::uint8_t, 64>;

    // A new key pair from 32 random bytes.
    static zuv_base::Result<PublisherSigningKey> generate(
        const RandomSource& random = system_random);
    // The key pair the seed derives (RFC 8032).
    static PublisherSigningKey from_seed(std::span<const std::uint8_t, 32> seed);

    // The file's text, and back. Parsing reads data lines only (blank lines
    // and "#" comments skipped, blanks and a carriage return trimmed): the
    // header, then the seed in padded, canonical base64.
    std::string to_text() const;
    static zuv_base::Result<PublisherSigningKey> parse(std::string_view text);

    // The largest key file read: the header and one line of base64.
    static constexpr std::uint64_t file_limit = 4096;
    // Reads and parses a key file ("reading the publisher key {}").
    static zuv_base::Result<PublisherSigningKey> read(const std::filesystem::path& path);
    // Writes the key file only when none exists at `path` ("creating {}"):
    // the file is made readable by its owner only, and the folders made
    // for it open to their owner only. An existing file is never touched.
    // The key appears at `path` only once it is whole on disk, so a save
    // that fails or is killed leaves no key file behind, and the
    // temporary a killed save left for this name (its writer gone) is
    // removed before the key is written.
    zuv_base::Result<void> save(const std::filesystem::path& path) const;

    const PublicKey& public_key() const { return public_key_; }
    // The pure Ed25519 signature of the message.
    Signature sign(std::span<const std::uint8_t> message) const;

    PublisherSigningKey(const PublisherSigningKey&) = default;
    PublisherSigningKey& operator=(const PublisherSigningKey&) = default;
    ~PublisherSigningKey();

    // Same key pair (compares the public halves).
    bool operator==(const PublisherSigningKey& other) const {
        return public_key_ == other.public_key_;
    }

  private:
    PublisherSigningKey() = default;
    Seed seed_{};
    PublicKey public_key_{};
};

// The fingerprint of a key pair's public half.
inline std::string key_fingerprint(const PublisherSigningKey& key) {
    return key_fingerprint(key.public_key());
}

}  // namespace zuv_export_security
