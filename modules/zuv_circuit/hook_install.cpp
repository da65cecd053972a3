/*
 * Installs, lists and removes Hooks, each a folder named by its id under one hooks folder. An
 * install verifies the package bytes, checks the manifest against this computer, fills a dot-named
 * folder beside the target and swaps it in by renames, so the visible folder changes only once the
 * new content is complete. The receipt written as the last step of filling is what later allows
 * uninstall_hook to remove the folder. Listing reads the folders afresh on each call, and
 * hook_exporter turns a listed Hook into what is needed to start its program.
 */
#include "zuv_circuit/hook_install.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <system_error>
#include <tuple>

#include <fmt/format.h>

#include "zuv_circuit/integrity.hpp"
#include "zuv_circuit/json_read.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_circuit/unpack.hpp"
#include "zuv_json/writer.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_circuit {

namespace fs = std::filesystem;

namespace {

// The text must match what the publisher signed byte for byte, the final newline included. With id
// `a` and version `1.0.0` it is four lines: the tag, `a`, `1.0.0` and the digest. Having id and
// version in it keeps a signature from verifying for the same bytes under another name or version.
std::string hook_signed_text(std::string_view id, std::string_view version,
                             std::string_view digest) {
    return fmt::format("zuv-hook/v1\n{}\n{}\n{}\n", id, version, digest);
}

std::string joined(const std::vector<std::string>& words) {
    return fmt::format("{}", fmt::join(words, ", "));
}

bool contains(const std::vector<std::string>& words, std::string_view word) {
    return std::ranges::find(words, word) != words.end();
}

// What a release promised and what its package holds, field by field.
bool same(const zuv_hook::Dependency& a, const zuv_hook::Dependency& b) {
    // std::tie compares by reference, without copies. A member added to the struct has to be added
    // on both sides here, or a difference in it goes unnoticed; the same holds for the overloads
    // below.
    return std::tie(a.id, a.version, a.description, a.url) ==
           std::tie(b.id, b.version, b.description, b.url);
}
bool same(const std::vector<zuv_hook::Dependency>& a, const std::vector<zuv_hook::Dependency>& b) {
    // Order counts: the same dependencies listed in another order are a mismatch, and so are lists
    // of different length.
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) { return same(x, y); });
}
bool same(const zuv_hook::Capabilities& a, const zuv_hook::Capabilities& b) {
    const auto action = [](const zuv_hook::PublishingAction& x,
                           const zuv_hook::PublishingAction& y) {
        return std::tie(x.id, x.mode, x.description) == std::tie(y.id, y.mode, y.description);
    };
    return a.export_.targets == b.export_.targets && a.export_.formats == b.export_.formats &&
           a.authentication.mabo == b.authentication.mabo &&
           a.authentication.platform_identity == b.authentication.platform_identity &&
           a.authentication.publishing == b.authentication.publishing &&
           a.runtime.services == b.runtime.services &&
           std::ranges::equal(a.publishing.actions, b.publishing.actions, action) &&
           a.editor.workspaces == b.editor.workspaces && a.editor.panels == b.editor.panels &&
           a.editor.asset_templates == b.editor.asset_templates;
}
bool same(const std::optional<zuv_hook::ExportCommand>& a,
          const std::optional<zuv_hook::ExportCommand>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Both sides agree on having a value by now, so testing `a` alone is enough before both are
    // dereferenced.
    if (!a) return true;
    return std::tie(a->command, a->args, a->protocol, a->builds, a->builds_setting) ==
           std::tie(b->command, b->args, b->protocol, b->builds, b->builds_setting);
}
bool same(const zuv_hook::HookManifest& a, const zuv_hook::HookManifest& b) {
    // Members with a usable == go through the tie; the nested records go through the overloads
    // above.
    return std::tie(a.schema, a.id, a.name, a.icon, a.group, a.access, a.summary, a.request_url,
                    a.request_label, a.requirements, a.version, a.zuv, a.hook_manager, a.category,
                    a.platforms, a.architectures, a.permissions, a.config_schema) ==
               std::tie(b.schema, b.id, b.name, b.icon, b.group, b.access, b.summary, b.request_url,
                        b.request_label, b.requirements, b.version, b.zuv, b.hook_manager,
                        b.category, b.platforms, b.architectures, b.permissions, b.config_schema) &&
           same(a.dependencies, b.dependencies) &&
           same(a.optional_dependencies, b.optional_dependencies) &&
           same(a.capabilities, b.capabilities) && same(a.export_, b.export_);
}

