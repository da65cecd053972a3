// The store listing form: its slug, the screenshots' lines, and its window
// shown only while the project has the store publishing Circuit.

#include <string>

#include <gtest/gtest.h>

#include "circuit_manifests.hpp"
#include "panel_fixture.hpp"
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
             Case{" --Hello  World-- ", "hello-world"},
             Case{"", ""},
         }) {
        EXPECT_EQ(store_slug(c.title), c.slug) << c.title;
    }
    // The expected slug is 64 characters long: 63 letters and the dash made from the space, with
    // the "b" cut off. The dash stays because it is the last character that fits.
    EXPECT_EQ(store_slug(std::string(63, 'a') + " b"), std::string(63, 'a') + "-");
}

TEST(RegistryErrorText, ByTheRepliesStatus) {
    struct Case {
        std::uint16_t status;
        std::string_view code;
        std::string_view text;
    };
    // Status 0 means the code decides the text; the other rows have an empty code and go by the
    // number. 403 shares its text with 500.
    for (const Case& c : {
             Case{0, "network",
                  "Zuv couldn't connect. Check your internet connection and try again."},
             Case{0, "too_large", "The package is larger than Zuv allows."},
             Case{401, "", "Your Zuv sign-in is missing or expired. Sign in and try again."},
             Case{404, "", "That Hook isn't available right now."},
             Case{500, "", "Something went wrong on Zuv's side. Try again in a moment."},
             Case{403, "", "Something went wrong on Zuv's side. Try again in a moment."},
         }) {
        zuv_circuit::RegistryError error;
        error.status = c.status;
        error.code = c.code;
        // For too_large the text shown is the error's own message, so it is set here first. The
        // other rows expect a text fixed by code or status.
        if (c.code == "too_large") error.message = c.text;
        EXPECT_EQ(registry_error_text(error), c.text) << c.status << " " << c.code;
    }
}

TEST(PublishFormScreenshots, EachChosenImageOnALineOfItsOwn) {
    PublishForm form;
    form.add_screenshot("/a.png");
    form.add_screenshot("/b.png");
    EXPECT_EQ(form.screenshots, "/a.png\n/b.png");
    // A line break goes in front of the new path whenever the field holds text, whatever that text
    // ends with. A typed line break therefore stays and leaves an empty line.
    form.screenshots = "/a.png\n";
    form.add_screenshot("/b.png");
    EXPECT_EQ(form.screenshots, "/a.png\n\n/b.png");
}

class PublishWindowTest : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        area = make_publish_area(links, root_ / "settings");
        draw = [this](zuv_ui::Ui& ui) {
            if (ui_state.publish_open) area.window->draw(state, ui_state, ui);
        };
    }
    AreaLinks links;
    PublishArea area;
};

TEST_F(PublishWindowTest, ShowsOnlyWithThePublishCircuitAndKeepsItsTexts) {
    links.publish(state, ui_state);
    EXPECT_FALSE(ui_state.publish_open) << "no project";
    open_project();
    links.publish(state, ui_state);
    ASSERT_TRUE(ui_state.publish_open);
    testing::hold_circuits(state, {});
    harness.frames(2);
    EXPECT_FALSE(ui_state.publish_open) << "closed without the Circuit";

    testing::hold_circuits(state, {testing::circuit_manifest("zuv.publish")});
    area.form->title = "My Game";
    links.publish(state, ui_state);
    harness.frames(2);
    EXPECT_TRUE(ui_state.publish_open);
    harness.click("publish_choose_cover");
    harness.click("publish_add_screenshot");
    // The size is asserted because the lines below index into the requests. They come in click
    // order, and the screenshot flag tells the cover from a screenshot.
    ASSERT_EQ(ui_state.pending_requests.size(), 2u);
    EXPECT_FALSE(
        std::get<dialog_request::ChooseStoreImage>(ui_state.pending_requests[0]).screenshot);
    EXPECT_TRUE(
        std::get<dialog_request::ChooseStoreImage>(ui_state.pending_requests[1]).screenshot);
    harness.click("publish_export_build");
    EXPECT_EQ(status(),
              "Choose the target and export folder in Project \u2192 Export; these listing "
              "details are ready for submission.");
    // Closing clears only the flag. The title lives in the area's form, which outlasts the window,
    // so opening it again must not reset the text.
    ui_state.publish_open = false;
    links.publish(state, ui_state);
    EXPECT_EQ(area.form->title, "My Game") << "kept while the editor runs";
}

}  // namespace
}  // namespace zuv_editor
