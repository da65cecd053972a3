#pragma once
// Secure random bytes for keys and nonces. The source is a parameter of
// every operation that needs one, so tests can make it fail.

#include <cstdint>
#include <functional>
#include <span>

#include "zuv_base/error.hpp"

namespace zuv_export_security {

// Fills the bytes, or fails with the source's own description of why.
using RandomSource = std::function<zuv_base::Result<void>(std::span<std::uint8_t>)>;

// The system's generator, getrandom(2), then /dev/urandom when that fails.
// (libsodium's randombytes_buf is not used: it aborts the program instead.)
zuv_base::Result<void> system_random(std::span<std::uint8_t> out);

// `random` filling `out`; its failure as "no secure randomness: {}".
zuv_base::Result<void> fill_random(const RandomSource& random, std::span<std::uint8_t> out);

}  // namespace zuv_export_security
