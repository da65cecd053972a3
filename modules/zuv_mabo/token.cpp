/*
 * Keeps a sign-in token in one file. Saving checks the form, makes the folder, narrows the file's
 * mode and only then hands the bytes to the writer; a failure at one step stops those after it.
 * Reading answers a failure with no token, while saving and forgetting return an error with
 * context.
 */
#include "zuv_mabo/token.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <system_error>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_mabo {
namespace {

zuv_base::Error errno_error() {
    return zuv_resource::system_error(std::error_code(errno, std::system_category()));
}

// Creates the folder and its missing ancestors, each made here 0700: the
// folder holds the account's secret.
zuv_base::Result<void> make_private_folders(const std::filesystem::path& folder) {
    // Ends the recursion for a relative path, and covers a bare file name, whose parent path is
    // empty.
    if (folder.empty()) return {};
    std::error_code code;
    if (std::filesystem::is_directory(folder, code)) return {};
    if (auto parent = make_private_folders(folder.parent_path()); !parent) return parent;
    // EEXIST passes because the folder may have appeared since the check above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(errno_error());
    return {};
}

}  // namespace

bool is_token(std::string_view token) {
    // The prefix settles the start, so the trim check in effect refuses white space at the end: 43
    // characters and a space would be trimmed to 43 on reading and turned down.
    return token.size() == token_length && token.starts_with(token_prefix) &&
           zuv_base::is_valid_utf8(token) && zuv_base::trim(token).size() == token.size();
}

std::optional<std::string> read_saved_token(const std::filesystem::path& path) {
    auto bytes = zuv_resource::read_file(path, token_file_limit);
    if (!bytes) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!zuv_base::is_valid_utf8(text)) return std::nullopt;
    std::string_view token = zuv_base::trim(text);
    if (token.size() != token_length || !token.starts_with(token_prefix)) return std::nullopt;
    return std::string(token);
}

zuv_base::Result<void> save_token(const std::filesystem::path& path, std::string_view token) {
    if (!is_token(token)) return zuv_base::fail("the sign-in token is not in the token's form");
    if (auto made = make_private_folders(path.parent_path()); !made)
        return std::unexpected(std::move(made.error()).with_context("saving the sign-in token"));
    // The safe writer keeps the mode of the file it replaces, so the copy
    // that holds the token is never readable by others either.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(errno_error().with_context("saving the sign-in token"));
    // The mode given to open applies only when it creates the file, so one that was already there
    // is narrowed here.
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!narrowed) return std::unexpected(errno_error().with_context("saving the sign-in token"));
    auto written = zuv_resource::write_file_replacing(
        path, std::span(reinterpret_cast<const std::uint8_t*>(token.data()), token.size()));
    if (!written)
        return std::unexpected(std::move(written.error()).with_context("saving the sign-in token"));
    return {};
}

zuv_base::Result<void> forget_token(const std::filesystem::path& path) {
    std::error_code code;
    // For a missing file remove returns false and leaves the code clear.
    std::filesystem::remove(path, code);
    if (code)
        return std::unexpected(
            zuv_resource::system_error(code).with_context("deleting the sign-in token"));
    return {};
}

}  // namespace zuv_mabo
