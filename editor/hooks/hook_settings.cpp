/*
 * Reads, edits, hashes and writes settings tables whose values sit two levels deep, a section
 * table holding fields. Lookup and store split the dotted key the same way and work on a table in
 * memory, while the read and write functions exchange one Hook's table with the project's shared
 * settings file. Writing and hashing go through one sorted text form, so the order of entry
 * affects neither. Nothing is kept between calls; each read or write opens the file anew.
 */
#include "zuv_editor_hooks/hook_settings.hpp"

#include <span>
#include <system_error>

#include "zuv_base/file_read.hpp"
#include "zuv_circuit/integrity.hpp"
#include "zuv_circuit/values.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/writer.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;

namespace {

// A project file of settings stays far below this.
constexpr std::uint64_t settings_file_limit = 4u << 20;

// Only the first dot splits, so "a.b.c" gives section "a" and field "b.c", and tables nested
// deeper cannot be reached by a dotted key. The returned views point into the text behind `key`
// and must not outlive it.
std::optional<std::pair<std::string_view, std::string_view>> split_key(std::string_view key) {
    const auto dot = key.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return std::pair(key.substr(0, dot), key.substr(dot + 1));
}

// The document's text in byte order of every key, so equal settings give
// equal text whatever order they were entered in.
zuv_base::Result<std::string> sorted_document(zuv_toml::Table table) {
    // The table came in by value, so sorting it leaves the caller's order alone.
    table.sort_all();
    return zuv_toml::write_document(table);
}

}  // namespace

const zuv_toml::Value* lookup_setting(const zuv_toml::Table& settings, std::string_view key) {
    const auto parts = split_key(key);
    if (!parts) return nullptr;
    const zuv_toml::Value* section = settings.find(parts->first);
    if (section == nullptr || !section->is_table()) return nullptr;
    return section->table_if()->find(parts->second);
}

void store_setting(zuv_toml::Table& settings, std::string_view key,
                   std::optional<zuv_toml::Value> value) {
    const auto parts = split_key(key);
    if (!parts) return;
    zuv_toml::Value* section = settings.find(parts->first);
    if (section == nullptr) {
        // Removing from a missing section returns before the section would be created, so a
        // removal does not add an empty table.
        if (!value) return;
        section =
            &settings.set_sorted(std::string(parts->first), zuv_toml::Value(zuv_toml::Table()));
    }
    zuv_toml::Table* fields = section->table_if();
    if (fields == nullptr) return;
    if (value) {
        fields->set_sorted(std::string(parts->second), std::move(*value));
    } else {
        // Only the field goes; a section that loses its last field stays behind as an empty table.
        fields->erase(parts->second);
    }
}

std::string settings_hash(const zuv_toml::Table& settings) {
    const auto text = sorted_document(settings);
    return zuv_circuit::sha256_hex(text ? std::string_view(*text) : std::string_view())
        .substr(0, 16);
}

std::string project_version(const std::optional<fs::path>& project_folder) {
    if (!project_folder) return {};
    auto bytes = zuv_base::read_regular_file(*project_folder / "zuv.project", settings_file_limit);
    if (!bytes) return {};
    auto table = zuv_toml::parse_document(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!table) return {};
    const zuv_toml::Value* project = table->find("project");
    if (project == nullptr) return {};
    const zuv_toml::Value* version = project->find("version");
    if (version == nullptr || version->string_if() == nullptr) return {};
    return *version->string_if();
}

zuv_json::Object settings_json(const zuv_toml::Table& settings) {
    zuv_json::Value json = zuv_circuit::toml_value_to_json(zuv_toml::Value(settings));
    if (zuv_json::Object* object = json.if_object()) return std::move(*object);
    return {};
}

std::optional<zuv_toml::Table> read_hook_settings(const fs::path& project_folder,
                                                  std::string_view hook_id) {
    auto bytes =
        zuv_base::read_regular_file(project_folder / hook_settings_file, settings_file_limit);
    if (!bytes) return std::nullopt;
    auto table = zuv_toml::parse_document(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // The reason for a failed read or parse is dropped here; write_hook_settings returns it
    // instead, because it is about to replace the file.
    if (!table) return std::nullopt;
    const zuv_toml::Value* hook = table->find(hook_id);
    if (hook == nullptr || hook->table_if() == nullptr) return std::nullopt;
    return *hook->table_if();
}

zuv_base::Result<void> write_hook_settings(const fs::path& project_folder, std::string_view hook_id,
                                           const zuv_toml::Table& settings) {
    const fs::path file = project_folder / hook_settings_file;
    zuv_toml::Table document;
    std::error_code status_error;
    // symlink_status looks at the entry itself, so a link whose target is missing still counts as
    // present and goes to the read, as does a path whose status fails for some other reason. Only
    // a plain absence starts from an empty document; otherwise the other Hooks' tables could be
    // overwritten unseen.
    if (fs::symlink_status(file, status_error).type() != fs::file_type::not_found) {
        auto bytes = zuv_base::read_regular_file(file, settings_file_limit);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        auto parsed = zuv_toml::parse_document(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        // A file we cannot read as TOML holds what the user wrote; saving
        // over it would lose every other Hook's table.
        if (!parsed) {
            return std::unexpected(
                std::move(parsed.error()).with_context("{} is not valid TOML", file.string()));
        }
        document = std::move(*parsed);
    }
    // The Hook's table is replaced whole, not merged, so a field that is gone from `settings` also
    // leaves the file.
    document.set_sorted(std::string(hook_id), zuv_toml::Value(settings));
    auto text = sorted_document(std::move(document));
    if (!text) return std::unexpected(std::move(text.error()));
    std::string contents(hook_settings_header);
    contents += *text;
    const auto* data = reinterpret_cast<const std::uint8_t*>(contents.data());
    return zuv_resource::write_file_replacing(file, std::span(data, contents.size()));
}

}  // namespace zuv_editor
