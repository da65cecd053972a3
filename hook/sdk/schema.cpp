/*
 * Turns the text of `hook.toml` into a HookManifest and judges its values in separate steps. The
 * toml_record overloads tell the reader which key fills which member, while read_permission and
 * the Read specialisation at the end handle the two kinds of value that are no plain record.
 * read_manifest takes a folder through a size-limited read, the UTF-8 check and parse_toml, and
 * stops there: the rules of check_basics and validate are left to the caller. The path and target
 * helpers work on text alone and touch no file.
 */
#include "zuv_hook/schema.hpp"

#include <algorithm>

#include "zuv_base/contained_file.hpp"
#include "zuv_base/text.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_hook/status.hpp"

namespace zuv_hook {

using zuv_toml::Record;
using zuv_toml::Tag;
using zuv_toml::Unknown;

// ---- Records --------------------------------------------------------------
//
// Field order is the order of the positional form.

const Record<Dependency>& toml_record(Tag<Dependency>) {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good. Only `id` must be present; the other members keep their defaults. Since position
    // counts in the array form, a field inserted between two others would shift the values after
    // it into the wrong members.
    static const auto record = Record<Dependency>("Dependency", Unknown::Ignore)
                                   .required("id", &Dependency::id)
                                   .field("version", &Dependency::version)
                                   .field("description", &Dependency::description)
                                   .field("url", &Dependency::url);
    return record;
}

const Record<PublishingAction>& toml_record(Tag<PublishingAction>) {
    // `mode` has a default in the struct, yet a missing key is an error here, so an action cannot
    // pass as OfficialApi just because its mode was left out.
    static const auto record = Record<PublishingAction>("PublishingAction", Unknown::Ignore)
                                   .required("id", &PublishingAction::id)
                                   .required("mode", &PublishingAction::mode)
                                   .required("description", &PublishingAction::description);
    return record;
}

const Record<EditorContributions>& toml_record(Tag<EditorContributions>) {
    static const auto record = Record<EditorContributions>("EditorContributions", Unknown::Ignore)
                                   .field("workspaces", &EditorContributions::workspaces)
                                   .field("panels", &EditorContributions::panels)
                                   .field("asset_templates", &EditorContributions::asset_templates);
    return record;
}

const Record<ExportCommand>& toml_record(Tag<ExportCommand>) {
    // No key is required, not even `command`: an export table without one reads with an empty
    // command, which check_basics() then refuses because is_inside_folder() rejects empty text.
    static const auto record = Record<ExportCommand>("ExportCommand", Unknown::Ignore)
                                   .field("command", &ExportCommand::command)
                                   .field("args", &ExportCommand::args)
                                   .field("protocol", &ExportCommand::protocol)
                                   .field("builds", &ExportCommand::builds)
                                   .field("builds_setting", &ExportCommand::builds_setting);
    return record;
}

const Record<ExportCapabilities>& toml_record(Tag<ExportCapabilities>) {
    static const auto record = Record<ExportCapabilities>("ExportCapabilities", Unknown::Ignore)
                                   .field("targets", &ExportCapabilities::targets)
                                   .field("formats", &ExportCapabilities::formats);
    return record;
}

const Record<AuthenticationCapabilities>& toml_record(Tag<AuthenticationCapabilities>) {
    static const auto record =
        Record<AuthenticationCapabilities>("AuthenticationCapabilities", Unknown::Ignore)
            .field("mabo", &AuthenticationCapabilities::mabo)
            .field("platform_identity", &AuthenticationCapabilities::platform_identity)
            .field("publishing", &AuthenticationCapabilities::publishing);
    return record;
}

const Record<RuntimeCapabilities>& toml_record(Tag<RuntimeCapabilities>) {
    static const auto record = Record<RuntimeCapabilities>("RuntimeCapabilities", Unknown::Ignore)
                                   .field("services", &RuntimeCapabilities::services);
    return record;
}

const Record<PublishingCapabilities>& toml_record(Tag<PublishingCapabilities>) {
    static const auto record =
        Record<PublishingCapabilities>("PublishingCapabilities", Unknown::Ignore)
            .field("actions", &PublishingCapabilities::actions);
    return record;
}

const Record<Capabilities>& toml_record(Tag<Capabilities>) {
    // The member is `export_` because `export` is a C++ keyword; the TOML key has no underscore.
    static const auto record = Record<Capabilities>("Capabilities", Unknown::Ignore)
                                   .field("export", &Capabilities::export_)
                                   .field("authentication", &Capabilities::authentication)
                                   .field("runtime", &Capabilities::runtime)
                                   .field("publishing", &Capabilities::publishing)
                                   .field("editor", &Capabilities::editor);
    return record;
}

const Record<HookManifest>& toml_record(Tag<HookManifest>) {
    // With no key required, an empty file reads without error, leaving `schema` 0 and `id` empty.
    // It is check_basics() that stops such a manifest, at its identifier rule.
    static const auto record =
        Record<HookManifest>("HookManifest", Unknown::Ignore)
            .field("schema", &HookManifest::schema)
            .field("id", &HookManifest::id)
            .field("name", &HookManifest::name)
            .field("icon", &HookManifest::icon)
            .field("group", &HookManifest::group)
            .field("access", &HookManifest::access)
            .field("summary", &HookManifest::summary)
            .field("request_url", &HookManifest::request_url)
            .field("request_label", &HookManifest::request_label)
            .field("requirements", &HookManifest::requirements)
            .field("version", &HookManifest::version)
            .field("zuv", &HookManifest::zuv)
            .field("hook_manager", &HookManifest::hook_manager)
            .field("category", &HookManifest::category)
            .field("platforms", &HookManifest::platforms)
            .field("architectures", &HookManifest::architectures)
            .field("dependencies", &HookManifest::dependencies)
            .field("optional_dependencies", &HookManifest::optional_dependencies)
            .field("permissions", &HookManifest::permissions)
            .field("capabilities", &HookManifest::capabilities)
            .field("config_schema", &HookManifest::config_schema)
            .field("export", &HookManifest::export_);
    return record;
}

namespace {

const Record<Permission::Detailed>& detailed_permission_record() {
    // Not a toml_record overload: read_permission() applies it to a table directly, which is why
    // the array form is not open to a detailed permission.
    static const auto record = Record<Permission::Detailed>("Detailed", Unknown::Ignore)
                                   .required("id", &Permission::Detailed::id)
                                   .field("reason", &Permission::Detailed::reason)
                                   .field("sensitive", &Permission::Detailed::sensitive);
    return record;
}

template <std::size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& accepted) {
    return std::find(accepted.begin(), accepted.end(), text) != accepted.end();
}

constexpr std::array<std::string_view, 4> groups{"desktop", "web", "mobile", "console"};
constexpr std::array<std::string_view, 3> access_levels{"open", "request", "planned"};
// A build is called "mac" where a platform is called "macos", so the two lists cannot stand in for
// each other: `platforms = ["mac"]` fails in validate().
constexpr std::array<std::string_view, 3> builds{"windows", "linux", "mac"};
constexpr std::array<std::string_view, 3> platforms{"windows", "linux", "macos"};
constexpr std::array<std::string_view, 2> architectures{"x86_64", "aarch64"};
// Compared with Permission::name(), so the plain and the detailed form obey the same list. A new
// permission has to be added here before validate() lets a manifest use it.
constexpr std::array<std::string_view, 6> permissions{"editor.ui",      "project.read",
                                                      "project.write",  "process.spawn",
                                                      "network.client", "credentials.platform"};

// The first item of `items` that `accepted` does not hold.
template <std::size_t N>
const std::string* first_unknown(const std::vector<std::string>& items,
                                 const std::array<std::string_view, N>& accepted) {
    // Stops at the first miss so that the message can quote it. The pointer refers into `items`
    // and is good only while that vector lives unchanged. An empty list gives null, which callers
    // take as no objection.
    for (const std::string& item : items) {
        if (!one_of(item, accepted)) return &item;
    }
    return nullptr;
}

bool is_identifier(std::string_view id) {
    // The empty check is needed because all_of is true for an empty range. Comparing character
    // ranges directly keeps the locale out of it: "my-hook_2" passes, "My.Hook" fails at its first
    // letter.
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

}  // namespace

const std::string& Permission::name() const {
    // Either way the reference points into `form`, so it must not outlive this Permission or a
    // change of its form.
    if (const std::string* plain = std::get_if<std::string>(&form)) return *plain;
    return std::get<Detailed>(form).id;
}

zuv_toml::TomlResult<Permission> read_permission(const zuv_toml::Value& value) {
    // Any text is accepted here, even an unknown permission name; validate() is where the name is
    // compared with the list.
    if (const std::string* plain = value.string_if()) return Permission{*plain};
    if (const zuv_toml::Table* table = value.table_if()) {
        // The error of the detailed form is dropped on purpose of the single message: a missing
        // `id` and a `sensitive` of the wrong type both fall through to the mismatch below, placed
        // at the whole value.
        if (auto detailed = detailed_permission_record().read_table(*table)) {
            return Permission{std::move(*detailed)};
        }
    }
    return zuv_toml::fault(std::string(permission_mismatch), value.span);
}

zuv_base::Result<PublishingMode> publishing_mode_from_name(std::string_view text) {
    for (std::size_t i = 0; i < publishing_mode_names.size(); ++i) {
        // The position in the name array is the enumerator's value, so both must keep the same
        // order: "guided-action" is found at index 3 and becomes GuidedAction.
        if (publishing_mode_names[i] == text) return static_cast<PublishingMode>(i);
    }
    std::vector<std::string> names(publishing_mode_names.begin(), publishing_mode_names.end());
    return std::unexpected(zuv_base::Error(zuv_toml::message::unknown_variant(text, names)));
}

zuv_toml::TomlResult<HookManifest> HookManifest::parse_toml(std::string_view text) {
    return zuv_toml::read_text<HookManifest>(text);
}

zuv_base::Result<void> HookManifest::check_basics() const {
    // The checks run from here down and the first failure returns, so a manifest with several
    // faults reports them one at a time.
    if (!is_identifier(id)) {
        return zuv_base::fail("Hook id must contain lowercase letters, digits, '-' or '_'");
    }
    if (zuv_base::trim(name).empty()) return zuv_base::fail("Hook name is required");
    if (!one_of(group, groups)) return zuv_base::fail("unknown Hook group `{}`", group);
    if (!one_of(access, access_levels)) return zuv_base::fail("unknown Hook access `{}`", access);
    if (export_) {
        // Tested before any expansion: "bin/{target}/tool" passes, as braces are ordinary
        // characters to is_inside_folder().
        if (!is_inside_folder(export_->command)) {
            return zuv_base::fail("a Hook's export command must be a program inside its folder");
        }
        // A missing protocol is 0 and passes along with 1; from 2 on the Hook is refused.
        if (export_->protocol > 1) {
            return zuv_base::fail("Hook protocol {} needs a newer Zuv", export_->protocol);
        }
        if (const std::string* build = first_unknown(export_->builds, builds)) {
            return zuv_base::fail("unknown Zuv build `{}`", *build);
        }
    }
    // An absent key is fine, but a key with empty text is present and fails.
    if (config_schema && !is_inside_folder(*config_schema)) {
        return zuv_base::fail("config_schema must be a file inside the Hook");
    }
    return {};
}

zuv_base::Result<void> HookManifest::validate() const {
    // Runs first, so the rules below can rely on a well-formed id and, if there is an exporter, on
    // a command inside the folder.
    if (auto basics = check_basics(); !basics) return basics;
    // A manifest without the `schema` key arrives here as 0 and is refused too.
    if (schema != 1) return zuv_base::fail("unsupported Hook manifest schema {}", schema);
    if (zuv_base::trim(version).empty() || zuv_base::trim(zuv).empty()) {
        return zuv_base::fail("Hook version and Zuv compatibility are required");
    }
    if (platforms.empty()) return zuv_base::fail("Hook must declare at least one platform");
    // Inside a member function the bare name `platforms` means the manifest's own list; the
    // qualifier reaches the accepted names. The same holds for `architectures` and `permissions`
    // below.
    if (const std::string* platform = first_unknown(platforms, zuv_hook::platforms)) {
        return zuv_base::fail("unknown Hook platform `{}`", *platform);
    }
    // Unlike platforms, the architectures may be left empty: first_unknown() then returns null and
    // the rule passes.
    if (const std::string* arch = first_unknown(architectures, zuv_hook::architectures)) {
        return zuv_base::fail("unknown Hook architecture `{}`", *arch);
    }
    for (const Permission& permission : permissions) {
        if (!one_of(permission.name(), zuv_hook::permissions)) {
            return zuv_base::fail("unknown Hook permission `{}`", permission.name());
        }
    }
    // Exporting starts a program, so the manifest has to declare that openly. Both forms count,
    // because the comparison goes through name().
    if (export_ && std::none_of(permissions.begin(), permissions.end(),
                                [](const Permission& p) { return p.name() == "process.spawn"; })) {
        return zuv_base::fail("a Hook with an exporter must declare the process.spawn permission");
    }
    return {};
}

zuv_base::Result<HookManifest> read_manifest(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "hook.toml";
    auto failed = [&](std::string_view why) {
        return zuv_base::fail("reading {}: {}", path.string(), why);
    };
    // The limit of 1 << 20 is 1,048,576 bytes and applies to the read itself, before any text is
    // examined or parsed.
    auto read = zuv_base::read_contained_file(folder, "hook.toml", manifest_file_limit);
    if (!read) return failed(read.error().text());
    const std::string& text = *read;
    // Has to come before parsing, so that bad bytes are reported as a reading failure with the
    // path rather than as a TOML fault.
    if (!zuv_base::is_valid_utf8(text)) return failed("stream did not contain valid UTF-8");
    auto manifest = HookManifest::parse_toml(text);
    if (!manifest) return zuv_base::fail("hook.toml: {}", manifest.error().text());
    return std::move(*manifest);
}

bool is_inside_folder(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    // A backslash is a separator and a colon marks a drive on Windows, so both are refused on
    // every platform and a manifest gets the same verdict everywhere.
    if (path.find_first_of("\\:") != std::string_view::npos) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        // For the last part `slash` is npos and the count is huge, but substr cuts it at the end
        // of the text. "bin/tool" gives "bin", then "tool", and passes; "bin/" gives "bin", then
        // an empty part, and fails.
        std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::string this_computer_target() {
#if defined(_WIN32)
    constexpr std::string_view os = "windows";
#elif defined(__APPLE__)
    constexpr std::string_view os = "macos";
#else
    // Chosen at compile time: any system that is neither Windows nor Apple's counts as linux, and
    // below any processor other than 64-bit ARM counts as x86_64.
    constexpr std::string_view os = "linux";
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
    constexpr std::string_view processor = "aarch64";
#else
    constexpr std::string_view processor = "x86_64";
#endif
    return fmt::format("{}-{}", os, processor);
}

std::string expand_target(std::string_view text, std::string_view target) {
    constexpr std::string_view placeholder = "{target}";
    // Leaving early keeps a text without the placeholder free of the ".exe" suffix, even for a
    // Windows target.
    if (text.find(placeholder) == std::string_view::npos) return std::string(text);
    std::string result = zuv_base::replace_all(std::string(text), placeholder, target);
    // For "windows-x86_64", "bin/{target}/tool" becomes "bin/windows-x86_64/tool.exe", while
    // "tool-{target}.exe" gains no second suffix. The comparison is case-sensitive.
    if (target.starts_with("windows") && !result.ends_with(".exe")) result += ".exe";
    return result;
}

}  // namespace zuv_hook

zuv_toml::TomlResult<zuv_hook::PublishingMode> zuv_toml::Read<zuv_hook::PublishingMode>::read(
    const Value& value) {
    auto index = zuv_hook::toml_variant(value, zuv_hook::publishing_mode_names);
    if (!index) return Fault(std::move(index.error()));
    // toml_variant() returns an index into the name array, which has one entry per enumerator, so
    // the cast lands on a declared mode.
    return static_cast<zuv_hook::PublishingMode>(*index);
}
