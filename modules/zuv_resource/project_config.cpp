/*
 * Turns the TOML text of a project file into a ProjectConfig and lists the names in it that have
 * no meaning there. The parsed document is walked by map_document, section by section, over a
 * record that starts with its defaults, so an absent section or key keeps its default. The first
 * value of a wrong kind ends the walk, and its fault gathers its key path from the inside out as
 * each level returns it. config_of then makes an Error of the fault. Unknown names are found in a
 * separate walk over the same document and never make a read fail.
 */
#include "zuv_resource/project_config.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "zuv_base/log.hpp"
#include "zuv_base/text.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_resource/text.hpp"
#include "zuv_toml/error.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/read.hpp"

namespace zuv_resource {

using zuv_base::Error;
using zuv_base::Result;
using zuv_toml::Fault;
using zuv_toml::TomlError;
using zuv_toml::TomlResult;

namespace {

// Indexed by the numeric value of RequirementPhase, so the order must follow the enum: Run is 2
// and kPhaseNames[2] is "run". A new phase needs its text at the same position and a larger array
// size.
constexpr std::array<std::string_view, 6> kPhaseNames{"open",        "editor", "run",
                                                      "multiplayer", "export", "optional"};

// The value's span gives the fault a place in the text; config_of attaches the source only to
// faults that have one.
Fault wrong_type(const zuv_toml::Value& value, std::string_view expected) {
    return Fault(zuv_toml::invalid_type(value, expected).at_if_unplaced(value.span));
}

// Texts, flags and numbers read as every TOML record reads them, with the
// same messages for values of the wrong kind or out of range.
template <typename T>
TomlResult<void> take(const zuv_toml::Value& value, T& out) {
    auto r = zuv_toml::read<T>(value);
    if (!r) return Fault(std::move(r.error()));
    out = std::move(*r);
    return {};
}

// Chosen over the template above because a non-template overload wins for an equal match. Elements
// are written straight into `out`, so a fault in the third leaves the first two changed;
// map_document then returns no record at all.
TomlResult<void> take(const zuv_toml::Value& value, std::array<float, 3>& out) {
    const zuv_toml::Array* array = value.array_if();
    if (!array) return wrong_type(value, "an array of 3 numbers");
    // Checked before the loop, which indexes 0 to 2 without looking at the size. `[0.0, -9.81]`
    // fails with "invalid length 2, expected an array of 3 numbers".
    if (array->size() != 3) {
        return zuv_toml::fault(
            fmt::format("invalid length {}, expected an array of 3 numbers", array->size()),
            value.span);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (auto r = take((*array)[i], out[i]); !r) return r;
    }
    return {};
}

TomlResult<void> take(const zuv_toml::Value& value, RequirementPhase& out) {
    if (!value.is_string()) return wrong_type(value, "a phase");
    auto phase = requirement_phase_from(*value.string_if());
    if (!phase) {
        // Built once, at the first unknown phase, and kept for later messages.
        static const std::vector<std::string> names(kPhaseNames.begin(), kPhaseNames.end());
        return zuv_toml::fault(zuv_toml::message::unknown_variant(*value.string_if(), names),
                               value.span);
    }
    out = *phase;
    return {};
}

// Reads the keys a table knows; others are left alone.
class Fields {
  public:
    explicit Fields(const zuv_toml::Table& table) : table_(table) {}

    // Succeeds without touching `out` when the key is absent, which is how the defaults survive.
    // Overloads of `take` for built-in or standard types must stand above this class, since the
    // call finds only those declared before it.
    template <typename T>
    TomlResult<void> get(std::string_view key, T& out) {
        const zuv_toml::Value* value = table_.find(key);
        if (!value) return {};
        auto taken = take(*value, out);
        if (!taken) {
            taken.error().in_key(std::string(key));
            return taken;
        }
        return {};
    }

