#include "zuv_circuit/manifest.hpp"

#include "zuv_base/contained_file.hpp"
#include "zuv_base/utf8.hpp"

namespace zuv_circuit {

using zuv_toml::Record;
using zuv_toml::Tag;
using zuv_toml::Unknown;

const Record<Info>& toml_record(Tag<Info>) {
    static const auto record = Record<Info>("Info", Unknown::Refuse)
                                   .required("id", &Info::id)
                                   .required("name", &Info::name)
                                   .required("publisher", &Info::publisher)
                                   .required("description", &Info::description)
                                   .field("tags", &Info::tags)
                                   .required("version", &Info::version)
                                   .field("channel", &Info::channel)
                                   .required("license", &Info::license)
                                   .required("zuv", &Info::zuv)
                                   .required("platforms", &Info::platforms)
                                   .field("architectures", &Info::architectures)
                                   .field("permissions", &Info::permissions)
                                   .field("documentation", &Info::documentation)
                                   .field("repository", &Info::repository)
                                   .field("homepage", &Info::homepage)
                                   .field("icon", &Info::icon)
                                   .field("release_notes", &Info::release_notes)
                                   .field("dashboard", &Info::dashboard);
    return record;
}

namespace {

// A preset's values: a table of free-form values, keys in byte order.
zuv_toml::TomlResult<std::map<std::string, JsonValue>> read_value_map(
    const zuv_toml::Value& value) {
    if (!value.is_table() && !value.is_datetime()) {
        return zuv_toml::Fault(zuv_toml::invalid_type(value, "a map"));
    }
    const zuv_toml::Table table =
        value.is_datetime() ? zuv_toml::datetime_table(value) : *value.table_if();
    std::map<std::string, JsonValue> out;
    for (const zuv_toml::Entry& entry : table.entries()) {
        auto read = read_json_value(entry.value);
        if (!read) {
            if (value.is_table()) read.error().in_key(entry.key.text);
            read.error().at_if_unplaced(entry.value.span);
            return zuv_toml::Fault(std::move(read.error()));
        }
        out.insert_or_assign(entry.key.text, std::move(*read));
    }
    return out;
}

}  // namespace

const Record<ComponentDef>& toml_record(Tag<ComponentDef>) {
    static const auto record = Record<ComponentDef>("ComponentDef", Unknown::Refuse)
                                   .required("id", &ComponentDef::id)
                                   .required("name", &ComponentDef::name)
                                   .field("description", &ComponentDef::description)
                                   .field("fields", &ComponentDef::fields);
    return record;
}

const Record<Preset>& toml_record(Tag<Preset>) {
    static const auto record = Record<Preset>("Preset", Unknown::Refuse)
                                   .required("id", &Preset::id)
                                   .required("name", &Preset::name)
                                   .field_with("values", &Preset::values, read_value_map);
    return record;
}

const Record<Entry>& toml_record(Tag<Entry>) {
    static const auto record = Record<Entry>("Entry", Unknown::Refuse)
                                   .field("runtime", &Entry::runtime)
                                   .field("server", &Entry::server)
                                   .field("editor", &Entry::editor)
                                   .field("native", &Entry::native);
    return record;
}

const Record<Manifest>& toml_record(Tag<Manifest>) {
    static const auto record = Record<Manifest>("Manifest", Unknown::Refuse)
                                   .required("schema", &Manifest::schema)
                                   .required("circuit", &Manifest::circuit)
                                   .field("dependencies", &Manifest::dependencies)
                                   .field("entry", &Manifest::entry)
                                   .field("config", &Manifest::config)
                                   .field("component", &Manifest::component)
                                   .field("presets", &Manifest::presets);
    return record;
}

zuv_toml::TomlResult<Manifest> parse_manifest_text(std::string_view text) {
    return zuv_toml::read_text<Manifest>(text);
}

zuv_base::Result<Manifest> read_manifest(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "circuit.toml";
    auto failed = [&](std::string cause) {
        return std::unexpected(
            zuv_base::Error(std::move(cause)).with_context("reading {}", path.string()));
    };
    auto read = zuv_base::read_contained_file(folder, "circuit.toml");
    if (!read) return failed(read.error().text());
    const std::string& text = *read;
    if (!zuv_base::is_valid_utf8(text)) return failed("stream did not contain valid UTF-8");
    auto manifest = parse_manifest_text(text);
    if (!manifest) {
        return std::unexpected(
            zuv_base::Error(manifest.error().text()).with_context("circuit.toml is not valid"));
    }
    return std::move(*manifest);
}

zuv_base::Result<void> check_circuit_id(std::string_view id) {
    auto part_ok = [](std::string_view part) {
        if (part.empty() || part.front() < 'a' || part.front() > 'z') return false;
        for (char c : part) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
        }
        return true;
    };
    if (id == "zuv_sky") return {};
    std::size_t dot = id.find('.');
    bool ok = id.size() <= 64 && dot != std::string_view::npos &&
              id.find('.', dot + 1) == std::string_view::npos && part_ok(id.substr(0, dot)) &&
              part_ok(id.substr(dot + 1));
    if (ok) return {};
    return zuv_base::fail(
        "id \"{}\" must be an official zuv_* ID or look like publisher.name (lowercase letters, "
        "digits and -)",
        id);
}

}  // namespace zuv_circuit
