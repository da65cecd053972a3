/*
 * Writes a gzip-compressed tar held in memory into a new folder and, for Circuit packages, then
 * reads the manifest from what was written. One loop drives it: TarReader pulls from a GzipReader
 * over the archive bytes, and each entry has to pass the count, name, kind and size checks, in
 * that order, before anything of it reaches the disk. Every failure returns at once through the
 * Result, so entries written before it stay in the folder. The count and the total size run across
 * the whole archive, not per entry.
 */
#include "zuv_circuit/unpack.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>
#include <vector>

#include "zuv_base/text.hpp"
#include "zuv_circuit/tar_reader.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_circuit {
namespace {

// A folder that already exists is no error, so this can be called for the same parent once per
// file.
zuv_base::Result<void> make_folders(const std::filesystem::path& folder) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        return std::unexpected(
            zuv_resource::system_error(code).with_context("creating {}", folder.string()));
    }
    return {};
}

// The entry's whole content. It is read before the file is made, so an
// archive cut short inside an entry leaves no file for it; the buffer grows
// with what the stream gives, never ahead of it by the declared size.
zuv_base::Result<std::vector<std::uint8_t>> read_entry(TarReader& tar) {
    std::vector<std::uint8_t> content;
    std::array<std::uint8_t, 64 * 1024> buffer{};
    for (;;) {
        auto got = tar.read(buffer);
        if (!got) return std::unexpected(got.error());
        // A read of zero bytes marks the end of the entry; an empty file therefore gives an empty
        // vector, not an error.
        if (*got == 0) return content;
        content.insert(content.end(), buffer.begin(),
                       buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    }
}

// Writes the content into a new or replaced plain file. O_NOFOLLOW keeps the
// write on the file itself should anything have put a link there.
zuv_base::Result<void> write_entry(std::span<const std::uint8_t> content,
                                   const std::filesystem::path& target) {
    // Takes errno at the moment it is called, so it must run before any other system call can
    // change it.
    auto failed = [&] {
        return std::unexpected(
            zuv_resource::system_error(std::error_code(errno, std::system_category()))
                .with_context("writing {}", target.string()));
    };
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return failed();
    std::size_t written = 0;
    // A write may take fewer bytes than offered: of 100,000 bytes with 60,000 taken, the next
    // round offers the last 40,000. Empty content skips the loop and leaves an empty file.
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The error is built before close, which could overwrite errno.
            auto error = failed();
            ::close(fd);
            return error;
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so its result counts as part of the
    // write.
    if (::close(fd) != 0) return failed();
    return {};
}

}  // namespace

zuv_base::Result<void> unpack_package(std::span<const std::uint8_t> archive,
                                      const std::filesystem::path& destination) {
    if (archive.size() > package_limits::archive_bytes) {
        return zuv_base::fail("package is larger than {} MB", package_limits::archive_bytes >> 20);
    }
    std::error_code code;
    // symlink_status looks at the link itself, so even a link to nothing counts as existing.
    if (std::filesystem::symlink_status(destination, code).type() !=
        std::filesystem::file_type::not_found) {
        return zuv_base::fail("{} already exists", destination.string());
    }
    if (auto made = make_folders(destination); !made) return made;

    GzipReader stream(archive, package_limits::inflated_bytes);
    TarReader tar(stream);
    std::uint64_t count = 0;
    std::uint64_t total = 0;
    for (;;) {
        auto next = tar.next();
        if (!next) return std::unexpected(next.error());
        if (!*next) return {};
        const TarEntry& entry = **next;
        // Folders count too. The 20,000th entry passes and the 20,001st fails.
        if (++count > package_limits::entries) {
            return zuv_base::fail("package has more than {} files", package_limits::entries);
        }
        // A folder named "a/b/" is checked and created as "a/b".
        std::string_view trimmed = entry.name;
        while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
        // This must come before the join below: joining an absolute path would drop the
        // destination altogether.
        if (auto path = check_relative_path(trimmed); !path) {
            return std::unexpected(
                zuv_base::Error(path.error().text())
                    .with_context("package entry {}", zuv_base::escape_control(entry.name)));
        }
        const std::filesystem::path target = destination / std::string(trimmed);
        if (!entry.is_file() && !entry.is_directory()) {
            return zuv_base::fail("package entry {} is a {}; only files and folders are allowed",
                                  zuv_base::escape_control(entry.name), entry.kind());
        }
        if (entry.is_directory()) {
            if (auto made = make_folders(target); !made) return made;
            continue;
        }
        // Uses the declared size, before any content is read: after a 900 MiB file, a 200 MiB one
        // brings the total to 1100 MiB and fails here.
        total += entry.size;
        if (total > package_limits::unpacked_bytes) {
            return zuv_base::fail("package unpacks to more than {} MB",
                                  package_limits::unpacked_bytes >> 20);
        }
        auto content = read_entry(tar);
        if (!content) return std::unexpected(content.error());
        // An archive may hold a file without an entry for its folder, or list the folder later.
        if (auto made = make_folders(target.parent_path()); !made) return made;
        if (auto written = write_entry(*content, target); !written) return written;
    }
}

zuv_base::Result<Manifest> unpack_circuit_package(std::span<const std::uint8_t> archive,
                                                  const std::filesystem::path& destination) {
    if (auto unpacked = unpack_package(archive, destination); !unpacked) {
        return std::unexpected(unpacked.error());
    }
    // Reads from the unpacked folder, so a bad manifest is found only after everything is written,
    // and the folder stays then too.
    auto manifest = read_manifest(destination);
    if (!manifest) {
        // The manifest's own error stays the cause, "reading {}" and all.
        return std::unexpected(
            std::move(manifest.error())
                .with_context("the package has no valid circuit.toml at its root"));
    }
    return std::move(*manifest);
}

}  // namespace zuv_circuit
