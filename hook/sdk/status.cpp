/*
 * Matches the fixed texts of the shared enumerations against JSON and TOML values and words a
 * check status for display. Both variant readers rest on index_of, and the index they return is
 * cast to the enumeration by their callers, so name arrays and enumerators must keep the same
 * order. The JSON reader answers a mismatch with nullopt, the TOML reader with a fault that says
 * what was wrong.
 */
#include "zuv_hook/status.hpp"

#include <vector>

#include "zuv_toml/read.hpp"

namespace zuv_hook {

std::string label(CheckStatus status, std::string_view platform) {
    switch (status) {
        case CheckStatus::Ready:
            return "Ready";
        case CheckStatus::NeedsAttention:
            return "Needs attention";
        case CheckStatus::Missing:
            return "Missing";
        case CheckStatus::RequiresPlatform:
            return "Requires " + std::string(platform);
        case CheckStatus::NotApplicable:
            return "Not applicable";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return {};
}

std::optional<std::size_t> index_of(std::span<const std::string_view> names,
                                    std::string_view text) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> json_variant(const zuv_json::Value& value,
                                        std::span<const std::string_view> names) {
    if (const std::string* text = value.if_string()) return index_of(names, *text);
    const zuv_json::Object* object = value.if_object();
    if (!object || object->size() != 1) return std::nullopt;
    const zuv_json::Member& only = *object->begin();
    const zuv_json::Object* inner = only.second.if_object();
    // With "ready" as the key, null and {} both pass and give index 0, while 1 or {"a": 1} gives
    // nullopt. `inner` is null for a non-object, so it is tested before use.
    if (!only.second.is_null() && !(inner && inner->empty())) return std::nullopt;
    return index_of(names, only.first);
}

zuv_toml::TomlResult<std::size_t> toml_variant(const zuv_toml::Value& value,
                                               std::span<const std::string_view> names) {
    auto unknown = [&](std::string_view text, std::optional<zuv_toml::Span> span) {
        std::vector<std::string> listed(names.begin(), names.end());
        return zuv_toml::fault(zuv_toml::message::unknown_variant(text, listed), span);
    };
    if (const std::string* text = value.string_if()) {
        if (auto index = index_of(names, *text)) return *index;
        return unknown(*text, value.span);
    }
    const zuv_toml::Table* table = value.table_if();
    if (!table) {
        return zuv_toml::Fault(
            zuv_toml::invalid_type(value, "string or map").at_if_unplaced(value.span));
    }
    // Also ensures that entries().front() below has an entry to return.
    if (table->size() != 1) {
        return zuv_toml::fault(zuv_toml::message::invalid_value("map", "map with a single key"),
                               value.span);
    }
    const zuv_toml::Entry& only = table->entries().front();
    auto index = index_of(names, only.key.text);
    // The name is judged before its content, so an unknown key with a bad value is reported as
    // unknown, at the key's own span.
    if (!index) return unknown(only.key.text, only.key.span);
    const zuv_toml::Table* inner_table = only.value.table_if();
    const zuv_toml::Array* inner_array = only.value.array_if();
    // Each pointer is null when the value is of another kind, so only an empty table or an empty
    // array gets past this test.
    if (!(inner_table && inner_table->empty()) && !(inner_array && inner_array->empty())) {
        return zuv_toml::Fault(
            zuv_toml::invalid_type(only.value, "unit variant").at_if_unplaced(only.value.span));
    }
    return *index;
}

}  // namespace zuv_hook
