#pragma once
// Installing, updating and removing the Circuits of a project. The project
// never holds a half-written Circuit under its final name: a new version is
// unpacked under circuits/.staging, compared with what the registry
// published and only then swapped in, and the lock is written last; a
// failure after the swap puts the previous folder back.
//
// A project can come from anyone, so `circuits`, `circuits/.staging` and
// the Circuit's folder are refused when they are links: an install or a
// removal never reaches outside the project through them.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/native.hpp"
#include "zuv_circuit/registry_records.hpp"

namespace zuv_circuit {

// The file steps whose failure an install must survive, replaceable so
// that tests can make each of them fail.
struct InstallSteps {
    std::function<zuv_base::Result<Lock>(const std::filesystem::path& project)> read_lock =
        zuv_circuit::read_lock;
    std::function<zuv_base::Result<void>(std::vector<Locked>, const std::filesystem::path&)>
        write_lock = zuv_circuit::write_lock;
    std::function<zuv_base::Result<void>(const std::filesystem::path& from,
                                         const std::filesystem::path& to)>
        rename;  // empty: std::filesystem::rename
};

struct InstallOptions {
    // Write a native package's receipt; needed only for native releases.
    ReceiptWriters receipt_writers;
    // The editor's per-user settings folder, where native installs are
    // recorded as this user's own; none records nothing.
    std::optional<std::filesystem::path> settings_folder;
    InstallSteps steps;
};

// install_release for this engine and the running build's platform.
zuv_base::Result<void> install(const std::filesystem::path& project, const ReleaseManifest& release,
                               std::span<const std::uint8_t> package,
                               const std::vector<PublisherKey>& keys, std::string_view source,
                               const InstallOptions& options = {});

// Validates and verifies the release, checks its requirements and
// dependencies, unpacks it into staging, compares the package's manifest
// with the release's, stores native verification data, swaps the folder
// in and writes the lock.
zuv_base::Result<void> install_release(const std::filesystem::path& project,
                                       const ReleaseManifest& release,
                                       std::span<const std::uint8_t> package,
                                       const std::vector<PublisherKey>& keys,
                                       std::string_view source, const Version& engine,
                                       std::string_view platform, const InstallOptions& options);

// The release's engine and platform, its dependencies against the lock
// (disabled Circuits count), and the installed Circuits that depend on it
// against its new version.
zuv_base::Result<void> check_dependencies(const std::filesystem::path& project,
                                          const Manifest& manifest, const Version& engine,
                                          std::string_view platform);

// Removes a Circuit no installed Circuit depends on, folder first and lock
// entry second; a failed lock write puts the folder back.
zuv_base::Result<void> uninstall(const std::filesystem::path& project, std::string_view id,
                                 const InstallSteps& steps = {});

}  // namespace zuv_circuit
