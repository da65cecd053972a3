/*
 * Draws the choice widgets into a harness window, clicks them by mark or by point, and checks both
 * the stored value and the reported change. The change flag gathers what a widget returns over the
 * frames drawn, so it is cleared before a click that is judged by itself. The inspector's lists
 * share a fixture that redraws whichever list the test handed it; the other tests build a harness
 * of their own.
 */
#include "zuv_editor_ui/choice_rows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui_harness.hpp"

namespace zuv_editor {
namespace {

using zuv_ui::Ui;
using zuv_ui::Vec2;
using zuv_ui::testing::UiHarness;

Ui::WindowOptions panel() {
    return {.position = Vec2{0, 0}, .size = Vec2{700, 400}};
}

TEST(FogStyleRow, AClickedStyleIsStoredAsItsKind) {
    auto kind = zuv_gamesys::fog::FogKind::Mist;
    bool changed = false;
    UiHarness h([&](Ui& ui) {
        ui.window("inspector", panel(), [&](Ui& ui) {
            // The widget call stands left of `||`: the other way round, a flag already true would
            // skip drawing the row.
            ui.group([&](Ui& ui) { changed = FogInspector::style_row(ui, kind) || changed; });
            ui.mark("row");
        });
    });
    h.frame();
    // The row: the 72-point caption, then the five names left to right.
    const zuv_ui::Rect row = h.rect_of("row");
    EXPECT_GE(row.height(), 20.0f);
    // A point 20 inside the right edge falls on the last of the five names, whose value is 4.
    h.click_at({row.max.x - 20, row.center().y});
    EXPECT_EQ(kind, zuv_gamesys::fog::FogKind::Radiance);
    // Checks the number besides the name, so moving the enumerator to another place fails here.
    EXPECT_EQ(static_cast<int>(kind), 4);
    EXPECT_TRUE(changed);

    changed = false;
    h.click_at({row.max.x - 20, row.center().y});
    EXPECT_FALSE(changed) << "the current style again changes nothing";
    // 30 points in is still within the 72-point caption.
    h.click_at({row.min.x + 30, row.center().y});
    EXPECT_EQ(kind, zuv_gamesys::fog::FogKind::Radiance) << "the caption is no value";
}

TEST(SearchKindChoice, OnlyAnotherKindIsAChange) {
    struct Case {
        std::uint8_t start;
        const char* clicked;
        std::uint8_t stored;
        bool changed;
    };
    // The third case clicks the kind already set, so the value stays 3 and no change is reported.
    const Case cases[] = {
        {0, "Components", 6, true},
        {6, "All", 0, true},
        {3, "Scenes", 3, false},
        {0, "Circuits", 5, true},
    };
    for (const Case& c : cases) {
        std::uint8_t kind = c.start;
        bool changed = false;
        UiHarness h([&](Ui& ui) {
            ui.window("search", panel(), [&](Ui& ui) {
                changed = SearchKindChoice::show(ui, kind).changed || changed;
            });
        });
        h.frame();
        h.click(std::string("search_kind ") + c.clicked);
        EXPECT_EQ(kind, c.stored) << c.clicked;
        EXPECT_EQ(changed, c.changed) << c.clicked;
    }
}

}  // namespace
}  // namespace zuv_editor

