#include "zuv_base/contained_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zuv_base {

namespace fs = std::filesystem;

Result<std::string> read_contained_file(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    const fs::path inside = fs::canonical(folder, ec);
    if (ec) return fail("{}", ec.message());
    const fs::path resolved = fs::canonical(inside / name, ec);
    if (ec) return fail("{}", ec.message());
    const fs::path relative = resolved.lexically_relative(inside);
    if (relative.empty() || *relative.begin() == "..") {
        return fail("{} links to {}, outside {}", name, resolved.string(), inside.string());
    }
    // The resolved path names the file itself: refusing a link there keeps
    // one swapped in after the check from leading outside.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail("{}", std::generic_category().message(errno));
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return fail("{}", std::generic_category().message(error));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

}  // namespace zuv_base
