/*
 * Reads and writes a project's `circuits.lock` and works out from it which circuits are installed
 * and in what order they load. Text goes through a UTF-8 check, a search for missing keys and the
 * record reader to become a Lock; on the way out, entries are sorted and rendered as one document
 * that replaces the old file. The lock is then matched with the folders under `circuits`, where a
 * circuit that can't be used carries a problem text instead of failing the whole list. Nothing is
 * cached, so each call works from the files as they are at that moment.
 */
#include "zuv_circuit/lock.hpp"

#include <algorithm>
#include <span>
#include <system_error>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/writer.hpp"

namespace zuv_circuit {

using zuv_toml::Record;
using zuv_toml::Tag;
using zuv_toml::Unknown;

// The record is built once, on first use, and lives until the program ends, so the returned
// reference stays valid. A key listed as required here must also be in the list in missing_keys,
// or its absence is reported in the reader's own words.
const Record<Locked>& toml_record(Tag<Locked>) {
    static const auto record = Record<Locked>("Locked", Unknown::Skip)
                                   .required("id", &Locked::id)
                                   .required("version", &Locked::version)
                                   .required("sha256", &Locked::sha256)
                                   .required("source", &Locked::source)
                                   .field("enabled", &Locked::enabled);
    return record;
}

const Record<Lock>& toml_record(Tag<Lock>) {
    static const auto record = Record<Lock>("Lock", Unknown::Skip)
                                   .required("version", &Lock::version)
                                   .field("circuit", &Lock::circuit);
    return record;
}

zuv_toml::TomlResult<Lock> Lock::parse_toml(std::string_view text) {
    return zuv_toml::read_text<Lock>(text);
}

// Returns null when no entry has the id. The pointer leads into the `circuit` vector, so an upsert
// that appends can leave it dangling.
const Locked* Lock::find_entry(std::string_view id) const {
    for (const Locked& entry : circuit) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

// Replaces the first entry with the same id where it stands, or appends a new one. The whole
// record is replaced, `enabled` included, so a caller that wants to keep a circuit switched off
// must carry that flag over in the new entry.
void Lock::upsert(Locked entry) {
    for (Locked& existing : circuit) {
        if (existing.id == entry.id) {
            existing = std::move(entry);
            return;
        }
    }
    circuit.push_back(std::move(entry));
}

// The id is checked before it becomes part of a path, so a rejected id gives an error and no path.
// Nothing here looks at the disk; the folder may not exist.
zuv_base::Result<std::filesystem::path> circuit_folder(const std::filesystem::path& project,
                                                       std::string_view id) {
    if (auto checked = check_circuit_id(id); !checked) return std::unexpected(checked.error());
    return project / "circuits" / std::string(id);
}

zuv_base::Error circuit_link_refusal(const std::filesystem::path& link) {
    return zuv_base::Error::msg("{} is a link; Zuv changes Circuits only inside the project",
                                link.string());
}

// Gives the same path as circuit_folder, but refuses it when a link leads out of the project. The
// path returned is the plain one, not the resolved one.
zuv_base::Result<std::filesystem::path> installed_folder(const std::filesystem::path& project,
                                                         std::string_view id) {
    auto folder = circuit_folder(project, id);
    if (!folder) return folder;
    // Each step is resolved against the project itself, not against the
    // step before: a `circuits` that is a link would otherwise take the
    // whole folder, manifests and all, from elsewhere.
    std::error_code code;
    // The project is resolved too, so one that is itself reached through a link is not refused:
    // with `/p` linked to `/data/p`, both sides of the comparison start with `/data/p`.
    const std::filesystem::path root = std::filesystem::weakly_canonical(project, code);
    if (code) return folder;  // reading the manifest says what is wrong
    for (const std::filesystem::path& step : {project / "circuits", *folder}) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(step, code);
        if (code) break;
        const std::filesystem::path relative = resolved.lexically_relative(root);
        // With the root `/p` and `circuits` linked to `/other`, the relative path is `../other`,
        // whose first part gives the escape away. It is empty when no relative path exists, as
        // between two Windows drives. A link to another place inside the project passes.
        if (relative.empty() || *relative.begin() == "..") {
            return std::unexpected(circuit_link_refusal(step));
        }
    }
    return folder;
}

// Gives one item for each entry, in the same order. A failure concerns its own item only and is
// kept as text in `problem`.
std::vector<InstalledCircuit> InstalledCircuit::load_all(const std::filesystem::path& project,
                                                         const std::vector<Locked>& entries) {
    std::vector<InstalledCircuit> installed;
    installed.reserve(entries.size());
    for (const Locked& entry : entries) {
        InstalledCircuit item{entry, std::nullopt, std::nullopt};
        // A built-in entry has no folder to read, so it keeps both `manifest` and `problem` empty.
        if (entry.source == builtin_source) {
            installed.push_back(std::move(item));
            continue;
        }
        auto folder = installed_folder(project, entry.id);
        // A refused folder and an unreadable manifest end up in the same error, so both are
        // reported through `problem` below.
        auto manifest = folder ? read_manifest(*folder) : std::unexpected(folder.error());
        if (!manifest) {
            item.problem = manifest.error().text();
        } else {
            if (manifest->circuit.version != entry.version) {
                item.problem = fmt::format("folder has {} but circuits.lock says {}",
                                           manifest->circuit.version, entry.version);
            }
            // The manifest is kept even when the versions differ, so having one doesn't mean the
            // circuit is usable; check `problem` as well. The move comes last because the
            // comparison above still reads the manifest.
            item.manifest = std::move(*manifest);
        }
        installed.push_back(std::move(item));
    }
    return installed;
}

namespace {

constexpr std::string_view lock_header =
    "# Circuits this project uses. Zuv writes this file; commit it with the project.\n";

std::filesystem::path lock_path(const std::filesystem::path& project) {
    return project / "circuits.lock";
}

// "`a`", "`a` and `b`", "`a`, `b` and `c`".
std::string key_list(const std::vector<std::string_view>& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The last key is joined with "and", the ones between with a comma: for three keys, index
        // 1 gets ", " and index 2 gets " and ".
        if (i > 0) out += i + 1 == keys.size() ? " and " : ", ";
        out += fmt::format("`{}`", keys[i]);
    }
    return out;
}

// What a lock written by hand most often leaves out, said of the file and
// of each entry by its id, where the record reader would point at the
// table's first line only; none when every required key is there.
std::optional<std::string> missing_keys(const zuv_toml::Table& root) {
    std::vector<std::string> problems;
    if (!root.find("version")) problems.emplace_back("the file lacks `version = 1`");
    const zuv_toml::Value* circuits = root.find("circuit");
    const zuv_toml::Array* entries = circuits ? circuits->array_if() : nullptr;
    if (entries) {
        std::size_t number = 0;
        for (const zuv_toml::Value& item : entries->items) {
            // Counted from 1 and before any skip, so the number matches the entry's position in
            // the file.
            ++number;
            const zuv_toml::Table* entry = item.table_if();
            if (!entry) continue;  // the record reader names the wrong type
            std::vector<std::string_view> lacking;
            for (std::string_view key : {"id", "version", "sha256", "source"}) {
                if (!entry->find(key)) lacking.push_back(key);
            }
            if (lacking.empty()) continue;
            const zuv_toml::Value* id = entry->find("id");
            const std::string* text = id ? id->string_if() : nullptr;
            const std::string which =
                text ? fmt::format("the [[circuit]] entry `{}`", zuv_base::utf8_lossy(*text))
                     : fmt::format("[[circuit]] entry {}", number);
            problems.push_back(fmt::format("{} lacks {}", which, key_list(lacking)));
        }
    }
    if (problems.empty()) return std::nullopt;
    std::string out;
    // A file without a version whose second entry has only `version` and `source` gives "the file
    // lacks `version = 1`; [[circuit]] entry 2 lacks `id` and `sha256`".
    for (const std::string& problem : problems) out += (out.empty() ? "" : "; ") + problem;
    return out;
}

}  // namespace

