#pragma once
// Native Circuits: a Circuit whose package carries machine code for this
// platform. The code is never loaded from the project folder, which anyone
// who hands over a project can change. At install the verified package,
// its signed release and the publisher's keys are stored beside the
// Circuit in `.zuv-native`; before every run everything is checked again
// and the package unpacked afresh into a private temporary folder, and the
// library is loaded from there.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_circuit/registry_records.hpp"

namespace zuv_circuit {

// The largest files the native check reads: the saved receipt and package
// of an installed Circuit, and the per-user list of native installs.
namespace native_limits {
inline constexpr std::uint64_t receipt_bytes = 1'048'576;
inline constexpr std::uint64_t package_bytes = 268'435'456;
inline constexpr std::uint64_t installs_bytes = 1'048'576;
}  // namespace native_limits

// The entry point every native Circuit editor exports: it takes the project
// folder as NUL-ended UTF-8 and returns 0 on success.
inline constexpr std::string_view native_entry_name = "zuv_circuit_editor_main_v1";
using NativeEntry = std::int32_t (*)(const char* project_folder);

// The JSON writers of a release manifest and of a publisher key (compact,
// as the registry client writes them), handed in so that this target
// needs no network code.
struct ReceiptWriters {
    std::function<zuv_base::Result<std::string>(const ReleaseManifest&)> release;
    std::function<zuv_base::Result<std::string>(const PublisherKey&)> key;
};

// A folder made with mkdtemp (mode 0700) and removed with all it holds
// when the owner lets go of it.
class TemporaryFolder {
  public:
    static zuv_base::Result<TemporaryFolder> make(std::string_view prefix);
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// A native Circuit that passed every check, ready to load.
struct VerifiedNativeCircuit {
    std::filesystem::path library;  // inside `folder`
    std::string id;
    std::string version;  // the lock's
    std::string sha256;   // the lock's
    std::string key_id;   // "(unspecified)" when the release names none
    std::string key_fingerprint;
    // Whether this user installed exactly this package on this computer
    // (see record_native_install); a project received from elsewhere can
    // carry a valid signature by a key it brought itself.
    bool recorded = false;
    TemporaryFolder folder;
};

// Stores `.zuv-native/receipt.json` and `.zuv-native/package.zuvcircuit`
// inside the unpacked new version `folder`; a package that brought a
// `.zuv-native` of its own is refused.
zuv_base::Result<void> save_native_receipt(const std::filesystem::path& folder,
                                           const ReleaseManifest& release,
                                           const std::vector<PublisherKey>& keys,
                                           std::span<const std::uint8_t> package,
                                           const ReceiptWriters& writers);

// The key a release names (its key_id, else the first), as the lowercase
// SHA-256 of its decoded bytes: "publisher key is missing" when none fits.
zuv_base::Result<std::string> publisher_key_fingerprint(const PackageInfo& package,
                                                        const std::vector<PublisherKey>& keys);

// Every check of an installed native Circuit before it may run, for the
// running build's target; `settings_folder` (the editor's per-user folder)
// answers whether this user installed the package.
zuv_base::Result<VerifiedNativeCircuit> verify_native_circuit(
    const std::filesystem::path& project, std::string_view id,
    const std::optional<std::filesystem::path>& settings_folder = std::nullopt);

// What this user installed as native code, kept in the per-user settings
// folder ("circuits/native-installs.toml", 0600 in 0700 folders) rather
// than in the project.
struct NativeInstallRecord {
    std::string id;
    std::string version;
    std::string sha256;  // lowercase
    std::string key_fingerprint;
    bool operator==(const NativeInstallRecord&) const = default;
};

std::filesystem::path native_installs_file(const std::filesystem::path& settings_folder);

// Adds the record, replacing an earlier one of the same id.
zuv_base::Result<void> record_native_install(const std::filesystem::path& settings_folder,
                                             const NativeInstallRecord& record);

// Whether exactly this record is kept; an unreadable file holds none.
bool native_install_recorded(const std::filesystem::path& settings_folder,
                             const NativeInstallRecord& record);

}  // namespace zuv_circuit