// Removes `path` and all it holds when it is there; a link is removed
// itself, never followed.
zuv_base::Result<void> remove_tree(const fs::path& path) {
    std::error_code code;
    // A path that isn't there is no error to remove_all, so callers needn't test for it first.
    fs::remove_all(path, code);
    if (code) return std::unexpected(zuv_resource::system_error(code));
    return {};
}

std::uint64_t seconds_since_1970() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    // A clock set before 1970 gives a negative count; cast directly, -5 would become
    // 18446744073709551611.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Steps of the install between unpacking and the swap, all of whose
// failures remove the unpacked folder.
zuv_base::Result<void> fill_partial(const fs::path& partial, const HookReleaseManifest& release,
                                    std::span<const std::uint8_t> package,
                                    std::string_view source) {
    const zuv_hook::HookManifest& expected = release.manifest;
    if (auto unpacked = unpack_package(package, partial); !unpacked) return unpacked;
    auto manifest = zuv_hook::read_manifest(partial);
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    // Tested ahead of the full comparison, which would also catch it, so that a package of the
    // wrong Hook or version gets a message naming both.
    if (manifest->id != expected.id || manifest->version != expected.version) {
        return zuv_base::fail("the package contains {} {}, not {} {}", manifest->id,
                              manifest->version, expected.id, expected.version);
    }
    // Requirements and validation were run on the release's manifest, while later reads use the
    // hook.toml on disk; equality makes those results hold for the unpacked file too.
    if (!same(*manifest, expected)) {
        return zuv_base::fail("the package's hook.toml doesn't match its release manifest");
    }
    if (expected.export_) {
        const fs::path exporter =
            partial /
            zuv_hook::expand_target(expected.export_->command, zuv_hook::this_computer_target());
        std::error_code code;
        // symlink_status doesn't follow links, so a link at the exporter's path shows up as a link
        // and is refused below, even when it points at a regular file.
        const fs::file_status status = fs::symlink_status(exporter, code);
        if (code || status.type() == fs::file_type::not_found) {
            // A missing file can be reported by the status type with the code left clear; one is
            // filled in so the message has a cause to show.
            if (!code) code = std::make_error_code(std::errc::no_such_file_or_directory);
            return std::unexpected(zuv_resource::system_error(code).with_context(
                "{} has no exporter for this computer", expected.name));
        }
        if (status.type() != fs::file_type::regular) {
            return zuv_base::fail("the exporter is not a regular file");
        }
    }
    // Written after the checks above have passed, so a folder that failed one of them carries no
    // receipt from this install. The digest is the release's, which verify_hook_download has held
    // the bytes to before this runs.
    const Receipt receipt{.id = expected.id,
                          .version = expected.version,
                          .sha256 = release.package.sha256,
                          .source = std::string(source),
                          .installed_at = seconds_since_1970()};
    const std::string text = write_hook_receipt(receipt);
    return zuv_resource::write_file_replacing(
        partial / ".zuv-hook.json",
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

fs::path hooks_folder(const fs::path& settings_folder) {
    return settings_folder / "hook";
}

std::optional<std::string> check_hook_requirements(const zuv_hook::HookManifest& manifest,
                                                   const Version& engine,
                                                   const std::optional<Version>& hook_manager) {
    // The returned texts are sentence endings: install_hook puts name and version in front, giving
    // for example "Foo 1.2.0 needs Zuv ...". A requirement that can't be parsed counts as a
    // refusal, not as a match.
    auto zuv = parse_requirement(manifest.zuv);
    if (!zuv) return fmt::format("has an unreadable Zuv requirement `{}`", manifest.zuv);
    if (!zuv->matches(engine)) {
        return fmt::format("needs Zuv {} (this is {})", manifest.zuv, engine.text());
    }
    if (!manifest.hook_manager.empty()) {
        auto wanted = parse_requirement(manifest.hook_manager);
        if (!wanted) {
            return fmt::format("has an unreadable Hook Manager requirement `{}`",
                               manifest.hook_manager);
        }
        if (hook_manager && !wanted->matches(*hook_manager)) {
            return fmt::format("needs Hook Manager {} (installed: {})", manifest.hook_manager,
                               hook_manager->text());
        }
    }
    const std::string platform = this_platform();
    // `platforms` and `architectures` treat an empty list differently: no platforms means the Hook
    // runs nowhere, no architectures means it runs on all of them.
    if (!contains(manifest.platforms, platform)) {
        return fmt::format("doesn't run on {} (supports {})", platform, joined(manifest.platforms));
    }
    const std::string architecture = this_architecture();
    if (!manifest.architectures.empty() && !contains(manifest.architectures, architecture)) {
        return fmt::format("doesn't run on {} (supports {})", architecture,
                           joined(manifest.architectures));
    }
    return std::nullopt;
}

zuv_base::Result<void> verify_hook_download(std::span<const std::uint8_t> bytes,
                                            const HookReleaseManifest& release,
                                            const std::vector<PublisherKey>& keys) {
    // The digest returned here goes into the signed text below, which ties the signature to the
    // bytes at hand.
    auto digest = check_package_bytes(bytes, release.package);
    if (!digest) return std::unexpected(std::move(digest.error()));
    // An exporter is a program this computer will run, so a signature and at least one publisher
    // key are demanded up front. For other Hooks the outcome rests on verify_signature alone.
    if (release.manifest.export_) {
        if (!release.package.signature) {
            return zuv_base::fail("Hooks with an exporter must be signed by their publisher");
        }
        if (keys.empty()) {
            return zuv_base::fail("the registry has no signing key for this Hook's publisher");
        }
    }
    return verify_signature(
        hook_signed_text(release.manifest.id, release.manifest.version, *digest), release.package,
        keys);
}

zuv_base::Result<void> install_hook(const fs::path& hooks, const HookReleaseManifest& release,
                                    std::span<const std::uint8_t> package,
                                    const std::vector<PublisherKey>& keys, std::string_view source,
                                    const Version& engine,
                                    const std::optional<Version>& hook_manager) {
    // Verification, validation and the requirement check all come before the first write, so a
    // refused release leaves the hooks folder as it was.
    if (auto verified = verify_hook_download(package, release, keys); !verified) return verified;
    const zuv_hook::HookManifest& manifest = release.manifest;
    if (auto valid = manifest.validate(); !valid) return valid;
    if (auto refusal = check_hook_requirements(manifest, engine, hook_manager)) {
        return zuv_base::fail("{} {} {}", manifest.name, manifest.version, *refusal);
    }
    std::error_code code;
    fs::create_directories(hooks, code);
    if (code) {
        return std::unexpected(
            zuv_resource::system_error(code).with_context("creating {}", hooks.string()));
    }
    // All three paths are siblings, which lets the swap be done with renames instead of copying.
    // For the id `foo` they are `foo`, `.foo.partial` and `.foo.old`.
    const fs::path target = hooks / manifest.id;
    const fs::path partial = hooks / fmt::format(".{}.partial", manifest.id);
    const fs::path old = hooks / fmt::format(".{}.old", manifest.id);
    // Leftovers of an interrupted install go first: old files would mix with the newly unpacked
    // ones, and a directory can't be renamed onto one that still holds files.
    if (auto r = remove_tree(partial); !r) return r;
    if (auto r = remove_tree(old); !r) return r;
    // Up to this point the installed version hasn't been touched, so dropping the partial folder
    // is all the undoing a failure needs.
    if (auto filled = fill_partial(partial, release, package, source); !filled) {
        (void)remove_tree(partial);
        return filled;
    }
    // The status is taken without following links, so a link standing at the target is moved aside
    // as a link and its destination is left alone.
    if (fs::exists(fs::symlink_status(target, code))) {
        fs::rename(target, old, code);
        if (code) {
            (void)remove_tree(partial);
            return std::unexpected(
                zuv_resource::system_error(code).with_context("replacing {}", target.string()));
        }
    }
    fs::rename(partial, target, code);
    if (code) {
        // A second code is used for the restore so that `code` still holds the reason the swap
        // failed when the message is built. On a first install there is no old folder and nothing
        // to put back.
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(old, ignored))) fs::rename(old, target, ignored);
        (void)remove_tree(partial);
        return std::unexpected(
            zuv_resource::system_error(code).with_context("installing into {}", target.string()));
    }
    (void)remove_tree(old);
    // Success doesn't depend on clearing the old folder; if that removal failed, the next install
    // of this id tries it again before unpacking.
    return {};
}

