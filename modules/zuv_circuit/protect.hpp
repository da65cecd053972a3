#pragma once
// Per-user protection of secret setting values at rest. The key is 32
// random bytes in a key file under the user's settings folder (mode 0600 in
// a 0700 folder), mixed with the machine's id when it can be read, so a
// secrets file copied to another user or computer does not open. A
// protected value is the text "zuvprot1:" followed by the base64 of an
// XChaCha20-Poly1305 box bound to its Circuit id and setting key.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"

namespace zuv_circuit {

class SecretProtector {
  public:
    // The key of `key_file`, made and written first when the file is missing.
    static zuv_base::Result<SecretProtector> open(const std::filesystem::path& key_file);
    SecretProtector(const SecretProtector&) = default;
    SecretProtector& operator=(const SecretProtector&) = default;
    ~SecretProtector();

    // The protected text of `plain`, for one setting of one Circuit.
    std::string protect(std::string_view circuit_id, std::string_view setting_key,
                        std::string_view plain) const;
    // The plain text again; none when `text` is not protected, or not for
    // this key, Circuit and setting, or was changed.
    std::optional<std::string> unprotect(std::string_view circuit_id, std::string_view setting_key,
                                         std::string_view text) const;

    // True for a text of the protected form (whether or not it opens).
    static bool is_protected(std::string_view text);

  private:
    explicit SecretProtector(const std::array<unsigned char, 32>& key) : key_(key) {}
    std::array<unsigned char, 32> key_;
};

}  // namespace zuv_circuit
