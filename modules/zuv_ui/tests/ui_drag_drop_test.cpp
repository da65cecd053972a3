/*
 * Checks typed drag and drop from the pointer's press to the value a target receives. Board draws
 * one source and two targets and records what they report; the tests move the pointer through
 * UiHarness and read those records afterwards. A payload must arrive complete, only at a target of
 * its own type, and only if the pointer is still there at the release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ui_harness.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {
namespace {

using testing::UiHarness;

// Source and target share one of these constants, which ties the payload's name to the C++ type
// that a drop returns.
constexpr PayloadType<std::string> kAsset{"asset"};
constexpr PayloadType<std::uint64_t> kObject{"object"};

// A source row and two targets: one of the asset type, one of the object
// type. The source carries `carried` as an asset.
struct Board {
    std::string carried = "sprites/hero.png";
    bool dragging = false;
    bool asset_hovered = false;
    std::optional<std::string> asset_dropped;
    std::optional<std::uint64_t> object_dropped;
    // Every byte differs, so a payload cut to 32 bits or copied in the wrong order would not
    // compare equal.
    std::uint64_t object_id = 0x1234'5678'9abc'def0;
    bool drag_object = false;

    // The order of calls matters: mark, drag_source and drop_target each refer to the widget drawn
    // just before them.
    void draw(Ui& ui) {
        ui.window("board", {.position = Vec2{0, 0}, .size = Vec2{800, 600}}, [&](Ui& ui) {
            ui.selectable("hero.png", false);
            ui.mark("source");
            if (drag_object) {
                dragging = ui.drag_source(kObject, object_id);
            } else {
                dragging = ui.drag_source(kAsset, carried, [](Ui& ui) { ui.label("hero.png"); });
            }
            ui.space(60);
            ui.button("Sprite field");
            ui.mark("asset_target");
            const Drop<std::string> asset = ui.drop_target(kAsset);
            // Hovering and dropping are reported for the frame they happen in, while the tests
            // look some frames later, so both are latched here.
            asset_hovered = asset_hovered || asset.hovered;
            if (asset.dropped) asset_dropped = asset.dropped;
            ui.space(60);
            ui.button("Parent field");
            ui.mark("object_target");
            if (auto object = ui.drop_target(kObject).dropped) object_dropped = object;
        });
    }
};

TEST(UiDragDrop, APayloadReachesOnlyATargetOfItsType) {
    Board board;
    UiHarness h([&](Ui& ui) { board.draw(ui); });
    h.frame();
    const Vec2 from = h.rect_of("source").center();
    h.drag(from, h.rect_of("asset_target").center(), 6);
    h.frame();
    EXPECT_TRUE(board.asset_hovered) << "the target saw it coming before the release";
    EXPECT_EQ(board.asset_dropped, "sprites/hero.png");
    EXPECT_FALSE(board.object_dropped);
    EXPECT_FALSE(board.dragging) << "the drag ended with the release";

    // The latched value of the first drag would otherwise still be there and fail the check below.
    board.asset_dropped.reset();
    h.drag(from, h.rect_of("object_target").center(), 6);
    h.frame();
    EXPECT_FALSE(board.asset_dropped);
    EXPECT_FALSE(board.object_dropped) << "an asset is no object";
}

TEST(UiDragDrop, AValuePayloadArrivesWhole) {
    Board board;
    board.drag_object = true;
    UiHarness h([&](Ui& ui) { board.draw(ui); });
    h.frame();
    h.drag(h.rect_of("source").center(), h.rect_of("object_target").center(), 6);
    h.frame();
    EXPECT_EQ(board.object_dropped, board.object_id);
    EXPECT_FALSE(board.asset_dropped);
}

TEST(UiDragDrop, AReleaseAwayFromEveryTargetDropsNothing) {
    Board board;
    UiHarness h([&](Ui& ui) { board.draw(ui); });
    h.frame();
    const Vec2 from = h.rect_of("source").center();
    // Steered by hand because drag() releases where it arrives, and this path has to visit the
    // target and leave it again with the button held.
    h.move_to(from);
    h.frame();
    h.press();
    h.frame();
    h.move_to(h.rect_of("asset_target").center());
    h.frames(2);
    EXPECT_TRUE(board.dragging);
    // Still inside the 800 by 600 window, but away from both targets.
    h.move_to({700, 500});
    h.frames(2);
    h.release();
    h.frames(2);
    // Proves that the pointer did reach the target, so the missing drop comes from leaving it and
    // not from a drag that never got there.
    EXPECT_TRUE(board.asset_hovered);
    EXPECT_FALSE(board.asset_dropped) << "it left the target before the release";
}

}  // namespace
}  // namespace zuv_ui
