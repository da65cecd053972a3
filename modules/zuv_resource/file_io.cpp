#include "zuv_resource/file_io.hpp"

#include "zuv_base/file_read.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv_resource {

namespace fs = std::filesystem;

zuv_base::Error system_error(const std::error_code& code) {
    return zuv_base::Error(code.message());
}

namespace {

zuv_base::Error errno_error(int err) {
    return zuv_base::Error(std::system_category().message(err));
}

// Closes a descriptor on every path out of a function.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

zuv_base::Result<Bytes> read_file(const fs::path& path, std::uint64_t max_bytes) {
    return zuv_base::read_regular_file(path, max_bytes);
}

zuv_base::Result<void> write_file_replacing(const fs::path& path,
                                            std::span<const std::uint8_t> bytes) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = path;
    temp.replace_filename(
        fmt::format(".{}.{}-{}.tmp", path.filename().string(), ::getpid(), counter.fetch_add(1)));
    mode_t mode = 0666;  // narrowed by the umask, as for any new file
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;

    Descriptor file{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
    if (file.fd < 0) return std::unexpected(errno_error(errno));
    auto give_up = [&](int err) {
        ::close(file.fd);
        file.fd = -1;
        ::unlink(temp.c_str());
        return std::unexpected(errno_error(err));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return give_up(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(file.fd) != 0) return give_up(errno);
    if (::close(file.fd) != 0) {
        file.fd = -1;
        int err = errno;
        ::unlink(temp.c_str());
        return std::unexpected(errno_error(err));
    }
    file.fd = -1;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return std::unexpected(errno_error(err));
    }
    return {};
}

}  // namespace zuv_resource
