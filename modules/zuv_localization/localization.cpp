#include "zuv_localization/localization.hpp"

#include "zuv_core/app.hpp"

namespace zuv_localization {

void add_localization(std::string_view locale, zuv_core::App& app) {
    app.world.insert_resource(Localization{std::string(locale), std::string(kDefaultLocale), {}});
}

void add_localization_module(zuv_core::App& app, std::string_view locale) {
    if (app.has_module(LocalizationModule::name)) return;
    // App::add_module carries no module value: the module goes in with the
    // default locale, which is then replaced by the one asked for.
    app.add_module<LocalizationModule>();
    add_localization(locale, app);
}

}  // namespace zuv_localization
