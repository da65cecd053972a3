#include "zuv_export_security/writer/publisher_key.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_resource/text.hpp"

namespace zuv_export_security {

namespace fs = std::filesystem;
using zuv_base::Error;
using zuv_base::Result;

namespace {

Error errno_error(int code) {
    return zuv_resource::system_error(std::error_code(code, std::system_category()));
}

// Makes every missing folder of `folder`, each open to its owner only.
Result<void> make_private_folders(const fs::path& folder) {
    fs::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected(errno_error(errno).with_context("creating {}", built.string()));
    }
    return {};
}

// Writes the text, flushes it to disk and closes the file; the error
// number of the first step that failed, or 0.
int write_all(int fd, std::string_view text) {
    std::size_t done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Makes a new name in the folder last through a crash; a folder that
// can't be opened or flushed still holds the name until then.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

PublisherSigningKey::~PublisherSigningKey() {
    wipe(seed_);
}

PublisherSigningKey PublisherSigningKey::from_seed(std::span<const std::uint8_t, 32> seed) {
    ensure_sodium();
    PublisherSigningKey key;
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    std::copy(seed.begin(), seed.end(), key.seed_.begin());
    crypto_sign_seed_keypair(key.public_key_.data(), secret.data(), key.seed_.data());
    wipe(secret);
    return key;
}

Result<PublisherSigningKey> PublisherSigningKey::generate(const RandomSource& random) {
    Seed seed{};
    auto filled = fill_random(random, seed);
    if (!filled) return std::unexpected(std::move(filled.error()));
    PublisherSigningKey key = from_seed(seed);
    wipe(seed);
    return key;
}

PublisherSigningKey::Signature PublisherSigningKey::sign(
    std::span<const std::uint8_t> message) const {
    ensure_sodium();
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    PublicKey public_key{};
    crypto_sign_seed_keypair(public_key.data(), secret.data(), seed_.data());
    Signature signature{};
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret.data());
    wipe(secret);
    return signature;
}

std::string PublisherSigningKey::to_text() const {
    ensure_sodium();
    char encoded[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(encoded, sizeof encoded, seed_.data(), seed_.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    std::string text = std::string(kPublisherKeyHeader) + "\n" +
                       "# Zuv publisher signing key. Keep it private and backed up.\n" +
                       "# public: " + key_fingerprint(public_key_) + "\n" + encoded + "\n";
    sodium_memzero(encoded, sizeof encoded);
    return text;
}

Result<PublisherSigningKey> PublisherSigningKey::parse(std::string_view text) {
    ensure_sodium();
    std::vector<std::string_view> data;
    while (!text.empty() && data.size() < 2) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = zuv_base::trim(line);
        if (line.empty() || line.front() == '#') continue;
        data.push_back(line);
    }
    if (data.empty() || data[0] != kPublisherKeyHeader)
        return zuv_base::fail("not a Zuv publisher key file");
    if (data.size() < 2) return zuv_base::fail("the key file is empty");

    // Room for more than a seed, so that a longer key is told by its length.
    std::array<std::uint8_t, 64> decoded{};
    std::size_t length = 0;
    if (!is_base64_alphabet(data[1]) ||
        sodium_base642bin(decoded.data(), decoded.size(), data[1].data(), data[1].size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        wipe(decoded);
        return std::unexpected(Error("the key line is not padded, canonical base64")
                                   .with_context("the key file is damaged"));
    }
    if (length != 32) {
        wipe(decoded);
        return zuv_base::fail("the key file is damaged");
    }
    PublisherSigningKey key = from_seed(std::span<const std::uint8_t, 32>(decoded.data(), 32));
    wipe(decoded);
    return key;
}

Result<PublisherSigningKey> PublisherSigningKey::read(const fs::path& path) {
    auto bytes = zuv_resource::read_file(path, file_limit);
    if (!bytes) {
        return std::unexpected(
            std::move(bytes.error()).with_context("reading the publisher key {}", path.string()));
    }
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::optional<std::string> bad = zuv_resource::utf8_error(text);
    Result<PublisherSigningKey> key =
        bad ? Result<PublisherSigningKey>(std::unexpected(
                  Error(*bad).with_context("reading the publisher key {}", path.string())))
            : parse(text);
    wipe(*bytes);
    return key;
}

Result<void> PublisherSigningKey::save(const fs::path& path) const {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (path.has_parent_path()) {
        auto made = make_private_folders(path.parent_path());
        if (!made) return made;
    }
    // A save killed before its link left the whole secret in a temporary of
    // this name; it goes before the next one is written.
    (void)zuv_resource::remove_stale_temporaries_of(path);
    // The key is written whole under a name of its own and only then given
    // its final name, which link() refuses to take from an existing file: a
    // save killed halfway leaves a stray temporary, never a key file that
    // is empty and blocks the next save.
    static std::atomic<unsigned> counter{0};
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder / fmt::format(".{}.{}-{}.tmp", path.filename().string(), ::getpid(),
                                         counter.fetch_add(1));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
        return std::unexpected(errno_error(errno).with_context("creating {}", path.string()));
    std::string text = to_text();
    const int error = write_all(fd, text);
    sodium_memzero(text.data(), text.size());
    if (error != 0) {
        ::unlink(temporary.c_str());
        return std::unexpected(errno_error(error).with_context("writing {}", path.string()));
    }
    const int linked = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    ::unlink(temporary.c_str());
    if (linked != 0)
        return std::unexpected(errno_error(linked).with_context("creating {}", path.string()));
    sync_folder(folder);
    return {};
}

}  // namespace zuv_export_security
