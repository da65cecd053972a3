/*
 * Turns project TOML text into multiplayer settings, an enabled flag and a scene name, and derives
 * the service's HTTP addresses from the connect address. The readers take text rather than paths
 * and answer unreadable or wrongly typed input with a default, not an error. Derived addresses are
 * not stored: token_address goes through service_base_url, which works from connect_url on each
 * call.
 */
#include "zuv_multiplayer/settings.hpp"

#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_toml/parser.hpp"

namespace zuv_multiplayer {

namespace {

std::string replace_first(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string MultiplayerSettings::default_connect_url() {
    return fmt::format("wss://{}/api/v1/realtime/connect", kServiceHost);
}

MultiplayerSettings MultiplayerSettings::parse(std::string_view text) {
    MultiplayerSettings s;
    auto doc = zuv_toml::parse(text);
    if (!doc) return s;
    // The id holds a dot but is looked up as one key, so the file has to quote it; an unquoted
    // header nests two tables and is not found.
    const zuv_toml::Value* table_value = doc->find(kCircuitId);
    const zuv_toml::Table* table = table_value ? table_value->table_if() : nullptr;
    if (!table) return s;
    // Writes to out only when something is left after trimming, so a blank world keeps "main"
    // while "  w2 " becomes "w2".
    auto field = [&](std::string_view key, std::string& out) {
        const zuv_toml::Value* v = table->find(key);
        const std::string* str = v ? v->string_if() : nullptr;
        if (!str) return;
        std::string trimmed(zuv_base::trim(*str));
        if (!trimmed.empty()) out = std::move(trimmed);
    };
    field("environment", s.environment);
    field("world", s.world);
    field("tokens", s.tokens);
    field("token_url", s.token_url);
    field("connect_url", s.connect_url);
    return s;
}

std::string MultiplayerSettings::service_base_url() const {
    std::string url = replace_first(connect_url, "wss://", "https://");
    url = replace_first(std::move(url), "ws://", "http://");
    while (!url.empty() && url.back() == '/') url.pop_back();
    // Trailing slashes have to go first or the suffix would not match: /api/realtime/connect/ ends
    // as /api.
    constexpr std::string_view suffix = "/realtime/connect";
    while (url.ends_with(suffix)) url.resize(url.size() - suffix.size());
    return url;
}

std::string MultiplayerSettings::token_address() const {
    // The match is exact, so "Backend" gets the anonymous endpoint; in backend mode an unset
    // token_url comes back empty.
    if (tokens == "backend") return token_url;
    return fmt::format("{}/multiplayer/tokens/anonymous", service_base_url());
}

bool multiplayer_circuit_enabled(std::string_view lock_text) {
    auto doc = zuv_toml::parse(lock_text);
    if (!doc) return false;
    const zuv_toml::Value* circuits = doc->find("circuit");
    const zuv_toml::Array* list = circuits ? circuits->array_if() : nullptr;
    if (!list) return false;
    for (const zuv_toml::Value& item : list->items) {
        const zuv_toml::Table* entry = item.table_if();
        if (!entry) continue;
        const zuv_toml::Value* id = entry->find("id");
        if (!id || !id->string_if() || *id->string_if() != kCircuitId) continue;
        const zuv_toml::Value* enabled = entry->find("enabled");
        // A disabled entry is passed over rather than ending the search, so a later enabled one
        // with the same id still counts. A non-boolean value does not disable.
        if (enabled && enabled->bool_if() && !*enabled->bool_if()) continue;
        return true;
    }
    return false;
}

std::string main_scene(std::optional<std::string_view> project_text) {
    const std::string fallback = "main.zscene";
    if (!project_text) return fallback;
    auto doc = zuv_toml::parse(*project_text);
    if (!doc) return fallback;
    const zuv_toml::Value* project = doc->find("project");
    const zuv_toml::Table* table = project ? project->table_if() : nullptr;
    if (!table) return fallback;
    const zuv_toml::Value* scene = table->find("main_scene");
    if (!scene || !scene->string_if()) return fallback;
    return *scene->string_if();
}

}  // namespace zuv_multiplayer
