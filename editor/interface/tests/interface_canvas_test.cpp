// The canvas: selecting, moving and resizing with the pointer, embedded
// interfaces, sprites read again when their files change, Live Preview's
// event classes, and the play overlay over the game.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "interface_fixture.hpp"
#include "zuv_editor_interface/interface_canvas.hpp"

namespace zuv_editor {
namespace {

using InterfaceCanvasTest = testing::InterfaceTest;

// A panel at (5, 0), 200 x 100, with a button inside its 18-point padding.
constexpr std::string_view kPanel = R"(<interface>
  <panel id="box" x="5" y="0" width="200" height="100">
    <button id="go" text="Go"/>
  </panel>
</interface>
)";

// Follows one drag frame by frame: the attribute changes while the button is down, but the undo
// step appears at the release.
TEST_F(InterfaceCanvasTest, DraggingMovesTheElementAsOneUndoStep) {
    open(kPanel);
    // Inside the panel, below its button's 40-point slot.
    const zuv_ui::Vec2 start = on_canvas(50, 80);
    harness.move_to(start);
    harness.frame();
    harness.press();
    harness.frame();
    // The press itself selects; no release is needed.
    EXPECT_EQ(editor().selection, "root.0");
    for (int step = 1; step <= 4; ++step) {
        harness.move_to({start.x + 2.5f * static_cast<float>(step), start.y});
        harness.frame();
        // The values are checked from 7.5 points of travel on: 12.5 at step 3 and 15.0 at step 4.
        // They count from where the press was, so the travel of the first two steps must not be
        // lost.
        if (step >= 3) {
            EXPECT_EQ(attribute("root.0", "x"), fmt::format("{:.1f}", 5 + 2.5 * step));
        }
    }
    EXPECT_TRUE(editor().undo_stack.empty()) << "no step before the release";
    harness.release();
    harness.frames(2);
    EXPECT_EQ(attribute("root.0", "x"), "15.0");
    // A move writes both coordinates with one decimal, so "0" becomes "0.0" although the pointer
    // never moved vertically.
    EXPECT_EQ(attribute("root.0", "y"), "0.0");
    EXPECT_FALSE(editor().drag);
    ASSERT_EQ(editor().undo_stack.size(), 1u);
    // The step holds the text exactly as it was opened, line breaks and indents included.
    EXPECT_EQ(editor().undo_stack.front(), kPanel);
    EXPECT_NE(editor().source.find("x=\"15.0\""), std::string::npos);
}

TEST_F(InterfaceCanvasTest, ClicksSelectTheTopmostElementAndResizingStopsAtTwelve) {
    open(kPanel);
    // The panel's x of 5, its padding of 18 and 10 more points give (33, 28), a point inside the
    // button.
    harness.click_at(on_canvas(5 + 18 + 10, 18 + 10));
    EXPECT_EQ(editor().selection, "root.0.0") << "the button over its panel";
    harness.click_at(on_canvas(50, 80));
    ASSERT_EQ(editor().selection, "root.0");
    // The handle reaches 4 points past the panel's bottom right corner.
    harness.drag(on_canvas(5 + 200 + 2, 100 + 2), on_canvas(-400, -400));
    // The pointer travels 607 points left and 502 up, which would make the size -407 by -402; both
    // sides stop at 12.
    EXPECT_EQ(attribute("root.0", "width"), "12.0");
    EXPECT_EQ(attribute("root.0", "height"), "12.0");
    // Still "5" and not "5.0": the resize did not write the position at all.
    EXPECT_EQ(attribute("root.0", "x"), "5") << "a resize does not move";
    // The two clicks before the resize selected elements without adding undo steps.
    EXPECT_EQ(editor().undo_stack.size(), 1u);
}

TEST_F(InterfaceCanvasTest, NothingIsEditableInLivePreviewOrFromAnInclude) {
    open(kPanel);
    editor().live_preview = true;
    // The same kind of drag that moves the panel while editing; here it must neither select nor
    // move.
    harness.drag(on_canvas(50, 80), on_canvas(80, 80));
    EXPECT_FALSE(editor().selection);
    EXPECT_EQ(attribute("root.0", "x"), "5");
    EXPECT_TRUE(editor().undo_stack.empty());

    editor().live_preview = false;
    project.folder.write("interfaces/part.xui", R"(<interface><panel id="inner"/></interface>)");
    open(R"(<interface><xui interface="part.xui"/></interface>)");
    harness.click_at(on_canvas(50, 50));
    EXPECT_FALSE(editor().selection) << "root.0.include.0 shows but cannot be selected";
    // No error means that the embedded file was found and read, so the missing selection is not
    // owed to a failed include.
    EXPECT_FALSE(editor().canvas_error);
}

TEST_F(InterfaceCanvasTest, IncludesOfTheDocumentItselfAreReported) {
    // The fixture's document is itself interfaces/menu.xui, so this include leads straight back to
    // it and would never end if it were followed.
    open(R"(<interface><xui interface="menu.xui"/></interface>)");
    ASSERT_TRUE(editor().canvas_error);
    EXPECT_EQ(*editor().canvas_error, "Recursive interface include: interfaces/menu.xui");
    EXPECT_TRUE(harness.has_mark("interface_error"));

    open(R"(<interface><xui interface="none.xui"/></interface>)");
    ASSERT_TRUE(editor().canvas_error);
    // Just the path in front is fixed; the rest is the text of the failed read.
    EXPECT_TRUE(editor().canvas_error->starts_with("interfaces/none.xui: "))
        << *editor().canvas_error;
}

TEST_F(InterfaceCanvasTest, ChainsOfDeepIncludesStopAtOneDocumentsDepth) {
    // Wraps `inner` in `depth` rows: nested(2, "x") is an interface holding a row holding a row
    // holding x. Zero padding keeps the deep levels from using up the room.
    const auto nested = [](int depth, std::string_view inner) {
        std::string text = "<interface>";
        for (int i = 0; i < depth; ++i) text += "<row padding=\"0\">";
        text += inner;
        for (int i = 0; i < depth; ++i) text += "</row>";
        return text + "</interface>";
    };
    // Serves as a probe: its error appears only if the walk gets to the innermost row.
    const std::string missing = R"(<image src="sprites/none.png"/>)";
    // Shallow enough: the missing sprite at the end of the chain is drawn.
    project.folder.write("interfaces/inner.xui", nested(10, missing));
    // 200 rows here and 10 in the included file make 210 in a chain, which is still drawn to its
    // end. The 100 written later make 300, which is not.
    open(nested(200, R"(<xui interface="inner.xui"/>)"));
    ASSERT_TRUE(editor().canvas_error);
    EXPECT_TRUE(editor().canvas_error->starts_with("sprites/none.png: "));
    // Deeper than one document may be: the walk stops before it.
    project.folder.write("interfaces/inner.xui", nested(100, missing));
    // The document is not opened again: embedded interfaces are read every frame, so one frame
    // picks up the deeper file, and the earlier error has to go as well.
    harness.frame();
    EXPECT_FALSE(editor().canvas_error);
}

TEST_F(InterfaceCanvasTest, ASpriteChangedOnDiskIsShownAnew) {
    using namespace std::literals;
    // A binary PPM of a single pixel: a short text header, then three raw bytes for red, green and
    // blue.
    const auto write_pixel = [&](std::string_view rgb) {
        project.folder.write("sprites/dot.ppm", std::string("P6\n1 1\n255\n") + std::string(rgb));
    };
    const auto pixels = [&]() -> std::vector<std::uint8_t> {
        // A texture that has been replaced may still be listed under the same name, so released
        // entries are passed over.
        for (const zuv_ui::UserTexture& t : harness.context().user_textures()) {
            if (t.name == "xui:sprites/dot.ppm" && !t.released) return t.pixels;
        }
        return {};
    };
    open(R"(<interface><image src="sprites/missing.png"/></interface>)");
    ASSERT_TRUE(editor().canvas_error);
    EXPECT_TRUE(editor().canvas_error->starts_with("sprites/missing.png: "));

    // The sv suffix keeps the zero bytes; as a plain C string the colour would end at the first of
    // them.
    write_pixel("\xff\x00\x00"sv);
    open(R"(<interface><image src="sprites/dot.ppm"/></interface>)");
    EXPECT_FALSE(editor().canvas_error);
    EXPECT_EQ(pixels(), (std::vector<std::uint8_t>{255, 0, 0, 255}));

    write_pixel("\x00\x00\xff"sv);
    const auto file = project.folder.path() / "sprites/dot.ppm";
    // Both writes can fall within one tick of the file clock, and the sprite is read again only
    // when its time changes, so the time is moved on by hand.
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    harness.frame();
    EXPECT_EQ(pixels(), (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST_F(InterfaceCanvasTest, LivePreviewAppliesEventClasses) {
    open(R"(<interface>
  <button id="go" x="0" y="0" width="100" height="50" hot-background="#ff0000">
    <logic on="hover"><add-class name="hot"/></logic>
    <logic on="press"><add-class name="down"/></logic>
  </button>
</interface>
)");
    harness.move_to(on_canvas(20, 20));
    harness.frames(2);
    // The pointer already rests on the button here, so hovering alone adds nothing until Live
    // Preview is on.
    EXPECT_TRUE(editor().extra_classes.empty()) << "not while editing";

    editor().live_preview = true;
    harness.frames(2);
    EXPECT_EQ(editor().extra_classes["root.0"], std::vector<std::string>{"hot"});
    harness.click_at(on_canvas(20, 20));
    // Classes are kept in the order they came: "hot" from the hover, not repeated by the click,
    // then "down" from the press logic, then "pressed", which the markup does not name.
    EXPECT_EQ(editor().extra_classes["root.0"],
              (std::vector<std::string>{"hot", "down", "pressed"}));
    harness.move_to(on_canvas(400, 400));
    harness.frames(2);
    EXPECT_EQ(editor().extra_classes["root.0"].size(), 3u) << "classes stay";
    // Preview classes live in extra_classes and must not reach the document's text.
    EXPECT_EQ(editor().source.find("pressed"), std::string::npos);
}

// The ending is added first, then the folder: "menu" becomes "menu.x" and then "scripts/menu.x",
// while "ui/menu.x" has both and stays as it is. An empty name takes the same two steps.
TEST(InterfaceCanvasScripts, ButtonScriptPaths) {
    EXPECT_EQ(button_script_path("menu"), "scripts/menu.x");
    EXPECT_EQ(button_script_path("menu.x"), "scripts/menu.x");
    EXPECT_EQ(button_script_path("ui/menu.x"), "ui/menu.x");
    EXPECT_EQ(button_script_path(""), "scripts/.x");
}

// The game's copy of the document drawn over the view in play runs into
// the same missing sprite, yet the canvas's line keeps what it showed:
// that line is about the document, not about what the game drew.
TEST_F(InterfaceCanvasTest, ThePlayOverlayLeavesTheCanvasLineAsItWas) {
    open(R"(<interface><image src="sprites/none.png"/></interface>)");
    // A second harness draws the overlay alone. The canvas does not run in its frames, so any
    // change to the error line would come from the overlay.
    zuv_ui::testing::UiHarness view{[this](zuv_ui::Ui& ui) {
        const zuv_ui::Rect view_rect{{0, 0}, {800, 600}};
        ui.window("view", {.position = view_rect.min, .size = view_rect.max, .scroll_bars = false},
                  [&](zuv_ui::Ui& ui) {
                      interface_play_overlay(ui, state(), editor(), view_rect, false);
                  });
    }};
    state().playing = true;
    // Starting from no line shows an error being set, and starting from a made-up text shows one
    // being cleared or replaced.
    for (const std::optional<std::string>& shown :
         {std::optional<std::string>(), std::optional<std::string>("what the canvas showed")}) {
        SCOPED_TRACE(shown.value_or("no line"));
        editor().canvas_error = shown;
        view.frame();
        // Without this check the test would also pass if the overlay had returned early and drawn
        // nothing.
        ASSERT_TRUE(view.has_mark("interface_play_overlay")) << "the overlay was drawn";
        EXPECT_EQ(editor().canvas_error, shown);
    }
    state().playing = false;
}

}  // namespace
}  // namespace zuv_editor
