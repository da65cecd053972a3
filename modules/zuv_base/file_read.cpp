#include "zuv_base/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace zuv_base {

namespace fs = std::filesystem;

namespace {

std::unexpected<Error> system_failure(int code) {
    return fail("{}", std::system_category().message(code));
}

std::unexpected<Error> too_large(const fs::path& path, std::uint64_t max_bytes) {
    return fail("{} is larger than {}", path.string(), size_text(max_bytes));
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
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return system_failure(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) return system_failure(errno);
    if (!S_ISREG(info.st_mode)) return fail("{} is not a regular file", path.string());
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return too_large(path, max_bytes);

    // The size is only a hint: the file may grow or shrink while it is
    // read. Once the buffer is full a one-byte read looks for more, so a
    // file that kept its size is never moved in memory (a key file leaves
    // no copy behind), and no reading goes past the limit.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;) {
        std::uint8_t probe = 0;
        const bool probing = filled == bytes.size();
        std::uint8_t* into = probing ? &probe : bytes.data() + filled;
        const ssize_t got = ::read(fd, into, probing ? 1 : bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return system_failure(errno);
        }
        if (got == 0) break;
        if (probing) {
            if (bytes.size() == max_bytes) return too_large(path, max_bytes);
            const std::uint64_t room = max_bytes - bytes.size();
            bytes.resize(bytes.size() +
                         static_cast<std::size_t>(std::min<std::uint64_t>(room, 65536)));
            bytes[filled] = probe;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace zuv_base
