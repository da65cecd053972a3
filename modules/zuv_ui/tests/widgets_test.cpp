/*
 * Feeds pointer, key, wheel and file input to widgets through a UiHarness and checks what the
 * widgets report, store and paint. The harness runs a test's callback for each frame; the callback
 * draws the widgets and writes their responses into variables the test captured by reference.
 * ui.mark() names the item just placed and h.rect_of() or h.click() looks the name up, so a frame
 * has to run before an item can be aimed at. The order of move, press, release and frame calls is
 * part of what is tested, as it decides which frame sees which event.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui_harness.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {
namespace {

using testing::UiHarness;

// A fixed place and size, so that literal points in the tests, such as {700, 500}, are known to
// lie inside the window.
Ui::WindowOptions full_window() {
    return {.position = Vec2{0, 0}, .size = Vec2{800, 600}};
}

// The click belongs to the release: four frames with the button held report nothing, and the first
// frame after the release reports one.
TEST(UiClicks, APressAloneIsNoClickAndTheReleaseIsOne) {
    int clicks = 0;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            if (ui.button("Press me").clicked) ++clicks;
            ui.mark("button");
        });
    });
    h.frame();
    // The pointer rests on the button for one frame before the press, so the press is the only
    // thing that changes in the next.
    h.move_to(h.rect_of("button").center());
    h.frame();
    h.press();
    h.frame();
    h.frames(3);
    EXPECT_EQ(clicks, 0) << "held, not released";
    h.release();
    h.frame();
    EXPECT_EQ(clicks, 1);
}

TEST(UiClicks, APressAndReleaseInOneFrameIsLatchedIntoAClick) {
    int clicks = 0;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            if (ui.button("Tap").clicked) ++clicks;
            ui.mark("button");
        });
    });
    h.frame();
    h.move_to(h.rect_of("button").center());
    h.frame();
    // Both events arrive before a single frame runs. The first frame takes the press and the
    // second the release, so a tap shorter than a frame still becomes a click, one frame late.
    h.press();
    h.release();
    h.frame();
    EXPECT_EQ(clicks, 0) << "the release waits for the next frame";
    h.frame();
    EXPECT_EQ(clicks, 1);
}

// Which button clicked an item, starting while a field is being edited:
// each button's click is its own and the primary's alone is `clicked`.
TEST(UiClicks, TheButtonThatClickedTheLastItemIsReported) {
    std::string text;
    int clicks = 0;
    std::vector<PointerButton> by;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            ui.text_edit("name", text);
            ui.mark("field");
            if (ui.selectable("Tab", false).clicked) ++clicks;
            // The order of this loop does not show in the result: each click made below uses one
            // button, so `by` fills in the order of the clicks.
            for (const PointerButton b :
                 {PointerButton::primary, PointerButton::secondary, PointerButton::middle}) {
                // Speaks of the item placed last, the selectable, so it has to be asked before
                // another widget is drawn.
                if (ui.clicked_with(b)) by.push_back(b);
            }
            ui.mark("tab");
        });
    });
    h.frame();
    // Gives the field the keyboard first, so that the first click on the tab is made while a field
    // is being edited.
    h.click("field");
    for (const PointerButton b : {PointerButton::middle, PointerButton::secondary})
        h.click_at(h.rect_of("tab").center(), b);
    EXPECT_EQ(clicks, 0);
    h.click_at(h.rect_of("tab").center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(by, (std::vector<PointerButton>{PointerButton::middle, PointerButton::secondary,
                                              PointerButton::primary}));
    // A press on the item released elsewhere is no click.
    by.clear();
    h.move_to(h.rect_of("tab").center());
    h.frame();
    h.press(PointerButton::middle);
    h.frame();
    // Empty space in the same window. The press began on the tab but the release does not land
    // there, so no button may be reported.
    h.move_to({700, 500});
    h.release(PointerButton::middle);
    h.frame();
    EXPECT_TRUE(by.empty());
}

// h.click() leaves the pointer over the button, so `hovered` from the last frame shows that a
// disabled item still answers the pointer, which its hover text depends on.
TEST(UiClicks, ADisabledButtonTakesNoClickButShowsItsHoverText) {
    int clicks = 0;
    bool hovered = false;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            ui.disabled(true, [&](Ui& ui) {
                Response r = ui.button("Off");
                ui.mark("button");
                if (r.clicked) ++clicks;
                hovered = r.hovered;
                ui.hover_text(r, "Switched off");
            });
        });
    });
    h.frame();
    h.click("button");
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(hovered);
}

// A hover box keeps to 30 font sizes across and 16 lines down, however
// long its text or however many its lines; a short text is as it reads.
TEST(UiHoverText, TheBoxStaysWithinItsWidthAndLines) {
    std::string many_lines;
    for (int i = 0; i < 300; ++i) many_lines += "line\n";
    std::string words;
    // 40 words of 5 characters make 200, too wide for one line of 30 font sizes but far from
    // filling 16.
    for (int i = 0; i < 40; ++i) words += "word ";
    const struct {
        const char* what;
        std::string text;
        int lines;  // 0: wrapped over a few
    } cases[] = {
        {"one short line", "Save (Ctrl+S)", 1},
        {"three lines", "one\ntwo\nthree", 3},
        {"words wrapped", words, 0},
        {"a name of thirty thousand letters", std::string(30000, 'n'), 16},
        {"three hundred lines", many_lines, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rect box{};
        float line = 0.0f, size = 0.0f, whole = 0.0f;
        UiHarness h([&](Ui& ui) {
            ui.window("panel", full_window(), [&](Ui& ui) {
                const Response r = ui.button("Hover me");
                ui.mark("button");
                // Measures one line in the current font, so the box's height can be turned into a
                // count of lines whatever the font size is.
                line = ui.measure("Ag").y;
                size = ui.current_font_size();
                // The width the text takes when nothing is cut, capped at the limit of 30 font
                // sizes.
                whole = std::min(ui.measure(c.text).x, 30.0f * size);
                ui.hover_ui(r, [&](Ui& ui) {
                    ui.tooltip_text(c.text);
                    // Runs only while the hover box is shown, so `box` stays empty until the
                    // pointer has rested on the button.
                    box = ui.last_rect();
                });
            });
        });
        h.frame();
        h.move_to(h.rect_of("button").center());
        h.frames(3);
        EXPECT_LE(box.width(), 30.0f * size);
        const float lines = box.height() / line;
        // The wrapped text's count of lines depends on the font, so it only has to be more than
        // one and fewer than the limit of 16.
        if (c.lines == 0) {
            EXPECT_GT(lines, 1.5f);
            EXPECT_LT(lines, 15.5f);
        } else {
            EXPECT_NEAR(lines, static_cast<float>(c.lines), 0.5f);
        }
        // Texts that reach 16 lines may have been cut, so only the short ones are held to their
        // full width.
        if (c.lines > 0 && c.lines < 16) {
            EXPECT_FLOAT_EQ(box.width(), whole) << "nothing cut";
        }
    }
}

// The flags are added up over all frames. A start or stop reported in two frames would give 2, and
// one that is missed would give 0.
TEST(UiDrag, ADragStartsMovesAndStopsOnce) {
    int started = 0, stopped = 0;
    float moved = 0;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            Response r = ui.interact("handle", {100, 40});
            ui.mark("handle");
            started += r.drag_started;
            stopped += r.drag_stopped;
            if (r.dragged) moved += r.drag_delta.x;
        });
    });
    h.frame();
    const Vec2 c = h.rect_of("handle").center();
    h.drag(c, {c.x + 40, c.y}, 4);
    h.frame();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(stopped, 1);
    // Only a lower bound: more than half of the 40 units moved must be reported.
    EXPECT_GT(moved, 20.0f);
}

// The window system may say the pointer left while a button pressed in
// the window is down, before its hold on the pointer reports where it went
// outside: the drag goes on from where the pointer was last seen, and the
// pointer leaves once the buttons are up, unless it was reported again
// meanwhile. With no button down it leaves at once.
TEST(UiDrag, ALeaveWhileTheButtonIsDownWaitsForTheButtonsToBeUp) {
    struct Row {
        std::string_view name;
        bool pressed;           // the button is down as the pointer leaves
        bool reported_outside;  // the pointer is reported past the screen's right edge
        float moved;            // what the drag counted in all
        bool left_after_release;
    };
    // The handle first moves 20. In the first row the pointer is then reported 1400 further out,
    // which makes 1420; in the second nothing more comes, so 20 stays; in the third no button is
    // down and nothing is dragged.
    for (const Row& r : {
             Row{"reported outside", true, true, 1420.0f, false},
             Row{"released where it left", true, false, 20.0f, true},
             Row{"with no button down", false, false, 0.0f, true},
         }) {
        SCOPED_TRACE(r.name);
        float moved = 0;
        UiHarness h([&](Ui& ui) {
            ui.window("panel", full_window(), [&](Ui& ui) {
                const Response handle = ui.interact("handle", {100, 40});
                ui.mark("handle");
                if (handle.dragged) moved += handle.drag_delta.x;
            });
        });
        h.frame();
        const Vec2 c = h.rect_of("handle").center();
        h.move_to(c);
        h.frame();
        if (r.pressed) h.press();
        h.frame();
        h.move_to({c.x + 20, c.y});
        h.frame();
        h.leave();
        h.frame();
        // With the button down the context still has a pointer after the leave; without it the
        // pointer is gone in that same frame.
        EXPECT_EQ(h.context().pointer().has_value(), r.pressed) << "as the pointer left";
        if (r.reported_outside) h.move_to({c.x + 1420, c.y});
        h.frame();
        if (r.pressed) h.release();
        h.frames(2);
        EXPECT_EQ(moved, r.moved);
        // A position reported after the leave cancels it, so only the first row still has a
        // pointer here.
        EXPECT_EQ(h.context().pointer().has_value(), !r.left_after_release)
            << "once the buttons are up";
    }
}

// Typed texts into a u32 field: what is stored, and whether a change is
// reported.
TEST(UiNumbers, TypedTextIsClampedToTheTypeAndNonFiniteTextIsNeverStored) {
    struct Case {
        const char* typed;
        std::uint32_t start;
        std::uint32_t stored;
        const char* rule;
    };
    // The start value of 7 tells "stored nothing" from "clamped to 0": "nan" leaves the 7, while
    // "-5" replaces it. 1e12 is above the type's highest value, 4294967295, and stores that.
    const Case cases[] = {
        {"-5", 7, 0, "below the type's range clamps to 0"},
        {"nan", 7, 7, "not a number stores nothing"},
        {"inf", 7, 7, "infinity stores nothing"},
        {"12", 7, 12, "an ordinary value is stored"},
        {"1e12", 7, std::numeric_limits<std::uint32_t>::max(), "above the range clamps"},
    };
    for (const Case& c : cases) {
        std::uint32_t value = c.start;
        UiHarness h([&](Ui& ui) {
            ui.window("panel", full_window(), [&](Ui& ui) {
                ui.number<std::uint32_t>("count", value, {.speed = 0.25});
                ui.mark("count");
            });
        });
        h.frame();
        // Needs the frame before it, which places the field and its mark. The frame after it lets
        // the typed text reach the value.
        h.type_into_number("count", c.typed);
        h.frame();
        EXPECT_EQ(value, c.stored) << c.rule;
    }
}

// No input is given, so drawing is the only thing that could change the value. Without
// clamp_stored the 50 outlives its range of 0 to 10; with it the value becomes 10.
TEST(UiNumbers, AStoredOutOfRangeValueIsClampedOnDrawOnlyWhenAsked) {
    for (bool clamp : {false, true}) {
        float value = 50.0f;
        UiHarness h([&](Ui& ui) {
            ui.window("panel", full_window(), [&](Ui& ui) {
                ui.number<float>("v", value, {.min = 0, .max = 10, .clamp_stored = clamp});
            });
        });
        h.frames(2);
        EXPECT_EQ(value, clamp ? 10.0f : 50.0f);
    }
}

TEST(UiModal, EscapeOrAClickOutsideClosesIt) {
    enum class How { escape, outside, inside };
    for (How how : {How::escape, How::outside, How::inside}) {
        bool open = true;
        UiHarness h([&](Ui& ui) {
            // `open` goes in by reference, and the modal sets it to false when it closes.
            ui.modal("Delete asset", open, [&](Ui& ui) {
                ui.label("Really?");
                ui.mark("modal_text");
            });
        });
        h.frames(2);
        // Guards the result below: the modal has to be still open before any input, or a modal
        // that closed by itself would look like one closed by Escape.
        ASSERT_TRUE(open);
        if (how == How::escape) {
            h.tap_key("Escape");
        } else if (how == How::outside) {
            // A point well away from the modal. Nothing else is drawn, so this click can only mean
            // "outside".
            h.click_at({1200, 700});
        } else {
            h.click_at(h.rect_of("modal_text").center());
        }
        h.frame();
        EXPECT_EQ(open, how == How::inside);
    }
}

// A menu under its button, as the header's menus are drawn: it opens below
// the button, leaving it visible; Escape, a chosen item, its button again
// or a click on another button closes it, and no click is lost to it: a
// click elsewhere reaches what it lands on, the one that closes it too.
TEST(UiPopup, AMenuOpensBelowItsButtonAndClosingItSwallowsNoClick) {
    enum class Close { escape, item, its_button, other_button };
    for (Close how : {Close::escape, Close::item, Close::its_button, Close::other_button}) {
        SCOPED_TRACE(static_cast<int>(how));
        int other_clicks = 0;
        int chosen = 0;
        UiHarness h([&](Ui& ui) {
            ui.window("panel", full_window(), [&](Ui& ui) {
                ui.set_cursor({300, 40});
                // Opening is a single call made in the frame of the click; the popup call below
                // then draws the menu for as long as it is open.
                if (ui.button("Menu").clicked) ui.open_popup("menu");
                ui.mark("menu_button");
                // The body runs only while the menu is open, so the mark "item" exists in a frame
                // exactly when the menu does. The has_mark() checks rest on that.
                ui.popup("menu", [&](Ui& ui) {
                    if (ui.button("Choose").clicked) {
                        ++chosen;
                        ui.close_popup();
                    }
                    ui.mark("item");
                });
                // Put 360 below the menu's button, so that the open menu does not cover it and a
                // click on it is a click outside the menu.
                ui.set_cursor({300, 400});
                if (ui.button("Other").clicked) ++other_clicks;
                ui.mark("other");
            });
        });
        h.frame();
        h.click("menu_button");
        h.frame();
        ASSERT_TRUE(h.has_mark("item")) << "the menu opened";
        const Rect button = h.rect_of("menu_button");
        const Rect item = h.rect_of("item");
        // y grows downwards: the item starts at or below the button's lower edge, but less than 30
        // below it. The left edges may differ by 16, which leaves room for the menu's own padding.
        EXPECT_GE(item.min.y, button.max.y) << "the menu leaves its button visible";
        EXPECT_LT(item.min.y, button.max.y + 30) << "and hangs right below it";
        EXPECT_NEAR(item.min.x, button.min.x, 16);

        if (how == Close::escape) {
            h.tap_key("Escape");
        } else if (how == Close::item) {
            h.click("item");
            EXPECT_EQ(chosen, 1);
        } else if (how == Close::its_button) {
            // The button's handler asks to open the menu whenever it is clicked, so this case also
            // shows that a click on it while the menu is open does not leave it open.
            h.click("menu_button");
        } else {
            h.click("other");
            EXPECT_EQ(other_clicks, 1) << "the click that closes it reaches its button";
        }
        h.frame();
        EXPECT_FALSE(h.has_mark("item")) << "the menu closed";
        // In the other_button case one click is counted already, so the next check compares with
        // the count so far and not with a fixed number.
        const int before = other_clicks;
        h.click("other");
        EXPECT_EQ(other_clicks, before + 1) << "the first click after closing is not swallowed";
    }
}

// A combo box's list is the library's: a click on the box while it is open
// closes it and does not open it again.
TEST(UiPopup, AComboBoxClosesOnItsBox) {
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            // As with the popup, the list's body runs only while the list is open, so "option" is
            // marked only then.
            ui.combo("choice", "One", [&](Ui& ui) {
                ui.label("Two");
                ui.mark("option");
            });
            ui.mark("combo");
        });
    });
    h.frame();
    h.click("combo");
    h.frame();
    ASSERT_TRUE(h.has_mark("option"));
    h.click("combo");
    // A second frame gives a list that would wrongly open again the time to show itself.
    h.frames(2);
    EXPECT_FALSE(h.has_mark("option"));
}

TEST(UiMesh, ABigMeshIsSplitIntoCommandsWhoseIndicesStayInRange) {
    // 40,000 separate triangles: 120,000 vertices.
    std::vector<zuv_xui::UiVertex> vertices;
    // Indices are 32 bits wide here because the mesh has 120,000 vertices, more than 16 bits can
    // count.
    std::vector<std::uint32_t> indices;
    for (std::uint32_t t = 0; t < 40000; ++t) {
        // Lays the triangles out 200 to a row. The last starts at x = 199 * 4 = 796 and y = 199 *
        // 3 = 597 and is 3 wide and 2 high, so the mesh fits the 800 by 600 window and no part is
        // lost for lying outside it.
        const float x = static_cast<float>(t % 200) * 4, y = static_cast<float>(t / 200) * 3;
        // The three corners are (x, y), (x + 3, y) and (x, y + 2).
        for (int k = 0; k < 3; ++k) {
            vertices.push_back(
                {.position = {x + (k == 1 ? 3.0f : 0.0f), y + (k == 2 ? 2.0f : 0.0f)},
                 .uv = {0, 0},
                 .color = {200, 100, 50, 255}});
            indices.push_back(t * 3 + static_cast<std::uint32_t>(k));
        }
    }
    UiHarness h([&](Ui& ui) {
        ui.window("mesh", full_window(), [&](Ui& ui) { ui.mesh(vertices, indices); });
    });
    h.frame();
    std::size_t mesh_indices = 0;
    std::size_t commands_with_offset = 0;
    for (const DrawList& list : h.painter().last.lists) {
        for (const DrawCommand& cmd : list.commands) {
            ASSERT_LE(cmd.first_index + cmd.index_count, list.indices.size());
            // The lowest and highest vertex the command reaches, with its offset added.
            std::uint32_t lo = UINT32_MAX, hi = 0;
            for (std::uint32_t i = cmd.first_index; i < cmd.first_index + cmd.index_count; ++i) {
                const std::uint32_t v = list.indices[i] + cmd.vertex_offset;
                ASSERT_LT(v, list.vertices.size());
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // The vertices of one command must lie within a span of 65536, so that its indices fit
            // 16 bits once the offset is taken off. 120,000 vertices therefore need at least two
            // commands.
            EXPECT_LT(hi - lo, 65536u);
            commands_with_offset += cmd.vertex_offset > 0;
            // Separates the mesh's commands from the window's own, which are far smaller. A piece
            // of the mesh with 10,000 indices or fewer would be missed, and the sum below would
            // come out too low.
            if (cmd.index_count > 10000) mesh_indices += cmd.index_count;
        }
    }
    EXPECT_EQ(mesh_indices, indices.size()) << "every triangle is drawn once";
    // A command that starts at vertex 0 reaches only the first 65536 vertices, so at least one has
    // to carry an offset.
    EXPECT_GE(commands_with_offset, 1u);
    // Colours reach the painter straight: opaque stays as given.
    bool found = false;
    for (const DrawList& list : h.painter().last.lists) {
        for (const zuv_xui::UiVertex& v : list.vertices) {
            found = found || v.color == std::array<std::uint8_t, 4>{200, 100, 50, 255};
        }
    }
    EXPECT_TRUE(found);
}

// The area is 300 high at most. Three rows leave it under 100, and a hundred rows fill it to
// exactly 300.
TEST(UiScrollArea, ItShrinksToLastFramesContent) {
    int rows = 3;
    float height = 0;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            height = ui.scroll_area("list", 300, true, [&](Ui& ui) {
                           for (int i = 0; i < rows; ++i) ui.label("row");
                       }).rect.height();
        });
    });
    h.frames(2);
    EXPECT_LT(height, 100.0f);
    rows = 100;
    // Two frames are needed: the first lays out the hundred rows, the second takes its height from
    // them.
    h.frames(2);
    EXPECT_EQ(height, 300.0f);
}

TEST(UiInput, KeysTextWheelAndDroppedFilesReachTheFrame) {
    bool f5 = false;
    std::string text;
    Vec2 wheel{};
    std::vector<std::string> dropped;
    UiHarness h([&](Ui& ui) {
        // Kept once set, because the key counts as pressed only in the frame it arrives in and
        // later frames would clear the flag.
        f5 = f5 || ui.key_pressed("F5");
        // Added up over the frames, so the check for exactly -40 also fails if one turn of the
        // wheel is seen twice.
        wheel.y += ui.context().wheel().y;
        for (auto& f : ui.context().dropped_files()) dropped.push_back(f);
        ui.window("panel", full_window(), [&](Ui& ui) {
            ui.text_edit("name", text);
            ui.mark("name");
        });
    });
    h.frame();
    h.tap_key("F5");
    // There is no h.frame() in between: tap_key() runs the frames its key needs, so the result can
    // be read at once.
    EXPECT_TRUE(f5);
    h.click("name");
    // The second letter takes two bytes in UTF-8, so this also shows that text outside ASCII
    // arrives whole.
    h.type("héllo");
    h.frame();
    EXPECT_EQ(text, "héllo");
    h.wheel({0, -40});
    h.drop_file("/tmp/a.png");
    h.frame();
    EXPECT_EQ(wheel.y, -40.0f);
    EXPECT_EQ(dropped, std::vector<std::string>{"/tmp/a.png"});
}

TEST(UiInput, TheTextInputAreaIsTheCaretOfTheFieldBeingEdited) {
    std::string text;
    bool field = true;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            ui.label("Name");
            // Dropping the field while it holds the keyboard is what the last step checks: the
            // text input area must not outlive its field.
            if (field) ui.text_edit("name", text);
            ui.mark("name");
        });
    });
    h.frame();
    EXPECT_FALSE(h.context().text_input_area()) << "no field has the keyboard";
    h.click("name");
    h.frame();
    // Kept as a copy, so that the caret's place before typing can be compared with its place after
    // it.
    auto before = h.context().text_input_area();
    ASSERT_TRUE(before);
    const Rect box = *h.context().find_mark("name");
    EXPECT_TRUE(box.contains(before->min)) << "the caret starts inside the field";
    EXPECT_GT(before->height(), 0.0f);
    h.type("abc");
    h.frame();
    auto after = h.context().text_input_area();
    ASSERT_TRUE(after);
    EXPECT_GT(after->min.x, before->min.x) << "the caret moved right with the text";
    // One line of text: the caret moves along it but not down.
    EXPECT_EQ(after->min.y, before->min.y);

    field = false;
    h.frame();
    EXPECT_FALSE(h.context().text_input_area()) << "the field is gone";
}

// Two requests in one frame, 2.0 and then 0.5, leave 0.5. The spinner has to be redrawn at once,
// so with it the result falls to 0.0 although the other two requests are still made.
TEST(UiRepaint, TheSmallestRequestOfAFrameWins) {
    bool spin = false;
    UiHarness h([&](Ui& ui) {
        ui.request_repaint_after(2.0);
        ui.request_repaint_after(0.5);
        ui.window("panel", full_window(), [&](Ui& ui) {
            if (spin) ui.spinner(16);
        });
    });
    h.frame();
    EXPECT_EQ(h.context().repaint_after(), 0.5);
    spin = true;
    h.frame();
    EXPECT_EQ(h.context().repaint_after(), 0.0);
}

TEST(UiIds, IdsAreFixedHashesOfTheirTexts) {
    EXPECT_EQ(id_from_text("section"), id_from_text("section"));
    EXPECT_NE(id_from_text("section"), id_from_text("sectioN"));
    // A child's id depends on both texts, so it equals neither the id of its own text nor that of
    // its parent's.
    EXPECT_NE(child_id("section", "rig_volume"), id_from_text("rig_volume"));
    EXPECT_NE(child_id("section", "rig_volume"), id_from_text("section"));
    // Both pairs join to "abc", so the place where one text ends and the other begins has to count
    // in the hash.
    EXPECT_NE(child_id("ab", "c"), child_id("a", "bc"));
    // Pinned values: a change here moves every stored section state.
    EXPECT_EQ(id_from_text("section"), 2743671737804122053u);
    EXPECT_EQ(child_id("section", "rig_volume"), 3554566129466682668u);
}

// The two sizes always add up to 500: what the bar takes from one side it gives to the other, and
// the lower side stops at its minimum of 150.
TEST(UiSplitter, DraggingMovesTheBorderDownToTheMinimumAndDoubleClicksAreReported) {
    float above = 300.0f;
    float below = 200.0f;
    bool double_clicked = false;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            // The caller places the bar where the sizes put the border.
            const Rect bar{{0, above}, {800, above + 4}};
            // The splitter changes both sizes through its arguments, and the next frame builds the
            // bar from them, so the bar follows the drag. The last two arguments are the minima, 0
            // above and 150 below.
            if (ui.splitter("bar", bar, false, above, below, 0.0f, 150.0f).double_clicked)
                double_clicked = true;
            ui.mark("bar");
        });
    });
    h.frame();
    h.drag({400, 302}, {400, 272});
    // The bar moves up by 272 - 302 = -30, so 300 becomes 270 and 200 becomes 230.
    EXPECT_FLOAT_EQ(above, 270.0f);
    EXPECT_FLOAT_EQ(below, 230.0f) << "the two sides trade height";
    // Moves by 228, which would leave 2 below. The lower side holds at 150 instead.
    h.drag({400, 272}, {400, 500});
    EXPECT_FLOAT_EQ(below, 150.0f) << "never below its minimum";
    EXPECT_FALSE(double_clicked);

    // Looked up anew, because the drags have moved the bar away from where it started.
    const Vec2 at = h.rect_of("bar").center();
    h.click_at(at);
    h.click_at(at);
    EXPECT_TRUE(double_clicked);
}

// Two quick presses are a double click however slowly the frames that
// carry them come: the window system counts them by when they came, where
// the library alone counts frames. Its count joins presses far wider apart
// than the library's own distance, so a double click also needs both
// presses on one spot and on one item, whoever counted them.
TEST(UiPointer, TwoQuickPressesOnOneSpotOfOneItemAreADoubleClick) {
    enum class Second : std::uint8_t {
        same_spot,
        near_same_item,
        near_next_item,
        next_row,
        far_in_one_area,  // 20 points on in one wide area
    };
    struct Row {
        double frame_seconds;
        // 0 stands for a press that comes without a count, which leaves the counting to the
        // library.
        int second_clicks;  // the window system's count of the second press
        Second second;
        bool double_click;  // of the first button, where the first press landed
    };
    // Presses are three frames apart, which is 0.05 seconds at this rate and 0.75 seconds when a
    // frame takes 0.25.
    constexpr double kFast = 1.0 / 60.0;
    // The first three rows settle who counts: the library at a fast rate, and the window system at
    // a slow one, where its count of 2 makes a double click and its count of 1 does not. The
    // others keep the count or the fast rate and move the second press, by a little on the same
    // button, which still counts, or off the item or too far, which does not.
    for (const Row& r : {
             Row{kFast, 0, Second::same_spot, true},
             Row{0.25, 2, Second::same_spot, true},
             Row{0.25, 1, Second::same_spot, false},
             Row{0.25, 2, Second::near_same_item, true},
             Row{kFast, 2, Second::next_row, false},
             Row{0.25, 2, Second::next_row, false},
             Row{kFast, 0, Second::near_next_item, false},
             Row{0.25, 2, Second::near_next_item, false},
             Row{0.25, 2, Second::far_in_one_area, false},
         }) {
        SCOPED_TRACE(r.frame_seconds);
        SCOPED_TRACE(r.second_clicks);
        SCOPED_TRACE(static_cast<int>(r.second));
        // Collects the names of items that report a double click, so one reported by the wrong
        // item fails the test just as a missing one does.
        std::vector<std::string> double_clicked;
        int area_clicks = 0;
        UiHarness h([&](Ui& ui) {
            ui.window("panel", full_window(), [&](Ui& ui) {
                // Two buttons side by side with no gap, and a row under them.
                ui.with_spacing({0, 0}, [&](Ui& ui) {
                    for (const std::string_view name : {"left", "right"}) {
                        // A gap of 0 makes the two buttons touch, so a move of 3 points is enough
                        // to cross from one to the other.
                        if (name == "right") ui.same_line(0);
                        if (ui.button(name).double_clicked) double_clicked.emplace_back(name);
                        ui.mark(name);
                    }
                });
                ui.space(20);
                if (ui.button("below").double_clicked) double_clicked.emplace_back("below");
                ui.mark("below");
                ui.space(20);
                const Response area = ui.interact("area", {300, 60});
                if (area.double_clicked) double_clicked.emplace_back("area");
                if (area.clicked) ++area_clicks;
                ui.mark("area");
            });
        });
        h.frame();
        const Rect left = h.rect_of("left");
        // Two points apart at most, inside the library's six.
        Vec2 first{left.max.x - 2, left.center().y};
        if (r.second == Second::far_in_one_area) first = h.rect_of("area").center();
        Vec2 second = first;
        if (r.second == Second::far_in_one_area) second.x += 20;
        // From 2 points inside the left button's right edge, 3 to the left stays on it and 3 to
        // the right lands 1 point past its border, on "right".
        if (r.second == Second::near_same_item) second.x -= 3;
        if (r.second == Second::near_next_item) second.x += 3;
        if (r.second == Second::next_row) second = h.rect_of("below").center();
        // Checks the layout itself: only the two far cases may be more than 6 points from the
        // first press. Otherwise a row could pass for the wrong reason, for example a near press
        // that was refused for its distance.
        ASSERT_EQ(std::hypot(second.x - first.x, second.y - first.y) > 6.0f,
                  r.second == Second::next_row || r.second == Second::far_in_one_area);
        int press = 0;
        for (const Vec2 at : {first, second}) {
            // Move, press and release get a frame each, all of the row's length, so the time
            // between the presses follows from frame_seconds alone.
            h.move_to(at);
            h.frame(r.frame_seconds);
            // The first press carries a count of 1, or 0 if the row gives none; the second carries
            // the row's own count.
            h.press(PointerButton::primary,
                    press++ == 0 ? (r.second_clicks == 0 ? 0 : 1) : r.second_clicks);
            h.frame(r.frame_seconds);
            h.release();
            h.frame(r.frame_seconds);
        }
        const std::vector<std::string> expected =
            r.double_click ? std::vector<std::string>{"left"} : std::vector<std::string>{};
        EXPECT_EQ(double_clicked, expected);
        // Presses too far apart for a double click are a click each.
        if (r.second == Second::far_in_one_area) {
            EXPECT_EQ(area_clicks, 2);
        }
    }
}

TEST(UiFocus, ATextFieldHoldingTheKeyboardIsReported) {
    std::string text;
    bool typing = false;
    bool active = false;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            // Asked before the field is drawn, so it answers from what is known at that point of
            // the frame. The extra frame after the click lets it see the focus.
            typing = ui.text_input_focused();
            active = ui.text_edit("name", text).active;
            ui.mark("field");
        });
    });
    h.frame();
    EXPECT_FALSE(typing);
    EXPECT_FALSE(active);
    h.click("field");
    h.frame();
    EXPECT_TRUE(typing);
    EXPECT_TRUE(active) << "the field itself says it has the keyboard";
}

// Copy and cut must both leave the clipboard alone, and the refused cut must leave the text alone
// too.
TEST(UiInput, AMaskedFieldStoresWhatIsTypedAndNeverCopiesIt) {
    std::string secret = "old";
    UiHarness h([&](Ui& ui) {
        ui.window("panel", full_window(), [&](Ui& ui) {
            ui.masked_edit("key", secret);
            ui.mark("key");
        });
    });
    h.frame();
    // Puts a known text on the clipboard, so that a copy or cut that went through would show as a
    // change.
    h.context().copy_text("before");
    h.click("key");
    h.type("s3cr3t");
    h.frame();
    EXPECT_EQ(secret, "s3cr3t") << "the click selected the old text and typing replaced it";
    h.set_modifiers({.ctrl = true});
    // Selects the whole text, so that copy and cut have something to act on and a refusal is not
    // just an empty selection.
    h.tap_key("A");
    h.tap_key("C");
    h.tap_key("X");
    h.set_modifiers({});
    h.frame();
    EXPECT_EQ(h.context().clipboard_text(), "before");
    EXPECT_EQ(secret, "s3cr3t") << "a refused cut removes nothing";
}

// Typed fractions into an i32 field under each rounding rule.
TEST(UiNumbers, AnIntegerFieldRoundsATypedFractionByItsRule) {
    struct Case {
        const char* typed;
        Rounding rounding;
        int stored;
    };
    // Halves go away from zero under nearest, 2.5 to 3 and -2.5 to -3, while toward_zero drops the
    // fraction on both sides, -2.7 to -2.
    const Case cases[] = {
        {"2.5", Rounding::nearest, 3},       {"-2.5", Rounding::nearest, -3},
        {"2.4", Rounding::nearest, 2},       {"2.7", Rounding::toward_zero, 2},
        {"-2.7", Rounding::toward_zero, -2}, {"0.9", Rounding::toward_zero, 0},
    };
    for (const Case& c : cases) {
        // No case expects 7, so a field that stored nothing would fail each of them.
        int value = 7;
        UiHarness h([&](Ui& ui) {
            ui.window("panel", {.position = Vec2{0, 0}, .size = Vec2{800, 600}}, [&](Ui& ui) {
                ui.number<int>("count", value, {.rounding = c.rounding});
                ui.mark("count");
            });
        });
        h.frame();
        h.type_into_number("count", c.typed);
        h.frame();
        EXPECT_EQ(value, c.stored) << c.typed;
    }
}

TEST(UiSliderInt, DraggingGoesInWholeStepsWithinTheRange) {
    int rate = 44100;
    std::vector<int> seen;
    UiHarness h([&](Ui& ui) {
        ui.window("panel", {.position = Vec2{0, 0}, .size = Vec2{800, 600}}, [&](Ui& ui) {
            if (ui.slider_int("rate", rate, 8000, 96000, " Hz").changed) seen.push_back(rate);
            ui.mark("rate");
        });
    });
    h.frame();
    const Rect r = h.rect_of("rate");
    // Ends 200 past the slider's right edge; the value must stop at 96000 instead of running on
    // with the pointer.
    h.drag(r.center(), {r.max.x + 200, r.center().y});
    EXPECT_EQ(rate, 96000) << "past the end stops at the maximum";
    // Starts just inside the right edge, where the first drag left the value, and ends 200 past
    // the left one.
    h.drag({r.max.x - 2, r.center().y}, {r.min.x - 200, r.center().y});
    EXPECT_EQ(rate, 8000);
    h.click_at({r.min.x + r.width() * 0.5f, r.center().y});
    // A click in the middle of the row must set a value strictly between the ends; which one
    // depends on how the row is laid out.
    EXPECT_GT(rate, 8000);
    EXPECT_LT(rate, 96000);
    EXPECT_FALSE(seen.empty());
}

// Wherever the knob stands, the slider's value reads whole: no glyph of its
// text lies under the knob. Text and knob take colours nothing else in the
// frame has, so their vertices tell them apart.
TEST(UiSlider, TheKnobNeverCoversTheValue) {
    constexpr std::array<std::uint8_t, 4> kText{250, 250, 250, 255}, kKnob{30, 160, 250, 255};
    struct Case {
        float value;  // of 0..4
        int whole;    // of 0..100, for the slider of whole numbers
    };
    // Each pair stands for the same share of its range: 1.6 of 0..4 and 40 of 0..100 both put the
    // knob at 40 percent. The values near the middle are the ones where knob and text are most
    // likely to meet.
    const Case cases[] = {{.value = 0.0f, .whole = 0},
                          {.value = 1.6f, .whole = 40},
                          {.value = 2.0f, .whole = 50},
                          {.value = 2.4f, .whole = 60},
                          {.value = 4.0f, .whole = 100}};
    for (const Case& c : cases) {
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (whole ? c.whole : c.value));
            float value = c.value;
            int count = c.whole;
            UiHarness h([&](Ui& ui) {
                ui.window("panel", full_window(), [&](Ui& ui) {
                    if (whole) {
                        ui.slider_int("count", count, 0, 100, " px");
                    } else {
                        ui.slider("value", value, 0.0f, 4.0f, 90.0f);
                    }
                    ui.mark("slider");
                });
            });
            // The style is changed before the first frame, so the frame measured below is drawn in
            // these colours and at this width.
            Style style = h.context().style();
            style.text = Color32{kText[0], kText[1], kText[2], kText[3]};
            style.selection_stroke_color = Color32{kKnob[0], kKnob[1], kKnob[2], kKnob[3]};
            style.slider_width = 90;
            h.context().set_style(style);
            h.frames(2);
            const Rect slider = h.rect_of("slider");
            // Each range starts inside out, so the first vertex found sets both of its ends.
            float text_min = FLT_MAX, text_max = -FLT_MAX, knob_min = FLT_MAX, knob_max = -FLT_MAX;
            for (const DrawList& list : h.painter().last.lists) {
                for (const zuv_xui::UiVertex& v : list.vertices) {
                    const float x = v.position[0], y = v.position[1];
                    // Only vertices inside the slider's own rectangle count, so text drawn
                    // elsewhere in the window in the same colour does not widen the range.
                    if (x < slider.min.x || x > slider.max.x || y < slider.min.y ||
                        y > slider.max.y)
                        continue;
                    if (v.color == kText) {
                        text_min = std::min(text_min, x);
                        text_max = std::max(text_max, x);
                    } else if (v.color == kKnob) {
                        knob_min = std::min(knob_min, x);
                        knob_max = std::max(knob_max, x);
                    }
                }
            }
            // Also fails if no vertex was found, as the range is then still inside out: FLT_MAX is
            // not below -FLT_MAX.
            ASSERT_LT(text_min, text_max) << "the value is drawn";
            ASSERT_LT(knob_min, knob_max) << "the knob is drawn";
            // The text may stand on either side of the knob and may touch it, but the two ranges
            // must not overlap.
            EXPECT_TRUE(text_max <= knob_min || text_min >= knob_max)
                << "text " << text_min << ".." << text_max << ", knob " << knob_min << ".."
                << knob_max;
            EXPECT_GE(text_min, slider.min.x);
            EXPECT_LE(text_max, slider.max.x);
        }
    }
}

TEST(UiProgressBar, ItFillsItsFractionAndNotANumberFillsNothing) {
    constexpr Color32 kFill = rgb(20, 200, 120);
    struct Case {
        float fraction;
        float filled;  // of the bar's width
    };
    // Fractions are held to 0..1: 1.5 fills the whole bar and -1 nothing. Not a number fills
    // nothing either, though it compares false with any bound.
    const Case cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}};
    for (const Case& c : cases) {
        Rect bar{};
        UiHarness h([&](Ui& ui) {
            ui.window("panel", {.position = Vec2{0, 0}, .size = Vec2{400, 200}}, [&](Ui& ui) {
                bar = ui.progress_bar(c.fraction, {200, 20}, "Exporting", kFill).rect;
            });
        });
        h.frame();
        // Starts at the bar's left edge, so a bar with no fill at all measures 0.
        float right = bar.min.x;
        for (const DrawList& list : h.painter().last.lists) {
            for (const zuv_xui::UiVertex& v : list.vertices) {
                if (v.color == std::array<std::uint8_t, 4>{20, 200, 120, 255})
                    right = std::max(right, v.position[0]);
            }
        }
        EXPECT_EQ(bar.width(), 200.0f);
        // A fraction of 0.25 fills 200 * 0.25 = 50 units, give or take 3 for the shape of the
        // ends.
        EXPECT_NEAR(right - bar.min.x, bar.width() * c.filled, 3.0f) << c.fraction;
    }
}

TEST(UiStickyScroll, TheEndStaysInViewUntilTheUserScrollsUpAndAgainOnceBack) {
    int lines = 5;
    UiHarness h([&](Ui& ui) {
        ui.window("console", {.position = Vec2{0, 0}, .size = Vec2{400, 300}}, [&](Ui& ui) {
            ui.sticky_scroll_area("log", {0, 200}, [&](Ui& ui) {
                for (int i = 0; i < lines; ++i) {
                    ui.label("line " + std::to_string(i));
                    // The lines are placed and marked whether or not they are in view, so
                    // rect_of() can find those scrolled out as well.
                    ui.mark("line " + std::to_string(i));
                }
            });
            ui.mark("log");
        });
    });
    // A line is in view when it lies in the area with its whole height, give or take half a unit.
    // Both rectangles come from the latest frame, so frames must run after a change before this is
    // asked.
    const auto in_view = [&](int line) {
        const Rect area = h.rect_of("log");
        const Rect r = h.rect_of("line " + std::to_string(line));
        return r.min.y >= area.min.y - 0.5f && r.max.y <= area.max.y + 0.5f;
    };
    h.frames(2);
    for (int i = 0; i < 40; ++i) {
        ++lines;
        // The second frame lets the area follow a line that was new in the first.
        h.frames(2);
        ASSERT_TRUE(in_view(lines - 1)) << "the newest line, at " << lines;
    }
    EXPECT_FALSE(in_view(0));

    // The wheel acts on what lies under the pointer, so the pointer has to be over the log first.
    h.move_to(h.rect_of("log").center());
    // A positive turn scrolls up, away from the end, and that is what stops the area from
    // following new lines.
    h.wheel({0, 60});
    h.frames(2);
    const float held = h.rect_of("line 10").min.y;
    lines += 10;
    h.frames(3);
    EXPECT_FALSE(in_view(lines - 1)) << "scrolled up: new lines come in below";
    EXPECT_EQ(h.rect_of("line 10").min.y, held) << "what the user looks at stays";

    // Far more than the content's height, so the scroll stops at the end whatever the lines
    // measure.
    h.wheel({0, -100000});
    h.frames(2);
    lines += 3;
    h.frames(2);
    EXPECT_TRUE(in_view(lines - 1)) << "back at the end it follows again";
}

TEST(UiCodeEdit, TypedTextAndTabsGoIntoTheText) {
    std::string source = "fn main";
    bool changed = false;
    UiHarness h([&](Ui& ui) {
        ui.window("editor", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, [&](Ui& ui) {
            // The call stands left of || on purpose: with `changed` first, the field would no
            // longer be drawn once the flag was set.
            changed = ui.code_edit("source", source, {500, 200}).changed || changed;
            ui.mark("source");
        });
    });
    h.frame();
    h.click("source");
    h.set_modifiers({.ctrl = true});
    h.tap_key("End");
    h.set_modifiers({});
    h.tap_key("Enter");
    h.tap_key("Tab");
    h.type("ret");
    h.frame();
    // Enter and Tab both go into the text, as a newline and a tab character; Tab does not move the
    // keyboard to another widget here.
    EXPECT_EQ(source, "fn main\n\tret");
    EXPECT_TRUE(changed);
}

// What the program writes into the text of the field holding the keyboard
// (another view of the file saved it) is what the field then shows and
// edits: it never puts back the text it held before.
TEST(UiCodeEdit, AnOutsideWriteWinsOverTheFieldHoldingTheKeyboard) {
    for (const bool code : {true, false}) {
        SCOPED_TRACE(code ? "a code field" : "a one-line field");
        std::string source = "fn main";
        UiHarness h([&](Ui& ui) {
            ui.window("editor", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, [&](Ui& ui) {
                if (code) {
                    ui.code_edit("source", source, {500, 200});
                } else {
                    ui.text_edit("source", source, 300);
                }
                ui.mark("source");
            });
        });
        h.frame();
        h.click("source");
        h.set_modifiers({.ctrl = true});
        h.tap_key("End");
        h.set_modifiers({});
        h.type("!");
        h.frames(2);
        // Typing first proves that the field holds the keyboard and has text of its own, which is
        // the state in which an outside write could be lost.
        ASSERT_EQ(source, "fn main!");
        source = "fn other()";
        h.frames(2);
        EXPECT_EQ(source, "fn other()");
        h.type("?");
        h.frames(2);
        // Where the caret stands after the outside write is not fixed, so the test only asks that
        // the new text and the typed letter are both there.
        EXPECT_NE(source.find("other"), std::string::npos) << source;
        EXPECT_NE(source.find('?'), std::string::npos) << source;
    }
}

// A code field asked to take the keyboard as it appears is typed into with
// no click, each time it shows again, its text kept (nothing selected for
// the keys to replace); one that stays shown leaves the keyboard where the
// user put it.
TEST(UiCodeEdit, AFieldThatAppearsTakesTheKeyboard) {
    std::string source = "fn main";
    std::string other = "name";
    bool shown = true;
    UiHarness h([&](Ui& ui) {
        ui.window("editor", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, [&](Ui& ui) {
            ui.text_edit("other", other, 200);
            ui.mark("other");
            // The last argument asks for the keyboard as the field appears. The empty argument
            // before it passes no colouring.
            if (shown) ui.code_edit("source", source, {500, 200}, {}, true);
        });
    });
    h.frames(3);
    h.type("a");
    h.frame();
    // The letter lands before "fn main": the caret starts at the front and nothing is selected, or
    // the text would have been replaced.
    EXPECT_EQ(source, "afn main");
    h.tap_key("Backspace");
    EXPECT_EQ(source, "fn main") << "the key went to the code";

    h.click("other");
    h.type("s");
    h.frames(2);
    EXPECT_NE(other.find('s'), std::string::npos) << "a click elsewhere keeps the keyboard there";
    EXPECT_EQ(source, "fn main");

    // Saved so that the next letter can be shown to have gone to the code field and not to this
    // one, which had the keyboard last.
    const std::string typed = other;
    shown = false;
    // One frame without the field is what makes its return count as appearing again.
    h.frame();
    shown = true;
    h.frames(3);
    h.type("b");
    h.frame();
    EXPECT_EQ(other, typed);
    EXPECT_NE(source.find('b'), std::string::npos) << "shown again, it took the keyboard";
    EXPECT_NE(source.find("fn main"), std::string::npos) << "the text was replaced";
}

// A step asked from outside a code field that gave up the keyboard takes
// it back and steps the field's own history once, while the user still
// holds the chord that asked for it (Ctrl+Shift+Z redoes), and never a
// history of another text.
TEST(UiCodeEdit, AStepAskedFromOutsideStepsTheFieldsOwnHistory) {
    const CodeColouring green = [](std::string_view text) {
        return std::vector<CodeColour>{{0, text.size(), rgb(10, 250, 10)}};
    };
    for (const bool coloured : {false, true}) {
        SCOPED_TRACE(coloured ? "coloured" : "plain");
        std::string source = "fn";
        CodeStep step = CodeStep::none;
        bool active = false;
        UiHarness h([&](Ui& ui) {
            ui.window("editor", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, [&](Ui& ui) {
                // std::exchange hands the step over and clears it, so one request reaches the
                // field in one frame only. Left set, it would ask again in each frame that
                // follows.
                active =
                    ui.code_edit("source", source, {500, 200}, coloured ? green : CodeColouring{},
                                 false, std::exchange(step, CodeStep::none))
                        .active;
                ui.mark("source");
                ui.button("away");
                ui.mark("away");
            });
        });
        h.frame();
        h.click("source");
        // A frame after each letter makes them separate steps in the history, so one undo takes
        // back "b" alone.
        for (const std::string_view letter : {"a", "b"}) {
            h.type(letter);
            h.frame();
        }
        ASSERT_EQ(source, "fnab");
        struct Row {
            CodeStep step;
            std::string_view key;  // pressed in the frame that asks
            Modifiers held;
            std::string_view text;
        };
        // The rows run in order on one history, each starting from the text the last one left:
        // "fnab", "fna", "fn", "fna", "fnab". The second row asks with no key held, as a menu or
        // button would.
        for (const Row& r : {
                 Row{.step = CodeStep::undo, .key = "Z", .held = {.ctrl = true}, .text = "fna"},
                 Row{.step = CodeStep::undo, .key = {}, .held = {}, .text = "fn"},
                 Row{.step = CodeStep::redo,
                 .key = "Z",
                 .held = {.shift = true, .ctrl = true},
                 .text = "fna"},
                 Row{.step = CodeStep::redo, .key = "Y", .held = {.ctrl = true}, .text = "fnab"},
             }) {
            SCOPED_TRACE(r.text);
            // Takes the keyboard away from the field, so that the step has to bring it back.
            h.click("away");
            ASSERT_FALSE(active) << "the field kept the keyboard";
            step = r.step;
            h.set_modifiers(r.held);
            // The key goes down in the same frame as the request and stays down through it, so a
            // field that also answered the chord itself would step twice.
            if (!r.key.empty()) h.key(r.key, true, r.held);
            h.frame();
            EXPECT_TRUE(active) << "the field took the keyboard";
            if (!r.key.empty()) h.key(r.key, false, r.held);
            h.frame();
            EXPECT_EQ(source, r.text);
            h.set_modifiers({});
            h.frames(2);
            // Two more frames with nothing held would bring out a step that was still waiting.
            EXPECT_EQ(source, r.text) << "a second step";
        }
        // Its text put back from outside, the history no longer fits it.
        h.click("away");
        source = "other text";
        step = CodeStep::undo;
        // The undo is asked for in the frame that first sees the new text; stepping the old
        // history would bring back some form of "fnab".
        h.frames(3);
        EXPECT_EQ(source, "other text");

        // Nor does the field's own undo key, once the user clicks back in.
        h.type("!");
        h.frame();
        // The refused undo still gave the field the keyboard, with the caret at the front, so the
        // letter lands there.
        ASSERT_EQ(source, "!other text");
        h.click("away");
        // Written while another widget has the keyboard, so the field meets the new text only when
        // it is clicked again.
        source = "saved text";
        h.click("source");
        h.set_modifiers({.ctrl = true});
        h.key("Z", true, {.ctrl = true});
        h.frame();
        h.key("Z", false, {.ctrl = true});
        h.set_modifiers({});
        h.frames(2);
        EXPECT_EQ(source, "saved text") << "the undo stepped a history of another text";
    }
}

// In a field that holds the keyboard, Ctrl+Shift+Z redoes as Ctrl+Y does.
TEST(UiCodeEdit, BothRedoChordsRedoInTheField) {
    for (const bool shift_z : {false, true}) {
        SCOPED_TRACE(shift_z ? "Ctrl+Shift+Z" : "Ctrl+Y");
        std::string source = "fn";
        UiHarness h([&](Ui& ui) {
            ui.window("editor", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, [&](Ui& ui) {
                ui.code_edit("source", source, {500, 200});
                ui.mark("source");
            });
        });
        h.frame();
        h.click("source");
        for (const std::string_view letter : {"a", "b"}) {
            h.type(letter);
            h.frame();
        }
        ASSERT_EQ(source, "fnab");
        const Modifiers ctrl{.ctrl = true};
        // The modifiers are set on the harness and passed with the key as well, and cleared before
        // the last frame so that they do not stay held.
        h.set_modifiers(ctrl);
        h.tap_key("Z", ctrl);
        ASSERT_EQ(source, "fna");
        const Modifiers redo = shift_z ? Modifiers{.shift = true, .ctrl = true} : ctrl;
        h.set_modifiers(redo);
        h.tap_key(shift_z ? "Z" : "Y", redo);
        h.set_modifiers({});
        h.frame();
        EXPECT_EQ(source, "fnab");
    }
}

// So do the one-line fields, plain and masked.
TEST(UiTextEdit, BothRedoChordsRedoInOneLineFields) {
    for (const bool masked : {false, true}) {
        for (const bool shift_z : {false, true}) {
            SCOPED_TRACE(masked ? "masked" : "plain");
            SCOPED_TRACE(shift_z ? "Ctrl+Shift+Z" : "Ctrl+Y");
            std::string text = "fn";
            UiHarness h([&](Ui& ui) {
                ui.window("editor", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, [&](Ui& ui) {
                    if (masked) {
                        ui.masked_edit("field", text, 300);
                    } else {
                        ui.text_edit("field", text, 300);
                    }
                    ui.mark("field");
                });
            });
            h.frame();
            h.click("field");
            // The click selected the text; End puts the caret after it.
            h.tap_key("End");
            for (const std::string_view letter : {"a", "b"}) {
                h.type(letter);
                h.frame();
            }
            ASSERT_EQ(text, "fnab");
            const Modifiers ctrl{.ctrl = true};
            h.set_modifiers(ctrl);
            h.tap_key("Z", ctrl);
            ASSERT_EQ(text, "fna");
            const Modifiers redo = shift_z ? Modifiers{.shift = true, .ctrl = true} : ctrl;
            h.set_modifiers(redo);
            h.tap_key(shift_z ? "Z" : "Y", redo);
            h.set_modifiers({});
            h.frame();
            EXPECT_EQ(text, "fnab");
        }
    }
}

// Without a request the shape follows the widget under the pointer; a call to show_pointer() in
// the frame overrides it.
TEST(UiPointer, TheFrameAsksForTheShapeOfWhatThePointerIsOver) {
    std::optional<PointerShape> asked;
    std::string text = "name";
    UiHarness h([&](Ui& ui) {
        ui.window("shapes", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, [&](Ui& ui) {
            ui.text_edit("field", text, 200);
            ui.mark("field");
            ui.hyperlink("a link");
            ui.mark("link");
            ui.button("plain");
            ui.mark("plain");
            // Comes after the widgets, so the request has the last word on the frame's shape.
            if (asked) ui.show_pointer(*asked);
        });
    });
    h.frame();
    const struct {
        std::string_view over;
        std::optional<PointerShape> asked;
        PointerShape shown;
    } cases[] = {
        {"plain", std::nullopt, PointerShape::arrow},
        {"field", std::nullopt, PointerShape::text},
        {"link", std::nullopt, PointerShape::hand},
        {"plain", PointerShape::resize_horizontal, PointerShape::resize_horizontal},
    };
    for (const auto& c : cases) {
        asked = c.asked;
        // The rectangles come from an earlier frame, the first from the one run before the loop.
        h.move_to(h.rect_of(c.over).center());
        h.frames(2);
        EXPECT_EQ(h.context().pointer_shape(), c.shown) << c.over;
    }
}

// The same words are laid out twice, inside a 120 wide scope and after it, so the narrower text
// must be the taller one, and the width measured afterwards must be the window's again.
TEST(UiMaxWidth, TextWrapsAtTheNarrowerEdgeAndTheAreaComesBack) {
    const std::string words = "a few words that need more than one line at this width";
    Rect narrow{}, after{};
    float inside = 0, outside = 0;
    UiHarness h([&](Ui& ui) {
        ui.window("text", {.position = Vec2{0, 0}, .size = Vec2{600, 400}}, [&](Ui& ui) {
            ui.with_max_width(120, [&](Ui& ui) {
                inside = ui.available().x;
                narrow = ui.text(std::vector<TextRun>{{words}}).rect;
            });
            outside = ui.available().x;
            after = ui.text(std::vector<TextRun>{{words}}).rect;
        });
    });
    h.frames(2);
    EXPECT_FLOAT_EQ(inside, 120);
    // Half a unit is allowed over the limit for rounding in the text's layout.
    EXPECT_LE(narrow.width(), 120.5f);
    EXPECT_GT(narrow.height(), after.height()) << "wrapped onto more lines";
    EXPECT_GT(outside, 500) << "the window's width after the scope";
}

TEST(UiZoom, TextPaddingAndSpacingScaleTogether) {
    std::array<Rect, 2> first{}, second{};
    UiHarness h([&](Ui& ui) {
        ui.window("canvas", {.position = Vec2{0, 0}, .size = Vec2{800, 600}}, [&](Ui& ui) {
            for (std::size_t i = 0; i < 2; ++i) {
                // The first pass draws at zoom 1 and the second at zoom 2. Each draws two buttons,
                // so that the gap between them can be compared as well as their size.
                ui.with_window_zoom(i == 0 ? 1.0f : 2.0f, [&](Ui& ui) {
                    first[i] = ui.button("Node").rect;
                    second[i] = ui.button("Node").rect;
                });
            }
        });
    });
    h.frames(3);
    EXPECT_NEAR(first[1].width(), first[0].width() * 2, 2.0f) << "text and padding";
    EXPECT_NEAR(first[1].height(), first[0].height() * 2, 2.0f);
    // The gap runs from the lower edge of the first button to the upper edge of the second; at
    // zoom 2 it must be twice as wide.
    EXPECT_NEAR(second[1].min.y - first[1].max.y, (second[0].min.y - first[0].max.y) * 2, 0.5f)
        << "the spacing between items";
}

}  // namespace
// Calls the conversion directly, with no frame. Unlike typed text in a number field, where "nan"
// and "inf" store nothing, a value converted here must give some integer: not a number gives 0 and
// infinity the highest value.
TEST(UiNumber, IntegersFromValuesTowardZeroSaturatingAndNotANumberAsZero) {
    using zuv_ui::Rounding;
    struct Case {
        double typed;
        std::int32_t stored;
    };
    // -2147483647 - 1 spells the lowest 32-bit value, because 2147483648 on its own does not fit
    // an int.
    for (const Case c :
         {Case{3.9, 3}, Case{-3.9, -3}, Case{1e12, 2147483647}, Case{-1e12, -2147483647 - 1},
          Case{std::numeric_limits<double>::quiet_NaN(), 0},
          Case{std::numeric_limits<double>::infinity(), 2147483647}}) {
        EXPECT_EQ(zuv_ui::integer_from<std::int32_t>(c.typed, Rounding::toward_zero), c.stored)
            << c.typed;
    }
    // 1e300 is far above what 64 bits hold, so the wider type has to saturate as well.
    EXPECT_EQ(zuv_ui::integer_from<std::int64_t>(1e300, Rounding::toward_zero),
              std::numeric_limits<std::int64_t>::max());
    // The same 2.5 would give 2 toward zero, so this tells the two rules apart.
    EXPECT_EQ(zuv_ui::integer_from<std::int32_t>(2.5, Rounding::nearest), 3)
        << "nearest stays the default other fields use";
}

}  // namespace zuv_ui
