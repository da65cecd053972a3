#pragma once
// Sealing a game pack into the sealed game file (zuv_export_security/seal.hpp).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_export_security/keys.hpp"
#include "zuv_export_security/protection.hpp"
#include "zuv_export_security/writer/publisher_key.hpp"
#include "zuv_export_security/writer/random.hpp"

namespace zuv_export_security {

// The sealed file of `payload` in a protected mode, signed with `key`. Mode
// 2 encrypts the payload with `content_key` under a fresh nonce from
// `random`; the working copy of the content key is wiped either way.
zuv_base::Result<Bytes> seal_game(std::span<const std::uint8_t> payload,
                                  const PublisherSigningKey& key, Protection mode,
                                  const std::optional<ContentKey>& content_key,
                                  std::string_view metadata,
                                  const RandomSource& random = system_random);

}  // namespace zuv_export_security