std::vector<HookFolderRead> read_hook_folders(const fs::path& hooks) {
    std::vector<HookFolderRead> out;
    std::error_code code;
    fs::directory_iterator it(hooks, code);
    // A hooks folder that was never created ends here as well, so having no Hooks yet isn't an
    // error.
    if (code) return out;
    for (const fs::directory_entry& entry : it) {
        std::error_code entry_code;
        // is_directory follows links, so a link to a directory would pass it; the is_symlink test
        // is what keeps links out.
        if (!entry.is_directory(entry_code) || entry.is_symlink(entry_code) || entry_code) continue;
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) continue;
        // A folder without hook.toml is skipped silently, while one whose hook.toml doesn't read
        // is listed below with its reason.
        if (!fs::is_regular_file(entry.path() / "hook.toml", entry_code)) continue;
        auto manifest = zuv_hook::read_manifest(entry.path());
        if (!manifest) {
            // The failure is stored in the entry instead of ending the loop, so one broken folder
            // doesn't hide the others.
            out.push_back({entry.path(), std::unexpected(std::move(manifest).error())});
        } else if (manifest->id != name) {
            // Uninstalling and installing find a Hook by folder name, so id and name must agree. A
            // copy of `foo` kept as `foo-backup` is reported here and not listed as a second
            // `foo`.
            out.push_back({entry.path(), zuv_base::fail("its id `{}` doesn't match its folder `{}`",
                                                        manifest->id, name)});
        } else {
            out.push_back({entry.path(), InstalledHook{entry.path(), std::move(*manifest),
                                                       read_hook_receipt(entry.path())}});
        }
    }
    // Directory iteration has no defined order; sorting gives the same list each time.
    std::ranges::sort(out, {}, &HookFolderRead::folder);
    return out;
}

