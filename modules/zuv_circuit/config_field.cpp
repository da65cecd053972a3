/*
 * Reads the settings a Circuit declares from TOML and works out the value a setting starts with.
 * There are two routes to a ConfigField: a plain table goes through a Record, while a NamedField
 * table has its `key` taken out first and the rest buffered, then read through a BufferedRecord.
 * Both records bind the same keys to the same members, so a key added to one belongs in the other
 * too. The buffered route checks for unknown keys itself, after the field reader has claimed its
 * own.
 */
#include "zuv_circuit/config_field.hpp"

namespace zuv_circuit {
namespace {

using zuv_toml::Record;
using zuv_toml::Unknown;

// Built on the first call and shared by later ones; a function-local static is initialised once
// even when several threads arrive together.
const Record<ConfigField>& config_field_record() {
    static const auto record =
        Record<ConfigField>("ConfigField", Unknown::Refuse)
            .required("type", &ConfigField::type)
            .field_with(
                "default", &ConfigField::default_,
                [](const zuv_toml::Value& v) -> zuv_toml::TomlResult<std::optional<TomlValue>> {
                    // The member is an optional TomlValue, so the value is read as whatever TOML
                    // holds and then wrapped; its kind isn't compared with `type` here.
                    auto read = read_toml_value(v);
                    if (!read) return zuv_toml::Fault(std::move(read.error()));
                    return std::optional<TomlValue>(std::move(*read));
                })
            .field("label", &ConfigField::label)
            .field("description", &ConfigField::description)
            .field("options", &ConfigField::options)
            .field("min", &ConfigField::min)
            .field("max", &ConfigField::max)
            .field("secret", &ConfigField::secret);
    return record;
}

const BufferedRecord<ConfigField>& buffered_config_field() {
    static const BufferedRecord<ConfigField> record = [] {
        BufferedRecord<ConfigField> r;
        // The trailing `true` goes to `type` alone, the key that the other record declares with
        // `required`.
        r.field("type", &ConfigField::type, read_text, true)
            .field("default", &ConfigField::default_, read_optional_toml_value)
            .field("label", &ConfigField::label, read_text)
            .field("description", &ConfigField::description, read_text)
            .field("options", &ConfigField::options, read_text_list)
            .field("min", &ConfigField::min, read_optional_number)
            .field("max", &ConfigField::max, read_optional_number)
            .field("secret", &ConfigField::secret, read_flag);
        return r;
    }();
    return record;
}

}  // namespace

// A declared default wins over everything and is returned without a look at `type`, `min`, `max`
// or `options`.
JsonValue ConfigField::initial_value() const {
    if (default_) return toml_value_to_json(*default_);
    if (type == "number") return JsonValue(0.0);
    if (type == "integer") return JsonValue(0);
    if (type == "boolean") return JsonValue(false);
    // The empty check must come first, since front() on an empty vector is undefined; a "choice"
    // without options starts as the empty text.
    if (type == "choice") return JsonValue(options.empty() ? std::string() : options.front());
    if (type == "color") return JsonValue("#ffffff");
    // Reached by "string" and "url", and by a type text not named above, because the reader
    // accepts any text.
    return JsonValue(std::string());
}

BufferedResult<ConfigField> read_config_field(BufferedEntries& entries,
                                              const BufferedEntries::Slot** at) {
    return buffered_config_field().read(entries, at);
}

}  // namespace zuv_circuit

namespace zuv_toml {

TomlResult<zuv_circuit::ConfigField> Read<zuv_circuit::ConfigField>::read(const Value& value) {
    return zuv_circuit::config_field_record().read(value);
}

TomlResult<zuv_circuit::NamedField> Read<zuv_circuit::NamedField>::read(const Value& value) {
    using zuv_circuit::BufferedEntries;
    using zuv_circuit::BufferedValue;
    if (!value.is_table() && !value.is_datetime()) return Fault(invalid_type(value, expecting()));
    // Held by value: `order` below points at entries inside this table, so it has to live until
    // the loop is done.
    const Table table = value.is_datetime() ? datetime_table(value) : *value.table_if();

    zuv_circuit::NamedField out;
    bool has_key = false;
    BufferedEntries entries;
    std::vector<const Entry*> order;
    for (const Entry& entry : table.entries()) order.push_back(&entry);
    // Keys are visited in byte order, not file order, which decides the error reported when
    // several values are bad. A table written as type, key, default is visited as default, key,
    // type.
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
        return std::string_view(a->key.text) < std::string_view(b->key.text);
    });
    for (const Entry* entry : order) {
        if (entry->key.text == "key") {
            auto key = zuv_toml::read<std::string>(entry->value);
            if (!key) {
                key.error().in_key("key");
                return Fault(std::move(key.error()));
            }
            out.key = std::move(*key);
            has_key = true;
            continue;
        }
        auto buffered = BufferedValue::from_toml(entry->value);
        if (!buffered) {
            buffered.error().in_key(entry->key.text).at_if_unplaced(entry->value.span);
            return Fault(std::move(buffered.error()));
        }
        // Both spans are kept because errors point at different places: a bad value at the value,
        // an unknown field at its key.
        entries.push(entry->key.text, std::move(*buffered), entry->value.span, entry->key.span);
    }
    // Tested before the buffered fields are read, so a table lacking both `key` and `type` is
    // reported for `key`.
    if (!has_key) return fault(message::missing_field("key"), table.span);

    const BufferedEntries::Slot* at = nullptr;
    auto field = zuv_circuit::read_config_field(entries, &at);
    if (!field) {
        // `at` stays null when the failure belongs to no single entry; the error then points at
        // the whole table.
        TomlError error(std::move(field.error().message), at ? at->span : table.span);
        if (!field.error().key.empty()) error.in_key(field.error().key);
        return Fault(std::move(error));
    }
    out.field = std::move(*field);
    // Has to follow read_config_field, which claims the slots it knows; asked earlier, this would
    // report a valid key such as `type` as unknown.
    if (const BufferedEntries::Slot* left = entries.first_unclaimed()) {
        return fault(fmt::format("unknown field `{}`", left->pair->first), left->key_span);
    }
    return out;
}

}  // namespace zuv_toml