zuv_base::Result<Lock> read_lock(const std::filesystem::path& project) {
    const std::filesystem::path path = lock_path(project);
    std::error_code code;
    (void)std::filesystem::status(path, code);
    // A project without a lock file reads as an empty lock of format 1, so callers need no
    // separate case for it.
    if (code) return Lock{1, {}};
    auto bytes = zuv_resource::read_file(path, lock_file_limit);
    if (!bytes) return std::unexpected(bytes.error());
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!zuv_base::is_valid_utf8(text)) return zuv_base::fail("stream did not contain valid UTF-8");
    // Text that doesn't parse is passed over here, and parse_toml below reports the syntax error.
    // This check has to come first, since parse_toml would stop at a missing key with its own
    // message.
    if (const auto document = zuv_toml::parse(text); document) {
        if (auto missing = missing_keys(*document)) {
            return std::unexpected(
                zuv_base::Error(*missing).with_context("{} is damaged", path.string()));
        }
    }
    auto lock = Lock::parse_toml(text);
    if (!lock) {
        return std::unexpected(
            zuv_base::Error(lock.error().text()).with_context("{} is damaged", path.string()));
    }
    if (lock->version != 1) {
        return zuv_base::fail("{} is format {}; this Zuv reads format 1", path.string(),
                              lock->version);
    }
    return std::move(*lock);
}

