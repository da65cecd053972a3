/*
 * Draws a checklist and a row of choices in a headless window and checks what clicks write into
 * the caller's data. The fixture's harness draws whatever `draw` holds, so a test assigns it
 * before running a frame. Clicks find their target by a mark that ends in the option's id, not its
 * label. The wrapping width is a plain function and is tested without a frame.
 */
#include "zuv_editor_ui/hook_fields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_harness.hpp"
#include "zuv_editor_ui/theme.hpp"

namespace zuv_editor::hook_fields {
namespace {

using zuv_ui::Ui;
using zuv_ui::Vec2;
using zuv_ui::testing::UiHarness;

const std::vector<HookOption> kTargets{{"web", "Web"}, {"linux", "Linux"}, {"mac", "Mac"}};

class HookFieldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        theme::install_fonts(harness.context());
        theme::apply(harness.context(), false);
    }
    std::function<void(Ui&)> draw;
    // The lambda reads `draw` afresh on each frame, which is why a test can set it after the
    // harness is built.
    UiHarness harness{[this](Ui& ui) {
        ui.window("form", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, draw);
    }};
};

TEST_F(HookFieldsTest, TickingAppendsAndUntickingRemovesEveryCopy) {
    // "web" is there twice and "other" is no option, so one untick must drop two entries and leave
    // a stranger alone.
    std::vector<std::string> selection{"web", "other", "web"};
    bool changed = false;
    // The checklist call stands left of `||`, so it is drawn even once `changed` is true; the
    // other way round it would be skipped.
    draw = [&](Ui& ui) { changed = checklist(ui, 200.0f, kTargets, selection) || changed; };
    harness.frames(2);
    harness.click("hook_check web");
    EXPECT_TRUE(changed);
    EXPECT_EQ(selection, (std::vector<std::string>{"other"})) << "both copies went";

    harness.click("hook_check mac");
    // Clicked after mac although linux comes first in kTargets: the result shows click order, not
    // option order.
    harness.click("hook_check linux");
    EXPECT_EQ(selection, (std::vector<std::string>{"other", "mac", "linux"}))
        << "appended after the ids that are no options";
}

TEST_F(HookFieldsTest, AChoiceMatchingNoOptionSelectsNoneUntilClicked) {
    zuv_json::Value value("windows");
    bool changed = false;
    draw = [&](Ui& ui) {
        // A value that is no string counts as the empty string here.
        const std::string current = value.if_string() ? *value.if_string() : std::string();
        choice_options(ui, kTargets, current, value, changed);
    };
    harness.frames(2);
    EXPECT_FALSE(changed);
    harness.click("hook_choice linux");
    EXPECT_TRUE(changed);
    EXPECT_EQ(value, zuv_json::Value("linux"));
}

TEST_F(HookFieldsTest, TheDescriptionWrapsAtTheRoomLeftButNeverUnderForty) {
    EXPECT_FLOAT_EQ(wrapped_text_width(300.0f, 100.0f), 200.0f);
    // 300 - 500 is negative and 50 - 20 is 30; both are raised to 40.
    EXPECT_FLOAT_EQ(wrapped_text_width(300.0f, 500.0f), 40.0f);
    EXPECT_FLOAT_EQ(wrapped_text_width(50.0f, 20.0f), 40.0f);
}

}  // namespace
}  // namespace zuv_editor::hook_fields
