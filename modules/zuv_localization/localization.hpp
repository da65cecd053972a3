#pragma once
// The "localization" module: every runtime world holds a Localization
// naming the locale the game runs in and the fallback locale, with a table
// of translated texts per locale. The tables start empty; nothing in the
// runtime fills or reads them yet.

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "zuv_base/type_name.hpp"

namespace zuv_core {
class App;
}

namespace zuv_localization {

// The locale the runtime installs: "en-US".
inline constexpr std::string_view kDefaultLocale = "en-US";

struct Localization {
    std::string locale;
    std::string fallback_locale;  // always "en-US"
    // locale -> key -> translated text; both ordered byte-wise.
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> tables;

    bool operator==(const Localization&) const = default;
};
ZUV_TYPE_NAME(Localization, "zuv_localization::Localization")

// Inserts a Localization for `locale` (copied; may be empty) with the
// fallback "en-US" and empty tables, replacing any held.
void add_localization(std::string_view locale, zuv_core::App& app);

// The module as the runtime installs it, with the locale "en-US".
struct LocalizationModule {
    static constexpr std::string_view name = "localization";
    static constexpr std::array<std::string_view, 0> prerequisites{};
    static void install(zuv_core::App& app) { add_localization(kDefaultLocale, app); }
};

// Adds the "localization" module with another locale. Like every module it
// is installed once: when it is already there, nothing changes and
// `locale` is dropped.
void add_localization_module(zuv_core::App& app, std::string_view locale);

}  // namespace zuv_localization
