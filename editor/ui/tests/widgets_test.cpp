/*
 * Drives the editor's widgets through a headless harness and checks what they return, draw and
 * remember. Most tests give the harness a lambda that rebuilds the UI on every pass, then run
 * frames and send input to places found by their marks. Values captured by reference carry results
 * out of the lambda, so counters and flags show what happened across passes. A frame has to run
 * before a mark's rectangle can be looked up. The text and entity helpers at the top need no
 * harness.
 */
#include "zuv_editor_ui/widgets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ui_harness.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using zuv_ui::Rect;
using zuv_ui::Ui;
using zuv_ui::Vec2;
using zuv_ui::testing::UiHarness;

// A fixed position and size keep the widgets in the same place from pass to pass, so a rectangle
// read after one frame is still right for the clicks and drags that follow.
Ui::WindowOptions panel() {
    return {.position = Vec2{0, 0}, .size = Vec2{600, 400}};
}

TEST(TextUtilities, TrimsFromTheEnds) {
    EXPECT_EQ(trim_char("//games/my game//", '/'), "games/my game");
    EXPECT_EQ(trim_char("////", '/'), "");
    // The suffix is removed as often as it occurs at the end, here twice. Every text ends with the
    // empty suffix, so that one has to mean no trimming at all, or the repetition would not end.
    EXPECT_EQ(trim_end_repeats("move.x.x", ".x"), "move");
    EXPECT_EQ(trim_end_repeats("move.x", ""), "move.x");
    EXPECT_EQ(trim_name_separators("_/player_move/_"), "player_move");
}

TEST(InternText, EqualTextsShareOneLastingCopy) {
    // The source string is a temporary that dies at the end of this statement, so the view can be
    // read below only because it points into the interned copy.
    std::string_view a = intern_text(std::string("row_") + std::to_string(12));
    std::string_view b = intern_text("row_12");
    EXPECT_EQ(a, "row_12");
    // Equal addresses, not just equal characters, show that the second call found the first copy.
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(intern_text(""), "");
}

TEST(LabelContents, CopyTheirTextsAndStyles) {
    EXPECT_EQ(widgets::label_from_text("Open").plain(), "Open");
    EXPECT_EQ(widgets::label_from_text("Open").parts.size(), 1u);
    widgets::Label layout;
    {
        // The source texts go away before the label is used.
        std::string title = "Export";
        std::string family = "Inter Medium";
        std::string note = " web";
        const std::vector<zuv_ui::TextRun> runs{
            {title, {.family = family, .size = 13}},
            {note, {.size = 11, .italic = true}},
        };
        layout = widgets::label_from_layout(runs);
        // The new texts are as long as the old ones and can be written into the same buffers, so a
        // label that kept views instead of copies would show x's here.
        title.assign("xxxxxx");
        family.assign("xxxxxxxxxxxx");
    }
    ASSERT_EQ(layout.parts.size(), 2u);
    EXPECT_EQ(layout.plain(), "Export web");
    const std::vector<zuv_ui::TextRun> runs = layout.runs();
    EXPECT_EQ(runs[0].style.family, "Inter Medium");
    EXPECT_EQ(runs[0].style.size, 13.0f);
    EXPECT_TRUE(runs[1].style.italic);
    const widgets::Label rich = widgets::label_from_rich_text(
        "Play", {.color = widgets::accent_color(), .underline = true});
    EXPECT_EQ(rich.runs()[0].style.color, widgets::accent_color());
    EXPECT_TRUE(rich.runs()[0].style.underline);
}

TEST(SetEnabled, SwitchesTheInactiveMarkerAndIgnoresDeadEntities) {
    zuv_ecs::World world;
    const zuv_ecs::Entity e = world.spawn();
    set_enabled(world, e, true);
    EXPECT_FALSE(world.has<zuv_scene::Inactive>(e)) << "already enabled: nothing changes";
    set_enabled(world, e, false);
    EXPECT_TRUE(world.has<zuv_scene::Inactive>(e));
    // Disabling twice must be harmless: the marker is already there and stays.
    set_enabled(world, e, false);
    EXPECT_TRUE(world.has<zuv_scene::Inactive>(e));
    set_enabled(world, e, true);
    EXPECT_FALSE(world.has<zuv_scene::Inactive>(e));
    world.despawn(e);
    set_enabled(world, e, false);  // does nothing and does not fail
    EXPECT_FALSE(world.is_alive(e));
}

