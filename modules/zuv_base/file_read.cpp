#include "zuv_base/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace zuv_base {

namespace fs = std::filesystem;

namespace {

std::unexpected<Error> system_failure(int code) {
    return fail("{}", std::system_category().message(code));
}

std::unexpected<Error> too_large(const fs::path& path, std::uint64_t max_bytes) {
    return fail("{} is larger than {}", path.string(), size_text(max_bytes));
}

// A descriptor open for reading, closed with the object.
class ReadDescriptor {
  public:
    explicit ReadDescriptor(int fd) : fd_(fd) {}
    ReadDescriptor(ReadDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(ReadDescriptor&&) = delete;
    ~ReadDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Opens `path` when it is a regular file, before and after the open;
// `size` is the open file's size then.
Result<ReadDescriptor> open_regular(const fs::path& path, FollowLinks follow, std::uint64_t& size) {
    // Looked at before opening: opening a device can have effects of its own.
    struct stat info {};
    const int looked =
        follow == FollowLinks::Yes ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (looked != 0) return system_failure(errno);
    if (!S_ISREG(info.st_mode)) return fail("{} is not a regular file", path.string());

    // Without O_NONBLOCK a FIFO swapped in after the look would hold the
    // open until some writer came.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (follow == FollowLinks::No) flags |= O_NOFOLLOW;
    ReadDescriptor file(::open(path.c_str(), flags));
    if (file.fd() < 0) return system_failure(errno);
    if (::fstat(file.fd(), &info) != 0) return system_failure(errno);
    if (!S_ISREG(info.st_mode)) return fail("{} is not a regular file", path.string());
    size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

// Reads the file until its end or until `limit` bytes are in and a
// further byte shows it goes on (`more`). The size is only a hint: the
// file may grow or shrink while it is read. Once the buffer is full a
// one-byte read looks for more, so a file that kept its size is never
// moved in memory (a key file leaves no copy behind), and no reading goes
// past the limit.
template <class Bytes>
Result<Bytes> read_to_limit(int fd, std::uint64_t size_hint, std::uint64_t limit, bool& more) {
    more = false;
    Bytes bytes(static_cast<std::size_t>(std::min(size_hint, limit)), '\0');
    std::size_t filled = 0;
    for (;;) {
        typename Bytes::value_type probe = 0;
        const bool probing = filled == bytes.size();
        auto* into = probing ? &probe : bytes.data() + filled;
        const ssize_t got = ::read(fd, into, probing ? 1 : bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return system_failure(errno);
        }
        if (got == 0) break;
        if (probing) {
            if (bytes.size() == limit) {
                more = true;
                break;
            }
            const std::uint64_t room = limit - bytes.size();
            bytes.resize(bytes.size() +
                         static_cast<std::size_t>(std::min<std::uint64_t>(room, 65536)));
            bytes[filled] = probe;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

// The first bytes of a regular file, at most `limit`, into `Bytes`.
template <class Bytes>
Result<Bytes> read_start(const fs::path& path, std::uint64_t limit, FollowLinks follow,
                         bool& more) {
    std::uint64_t size = 0;
    auto file = open_regular(path, follow, size);
    if (!file) return std::unexpected(std::move(file.error()));
    return read_to_limit<Bytes>(file->fd(), size, limit, more);
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kb = 1024;
    constexpr std::uint64_t mb = kb * kb;
    if (bytes >= mb && bytes % mb == 0) return fmt::format("{} MB", bytes / mb);
    if (bytes >= kb && bytes % kb == 0) return fmt::format("{} KB", bytes / kb);
    return fmt::format("{} bytes", bytes);
}

Result<std::vector<std::uint8_t>> read_regular_file(const fs::path& path, std::uint64_t max_bytes,
                                                    FollowLinks follow) {
    std::uint64_t size = 0;
    auto file = open_regular(path, follow, size);
    if (!file) return std::unexpected(std::move(file.error()));
    if (size > max_bytes) return too_large(path, max_bytes);
    bool more = false;
    auto bytes = read_to_limit<std::vector<std::uint8_t>>(file->fd(), size, max_bytes, more);
    if (bytes && more) return too_large(path, max_bytes);
    return bytes;
}

Result<FileStart> read_regular_file_start(const fs::path& path, std::uint64_t limit,
                                          FollowLinks follow) {
    FileStart start;
    auto bytes = read_start<std::vector<std::uint8_t>>(path, limit, follow, start.cut);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    start.bytes = std::move(*bytes);
    return start;
}

Result<TextStart> read_regular_text_start(const fs::path& path, std::uint64_t limit,
                                          FollowLinks follow) {
    TextStart start;
    auto text = read_start<std::string>(path, limit, follow, start.cut);
    if (!text) return std::unexpected(std::move(text.error()));
    start.text = std::move(*text);
    return start;
}

}  // namespace zuv_base
