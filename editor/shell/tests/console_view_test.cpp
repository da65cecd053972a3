// The Console view: the hint of an empty log, Clear, the colours of the
// levels, and the assistant button of error lines.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "zuv_editor_shell/console_view.hpp"
#include "zuv_editor_ui/theme.hpp"

namespace zuv_editor {
namespace {

using zuv_core::ConsoleLevel;

// Draws console_view by itself in place of the whole window. The lambda reads links when a frame
// is drawn, so a test can install the assistant's entry later, between two frames. SetUp runs the
// base's first and then replaces draw.
class ConsoleViewTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        draw = [this](zuv_ui::Ui& ui) { console_view(ui, state, ui_state, links); };
    }
    void push(ConsoleLevel level, std::string_view source, std::string_view text) {
        state.console_mut()->push(level, source, text);
    }
    struct Asked {
        std::string mode, prompt;
    };
    // Records each request in asked. The mode and prompt arrive as views, so they are copied into
    // strings that stay valid after the call returns.
    void listen() {
        links.ask_assistant = [this](EditorState&, UiState&, std::string_view mode,
                                     std::string_view prompt) {
            asked.push_back({std::string(mode), std::string(prompt)});
        };
    }
    std::vector<Asked> asked;
};

TEST_F(ConsoleViewTest, AnEmptyLogShowsOnlyTheHintAndClearBringsItBackInOneFrame) {
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("console_hint"));

    push(ConsoleLevel::Error, "script", "hello");
    harness.frame();
    EXPECT_FALSE(harness.has_mark("console_hint")) << "one line replaces the hint";
    EXPECT_TRUE(harness.has_mark("console_line hello"));

    // The revision is compared with its value after the click, to show that one Clear changes the
    // log exactly once.
    const std::uint64_t before = state.app.world.resource<zuv_core::Console>()->revision();
    // The press frame, then the release frame that clicks.
    harness.move_to(harness.rect_of("console_clear").center());
    // The click is spelled out as single frames so that the checks below look at the very frame in
    // which the button is released.
    harness.frame();
    harness.press();
    harness.frame();
    harness.release();
    harness.frame();
    EXPECT_TRUE(harness.has_mark("console_hint")) << "shown in the frame of the click";
    EXPECT_FALSE(harness.has_mark("console_line hello"));
    const std::uint64_t after = state.app.world.resource<zuv_core::Console>()->revision();
    EXPECT_EQ(after, before + 1);
    // Clear empties the lines but does not take back the count of errors: the one pushed above
    // still counts as seen.
    EXPECT_EQ(ui_state.console_seen_count, 1u) << "the shown console has seen the error";
}

TEST_F(ConsoleViewTest, LevelsHaveTheirColoursInBothThemes) {
    struct Case {
        std::uint8_t level;
        zuv_ui::Color32 light, dark;
    };
    // Beside the levels 0 to 2, the value 7 is cast in to fix what a level beyond them gets: the
    // colours of level 2.
    const std::vector<Case> cases{
        {0, zuv_ui::rgb(36, 33, 45), zuv_ui::rgb(240, 238, 245)},
        {1, zuv_ui::rgb(160, 98, 0), zuv_ui::rgb(255, 208, 138)},
        {2, zuv_ui::rgb(196, 43, 75), zuv_ui::rgb(255, 143, 163)},
        {7, zuv_ui::rgb(196, 43, 75), zuv_ui::rgb(255, 143, 163)},
    };
    for (const Case& c : cases) {
        const auto level = static_cast<ConsoleLevel>(c.level);
        // console_line_color is given just the level and answers for the theme in force, so each
        // theme is applied before its colour is read.
        theme::apply(harness.context(), true);
        EXPECT_EQ(console_line_color(level), c.light) << int(c.level);
        theme::apply(harness.context(), false);
        EXPECT_EQ(console_line_color(level), c.dark) << int(c.level);
    }
}

TEST_F(ConsoleViewTest, AnErrorIsHandedToTheAssistantWithItsPrompt) {
    push(ConsoleLevel::Warning, "script", "slow frame");
    push(ConsoleLevel::Error, "script", "bad call");
    harness.frames(2);
    EXPECT_FALSE(harness.has_mark("console_explain slow frame")) << "no button on warnings";
    ASSERT_TRUE(harness.has_mark("console_explain bad call"));

    // Without the assistant's entry the button is drawn but does nothing.
    harness.click("console_explain bad call");
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(state.mabo_panel);

    listen();
    harness.click("console_explain bad call");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].mode, "sniff");
    // The prompt puts the line's source in brackets before its text, so "script" and "bad call"
    // become "[script] bad call".
    EXPECT_EQ(asked[0].prompt, "Help me fix this error from the console:\n[script] bad call");
    EXPECT_TRUE(state.mabo_panel) << "the assistant's panel opened";
}

TEST_F(ConsoleViewTest, TheButtonFollowsTheProjectsAssistantSettings) {
    EXPECT_EQ(explain_error_caption(state), "Ask Mabo") << "without a project";
    open_project();
    struct Case {
        bool enabled, friendly;
        std::optional<std::string_view> caption;
    };
    // The friendly setting chooses between the two captions. A disabled assistant gives no caption
    // even when friendly is set, and the drawn console below then has the error line without its
    // button.
    for (const Case c : {Case{true, true, "Ask Mabo"}, Case{true, false, "Explain error"},
                         Case{false, true, std::nullopt}}) {
        state.project->config.mabo.enabled = c.enabled;
        state.project->config.mabo.friendly = c.friendly;
        EXPECT_EQ(explain_error_caption(state), c.caption) << c.enabled << c.friendly;
    }
    state.project->config.mabo.enabled = false;
    push(ConsoleLevel::Error, "script", "bad call");
    harness.frames(2);
    EXPECT_TRUE(harness.has_mark("console_line bad call"));
    EXPECT_FALSE(harness.has_mark("console_explain bad call"));
}

}  // namespace
}  // namespace zuv_editor
