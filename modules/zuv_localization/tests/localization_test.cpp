/*
 * Checks which locale an app ends up with, how often the module is listed, and that the tables
 * start empty. The cases contrast two ways in: add_localization_module does nothing once the
 * module is there, while add_localization overwrites whatever the world holds. Each app is built
 * fresh, so no case sees the locale of another.
 */
#include "zuv_localization/localization.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuv_core/app.hpp"

namespace zuv_localization {
namespace {

TEST(LocalizationModule, RuntimeInstallGivesEnglishWithEmptyTables) {
    zuv_core::App app;
    app.add_module<LocalizationModule>();
    EXPECT_EQ(app.modules(), (std::vector<std::string_view>{"localization"}));
    EXPECT_TRUE(app.stage_systems(zuv_core::Stage::Last).empty());
    const auto loc = app.world.resource<Localization>();
    EXPECT_EQ(loc->locale, "en-US");
    EXPECT_EQ(loc->fallback_locale, "en-US");
    EXPECT_TRUE(loc->tables.empty());
}

TEST(LocalizationModule, LocaleIsKeptFromTheFirstInstallOnly) {
    struct Case {
        std::vector<std::string> added;  // locales, in the order added
        std::string locale;
    };
    // With de-DE then ja-JP, the second call finds the module by name and returns, so de-DE stays.
    // An empty locale is kept as given; the fallback does not take its place.
    const std::vector<Case> cases = {
        {{"fr-FR"}, "fr-FR"},
        {{""}, ""},
        {{"de-DE", "ja-JP"}, "de-DE"},
        {{"en-US", "fr-FR"}, "en-US"},
    };
    for (const Case& c : cases) {
        zuv_core::App app;
        for (const std::string& locale : c.added) add_localization_module(app, locale);
        EXPECT_EQ(app.modules(), (std::vector<std::string_view>{"localization"}));
        const auto loc = app.world.resource<Localization>();
        EXPECT_EQ(loc->locale, c.locale);
        EXPECT_EQ(loc->fallback_locale, "en-US");
        EXPECT_TRUE(loc->tables.empty());
    }

    zuv_core::App app;
    app.add_module<LocalizationModule>();
    add_localization_module(app, "fr-FR");
    EXPECT_EQ(app.world.resource<Localization>()->locale, "en-US");
}

TEST(AddLocalization, ReplacesAnEarlierResource) {
    zuv_core::App app;
    // The old table is filled so that the comparison also proves tables are replaced, not merged.
    Localization old{"fr-FR", "en-US", {{"fr-FR", {{"hello", "bonjour"}}}}};
    app.world.insert_resource(old);
    add_localization("it-IT", app);
    EXPECT_EQ(*app.world.resource<Localization>(), (Localization{"it-IT", "en-US", {}}));
}

}  // namespace
}  // namespace zuv_localization
