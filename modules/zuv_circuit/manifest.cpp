/*
 * Turns the text of a `circuit.toml` into a Manifest in two stages: record tables map TOML keys to
 * members and refuse a wrong shape, then validate_manifest applies the rules a table can't express
 * and returns the first one broken. read_manifest leads through parse_manifest to both stages,
 * while parse_manifest_text stops after the first, so its result is still unchecked. A second
 * group of functions compares manifests by meaning rather than by spelling, from manifests_equal
 * down to single defaults. The last group matches a manifest's requirements against the engine
 * version and a platform name. The state kept between calls is the function-local statics, built
 * on first use and constant afterwards.
 */
#include "zuv_circuit/manifest.hpp"

#include <algorithm>

#include <fmt/ranges.h>

#include "zuv_base/contained_file.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_base/text.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_hook/schema.hpp"

namespace zuv_circuit {

using zuv_toml::Record;
using zuv_toml::Tag;
using zuv_toml::Unknown;

// The Tag argument is unused and only picks the overload for the type. The record is a local
// static, so it is built once, on the first call, and the returned reference stays valid for later
// reads.
const Record<Info>& toml_record(Tag<Info>) {
    // Unlike the open records of the lock, this one refuses keys it does not list, so a misspelt
    // key is an error rather than a setting that silently does nothing. A new Info member needs a
    // line here, and another in infos_equal to count in comparisons.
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
    // A datetime is let through beside a table because datetime_table can present it as one; a
    // string, number or array ends here with an invalid type fault.
    if (!value.is_table() && !value.is_datetime()) {
        return zuv_toml::Fault(zuv_toml::invalid_type(value, "a map"));
    }
    const zuv_toml::Table table =
        value.is_datetime() ? zuv_toml::datetime_table(value) : *value.table_if();
    std::map<std::string, JsonValue> out;
    for (const zuv_toml::Entry& entry : table.entries()) {
        auto read = read_json_value(entry.value);
        if (!read) {
            // The key is added to the error path only for a real table. The entries of a datetime
            // come from datetime_table, not from keys written in the preset.
            if (value.is_table()) read.error().in_key(entry.key.text);
            // The entry's span is a fallback: an error that already has a place inside a nested
            // value keeps it.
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
    // `values` is free-form and has no record of its own, so read_value_map reads it in place of
    // the usual reader for the member's type.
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
    // Only `schema` and `circuit` must be present. A new member here also has to be added to
    // manifests_equal, and to validate_manifest if it has rules.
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

// Checks keys and value types only. A text with schema 7 or a malformed id can pass here, so use
// parse_manifest where the rules must hold.
zuv_toml::TomlResult<Manifest> parse_manifest_text(std::string_view text) {
    return zuv_toml::read_text<Manifest>(text);
}

// Reads and checks the manifest in a Circuit's folder. Failures to get the text carry the path as
// context; errors from parse_manifest are returned as they are, without it.
zuv_base::Result<Manifest> read_manifest(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "circuit.toml";
    auto failed = [&](std::string cause) {
        return std::unexpected(
            zuv_base::Error(std::move(cause)).with_context("reading {}", path.string()));
    };
    // The read goes by folder and file name, not by the joined path, which serves just for
    // messages. That lets read_contained_file hold the file to its folder, and manifest_file_limit
    // bounds how much is read.
    auto read = zuv_base::read_contained_file(folder, "circuit.toml", manifest_file_limit);
    if (!read) return failed(read.error().text());
    const std::string& text = *read;
    // Checked before parsing, so bytes that are not UTF-8 are reported as a reading failure with
    // the path, not as a TOML error.
    if (!zuv_base::is_valid_utf8(text)) return failed("stream did not contain valid UTF-8");
    return parse_manifest(text);
}

zuv_base::Result<Manifest> parse_manifest(std::string_view text) {
    auto manifest = parse_manifest_text(text);
    if (!manifest) {
        return std::unexpected(
            zuv_base::Error(manifest.error().text()).with_context("circuit.toml is not valid"));
    }
    if (auto valid = validate_manifest(*manifest); !valid) return std::unexpected(valid.error());
    // The explicit move is needed because the value sits inside the result object; returning
    // `*manifest` would copy the whole manifest.
    return std::move(*manifest);
}

// Accepts `zuv_sky` or exactly two parts joined by one dot, at most 64 bytes in all. As an id also
// names a folder, the narrow character set matters: no slash, backslash or colon can pass, and
// ".." fails because its first part is empty.
zuv_base::Result<void> check_circuit_id(std::string_view id) {
    auto part_ok = [](std::string_view part) {
        // A part starts with a letter; digits and hyphens may follow. So "acme.sky-2" passes,
        // while "acme.2sky" and "acme.-sky" do not.
        if (part.empty() || part.front() < 'a' || part.front() > 'z') return false;
        for (char c : part) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
        }
        return true;
    };
    if (id == "zuv_sky") return {};
    std::size_t dot = id.find('.');
    // The order of the tests counts: `dot + 1` is meaningful only once a dot is known to exist.
    // For "a.b.c" the dot is at 1 and the second search finds another at 3, so the id is refused.
    bool ok = id.size() <= 64 && dot != std::string_view::npos &&
              id.find('.', dot + 1) == std::string_view::npos && part_ok(id.substr(0, dot)) &&
              part_ok(id.substr(dot + 1));
    if (ok) return {};
    return zuv_base::fail(
        "id \"{}\" must be an official zuv_* ID or look like publisher.name (lowercase letters, "
        "digits and -)",
        id);
}

namespace {

// validate_manifest tests the channel even when the key was left out, so the value Info starts
// with has to be in this list.
constexpr std::string_view channels[] = {"stable", "beta", "alpha"};
constexpr std::string_view platforms[] = {"linux", "macos", "windows", "web", "android", "ios"};
constexpr std::string_view architectures[] = {"any", "x86_64", "aarch64", "wasm32"};
constexpr std::string_view permissions[] = {"native",        "editor.ui",      "project.read",
                                            "project.write", "network.client", "network.server"};
// Each type here needs a branch in default_matches. A type added only to this list would have
// every default refused.
constexpr std::string_view setting_types[] = {"string", "url",     "color",  "choice",
                                              "number", "integer", "boolean"};
// Names of the engine's own components, which a Circuit component would shadow.
constexpr std::string_view builtin_components[] = {
    "id",      "rig",      "name",      "path",       "model",      "light",
    "audio",   "parent",   "camera",    "sprite",     "script",     "terrain",
    "diagram", "collider", "transform", "rigid_body", "rig_volume", "post_volume"};

// Exact, case-sensitive search. Taking the array by reference lets the compiler deduce its length,
// so the lists can grow without a separate count.
template <std::size_t N>
bool one_of(std::string_view text, const std::string_view (&list)[N]) {
    for (std::string_view item : list) {
        if (item == text) return true;
    }
    return false;
}

// Builds the "use one of" part of messages from the list that does the checking, so the two can't
// drift apart.
template <std::size_t N>
std::string joined(const std::string_view (&list)[N]) {
    return fmt::format("{}", fmt::join(list, ", "));
}

// Text of nothing but white space counts as empty, so a name of three spaces is refused like a
// missing one.
bool is_blank(std::string_view text) {
    return zuv_base::trim(text).empty();
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Wraps a lower error's text in a new error with context. The context goes in as an argument, not
// as the format, because it quotes manifest text in which a brace could be taken for a
// placeholder.
std::unexpected<zuv_base::Error> caused(const zuv_base::Error& cause, std::string context) {
    return std::unexpected(zuv_base::Error(cause.text()).with_context("{}", context));
}

// Tells whether a default fits its declared type. Types without a branch end in false, but
// check_config_field refuses unknown types before calling this.
bool default_matches(const ConfigField& field, const TomlValue& value) {
    const std::string& type = field.type;
    if (type == "string" || type == "url") return value.is_string();
    if (type == "color") {
        const std::string* text = value.string_if();
        // The length test comes first, so the indexing below stays in bounds. "#1a2B3c" has 7
        // bytes and passes; "#fff" has 4 and is refused, so the short form is not accepted.
        if (!text || text->size() != 7 || (*text)[0] != '#') return false;
        for (std::size_t i = 1; i < 7; ++i) {
            if (!is_hex((*text)[i])) return false;
        }
        return true;
    }
    if (type == "choice") {
        const std::string* text = value.string_if();
        if (!text) return false;
        for (const std::string& option : field.options) {
            if (option == *text) return true;
        }
        return false;
    }
    // A whole number such as 5 is a valid default for a "number" setting, which is why
    // config_fields_equal has to compare integers with floats. An "integer" setting refuses 5.0.
    if (type == "number") return value.is_integer() || value.is_float();
    if (type == "integer") return value.is_integer();
    if (type == "boolean") return value.is_bool();
    return false;
}

zuv_base::Result<void> check_entry_path(const std::string& path) {
    if (auto checked = check_relative_path(path); !checked) {
        // The path is escaped before it is quoted, because one of the reasons for refusal is a
        // control character, which should not reach the message raw.
        return caused(checked.error(),
                      fmt::format("entry path \"{}\"", zuv_base::escape_control(path)));
    }
    return {};
}

// Gives nothing when the value is not an integer, does not convert or needs 128 bits. The sign
// decides the accessor: negative values go through i64, others through u64, so values above the
// signed range still work. Magnitudes beyond 2^53 may be rounded.
std::optional<double> integer_as_double(const TomlValue& value) {
    const zuv_toml::Integer* integer = value.integer_if();
    if (!integer) return std::nullopt;
    auto number = integer->convert();
    if (!number || number->is_128()) return std::nullopt;
    if (number->negative) return static_cast<double>(number->i64());
    return static_cast<double>(number->u64());
}

// Two stored defaults: the same kind and value, integers and floats by
// value rather than by how they were written.
bool toml_values_equal(const TomlValue& a, const TomlValue& b) {
    if (a.kind() != b.kind()) return false;
    if (a.is_integer()) {
        // Converting drops the notation: 0x10 and 16 both give magnitude 16 and are equal. If
        // either does not convert, the values are compared as stored.
        auto x = a.integer_if()->convert();
        auto y = b.integer_if()->convert();
        if (x && y) return x->negative == y->negative && x->magnitude == y->magnitude;
        return a == b;
    }
    if (a.is_float()) return a.float_if()->value == b.float_if()->value;
    return a == b;
}

bool config_fields_equal(const ConfigField& a, const ConfigField& b) {
    if (a.type != b.type || a.label != b.label || a.description != b.description ||
        a.options != b.options || a.min != b.min || a.max != b.max || a.secret != b.secret) {
        return false;
    }
    // Two absent defaults are equal, and an absent one differs from a present one. Past this line
    // both can be dereferenced.
    if (!a.default_ || !b.default_) return !a.default_ && !b.default_;
    if (toml_values_equal(*a.default_, *b.default_)) return true;
    if (a.type != "number") return false;
    // An integer and a float default of a number setting mean the same value.
    const TomlValue& x = *a.default_;
    const TomlValue& y = *b.default_;
    // For defaults 1 and 1.0 the kinds differ, so toml_values_equal said no; here 1 becomes 1.0
    // and they match. The next line covers the same pair the other way round.
    if (auto i = integer_as_double(x); i && y.is_float()) return *i == y.float_if()->value;
    if (auto i = integer_as_double(y); i && x.is_float()) return *i == x.float_if()->value;
    return false;
}

bool infos_equal(const Info& a, const Info& b) {
    return a.id == b.id && a.name == b.name && a.publisher == b.publisher &&
           a.description == b.description && a.tags == b.tags && a.version == b.version &&
           a.channel == b.channel && a.license == b.license && a.zuv == b.zuv &&
           a.platforms == b.platforms && a.architectures == b.architectures &&
           a.permissions == b.permissions && a.documentation == b.documentation &&
           a.repository == b.repository && a.homepage == b.homepage && a.icon == b.icon &&
           a.release_notes == b.release_notes && a.dashboard == b.dashboard;
}

// Field order counts: the same fields listed in another order make a different component. Sizes
// are compared first so that one index can serve both lists.
bool components_equal(const ComponentDef& a, const ComponentDef& b) {
    if (a.id != b.id || a.name != b.name || a.description != b.description ||
        a.fields.size() != b.fields.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        if (a.fields[i].key != b.fields[i].key ||
            !config_fields_equal(a.fields[i].field, b.fields[i].field)) {
            return false;
        }
    }
    return true;
}

bool presets_equal(const Preset& a, const Preset& b) {
    if (a.id != b.id || a.name != b.name || a.values.size() != b.values.size()) return false;
    // Both maps are sorted by key and equally long, so walking them in step pairs equal keys and
    // the second iterator can't run past its end.
    for (auto i = a.values.begin(), j = b.values.begin(); i != a.values.end(); ++i, ++j) {
        if (i->first != j->first || !json_values_equal(i->second, j->second)) return false;
    }
    return true;
}

template <typename T, typename Equal>
bool lists_equal(const std::vector<T>& a, const std::vector<T>& b, Equal equal) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!equal(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

// Shared by the `config` table and component fields; `context` opens each message to say which one
// failed. The type is checked before the default, because default_matches reads the type and, for
// a choice, the options.
zuv_base::Result<void> check_config_field(std::string_view context, std::string_view key,
                                          const ConfigField& field) {
    bool key_ok = !key.empty() && key.size() <= 40;
    for (char c : key) {
        // A digit may come first, so "2d_mode" is a valid key, while "Mode" and "my-mode" are not.
        key_ok = key_ok && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    }
    if (!key_ok) return zuv_base::fail("{}: keys are lowercase letters, digits and _", context);
    if (!one_of(field.type, setting_types)) {
        return zuv_base::fail("{}: unknown type \"{}\"", context, field.type);
    }
    if (field.type == "choice" && field.options.empty()) {
        return zuv_base::fail("{}: a choice needs options", context);
    }
    if (field.default_ && !default_matches(field, *field.default_)) {
        return zuv_base::fail("{}: default doesn't match its type", context);
    }
    return {};
}

// Checks the form only. Clashes with the engine's own components and duplicates within a manifest
// are left to validate_manifest.
bool is_component_id(std::string_view id) {
    if (id.empty() || id.size() > 40) return false;
    for (char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Judges the text alone and touches no file, so it says nothing about whether the path exists or
// what links it passes through. The rules are the same on every platform, so a path refused on
// Windows is refused on Linux too.
zuv_base::Result<void> check_relative_path(std::string_view path) {
    constexpr std::string_view separators = "must be a relative path with / separators";
    if (path.empty() || path.find('\\') != std::string_view::npos) {
        return zuv_base::fail("{}", separators);
    }
    // The system ends a name at NUL, so "..\0/x" would pass below as the
    // part "..\0" and then name ".."; no control byte belongs in a name.
    auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    // The cast to unsigned matters: where char is signed, the bytes of non-ASCII UTF-8 text are
    // negative and would count as below 0x20.
    if (std::ranges::any_of(path, control)) return zuv_base::fail("{}", separators);
    // Windows absolute forms: "C:/x", "C:\x" and the "//server" or "\\?\" prefixes.
    bool drive = path.size() >= 3 &&
                 ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
                 path[1] == ':' && (path[2] == '/' || path[2] == '\\');
    if (drive || path.starts_with("//")) return zuv_base::fail("{}", separators);
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        // For the last part `slash` is npos, and the huge count is cut by substr to what is left
        // of the path.
        std::string_view part = path.substr(start, slash - start);
        // An empty part covers a leading, doubled or trailing slash: "/a", "a//b" and "a/" all
        // fail here. The colon test also catches "C:x", which the drive test above lets by because
        // no separator follows.
        if (part.empty() || part == "." || part == ".." ||
            part.find(':') != std::string_view::npos) {
            return zuv_base::fail("must not use . or .. or a drive");
        }
        if (slash == std::string_view::npos) return {};
        start = slash + 1;
    }
}

bool json_values_equal(const JsonValue& a, const JsonValue& b) {
    // Numbers are compared by value, ahead of the kind test, so that test can't part two numbers
    // of equal value.
    if (a.is_number() && b.is_number()) return *a.number() == *b.number();
    if (a.kind() != b.kind()) return false;
    // The kinds are equal from here on, so when one side is an array or object the other is too,
    // and its pointer can be used without a check. Arrays compare in order.
    if (const auto* x = a.if_array()) {
        const auto* y = b.if_array();
        return lists_equal(*x, *y, json_values_equal);
    }
    if (const auto* x = a.if_object()) {
        const auto* y = b.if_object();
        // Key order does not matter in objects. Equal sizes plus each key of one being found in
        // the other rule out extra keys on either side.
        if (x->size() != y->size()) return false;
        for (const auto& [key, value] : *x) {
            const JsonValue* other = y->find(key);
            if (!other || !json_values_equal(value, *other)) return false;
        }
        return true;
    }
    return a == b;
}

// Order counts for components and presets but not for config, which is kept sorted by key. The
// config sizes are compared first because the loop below advances both iterators together.
bool manifests_equal(const Manifest& a, const Manifest& b) {
    if (a.schema != b.schema || !infos_equal(a.circuit, b.circuit) ||
        a.dependencies != b.dependencies || a.entry.runtime != b.entry.runtime ||
        a.entry.server != b.entry.server || a.entry.editor != b.entry.editor ||
        a.entry.native != b.entry.native || a.config.size() != b.config.size()) {
        return false;
    }
    for (auto i = a.config.begin(), j = b.config.begin(); i != a.config.end(); ++i, ++j) {
        if (i->first != j->first || !config_fields_equal(i->second, j->second)) return false;
    }
    return lists_equal(a.component, b.component, components_equal) &&
           lists_equal(a.presets, b.presets, presets_equal);
}

// Parsed on the first call and then shared. The literal must stay a version that parse_version
// accepts; otherwise the first caller gets a Fatal.
const Version& engine_version() {
    static const Version version = [] {
        auto parsed = parse_version("0.1.5");
        if (!parsed) throw zuv_base::Fatal("the engine version does not parse");
        return *parsed;
    }();
    return version;
}

// The part of the target before its first hyphen: "linux-x86_64" gives "linux". Without a hyphen
// the whole target is returned.
std::string this_platform() {
    std::string target = zuv_hook::this_computer_target();
    return target.substr(0, target.find('-'));
}

std::string this_architecture() {
    std::string target = zuv_hook::this_computer_target();
    // Everything after the first hyphen. If there is none, npos + 1 wraps to 0 and the whole
    // target comes back.
    return target.substr(target.find('-') + 1);
}

std::optional<std::string> requirement_check(const Info& info, const Version& engine,
                                             std::string_view platform) {
    auto requirement = parse_requirement(info.zuv);
    if (!requirement) {
        return fmt::format("zuv \"{}\" is not a version requirement (e.g. \">=0.0.4\"): {}",
                           info.zuv, requirement.error().text());
    }
    if (!requirement->matches(engine)) {
        return fmt::format("needs Zuv {} (this is {})", info.zuv, engine.text());
    }
    for (const std::string& supported : info.platforms) {
        if (supported == platform) return std::nullopt;
    }
    return fmt::format("doesn't support {} (supports {})", platform,
                       fmt::join(info.platforms, ", "));
}

// Stops at the first broken rule, so a manifest with several mistakes reveals them one at a time,
// in the order below. Whether the Circuit suits this engine or platform is not judged here;
// requirement_check does that.
zuv_base::Result<void> validate_manifest(const Manifest& manifest) {
    const Info& info = manifest.circuit;
    if (manifest.schema != 1) {
        return zuv_base::fail(
            "circuit.toml schema {} isn't supported by this Zuv (it reads schema 1)",
            manifest.schema);
    }
    if (auto id = check_circuit_id(info.id); !id) return id;
    // Relies on the id check above. "acme.sky" gives "acme", which must equal the publisher;
    // "zuv_sky" has no dot and gives the whole id, hence the exception for publisher "zuv".
    std::string_view owner = std::string_view(info.id).substr(0, info.id.find('.'));
    if (owner != info.publisher && !(info.id == "zuv_sky" && info.publisher == "zuv")) {
        return zuv_base::fail("publisher \"{}\" must match the start of the id \"{}\"",
                              info.publisher, info.id);
    }
    if (is_blank(info.name) || info.name.size() > 60) {
        return zuv_base::fail("name must be 1–60 characters");
    }
    if (is_blank(info.description) || info.description.size() > 400) {
        return zuv_base::fail("description must be 1–400 characters");
    }
    if (auto version = parse_version(info.version); !version) {
        return caused(version.error(),
                      fmt::format("version \"{}\" is not semantic (e.g. 1.2.0)", info.version));
    }
    if (auto zuv = parse_requirement(info.zuv); !zuv) {
        return caused(zuv.error(), fmt::format("zuv \"{}\" is not a version requirement (e.g. "
                                               "\">=0.0.4\")",
                                               info.zuv));
    }
    if (!one_of(info.channel, channels)) {
        return zuv_base::fail("channel must be one of {}", joined(channels));
    }
    if (is_blank(info.license))
        return zuv_base::fail("license is required (an SPDX id such as MIT)");
    if (info.platforms.empty()) {
        return zuv_base::fail("platforms must list at least one of {}", joined(platforms));
    }
    for (const std::string& platform : info.platforms) {
        if (!one_of(platform, platforms)) {
            return zuv_base::fail("unknown platform \"{}\" (use {})", platform, joined(platforms));
        }
    }
    for (const std::string& architecture : info.architectures) {
        if (!one_of(architecture, architectures)) {
            return zuv_base::fail("unknown architecture \"{}\" (use {})", architecture,
                                  joined(architectures));
        }
    }
    // Collected while the permissions are checked and used after the loop, so the place of
    // "native" in the list does not matter.
    bool native_permission = false;
    for (const std::string& permission : info.permissions) {
        if (!one_of(permission, permissions)) {
            return zuv_base::fail("unknown permission \"{}\"", permission);
        }
        native_permission = native_permission || permission == "native";
    }
    if (!manifest.entry.native.empty() && !native_permission) {
        return zuv_base::fail("native entry points need the \"native\" permission");
    }
    // Pointers avoid copying the optionals. A link left out is skipped, but an empty string is
    // present and fails the prefix test. The prefix is case-sensitive.
    for (const auto* link :
         {&info.documentation, &info.repository, &info.homepage, &info.dashboard}) {
        if (*link && !(*link)->starts_with("https://")) {
            return zuv_base::fail("links must use https:// ({})", **link);
        }
    }
    // The id is checked before the self-dependency test, so a malformed one is reported as such.
    // Whether the dependency is installed, or part of a longer cycle, is not looked at here.
    for (const auto& [id, requirement] : manifest.dependencies) {
        if (auto checked = check_circuit_id(id); !checked) return checked;
        if (id == info.id) return zuv_base::fail("a Circuit can't depend on itself");
        if (auto parsed = parse_requirement(requirement); !parsed) {
            return caused(parsed.error(), fmt::format("dependency {} = \"{}\" is not a version "
                                                      "requirement",
                                                      id, requirement));
        }
    }
    for (const auto* list :
         {&manifest.entry.runtime, &manifest.entry.server, &manifest.entry.editor}) {
        for (const std::string& path : *list) {
            if (auto checked = check_entry_path(path); !checked) return checked;
        }
    }
    for (const auto& [target, path] : manifest.entry.native) {
        if (auto checked = check_entry_path(path); !checked) return checked;
    }
    // The icon and release notes are paths inside the Circuit as well, so they follow the entry
    // path rule, and their errors also say "entry path".
    for (const auto* path : {&info.icon, &info.release_notes}) {
        if (*path) {
            if (auto checked = check_entry_path(**path); !checked) return checked;
        }
    }
    for (const auto& [key, field] : manifest.config) {
        if (auto checked = check_config_field(fmt::format("config {}", key), key, field);
            !checked) {
            return checked;
        }
    }
    for (std::size_t c = 0; c < manifest.component.size(); ++c) {
        const ComponentDef& component = manifest.component[c];
        // A component may not take the name of an engine component, since it would shadow it:
        // "light" is well formed but refused, while "sky_light" passes.
        if (!is_component_id(component.id) || one_of(component.id, builtin_components)) {
            return zuv_base::fail(
                "component id \"{}\" must be lowercase letters, digits and _, "
                "and not a built-in component",
                component.id);
        }
        // Comparing with earlier entries only is enough: each pair is met once, and the error
        // comes at the second of the two.
        for (std::size_t earlier = 0; earlier < c; ++earlier) {
            if (manifest.component[earlier].id == component.id) {
                return zuv_base::fail("component \"{}\" is declared twice", component.id);
            }
        }
        if (is_blank(component.name) || component.name.size() > 40) {
            return zuv_base::fail("component {}: name must be 1–40 characters", component.id);
        }
        for (std::size_t f = 0; f < component.fields.size(); ++f) {
            const NamedField& field = component.fields[f];
            auto checked =
                check_config_field(fmt::format("component {} field {}", component.id, field.key),
                                   field.key, field.field);
            if (!checked) return checked;
            // Component fields are a list, so a key can occur twice and has to be looked for;
            // `config` is keyed by name and needs no such loop. The same key in two different
            // components is allowed.
            for (std::size_t earlier = 0; earlier < f; ++earlier) {
                if (component.fields[earlier].key == field.key) {
                    return zuv_base::fail("component {}: field {} is declared twice", component.id,
                                          field.key);
                }
            }
        }
    }
    return {};
}

}  // namespace zuv_circuit
