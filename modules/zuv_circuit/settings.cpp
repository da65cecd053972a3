/*
 * Moves a Circuit's settings between the TOML tables of two files and the JSON values of
 * SettingValues. compose goes from files to values and save goes back; both walk the manifest's
 * `config`, so keys it doesn't name are passed over. Secret values go through protect on the way
 * out and open_secret on the way in, with the same Circuit id and key. A file that can't be read
 * fails the call, while a single stored value that can't be read falls back to its initial value.
 */
#include "zuv_circuit/settings.hpp"

#include "zuv_toml/parser.hpp"
#include "zuv_toml/writer.hpp"

namespace zuv_circuit {
namespace {

// The table the root holds under the Circuit id, if it is a table.
const zuv_toml::Table* circuit_table(const std::optional<zuv_toml::Table>& root,
                                     std::string_view id) {
    // A missing file, a missing entry and an entry that isn't a table all give null, which compose
    // takes as nothing saved. The pointer reaches into `root`, so `root` has to outlive it.
    if (!root) return nullptr;
    const zuv_toml::Value* entry = root->find(id);
    return entry ? entry->table_if() : nullptr;
}

// A value of the secrets file: protected ones are opened first; a plain
// TOML value (written by hand) is taken as it stands.
std::optional<TomlValue> open_secret(const zuv_toml::Value& stored, std::string_view id,
                                     std::string_view key, const SecretProtector& secrets) {
    const std::string* text = stored.string_if();
    if (!text || !SecretProtector::is_protected(*text)) {
        auto value = read_toml_value(stored);
        return value ? std::optional<TomlValue>(std::move(*value)) : std::nullopt;
    }
    auto plain = secrets.unprotect(id, key, *text);
    if (!plain) return std::nullopt;
    // The opened text is a bare TOML value, as save wrote it, and the parser takes whole
    // documents, so it gets a key: 5 becomes "v = 5". The value keeps its type this way.
    auto document = zuv_toml::parse("v = " + *plain);
    if (!document || !document->find("v")) return std::nullopt;
    auto value = read_toml_value(*document->find("v"));
    return value ? std::optional<TomlValue>(std::move(*value)) : std::nullopt;
}

// Sets the Circuit's table in a file's root, replacing what stood there.
void put_circuit(zuv_toml::Table& root, const std::string& id, zuv_toml::Table table) {
    table.form = zuv_toml::Table::Form::Section;
    // The table is exchanged, not merged, so a setting missing from the new one disappears from
    // the file.
    root.set_sorted(id, zuv_toml::Value(std::move(table)));
}

}  // namespace

zuv_base::Result<SettingValues> CircuitSettings::compose(SettingsTables& files,
                                                         const Manifest& manifest,
                                                         const SecretProtector* secrets) {
    const std::string& id = manifest.circuit.id;
    auto project = files.read(SettingsFile::Project);
    if (!project) return std::unexpected(std::move(project.error()));
    // This stays none when `secrets` is null, and circuit_table then finds no table for the secret
    // settings.
    std::optional<zuv_toml::Table> secret_root;
    if (secrets) {
        auto read = files.read(SettingsFile::Secrets);
        if (!read) return std::unexpected(std::move(read.error()));
        secret_root = std::move(*read);
    }
    const zuv_toml::Table* ordinary = circuit_table(*project, id);
    const zuv_toml::Table* secret = circuit_table(secret_root, id);

    SettingValues values;
    for (const auto& [key, field] : manifest.config) {
        // The field alone picks the file: a secret setting that stands in the project file is
        // ignored.
        const zuv_toml::Table* source = field.secret ? secret : ordinary;
        const zuv_toml::Value* stored = source ? source->find(key) : nullptr;
        std::optional<TomlValue> value;
        // A stored secret means the secrets file was read, which happens only with `secrets` set,
        // so the dereference below holds.
        if (stored && field.secret) {
            value = open_secret(*stored, id, key, *secrets);
        } else if (stored) {
            auto read = read_toml_value(*stored);
            if (read) value = std::move(*read);
        }
        values.emplace(key, value ? toml_value_to_json(*value) : field.initial_value());
    }
    return values;
}

zuv_base::Result<void> CircuitSettings::save(SettingsTables& files, const Manifest& manifest,
                                             const SettingValues& values,
                                             const SecretProtector* secrets) {
    const std::string& id = manifest.circuit.id;
    zuv_toml::Table ordinary;
    zuv_toml::Table secret;
    for (const auto& [key, field] : manifest.config) {
        auto given = values.find(key);
        // A setting without a given value is left out of its table, and compose then returns its
        // initial value.
        if (given == values.end()) continue;
        auto value = to_toml_value(given->second);
        if (!value) continue;
        if (!field.secret) {
            ordinary.set(key, std::move(*value));
            continue;
        }
        // Without a user settings folder the value would be lost while the
        // save reported success.
        if (!secrets) return zuv_base::fail("{}", secrets_need_folder);
        auto text = zuv_toml::write_value(*value);
        if (!text) return std::unexpected(std::move(text.error()));
        secret.set(key, TomlValue::of_string(secrets->protect(id, key, *text)));
    }

    // Both tables are complete by now, so a value that fails to convert to text or has no place to
    // go stops the save before either file changes.
    auto project = files.read(SettingsFile::Project);
    if (!project) return std::unexpected(std::move(project.error()));
    zuv_toml::Table project_root = project->value_or(zuv_toml::Table{});
    put_circuit(project_root, id, std::move(ordinary));
    if (auto written = files.write(SettingsFile::Project, project_root); !written) return written;

    // No secret is dropped here: with `secrets` null, the loop above has already failed on any
    // secret value that converts.
    if (!secrets) return {};
    auto stored = files.read(SettingsFile::Secrets);
    if (!stored) return std::unexpected(std::move(stored.error()));
    // With no secrets file and nothing to store, none is created. An existing file is rewritten
    // even when `secret` is empty, which clears the Circuit's old secrets.
    if (!*stored && secret.empty()) return {};
    zuv_toml::Table secret_root = stored->value_or(zuv_toml::Table{});
    put_circuit(secret_root, id, std::move(secret));
    return files.write(SettingsFile::Secrets, secret_root);
}

zuv_base::Result<zuv_toml::Table> parse_settings_text(std::string_view text, std::string_view path,
                                                      SettingsFile file) {
    auto table = zuv_toml::parse(text);
    if (table) return std::move(*table);
    const zuv_toml::TomlError& error = table.error();
    std::string cause;
    if (file == SettingsFile::Secrets) {
        // The excerpt would show a line of the file, secrets and all.
        zuv_toml::LineColumn at = zuv_toml::line_column(text, error.span ? error.span->begin : 0);
        cause = fmt::format("TOML parse error at line {}, column {}\n{}\n", at.line, at.column,
                            error.message);
    } else {
        // The error is copied so that the file's text can be attached where it has no source,
        // which the excerpt needs.
        zuv_toml::TomlError placed = error;
        if (!placed.source) placed.source = std::make_shared<const std::string>(text);
        cause = placed.text();
    }
    return std::unexpected(zuv_base::Error(std::move(cause)).with_context("{} is damaged", path));
}

}  // namespace zuv_circuit