TEST(DragNumber, DefaultsPerTypeAndTypedTextIsClamped) {
    std::uint32_t count = 9;
    float f = 0;
    // The defaults depend on the value's type: the integer gets speed 0.25 and no decimals, the
    // float speed 1.0 and no upper limit.
    EXPECT_EQ(widgets::drag_number(count).field.speed, 0.25);
    EXPECT_EQ(widgets::drag_number(count).field.decimals, 0);
    EXPECT_EQ(widgets::drag_number(f).field.speed, 1.0);
    EXPECT_TRUE(std::isinf(widgets::drag_number(f).field.max));
    EXPECT_EQ(widgets::drag_number_suffix(widgets::drag_number(f), " px").field.suffix, " px");
    UiHarness h([&](Ui& ui) {
        ui.window("w", panel(), [&](Ui& ui) {
            widgets::drag_number(count).show(ui, "count");
            widgets::mark(ui, "count");
        });
    });
    h.frame();
    // The value is unsigned, so -5 has to be clamped before it is stored. A plain conversion to 32
    // bits would wrap to 4294967291.
    h.type_into_number("count", "-5");
    EXPECT_EQ(count, 0u);
}

TEST(NumberRow, TheCaptionKeepsItsBoxAndDraggingStopsAtTheTop) {
    // Each row has its own value, so the drag on the first can be shown to leave the second at 1.
    float short_value = 1, long_value = 1;
    UiHarness h([&](Ui& ui) {
        ui.window("w", panel(), [&](Ui& ui) {
            ui.horizontal([&](Ui& ui) {
                widgets::number_row(ui, "Rate", "help", short_value, 1.0, " /s", {0.0f, 10.0f});
            });
            ui.horizontal([&](Ui& ui) {
                widgets::number_row(ui, "A very long caption indeed", "help", long_value, 1.0, "",
                                    {0.0f, 10.0f});
            });
        });
    });
    h.frame();
    const Rect a = h.rect_of("number_row Rate");
    const Rect b = h.rect_of("number_row A very long caption indeed");
    EXPECT_EQ(a.min.x, b.min.x) << "a long caption does not push its field";
    EXPECT_EQ(a.max.x, b.max.x);
    // The drag covers 400 points at speed 1.0 while only 9 remain up to the limit of 10, so the
    // value must stop at the limit.
    h.drag(a.center(), {a.center().x + 400, a.center().y});
    EXPECT_EQ(short_value, 10.0f);
    EXPECT_EQ(long_value, 1.0f);
}

TEST(ColorRow, StoredFloatsAreShownClampedAndKeptWithoutAnEdit) {
    // Out-of-range channels clamp to 255 and 0, NaN becomes 0, and 0.5 * 255 = 127.5 rounds up to
    // 128.
    EXPECT_EQ(
        widgets::color_row_bytes({1.5f, -0.2f, std::numeric_limits<float>::quiet_NaN(), 0.5f}),
        (std::array<std::uint8_t, 4>{255, 0, 0, 128}));
    // Each channel takes two digits, so 10 must come out as "0a"; without the padding the text
    // would be too short to be a colour.
    EXPECT_EQ(widgets::hex_color(10, 171, 255), "#0aabff");
    EXPECT_EQ(widgets::hex_color(10, 0, 255), "#0a00ff");
    std::array<float, 4> colour{1.5f, -0.2f, 0.3f, 0.3f};
    int changes = 0;
    UiHarness h([&](Ui& ui) {
        // color_row returns whether this pass changed the colour, so the sum counts the passes
        // that reported an edit.
        ui.window("w", panel(), [&](Ui& ui) { changes += widgets::color_row(ui, "Tint", colour); });
    });
    h.frames(3);
    // Opening and closing the picker without a change reports nothing.
    h.click("color_row Tint");
    h.tap_key("Escape");
    h.frames(2);
    EXPECT_EQ(changes, 0);
    // None of these four floats is a whole number of 255ths within 0 to 1, so a single round trip
    // through bytes would show. 0.3, for example, would become 77/255.
    EXPECT_EQ(colour, (std::array<float, 4>{1.5f, -0.2f, 0.3f, 0.3f})) << "not quantised";
}

TEST(ColorRow, AnEditInThePickerQuantisesAllFourChannels) {
    std::array<float, 4> colour{1.5f, -0.2f, 0.3f, 0.3f};
    int changes = 0;
    UiHarness h([&](Ui& ui) {
        ui.window("w", panel(), [&](Ui& ui) { changes += widgets::color_row(ui, "Tint", colour); });
    });
    h.frames(2);
    const Rect button = h.rect_of("color_row Tint");
    h.click("color_row Tint");
    // The picker opens under the button; its saturation-value square fills
    // the top left of the popup.
    h.click_at({button.min.x + 60, button.max.y + 60});
    h.tap_key("Escape");
    EXPECT_GE(changes, 1);
    // The click changes only the colour, yet the result is written back from bytes, so all four
    // channels must land on whole 255ths, including those that started outside 0 to 1.
    for (std::size_t i = 0; i < 4; ++i) {
        const float bytes = colour[i] * 255.0f;
        EXPECT_EQ(bytes, std::round(bytes)) << "channel " << i << " is a byte";
        EXPECT_GE(colour[i], 0.0f);
        EXPECT_LE(colour[i], 1.0f);
    }
    // 0.3 * 255 = 76.5, which rounds up to 77.
    EXPECT_EQ(colour[3], 77 / 255.0f) << "the untouched alpha is quantised too";
}