namespace zuv_editor {
namespace {

// The inspector's drop-down lists, drawn straight into a window.
class InspectorLists : public ::testing::Test {
  protected:
    // The frame lays the list out, so its marks exist before the first click. The lists capture
    // the test's locals by reference, so frames may run only while the test body does.
    void show(const std::function<bool(Ui&)>& list) {
        draw = list;
        h.frame();
    }
    void choose(std::string_view mark) {
        // Cleared here, so the flag tells of this click alone.
        changed = false;
        h.click(mark);
    }
    std::function<bool(Ui&)> draw;
    bool changed = false;
    // Declared after `draw` and `changed`, which its callback reads, so both are built first. The
    // test of `draw` covers a frame drawn before a list is set.
    UiHarness h{[this](Ui& ui) {
        ui.window("inspector", {.position = Vec2{0, 0}, .size = Vec2{700, 600}}, [&](Ui& ui) {
            if (draw && draw(ui)) changed = true;
        });
    }};
};

TEST_F(InspectorLists, FalloffListsNaturalFirstForTheInverseRolloff) {
    using zuv_gamesys::audio::Rolloff;
    auto rolloff = Rolloff::Linear;
    show([&](Ui& ui) { return FalloffChoice::show(ui, rolloff); });
    // A smaller y is higher up, so Natural stands above Linear.
    EXPECT_LT(h.rect_of("choice falloff Natural").min.y, h.rect_of("choice falloff Linear").min.y);
    choose("choice falloff Natural");
    EXPECT_EQ(rolloff, Rolloff::Inverse);
    EXPECT_TRUE(changed);
    choose("choice falloff Natural");
    EXPECT_FALSE(changed) << "the current entry changes nothing";
}

TEST_F(InspectorLists, SoundClipsByNameOrTheDropHint) {
    std::string clip;
    std::vector<std::string> sounds;
    show([&](Ui& ui) { return SoundClipChoice::show(ui, clip, sounds); });
    EXPECT_FALSE(h.has_mark("choice audio_clip jump.wav"));
    // The list holds a reference to this vector; one more frame is needed before the new entries
    // have marks to click.
    sounds = {"sfx/jump.wav", "coin.ogg"};
    h.frame();
    choose("choice audio_clip jump.wav");
    // The mark carries the bare file name, while the stored clip keeps its folder.
    EXPECT_EQ(clip, "sfx/jump.wav");
    choose("choice audio_clip coin.ogg");
    EXPECT_EQ(clip, "coin.ogg");
}

TEST_F(InspectorLists, AColliderShapeChoiceAlwaysWritesItsSizes) {
    using Shape = zuv_gamesys::physics::ColliderShape;
    // Sizes unlike the expected 2.0 and 0.5, so that writing them again over the same kind can be
    // seen.
    Shape shape{Shape::Capsule{5.0f, 1.0f}};
    show([&](Ui& ui) { return ColliderShapeChoice::show(ui, shape); });
    choose("choice collider_shape Capsule");
    EXPECT_EQ(shape, (Shape{Shape::Capsule{2.0f, 0.5f}})) << "the current kind is reset";
    EXPECT_TRUE(changed);
    choose("choice collider_shape Cylinder");
    EXPECT_EQ(shape, (Shape{Shape::Cylinder{1.0f, 0.5f}}));
    choose("choice collider_shape Box");
    EXPECT_EQ(shape, (Shape{Shape::Box{{1, 1, 1}}}));
}

TEST_F(InspectorLists, AnotherTerrainResolutionResamplesOnce) {
    zuv_gamesys::terrain::Terrain terrain;
    terrain.heights[0] = 3.0f;
    show([&](Ui& ui) { return zuv_editor::TerrainSizeRow::show(ui, terrain); });
    EXPECT_EQ(terrain_resolution_text(65), "65 × 65");
    // The entries can be clicked only once the list is open, so a click and a frame come before
    // each choice.
    h.click("combo terrain_resolution");
    h.frame();
    choose("choice terrain_resolution 129 × 129");
    EXPECT_FALSE(changed);
    EXPECT_EQ(terrain.resolution, 129u);
    h.frame();
    h.click("combo terrain_resolution");
    h.frame();
    choose("choice terrain_resolution 65 × 65");
    EXPECT_TRUE(changed);
    EXPECT_EQ(terrain.resolution, 65u);
    // One height per grid point: 65 * 65 = 4225.
    EXPECT_EQ(terrain.heights.size(), 65u * 65u);
}

}  // namespace
}  // namespace zuv_editor
