/*
 * Answers one yes-or-no question by parsing two TOML files, the project's lock and the installed
 * manifest, and comparing an id and a version text across them. The parsed tables live in
 * shader_circuit_ready while the helpers hand back pointers into them, and a failed lookup becomes
 * a null that ends in false. Nothing is cached, so a caller that asks again reads both files
 * again.
 */
#include "zuv_engine/shader_check.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "zuv_toml/parser.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_engine {

namespace {

std::optional<zuv_toml::Table> read_document(const zuv_resource::ProjectResources& resources,
                                             std::string_view path) {
    auto text = resources.read_text(path);
    if (!text) return std::nullopt;
    auto parsed = zuv_toml::parse(*text);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

bool is_text(const zuv_toml::Value* value, std::string_view expected) {
    if (!value) return false;
    const std::string* text = value->string_if();
    return text && *text == expected;
}

// The first table of the lock's "circuit" array naming the shader Circuit
// and not switched off; only the boolean false switches an entry off.
const zuv_toml::Table* lock_entry(const zuv_toml::Table& lock) {
    const zuv_toml::Value* circuits = lock.find("circuit");
    if (!circuits) return nullptr;
    const zuv_toml::Array* entries = circuits->array_if();
    if (!entries) return nullptr;
    for (const zuv_toml::Value& item : entries->items) {
        const zuv_toml::Table* entry = item.table_if();
        if (!entry) continue;
        if (!is_text(entry->find("id"), kShaderCircuitId)) continue;
        if (const zuv_toml::Value* enabled = entry->find("enabled")) {
            // A text "false" or a number 0 makes `flag` null, so such an entry still counts as
            // enabled.
            const bool* flag = enabled->bool_if();
            if (flag && !*flag) continue;
        }
        return entry;
    }
    return nullptr;
}

}  // namespace

bool shader_circuit_ready(const zuv_resource::ProjectResources& resources) {
    const std::optional<zuv_toml::Table> lock = read_document(resources, kCircuitLockPath);
    // `entry` points into `lock`, so the table has to stay alive until the version is compared.
    const zuv_toml::Table* entry = lock ? lock_entry(*lock) : nullptr;

    const std::optional<zuv_toml::Table> manifest =
        read_document(resources, kShaderCircuitManifestPath);
    if (!manifest || !entry) return false;

    const zuv_toml::Value* circuit = manifest->find("circuit");
    const zuv_toml::Table* installed = circuit ? circuit->table_if() : nullptr;
    if (!installed || !is_text(installed->find("id"), kShaderCircuitId)) return false;

    // The search does not go on to a later entry: when the first enabled one has no text version,
    // the answer is false.
    const zuv_toml::Value* locked_version = entry->find("version");
    const std::string* wanted = locked_version ? locked_version->string_if() : nullptr;
    if (!wanted) return false;
    return is_text(installed->find("version"), *wanted);
}

}  // namespace zuv_engine
