/*
 * Keeps proof of a native Circuit beside its installed copy, and checks that proof again before a
 * library path is given out. Installing goes through save_native_receipt, which stores the
 * release, the keys and the package bytes; verify_native_circuit later reads them back and
 * compares them with the lockfile and the installed manifest. It then unpacks the package into a
 * TemporaryFolder, whose ownership passes to the caller with the result. A separate list in the
 * user's settings folder, written by record_native_install, supplies the `recorded` flag of that
 * result.
 */
#include "zuv_circuit/native.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

#include "zuv_base/log.hpp"
#include "zuv_circuit/integrity.hpp"
#include "zuv_circuit/json_read.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/unpack.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/writer.hpp"

namespace zuv_circuit {
namespace {

// Changes ASCII letters only, whatever the locale, which is enough for hex digests: "AB12" becomes
// "ab12". The text is taken by value, so the caller's copy keeps its case.
std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
    for (const std::string& entry : list) {
        if (entry == item) return true;
    }
    return false;
}

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The installed manifest of a lock entry, which must agree with it.
zuv_base::Result<Manifest> installed_manifest(const std::filesystem::path& project,
                                              const Locked& entry) {
    // This only finds and reads the manifest. Comparing its id and version with the lock entry is
    // left to the caller, and verify_native_circuit does so after both of its calls.
    auto folder = installed_folder(project, entry.id);
    if (!folder) return std::unexpected(folder.error());
    return read_manifest(*folder);
}

}  // namespace

zuv_base::Result<TemporaryFolder> TemporaryFolder::make(std::string_view prefix) {
    std::error_code code;
    std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code) return std::unexpected(zuv_resource::system_error(code));
    // mkdtemp needs the six trailing X's and overwrites them in place, so the pattern has to be a
    // mutable string; after the call it holds the real folder name.
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        return std::unexpected(
            zuv_resource::system_error(std::error_code(errno, std::system_category()))
                .with_context("creating a temporary folder in {}", base.string()));
    }
    return TemporaryFolder(pattern);
}