std::vector<InstalledHook> installed_hooks(const fs::path& hooks) {
    std::vector<InstalledHook> out;
    for (HookFolderRead& read : read_hook_folders(hooks)) {
        if (read.hook) out.push_back(std::move(*read.hook));
    }
    // The projection returns a reference, which spares a string copy per comparison.
    std::ranges::stable_sort(
        out, {}, [](const InstalledHook& h) -> const std::string& { return h.manifest.id; });
    return out;
}

zuv_base::Result<void> uninstall_hook(const fs::path& hooks, std::string_view id) {
    // The id is joined to a path whose folder gets deleted, so it must be a relative path of a
    // single part; `a/b` passes as relative perhaps, but is stopped by the slash test that
    // follows.
    if (auto path = check_relative_path(id); !path) return path;
    if (id.find('/') != std::string_view::npos) return zuv_base::fail("not a Hook id: {}", id);
    const fs::path folder = hooks / id;
    std::error_code code;
    if (!fs::is_regular_file(folder / "hook.toml", code)) {
        return zuv_base::fail("{} is not installed", id);
    }
    // A receipt that is damaged or too large reads as none, so such a Hook is also treated as
    // installed by hand.
    if (!read_hook_receipt(folder)) {
        return zuv_base::fail("{} was installed by hand; remove {} yourself", id, folder.string());
    }
    // The rename takes the Hook out of the list in one step. Deleting in place could stop halfway
    // and leave a damaged Hook under its real name.
    const fs::path removing = hooks / fmt::format(".{}.removing", id);
    if (auto r = remove_tree(removing); !r) return r;
    fs::rename(folder, removing, code);
    if (code) return std::unexpected(zuv_resource::system_error(code));
    // An error here is still returned, although the Hook is already gone from the list; its
    // remains sit under the dot name until a later uninstall of the same id clears them.
    return remove_tree(removing);
}

std::optional<Receipt> read_hook_receipt(const fs::path& folder) {
    auto bytes = zuv_resource::read_file(folder / ".zuv-hook.json", hook_receipt_limit);
    if (!bytes) return std::nullopt;
    auto receipt = read_json_bytes<Receipt>(std::as_bytes(std::span(*bytes)));
    if (!receipt) return std::nullopt;
    return std::move(*receipt);
}

std::string write_hook_receipt(const Receipt& receipt) {
    // The key names have to stay in step with what read_json_bytes<Receipt> expects: a receipt
    // that doesn't decode makes the Hook look installed by hand.
    zuv_json::Writer w;
    w.begin_object();
    w.key("id");
    w.string(receipt.id);
    w.key("version");
    w.string(receipt.version);
    w.key("sha256");
    w.string(receipt.sha256);
    w.key("source");
    w.string(receipt.source);
    w.key("installed_at");
    w.integer(receipt.installed_at);
    w.end_object();
    return std::move(w).take();
}

std::optional<HookExporter> hook_exporter(const InstalledHook& hook) {
    const auto& command = hook.manifest.export_;
    if (!command) return std::nullopt;
    HookExporter exporter;
    exporter.folder = hook.folder;
    // The same expansion that fill_partial used to check the exporter, so this names the file that
    // was checked at install.
    exporter.program = zuv_hook::expand_target(command->command, zuv_hook::this_computer_target());
    exporter.args = command->args;
    exporter.builds = command->builds;
    exporter.builds_setting = command->builds_setting;
    exporter.protocol = command->protocol;
    if (hook.manifest.config_schema)
        exporter.config_schema = hook.folder / *hook.manifest.config_schema;
    // Copied, so the result stays usable after the InstalledHook it came from is gone.
    exporter.manifest = hook.manifest;
    return exporter;
}

}  // namespace zuv_circuit
