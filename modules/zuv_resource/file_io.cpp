#include "zuv_resource/file_io.hpp"

#include "zuv_base/file_read.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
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

namespace {

// When this process started, as file times count: a temporary file of the
// safe writer older than this was left by an earlier process.
const fs::file_time_type process_start = fs::file_time_type::clock::now();

enum class OnFailedRename : bool { Remove, Keep };

// Writes the bytes into `temp` (whatever stood there replaced, a link by
// itself and never through it), flushes it to disk and renames it over
// `path`. A failed write removes the temporary file; a failed rename removes
// or keeps it as asked.
zuv_base::Result<void> write_through(const fs::path& path, const fs::path& temp,
                                     std::span<const std::uint8_t> bytes, OnFailedRename failed) {
    mode_t mode = 0666;  // narrowed by the umask, as for any new file
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;

    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return std::unexpected(errno_error(errno));
    Descriptor file{
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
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
        if (failed == OnFailedRename::Remove) ::unlink(temp.c_str());
        return std::unexpected(errno_error(err));
    }
    return {};
}

// Numbers the temporaries of this process, files and folders alike.
std::atomic<unsigned> temporary_counter{0};

// The name write_file_replacing gives the temporary sibling of `name`.
std::string temporary_name(std::string_view name, long pid, unsigned n) {
    return fmt::format(".{}.{}-{}.tmp", name, pid, n);
}

// The writer's process id when `name` is one of those names.
std::optional<long> temporary_writer(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(".tmp")) return std::nullopt;
    name.remove_prefix(1);
    name.remove_suffix(4);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view number = name.substr(dot + 1);
    const std::size_t dash = number.find('-');
    auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 10 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !digits(number.substr(0, dash)) ||
        !digits(number.substr(dash + 1))) {
        return std::nullopt;
    }
    long pid = 0;
    for (const char c : number.substr(0, dash)) pid = pid * 10 + (c - '0');
    return pid;
}

// Whether a process of this id runs now (one of another user's counts).
bool running(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

zuv_base::Result<void> write_file_replacing(const fs::path& path,
                                            std::span<const std::uint8_t> bytes) {
    fs::path temp = path;
    temp.replace_filename(
        temporary_name(path.filename().string(), ::getpid(), temporary_counter.fetch_add(1)));
    return write_through(path, temp, bytes, OnFailedRename::Remove);
}

zuv_base::Result<void> write_file_through(const fs::path& path, const fs::path& temporary,
                                          std::span<const std::uint8_t> bytes) {
    return write_through(path, temporary, bytes, OnFailedRename::Keep);
}

zuv_base::Result<fs::path> make_temporary_folder(const fs::path& path) {
    for (;;) {
        fs::path folder = path;
        folder.replace_filename(
            temporary_name(path.filename().string(), ::getpid(), temporary_counter.fetch_add(1)));
        if (::mkdir(folder.c_str(), 0700) == 0) return folder;
        if (errno != EEXIST) return std::unexpected(errno_error(errno));
    }
}

std::optional<std::string> stale_temporary(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::optional<long> writer = temporary_writer(name);
    if (!writer) return std::nullopt;
    std::error_code code;
    const fs::file_status status = fs::symlink_status(file, code);
    if (!fs::is_regular_file(status) && !fs::is_directory(status)) return std::nullopt;
    const fs::file_time_type written = fs::last_write_time(file, code);
    if (code || written >= process_start || running(*writer)) return std::nullopt;
    // ".<name>.<pid>-<n>.tmp": what lies between the first dot and the
    // writer's number.
    const std::size_t number = name.rfind('.', name.size() - 5);
    return name.substr(1, number - 1);
}

std::size_t remove_stale_temporaries_of(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string wanted = path.filename().string();
    if (wanted.empty()) return 0;
    std::size_t removed = 0;
    std::error_code code;
    fs::directory_iterator it(folder, code);
    for (const fs::directory_iterator end; !code && it != end; it.increment(code)) {
        const fs::path& file = it->path();
        // Only names made for this file are looked at, so a folder full of
        // other files costs a string compare each.
        const std::string name = file.filename().string();
        if (!name.starts_with('.') || name.compare(1, wanted.size(), wanted) != 0) continue;
        if (stale_temporary(file) != wanted) continue;
        std::error_code ignored;
        if (fs::remove_all(file, ignored) > 0) ++removed;
    }
    return removed;
}

std::size_t remove_stale_temporaries(const fs::path& folder,
                                     const std::function<bool(const fs::path&)>& ours) {
    std::size_t removed = 0;
    std::error_code code;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        code);
    for (const fs::recursive_directory_iterator end; !code && it != end; it.increment(code)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        std::error_code status_code;
        const fs::file_status status = entry.symlink_status(status_code);
        if (fs::is_directory(status)) {
            if (name.starts_with('.') || name == "build" || name == "export" || name == "target")
                it.disable_recursion_pending();
            continue;
        }
        const std::optional<std::string> target = stale_temporary(entry.path());
        if (!target) continue;
        const fs::path relative = entry.path().lexically_relative(folder).parent_path() / *target;
        if (!ours(relative)) continue;
        std::error_code ignored;
        if (fs::remove(entry.path(), ignored)) ++removed;
    }
    return removed;
}

}  // namespace zuv_resource
