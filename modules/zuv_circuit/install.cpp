/*
 * Installs and uninstalls Circuits in a project, keeping the folders under circuits/ and the
 * entries of the lock in step. New content is built in circuits/.staging and moved in by rename,
 * with the version it replaces held there until the lock is written; if that write fails, the
 * folders are moved back. Reading and writing the lock, and optionally renaming, go through the
 * InstallSteps the caller passes. Requirements are checked in both directions before an install,
 * and an uninstall is refused while another readable Circuit depends on the one named.
 */
#include "zuv_circuit/install.hpp"

#include <system_error>

#include "zuv_base/log.hpp"
#include "zuv_circuit/integrity.hpp"
#include "zuv_circuit/unpack.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_circuit {
namespace {

namespace fs = std::filesystem;

zuv_base::Error fs_error(const std::error_code& code) {
    return zuv_resource::system_error(code);
}

// Whether anything, a dangling link included, stands at the path.
bool exists_here(const fs::path& path) {
    std::error_code code;
    // A path whose status can't be read counts as nothing there, the same as a missing one.
    return fs::symlink_status(path, code).type() != fs::file_type::not_found && !code;
}

zuv_base::Result<void> refuse_link(const fs::path& path) {
    std::error_code code;
    // A missing path passes, which lets the first install into a project without a circuits folder
    // go ahead.
    if (fs::symlink_status(path, code).type() == fs::file_type::symlink) {
        return std::unexpected(circuit_link_refusal(path));
    }
    return {};
}

// The Circuits folder and its staging folder, both checked for links.
zuv_base::Result<void> check_folders(const fs::path& project) {
    // The parent is tested first, because a link at `circuits` would also decide where `.staging`
    // lies.
    if (auto checked = refuse_link(project / "circuits"); !checked) return checked;
    return refuse_link(project / "circuits" / ".staging");
}

zuv_base::Result<void> remove_tree(const fs::path& path) {
    std::error_code code;
    // remove_all takes a link itself away, never what it points at.
    fs::remove_all(path, code);
    if (code) return std::unexpected(fs_error(code));
    return {};
}

void remove_quietly(const fs::path& path) {
    // The code is dropped on purpose: callers are either returning an earlier error that matters
    // more or clearing up after the work has succeeded.
    std::error_code code;
    fs::remove_all(path, code);
}

void remove_staging_if_empty(const fs::path& staging) {
    std::error_code code;
    // Staging is shared by all Circuits of the project, so it stays while something else is still
    // in it.
    if (fs::is_empty(staging, code) && !code) fs::remove(staging, code);
}

zuv_base::Result<void> rename_with(const InstallSteps& steps, const fs::path& from,
                                   const fs::path& to) {
    // An unset rename step falls back to the filesystem. The read_lock and write_lock steps are
    // called without such a test, so they must be set.
    if (steps.rename) return steps.rename(from, to);
    std::error_code code;
    fs::rename(from, to, code);
    if (code) return std::unexpected(fs_error(code));
    return {};
}

std::string lowered(std::string text) {
    for (char& c : text) {
        // Changes ASCII letters alone, whatever the locale: `AB3f` becomes `ab3f`.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

zuv_base::Result<void> install(const fs::path& project, const ReleaseManifest& release,
                               std::span<const std::uint8_t> package,
                               const std::vector<PublisherKey>& keys, std::string_view source,
                               const InstallOptions& options) {
    // Fills in the running engine and this platform, which install_release takes as parameters.
    return install_release(project, release, package, keys, source, engine_version(),
                           this_platform(), options);
}

zuv_base::Result<void> check_dependencies(const fs::path& project, const Manifest& manifest,
                                          const Version& engine, std::string_view platform) {
    const Info& info = manifest.circuit;
    if (auto problem = requirement_check(info, engine, platform)) {
        return zuv_base::fail("{} {} {}", info.name, info.version, *problem);
    }
    // Versions of the needed Circuits come from the lock, so a folder without a lock entry doesn't
    // satisfy a dependency.
    auto lock = read_lock(project);
    if (!lock) return std::unexpected(lock.error());
    for (const auto& [id, text] : manifest.dependencies) {
        auto requirement = parse_requirement(text);
        if (!requirement) return std::unexpected(requirement.error());
        const Locked* entry = lock->find_entry(id);
        if (!entry) {
            return zuv_base::fail("{} needs the Circuit {} ({}). Install it first.", info.name, id,
                                  requirement->text());
        }
        auto version = parse_version(entry->version);
        if (!version) return std::unexpected(version.error());
        if (!requirement->matches(*version)) {
            return zuv_base::fail("{} needs {} {}, but the project has {}", info.name, id,
                                  requirement->text(), entry->version);
        }
    }
    // Now the other direction: Circuits already installed may depend on this one. If an installed
    // one accepts 1.x of `lamp`, installing `lamp` 2.0.0 is refused here, though its own
    // dependencies are met.
    auto version = parse_version(info.version);
    if (!version) return std::unexpected(version.error());
    auto installed = installed_circuits(project);
    if (!installed) return std::unexpected(installed.error());
    for (const InstalledCircuit& other : *installed) {
        // A Circuit whose manifest didn't read can't say what it needs, so it doesn't hold the
        // install up.
        if (!other.manifest) continue;
        auto wanted = other.manifest->dependencies.find(info.id);
        if (wanted == other.manifest->dependencies.end()) continue;
        auto requirement = parse_requirement(wanted->second);
        if (!requirement) return std::unexpected(requirement.error());
        if (!requirement->matches(*version)) {
            return zuv_base::fail("{} needs {} {}; {} would break it", other.manifest->circuit.name,
                                  info.id, wanted->second, info.version);
        }
    }
    return {};
}

zuv_base::Result<void> install_release(const fs::path& project, const ReleaseManifest& release,
                                       std::span<const std::uint8_t> package,
                                       const std::vector<PublisherKey>& keys,
                                       std::string_view source, const Version& engine,
                                       std::string_view platform, const InstallOptions& options) {
    const InstallSteps& steps = options.steps;
    const Manifest& manifest = release.manifest;
    // These three checks write nothing, and they run before a path is built from the id or a
    // folder is created.
    if (auto valid = validate_manifest(manifest); !valid) return valid;
    if (auto verified = verify_download(package, release, keys); !verified) return verified;
    if (auto checked = check_dependencies(project, manifest, engine, platform); !checked) {
        return checked;
    }

    // The id passed the id rule in validation, so it names one folder inside circuits/.
    const std::string& id = manifest.circuit.id;
    const fs::path staging = project / "circuits" / ".staging";
    // For the id `lamp` these are `lamp.new` and `lamp.previous`. They lie inside the project's
    // circuits folder, so putting them in place is a rename and not a copy.
    const fs::path fresh = staging / fmt::format("{}.new", id);
    const fs::path previous = staging / fmt::format("{}.previous", id);
    auto target = circuit_folder(project, id);
    if (!target) return std::unexpected(target.error());
    // Links are refused before the first write; through a linked folder the unpacking and removing
    // below would act somewhere outside the project.
    if (auto checked = check_folders(project); !checked) return checked;
    if (auto checked = refuse_link(*target); !checked) return checked;

    std::error_code code;
    fs::create_directories(staging, code);
    if (code) return std::unexpected(fs_error(code));
    // What an interrupted install left behind would mix with the new files or block the rename
    // that moves the old version aside.
    for (const fs::path& leftover : {fresh, previous}) {
        if (exists_here(leftover)) {
            if (auto removed = remove_tree(leftover); !removed) return removed;
        }
    }

    auto unpacked = unpack_circuit_package(package, fresh);
    if (!unpacked) {
        remove_quietly(fresh);
        return std::unexpected(unpacked.error());
    }
    // Validation and dependency checks looked at the release's manifest, so the unpacked one must
    // equal it for their results to apply.
    if (!manifests_equal(*unpacked, manifest)) {
        remove_quietly(fresh);
        return zuv_base::fail("the package's circuit.toml doesn't match the published release");
    }
    const bool native = !unpacked->entry.native.empty();
    if (native) {
        // Saved into the staged folder, so the verification data arrives together with the Circuit
        // in one rename.
        auto saved = save_native_receipt(fresh, release, keys, package, options.receipt_writers);
        if (!saved) {
            remove_quietly(fresh);
            return std::unexpected(
                std::move(saved.error()).with_context("saving native package verification data"));
        }
    }

    const bool had_version = exists_here(*target);
    if (had_version) {
        auto lock = steps.read_lock(project);
        if (!lock) return std::unexpected(lock.error());
        // A folder the lock doesn't know is the user's own work. It is left untouched and only the
        // staged copy is removed.
        if (!lock->find_entry(id)) {
            remove_quietly(fresh);
            return zuv_base::fail(
                "{} exists but Zuv didn't install it, so Zuv won't replace it. Move that folder "
                "first.",
                target->string());
        }
        // The old version has to leave its name first, as a directory can't be renamed onto one
        // that holds files.
        if (auto moved = rename_with(steps, *target, previous); !moved) {
            return std::unexpected(
                std::move(moved.error()).with_context("moving the installed version aside"));
        }
    }
    // Puts the previous state back once the new folder is in place.
    auto roll_back = [&] {
        // The new folder goes first to free the name for the previous one. On a first install the
        // removal alone restores the earlier state.
        remove_quietly(*target);
        if (had_version) (void)rename_with(steps, previous, *target);
    };
    if (auto moved = rename_with(steps, fresh, *target); !moved) {
        // The new folder never reached the target, so roll_back's removal isn't needed; moving the
        // old version back is enough.
        if (had_version) (void)rename_with(steps, previous, *target);
        return std::unexpected(
            std::move(moved.error()).with_context("moving the new version into place"));
    }

    // Were the new folder left in place while the lock names the old
    // version, the next install would clear <id>.previous, the only copy.
    auto lock = steps.read_lock(project);
    if (!lock) {
        roll_back();
        return std::unexpected(lock.error());
    }
    const Locked* held = lock->find_entry(id);
    // An update keeps the enabled state, so a Circuit the user switched off stays off; a new one
    // starts enabled. `held` points into the lock and is read before upsert changes the list, so
    // it shouldn't be used afterwards.
    lock->upsert({id, manifest.circuit.version, release.package.sha256, std::string(source),
                  held ? held->enabled : true});
    if (auto written = steps.write_lock(lock->circuit, project); !written) {
        roll_back();
        return std::unexpected(std::move(written.error()).with_context("writing circuits.lock"));
    }
    // Only with the lock written is the old copy dispensable; until then it is what roll_back
    // restores from.
    if (had_version) remove_quietly(previous);
    remove_staging_if_empty(staging);

    if (native && options.settings_folder) {
        auto fingerprint = publisher_key_fingerprint(release.package, keys);
        // A failed fingerprint is turned into the same result type as a failed recording, so the
        // single test below covers both.
        auto recorded = fingerprint
                            ? record_native_install(*options.settings_folder,
                                                    {id, manifest.circuit.version,
                                                     lowered(release.package.sha256), *fingerprint})
                            : zuv_base::Result<void>(std::unexpected(fingerprint.error()));
        if (!recorded) {
            // The Circuit is installed; unrecorded, it runs only after the user is asked.
            zuv_base::log_warn("zuv_circuit::install",
                               "could not record the native install of {}: {}", id,
                               recorded.error().text());
        }
    }
    return {};
}

zuv_base::Result<void> uninstall(const fs::path& project, std::string_view id,
                                 const InstallSteps& steps) {
    auto target = circuit_folder(project, id);
    if (!target) return std::unexpected(target.error());
    auto lock = steps.read_lock(project);
    if (!lock) return std::unexpected(lock.error());
    // The lock decides what counts as installed; a folder placed by hand isn't removed by this
    // function.
    if (!lock->find_entry(id)) return zuv_base::fail("{} isn't installed", id);
    auto installed = installed_circuits(project);
    if (!installed) return std::unexpected(installed.error());
    for (const InstalledCircuit& other : *installed) {
        // Stops at the first dependent found and names it; further ones show up on the next try.
        if (!other.manifest || !other.manifest->dependencies.contains(std::string(id))) continue;
        const std::string& name = other.manifest->circuit.name;
        return zuv_base::fail("{} needs {}. Uninstall {} first.", name, id, name);
    }
    if (auto checked = check_folders(project); !checked) return checked;
    if (auto checked = refuse_link(*target); !checked) return checked;

    const fs::path staging = project / "circuits" / ".staging";
    const fs::path side = staging / fmt::format("{}.removed", id);
    // The folder may already be gone, deleted by hand for instance. The lock entry is still
    // removed then, so the project can be put in order.
    if (exists_here(*target)) {
        std::error_code code;
        fs::create_directories(staging, code);
        if (code) return std::unexpected(fs_error(code));
        if (exists_here(side)) {
            if (auto removed = remove_tree(side); !removed) return removed;
        }
        // Moved aside instead of deleted, so that the folder can come back if the lock can't be
        // written.
        if (auto moved = rename_with(steps, *target, side); !moved) return moved;
    }
    auto& entries = lock->circuit;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id == id) {
            entries.erase(it);
            // Leaving at once is required: erase invalidates the iterator the loop would go on to
            // advance.
            break;
        }
    }
    if (auto written = steps.write_lock(entries, project); !written) {
        // Without this the lock would go on naming a Circuit whose folder has left its place.
        if (exists_here(side)) (void)rename_with(steps, side, *target);
        return written;
    }
    // The uninstall is complete once the lock is written, so a failure to delete the set-aside
    // folder isn't reported.
    remove_quietly(side);
    remove_staging_if_empty(staging);
    return {};
}

}  // namespace zuv_circuit