// Sorting by id makes the text independent of the order in which circuits were added; entries with
// equal ids keep their relative order. The list is taken by value, so the caller's copy isn't
// reordered.
zuv_base::Result<std::string> lock_text(std::vector<Locked> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Locked& a, const Locked& b) { return a.id < b.id; });
    zuv_toml::Array circuits;
    circuits.form = zuv_toml::Array::Form::Tables;
    for (const Locked& entry : entries) {
        zuv_toml::Table table;
        table.set("id", zuv_toml::Value::of_string(entry.id));
        table.set("version", zuv_toml::Value::of_string(entry.version));
        table.set("sha256", zuv_toml::Value::of_string(entry.sha256));
        table.set("source", zuv_toml::Value::of_string(entry.source));
        table.set("enabled", zuv_toml::Value::of_bool(entry.enabled));
        circuits.push_back(zuv_toml::Value(std::move(table)));
    }
    zuv_toml::Table root;
    // Must stay the number that read_lock accepts, or the next read refuses the file.
    root.set("version", zuv_toml::Value::of_integer(1));
    if (!circuits.empty()) root.set("circuit", zuv_toml::Value(std::move(circuits)));
    auto document = zuv_toml::write_document(root);
    if (!document) return std::unexpected(document.error());
    return std::string(lock_header) + *document;
}

zuv_base::Result<void> write_lock(std::vector<Locked> entries,
                                  const std::filesystem::path& project) {
    auto text = lock_text(std::move(entries));
    if (!text) return std::unexpected(text.error());
    // These bytes are only a view of `text`, which therefore has to live until the write returns.
    auto bytes = std::as_bytes(std::span(*text));
    // The temporary file has a name of its own, so one left by a failed
    // rename is replaced by the next write instead of staying for good.
    return zuv_resource::write_file_through(
        lock_path(project), project / "circuits.lock.tmp",
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Rewrites the whole lock, even when the flag already has the wanted value. An unknown id is an
// error and leaves the file untouched.
zuv_base::Result<void> set_enabled(const std::filesystem::path& project, std::string_view id,
                                   bool enabled) {
    auto lock = read_lock(project);
    if (!lock) return std::unexpected(lock.error());
    for (Locked& entry : lock->circuit) {
        if (entry.id == id) {
            entry.enabled = enabled;
            // Moving the list out while looping over it is fine only because the function returns
            // at once.
            return write_lock(std::move(lock->circuit), project);
        }
    }
    return zuv_base::fail("{} isn't installed", id);
}

zuv_base::Result<std::vector<InstalledCircuit>> installed_circuits(
    const std::filesystem::path& project) {
    auto lock = read_lock(project);
    if (!lock) return std::unexpected(lock.error());
    return InstalledCircuit::load_all(project, lock->circuit);
}

// Orders the enabled circuits so that dependencies come before what needs them. If `a` needs `b`
// and `b` needs `c`, the rounds place `c`, `b`, then `a`. Built-in entries and those with a
// problem are left out.
zuv_base::Result<std::vector<Manifest>> load_order(const std::filesystem::path& project) {
    auto installed = installed_circuits(project);
    if (!installed) return std::unexpected(installed.error());
    std::vector<Manifest> remaining;
    for (InstalledCircuit& item : *installed) {
        if (!item.problem && item.entry.enabled && item.manifest) {
            remaining.push_back(std::move(*item.manifest));
        }
    }
    // Looks at `remaining` as it is at the time of the call. A dependency that is disabled, broken
    // or not installed was never in it, so it holds nothing back.
    auto waits_for = [&](const std::string& id) {
        return std::any_of(remaining.begin(), remaining.end(),
                           [&](const Manifest& m) { return m.circuit.id == id; });
    };
    std::vector<Manifest> order;
    order.reserve(remaining.size());
    while (!remaining.empty()) {
        // Placed manifests have left `remaining`, so a dependency still found
        // there is one that has not been placed yet.
        auto ready = std::find_if(remaining.begin(), remaining.end(), [&](const Manifest& m) {
            return std::none_of(
                m.dependencies.begin(), m.dependencies.end(),
                [&](const auto& dependency) { return waits_for(dependency.first); });
        });
        // Nothing is ready only when the rest wait on each other in a circle. Taking the first one
        // breaks the circle and makes every round shrink the list, so the loop ends: with `a` and
        // `b` needing each other, `a` goes first.
        if (ready == remaining.end()) ready = remaining.begin();
        order.push_back(std::move(*ready));
        remaining.erase(ready);
    }
    return order;
}

}  // namespace zuv_circuit