  private:
    // A reference, not a copy: the table must outlive this object.
    const zuv_toml::Table& table_;
};

const zuv_toml::Table* table_of(const zuv_toml::Value& value) {
    return value.table_if();
}

// Reads the table under `key` into `out` through `read`, or leaves `out` as it is when there is
// none. `name` appears only in the message for a value that is no table: `display = 5` is reported
// as not being a "struct DisplaySection". The raw table is passed along with the Fields because
// the requirements section has nested tables and lists to look up.
template <typename Section, typename ReadFn>
TomlResult<void> section(const zuv_toml::Table& parent, std::string_view key, std::string_view name,
                         Section& out, ReadFn read) {
    const zuv_toml::Value* value = parent.find(key);
    if (!value) return {};
    const zuv_toml::Table* table = table_of(*value);
    if (!table) {
        auto fault = wrong_type(*value, fmt::format("struct {}", name));
        fault.error().in_key(std::string(key));
        return fault;
    }
    Fields fields(*table);
    auto read_ok = read(fields, *table, out);
    if (!read_ok) {
        read_ok.error().in_key(std::string(key));
        return read_ok;
    }
    return {};
}

// No key is compulsory: without `id` the text stays empty, and without `phase` the requirement
// counts for Open.
TomlResult<void> read_requirement(const zuv_toml::Value& value, ProjectRequirement& out) {
    const zuv_toml::Table* table = table_of(value);
    if (!table) return wrong_type(value, "struct ProjectRequirement");
    Fields f(*table);
    if (auto r = f.get("id", out.id); !r) return r;
    if (auto r = f.get("version", out.version); !r) return r;
    if (auto r = f.get("required", out.required); !r) return r;
    return f.get("phase", out.phase);
}

// Appends the entries in file order; duplicates are kept.
TomlResult<void> read_requirement_list(const zuv_toml::Table& table, std::string_view key,
                                       std::vector<ProjectRequirement>& out) {
    const zuv_toml::Value* value = table.find(key);
    if (!value) return {};
    auto fail_in_key = [&](TomlResult<void> result) {
        result.error().in_key(std::string(key));
        return result;
    };
    const zuv_toml::Array* array = value->array_if();
    if (!array) return fail_in_key(wrong_type(*value, "a sequence"));
    for (std::size_t i = 0; i < array->size(); ++i) {
        // A fresh record for each entry, so a key left out takes its default and not the previous
        // entry's value.
        ProjectRequirement requirement;
        if (auto r = read_requirement((*array)[i], requirement); !r) {
            // The index goes on before the list's key, as paths grow outwards. A bad phase in the
            // second module collects `phase`, `1`, `modules` and finally `requirements`.
            r.error().in_key(std::to_string(i));
            return fail_in_key(std::move(r));
        }
        out.push_back(std::move(requirement));
    }
    return {};
}

// The order of the calls, not that of the file, decides which of several faults is reported: a bad
// [mcp] standing above a bad [display] still yields the one in [display].
TomlResult<ProjectConfig> map_document(const zuv_toml::Table& root) {
    ProjectConfig config;
    auto r = section(root, "project", "ProjectSection", config.project,
                     [](Fields& f, auto&, ProjectSection& s) {
                         if (auto r = f.get("title", s.title); !r) return r;
                         if (auto r = f.get("version", s.version); !r) return r;
                         return f.get("main_scene", s.main_scene);
                     });
    if (!r) return std::unexpected(std::move(r.error()));
    r = section(root, "display", "DisplaySection", config.display,
                [](Fields& f, auto&, DisplaySection& s) {
                    if (auto r = f.get("width", s.width); !r) return r;
                    if (auto r = f.get("height", s.height); !r) return r;
                    if (auto r = f.get("vsync", s.vsync); !r) return r;
                    return f.get("fullscreen", s.fullscreen);
                });
    if (!r) return std::unexpected(std::move(r.error()));
    r = section(root, "physics", "PhysicsSection", config.physics,
                [](Fields& f, auto&, PhysicsSection& s) {
                    if (auto r = f.get("enabled", s.enabled); !r) return r;
                    if (auto r = f.get("gravity", s.gravity); !r) return r;
                    return f.get("rate", s.rate);
                });
    if (!r) return std::unexpected(std::move(r.error()));
    r = section(root, "mabo", "MaboSection", config.mabo, [](Fields& f, auto&, MaboSection& s) {
        if (auto r = f.get("enabled", s.enabled); !r) return r;
        return f.get("friendly", s.friendly);
    });
    if (!r) return std::unexpected(std::move(r.error()));
    r = section(root, "mcp", "McpSection", config.mcp, [](Fields& f, auto&, McpSection& s) {
        if (auto r = f.get("enabled", s.enabled); !r) return r;
        return f.get("auto_start", s.auto_start);
    });
    if (!r) return std::unexpected(std::move(r.error()));
    r = section(
        root, "requirements", "ProjectRequirements", config.requirements,
        [](Fields&, const zuv_toml::Table& table, ProjectRequirements& s) -> TomlResult<void> {
            // The nested call adds `engine` to a fault, and the enclosing one adds `requirements`.
            auto e = section(table, "engine", "EngineRequirement", s.engine,
                             [](Fields& f, auto&, EngineRequirement& engine) {
                                 return f.get("version", engine.version);
                             });
            if (!e) return e;
            if (auto r = read_requirement_list(table, "modules", s.modules); !r) return r;
            if (auto r = read_requirement_list(table, "circuits", s.circuits); !r) return r;
            return read_requirement_list(table, "hooks", s.hooks);
        });
    if (!r) return std::unexpected(std::move(r.error()));
    return config;
}

// The sections of a project file and the keys of each, as map_document
// reads them.
struct KnownSection {
    std::string_view name;
    std::vector<std::string_view> keys;
};
// A key added to map_document belongs here too, or files using it are read properly but warned
// about. Only keys directly inside a section are listed, so those of `engine` and of single
// requirements are not checked.
const std::vector<KnownSection>& known_sections() {
    static const std::vector<KnownSection> sections = {
        {"project", {"title", "version", "main_scene"}},
        {"display", {"width", "height", "vsync", "fullscreen"}},
        {"physics", {"enabled", "gravity", "rate"}},
        {"mabo", {"enabled", "friendly"}},
        {"mcp", {"enabled", "auto_start"}},
        {"requirements", {"engine", "modules", "circuits", "hooks"}},
    };
    return sections;
}

// Empty when no known name is close enough, so callers can append the result unconditionally.
// `open` and `close` let a section be suggested as `[display]` and a key as plain `width`.
std::string near_miss(std::string_view key, std::span<const std::string_view> known,
                      std::string_view open, std::string_view close) {
    const auto meant = zuv_base::closest_name(key, known);
    if (!meant) return {};
    return fmt::format(" (did you mean `{}{}{}`?)", open, *meant, close);
}

std::vector<std::string> unknown_keys_of(const zuv_toml::Table& document) {
    std::vector<std::string> warnings;
    std::vector<std::string_view> section_names;
    for (const KnownSection& known : known_sections()) section_names.push_back(known.name);
    for (const zuv_toml::Entry& entry : document.entries()) {
        const std::string& name = entry.key.text;
        auto known = std::find_if(known_sections().begin(), known_sections().end(),
                                  [&](const KnownSection& k) { return k.name == name; });
        if (known == known_sections().end()) {
            warnings.push_back(fmt::format("unknown section `[{}]`{}", name,
                                           near_miss(name, section_names, "[", "]")));
            // The keys inside an unknown section are not reported one by one. A plain value at the
            // top level lands here as well: `title = "x"` outside a table is called an unknown
            // section `[title]`.
            continue;
        }
        const zuv_toml::Table* table = entry.value.table_if();
        if (!table) continue;  // reading it reports the wrong type
        for (const zuv_toml::Entry& field : table->entries()) {
            if (std::find(known->keys.begin(), known->keys.end(), field.key.text) !=
                known->keys.end())
                continue;
            warnings.push_back(fmt::format("unknown key `{}` in [{}]{}", field.key.text, name,
                                           near_miss(field.key.text, known->keys, "", "")));
        }
    }
    return warnings;
}

// The record of a parsed document; `text` is its source, for the caret of
// an error.
Result<ProjectConfig> config_of(const zuv_toml::Table& document, std::string_view text) {
    auto config = map_document(document);
    if (!config) {
        TomlError error = std::move(config.error());
        // The source is copied only on failure, and only when the fault has a place to point at.
        if (error.span) error.source = std::make_shared<const std::string>(text);
        return std::unexpected(error.to_error());
    }
    return std::move(*config);
}

}  // namespace

// Value types are not looked at, so warnings can come back for a text that `parse` refuses, and an
// empty list does not mean the text is valid.
std::vector<std::string> ProjectConfig::unknown_keys(std::string_view text) {
    auto document = zuv_toml::parse(text);
    if (!document) return {};
    return unknown_keys_of(*document);
}

std::string_view to_string(RequirementPhase phase) {
    // No range check: `phase` must be one of the enumerators.
    return kPhaseNames[static_cast<std::size_t>(phase)];
}

std::optional<RequirementPhase> requirement_phase_from(std::string_view text) {
    for (std::size_t i = 0; i < kPhaseNames.size(); ++i) {
        if (kPhaseNames[i] == text) return static_cast<RequirementPhase>(i);
    }
    return std::nullopt;
}

// Neither logs unknown names nor adds context to the error; Project::from_pack adds its own.
Result<ProjectConfig> ProjectConfig::parse(std::string_view text) {
    auto document = zuv_toml::parse(text);
    if (!document) return std::unexpected(document.error().to_error());
    return config_of(*document, text);
}

Result<ProjectConfig> ProjectConfig::read(const std::filesystem::path& path) {
    auto bytes = read_file(path, project_file_limit);
    if (!bytes)
        return std::unexpected(std::move(bytes.error()).with_context("reading {}", path.string()));
    std::string text(bytes->begin(), bytes->end());
    // Checked before parsing, so badly encoded bytes fail under "reading" rather than "parsing".
    if (auto bad = utf8_error(text))
        return std::unexpected(Error(*bad).with_context("reading {}", path.string()));
    auto document = zuv_toml::parse(text);
    // Syntax errors and mapping faults meet in one result, so both get the same "parsing" context
    // below.
    auto config = document ? config_of(*document, text)
                           : Result<ProjectConfig>(std::unexpected(document.error().to_error()));
    if (!config)
        return std::unexpected(std::move(config.error()).with_context("parsing {}", path.string()));
    // Reached only with a good record, which also means `document` holds a value and may be
    // dereferenced. A file that fails logs no warnings.
    for (const std::string& warning : unknown_keys_of(*document))
        zuv_base::log_warn("zuv_resource", "{}: {}", path.string(), warning);
    return config;
}

}  // namespace zuv_resource
