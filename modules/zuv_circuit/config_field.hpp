#pragma once
// The settings a Circuit declares: `ConfigField` (a `[config.<key>]` table of
// circuit.toml) and `NamedField` (a component type's field: `key` beside the
// ConfigField keys in one table).

#include <optional>
#include <string>
#include <vector>

#include "zuv_circuit/buffered.hpp"
#include "zuv_circuit/values.hpp"
#include "zuv_toml/read.hpp"

namespace zuv_circuit {

// One setting. Field order is the order of the positional form.
struct ConfigField {
    // "string", "url", "number", "integer", "boolean", "choice" or "color";
    // the reader takes any text.
    std::string type;
    std::optional<TomlValue> default_;  // key "default"
    std::string label;                  // empty: the key, "_" shown as " "
    std::string description;
    std::vector<std::string> options;  // the choices of a "choice"
    std::optional<double> min;
    std::optional<double> max;
    bool secret = false;  // stored only in the per-machine secrets file

    // The value a setting has while none usable is saved: the default as
    // JSON, else by type: 0.0, 0, false, the first option, "#ffffff", or
    // the empty text.
    JsonValue initial_value() const;
};

struct NamedField {
    std::string key;
    ConfigField field;
};

// The ConfigField part of a NamedField from the entries buffered beside
// `key`, read with the buffered field readers.
// `at` is as for BufferedRecord::read.
BufferedResult<ConfigField> read_config_field(BufferedEntries& entries,
                                              const BufferedEntries::Slot** at = nullptr);

}  // namespace zuv_circuit

namespace zuv_toml {
// A closed record of eight keys, `type` required.
template <>
struct Read<zuv_circuit::ConfigField> {
    static TomlResult<zuv_circuit::ConfigField> read(const Value& value);
    static std::string expecting() { return "struct ConfigField"; }
};
// `key` read at once, every other key buffered and then claimed by the
// ConfigField part; a key nobody claims fails with "unknown field `{}`".
template <>
struct Read<zuv_circuit::NamedField> {
    static TomlResult<zuv_circuit::NamedField> read(const Value& value);
    static std::string expecting() { return "struct NamedField"; }
};
}  // namespace zuv_toml