TEST(ComponentSection, OneOpenStatePerKeyAndTheRemoveButtonReportsFalse) {
    bool disabled = true;
    int rig_bodies = 0, other_bodies = 0;
    bool kept = true;
    UiHarness h([&](Ui& ui) {
        ui.window("w", panel(), [&](Ui& ui) {
            // The two sections sit in different id scopes. The open state is still found by the
            // section's key alone, which is why the test can reach it from outside the window
            // below.
            ui.with_id("a", [&](Ui& ui) {
                widgets::component_section(ui, "rig_volume", "Rig volume", &disabled,
                                           [&](Ui&) { ++rig_bodies; });
            });
            ui.with_id("b", [&](Ui& ui) {
                // Once the section reports false, `kept` stays false and the section is no longer
                // drawn, so a later pass of the same click cannot overwrite the result.
                kept = kept && widgets::component_section(ui, "fog", "Rig volume", nullptr,
                                                          [&](Ui&) { ++other_bodies; });
            });
        });
    });
    h.frame();
    EXPECT_EQ(rig_bodies, 1) << "a section never seen is open, disabled or not";
    EXPECT_EQ(other_bodies, 1);
    // Close the rig section through its state: a second section with the
    // same key shares it, one with another key and the same title does not.
    h.context().memory<std::optional<bool>>(zuv_ui::child_id("section", "rig_volume")) = false;
    // The counters start again so that they hold the bodies drawn in the next frame only.
    rig_bodies = other_bodies = 0;
    h.frame();
    EXPECT_EQ(rig_bodies, 0);
    EXPECT_EQ(other_bodies, 1);
    EXPECT_TRUE(kept);
    h.click("remove_component fog");
    EXPECT_FALSE(kept);
}

TEST(RenameField, StartsAtItsDepthAndTakesTheFocusOnce) {
    for (int depth : {0, 3}) {
        std::string text = "Player";
        // The caller supplies the id of a remembered flag that says the focus was already given.
        // The field sets it when it takes the focus, and asks no more while it is true.
        const zuv_ui::Id given = zuv_ui::id_from_text("rename_focus_given");
        float start = 0, left = 0;
        UiHarness h([&](Ui& ui) {
            ui.window("w", panel(), [&](Ui& ui) {
                // Read before the field is added, so the difference below is the field's own
                // indent.
                left = ui.cursor().x;
                start = widgets::rename_field(ui, depth, text, "rename", given).rect.min.x;
                widgets::mark(ui, "rename");
            });
        });
        h.frames(2);
        // The indent is 18 points plus 14 per level: depth 3 gives 18 + 3 * 14 = 60.
        EXPECT_EQ(start - left, depth == 0 ? 18.0f : 60.0f);
        EXPECT_TRUE(h.context().memory<bool>(given));
        h.type("Hero");
        h.frame();
        EXPECT_EQ(text, "Hero") << "focused with its text selected, so typing replaces it";
    }
}

// Draws nothing but the timers of two panels that lie side by side with a gap of 100 points. Both
// results are stored on every pass, so a test reads them after a frame, and the second shows
// whether the first panel's hover leaks into it.
class DelayedScrollBars : public ::testing::Test {
  protected:
    UiHarness h{[this](Ui& ui) {
        shown = widgets::delayed_scroll_bars(ui, Rect{{0, 0}, {200, 200}}, name);
        other = widgets::delayed_scroll_bars(ui, Rect{{300, 0}, {500, 200}}, "inspector");
    }};
    std::string name = "assets";
    bool shown = false;
    bool other = false;
};

