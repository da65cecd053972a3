#pragma once
// `circuits.lock`: the Circuits a project uses, and the pairing of each lock
// entry with its installed manifest. Its records are open: keys they do not
// have are skipped.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_circuit/manifest.hpp"
#include "zuv_toml/read.hpp"

namespace zuv_circuit {

// One installed Circuit.
struct Locked {
    std::string id;  // also the name of its folder circuits/<id>
    std::string version;
    std::string sha256;
    std::string source;
    bool enabled = true;
    bool operator==(const Locked&) const = default;
};

struct Lock {
    std::uint32_t version = 0;  // the package manager reads only 1
    std::vector<Locked> circuit;

    // Reads the text of a `circuits.lock`; the error carries the text.
    static zuv_toml::TomlResult<Lock> parse_toml(std::string_view text);

    // The first entry whose id is `id`, byte for byte; nullptr when none.
    const Locked* find_entry(std::string_view id) const;
};

// A lock entry with its installed manifest or the problem that stopped it.
struct InstalledCircuit {
    Locked entry;
    std::optional<Manifest> manifest;
    std::optional<std::string> problem;

    // One item per entry, in the lock's order. An entry whose id fails the
    // Circuit id rule gets that rule's message as its problem and no file
    // is touched for it, so a lock cannot make the editor read outside the
    // project's circuits folder.
    static std::vector<InstalledCircuit> load_all(const std::filesystem::path& project,
                                                  const std::vector<Locked>& entries);
};

// The folder of an installed Circuit: `<project>/circuits/<id>`, or the id
// rule's error for an id that could name another folder.
zuv_base::Result<std::filesystem::path> circuit_folder(const std::filesystem::path& project,
                                                       std::string_view id);

}  // namespace zuv_circuit
