/*
 * Draws shapes and coloured code fields in a UiHarness window and checks the geometry of the frame
 * painted last. A test hands the harness a draw callback; h.frame() runs it, and painted() then
 * picks the vertices of one colour out of h.painter().last. What a test measures therefore needs a
 * colour that nothing else in its window has. Rects and styles are shared with the callback by
 * reference or through the context, so they are read or set between frames.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "ui_harness.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {
namespace {

using testing::UiHarness;

// The vertices of one colour in the last frame, with the clip of their
// command.
struct Painted {
    // Holds one point per index, not per distinct vertex, so a corner shared by two triangles
    // appears twice and a glyph's quad counts as 6.
    std::vector<Vec2> points;
    // Holds one clip per command with at least one vertex of the colour, in the order min x, min
    // y, max x, max y.
    std::vector<std::array<float, 4>> clips;
};
// A vertex counts only when all four channels match, so one of the same red with a lower alpha is
// left out.
Painted painted(const DrawData& data, Color32 colour) {
    Painted out;
    const std::array<std::uint8_t, 4> c{colour.r, colour.g, colour.b, colour.a};
    for (const DrawList& list : data.lists) {
        for (const DrawCommand& cmd : list.commands) {
            bool any = false;
            for (std::uint32_t i = cmd.first_index; i < cmd.first_index + cmd.index_count; ++i) {
                // Indices count from the command's vertex_offset: index 5 under an offset of 1000
                // reads vertex 1005.
                const zuv_xui::UiVertex& v = list.vertices[list.indices[i] + cmd.vertex_offset];
                if (v.color != c) continue;
                out.points.push_back({v.position[0], v.position[1]});
                any = true;
            }
            if (any) out.clips.push_back(cmd.clip);
        }
    }
    return out;
}

// An empty list gives 0, which reads like a shape shrunk to the point itself, so the caller checks
// for points first.
float farthest(const std::vector<Vec2>& points, Vec2 from) {
    float d = 0;
    for (Vec2 p : points) d = std::max(d, std::hypot(p.x - from.x, p.y - from.y));
    return d;
}

constexpr Color32 kRed = rgb(250, 10, 10);
constexpr Color32 kGreen = rgb(10, 250, 10);
constexpr Color32 kBlue = rgb(10, 10, 250);

// Each shape drawn alone in its colour: where its vertices lie.
TEST(UiShapes, EachShapeLiesWhereItWasPlaced) {
    const Vec2 c{200, 200};
    struct Case {
        const char* shape;
        std::function<void(Ui&)> draw;
        float reach_min;  // the farthest vertex from the centre
        float reach_max;
    };
    // The farthest corners, (150, 150) and (250, 250), lie hypot(50, 50) = 70.7 from the centre,
    // hence the range 70 to 73.
    const std::vector<Vec2> zigzag{{150, 150}, {250, 180}, {150, 220}, {250, 250}};
    const std::vector<Vec2> diamond{{200, 150}, {250, 200}, {200, 250}, {150, 200}};
    // The ranges leave room for stroke width and for curves drawn as straight pieces: the outline
    // of radius 40 and width 2 may reach 42.5, and the filled circle may fall short at 39.4.
    const Case cases[] = {
        {"outlined circle", [&](Ui& ui) { ui.circle(c, 40, kRed, 2); }, 40, 42.5f},
        {"filled circle", [&](Ui& ui) { ui.fill_circle(c, 40, kRed); }, 39.4f, 41.5f},
        {"polyline", [&](Ui& ui) { ui.polyline(zigzag, kRed, 1); }, 70, 73},
        {"filled polygon", [&](Ui& ui) { ui.fill_polygon(diamond, kRed); }, 48.5f, 51.5f},
        {"cubic",
         [&](Ui& ui) {
             // The curve passes through the centre at t = 0.5, so its farthest points are its two
             // ends, 50 away.
             ui.cubic({150, 200}, {150, 150}, {250, 250}, {250, 200}, kRed, 1);
         },
         49.5f, 52},
        {"filled cubic",
         // Its top lies 60 above the centre, where the curve is at t = 0.5.
         [&](Ui& ui) {
             // At t = 0.5 the height is (200 + 3 * 120 + 3 * 120 + 200) / 8 = 140, against the
             // centre's 200.
             ui.fill_cubic({150, 200}, {150, 120}, {250, 120}, {250, 200}, kRed);
         },
         59, 61},
    };
    for (const Case& k : cases) {
        // A new harness per case keeps the other shapes, which are red too, out of the measured
        // frame.
        UiHarness h([&](Ui& ui) {
            ui.window("canvas", {.position = Vec2{0, 0}, .size = Vec2{400, 400}}, k.draw);
        });
        h.frame();
        const Painted p = painted(h.painter().last, kRed);
        ASSERT_FALSE(p.points.empty()) << k.shape;
        const float reach = farthest(p.points, c);
        EXPECT_GE(reach, k.reach_min) << k.shape;
        EXPECT_LE(reach, k.reach_max) << k.shape;
    }
}

// y grows downwards, so the filled area runs from y = 140 at the curve's top to the chord at y =
// 200. The limit of 201 leaves one unit for the edge.
TEST(UiShapes, AFilledCubicStaysOnItsSideOfTheChord) {
    UiHarness h([&](Ui& ui) {
        ui.window("canvas", {.position = Vec2{0, 0}, .size = Vec2{400, 400}}, [&](Ui& ui) {
            ui.fill_cubic({150, 200}, {150, 120}, {250, 120}, {250, 200}, kRed);
        });
    });
    h.frame();
    for (Vec2 p : painted(h.painter().last, kRed).points) {
        EXPECT_LE(p.y, 201.0f) << "below the chord at " << p.x;
    }
}

TEST(UiShapes, AClipScopeNarrowsTheClipOfWhatIsDrawnInside) {
    UiHarness h([&](Ui& ui) {
        ui.window("canvas", {.position = Vec2{0, 0}, .size = Vec2{400, 400}}, [&](Ui& ui) {
            ui.fill_circle({100, 100}, 10, kGreen);
            ui.with_clip(Rect{{50, 60}, {150, 160}}, [&](Ui& ui) {
                // The circle spans 20 to 180 on both axes and so crosses all four sides of the
                // clip. The clip is checked on the command; the vertices are not cut.
                ui.fill_circle({100, 100}, 80, kRed);
                // Clips nest: the inner one is cut by the outer.
                ui.with_clip(Rect{{120, 0}, {300, 300}}, [&](Ui& ui) {
                    ui.fill_circle({100, 100}, 80, kBlue);
                });
            });
        });
    });
    h.frame();
    const Painted red = painted(h.painter().last, kRed);
    ASSERT_FALSE(red.clips.empty());
    for (const auto& clip : red.clips) EXPECT_EQ(clip, (std::array<float, 4>{50, 60, 150, 160}));
    const Painted blue = painted(h.painter().last, kBlue);
    ASSERT_FALSE(blue.clips.empty());
    // The intersection takes the larger minimum and the smaller maximum: x from max(50, 120) = 120
    // to min(150, 300) = 150, y from max(60, 0) = 60 to min(160, 300) = 160.
    for (const auto& clip : blue.clips) EXPECT_EQ(clip, (std::array<float, 4>{120, 60, 150, 160}));
    const Painted green = painted(h.painter().last, kGreen);
    ASSERT_FALSE(green.clips.empty());
    EXPECT_GT(green.clips[0][2], 150.0f) << "outside the scope the window's clip holds";
}

// The coloured code field paints each run itself over a transparent field:
// the second line's glyphs are the first line's, one line lower; the caret
// is drawn in the text colour where the cursor stands; and moving the
// cursor past the scroll area's bottom scrolls the area.
TEST(UiCodeEdit, ColouredRunsAndTheCaretPaintOverTheField) {
    std::string source = "ab\nab";
    std::string long_source;
    for (int i = 0; i < 200; ++i) long_source += "line\n";
    // Runs are half-open byte ranges. In "ab\nab" the range 0 to 2 is the first line and 3 to 5
    // the second; byte 2 is the newline, which no run covers.
    const CodeColouring colouring = [](std::string_view text) {
        return std::vector<CodeColour>{{0, 2, kRed}, {3, text.size(), kBlue}};
    };
    const CodeColouring green = [](std::string_view text) {
        return std::vector<CodeColour>{{0, text.size(), kGreen}};
    };
    Rect field{}, long_field{};
    UiHarness h([&](Ui& ui) {
        ui.window("editor", {.position = Vec2{0, 0}, .size = Vec2{600, 700}}, [&](Ui& ui) {
            field = ui.code_edit("source", source, {300, 100}, colouring).rect;
            ui.mark("source");
            ui.scroll_area("scroller", 200, true, [&](Ui& ui) {
                long_field = ui.code_edit("long", long_source, {300, 0}, green).rect;
                ui.mark("long");
            });
        });
    });
    // The text colour is made unlike the run colours, because the caret is found by it later.
    Style style = h.context().style();
    style.text = rgb(200, 190, 180);
    h.context().set_style(style);
    h.frames(2);
    const Painted red = painted(h.painter().last, kRed);
    const Painted blue = painted(h.painter().last, kBlue);
    // Two glyphs of two triangles each give 2 * 2 * 3 = 12 indices.
    ASSERT_EQ(red.points.size(), 12u) << "two glyphs, drawn once: the field's own are transparent";
    ASSERT_EQ(blue.points.size(), 12u);
    const float line = h.context().style().fonts.monospace.size;
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(blue.points[i].x, red.points[i].x);
        EXPECT_NEAR(blue.points[i].y - red.points[i].y, line, 1.0f);
    }

    const auto caret_points = [&] { return painted(h.painter().last, style.text).points; };
    EXPECT_TRUE(caret_points().empty()) << "no caret before the field is edited";
    h.click("source");
    h.set_modifiers({.ctrl = true});
    h.tap_key("End");
    h.set_modifiers({});
    h.frame();
    const std::vector<Vec2> caret = caret_points();
    ASSERT_FALSE(caret.empty()) << "the caret is painted while editing";
    // The right edge of the second line's last glyph, where the caret should stand after Ctrl+End.
    float last_glyph = 0;
    for (std::size_t i = 0; i < 12; ++i) last_glyph = std::max(last_glyph, blue.points[i].x);
    for (Vec2 p : caret) {
        EXPECT_GT(p.x, last_glyph - 1) << "after the last character";
        EXPECT_LE(p.x, last_glyph + line / 2);
        EXPECT_GT(p.y, field.min.y + line) << "on the second line";
    }

    // Saved before the click, because each later frame rewrites long_field.
    const float top = long_field.min.y;
    h.click_at({long_field.min.x + 20, top + 20});
    h.set_modifiers({.ctrl = true});
    h.tap_key("End");
    h.set_modifiers({});
    h.frames(2);
    EXPECT_LT(long_field.min.y, top - 500) << "the area scrolled down to the caret";
}

// A long coloured field in a scroll area colours and paints only the
// lines in view: the colouring is handed whole lines from the first one
// in view, its runs counted from there, and a run on the last line is
// painted once the area has scrolled down to it.
TEST(UiCodeEdit, OnlyTheLinesInViewAreColouredAndPainted) {
    constexpr int kLines = 3000;
    std::string source;
    for (int i = 0; i < kLines; ++i) source += "line" + std::to_string(i) + "\n";
    source += "last";
    std::string_view handed;
    const CodeColouring colouring = [&](std::string_view text) {
        handed = text;
        std::vector<CodeColour> runs;
        // The offset is relative to the piece handed in, not to the whole source, and a piece
        // without the last line gets no run.
        if (const std::size_t at = text.find("last"); at != std::string_view::npos)
            runs.push_back({at, at + 4, kRed});
        return runs;
    };
    Rect field{}, area{};
    UiHarness h([&](Ui& ui) {
        ui.window("editor", {.position = Vec2{0, 0}, .size = Vec2{600, 500}}, [&](Ui& ui) {
            ui.scroll_area("scroller", 300, true, [&](Ui& ui) {
                field = ui.code_edit("long", source, {300, 0}, colouring).rect;
            });
            // Has to follow the scroll area directly, since last_rect() speaks of the item placed
            // last.
            area = ui.last_rect();
        });
    });
    h.frames(2);
    const float line = h.context().style().fonts.monospace.size;
    // The source has 60 + 630 + 7200 + 18000 + 4 = 25894 bytes, so the limit is 517.
    EXPECT_LT(handed.size(), source.size() / 50) << "a view's worth of lines, not the text";
    EXPECT_TRUE(handed.starts_with("line0\n"));
    EXPECT_TRUE(painted(h.painter().last, kRed).points.empty()) << "the last line is out of view";

    h.click_at({field.min.x + 20, field.min.y + 20});
    h.set_modifiers({.ctrl = true});
    h.tap_key("End");
    h.set_modifiers({});
    h.frames(3);
    ASSERT_TRUE(handed.ends_with("last"));
    // The piece was just shown to end where the source ends, so the difference in size is the
    // offset at which it starts.
    const std::size_t from = source.size() - handed.size();
    EXPECT_EQ(source[from - 1], '\n') << "the lines handed start at a line's start";
    const Painted red = painted(h.painter().last, kRed);
    ASSERT_EQ(red.points.size(), 24u) << "the four glyphs of \"last\", drawn once";
    // "last" has 3000 lines above it. field.min.y is read after scrolling and so lies far above
    // the area.
    const float expected_top = field.min.y + static_cast<float>(kLines) * line;
    for (Vec2 p : red.points) {
        EXPECT_GE(p.y, expected_top - 1) << "on the last line";
        EXPECT_LE(p.y, expected_top + 2 * line);
        EXPECT_LE(p.y, area.max.y + 1) << "inside the area's view";
    }
}

}  // namespace
}  // namespace zuv_ui
