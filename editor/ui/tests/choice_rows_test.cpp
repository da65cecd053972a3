#include "zuv_editor_ui/choice_rows.hpp"

#include <gtest/gtest.h>

#include <string>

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
            ui.group([&](Ui& ui) { changed = FogInspector::style_row(ui, kind) || changed; });
            ui.mark("row");
        });
    });
    h.frame();
    // The row: the 72-point caption, then the five names left to right.
    const zuv_ui::Rect row = h.rect_of("row");
    EXPECT_GE(row.height(), 20.0f);
    h.click_at({row.max.x - 20, row.center().y});
    EXPECT_EQ(kind, zuv_gamesys::fog::FogKind::Radiance);
    EXPECT_EQ(static_cast<int>(kind), 4);
    EXPECT_TRUE(changed);

    changed = false;
    h.click_at({row.max.x - 20, row.center().y});
    EXPECT_FALSE(changed) << "the current style again changes nothing";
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