// The source is left with an empty path, which the destructor takes as owning nothing. A plain
// move leaves a path's value unspecified, and two owners might then remove the same folder.
TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept {
    // Without this test a self-move would pass the path to `dropped`, leave this object empty and
    // delete the folder still in use.
    if (this != &other) {
        // Takes over the folder held so far and removes it at the end of this block, once the new
        // path is in place.
        TemporaryFolder dropped(std::move(*this));
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

TemporaryFolder::~TemporaryFolder() {
    if (path_.empty()) return;
    std::error_code code;
    // remove_all does not follow links inside the folder.
    std::filesystem::remove_all(path_, code);
    if (code) {
        zuv_base::log_warn("zuv_circuit::native", "could not remove {}: {}", path_.string(),
                           code.message());
    }
}

// Meant to run once on a freshly unpacked folder. A failure part-way leaves `.zuv-native` where it
// is, and a second call on that folder is then refused.
zuv_base::Result<void> save_native_receipt(const std::filesystem::path& folder,
                                           const ReleaseManifest& release,
                                           const std::vector<PublisherKey>& keys,
                                           std::span<const std::uint8_t> package,
                                           const ReceiptWriters& writers) {
    const std::filesystem::path native = folder / ".zuv-native";
    std::error_code code;
    // symlink_status does not follow links, so even a dangling link of this name counts as
    // present. Any answer but not_found refuses, a failed lookup included.
    if (std::filesystem::symlink_status(native, code).type() !=
        std::filesystem::file_type::not_found) {
        return zuv_base::fail("package contains the reserved native receipt directory");
    }
    std::filesystem::create_directory(native, code);
    if (code) return std::unexpected(zuv_resource::system_error(code));
    auto release_json = writers.release(release);
    if (!release_json) return std::unexpected(release_json.error());
    // The parts are already JSON, so they are joined as they stand. The result has the form
    // {"release":…,"keys":[…,…]}, which verify_native_circuit reads back as a NativeReceipt; with
    // no keys the array is empty.
    std::string receipt = "{\"release\":" + *release_json + ",\"keys\":[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto key = writers.key(keys[i]);
        if (!key) return std::unexpected(key.error());
        if (i > 0) receipt += ',';
        receipt += *key;
    }
    receipt += "]}";
    if (auto written =
            zuv_resource::write_file_replacing(native / "receipt.json", as_bytes(receipt));
        !written) {
        return written;
    }
    return zuv_resource::write_file_replacing(native / "package.zuvcircuit", package);
}

zuv_base::Result<std::string> publisher_key_fingerprint(const PackageInfo& package,
                                                        const std::vector<PublisherKey>& keys) {
    const PublisherKey* key = nullptr;
    for (const PublisherKey& candidate : keys) {
        // The test for a missing key_id comes first because it guards the dereference, and it
        // makes the loop stop at the first key. With keys A and B, a key_id of B picks B and no
        // key_id picks A; an empty list picks none.
        if (!package.key_id || candidate.key_id == *package.key_id) {
            key = &candidate;
            break;
        }
    }
    if (!key) return zuv_base::fail("publisher key is missing");
    auto decoded = decode_base64(key->public_key);
    if (!decoded) return std::unexpected(decoded.error());
    return sha256_hex(*decoded);
}

// Checks that need only the lockfile and manifests come first, then the stored receipt and
// package, and unpacking last. The first failure ends the call, and nothing is written to the
// project.
zuv_base::Result<VerifiedNativeCircuit> verify_native_circuit(
    const std::filesystem::path& project, std::string_view id,
    const std::optional<std::filesystem::path>& settings_folder) {
    // Must stay ahead of every use of `id`, which becomes a folder name below. The id rule admits
    // no separator, so the path stays under `circuits`.
    if (auto checked = check_circuit_id(id); !checked) return std::unexpected(checked.error());
    auto lock = read_lock(project);
    if (!lock) return std::unexpected(lock.error());
    const Locked* entry = lock->find_entry(id);
    if (!entry) return zuv_base::fail("Circuit is not installed");
    if (!entry->enabled) return zuv_base::fail("Circuit is disabled");
    auto manifest = installed_manifest(project, *entry);
    if (!manifest) return std::unexpected(manifest.error());
    const Info& info = manifest->circuit;
    if (info.id != id || info.version != entry->version) {
        return zuv_base::fail("installed Circuit does not match the lockfile");
    }
    if (!contains(info.permissions, "native"))
        return zuv_base::fail("native permission was not declared");
    if (!contains(info.permissions, "editor.ui")) {
        return zuv_base::fail("editor.ui permission was not declared");
    }
    if (auto problem = requirement_check(info, engine_version(), this_platform())) {
        return zuv_base::fail("Circuit is incompatible: {}", *problem);
    }
    const std::string architecture = this_architecture();
    // requirement_check leaves architectures out, so they are tested here, by exact word. The
    // manifest's default of "any" does not match: a native Circuit has to name the architecture
    // itself.
    if (!contains(info.architectures, architecture)) {
        return zuv_base::fail("Circuit does not support {}", architecture);
    }
    const std::string target = zuv_hook::this_computer_target();
    // The iterator points into `manifest` and is used again after unpacking, so the manifest must
    // not be moved or changed in between.
    auto library_entry = manifest->entry.native.find(target);
    if (library_entry == manifest->entry.native.end()) {
        return zuv_base::fail("no native editor for {}", target);
    }
    // Direct dependencies only; their own dependencies are not followed. Each must be locked,
    // enabled, of a matching version, and have an installed manifest that agrees with its lock
    // entry.
    for (const auto& [dependency, requirement] : manifest->dependencies) {
        const Locked* locked = lock->find_entry(dependency);
        if (!locked) return zuv_base::fail("missing dependency {}", dependency);
        if (!locked->enabled) return zuv_base::fail("dependency {} is disabled", dependency);
        auto version = parse_version(locked->version);
        if (!version) return std::unexpected(version.error());
        auto wanted = parse_requirement(requirement);
        if (!wanted) return std::unexpected(wanted.error());
        if (!wanted->matches(*version)) {
            return zuv_base::fail("dependency {} has incompatible version", dependency);
        }
        auto installed = installed_manifest(project, *locked);
        if (!installed) return std::unexpected(installed.error());
        if (installed->circuit.id != dependency || installed->circuit.version != locked->version) {
            return zuv_base::fail("dependency {} does not match the lockfile", dependency);
        }
    }

    const std::filesystem::path native = project / "circuits" / std::string(id) / ".zuv-native";
    auto receipt_bytes =
        zuv_resource::read_file(native / "receipt.json", native_limits::receipt_bytes);
    if (!receipt_bytes) {
        return std::unexpected(
            std::move(receipt_bytes.error()).with_context("reading native receipt"));
    }
    auto receipt = read_json_bytes<NativeReceipt>(std::as_bytes(std::span(*receipt_bytes)));
    if (!receipt) return std::unexpected(receipt.error().to_error());
    // The checks above relied on the manifest in the project folder. This equality ties their
    // answers, such as the permissions and the library path, to the release that the package is
    // verified against below.
    if (!manifests_equal(receipt->release.manifest, *manifest)) {
        return zuv_base::fail("installed manifest differs from the signed release");
    }
    // Hex digests may be written in either case, so both sides are lowered before comparing.
    if (lowered(receipt->release.package.sha256) != lowered(entry->sha256)) {
        return zuv_base::fail("signed package differs from the lockfile");
    }
    auto package =
        zuv_resource::read_file(native / "package.zuvcircuit", native_limits::package_bytes);
    if (!package) return std::unexpected(package.error());
    // Works on the bytes in memory, and the same buffer is unpacked below. The package file is not
    // read a second time, so a change to it after the read has no effect.
    if (auto verified = verify_download(*package, receipt->release, receipt->keys); !verified) {
        return std::unexpected(verified.error());
    }
    auto fingerprint = publisher_key_fingerprint(receipt->release.package, receipt->keys);
    if (!fingerprint) return std::unexpected(fingerprint.error());

    // From here on an early return also removes the unpacked files, through the destructor of
    // `folder`.
    auto folder = TemporaryFolder::make("zuv-native-");
    if (!folder) return std::unexpected(folder.error());
    const std::filesystem::path unpacked = folder->path() / "package";
    auto package_manifest = unpack_circuit_package(*package, unpacked);
    if (!package_manifest) return std::unexpected(package_manifest.error());
    // Completes the chain: installed manifest, release and package content all agree, so the
    // library path looked up earlier is also the one this package declares.
    if (!manifests_equal(*package_manifest, *manifest)) {
        return zuv_base::fail("signed package manifest does not match the installed Circuit");
    }
    const std::filesystem::path library = unpacked / library_entry->second;
    std::error_code code;
    // The overload with an error code makes a missing file give false instead of throwing.
    if (!std::filesystem::is_regular_file(library, code)) {
        return zuv_base::fail("native editor library is missing from the package");
    }

    // The values follow the declaration order of the struct. Moving the folder hands over its path
    // without renaming anything on disk, so `library` stays valid, but only while the result's
    // `folder` is alive.
    VerifiedNativeCircuit out{library,
                              std::string(id),
                              entry->version,
                              entry->sha256,
                              receipt->release.package.key_id.value_or("(unspecified)"),
                              *fingerprint,
                              false,
                              std::move(*folder)};
    // A package without a record still passes; the flag merely reports it, and stays false when no
    // settings folder is given. The digest is lowered because records are compared exactly and
    // hold it in lowercase.
    if (settings_folder) {
        out.recorded = native_install_recorded(
            *settings_folder, {out.id, out.version, lowered(out.sha256), out.key_fingerprint});
    }
    return out;
}

std::filesystem::path native_installs_file(const std::filesystem::path& settings_folder) {
    return settings_folder / "circuits" / "native-installs.toml";
}

namespace {

// A file that cannot be read, does not parse or has no "package" array gives an empty list, not an
// error, so a first install needs no special case.
std::vector<NativeInstallRecord> read_native_installs(const std::filesystem::path& file) {
    std::vector<NativeInstallRecord> records;
    auto bytes = zuv_resource::read_file(file, native_limits::installs_bytes);
    if (!bytes) return records;
    auto document = zuv_toml::parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!document) return records;
    const zuv_toml::Value* list = document->find("package");
    if (!list || !list->array_if()) return records;
    for (const zuv_toml::Value& item : list->array_if()->items) {
        // A missing or non-string value reads as empty text and the entry is kept. It can then
        // only equal a record whose same field is empty too.
        auto text = [&](std::string_view key) {
            const zuv_toml::Value* value = item.find(key);
            const std::string* string = value ? value->string_if() : nullptr;
            return string ? *string : std::string();
        };
        records.push_back({text("id"), text("version"), text("sha256"), text("key_fingerprint")});
    }
    return records;
}

}  // namespace

