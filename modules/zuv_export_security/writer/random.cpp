/*
 * Fills a buffer with random bytes from the kernel, looping because one call may deliver only part
 * of what was asked. The system source tries getrandom and then the device file, and a wrapper
 * gives any source's failure one common wording.
 */
#include "zuv_export_security/writer/random.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zuv_export_security {
namespace {

bool read_getrandom(std::span<std::uint8_t> out, int& error) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            // A signal interrupted the call before it gave any bytes, so the same remainder is
            // asked for again.
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool read_urandom(std::span<std::uint8_t> out, int& error) {
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of file sets no errno, so a zero-byte read is reported as EIO.
            error = n < 0 ? errno : EIO;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

}  // namespace

zuv_base::Result<void> system_random(std::span<std::uint8_t> out) {
    int error = 0;
    if (read_getrandom(out, error)) return {};
    // This starts again at the first byte, overwriting any partial fill, and a failure here
    // replaces the getrandom error in the message.
    if (read_urandom(out, error)) return {};
    return zuv_base::fail("/dev/urandom: {}", std::strerror(error));
}

zuv_base::Result<void> fill_random(const RandomSource& random, std::span<std::uint8_t> out) {
    auto filled = random(out);
    if (!filled) {
        return std::unexpected(
            zuv_base::Error::msg("no secure randomness: {}", filled.error().text()));
    }
    return {};
}

}  // namespace zuv_export_security
