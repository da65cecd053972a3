/*
 * Keeps the two settings files on disk: works out their paths, reads them into TOML tables and
 * writes them back whole. Reading treats a file that isn't there as none, and writing makes the
 * folders it needs. The secrets file takes a stricter way, with private folders and mode 0600 set
 * before its new contents are written.
 */
#include "zuv_circuit/settings_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "zuv_base/utf8.hpp"
#include "zuv_circuit/integrity.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_toml/writer.hpp"

namespace zuv_circuit {
namespace {

zuv_base::Error errno_error() {
    return zuv_resource::system_error(std::error_code(errno, std::system_category()));
}

// Creates the folder and its missing ancestors; those made here are 0700
// when `private_folders`.
zuv_base::Result<void> make_folders(const std::filesystem::path& folder, bool private_folders) {
    // A relative path ends the recursion here: "a/b" leads to "a" and then to the empty path.
    if (folder.empty()) return {};
    std::error_code code;
    if (std::filesystem::is_directory(folder, code)) return {};
    if (auto parent = make_folders(folder.parent_path(), private_folders); !parent) return parent;
    // mkdir makes a single level, hence the ancestors first. EEXIST is accepted because another
    // process may have made the folder since the check above.
    if (::mkdir(folder.c_str(), private_folders ? 0700 : 0777) != 0 && errno != EEXIST) {
        return std::unexpected(errno_error());
    }
    return {};
}

}  // namespace

std::filesystem::path secrets_file(const std::filesystem::path& settings_folder,
                                   const std::filesystem::path& project) {
    // The path is hashed as given, so callers must keep to one spelling of it. Changing the hash
    // or the cut to 16 characters would leave secrets already saved under a name nobody looks up.
    const std::string digest = sha256_hex(zuv_base::utf8_lossy(project.string()));
    return settings_folder / "circuit-secrets" / (digest.substr(0, 16) + ".toml");
}

std::filesystem::path SettingsFiles::path(SettingsFile file) const {
    if (file == SettingsFile::Project) return project_ / "circuits.settings.toml";
    // The path is empty without a secrets file, so read and write test `secrets_` before they come
    // here.
    return secrets_.value_or(std::filesystem::path());
}

zuv_base::Result<std::optional<zuv_toml::Table>> SettingsFiles::read(SettingsFile file) {
    if (file == SettingsFile::Secrets && !secrets_) return std::nullopt;
    const std::filesystem::path at = path(file);
    std::error_code code;
    (void)std::filesystem::status(at, code);
    if (code) return std::nullopt;
    auto bytes = zuv_resource::read_file(at, settings_file_limit);
    if (!bytes) return std::unexpected(bytes.error());
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!zuv_base::is_valid_utf8(text)) return zuv_base::fail("stream did not contain valid UTF-8");
    auto table = parse_settings_text(text, at.string(), file);
    if (!table) return std::unexpected(table.error());
    return std::move(*table);
}

zuv_base::Result<void> SettingsFiles::write(SettingsFile file, const zuv_toml::Table& root) {
    if (file == SettingsFile::Secrets && !secrets_)
        return zuv_base::fail("{}", secrets_need_folder);
    const bool secret = file == SettingsFile::Secrets;
    const std::filesystem::path at = path(file);
    if (auto made = make_folders(at.parent_path(), secret); !made) return made;
    if (secret) {
        // The safe writer keeps the mode of the file it replaces, so the
        // temporary copy holding the secrets is never readable by others.
        int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return std::unexpected(errno_error());
        // The mode given to open counts only for a file it creates; this narrows one that already
        // existed.
        bool narrowed = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        if (!narrowed) return std::unexpected(errno_error());
    }
    // The text is made before the replacing write, so a table that can't be written leaves the old
    // contents in place.
    auto text = zuv_toml::write_document(root);
    if (!text) return std::unexpected(text.error());
    const std::string contents =
        std::string(secret ? secrets_header : project_settings_header) + *text;
    return zuv_resource::write_file_replacing(
        at, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
}

}  // namespace zuv_circuit
