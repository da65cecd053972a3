#pragma once
// The closed enumerations that the configuration schema, the settings check
// and the event protocol share. Each value is written as one exact
// lowercase text, compared byte for byte.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_json/value.hpp"
#include "zuv_toml/error.hpp"
#include "zuv_toml/value.hpp"

namespace zuv_hook {

// How far one readiness check of a Hook is fulfilled.
enum class CheckStatus : std::uint8_t {
    Ready,
    NeedsAttention,
    Missing,
    RequiresPlatform,
    NotApplicable
};
// How a setting or a check is fulfilled.
enum class Fulfilment : std::uint8_t { Local, OfficialApi, Manual };
// What a Hook program asks the user for.
enum class NeedKind : std::uint8_t { SignIn, Authorization, Tool };

inline constexpr std::array<std::string_view, 5> check_status_texts{
    "ready", "needs-attention", "missing", "requires-platform", "not-applicable"};
inline constexpr std::array<std::string_view, 3> fulfilment_texts{"local", "official-api",
                                                                  "manual"};
inline constexpr std::array<std::string_view, 3> need_kind_texts{"sign-in", "authorization",
                                                                 "tool"};

constexpr std::string_view text_of(CheckStatus s) {
    return check_status_texts[static_cast<std::size_t>(s)];
}
constexpr std::string_view text_of(Fulfilment f) {
    return fulfilment_texts[static_cast<std::size_t>(f)];
}
constexpr std::string_view text_of(NeedKind n) {
    return need_kind_texts[static_cast<std::size_t>(n)];
}

// What the Hook panel shows for a check status: "Ready", "Needs attention",
// "Missing", "Requires {platform}", "Not applicable". The platform name is
// used for RequiresPlatform only.
std::string label(CheckStatus status, std::string_view platform);

// The index of `text` among `names`, compared byte for byte.
std::optional<std::size_t> index_of(std::span<const std::string_view> names, std::string_view text);

// An enumeration value from JSON: a string naming a value, or an object
// whose only key names one and holds null or an empty object.
std::optional<std::size_t> json_variant(const zuv_json::Value& value,
                                        std::span<const std::string_view> names);

// An enumeration value from TOML: a string naming a value, or a table whose
// only entry names one and holds an empty table or an empty array; gives the
// index of the name.
zuv_toml::TomlResult<std::size_t> toml_variant(const zuv_toml::Value& value,
                                               std::span<const std::string_view> names);

template <typename E>
std::optional<E> json_enum(const zuv_json::Value& value, std::span<const std::string_view> names) {
    auto index = json_variant(value, names);
    if (!index) return std::nullopt;
    return static_cast<E>(*index);
}

}  // namespace zuv_hook