zuv_base::Result<void> record_native_install(const std::filesystem::path& settings_folder,
                                             const NativeInstallRecord& record) {
    const std::filesystem::path file = native_installs_file(settings_folder);
    std::vector<NativeInstallRecord> records = read_native_installs(file);
    // At most one record per id remains. With A 1.0 and B 1.0 stored, recording A 1.1 leaves B 1.0
    // and A 1.1, so A 1.0 no longer counts as installed.
    std::erase_if(records, [&](const NativeInstallRecord& r) { return r.id == record.id; });
    records.push_back(record);

    zuv_toml::Array list;
    list.form = zuv_toml::Array::Form::Tables;
    for (const NativeInstallRecord& r : records) {
        zuv_toml::Table table;
        // These four keys, and "package" below, must match the names read_native_installs looks
        // up; a renamed key would read back as empty text.
        table.set("id", zuv_toml::Value::of_string(r.id));
        table.set("version", zuv_toml::Value::of_string(r.version));
        table.set("sha256", zuv_toml::Value::of_string(r.sha256));
        table.set("key_fingerprint", zuv_toml::Value::of_string(r.key_fingerprint));
        list.push_back(zuv_toml::Value(std::move(table)));
    }
    zuv_toml::Table root;
    root.set("package", zuv_toml::Value(std::move(list)));
    auto text = zuv_toml::write_document(root);
    if (!text) return std::unexpected(text.error());
    *text = "# Native Circuit packages this user installed. Zuv writes this file.\n" + *text;

    // Only this user may add to what counts as their own installs.
    for (const auto& folder : {settings_folder, file.parent_path()}) {
        std::error_code code;
        // True only when something was created, so the mode of an existing folder is left alone.
        // The loop takes the settings folder before its child because one call for the child would
        // create both but restrict only the last.
        if (std::filesystem::create_directories(folder, code)) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, code);
        }
        // Catches a failure of either call above, since both report through `code`.
        if (code) {
            return std::unexpected(
                zuv_resource::system_error(code).with_context("creating {}", folder.string()));
        }
    }
    if (auto written = zuv_resource::write_file_replacing(file, as_bytes(*text)); !written) {
        return std::unexpected(
            std::move(written.error()).with_context("writing {}", file.string()));
    }
    std::error_code code;
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, code);
    return {};
}

bool native_install_recorded(const std::filesystem::path& settings_folder,
                             const NativeInstallRecord& record) {
    for (const NativeInstallRecord& r :
         read_native_installs(native_installs_file(settings_folder))) {
        // All four fields must be equal: the same id and version with another digest or key
        // fingerprint is not a match.
        if (r == record) return true;
    }
    return false;
}

}  // namespace zuv_circuit
