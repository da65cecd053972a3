#pragma once
// A Hook's configuration schema (the TOML file its manifest's
// `config_schema` names): sections of fields, and the check of the values a
// user entered for them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_hook/status.hpp"
#include "zuv_toml/read.hpp"

namespace zuv_hook {

// The kind of value a setting holds.
enum class FieldType : std::uint8_t {
    Text,
    Multiline,
    Number,
    Bool,
    Choice,
    MultiChoice,
    List,
    Path
};
inline constexpr std::array<std::string_view, 8> field_type_texts{
    "text", "multiline", "number", "bool", "choice", "multi-choice", "list", "path"};

// One choice of a "choice" or "multi-choice" field.
struct FieldOption {
    std::string value;  // the stored text
    std::string label;  // the shown text
};

// One setting of a Hook. Field order is the order of the positional form.
struct Field {
    std::string id;  // "{section id}.{id}" is the setting key
    std::string label;
    FieldType type = FieldType::Text;
    std::string help;
    std::string placeholder;
    bool required = false;
    std::string format;  // "id" or "digits"; any other name sets no rule
    std::optional<double> min;
    std::optional<double> max;
    std::optional<std::uint64_t> max_length;  // in code points
    std::vector<FieldOption> options;
    std::optional<zuv_toml::Value> default_;  // key "default"; kept as read
    std::string default_from;
    std::optional<Fulfilment> fulfilment;
    std::string url;
    std::string visible_if;  // setting key of a boolean that shows the field
};

struct Section {
    std::string id;
    std::string title;
    std::string description;
    std::vector<Field> field;
};

struct ConfigSchema {
    std::vector<Section> section;

    // Reads schema text; the error is the TOML reader's, with the text.
    static zuv_toml::TomlResult<ConfigSchema> parse_toml(std::string_view text);
    // Reads schema text and refuses a section or field without an id:
    // "config schema: {}" with the reader's message, or "config schema:
    // every section and field needs an id".
    static zuv_base::Result<ConfigSchema> validate(std::string_view text);
};

// One problem of the entered values, tied to a field's setting key.
struct SettingProblem {
    std::string key;
    std::string message;
    CheckStatus status = CheckStatus::NeedsAttention;
    bool operator==(const SettingProblem&) const = default;
};

struct HookConfig {
    // Every problem of `values` (section id → field id → value) against
    // `schema`, in schema order; empty when the values satisfy it.
    static std::vector<SettingProblem> validate_values(const ConfigSchema& schema,
                                                       const zuv_toml::Table& values);
};

}  // namespace zuv_hook

template <>
struct zuv_toml::Read<zuv_hook::Fulfilment> {
    static TomlResult<zuv_hook::Fulfilment> read(const Value& value);
    static std::string expecting() { return "enum Fulfilment"; }
};
