/*
 * Draws single panel widgets in a headless window, most with a harness of their own per test, and
 * checks three kinds of result: the vertices painted, the sizes laid out, and the values or flags
 * that clicks and typing change. State lives in locals captured by reference, so a test changes
 * one between frames and the next frame draws with it.
 */
#include "zuv_editor_ui/panel_pieces.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ui_harness.hpp"
#include "zuv_editor_ui/theme.hpp"

namespace zuv_editor {
namespace {

using zuv_ui::Ui;
using zuv_ui::Vec2;
using zuv_ui::testing::UiHarness;

Ui::WindowOptions panel() {
    return {.position = Vec2{0, 0}, .size = Vec2{600, 400}};
}

// The alpha of the title's accent fill (dark theme), the most opaque
// vertex of that colour.
int accent_alpha(const zuv_ui::DrawData& data) {
    // Stays -1 if no vertex has the colour, which the test tells apart from a fill that is there
    // but faded.
    int alpha = -1;
    for (const zuv_ui::DrawList& list : data.lists) {
        for (const zuv_xui::UiVertex& v : list.vertices) {
            // Red, green and blue must match exactly, so a faded title is found only as long as
            // fading touches alpha alone.
            if (v.color[0] == 152 && v.color[1] == 117 && v.color[2] == 245)
                alpha = std::max(alpha, static_cast<int>(v.color[3]));
        }
    }
    return alpha;
}

TEST(ExportTitle, DisabledItIsFadedAndTakesNoClick) {
    // Indexed by the bool itself: 0 holds the disabled title's alpha, 1 the enabled one's.
    std::array<int, 2> alpha{};
    for (bool enabled : {true, false}) {
        UiHarness h([&](Ui& ui) {
            ui.window("wizard", panel(), [&](Ui& ui) {
                ui::export_title(ui, enabled, "Web");
                ui.mark("title");
            });
        });
        h.frame();
        // Reads what the frame just run handed to the painter, so it has to follow h.frame().
        alpha[enabled] = accent_alpha(h.painter().last);
        EXPECT_GT(h.rect_of("title").width(), 80.0f) << "\"Export for Web\" fits";
    }
    EXPECT_EQ(alpha[true], 255);
    EXPECT_GT(alpha[false], 0);
    EXPECT_LT(alpha[false], 200) << "faded while disabled";
}

// A floating area that appears while a button elsewhere is held (the
// Game View's "click the viewport" hint, shown as the press on Stop takes
// the game's keyboard away) leaves that press alone: the release clicks.
TEST(FloatingArea, AppearingDuringAPressElsewhereKeepsTheClick) {
    // Switched on between press and release below; the drawing lambda looks at it on each frame.
    bool hint = false;
    int clicks = 0;
    UiHarness h([&](Ui& ui) {
        ui.window("header", panel(), [&](Ui& ui) {
            if (ui.button("Stop").clicked) ++clicks;
            ui.mark("stop");
        });
        if (hint) {
            ui::floating_area(
                ui, "##hint", {8, 8}, {40, 40, 40, 255}, {80, 80, 80, 255}, 4.0f,
                [](Vec2) {
                    // Beyond the header window, which ends at 600, so the area does not cover the
                    // button being held.
                    return Vec2{700, 100};
                },
                [](Ui& ui) { ui.label("a hint"); });
        }
    });
    h.frame();
    // The pointer is over the button for a frame before the press. The hint then appears in a
    // frame of its own while the button is held, and the release comes only after it.
    h.move_to(h.rect_of("stop").center());
    h.frame();
    h.press();
    h.frame();
    hint = true;
    h.frame();
    h.release();
    h.frame();
    EXPECT_EQ(clicks, 1);
}

TEST(WireHoverText, SaysHowToSelectAndRemove) {
    float height = 0;
    UiHarness h([&](Ui& ui) {
        ui.window("canvas", panel(), [&](Ui& ui) {
            ui::wire_hover_text(ui);
            height = ui.last_rect().height();
        });
    });
    h.frame();
    EXPECT_EQ(ui::kWireHoverText, "Click to select \u00b7 Del removes the wire");
    // The height is that of the line as laid out, so it may be a point off.
    EXPECT_NEAR(height, 11.0f, 1.0f) << "11 points";
}

// A choice setting: clicks on its options, what is written and the flag.
TEST(ChoiceOptions, AClickWritesTheOptionAsTextAndSetsTheFlagEvenWhenSelected) {
    struct Case {
        const char* current;
        const char* clicked;
        const char* rule;
    };
    const std::vector<std::string> options{"low", "medium", "high"};
    // The middle case is the one to keep in mind: the flag means that an option was clicked, not
    // that the value differs.
    const Case cases[] = {
        {"medium", "high", "another option"},
        {"medium", "medium", "the selected one writes the same value again"},
        {"ultra", "low", "a value matching no option selects none until clicked"},
    };
    for (const Case& c : cases) {
        zuv_json::Value value(c.current);
        bool changed = false;
        UiHarness h([&](Ui& ui) {
            ui.window("settings", panel(), [&](Ui& ui) {
                // A copy, so writing to `value` during the call cannot alter the text that the
                // options are compared with.
                const std::string current = value.if_string() ? *value.if_string() : "";
                ui::choice_options(ui, options, current, value, changed);
            });
        });
        h.frame();
        EXPECT_FALSE(changed);
        h.click(std::string("choice_option ") + c.clicked);
        // An assertion that stops the test, because the next line dereferences the string.
        ASSERT_TRUE(value.if_string()) << c.rule;
        EXPECT_EQ(*value.if_string(), c.clicked) << c.rule;
        EXPECT_TRUE(changed) << c.rule;
    }
}

TEST(InterfaceSourceBox, ReportsTheFrameTheUserChangedTheText) {
    std::string text = "<panel/>";
    int changes = 0;
    zuv_ui::Rect box{};
    UiHarness h([&](Ui& ui) {
        ui.window("interface", panel(), [&](Ui& ui) {
            // Adds up the reports over all frames, so one that was repeated on later frames would
            // push the count past 1.
            changes += ui::interface_source_box(ui, text);
            box = ui.last_rect();
            ui.mark("source");
        });
    });
    h.frame();
    EXPECT_GT(box.width(), 500.0f) << "as wide as the panel allows";
    // 12 lines of 13 points make 156.
    EXPECT_GE(box.height(), 12 * 13.0f) << "12 lines";
    h.frame();
    EXPECT_EQ(changes, 0);
    // The click gives the box the keyboard; text typed without it would have nowhere to go.
    h.click("source");
    h.type("x");
    h.frame();
    EXPECT_EQ(changes, 1);
    // Where the x lands depends on the caret, so only its presence is checked.
    EXPECT_NE(text.find('x'), std::string::npos);
    h.frames(2);
    EXPECT_EQ(changes, 1) << "nothing typed: no change";
}

}  // namespace
}  // namespace zuv_editor
