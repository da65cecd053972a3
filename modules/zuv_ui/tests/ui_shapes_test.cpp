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
    std::vector<Vec2> points;
    std::vector<std::array<float, 4>> clips;
};
Painted painted(const DrawData& data, Color32 colour) {
    Painted out;
    const std::array<std::uint8_t, 4> c{colour.r, colour.g, colour.b, colour.a};
    for (const DrawList& list : data.lists) {
        for (const DrawCommand& cmd : list.commands) {
            bool any = false;
            for (std::uint32_t i = cmd.first_index; i < cmd.first_index + cmd.index_count; ++i) {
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
    const std::vector<Vec2> zigzag{{150, 150}, {250, 180}, {150, 220}, {250, 250}};
    const std::vector<Vec2> diamond{{200, 150}, {250, 200}, {200, 250}, {150, 200}};
    const Case cases[] = {
        {"outlined circle", [&](Ui& ui) { ui.circle(c, 40, kRed, 2); }, 40, 42.5f},
        {"filled circle", [&](Ui& ui) { ui.fill_circle(c, 40, kRed); }, 39.4f, 41.5f},
        {"polyline", [&](Ui& ui) { ui.polyline(zigzag, kRed, 1); }, 70, 73},
        {"filled polygon", [&](Ui& ui) { ui.fill_polygon(diamond, kRed); }, 48.5f, 51.5f},
        {"cubic",
         [&](Ui& ui) {
             ui.cubic({150, 200}, {150, 150}, {250, 250}, {250, 200}, kRed, 1);
         },
         49.5f, 52},
        {"filled cubic",
         // Its top lies 60 above the centre, where the curve is at t = 0.5.
         [&](Ui& ui) {
             ui.fill_cubic({150, 200}, {150, 120}, {250, 120}, {250, 200}, kRed);
         },
         59, 61},
    };
    for (const Case& k : cases) {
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
    for (const auto& clip : blue.clips) EXPECT_EQ(clip, (std::array<float, 4>{120, 60, 150, 160}));
    const Painted green = painted(h.painter().last, kGreen);
    ASSERT_FALSE(green.clips.empty());
    EXPECT_GT(green.clips[0][2], 150.0f) << "outside the scope the window's clip holds";
}

}  // namespace
}  // namespace zuv_ui
