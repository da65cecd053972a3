#include "zuv_circuit/lock.hpp"

namespace zuv_circuit {

using zuv_toml::Record;
using zuv_toml::Tag;
using zuv_toml::Unknown;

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

const Locked* Lock::find_entry(std::string_view id) const {
    for (const Locked& entry : circuit) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

zuv_base::Result<std::filesystem::path> circuit_folder(const std::filesystem::path& project,
                                                       std::string_view id) {
    if (auto checked = check_circuit_id(id); !checked) return std::unexpected(checked.error());
    return project / "circuits" / std::string(id);
}

std::vector<InstalledCircuit> InstalledCircuit::load_all(const std::filesystem::path& project,
                                                         const std::vector<Locked>& entries) {
    std::vector<InstalledCircuit> installed;
    installed.reserve(entries.size());
    for (const Locked& entry : entries) {
        InstalledCircuit item{entry, std::nullopt, std::nullopt};
        auto folder = circuit_folder(project, entry.id);
        auto manifest = folder ? read_manifest(*folder) : std::unexpected(folder.error());
        if (!manifest) {
            item.problem = manifest.error().text();
        } else {
            if (manifest->circuit.version != entry.version) {
                item.problem = fmt::format("folder has {} but circuits.lock says {}",
                                           manifest->circuit.version, entry.version);
            }
            item.manifest = std::move(*manifest);
        }
        installed.push_back(std::move(item));
    }
    return installed;
}

}  // namespace zuv_circuit