TEST_F(DelayedScrollBars, HoverShowsThemAfterThreeSecondsAndAsksForThatMoment) {
    h.move_to({100, 100});
    h.frame(0.1);
    EXPECT_FALSE(shown);
    ASSERT_TRUE(h.context().repaint_after());
    // The wait starts at the first frame that sees the pointer inside, so the 0.1 s of that frame
    // does not count and the full 3 s remain. After 2.0 s more, 1.0 s is left. The repaint request
    // matters because a still pointer causes no other frame.
    EXPECT_NEAR(*h.context().repaint_after(), 3.0, 1e-9);
    h.frame(2.0);
    EXPECT_FALSE(shown);
    EXPECT_NEAR(*h.context().repaint_after(), 1.0, 1e-9);
    h.frame(1.0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(other) << "another panel keeps its own timer";
}

TEST_F(DelayedScrollBars, AScrollShowsThemAtOnceFor1Point2Seconds) {
    h.move_to({100, 100});
    h.frame(0.1);
    // The hover wait has barely begun here, so bars that show on the next frame can only come from
    // the scroll.
    h.wheel({0, -20});
    h.frame(0.1);
    EXPECT_TRUE(shown);
    EXPECT_NEAR(*h.context().repaint_after(), 1.2, 1e-9) << "so the bars hide on time";
    h.frame(1.0);
    EXPECT_TRUE(shown);
    // 1.0 + 0.3 = 1.3 s passes the 1.2 s limit, while the hover is still far from its own 3 s.
    h.frame(0.3);
    EXPECT_FALSE(shown) << "1.3 s after the scroll, hovered for 1.4 s";
}

TEST_F(DelayedScrollBars, LeavingRestartsTheWait) {
    h.move_to({100, 100});
    h.frame(0.1);
    h.frame(2.5);
    // x = 250 lies in the gap between the two panels, so neither is hovered for this frame.
    h.move_to({250, 100});
    h.frame(0.1);
    h.move_to({100, 100});
    h.frame(0.1);
    // Without the restart the hover would now be 2.5 + 0.1 + 0.1 + 1.0 = 3.7 s old and the bars
    // would show.
    h.frame(1.0);
    EXPECT_FALSE(shown) << "1.0 s since coming back";
    h.frame(2.0);
    EXPECT_TRUE(shown);
}

TEST(ThemedWidgets, ViewToggleAndTitleButtonsClick) {
    bool on = false;
    int titles = 0;
    UiHarness h([&](Ui& ui) {
        ui.window("w", panel(), [&](Ui& ui) {
            // The toggle only reports the click; the caller owns the state and flips it.
            if (widgets::view_toggle(ui, "#", "Grid", on).clicked) on = !on;
            widgets::mark(ui, "grid");
            const auto r = widgets::title_with_note(ui, "Export", std::string_view("web"));
            widgets::mark(ui, "export");
            titles += r.clicked;
            // Runs inside the lambda, so the minimum height is checked on every pass, not just the
            // last.
            EXPECT_GE(r.rect.height(), 36.0f);
        });
    });
    h.frame();
    h.click("grid");
    EXPECT_TRUE(on);
    EXPECT_GE(h.rect_of("grid").height(), 32.0f);
    h.click("export");
    EXPECT_EQ(titles, 1);
}

TEST(Logo, LogosOfDifferentSizesShareOneRegisteredTexture) {
    UiHarness h([&](Ui& ui) {
        ui.window("w", panel(), [&](Ui& ui) {
            widgets::logo(ui, 32);
            widgets::mark(ui, "small");
            widgets::logo(ui, 64);
            widgets::mark(ui, "large");
        });
    });
    h.frames(2);
    EXPECT_EQ(h.rect_of("small").width(), 32.0f);
    EXPECT_EQ(h.rect_of("large").height(), 64.0f);
    const std::vector<zuv_ui::UserTexture>& textures = h.context().user_textures();
    ASSERT_EQ(textures.size(), 1u) << "decoded and registered once";
    EXPECT_EQ(textures[0].name, "Zuv logo");
    EXPECT_EQ(textures[0].width, 128u);
    EXPECT_EQ(textures[0].height, 128u);
    // Four bytes per pixel: 128 * 128 * 4 = 65536.
    EXPECT_EQ(textures[0].pixels.size(), 128u * 128u * 4u) << "kept until a painter uploads it";
    int logo_draws = 0;
    for (const zuv_ui::DrawList& list : h.painter().last.lists) {
        for (const zuv_ui::DrawCommand& cmd : list.commands) {
            // Text and plain shapes draw from the font atlas. Whatever uses another texture must
            // be the logo, and both sizes must name the same one.
            if (cmd.texture == zuv_ui::TextureRef::font_atlas()) continue;
            EXPECT_EQ(cmd.texture, zuv_ui::TextureRef::user_texture(0));
            logo_draws += 1;
        }
    }
    // Without this check the loop above would also pass if no logo had been drawn at all.
    EXPECT_GE(logo_draws, 1);
    EXPECT_EQ(h.context().find_texture("Zuv logo"), zuv_ui::TextureRef::user_texture(0));
}

}  // namespace
}  // namespace zuv_editor
