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

// The `source` of an entry for a Circuit built into the engine: it comes
// from no package, so nothing under `circuits/` is read for it.
inline constexpr std::string_view builtin_source = "built-in";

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

    // Replaces the entry of the same id in place, else appends it, so an
    // update keeps a Circuit where it stood.
    void upsert(Locked entry);
};

// A lock entry with its installed manifest or the problem that stopped it.
struct InstalledCircuit {
    Locked entry;
    std::optional<Manifest> manifest;
    std::optional<std::string> problem;

    // One item per entry, in the lock's order. An entry whose id fails the
    // Circuit id rule gets that rule's message as its problem and no file
    // is touched for it, so a lock cannot make the editor read outside the
    // project's circuits folder. A built-in entry (`builtin_source`) gets
    // neither manifest nor problem: the engine describes it.
    static std::vector<InstalledCircuit> load_all(const std::filesystem::path& project,
                                                  const std::vector<Locked>& entries);
};

// The folder of an installed Circuit: `<project>/circuits/<id>`, or the id
// rule's error for an id that could name another folder.
zuv_base::Result<std::filesystem::path> circuit_folder(const std::filesystem::path& project,
                                                       std::string_view id);

// The folder an installed Circuit is read from: `circuit_folder`, refused
// with `circuit_link_refusal` when `circuits` or the Circuit's own folder
// resolves, through links, to a place outside the project folder. A link
// that stays inside the project is followed.
zuv_base::Result<std::filesystem::path> installed_folder(const std::filesystem::path& project,
                                                         std::string_view id);

// "{} is a link; Zuv changes Circuits only inside the project" with the
// link's path: how install, uninstall and the readers of installed
// Circuits refuse a link out of the project.
zuv_base::Error circuit_link_refusal(const std::filesystem::path& link);

// The largest `circuits.lock` read: an entry takes a few hundred bytes, so
// this holds thousands of Circuits.
inline constexpr std::uint64_t lock_file_limit = std::uint64_t{4} << 20;

// The project's `circuits.lock`. An absent file is an empty lock; a file
// that does not read is "{} is damaged" (the path) with the reading error as
// cause, which for keys left out names each entry and what it lacks
// ("the [[circuit]] entry `zuv.multiplayer` lacks `version`, `sha256` and
// `source`"); a format other than 1 is "{} is format {}; this Zuv reads
// format 1".
zuv_base::Result<Lock> read_lock(const std::filesystem::path& project);

// Writes the entries, sorted by id in byte order (stable), under the header
// comment and `version = 1`, replacing the file whole through
// `circuits.lock.tmp`: a failed write leaves the old lock as it was, and a
// failed rename leaves the temporary file, which the next write replaces.
zuv_base::Result<void> write_lock(std::vector<Locked> entries,
                                  const std::filesystem::path& project);

// The lock's text as write_lock writes it.
zuv_base::Result<std::string> lock_text(std::vector<Locked> entries);

// Switches a Circuit on or off: "{} isn't installed" when the lock has no
// such id. The lock is written again even when the flag is unchanged.
zuv_base::Result<void> set_enabled(const std::filesystem::path& project, std::string_view id,
                                   bool enabled);

// The lock's entries with their manifests and problems, in the lock's order.
zuv_base::Result<std::vector<InstalledCircuit>> installed_circuits(
    const std::filesystem::path& project);

// The manifests of the usable, enabled Circuits, each after the Circuits
// it depends on where it can be: independent Circuits keep the lock's order,
// and in a dependency cycle the first in that order goes first. A
// dependency that is not installed, disabled or unusable holds nothing back.
zuv_base::Result<std::vector<Manifest>> load_order(const std::filesystem::path& project);

}  // namespace zuv_circuit
