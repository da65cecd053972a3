#include <string>

#include <gtest/gtest.h>

#include "zuv_editor_export/hook_manager.hpp"
#include "zuv_editor_export/publish_form.hpp"

namespace zuv_editor {
namespace {

TEST(StoreSlug, TitlesBecomeAddressNames) {
    struct Case {
        std::string_view title, slug;
    };
    for (const Case& c : {
             Case{"My Game: Part 2!", "my-game-part-2"},
             Case{"\u00DCber Spiel", "ber-spiel"},
             Case{"?!...", ""},
             Case{"--a--b--", "a-b"},
         }) {
        EXPECT_EQ(store_slug(c.title), c.slug) << c.title;
    }
    EXPECT_EQ(store_slug(std::string(63, 'a') + " b"), std::string(63, 'a') + "-");
}

TEST(RegistryErrorText, ByTheRepliesStatus) {
    struct Case {
        std::uint16_t status;
        std::string_view text;
    };
    for (const Case& c : {
             Case{0, "Zuv couldn't connect. Check your internet connection and try again."},
             Case{401, "Your Zuv sign-in is missing or expired. Sign in and try again."},
             Case{404, "That Hook isn't available right now."},
             Case{500, "Something went wrong on Zuv's side. Try again in a moment."},
             Case{403, "Something went wrong on Zuv's side. Try again in a moment."},
         }) {
        zuv_circuit::RegistryError error;
        error.status = c.status;
        EXPECT_EQ(registry_error_text(error), c.text) << c.status;
    }
}

}  // namespace
}  // namespace zuv_editor
