/*
 * Turns secret setting values into text that can be stored, and back. `open` makes sure a key file
 * exists, reads it and hashes it with the machine id into the key the object holds. `protect`
 * seals a value under that key with a fresh nonce, and `unprotect` reverses it, giving nothing on
 * any mismatch. Both build the same associated data from the Circuit id and setting key, so a
 * value moved to another setting does not open.
 */
#include "zuv_circuit/protect.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <sodium.h>

#include "zuv_export_security/keys.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_circuit {
namespace {

// Written by `protect` and looked for by `is_protected`; if it changes, values already stored are
// no longer recognised.
constexpr std::string_view prefix = "zuvprot1:";
constexpr std::size_t key_size = 32;
// A key file of another size is damaged; one past this is not even read.
constexpr std::uint64_t key_file_limit = 4096;
constexpr std::string_view machine_id_file = "/etc/machine-id";
// Encoding and decoding must use the same variant; this one has the standard alphabet with
// padding.
constexpr int base64_variant = sodium_base64_VARIANT_ORIGINAL;

static_assert(key_size == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

std::string system_error() {
    return std::generic_category().message(errno);
}

// What the box is bound to: the Circuit id and the setting key.
std::string associated_data(std::string_view circuit_id, std::string_view setting_key) {
    std::string data(circuit_id);
    // The zero byte marks where the id ends: without it, "ab" with "c" and "a" with "bc" would
    // give the same data.
    data += '\0';
    data += setting_key;
    return data;
}

zuv_base::Result<void> make_folder(const std::filesystem::path& folder) {
    // Ends the recursion: at an existing folder, or at the empty parent of a relative path.
    // Missing parents are then made from the top down.
    if (folder.empty() || std::filesystem::is_directory(folder)) return {};
    if (auto parent = make_folder(folder.parent_path()); !parent) return parent;
    // EEXIST is accepted because another process may make the folder between the check above and
    // this call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return zuv_base::fail("creating {}: {}", folder.string(), system_error());
    }
    return {};
}

// Writes a fresh key when the file does not exist yet; a key file that
// another process created first is kept.
zuv_base::Result<void> create_key_file(const std::filesystem::path& key_file) {
    if (auto folder = make_folder(key_file.parent_path()); !folder) return folder;
    // O_EXCL makes the existence check and the creation one step, so an existing key is never
    // overwritten, which would make the values sealed with it unreadable.
    int fd = ::open(key_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return {};
        return zuv_base::fail("creating {}: {}", key_file.string(), system_error());
    }
    std::array<unsigned char, key_size> key;
    randombytes_buf(key.data(), key.size());
    bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    int saved = errno;
    sodium_memzero(key.data(), key.size());
    bool closed = ::close(fd) == 0;
    // A partly written file is removed; left behind, its wrong size would make later calls of
    // `open` report it as damaged.
    if (!written || !closed) {
        errno = written ? errno : saved;
        ::unlink(key_file.c_str());
        return zuv_base::fail("writing {}: {}", key_file.string(), system_error());
    }
    return {};
}

std::string machine_id() {
    // An unreadable file gives an empty string, not an error. The bytes are used as they are, line
    // break included, so any change to the file changes the derived key.
    std::ifstream in(std::string(machine_id_file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

zuv_base::Result<SecretProtector> SecretProtector::open(const std::filesystem::path& key_file) {
    // Must run before the other libsodium calls. It returns 1 when already started, so only a
    // negative result is a failure.
    if (sodium_init() < 0) return zuv_base::fail("the cryptography library did not start");
    if (auto created = create_key_file(key_file); !created) {
        return std::unexpected(std::move(created.error()));
    }
    auto read = zuv_resource::read_file(key_file, key_file_limit);
    if (!read) {
        return std::unexpected(
            std::move(read.error()).with_context("reading {}", key_file.string()));
    }
    // A reference, not a copy, so the wipes below clear the buffer that was really read.
    std::vector<unsigned char>& stored = *read;
    if (stored.size() != key_size) {
        sodium_memzero(stored.data(), stored.size());
        return zuv_base::fail("the key file {} is damaged", key_file.string());
    }
    std::string machine = machine_id();
    std::array<unsigned char, key_size> key;
    // Keyed hash: the machine id is the message and the stored bytes are the key. The same file
    // and machine id give the same 32 bytes each time.
    crypto_generichash(key.data(), key.size(),
                       reinterpret_cast<const unsigned char*>(machine.data()), machine.size(),
                       stored.data(), stored.size());
    sodium_memzero(stored.data(), stored.size());
    // The protector has its own copy of the key, so the local one can be wiped before returning.
    SecretProtector protector(key);
    sodium_memzero(key.data(), key.size());
    return protector;
}

std::string SecretProtector::protect(std::string_view circuit_id, std::string_view setting_key,
                                     std::string_view plain) const {
    const std::string ad = associated_data(circuit_id, setting_key);
    constexpr std::size_t nonce_size = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // Laid out as nonce (24 bytes), ciphertext, tag (16). A plain text of 5 bytes gives 45 bytes,
    // 60 base64 characters and, with the prefix, a text of 69.
    std::vector<unsigned char> sealed(nonce_size + plain.size() +
                                      crypto_aead_xchacha20poly1305_ietf_ABYTES);
    // A new nonce for each call, so protecting the same value twice gives different texts; compare
    // values only after `unprotect`.
    randombytes_buf(sealed.data(), nonce_size);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data() + nonce_size, &length, reinterpret_cast<const unsigned char*>(plain.data()),
        plain.size(), reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr,
        sealed.data(), key_.data());
    sealed.resize(nonce_size + length);
    std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), base64_variant), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), base64_variant);
    encoded.resize(encoded.size() - 1);  // the terminating zero
    return std::string(prefix) + encoded;
}

std::optional<std::string> SecretProtector::unprotect(std::string_view circuit_id,
                                                      std::string_view setting_key,
                                                      std::string_view text) const {
    if (!is_protected(text)) return std::nullopt;
    std::string_view encoded = text.substr(prefix.size());
    if (!zuv_export_security::is_base64_alphabet(encoded)) return std::nullopt;
    // Decoded data is never longer than its base64 text, so this size is enough.
    std::vector<unsigned char> sealed(encoded.size());
    std::size_t sealed_size = 0;
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr,
                          &sealed_size, nullptr, base64_variant) != 0) {
        return std::nullopt;
    }
    constexpr std::size_t nonce_size = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // Keeps the subtraction below from wrapping around. The smallest valid box is 40 bytes, an
    // empty plain text.
    if (sealed_size < nonce_size + crypto_aead_xchacha20poly1305_ietf_ABYTES) return std::nullopt;
    const std::string ad = associated_data(circuit_id, setting_key);
    std::string plain(sealed_size - nonce_size - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
            sealed.data() + nonce_size, sealed_size - nonce_size,
            reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), sealed.data(),
            key_.data()) != 0) {
        return std::nullopt;
    }
    plain.resize(length);
    return plain;
}

SecretProtector::~SecretProtector() {
    // Each copy of a protector wipes its own key.
    sodium_memzero(key_.data(), key_.size());
}

bool SecretProtector::is_protected(std::string_view text) {
    return text.starts_with(prefix);
}

}  // namespace zuv_circuit
